#pragma once

#include <QHash>
#include <QObject>
#include <QString>

// The last import made from each page in this run (a property's lessees, or the portfolio), so
// that "Undo import" is still offered when the landlord comes back to the page: the server can
// take a batch back until one of its lessees is paid or changed, however long that is. Kept per
// signed-in account; another login does not see the previous account's imports.
class ImportHistory : public QObject
{
    Q_OBJECT

public:
    struct Entry
    {
        QString owner; // the account's e-mail
        qint64 batchId = 0;
        QString text; // what the import did, as the message bar said it
    };

    using QObject::QObject;

    // `page`: the property's id, or empty for the portfolio.
    [[nodiscard]] const Entry* last(const QString& page, const QString& owner) const;
    void remember(const QString& page, Entry entry);
    // The batch was undone, or can never be: it is no longer offered.
    void forget(const QString& page, qint64 batchId);

signals:
    void changed();

private:
    QHash<QString, Entry> m_last;
};
