#include "store/sqlite_store.h"

#include <array>
#include <sqlite3.h>
#include <string_view>
#include <utility>

namespace domivo::server {
namespace {

constexpr int kBusyTimeoutMs = 5000;

// Each entry brings the schema from version i to i+1. Never edit a shipped entry: add one.
constexpr std::array kMigrations = {
    R"sql(
CREATE TABLE users (
    id            INTEGER PRIMARY KEY AUTOINCREMENT,
    email         TEXT NOT NULL,
    email_norm    TEXT NOT NULL UNIQUE,
    name          TEXT NOT NULL,
    currency      TEXT NOT NULL DEFAULT 'USD' CHECK (currency IN ('USD', 'NGN')),
    password_hash TEXT NOT NULL,
    created_at    TEXT NOT NULL
);
CREATE TABLE tokens (
    hash                BLOB PRIMARY KEY,
    user_id             INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    created_at          INTEGER NOT NULL,
    expires_at          INTEGER NOT NULL,
    absolute_expires_at INTEGER NOT NULL
) WITHOUT ROWID;
CREATE INDEX tokens_user ON tokens(user_id, created_at);
CREATE INDEX tokens_expiry ON tokens(expires_at);
CREATE TABLE login_failures (
    email_norm   TEXT PRIMARY KEY,
    failures     INTEGER NOT NULL,
    window_start INTEGER NOT NULL
) WITHOUT ROWID;
CREATE TABLE properties (
    id             INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id        INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    property_type  TEXT NOT NULL,
    property_name  TEXT NOT NULL,
    renewal_period TEXT NOT NULL,
    renewal_amount REAL NOT NULL,
    address        TEXT NOT NULL,
    created_at     TEXT NOT NULL
);
CREATE INDEX properties_user ON properties(user_id, id);
CREATE TABLE lessees (
    id            INTEGER PRIMARY KEY AUTOINCREMENT,
    property_id   INTEGER NOT NULL REFERENCES properties(id) ON DELETE CASCADE,
    name          TEXT NOT NULL,
    occupation    TEXT NOT NULL,
    phone         TEXT NOT NULL,
    email         TEXT NOT NULL,
    unit_info     TEXT NOT NULL,
    note          TEXT NOT NULL,
    rent_due_date TEXT NOT NULL,
    renewal_date  TEXT NOT NULL,
    created_at    TEXT NOT NULL
);
CREATE INDEX lessees_property ON lessees(property_id, id);
)sql",
    // The property list is the hottest read: let it come from the index alone.
    R"sql(
CREATE INDEX properties_list ON properties(user_id, id, property_type, property_name,
                                           renewal_period, renewal_amount, address, created_at);
DROP INDEX properties_user;
)sql",
    // Accounts created per client address, for the sign-up limit.
    R"sql(
CREATE TABLE signup_counts (
    address      TEXT PRIMARY KEY,
    accounts     INTEGER NOT NULL,
    window_start INTEGER NOT NULL
) WITHOUT ROWID;
)sql",
};

enum StatementId {
    kCreateUser,
    kUserByEmail,
    kUserById,
    kUpdateUser,
    kGetFailures,
    kRecordFailure,
    kClearFailures,
    kInsertToken,
    kFindToken,
    kTouchToken,
    kDeleteToken,
    kPurgeExpired,
    kTrimTokens,
    kPurgeFailures,
    kGetSignups,
    kRecordSignup,
    kPurgeSignups,
    kAddProperty,
    kListProperties,
    kOwnedProperty,
    kAddLessee,
    kListLessees,
    kUpdateLessee,
    kDeleteLessee,
    kStatementCount
};

