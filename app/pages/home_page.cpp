/*
 * A load runs as a chain of callbacks: attempt logs in again when an email and a password are
 * held, fetch posts the request, and the reply goes either to applyReply or through retryLater
 * back to attempt with a higher failure count. applyReply replaces the property list and the
 * search texts together, so an index means the same property in both. The model gets a pointer to
 * that list plus row numbers into it, and filtering replaces only the row numbers.
 */
#include "home_page.h"

#include "models/money.h"
#include "services/api_service.h"
#include "services/app_context.h"
#include "services/auth_service.h"
#include "services/navigator.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcHomePage, "domivo.pages.home")

namespace {

// The three searched fields, lower case, joined by a character no search text can hold, so one
// substring test covers them without matching across their joins.
QString searchTextOf(const Property& p)
{
    // With plain joining, the name "Oak" and the type "House" would give "oakhouse" and match a
    // search for "kh"; the separator between them prevents that.
    constexpr QChar kSeparator(0xFFFF);
    return p.propertyName.toLower() + kSeparator + p.propertyType.toLower() + kSeparator +
           p.address.toLower();
}

} // namespace

HomePageState::HomePageState(QObject* parent)
    : QObject(parent)
{
    AuthService* auth = AppContext::current()->auth();
    const auto followCurrency = [this, auth] {
        m_model.setCurrencyCode(money::currencyCodeOf(auth->userRecord().value_or(Json())));
    };
    // Run once by hand, because the signal reports only later changes of the user. Without a user
    // record an empty Json goes in, and currencyCodeOf picks the code from that.
    followCurrency();
    connect(auth, &AuthService::userChanged, this, followCurrency);
    _loadProperties();
}

std::chrono::milliseconds HomePageState::retryDelay(int failedAttempts)
{
    // The wait doubles per failure: 1 gives 1 s, 2 gives 2 s, 5 gives 16 s, and 6 would give 32 s
    // but is cut to 30 s. The loop stops doubling once the limit is reached, so a long run of
    // failures cannot overflow the delay.
    auto delay = kFirstRetryDelay;
    for (int i = 1; i < failedAttempts && delay < kLongestRetryDelay; ++i)
        delay *= 2;
    return std::min(delay, kLongestRetryDelay);
}

void HomePageState::_loadProperties()
{
    attempt(0);
}

void HomePageState::attempt(int failedAttempts)
{
    AuthService* auth = AppContext::current()->auth();
    const auto email = auth->currentEmail();
    const auto password = auth->recordText("password");
    if (!email || !password) {
        // Nothing to refresh the login with; the held session (token) may still serve the list.
        fetch(failedAttempts);
        return;
    }
    // The refresh's result is ignored: a refused login does not stop the load.
    auth->login(*email, *password, this,
                [this, failedAttempts](const QString&) { fetch(failedAttempts); });
}

void HomePageState::fetch(int failedAttempts)
{
    AppContext* app = AppContext::current();
    Json request = Json::object();
    request["action"] = "get_properties";
    const auto email = app->auth()->currentEmail();
    // Without an email the key is still sent, with JSON null as its value.
    request["user_email"] = email ? Json(email->toStdString()) : Json(nullptr);
    app->api()->post(QStringLiteral("properties.php"), request, this,
                     [this, failedAttempts](const Json& reply) {
                         if (!ApiService::isSuccess(reply)) {
                             qCInfo(lcHomePage).noquote()
                                 << "loading properties failed:"
                                 << ApiService::message(reply).value_or(QStringLiteral("-"));
                             // The count starts at 0 in _loadProperties and grows only here, so
                             // the first failure waits the shortest delay. Each retry goes through
                             // attempt again and so also repeats the login.
                             retryLater(failedAttempts + 1);
                             return;
                         }
                         applyReply(reply);
                     });
}

void HomePageState::retryLater(int failedAttempts)
{
    // The timer belongs to this page: attempts stop when the page closes.
    QTimer::singleShot(retryDelay(failedAttempts), this,
                       [this, failedAttempts] { attempt(failedAttempts); });
}

void HomePageState::applyReply(const Json& reply)
{
    const auto it = reply.find("properties");
    QString error;
    std::optional<QList<Property>> list;
    if (it == reply.end())
        error = QStringLiteral("the reply has no \"properties\"");
    else
        list = propertiesFromList(*it, &error);
    // Nothing has been changed up to this point, so a list from an earlier load stays in place
    // with its search texts and rows.
    if (!list) {
        // A malformed list is not retried: the same reply would come again.
        qCCritical(lcHomePage).noquote() << "properties reply not usable:" << error;
        return;
    }
    m_allProperties = std::move(*list);
    m_searchText.clear();
    m_searchText.reserve(static_cast<size_t>(m_allProperties.size()));
    for (const Property& p : std::as_const(m_allProperties))
        m_searchText.push_back(searchTextOf(p));
    // The whole list shows until the search field changes again.
    std::vector<qsizetype> rows(static_cast<size_t>(m_allProperties.size()));
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = static_cast<qsizetype>(i);
    // The rows are indexes into m_allProperties, so replacing the list calls for new rows as well.
    // The model is given the member's address, not a local's, so the pointer outlives this call.
    m_model.setProperties(&m_allProperties, std::move(rows));
    // Without this reset, a reload while the field holds "oak" would show every property, and the
    // next report of "oak" would be skipped as already shown.
    m_shownQuery.reset();
    emit listChanged();
    // The flag starts true and is cleared by the first usable list. Nothing sets it again, so a
    // reload after an added property does not bring the loading state back.
    if (m_isLoading) {
        m_isLoading = false;
        emit isLoadingChanged();
    }
}

void HomePageState::_filterProperties(const QString& fieldText)
{
    const QString query = fieldText.toLower(); // not trimmed: blanks count
    // This is kept apart from m_shownQuery because a load clears that one but not the search text.
    // After a load the same text therefore filters again without emitting searchQueryChanged.
    if (query != m_searchQuery) {
        m_searchQuery = query;
        emit searchQueryChanged();
    }
    // An empty optional equals no query, not even an empty one, so the first call after a load
    // gets past this test.
    if (m_shownQuery == query)
        return;
    m_shownQuery = query;
    std::vector<qsizetype> rows;
    rows.reserve(m_searchText.size());
    for (size_t i = 0; i < m_searchText.size(); ++i)
        if (query.isEmpty() || m_searchText[i].contains(query))
            rows.push_back(static_cast<qsizetype>(i));
    m_model.setProperties(&m_allProperties, std::move(rows));
}

void HomePageState::openProperty(int row)
{
    const QVariantMap property = m_model.get(row);
    // The model's empty map is taken as no property for this row, and no page opens.
    if (property.isEmpty())
        return;
    AppContext::current()->navigator()->push(QStringLiteral("PropertyDetailPage"),
                                             {{QStringLiteral("property"), property}}, nullptr, {});
}

void HomePageState::openAddProperty()
{
    AppContext::current()->navigator()->push(QStringLiteral("AddPropertyPage"), {}, this,
                                             [this](const QVariant& result) {
                                                 // Any result other than true leaves the current list
                                                 // alone and sends no request.
                                                 if (result == QVariant(true))
                                                     _loadProperties();
                                             });
}

void HomePageState::openProfile()
{
    AppContext::current()->navigator()->push(QStringLiteral("ProfilePage"), {}, nullptr, {});
}
