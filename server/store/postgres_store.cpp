/*
 * Keeps users, sessions, attempt counts, properties, lessees, payments and imports in PostgreSQL
 * over one non-blocking libpq connection. A method fills Params in the order of a named
 * statement's $1, $2 and so on, and hands them to run(), which reconnects and prepares the
 * statements again when needed; the rows are then read from a Result by column index. Work that
 * must happen as a whole runs inside a Transaction, which rolls back unless it is committed.
 * Errors surface as StoreError, and a connection that is lost or silent past its limit is dropped,
 * to be replaced by the next run() or Transaction. Since the connection and its state are shared
 * without a lock, one store serves one thread at a time.
 */
#include "store/postgres_store.h"

#include "ledger/ledger.h"
#include "store/postgres_params.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <libpq-fe.h>
#include <map>
#include <poll.h>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace domivo::server {
namespace {

// The schema, step by step, applied by migrate() inside one transaction. The position of a step is
// its number, so new steps go at the end and a step that databases have already run stays as it
// is. A step may hold several statements because exec() sends it as a plain query without
// parameters.
constexpr std::array kMigrations = {
    R"sql(
CREATE TABLE users (
    id            bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    email         text NOT NULL,
    email_norm    text NOT NULL UNIQUE,
    name          text NOT NULL,
    currency      text NOT NULL DEFAULT 'USD' CHECK (currency IN ('USD', 'NGN')),
    password_hash text NOT NULL,
    created_at    timestamp(0) NOT NULL
);
CREATE TABLE tokens (
    hash                bytea PRIMARY KEY,
    user_id             bigint NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    created_at          bigint NOT NULL,
    expires_at          bigint NOT NULL,
    absolute_expires_at bigint NOT NULL
);
CREATE INDEX tokens_user ON tokens(user_id, created_at);
CREATE INDEX tokens_expiry ON tokens(expires_at);
CREATE TABLE login_failures (
    email_norm   text PRIMARY KEY,
    failures     integer NOT NULL,
    window_start bigint NOT NULL
);
CREATE TABLE properties (
    id             bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    user_id        bigint NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    property_type  text NOT NULL,
    property_name  text NOT NULL,
    renewal_period text NOT NULL,
    renewal_amount double precision NOT NULL,
    address        text NOT NULL,
    created_at     timestamp(0) NOT NULL
);
CREATE INDEX properties_user ON properties(user_id, id);
CREATE TABLE lessees (
    id            bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    property_id   bigint NOT NULL REFERENCES properties(id) ON DELETE CASCADE,
    name          text NOT NULL,
    occupation    text NOT NULL,
    phone         text NOT NULL,
    email         text NOT NULL,
    unit_info     text NOT NULL,
    note          text NOT NULL,
    rent_due_date date NOT NULL,
    renewal_date  date NOT NULL,
    created_at    timestamp(0) NOT NULL
);
CREATE INDEX lessees_property ON lessees(property_id, id);
)sql",
    // Accounts created per client address, for the sign-up limit.
    R"sql(
CREATE TABLE signup_counts (
    address      text PRIMARY KEY,
    accounts     integer NOT NULL,
    window_start bigint NOT NULL
);
)sql",
    // The rent ledger. A lessee's anchor day starts as the day of the renewal date it has now.
    // Payments keep copies of the names they were made under and outlive their lessee (no
    // foreign key on lessee_id; ids are never reused), but go with their property.
    R"sql(
ALTER TABLE lessees ADD COLUMN credit_minor bigint NOT NULL DEFAULT 0,
                    ADD COLUMN anchor_day smallint NOT NULL DEFAULT 1;
UPDATE lessees SET anchor_day = extract(day FROM renewal_date);
-- The lists read these from the indexes alone: who is due by a day and with what credit, a
-- lessee's latest day paid, a property's takings in a month.
CREATE INDEX lessees_due ON lessees(property_id, renewal_date, credit_minor, anchor_day);
CREATE TABLE receipt_counters (
    user_id     bigint PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
    last_number bigint NOT NULL
);
CREATE TABLE payments (
    id               bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    user_id          bigint NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    property_id      bigint NOT NULL REFERENCES properties(id) ON DELETE CASCADE,
    lessee_id        bigint NOT NULL,
    request_id       text NOT NULL,
    receipt_sequence bigint NOT NULL,
    receipt_number   text NOT NULL,
    amount_minor     bigint NOT NULL CHECK (amount_minor > 0),
    currency         text NOT NULL,
    paid_on          date NOT NULL,
    method           text NOT NULL,
    reference        text NOT NULL,
    note             text NOT NULL,
    renewal_before   date NOT NULL,
    renewal_after    date NOT NULL,
    credit_before    bigint NOT NULL,
    credit_after     bigint NOT NULL,
    voided           boolean NOT NULL DEFAULT false,
    void_reason      text NOT NULL DEFAULT '',
    voided_at        timestamp(0),
    lessee_name      text NOT NULL,
    unit_info        text NOT NULL,
    property_name    text NOT NULL,
    property_address text NOT NULL,
    created_at       timestamp(0) NOT NULL,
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
ALTER TABLE lessees ADD COLUMN user_id bigint;
UPDATE lessees l SET user_id = p.user_id FROM properties p WHERE p.id = l.property_id;
ALTER TABLE lessees ALTER COLUMN user_id SET NOT NULL;
-- A row written without its owner (a statement that does not know the column) gets it here
-- rather than being refused.
CREATE FUNCTION lessees_owner_from_property() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF NEW.user_id IS NULL THEN
        SELECT p.user_id INTO NEW.user_id FROM properties p WHERE p.id = NEW.property_id;
    END IF;
    RETURN NEW;
END
$$;
CREATE TRIGGER lessees_owner_from_property BEFORE INSERT ON lessees
    FOR EACH ROW EXECUTE FUNCTION lessees_owner_from_property();
CREATE INDEX lessees_owner ON lessees(user_id, renewal_date)
    INCLUDE (credit_minor, anchor_day, property_id);
CREATE INDEX payments_owner ON payments(user_id, paid_on) INCLUDE (voided, amount_minor);
)sql",
    // Imports: see the SQLite store's migration of the same number. The revision is set by a
    // trigger, so every statement that changes a lessee row counts, whoever wrote it.
    R"sql(
ALTER TABLE lessees ADD COLUMN revision bigint NOT NULL DEFAULT 0;
CREATE FUNCTION lessees_revision() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    NEW.revision := OLD.revision + 1;
    RETURN NEW;
END
$$;
CREATE TRIGGER lessees_revision BEFORE UPDATE ON lessees
    FOR EACH ROW EXECUTE FUNCTION lessees_revision();
CREATE TABLE import_batches (
    id                 bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    user_id            bigint NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    request_id         text NOT NULL,
    digest             text NOT NULL,
    imported           bigint NOT NULL DEFAULT 0,
    updated            bigint NOT NULL DEFAULT 0,
    skipped            bigint NOT NULL DEFAULT 0,
    properties_created bigint NOT NULL DEFAULT 0,
    last_payment_id    bigint NOT NULL,
    created_at         timestamp(0) NOT NULL,
    undone_at          timestamp(0),
    UNIQUE (user_id, request_id)
);
CREATE TABLE import_lessees (
    batch_id      bigint NOT NULL REFERENCES import_batches(id) ON DELETE CASCADE,
    lessee_id     bigint NOT NULL,
    revision      bigint NOT NULL,
    updated       smallint NOT NULL,
    name          text NOT NULL DEFAULT '',
    occupation    text NOT NULL DEFAULT '',
    phone         text NOT NULL DEFAULT '',
    email         text NOT NULL DEFAULT '',
    unit_info     text NOT NULL DEFAULT '',
    note          text NOT NULL DEFAULT '',
    rent_due_date text NOT NULL DEFAULT '',
    renewal_date  text NOT NULL DEFAULT '',
    anchor_day    smallint NOT NULL DEFAULT 0,
    PRIMARY KEY (batch_id, lessee_id)
);
CREATE TABLE import_properties (
    batch_id    bigint NOT NULL REFERENCES import_batches(id) ON DELETE CASCADE,
    property_id bigint NOT NULL,
    PRIMARY KEY (batch_id, property_id)
);
)sql",
    // A version of each user's book that every change to it moves on, inside the transaction
    // that makes the change, whichever statement that is. A reply kept for one version is served
    // only while the version is still the same (actions/reply_cache.h); the session lookup reads
    // it. Once per transaction is enough (its changes become visible together, with the new
    // version), so a bulk import moves it once rather than updating one row per imported row.
    R"sql(
CREATE TABLE book_versions (
    user_id  bigint PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
    version  bigint NOT NULL,
    moved_by bigint
);
INSERT INTO book_versions(user_id, version) SELECT id, 1 FROM users;
CREATE FUNCTION book_version_added() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    INSERT INTO book_versions(user_id, version) VALUES (NEW.id, 1);
    RETURN NULL;
END
$$;
CREATE TRIGGER users_added AFTER INSERT ON users
    FOR EACH ROW EXECUTE FUNCTION book_version_added();
CREATE FUNCTION book_version_move(owner bigint) RETURNS void LANGUAGE sql AS $$
    UPDATE book_versions SET version = version + 1, moved_by = txid_current()
    WHERE user_id = owner AND moved_by IS DISTINCT FROM txid_current();
$$;
CREATE FUNCTION book_changed() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF TG_TABLE_NAME = 'users' THEN
        PERFORM book_version_move(NEW.id);
    ELSIF TG_OP = 'INSERT' THEN
        PERFORM book_version_move(NEW.user_id);
    ELSIF TG_OP = 'DELETE' THEN
        PERFORM book_version_move(OLD.user_id);
    ELSE
        PERFORM book_version_move(NEW.user_id);
        IF OLD.user_id IS DISTINCT FROM NEW.user_id THEN
            PERFORM book_version_move(OLD.user_id);
        END IF;
    END IF;
    RETURN NULL;
END
$$;
CREATE TRIGGER users_changed AFTER UPDATE ON users
    FOR EACH ROW EXECUTE FUNCTION book_changed();
CREATE TRIGGER properties_changed AFTER INSERT OR UPDATE OR DELETE ON properties
    FOR EACH ROW EXECUTE FUNCTION book_changed();
CREATE TRIGGER lessees_changed AFTER INSERT OR UPDATE OR DELETE ON lessees
    FOR EACH ROW EXECUTE FUNCTION book_changed();
CREATE TRIGGER payments_changed AFTER INSERT OR UPDATE OR DELETE ON payments
    FOR EACH ROW EXECUTE FUNCTION book_changed();
)sql",
};

// Any fixed number works; it only has to be the same for every server sharing the database.
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(7305861002)";

// A to_char pattern that brings its own SQL quotes, because it is pasted into the statement text;
// the piece after it closes the parenthesis. It yields text such as 2024-05-01 09:30:00.
constexpr const char* kTs = "'YYYY-MM-DD HH24:MI:SS'";

// One statement to prepare. Its parameters and columns are known by position alone, so a change to
// their order here has to be made in the method that fills or reads them as well.
struct Sql
{
    // The name under which the statement is prepared on the server and by which run() calls it; it
    // has to be unique within the session.
    const char* name;
    // An owning string, since some texts are put together from pieces when the table is first
    // built.
    std::string text;
};

// The columns readPayment() reads by index, 0 (id) to 20 (property_address), so both change
// together. The statement has to call the payments table y. It is a macro so that it joins the
// string literals around it.
#define PAYMENT_COLUMNS                                                                            \
    "y.id, y.lessee_id, y.property_id, y.amount_minor, y.currency, "                               \
    "to_char(y.paid_on, 'YYYY-MM-DD'), y.method, y.reference, y.note, y.receipt_number, "          \
    "to_char(y.renewal_before, 'YYYY-MM-DD'), to_char(y.renewal_after, 'YYYY-MM-DD'), "            \
    "y.credit_before, y.credit_after, y.voided, y.void_reason, "                                   \
    "to_char(y.created_at, 'YYYY-MM-DD HH24:MI:SS'), y.lessee_name, y.unit_info, "                 \
    "y.property_name, y.property_address"

// The lessee's latest day paid, for a row of lessees l.
#define LAST_PAID_ON                                                                               \
    "(SELECT to_char(y.paid_on, 'YYYY-MM-DD') FROM payments y WHERE y.lessee_id = l.id AND "       \
    "NOT y.voided ORDER BY y.paid_on DESC LIMIT 1)"

