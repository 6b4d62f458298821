/*
 * Runs the shared store and import suites against SQLite files and adds tests for what SQLite
 * alone decides: journal mode, schema upgrades, cascading deletes, a failed commit and the restart
 * of the WAL. Names of new database files come from one counter under one temporary directory, so
 * tests share the directory but not their rows. server::openStore gives back a factory, and
 * calling that factory gives the store. Many tests act through a store and then read the same file
 * over a second, raw connection, which sees nothing until it is committed.
 */
#include "import_contract.h"
#include "store/store.h"
#include "store_contract.h"
#include "support.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sqlite3.h>
#include <vector>

namespace domivo::test {
namespace {

// Built on the first call and kept until the program ends, so a test can close a database and open
// the same path again.
TempDir& scratch()
{
    static TempDir dir;
    return dir;
}

// Only makes a name; the file appears when a store or SQLite opens it. The first call gives a path
// ending in store1.db, the next store2.db. The prefix "sqlite:" is seven characters long, and the
// tests below rely on that when they take the path with url.substr(7).
std::string freshSqlite()
{
    static int n = 0;
    return "sqlite:" + (scratch().path() / ("store" + std::to_string(++n) + ".db")).string();
}

// The backend carries the function and not a URL, so a contract test that asks for a database gets
// a new one at that moment.
INSTANTIATE_TEST_SUITE_P(Backends, StoreContract,
                         testing::Values(StoreBackend{"sqlite", freshSqlite}), backendName);
INSTANTIATE_TEST_SUITE_P(Backends, ImportContract,
                         testing::Values(StoreBackend{"sqlite", freshSqlite}), backendName);

std::string pragma(const std::string& path, const char* sql)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    std::string value;
    if (sqlite3_step(stmt) == SQLITE_ROW) {
        // The text belongs to the statement and is gone once that is finalized, so it is copied
        // here first.
        value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    }
    // Finalize comes before close, because sqlite3_close refuses to close a connection that still
    // has a statement.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return value;
}

TEST(SqliteStore, UsesWriteAheadLog)
{
    const std::string url = freshSqlite();
    auto store = server::openStore(url)();
    // WAL mode is kept in the database file itself, so another connection reports it as well.
    EXPECT_EQ(pragma(url.substr(7), "PRAGMA journal_mode"), "wal");
}

TEST(SqliteStore, MigratesAnOlderSchemaKeepingItsData)
{
    const std::string url = freshSqlite();
    const std::string path = url.substr(7);
    {
        // The store lives only in this block, so it has let go of the file before the raw
        // connection below alters the schema.
        auto store = server::openStore(url)();
        const auto user = store->createUser(server::NewUser{"old@example.com", "old@example.com",
                                                            "Old", "h", "2026-01-01 00:00:00"});
        // The 10 among the fields is the renewal amount; the last 10 is the number of properties
        // the account may have.
        store->addProperty(*user, server::PropertyFields{"House", "Kept", "Monthly", 10, "A"},
                           "2026-01-01 00:00:00", 10);
    }
    // Turn the file back into what the first released schema looked like.
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    // SQLite will not drop a column that an index or trigger still uses, so those go before each
    // DROP COLUMN. sqlite3_exec stops at the first statement that fails, and the version is set
    // last, so the file says 1 only when everything before it worked.
    sqlite3_exec(
        db,
        "DROP TABLE book_versions; DROP TRIGGER users_added; DROP TRIGGER users_changed;"
        "DROP TRIGGER properties_added; DROP TRIGGER properties_changed;"
        "DROP TRIGGER properties_removed; DROP TRIGGER lessees_added; DROP TRIGGER lessees_changed;"
        "DROP TRIGGER lessees_removed; DROP TRIGGER payments_added; DROP TRIGGER payments_changed;"
        "DROP TRIGGER payments_removed;"
        "DROP TABLE import_lessees; DROP TABLE import_properties; DROP TABLE import_batches;"
        "DROP TRIGGER lessees_revision; ALTER TABLE lessees DROP COLUMN revision;"
        "DROP TRIGGER lessees_owner_from_property; DROP INDEX lessees_owner;"
        "ALTER TABLE lessees DROP COLUMN user_id;"
        "DROP INDEX properties_list; CREATE INDEX properties_user ON properties(user_id, id);"
        "DROP TABLE signup_counts; DROP TABLE payments; DROP TABLE receipt_counters;"
        "DROP INDEX lessees_due; ALTER TABLE lessees DROP COLUMN credit_minor;"
        "ALTER TABLE lessees DROP COLUMN anchor_day; UPDATE schema_version SET version = 1",
        nullptr, nullptr, nullptr);
    sqlite3_close(db);

    auto store = server::openStore(url)();
    // The current schema version. A new migration changes this number and the "7" expected by the
    // version 3 upgrade test.
    EXPECT_EQ(store->schemaVersion(), 7);
    // The old index made by hand above must be replaced by the new one, so both names are checked.
    EXPECT_EQ(pragma(path, "SELECT count(*) FROM sqlite_master WHERE name = 'properties_list'"),
              "1");
    EXPECT_EQ(pragma(path, "SELECT count(*) FROM sqlite_master WHERE name = 'properties_user'"),
              "0");
    EXPECT_EQ(pragma(path, "SELECT count(*) FROM sqlite_master WHERE name = 'signup_counts'"), "1");
    std::vector<std::string> names;
    // The first account in a new database has id 1; the id returned by createUser went out of
    // scope with its block.
    store->listProperties(
        1, [&](const server::PropertyView& p) { names.emplace_back(p.propertyName); });
    EXPECT_EQ(names, std::vector<std::string>{"Kept"});
}

TEST(SqliteStore, UpgradesADatabaseFromBeforeTheLedgerInPlace)
{
    const auto path = scratch().path() / "fixture-v3.db";
    // The upgrade rewrites the file, so it works on a copy and the fixture stays at version 3 for
    // the next run.
    std::filesystem::copy_file(fixturePath("v3.sqlite"), path);
    // Shows that the file really starts out old; otherwise the checks after the upgrade would
    // prove nothing.
    ASSERT_EQ(pragma(path.string(), "SELECT version FROM schema_version"), "3");
    {
        TestServer server("sqlite:" + path.string());
        expectFixtureDataAfterUpgrade(server);
    }
    EXPECT_EQ(pragma(path.string(), "SELECT version FROM schema_version"), "7");
    // Lessees carry their owner's id next to the property's own. Zero rows here means the upgrade
    // copied no id that differs from the property's owner.
    EXPECT_EQ(pragma(path.string(), "SELECT count(*) FROM lessees l JOIN properties p ON "
                                    "p.id = l.property_id WHERE l.user_id <> p.user_id"),
              "0");
    EXPECT_EQ(pragma(path.string(), "PRAGMA integrity_check"), "ok");
    // The inner query sorts the rows, since group_concat alone promises no order; the days belong
    // to the lessees from lowest id to highest.
    EXPECT_EQ(
        pragma(path.string(),
               "SELECT group_concat(anchor_day) FROM (SELECT anchor_day FROM lessees ORDER BY id)"),
        "31,15,29,1");
}

TEST(SqliteStore, DeletingAPropertyTakesItsPaymentsAndDeletingALesseeKeepsThem)
{
    const std::string url = freshSqlite();
    auto store = server::openStore(url)();
    const auto user = *store->createUser(
        server::NewUser{"a@example.com", "a@example.com", "A", "h", "2026-01-01 00:00:00"});
    std::int64_t lessees[2] = {};
    std::int64_t properties[2] = {};
    // Two properties with one lessee each and three payments per lessee: six payments in all.
    for (int i = 0; i < 2; ++i) {
        properties[i] =
            *store->addProperty(user, server::PropertyFields{"House", "P", "Monthly", 10, "A"},
                                "2026-01-01 00:00:00", 10);
        lessees[i] = *store->addLessee(
            user, properties[i],
            server::LesseeFields{"L", "", "", "", "", "", "2026-01-01", "2026-01-01"},
            "2026-01-01 00:00:00", 10);
        for (int k = 0; k < 3; ++k) {
            // Gives "0-0" to "1-2", all different, because a request id the user has already used
            // would not record another payment.
            const std::string request = std::to_string(i) + "-" + std::to_string(k);
            store->recordPayment(user, server::NewPayment{lessees[i], 500, "2026-01-01", "Cash", "",
                                                          "", request, "2026-01-01 00:00:00"});
        }
    }
    const std::string path = url.substr(7);
    ASSERT_TRUE(store->deleteLessee(user, lessees[0]));
    EXPECT_EQ(pragma(path, "SELECT count(*) FROM payments"), "6");
    // There is no action that deletes a property; an operator (or a deleted account) does it in
    // SQL, with foreign keys on as the server keeps them.
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    // Foreign keys are a setting of the connection and normally off in SQLite, so this connection
    // turns them on before its DELETE.
    const std::string sql = "PRAGMA foreign_keys = ON; DELETE FROM properties WHERE id = " +
                            std::to_string(properties[0]);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
    // Six less the three of the deleted property; the next query shows that those left belong to
    // the other one.
    EXPECT_EQ(pragma(path, "SELECT count(*) FROM payments"), "3");
    EXPECT_EQ(pragma(path, "SELECT DISTINCT property_id FROM payments"),
              std::to_string(properties[1]));
}

// A group's COMMIT is where SQLite writes its pages to the WAL: a disk that refuses the write
// there must leave none of the group recorded, and the receipt numbers where they were.
TEST(SqliteStore, APaymentGroupWhoseCommitFailsRecordsNoneOfIt)
{
    const std::string url = freshSqlite();
    const std::string path = url.substr(7);
    auto factory = server::openStore(url);
    auto store = factory();
    const auto user = *store->createUser(
        server::NewUser{"a@example.com", "a@example.com", "A", "h", "2026-01-01 00:00:00"});
    const auto property = *store->addProperty(
        user, server::PropertyFields{"House", "P", "Monthly", 10, "A"}, "2026-01-01 00:00:00", 10);
    std::int64_t lessees[2] = {};
    for (auto& lessee : lessees) {
        lessee = *store->addLessee(
            user, property,
            server::LesseeFields{"L", "", "", "", "", "", "2026-01-01", "2026-01-01"},
            "2026-01-01 00:00:00", 10);
    }
    const auto order = [&](int lessee, const char* request) {
        return server::PaymentOrder{user,
                                    server::NewPayment{lessees[lessee], 1000, "2026-01-01", "Cash",
                                                       "", "", request, "2026-01-01 00:00:00"}};
    };
    // This payment is committed before the failure, so there is a state to compare with: receipt
    // counter at 1, and the first lessee renewed from 1 January to 1 February by 1000 minor units,
    // one month at 10.
    ASSERT_EQ(store->recordPayment(user, order(0, "first").payment).outcome,
              server::RecordResult::Outcome::Recorded);
    const std::vector<server::PaymentOrder> group = {order(0, "a"), order(1, "b"), order(0, "c")};
    {
        // The WAL has not started over yet, so the commit appends to it.
        FileSizeLimit full(std::filesystem::file_size(path + "-wal"));
        const auto results = store->recordPayments(group);
        ASSERT_EQ(results.size(), group.size());
        for (const auto& r : results) {
            // An empty result means the payment was not stored because of a failure; a refusal
            // would be a result with its own outcome.
            EXPECT_FALSE(r) << "recorded " << r->payment.receiptNumber << " in a failed commit";
        }
    }
    EXPECT_EQ(pragma(path, "SELECT group_concat(request_id) FROM payments"), "first");
    EXPECT_EQ(pragma(path, "SELECT last_number FROM receipt_counters"), "1");
    // The first lessee keeps the month from the payment before the group, and the second has not
    // moved.
    EXPECT_EQ(pragma(path, "SELECT group_concat(renewal_date) FROM "
                           "(SELECT renewal_date FROM lessees ORDER BY id)"),
              "2026-02-01,2026-01-01");

    // The same connection records the group once the disk takes writes again.
    const auto again = store->recordPayments(group);
    std::vector<std::string> receipts;
    for (const auto& r : again) {
        ASSERT_TRUE(r);
        receipts.push_back(r->payment.receiptNumber);
    }
    // The group used the same request ids as before and still got numbers 2 to 4, so the failed
    // commit kept neither the ids nor the numbers.
    EXPECT_EQ(receipts,
              (std::vector<std::string>{"R-2026-000002", "R-2026-000003", "R-2026-000004"}));
}

// The checkpoint sequence number in the WAL's header: it goes up each time the WAL starts over.
std::uint32_t walGeneration(const std::string& path)
{
    // A missing or short file leaves the zeros in place, and the function then gives 0.
    std::ifstream in(path + "-wal", std::ios::binary);
    unsigned char header[16] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    // The number is stored with its highest byte first: bytes 0, 0, 1, 2 give 258. Each byte is
    // widened before the shift, so a first byte of 128 or more does not overflow an int.
    return std::uint32_t{header[12]} << 24 | std::uint32_t{header[13]} << 16 |
           std::uint32_t{header[14]} << 8 | std::uint32_t{header[15]};
}

// Payments are written without pause; the WAL must still be copied back into the database file
// and start over, long before it reaches the length at which a writer would do it itself.
TEST(SqliteStore, TheWalStartsOverWhilePaymentsGoOn)
{
    const std::string url = freshSqlite();
    const std::string path = url.substr(7);
    auto factory = server::openStore(url);
    auto store = factory();
    const auto user = *store->createUser(
        server::NewUser{"a@example.com", "a@example.com", "A", "h", "2026-01-01 00:00:00"});
    const auto property = *store->addProperty(
        user, server::PropertyFields{"House", "P", "Daily", 10, "A"}, "2026-01-01 00:00:00", 10);
    std::vector<std::int64_t> lessees;
    for (int i = 0; i < 200; ++i) {
        lessees.push_back(*store->addLessee(
            user, property,
            server::LesseeFields{"L", "", "", "", "", "", "2026-01-01", "2026-01-01"},
            "2026-01-01 00:00:00", 1000));
    }
    // Read after the lessees are added, so only a restart during the payments can end the loop.
    const auto generation = walGeneration(path);
    // A WAL frame is a page of 4096 bytes behind a header of 24. The bound below of 12,000 frames
    // is therefore 49,440,000 bytes.
    constexpr std::uintmax_t kPageFrame = 4096 + 24;
    int n = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (walGeneration(path) == generation) {
        // Both checks sit inside the loop so that a WAL which never restarts ends the test, by
        // time or by length, and does not hang it.
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        ASSERT_LT(std::filesystem::file_size(path + "-wal"), 12'000 * kPageFrame);
        std::vector<std::string> requests;
        std::vector<server::PaymentOrder> group;
        for (int i = 0; i < 20; ++i, ++n) {
            requests.push_back("r" + std::to_string(n));
        }
        for (std::size_t i = 0; i < requests.size(); ++i) {
            // n no longer changes in this loop, and i * 7 runs from 0 to 133, so the twenty
            // payments of a group go to twenty different lessees.
            const auto lessee =
                lessees[(requests.size() * static_cast<std::size_t>(n) + i * 7) % lessees.size()];
            group.push_back({user, server::NewPayment{lessee, 1000, "2026-01-01", "Cash", "", "",
                                                      requests[i], "2026-01-01 00:00:00"}});
        }
        for (const auto& r : store->recordPayments(group)) {
            ASSERT_TRUE(r);
        }
    }
    // n counts the payments sent, so an equal row count shows that none was lost or doubled when
    // the WAL started over.
    EXPECT_EQ(pragma(path, "SELECT count(*) FROM payments"), std::to_string(n));
    EXPECT_EQ(pragma(path, "PRAGMA integrity_check"), "ok");
}

TEST(SqliteStore, RefusesADatabaseFromANewerServer)
{
    const std::string url = freshSqlite();
    // Opening is enough to create the schema. The factory is dropped at once, and no store is made
    // from it.
    server::openStore(url);
    const std::string path = url.substr(7);
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "UPDATE schema_version SET version = 99", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    try {
        // The refusal has to come from openStore itself, before any store is asked for. FAIL is
        // reached only when nothing was thrown.
        server::openStore(url);
        FAIL() << "opened a database of schema version 99";
    } catch (const server::StoreError& e) {
        EXPECT_NE(std::string(e.what()).find("newer"), std::string::npos) << e.what();
    }
}

TEST(SqliteStore, ReportsAnUnopenableFileAsAStoreError)
{
    // SQLite can create a missing file but not a missing directory. The second URL has a scheme
    // that openStore must refuse.
    EXPECT_THROW(server::openStore("sqlite:/nonexistent-dir/x/y.db"), server::StoreError);
    EXPECT_THROW(server::openStore("mysql://localhost/x"), server::StoreError);
}

} // namespace
} // namespace domivo::test
