#include "store/sqlite_store.h"

#include "ledger/ledger.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <sqlite3.h>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>

namespace domivo::server {
namespace {

// Writers in this process queue on the shared mutex, so this wait matters for locks that mutex
// does not cover, such as one held by another process. Once it has passed, the statement fails and
// step() or exec() throws.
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
    // The rent ledger. A lessee's anchor day starts as the day of the renewal date it has now.
    // Payments keep copies of the names they were made under and outlive their lessee (no
    // foreign key on lessee_id; ids are never reused), but go with their property.
    R"sql(
ALTER TABLE lessees ADD COLUMN credit_minor INTEGER NOT NULL DEFAULT 0;
ALTER TABLE lessees ADD COLUMN anchor_day INTEGER NOT NULL DEFAULT 1;
UPDATE lessees SET anchor_day = CAST(substr(renewal_date, 9, 2) AS INTEGER);
-- The lists read these from the indexes alone: who is due by a day and with what credit, a
-- lessee's latest day paid, a property's takings in a month.
CREATE INDEX lessees_due ON lessees(property_id, renewal_date, credit_minor, anchor_day);
CREATE TABLE receipt_counters (
    user_id     INTEGER PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
    last_number INTEGER NOT NULL
);
CREATE TABLE payments (
    id               INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id          INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    property_id      INTEGER NOT NULL REFERENCES properties(id) ON DELETE CASCADE,
    lessee_id        INTEGER NOT NULL,
    request_id       TEXT NOT NULL,
    receipt_sequence INTEGER NOT NULL,
    receipt_number   TEXT NOT NULL,
    amount_minor     INTEGER NOT NULL CHECK (amount_minor > 0),
    currency         TEXT NOT NULL,
    paid_on          TEXT NOT NULL,
    method           TEXT NOT NULL,
    reference        TEXT NOT NULL,
    note             TEXT NOT NULL,
    renewal_before   TEXT NOT NULL,
    renewal_after    TEXT NOT NULL,
    credit_before    INTEGER NOT NULL,
    credit_after     INTEGER NOT NULL,
    voided           INTEGER NOT NULL DEFAULT 0,
    void_reason      TEXT NOT NULL DEFAULT '',
    voided_at        TEXT,
    lessee_name      TEXT NOT NULL,
    unit_info        TEXT NOT NULL,
    property_name    TEXT NOT NULL,
    property_address TEXT NOT NULL,
    created_at       TEXT NOT NULL,
    UNIQUE (user_id, request_id),
    UNIQUE (user_id, receipt_sequence)
);
CREATE INDEX payments_lessee ON payments(lessee_id, voided, paid_on);
CREATE INDEX payments_property ON payments(property_id, paid_on, voided, amount_minor);
)sql",
    // The portfolio: a landlord's lessees across all properties, by renewal date, and the month's
    // takings, each read from one index range. Lessees carry their owner (properties never change
    // hands) so that neither read visits every property first.
    R"sql(
ALTER TABLE lessees ADD COLUMN user_id INTEGER NOT NULL DEFAULT 0;
UPDATE lessees SET user_id = (SELECT p.user_id FROM properties p WHERE p.id = lessees.property_id);
CREATE INDEX lessees_owner ON lessees(user_id, renewal_date, credit_minor, anchor_day, property_id);
-- A row written without its owner (a statement that does not know the column) gets it here
-- rather than going missing from the owner's portfolio.
CREATE TRIGGER lessees_owner_from_property AFTER INSERT ON lessees WHEN NEW.user_id = 0
BEGIN
    UPDATE lessees SET user_id = (SELECT p.user_id FROM properties p WHERE p.id = NEW.property_id)
    WHERE id = NEW.id;
END;
CREATE INDEX payments_owner ON payments(user_id, paid_on, voided, amount_minor);
)sql",
    // Imports: each batch with its request id (a repeat finds it), the lessees it added or
    // updated (with their values before) and the properties it created, so that it can be taken
    // back. A lessee's revision grows with every change of its row (an edit, a payment, a void
    // that moves its dates): a batch can be undone while its lessees keep the revision it left.
    R"sql(
ALTER TABLE lessees ADD COLUMN revision INTEGER NOT NULL DEFAULT 0;
CREATE TRIGGER lessees_revision AFTER UPDATE ON lessees WHEN NEW.revision = OLD.revision
BEGIN
    UPDATE lessees SET revision = OLD.revision + 1 WHERE id = NEW.id;
END;
CREATE TABLE import_batches (
    id                 INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id            INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    request_id         TEXT NOT NULL,
    digest             TEXT NOT NULL,
    imported           INTEGER NOT NULL DEFAULT 0,
    updated            INTEGER NOT NULL DEFAULT 0,
    skipped            INTEGER NOT NULL DEFAULT 0,
    properties_created INTEGER NOT NULL DEFAULT 0,
    last_payment_id    INTEGER NOT NULL,
    created_at         TEXT NOT NULL,
    undone_at          TEXT,
    UNIQUE (user_id, request_id)
);
CREATE TABLE import_lessees (
    batch_id      INTEGER NOT NULL REFERENCES import_batches(id) ON DELETE CASCADE,
    lessee_id     INTEGER NOT NULL,
    revision      INTEGER NOT NULL,
    updated       INTEGER NOT NULL,
    name          TEXT NOT NULL DEFAULT '',
    occupation    TEXT NOT NULL DEFAULT '',
    phone         TEXT NOT NULL DEFAULT '',
    email         TEXT NOT NULL DEFAULT '',
    unit_info     TEXT NOT NULL DEFAULT '',
    note          TEXT NOT NULL DEFAULT '',
    rent_due_date TEXT NOT NULL DEFAULT '',
    renewal_date  TEXT NOT NULL DEFAULT '',
    anchor_day    INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (batch_id, lessee_id)
) WITHOUT ROWID;
CREATE TABLE import_properties (
    batch_id    INTEGER NOT NULL REFERENCES import_batches(id) ON DELETE CASCADE,
    property_id INTEGER NOT NULL,
    PRIMARY KEY (batch_id, property_id)
) WITHOUT ROWID;
)sql",
    // A version of each user's book that every change to it moves on, inside the statement that
    // makes the change, whichever statement that is. A reply kept for one version is served only
    // while the version is still the same (actions/reply_cache.h); the session lookup reads it.
    // A lessee inserted without its owner moves the version when the trigger above fills it in.
    R"sql(
CREATE TABLE book_versions (
    user_id INTEGER PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
    version INTEGER NOT NULL
);
INSERT INTO book_versions(user_id, version) SELECT id, 1 FROM users;
CREATE TRIGGER users_added AFTER INSERT ON users BEGIN
    INSERT INTO book_versions(user_id, version) VALUES (NEW.id, 1);
END;
CREATE TRIGGER users_changed AFTER UPDATE ON users BEGIN
    UPDATE book_versions SET version = version + 1 WHERE user_id = NEW.id;
END;
CREATE TRIGGER properties_added AFTER INSERT ON properties BEGIN
    UPDATE book_versions SET version = version + 1 WHERE user_id = NEW.user_id;
END;
CREATE TRIGGER properties_changed AFTER UPDATE ON properties BEGIN
    UPDATE book_versions SET version = version + 1 WHERE user_id IN (OLD.user_id, NEW.user_id);
END;
CREATE TRIGGER properties_removed AFTER DELETE ON properties BEGIN
    UPDATE book_versions SET version = version + 1 WHERE user_id = OLD.user_id;
END;
CREATE TRIGGER lessees_added AFTER INSERT ON lessees BEGIN
    UPDATE book_versions SET version = version + 1 WHERE user_id = NEW.user_id;
END;
CREATE TRIGGER lessees_changed AFTER UPDATE ON lessees BEGIN
    UPDATE book_versions SET version = version + 1 WHERE user_id IN (OLD.user_id, NEW.user_id);
END;
CREATE TRIGGER lessees_removed AFTER DELETE ON lessees BEGIN
    UPDATE book_versions SET version = version + 1 WHERE user_id = OLD.user_id;
END;
CREATE TRIGGER payments_added AFTER INSERT ON payments BEGIN
    UPDATE book_versions SET version = version + 1 WHERE user_id = NEW.user_id;
END;
CREATE TRIGGER payments_changed AFTER UPDATE ON payments BEGIN
    UPDATE book_versions SET version = version + 1 WHERE user_id IN (OLD.user_id, NEW.user_id);
END;
CREATE TRIGGER payments_removed AFTER DELETE ON payments BEGIN
    UPDATE book_versions SET version = version + 1 WHERE user_id = OLD.user_id;
END;
)sql",
};

// Each value is an index into both kSql and m_statements, so the order here and the order of the
// texts in kSql must stay the same. kStatementCount comes last because it sizes both arrays. A
// text forgotten in kSql still compiles: it shifts the later ones and leaves a null pointer at the
// end.
enum StatementId {
    kCreateUser,
    kUserByEmail,
    kUserById,
    kUpdateUser,
    kSetPasswordHash,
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
    kListPropertiesLedger,
    kPaymentByRequest,
    kLedgerLessee,
    kNextReceipt,
    kInsertPayment,
    kSetLedger,
    kPaymentById,
    kLatestPayment,
    kMarkVoid,
    kPaymentsOfLessee,
    kPaymentsOfProperty,
    kOwnedLessee,
    kPaymentsOfUser,
    kPortfolioSummary,
    kAttention,
    kStatementCount
};

// readPayment() reads these 21 columns by position, 0 to 20, so a column added, dropped or moved
// here needs the same change there. The query using the macro has to name the payments table y.
#define PAYMENT_COLUMNS                                                                            \
    "y.id, y.lessee_id, y.property_id, y.amount_minor, y.currency, y.paid_on, y.method, "          \
    "y.reference, y.note, y.receipt_number, y.renewal_before, y.renewal_after, y.credit_before, "  \
    "y.credit_after, y.voided, y.void_reason, y.created_at, y.lessee_name, y.unit_info, "          \
    "y.property_name, y.property_address"

// The lessee's latest day paid, for a row of lessees l.
#define LAST_PAID_ON                                                                               \
    "(SELECT y.paid_on FROM payments y WHERE y.lessee_id = l.id AND y.voided = 0 "                 \
    "ORDER BY y.paid_on DESC LIMIT 1)"