// Built on the first call and shared by all stores from then on. prepareAll() sends the whole
// table for each new connection, so a statement whose text the server refuses makes that fail, not
// just the method that uses it.
const auto& statements()
{
    // Sized by its initialiser: two branches adding a statement each no longer clash on a count.
    static const auto sql = std::to_array<Sql>({
        {"create_user",
         "INSERT INTO users(email, email_norm, name, password_hash, created_at) "
         "VALUES($1,$2,$3,$4,$5::timestamp) ON CONFLICT (email_norm) DO NOTHING RETURNING id"},
        {"user_by_email", std::string("SELECT id, email, email_norm, name, currency, "
                                      "password_hash, to_char(created_at, ") +
                              kTs + ") FROM users WHERE email_norm = $1"},
        {"user_by_id", std::string("SELECT id, email, email_norm, name, currency, "
                                   "password_hash, to_char(created_at, ") +
                           kTs + ") FROM users WHERE id = $1"},
        {"update_user", "UPDATE users SET name = $1, currency = $2 WHERE id = $3"},
        {"set_password_hash", "UPDATE users SET password_hash = $1 WHERE id = $2"},
        {"get_failures", "SELECT failures, window_start FROM login_failures WHERE email_norm = $1"},
        {"record_failure",
         "INSERT INTO login_failures AS f(email_norm, failures, window_start) VALUES($1, 1, $2) "
         "ON CONFLICT (email_norm) DO UPDATE SET "
         "failures = CASE WHEN f.window_start + $3 <= $2 THEN 1 ELSE f.failures + 1 END, "
         "window_start = CASE WHEN f.window_start + $3 <= $2 THEN $2 ELSE f.window_start END"},
        {"clear_failures", "DELETE FROM login_failures WHERE email_norm = $1"},
        {"insert_token", "INSERT INTO tokens(hash, user_id, created_at, expires_at, "
                         "absolute_expires_at) VALUES($1,$2,$3,$4,$5)"},
        {"find_token", "SELECT t.user_id, u.email_norm, u.email, t.expires_at, "
                       "t.absolute_expires_at, v.version "
                       "FROM tokens t JOIN users u ON u.id = t.user_id "
                       "LEFT JOIN book_versions v ON v.user_id = t.user_id WHERE t.hash = $1"},
        {"touch_token", "UPDATE tokens SET expires_at = $1 WHERE hash = $2"},
        {"delete_token", "DELETE FROM tokens WHERE hash = $1"},
        {"purge_expired", "DELETE FROM tokens WHERE expires_at <= $1 OR absolute_expires_at <= $1"},
        {"trim_tokens",
         "DELETE FROM tokens WHERE user_id = $1 AND hash NOT IN (SELECT hash FROM tokens WHERE "
         "user_id = $1 ORDER BY created_at DESC, hash DESC LIMIT $2)"},
        {"purge_failures", "DELETE FROM login_failures WHERE window_start + $2 <= $1"},
        {"get_signups", "SELECT accounts, window_start FROM signup_counts WHERE address = $1"},
        {"record_signup",
         "INSERT INTO signup_counts AS s(address, accounts, window_start) VALUES($1, 1, $2) "
         "ON CONFLICT (address) DO UPDATE SET "
         "accounts = CASE WHEN s.window_start + $3 <= $2 THEN 1 ELSE s.accounts + 1 END, "
         "window_start = CASE WHEN s.window_start + $3 <= $2 THEN $2 ELSE s.window_start END"},
        {"purge_signups", "DELETE FROM signup_counts WHERE window_start + $2 <= $1"},
        // The limits are counted in the inserting statement. Under concurrent inserts for one
        // account each statement counts from its own snapshot, so a burst of parallel requests
        // can pass a limit by at most their number: the limits guard resources, not accounts.
        {"add_property", "INSERT INTO properties(user_id, property_type, property_name, "
                         "renewal_period, renewal_amount, address, created_at) "
                         "SELECT $1::bigint, $2::text, $3::text, $4::text, $5::double precision, "
                         "$6::text, $7::timestamp WHERE "
                         "(SELECT count(*) FROM properties WHERE user_id = $1) < $8 RETURNING id"},
        {"list_properties",
         std::string("SELECT id, property_type, property_name, renewal_period, renewal_amount, "
                     "address, to_char(created_at, ") +
             kTs + ") FROM properties WHERE user_id = $1 ORDER BY id"},
        {"owned_property", "SELECT id FROM properties WHERE id = $1 AND user_id = $2"},
        {"add_lessee",
         "INSERT INTO lessees(property_id, name, occupation, phone, email, unit_info, note, "
         "rent_due_date, renewal_date, created_at, anchor_day, user_id) SELECT id, $3, $4, $5, "
         "$6, $7, $8, $9::date, $10::date, $11::timestamp, $13::smallint, user_id FROM properties "
         "WHERE id = $1 AND user_id = $2 AND "
         "(SELECT count(*) FROM lessees WHERE property_id = $1) < $12 RETURNING id"},
        // One statement, one snapshot: a row with null lessee columns means an owned property
        // without lessees; no row means the property is not the caller's.
        {"list_lessees",
         std::string("SELECT p.id, l.id, l.name, l.occupation, l.phone, l.email, l.unit_info, "
                     "l.note, to_char(l.rent_due_date, 'YYYY-MM-DD'), "
                     "to_char(l.renewal_date, 'YYYY-MM-DD'), to_char(l.created_at, ") +
             kTs +
             "), l.credit_minor, l.anchor_day, p.renewal_period, p.renewal_amount, " LAST_PAID_ON
             " FROM properties p LEFT JOIN lessees l ON l.property_id = p.id "
             "WHERE p.id = $1 AND p.user_id = $2 ORDER BY l.id"},
        // A renewal date set by hand sets the anchor day too; resending the date a payment left
        // (any edit of the other fields) keeps the anchor.
        {"update_lessee",
         "UPDATE lessees SET name = $4, occupation = $5, phone = $6, email = $7, unit_info = $8, "
         "note = $9, rent_due_date = $10::date, renewal_date = $11::date, "
         "anchor_day = CASE WHEN renewal_date = $11::date THEN anchor_day ELSE $12::smallint END "
         "WHERE id = $3 AND "
         "property_id = $2 AND property_id IN (SELECT id FROM properties WHERE user_id = $1)"},
        {"delete_lessee", "DELETE FROM lessees WHERE id = $2 AND property_id IN "
                          "(SELECT id FROM properties WHERE user_id = $1)"},
        // Lessees renewing by $4 are packed as "yyyy-MM-dd credit anchor" (see forEachDueLessee).
        // One pass over each property's lessees gives them and the counts; as a lateral
        // subquery it is an index probe per property whatever the planner thinks of the rest of
        // the table.
        {"list_properties_ledger",
         std::string("SELECT p.id, p.property_type, p.property_name, p.renewal_period, "
                     "p.renewal_amount, p.address, to_char(p.created_at, ") +
             kTs +
             "), (SELECT coalesce(sum(y.amount_minor), 0) FROM payments y WHERE "
             "y.property_id = p.id AND y.paid_on BETWEEN $2::date AND $3::date AND NOT y.voided), "
             "c.due, c.lessees, c.overdue, c.due_soon FROM properties p CROSS JOIN LATERAL "
             "(SELECT string_agg(to_char(l.renewal_date, 'YYYY-MM-DD') || ' ' || l.credit_minor "
             "|| ' ' || l.anchor_day, ',') FILTER (WHERE l.renewal_date <= $4::date) AS due, "
             "count(*) AS lessees, count(*) FILTER (WHERE l.renewal_date <= $5::date) AS overdue, "
             "count(*) FILTER (WHERE l.renewal_date > $5::date AND l.renewal_date <= $6::date) "
             "AS due_soon FROM lessees l WHERE l.property_id = p.id) c "
             "WHERE p.user_id = $1 ORDER BY p.id"},
        {"payment_by_request",
         "SELECT " PAYMENT_COLUMNS " FROM payments y WHERE y.user_id = $1 AND y.request_id = $2"},
        // Locks the lessee for the rest of the transaction: payments for one lessee, from any
        // server, are recorded one after another.
        {"ledger_lessee",
         std::string("SELECT l.id, l.property_id, l.name, l.occupation, l.phone, l.email, "
                     "l.unit_info, l.note, to_char(l.rent_due_date, 'YYYY-MM-DD'), "
                     "to_char(l.renewal_date, 'YYYY-MM-DD'), to_char(l.created_at, ") +
             kTs +
             "), l.credit_minor, l.anchor_day, " LAST_PAID_ON
             ", p.renewal_period, p.renewal_amount, p.property_name, p.address, u.currency "
             "FROM lessees l JOIN properties p ON p.id = l.property_id "
             "JOIN users u ON u.id = p.user_id WHERE l.id = $1 AND p.user_id = $2 "
             "FOR UPDATE OF l"},
        {"next_receipt", "INSERT INTO receipt_counters AS c(user_id, last_number) VALUES($1, 1) "
                         "ON CONFLICT (user_id) DO UPDATE SET last_number = c.last_number + 1 "
                         "RETURNING last_number"},
        {"insert_payment",
         "INSERT INTO payments(user_id, property_id, lessee_id, request_id, receipt_sequence, "
         "receipt_number, amount_minor, currency, paid_on, method, reference, note, "
         "renewal_before, renewal_after, credit_before, credit_after, lessee_name, unit_info, "
         "property_name, property_address, created_at) VALUES($1, $2, $3, $4, $5, $6, $7, $8, "
         "$9::date, $10, $11, $12, $13::date, $14::date, $15, $16, $17, $18, $19, $20, "
         "$21::timestamp) RETURNING id"},
        {"set_ledger",
         "UPDATE lessees SET renewal_date = $2::date, credit_minor = $3 WHERE id = $1"},
        {"payment_by_id",
         "SELECT " PAYMENT_COLUMNS " FROM payments y WHERE y.id = $1 AND y.user_id = $2"},
        {"latest_payment",
         "SELECT id FROM payments WHERE lessee_id = $1 AND user_id = $2 AND NOT voided "
         "ORDER BY id DESC LIMIT 1"},
        {"mark_void",
         "UPDATE payments SET voided = true, void_reason = $3, voided_at = $4::timestamp "
         "WHERE id = $1 AND user_id = $2 AND NOT voided"},
        {"payments_of_lessee",
         "SELECT " PAYMENT_COLUMNS " FROM payments y WHERE y.lessee_id = $1 AND y.user_id = $2 "
         "AND y.paid_on BETWEEN $3::date AND $4::date ORDER BY y.paid_on, y.id"},
        {"payments_of_property",
         "SELECT " PAYMENT_COLUMNS " FROM payments y WHERE y.property_id = $1 AND y.user_id = $2 "
         "AND y.paid_on BETWEEN $3::date AND $4::date ORDER BY y.paid_on, y.id"},
        {"owned_lessee", "SELECT l.id FROM lessees l JOIN properties p ON p.id = l.property_id "
                         "WHERE l.id = $1 AND p.user_id = $2"},
        {"payments_of_user",
         "SELECT " PAYMENT_COLUMNS " FROM payments y WHERE y.user_id = $2 AND $1::bigint = 0 "
         "AND y.paid_on BETWEEN $3::date AND $4::date ORDER BY y.paid_on, y.id"},
        // One statement, three kinds of row (the first column): 0, the totals, once; 1, a
        // property's terms; 2, a lessee renewing by $3, its date as days since 1970 (formatting
        // thousands of dates as text cost more than the rest of their row). The caller joins
        // lessees to their properties' terms.
        // Two kinds of row (the first column): 0, the totals, once; 1, the lessees renewing by
        // the month's end or the last due-soon day, grouped by what their figures depend on
        // (the day, credit, anchor day and their property's terms), with how many share them.
        // A landlord's many properties at one rent then cost one row per renewal day, not one
        // row per lessee plus one per property.
        {"portfolio_summary",
         "SELECT 0, count(*), coalesce(sum(credit_minor), 0)::bigint, "
         "(SELECT count(*) FROM properties WHERE user_id = $1), "
         "(SELECT coalesce(sum(y.amount_minor), 0) FROM payments y WHERE y.user_id = $1 AND "
         "y.paid_on BETWEEN $2::date AND $3::date AND NOT y.voided)::bigint, "
         "(SELECT currency FROM users WHERE id = $1), NULL::double precision "
         "FROM lessees WHERE user_id = $1 "
         "UNION ALL "
         "SELECT 1, l.renewal_date - DATE '1970-01-01', l.credit_minor, l.anchor_day, count(*), "
         "p.renewal_period, p.renewal_amount FROM lessees l JOIN properties p ON p.id = "
         "l.property_id WHERE l.user_id = $1 AND p.user_id = $1 AND "
         "l.renewal_date <= greatest($3::date, $4::date) "
         "GROUP BY l.renewal_date, l.credit_minor, l.anchor_day, p.renewal_period, "
         "p.renewal_amount"},
        // See AttentionWindow.
        {"attention",
         std::string("SELECT l.id, l.property_id, l.name, l.occupation, l.phone, l.email, "
                     "l.unit_info, l.note, to_char(l.rent_due_date, 'YYYY-MM-DD'), "
                     "to_char(l.renewal_date, 'YYYY-MM-DD'), to_char(l.created_at, ") +
             kTs +
             "), l.credit_minor, l.anchor_day, " LAST_PAID_ON
             ", p.renewal_period, p.renewal_amount, p.property_name "
             "FROM lessees l JOIN properties p ON p.id = l.property_id "
             "WHERE l.user_id = $1 AND p.user_id = $1 AND l.renewal_date >= $2::date AND "
             "l.renewal_date <= (SELECT CASE WHEN b = $6::date THEN $7::date ELSE b END FROM "
             "(SELECT coalesce((SELECT renewal_date FROM lessees WHERE user_id = $1 AND "
             "renewal_date > $3::date AND renewal_date <= $5::date ORDER BY renewal_date "
             "LIMIT 1 OFFSET $4), $5::date) AS b) AS bound) "
             "ORDER BY l.renewal_date, l.id"},
        // ---- Imports: each array parameter is one column of many rows (unnest) ----
        {"import_lock_user", "SELECT id FROM users WHERE id = $1 FOR NO KEY UPDATE"},
        {"import_batch_by_request",
         "SELECT id, digest, imported, updated, skipped, properties_created FROM import_batches "
         "WHERE user_id = $1 AND request_id = $2"},
        {"import_last_payment", "SELECT coalesce(max(id), 0) FROM payments"},
        {"import_insert_batch",
         "INSERT INTO import_batches(user_id, request_id, digest, last_payment_id, created_at) "
         "VALUES($1, $2, $3, $4, $5::timestamp) RETURNING id"},
        {"import_owned_properties",
         "SELECT id FROM properties WHERE user_id = $1 AND id = ANY($2::bigint[])"},
        // Ids taken first, so that each row's id is known without relying on RETURNING's order.
        {"import_new_ids",
         "SELECT nextval(pg_get_serial_sequence($1, 'id')) FROM generate_series(1, $2::int)"},
        // The limit was counted once for the whole import, with the user's row locked.
        {"import_insert_properties",
         "INSERT INTO properties(id, user_id, property_type, property_name, renewal_period, "
         "renewal_amount, address, created_at) OVERRIDING SYSTEM VALUE "
         "SELECT t.id, $1, t.ty, t.na, t.pe, t.am, t.ad, $2::timestamp FROM unnest($3::bigint[], "
         "$4::text[], $5::text[], $6::text[], $7::double precision[], $8::text[]) "
         "AS t(id, ty, na, pe, am, ad)"},
        {"import_insert_batch_properties",
         "INSERT INTO import_properties(batch_id, property_id) SELECT $1, unnest($2::bigint[])"},
        // Locked as a payment locks its lessee: their values stay as read until the commit.
        {"import_stored_lessees",
         "SELECT id, property_id, name, occupation, phone, email, unit_info, note, "
         "to_char(rent_due_date, 'YYYY-MM-DD'), to_char(renewal_date, 'YYYY-MM-DD'), anchor_day, "
         "revision FROM lessees WHERE property_id = ANY($1::bigint[]) ORDER BY id FOR UPDATE"},
        {"import_insert_lessees",
         "INSERT INTO lessees(id, property_id, user_id, name, occupation, phone, email, "
         "unit_info, note, rent_due_date, renewal_date, created_at, anchor_day) "
         "OVERRIDING SYSTEM VALUE SELECT t.id, t.pr, $1, t.n, t.o, t.ph, t.e, t.u, t.no, "
         "t.rd::date, t.rn::date, $2::timestamp, t.a FROM unnest($3::bigint[], $4::bigint[], "
         "$5::text[], $6::text[], $7::text[], $8::text[], $9::text[], $10::text[], $11::text[], "
         "$12::text[], $13::smallint[]) AS t(id, pr, n, o, ph, e, u, no, rd, rn, a)"},
        // As update_lessee: a renewal date set anew sets the anchor day too.
        {"import_update_lessees",
         "UPDATE lessees l SET name = t.n, occupation = t.o, phone = t.ph, email = t.e, "
         "unit_info = t.u, note = t.no, rent_due_date = t.rd::date, renewal_date = t.rn::date, "
         "anchor_day = CASE WHEN l.renewal_date = t.rn::date THEN l.anchor_day ELSE t.a END "
         "FROM unnest($1::bigint[], $2::text[], $3::text[], $4::text[], $5::text[], $6::text[], "
         "$7::text[], $8::text[], $9::text[], $10::smallint[]) "
         "AS t(id, n, o, ph, e, u, no, rd, rn, a) WHERE l.id = t.id"},
        {"import_insert_batch_lessees",
         "INSERT INTO import_lessees(batch_id, lessee_id, revision, updated, name, occupation, "
         "phone, email, unit_info, note, rent_due_date, renewal_date, anchor_day) "
         "SELECT $1, * FROM unnest($2::bigint[], $3::bigint[], $4::smallint[], $5::text[], "
         "$6::text[], $7::text[], $8::text[], $9::text[], $10::text[], $11::text[], $12::text[], "
         "$13::smallint[])"},
        {"import_set_counts",
         "UPDATE import_batches SET imported = $2, updated = $3, skipped = $4, "
         "properties_created = $5 WHERE id = $1"},
        {"import_batch_by_id",
         "SELECT last_payment_id, undone_at FROM import_batches WHERE id = $1 AND user_id = $2 "
         "FOR UPDATE"},
        {"import_lock_batch_lessees",
         "SELECT id FROM lessees WHERE id IN (SELECT lessee_id FROM import_lessees WHERE "
         "batch_id = $1) ORDER BY id FOR UPDATE"},
        // Held so that no lessee is added to them while the batch is checked and taken back.
        {"import_lock_batch_properties",
         "SELECT id FROM properties WHERE id IN (SELECT property_id FROM import_properties WHERE "
         "batch_id = $1) ORDER BY id FOR UPDATE"},
        {"import_batch_changed",
         "SELECT l.id, l.name, EXISTS (SELECT 1 FROM payments y WHERE y.lessee_id = l.id AND "
         "y.id > $2) FROM import_lessees b JOIN lessees l ON l.id = b.lessee_id "
         "WHERE b.batch_id = $1 AND l.revision <> b.revision ORDER BY b.lessee_id LIMIT 1"},
        {"import_batch_foreign_lessee",
         "SELECT l.id, l.name FROM import_properties ip JOIN lessees l ON "
         "l.property_id = ip.property_id WHERE ip.batch_id = $1 AND NOT EXISTS (SELECT 1 FROM "
         "import_lessees b WHERE b.batch_id = $1 AND b.lessee_id = l.id) ORDER BY l.id LIMIT 1"},
        {"import_batch_property_payment",
         "SELECT y.lessee_id, y.lessee_name FROM import_properties ip JOIN payments y ON "
         "y.property_id = ip.property_id WHERE ip.batch_id = $1 ORDER BY y.id LIMIT 1"},
        {"import_restore_updated",
         "UPDATE lessees l SET name = b.name, occupation = b.occupation, phone = b.phone, "
         "email = b.email, unit_info = b.unit_info, note = b.note, "
         "rent_due_date = b.rent_due_date::date, renewal_date = b.renewal_date::date, "
         "anchor_day = b.anchor_day FROM import_lessees b "
         "WHERE b.batch_id = $1 AND b.updated = 1 AND l.id = b.lessee_id"},
        {"import_delete_added",
         "DELETE FROM lessees WHERE id IN "
         "(SELECT lessee_id FROM import_lessees WHERE batch_id = $1 AND updated = 0)"},
        {"import_delete_created_properties",
         "DELETE FROM properties WHERE user_id = $2 AND id IN "
         "(SELECT property_id FROM import_properties WHERE batch_id = $1)"},
        {"import_mark_undone", "UPDATE import_batches SET undone_at = $2::timestamp WHERE id = $1"},
        // ---- end of imports ----
    });
    return sql;
}

