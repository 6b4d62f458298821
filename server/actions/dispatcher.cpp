/*
 * Turns one request body into one JSON reply. `dispatch` checks and parses the body, finds the
 * route by endpoint and action, authenticates the caller and runs a handler, which reads its
 * fields, calls the store and writes the answer with JsonWriter. Refusals travel as ordinary
 * replies with a status; exceptions are turned into 503 or 500 by the two `handle` methods or, for
 * a payment answered later, by its callback. Arrears are reckoned on each read through Terms, for
 * the day `today` yields, so handlers settle that day before they build their figures. The
 * handlers share the store, the hasher, the clock, the policy, an optional reply cache and a size
 * hint for the property list.
 */
#include "actions/dispatcher.h"

#include "actions/dispatch_request.h"
#include "actions/fields.h"
#include "actions/json_writer.h"
#include "actions/readers.h"
#include "actions/rows.h"
#include "ledger/ledger.h"
#include "ledger/rent_status.h"
#include "security/tokens.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <ctime>
#include <exception>
#include <limits>
#include <unordered_map>
#include <utility>

namespace domivo::server {
namespace {

// Nesting the requests never need; checked before parsing so no input can make the parser or
// the document's destructor recurse deeply.
constexpr int kMaxDepth = 8;

// One text for an unknown address, an unusable e-mail and a wrong password, so the reply does not
// tell which of them it was.
constexpr const char* kBadCredentials = "Invalid e-mail or password.";
// Sent for a missing, unknown or expired token, and by updateUser when the account is gone
// although its token was still accepted.
constexpr const char* kNeedLogin = "Your session has expired or is not valid. Please log in again.";
constexpr const char* kPropertyNotFound = "Property not found.";
constexpr const char* kLesseeNotFound = "Lessee not found.";
constexpr const char* kPaymentNotFound = "Payment not found.";
constexpr std::string_view kMethods[] = {"Cash",   "Bank transfer", "Card",
                                         "Cheque", "Mobile money",  "Other"};

} // namespace

// Groups the digits in threes and leaves a minus sign out of the grouping: 1234567 gives
// "1,234,567" and -123 gives "-123", not "-,123".
std::string withThousands(std::int64_t n)
{
    // Written forwards: inserting into the middle trips a false -Wrestrict in GCC 12.
    const std::string digits = std::to_string(n);
    const std::size_t sign = digits.front() == '-' ? 1 : 0;
    const std::size_t count = digits.size() - sign;
    std::string out = digits.substr(0, sign);
    for (std::size_t i = 0; i < count; ++i) {
        // A comma goes before a digit when the digits from it to the end are a multiple of three.
        // For 12345 that is i = 2, with 3 digits left, giving "12,345"; i > 0 keeps 123 from
        // becoming ",123".
        if (i > 0 && (count - i) % 3 == 0) {
            out += ',';
        }
        out += digits[sign + i];
    }
    return out;
}

namespace {

// Counts open brackets in one pass without building anything, so it can run ahead of the parser.
// It does not check that brackets pair up or that the text is JSON; the parser decides that
// afterwards.
bool nestingWithin(std::string_view body, int maxDepth)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : body) {
        if (inString) {
            // The character after a backslash is passed over whatever it is. So \" does not end
            // the string, and in \\" the second backslash is used up and the quote does end it;
            // otherwise brackets inside texts would be counted.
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
            // Counted before the comparison: with a limit of 8, eight nested brackets pass and the
            // ninth is refused.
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

// For use after a read on `f` has returned false: the reader holds the message for the field that
// failed.
Reply invalid(const RequestReader& f)
{
    return failure(400, f.error());
}

// Leaves the status at Reply's default; signup raises it to 201 afterwards.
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

// Writes the value for a key the caller has just written. Login and updateUser share it, so the
// program gets the same user object from both; the password hash is not among its members.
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

// A property's terms as the ledger reckons with them; a rent below one minor unit owes nothing.
struct Terms
{
    // Empty when the name is not a known period; such a property owes nothing and adds nothing to
    // the expected rent.
    std::optional<ledger::Period> period;
    // In minor units, and 0 when the amount cannot be converted, which `arrears` treats like a
    // rent too small to owe.
    ledger::Minor periodAmount = 0;

    Terms(std::string_view periodName, double amount)
        : period(ledger::periodFromName(periodName))
        , periodAmount(ledger::minorFromAmount(amount).value_or(0))
    {}

    // For dates as stored text: one that does not parse counts as nothing owed instead of failing
    // the whole list.
    [[nodiscard]] ledger::Minor arrears(const ledger::Date& today, std::string_view renewalDate,
                                        ledger::Minor credit, unsigned anchorDay) const
    {
        const auto renewal = ledger::parseDate(renewalDate);
        return renewal ? arrears(today, *renewal, credit, anchorDay) : 0;
    }

    // What one lessee owes on `today`, in minor units. The checks before balanceOn make sure there
    // is a period to dereference and a rent of at least one minor unit.
    [[nodiscard]] ledger::Minor arrears(const ledger::Date& today, const ledger::Date& renewal,
                                        ledger::Minor credit, unsigned anchorDay) const
    {
        if (!period || periodAmount < 1) {
            return 0;
        }
        // An anchor outside 1 to 31, such as 0, is replaced by one taken from the renewal date
        // itself, so the rules get a usable day of the month.
        if (anchorDay < 1 || anchorDay > 31) {
            anchorDay = ledger::anchorDayOf(renewal);
        }
        try {
            return ledger::balanceOn(today, renewal, credit, periodAmount, *period, anchorDay)
                .arrears;
        } catch (const std::exception&) {
            return 0; // out of the rules' domain: nothing the ledger can say is owed
        }
    }
};

// Totals stop at the largest value instead of overflowing, which would be undefined for signed
// numbers. `b` must be 0 or more, since the test subtracts it from the maximum.
ledger::Minor saturatingAdd(ledger::Minor a, ledger::Minor b)
{
    return a > std::numeric_limits<ledger::Minor>::max() - b
               ? std::numeric_limits<ledger::Minor>::max()
               : a + b;
}

// For amounts of 0 or more and counts of 1 or more.
ledger::Minor saturatingTimes(ledger::Minor amount, std::int64_t count)
{
    // Dividing the maximum tests for overflow without causing it. Were the maximum 100 and the
    // count 3, the bound would be 33: 33 * 3 = 99 fits and 34 * 3 = 102 does not. A count of 1
    // needs no test.
    return count > 1 && amount > std::numeric_limits<ledger::Minor>::max() / count
               ? std::numeric_limits<ledger::Minor>::max()
               : amount * count;
}

// The calendar type works out the month's length, leap years included: any day of February 2028
// gives "2028-02-29".
std::string lastDayOfMonth(const ledger::Date& d)
{
    using namespace std::chrono;
    return ledger::formatDate(
        year_month_day{year_month_day_last{d.year(), month_day_last{d.month()}}});
}

std::string firstDayOfMonth(const ledger::Date& d)
{
    return ledger::formatDate(ledger::Date{d.year(), d.month(), std::chrono::day{1}});
}

// The days a request's figures are reckoned on: its month, and the renewal dates that are
// overdue or due soon on it.
struct ReckoningDays
{
    // Must stay the first member: the members below are initialised from it, and C++ initialises
    // in the order of declaration. It is also parsed from `text` before `text` is moved into
    // `day`.
    ledger::Date today;
    std::string day;
    std::string monthFrom;
    std::string monthTo;
    std::string overdueBy;
    std::string dueSoonBy;

    // `text` must already be a valid date, as `today` hands it out, because the parse result is
    // dereferenced unchecked. For "2026-12-17" the month runs from 2026-12-01 to 2026-12-31,
    // overdueBy is 2026-12-18 and dueSoonBy is 2026-12-25.
    explicit ReckoningDays(std::string text)
        : today(*ledger::parseDate(text))
        , day(std::move(text))
        , monthFrom(firstDayOfMonth(today))
        , monthTo(lastDayOfMonth(today))
        , overdueBy(ledger::formatDate(ledger::lastOverdueRenewal(today)))
        , dueSoonBy(ledger::formatDate(ledger::lastDueSoonRenewal(today)))
    {}

    // Five strings in a row, so their order is what gives them meaning: the month's first and last
    // day, the day itself, then the last overdue and the last due-soon renewal date.
    [[nodiscard]] DayRange range() const
    {
        return DayRange{monthFrom, monthTo, day, overdueBy, dueSoonBy};
    }
};

} // namespace

// The id goes out twice, as "id" and as "property_id". getProperties writes these same nine
// members itself before its figures, so a member added or renamed here has to change there as
// well.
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

// The members of every lessee row, in the protocol's order.
std::array<RowMember, 12> lesseeMembers(const LesseeView& l)
{
    // The count of twelve is repeated in the index sequences of writeLesseeWithBalance and
    // writeAttentionRow; a member added here has to be counted there too. The lessee's id goes out
    // under two names, "id" and "lessee_id".
    return {{{"id", l.id},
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
             {"created_at", l.createdAt}}};
}

// The row without ledger figures, used for a lessee just added.
void writeLessee(JsonWriter& w, const LesseeView& l)
{
    writeRow(w, lesseeMembers(l));
}

// Both lists as one row, on the stack: list rows are the hot path.
template <std::size_t A, std::size_t B, std::size_t... I>
std::array<RowMember, A + B> joined(const std::array<RowMember, A>& a,
                                    const std::array<RowMember, B>& b, std::index_sequence<I...>)
{
    // Builds the array in one initialiser, one element for each index. With A = 12 and B = 4,
    // index 11 takes a[11], index 12 takes b[0] and index 15 takes b[3]; the branch not chosen is
    // not evaluated, so neither array is read out of range.
    return {(I < A ? a[I] : b[I - A])...};
}

// Takes the arrears ready-made because they depend on the day and the property's terms, which the
// view alone does not settle. getLessees and the payment replies use it, so both show the same
// row.
void writeLesseeWithBalance(JsonWriter& w, const LesseeView& l, std::int64_t arrearsMinor)
{
    const std::array<RowMember, 4> ledger{{
        {"credit_minor", l.creditMinor},
        // Clamped renewal dates hide it (28 Feb of a lessee anchored on the 31st).
        {"anchor_day", static_cast<std::int64_t>(l.anchorDay)},
        {"arrears_minor", arrearsMinor},
        RowMember::textOrNull("last_paid_on", l.lastPaidOn),
    }};
    writeRow(w, joined(lesseeMembers(l), ledger, std::make_index_sequence<12 + 4>()));
}

// One shape for a payment just recorded, listed or voided.
void writePayment(JsonWriter& w, const PaymentView& p)
{
    writeRow(w, {{"id", p.id},
                 {"lessee_id", p.lesseeId},
                 {"property_id", p.propertyId},
                 {"amount_minor", p.amountMinor},
                 {"currency", p.currency},
                 {"paid_on", p.paidOn},
                 {"method", p.method},
                 {"reference", p.reference},
                 {"note", p.note},
                 {"receipt_number", p.receiptNumber},
                 {"renewal_before", p.renewalBefore},
                 {"renewal_after", p.renewalAfter},
                 {"credit_before", p.creditBefore},
                 {"credit_after", p.creditAfter},
                 {"voided", JsonFlag{p.voided}},
                 {"void_reason", p.voidReason},
                 {"created_at", p.createdAt},
                 {"lessee_name", p.lesseeName},
                 {"unit_info", p.unitInfo},
                 {"property_name", p.propertyName},
                 {"property_address", p.propertyAddress}});
}

// Also the answer when a payment handed over for later comes back without a result.
Reply databaseUnavailable()
{
    return failure(503, "The database is not available, try again shortly.");
}

// Whole seconds since 1970 in UTC. A clock passed in instead must use the same scale: replyKey
// divides it into days of 86,400 seconds and `timestamp` gives it to gmtime_r.
std::int64_t systemClock()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// `replies` may be null: no route is then answered from a cache, and every read runs its handler.
Dispatcher::Dispatcher(Store& store, const PasswordHasher& hasher, Clock clock, Policy policy,
                       ReplyCache* replies)
    : m_store(store)
    , m_hasher(hasher)
    , m_clock(std::move(clock))
    , m_policy(policy)
    , m_replies(replies)
{}

// Answers before it returns. It passes a null sink, so recordPayment takes its direct path and
// `dispatch` has a reply to give, which is what `value()` relies on.
Reply Dispatcher::handle(Endpoint endpoint, std::string_view body, std::string_view authorization,
                         std::string_view client)
{
    try {
        return dispatch(endpoint, body, authorization, client, nullptr).value();
    } catch (const StoreError&) {
        return databaseUnavailable();
    } catch (const std::exception&) {
        return failure(500, "The server could not complete this request.");
    }
}

// `done` is called from here unless a handler took the reply over; in that case the handler's
// callback calls it when the store has finished.
void Dispatcher::handle(Endpoint endpoint, std::string_view body, std::string_view authorization,
                        std::string_view client, const ReplySink& done)
{
    std::optional<Reply> reply;
    try {
        reply = dispatch(endpoint, body, authorization, client, &done);
    } catch (const StoreError&) {
        reply = databaseUnavailable();
    } catch (const std::exception&) {
        reply = failure(500, "The server could not complete this request.");
    }
    // Outside the try block on purpose: an exception thrown by `done` itself must not lead to a
    // second reply for the same request.
    if (reply) {
        done(std::move(*reply));
    }
}

// Takes a request through its checks from cheap to costly: nesting, syntax, action, size, then
// route and token. An empty result means that a handler has deferred its answer and will use
// `later`; every refusal is a reply.
std::optional<Reply> Dispatcher::dispatch(Endpoint endpoint, std::string_view body,
                                          std::string_view authorization, std::string_view client,
                                          const ReplySink* later)
{
    if (!nestingWithin(body, kMaxDepth)) {
        return failure(400, "The request is nested too deeply.");
    }
    // The last argument turns exceptions off: bad JSON comes back as a discarded value and is
    // answered with 400, where a throw would end as a 500 in `handle`.
    const Json object = Json::parse(body, nullptr, false);
    if (object.is_discarded()) {
        return failure(400, "The request body is not valid JSON.");
    }
    // Valid JSON such as [] or 5 is refused here, because the lookup of "action" and the field
    // reader need an object.
    if (!object.is_object()) {
        return failure(400, "The request body must be a JSON object.");
    }
    const auto action = object.find("action");
    if (action == object.end() || !action->is_string()) {
        return failure(400, "The request has no \"action\".");
    }
    const auto& name = action->get_ref<const std::string&>();
    // The HTTP layer let a large body through for an import only; any other action keeps the
    // usual limit.
    if (body.size() > m_policy.smallBodyBytes && !isImportAction(name)) {
        // The limit is shown in whole KiB, rounded down: 2,097,152 bytes would read "2,048 KiB".
        return failure(
            413, "The request body is too large (at most " +
                     withThousands(static_cast<std::int64_t>(m_policy.smallBodyBytes / 1024)) +
                     " KiB).");
    }

    using Handler = Reply (Dispatcher::*)(Request&, const Caller&);
    // Endpoint and name together identify a route, so an action sent to the wrong endpoint is
    // unknown, even if another endpoint has it.
    struct Route
    {
        Endpoint endpoint;
        std::string_view name;
        Handler handler;
        // Its successful reply is a function of the caller's book, the body and the day alone,
        // so it may be answered from the reply cache.
        bool readsBook = false;
    };
    // Set the last member to true only for a handler that changes nothing in the store: on a cache
    // hit the handler does not run at all.
    static constexpr Route kRoutes[] = {
        {Endpoint::Auth, "update_user", &Dispatcher::updateUser},
        {Endpoint::Auth, "logout", &Dispatcher::logout},
        {Endpoint::Properties, "get_properties", &Dispatcher::getProperties, true},
        {Endpoint::Properties, "add_property", &Dispatcher::addProperty},
        {Endpoint::Properties, "get_portfolio_summary", &Dispatcher::getPortfolioSummary, true},
        {Endpoint::Lessees, "get_lessees", &Dispatcher::getLessees, true},
        {Endpoint::Lessees, "add_lessee", &Dispatcher::addLessee},
        {Endpoint::Lessees, "update_lessee", &Dispatcher::updateLessee},
        {Endpoint::Lessees, "delete_lessee", &Dispatcher::deleteLessee},
        {Endpoint::Lessees, "get_attention_list", &Dispatcher::getAttentionList, true},
        {Endpoint::Payments, "record_payment", &Dispatcher::recordPayment},
        {Endpoint::Payments, "get_payments", &Dispatcher::getPayments, true},
        {Endpoint::Payments, "void_payment", &Dispatcher::voidPayment},
        {Endpoint::Properties, "import_properties", &Dispatcher::importProperties},
        {Endpoint::Lessees, "import_lessees", &Dispatcher::importLessees},
        {Endpoint::Lessees, "undo_import", &Dispatcher::undoImport},
    };

    // The action stays empty until a route is found. The body is parsed once, and handlers read
    // from this same object.
    Request request{object, RequestReader(object), {}, later};
    // These two come before the table because their callers have no token yet; everything in the
    // table passes through `authenticate` first.
    if (endpoint == Endpoint::Auth && (name == "login" || name == "signup")) {
        // A literal, not `name`, which points into the parsed body and ends with this call.
        request.action = name == "login" ? std::string_view("login") : "signup";
        Reply reply = name == "login" ? login(request) : signup(request, client);
        reply.action = request.action;
        return reply;
    }
    for (const auto& route : kRoutes) {
        if (route.endpoint != endpoint || route.name != name) {
            continue;
        }
        // The table's own text, for the same reason: it outlives the parsed body.
        request.action = route.name;
        Caller caller;
        Reply reply;
        // On failure `authenticate` has already put the 401 into `reply`, which then gets its
        // action below and is returned like any other.
        if (authenticate(authorization, caller, reply)) {
            // A caller whose book has no version is left out, since nothing could tell a kept
            // reply from an outdated one.
            const bool cacheable =
                m_replies != nullptr && route.readsBook && caller.bookVersion != kNoBookVersion;
            std::string key;
            if (cacheable) {
                key = replyKey(endpoint, body);
                // A hit restores only the body. The status stays at Reply's default, which fits
                // because only replies with status 200 are kept.
                if (auto kept = m_replies->find(caller.userId, key, caller.bookVersion)) {
                    reply.body = std::move(*kept);
                    reply.action = route.name;
                    return reply;
                }
            }
            reply = (this->*route.handler)(request, caller);
            // The returned reply is then an empty placeholder, which must be neither kept nor
            // sent.
            if (request.deferred) {
                return std::nullopt;
            }
            // Stored under the version read in `authenticate`, before the handler read the book. A
            // change in between can therefore put newer figures under the older version, but not
            // older figures under the newer one.
            if (cacheable && reply.status == 200) {
                m_replies->store(caller.userId, key, caller.bookVersion, reply.body);
            }
        }
        reply.action = route.name;
        return reply;
    }
    return failure(400, "Unknown action.");
}

// Runs the full check with its side effects: an expired token is deleted and a valid one may have
// its life extended. Store errors reach the caller, as nothing is caught here.
bool Dispatcher::validToken(std::string_view authorization)
{
    Caller caller;
    Reply reply;
    return authenticate(authorization, caller, reply);
}

// Fills `caller` and returns true, or writes a 401 to `reply` and returns false. `caller` is left
// untouched on failure, so it must not be used then.
bool Dispatcher::authenticate(std::string_view authorization, Caller& caller, Reply& reply)
{
    const auto token = bearerToken(authorization);
    if (token.empty()) {
        reply = failure(401, kNeedLogin);
        return false;
    }
    // The store is asked by digest; the token itself is not passed to it.
    const std::string digest = tokenDigest(token);
    auto owner = m_store.findToken(digest);
    const std::int64_t now = m_clock();
    if (!owner) {
        reply = failure(401, kNeedLogin);
        return false;
    }
    // A token has two ends: one that moves on with use and one fixed at login. It counts as
    // expired from the very second of either, and is removed when next presented.
    if (now >= owner->expiresAt || now >= owner->absoluteExpiresAt) {
        m_store.deleteToken(digest);
        reply = failure(401, kNeedLogin);
        return false;
    }
    // Use extends the token by the idle time but not past its fixed end: with 100 seconds of idle
    // time, now = 80 and a fixed end at 150, the new end is 150, not 180.
    const std::int64_t pushed = std::min(now + m_policy.tokenIdleSeconds, owner->absoluteExpiresAt);
    // Saves a write on most requests: the new end is stored only when it moves by at least the
    // interval. With an interval of 60, a request 59 seconds after the last extension writes
    // nothing and one at 60 seconds does.
    if (pushed - owner->expiresAt >= m_policy.tokenTouchInterval) {
        m_store.touchToken(digest, pushed);
    }
    caller.userId = owner->userId;
    caller.emailNorm = std::move(owner->emailNorm);
    caller.email = std::move(owner->email);
    // Kept so that logout can delete exactly this session.
    caller.tokenHash = digest;
    caller.bookVersion = owner->bookVersion;
    return true;
}

// What a read's reply depends on besides the caller's book: the endpoint, the body as sent and
// the server's day (a request without "today" is reckoned on it).
std::string Dispatcher::replyKey(Endpoint endpoint, std::string_view body) const
{
    constexpr std::int64_t kDay = 24 * 3600;
    const std::int64_t now = m_clock();
    // Rounds down for times before 1970 as well. For now = -1 this gives -86400 / 86400 = -1,
    // where plain division would give 0 and merge two days.
    const std::int64_t day = now >= 0 ? now / kDay : (now - kDay + 1) / kDay;
    std::string key = std::to_string(static_cast<int>(endpoint));
    key += ' ';
    key += std::to_string(day);
    key += ' ';
    // The body goes last and unchanged, behind two numbers closed by spaces, so different requests
    // cannot give the same key. The same request with other spacing merely misses the cache. The
    // user is not in the key because the cache is given the user id separately.
    key += body;
    return key;
}

// Refuses a blocked address before any password work, then verifies, then opens a session.
// Failures are counted by normalised e-mail whether or not an account exists.
Reply Dispatcher::login(Request& r)
{
    std::string_view email;
    std::string_view password;
    if (!r.fields.string("email", email) || !r.fields.string("password", password)) {
        return invalid(r.fields);
    }
    // Input no account can have is refused like any wrong login, before any lookup.
    RequestReader checked(r.object);
    // A second reader does the strict check, so that its message is not used: the caller gets the
    // same 401 as for a wrong password. The first reader's 400 is left for fields that are missing
    // or not strings.
    if (!checked.text("email", {limits::kEmail}, email) ||
        countChars(password) > limits::kPasswordMax) {
        return failure(401, kBadCredentials);
    }
    const std::string emailNorm = normaliseEmail(email);
    const std::int64_t now = m_clock();
    const auto failures = m_store.loginFailures(emailNorm);
    // Both must hold: enough failures, and a window that is still running. The refusal comes
    // before recordLoginFailure, so attempts made while blocked are not counted.
    if (failures.failures >= m_policy.maxLoginFailures &&
        now < failures.windowStart + m_policy.loginFailureWindow) {
        // Rounds up to whole minutes: 1 second left gives (1 + 59) / 60 = 1 and 61 seconds give 2.
        // The window is still running here, so the result is at least 1.
        const auto minutes = (failures.windowStart + m_policy.loginFailureWindow - now + 59) / 60;
        return failure(429, "Too many failed logins for this e-mail address. Try again in " +
                                std::to_string(minutes) +
                                (minutes == 1 ? " minute." : " minutes."));
    }
    auto user = m_store.findUserByEmail(emailNorm);
    if (!user) {
        // Passes the password to the hasher for an unknown address as well, so that both kinds of
        // failed login go through it.
        m_hasher.verifyNothing(password);
    }
    // The test for `user` has to come first, as the hash is read through it.
    if (!user || !m_hasher.verify(user->passwordHash, password)) {
        m_store.recordLoginFailure(emailNorm, now, m_policy.loginFailureWindow);
        return failure(401, kBadCredentials);
    }
    // The count read earlier spares the ordinary login a write.
    if (failures.failures > 0) {
        m_store.clearLoginFailures(emailNorm);
    }
    if (m_hasher.needsRehash(user->passwordHash)) {
        // Made with older parameters: the password is at hand only now. A failure here costs
        // only the upgrade; the next login tries again.
        try {
            m_store.setPasswordHash(user->id, m_hasher.hash(password));
        } catch (const std::exception&) {
        }
    }

    const std::string token = newToken();
    // The store receives the digest; the token itself leaves only in this reply. Both ends are
    // counted from the same `now`.
    m_store.insertToken(NewToken{tokenDigest(token), user->id, now, now + m_policy.tokenIdleSeconds,
                                 now + m_policy.tokenAbsoluteSeconds});
    // After the insert, so that the new session counts towards the user's limit.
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

// Creates the account but no session: the reply carries no token, and the program has to log in
// next.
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
    // A limit of 0 or less switches the whole count off, both the check here and the record after
    // the account is created.
    const bool limited = m_policy.maxSignupsPerAddress > 0;
    if (limited) {
        const Signups done = m_store.signups(client);
        if (done.accounts >= m_policy.maxSignupsPerAddress &&
            now < done.windowStart + m_policy.signupWindow) {
            // Rounded up to whole minutes, as in login.
            const auto minutes = (done.windowStart + m_policy.signupWindow - now + 59) / 60;
            std::string message = "Too many accounts were created from this address. Try again in ";
            message += std::to_string(minutes);
            message += minutes == 1 ? " minute." : " minutes.";
            return failure(429, message);
        }
    }
    const std::string emailNorm = normaliseEmail(email);
    // Spares the hash when the address is already taken. It cannot settle the matter, because
    // another sign-up may take the address while this one is hashing.
    if (m_store.findUserByEmail(emailNorm)) {
        return failure(409, "An account with this e-mail address already exists.");
    }
    const std::string hash = m_hasher.hash(password);
    const std::string created = timestamp();
    // The store has the last word: false means that the address was taken since the lookup, and
    // the answer is the same 409.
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

// Changes the name and the currency only. The e-mail in the request must match the caller's own
// and is not itself written.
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
    // False after a successful `authenticate` is taken to mean that the account has gone
    // meanwhile, so the caller is sent back to log in.
    if (!m_store.updateUser(s.userId, trim(name), currency)) {
        return failure(401, kNeedLogin);
    }
    // Read back so that the reply shows the account as stored, including members the request did
    // not carry.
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

// Writes one row per property straight from the store's callback, with the ledger's figures for
// the requested day. Counts and collections come from the store; only the arrears are reckoned
// here.
Reply Dispatcher::getProperties(Request& r, const Caller& s)
{
    std::string_view email;
    if (!r.fields.text("user_email", {limits::kEmail}, email)) {
        return invalid(r.fields);
    }
    std::string day;
    if (!today(r, day)) {
        return invalid(r.fields);
    }
    if (!sameEmail(email, s.emailNorm)) {
        return failure(403, "This e-mail address does not belong to your account.");
    }
    const ReckoningDays days(day);
    const ledger::Date& date = days.today;
    Reply reply;
    // Starts at about the size of the last list, from whichever caller, to save reallocations. A
    // poor guess costs time or memory but does not change the reply.
    reply.body.reserve(m_listSizeHint);
    JsonWriter w(reply.body);
    w.beginObject();
    w.member("success", true);
    w.key("properties");
    w.beginArray();
    m_store.listPropertiesWithLedger(
        s.userId, days.range(),
        [&w, &s, &date](const PropertyView& p, const PropertyLedger& ledger) {
            ledger::Minor arrears = 0;
            // Converting the terms is skipped for a property with no due lessees; its arrears stay
            // 0.
            if (!ledger.dueLessees.empty()) {
                const Terms terms(p.renewalPeriod, p.renewalAmount);
                forEachDueLessee(ledger.dueLessees, [&](const DueLessee& l) {
                    arrears = saturatingAdd(
                        arrears, terms.arrears(date, l.renewalDate, l.creditMinor, l.anchorDay));
                });
            }
            // The first nine members repeat writeProperty. The e-mail is the account's own, not
            // the spelling sent in the request.
            writeRow(w, {{"id", p.id},
                         {"user_email", s.email},
                         {"property_type", p.propertyType},
                         {"property_name", p.propertyName},
                         {"renewal_period", p.renewalPeriod},
                         {"renewal_amount", p.renewalAmount},
                         {"address", p.address},
                         {"property_id", p.id},
                         {"created_at", p.createdAt},
                         {"collected_this_month_minor", ledger.collectedMinor},
                         {"arrears_minor", arrears},
                         {"lessee_count", ledger.lessees},
                         {"overdue_count", ledger.overdue},
                         {"due_soon_count", ledger.dueSoon}});
        });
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
    if (!f.text("user_email", {kEmail}, email) || !readProperty(f, p)) {
        return invalid(f);
    }
    if (!sameEmail(email, s.emailNorm)) {
        return failure(403, "This e-mail address does not belong to your account.");
    }
    const std::string created = timestamp();
    // The limit goes to the store along with the row, so the count and the insert are one call. No
    // id back is answered as the limit reached.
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
    // Built from the fields just sent and the new id, without reading the row again; `created` is
    // the same text that was stored.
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
    std::string day;
    if (!r.fields.id("property_id", propertyId) || !today(r, day)) {
        return invalid(r.fields);
    }
    const ledger::Date date = *ledger::parseDate(day);
    Reply reply;
    reply.body.reserve(1024);
    JsonWriter w(reply.body);
    w.beginObject();
    w.member("success", true);
    w.key("lessees");
    w.beginArray();
    // Every lessee of one property shares its terms: read them once.
    std::optional<Terms> terms;
    // The rows go straight into `reply`. If the store returns false, that half-written reply is
    // dropped and a fresh 404 is returned; if it returns true without any row, the list is simply
    // empty.
    if (!m_store.listLessees(s.userId, propertyId, [&](const LesseeView& l) {
            // Taken from the first row, so a property without lessees converts nothing.
            if (!terms) {
                terms.emplace(l.renewalPeriod, l.renewalAmount);
            }
            writeLesseeWithBalance(w, l,
                                   terms->arrears(date, l.renewalDate, l.creditMinor, l.anchorDay));
        })) {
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
    // No id can mean a property that is not the caller's or one that is full. The second lookup
    // tells them apart and is made only then, so a successful add needs one call.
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
    // Positional, and it stops at the creation time: the ledger members after it keep their
    // defaults, which does not matter because writeLessee leaves them out.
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
    // The store gets the user, the property and the lessee together, and false gives one 404
    // whichever of them did not fit.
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

namespace {

// Adds the lessee as it stands after the payment or the void, with arrears reckoned again for
// `today`. When the result has no lessee, the key is still written, with null, so the reply keeps
// its shape.
void writeLedgerLessee(JsonWriter& w, const std::optional<Lessee>& lessee,
                       const ledger::Date& today)
{
    w.key("lessee");
    if (!lessee) {
        w.element() += "null";
        return;
    }
    const Terms terms(lessee->renewalPeriod, lessee->renewalAmount);
    writeLesseeWithBalance(
        w, lessee->view(),
        terms.arrears(today, lessee->renewalDate, lessee->creditMinor, lessee->anchorDay));
}

// Serves both the direct and the deferred path of recordPayment, so they answer alike.
Reply paymentReply(const RecordResult& result, const ledger::Date& today)
{
    using Outcome = RecordResult::Outcome;
    switch (result.outcome) {
    // A repeated request is a success too. It returns the payment already on record with status
    // 200 instead of 201, so a program that sends again after losing a reply does not see an
    // error.
    case Outcome::Recorded:
    case Outcome::Repeated:
        break;
    case Outcome::OtherDetails:
        return failure(409, "This payment was already recorded with other details.");
    case Outcome::LesseeNotFound:
        return failure(404, kLesseeNotFound);
    case Outcome::RentNotPayable:
        return failure(400, "This property's rent is less than 0.01, so a payment cannot be "
                            "counted against it. Change the rent first.");
    case Outcome::BeyondCalendar:
        return failure(400, "This payment would move the renewal date past the year 2100.");
    }
    Reply reply;
    JsonWriter w(reply.body);
    w.beginObject();
    w.member("success", true);
    w.member("message", result.outcome == Outcome::Recorded
                            ? "Payment recorded."
                            : "This payment was already recorded; nothing was added.");
    w.key("payment");
    writePayment(w, result.payment.view());
    writeLedgerLessee(w, result.lessee, today);
    w.endObject();
    reply.status = result.outcome == Outcome::Recorded ? 201 : 200;
    return reply;
}

} // namespace

Reply Dispatcher::recordPayment(Request& r, const Caller& s)
{
    using namespace limits;
    auto& f = r.fields;
    NewPayment p;
    std::string day;
    // The fields are read in turn and the first bad one stops the chain, so its message is the one
    // reported. The dates are dereferenced below without a check because this chain has accepted
    // them.
    if (!f.id("lessee_id", p.lesseeId) || !f.minorAmount("amount_minor", p.amountMinor) ||
        !f.date("paid_on", p.paidOn) ||
        !f.choice("method",
                  {kMethods[0], kMethods[1], kMethods[2], kMethods[3], kMethods[4], kMethods[5]},
                  p.method) ||
        !f.optionalText("reference", {kReference}, p.reference) ||
        !f.optionalText("note", {kPaymentNote, true}, p.note) ||
        !f.uuid("request_id", p.requestId) || !today(r, day)) {
        return invalid(f);
    }
    // Dated up to a day ahead: the landlord's and the server's calendars may be a day apart.
    const ledger::Date date = *ledger::parseDate(day);
    const auto paidOn = *ledger::parseDate(p.paidOn);
    // With today 2026-12-17, a payment dated 2026-12-18 is accepted and 2026-12-19 is refused.
    // Earlier dates have no limit here.
    if (std::chrono::sys_days(paidOn) > std::chrono::sys_days(date) + std::chrono::days(1)) {
        return failure(400, "The payment date cannot be more than a day after today.");
    }
    const std::string created = timestamp();
    p.createdAt = created;
    // Without a sink the caller is waiting for the result, so the store is called directly.
    if (r.later == nullptr) {
        return paymentReply(m_store.recordPayment(s.userId, p), date);
    }
    // The callback owns copies of the sink and the date, because the request and the sink it
    // points to may be gone when the result arrives.
    m_store.recordPaymentLater(
        s.userId, p, [done = *r.later, date](std::optional<RecordResult> result) {
            Reply reply;
            // The try block in `handle` may have ended by now, so an exception has to become a
            // reply here or the client would get none.
            try {
                reply = result ? paymentReply(*result, date) : databaseUnavailable();
            } catch (const std::exception&) {
                reply = failure(500, "The server could not complete this request.");
            }
            // `dispatch` names the action only on replies that it returns itself.
            reply.action = "record_payment";
            done(std::move(reply));
        });
    // Set after recordPaymentLater has returned: if that call throws, the request is not marked as
    // deferred and `handle` sends the error reply.
    r.deferred = true;
    // A placeholder that `dispatch` discards once it sees `deferred`.
    return {};
}

Reply Dispatcher::getPayments(Request& r, const Caller& s)
{
    auto& f = r.fields;
    PaymentFilter filter;
    // Neither id: every payment of the landlord's (a whole-portfolio export).
    const bool byLessee = f.has("lessee_id");
    const bool byProperty = f.has("property_id");
    if (byLessee && byProperty) {
        return failure(400, "Give either \"lessee_id\" or \"property_id\", not both.");
    }
    // An id is read only if the request has it. Read unconditionally, a missing one would be
    // reported as an error, although leaving out both is allowed.
    if ((byLessee && !f.id("lessee_id", filter.lesseeId)) ||
        (byProperty && !f.id("property_id", filter.propertyId)) ||
        !f.optionalDate("from", filter.from) || !f.optionalDate("to", filter.to)) {
        return invalid(f);
    }
    Reply reply;
    reply.body.reserve(1024);
    JsonWriter w(reply.body);
    w.beginObject();
    w.member("success", true);
    w.key("payments");
    w.beginArray();
    if (!m_store.listPayments(s.userId, filter,
                              [&w](const PaymentView& p) { writePayment(w, p); })) {
        // Drops the half-written list; the message follows the id the request was filtered by.
        return failure(404, byLessee ? kLesseeNotFound : kPropertyNotFound);
    }
    w.endArray();
    w.endObject();
    return reply;
}

// Voids through the store, then explains in words what became of the renewal date, because it does
// not always move back.
Reply Dispatcher::voidPayment(Request& r, const Caller& s)
{
    using Outcome = VoidResult::Outcome;
    auto& f = r.fields;
    std::int64_t paymentId = 0;
    std::string_view reason;
    std::string day;
    if (!f.id("payment_id", paymentId) ||
        !f.text("reason", {limits::kVoidReason, true, true}, reason) || !today(r, day)) {
        return invalid(f);
    }
    const std::string at = timestamp();
    VoidResult result = m_store.voidPayment(s.userId, paymentId, trim(reason), at);
    if (result.outcome == Outcome::NotFound) {
        return failure(404, kPaymentNotFound);
    }
    if (result.outcome == Outcome::AlreadyVoided) {
        return failure(409, "This payment has already been voided.");
    }
    std::string message = "Payment voided.";
    // Three cases: the date was put back; the lessee is there but the date stays, with the reason
    // chosen by `latest`; or the result has no lessee, and the message ends after its first
    // sentence.
    if (result.restored) {
        message += " The renewal date is back to " + result.payment.renewalBefore + ".";
    } else if (result.lessee) {
        message += " The renewal date stays at " + result.lessee->renewalDate +
                   (result.latest ? " because it was changed after this payment"
                                  : " because this was not the lessee's latest payment") +
                   "; change it by hand if it should move.";
    }
    Reply reply;
    JsonWriter w(reply.body);
    w.beginObject();
    w.member("success", true);
    w.member("message", message);
    w.member("restored", result.restored);
    w.key("payment");
    writePayment(w, result.payment.view());
    // The voiding is done by now, so the arrears shown already take it into account.
    writeLedgerLessee(w, result.lessee, *ledger::parseDate(day));
    w.endObject();
    return reply;
}

namespace {

// A page of the attention list holds at most this many lessees; a request without "limit" gets
// kAttentionPage.
constexpr std::int64_t kAttentionPage = 50;
constexpr std::int64_t kAttentionPageMax = 500;
// Arrears by age: up to 30 days since the renewal date, 31 to 60, more.
constexpr std::int64_t kAgeBounds[] = {30, 60};

// A property's terms as they come from the database, to convert each distinct one once.
struct TermsKey
{
    // -1 stands for a name that is not a known period. Two different unknown names with the same
    // amount share one entry, which changes no figure, as neither has a period to reckon with.
    int period = -1;
    double amount = 0;

    bool operator==(const TermsKey&) const = default;
    struct Hash
    {
        std::size_t operator()(const TermsKey& k) const
        {
            // The + 1 brings the -1 of an unknown period to 0 before the cast to an unsigned type.
            return std::hash<double>{}(k.amount) * 31 + static_cast<std::size_t>(k.period + 1);
        }
    };
};

// The terms of a run of lessees, converted again only when they change.
class TermsCache
{
public:
    // The reference holds until the next call with other terms, which replaces the object behind
    // it; use it at once, as getAttentionList does. Only the last terms are kept, so a sequence A,
    // B, A converts three times.
    const Terms& of(std::string_view period, double amount)
    {
        // The test for `m_terms` matters on the first call: an empty name with amount 0 would
        // match the initial members while there is nothing to return.
        if (!m_terms || period != m_period || amount != m_amount) {
            m_period.assign(period);
            m_amount = amount;
            m_terms.emplace(period, amount);
        }
        return *m_terms;
    }

private:
    // A copy of its own, because the view passed in need not outlive the row it came from.
    std::string m_period;
    double m_amount = 0;
    std::optional<Terms> m_terms;
};

// Where a lessee stands in the attention list: fewest days left first, then the most owed, then
// the lowest id.
struct AttentionKey
{
    std::int64_t daysLeft = 0;
    ledger::Minor arrears = 0;
    std::int64_t id = 0;

    // The id settles ties, so two lessees never rank equal and a cursor marks exactly one place.
    // Three days overdue comes before 0 days left whatever is owed; at equal days, 900 owed comes
    // before 500.
    friend bool operator<(const AttentionKey& a, const AttentionKey& b)
    {
        if (a.daysLeft != b.daysLeft) {
            return a.daysLeft < b.daysLeft;
        }
        if (a.arrears != b.arrears) {
            // Reversed on purpose: the larger debt goes first.
            return a.arrears > b.arrears;
        }
        return a.id < b.id;
    }
};

// "next_after" is opaque to the program; it names the day the list was made for, so a page is
// never joined to a list of another day.
std::string cursorText(std::string_view day, const AttentionKey& k)
{
    // A lessee with id 42, three days overdue and owing 150000, gives "2026-12-17~-3~150000~42".
    // The separator is a tilde because dates and negative numbers contain hyphens.
    return std::string(day) + "~" + std::to_string(k.daysLeft) + "~" + std::to_string(k.arrears) +
           "~" + std::to_string(k.id);
}

// Reads back what cursorText wrote and returns nothing for any other shape. `day` becomes a view
// into `text`, so it lasts as long as that text, and it means something only when a key is
// returned.
std::optional<AttentionKey> cursorFrom(std::string_view text, std::string_view& day)
{
    std::int64_t parts[3] = {};
    const auto first = text.find('~');
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    day = text.substr(0, first);
    std::string_view rest = text.substr(first + 1);
    for (int i = 0; i < 3; ++i) {
        // The last field runs to the end of the text, so a further "~" stays inside it and makes
        // the number check fail.
        const auto end = i < 2 ? rest.find('~') : rest.size();
        if (end == std::string_view::npos || end == 0) {
            return std::nullopt;
        }
        const auto field = rest.substr(0, end);
        const auto [ptr, ec] = std::from_chars(field.data(), field.data() + field.size(), parts[i]);
        // from_chars stops at the first character that does not fit, so "12x" gives 12 without an
        // error; comparing the end pointer refuses it. Numbers too large for 64 bits set `ec`.
        if (ec != std::errc() || ptr != field.data() + field.size()) {
            return std::nullopt;
        }
        rest = i < 2 ? rest.substr(end + 1) : std::string_view{};
    }
    // Days left far enough back to keep the date arithmetic small; firstRenewalWith checks the
    // calendar.
    constexpr std::int64_t kFarBack = -10'000'000;
    // No row of the list can lie outside these bounds: days left end at 7, and arrears are not
    // negative.
    if (!ledger::parseDate(day) || parts[0] > ledger::kDueSoonDays || parts[0] < kFarBack ||
        parts[1] < 0 || parts[2] < 1) {
        return std::nullopt;
    }
    return AttentionKey{parts[0], parts[1], parts[2]};
}

// The first renewal date with `daysLeft` days left on `today` (rent_status.h): 0 days left is
// both today and tomorrow.
std::optional<ledger::Date> firstRenewalWith(const ledger::Date& today, std::int64_t daysLeft)
{
    // Adds one day only when days are left, the reverse of daysLeftOn. On 2026-12-17, 7 days left
    // gives 2026-12-25, 0 gives 2026-12-17 and -1 gives 2026-12-16.
    const auto first = std::chrono::sys_days(today) + std::chrono::days(daysLeft + (daysLeft > 0));
    // Checked before converting, as a date before the calendar's first has no usable text; the
    // caller answers with 400.
    if (first < std::chrono::sys_days(ledger::kFirstDate)) {
        return std::nullopt;
    }
    return ledger::Date{first};
}

struct AttentionEntry
{
    AttentionKey key;
    Lessee lessee;
    std::string propertyName;
};

// The same ledger members as writeLesseeWithBalance, plus the property's name and the days left.
// Arrears and days come from the sort key, so a row shows exactly the values it was ordered by.
void writeAttentionRow(JsonWriter& w, const AttentionEntry& e)
{
    const LesseeView l = e.lessee.view();
    const std::array<RowMember, 6> more{{
        {"credit_minor", l.creditMinor},
        {"anchor_day", static_cast<std::int64_t>(l.anchorDay)},
        {"arrears_minor", e.key.arrears},
        RowMember::textOrNull("last_paid_on", l.lastPaidOn),
        {"property_name", e.propertyName},
        {"days_left", e.key.daysLeft},
    }};
    writeRow(w, joined(lesseeMembers(l), more, std::make_index_sequence<12 + 6>()));
}

} // namespace

// The whole portfolio on a day. Arrears are the ledger's (balanceOn) for each lessee renewing by
// today; the month's expected rent is one period amount for each lessee renewing within it.
Reply Dispatcher::getPortfolioSummary(Request& r, const Caller& s)
{
    std::string_view email;
    std::string day;
    if (!r.fields.optionalText("user_email", {limits::kEmail}, email) || !today(r, day)) {
        return invalid(r.fields);
    }
    // The address is optional and only cross-checked: the figures are those of the token's owner
    // in either case.
    if (!email.empty() && !sameEmail(email, s.emailNorm)) {
        return failure(403, "This e-mail address does not belong to your account.");
    }
    const ReckoningDays days(day);
    // Properties share few distinct terms; each is converted once.
    std::vector<Terms> distinct;
    // Holds positions in `distinct`, not pointers, because the vector moves its elements as it
    // grows.
    std::unordered_map<TermsKey, std::size_t, TermsKey::Hash> distinctIndex;
    std::unordered_map<std::int64_t, std::size_t> termsOf;
    // One entry can stand for `count` lessees of a property with the same renewal date, credit and
    // anchor day, so they are reckoned once and multiplied.
    struct Due
    {
        std::int64_t propertyId;
        ledger::Date renewal;
        ledger::Minor credit;
        unsigned anchorDay;
        std::int64_t count;
    };
    std::vector<Due> due;
    // The callbacks only collect. The sums are made after the call has returned, when all terms
    // are known, so it does not matter in which order terms and lessees arrive.
    const PortfolioTotals totals = m_store.portfolioSummary(
        s.userId, days.range(),
        [&](const PropertyTerms& p) {
            const auto period = ledger::periodFromName(p.renewalPeriod);
            const TermsKey key{period ? static_cast<int>(*period) : -1, p.renewalAmount};
            // Offers the next free position. If the terms are new, the element is appended right
            // away and takes that position; if not, `it` leads to the earlier one.
            auto [it, added] = distinctIndex.try_emplace(key, distinct.size());
            if (added) {
                distinct.emplace_back(p.renewalPeriod, p.renewalAmount);
            }
            termsOf.emplace(p.propertyId, it->second);
        },
        [&](const RenewingLessee& l) {
            due.push_back(
                Due{l.propertyId, ledger::Date{l.renewal}, l.creditMinor, l.anchorDay, l.count});
        });
    const auto todayDays = std::chrono::sys_days(days.today);
    const auto monthFrom = std::chrono::sys_days(*ledger::parseDate(days.monthFrom));
    ledger::Minor expected = 0;
    ledger::Minor arrears = 0;
    ledger::Minor byAge[3] = {};
    for (const Due& l : due) {
        const auto found = termsOf.find(l.propertyId);
        if (found == termsOf.end()) {
            continue; // a property deleted while the statement ran
        }
        const Terms& t = distinct[found->second];
        const auto renewal = std::chrono::sys_days(l.renewal);
        // Renewals before this month count as arrears but not as expected rent. Nothing here tests
        // the month's end, so the figure relies on the store giving no renewal after `monthTo`.
        if (renewal >= monthFrom && t.period) {
            expected = saturatingAdd(expected, saturatingTimes(t.periodAmount, l.count));
        }
        // A renewal today is still reckoned; later ones were needed only for the expected rent.
        if (renewal > todayDays) {
            continue;
        }
        const ledger::Minor owed =
            saturatingTimes(t.arrears(days.today, l.renewal, l.credit, l.anchorDay), l.count);
        if (owed == 0) {
            continue;
        }
        const std::int64_t age = (todayDays - renewal).count();
        // 30 days gives bucket 0, 31 and 60 give 1, and 61 gives 2. On 2026-12-17 a renewal date
        // of 2026-09-17 is 91 days old. The whole debt goes by the age of that date, even if it
        // spans several periods.
        const int bucket = age <= kAgeBounds[0] ? 0 : age <= kAgeBounds[1] ? 1 : 2;
        byAge[bucket] = saturatingAdd(byAge[bucket], owed);
        arrears = saturatingAdd(arrears, owed);
    }
    Reply reply;
    JsonWriter w(reply.body);
    w.beginObject();
    w.member("success", true);
    w.member("properties", totals.properties);
    w.member("lessees", totals.lessees);
    w.member("overdue", totals.overdue);
    w.member("due_soon", totals.dueSoon);
    w.member("collected_this_month_minor", totals.collectedMinor);
    w.member("expected_this_month_minor", expected);
    w.member("arrears_minor", arrears);
    w.key("arrears_by_age_minor");
    w.beginArray();
    for (const auto amount : byAge) {
        w.value(amount);
    }
    w.endArray();
    w.member("credit_minor", totals.creditMinor);
    w.member("currency", totals.currency);
    w.endObject();
    return reply;
}

// Every overdue and due-soon lessee of every property, most urgent first, a page at a time.
// The store reads whole days of renewal dates (AttentionWindow), enough for the page and one
// more; the order within a day depends on arrears, which only the ledger's rules know, so the
// page is sorted here.
Reply Dispatcher::getAttentionList(Request& r, const Caller& s)
{
    std::string_view email;
    std::string day;
    std::int64_t limit = kAttentionPage;
    std::string_view after;
    auto& f = r.fields;
    if (!f.optionalText("user_email", {limits::kEmail}, email) || !today(r, day) ||
        !f.optionalCount("limit", 1, kAttentionPageMax, limit) ||
        (f.has("after") && !f.string("after", after))) {
        return invalid(f);
    }
    if (!email.empty() && !sameEmail(email, s.emailNorm)) {
        return failure(403, "This e-mail address does not belong to your account.");
    }
    const ReckoningDays days(day);
    std::optional<AttentionKey> cursor;
    std::string from;
    std::string countAfter;
    if (f.has("after")) {
        std::string_view cursorDay;
        cursor = cursorFrom(after, cursorDay);
        // The cursor is used only if it parses and its renewal date lies within the calendar;
        // either failure gives the same 400.
        const auto first = cursor ? firstRenewalWith(days.today, cursor->daysLeft) : std::nullopt;
        if (!first) {
            return failure(400, "\"after\" is not a place in this list. Load the list again "
                                "from its first page.");
        }
        if (cursorDay != days.day) {
            return failure(400, "\"after\" belongs to the list of another day. Load the list "
                                "again from its first page.");
        }
        // Starts again at the first date with the cursor's days left, not behind it, because the
        // order within a day is known only once arrears are reckoned. Rows already shown are
        // dropped in the callback.
        from = ledger::formatDate(*first);
        // The last date with the cursor's days left. Today and tomorrow both have 0 days left, so
        // for 0 it is tomorrow; any other number belongs to a single date. Rows up to here may
        // have been on an earlier page.
        countAfter = cursor->daysLeft == 0 ? days.overdueBy : from;
    }
    const std::string tomorrow = days.overdueBy;
    std::vector<AttentionEntry> entries;
    TermsCache terms;
    m_store.listAttention(
        s.userId, AttentionWindow{from, countAfter, limit + 1, days.dueSoonBy, days.day, tomorrow},
        [&](const LesseeView& l, std::string_view propertyName) {
            const auto renewal = ledger::parseDate(l.renewalDate);
            if (!renewal) {
                return;
            }
            const AttentionKey key{
                ledger::daysLeftOn(days.today, *renewal),
                terms.of(l.renewalPeriod, l.renewalAmount)
                    .arrears(days.today, l.renewalDate, l.creditMinor, l.anchorDay),
                l.id};
            // Drops the cursor's own row and all that rank before it, which leaves the rows that
            // follow the last page.
            if (cursor && !(*cursor < key)) {
                return;
            }
            // Copies every text, because the rows are sorted and written after listAttention has
            // returned, when the views may no longer hold.
            entries.push_back(AttentionEntry{
                key,
                Lessee{l.id, l.propertyId, std::string(l.name), std::string(l.occupation),
                       std::string(l.phone), std::string(l.email), std::string(l.unitInfo),
                       std::string(l.note), std::string(l.rentDueDate), std::string(l.renewalDate),
                       std::string(l.createdAt), l.creditMinor, l.anchorDay,
                       std::string(l.lastPaidOn), std::string(l.renewalPeriod), l.renewalAmount},
                std::string(propertyName)});
        });
    const auto pageSize = static_cast<std::size_t>(limit);
    // The window asked for one row beyond the page, and that extra row shows that another page
    // follows. It must be counted before the surplus is erased.
    const bool more = entries.size() > pageSize;
    const auto pageEnd =
        entries.begin() + static_cast<std::ptrdiff_t>(std::min(entries.size(), pageSize));
    // Whole days are read, so there can be far more rows than the page holds; only the page's own
    // rows need their final order.
    std::partial_sort(
        entries.begin(), pageEnd, entries.end(),
        [](const AttentionEntry& a, const AttentionEntry& b) { return a.key < b.key; });
    entries.erase(pageEnd, entries.end());

    Reply reply;
    reply.body.reserve(1024 + entries.size() * 512);
    JsonWriter w(reply.body);
    w.beginObject();
    w.member("success", true);
    w.key("lessees");
    w.beginArray();
    for (const auto& e : entries) {
        writeAttentionRow(w, e);
    }
    w.endArray();
    w.key("next_after");
    if (more) {
        // The key of the last row on this page, which the next request excludes. The page is not
        // empty here: `limit` is at least 1 and there were more rows than that.
        w.value(cursorText(days.day, entries.back().key));
    } else {
        w.element() += "null";
    }
    w.endObject();
    return reply;
}

// Gives the day to reckon on as valid date text, which callers parse without a check. False means
// that "today" was malformed, and the message is then in `r.fields`.
bool Dispatcher::today(Request& r, std::string& out) const
{
    std::string_view given;
    if (!r.fields.optionalDate("today", given)) {
        return false;
    }
    if (!given.empty()) {
        out = given;
        return true;
    }
    const std::chrono::sys_seconds now{std::chrono::seconds(m_clock())};
    // Without a date from the program, the server's UTC day counts. Rounding down, not toward
    // zero, keeps times before 1970 on their own day.
    out =
        ledger::formatDate(std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(now)});
    return true;
}

// Store errors pass to the caller; unlike in `handle`, nothing turns them into a reply.
Purged Dispatcher::purge()
{
    return m_store.purgeExpired(m_clock(), m_policy.loginFailureWindow, m_policy.signupWindow);
}

// UTC with fixed-width parts, so that these texts sort by time: clock value 0 gives "1970-01-01
// 00:00:00".
std::string Dispatcher::timestamp() const
{
    const std::time_t t = m_clock();
    std::tm tm{};
    // The variant that fills a local struct, so that concurrent calls do not share gmtime's static
    // one.
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

} // namespace domivo::server
