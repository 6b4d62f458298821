#pragma once

#include "attention_list_model.h"
#include "models/property.h"
#include "pages/load_status.h"
#include "pages/page_state.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class ApiService;
class AuthService;
class Clock;
class MessageBar;
class RecordPaymentState;
class UrlLauncher;
struct Payment;

// Every lessee overdue or due within seven days, across all properties, most urgent first (the
// server's order: days left, then arrears). The list comes a page at a time as the person
// scrolls, so fifty thousand lessees never arrive at once. Each row records a payment, calls or
// writes in place; a recorded payment updates its row from the server's answer.
class AttentionPageState : public PageState
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("pages/payments/record_payment.h")
    Q_PROPERTY(AttentionListModel* lessees READ lessees CONSTANT)
    // The first page: until it has come, what failed and a Retry instead of an empty list.
    Q_PROPERTY(LoadStatus* loadStatus READ loadStatus CONSTANT)
    // False when the server does not know the attention list (an older server).
    Q_PROPERTY(bool supported READ supported NOTIFY pagingChanged)
    // Another page is on its way, or could be asked for.
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY pagingChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY pagingChanged)
    // "Could not load more: ..." after a later page failed; Retry asks again.
    Q_PROPERTY(QString moreFailureText READ moreFailureText NOTIFY pagingChanged)

public:
    static constexpr int kPageSize = 50;

    explicit AttentionPageState(QObject* parent = nullptr);
    ~AttentionPageState() override;

    [[nodiscard]] AttentionListModel* lessees() { return &m_model; }
    [[nodiscard]] LoadStatus* loadStatus() { return &m_status; }
    [[nodiscard]] bool supported() const { return m_supported; }
    [[nodiscard]] bool loadingMore() const { return m_loadingMore; }
    [[nodiscard]] bool hasMore() const { return !m_nextAfter.isEmpty(); }
    [[nodiscard]] QString moreFailureText() const { return m_moreFailure; }

    // The first page again (F5, Retry); the rows shown stay until it comes.
    Q_INVOKABLE void _load();
    // The next page, unless one is on its way or the last has come.
    Q_INVOKABLE void loadMore();

    // Opens the Record payment dialog of the row's lessee: recordPaymentReady follows, at once
    // or once the lessee's property has been read.
    Q_INVOKABLE void recordPayment(int row);
    Q_INVOKABLE void call(int row);
    Q_INVOKABLE void email(int row);

    // mailto: with the address as its path only: an address holding "?" or "&" cannot add a
    // subject, a body or an attachment to the message it opens.
    [[nodiscard]] static QUrl mailtoUrl(const QString& address);

signals:
    void pagingChanged();
    void recordPaymentReady(RecordPaymentState* form);

protected:
    void attached(AppServices& app) override;
    void started() override;

private:
    void fetchPage(const QString& after);
    void openPayment(const Json& lesseeId);
    void loadProperties(const Json& pendingLesseeId);
    void applyRecorded(const Lessee& lessee, const Payment& payment);
    [[nodiscard]] int rowOf(const Json& lesseeId) const;

    ApiService* m_api = nullptr;
    AuthService* m_auth = nullptr;
    MessageBar* m_messageBar = nullptr;
    UrlLauncher* m_urls = nullptr;
    const Clock* m_clock = nullptr;

    AttentionListModel m_model;
    LoadStatus m_status{QStringLiteral("the lessees who need attention")};
    bool m_supported = true;
    // Newer loads win: a page's answer counts only while its load is the newest.
    int m_loadNumber = 0;
    bool m_loadingMore = false;
    QString m_nextAfter; // the server's mark of the next page; empty after the last
    // The day the first page was asked for: later pages belong to that day's list, also when
    // the person scrolls on past midnight.
    QDate m_listDay;
    QString m_moreFailure;
    QSet<QString> m_shownIds; // lessee ids on screen: a lessee that moved between pages once

    // The properties, by id, read once a payment is to be recorded (its terms and receipt).
    QHash<QString, Property> m_properties;
    bool m_propertiesLoaded = false;
    bool m_propertiesLoading = false;
    Json m_pendingPayment; // the lessee whose dialog waits for the properties
    RecordPaymentState* m_recordPayment = nullptr;
};
