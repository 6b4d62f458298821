#include "actions/dispatcher.h"

#include "actions/fields.h"
#include "actions/json_writer.h"
#include "actions/rows.h"
#include "security/tokens.h"

#include <chrono>
#include <ctime>
#include <exception>

namespace domivo::server {
namespace {

// Nesting the requests never need; checked before parsing so no input can make the parser or
// the document's destructor recurse deeply.
constexpr int kMaxDepth = 8;

constexpr std::string_view kPropertyTypes[] = {"House", "Apartment", "Vehicle"};
constexpr std::string_view kPeriods[] = {"Daily", "Monthly", "Quarterly", "Yearly"};

constexpr const char* kBadCredentials = "Invalid e-mail or password.";
constexpr const char* kNeedLogin = "Your session has expired or is not valid. Please log in again.";
constexpr const char* kPropertyNotFound = "Property not found.";
constexpr const char* kLesseeNotFound = "Lessee not found.";

} // namespace

std::string withThousands(std::int64_t n)
{
    // Written forwards: inserting into the middle trips a false -Wrestrict in GCC 12.
    const std::string digits = std::to_string(n);
    const std::size_t sign = digits.front() == '-' ? 1 : 0;
    const std::size_t count = digits.size() - sign;
    std::string out = digits.substr(0, sign);
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0 && (count - i) % 3 == 0) {
            out += ',';
        }
        out += digits[sign + i];
    }
    return out;
}

namespace {

bool nestingWithin(std::string_view body, int maxDepth)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : body) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > maxDepth) {
                return false;
            }
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return true;
}

Reply failure(unsigned status, std::string_view message)
{
    return Reply{status, failureBody(message)};
}

Reply invalid(const RequestReader& f)
{
    return failure(400, f.error());
}

Reply successMessage(std::string_view message)
{
    Reply r;
    JsonWriter w(r.body);
    w.beginObject();
    w.member("success", true);
    w.member("message", message);
    w.endObject();
    return r;
}

void writeUser(JsonWriter& w, const User& u)
{
    w.beginObject();
    w.member("id", u.id);
    w.member("name", u.name);
    w.member("user_email", u.email);
    w.member("currency", u.currency);
    w.member("created_at", u.createdAt);
    w.endObject();
}

bool readLessee(RequestReader& f, LesseeFields& out)
{
    using namespace limits;
    // Short-circuits on the first failure so the message names one member.
    return f.text("name", {kLesseeName}, out.name) &&
           f.text("occupation", {kOccupation}, out.occupation) &&
           f.text("phone", {kPhone}, out.phone) && f.text("email", {kEmail}, out.email) &&
           f.text("unit_info", {kUnitInfo}, out.unitInfo) &&
           f.text("note", {kNote, true}, out.note) && f.date("rent_due_date", out.rentDueDate) &&
           f.date("renewal_date", out.renewalDate);
}

} // namespace

void writeProperty(JsonWriter& w, const PropertyView& p, std::string_view ownerEmail)
{
    writeRow(w, {{"id", p.id},
                 {"user_email", ownerEmail},
                 {"property_type", p.propertyType},
                 {"property_name", p.propertyName},
                 {"renewal_period", p.renewalPeriod},
                 {"renewal_amount", p.renewalAmount},
                 {"address", p.address},
                 {"property_id", p.id},
                 {"created_at", p.createdAt}});
}

void writeLessee(JsonWriter& w, const LesseeView& l)
{
    writeRow(w, {{"id", l.id},
                 {"property_id", l.propertyId},
                 {"name", l.name},
                 {"occupation", l.occupation},
                 {"phone", l.phone},
                 {"email", l.email},
                 {"unit_info", l.unitInfo},
                 {"note", l.note},
                 {"lessee_id", l.id},
                 {"rent_due_date", l.rentDueDate},
                 {"renewal_date", l.renewalDate},
                 {"created_at", l.createdAt}});
}

Reply databaseUnavailable()
{
    return failure(503, "The database is not available, try again shortly.");
}

std::int64_t systemClock()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

struct Dispatcher::Request
{
    const Json& object;
    RequestReader fields;
    std::string_view action;
};

Dispatcher::Dispatcher(Store& store, const PasswordHasher& hasher, Clock clock, Policy policy)
    : m_store(store)
    , m_hasher(hasher)
    , m_clock(std::move(clock))
    , m_policy(policy)
{}

Reply Dispatcher::handle(Endpoint endpoint, std::string_view body, std::string_view authorization,
                         std::string_view client)
{
    try {
        return dispatch(endpoint, body, authorization, client);
    } catch (const StoreError&) {
        return databaseUnavailable();
    } catch (const std::exception&) {
        return failure(500, "The server could not complete this request.");
    }
}

