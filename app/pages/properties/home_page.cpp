#include "home_page.h"

#include "export/csv_export.h"
#include "export/payment_table.h"
#include "import/import_preview_launcher.h"
#include "models/money.h"
#include "models/payment.h"
#include "models/requests.h"
#include "models/wire_keys.h"
#include "pages/app_services.h"
#include "pages/routes.h"
#include "pages/screens.h"
#include "platform/clock.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/message_bar.h"
#include "services/navigator.h"
#include "services/properties_ahead.h"

#include <QLocale>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcHomePage, "domivo.pages.home")

namespace {

// The three searched fields, lower case, joined by a character no search text can hold, so one
// substring test covers them without matching across their joins.
QString searchTextOf(const Property& p)
{
    constexpr QChar kSeparator(0xFFFF);
    return p.propertyName.toLower() + kSeparator + p.propertyType.toLower() + kSeparator +
           p.address.toLower();
}

} // namespace

HomePageState::HomePageState(QObject* parent)
    : PageState(parent)
{
    // Each failed attempt plans the next one itself; a repeating timer would fire again while a
    // request is still out.
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, [this] { attempt(m_failedAttempts); });
}

HomePageState::~HomePageState() = default;

void HomePageState::attached(AppServices& app)
{
    m_api = app.api();
    m_auth = app.auth();
    m_ahead = app.propertiesAhead();
    m_navigator = app.navigator();
    m_messageBar = app.messageBar();
    m_clock = app.clock();
    m_retry = app.settings().retry;
    m_export = new CsvExport({m_api, m_auth, m_messageBar, m_clock}, std::nullopt, this);
    // The book's payments in one request: the server filters the days.
    CsvExport::Source payments;
    payments.fetchTable = [this](const CsvExport::Range& range, CsvExport::TableDone done) {
        m_api->postTyped(
            QLatin1String(endpoints::payments),
            requests::getBookPayments(range.from.value_or(QDate()), range.to.value_or(QDate())),
            this, [range, done](ApiService::Transport transport, const Json& reply) {
                if (!ApiService::isSuccess(reply)) {
                    done(std::nullopt, LoadStatus::reasonOf(transport, reply));
                    return;
                }
                QString error;
                auto list = paymentsFromList(
                    reply.contains(keys::payments) ? reply[keys::payments] : Json(), &error);
                if (!list) {
                    qCCritical(lcHomePage).noquote() << "payments reply not usable:" << error;
                    done(std::nullopt, QLatin1String(LoadStatus::kUnreadable));
                    return;
                }
                QList<csv::Row> rows = paymenttable::rows(std::move(*list), range);
                const auto records = static_cast<int>(rows.size()) - 1; // less the header
                done(CsvExport::Table{std::move(rows), records}, QString());
            });
    };
    payments.fileStem = QStringLiteral("domivo-payments");
    payments.recordNoun = QStringLiteral("payment");
    payments.ranged = true;
    m_paymentsExport =
        new CsvExport({m_api, m_auth, m_messageBar, m_clock}, std::move(payments), this);
    // A portfolio file: no property of its own.
    m_import = new ImportLauncher(
        {m_api, m_navigator, m_messageBar, m_auth, app.imports()}, [] { return Property(); }, this);
    connect(m_import, &ImportLauncher::bookChanged, this, &HomePageState::_loadProperties);
    // A payment recorded or a lessee saved on a page above changes the cards' figures (arrears,
    // collected): the list is loaded again when this page is back on top, once.
    connect(m_api, &ApiService::bookChanged, this, [this] {
        if (!isOnTop())
            m_stale = true;
    });
    connect(this, &PageState::onTopChanged, this, [this] {
        if (m_stale && isOnTop()) {
            m_stale = false;
            _loadProperties();
        }
    });
    const auto followCurrency = [this] { m_model.setCurrencyCode(m_auth->currencyCode()); };
    followCurrency();
    connect(m_auth, &AuthService::userChanged, this, followCurrency);
}