#undef PAYMENT_COLUMNS
#undef LAST_PAID_ON

// Bounds for a list without one: before and after every day the server stores.
constexpr std::string_view kFirstDay = "0001-01-01";
constexpr std::string_view kLastDay = "9999-12-31";

// A unique constraint refused a row: for payments, another transaction recorded the same request
// at the same moment. The caller retries and then finds it.
class UniqueViolation : public StoreError
{
public:
    using StoreError::StoreError;
};

using Params = PgParams;

// Owns one PGresult and clears it at the end of its scope. It can be moved but not copied, since
// two owners would clear the same result twice. The views text() returns point into it and end
// with it.
class Result
{
public:
    explicit Result(PGresult* r)
        : m_r(r)
    {}
    ~Result() { PQclear(m_r); }
    // The source is left with null, on which PQclear does nothing.
    Result(Result&& other) noexcept
        : m_r(std::exchange(other.m_r, nullptr))
    {}
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    Result& operator=(Result&&) = delete;

    PGresult* get() const { return m_r; }

    int rows() const { return PQntuples(m_r); }
    bool isNull(int row, int col) const { return PQgetisnull(m_r, row, col) != 0; }
    // A NULL cell comes out as an empty view; where NULL and empty text mean different things,
    // isNull() has to be asked first. The cells are text because run() requests the text format.
    std::string_view text(int row, int col) const
    {
        return {PQgetvalue(m_r, row, col), static_cast<std::size_t>(PQgetlength(m_r, row, col))};
    }
    // Gives 0 for a NULL cell or for text that does not start with a number, since from_chars then
    // leaves v as it was. No error is reported, so the column has to be a numeric one.
    std::int64_t integer(int row, int col) const
    {
        std::int64_t v = 0;
        auto t = text(row, col);
        std::from_chars(t.data(), t.data() + t.size(), v);
        return v;
    }
    // from_chars takes a point as the decimal sign whatever the process locale is.
    double real(int row, int col) const
    {
        double v = 0;
        auto t = text(row, col);
        std::from_chars(t.data(), t.data() + t.size(), v);
        return v;
    }
    // The number of rows a command touched, or 0 when the command reports none. An UPDATE counts
    // the rows its WHERE matched, even if the new values equal the old ones, so a caller testing
    // for more than 0 learns that the row exists, not that it changed.
    std::int64_t affected() const
    {
        const char* n = PQcmdTuples(m_r);
        return n == nullptr || *n == 0 ? 0 : std::strtoll(n, nullptr, 10);
    }

private:
    PGresult* m_r;
};

} // namespace

// The connection is in one of three states: none (m_conn is null), open with nothing prepared, or
// open with the statements prepared. connect(), prepareAll() and drop() move between them, and
// ensureConnected() brings any of them to the last.
class PostgresStore final : public Store
{
public:
    // Connects at once, so an unreachable server shows up here as a StoreError. It does not
    // prepare the statements: on a new database their tables do not exist until migrate() has run.
    PostgresStore(std::string url, const StoreOptions& options)
        : m_url(std::move(url))
        , m_options(options)
    {
        connect();
    }
    ~PostgresStore() override { drop(); }

