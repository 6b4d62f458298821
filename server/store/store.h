#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace domivo::server {

// Thrown when the database cannot answer (connection lost, disk full, corrupt file...).
// The dispatcher turns it into a JSON failure reply; it never reaches the client as text.
class StoreError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct User
{
    std::int64_t id = 0;
    std::string email;     // as given at sign-up
    std::string emailNorm; // trimmed, ASCII lower case: the unique key
    std::string name;
    std::string currency;
    std::string passwordHash;
    std::string createdAt; // "YYYY-MM-DD HH:MM:SS", UTC
};

struct NewUser
{
    std::string_view email;
    std::string_view emailNorm;
    std::string_view name;
    std::string_view passwordHash;
    std::string_view createdAt;
};

// A book version that is not known: nothing kept for it may be served.
inline constexpr std::int64_t kNoBookVersion = -1;

// Who a session token belongs to, and when it stops being valid.
struct TokenOwner
{
    std::int64_t userId = 0;
    std::string emailNorm;
    std::string email;                  // as given at sign-up, for replies
    std::int64_t expiresAt = 0;         // idle expiry, pushed forward on use
    std::int64_t absoluteExpiresAt = 0; // never moves
    // The version of the user's book at the same instant (see the book_versions table): every
    // change to the user's properties, lessees, payments or account moves it on.
    std::int64_t bookVersion = kNoBookVersion;
};

struct NewToken
{
    std::string_view hash; // raw digest bytes; the token itself is never stored
    std::int64_t userId = 0;
    std::int64_t createdAt = 0;
    std::int64_t expiresAt = 0;
    std::int64_t absoluteExpiresAt = 0;
};

struct LoginFailures
{
    int failures = 0;
    std::int64_t windowStart = 0;
};

// Accounts created from one client address within the current window.
struct Signups
{
    int accounts = 0;
    std::int64_t windowStart = 0;
};

// What a periodic purge removed.
struct Purged
{
    std::int64_t tokens = 0;
    std::int64_t loginFailures = 0;
    std::int64_t signupCounts = 0;
};

struct PropertyFields
{
    std::string_view propertyType;
    std::string_view propertyName;
    std::string_view renewalPeriod;
    double renewalAmount = 0;
    std::string_view address;
};

// A row as the database hands it out. Views stay valid only during the callback that gets them,
// which lets list replies be written without copying every column. The owner is not repeated in
// each row: the caller knows whose list it asked for.
struct PropertyView
{
    std::int64_t id = 0;
    std::string_view propertyType;
    std::string_view propertyName;
    std::string_view renewalPeriod;
    double renewalAmount = 0;
    std::string_view address;
    std::string_view createdAt;
};

struct LesseeFields
{
    std::string_view name;
    std::string_view occupation;
    std::string_view phone;
    std::string_view email;
    std::string_view unitInfo;
    std::string_view note;
    std::string_view rentDueDate; // yyyy-MM-dd
    std::string_view renewalDate; // yyyy-MM-dd
};

struct LesseeView
{
    std::int64_t id = 0;
    std::int64_t propertyId = 0;
    std::string_view name;
    std::string_view occupation;
    std::string_view phone;
    std::string_view email;
    std::string_view unitInfo;
    std::string_view note;
    std::string_view rentDueDate;
    std::string_view renewalDate;
    std::string_view createdAt;
    // The ledger: money received that does not cover a whole period yet, the day of month the
    // periods return to, and the latest day paid (empty when nothing was paid).
    std::int64_t creditMinor = 0;
    unsigned anchorDay = 0;
    std::string_view lastPaidOn;
    // The property's terms, which the lessee's balance is reckoned by.
    std::string_view renewalPeriod;
    double renewalAmount = 0;
};