void HomePageState::started()
{
    _loadProperties();
}

QString HomePageState::nextAttemptText() const
{
    if (!m_nextAttempt.isValid())
        return {};
    return QStringLiteral("Next attempt at %1")
        .arg(QLocale().toString(m_nextAttempt.time(), QStringLiteral("HH:mm:ss")));
}

void HomePageState::_loadProperties()
{
    // Raised before anything else, so replies still due to an earlier load no longer match and are
    // dropped.
    ++m_loadNumber;
    m_failedAttempts = 0;
    m_retryTimer.stop();
    attempt(0);
}

void HomePageState::retryNow()
{
    // An active timer means a retry is planned. It is stopped so that the attempt does not run
    // twice, and the failure count is kept: after three failures this runs attempt(3), and another
    // failure leads to retryLater(4), not back to the shortest wait.
    if (m_retryTimer.isActive()) {
        m_retryTimer.stop();
        attempt(m_failedAttempts);
    } else if (!m_status.busy()) {
        // Reached with no retry planned and no load under way, as after an unreadable list. A
        // press while a request is out does nothing.
        _loadProperties();
    }
}

void HomePageState::attempt(int failedAttempts)
{
    // A valid time is what unreachable() reports, so it is cleared as the attempt begins and the
    // view stops announcing a retry that is already running.
    if (m_nextAttempt.isValid()) {
        m_nextAttempt = {};
        emit retryChanged();
    }
    m_status.started();
    const int load = m_loadNumber;
    m_auth->refreshSession(
        this, [this, load, failedAttempts](AuthService::Refresh outcome, const QString& message) {
            if (load != m_loadNumber)
                return;
            if (outcome == AuthService::Refresh::Refused) {
                savedLoginRefused(message);
                return;
            }
            // A refresh that failed on the network (or had nothing to log in with) does not stop
            // the load: the held session may still serve the list, and the load's own failure plans
            // the retry.
            fetch(failedAttempts);
        });
}

void HomePageState::fetch(int failedAttempts)
{
    const int load = m_loadNumber;
    const Json request = requests::getProperties(m_auth->currentEmail(), m_clock->now().date());
    const auto answered = [this, load, failedAttempts](ApiService::ListReply<Property>&& answer) {
        onList(load, failedAttempts, std::move(answer));
    };
    // The first load takes the list asked for at start, when it is this very request; when that
    // one failed, the page asks as it would have.
    if (m_ahead && m_ahead->take(request, this,
                                 [this, load, request, answered](
                                     std::optional<ApiService::ListReply<Property>>&& early) {
                                     if (early)
                                         answered(std::move(*early));
                                     else if (load == m_loadNumber)
                                         m_api->postForProperties(request, this, answered);
                                 }))
        return;
    m_api->postForProperties(request, this, answered);
}

void HomePageState::onList(int load, int failedAttempts, ApiService::ListReply<Property>&& answer)
{
    if (load != m_loadNumber)
        return; // a newer load is under way: its answer counts
    const ApiService::Transport transport = answer.transport;
    const Json& reply = answer.envelope;
    if (answer.isSuccess()) {
        // A malformed list is not retried: the same reply would come again.
        if (answer.records) {
            applyList(std::move(*answer.records));
            m_status.succeeded(m_clock->now());
        } else {
            qCCritical(lcHomePage).noquote() << "properties reply not usable:" << answer.listError;
            m_status.failed(QLatin1String(LoadStatus::kUnreadable), m_clock->now());
        }
        return;
    }
    const QString message = ApiService::message(reply).value_or(QStringLiteral("-"));
    qCInfo(lcHomePage).noquote() << "loading properties failed:" << message;
    m_status.failed(LoadStatus::reasonOf(transport, reply), m_clock->now());
    if (transport == ApiService::Transport::Answered && !m_auth->canRefresh()) {
        // No password to log in again with, and the server refuses the
        // session: nothing this page can retry will ever succeed.
        savedLoginRefused(message);
        return;
    }
    retryLater(failedAttempts + 1);
}