    // Runs the missing steps under an advisory lock, so that servers starting together on one
    // database migrate one after the other. The lock belongs to the transaction and goes with it.
    // Table changes are transactional in PostgreSQL, so a step that fails leaves the schema as it
    // was before the first one.
    void migrate()
    {
        // Outside the try block: if BEGIN itself fails, there is nothing to roll back.
        exec("BEGIN");
        try {
            exec(kMigrationLock);
            applyMigrations(
                kMigrations, [this](const std::string& sql) { exec(sql); },
                [this] { return schemaVersion(); });
            exec("COMMIT");
        } catch (...) {
            // After a loss or a timeout the connection is already gone, and the transaction with
            // it. An error from ROLLBACK is swallowed so that the caller gets the one that caused
            // it.
            if (m_conn != nullptr) {
                try {
                    exec("ROLLBACK");
                } catch (const StoreError&) {
                }
            }
            throw;
        }
        // Only now do the tables exist that the statements name; preparing them earlier would fail
        // on a new database.
        prepareAll();
    }

    // Sends a plain query instead of using run(), because it has to work before the statements can
    // be prepared. A query the server refuses, or a table without a row, gives -1; a connection
    // that is lost or does not answer still throws.
    int schemaVersion() override
    {
        if (m_conn == nullptr) {
            connect();
        }
        Result r = await(PQsendQuery(m_conn, "SELECT version FROM schema_version"), "query");
        if (PQresultStatus(r.get()) != PGRES_TUPLES_OK || r.rows() == 0) {
            return -1;
        }
        return static_cast<int>(r.integer(0, 0));
    }

    // An empty result means that email_norm is taken: ON CONFLICT DO NOTHING turns the duplicate
    // into no row instead of an error, also when two sign-ups for one address arrive together. The
    // users_added trigger gives the new user a book version of 1 in the same statement.
    std::optional<std::int64_t> createUser(const NewUser& u) override
    {
        Params p;
        p.text(u.email);
        p.text(u.emailNorm);
        p.text(u.name);
        p.text(u.passwordHash);
        p.text(u.createdAt);
        Result r = run("create_user", p);
        if (r.rows() == 0) {
            return std::nullopt;
        }
        return r.integer(0, 0);
    }

    // Compares with email_norm, so the caller passes the address in its normalised form.
    std::optional<User> findUserByEmail(std::string_view emailNorm) override
    {
        Params p;
        p.text(emailNorm);
        return readUser(run("user_by_email", p));
    }

    std::optional<User> findUserById(std::int64_t id) override
    {
        Params p;
        p.integer(id);
        return readUser(run("user_by_id", p));
    }

    // False means there is no such user. A currency other than the two the table's CHECK names is
    // refused by the database and comes out as a StoreError. The users_changed trigger moves the
    // book version on, which makes replies kept for the old version stale.
    bool updateUser(std::int64_t id, std::string_view name, std::string_view currency) override
    {
        Params p;
        p.text(name);
        p.text(currency);
        p.integer(id);
        return run("update_user", p).affected() > 0;
    }

    // Changes the hash alone; the user's session tokens stay as they are.
    bool setPasswordHash(std::int64_t id, std::string_view hash) override
    {
        Params p;
        p.text(hash);
        p.integer(id);
        return run("set_password_hash", p).affected() > 0;
    }

    // Returns the count as stored, even when its window is long past. The second value is the
    // window's start, so that the caller can tell; an address without a row gives the default
    // value.
    LoginFailures loginFailures(std::string_view emailNorm) override
    {
        Params p;
        p.text(emailNorm);
        Result r = run("get_failures", p);
        if (r.rows() == 0) {
            return {};
        }
        return {static_cast<int>(r.integer(0, 0)), r.integer(0, 1)};
    }

    // One upsert counts the failure, so parallel attempts are not lost between a read and a write.
    // The count starts again once the window is over: with a window of 900 begun at 1000, a
    // failure at 1899 adds one, and a failure at 1900 sets the count to 1 and the start to 1900.
    void recordLoginFailure(std::string_view emailNorm, std::int64_t now,
                            std::int64_t window) override
    {
        Params p;
        p.text(emailNorm);
        p.integer(now);
        p.integer(window);
        run("record_failure", p);
    }

    void clearLoginFailures(std::string_view emailNorm) override
    {
        Params p;
        p.text(emailNorm);
        run("clear_failures", p);
    }

    // Like loginFailures(), but per client address: the stored count and the start of its window,
    // whether or not that window is over.
    Signups signups(std::string_view address) override
    {
        Params p;
        p.text(address);
        Result r = run("get_signups", p);
        if (r.rows() == 0) {
            return {};
        }
        return {static_cast<int>(r.integer(0, 0)), r.integer(0, 1)};
    }

    // Follows the same window rule as recordLoginFailure(): it adds one within the window and
    // begins again at 1 when start plus window is no later than now.
    void recordSignup(std::string_view address, std::int64_t now, std::int64_t window) override
    {
        Params p;
        p.text(address);
        p.integer(now);
        p.integer(window);
        run("record_signup", p);
    }

    // The hash is raw bytes, so it goes as a binary parameter; in text form PostgreSQL would read
    // backslashes in it as escapes. The hash is the primary key, so inserting the same one twice
    // throws.
    void insertToken(const NewToken& t) override
    {
        Params p;
        p.blob(t.hash);
        p.integer(t.userId);
        p.integer(t.createdAt);
        p.integer(t.expiresAt);
        p.integer(t.absoluteExpiresAt);
        run("insert_token", p);
    }

    // Does not look at the expiry: both times are returned and the caller has to compare them with
    // the clock. The version comes through a LEFT JOIN, so a user without a book_versions row
    // still has a session, with kNoBookVersion in place of a number.
    std::optional<TokenOwner> findToken(std::string_view hash) override
    {
        Params p;
        p.blob(hash);
        Result r = run("find_token", p);
        if (r.rows() == 0) {
            return std::nullopt;
        }
        return TokenOwner{
            r.integer(0, 0),           std::string(r.text(0, 1)),
            std::string(r.text(0, 2)), r.integer(0, 3),
            r.integer(0, 4),           r.isNull(0, 5) ? kNoBookVersion : r.integer(0, 5)};
    }

    // Moves expires_at alone; absolute_expires_at stays as insertToken() set it. A token that is
    // gone by now matches no row, which is not reported.
    void touchToken(std::string_view hash, std::int64_t expiresAt) override
    {
        Params p;
        p.integer(expiresAt);
        p.blob(hash);
        run("touch_token", p);
    }

    void deleteToken(std::string_view hash) override
    {
        Params p;
        p.blob(hash);
        run("delete_token", p);
    }

    // Removes the expired tokens of all users first, then the oldest of this user beyond the
    // newest `keep`. The order matters: with keep 2 and tokens A, B and C by age, where C has
    // expired, purging first leaves A and B. Trimming first would spend a place on C and leave
    // only B.
    void pruneTokens(std::int64_t userId, std::int64_t now, int keep) override
    {
        Params purge;
        purge.integer(now);
        run("purge_expired", purge);
        Params trim;
        trim.integer(userId);
        trim.integer(keep);
        run("trim_tokens", trim);
    }

    // Three independent deletions, each committed by itself, so an error in a later one does not
    // undo those before it. A count is deleted under the same condition under which the next
    // failure or sign-up would restart it at 1, so losing the row changes no limit.
    Purged purgeExpired(std::int64_t now, std::int64_t failureWindow,
                        std::int64_t signupWindow) override
    {
        Purged purged;
        Params tokens;
        tokens.integer(now);
        purged.tokens = run("purge_expired", tokens).affected();
        Params failures;
        failures.integer(now);
        failures.integer(failureWindow);
        purged.loginFailures = run("purge_failures", failures).affected();
        Params signups;
        signups.integer(now);
        signups.integer(signupWindow);
        purged.signupCounts = run("purge_signups", signups).affected();
        return purged;
    }

    // The statement counts and inserts in one go and returns no row when the user already has
    // maxProperties. With a maximum of 100, a user with 99 gets one more and a user with 100 gets
    // nullopt.
    std::optional<std::int64_t> addProperty(std::int64_t userId, const PropertyFields& f,
                                            std::string_view createdAt,
                                            std::int64_t maxProperties) override
    {
        Params p;
        p.integer(userId);
        p.text(f.propertyType);
        p.text(f.propertyName);
        p.text(f.renewalPeriod);
        p.real(f.renewalAmount);
        p.text(f.address);
        p.text(createdAt);
        p.integer(maxProperties);
        Result r = run("add_property", p);
        if (r.rows() == 0) {
            return std::nullopt;
        }
        return r.integer(0, 0);
    }

    // The views handed to the visitor point into r, so a visitor that wants to keep a text has to
    // copy it.
    void listProperties(std::int64_t userId, const PropertyVisitor& visit) override
    {
        Params p;
        p.integer(userId);
        Result r = run("list_properties", p);
        for (int i = 0; i < r.rows(); ++i) {
            visit(PropertyView{r.integer(i, 0), r.text(i, 1), r.text(i, 2), r.text(i, 3),
                               r.real(i, 4), r.text(i, 5), r.text(i, 6)});
        }
    }

    // Returns the id if the property is this user's. A property that does not exist and one that
    // belongs to someone else look the same, nullopt. Note the order of the parameters: the
    // property first, then the user.
    std::optional<std::int64_t> findOwnedProperty(std::int64_t userId,
                                                  std::int64_t propertyId) override
    {
        Params p;
        p.integer(propertyId);
        p.integer(userId);
        Result r = run("owned_property", p);
        if (r.rows() == 0) {
            return std::nullopt;
        }
        return r.integer(0, 0);
    }

    // lesseeParams() fills $3 to $10, and the three values after it are $11 to $13. The row is
    // selected from the user's own property, which checks the ownership and supplies user_id at
    // once. So nullopt stands for a property that is not the user's as well as for one that is
    // full.
    std::optional<std::int64_t> addLessee(std::int64_t userId, std::int64_t propertyId,
                                          const LesseeFields& f, std::string_view createdAt,
                                          std::int64_t maxLessees) override
    {
        Params p;
        p.integer(propertyId);
        p.integer(userId);
        lesseeParams(p, f);
        p.text(createdAt);
        p.integer(maxLessees);
        p.integer(anchorDayOfText(f.renewalDate));
        Result r = run("add_lessee", p);
        if (r.rows() == 0) {
            return std::nullopt;
        }
        return r.integer(0, 0);
    }

    // False means that the property is not this user's; true without a visit means that it has no
    // lessees. The second case arrives as one row in which the lessee columns are NULL, because
    // the property is joined to its lessees by a LEFT JOIN.
    bool listLessees(std::int64_t userId, std::int64_t propertyId,
                     const LesseeVisitor& visit) override
    {
        Params p;
        p.integer(propertyId);
        p.integer(userId);
        Result r = run("list_lessees", p);
        if (r.rows() == 0) {
            return false;
        }
        for (int i = 0; i < r.rows(); ++i) {
            if (r.isNull(i, 1)) {
                continue;
            }
            // The columns follow list_lessees, where the latest day paid comes last, as column 15,
            // after the terms in 13 and 14. In listAttention() the same three are columns 13, 14
            // and 15 in the order day, period, amount.
            visit(LesseeView{r.integer(i, 1), r.integer(i, 0), r.text(i, 2), r.text(i, 3),
                             r.text(i, 4), r.text(i, 5), r.text(i, 6), r.text(i, 7), r.text(i, 8),
                             r.text(i, 9), r.text(i, 10), r.integer(i, 11),
                             static_cast<unsigned>(r.integer(i, 12)), r.text(i, 15), r.text(i, 13),
                             r.real(i, 14)});
        }
        return true;
    }

    // Column 8 packs the lessees due by dueBy into one text, such as "2024-05-01 2500
    // 31,2024-06-15 0 15": date, credit and anchor day of each. It is NULL, and so empty here,
    // when nobody is due. Overdue counts renewals up to and including overdueBy, due soon those
    // after it up to and including dueSoonBy.
    void listPropertiesWithLedger(std::int64_t userId, const DayRange& days,
                                  const PropertyLedgerVisitor& visit) override
    {
        Params p;
        p.integer(userId);
        p.text(days.from);
        p.text(days.to);
        p.text(days.dueBy);
        p.text(days.overdueBy);
        p.text(days.dueSoonBy);
        Result r = run("list_properties_ledger", p);
        for (int i = 0; i < r.rows(); ++i) {
            visit(PropertyView{r.integer(i, 0), r.text(i, 1), r.text(i, 2), r.text(i, 3),
                               r.real(i, 4), r.text(i, 5), r.text(i, 6)},
                  PropertyLedger{r.integer(i, 7), r.text(i, 8), r.integer(i, 9), r.integer(i, 10),
                                 r.integer(i, 11)});
        }
    }