Reply Dispatcher::dispatch(Endpoint endpoint, std::string_view body, std::string_view authorization,
                           std::string_view client)
{
    if (!nestingWithin(body, kMaxDepth)) {
        return failure(400, "The request is nested too deeply.");
    }
    const Json object = Json::parse(body, nullptr, false);
    if (object.is_discarded()) {
        return failure(400, "The request body is not valid JSON.");
    }
    if (!object.is_object()) {
        return failure(400, "The request body must be a JSON object.");
    }
    const auto action = object.find("action");
    if (action == object.end() || !action->is_string()) {
        return failure(400, "The request has no \"action\".");
    }
    const auto& name = action->get_ref<const std::string&>();

    using Handler = Reply (Dispatcher::*)(Request&, const Caller&);
    struct Route
    {
        Endpoint endpoint;
        std::string_view name;
        Handler handler;
    };
    static constexpr Route kRoutes[] = {
        {Endpoint::Auth, "update_user", &Dispatcher::updateUser},
        {Endpoint::Auth, "logout", &Dispatcher::logout},
        {Endpoint::Properties, "get_properties", &Dispatcher::getProperties},
        {Endpoint::Properties, "add_property", &Dispatcher::addProperty},
        {Endpoint::Lessees, "get_lessees", &Dispatcher::getLessees},
        {Endpoint::Lessees, "add_lessee", &Dispatcher::addLessee},
        {Endpoint::Lessees, "update_lessee", &Dispatcher::updateLessee},
        {Endpoint::Lessees, "delete_lessee", &Dispatcher::deleteLessee},
    };

    Request request{object, RequestReader(object), {}};
    if (endpoint == Endpoint::Auth && (name == "login" || name == "signup")) {
        request.action = name == "login" ? std::string_view("login") : "signup";
        Reply reply = name == "login" ? login(request) : signup(request, client);
        reply.action = request.action;
        return reply;
    }
    for (const auto& route : kRoutes) {
        if (route.endpoint != endpoint || route.name != name) {
            continue;
        }
        request.action = route.name;
        Caller caller;
        Reply reply;
        if (authenticate(authorization, caller, reply)) {
            reply = (this->*route.handler)(request, caller);
        }
        reply.action = route.name;
        return reply;
    }
    return failure(400, "Unknown action.");
}

bool Dispatcher::authenticate(std::string_view authorization, Caller& caller, Reply& reply)
{
    const auto token = bearerToken(authorization);
    if (token.empty()) {
        reply = failure(401, kNeedLogin);
        return false;
    }
    const std::string digest = tokenDigest(token);
    auto owner = m_store.findToken(digest);
    const std::int64_t now = m_clock();
    if (!owner) {
        reply = failure(401, kNeedLogin);
        return false;
    }
    if (now >= owner->expiresAt || now >= owner->absoluteExpiresAt) {
        m_store.deleteToken(digest);
        reply = failure(401, kNeedLogin);
        return false;
    }
    const std::int64_t pushed = std::min(now + m_policy.tokenIdleSeconds, owner->absoluteExpiresAt);
    if (pushed - owner->expiresAt >= m_policy.tokenTouchInterval) {
        m_store.touchToken(digest, pushed);
    }
    caller.userId = owner->userId;
    caller.emailNorm = std::move(owner->emailNorm);
    caller.email = std::move(owner->email);
    caller.tokenHash = digest;
    return true;
}

Reply Dispatcher::login(Request& r)
{
    std::string_view email;
    std::string_view password;
    if (!r.fields.string("email", email) || !r.fields.string("password", password)) {
        return invalid(r.fields);
    }
    // Input no account can have is refused like any wrong login, before any lookup.
    RequestReader checked(r.object);
    if (!checked.text("email", {limits::kEmail}, email) ||
        countChars(password) > limits::kPasswordMax) {
        return failure(401, kBadCredentials);
    }
    const std::string emailNorm = normaliseEmail(email);
    const std::int64_t now = m_clock();
    const auto failures = m_store.loginFailures(emailNorm);
    if (failures.failures >= m_policy.maxLoginFailures &&
        now < failures.windowStart + m_policy.loginFailureWindow) {
        const auto minutes = (failures.windowStart + m_policy.loginFailureWindow - now + 59) / 60;
        return failure(429, "Too many failed logins for this e-mail address. Try again in " +
                                std::to_string(minutes) +
                                (minutes == 1 ? " minute." : " minutes."));
    }
    auto user = m_store.findUserByEmail(emailNorm);
    if (!user) {
        m_hasher.verifyNothing(password);
    }
    if (!user || !m_hasher.verify(user->passwordHash, password)) {
        m_store.recordLoginFailure(emailNorm, now, m_policy.loginFailureWindow);
        return failure(401, kBadCredentials);
    }
    if (failures.failures > 0) {
        m_store.clearLoginFailures(emailNorm);
    }

    const std::string token = newToken();
    m_store.insertToken(NewToken{tokenDigest(token), user->id, now, now + m_policy.tokenIdleSeconds,
                                 now + m_policy.tokenAbsoluteSeconds});
    m_store.pruneTokens(user->id, now, m_policy.maxTokensPerUser);

    Reply reply;
    JsonWriter w(reply.body);
    w.beginObject();
    w.member("success", true);
    w.member("message", "Login successful.");
    w.key("user");
    writeUser(w, *user);
    w.member("token", token);
    w.endObject();
    return reply;
}