// A lessee as a payment left it, owning its text (it outlives the statement that read it).
struct Lessee
{
    std::int64_t id = 0;
    std::int64_t propertyId = 0;
    std::string name;
    std::string occupation;
    std::string phone;
    std::string email;
    std::string unitInfo;
    std::string note;
    std::string rentDueDate;
    std::string renewalDate;
    std::string createdAt;
    std::int64_t creditMinor = 0;
    unsigned anchorDay = 0;
    std::string lastPaidOn;
    std::string renewalPeriod;
    double renewalAmount = 0;

    [[nodiscard]] LesseeView view() const
    {
        return LesseeView{id,          propertyId,  name,          occupation,
                          phone,       email,       unitInfo,      note,
                          rentDueDate, renewalDate, createdAt,     creditMinor,
                          anchorDay,   lastPaidOn,  renewalPeriod, renewalAmount};
    }
};

// What a property's list row adds for the ledger: the payments of the month asked about and, for
// every lessee whose renewal date has come, what the arrears are reckoned from.
struct DueLessee
{
    std::string_view renewalDate;
    std::int64_t creditMinor = 0;
    unsigned anchorDay = 0;
};

struct PropertyLedger
{
    std::int64_t collectedMinor = 0;
    // "yyyy-MM-dd credit anchor" per lessee, joined by ','; see forEachDueLessee.
    std::string_view dueLessees;
    // The property's lessees, and how many are overdue or due soon (DayRange).
    std::int64_t lessees = 0;
    std::int64_t overdue = 0;
    std::int64_t dueSoon = 0;
};

// Calls `visit` for every lessee packed in PropertyLedger::dueLessees.
void forEachDueLessee(std::string_view packed, const std::function<void(const DueLessee&)>& visit);

// The month (or any span of days) whose payments a property list sums, inclusive.
struct DayRange
{
    std::string_view from; // yyyy-MM-dd
    std::string_view to;
    std::string_view dueBy; // lessees renewing on or before this day may owe
    // Renewal dates up to overdueBy are overdue, the ones after it up to dueSoonBy due soon
    // (ledger/rent_status.h).
    std::string_view overdueBy;
    std::string_view dueSoonBy;
};

// What a landlord's whole portfolio adds up to on a day, apart from what the ledger's rules make
// of the lessees renewing by the month's end (RenewingLessee).
struct PortfolioTotals
{
    std::int64_t properties = 0;
    std::int64_t lessees = 0;
    std::int64_t overdue = 0;
    std::int64_t dueSoon = 0;
    std::int64_t collectedMinor = 0; // payments not voided, paid within DayRange from..to
    std::int64_t creditMinor = 0;
    std::string currency;
};

// A property's terms, which its lessees' arrears and expected rent are reckoned by.
struct PropertyTerms
{
    std::int64_t propertyId = 0;
    std::string_view renewalPeriod;
    double renewalAmount = 0;
};

// A lessee renewing on or before the last day of the month asked about: it may owe arrears, and
// the ones renewing within the month are the rent the month expects.
struct RenewingLessee
{
    // The property, or an id that a store handed out for terms several properties share
    // (PropertyTerms::propertyId): the figures depend on the terms alone.
    std::int64_t propertyId = 0;
    std::chrono::sys_days renewal; // handed out as a day number, not text: thousands come at once
    std::int64_t creditMinor = 0;
    unsigned anchorDay = 0;
    // How many lessees renew on that day with that credit, anchor day and terms: a store may hand
    // them out once (their arrears and expected rent are the same).
    std::int64_t count = 1;
};

// Which lessees a page of the attention list reads: whole days of renewal dates, from `from`
// up to the renewal date of the `count`-th lessee renewing after `countAfter` (or `last` when
// fewer do), so that a page can be sorted by what the ledger says each one owes. A bound that
// falls on `today` reaches to `tomorrow`: both dates have the same days left.
struct AttentionWindow
{
    std::string_view from;       // yyyy-MM-dd, or empty for the earliest
    std::string_view countAfter; // likewise
    std::int64_t count = 1;
    std::string_view last; // never after this renewal date
    std::string_view today;
    std::string_view tomorrow;
};