    // Adds up the user's whole book from one statement. A row of kind 0 carries the totals, and
    // rows of kind 1 carry groups of lessees with the same day, credit, anchor day and terms.
    // Twelve lessees who agree in all of these arrive as one row with the count 12, and the
    // visitor gets that count instead of twelve calls.
    PortfolioTotals portfolioSummary(std::int64_t userId, const DayRange& days,
                                     const TermsVisitor& property,
                                     const RenewingVisitor& lessee) override
    {
        Params p;
        p.integer(userId);
        p.text(days.from);
        p.text(days.to);
        p.text(days.dueSoonBy);
        Result r = run("portfolio_summary", p);
        // A bound that does not parse becomes the last day the type can hold, so every renewal
        // lies within it.
        const auto dayOf = [](std::string_view text) {
            const auto d = ledger::parseDate(text);
            return d ? std::chrono::sys_days(*d) : std::chrono::sys_days::max();
        };
        const auto monthTo = dayOf(days.to);
        const auto overdueBy = dayOf(days.overdueBy);
        const auto dueSoonBy = dayOf(days.dueSoonBy);
        // Each distinct terms once, under an id of its own.
        std::map<std::pair<std::string_view, double>, std::int64_t> terms;
        PortfolioTotals totals;
        for (int i = 0; i < r.rows(); ++i) {
            // The kind of a row is read from its first column and not from its place, since UNION
            // ALL promises no order. The totals row exists even for a user without lessees,
            // because an aggregate without GROUP BY always returns one row.
            if (r.integer(i, 0) == 0) {
                totals.lessees = r.integer(i, 1);
                totals.creditMinor = r.integer(i, 2);
                totals.properties = r.integer(i, 3);
                totals.collectedMinor = r.integer(i, 4);
                totals.currency = r.text(i, 5);
                continue;
            }
            const std::chrono::sys_days renewal{std::chrono::days(r.integer(i, 1))};
            const std::int64_t count = r.integer(i, 4);
            // Both bounds are inclusive and the overdue test comes first. With overdueBy on the
            // 10th and dueSoonBy on the 17th, a renewal on the 10th is overdue and those from the
            // 11th to the 17th are due soon.
            if (renewal <= overdueBy) {
                totals.overdue += count;
            } else if (renewal <= dueSoonBy) {
                totals.dueSoon += count;
            }
            // The statement reads up to the later of the month's end and dueSoonBy. With the month
            // ending on 31 May and dueSoonBy on 4 June, a renewal on 2 June has been counted as
            // due soon above but is not passed to the visitor.
            if (renewal > monthTo) {
                continue;
            }
            // The size is taken before the insertion, so the ids run 0, 1, 2 in the order in which
            // new terms appear. The keys are views into r, which is declared before the map and so
            // outlives it.
            const auto [it, added] = terms.try_emplace(std::pair{r.text(i, 5), r.real(i, 6)},
                                                       static_cast<std::int64_t>(terms.size()));
            // The terms are announced before the first lessee that refers to their id, so the
            // visitor can look them up at once.
            if (added) {
                property(PropertyTerms{it->second, r.text(i, 5), r.real(i, 6)});
            }
            lessee(RenewingLessee{it->second, renewal, r.integer(i, 2),
                                  static_cast<unsigned>(r.integer(i, 3)), count});
        }
        return totals;
    }

    // Lists lessees by renewal date, from `from` up to a bound the statement works out: the day of
    // the count-th renewal after countAfter, or `last` if there are fewer. The whole of that day
    // is listed, so a day is not split: with count 3 and renewals on 1, 2, 2, 2 and 5 June the
    // bound is 2 June and four lessees come out. A bound that falls on today is moved to tomorrow.
    void listAttention(std::int64_t userId, const AttentionWindow& w,
                       const AttentionVisitor& visit) override
    {
        // An empty bound is before every date.
        const auto day = [](std::string_view d) { return d.empty() ? "-infinity" : d; };
        Params p;
        p.integer(userId);
        p.text(day(w.from));
        p.text(day(w.countAfter));
        // The count becomes an OFFSET, which starts at 0: the third renewal is at offset 2. A
        // count of 0 or less is treated as 1, since PostgreSQL refuses a negative offset.
        p.integer(std::max<std::int64_t>(w.count, 1) - 1);
        // These three days do not pass through day(), so each has to be a real date; PostgreSQL
        // does not accept an empty text as one.
        p.text(w.last);
        p.text(w.today);
        p.text(w.tomorrow);
        Result r = run("attention", p);
        for (int i = 0; i < r.rows(); ++i) {
            visit(LesseeView{r.integer(i, 0), r.integer(i, 1), r.text(i, 2), r.text(i, 3),
                             r.text(i, 4), r.text(i, 5), r.text(i, 6), r.text(i, 7), r.text(i, 8),
                             r.text(i, 9), r.text(i, 10), r.integer(i, 11),
                             static_cast<unsigned>(r.integer(i, 12)), r.text(i, 13), r.text(i, 14),
                             r.real(i, 15)},
                  r.text(i, 16));
        }
    }

    // False means that the lessee is not in this property or that the property is not the user's;
    // a lessee cannot be moved to another property here. The anchor day sent last is used only if
    // the renewal date changes. If the anchor is 31 and the date stands at 28 February, saving a
    // new phone number with the same date keeps 31 instead of making it 28.
    bool updateLessee(std::int64_t userId, std::int64_t propertyId, std::int64_t lesseeId,
                      const LesseeFields& f) override
    {
        Params p;
        p.integer(userId);
        p.integer(propertyId);
        p.integer(lesseeId);
        lesseeParams(p, f);
        p.integer(anchorDayOfText(f.renewalDate));
        return run("update_lessee", p).affected() > 0;
    }

    // The property is not asked for, since the statement checks the ownership through the lessee's
    // own property_id. False covers a lessee that does not exist and one of another user.
    bool deleteLessee(std::int64_t userId, std::int64_t lesseeId) override
    {
        Params p;
        p.integer(userId);
        p.integer(lesseeId);
        return run("delete_lessee", p).affected() > 0;
    }

    // Tries a second time after a unique violation, and only once; a further violation reaches the
    // caller as a StoreError. By the time the handler runs, the first attempt's Transaction has
    // been destroyed and rolled back, so the second starts afresh and the receipt number the first
    // had drawn is free again.
    RecordResult recordPayment(std::int64_t userId, const NewPayment& payment) override
    {
        // Two requests with one request id for different lessees lock different rows, so one of
        // them meets the other's row in the unique index; run again, it finds that payment.
        try {
            return tryRecordPayment(userId, payment);
        } catch (const UniqueViolation&) {
            return tryRecordPayment(userId, payment);
        }
    }

    // Marks a payment void and, where possible, puts the lessee's renewal date and credit back to
    // what they were before it. That is done only if it is the newest payment not voided and the
    // lessee still stands exactly where it left them. If it moved the date from 1 May to 1 June
    // and someone has since set 15 June, the payment is voided and the date stays. Every return
    // before commit() rolls back.
    VoidResult voidPayment(std::int64_t userId, std::int64_t paymentId, std::string_view reason,
                           std::string_view voidedAt) override
    {
        using Outcome = VoidResult::Outcome;
        VoidResult result;
        Transaction tx(*this);
        auto payment = paymentById(userId, paymentId);
        if (!payment) {
            return result;
        }
        // Lock the lessee first, as recording does, then look at the payment again: a void or a
        // payment that committed meanwhile is seen now.
        auto lessee = readLedgerLessee(userId, payment->lesseeId);
        payment = paymentById(userId, paymentId);
        if (!payment) {
            return result;
        }
        if (payment->voided) {
            result.outcome = Outcome::AlreadyVoided;
            result.payment = std::move(*payment);
            return result;
        }
        // Empty when the lessee has no payment left that is not void; comparing an empty optional
        // with an id below is simply false.
        std::optional<std::int64_t> latest;
        {
            Params p;
            p.integer(payment->lesseeId);
            p.integer(userId);
            Result r = run("latest_payment", p);
            if (r.rows() > 0) {
                latest = r.integer(0, 0);
            }
        }
        result.latest = latest == payment->id;
        // The lessee can be missing, since payments outlive a deleted lessee. The payment is then
        // voided and there is nothing to restore.
        result.restored = lessee && result.latest &&
                          lessee->lessee.renewalDate == payment->renewalAfter &&
                          lessee->lessee.creditMinor == payment->creditAfter;
        {
            Params p;
            p.integer(paymentId);
            p.integer(userId);
            p.text(reason);
            p.text(voidedAt);
            // The statement changes only a payment that is not void yet. For a deleted lessee
            // there was no row to lock above, so two voids of one payment can both get this far;
            // the second changes no row and is reported as already voided.
            if (run("mark_void", p).affected() == 0) {
                result.outcome = Outcome::AlreadyVoided;
                result.payment = std::move(*payment);
                result.restored = false;
                return result;
            }
        }
        if (result.restored) {
            // Writes the values the payment recorded as its "before" state; nothing is calculated
            // backwards.
            setLedger(payment->lesseeId, payment->renewalBefore, payment->creditBefore);
        }
        // Read again so that the caller gets the row as it is now stored, with the reason and the
        // void flag.
        auto voided = paymentById(userId, paymentId);
        if (!voided) {
            fail("void payment");
        }
        if (lessee) {
            // Within the same transaction, so it shows the restored date and credit, and a latest
            // day paid that no longer counts this payment.
            if (auto after = readLedgerLessee(userId, payment->lesseeId)) {
                result.lessee = std::move(after->lessee);
            }
        }
        tx.commit();
        result.outcome = Outcome::Voided;
        result.payment = std::move(*voided);
        return result;
    }

    // Lists the payments of one lessee, of one property or of the whole user; if both ids are
    // given, the lessee's counts. False means that the lessee or property asked for is not the
    // user's, while true without a visit means that there are no payments in the range.
    bool listPayments(std::int64_t userId, const PaymentFilter& filter,
                      const PaymentVisitor& visit) override
    {
        const bool byLessee = filter.lesseeId != 0;
        const bool byProperty = filter.propertyId != 0;
        Params p;
        // Without either filter this is 0, which payments_of_user tests for. That gives the three
        // statements the same four parameters.
        p.integer(byLessee ? filter.lesseeId : filter.propertyId);
        p.integer(userId);
        p.text(filter.from.empty() ? kFirstDay : filter.from);
        p.text(filter.to.empty() ? kLastDay : filter.to);
        Result r = run(byLessee     ? "payments_of_lessee"
                       : byProperty ? "payments_of_property"
                                    : "payments_of_user",
                       p);
        for (int i = 0; i < r.rows(); ++i) {
            visit(readPayment(r, i));
        }
        // Rows prove the ownership by themselves, since each statement filters by the user, so the
        // extra query is needed only for an empty list. The payments of a deleted lessee are
        // therefore still listed, but an empty range for such a lessee gives false.
        if (r.rows() > 0 || (!byLessee && !byProperty)) {
            return true;
        }
        if (!byLessee) {
            return findOwnedProperty(userId, filter.propertyId).has_value();
        }
        Params owned;
        owned.integer(filter.lesseeId);
        owned.integer(userId);
        return run("owned_lessee", owned).rows() > 0;
    }