// Entries follow the order of StatementId. Where a text uses ?1, ?2 and so on, a number may appear
// several times and is bound once; a plain ? takes the next position, so there the order of the
// bind() calls follows the text. In the UPDATE parts the right-hand sides see the row as it was
// before the statement, which the window and anchor day expressions rely on.
constexpr std::array<const char*, kStatementCount> kSql = {
    "INSERT INTO users(email, email_norm, name, password_hash, created_at) VALUES(?,?,?,?,?) "
    "ON CONFLICT(email_norm) DO NOTHING",
    "SELECT id, email, email_norm, name, currency, password_hash, created_at FROM users "
    "WHERE email_norm = ?",
    "SELECT id, email, email_norm, name, currency, password_hash, created_at FROM users "
    "WHERE id = ?",
    "UPDATE users SET name = ?, currency = ? WHERE id = ?",
    "UPDATE users SET password_hash = ? WHERE id = ?",
    "SELECT failures, window_start FROM login_failures WHERE email_norm = ?",
    // A failure outside the current window starts a new one.
    "INSERT INTO login_failures(email_norm, failures, window_start) VALUES(?1, 1, ?2) "
    "ON CONFLICT(email_norm) DO UPDATE SET "
    "failures = CASE WHEN window_start + ?3 <= ?2 THEN 1 ELSE failures + 1 END, "
    "window_start = CASE WHEN window_start + ?3 <= ?2 THEN ?2 ELSE window_start END",
    "DELETE FROM login_failures WHERE email_norm = ?",
    "INSERT INTO tokens(hash, user_id, created_at, expires_at, absolute_expires_at) "
    "VALUES(?,?,?,?,?)",
    "SELECT t.user_id, u.email_norm, u.email, t.expires_at, t.absolute_expires_at, v.version "
    "FROM tokens t JOIN users u ON u.id = t.user_id "
    "LEFT JOIN book_versions v ON v.user_id = t.user_id WHERE t.hash = ?",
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
    "rent_due_date, renewal_date, created_at, anchor_day, user_id) "
    "SELECT id, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?13, user_id FROM properties WHERE id = ?1 "
    "AND user_id = ?2 AND (SELECT count(*) FROM lessees WHERE property_id = ?1) < ?12",
    // One statement: a row with null lessee columns is an owned property without lessees; no row
    // means the property is not the caller's.
    "SELECT p.id, l.id, l.name, l.occupation, l.phone, l.email, l.unit_info, l.note, "
    "l.rent_due_date, l.renewal_date, l.created_at, l.credit_minor, l.anchor_day, "
    "p.renewal_period, p.renewal_amount, " LAST_PAID_ON " FROM properties p "
    "LEFT JOIN lessees l ON l.property_id = p.id WHERE p.id = ?1 AND p.user_id = ?2 ORDER BY l.id",
    // A renewal date set by hand sets the anchor day too; resending the date a payment left
    // (any edit of the other fields) keeps the anchor.
    "UPDATE lessees SET name = ?4, occupation = ?5, phone = ?6, email = ?7, unit_info = ?8, "
    "note = ?9, rent_due_date = ?10, renewal_date = ?11, "
    "anchor_day = CASE WHEN renewal_date = ?11 THEN anchor_day ELSE ?12 END "
    "WHERE id = ?3 AND property_id = ?2 AND "
    "property_id IN (SELECT id FROM properties WHERE user_id = ?1)",
    "DELETE FROM lessees WHERE id = ?2 AND property_id IN "
    "(SELECT id FROM properties WHERE user_id = ?1)",
    // Lessees renewing by ?4 are packed as "yyyy-MM-dd credit anchor" (see forEachDueLessee).
    // One pass over each property's lessees gives them and the counts.
    "SELECT p.id, p.property_type, p.property_name, p.renewal_period, p.renewal_amount, "
    "p.address, p.created_at, "
    "(SELECT coalesce(sum(y.amount_minor), 0) FROM payments y WHERE y.property_id = p.id AND "
    "y.paid_on BETWEEN ?2 AND ?3 AND y.voided = 0), "
    "group_concat(CASE WHEN l.renewal_date <= ?4 THEN "
    "l.renewal_date || ' ' || l.credit_minor || ' ' || l.anchor_day END, ','), "
    "count(l.id), coalesce(sum(l.renewal_date <= ?5), 0), "
    "coalesce(sum(l.renewal_date > ?5 AND l.renewal_date <= ?6), 0) "
    "FROM properties p LEFT JOIN lessees l ON l.property_id = p.id WHERE p.user_id = ?1 "
    "GROUP BY p.id ORDER BY p.id",
    "SELECT " PAYMENT_COLUMNS " FROM payments y WHERE y.user_id = ?1 AND y.request_id = ?2",
    "SELECT l.id, l.property_id, l.name, l.occupation, l.phone, l.email, l.unit_info, l.note, "
    "l.rent_due_date, l.renewal_date, l.created_at, l.credit_minor, l.anchor_day, " LAST_PAID_ON
    ", p.renewal_period, p.renewal_amount, p.property_name, p.address, u.currency "
    "FROM lessees l JOIN properties p ON p.id = l.property_id JOIN users u ON u.id = p.user_id "
    "WHERE l.id = ?1 AND p.user_id = ?2",
    "INSERT INTO receipt_counters(user_id, last_number) VALUES(?1, 1) ON CONFLICT(user_id) "
    "DO UPDATE SET last_number = last_number + 1 RETURNING last_number",
    "INSERT INTO payments(user_id, property_id, lessee_id, request_id, receipt_sequence, "
    "receipt_number, amount_minor, currency, paid_on, method, reference, note, renewal_before, "
    "renewal_after, credit_before, credit_after, lessee_name, unit_info, property_name, "
    "property_address, created_at) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
    "UPDATE lessees SET renewal_date = ?2, credit_minor = ?3 WHERE id = ?1",
    "SELECT " PAYMENT_COLUMNS " FROM payments y WHERE y.id = ?1 AND y.user_id = ?2",
    "SELECT id FROM payments WHERE lessee_id = ?1 AND user_id = ?2 AND voided = 0 "
    "ORDER BY id DESC LIMIT 1",
    "UPDATE payments SET voided = 1, void_reason = ?3, voided_at = ?4 "
    "WHERE id = ?1 AND user_id = ?2 AND voided = 0",
    "SELECT " PAYMENT_COLUMNS " FROM payments y WHERE y.lessee_id = ?1 AND y.user_id = ?2 AND "
    "y.paid_on BETWEEN ?3 AND ?4 ORDER BY y.paid_on, y.id",
    "SELECT " PAYMENT_COLUMNS " FROM payments y WHERE y.property_id = ?1 AND y.user_id = ?2 AND "
    "y.paid_on BETWEEN ?3 AND ?4 ORDER BY y.paid_on, y.id",
    "SELECT l.id FROM lessees l JOIN properties p ON p.id = l.property_id "
    "WHERE l.id = ?1 AND p.user_id = ?2",
    "SELECT " PAYMENT_COLUMNS " FROM payments y WHERE y.user_id = ?2 AND ?1 = 0 AND "
    "y.paid_on BETWEEN ?3 AND ?4 ORDER BY y.paid_on, y.id",
    // One statement, three kinds of row (the first column): 0, the totals, once; 1, a property's
    // terms; 2, a lessee renewing by ?3. Each part reads one index range and no table; the
    // caller joins lessees to their properties' terms.
    "SELECT 0, count(*), coalesce(sum(credit_minor), 0), coalesce(sum(renewal_date <= ?4), 0), "
    "coalesce(sum(renewal_date > ?4 AND renewal_date <= ?5), 0), "
    "(SELECT coalesce(sum(y.amount_minor), 0) FROM payments y WHERE y.user_id = ?1 AND "
    "y.paid_on BETWEEN ?2 AND ?3 AND y.voided = 0), "
    "(SELECT currency FROM users WHERE id = ?1), NULL FROM lessees WHERE user_id = ?1 "
    "UNION ALL "
    "SELECT 1, id, 0, 0, 0, 0, renewal_period, renewal_amount FROM properties WHERE user_id = ?1 "
    "UNION ALL "
    "SELECT 2, property_id, credit_minor, anchor_day, 0, 0, renewal_date, NULL FROM lessees "
    "WHERE user_id = ?1 AND renewal_date <= ?3",
    // See AttentionWindow.
    "SELECT l.id, l.property_id, l.name, l.occupation, l.phone, l.email, l.unit_info, l.note, "
    "l.rent_due_date, l.renewal_date, l.created_at, l.credit_minor, l.anchor_day, " LAST_PAID_ON
    ", p.renewal_period, p.renewal_amount, p.property_name "
    "FROM lessees l JOIN properties p ON p.id = l.property_id "
    "WHERE l.user_id = ?1 AND p.user_id = ?1 AND l.renewal_date >= ?2 AND l.renewal_date <= "
    "(SELECT CASE WHEN b = ?6 THEN ?7 ELSE b END FROM (SELECT coalesce("
    "(SELECT renewal_date FROM lessees WHERE user_id = ?1 AND renewal_date > ?3 AND "
    "renewal_date <= ?5 ORDER BY renewal_date LIMIT 1 OFFSET ?4), ?5) AS b)) "
    "ORDER BY l.renewal_date, l.id",
};

#undef PAYMENT_COLUMNS
#undef LAST_PAID_ON

// Bounds for a list without one: every stored day sorts between them.
constexpr std::string_view kFirstDay = "0000-00-00";
constexpr std::string_view kLastDay = "9999-99-99";

// The most payments one transaction takes; more wait for the next.
constexpr std::size_t kMaxGroup = 512;

// The WAL is copied back into the database file each time 1,000 pages were added to it
// (SQLite's own default). Once it is 4,000 pages long the copy ends with the writers held back,
// so that it starts over; at 16,000 a committing connection copies it itself.
constexpr int kCheckpointPages = 1000;
constexpr int kCheckpointRestartPages = 4 * kCheckpointPages;
constexpr int kCheckpointPagesAtOnce = 16 * kCheckpointPages;
// The rest of the WAL small enough to copy with the writers held back.
constexpr int kCheckpointRest = 64;

// Copies the WAL back into the database file on a thread of its own. SQLite's automatic
// checkpoint runs inside the COMMIT that crosses the threshold, with the write lock held, so
// every payment waiting for the next group waited for the copy and a sync of the database file
// too. Here the bulk of the copying runs beside the writers; only its last few pages hold them
// back, so that the WAL is complete in the file and the next transaction starts it over
// instead of growing it.
class Checkpointer
{
public:
    // Starts no thread and opens no connection. committed() starts the thread when the first
    // checkpoint is due, and checkpoint() opens the connection on that thread.
    Checkpointer(std::string path, std::shared_ptr<std::mutex> writeLock)
        : m_path(std::move(path))
        , m_writeLock(std::move(writeLock))
    {}