struct NewPayment
{
    std::int64_t lesseeId = 0;
    std::int64_t amountMinor = 0;
    std::string_view paidOn; // yyyy-MM-dd
    std::string_view method;
    std::string_view reference;
    std::string_view note;
    std::string_view requestId; // the caller's key for retries: one payment per id and user
    std::string_view createdAt;
};

struct PaymentView
{
    std::int64_t id = 0;
    std::int64_t lesseeId = 0; // kept when the lessee is deleted
    std::int64_t propertyId = 0;
    std::int64_t amountMinor = 0;
    std::string_view currency;
    std::string_view paidOn;
    std::string_view method;
    std::string_view reference;
    std::string_view note;
    std::string_view receiptNumber;
    std::string_view renewalBefore;
    std::string_view renewalAfter;
    std::int64_t creditBefore = 0;
    std::int64_t creditAfter = 0;
    bool voided = false;
    std::string_view voidReason;
    std::string_view createdAt;
    // Copies taken when the payment was recorded, so receipts and histories read the same after
    // the lessee is deleted or renamed.
    std::string_view lesseeName;
    std::string_view unitInfo;
    std::string_view propertyName;
    std::string_view propertyAddress;
};

struct Payment
{
    std::int64_t id = 0;
    std::int64_t lesseeId = 0;
    std::int64_t propertyId = 0;
    std::int64_t amountMinor = 0;
    std::string currency;
    std::string paidOn;
    std::string method;
    std::string reference;
    std::string note;
    std::string receiptNumber;
    std::string renewalBefore;
    std::string renewalAfter;
    std::int64_t creditBefore = 0;
    std::int64_t creditAfter = 0;
    bool voided = false;
    std::string voidReason;
    std::string createdAt;
    std::string lesseeName;
    std::string unitInfo;
    std::string propertyName;
    std::string propertyAddress;

    static Payment from(const PaymentView& v);
    [[nodiscard]] PaymentView view() const;
};

struct RecordResult
{
    enum class Outcome {
        Recorded,
        Repeated,       // the request id was used before with the same details: nothing written
        OtherDetails,   // the request id was used before for another lessee or amount
        LesseeNotFound, // not the caller's, or no such lessee
        RentNotPayable, // the property's rent is below one minor unit
        BeyondCalendar, // the renewal date would leave the dates the server keeps
    };
    Outcome outcome = Outcome::LesseeNotFound;
    Payment payment;              // Recorded, Repeated
    std::optional<Lessee> lessee; // Recorded; Repeated while the lessee exists
};

struct VoidResult
{
    enum class Outcome { Voided, NotFound, AlreadyVoided };
    Outcome outcome = Outcome::NotFound;
    // The lessee's renewal date and credit went back to what they were before the payment: only
    // for the lessee's latest payment, and only while the lessee still shows what it left.
    bool restored = false;
    // It was the lessee's latest payment not voided (restored is false then only when the
    // lessee's date or credit changed since).
    bool latest = false;
    Payment payment;
    std::optional<Lessee> lessee; // while the lessee exists
};

// One payment of a group given to Store::recordPayments.
struct PaymentOrder
{
    std::int64_t userId = 0;
    NewPayment payment;
};

// What a payment recorded in the background comes back as: its result, or nothing when the
// database failed and the payment was not recorded.
using RecordDone = std::function<void(std::optional<RecordResult>)>;

// Which payments a list holds: one lessee's, one property's or (neither id) all of the user's,
// within optional days.
struct PaymentFilter
{
    std::int64_t lesseeId = 0;   // or
    std::int64_t propertyId = 0; // or neither
    std::string_view from;       // yyyy-MM-dd, empty: no bound
    std::string_view to;
};

// ---- Imports (docs/import.md): many lessees, and properties for them, in one transaction ----

// One row of an import, checked as add_lessee checks one. `row` is the file's row number, for
// messages.
struct ImportLessee
{
    std::int64_t row = 0;
    LesseeFields fields;
};