    // ---- Imports ----
    ImportResult importLessees(std::int64_t userId, const ImportRequest& request) override
    {
        using Outcome = ImportResult::Outcome;
        // The whole import is one transaction, and each refusal below is a plain return: tx is not
        // committed, so its destructor takes back whatever was written until then. The steps are:
        // recognise a repeat, open the batch, settle each group's property, lock and compare the
        // lessees, write the rows, and record in the batch what undoImport() will need.
        ImportResult result;
        Transaction tx(*this);
        // The user's imports, one at a time across servers: two cannot both pass a limit.
        {
            Params p;
            p.integer(userId);
            run("import_lock_user", p);
        }
        {
            Params p;
            p.integer(userId);
            p.text(request.requestId);
            Result r = run("import_batch_by_request", p);
            if (r.rows() > 0) {
                // The same request id with the same digest is a repeat and is answered with the
                // counts of the first run; with another digest it is refused as other content.
                // Neither writes anything.
                result.outcome =
                    r.text(0, 1) == request.digest ? Outcome::Repeated : Outcome::OtherContent;
                result.batchId = r.integer(0, 0);
                result.imported = r.integer(0, 2);
                result.updated = r.integer(0, 3);
                result.skipped = r.integer(0, 4);
                result.propertiesCreated = r.integer(0, 5);
                return result;
            }
        }
        std::int64_t lastPayment = 0;
        {
            Params p;
            // The highest payment id so far, of any user. undoImport() takes payments with a
            // higher id as made after the import.
            lastPayment = run("import_last_payment", p).integer(0, 0);
        }
        {
            Params p;
            p.integer(userId);
            p.text(request.requestId);
            p.text(request.digest);
            p.integer(lastPayment);
            p.text(request.createdAt);
            // Inserted before the rows it covers, because import_lessees and import_properties
            // refer to its id. Its counts start at 0 and are filled in at the end.
            result.batchId = run("import_insert_batch", p).integer(0, 0);
        }

        // Each group's property: checked, found by name or created.
        std::vector<std::int64_t> target(request.groups.size(), 0);
        // Marks the groups whose property is created by this import. Such a property has no
        // lessees yet, so the query for stored lessees leaves it out.
        std::vector<bool> created(request.groups.size(), false);
        {
            PgArray given;
            bool any = false;
            for (const ImportGroup& g : request.groups) {
                if (g.propertyId != 0) {
                    given.add(g.propertyId);
                    any = true;
                }
            }
            if (any) {
                Params p;
                p.integer(userId);
                p.text(given.text());
                Result r = run("import_owned_properties", p);
                // The ids of the list that belong to the user. One id that is missing here refuses
                // the whole import, not just its group.
                std::unordered_set<std::int64_t> owned;
                for (int i = 0; i < r.rows(); ++i) {
                    owned.insert(r.integer(i, 0));
                }
                for (std::size_t i = 0; i < request.groups.size(); ++i) {
                    const auto id = request.groups[i].propertyId;
                    if (id != 0 && !owned.contains(id)) {
                        result.outcome = Outcome::PropertyNotFound;
                        return result;
                    }
                    // Stays 0 for a group that names its property instead of giving an id; the
                    // next step fills it in.
                    target[i] = id;
                }
            }
        }
        std::vector<std::size_t> toCreate;
        if (std::any_of(request.groups.begin(), request.groups.end(),
                        [](const ImportGroup& g) { return g.propertyId == 0; })) {
            std::unordered_map<std::string, std::int64_t> byName;
            std::int64_t properties = 0;
            listProperties(userId, [&](const PropertyView& p) {
                ++properties;
                // Names are compared by their folded form, so "Elm  Court" finds "elm court". The
                // list comes in id order and emplace keeps the first entry, so of two properties
                // with the same key the lower id is used.
                byName.emplace(importKey(p.propertyName), p.id);
            });
            for (std::size_t i = 0; i < request.groups.size(); ++i) {
                const ImportGroup& g = request.groups[i];
                if (g.propertyId != 0) {
                    continue;
                }
                if (auto found = byName.find(importKey(g.property.propertyName));
                    found != byName.end()) {
                    target[i] = found->second;
                    continue;
                }
                // Counts the stored properties and those already planned here. With 98 stored and
                // a maximum of 100, two groups may create one each, and the third is refused with
                // its row number.
                if (properties + static_cast<std::int64_t>(toCreate.size()) >=
                    request.maxProperties) {
                    result.outcome = Outcome::TooManyProperties;
                    result.row = g.row;
                    return result;
                }
                toCreate.push_back(i);
            }
        }
        if (!toCreate.empty()) {
            // The ids are drawn before the insert, so that ids[k] belongs to group toCreate[k]
            // without asking the insert which row got which id.
            const auto ids = newIds("properties", toCreate.size());
            PgArray id, type, name, period, amount, address;
            for (std::size_t k = 0; k < toCreate.size(); ++k) {
                const PropertyFields& f = request.groups[toCreate[k]].property;
                target[toCreate[k]] = ids[k];
                created[toCreate[k]] = true;
                id.add(ids[k]);
                type.add(f.propertyType);
                name.add(f.propertyName);
                period.add(f.renewalPeriod);
                amount.add(f.renewalAmount);
                address.add(f.address);
            }
            Params p;
            p.integer(userId);
            p.text(request.createdAt);
            // The order has to be that of $3 to $8 in import_insert_properties. The arrays have
            // one entry per property each, and unnest() puts the entries with the same index
            // together as one row.
            for (auto* a : {&id, &type, &name, &period, &amount, &address}) {
                p.text(a->text());
            }
            run("import_insert_properties", p);
            Params b;
            b.integer(result.batchId);
            b.text(id.text());
            run("import_insert_batch_properties", b);
            result.propertiesCreated = static_cast<std::int64_t>(toCreate.size());
        }

        // The lessees there now, locked, by property.
        std::unordered_map<std::int64_t, std::vector<StoredLessee>> stored;
        {
            PgArray ids;
            bool any = false;
            for (std::size_t i = 0; i < target.size(); ++i) {
                if (!created[i]) {
                    // Two groups with the same property put its id in twice; = ANY still returns
                    // each of its lessees once.
                    ids.add(target[i]);
                    any = true;
                }
            }
            if (any) {
                Params p;
                p.text(ids.text());
                Result r = run("import_stored_lessees", p);
                for (int i = 0; i < r.rows(); ++i) {
                    // The texts are copied, because r is gone before the values are compared and
                    // written further down.
                    stored[r.integer(i, 1)].push_back(
                        {r.integer(i, 0), std::string(r.text(i, 2)), std::string(r.text(i, 3)),
                         std::string(r.text(i, 4)), std::string(r.text(i, 5)),
                         std::string(r.text(i, 6)), std::string(r.text(i, 7)),
                         std::string(r.text(i, 8)), std::string(r.text(i, 9)), r.integer(i, 10),
                         r.integer(i, 11)});
                }
            }
        }

        // One row to write, once planning has settled it. Both pointers refer to data owned
        // elsewhere, the request and `stored`, so neither may be changed until the arrays below
        // are filled.
        struct Write
        {
            std::int64_t propertyId;
            const LesseeFields* fields;
            const StoredLessee* before; // null: added
        };
        std::vector<Write> writes;
        std::size_t adds = 0;
        std::vector<PlannedRow> plan;
        // A lasting empty list for the reference below to bind to when a property has no lessees.
        static const std::vector<StoredLessee> kNone;
        std::unordered_map<std::int64_t, std::int64_t> room; // per property, for repeated groups
        for (std::size_t g = 0; g < request.groups.size(); ++g) {
            const ImportGroup& group = request.groups[g];
            const auto found = stored.find(target[g]);
            const auto& existing = found != stored.end() ? found->second : kNone;
            std::vector<ExistingLessee> keys;
            keys.reserve(existing.size());
            std::unordered_map<std::int64_t, const StoredLessee*> byId;
            for (const StoredLessee& l : existing) {
                keys.push_back({l.id, l.name, l.phone, l.unitInfo});
                byId.emplace(l.id, &l);
            }
            // planImport() clears the plan for each group and fills it in the order of
            // group.lessees, which is why plan[i] and lessees[i] can be read together below. If it
            // returns false it has already put the reason into result.
            if (!planImport(keys, group.lessees, request.update, plan, result)) {
                return result;
            }
            // An entry that exists is kept, so a second group for the same property goes on with
            // what the first left over. With a maximum of 200 and 198 lessees stored, room starts
            // at 2; if the first group adds two, the second cannot add any.
            auto [left, fresh] = room.try_emplace(
                target[g], request.maxLessees - static_cast<std::int64_t>(existing.size()));
            for (std::size_t i = 0; i < plan.size(); ++i) {
                const LesseeFields* f = &group.lessees[i].fields;
                switch (plan[i].kind) {
                case PlannedRow::Kind::Skip:
                    ++result.skipped;
                    break;
                case PlannedRow::Kind::Add:
                    // Tested before it is lowered: with 1 left the row is accepted and 0 remains,
                    // and the next one is refused. Skipped and updated rows take no room.
                    if (left->second-- <= 0) {
                        result.outcome = Outcome::TooManyLessees;
                        result.row = group.lessees[i].row;
                        return result;
                    }
                    writes.push_back({target[g], f, nullptr});
                    ++adds;
                    break;
                case PlannedRow::Kind::Update:
                    // The id comes from the list given to planImport(), which was built together
                    // with byId, so it is found.
                    writes.push_back({target[g], f, byId.at(plan[i].lesseeId)});
                    break;
                }
            }
        }

        // One id for each added row, handed out in the order of `writes` by nextId.
        const auto ids = newIds("lessees", adds);
        // The batch's own record, with one entry per written row in each of these arrays and in
        // `before`: the lessee, the revision it has after the import, and 1 if it was updated or 0
        // if it was added.
        PgArray batchLessee, batchRevision, batchUpdated;
        PgArray before[9]; // the updated lessees' values, for undoImport
        // Eleven columns: the id, the property and the nine that addFields() fills. `changed` has
        // ten, since an update needs no property.
        PgArray added[11];
        PgArray changed[10];
        std::size_t nextId = 0;
        // Fills nine neighbouring arrays, starting at the one given, in the column order that
        // import_insert_lessees and import_update_lessees share. The anchor day is taken from the
        // renewal date; the update statement uses it only where that date changes.
        const auto addFields = [](PgArray* a, const LesseeFields& f) {
            a[0].add(f.name);
            a[1].add(f.occupation);
            a[2].add(f.phone);
            a[3].add(f.email);
            a[4].add(f.unitInfo);
            a[5].add(f.note);
            a[6].add(f.rentDueDate);
            a[7].add(f.renewalDate);
            a[8].add(static_cast<std::int64_t>(anchorDayOfText(f.renewalDate)));
        };
        for (const Write& w : writes) {
            if (w.before == nullptr) {
                const std::int64_t id = ids[nextId++];
                added[0].add(id);
                added[1].add(w.propertyId);
                addFields(added + 2, *w.fields);
                batchLessee.add(id);
                // A new row gets the column's default, 0, because the lessees_revision trigger
                // fires on updates only.
                batchRevision.add(std::int64_t{0});
                batchUpdated.add(std::int64_t{0});
                // An added lessee has no earlier values, but the arrays must stay equally long.
                // unnest() would fill a shorter one with NULL at its end, and the values after a
                // gap would belong to the wrong lessees.
                for (int k = 0; k < 8; ++k) {
                    before[k].add(std::string_view{});
                }
                before[8].add(std::int64_t{0});
                ++result.imported;
            } else {
                const StoredLessee& b = *w.before;
                changed[0].add(b.id);
                addFields(changed + 1, *w.fields);
                batchLessee.add(b.id);
                // A lessee read at revision 4 is noted with 5, the number the trigger gives it in
                // the update below. If undoImport() later finds another number, somebody has
                // changed the lessee since.
                batchRevision.add(b.revision + 1); // the trigger's; the row is locked
                batchUpdated.add(std::int64_t{1});
                for (int k = 0; k < 8; ++k) {
                    // The same order as the columns of import_insert_batch_lessees from name to
                    // renewal_date.
                    const std::string* v[] = {&b.name,        &b.occupation, &b.phone,
                                              &b.email,       &b.unitInfo,   &b.note,
                                              &b.rentDueDate, &b.renewalDate};
                    before[k].add(*v[k]);
                }
                before[8].add(b.anchorDay);
                ++result.updated;
            }
        }
        if (result.imported > 0) {
            Params p;
            p.integer(userId);
            p.text(request.createdAt);
            for (auto& a : added) {
                p.text(a.text());
            }
            run("import_insert_lessees", p);
        }
        if (result.updated > 0) {
            Params p;
            for (auto& a : changed) {
                p.text(a.text());
            }
            run("import_update_lessees", p);
        }
        // If every row was skipped there is nothing to note here. The batch itself is still kept,
        // so that a repeat of the request is recognised.
        if (!writes.empty()) {
            Params p;
            p.integer(result.batchId);
            p.text(batchLessee.text());
            p.text(batchRevision.text());
            p.text(batchUpdated.text());
            for (auto& a : before) {
                p.text(a.text());
            }
            run("import_insert_batch_lessees", p);
        }
        {
            Params p;
            p.integer(result.batchId);
            p.integer(result.imported);
            p.integer(result.updated);
            p.integer(result.skipped);
            p.integer(result.propertiesCreated);
            // These are the numbers a repeated request gets back.
            run("import_set_counts", p);
        }
        tx.commit();
        return result;
    }