    // A checkpoint that is due but not begun is dropped, since run() looks at m_stopping first.
    // Nothing is lost by that: the commits are in the synced WAL, and a later checkpoint can copy
    // them.
    ~Checkpointer()
    {
        {
            // The flag changes under the mutex, so the thread cannot test it, find it false and
            // then go to sleep after the notification has passed.
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        if (m_thread.joinable()) {
            m_thread.join();
        }
        // After the join, because the thread uses this connection until it ends. If none was
        // opened the pointer is null, which sqlite3_close_v2 accepts.
        sqlite3_close_v2(m_db);
    }
    // The commit hooks hold a plain pointer to this object and the thread captures it, so it has
    // to stay at one address.
    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;

    // Given to every connection that writes, in place of the automatic checkpoint.
    static int afterCommit(void* self, sqlite3* db, const char* schema, int pages)
    {
        // Runs on the committing thread, inside its commit and so usually under the write lock. Up
        // to 15,999 pages it merely notes the length and perhaps wakes the thread; from 16,000 on,
        // the committer pays for the copy itself.
        if (pages >= kCheckpointPagesAtOnce) {
            // Behind, or unable to open its connection: do not let the WAL grow without end.
            sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        } else {
            static_cast<Checkpointer*>(self)->committed(pages);
        }
        // An error returned here would be reported as a failure of the statement that committed,
        // although the commit stands. The result of the checkpoint is therefore not passed on.
        return SQLITE_OK;
    }

private:
    // `pages`: the length of the WAL after a commit. Only pages not copied yet count.
    void committed(int pages)
    {
        {
            // Called by committing connections while the checkpoint thread may be in copiedUpTo(),
            // so the counters are read and changed under m_mutex.
            std::lock_guard lock(m_mutex);
            // The length can shrink only when a writer has begun the WAL again from its start.
            // What was copied before says nothing about the new pages, so the count goes back to
            // zero.
            if (pages < m_pages) {
                m_copied = 0; // the WAL started over
            }
            m_pages = pages;
            // With 2,000 pages copied, a commit that leaves the WAL at 2,999 pages returns here
            // and one that leaves it at 3,000 asks for a checkpoint. While one is due or running,
            // further commits just update m_pages.
            if (m_due || pages - m_copied < kCheckpointPages) {
                return;
            }
            m_due = true;
            // Started under m_mutex, so two commits cannot both find no thread and start one each.
            if (!m_thread.joinable()) {
                m_thread = std::thread([this] { run(); });
            }
        }
        m_wake.notify_one();
    }

    // Sleeps until a checkpoint is due, then runs it with m_mutex released, so that commits can
    // report their WAL length during the copy instead of waiting for it.
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stopping || m_due; });
            // Tested before the due checkpoint, so that shutting down does not wait for another
            // copy.
            if (m_stopping) {
                return;
            }
            lock.unlock();
            checkpoint();
            lock.lock();
            // Cleared after the copy and not before it, which keeps commits made meanwhile from
            // ordering a second one. The next commit that finds 1,000 pages uncopied sets it
            // again.
            m_due = false;
        }
    }

    // Works in two stages: one or two passive rounds beside the writers, and, if the WAL has grown
    // long, a last one under the write lock. Any early return leaves the counters as they were, so
    // once m_due is cleared the next commit asks again.
    void checkpoint()
    {
        // Opened at the first checkpoint and kept. If opening fails it is tried again at the next
        // one, and until it succeeds the limit in afterCommit() keeps the WAL bounded.
        if (m_db == nullptr && !open()) {
            return;
        }
        // Most of the WAL, beside the writers. A second round copies what was committed
        // during the first.
        int log = 0;
        // SQLite fills these with the length of the WAL and the part of it now in the database
        // file, both in pages. The second can stay behind the first, for instance when a reader
        // still uses an older snapshot.
        int copied = 0;
        // With 1,200 pages in the WAL and 1,100 copied, the 100 left exceed kCheckpointRest and a
        // second round follows; with 1,150 copied, the 50 left end the loop. Two rounds at most,
        // so a steady stream of commits cannot keep the thread here.
        for (int round = 0; round < 2; ++round) {
            if (sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &log,
                                          &copied) != SQLITE_OK) {
                return; // another checkpoint is running: next time
            }
            if (log - copied <= kCheckpointRest) {
                break;
            }
        }
        // Below 4,000 pages the WAL may go on growing for now, and the writers are not held back
        // at all.
        if (log < kCheckpointRestartPages) {
            copiedUpTo(log, copied);
            return;
        }
        // The rest with the writers held back (a sync of the database file): with the whole WAL
        // in the file, the next transaction starts it over instead of making it longer.
        std::lock_guard lock(*m_writeLock);
        // The write lock is held here while copiedUpTo() takes m_mutex. Commits take the two in
        // the same order, through afterCommit(), so no code may ask for the write lock while
        // holding m_mutex: the two threads would block each other.
        sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &log, &copied);
        copiedUpTo(log, copied);
    }

    // Stores how far the copy got. If the thread copied 4,500 of 4,500 pages and a writer then
    // began the WAL again with 5, m_pages is 5 and the result is dropped; keeping 4,500 would put
    // off the next checkpoint far too long.
    void copiedUpTo(int log, int copied)
    {
        std::lock_guard lock(m_mutex);
        // Unless the WAL has started over since.
        if (m_pages >= log) {
            m_copied = copied;
        }
    }

    // Opens without SQLITE_OPEN_CREATE, as the stores have created the file by the time they
    // commit, and without SQLite's connection mutex, as one thread uses it. FULL makes the copy
    // sync the WAL before the database file is written from it.
    bool open()
    {
        if (sqlite3_open_v2(m_path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                            nullptr) == SQLITE_OK &&
            sqlite3_exec(m_db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr) ==
                SQLITE_OK) {
            return true;
        }
        // sqlite3_open_v2 can leave a handle behind even when it fails, and it needs closing. The
        // null pointer afterwards tells checkpoint() to try again.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        return false;
    }

    const std::string m_path;
    // The same mutex that the stores of this file write under; checkpoint() takes it for the last
    // round alone.
    const std::shared_ptr<std::mutex> m_writeLock;
    // Guards m_due, m_stopping, m_pages, m_copied and the starting of m_thread.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    // True from the commit that asks for a checkpoint until run() has finished it, so it means
    // wanted or under way.
    bool m_due = false;
    bool m_stopping = false;
    int m_pages = 0;  // the length of the WAL at the last commit
    int m_copied = 0; // how much of it is known to be in the database file
    std::thread m_thread;
    sqlite3* m_db = nullptr; // used by m_thread only
};

// Declared early because the two types need each other: a store hands payments to a PaymentGroups,
// and the writer of a PaymentGroups opens a store. The function is defined below SqliteStore.
class PaymentGroups;
std::unique_ptr<Store> openSqliteStore(const std::string& path,
                                       std::shared_ptr<std::mutex> writeLock,
                                       std::shared_ptr<Checkpointer> checkpointer, bool migrate,
                                       std::shared_ptr<PaymentGroups> groups);

// Group commit for record_payment. A payment is acknowledged only once the WAL holding it is
// synced to disk (synchronous = FULL), and one transaction per payment makes the disk's sync
// time the limit on the rate. Here payments that arrive while a group is being written wait,
// and then go together in one transaction, each in a savepoint of its own (recordPayments),
// under one COMMIT: one sync for the group. The writer is a thread with a connection of its
// own; as it does most of the writing, that connection's page cache stays valid.
class PaymentGroups
{
public:
    // Starts nothing. The thread comes with the first payment submitted and its connection with
    // the first group written, so a process that queues no payments has neither.
    PaymentGroups(std::string path, std::shared_ptr<std::mutex> writeLock,
                  std::shared_ptr<Checkpointer> checkpointer)
        : m_path(std::move(path))
        , m_writeLock(std::move(writeLock))
        , m_checkpointer(std::move(checkpointer))
    {}

    // Payments still waiting are written first.
    ~PaymentGroups()
    {
        {
            // run() ends only when it is stopping and the queue is empty, so the join below lasts
            // until the last group is written and its callers have been answered. The object must
            // therefore not be destroyed on the writer thread itself, which would be joining
            // itself.
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }
    // The thread captures this object, so it must neither be copied nor moved.
    PaymentGroups(const PaymentGroups&) = delete;
    PaymentGroups& operator=(const PaymentGroups&) = delete;

    // Copies the payment into the queue and returns without waiting for the disk. The answer comes
    // later through `done`, which runs on the writer thread and keeps the rest of the group
    // waiting for as long as it takes.
    void submit(std::int64_t userId, const NewPayment& p, RecordDone done)
    {
        {
            std::lock_guard lock(m_mutex);
            m_waiting.push_back(Waiting{userId, p.lesseeId, p.amountMinor, std::string(p.paidOn),
                                        std::string(p.method), std::string(p.reference),
                                        std::string(p.note), std::string(p.requestId),
                                        std::string(p.createdAt), std::move(done)});
            // Checked under m_mutex, so that two callers submitting the first payments together
            // start one thread between them.
            if (!m_thread.joinable()) {
                m_thread = std::thread([this] { run(); });
            }
        }
        m_wake.notify_one();
    }

private:
    // A payment with its own copy of the text: the request it came in is gone by the time it
    // is written.
    struct Waiting
    {
        std::int64_t userId = 0;
        std::int64_t lesseeId = 0;
        std::int64_t amountMinor = 0;
        std::string paidOn;
        std::string method;
        std::string reference;
        std::string note;
        std::string requestId;
        std::string createdAt;
        // Receives an empty optional when the payment was not recorded because of a failure; a
        // refusal arrives as a RecordResult with its own outcome.
        RecordDone done;
    };

    // Takes what is waiting as one group, writes it with m_mutex released and looks again.
    // Payments submitted during the write pile up and form the next group, so groups grow with the
    // load and a lone payment does not wait for company.
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stopping || !m_waiting.empty(); });
            // Reached with an empty queue only when stopping. While payments are left the loop
            // goes on, even after m_stopping is set.
            if (m_waiting.empty()) {
                return;
            }
            // With 600 waiting, the first group takes 512 and the next one the other 88, plus
            // whatever has arrived by then.
            const auto n = std::min(m_waiting.size(), kMaxGroup);
            std::vector<Waiting> group(std::make_move_iterator(m_waiting.begin()),
                                       std::make_move_iterator(m_waiting.begin() + n));
            // The elements were moved into the group just above; this removes the emptied ones
            // from the front and keeps the order of arrival.
            m_waiting.erase(m_waiting.begin(), m_waiting.begin() + n);
            lock.unlock();
            write(group);
            lock.lock();
        }
    }

    // Writes one group and answers its callers. The three steps keep this order: write and commit,
    // drop the connection if anything failed, then call back.
    void write(std::vector<Waiting>& group)
    {
        std::vector<PaymentOrder> orders;
        orders.reserve(group.size());
        // The text of the orders still belongs to the elements of `group`, so `group` must stay
        // unchanged until recordPayments() has returned.
        for (const auto& w : group) {
            orders.push_back({w.userId, NewPayment{w.lesseeId, w.amountMinor, w.paidOn, w.method,
                                                   w.reference, w.note, w.requestId, w.createdAt}});
        }
        std::vector<std::optional<RecordResult>> results;
        try {
            if (!m_store) {
                // Opened without migration, which the factory has done by now, and with no
                // PaymentGroups. A store that shared ownership of the group writer that owns it
                // would keep both alive for good.
                m_store = openSqliteStore(m_path, m_writeLock, m_checkpointer, false, nullptr);
            }
            results = m_store->recordPayments(orders);
        } catch (...) {
            // An exception here, for example from opening the connection, counts as a failure of
            // the whole group.
            results.clear();
        }
        // Fills up with empty results, so that each waiting payment has an entry for the loop
        // below, also after an exception has cleared the vector.
        results.resize(group.size());
        // After a failure start again from a fresh connection rather than one whose state
        // SQLite may have left in error.
        if (std::any_of(results.begin(), results.end(), [](const auto& r) { return !r; })) {
            // The next group opens a new store. One failed payment is enough for this, even if the
            // others in the group were committed.
            m_store.reset();
        }
        // Only now, with the group committed (or not at all), does any caller hear of it.
        for (std::size_t i = 0; i < group.size(); ++i) {
            // Each call has a try block of its own, so that an exception ends neither the loop nor
            // the thread; out of a thread function it would end the process.
            try {
                group[i].done(std::move(results[i]));
            } catch (...) {
                // A caller that cannot take its answer must not cost the others theirs.
            }
        }
    }

    const std::string m_path;
    const std::shared_ptr<std::mutex> m_writeLock;
    const std::shared_ptr<Checkpointer> m_checkpointer;
    // Guards m_waiting, m_stopping and the starting of m_thread. It is not held while a group is
    // written.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Waiting> m_waiting;
    bool m_stopping = false;
    std::thread m_thread;
    std::unique_ptr<Store> m_store; // used by m_thread only
};

} // namespace

// One connection with its statements, opened without SQLite's own mutex and hence for one thread
// at a time. Methods that write take the shared write lock first, then open a transaction if they
// need several statements, then borrow the statements. Reads take no lock. Ownership is checked in
// the SQL itself by the user id, so another user's row looks the same as one that does not exist.
class SqliteStore final : public Store
{
public:
    SqliteStore(sqlite3* db, std::shared_ptr<std::mutex> writeLock,
                std::shared_ptr<Checkpointer> checkpointer, std::shared_ptr<PaymentGroups> groups)
        : m_db(db)
        , m_writeLock(std::move(writeLock))
        , m_checkpointer(std::move(checkpointer))
        , m_groups(std::move(groups))
    {
        // Registering a hook replaces SQLite's automatic checkpoint, which is itself such a hook.
        // The pointer passed stays valid because this store shares ownership of the checkpointer.
        sqlite3_wal_hook(m_db, &Checkpointer::afterCommit, m_checkpointer.get());
    }