Reply Dispatcher::signup(Request& r, std::string_view client)
{
    std::string_view email;
    std::string_view password;
    std::string_view name;
    if (!r.fields.email("email", email) || !r.fields.password("password", password) ||
        !r.fields.text("name", {limits::kAccountName, false, true}, name)) {
        return invalid(r.fields);
    }
    // Only accounts actually created count; checked before the costly hash. Parallel sign-ups
    // from one address can pass the limit by at most their number, as with the other limits.
    const std::int64_t now = m_clock();
    const bool limited = m_policy.maxSignupsPerAddress > 0;
    if (limited) {
        const Signups done = m_store.signups(client);
        if (done.accounts >= m_policy.maxSignupsPerAddress &&
            now < done.windowStart + m_policy.signupWindow) {
            const auto minutes = (done.windowStart + m_policy.signupWindow - now + 59) / 60;
            std::string message = "Too many accounts were created from this address. Try again in ";
            message += std::to_string(minutes);
            message += minutes == 1 ? " minute." : " minutes.";
            return failure(429, message);
        }
    }
    const std::string emailNorm = normaliseEmail(email);
    if (m_store.findUserByEmail(emailNorm)) {
        return failure(409, "An account with this e-mail address already exists.");
    }
    const std::string hash = m_hasher.hash(password);
    const std::string created = timestamp();
    if (!m_store.createUser(NewUser{email, emailNorm, trim(name), hash, created})) {
        return failure(409, "An account with this e-mail address already exists.");
    }
    if (limited) {
        m_store.recordSignup(client, now, m_policy.signupWindow);
    }
    Reply reply = successMessage("Account created successfully.");
    reply.status = 201;
    return reply;
}

// Ends the session the bearer token names, and only that one: the user's other sessions (other
// machines) stay signed in.
Reply Dispatcher::logout(Request&, const Caller& s)
{
    m_store.deleteToken(s.tokenHash);
    return successMessage("Logged out");
}

Reply Dispatcher::updateUser(Request& r, const Caller& s)
{
    std::string_view email;
    std::string_view name;
    std::string_view currency;
    if (!r.fields.text("email", {limits::kEmail}, email) ||
        !r.fields.text("name", {limits::kAccountName, false, true}, name) ||
        !r.fields.choice("currency", {"USD", "NGN"}, currency)) {
        return invalid(r.fields);
    }
    if (!sameEmail(email, s.emailNorm)) {
        return failure(403, "You can only change your own account.");
    }
    if (!m_store.updateUser(s.userId, trim(name), currency)) {
        return failure(401, kNeedLogin);
    }
    auto user = m_store.findUserById(s.userId);
    if (!user) {
        return failure(401, kNeedLogin);
    }
    Reply reply;
    JsonWriter w(reply.body);
    w.beginObject();
    w.member("success", true);
    w.member("message", "Account updated successfully.");
    w.key("user");
    writeUser(w, *user);
    w.endObject();
    return reply;
}

Reply Dispatcher::getProperties(Request& r, const Caller& s)
{
    std::string_view email;
    if (!r.fields.text("user_email", {limits::kEmail}, email)) {
        return invalid(r.fields);
    }
    if (!sameEmail(email, s.emailNorm)) {
        return failure(403, "This e-mail address does not belong to your account.");
    }
    Reply reply;
    reply.body.reserve(m_listSizeHint);
    JsonWriter w(reply.body);
    w.beginObject();
    w.member("success", true);
    w.key("properties");
    w.beginArray();
    m_store.listProperties(s.userId,
                           [&w, &s](const PropertyView& p) { writeProperty(w, p, s.email); });
    w.endArray();
    w.endObject();
    m_listSizeHint = std::max<std::size_t>(1024, reply.body.size() + 256);
    return reply;
}