constexpr std::array<const char*, kStatementCount> kSql = {
    "INSERT INTO users(email, email_norm, name, password_hash, created_at) VALUES(?,?,?,?,?) "
    "ON CONFLICT(email_norm) DO NOTHING",
    "SELECT id, email, email_norm, name, currency, password_hash, created_at FROM users "
    "WHERE email_norm = ?",
    "SELECT id, email, email_norm, name, currency, password_hash, created_at FROM users "
    "WHERE id = ?",
    "UPDATE users SET name = ?, currency = ? WHERE id = ?",
    "SELECT failures, window_start FROM login_failures WHERE email_norm = ?",
    // A failure outside the current window starts a new one.
    "INSERT INTO login_failures(email_norm, failures, window_start) VALUES(?1, 1, ?2) "
    "ON CONFLICT(email_norm) DO UPDATE SET "
    "failures = CASE WHEN window_start + ?3 <= ?2 THEN 1 ELSE failures + 1 END, "
    "window_start = CASE WHEN window_start + ?3 <= ?2 THEN ?2 ELSE window_start END",
    "DELETE FROM login_failures WHERE email_norm = ?",
    "INSERT INTO tokens(hash, user_id, created_at, expires_at, absolute_expires_at) "
    "VALUES(?,?,?,?,?)",
    "SELECT t.user_id, u.email_norm, u.email, t.expires_at, t.absolute_expires_at FROM tokens t "
    "JOIN users u ON u.id = t.user_id WHERE t.hash = ?",
    "UPDATE tokens SET expires_at = ? WHERE hash = ?",
    "DELETE FROM tokens WHERE hash = ?",
    "DELETE FROM tokens WHERE expires_at <= ?1 OR absolute_expires_at <= ?1",
    "DELETE FROM tokens WHERE user_id = ?1 AND hash NOT IN "
    "(SELECT hash FROM tokens WHERE user_id = ?1 ORDER BY created_at DESC, hash DESC LIMIT ?2)",
    "DELETE FROM login_failures WHERE window_start + ?2 <= ?1",
    "SELECT accounts, window_start FROM signup_counts WHERE address = ?",
    "INSERT INTO signup_counts(address, accounts, window_start) VALUES(?1, 1, ?2) "
    "ON CONFLICT(address) DO UPDATE SET "
    "accounts = CASE WHEN window_start + ?3 <= ?2 THEN 1 ELSE accounts + 1 END, "
    "window_start = CASE WHEN window_start + ?3 <= ?2 THEN ?2 ELSE window_start END",
    "DELETE FROM signup_counts WHERE window_start + ?2 <= ?1",
    // Counted and inserted in one statement: writes of this process are serialised, and SQLite
    // has one writer at a time, so the count cannot change in between.
    "INSERT INTO properties(user_id, property_type, property_name, renewal_period, "
    "renewal_amount, address, created_at) SELECT ?1, ?2, ?3, ?4, ?5, ?6, ?7 "
    "WHERE (SELECT count(*) FROM properties WHERE user_id = ?1) < ?8",
    "SELECT id, property_type, property_name, renewal_period, renewal_amount, address, "
    "created_at FROM properties WHERE user_id = ? ORDER BY id",
    "SELECT id FROM properties WHERE id = ? AND user_id = ?",
    "INSERT INTO lessees(property_id, name, occupation, phone, email, unit_info, note, "
    "rent_due_date, renewal_date, created_at) "
    "SELECT id, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11 FROM properties WHERE id = ?1 AND user_id = "
    "?2 AND (SELECT count(*) FROM lessees WHERE property_id = ?1) < ?12",
    "SELECT l.id, l.property_id, l.name, l.occupation, l.phone, l.email, l.unit_info, l.note, "
    "l.rent_due_date, l.renewal_date, l.created_at FROM lessees l "
    "WHERE l.property_id = ? ORDER BY l.id",
    "UPDATE lessees SET name = ?4, occupation = ?5, phone = ?6, email = ?7, unit_info = ?8, "
    "note = ?9, rent_due_date = ?10, renewal_date = ?11 WHERE id = ?3 AND property_id = ?2 AND "
    "property_id IN (SELECT id FROM properties WHERE user_id = ?1)",
    "DELETE FROM lessees WHERE id = ?2 AND property_id IN "
    "(SELECT id FROM properties WHERE user_id = ?1)",
};

} // namespace

class SqliteStore final : public Store
{
public:
    SqliteStore(sqlite3* db, std::shared_ptr<std::mutex> writeLock)
        : m_db(db)
        , m_writeLock(std::move(writeLock))
    {}

    ~SqliteStore() override
    {
        for (auto* stmt : m_statements) {
            sqlite3_finalize(stmt);
        }
        sqlite3_close_v2(m_db);
    }

    void prepareAll()
    {
        for (int i = 0; i < kStatementCount; ++i) {
            if (sqlite3_prepare_v3(m_db, kSql[i], -1, SQLITE_PREPARE_PERSISTENT, &m_statements[i],
                                   nullptr) != SQLITE_OK) {
                fail("prepare");
            }
        }
    }