    ~SqliteStore() override
    {
        // Entries are null where prepareAll() did not get that far, and sqlite3_finalize ignores
        // null. So a store that failed while opening is torn down the same way as a complete one.
        for (auto* stmt : m_statements) {
            sqlite3_finalize(stmt);
        }
        sqlite3_close_v2(m_db);
    }

    // Must follow the migration, since a statement naming a table or column that does not exist
    // cannot be prepared. That also makes a query that does not fit the schema fail when the
    // connection opens and not at its first use.
    void prepareAll()
    {
        for (int i = 0; i < kStatementCount; ++i) {
            if (sqlite3_prepare_v3(m_db, kSql[i], -1, SQLITE_PREPARE_PERSISTENT, &m_statements[i],
                                   nullptr) != SQLITE_OK) {
                fail("prepare");
            }
        }
    }

    // Runs one or more statements separated by semicolons and stops at the first that fails; those
    // before it keep their effect unless a transaction around them is rolled back.
    void exec(const char* sql)
    {
        char* error = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            // Copied first, because the text belongs to SQLite and is freed on the next line.
            std::string message = error != nullptr ? error : "unknown error";
            sqlite3_free(error);
            throw StoreError("sqlite: " + message);
        }
    }

    // Applies the pending entries in one transaction. The mutex keeps out this process's writers
    // and BEGIN IMMEDIATE those of others, and the version is read after both, so a second server
    // starting up sees the schema the first one left. SQLite's schema changes are transactional: a
    // failing step leaves the old schema whole.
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
            // Called directly and not through exec(), so that a failing rollback does not replace
            // the exception that is about to be rethrown.
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    int schemaVersion() override { return readVersion(); }

    // An address that is already registered is not an error: the insert does nothing and the
    // result is empty.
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
        // Tested before the row id is read, because after a skipped insert SQLite would still
        // return the id of an earlier one. The users_added trigger inserts a row too, but SQLite
        // leaves it out of the change count and restores the last row id when the trigger ends.
        if (sqlite3_changes(m_db) == 0) {
            return std::nullopt;
        }
        return sqlite3_last_insert_rowid(m_db);
    }

    // The comparison is exact, so the caller has to pass the address in the same normalised form
    // in which it was stored.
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

    // Returns whether the user exists: SQLite counts a matched row as changed even if the values
    // are the same. A currency outside the table's CHECK list makes done() throw.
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

    // Like any update of a users row, this moves the user's book version on through the
    // users_changed trigger.
    bool setPasswordHash(std::int64_t id, std::string_view hash) override
    {
        auto lock = writeLock();
        Statement s(*this, kSetPasswordHash);
        s.bind(1, hash);
        s.bind(2, id);
        s.done();
        return sqlite3_changes(m_db) > 0;
    }

    // Returns the stored row as it is, even when its window has passed; comparing the window start
    // with the present time is left to the caller. Without a row the result is a default
    // LoginFailures.
    LoginFailures loginFailures(std::string_view emailNorm) override
    {
        Statement s(*this, kGetFailures);
        s.bind(1, emailNorm);
        if (!s.step()) {
            return {};
        }
        return {static_cast<int>(s.integer(0)), s.integer(1)};
    }

    // With a window of 900, a first failure at 1000 stores the count 1 and the start 1000. Another
    // at 1899 makes the count 2; one at 1900 finds 1000 + 900 <= 1900 and starts again with the
    // count 1 and the start 1900. One statement does all of it, so no read before it is needed.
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

    // Deletes the row, after which loginFailures() gives the default. An address without a row is
    // no error.
    void clearLoginFailures(std::string_view emailNorm) override
    {
        auto lock = writeLock();
        Statement s(*this, kClearFailures);
        s.bind(1, emailNorm);
        s.done();
    }

    // As with loginFailures(), a count whose window has passed is still returned until it is
    // replaced or purged.
    Signups signups(std::string_view address) override
    {
        Statement s(*this, kGetSignups);
        s.bind(1, address);
        if (!s.step()) {
            return {};
        }
        return {static_cast<int>(s.integer(0)), s.integer(1)};
    }

    // Counts in the same way as recordLoginFailure(), one row per address, and starts again at 1
    // once the window is over.
    void recordSignup(std::string_view address, std::int64_t now, std::int64_t window) override
    {
        auto lock = writeLock();
        Statement s(*this, kRecordSignup);
        s.bind(1, address);
        s.bind(2, now);
        s.bind(3, window);
        s.done();
    }

    // The hash is the primary key and the user must exist, so a repeated hash or an unknown user
    // id makes done() throw.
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

    // Expired tokens are returned as well, with both expiry times, and the caller has to compare
    // them. The book version comes from the same statement, so it belongs to the same snapshot as
    // the token. It is read with a left join: a user without a version row keeps the session and
    // gets kNoBookVersion.
    std::optional<TokenOwner> findToken(std::string_view hash) override
    {
        Statement s(*this, kFindToken);
        s.bindBlob(1, hash);
        if (!s.step()) {
            return std::nullopt;
        }
        return TokenOwner{s.integer(0),           std::string(s.text(1)),
                          std::string(s.text(2)), s.integer(3),
                          s.integer(4),           s.isNull(5) ? kNoBookVersion : s.integer(5)};
    }

    // Moves only the sliding expiry. The absolute one stays as inserted, and a hash that is not
    // stored changes nothing.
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

    // Drops the expired tokens of all users, then this user's oldest beyond `keep`. With keep = 2
    // and tokens created at 10, 20 and 30, the one from 10 goes; tokens created at the same time
    // are ranked by hash, so the choice is definite.
    void pruneTokens(std::int64_t userId, std::int64_t now, int keep) override
    {
        auto lock = writeLock();
        // Both deletes share one commit, hence one sync, and take effect together.
        Transaction tx(*this);
        {
            // First, so that expired tokens do not take up places among those kept. A token whose
            // expiry equals `now` counts as expired.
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

    // Clears three tables in one transaction and returns how many rows went from each. The windows
    // must be the ones the counts are recorded with: a shorter one here would delete counts that
    // still apply.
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
            // The count belongs to the latest statement on this connection, so it is read before
            // the next delete runs.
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

    // The limit is part of the insert: with maxProperties = 3 and three properties stored, the
    // SELECT feeding it yields no row, nothing is inserted and the result is empty. An unknown
    // user id is caught by the foreign key and throws.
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

    // The text in the view handed to `visit` belongs to SQLite and lasts until the next step, so a
    // visitor copies what it wants to keep. It must not call this method on the same store again
    // either: both calls would use the one cached statement.
    void listProperties(std::int64_t userId, const PropertyVisitor& visit) override
    {
        Statement s(*this, kListProperties);
        s.bind(1, userId);
        while (s.step()) {
            visit(PropertyView{s.integer(0), s.text(1), s.text(2), s.text(3), s.real(4), s.text(5),
                               s.text(6)});
        }
    }

    // An empty result stands both for a property that does not exist and for one owned by someone
    // else.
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

    // An empty result means either that the property is not the user's or that it already holds
    // maxLessees lessees. The owner's id is copied from the property row, so the trigger that
    // fills in a zero owner does not fire.
    std::optional<std::int64_t> addLessee(std::int64_t userId, std::int64_t propertyId,
                                          const LesseeFields& f, std::string_view createdAt,
                                          std::int64_t maxLessees) override
    {
        auto lock = writeLock();
        Statement s(*this, kAddLessee);
        s.bind(1, propertyId);
        s.bind(2, userId);
        // Takes parameters 3 to 10; 11 to 13 follow one by one below.
        bindLessee(s, 3, f);
        s.bind(11, createdAt);
        s.bind(12, maxLessees);
        s.bind(13, std::int64_t{anchorDayOfText(f.renewalDate)});
        s.done();
        if (sqlite3_changes(m_db) == 0) {
            return std::nullopt;
        }
        return sqlite3_last_insert_rowid(m_db);
    }

    // Returns whether the property is the user's, which the left join answers without another
    // query. An owned property without lessees gives one row with null lessee columns: `owned`
    // becomes true and nothing is visited. No row at all gives false.
    bool listLessees(std::int64_t userId, std::int64_t propertyId,
                     const LesseeVisitor& visit) override
    {
        Statement s(*this, kListLessees);
        s.bind(1, propertyId);
        s.bind(2, userId);
        bool owned = false;
        while (s.step()) {
            // Set before the null test, since the row of an empty property proves ownership just
            // as well.
            owned = true;
            if (s.isNull(1)) {
                continue;
            }
            // The columns are not in the order of the view's fields: the query puts the property
            // id first and the last paid day at the end, after the property's terms.
            visit(LesseeView{s.integer(1), s.integer(0), s.text(2), s.text(3), s.text(4), s.text(5),
                             s.text(6), s.text(7), s.text(8), s.text(9), s.text(10), s.integer(11),
                             static_cast<unsigned>(s.integer(12)), s.text(15), s.text(13),
                             s.real(14)});
        }
        return owned;
    }

    // Days are text in year-month-day order, so comparing them as text compares the dates. With
    // overdueBy 2024-05-10 and dueSoonBy 2024-05-17, a renewal on the 10th counts as overdue, one
    // from the 11th to the 17th as due soon, and one on the 18th as neither.
    void listPropertiesWithLedger(std::int64_t userId, const DayRange& days,
                                  const PropertyLedgerVisitor& visit) override
    {
        Statement s(*this, kListPropertiesLedger);
        s.bind(1, userId);
        s.bind(2, days.from);
        s.bind(3, days.to);
        s.bind(4, days.dueBy);
        s.bind(5, days.overdueBy);
        s.bind(6, days.dueSoonBy);
        while (s.step()) {
            // Column 8 is the packed list of lessees due. group_concat skips nulls and gives null
            // when nothing is left, which text() turns into an empty view.
            visit(PropertyView{s.integer(0), s.text(1), s.text(2), s.text(3), s.real(4), s.text(5),
                               s.text(6)},
                  PropertyLedger{s.integer(7), s.text(8), s.integer(9), s.integer(10),
                                 s.integer(11)});
        }
    }

    // Runs a single statement, so the totals, the terms and the renewing lessees come from one
    // snapshot. `days.to` serves twice here, as the last day of the takings and as the limit for
    // the lessees listed; `days.dueBy` is not used.
    PortfolioTotals portfolioSummary(std::int64_t userId, const DayRange& days,
                                     const TermsVisitor& property,
                                     const RenewingVisitor& lessee) override
    {
        Statement s(*this, kPortfolioSummary);
        s.bind(1, userId);
        s.bind(2, days.from);
        s.bind(3, days.to);
        s.bind(4, days.overdueBy);
        s.bind(5, days.dueSoonBy);
        PortfolioTotals totals;
        while (s.step()) {
            // The first column tells the kinds apart, and the others change meaning with it:
            // column 6 is the currency for the totals, the renewal period for a property and the
            // renewal date for a lessee.
            switch (s.integer(0)) {
            // An aggregate without GROUP BY yields its row even when the user has no lessees, so
            // the currency and the takings are still filled in.
            case 0:
                totals.lessees = s.integer(1);
                totals.creditMinor = s.integer(2);
                totals.overdue = s.integer(3);
                totals.dueSoon = s.integer(4);
                totals.collectedMinor = s.integer(5);
                totals.currency = s.text(6);
                break;
            case 1:
                ++totals.properties;
                property(PropertyTerms{s.integer(1), s.text(6), s.real(7)});
                break;
            default:
                // A lessee whose stored date does not parse is not passed on, though the counts in
                // the totals row still include it.
                if (const auto renewal = ledger::parseDate(s.text(6))) {
                    lessee(RenewingLessee{s.integer(1), std::chrono::sys_days(*renewal),
                                          s.integer(2), static_cast<unsigned>(s.integer(3))});
                }
            }
        }
        return totals;
    }

    // The window ends on the day of the count-th renewal after `countAfter`, and that day is
    // listed whole. With count = 2 and later renewals on 3, 5, 5 and 9 May it ends on the 5th and
    // takes in both of that day. With fewer renewals than asked for it ends at `last`, and an end
    // that falls on `today` is replaced by `tomorrow`. Lessees between `from` and `countAfter` are
    // listed but not counted.
    void listAttention(std::int64_t userId, const AttentionWindow& w,
                       const AttentionVisitor& visit) override
    {
        Statement s(*this, kAttention);
        s.bind(1, userId);
        s.bind(2, w.from);
        s.bind(3, w.countAfter);
        // Bound as the OFFSET: a count of 5 skips four rows and reads the fifth. Zero and negative
        // counts are treated as 1, so the offset is at least 0.
        s.bind(4, std::max<std::int64_t>(w.count, 1) - 1);
        s.bind(5, w.last);
        s.bind(6, w.today);
        s.bind(7, w.tomorrow);
        while (s.step()) {
            visit(LesseeView{s.integer(0), s.integer(1), s.text(2), s.text(3), s.text(4), s.text(5),
                             s.text(6), s.text(7), s.text(8), s.text(9), s.text(10), s.integer(11),
                             static_cast<unsigned>(s.integer(12)), s.text(13), s.text(14),
                             s.real(15)},
                  s.text(16));
        }
    }

    // The lessee must belong to this property and the property to this user, or nothing changes
    // and the result is false. A date that differs from the stored one brings its anchor day
    // along; the same date sent again keeps the stored anchor. So after a payment has left
    // 2024-02-29 with the anchor 31, changing the phone number alone keeps 31.
    bool updateLessee(std::int64_t userId, std::int64_t propertyId, std::int64_t lesseeId,
                      const LesseeFields& f) override
    {
        auto lock = writeLock();
        Statement s(*this, kUpdateLessee);
        s.bind(1, userId);
        s.bind(2, propertyId);
        s.bind(3, lesseeId);
        // Takes parameters 4 to 11, with the renewal date at 11, where the anchor day expression
        // looks for it.
        bindLessee(s, 4, f);
        s.bind(12, std::int64_t{anchorDayOfText(f.renewalDate)});
        s.done();
        return sqlite3_changes(m_db) > 0;
    }

    // The lessee's payments stay, as they have no foreign key to it, and voidPayment() and
    // applyPayment() both cope with a payment whose lessee is gone.
    bool deleteLessee(std::int64_t userId, std::int64_t lesseeId) override
    {
        auto lock = writeLock();
        Statement s(*this, kDeleteLessee);
        s.bind(1, userId);
        s.bind(2, lesseeId);
        s.done();
        return sqlite3_changes(m_db) > 0;
    }

    // The store's writes are already one at a time (the write lock), and BEGIN IMMEDIATE takes
    // SQLite's write lock before the lessee is read, so no other process changes it in between.
    RecordResult recordPayment(std::int64_t userId, const NewPayment& p) override
    {
        auto lock = writeLock();
        Transaction tx(*this);
        RecordResult result = applyPayment(userId, p);
        // For any other outcome the destructor of `tx` rolls back, which ends the transaction
        // without a commit.
        if (result.outcome == RecordResult::Outcome::Recorded) {
            tx.commit();
        }
        return result;
    }

    // One transaction for all: a payment refused, or one whose statements fail, is rolled back
    // to its savepoint alone, so its receipt number goes to the next. A failed COMMIT (or a
    // failure that ends the transaction) records none.
    std::vector<std::optional<RecordResult>>
    recordPayments(std::span<const PaymentOrder> orders) override
    {
        // One entry per order, in the same order. An entry left empty means the payment failed; a
        // refused or repeated one holds a result with its outcome.
        std::vector<std::optional<RecordResult>> results(orders.size());
        try {
            auto lock = writeLock();
            Transaction tx(*this);
            for (std::size_t i = 0; i < orders.size(); ++i) {
                // Each payment sees those before it in the group. Two payments for one lessee
                // build on each other, and the second of two with the same request id comes back
                // as Repeated.
                exec("SAVEPOINT payment");
                try {
                    RecordResult result = applyPayment(orders[i].userId, orders[i].payment);
                    // ROLLBACK TO undoes the payment's writes but leaves the savepoint open, so
                    // RELEASE has to follow; without it the next SAVEPOINT would nest inside this
                    // one.
                    exec(result.outcome == RecordResult::Outcome::Recorded
                             ? "RELEASE payment"
                             : "ROLLBACK TO payment; RELEASE payment");
                    results[i] = std::move(result);
                } catch (const std::exception&) {
                    // SQLite ends the whole transaction itself on some errors (a full disk, an
                    // I/O error): then the payments before this one are gone too.
                    if (sqlite3_get_autocommit(m_db) != 0 ||
                        sqlite3_exec(m_db, "ROLLBACK TO payment; RELEASE payment", nullptr, nullptr,
                                     nullptr) != SQLITE_OK) {
                        // Leaves through the destructor of the transaction, whose own ROLLBACK may
                        // find nothing left to undo, and reaches the outer handler.
                        throw;
                    }
                    // Only this payment is reported as failed. The savepoint is closed again and
                    // the loop goes on with the next one.
                    results[i].reset();
                }
            }
            // Results gathered so far become true with this commit. If it throws, the handler
            // below discards them.
            tx.commit();
        } catch (const std::exception&) {
            // A new vector and not `results`, which may already hold payments marked as recorded
            // although nothing of the group was committed.
            return std::vector<std::optional<RecordResult>>(orders.size());
        }
        return results;
    }

    // With a group writer the call returns at once and `done` runs on the writer's thread. The
    // migrating connection and the writer's own have none and use the base class.
    void recordPaymentLater(std::int64_t userId, const NewPayment& p, RecordDone done) override
    {
        if (m_groups) {
            m_groups->submit(userId, p, std::move(done));
        } else {
            Store::recordPaymentLater(userId, p, std::move(done));
        }
    }

private:
    // Records one payment inside the caller's transaction; a result other than Recorded has
    // written nothing.
    RecordResult applyPayment(std::int64_t userId, const NewPayment& p)
    {
        using Outcome = RecordResult::Outcome;
        RecordResult result;
        std::optional<LedgerLessee> lessee = readLedgerLessee(userId, p.lesseeId);
        // Looked up before the lessee is checked, so that a repeated request gets its first
        // receipt back even if the lessee has been deleted since. The result then simply carries
        // no lessee.
        if (auto first = paymentByRequest(userId, p.requestId)) {
            // Just the lessee and the amount decide whether it is the same payment. A repeat with
            // another note or day is answered with the payment first recorded.
            if (first->lesseeId != p.lesseeId || first->amountMinor != p.amountMinor) {
                result.outcome = Outcome::OtherDetails;
                return result;
            }
            result.outcome = Outcome::Repeated;
            result.payment = std::move(*first);
            if (lessee && lessee->lessee.id == result.payment.lesseeId) {
                result.lessee = std::move(lessee->lessee);
            }
            return result;
        }
        if (!lessee) {
            result.outcome = Outcome::LesseeNotFound;
            return result;
        }
        // Works out the new renewal date and credit from the row read above, inside the same
        // transaction, so no other writer can have changed the lessee in between.
        const LedgerChange change = applyPaymentTo(lessee->lessee, p.amountMinor);
        if (change.outcome != Outcome::Recorded) {
            result.outcome = change.outcome;
            return result;
        }
        // Drawn only now, after the checks that can refuse the payment, so a refusal uses up no
        // number. The counter row starts at 1 and grows by one with each payment of the user.
        std::int64_t sequence = 0;
        {
            Statement s(*this, kNextReceipt);
            s.bind(1, userId);
            // A single step is enough: SQLite completes the insert or update before it returns the
            // first RETURNING row.
            if (!s.step()) {
                fail("receipt");
            }
            sequence = s.integer(0);
        }
        // Kept in a named variable because bind() stores a pointer to the text and not a copy; it
        // has to live until the statement below has run.
        const std::string receipt = receiptNumber(p.paidOn, sequence);
        // Still the values from before the payment, as setLedger() changes the table and not this
        // copy. They become renewal_before and credit_before, from which a void can restore the
        // lessee.
        const Lessee& l = lessee->lessee;
        {
            // The names, the unit and the address are copied into the payment, so the receipt does
            // not change when the lessee or the property is edited.
            Statement s(*this, kInsertPayment);
            s.bind(1, userId);
            s.bind(2, l.propertyId);
            s.bind(3, l.id);
            s.bind(4, p.requestId);
            s.bind(5, sequence);
            s.bind(6, receipt);
            s.bind(7, p.amountMinor);
            s.bind(8, lessee->currency);
            s.bind(9, p.paidOn);
            s.bind(10, p.method);
            s.bind(11, p.reference);
            s.bind(12, p.note);
            s.bind(13, l.renewalDate);
            s.bind(14, change.renewalAfter);
            s.bind(15, l.creditMinor);
            s.bind(16, change.creditAfter);
            s.bind(17, l.name);
            s.bind(18, l.unitInfo);
            s.bind(19, lessee->propertyName);
            s.bind(20, lessee->propertyAddress);
            s.bind(21, p.createdAt);
            s.done();
        }
        // Read before anything else inserts a row on this connection.
        const std::int64_t id = sqlite3_last_insert_rowid(m_db);
        setLedger(l.id, change.renewalAfter, change.creditAfter);
        // Both are read back so that the caller gets what is stored, including a last paid day
        // that takes in the new payment. If either is gone the exception undoes the payment.
        auto payment = paymentById(userId, id);
        auto after = readLedgerLessee(userId, l.id);
        if (!payment || !after) {
            fail("record payment");
        }
        result.outcome = Outcome::Recorded;
        result.payment = std::move(*payment);
        result.lessee = std::move(after->lessee);
        return result;
    }

public:
    // Marks the payment as voided and takes its effect back only where nothing has built on it.
    // Say it moved the renewal from 1 January to 1 February: the old date returns if this is the
    // lessee's latest payment and the date and credit are still what it left. After a later
    // payment or an edit of the date the payment is voided all the same, but the lessee keeps its
    // values and `restored` is false.
    VoidResult voidPayment(std::int64_t userId, std::int64_t paymentId, std::string_view reason,
                           std::string_view voidedAt) override
    {
        using Outcome = VoidResult::Outcome;
        auto lock = writeLock();
        Transaction tx(*this);
        VoidResult result;
        auto payment = paymentById(userId, paymentId);
        // Returns the outcome a new VoidResult starts with; it is the same for an unknown payment
        // and for another user's.
        if (!payment) {
            return result;
        }
        if (payment->voided) {
            result.outcome = Outcome::AlreadyVoided;
            result.payment = std::move(*payment);
            return result;
        }
        // Empty when the lessee has been deleted. The payment can still be voided, with nothing to
        // restore.
        auto lessee = readLedgerLessee(userId, payment->lesseeId);
        std::optional<std::int64_t> latest;
        {
            // Has to run before kMarkVoid: it looks at payments not voided, and would pass over
            // this one once it is marked.
            Statement s(*this, kLatestPayment);
            s.bind(1, payment->lesseeId);
            s.bind(2, userId);
            if (s.step()) {
                latest = s.integer(0);
            }
        }
        // Latest means the highest id, that is the last one recorded, and not the one with the
        // latest day paid.
        result.latest = latest == payment->id;
        result.restored = lessee && result.latest &&
                          lessee->lessee.renewalDate == payment->renewalAfter &&
                          lessee->lessee.creditMinor == payment->creditAfter;
        {
            Statement s(*this, kMarkVoid);
            s.bind(1, paymentId);
            s.bind(2, userId);
            s.bind(3, reason);
            s.bind(4, voidedAt);
            s.done();
        }
        if (result.restored) {
            // Puts back the values stored with the payment, in the same transaction as the mark,
            // so the two cannot come apart.
            setLedger(payment->lesseeId, payment->renewalBefore, payment->creditBefore);
        }
        auto voided = paymentById(userId, paymentId);
        if (!voided) {
            fail("void payment");
        }
        if (lessee) {
            // Read again for the values after the void, among them the last paid day, which leaves
            // voided payments out.
            auto after = readLedgerLessee(userId, payment->lesseeId);
            if (after) {
                result.lessee = std::move(after->lessee);
            }
        }
        tx.commit();
        // Set after the commit; if that throws, the caller gets the exception and no result
        // claiming a void.
        result.outcome = Outcome::Voided;
        result.payment = std::move(*voided);
        return result;
    }

    bool listPayments(std::int64_t userId, const PaymentFilter& filter,
                      const PaymentVisitor& visit) override
    {
        // The list and the ownership check in one snapshot.
        Transaction tx(*this, "BEGIN");
        // A lessee id takes precedence over a property id if both are given, and zero in both
        // selects all of the user's payments. Voided payments are listed too.
        const bool byLessee = filter.lesseeId != 0;
        const bool byProperty = filter.propertyId != 0;
        Statement s(*this, byLessee     ? kPaymentsOfLessee
                           : byProperty ? kPaymentsOfProperty
                                        : kPaymentsOfUser);
        // The query over the whole book has no use for an id but still takes one. With neither
        // filter set the value is 0, which its condition ?1 = 0 requires.
        s.bind(1, byLessee ? filter.lesseeId : filter.propertyId);
        s.bind(2, userId);
        s.bind(3, filter.from.empty() ? kFirstDay : filter.from);
        s.bind(4, filter.to.empty() ? kLastDay : filter.to);
        bool any = false;
        while (s.step()) {
            any = true;
            visit(readPayment(s));
        }
        // Rows found prove ownership already, since the queries filter by user. Without rows the
        // id may be unknown or just have no payments in the range, and a second query tells which.
        // A deleted lessee therefore gives true while the range holds payments of it and false
        // otherwise.
        if (!any) {
            if (!byLessee && !byProperty) {
                any = true; // the landlord's own book, however empty
            } else if (byLessee) {
                Statement owned(*this, kOwnedLessee);
                owned.bind(1, filter.lesseeId);
                owned.bind(2, userId);
                any = owned.step();
            } else {
                any = findOwnedProperty(userId, filter.propertyId).has_value();
            }
        }
        // Nothing was written; this ends the read transaction and so releases its snapshot.
        tx.commit();
        return any;
    }

private:
    // A prepared statement borrowed from the cache, reset on scope exit.
    class Statement
    {
    public:
        // Borrows the statement and does not own it. Two Statement objects for one id must not be
        // in use together, as they would share bindings and position.
        Statement(SqliteStore& store, StatementId id)
            : m_store(store)
            , m_stmt(store.m_statements[id])
        {}
        // For the import statements, which live in an array of their own and are prepared on first
        // use.
        Statement(SqliteStore& store, sqlite3_stmt* stmt)
            : m_store(store)
            , m_stmt(stmt)
        {}
        // Without the reset, a query left before its last row would keep its read snapshot open
        // and hold up the checkpoints. The bindings are cleared because they point into the
        // caller's memory, while the statement outlives the call.
        ~Statement()
        {
            sqlite3_reset(m_stmt);
            sqlite3_clear_bindings(m_stmt);
        }
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;

        // SQLITE_STATIC means SQLite keeps the pointer and makes no copy, so the text must live
        // until the statement is finished or reset; a temporary would not. Parameters count from
        // 1, columns from 0.
        void bind(int i, std::string_view v)
        {
            // An empty view may have no data pointer, which SQLite would store as NULL.
            check(sqlite3_bind_text(m_stmt, i, v.data() != nullptr ? v.data() : "",
                                    static_cast<int>(v.size()), SQLITE_STATIC));
        }
        // Token hashes are stored as BLOB, and SQLite does not treat a text and a blob with the
        // same bytes as equal. A hash bound as text would match no row.
        void bindBlob(int i, std::string_view v)
        {
            check(
                sqlite3_bind_blob(m_stmt, i, v.data(), static_cast<int>(v.size()), SQLITE_STATIC));
        }
        // A plain int is ambiguous between this overload and the one for double, which is why
        // callers write std::int64_t{keep} or use a cast.
        void bind(int i, std::int64_t v) { check(sqlite3_bind_int64(m_stmt, i, v)); }
        void bind(int i, double v) { check(sqlite3_bind_double(m_stmt, i, v)); }

        // True with a row ready, false at the end. Anything else throws, including a lock still
        // held by others when the busy timeout has passed.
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
        // For statements run for their effect; any rows they return are passed over.
        void done()
        {
            while (step()) {
            }
        }
        // A null column reads as 0, so a caller that has to tell the two apart asks isNull()
        // first.
        std::int64_t integer(int col) { return sqlite3_column_int64(m_stmt, col); }
        bool isNull(int col) { return sqlite3_column_type(m_stmt, col) == SQLITE_NULL; }
        double real(int col) { return sqlite3_column_double(m_stmt, col); }
        // The view points into SQLite's memory and ends with the next step or the reset, so
        // results that outlive the statement need a copy. Null gives an empty view.
        std::string_view text(int col)
        {
            // Fetched before the length below, so that sqlite3_column_bytes gives the size of this
            // UTF-8 text.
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

    // Rolls back on scope exit unless commit() has succeeded, so an early return or an exception
    // undoes everything. Declare it after the write lock and before the statements: destruction
    // runs backwards, and the statements are then reset first and the lock released last.
    class Transaction
    {
    public:
        // BEGIN IMMEDIATE takes SQLite's write lock at once. A transaction that starts by reading
        // and writes later could fail at that point if another process had written meanwhile.
        // listPayments() passes a plain BEGIN because it just reads.
        explicit Transaction(SqliteStore& store, const char* begin = "BEGIN IMMEDIATE")
            : m_store(store)
        {
            m_store.exec(begin);
        }
        ~Transaction()
        {
            if (!m_done) {
                // The result is ignored: a destructor should not throw, and SQLite may have ended
                // the transaction itself after a serious error.
                sqlite3_exec(m_store.m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            }
        }
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        void commit()
        {
            m_store.exec("COMMIT");
            // Set after COMMIT has worked; if exec() throws, the destructor still rolls back.
            m_done = true;
        }

    private:
        SqliteStore& m_store;
        bool m_done = false;
    };

    // Uses the connection's latest error text, so call it right after the failing call, before
    // another one replaces the message.
    [[noreturn]] void fail(const char* what)
    {
        throw StoreError(std::string("sqlite ") + what + ": " + sqlite3_errmsg(m_db));
    }

    // One mutex serves all connections of the file, and it is not recursive. A method that holds
    // it must not call another that takes it, which is why the import uses insertProperty() and
    // not addProperty().
    std::unique_lock<std::mutex> writeLock() { return std::unique_lock(*m_writeLock); }

    // Fills eight parameters in a row, `first` to `first` + 7: from 3 it takes 3 to 10, from 4 it
    // takes 4 to 11. The queries using it must number these fields in this order.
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

    // A lessee with what recording a payment against it needs besides.
    struct LedgerLessee
    {
        Lessee lessee;
        std::string propertyName;
        std::string propertyAddress;
        std::string currency;
    };

    // Goes through the property to its owner, so a lessee of another user gives an empty result.
    // The columns are read by position and must match kLedgerLessee.
    std::optional<LedgerLessee> readLedgerLessee(std::int64_t userId, std::int64_t lesseeId)
    {
        Statement s(*this, kLedgerLessee);
        s.bind(1, lesseeId);
        s.bind(2, userId);
        if (!s.step()) {
            return std::nullopt;
        }
        LedgerLessee out;
        Lessee& l = out.lessee;
        l.id = s.integer(0);
        l.propertyId = s.integer(1);
        l.name = s.text(2);
        l.occupation = s.text(3);
        l.phone = s.text(4);
        l.email = s.text(5);
        l.unitInfo = s.text(6);
        l.note = s.text(7);
        l.rentDueDate = s.text(8);
        l.renewalDate = s.text(9);
        l.createdAt = s.text(10);
        l.creditMinor = s.integer(11);
        l.anchorDay = static_cast<unsigned>(s.integer(12));
        l.lastPaidOn = s.text(13);
        l.renewalPeriod = s.text(14);
        l.renewalAmount = s.real(15);
        out.propertyName = s.text(16);
        out.propertyAddress = s.text(17);
        out.currency = s.text(18);
        return out;
    }

    // Positions follow PAYMENT_COLUMNS. The text is still SQLite's and lasts until the next step
    // or the reset.
    static PaymentView readPayment(Statement& s)
    {
        return PaymentView{
            s.integer(0),  s.integer(1),  s.integer(2),       s.integer(3), s.text(4),  s.text(5),
            s.text(6),     s.text(7),     s.text(8),          s.text(9),    s.text(10), s.text(11),
            s.integer(12), s.integer(13), s.integer(14) != 0, s.text(15),   s.text(16), s.text(17),
            s.text(18),    s.text(19),    s.text(20)};
    }

    // The table allows one payment per user and request id, so there is at most one row. Another
    // user may use the same request id without a clash.
    std::optional<Payment> paymentByRequest(std::int64_t userId, std::string_view requestId)
    {
        Statement s(*this, kPaymentByRequest);
        s.bind(1, userId);
        s.bind(2, requestId);
        if (!s.step()) {
            return std::nullopt;
        }
        return Payment::from(readPayment(s));
    }

    std::optional<Payment> paymentById(std::int64_t userId, std::int64_t id)
    {
        Statement s(*this, kPaymentById);
        s.bind(1, id);
        s.bind(2, userId);
        if (!s.step()) {
            return std::nullopt;
        }
        return Payment::from(readPayment(s));
    }

    // Has no user id to check; both callers have read the lessee or the payment under the user's
    // id first. It leaves the anchor day alone, unlike an edit of the date, and the triggers raise
    // the lessee's revision and the book version.
    void setLedger(std::int64_t lesseeId, std::string_view renewal, std::int64_t credit)
    {
        Statement s(*this, kSetLedger);
        s.bind(1, lesseeId);
        s.bind(2, renewal);
        s.bind(3, credit);
        s.done();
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

    // ---- Imports ----
public:
    // Works in one transaction: find or create the batch, then for each group settle its property,
    // plan its rows, check the limits and write, and finally store the counts. A return before the
    // commit rolls all of it back, including the batch row and properties created for earlier
    // groups, so nothing is ever imported in part.
    ImportResult importLessees(std::int64_t userId, const ImportRequest& request) override
    {
        using Outcome = ImportResult::Outcome;
        auto lock = writeLock();
        Transaction tx(*this);
        ImportResult result;
        {
            Statement s(*this, importStatement(kBatchByRequest));
            s.bind(1, userId);
            s.bind(2, request.requestId);
            if (s.step()) {
                // The same request id with the same digest returns the counts of the first run and
                // writes nothing; another digest means the id was used for other content. A batch
                // that has been undone is still found here, so repeating its request does not
                // import it again.
                result.outcome =
                    s.text(1) == request.digest ? Outcome::Repeated : Outcome::OtherContent;
                result.batchId = s.integer(0);
                result.imported = s.integer(2);
                result.updated = s.integer(3);
                result.skipped = s.integer(4);
                result.propertiesCreated = s.integer(5);
                return result;
            }
        }
        // The highest payment id of all users at this moment. undoImport() takes payments with a
        // higher id to be later than the batch.
        std::int64_t lastPayment = 0;
        {
            Statement s(*this, importStatement(kLastPaymentId));
            if (s.step()) {
                lastPayment = s.integer(0);
            }
        }
        {
            // Inserted before the work is done, because the rows noting its properties and lessees
            // refer to its id. The counts stand at zero until kSetBatchCounts fills them in.
            Statement s(*this, importStatement(kInsertBatch));
            s.bind(1, userId);
            s.bind(2, request.requestId);
            s.bind(3, request.digest);
            s.bind(4, lastPayment);
            s.bind(5, request.createdAt);
            s.done();
        }
        result.batchId = sqlite3_last_insert_rowid(m_db);

        // The user's properties by name, for the groups that name theirs.
        std::unordered_map<std::string, std::int64_t> byName;
        std::int64_t properties = 0;
        // When every group brings a property id the list is not needed and is not read. The count
        // in `properties` is then unused as well, since nothing is created.
        const bool named = std::any_of(request.groups.begin(), request.groups.end(),
                                       [](const ImportGroup& g) { return g.propertyId == 0; });
        if (named) {
            listProperties(userId, [&](const PropertyView& p) {
                ++properties;
                // emplace keeps the first entry for a key and the list is ordered by id, so of two
                // properties with the same key the older one is used.
                byName.emplace(importKey(p.propertyName), p.id);
            });
        }
        std::vector<PlannedRow> plan;
        std::vector<StoredLessee> existing;
        for (const ImportGroup& group : request.groups) {
            std::int64_t propertyId = group.propertyId;
            bool created = false;
            if (propertyId != 0) {
                // An id that is not the user's stops the whole import, not just this group.
                if (!findOwnedProperty(userId, propertyId)) {
                    result.outcome = Outcome::PropertyNotFound;
                    return result;
                }
            } else if (auto found = byName.find(importKey(group.property.propertyName));
                       found != byName.end()) {
                propertyId = found->second;
            } else {
                // Counts the properties already created by this import along with the stored ones.
                if (properties >= request.maxProperties) {
                    result.outcome = Outcome::TooManyProperties;
                    result.row = group.row;
                    return result;
                }
                propertyId = insertProperty(userId, group.property, request.createdAt);
                Statement s(*this, importStatement(kInsertBatchProperty));
                s.bind(1, result.batchId);
                s.bind(2, propertyId);
                s.done();
                // A later group with the same name then finds this property and does not create a
                // second.
                byName.emplace(importKey(group.property.propertyName), propertyId);
                ++properties;
                ++result.propertiesCreated;
                created = true;
            }
            // The vector is reused from group to group. A property created for this group has no
            // lessees to read, but a second group naming it comes here with `created` false and
            // sees those the first group added.
            existing.clear();
            if (!created) {
                readStoredLessees(propertyId, existing);
            }
            std::vector<ExistingLessee> keys;
            keys.reserve(existing.size());
            for (const StoredLessee& l : existing) {
                keys.push_back({l.id, l.name, l.phone, l.unitInfo});
            }
            // The plan is used by position below: plan[i] says what happens to group.lessees[i].
            // On a refusal planImport() has been given `result` to describe it, and the return
            // undoes the groups before.
            if (!planImport(keys, group.lessees, request.update, plan, result)) {
                return result;
            }
            // With a limit of 100 and 98 lessees stored there is room for 2: the first two
            // additions pass and the third is refused with its row. Updates and skipped rows use
            // none, as the counter is touched for additions alone. The whole group is checked
            // before any of it is written.
            auto room = request.maxLessees - static_cast<std::int64_t>(existing.size());
            for (std::size_t i = 0; i < plan.size(); ++i) {
                if (plan[i].kind == PlannedRow::Kind::Add && room-- <= 0) {
                    result.outcome = Outcome::TooManyLessees;
                    result.row = group.lessees[i].row;
                    return result;
                }
            }
            // The pointers lead into `existing`, which must not be changed until the rows below
            // are written.
            std::unordered_map<std::int64_t, const StoredLessee*> byId;
            for (const StoredLessee& l : existing) {
                byId.emplace(l.id, &l);
            }
            for (std::size_t i = 0; i < plan.size(); ++i) {
                const LesseeFields& f = group.lessees[i].fields;
                switch (plan[i].kind) {
                case PlannedRow::Kind::Skip:
                    ++result.skipped;
                    break;
                case PlannedRow::Kind::Add: {
                    Statement s(*this, importStatement(kImportLessee));
                    s.bind(1, propertyId);
                    s.bind(2, userId);
                    bindLessee(s, 3, f);
                    s.bind(11, request.createdAt);
                    // Bound straight after the fields, since this insert has no limit parameter:
                    // it was checked for the group above.
                    s.bind(12, static_cast<std::int64_t>(anchorDayOfText(f.renewalDate)));
                    s.done();
                    // The revision is 0, the column's default. The insert names the owner, so the
                    // trigger that would update the row, and thereby raise the revision to 1, does
                    // not fire.
                    recordBatchLessee(result.batchId, sqlite3_last_insert_rowid(m_db), 0, nullptr);
                    ++result.imported;
                    break;
                }
                case PlannedRow::Kind::Update: {
                    // The values as read before this group was written; they are stored with the
                    // batch so that an undo can put them back.
                    const StoredLessee& before = *byId.at(plan[i].lesseeId);
                    Statement s(*this, importStatement(kImportUpdate));
                    s.bind(1, before.id);
                    bindLessee(s, 2, f);
                    s.bind(10, static_cast<std::int64_t>(anchorDayOfText(f.renewalDate)));
                    s.done();
                    // The trigger adds one; nothing else writes meanwhile (the write lock).
                    recordBatchLessee(result.batchId, before.id, before.revision + 1, &before);
                    ++result.updated;
                    break;
                }
                }
            }
        }
        {
            Statement s(*this, importStatement(kSetBatchCounts));
            s.bind(1, result.batchId);
            s.bind(2, result.imported);
            s.bind(3, result.updated);
            s.bind(4, result.skipped);
            s.bind(5, result.propertiesCreated);
            s.done();
        }
        // Everything above becomes visible together, and the result describes stored rows from
        // here on.
        tx.commit();
        return result;
    }

    // Undoes a batch whole or refuses and names one lessee that stands in the way. The three
    // checks come first: changed lessees, lessees others added to the batch's properties, payments
    // on those properties. Only then is anything written.
    UndoResult undoImport(std::int64_t userId, std::int64_t batchId,
                          std::string_view undoneAt) override
    {
        using Outcome = UndoResult::Outcome;
        auto lock = writeLock();
        Transaction tx(*this);
        UndoResult result;
        std::int64_t lastPayment = 0;
        {
            Statement s(*this, importStatement(kBatchById));
            s.bind(1, batchId);
            s.bind(2, userId);
            if (!s.step()) {
                // Returns the outcome a new UndoResult starts with, for an unknown batch and for
                // another user's alike.
                return result;
            }
            if (!s.isNull(1)) {
                result.outcome = Outcome::AlreadyUndone;
                return result;
            }
            lastPayment = s.integer(0);
        }
        {
            // Finds the first lessee whose revision is no longer the one the batch left, and
            // reports it as paid if it has a payment newer than the batch, otherwise as changed. A
            // lessee deleted since drops out of the join and does not prevent the undo.
            Statement s(*this, importStatement(kBatchChanged));
            s.bind(1, batchId);
            s.bind(2, lastPayment);
            if (s.step()) {
                result.outcome = s.integer(2) != 0 ? Outcome::Paid : Outcome::Changed;
                result.lesseeId = s.integer(0);
                result.lesseeName = s.text(1);
                return result;
            }
        }
        {
            // A property the batch created is about to be deleted, and its lessees would go with
            // it. One that the batch did not add therefore stops the undo.
            Statement s(*this, importStatement(kBatchForeignLessee));
            s.bind(1, batchId);
            if (s.step()) {
                result.outcome = Outcome::Added;
                result.lesseeId = s.integer(0);
                result.lesseeName = s.text(1);
                return result;
            }
        }
        {
            // Covers payments the first check cannot see because their lessee has been deleted.
            // Deleting the property would delete them too.
            Statement s(*this, importStatement(kBatchPropertyPayment));
            s.bind(1, batchId);
            if (s.step()) {
                result.outcome = Outcome::Paid;
                result.lesseeId = s.integer(0);
                result.lesseeName = s.text(1);
                return result;
            }
        }
        // Runs one of the writing statements and returns the rows it changed itself; rows changed
        // by triggers or removed by cascades are not in that number.
        const auto run = [&](ImportStatementId id, bool withUser) {
            Statement s(*this, importStatement(id));
            s.bind(1, batchId);
            if (withUser) {
                s.bind(2, userId);
            }
            s.done();
            return static_cast<std::int64_t>(sqlite3_changes(m_db));
        };
        // Restores the fields an import overwrites. The credit needs no restoring, because a
        // change to it would have raised the revision and stopped the undo above.
        result.restored = run(kRestoreUpdated, false);
        // Before the properties, so that lessees on properties the batch created are counted in
        // `removed`. A cascade would delete them without counting them.
        result.removed = run(kDeleteAdded, false);
        result.propertiesRemoved = run(kDeleteCreatedProperties, true);
        {
            // The batch row stays, marked with the time: a second undo gives AlreadyUndone, and
            // the request id remains taken.
            Statement s(*this, importStatement(kMarkUndone));
            s.bind(1, batchId);
            s.bind(2, undoneAt);
            s.done();
        }
        tx.commit();
        result.outcome = Outcome::Undone;
        return result;
    }

private:
    // Indexes kImportSql and the statement cache, under the same rule as StatementId: the order
    // here is the order of the texts.
    enum ImportStatementId {
        kBatchByRequest,
        kLastPaymentId,
        kInsertBatch,
        kInsertBatchProperty,
        kInsertProperty,
        kStoredLessees,
        kImportLessee,
        kImportUpdate,
        kInsertBatchLessee,
        kSetBatchCounts,
        kBatchById,
        kBatchChanged,
        kBatchForeignLessee,
        kBatchPropertyPayment,
        kRestoreUpdated,
        kDeleteAdded,
        kDeleteCreatedProperties,
        kMarkUndone,
        kImportStatementCount
    };

    // Kept apart from kSql, so that prepareAll() does not prepare these for connections that never
    // import. They bind by number, and the columns they select are read by position.
    static constexpr std::array<const char*, kImportStatementCount> kImportSql = {
        "SELECT id, digest, imported, updated, skipped, properties_created FROM import_batches "
        "WHERE user_id = ?1 AND request_id = ?2",
        "SELECT coalesce(max(id), 0) FROM payments",
        "INSERT INTO import_batches(user_id, request_id, digest, last_payment_id, created_at) "
        "VALUES(?1, ?2, ?3, ?4, ?5)",
        "INSERT INTO import_properties(batch_id, property_id) VALUES(?1, ?2)",
        // The limit was counted once for the whole import, under the write lock.
        "INSERT INTO properties(user_id, property_type, property_name, renewal_period, "
        "renewal_amount, address, created_at) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)",
        "SELECT id, name, occupation, phone, email, unit_info, note, rent_due_date, renewal_date, "
        "anchor_day, revision FROM lessees WHERE property_id = ?1 ORDER BY id",
        "INSERT INTO lessees(property_id, user_id, name, occupation, phone, email, unit_info, "
        "note, rent_due_date, renewal_date, created_at, anchor_day) "
        "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
        // As update_lessee: a renewal date set anew sets the anchor day too.
        "UPDATE lessees SET name = ?2, occupation = ?3, phone = ?4, email = ?5, unit_info = ?6, "
        "note = ?7, rent_due_date = ?8, renewal_date = ?9, "
        "anchor_day = CASE WHEN renewal_date = ?9 THEN anchor_day ELSE ?10 END WHERE id = ?1",
        "INSERT INTO import_lessees(batch_id, lessee_id, revision, updated, name, occupation, "
        "phone, email, unit_info, note, rent_due_date, renewal_date, anchor_day) "
        "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)",
        "UPDATE import_batches SET imported = ?2, updated = ?3, skipped = ?4, "
        "properties_created = ?5 WHERE id = ?1",
        "SELECT last_payment_id, undone_at FROM import_batches WHERE id = ?1 AND user_id = ?2",
        // The first lessee of the batch whose row changed since, and whether it was paid since.
        "SELECT l.id, l.name, EXISTS (SELECT 1 FROM payments y WHERE y.lessee_id = l.id AND "
        "y.id > ?2) FROM import_lessees b JOIN lessees l ON l.id = b.lessee_id "
        "WHERE b.batch_id = ?1 AND l.revision <> b.revision ORDER BY b.lessee_id LIMIT 1",
        "SELECT l.id, l.name FROM import_properties ip JOIN lessees l ON "
        "l.property_id = ip.property_id WHERE ip.batch_id = ?1 AND NOT EXISTS (SELECT 1 FROM "
        "import_lessees b WHERE b.batch_id = ?1 AND b.lessee_id = l.id) ORDER BY l.id LIMIT 1",
        // Payments go with their property: any on a property the batch created (its lessee may
        // be deleted since) keeps the batch.
        "SELECT y.lessee_id, y.lessee_name FROM import_properties ip JOIN payments y ON "
        "y.property_id = ip.property_id WHERE ip.batch_id = ?1 ORDER BY y.id LIMIT 1",
        "UPDATE lessees SET name = b.name, occupation = b.occupation, phone = b.phone, "
        "email = b.email, unit_info = b.unit_info, note = b.note, "
        "rent_due_date = b.rent_due_date, renewal_date = b.renewal_date, "
        "anchor_day = b.anchor_day FROM import_lessees b "
        "WHERE b.batch_id = ?1 AND b.updated = 1 AND lessees.id = b.lessee_id",
        "DELETE FROM lessees WHERE id IN "
        "(SELECT lessee_id FROM import_lessees WHERE batch_id = ?1 AND updated = 0)",
        "DELETE FROM properties WHERE user_id = ?2 AND id IN "
        "(SELECT property_id FROM import_properties WHERE batch_id = ?1)",
        "UPDATE import_batches SET undone_at = ?2 WHERE id = ?1",
    };

    // Prepared on first use and kept with the connection (sqlite3_close_v2 waits for them).
    struct ImportStatements
    {
        std::array<sqlite3_stmt*, kImportStatementCount> statements{};
        ~ImportStatements()
        {
            // Runs when the members are destroyed, after the destructor of the store has asked for
            // the connection to be closed. Statements that were not used are null.
            for (auto* stmt : statements) {
                sqlite3_finalize(stmt);
            }
        }
    };

    // Prepares the statement at its first use and returns the cached one afterwards. The reference
    // writes straight into the cache.
    sqlite3_stmt* importStatement(ImportStatementId id)
    {
        auto& stmt = m_importStatements.statements[id];
        if (stmt == nullptr &&
            sqlite3_prepare_v3(m_db, kImportSql[id], -1, SQLITE_PREPARE_PERSISTENT, &stmt,
                               nullptr) != SQLITE_OK) {
            fail("prepare");
        }
        return stmt;
    }

    // A lessee as an import finds it, owning its text.
    struct StoredLessee
    {
        std::int64_t id = 0;
        std::string name, occupation, phone, email, unitInfo, note, rentDueDate, renewalDate;
        // Stored with the batch so that an undo can put it back together with the renewal date.
        std::int64_t anchorDay = 0;
        // The value before the update. The batch records this plus one, which is what the trigger
        // makes of it.
        std::int64_t revision = 0;
    };

    // Appends to `out`, so the caller clears it first, and does not check the owner, which
    // importLessees() has done. The text is copied because the rows are needed after the statement
    // has finished.
    void readStoredLessees(std::int64_t propertyId, std::vector<StoredLessee>& out)
    {
        Statement s(*this, importStatement(kStoredLessees));
        s.bind(1, propertyId);
        while (s.step()) {
            out.push_back({s.integer(0), std::string(s.text(1)), std::string(s.text(2)),
                           std::string(s.text(3)), std::string(s.text(4)), std::string(s.text(5)),
                           std::string(s.text(6)), std::string(s.text(7)), std::string(s.text(8)),
                           s.integer(9), s.integer(10)});
        }
    }

    // Checks no limit and takes no lock: importLessees() holds the write lock and counts the
    // properties itself.
    std::int64_t insertProperty(std::int64_t userId, const PropertyFields& p,
                                std::string_view createdAt)
    {
        Statement s(*this, importStatement(kInsertProperty));
        s.bind(1, userId);
        s.bind(2, p.propertyType);
        s.bind(3, p.propertyName);
        s.bind(4, p.renewalPeriod);
        s.bind(5, p.renewalAmount);
        s.bind(6, p.address);
        s.bind(7, createdAt);
        s.done();
        return sqlite3_last_insert_rowid(m_db);
    }

    // Notes one lessee of the batch. `before` decides its kind: null marks it as added, to be
    // deleted by an undo, and a row marks it as updated, with the values to put back.
    void recordBatchLessee(std::int64_t batchId, std::int64_t lesseeId, std::int64_t revision,
                           const StoredLessee* before)
    {
        Statement s(*this, importStatement(kInsertBatchLessee));
        s.bind(1, batchId);
        s.bind(2, lesseeId);
        s.bind(3, revision);
        s.bind(4, std::int64_t{before != nullptr ? 1 : 0});
        if (before != nullptr) {
            s.bind(5, before->name);
            s.bind(6, before->occupation);
            s.bind(7, before->phone);
            s.bind(8, before->email);
            s.bind(9, before->unitInfo);
            s.bind(10, before->note);
            s.bind(11, before->rentDueDate);
            s.bind(12, before->renewalDate);
            s.bind(13, before->anchorDay);
        } else {
            // An unbound parameter would be stored as NULL, which these columns do not allow.
            // bind() turns an empty view into an empty text.
            for (int i = 5; i <= 12; ++i) {
                s.bind(i, std::string_view{});
            }
            s.bind(13, std::int64_t{0});
        }
        s.done();
    }

    ImportStatements m_importStatements;
    // ---- end of imports ----

private:
    // Returns -1 when the version cannot be read, as in a new file without the table. It is
    // prepared afresh on each call and not kept with the others, since during a migration the
    // table may not exist yet.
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
    std::shared_ptr<Checkpointer> m_checkpointer; // outlives m_db, which calls it
    std::shared_ptr<PaymentGroups> m_groups;      // none for the group writer's own connection
    std::array<sqlite3_stmt*, kStatementCount> m_statements{};
};

namespace {

std::unique_ptr<Store> openSqliteStore(const std::string& path,
                                       std::shared_ptr<std::mutex> writeLock,
                                       std::shared_ptr<Checkpointer> checkpointer, bool migrate,
                                       std::shared_ptr<PaymentGroups> groups)
{
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                                       SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE,
                                   nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually returns a handle even when opening fails, and its message says more than
        // the code alone. The text is copied before the handle is closed.
        std::string message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        throw StoreError("cannot open database " + path + ": " + message);
    }
    // The store owns the handle from here on, so an exception below closes it.
    auto store = std::make_unique<SqliteStore>(db, std::move(writeLock), std::move(checkpointer),
                                               std::move(groups));
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    sqlite3_extended_result_codes(db, 1);
    try {
        // FULL: a write the client saw acknowledged survives a crash of the machine, not only
        // of the process.
        // A page cache of up to 32 MiB (SQLite's default is 2 MiB): the portfolio's reads go
        // through a few MiB of index pages each time, which would otherwise be copied in from
        // the operating system's cache on every request.
        store->exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; "
                    "PRAGMA foreign_keys = ON; PRAGMA trusted_schema = OFF; "
                    "PRAGMA cache_size = -32768;");
        if (migrate) {
            store->migrate();
        }
        store->prepareAll();
    } catch (const StoreError& e) {
        // Adds the path to the message. The store is destroyed while the exception leaves, which
        // closes the connection.
        throw StoreError("cannot open database " + path + ": " + e.what());
    }
    return store;
}

// What the connections of one file share. The group writer lives only while a connection
// does: the server closes its connections before the threads that the writer's callers answer
// on, so no answer comes after those are gone.
struct SharedFile
{
    explicit SharedFile(std::string p)
        : path(std::move(p))
    {}

    const std::string path;
    const std::shared_ptr<std::mutex> writeLock = std::make_shared<std::mutex>();
    // Initialised from path and writeLock, so it has to be declared after them.
    const std::shared_ptr<Checkpointer> checkpointer =
        std::make_shared<Checkpointer>(path, writeLock);
    // Guards `groups`, so that two connections opened at the same moment share one group writer
    // and do not create two.
    std::mutex mutex;
    // A weak reference: the connections own the group writer, and the last one to close destroys
    // it, which writes what is still waiting.
    std::weak_ptr<PaymentGroups> groups;

    std::unique_ptr<Store> open(bool migrate)
    {
        std::shared_ptr<PaymentGroups> live;
        // The migrating connection is closed again right away and records no payments, so it gets
        // no group writer.
        if (!migrate) {
            std::lock_guard lock(mutex);
            // Empty for the first connection and again after the last one has closed; a new writer
            // is then made for the connections to come.
            live = groups.lock();
            if (!live) {
                live = std::make_shared<PaymentGroups>(path, writeLock, checkpointer);
                groups = live;
            }
        }
        return openSqliteStore(path, writeLock, checkpointer, migrate, std::move(live));
    }
};

} // namespace

StoreFactory openSqliteStores(const std::string& path)
{
    // SQLite counts every allocation in one process-wide total under one mutex by default; with
    // a connection per thread that mutex was the busiest lock of a loaded server (a lock and an
    // unlock per value a row hands out). Nothing here reads the totals. It can be set only
    // before SQLite starts; a process that used SQLite before keeps the default.
    static std::once_flag configured;
    // Once per process, however many files are opened.
    std::call_once(configured, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
    auto shared = std::make_shared<SharedFile>(path);
    // Opens the file, migrates it and closes that connection at once. A file that cannot be opened
    // or migrated therefore throws here and not later in the factory, and the connections made by
    // the factory can skip the migration.
    shared->open(true);
    // Each call opens a connection of its own. The factory shares ownership of the SharedFile, so
    // the write lock and the checkpointer stay the same for all of them.
    return [shared] { return shared->open(false); };
}

} // namespace domivo::server