Reply Dispatcher::addProperty(Request& r, const Caller& s)
{
    using namespace limits;
    std::string_view email;
    PropertyFields p;
    auto& f = r.fields;
    if (!f.text("user_email", {kEmail}, email) ||
        !f.choice("property_type", {kPropertyTypes[0], kPropertyTypes[1], kPropertyTypes[2]},
                  p.propertyType) ||
        !f.text("property_name", {kPropertyName}, p.propertyName) ||
        !f.choice("renewal_period", {kPeriods[0], kPeriods[1], kPeriods[2], kPeriods[3]},
                  p.renewalPeriod) ||
        !f.amount("renewal_amount", p.renewalAmount) ||
        !f.text("address", {kAddress, true}, p.address)) {
        return invalid(f);
    }
    if (!sameEmail(email, s.emailNorm)) {
        return failure(403, "This e-mail address does not belong to your account.");
    }
    const std::string created = timestamp();
    const auto added = m_store.addProperty(s.userId, p, created, m_policy.maxPropertiesPerUser);
    if (!added) {
        return failure(403, "You have reached the limit of " +
                                withThousands(m_policy.maxPropertiesPerUser) + " properties.");
    }
    const auto id = *added;
    Reply reply;
    JsonWriter w(reply.body);
    w.beginObject();
    w.member("success", true);
    w.member("message", "Property added successfully.");
    w.key("property");
    writeProperty(w,
                  PropertyView{id, p.propertyType, p.propertyName, p.renewalPeriod, p.renewalAmount,
                               p.address, created},
                  s.email);
    w.endObject();
    reply.status = 201;
    return reply;
}

Reply Dispatcher::getLessees(Request& r, const Caller& s)
{
    std::int64_t propertyId = 0;
    if (!r.fields.id("property_id", propertyId)) {
        return invalid(r.fields);
    }
    Reply reply;
    reply.body.reserve(1024);
    JsonWriter w(reply.body);
    w.beginObject();
    w.member("success", true);
    w.key("lessees");
    w.beginArray();
    if (!m_store.listLessees(s.userId, propertyId,
                             [&w](const LesseeView& l) { writeLessee(w, l); })) {
        return failure(404, kPropertyNotFound);
    }
    w.endArray();
    w.endObject();
    return reply;
}

Reply Dispatcher::addLessee(Request& r, const Caller& s)
{
    std::int64_t propertyId = 0;
    LesseeFields l;
    if (!r.fields.id("property_id", propertyId) || !readLessee(r.fields, l)) {
        return invalid(r.fields);
    }
    const std::string created = timestamp();
    const auto id =
        m_store.addLessee(s.userId, propertyId, l, created, m_policy.maxLesseesPerProperty);
    if (!id) {
        if (!m_store.findOwnedProperty(s.userId, propertyId)) {
            return failure(404, kPropertyNotFound);
        }
        return failure(403, "This property has reached the limit of " +
                                withThousands(m_policy.maxLesseesPerProperty) + " lessees.");
    }
    Reply reply;
    JsonWriter w(reply.body);
    w.beginObject();
    w.member("success", true);
    w.member("message", "Lessee added successfully.");
    w.key("lessee");
    writeLessee(w, LesseeView{*id, propertyId, l.name, l.occupation, l.phone, l.email, l.unitInfo,
                              l.note, l.rentDueDate, l.renewalDate, created});
    w.endObject();
    reply.status = 201;
    return reply;
}

Reply Dispatcher::updateLessee(Request& r, const Caller& s)
{
    std::int64_t propertyId = 0;
    std::int64_t lesseeId = 0;
    LesseeFields l;
    if (!r.fields.id("property_id", propertyId) || !r.fields.id("lessee_id", lesseeId) ||
        !readLessee(r.fields, l)) {
        return invalid(r.fields);
    }
    if (!m_store.updateLessee(s.userId, propertyId, lesseeId, l)) {
        return failure(404, kLesseeNotFound);
    }
    return successMessage("Lessee updated successfully.");
}

Reply Dispatcher::deleteLessee(Request& r, const Caller& s)
{
    std::int64_t lesseeId = 0;
    if (!r.fields.id("lessee_id", lesseeId)) {
        return invalid(r.fields);
    }
    if (!m_store.deleteLessee(s.userId, lesseeId)) {
        return failure(404, kLesseeNotFound);
    }
    return successMessage("Lessee deleted successfully.");
}

Purged Dispatcher::purge()
{
    return m_store.purgeExpired(m_clock(), m_policy.loginFailureWindow, m_policy.signupWindow);
}

std::string Dispatcher::timestamp() const
{
    const std::time_t t = m_clock();
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

} // namespace domivo::server