// The lessees of one property: an existing one (`propertyId`, import_lessees) or, with
// `propertyId` 0, the user's property of the same name (compared as importKey does), else a new
// one with these terms (import_properties).
struct ImportGroup
{
    std::int64_t propertyId = 0;
    std::int64_t row = 0; // the property's row, for messages
    PropertyFields property;
    std::vector<ImportLessee> lessees;
};

struct ImportRequest
{
    std::string_view requestId;
    std::string_view digest; // of the request's content: a repeat must match it
    bool update = false;     // a duplicate of an existing lessee: updated, else skipped
    std::span<const ImportGroup> groups;
    std::string_view createdAt;
    std::int64_t maxLessees = 0;    // per property
    std::int64_t maxProperties = 0; // per user
};

struct ImportResult
{
    enum class Outcome {
        Imported,
        Repeated,         // the request id was used before with this content: nothing written
        OtherContent,     // the request id was used before with other content
        PropertyNotFound, // not the caller's, or no such property
        TooManyLessees,   // `row` would pass the lessees of its property beyond the limit
        TooManyProperties,
        SameLessee, // `row` would update the lessee an earlier row of the request updates
    };
    Outcome outcome = Outcome::Imported;
    std::int64_t batchId = 0;
    std::int64_t imported = 0;
    std::int64_t updated = 0;
    std::int64_t skipped = 0;
    std::int64_t propertiesCreated = 0;
    std::int64_t row = 0;      // TooMany..., SameLessee
    std::int64_t otherRow = 0; // SameLessee: the earlier row
};

struct UndoResult
{
    enum class Outcome {
        Undone,
        AlreadyUndone,
        NotFound, // not the caller's, or no such batch
        Paid,     // `lesseeName` was paid after the import (voided or not)
        Changed,  // `lesseeName` was edited after the import
        Added,    // `lesseeName` was added to a property the import created
    };
    Outcome outcome = Outcome::NotFound;
    std::int64_t lesseeId = 0;
    std::string lesseeName;
    std::int64_t removed = 0;  // lessees the import added
    std::int64_t restored = 0; // lessees it updated, back to their values before
    std::int64_t propertiesRemoved = 0;
};

// The form in which an import compares names, units and property names: trimmed, inner runs of
// blanks as one space, in lower case. Phones compare by their digits, a leading '+' kept. An
// empty key never matches.
std::string importKey(std::string_view text);
std::string importPhoneKey(std::string_view phone);

// What an import does with each row of one property, given the property's lessees now (in id
// order): add it, update the first lessee it duplicates, or skip it.
struct ExistingLessee
{
    std::int64_t id = 0;
    std::string_view name;
    std::string_view phone;
    std::string_view unitInfo;
};
struct PlannedRow
{
    enum class Kind { Add, Update, Skip };
    Kind kind = Kind::Add;
    std::int64_t lesseeId = 0; // Update, Skip: the lessee it duplicates
};
// Fills `out` (one entry per row) and returns true; false with `result` saying which row when
// two rows would update one lessee.
bool planImport(std::span<const ExistingLessee> existing, std::span<const ImportLessee> rows,
                bool update, std::vector<PlannedRow>& out, ImportResult& result);

using PropertyVisitor = std::function<void(const PropertyView&)>;
using PropertyLedgerVisitor = std::function<void(const PropertyView&, const PropertyLedger&)>;
using LesseeVisitor = std::function<void(const LesseeView&)>;
using PaymentVisitor = std::function<void(const PaymentView&)>;
using TermsVisitor = std::function<void(const PropertyTerms&)>;
using RenewingVisitor = std::function<void(const RenewingLessee&)>;
using AttentionVisitor = std::function<void(const LesseeView&, std::string_view propertyName)>;

// One connection to the database. Not thread-safe: every thread holds its own.
// Every call that reads or changes a property or a lessee takes the id of the signed-in user and
// checks ownership inside the same SQL statement, so no caller can reach another user's rows.
class Store
{
public:
    virtual ~Store() = default;

