#pragma once

#include "models/lessee.h"

#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class UrlLauncher;

// What the details dialog shows of one lessee, as it was when its card was tapped, and the
// call action. Made by the property's page, which also handles the dialog's edit button.
class LesseeDetailsDialogState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the property detail page")
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString initial READ initial CONSTANT)
    Q_PROPERTY(QString occupation READ occupation CONSTANT)
    Q_PROPERTY(QString phone READ phone CONSTANT)
    Q_PROPERTY(QString email READ email CONSTANT)
    Q_PROPERTY(QString unit READ unit CONSTANT)
    Q_PROPERTY(QString lastRentDate READ lastRentDate CONSTANT)
    Q_PROPERTY(QString leaseRenewal READ leaseRenewal CONSTANT)
    Q_PROPERTY(QString statusLine READ statusLine CONSTANT)
    Q_PROPERTY(QColor statusColor READ statusColor CONSTANT)
    Q_PROPERTY(QColor statusBackground READ statusBackground CONSTANT)
    // Why the last Call placed no call (no dialler on this desktop); empty otherwise.
    Q_PROPERTY(QString callProblem READ callProblem NOTIFY callChanged)
    // The number went to the clipboard after a call could not be placed.
    Q_PROPERTY(bool phoneCopied READ phoneCopied NOTIFY callChanged)

public:
    static constexpr auto kNotSpecified = "Not specified";

    LesseeDetailsDialogState(Lessee lessee, const QDateTime& now, UrlLauncher* urls,
                             QObject* parent = nullptr);

    [[nodiscard]] const Lessee& lessee() const { return m_lessee; }
    [[nodiscard]] QString name() const { return m_lessee.name; }
    [[nodiscard]] QString initial() const;
    [[nodiscard]] QString occupation() const;
    [[nodiscard]] QString phone() const { return m_lessee.phone; }
    [[nodiscard]] QString email() const;
    [[nodiscard]] QString unit() const { return m_lessee.unitInfo; }
    [[nodiscard]] QString lastRentDate() const;
    [[nodiscard]] QString leaseRenewal() const;
    // "Rent Status: DUE SOON"
    [[nodiscard]] QString statusLine() const;
    [[nodiscard]] QColor statusColor() const;
    [[nodiscard]] QColor statusBackground() const;

    // tel: with the phone text as its path, percent-encoded as a URI path needs.
    [[nodiscard]] static QUrl telUrl(const QString& phone);
    [[nodiscard]] QString callProblem() const { return m_callProblem; }
    [[nodiscard]] bool phoneCopied() const { return m_phoneCopied; }

    // Opens the dialler when the launcher can; otherwise the dialog says so (callProblem) and
    // offers the number to copy.
    Q_INVOKABLE void call();
    Q_INVOKABLE void copyPhone();

signals:
    void callChanged();

private:
    Lessee m_lessee;
    QString m_status;
    UrlLauncher* m_urls;
    QString m_callProblem;
    bool m_phoneCopied = false;
};