    void exec(const char* sql)
    {
        char* error = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            std::string message = error != nullptr ? error : "unknown error";
            sqlite3_free(error);
            throw StoreError("sqlite: " + message);
        }
    }

    void migrate()
    {
        std::lock_guard lock(*m_writeLock);
        exec("BEGIN IMMEDIATE");
        try {
            applyMigrations(
                kMigrations, [this](const std::string& sql) { exec(sql.c_str()); },
                [this] { return readVersion(); });
            exec("COMMIT");
        } catch (...) {
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    int schemaVersion() override { return readVersion(); }

    std::optional<std::int64_t> createUser(const NewUser& user) override
    {
        auto lock = writeLock();
        Statement s(*this, kCreateUser);
        s.bind(1, user.email);
        s.bind(2, user.emailNorm);
        s.bind(3, user.name);
        s.bind(4, user.passwordHash);
        s.bind(5, user.createdAt);
        s.done();
        if (sqlite3_changes(m_db) == 0) {
            return std::nullopt;
        }
        return sqlite3_last_insert_rowid(m_db);
    }

    std::optional<User> findUserByEmail(std::string_view emailNorm) override
    {
        Statement s(*this, kUserByEmail);
        s.bind(1, emailNorm);
        return readUser(s);
    }

    std::optional<User> findUserById(std::int64_t id) override
    {
        Statement s(*this, kUserById);
        s.bind(1, id);
        return readUser(s);
    }

    bool updateUser(std::int64_t id, std::string_view name, std::string_view currency) override
    {
        auto lock = writeLock();
        Statement s(*this, kUpdateUser);
        s.bind(1, name);
        s.bind(2, currency);
        s.bind(3, id);
        s.done();
        return sqlite3_changes(m_db) > 0;
    }

    LoginFailures loginFailures(std::string_view emailNorm) override
    {
        Statement s(*this, kGetFailures);
        s.bind(1, emailNorm);
        if (!s.step()) {
            return {};
        }
        return {static_cast<int>(s.integer(0)), s.integer(1)};
    }

    void recordLoginFailure(std::string_view emailNorm, std::int64_t now,
                            std::int64_t window) override
    {
        auto lock = writeLock();
        Statement s(*this, kRecordFailure);
        s.bind(1, emailNorm);
        s.bind(2, now);
        s.bind(3, window);
        s.done();
    }

    void clearLoginFailures(std::string_view emailNorm) override
    {
        auto lock = writeLock();
        Statement s(*this, kClearFailures);
        s.bind(1, emailNorm);
        s.done();
    }

    Signups signups(std::string_view address) override
    {
        Statement s(*this, kGetSignups);
        s.bind(1, address);
        if (!s.step()) {
            return {};
        }
        return {static_cast<int>(s.integer(0)), s.integer(1)};
    }

    void recordSignup(std::string_view address, std::int64_t now, std::int64_t window) override
    {
        auto lock = writeLock();
        Statement s(*this, kRecordSignup);
        s.bind(1, address);
        s.bind(2, now);
        s.bind(3, window);
        s.done();
    }

    void insertToken(const NewToken& token) override
    {
        auto lock = writeLock();
        Statement s(*this, kInsertToken);
        s.bindBlob(1, token.hash);
        s.bind(2, token.userId);
        s.bind(3, token.createdAt);
        s.bind(4, token.expiresAt);
        s.bind(5, token.absoluteExpiresAt);
        s.done();
    }

    std::optional<TokenOwner> findToken(std::string_view hash) override
    {
        Statement s(*this, kFindToken);
        s.bindBlob(1, hash);
        if (!s.step()) {
            return std::nullopt;
        }
        return TokenOwner{s.integer(0), std::string(s.text(1)), std::string(s.text(2)),
                          s.integer(3), s.integer(4)};
    }

    void touchToken(std::string_view hash, std::int64_t expiresAt) override
    {
        auto lock = writeLock();
        Statement s(*this, kTouchToken);
        s.bind(1, expiresAt);
        s.bindBlob(2, hash);
        s.done();
    }

    void deleteToken(std::string_view hash) override
    {
        auto lock = writeLock();
        Statement s(*this, kDeleteToken);
        s.bindBlob(1, hash);
        s.done();
    }

    void pruneTokens(std::int64_t userId, std::int64_t now, int keep) override
    {
        auto lock = writeLock();
        Transaction tx(*this);
        {
            Statement s(*this, kPurgeExpired);
            s.bind(1, now);
            s.done();
        }
        {
            Statement s(*this, kTrimTokens);
            s.bind(1, userId);
            s.bind(2, std::int64_t{keep});
            s.done();
        }
        tx.commit();
    }

    Purged purgeExpired(std::int64_t now, std::int64_t failureWindow,
                        std::int64_t signupWindow) override
    {
        auto lock = writeLock();
        Transaction tx(*this);
        Purged purged;
        {
            Statement s(*this, kPurgeExpired);
            s.bind(1, now);
            s.done();
            purged.tokens = sqlite3_changes(m_db);
        }
        {
            Statement s(*this, kPurgeFailures);
            s.bind(1, now);
            s.bind(2, failureWindow);
            s.done();
            purged.loginFailures = sqlite3_changes(m_db);
        }
        {
            Statement s(*this, kPurgeSignups);
            s.bind(1, now);
            s.bind(2, signupWindow);
            s.done();
            purged.signupCounts = sqlite3_changes(m_db);
        }
        tx.commit();
        return purged;
    }

    std::optional<std::int64_t> addProperty(std::int64_t userId, const PropertyFields& f,
                                            std::string_view createdAt,
                                            std::int64_t maxProperties) override
    {
        auto lock = writeLock();
        Statement s(*this, kAddProperty);
        s.bind(1, userId);
        s.bind(2, f.propertyType);
        s.bind(3, f.propertyName);
        s.bind(4, f.renewalPeriod);
        s.bind(5, f.renewalAmount);
        s.bind(6, f.address);
        s.bind(7, createdAt);
        s.bind(8, maxProperties);
        s.done();
        if (sqlite3_changes(m_db) == 0) {
            return std::nullopt;
        }
        return sqlite3_last_insert_rowid(m_db);
    }

    void listProperties(std::int64_t userId, const PropertyVisitor& visit) override
    {
        Statement s(*this, kListProperties);
        s.bind(1, userId);
        while (s.step()) {
            visit(PropertyView{s.integer(0), s.text(1), s.text(2), s.text(3), s.real(4), s.text(5),
                               s.text(6)});
        }
    }

    std::optional<std::int64_t> findOwnedProperty(std::int64_t userId,
                                                  std::int64_t propertyId) override
    {
        Statement s(*this, kOwnedProperty);
        s.bind(1, propertyId);
        s.bind(2, userId);
        if (!s.step()) {
            return std::nullopt;
        }
        return s.integer(0);
    }

    std::optional<std::int64_t> addLessee(std::int64_t userId, std::int64_t propertyId,
                                          const LesseeFields& f, std::string_view createdAt,
                                          std::int64_t maxLessees) override
    {
        auto lock = writeLock();
        Statement s(*this, kAddLessee);
        s.bind(1, propertyId);
        s.bind(2, userId);
        bindLessee(s, 3, f);
        s.bind(11, createdAt);
        s.bind(12, maxLessees);
        s.done();
        if (sqlite3_changes(m_db) == 0) {
            return std::nullopt;
        }
        return sqlite3_last_insert_rowid(m_db);
    }

    bool listLessees(std::int64_t userId, std::int64_t propertyId,
                     const LesseeVisitor& visit) override
    {
        // Both reads in one snapshot, so a list never shows lessees of a property that has just
        // changed hands or gone.
        Transaction tx(*this, "BEGIN");
        if (!findOwnedProperty(userId, propertyId)) {
            return false;
        }
        Statement s(*this, kListLessees);
        s.bind(1, propertyId);
        while (s.step()) {
            visit(LesseeView{s.integer(0), s.integer(1), s.text(2), s.text(3), s.text(4), s.text(5),
                             s.text(6), s.text(7), s.text(8), s.text(9), s.text(10)});
        }
        tx.commit();
        return true;
    }

    bool updateLessee(std::int64_t userId, std::int64_t propertyId, std::int64_t lesseeId,
                      const LesseeFields& f) override
    {
        auto lock = writeLock();
        Statement s(*this, kUpdateLessee);
        s.bind(1, userId);
        s.bind(2, propertyId);
        s.bind(3, lesseeId);
        bindLessee(s, 4, f);
        s.done();
        return sqlite3_changes(m_db) > 0;
    }

    bool deleteLessee(std::int64_t userId, std::int64_t lesseeId) override
    {
        auto lock = writeLock();
        Statement s(*this, kDeleteLessee);
        s.bind(1, userId);
        s.bind(2, lesseeId);
        s.done();
        return sqlite3_changes(m_db) > 0;
    }

private:
    // A prepared statement borrowed from the cache, reset on scope exit.
    class Statement
    {
    public:
        Statement(SqliteStore& store, StatementId id)
            : m_store(store)
            , m_stmt(store.m_statements[id])
        {}
        ~Statement()
        {
            sqlite3_reset(m_stmt);
            sqlite3_clear_bindings(m_stmt);
        }
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;

        void bind(int i, std::string_view v)
        {
            check(
                sqlite3_bind_text(m_stmt, i, v.data(), static_cast<int>(v.size()), SQLITE_STATIC));
        }
        void bindBlob(int i, std::string_view v)
        {
            check(
                sqlite3_bind_blob(m_stmt, i, v.data(), static_cast<int>(v.size()), SQLITE_STATIC));
        }
        void bind(int i, std::int64_t v) { check(sqlite3_bind_int64(m_stmt, i, v)); }
        void bind(int i, double v) { check(sqlite3_bind_double(m_stmt, i, v)); }

        bool step()
        {
            const int rc = sqlite3_step(m_stmt);
            if (rc == SQLITE_ROW) {
                return true;
            }
            if (rc == SQLITE_DONE) {
                return false;
            }
            m_store.fail("step");
        }
        void done()
        {
            while (step()) {
            }
        }
        std::int64_t integer(int col) { return sqlite3_column_int64(m_stmt, col); }
        double real(int col) { return sqlite3_column_double(m_stmt, col); }
        std::string_view text(int col)
        {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, col));
            return p == nullptr ? std::string_view{}
                                : std::string_view(p, static_cast<std::size_t>(
                                                          sqlite3_column_bytes(m_stmt, col)));
        }

    private:
        void check(int rc)
        {
            if (rc != SQLITE_OK) {
                m_store.fail("bind");
            }
        }
        SqliteStore& m_store;
        sqlite3_stmt* m_stmt;
    };

    class Transaction
    {
    public:
        explicit Transaction(SqliteStore& store, const char* begin = "BEGIN IMMEDIATE")
            : m_store(store)
        {
            m_store.exec(begin);
        }
        ~Transaction()
        {
            if (!m_done) {
                sqlite3_exec(m_store.m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            }
        }
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        void commit()
        {
            m_store.exec("COMMIT");
            m_done = true;
        }

    private:
        SqliteStore& m_store;
        bool m_done = false;
    };

    [[noreturn]] void fail(const char* what)
    {
        throw StoreError(std::string("sqlite ") + what + ": " + sqlite3_errmsg(m_db));
    }

    std::unique_lock<std::mutex> writeLock() { return std::unique_lock(*m_writeLock); }

    static void bindLessee(Statement& s, int first, const LesseeFields& f)
    {
        s.bind(first, f.name);
        s.bind(first + 1, f.occupation);
        s.bind(first + 2, f.phone);
        s.bind(first + 3, f.email);
        s.bind(first + 4, f.unitInfo);
        s.bind(first + 5, f.note);
        s.bind(first + 6, f.rentDueDate);
        s.bind(first + 7, f.renewalDate);
    }

    std::optional<User> readUser(Statement& s)
    {
        if (!s.step()) {
            return std::nullopt;
        }
        return User{s.integer(0),           std::string(s.text(1)), std::string(s.text(2)),
                    std::string(s.text(3)), std::string(s.text(4)), std::string(s.text(5)),
                    std::string(s.text(6))};
    }

    int readVersion()
    {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, "SELECT version FROM schema_version", -1, &stmt, nullptr) !=
            SQLITE_OK) {
            return -1;
        }
        int version = -1;
        if (sqlite3_step(stmt) == SQLITE_ROW) {
            version = sqlite3_column_int(stmt, 0);
        }
        sqlite3_finalize(stmt);
        return version;
    }

    sqlite3* m_db;
    std::shared_ptr<std::mutex> m_writeLock;
    std::array<sqlite3_stmt*, kStatementCount> m_statements{};
};

std::unique_ptr<Store> openSqliteStore(const std::string& path,
                                       std::shared_ptr<std::mutex> writeLock, bool migrate)
{
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                                       SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE,
                                   nullptr);
    if (rc != SQLITE_OK) {
        std::string message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        throw StoreError("cannot open database " + path + ": " + message);
    }
    auto store = std::make_unique<SqliteStore>(db, std::move(writeLock));
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    sqlite3_extended_result_codes(db, 1);
    try {
        // FULL: a write the client saw acknowledged survives a crash of the machine, not only
        // of the process.
        store->exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; "
                    "PRAGMA foreign_keys = ON; PRAGMA trusted_schema = OFF;");
        if (migrate) {
            store->migrate();
        }
        store->prepareAll();
    } catch (const StoreError& e) {
        throw StoreError("cannot open database " + path + ": " + e.what());
    }
    return store;
}

} // namespace domivo::server