    // Accounts. createUser returns nullopt when the e-mail address is taken.
    virtual std::optional<std::int64_t> createUser(const NewUser& user) = 0;
    virtual std::optional<User> findUserByEmail(std::string_view emailNorm) = 0;
    virtual std::optional<User> findUserById(std::int64_t id) = 0;
    virtual bool updateUser(std::int64_t id, std::string_view name, std::string_view currency) = 0;
    // A new hash of the same password (made with other parameters); false when no such user.
    virtual bool setPasswordHash(std::int64_t id, std::string_view hash) = 0;

    // Login throttle, kept per normalised e-mail whether or not an account exists.
    virtual LoginFailures loginFailures(std::string_view emailNorm) = 0;
    virtual void recordLoginFailure(std::string_view emailNorm, std::int64_t now,
                                    std::int64_t window) = 0;
    virtual void clearLoginFailures(std::string_view emailNorm) = 0;

    // Sign-up limit, kept per client address (see clientAddressKey) like the login throttle.
    virtual Signups signups(std::string_view address) = 0;
    virtual void recordSignup(std::string_view address, std::int64_t now, std::int64_t window) = 0;

    // Session tokens, by the hash of the token.
    virtual void insertToken(const NewToken& token) = 0;
    virtual std::optional<TokenOwner> findToken(std::string_view hash) = 0;
    virtual void touchToken(std::string_view hash, std::int64_t expiresAt) = 0;
    virtual void deleteToken(std::string_view hash) = 0;
    // Drops expired tokens everywhere and keeps only the newest `keep` of one user.
    virtual void pruneTokens(std::int64_t userId, std::int64_t now, int keep) = 0;
    // Deletes every token expired at `now` (idle or absolute), every login-failure count whose
    // window of `failureWindow` seconds has passed and every sign-up count whose window of
    // `signupWindow` seconds has passed: rows no request can use any more.
    virtual Purged purgeExpired(std::int64_t now, std::int64_t failureWindow,
                                std::int64_t signupWindow) = 0;

    // Properties, in insertion order. addProperty returns nullopt when the user already has
    // `maxProperties`.
    virtual std::optional<std::int64_t> addProperty(std::int64_t userId,
                                                    const PropertyFields& fields,
                                                    std::string_view createdAt,
                                                    std::int64_t maxProperties) = 0;
    virtual void listProperties(std::int64_t userId, const PropertyVisitor& visit) = 0;
    // The same list with what the ledger adds, in one statement.
    virtual void listPropertiesWithLedger(std::int64_t userId, const DayRange& days,
                                          const PropertyLedgerVisitor& visit) = 0;
    virtual std::optional<std::int64_t> findOwnedProperty(std::int64_t userId,
                                                          std::int64_t propertyId) = 0;
    // The whole portfolio in one statement: the totals, every property's terms and every lessee
    // renewing by days.to, in no particular order (a lessee may come before its property).
    virtual PortfolioTotals portfolioSummary(std::int64_t userId, const DayRange& days,
                                             const TermsVisitor& property,
                                             const RenewingVisitor& lessee) = 0;

    // Lessees. Each returns nullopt or false when the property or lessee is not the user's;
    // addLessee also when the property already has `maxLessees`.
    virtual std::optional<std::int64_t> addLessee(std::int64_t userId, std::int64_t propertyId,
                                                  const LesseeFields& fields,
                                                  std::string_view createdAt,
                                                  std::int64_t maxLessees) = 0;
    virtual bool listLessees(std::int64_t userId, std::int64_t propertyId,
                             const LesseeVisitor& visit) = 0;
    virtual bool updateLessee(std::int64_t userId, std::int64_t propertyId, std::int64_t lesseeId,
                              const LesseeFields& fields) = 0;
    // The user's lessees of every property within the window, in one statement, ordered by
    // renewal date and id.
    virtual void listAttention(std::int64_t userId, const AttentionWindow& window,
                               const AttentionVisitor& visit) = 0;
    // Deleting a lessee keeps its payments.
    virtual bool deleteLessee(std::int64_t userId, std::int64_t lesseeId) = 0;