    // Takes an import back as a whole or not at all. It locks what the batch touched, refuses if
    // any of that has been changed, paid or added to since, then restores the updated lessees and
    // deletes the lessees and properties the import created. The batch row stays, marked with the
    // time, so it cannot be undone twice.
    UndoResult undoImport(std::int64_t userId, std::int64_t batchId,
                          std::string_view undoneAt) override
    {
        using Outcome = UndoResult::Outcome;
        UndoResult result;
        Transaction tx(*this);
        {
            Params p;
            p.integer(userId);
            run("import_lock_user", p);
        }
        std::int64_t lastPayment = 0;
        {
            Params p;
            p.integer(batchId);
            p.integer(userId);
            Result r = run("import_batch_by_id", p);
            // Also the case for another user's batch; the outcome is then the one UndoResult
            // starts with.
            if (r.rows() == 0) {
                return result;
            }
            if (!r.isNull(0, 1)) {
                result.outcome = Outcome::AlreadyUndone;
                return result;
            }
            lastPayment = r.integer(0, 0);
        }
        // Runs a statement whose single parameter is the batch id.
        const auto batchOnly = [&](const char* name) {
            Params p;
            p.integer(batchId);
            return run(name, p);
        };
        // Payments lock their lessee first; once these are held, none is half-way through.
        batchOnly("import_lock_batch_lessees");
        // Adding a lessee makes its foreign key take a share lock on the property row, which has
        // to wait while that row is locked for update.
        batchOnly("import_lock_batch_properties");
        {
            Params p;
            p.integer(batchId);
            p.integer(lastPayment);
            // Looks for the first lessee whose revision is not the one the import noted. A payment
            // raises the revision too, by moving the renewal date and credit, so column 2 tells
            // whether one was made after the import. A lessee deleted since is not found by the
            // join and does not stand in the way.
            Result r = run("import_batch_changed", p);
            if (r.rows() > 0) {
                result.outcome = r.text(0, 2) == "t" ? Outcome::Paid : Outcome::Changed;
                result.lesseeId = r.integer(0, 0);
                result.lesseeName = r.text(0, 1);
                return result;
            }
        }
        // Both concern the properties the import created, whose deletion would take their lessees
        // and payments along. So a lessee that did not come from this batch, or any payment
        // recorded for such a property, stops the undo.
        for (const auto& [name, outcome] :
             {std::pair{"import_batch_foreign_lessee", Outcome::Added},
              std::pair{"import_batch_property_payment", Outcome::Paid}}) {
            Result r = batchOnly(name);
            if (r.rows() > 0) {
                result.outcome = outcome;
                result.lesseeId = r.integer(0, 0);
                result.lesseeName = r.text(0, 1);
                return result;
            }
        }
        // The lessees are dealt with before the properties. Deleting the properties first would
        // remove the added lessees in them by cascade, and `removed` would come out too low.
        result.restored = batchOnly("import_restore_updated").affected();
        result.removed = batchOnly("import_delete_added").affected();
        {
            Params p;
            p.integer(batchId);
            p.integer(userId);
            result.propertiesRemoved = run("import_delete_created_properties", p).affected();
        }
        {
            Params p;
            p.integer(batchId);
            p.text(undoneAt);
            run("import_mark_undone", p);
        }
        tx.commit();
        result.outcome = Outcome::Undone;
        return result;
    }

private:
    // A lessee as an import finds it, owning its text.
    struct StoredLessee
    {
        std::int64_t id = 0;
        std::string name, occupation, phone, email, unitInfo, note, rentDueDate, renewalDate;
        std::int64_t anchorDay = 0;
        // Raised by a trigger at each update of the row.
        std::int64_t revision = 0;
    };

    // A PostgreSQL array literal of text or numbers, for one column of an unnest().
    class PgArray
    {
    public:
        // Every text is quoted, so that commas, braces, an empty text or the word NULL remain
        // plain text. Quotes and backslashes inside get a backslash: a"b becomes "a\"b".
        void add(std::string_view v)
        {
            next();
            m_text += '"';
            for (const char c : v) {
                if (c == '"' || c == '\\') {
                    m_text += '\\';
                }
                m_text += c;
            }
            m_text += '"';
        }
        // With this overload and the one for double, a bare 0 would be ambiguous, which is why
        // callers write std::int64_t{0}.
        void add(std::int64_t v)
        {
            next();
            m_text += std::to_string(v);
        }
        // to_chars writes the shortest text that reads back as the same number, which is at most
        // 24 characters for a double.
        void add(double v)
        {
            next();
            char buf[32];
            auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
            m_text.append(buf, end);
        }
        // Returns a closed copy and leaves m_text open, so the text can be taken more than once
        // and values can still be added. Without values it is "{}".
        std::string text() const { return m_text + '}'; }

    private:
        void next()
        {
            // Longer than the opening brace means that a value is there already and a comma is
            // due.
            if (m_text.size() > 1) {
                m_text += ',';
            }
        }
        std::string m_text = "{";
    };

    // Draws ids from the sequence behind the table's identity column, so they cannot clash with
    // ids given to rows inserted the ordinary way. A sequence does not take numbers back on a
    // rollback, so a refused import can leave gaps.
    std::vector<std::int64_t> newIds(const char* table, std::size_t count)
    {
        std::vector<std::int64_t> ids;
        if (count == 0) {
            return ids;
        }
        Params p;
        p.text(table);
        p.integer(static_cast<std::int64_t>(count));
        Result r = run("import_new_ids", p);
        ids.reserve(count);
        for (int i = 0; i < r.rows(); ++i) {
            ids.push_back(r.integer(i, 0));
        }
        // The callers use ids[k] for each row they planned, so a short list has to stop here.
        if (ids.size() != count) {
            fail("import ids");
        }
        return ids;
    }
    // ---- end of imports ----

private:
    // BEGIN now, ROLLBACK unless committed. A connection lost meanwhile ends the transaction on
    // the server anyway.
    class Transaction
    {
    public:
        // Connects and prepares before BEGIN, so that the statements that follow need no reconnect
        // in between. Transactions do not nest: a method called while one is open must not open
        // another. If BEGIN throws, the destructor does not run and no ROLLBACK is sent.
        explicit Transaction(PostgresStore& store)
            : m_store(store)
        {
            m_store.ensureConnected();
            m_store.exec("BEGIN");
        }
        // Errors are swallowed, because this also runs while another exception is on its way, when
        // a second one would end the process.
        ~Transaction()
        {
            if (!m_done && m_store.m_conn != nullptr) {
                try {
                    m_store.exec("ROLLBACK");
                } catch (const StoreError&) {
                }
            }
        }
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        void commit()
        {
            m_store.exec("COMMIT");
            // Set only after COMMIT has succeeded; if it throws, the destructor still tries a
            // ROLLBACK.
            m_done = true;
        }

    private:
        PostgresStore& m_store;
        bool m_done = false;
    };

    // A lessee with what recording a payment against it needs besides.
    struct LedgerLessee
    {
        Lessee lessee;
        std::string propertyName;
        std::string propertyAddress;
        // The user's currency now, copied into the payment so that a later change does not alter
        // it.
        std::string currency;
    };

    // One attempt at recording a payment: lock the lessee, look for an earlier payment with this
    // request id, work out the new date and credit, draw a receipt number, store the payment with
    // the state before and after, and move the lessee. All of it is committed together, so a
    // payment without its effect on the lessee, or the reverse, cannot remain.
    RecordResult tryRecordPayment(std::int64_t userId, const NewPayment& np)
    {
        using Outcome = RecordResult::Outcome;
        RecordResult result;
        Transaction tx(*this);
        // The lock first: a retry of this request waiting here sees the first one's payment
        // below, once that has committed.
        std::optional<LedgerLessee> lessee = readLedgerLessee(userId, np.lesseeId);
        {
            Params p;
            p.integer(userId);
            p.text(np.requestId);
            Result r = run("payment_by_request", p);
            // Looked at before the missing lessee is, so that a repeated request still gets its
            // receipt after the lessee has been deleted.
            if (r.rows() > 0) {
                Payment first = Payment::from(readPayment(r, 0));
                // Only the lessee and the amount are compared. A repeat that differs in the note
                // or method, for example, returns the first payment unchanged.
                if (first.lesseeId != np.lesseeId || first.amountMinor != np.amountMinor) {
                    result.outcome = Outcome::OtherDetails;
                    return result;
                }
                result.outcome = Outcome::Repeated;
                result.payment = std::move(first);
                if (lessee) {
                    result.lessee = std::move(lessee->lessee);
                }
                return result;
            }
        }
        if (!lessee) {
            result.outcome = Outcome::LesseeNotFound;
            return result;
        }
        const Lessee& l = lessee->lessee;
        const LedgerChange change = applyPaymentTo(l, np.amountMinor);
        // Nothing has been written up to here, so a refused payment uses up no receipt number.
        if (change.outcome != Outcome::Recorded) {
            result.outcome = change.outcome;
            return result;
        }
        std::int64_t sequence = 0;
        {
            Params p;
            p.integer(userId);
            // Starts at 1 for a user's first payment. The counter's row stays locked until the
            // transaction ends, so payments for different lessees of one user wait for each other
            // here. A rollback also takes the number back, which keeps the sequence without gaps.
            sequence = run("next_receipt", p).integer(0, 0);
        }
        std::int64_t id = 0;
        {
            Params p;
            p.integer(userId);
            p.integer(l.propertyId);
            p.integer(l.id);
            p.text(np.requestId);
            p.integer(sequence);
            p.text(receiptNumber(np.paidOn, sequence));
            p.integer(np.amountMinor);
            p.text(lessee->currency);
            p.text(np.paidOn);
            p.text(np.method);
            p.text(np.reference);
            p.text(np.note);
            // l was read before the payment and is not refreshed by setLedger() below, so it holds
            // the "before" values. voidPayment() later restores exactly these.
            p.text(l.renewalDate);
            p.text(change.renewalAfter);
            p.integer(l.creditMinor);
            p.integer(change.creditAfter);
            p.text(l.name);
            p.text(l.unitInfo);
            p.text(lessee->propertyName);
            p.text(lessee->propertyAddress);
            p.text(np.createdAt);
            id = run("insert_payment", p).integer(0, 0);
        }
        setLedger(l.id, change.renewalAfter, change.creditAfter);
        // Both are read back inside the transaction, so the result shows what is stored, including
        // the latest day paid with this payment counted.
        auto payment = paymentById(userId, id);
        auto after = readLedgerLessee(userId, l.id);
        if (!payment || !after) {
            fail("record payment");
        }
        tx.commit();
        result.outcome = Outcome::Recorded;
        result.payment = std::move(*payment);
        result.lessee = std::move(after->lessee);
        return result;
    }

    // Also locks the lessee's row, so it has to be called inside a Transaction; outside one the
    // lock would end with the statement. Nullopt means that there is no such lessee or that its
    // property belongs to another user.
    std::optional<LedgerLessee> readLedgerLessee(std::int64_t userId, std::int64_t lesseeId)
    {
        Params p;
        p.integer(lesseeId);
        p.integer(userId);
        Result r = run("ledger_lessee", p);
        if (r.rows() == 0) {
            return std::nullopt;
        }
        LedgerLessee out;
        Lessee& l = out.lessee;
        l.id = r.integer(0, 0);
        l.propertyId = r.integer(0, 1);
        l.name = r.text(0, 2);
        l.occupation = r.text(0, 3);
        l.phone = r.text(0, 4);
        l.email = r.text(0, 5);
        l.unitInfo = r.text(0, 6);
        l.note = r.text(0, 7);
        l.rentDueDate = r.text(0, 8);
        l.renewalDate = r.text(0, 9);
        l.createdAt = r.text(0, 10);
        l.creditMinor = r.integer(0, 11);
        l.anchorDay = static_cast<unsigned>(r.integer(0, 12));
        // NULL, and so empty, for a lessee without a payment that counts.
        l.lastPaidOn = r.text(0, 13);
        l.renewalPeriod = r.text(0, 14);
        l.renewalAmount = r.real(0, 15);
        out.propertyName = r.text(0, 16);
        out.propertyAddress = r.text(0, 17);
        out.currency = r.text(0, 18);
        return out;
    }

