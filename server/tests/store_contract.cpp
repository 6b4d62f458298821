// The behaviour every Store implementation must show, run against each backend.
#include "store_contract.h"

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

constexpr std::int64_t kMany = 10'000;

struct Opened
{
    server::StoreFactory factory;
    std::unique_ptr<Store> store;
};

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

std::int64_t addUser(Store& s, const std::string& email)
{
    auto id = s.createUser(NewUser{email, email, "Name", "hash", "2026-01-02 03:04:05"});
    EXPECT_TRUE(id.has_value());
    return id.value_or(0);
}

PropertyFields property(std::string_view name, double amount = 1500)
{
    return PropertyFields{"House", name, "Monthly", amount, "1 Main St"};
}

LesseeFields lessee(std::string_view name)
{
    return LesseeFields{name,     "Teacher", "+1 555",     "t@example.com",
                        "Unit 4", "note",    "2026-03-01", "2027-03-01"};
}

std::vector<std::string> propertyNames(Store& s, std::int64_t user)
{
    std::vector<std::string> names;
    s.listProperties(user, [&](const PropertyView& p) { names.emplace_back(p.propertyName); });
    return names;
}

std::vector<std::string> lesseeNames(Store& s, std::int64_t user, std::int64_t property)
{
    std::vector<std::string> names;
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
    EXPECT_FALSE(s.createUser(
        NewUser{"ANN@example.com", "ann@example.com", "Other", "h2", "2026-01-02 03:04:05"}));

    auto user = s.findUserByEmail("ann@example.com");
    ASSERT_TRUE(user);
    EXPECT_EQ(user->id, *id);
    EXPECT_EQ(user->email, "Ann@Example.com");
    EXPECT_EQ(user->name, "Ann Ó");
    EXPECT_EQ(user->currency, "USD");
    EXPECT_EQ(user->passwordHash, "h");
    EXPECT_EQ(user->createdAt, "2026-01-02 03:04:05");

    EXPECT_TRUE(s.updateUser(*id, "Ann B", "NGN"));
    EXPECT_EQ(s.findUserById(*id)->currency, "NGN");
    EXPECT_FALSE(s.updateUser(*id + 100, "X", "USD"));
    EXPECT_FALSE(s.findUserByEmail("nobody@example.com"));
}

TEST_P(StoreContract, LoginFailuresCountWithinAWindow)
{
    auto o = open(GetParam());
    ASSERT_TRUE(o.store);
    auto& s = *o.store;
    EXPECT_EQ(s.loginFailures("x@example.com").failures, 0);
    s.recordLoginFailure("x@example.com", 1000, 900);
    s.recordLoginFailure("x@example.com", 1500, 900);
    EXPECT_EQ(s.loginFailures("x@example.com").failures, 2);
    EXPECT_EQ(s.loginFailures("x@example.com").windowStart, 1000);
    // The window has passed: counting starts again.
    s.recordLoginFailure("x@example.com", 1900, 900);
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
    s.recordSignup("2001:db8::/64", 2000, 3600);
    EXPECT_EQ(s.signups("192.0.2.1").accounts, 2);
    EXPECT_EQ(s.signups("192.0.2.1").windowStart, 1000);
    EXPECT_EQ(s.signups("2001:db8::/64").accounts, 1);
    // The window has passed: counting starts again.
    s.recordSignup("192.0.2.1", 4600, 3600);
    EXPECT_EQ(s.signups("192.0.2.1").accounts, 1);
    EXPECT_EQ(s.signups("192.0.2.1").windowStart, 4600);
}

TEST_P(StoreContract, TokensAreFoundByHashTouchedAndPruned)
{
    auto o = open(GetParam());
    ASSERT_TRUE(o.store);
    auto& s = *o.store;
    const auto user = addUser(s, "t@example.com");
    const std::string binary("\x00\xff\x10zz", 5); // digests are raw bytes, NULs included
    s.insertToken(NewToken{binary, user, 100, 200, 1000});
    auto found = s.findToken(binary);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->userId, user);
    EXPECT_EQ(found->emailNorm, "t@example.com");
    EXPECT_EQ(found->email, "t@example.com");
    EXPECT_EQ(found->expiresAt, 200);
    EXPECT_EQ(found->absoluteExpiresAt, 1000);
    EXPECT_FALSE(s.findToken(std::string("\x00\xff\x10zy", 5)));

    s.touchToken(binary, 500);
    EXPECT_EQ(s.findToken(binary)->expiresAt, 500);

    // Pruning drops what has expired and keeps only the newest of the user's tokens.
    for (int i = 0; i < 5; ++i) {
        s.insertToken(NewToken{"tok" + std::to_string(i), user, 200 + i, 10'000, 10'000});
    }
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
    EXPECT_EQ(amounts, (std::vector<double>{0.1, 1e12})); // exact round trip
    EXPECT_TRUE(s.findOwnedProperty(ann, first));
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
    EXPECT_FALSE(s.listLessees(bob, house, [](const LesseeView&) { FAIL(); }));
    EXPECT_FALSE(s.updateLessee(bob, house, *one, lessee("Changed")));
    EXPECT_FALSE(s.updateLessee(bob, bobs, *one, lessee("Changed")));
    EXPECT_FALSE(s.deleteLessee(bob, *one));
    EXPECT_EQ(lesseeNames(s, ann, house), (std::vector<std::string>{"One", "Two"}));

    // The owner must name the lessee's own property.
    EXPECT_FALSE(s.updateLessee(ann, flat, *one, lessee("Moved")));
    EXPECT_TRUE(s.updateLessee(ann, house, *one, lessee("One again")));
    EXPECT_TRUE(s.listLessees(ann, flat, [](const LesseeView&) { FAIL(); }));
    EXPECT_TRUE(s.deleteLessee(ann, *two));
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
    const auto again = s.purgeExpired(1000, 900, 1000);
    EXPECT_EQ(again.tokens, 0);
    EXPECT_EQ(again.loginFailures, 0);
    EXPECT_EQ(again.signupCounts, 0);
}

} // namespace
} // namespace domivo::test
