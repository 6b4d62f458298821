// The behaviour every Store implementation must show, run against each backend.
#include "store_contract.h"

#include "actions/dispatcher.h"
#include "ledger/ledger.h"
#include "security/passwords.h"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <sodium.h>
#include <vector>

namespace domivo::test {
namespace {

using server::LesseeFields;
using server::LesseeView;
using server::NewToken;
using server::NewUser;
using server::PropertyFields;
using server::PropertyView;
using server::Store;

// A limit far above what these tests add, for the adds that are not about limits.
constexpr std::int64_t kMany = 10'000;

// Members are destroyed in reverse order, so the store goes before the factory that made it. The
// factory is kept so that a test can open a second store on the same database.
struct Opened
{
    server::StoreFactory factory;
    std::unique_ptr<Store> store;
};

// Asks the backend for a new database on every call, so the tests share no rows. Without a URL it
// records a failure and gives back an empty store; ASSERT_TRUE(o.store) in the tests then stops
// them before they use a null pointer.
Opened open(const StoreBackend& backend)
{
    const std::string url = backend.freshDatabaseUrl();
    if (url.empty()) {
        ADD_FAILURE() << "no database for backend " << backend.name;
        return {};
    }
    Opened o;
    o.factory = server::openStore(url);
    o.store = o.factory();
    return o;
}

// The address serves as both the written and the normalised form, so pass it already in lower
// case. A refused account is reported as a failure, and the helper still returns, with id 0.
std::int64_t addUser(Store& s, const std::string& email)
{
    auto id = s.createUser(NewUser{email, email, "Name", "hash", "2026-01-02 03:04:05"});
    EXPECT_TRUE(id.has_value());
    return id.value_or(0);
}

// The amount is in whole units of the currency, while payments below are in hundredths: a rent of
// 1500 is paid by 150'000.
PropertyFields property(std::string_view name, double amount = 1500)
{
    return PropertyFields{"House", name, "Monthly", amount, "1 Main St"};
}

// The due date and the renewal date are a year apart on purpose, so a store that mixed up the two
// columns would be noticed.
LesseeFields lessee(std::string_view name)
{
    return LesseeFields{name,     "Teacher", "+1 555",     "t@example.com",
                        "Unit 4", "note",    "2026-03-01", "2027-03-01"};
}

// Keeps the order in which the store visits the rows, so comparing the result also checks the
// order.
std::vector<std::string> propertyNames(Store& s, std::int64_t user)
{
    std::vector<std::string> names;
    s.listProperties(user, [&](const PropertyView& p) { names.emplace_back(p.propertyName); });
    return names;
}

std::vector<std::string> lesseeNames(Store& s, std::int64_t user, std::int64_t property)
{
    std::vector<std::string> names;
    // The returned bool is dropped here, so a refused property and an empty one both give an empty
    // list. Tests that care about the difference call listLessees themselves.
    s.listLessees(user, property, [&](const LesseeView& l) { names.emplace_back(l.name); });
    return names;
}

TEST_P(StoreContract, SchemaIsCurrentAndReopeningKeepsData)
{
    auto o = open(GetParam());
    ASSERT_TRUE(o.store);
    const int version = o.store->schemaVersion();
    EXPECT_GE(version, 1);
    const auto user = addUser(*o.store, "a@example.com");
    // A second store opened while the first is still in use: it must find the same schema and the
    // row already committed.
    auto again = o.factory();
    EXPECT_EQ(again->schemaVersion(), version);
    ASSERT_TRUE(again->findUserById(user).has_value());
}

TEST_P(StoreContract, AccountsAreUniqueByNormalisedEmail)
{
    auto o = open(GetParam());
    ASSERT_TRUE(o.store);
    auto& s = *o.store;
    const auto id = s.createUser(
        NewUser{"Ann@Example.com", "ann@example.com", "Ann Ó", "h", "2026-01-02 03:04:05"});
    ASSERT_TRUE(id);
    // Written differently but equal once normalised, so the second account is refused with an
    // empty result and not an exception.
    EXPECT_FALSE(s.createUser(
        NewUser{"ANN@example.com", "ann@example.com", "Other", "h2", "2026-01-02 03:04:05"}));

    auto user = s.findUserByEmail("ann@example.com");
    ASSERT_TRUE(user);
    // The lookup uses the normalised address, yet the account keeps the address as it was typed.
    // The refused attempt has changed neither the name nor the hash.
    EXPECT_EQ(user->id, *id);
    EXPECT_EQ(user->email, "Ann@Example.com");
    EXPECT_EQ(user->name, "Ann Ó");
    // NewUser names no currency, so this is what the store gives a new account.
    EXPECT_EQ(user->currency, "USD");
    EXPECT_EQ(user->passwordHash, "h");
    EXPECT_EQ(user->createdAt, "2026-01-02 03:04:05");

    EXPECT_TRUE(s.updateUser(*id, "Ann B", "NGN"));
    EXPECT_EQ(s.findUserById(*id)->currency, "NGN");
    // There is one account, so this id belongs to nobody; an update that matches no row says so
    // with false.
    EXPECT_FALSE(s.updateUser(*id + 100, "X", "USD"));
    EXPECT_FALSE(s.findUserByEmail("nobody@example.com"));
}

// Accounts made before the parameters changed hold libsodium's INTERACTIVE hashes (64 MiB): they
// keep logging in, and the first successful login stores a hash made with today's parameters.
TEST_P(StoreContract, ALoginReplacesAnOlderPasswordHash)
{
    auto o = open(GetParam());
    ASSERT_TRUE(o.store);
    auto& s = *o.store;
    server::Argon2idHasher hasher;
    const std::string password = "right pass";
    // The constant includes the closing NUL, so the buffer can be used as a C string below.
    char older[crypto_pwhash_STRBYTES];
    ASSERT_EQ(crypto_pwhash_str(older, password.data(), password.size(),
                                crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                crypto_pwhash_MEMLIMIT_INTERACTIVE),
              0);
    const auto id = s.createUser(
        NewUser{"old@example.com", "old@example.com", "Old", older, "2026-01-02 03:04:05"});
    ASSERT_TRUE(id);
    // The clock gives the same second at every call, so the result does not depend on when or how
    // fast the test runs.
    server::Dispatcher dispatcher(s, hasher, [] { return std::int64_t{1'800'000'000}; });
    const auto login = [&](const std::string& pass) {
        const nlohmann::json body = {
            {"action", "login"}, {"email", "old@example.com"}, {"password", pass}};
        return dispatcher.handle(server::Endpoint::Auth, body.dump(), "", "127.0.0.1").status;
    };
    // Reads the hash from the store each time, so the checks see what was written and not what the
    // dispatcher holds in memory.
    const auto stored = [&] { return s.findUserById(*id).value().passwordHash; };

    EXPECT_EQ(login("wrong pass"), 401u);
    // A failed login must not touch the hash: only a password that has been verified can be hashed
    // anew.
    EXPECT_EQ(stored(), older);

    EXPECT_EQ(login(password), 200u);
    const std::string upgraded = stored();
    EXPECT_NE(upgraded, older);
    // rfind with position 0 can match only at the start, so this is a prefix test. m counts KiB:
    // 19456 is 19 MiB, against the 64 MiB of the older hash.
    EXPECT_EQ(upgraded.rfind("$argon2id$v=19$m=19456,t=2,p=1$", 0), 0u) << upgraded;
    EXPECT_FALSE(hasher.needsRehash(upgraded));

    // The new hash logs in and is kept as it is; a wrong password still fails.
    EXPECT_EQ(login(password), 200u);
    EXPECT_EQ(stored(), upgraded);
    EXPECT_EQ(login("wrong pass"), 401u);
    EXPECT_EQ(stored(), upgraded);

    // Like updateUser, it answers false for an account that does not exist.
    EXPECT_FALSE(s.setPasswordHash(*id + 100, upgraded));
}

TEST_P(StoreContract, LoginFailuresCountWithinAWindow)
{
    auto o = open(GetParam());
    ASSERT_TRUE(o.store);
    auto& s = *o.store;
    // An address without a record reads as zero failures, so callers need no case of their own for
    // it.
    EXPECT_EQ(s.loginFailures("x@example.com").failures, 0);
    // After the address come the present time and the length of the window. The second failure, at
    // 1500, is 500 seconds into a window of 900, so it adds to the count and leaves the start at
    // 1000.
    s.recordLoginFailure("x@example.com", 1000, 900);
    s.recordLoginFailure("x@example.com", 1500, 900);
    EXPECT_EQ(s.loginFailures("x@example.com").failures, 2);
    EXPECT_EQ(s.loginFailures("x@example.com").windowStart, 1000);
    // The window has passed: counting starts again.
    s.recordLoginFailure("x@example.com", 1900, 900);
    // 1900 is exactly 1000 + 900, so a window does not include its last second: a failure at that
    // moment opens a new one with a count of 1.
    EXPECT_EQ(s.loginFailures("x@example.com").failures, 1);
    EXPECT_EQ(s.loginFailures("x@example.com").windowStart, 1900);
    s.clearLoginFailures("x@example.com");
    EXPECT_EQ(s.loginFailures("x@example.com").failures, 0);
}

TEST_P(StoreContract, SignupsCountPerAddressWithinAWindow)
{
    auto o = open(GetParam());
    ASSERT_TRUE(o.store);
    auto& s = *o.store;
    EXPECT_EQ(s.signups("192.0.2.1").accounts, 0);
    s.recordSignup("192.0.2.1", 1000, 3600);
    s.recordSignup("192.0.2.1", 2000, 3600);
    // The key is plain text to the store, so a whole IPv6 network can be counted under one key,
    // apart from the other addresses.
    s.recordSignup("2001:db8::/64", 2000, 3600);
    EXPECT_EQ(s.signups("192.0.2.1").accounts, 2);
    EXPECT_EQ(s.signups("192.0.2.1").windowStart, 1000);
    EXPECT_EQ(s.signups("2001:db8::/64").accounts, 1);
    // The window has passed: counting starts again.
    s.recordSignup("192.0.2.1", 4600, 3600);
    // The edge is the same as for logins: 1000 + 3600 is 4600, and a signup at that second already
    // starts a new window.
    EXPECT_EQ(s.signups("192.0.2.1").accounts, 1);
    EXPECT_EQ(s.signups("192.0.2.1").windowStart, 4600);
}

TEST_P(StoreContract, TokensAreFoundByHashTouchedAndPruned)
{
    auto o = open(GetParam());
    ASSERT_TRUE(o.store);
    auto& s = *o.store;
    const auto user = addUser(s, "t@example.com");
    // The length is given because a constructor without it would stop at the NUL in the first byte
    // and give an empty string.
    const std::string binary("\x00\xff\x10zz", 5); // digests are raw bytes, NULs included
    // The three times are creation, idle expiry and the absolute end of the token's life.
    s.insertToken(NewToken{binary, user, 100, 200, 1000});
    auto found = s.findToken(binary);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->userId, user);
    // Finding a token also brings its account's addresses, so the caller need not look up the
    // user.
    EXPECT_EQ(found->emailNorm, "t@example.com");
    EXPECT_EQ(found->email, "t@example.com");
    EXPECT_EQ(found->expiresAt, 200);
    EXPECT_EQ(found->absoluteExpiresAt, 1000);
    // Differs from the stored digest in the last byte alone. A store that compared only up to the
    // first NUL would find it.
    EXPECT_FALSE(s.findToken(std::string("\x00\xff\x10zy", 5)));

    s.touchToken(binary, 500);
    // Touching moves the idle expiry from 200 to 500.
    EXPECT_EQ(s.findToken(binary)->expiresAt, 500);

    // Pruning drops what has expired and keeps only the newest of the user's tokens.
    for (int i = 0; i < 5; ++i) {
        // Created at 200 to 204, so tok4 is the newest, and none of the five has expired at 600.
        s.insertToken(NewToken{"tok" + std::to_string(i), user, 200 + i, 10'000, 10'000});
    }
    // The present time is 600 and three tokens may stay. The first token goes because it has
    // expired; of the five others, tok2, tok3 and tok4 are the newest three.
    s.pruneTokens(user, 600, 3);
    EXPECT_FALSE(s.findToken(binary)); // idle expiry 500 <= 600
    EXPECT_FALSE(s.findToken("tok0"));
    EXPECT_FALSE(s.findToken("tok1"));
    EXPECT_TRUE(s.findToken("tok2"));
    EXPECT_TRUE(s.findToken("tok4"));
    s.deleteToken("tok4");
    EXPECT_FALSE(s.findToken("tok4"));
}

TEST_P(StoreContract, PropertiesListInInsertionOrderPerOwner)
{
    auto o = open(GetParam());
    ASSERT_TRUE(o.store);
    auto& s = *o.store;
    const auto ann = addUser(s, "ann@example.com");
    const auto bob = addUser(s, "bob@example.com");
    const auto first =
        s.addProperty(ann, property("Zeta", 0.1), "2026-01-01 00:00:00", kMany).value();
    s.addProperty(bob, property("Bob's"), "2026-01-01 00:00:00", kMany).value();
    s.addProperty(ann, property("Alpha ₦ 🏠", 1e12), "2026-01-01 00:00:01", kMany).value();
    // "Zeta" before "Alpha" shows that the list is not sorted by name, and Bob's property added
    // between the two does not show up in Ann's list.
    EXPECT_EQ(propertyNames(s, ann), (std::vector<std::string>{"Zeta", "Alpha ₦ 🏠"}));
    EXPECT_EQ(propertyNames(s, bob), (std::vector<std::string>{"Bob's"}));

    std::vector<double> amounts;
    s.listProperties(ann, [&](const PropertyView& p) {
        amounts.push_back(p.renewalAmount);
        if (p.id == first) {
            EXPECT_EQ(p.createdAt, "2026-01-01 00:00:00");
            EXPECT_EQ(p.address, "1 Main St");
        }
    });
    // 0.1 has no exact binary form, so it would show rounding on the way in or out; 1e12 does the
    // same for large amounts.
    EXPECT_EQ(amounts, (std::vector<double>{0.1, 1e12})); // exact round trip
    EXPECT_TRUE(s.findOwnedProperty(ann, first));
    // Another owner's property looks just like one that does not exist.
    EXPECT_FALSE(s.findOwnedProperty(bob, first));
}

TEST_P(StoreContract, LesseesAreReachableOnlyThroughTheOwner)
{
    auto o = open(GetParam());
    ASSERT_TRUE(o.store);
    auto& s = *o.store;
    const auto ann = addUser(s, "ann@example.com");
    const auto bob = addUser(s, "bob@example.com");
    const auto house = s.addProperty(ann, property("House"), "2026-01-01 00:00:00", kMany).value();
    const auto flat = s.addProperty(ann, property("Flat"), "2026-01-01 00:00:00", kMany).value();
    const auto bobs = s.addProperty(bob, property("Bob's"), "2026-01-01 00:00:00", kMany).value();

    const auto one = s.addLessee(ann, house, lessee("One"), "2026-01-01 00:00:00", kMany);
    const auto two = s.addLessee(ann, house, lessee("Two"), "2026-01-01 00:00:00", kMany);
    ASSERT_TRUE(one && two);
    EXPECT_EQ(lesseeNames(s, ann, house), (std::vector<std::string>{"One", "Two"}));

    std::vector<LesseeView> seen;
    std::string dates;
    s.listLessees(ann, house, [&](const LesseeView& l) {
        dates = std::string(l.rentDueDate) + "/" + std::string(l.renewalDate) + "/" +
                std::string(l.createdAt) + "/" + std::to_string(l.propertyId);
    });
    EXPECT_EQ(dates, "2026-03-01/2027-03-01/2026-01-01 00:00:00/" + std::to_string(house));

    // Bob reaches none of it, and his attempts change nothing.
    EXPECT_FALSE(s.addLessee(bob, house, lessee("Intruder"), "2026-01-01 00:00:00", kMany));
    // A property of someone else gives false and no visit; FAIL in the callback would report a row
    // that slipped through.
    EXPECT_FALSE(s.listLessees(bob, house, [](const LesseeView&) { FAIL(); }));
    EXPECT_FALSE(s.updateLessee(bob, house, *one, lessee("Changed")));
    // Here Bob names a property he does own. That must not be enough: the lessee has to belong to
    // the property named.
    EXPECT_FALSE(s.updateLessee(bob, bobs, *one, lessee("Changed")));
    EXPECT_FALSE(s.deleteLessee(bob, *one));
    EXPECT_EQ(lesseeNames(s, ann, house), (std::vector<std::string>{"One", "Two"}));

    // The owner must name the lessee's own property.
    EXPECT_FALSE(s.updateLessee(ann, flat, *one, lessee("Moved")));
    EXPECT_TRUE(s.updateLessee(ann, house, *one, lessee("One again")));
    // Ann owns the flat, so the empty list is a success. Bob's request above got false for the
    // same lack of rows.
    EXPECT_TRUE(s.listLessees(ann, flat, [](const LesseeView&) { FAIL(); }));
    EXPECT_TRUE(s.deleteLessee(ann, *two));
    // The row is gone after the first delete, so the second one matches nothing and says so.
    EXPECT_FALSE(s.deleteLessee(ann, *two));
    EXPECT_EQ(lesseeNames(s, ann, house), (std::vector<std::string>{"One again"}));
}

TEST_P(StoreContract, IdsAreNeverHandedOutTwice)
{
    // A stale id held by a client must not land on a newer row.
    auto o = open(GetParam());
    ASSERT_TRUE(o.store);
    auto& s = *o.store;
    const auto ann = addUser(s, "ann@example.com");
    const auto house = s.addProperty(ann, property("House"), "2026-01-01 00:00:00", kMany).value();
    const auto first = s.addLessee(ann, house, lessee("One"), "2026-01-01 00:00:00", kMany);
    ASSERT_TRUE(first);
    // Deleting the newest row is the case that matters: a store that takes the highest existing id
    // plus one would hand out this id again.
    EXPECT_TRUE(s.deleteLessee(ann, *first));
    const auto next = s.addLessee(ann, house, lessee("Two"), "2026-01-01 00:00:00", kMany);
    ASSERT_TRUE(next);
    EXPECT_GT(*next, *first);
}

TEST_P(StoreContract, AddsStopAtTheLimitsPerAccountAndPerProperty)
{
    auto o = open(GetParam());
    ASSERT_TRUE(o.store);
    auto& s = *o.store;
    const auto ann = addUser(s, "ann@example.com");
    const auto bob = addUser(s, "bob@example.com");
    std::int64_t house = 0;
    for (int i = 0; i < 3; ++i) {
        // The last argument is the limit itself, passed with each add: with 3, the adds for i = 0,
        // 1 and 2 succeed and the next is refused.
        const auto id =
            s.addProperty(ann, property("P" + std::to_string(i)), "2026-01-01 00:00:00", 3);
        ASSERT_TRUE(id) << i;
        house = *id;
    }
    EXPECT_FALSE(s.addProperty(ann, property("One too many"), "2026-01-01 00:00:00", 3));
    EXPECT_EQ(propertyNames(s, ann).size(), 3u);
    EXPECT_TRUE(s.addProperty(bob, property("Bob's"), "2026-01-01 00:00:00", 3)); // per account

    const auto one = s.addLessee(ann, house, lessee("One"), "2026-01-01 00:00:00", 2);
    ASSERT_TRUE(one);
    EXPECT_TRUE(s.addLessee(ann, house, lessee("Two"), "2026-01-01 00:00:00", 2));
    EXPECT_FALSE(s.addLessee(ann, house, lessee("Three"), "2026-01-01 00:00:00", 2));
    EXPECT_EQ(lesseeNames(s, ann, house), (std::vector<std::string>{"One", "Two"}));
    // The limit counts the lessees there now and not those ever added, so a delete makes room for
    // one more.
    EXPECT_TRUE(s.deleteLessee(ann, *one));
    EXPECT_TRUE(s.addLessee(ann, house, lessee("Three"), "2026-01-01 00:00:00", 2));
}

TEST_P(StoreContract, PurgeDeletesExpiredTokensAndPastThrottleWindows)
{
    auto o = open(GetParam());
    ASSERT_TRUE(o.store);
    auto& s = *o.store;
    const auto user = addUser(s, "p@example.com");
    s.insertToken(NewToken{"idle", user, 0, 900, 5000});      // idle expiry passed
    s.insertToken(NewToken{"absolute", user, 0, 5000, 1000}); // lifetime over, exactly now
    s.insertToken(NewToken{"live", user, 0, 1001, 5000});
    s.recordLoginFailure("old@example.com", 100, 900);    // window ended at 1000
    s.recordLoginFailure("recent@example.com", 500, 900); // window ends at 1400
    s.recordSignup("192.0.2.1", 0, 1000);                 // window ended at 1000
    s.recordSignup("192.0.2.2", 1, 1000);                 // window ends at 1001
    // The arguments are the present time, the login window and the signup window. An end at or
    // before 1000 is past, so the tokens ending at 900 and 1000 go and the one ending at 1001
    // stays.
    const auto purged = s.purgeExpired(1000, 900, 1000);
    EXPECT_EQ(purged.tokens, 2);
    EXPECT_EQ(purged.loginFailures, 1);
    EXPECT_EQ(purged.signupCounts, 1);
    EXPECT_EQ(s.signups("192.0.2.1").accounts, 0);
    EXPECT_EQ(s.signups("192.0.2.2").accounts, 1);
    EXPECT_FALSE(s.findToken("idle"));
    EXPECT_FALSE(s.findToken("absolute"));
    EXPECT_TRUE(s.findToken("live"));
    EXPECT_EQ(s.loginFailures("old@example.com").failures, 0);
    EXPECT_EQ(s.loginFailures("recent@example.com").failures, 1);
    // The counts are of rows deleted by this call, so the same purge a second time reports zeros.
    const auto again = s.purgeExpired(1000, 900, 1000);
    EXPECT_EQ(again.tokens, 0);
    EXPECT_EQ(again.loginFailures, 0);
    EXPECT_EQ(again.signupCounts, 0);
}

// A landlord with one monthly property at 1,500.00 and lessees renewing on given days.
struct Ledger
{
    std::int64_t user = 0;
    std::int64_t property = 0;
};

// Makes one account with one property and gives back both ids, which the helpers below take
// together. With the default rent, 150'000 in minor units pays one month.
Ledger ledgerOf(Store& s, const std::string& email, double rent = 1500,
                const char* period = "Monthly")
{
    Ledger l;
    l.user = addUser(s, email);
    l.property =
        s.addProperty(l.user, PropertyFields{"House", "Marina Flats", period, rent, "1 Marina Rd"},
                      "2026-01-01 00:00:00", kMany)
            .value();
    return l;
}

// The renewal date also sets the anchor day: a lessee renewing on 31 January is anchored on the
// 31st, even after a shorter month has moved the date to the 28th.
std::int64_t lesseeRenewing(Store& s, const Ledger& l, std::string_view name,
                            std::string_view renewal)
{
    LesseeFields f = lessee(name);
    f.renewalDate = renewal;
    return s.addLessee(l.user, l.property, f, "2026-01-01 00:00:00", kMany).value();
}

// The amount is in minor units. The request id is what tells a retry from a new payment, so a test
// gives a new id to each payment it wants recorded.
server::NewPayment pay(std::int64_t lessee, std::int64_t amount, std::string_view requestId,
                       std::string_view paidOn = "2026-01-10")
{
    return server::NewPayment{lessee, amount, paidOn,    "Cash",
                              "",     "",     requestId, "2026-01-10 09:00:00"};
}

// What payments change on a lessee, held as copies so that it can be compared after the listing is
// over. lastPaidOn is empty when no payment counts.
struct LesseeLedger
{
    std::string renewal;
    std::int64_t credit = 0;
    std::string lastPaidOn;
};

// Reads the lessee from the list as a client would see it. One that is not in the list gives an
// empty renewal date and no credit.
LesseeLedger ledgerState(Store& s, const Ledger& l, std::int64_t lessee)
{
    LesseeLedger out;
    s.listLessees(l.user, l.property, [&](const LesseeView& v) {
        if (v.id == lessee) {
            out = {std::string(v.renewalDate), v.creditMinor, std::string(v.lastPaidOn)};
        }
    });
    return out;
}

// Makes full copies of the views the store passes to the callback. A refused filter gives an empty
// list here, so tests about access look at the result of listPayments directly.
std::vector<server::Payment> payments(Store& s, std::int64_t user, server::PaymentFilter filter)
{
    std::vector<server::Payment> out;
    s.listPayments(user, filter,
                   [&](const server::PaymentView& p) { out.push_back(server::Payment::from(p)); });
    return out;
}

using Outcome = server::RecordResult::Outcome;

TEST_P(StoreContract, PaymentsCoverWholePeriodsAndKeepTheRestAsCredit)
{
    auto o = open(GetParam());
    ASSERT_TRUE(o.store);
    auto& s = *o.store;
    const Ledger l = ledgerOf(s, "ann@example.com");
    const auto ada = lesseeRenewing(s, l, "Ada", "2026-01-31");

    // Part of a period: only credit.
    auto first = s.recordPayment(l.user, pay(ada, 100'000, "req-1", "2026-01-20"));
    ASSERT_EQ(first.outcome, Outcome::Recorded);
    EXPECT_EQ(first.payment.receiptNumber, "R-2026-000001");
    EXPECT_EQ(first.payment.renewalBefore, "2026-01-31");
    // 100'000 is less than the month's 150'000, so the date stays and the whole amount becomes
    // credit.
    EXPECT_EQ(first.payment.renewalAfter, "2026-01-31");
    EXPECT_EQ(first.payment.creditBefore, 0);
    EXPECT_EQ(first.payment.creditAfter, 100'000);
    EXPECT_EQ(first.payment.currency, "USD");
    EXPECT_EQ(first.payment.lesseeName, "Ada");
    EXPECT_EQ(first.payment.propertyName, "Marina Flats");
    EXPECT_EQ(first.payment.propertyAddress, "1 Marina Rd");
    EXPECT_EQ(first.payment.createdAt, "2026-01-10 09:00:00");
    ASSERT_TRUE(first.lessee);
    EXPECT_EQ(first.lessee->creditMinor, 100'000);
    EXPECT_EQ(first.lessee->lastPaidOn, "2026-01-20");

    // With the credit, two whole periods: 31 Jan -> 28 Feb -> 31 Mar (the anchor day comes back).
    auto second = s.recordPayment(l.user, pay(ada, 200'000, "req-2", "2026-01-05"));
    ASSERT_EQ(second.outcome, Outcome::Recorded);
    EXPECT_EQ(second.payment.receiptNumber, "R-2026-000002");
    EXPECT_EQ(second.payment.renewalBefore, "2026-01-31");
    // The credit of 100'000 and the new 200'000 make 300'000, exactly two months at 150'000, so
    // the date moves twice and nothing is left over.
    EXPECT_EQ(second.payment.renewalAfter, "2026-03-31");
    EXPECT_EQ(second.payment.creditBefore, 100'000);
    EXPECT_EQ(second.payment.creditAfter, 0);
    const LesseeLedger now = ledgerState(s, l, ada);
    EXPECT_EQ(now.renewal, "2026-03-31");
    EXPECT_EQ(now.credit, 0);
    EXPECT_EQ(now.lastPaidOn, "2026-01-20"); // the latest day paid, not the latest recorded

    // Listed by the day paid.
    const auto listed = payments(s, l.user, {ada, 0});
    ASSERT_EQ(listed.size(), 2u);
    // The second payment was recorded later but paid on 5 January, before the first on the 20th,
    // so it is listed first.
    EXPECT_EQ(listed[0].id, second.payment.id);
    EXPECT_EQ(listed[1].id, first.payment.id);
    // A lessee id of 0 leaves the filter open to the whole property. The range starts after 5
    // January, so only the first payment is in it.
    EXPECT_EQ(payments(s, l.user, {0, l.property, "2026-01-06", "2026-01-31"}).size(), 1u);
}

TEST_P(StoreContract, ThreeHundredThirtyPaidAsTwoPartsIsPaidInFull)
{
    auto o = open(GetParam());
    ASSERT_TRUE(o.store);
    auto& s = *o.store;
    const Ledger l = ledgerOf(s, "ann@example.com", 300.30);
    const auto ada = lesseeRenewing(s, l, "Ada", "2026-02-01");
    // 10'010 and 20'020 make 30'030, the rent of 300.30 in minor units. A rent turned into 30'031
    // would leave the date unmoved, and 30'029 would leave a credit of 1, so the checks below
    // catch a rounding slip either way.
    ASSERT_EQ(s.recordPayment(l.user, pay(ada, 10'010, "a")).outcome, Outcome::Recorded);
    const auto rest = s.recordPayment(l.user, pay(ada, 20'020, "b"));
    EXPECT_EQ(rest.payment.renewalAfter, "2026-03-01");
    EXPECT_EQ(rest.payment.creditAfter, 0);
}

TEST_P(StoreContract, ARetriedRequestRecordsOnce)
{
    auto o = open(GetParam());
    ASSERT_TRUE(o.store);
    auto& s = *o.store;
    const Ledger l = ledgerOf(s, "ann@example.com");
    const auto ada = lesseeRenewing(s, l, "Ada", "2026-01-31");
    const auto ben = lesseeRenewing(s, l, "Ben", "2026-01-31");
    const auto first = s.recordPayment(l.user, pay(ada, 150'000, "same"));
    ASSERT_EQ(first.outcome, Outcome::Recorded);

    // Same details (another note or day does not matter): the first payment, nothing new.
    auto again = pay(ada, 150'000, "same", "2026-01-11");
    // The day paid differs too, and neither change makes this a new request.
    again.note = "retried";
    const auto repeated = s.recordPayment(l.user, again);
    EXPECT_EQ(repeated.outcome, Outcome::Repeated);
    EXPECT_EQ(repeated.payment.id, first.payment.id);
    EXPECT_EQ(repeated.payment.receiptNumber, "R-2026-000001");
    ASSERT_TRUE(repeated.lessee);
    // One month on from 31 January, not two: the retry has not moved the date again. February has
    // no 31st, so the date falls on the 28th.
    EXPECT_EQ(repeated.lessee->renewalDate, "2026-02-28");

    // The id is the same, but one minor unit more or another lessee makes it a different payment.
    // It is refused and not answered with the first.
    EXPECT_EQ(s.recordPayment(l.user, pay(ada, 150'001, "same")).outcome, Outcome::OtherDetails);
    EXPECT_EQ(s.recordPayment(l.user, pay(ben, 150'000, "same")).outcome, Outcome::OtherDetails);
    EXPECT_EQ(payments(s, l.user, {0, l.property}).size(), 1u);
    EXPECT_EQ(ledgerState(s, l, ada).renewal, "2026-02-28");
    EXPECT_EQ(ledgerState(s, l, ben).renewal, "2026-01-31");
    // No receipt number was used up by the refusals.
    EXPECT_EQ(s.recordPayment(l.user, pay(ben, 1, "next")).payment.receiptNumber, "R-2026-000002");
}

TEST_P(StoreContract, PaymentsRecordedTogetherKeepEachOnesOutcome)
{
    auto o = open(GetParam());
    ASSERT_TRUE(o.store);
    auto& s = *o.store;
    const Ledger l = ledgerOf(s, "ann@example.com");
    const Ledger bob = ledgerOf(s, "bob@example.com");
    const auto ada = lesseeRenewing(s, l, "Ada", "2026-01-31");
    const auto ben = lesseeRenewing(s, l, "Ben", "2026-02-01");
    const auto cy = lesseeRenewing(s, l, "Cy", "2026-02-01");
    const auto gone = lesseeRenewing(s, l, "Gone", "2026-02-01");
    const auto bobs = lesseeRenewing(s, bob, "Bobs", "2026-02-01");
    // Deleted before the group runs, so her id is one that did exist but can no longer be paid
    // for.
    ASSERT_TRUE(s.deleteLessee(l.user, gone));

    struct Expected
    {
        server::PaymentOrder order;
        Outcome outcome;
        const char* receipt; // of the payment answered, if any
    };
    // Carried out in this order, each payment seeing those before it. The amount for "b2" would
    // pay for 10'000'000'000'000 / 150'000, about 66 million months or 5.5 million years, which no
    // date here can hold.
    const std::vector<Expected> group = {
        {{l.user, pay(ada, 150'000, "a1")}, Outcome::Recorded, "R-2026-000001"},
        {{l.user, pay(ben, 150'000, "b1")}, Outcome::Recorded, "R-2026-000002"},
        // The same request again in the same group answers the first.
        {{l.user, pay(ada, 150'000, "a1")}, Outcome::Repeated, "R-2026-000001"},
        // Refused, each rolled back alone with the receipt number it would have used.
        {{l.user, pay(cy, 150'000, "a1")}, Outcome::OtherDetails, nullptr},
        {{l.user, pay(gone, 150'000, "g1")}, Outcome::LesseeNotFound, nullptr},
        {{l.user, pay(bobs, 150'000, "x1")}, Outcome::LesseeNotFound, nullptr},
        {{l.user, pay(ben, 10'000'000'000'000, "b2")}, Outcome::BeyondCalendar, nullptr},
        {{l.user, pay(cy, 150'000, "c1")}, Outcome::Recorded, "R-2026-000003"},
        // Sees the payment before it in the group: 28 Feb -> 31 Mar (anchored on the 31st).
        {{l.user, pay(ada, 150'000, "a2")}, Outcome::Recorded, "R-2026-000004"},
        {{bob.user, pay(bobs, 150'000, "a1")}, Outcome::Recorded, "R-2026-000001"},
    };
    std::vector<server::PaymentOrder> orders;
    for (const auto& e : group) {
        orders.push_back(e.order);
    }
    // Results come back in the order of the orders, one for each, so the same index serves both
    // lists.
    const auto results = s.recordPayments(orders);
    ASSERT_EQ(results.size(), group.size());
    for (std::size_t i = 0; i < group.size(); ++i) {
        // A refused payment still has a result. An empty one would mean that storing it failed,
        // which no outcome in the table stands for.
        ASSERT_TRUE(results[i]) << "payment " << i << " failed";
        EXPECT_EQ(results[i]->outcome, group[i].outcome) << "payment " << i;
        if (group[i].receipt != nullptr) {
            EXPECT_EQ(results[i]->payment.receiptNumber, group[i].receipt) << "payment " << i;
        }
    }
    // The repeat at index 2 is answered with the very payment from index 0, though neither was
    // committed before the group began.
    EXPECT_EQ(results[2]->payment.id, results[0]->payment.id);
    EXPECT_EQ(results[8]->payment.renewalBefore, "2026-02-28");
    EXPECT_EQ(results[8]->payment.renewalAfter, "2026-03-31");

    // Nothing of the refused ones was written.
    std::vector<std::string> receipts;
    for (const auto& p : payments(s, l.user, {0, l.property})) {
        receipts.push_back(p.receiptNumber);
    }
    // Sorted by number because these payments share one paid day, and the test does not rely on
    // how the list orders them.
    std::sort(receipts.begin(), receipts.end());
    EXPECT_EQ(receipts, (std::vector<std::string>{"R-2026-000001", "R-2026-000002", "R-2026-000003",
                                                  "R-2026-000004"}));
    // Ben moves one month, for "b1" alone; the refused "b2" has left no trace. Cy likewise moves
    // once, for "c1".
    EXPECT_EQ(ledgerState(s, l, ben).renewal, "2026-03-01");
    EXPECT_EQ(ledgerState(s, l, cy).renewal, "2026-03-01");
    EXPECT_EQ(ledgerState(s, l, ada).renewal, "2026-03-31");
    EXPECT_EQ(ledgerState(s, bob, bobs).renewal, "2026-03-01");
    // Four payments were recorded for this user and four refused. The next number is 5, so the
    // refusals used none.
    EXPECT_EQ(s.recordPayment(l.user, pay(ben, 1, "b3")).payment.receiptNumber, "R-2026-000005");
}

TEST_P(StoreContract, VoidingRestoresOnlyTheLatestPayment)
{
    using VoidOutcome = server::VoidResult::Outcome;
    auto o = open(GetParam());
    ASSERT_TRUE(o.store);
    auto& s = *o.store;
    const Ledger l = ledgerOf(s, "ann@example.com");
    const auto ada = lesseeRenewing(s, l, "Ada", "2026-01-31");
    const auto p1 = s.recordPayment(l.user, pay(ada, 150'000, "1", "2026-01-10")).payment;
    // The first payment brings the date to 28 February. The second pays one more month, to 31
    // March, and leaves 200'000 - 150'000 = 50'000 as credit.
    const auto p2 = s.recordPayment(l.user, pay(ada, 200'000, "2", "2026-01-12")).payment;
    ASSERT_EQ(ledgerState(s, l, ada).renewal, "2026-03-31");
    ASSERT_EQ(ledgerState(s, l, ada).credit, 50'000);

    // An older payment: marked void, the dates stay.
    const auto older = s.voidPayment(l.user, p1.id, "Bounced cheque", "2026-01-13 10:00:00");
    EXPECT_EQ(older.outcome, VoidOutcome::Voided);
    // Putting back what stood before this payment would also wipe out the later one, so only the
    // mark is set and the lessee keeps date and credit.
    EXPECT_FALSE(older.restored);
    EXPECT_FALSE(older.latest);
    EXPECT_TRUE(older.payment.voided);
    EXPECT_EQ(older.payment.voidReason, "Bounced cheque");
    EXPECT_EQ(ledgerState(s, l, ada).renewal, "2026-03-31");
    // Voiding happens once; the second attempt is refused with an outcome of its own.
    EXPECT_EQ(s.voidPayment(l.user, p1.id, "again", "2026-01-13 10:00:00").outcome,
              VoidOutcome::AlreadyVoided);

    // The latest: its before-values come back.
    const auto latest = s.voidPayment(l.user, p2.id, "Typed twice", "2026-01-13 10:00:00");
    EXPECT_EQ(latest.outcome, VoidOutcome::Voided);
    EXPECT_TRUE(latest.restored);
    ASSERT_TRUE(latest.lessee);
    // The values from just before the second payment. The date does not go back to 31 January,
    // although the first payment is void as well.
    EXPECT_EQ(latest.lessee->renewalDate, "2026-02-28");
    EXPECT_EQ(latest.lessee->creditMinor, 0);
    EXPECT_EQ(latest.lessee->lastPaidOn, ""); // nothing paid that still counts
    const auto listed = payments(s, l.user, {ada, 0});
    ASSERT_EQ(listed.size(), 2u); // never deleted
    EXPECT_TRUE(listed[0].voided && listed[1].voided);

    // A date set by hand after the payment is not undone by voiding it.
    const auto p3 = s.recordPayment(l.user, pay(ada, 150'000, "3")).payment;
    LesseeFields edited = lessee("Ada");
    // The payment had moved the date to 31 March, so the store can tell that somebody has set
    // another one since.
    edited.renewalDate = "2026-06-15";
    ASSERT_TRUE(s.updateLessee(l.user, l.property, ada, edited));
    const auto afterEdit = s.voidPayment(l.user, p3.id, "Wrong lessee", "2026-01-13 10:00:00");
    // It is the latest payment, yet nothing is restored: being the latest is not enough, the
    // lessee must also still stand where the payment left it.
    EXPECT_TRUE(afterEdit.latest);
    EXPECT_FALSE(afterEdit.restored);
    EXPECT_EQ(ledgerState(s, l, ada).renewal, "2026-06-15");

    EXPECT_EQ(s.voidPayment(l.user, p3.id + 1000, "x", "2026-01-13 10:00:00").outcome,
              VoidOutcome::NotFound);
}

TEST_P(StoreContract, PaymentsAreReachableOnlyByTheirOwner)
{
    using VoidOutcome = server::VoidResult::Outcome;
    auto o = open(GetParam());
    ASSERT_TRUE(o.store);
    auto& s = *o.store;
    const Ledger ann = ledgerOf(s, "ann@example.com");
    const Ledger bob = ledgerOf(s, "bob@example.com");
    const auto ada = lesseeRenewing(s, ann, "Ada", "2026-01-31");
    const auto bobs = lesseeRenewing(s, bob, "Bobs", "2026-01-31");
    const auto paid = s.recordPayment(ann.user, pay(ada, 150'000, "r")).payment;

    // Ann's lessee gets the same answer as one that does not exist, so Bob cannot learn from it
    // that the id is in use.
    EXPECT_EQ(s.recordPayment(bob.user, pay(ada, 150'000, "x")).outcome, Outcome::LesseeNotFound);
    EXPECT_EQ(s.voidPayment(bob.user, paid.id, "mine now", "2026-01-13 10:00:00").outcome,
              VoidOutcome::NotFound);
    // Neither a lessee nor a property of another owner can be used as a filter: the answer is
    // false and the callback is not called.
    EXPECT_FALSE(s.listPayments(bob.user, {ada, 0}, [](const auto&) { FAIL(); }));
    EXPECT_FALSE(s.listPayments(bob.user, {0, ann.property}, [](const auto&) { FAIL(); }));
    // An owned lessee or property without payments is an empty list, not a refusal.
    EXPECT_TRUE(s.listPayments(bob.user, {bobs, 0}, [](const auto&) { FAIL(); }));
    EXPECT_TRUE(s.listPayments(bob.user, {0, bob.property}, [](const auto&) { FAIL(); }));
    // Neither id: the whole book, which holds only the owner's payments.
    EXPECT_TRUE(s.listPayments(bob.user, {}, [](const auto&) { FAIL(); }));
    const auto book = payments(s, ann.user, {});
    ASSERT_EQ(book.size(), 1u);
    EXPECT_EQ(book[0].id, paid.id);

    // Request ids and receipt numbers are per user.
    const auto bobsPayment = s.recordPayment(bob.user, pay(bobs, 150'000, "r"));
    // Ann has already used the request id "r". For Bob it is still new, so the payment is recorded
    // and not taken for a retry.
    EXPECT_EQ(bobsPayment.outcome, Outcome::Recorded);
    EXPECT_EQ(bobsPayment.payment.receiptNumber, "R-2026-000001");
    // Still the date from Ann's own payment; Bob's attempts to pay for her lessee and to void have
    // changed nothing.
    EXPECT_EQ(ledgerState(s, ann, ada).renewal, "2026-02-28");
    EXPECT_FALSE(payments(s, ann.user, {ada, 0})[0].voided);
}

TEST_P(StoreContract, ADeletedLesseesPaymentsStayReadable)
{
    auto o = open(GetParam());
    ASSERT_TRUE(o.store);
    auto& s = *o.store;
    const Ledger l = ledgerOf(s, "ann@example.com");
    const auto ada = lesseeRenewing(s, l, "Ada Obi", "2026-01-31");
    const auto paid = s.recordPayment(l.user, pay(ada, 150'000, "r")).payment;
    ASSERT_TRUE(s.deleteLessee(l.user, ada));

    // The payment keeps the lessee's name and id itself, so it can be listed and read after the
    // lessee is gone.
    const auto listed = payments(s, l.user, {0, l.property});
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].lesseeName, "Ada Obi");
    EXPECT_EQ(listed[0].lesseeId, ada);
    // The deleted lessee's id still works as a filter, because the owner has payments under it.
    EXPECT_EQ(payments(s, l.user, {ada, 0}).size(), 1u);
    const auto voided = s.voidPayment(l.user, paid.id, "Left", "2026-01-13 10:00:00");
    EXPECT_EQ(voided.outcome, server::VoidResult::Outcome::Voided);
    // The payment is marked void, but there is no lessee left to restore or to send back.
    EXPECT_FALSE(voided.lessee);
    // The retry of a payment whose lessee has gone still answers that payment.
    const auto retried = s.recordPayment(l.user, pay(ada, 150'000, "r"));
    // The request id has to be looked up before the lessee. The other way round, this retry would
    // end in LesseeNotFound, although its payment was recorded.
    EXPECT_EQ(retried.outcome, Outcome::Repeated);
    EXPECT_FALSE(retried.lessee);
}

TEST_P(StoreContract, AnchorDaysFollowDatesSetByHandOnly)
{
    auto o = open(GetParam());
    ASSERT_TRUE(o.store);
    auto& s = *o.store;
    const Ledger l = ledgerOf(s, "ann@example.com");
    const auto ada = lesseeRenewing(s, l, "Ada", "2026-01-31");
    ASSERT_EQ(s.recordPayment(l.user, pay(ada, 150'000, "1")).payment.renewalAfter, "2026-02-28");
    // Another field edited: the form sends back the date the payment left; the anchor stays 31.
    LesseeFields renamed = lessee("Ada Obi");
    // Equal to the date already stored, so the store does not take it as a new one. Had it
    // anchored on the 28th, the next payment would end on 28 March and not on the 31st.
    renamed.renewalDate = "2026-02-28";
    ASSERT_TRUE(s.updateLessee(l.user, l.property, ada, renamed));
    EXPECT_EQ(s.recordPayment(l.user, pay(ada, 150'000, "2")).payment.renewalAfter, "2026-03-31");
    // A new date by hand anchors on its day.
    LesseeFields moved = lessee("Ada Obi");
    // Differs from the stored 31 March, so the anchor becomes 30 and the payment below ends on 30
    // May, although May has a 31st.
    moved.renewalDate = "2026-04-30";
    ASSERT_TRUE(s.updateLessee(l.user, l.property, ada, moved));
    EXPECT_EQ(s.recordPayment(l.user, pay(ada, 150'000, "3")).payment.renewalAfter, "2026-05-30");
}

TEST_P(StoreContract, PropertyListsCarryTheMonthsPaymentsAndWhoIsDue)
{
    auto o = open(GetParam());
    ASSERT_TRUE(o.store);
    auto& s = *o.store;
    const Ledger l = ledgerOf(s, "ann@example.com");
    const auto ada = lesseeRenewing(s, l, "Ada", "2026-01-31");
    lesseeRenewing(s, l, "Ben", "2026-03-01");
    lesseeRenewing(s, l, "Cy", "2026-03-02"); // not due on 1 March
    // Each amount is twice the one before, so the sum collected shows which payments were counted.
    s.recordPayment(l.user, pay(ada, 1'000, "jan", "2026-01-31"));
    s.recordPayment(l.user, pay(ada, 2'000, "feb", "2026-02-01"));
    s.recordPayment(l.user, pay(ada, 4'000, "feb2", "2026-02-28"));
    const auto voided = s.recordPayment(l.user, pay(ada, 8'000, "feb3", "2026-02-10")).payment;
    s.voidPayment(l.user, voided.id, "x", "2026-02-11 00:00:00");

    std::int64_t collected = -1;
    std::vector<std::int64_t> counts;
    std::vector<std::string> due;
    // Renewing by 2 March is overdue, by 9 March due soon.
    s.listPropertiesWithLedger(
        l.user,
        server::DayRange{"2026-02-01", "2026-02-28", "2026-03-01", "2026-03-02", "2026-03-09"},
        [&](const PropertyView& p, const server::PropertyLedger& ledger) {
            EXPECT_EQ(p.propertyName, "Marina Flats");
            collected = ledger.collectedMinor;
            counts = {ledger.lessees, ledger.overdue, ledger.dueSoon};
            // The due lessees of a property come packed into one value; forEachDueLessee takes
            // them apart one at a time.
            server::forEachDueLessee(ledger.dueLessees, [&](const server::DueLessee& d) {
                due.push_back(std::string(d.renewalDate) + " " + std::to_string(d.creditMinor) +
                              " " + std::to_string(d.anchorDay));
            });
        });
    // 2'000 and 4'000, paid on the first and last day of February, so both ends of the range
    // count. January's payment and the voided one do not.
    EXPECT_EQ(collected, 6'000);
    // Cy renews on 2 March and is counted as overdue, because that bound includes its own day.
    // Nobody is left for the days up to 9 March.
    EXPECT_EQ(counts, (std::vector<std::int64_t>{3, 3, 0}));
    std::sort(due.begin(), due.end());
    // Ada's three standing payments make 7'000, far below a month's rent, so they are all credit
    // and her date has not moved. Cy is counted above but not listed here, since his day comes
    // after 1 March.
    EXPECT_EQ(due, (std::vector<std::string>{"2026-01-31 7000 31", "2026-03-01 0 1"}));

    // A property without lessees still has its row, with nothing counted.
    const auto empty = s.addProperty(l.user, property("Empty"), "2026-01-01 00:00:00", kMany);
    std::vector<std::int64_t> emptyCounts;
    s.listPropertiesWithLedger(
        l.user,
        server::DayRange{"2026-02-01", "2026-02-28", "2026-03-01", "2026-03-02", "2026-03-09"},
        [&](const PropertyView& p, const server::PropertyLedger& ledger) {
            // The first property is visited again as well; this picks out the row of the empty
            // one.
            if (p.id == *empty) {
                emptyCounts = {ledger.lessees, ledger.overdue, ledger.dueSoon,
                               ledger.collectedMinor};
                EXPECT_TRUE(ledger.dueLessees.empty());
            }
        });
    EXPECT_EQ(emptyCounts, (std::vector<std::int64_t>{0, 0, 0, 0}));
}

// The attention window reads whole renewal dates: every lessee of the bounding day comes, so the
// caller can order them by what they owe; a bound on today reaches to tomorrow.
TEST_P(StoreContract, AttentionWindowsReadWholeDaysOfTheOwnersLessees)
{
    auto o = open(GetParam());
    ASSERT_TRUE(o.store);
    auto& s = *o.store;
    const Ledger l = ledgerOf(s, "ann@example.com");
    for (const auto& [name, renewal] :
         std::vector<std::pair<std::string, std::string>>{{"Ada", "2026-02-01"},
                                                          {"Ben", "2026-02-01"},
                                                          {"Cy", "2026-02-10"},
                                                          {"Dee", "2026-02-11"},
                                                          {"Eve", "2026-02-15"},
                                                          {"Fay", "2026-03-01"}}) {
        lesseeRenewing(s, l, name, renewal);
    }
    const Ledger other = ledgerOf(s, "bob@example.com");
    // Renews on the same day as Ada and Ben but belongs to another account, so a query that forgot
    // the owner would show him in the first case.
    lesseeRenewing(s, other, "Zed", "2026-02-01");

    // The list starts at the day from. The lessee that is number count among those renewing after
    // countAfter sets the day where it ends. An empty string puts no lower bound on either.
    struct Case
    {
        std::string from;
        std::string countAfter;
        std::int64_t count;
        std::vector<std::string> names;
    };
    // In the fourth case the first lessee after 1 February is Cy on the 10th, which is today, so
    // the list runs on to Dee on the 11th. In the fifth the first after the 11th is Eve, who ends
    // the list. In the last only Fay comes later, beyond the final day of 18 February, so the list
    // is empty.
    const Case cases[] = {
        {"", "", 1, {"Ada", "Ben"}},              // the first day whole
        {"", "", 3, {"Ada", "Ben", "Cy", "Dee"}}, // the third lessee is on today: and tomorrow
        {"", "", 99, {"Ada", "Ben", "Cy", "Dee", "Eve"}}, // never past the last day
        {"2026-02-01", "2026-02-01", 1, {"Ada", "Ben", "Cy", "Dee"}},
        {"2026-02-10", "2026-02-11", 1, {"Cy", "Dee", "Eve"}},
        {"2026-02-16", "2026-02-16", 1, {}},
    };
    for (const auto& c : cases) {
        // Names the case in any failure message, since all the cases share the checks below.
        SCOPED_TRACE(c.from + " " + c.countAfter + " " + std::to_string(c.count));
        std::vector<std::string> names;
        s.listAttention(l.user,
                        server::AttentionWindow{c.from, c.countAfter, c.count, "2026-02-18",
                                                "2026-02-10", "2026-02-11"},
                        [&](const LesseeView& v, std::string_view propertyName) {
                            EXPECT_EQ(propertyName, "Marina Flats");
                            EXPECT_EQ(v.propertyId, l.property);
                            names.emplace_back(v.name);
                        });
        // Compares the order as well as the names: earlier renewal dates come first.
        EXPECT_EQ(names, c.names);
    }
}

TEST_P(StoreContract, PortfolioSummaryCountsOnlyTheOwnersRows)
{
    auto o = open(GetParam());
    ASSERT_TRUE(o.store);
    auto& s = *o.store;
    // A quarter costs 30'030 in minor units, so one renewal moves the date by three months.
    const Ledger l = ledgerOf(s, "ann@example.com", 300.30, "Quarterly");
    const auto ada = lesseeRenewing(s, l, "Ada", "2026-01-31");
    lesseeRenewing(s, l, "Ben", "2026-02-05");
    lesseeRenewing(s, l, "Cy", "2026-04-01");
    s.recordPayment(l.user, pay(ada, 40'000, "1", "2026-02-03")); // renews 30 April, 99.70 left
    const Ledger other = ledgerOf(s, "bob@example.com");
    const auto zed = lesseeRenewing(s, other, "Zed", "2026-02-01");
    // Paid within the same days as Ann's, so it would show up in her totals if the sums were not
    // kept to one owner.
    s.recordPayment(other.user, pay(zed, 160'000, "2", "2026-02-04"));

    // Lessees name their terms by an id the store chose (the property's, or one shared by
    // properties with the same terms), and may come grouped with a count.
    std::map<std::int64_t, std::string> terms;
    std::vector<std::string> renewing;
    const auto totals = s.portfolioSummary(
        l.user,
        server::DayRange{"2026-02-01", "2026-02-28", "2026-02-10", "2026-02-11", "2026-02-18"},
        [&](const server::PropertyTerms& t) {
            terms[t.propertyId] =
                std::string(t.renewalPeriod) + " " + std::to_string(t.renewalAmount);
        },
        [&](const server::RenewingLessee& r) {
            // at throws for an unknown id, so the store must pass on a lessee's terms before the
            // lessee.
            renewing.push_back(terms.at(r.propertyId) + " " +
                               ledger::formatDate(ledger::Date{r.renewal}) + " " +
                               std::to_string(r.creditMinor) + " " + std::to_string(r.anchorDay) +
                               " x" + std::to_string(r.count));
        });
    EXPECT_EQ(totals.properties, 1);
    EXPECT_EQ(totals.lessees, 3);
    EXPECT_EQ(totals.overdue, 1); // Ben
    // Due soon runs up to 18 February. Cy renews on 1 April and Ada, after her payment, on 30
    // April, so both lie beyond it.
    EXPECT_EQ(totals.dueSoon, 0);
    EXPECT_EQ(totals.collectedMinor, 40'000);
    // Ada's 40'000 less one quarter at 30'030. The 10'000 that Bob's lessee has left over is not
    // in it.
    EXPECT_EQ(totals.creditMinor, 9'970);
    EXPECT_EQ(totals.currency, "USD");
    EXPECT_EQ(terms.size(), 1u);
    // Only Ben comes through the callback; the lessees renewing in April count in the totals
    // alone. The amount goes through to_string on both sides, so its decimals are written alike.
    EXPECT_EQ(renewing, std::vector<std::string>{"Quarterly " + std::to_string(300.30) +
                                                 " 2026-02-05 0 5 x1"});

    // A landlord with nothing: one row of zeros, no terms, no lessees.
    const auto none = addUser(s, "none@example.com");
    bool visited = false;
    const auto empty = s.portfolioSummary(
        none,
        server::DayRange{"2026-02-01", "2026-02-28", "2026-02-10", "2026-02-11", "2026-02-18"},
        [&](const server::PropertyTerms&) { visited = true; },
        [&](const server::RenewingLessee&) { visited = true; });
    // With no property and no lessee neither callback runs, yet the totals still come back with
    // the account's currency.
    EXPECT_FALSE(visited);
    EXPECT_EQ(empty.properties + empty.lessees + empty.collectedMinor + empty.creditMinor, 0);
    EXPECT_EQ(empty.currency, "USD");
}

} // namespace
} // namespace domivo::test