    // Payments. A payment is recorded in one transaction with the lessee locked: the receipt
    // number (gap-free per user), the renewal date and credit before and after, and the lessee's
    // new renewal date and credit. Payments are never deleted, only voided, except with their
    // property.
    virtual RecordResult recordPayment(std::int64_t userId, const NewPayment& payment) = 0;
    // Records payments in order, each with the outcome it would have alone (a payment later in
    // the list sees the earlier ones: a repeated request id answers the first). An empty entry:
    // the database failed and that payment was not recorded. Never throws StoreError.
    // This one gives each its own transaction; SQLite commits them together.
    virtual std::vector<std::optional<RecordResult>>
    recordPayments(std::span<const PaymentOrder> payments);
    // Records a payment and calls `done` once with its result when it is committed or refused,
    // possibly later and on another thread; `done` must not own this store. Throws only when it
    // has not called and will not call `done`. This one records it at once, in this thread;
    // SQLite hands it to a writer that commits the payments waiting at that moment together.
    virtual void recordPaymentLater(std::int64_t userId, const NewPayment& payment,
                                    RecordDone done);
    virtual VoidResult voidPayment(std::int64_t userId, std::int64_t paymentId,
                                   std::string_view reason, std::string_view voidedAt) = 0;
    // Ordered by the day paid, then as recorded. False when the lessee or property is not the
    // user's (a deleted lessee's payments are still listed).
    virtual bool listPayments(std::int64_t userId, const PaymentFilter& filter,
                              const PaymentVisitor& visit) = 0;

    // Imports. One transaction with the user's imports and payments held back meanwhile: every
    // group's property checked or created, the limits counted, the rows written, and the batch
    // kept (by its request id) for a repeat and for undoImport.
    virtual ImportResult importLessees(std::int64_t userId, const ImportRequest& request) = 0;
    // Takes a batch back: deletes the lessees and properties it added and restores the lessees
    // it updated, unless one of them was paid or changed since (nothing changes then).
    virtual UndoResult undoImport(std::int64_t userId, std::int64_t batchId,
                                  std::string_view undoneAt) = 0;

    // For tests and operators: the schema version the database is at.
    virtual int schemaVersion() = 0;
};

using StoreFactory = std::function<std::unique_ptr<Store>()>;

// How long a database server may keep a request waiting. SQLite is a file in this process and
// keeps its own busy timeout; these bound the waits on a PostgreSQL server, which may be slow,
// unreachable or stopped.
struct StoreOptions
{
    std::chrono::milliseconds connectTimeout{5000}; // to open a connection
    std::chrono::milliseconds queryTimeout{10000};  // for each statement
};

// Parses `sqlite:PATH` or `postgresql://...` / `postgres://...`, prepares the schema once, and
// returns a factory that opens one more connection per call. Throws StoreError with a one-line
// reason when the database cannot be opened or migrated.
StoreFactory openStore(const std::string& url, const StoreOptions& options = {});

// Brings the schema to the newest of `migrations`, running each statement through `exec` inside
// the caller's transaction; `readVersion` gives the stored version, -1 when there is none yet.
// Both stores share these rules.
// The parts of recording a payment both stores share: the receipt number and what the ledger's
// rules make of the payment. The rules themselves live in the ledger library.
std::string receiptNumber(std::string_view paidOn, std::int64_t sequence);
// The day of month of a yyyy-MM-dd date: a lessee's anchor day when its renewal date is set by
// hand.
unsigned anchorDayOfText(std::string_view date);

struct LedgerChange
{
    RecordResult::Outcome outcome = RecordResult::Outcome::Recorded; // or a refusal
    std::string renewalAfter;
    std::int64_t creditAfter = 0;
};
LedgerChange applyPaymentTo(const Lessee& lessee, std::int64_t amountMinor);

void applyMigrations(std::span<const char* const> migrations,
                     const std::function<void(const std::string&)>& exec,
                     const std::function<int()>& readVersion);

} // namespace domivo::server