void HomePageState::retryLater(int failedAttempts)
{
    // The timer belongs to this page: attempts stop when the page closes.
    m_failedAttempts = failedAttempts;
    const auto delay = m_retry.delayAfter(failedAttempts);
    m_retryTimer.start(delay);
    // Kept only for display; the timer does the work. At 14:05:21 with a delay of 10,000 ms this
    // is 14:05:31, which nextAttemptText() shows.
    m_nextAttempt = m_clock->now().addMSecs(delay.count());
    emit retryChanged();
}

// Reached from two places: a session refresh that was refused outright, and a failed list reply
// when there is nothing to refresh the session with.
void HomePageState::savedLoginRefused(const QString& why)
{
    qCWarning(lcHomePage).noquote() << "the server refused the saved login:" << why;
    ++m_loadNumber; // nothing of this page's loads counts any more
    m_retryTimer.stop();
    m_auth->logout();
    m_navigator->replaceAll(QLatin1String(screens::LoginPage));
    m_messageBar->show(QLatin1String(kSavedLoginInvalid), MessageBar::Kind::Failure);
}

void HomePageState::applyList(QList<Property>&& list)
{
    m_allProperties = std::move(list);
    // Entry i here describes property i in m_allProperties. The filter relies on that match, so
    // both are replaced together.
    m_searchText.clear();
    m_searchText.reserve(static_cast<size_t>(m_allProperties.size()));
    for (const Property& p : std::as_const(m_allProperties))
        m_searchText.push_back(searchTextOf(p));
    // The whole list shows until the search field changes again.
    std::vector<qsizetype> rows(static_cast<size_t>(m_allProperties.size()));
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = static_cast<qsizetype>(i);
    // The model is given the address of the member list, and the rows are positions in it: three
    // properties give 0, 1, 2.
    m_model.setProperties(&m_allProperties, std::move(rows));
    // Without this, text still in the search field would equal the last query, and the next
    // _filterProperties() would return early with every row still showing.
    m_shownQuery.reset();
    emit listChanged();
    // True only until the first usable list arrives. Later loads do not set it again.
    if (m_isLoading) {
        m_isLoading = false;
        emit isLoadingChanged();
    }
}

void HomePageState::_filterProperties(const QString& fieldText)
{
    const QString query = fieldText.toLower(); // not trimmed: blanks count
    if (query != m_searchQuery) {
        m_searchQuery = query;
        emit searchQueryChanged();
    }
    // Compared with the shown query and not with m_searchQuery, which keeps its text across a
    // load. An empty optional differs from every string, even an empty one, so the first call
    // after a load always filters.
    if (m_shownQuery == query)
        return;
    m_shownQuery = query;
    std::vector<qsizetype> rows;
    rows.reserve(m_searchText.size());
    // Rows keep their positions in the full list: if only the first and third of three properties
    // contain "oak", the result is 0 and 2.
    for (size_t i = 0; i < m_searchText.size(); ++i)
        if (query.isEmpty() || m_searchText[i].contains(query))
            rows.push_back(static_cast<qsizetype>(i));
    m_model.setProperties(&m_allProperties, std::move(rows));
}

void HomePageState::openProperty(int row)
{
    // A row the model has no property for is ignored.
    const Property* property = m_model.at(row);
    if (!property)
        return;
    routes::openPropertyDetail(*m_navigator, *property);
}

void HomePageState::openAddProperty()
{
    // The list is loaded again only when a property was saved; otherwise the list and its filter
    // stay as they are.
    routes::openAddProperty(*m_navigator, this, [this](bool saved) {
        if (saved)
            _loadProperties();
    });
}

void HomePageState::openProfile()
{
    m_navigator->push(QLatin1String(screens::ProfilePage), {}, nullptr, {});
}