    // The indexes are those of PAYMENT_COLUMNS. The texts are views into r, which has to live as
    // long as the view is used. A boolean arrives as "t" or "f".
    static PaymentView readPayment(const Result& r, int i)
    {
        return PaymentView{r.integer(i, 0),  r.integer(i, 1),  r.integer(i, 2),
                           r.integer(i, 3),  r.text(i, 4),     r.text(i, 5),
                           r.text(i, 6),     r.text(i, 7),     r.text(i, 8),
                           r.text(i, 9),     r.text(i, 10),    r.text(i, 11),
                           r.integer(i, 12), r.integer(i, 13), r.text(i, 14) == "t",
                           r.text(i, 15),    r.text(i, 16),    r.text(i, 17),
                           r.text(i, 18),    r.text(i, 19),    r.text(i, 20)};
    }

    std::optional<Payment> paymentById(std::int64_t userId, std::int64_t id)
    {
        Params p;
        p.integer(id);
        p.integer(userId);
        Result r = run("payment_by_id", p);
        if (r.rows() == 0) {
            return std::nullopt;
        }
        return Payment::from(readPayment(r, 0));
    }

    // Leaves the anchor day alone, unlike update_lessee: a lessee with anchor day 31 whose date
    // moves to 28 February still has 31 on record. The statement does not check the user, so
    // callers pass a lessee they have read for that user before.
    void setLedger(std::int64_t lesseeId, std::string_view renewal, std::int64_t credit)
    {
        Params p;
        p.integer(lesseeId);
        p.text(renewal);
        p.integer(credit);
        run("set_ledger", p);
    }

    using Deadline = std::chrono::steady_clock::time_point;

    // Opens the connection without blocking: every wait is a poll() under the connect limit, so a
    // server that accepts and then says nothing (stopped, overloaded, a dead link) costs at most
    // that long. The connection stays non-blocking for the statements as well.
    void connect()
    {
        // A connection that went bad is still held when ensureConnected() calls this, and would
        // leak if it were overwritten.
        drop();
        const char* const keys[] = {"dbname", "client_encoding", nullptr};
        const char* const values[] = {m_url.c_str(), "UTF8", nullptr};
        // The last argument, 1, makes libpq expand dbname as a full connection string or URI.
        // client_encoding comes after it and so wins over a value given there; the store needs its
        // text as UTF-8.
        m_conn = PQconnectStartParams(keys, values, 1);
        if (m_conn == nullptr) {
            throw StoreError("cannot connect to PostgreSQL: out of memory");
        }
        const Deadline deadline = std::chrono::steady_clock::now() + m_options.connectTimeout;
        // libpq asks for the first wait to be for writing, as if PQconnectPoll had already said
        // so.
        PostgresPollingStatusType polled = PGRES_POLLING_WRITING;
        while (PQstatus(m_conn) != CONNECTION_BAD && polled != PGRES_POLLING_OK &&
               polled != PGRES_POLLING_FAILED) {
            if (!wait(polled == PGRES_POLLING_READING ? POLLIN : POLLOUT, deadline)) {
                drop();
                throw StoreError("cannot connect to PostgreSQL: no answer within " +
                                 std::to_string(m_options.connectTimeout.count()) + " ms");
            }
            polled = PQconnectPoll(m_conn);
        }
        if (PQstatus(m_conn) != CONNECTION_OK) {
            // Taken before drop(), since the message belongs to the connection that drop() frees.
            std::string message = errorText();
            drop();
            throw StoreError("cannot connect to PostgreSQL: " + message);
        }
        PQsetnonblocking(m_conn, 1);
        // Notices (such as "already exists, skipping" from the migration) are not errors.
        PQsetNoticeProcessor(
            m_conn, [](void*, const char*) {}, nullptr);
        // The server gives up on a statement at the same limit, so one this side stopped waiting
        // for does not run on there.
        exec("SET statement_timeout = " + std::to_string(m_options.queryTimeout.count()));
        // Prepared statements belong to one session, so a new connection starts without them.
        m_prepared = false;
    }

    // Closes the connection, if any. Non-blocking, so closing never waits on a stalled server;
    // the server ends that session's work when it notices (or at its statement timeout).
    void drop()
    {
        if (m_conn != nullptr) {
            PQfinish(m_conn);
            // PQfinish frees the object, so the pointer must not stay; null is how the other
            // methods recognise that there is no connection.
            m_conn = nullptr;
        }
        m_prepared = false;
    }

    // Waits until the connection's socket is ready for `events`; false once `deadline` passes.
    bool wait(short events, Deadline deadline)
    {
        const int fd = PQsocket(m_conn);
        if (fd < 0) {
            return true; // nothing to wait on: libpq reports the failure on its next call
        }
        for (;;) {
            // Worked out anew in each round from a fixed deadline, so interruptions by signals do
            // not extend the wait. Less than a whole millisecond left counts as passed.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0) {
                return false;
            }
            pollfd p{fd, events, 0};
            // The cap keeps the value within int. After a minute without an event poll() returns 0
            // and the loop looks at the deadline again.
            const int n = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 60'000)));
            // An error other than an interruption also counts as ready: the libpq call that
            // follows meets the same socket and reports it.
            if (n > 0 || (n < 0 && errno != EINTR)) {
                return true;
            }
        }
    }

    // Collects the outcome of the statement just sent, waiting at most the query limit. A
    // connection that does not answer in time is dropped: it may be mid-reply, and a server that
    // is stopped would never finish it. The next call opens a new one.
    Result await(int sent, const char* what)
    {
        if (sent == 0) {
            lost(what);
        }
        // One limit for sending the statement and receiving the whole answer together.
        const Deadline deadline = std::chrono::steady_clock::now() + m_options.queryTimeout;
        for (;;) {
            // On a non-blocking connection a large statement may be sent only in part; 1 means
            // that some is left, -1 that sending failed.
            const int flushed = PQflush(m_conn);
            if (flushed == 0) {
                break;
            }
            if (flushed < 0 || !wait(POLLOUT | POLLIN, deadline)) {
                flushed < 0 ? lost(what) : timedOut(what);
            }
            // Input is read while output is still waiting. If the server is sending too and nobody
            // reads, both sides could wait on full buffers.
            if (PQconsumeInput(m_conn) == 0) {
                lost(what);
            }
        }
        PGresult* outcome = nullptr;
        for (;;) {
            // PQgetResult would block while the answer is incomplete, and no time limit would
            // apply there.
            while (PQisBusy(m_conn) != 0) {
                if (!wait(POLLIN, deadline)) {
                    // Not yet owned by a Result, so it has to be freed by hand before the
                    // exception.
                    PQclear(outcome);
                    timedOut(what);
                }
                if (PQconsumeInput(m_conn) == 0) {
                    PQclear(outcome);
                    lost(what);
                }
            }
            PGresult* next = PQgetResult(m_conn);
            // Results have to be fetched until null comes; before that libpq considers the
            // statement unfinished and refuses to send another.
            if (next == nullptr) {
                break;
            }
            // Of several results (a script), the first failure or else the last one counts.
            if (outcome != nullptr && isFailure(outcome)) {
                PQclear(next);
            } else {
                PQclear(outcome);
                outcome = next;
            }
        }
        if (outcome == nullptr) {
            lost(what);
        }
        return Result(outcome);
    }

    // These two states are the only good outcomes here: no statement of this store starts a COPY
    // or asks for rows one by one. An empty query counts as a failure too.
    static bool isFailure(const PGresult* r)
    {
        const auto status = PQresultStatus(r);
        return status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK;
    }

    [[noreturn]] void timedOut(const char* what)
    {
        drop();
        throw StoreError(std::string("postgresql ") + what + ": no answer within " +
                         std::to_string(m_options.queryTimeout.count()) +
                         " ms; connection dropped");
    }

    // For errors of the connection itself, where its state is unknown and it is given up. An error
    // in a statement goes through fail(), which keeps the connection.
    [[noreturn]] void lost(const char* what)
    {
        std::string message = errorText();
        drop();
        throw StoreError(std::string("postgresql ") + what + ": " + message);
    }

    void prepareAll()
    {
        for (const auto& s : statements()) {
            // No parameter types are given, so the server infers them; where that would be unclear
            // or wrong, the statement has a cast such as $5::timestamp.
            Result r = await(PQsendPrepare(m_conn, s.name, s.text.c_str(), 0, nullptr), "prepare");
            if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
                fail("prepare");
            }
        }
        m_prepared = true;
    }

    // Sees only a loss that libpq has noticed already. If the server has gone away silently, the
    // next statement fails and throws, and the one after it gets a new connection. Nothing is sent
    // a second time by itself, because a statement whose answer was lost may have been carried
    // out.
    void ensureConnected()
    {
        if (m_conn == nullptr || PQstatus(m_conn) != CONNECTION_OK) {
            connect();
        }
        if (!m_prepared) {
            prepareAll();
        }
    }

    // Runs a prepared statement and returns its checked result. The values in p have to be in the
    // order of $1, $2 and so on. The final 0 asks for results as text, which is what Result
    // parses.
    Result run(const char* name, Params& p)
    {
        ensureConnected();
        Result r = await(
            PQsendQueryPrepared(m_conn, name, p.count(), p.values(), p.lengths(), p.formats(), 0),
            "query");
        check(r);
        return r;
    }

    // Does not connect, unlike run(): BEGIN, COMMIT and ROLLBACK concern the present session. On a
    // fresh connection a COMMIT would succeed with nothing to commit, and the lost work would look
    // saved.
    void exec(const std::string& sql)
    {
        if (m_conn == nullptr) {
            throw StoreError("postgresql query: connection lost");
        }
        check(await(PQsendQuery(m_conn, sql.c_str()), "query"));
    }

    void check(const Result& r)
    {
        if (isFailure(r.get())) {
            const char* state = PQresultErrorField(r.get(), PG_DIAG_SQLSTATE);
            // SQLSTATE 23505 is a unique violation. It gets its own type so that recordPayment()
            // can catch it; to other callers it is an ordinary StoreError.
            if (state != nullptr && std::string_view(state) == "23505") {
                throw UniqueViolation("postgresql query: " + errorText());
            }
            fail("query");
        }
    }

    [[noreturn]] void fail(const char* what)
    {
        throw StoreError(std::string("postgresql ") + what + ": " + errorText());
    }

    // libpq's last error on one line.
    std::string errorText() const
    {
        std::string message = m_conn != nullptr ? PQerrorMessage(m_conn) : "no connection";
        // libpq ends its messages with a newline and puts details on further lines. "ERROR: x",
        // newline, "DETAIL: y", newline becomes "ERROR: x DETAIL: y".
        while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
            message.pop_back();
        }
        for (auto& c : message) {
            if (c == '\n') {
                c = ' ';
            }
        }
        return message;
    }

    // Adds eight parameters in the order the lessee statements expect: $3 to $10 in add_lessee, $4
    // to $11 in update_lessee. The caller adds what comes before and after them.
    static void lesseeParams(Params& p, const LesseeFields& f)
    {
        p.text(f.name);
        p.text(f.occupation);
        p.text(f.phone);
        p.text(f.email);
        p.text(f.unitInfo);
        p.text(f.note);
        p.text(f.rentDueDate);
        p.text(f.renewalDate);
    }

    // Serves user_by_email and user_by_id, which select the same columns in the same order. The
    // texts are copied, because callers pass a temporary result.
    static std::optional<User> readUser(const Result& r)
    {
        if (r.rows() == 0) {
            return std::nullopt;
        }
        return User{r.integer(0, 0),           std::string(r.text(0, 1)), std::string(r.text(0, 2)),
                    std::string(r.text(0, 3)), std::string(r.text(0, 4)), std::string(r.text(0, 5)),
                    std::string(r.text(0, 6))};
    }

    // Kept for the store's whole life, since each reconnect needs it.
    std::string m_url;
    StoreOptions m_options;
    // Owned; null while there is no connection.
    PGconn* m_conn = nullptr;
    // True once all the statements are prepared in the current session.
    bool m_prepared = false;
};

// Throws StoreError if the server cannot be reached or a migration fails. Without migrate the
// schema is left alone, and the statements are prepared by the first call that needs them.
std::unique_ptr<Store> openPostgresStore(const std::string& url, bool migrate,
                                         const StoreOptions& options)
{
    auto store = std::make_unique<PostgresStore>(url, options);
    if (migrate) {
        store->migrate();
    }
    return store;
}

} // namespace domivo::server
