#pragma once

#include "models/property.h"
#include "pages/load_status.h"
#include "pages/page_state.h"
#include "property_list_model.h"
#include "services/api_service.h"
#include "services/app_settings.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <optional>
#include <vector>

class PropertiesAhead;
class CsvExport;
class AuthService;
class ImportLauncher;
class Clock;
class MessageBar;
class Navigator;

// The signed-in landlord's properties: loads them (refreshing the login first), retries with a
// growing delay while the server cannot be reached, and filters them by the search text. When
// the server refuses the saved login outright, the saved login is forgotten and the login page
// opens: retrying could never succeed.
class HomePageState : public PageState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery NOTIFY searchQueryChanged)
    Q_PROPERTY(PropertyListModel* properties READ properties CONSTANT)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY listChanged)
    // While loading: the last attempt failed and another is planned.
    Q_PROPERTY(bool unreachable READ unreachable NOTIFY retryChanged)
    // "Next attempt at 14:05:31" while unreachable.
    Q_PROPERTY(QString nextAttemptText READ nextAttemptText NOTIFY retryChanged)
    Q_MOC_INCLUDE("export/csv_export.h")
    // Every property with its lessees, to a CSV file.
    Q_PROPERTY(CsvExport* csvExport READ csvExport CONSTANT)
    // Every payment of the book within chosen days, to a CSV file.
    Q_PROPERTY(CsvExport* paymentsExport READ paymentsExport CONSTANT)
    // Whether the list is the server's, and what the latest load's failure was.
    Q_PROPERTY(LoadStatus* loadStatus READ loadStatus CONSTANT)
    Q_MOC_INCLUDE("import/import_preview_launcher.h")
    // Properties with their lessees from a CSV file, and the undo of the last such import.
    Q_PROPERTY(ImportLauncher* csvImport READ csvImport CONSTANT)

public:
    explicit HomePageState(QObject* parent = nullptr);
    ~HomePageState() override;

    [[nodiscard]] bool isLoading() const { return m_isLoading; }
    [[nodiscard]] QString searchQuery() const { return m_searchQuery; }
    [[nodiscard]] PropertyListModel* properties() { return &m_model; }
    [[nodiscard]] int totalCount() const { return static_cast<int>(m_allProperties.size()); }
    [[nodiscard]] const QList<Property>& allProperties() const { return m_allProperties; }
    [[nodiscard]] bool unreachable() const { return m_nextAttempt.isValid(); }
    [[nodiscard]] QString nextAttemptText() const;
    [[nodiscard]] CsvExport* csvExport() const { return m_export; }
    [[nodiscard]] CsvExport* paymentsExport() const { return m_paymentsExport; }
    [[nodiscard]] LoadStatus* loadStatus() { return &m_status; }
    [[nodiscard]] ImportLauncher* csvImport() const { return m_import; }

    static constexpr auto kSavedLoginInvalid =
        "Your saved login is no longer valid. Please log in again.";

    // Starts a load; runs when the page opens and after a property was added.
    Q_INVOKABLE void _loadProperties();
    // The search field's whole text, on every edit and every caret move.
    Q_INVOKABLE void _filterProperties(const QString& fieldText);

    // "Try now" / "Retry": the planned attempt runs at once; with none planned (the last answer
    // was unusable), a new load starts.
    Q_INVOKABLE void retryNow();

    Q_INVOKABLE void openProperty(int row);
    Q_INVOKABLE void openAddProperty();
    Q_INVOKABLE void openProfile();

signals:
    void isLoadingChanged();
    void searchQueryChanged();
    void listChanged();
    void retryChanged();

protected:
    void attached(AppServices& app) override;
    void started() override; // the first load

private:
    void attempt(int failedAttempts);
    void fetch(int failedAttempts);
    void onList(int load, int failedAttempts, ApiService::ListReply<Property>&& answer);
    // False when the reply holds no usable list; the list shown stays as it was.
    void applyList(QList<Property>&& list);
    void retryLater(int failedAttempts);
    void savedLoginRefused(const QString& why);

    ApiService* m_api = nullptr;
    AuthService* m_auth = nullptr;
    PropertiesAhead* m_ahead = nullptr;
    Navigator* m_navigator = nullptr;
    MessageBar* m_messageBar = nullptr;
    const Clock* m_clock = nullptr;
    CsvExport* m_export = nullptr;
    CsvExport* m_paymentsExport = nullptr;
    ImportLauncher* m_import = nullptr;
    AppSettings::Retry m_retry;
    QTimer m_retryTimer;
    int m_failedAttempts = 0;
    QDateTime m_nextAttempt; // invalid unless a retry is planned
    // Newer loads win: each load has a number, and only the newest one's answers count.
    int m_loadNumber = 0;

    QList<Property> m_allProperties;
    std::vector<QString> m_searchText; // per property: lower-case name, type and address
    bool m_isLoading = true;
    // The book was written to while another screen was on top: reload on coming back.
    bool m_stale = false;
    QString m_searchQuery;
    // The query the shown rows were filtered by; none after a load, which shows every property.
    // An edit reports both a text and a caret change: the second finds nothing to do.
    std::optional<QString> m_shownQuery;
    PropertyListModel m_model;
    LoadStatus m_status{QStringLiteral("your properties")};
};
