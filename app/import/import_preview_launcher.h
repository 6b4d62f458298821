#pragma once

#include "import_preview_outcome.h"
#include "models/property.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <functional>

class ApiService;
class AuthService;
class ImportHistory;
class MessageBar;
class Navigator;

// A page's "Import from CSV…" and "Undo import": opens the preview of a chosen file, says what
// the import did (with the undo in the message bar), and offers the last import made from this
// page (kept in the run's ImportHistory, so it outlives the page) to be taken back from the page.
// An older server that does not know the import hides both, with a message saying why.
class ImportLauncher : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A page makes its own")
    // The server knows the import (until it answers that it does not).
    Q_PROPERTY(bool supported READ isSupported NOTIFY changed)
    // An import of this page that can still be taken back, and what it did.
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY changed)
    Q_PROPERTY(QString lastImportText READ lastImportText NOTIFY changed)
    Q_PROPERTY(bool undoing READ isUndoing NOTIFY changed)

public:
    struct Services
    {
        ApiService* api = nullptr;
        Navigator* navigator = nullptr;
        MessageBar* messageBar = nullptr;
        AuthService* auth = nullptr;
        ImportHistory* history = nullptr;
    };
    static constexpr auto kUnsupportedText =
        "This server cannot import CSV files. Update the server to use the import.";

    // `property`: the page's property (its lessees are imported), or none for the portfolio.
    ImportLauncher(Services services, std::function<Property()> property,
                   QObject* parent = nullptr);

    [[nodiscard]] bool isSupported() const { return m_supported; }
    [[nodiscard]] bool canUndo() const { return m_supported && lastBatchId() > 0; }
    [[nodiscard]] QString lastImportText() const;
    [[nodiscard]] bool isUndoing() const { return m_undoing; }
    [[nodiscard]] qint64 lastBatchId() const;

    // The file the landlord chose: its preview opens.
    Q_INVOKABLE void openFile(const QUrl& file);
    // Takes the last import back.
    Q_INVOKABLE void undo();

    // What the preview ended with (public for the page tests that have no preview to close).
    void finished(const ImportOutcome& outcome);

signals:
    void changed();
    // The page's list is out of date: the import or its undo changed it.
    void bookChanged();

private:
    void setUnsupported();
    // The history's key for this page: the property's id, empty for the portfolio.
    [[nodiscard]] QString pageKey() const;
    [[nodiscard]] QString owner() const;

    Services m_services;
    std::function<Property()> m_property;
    bool m_supported = true;
    bool m_undoing = false;
};
