// The imports through the dispatcher on each store: all or nothing, repeats, duplicates, limits,
// undo and its refusals, ownership, and two imports of one user at once.
#include "import_contract.h"

#include "actions/dispatcher.h"
#include "security/passwords.h"
#include "security/tokens.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <thread>

namespace domivo::test {
namespace {

using server::Dispatcher;
using server::Endpoint;
using server::Policy;
using server::Store;
using Json = nlohmann::ordered_json;

// Each test starts on its own database, so these ids can recur from test to test. Within one World
// an id that has carried a successful import stands for that import, and a second, different
// import has to be given another id.
constexpr const char* kRequest = "6f1c2a3e-0b1d-4c5e-9f80-1a2b3c4d5e6f";
constexpr const char* kOtherRequest = "7a1c2a3e-0b1d-4c5e-9f80-1a2b3c4d5e6f";

// One landlord's world on a fresh database: a store, a dispatcher and a signed-in user.
struct World
{
    // The order of the steps matters: the dispatcher is built on the opened store, the users are
    // written through that store, and addProperty needs ada's header to be set, because it chooses
    // the e-mail by comparing the header with ada.
    explicit World(const StoreBackend& backend, Policy policy = {})
    {
        const std::string url = backend.freshDatabaseUrl();
        if (url.empty()) {
            ADD_FAILURE() << "no database for " << backend.name;
            return;
        }
        factory = server::openStore(url);
        store = factory();
        dispatcher = std::make_unique<Dispatcher>(
            *store, hasher, [] { return 1'800'000'000; }, policy);
        ada = signIn("ada@example.com");
        bob = signIn("bob@example.com");
        property = addProperty(ada, "Palm Court");
    }

    // Writes the user and the token straight into the store, so no password is ever hashed or
    // checked here. The return value is the complete authorization string that call() passes on.
    std::string signIn(const std::string& email)
    {
        const auto id = store->createUser({email, email, "Name", "hash", "2026-01-01 00:00:00"});
        const std::string token = server::newToken();
        // The store gets only the digest of the token. The raw token lives on in the returned
        // header alone, so a test that loses that string cannot act as the user again.
        store->insertToken({server::tokenDigest(token), *id, 0, 4'000'000'000, 4'000'000'000});
        return "Bearer " + token;
    }

    // Runs the request in process, without a socket. The body is still turned into text first, so
    // the dispatcher's own parsing is part of what the tests cover.
    server::Reply call(Endpoint endpoint, const Json& body, const std::string& auth)
    {
        return dispatcher->handle(endpoint, body.dump(), auth);
    }

    static Json json(const server::Reply& r) { return Json::parse(r.body); }

    // The e-mail in the body has to belong to the signed-in user, so it is derived from the
    // header: ada's header gives Ada's address and any other gives Bob's. A third user would need
    // a change here. If the reply holds no property id, get throws and the test fails.
    std::int64_t addProperty(const std::string& auth, const std::string& name)
    {
        const auto reply =
            call(Endpoint::Properties,
                 {{"action", "add_property"},
                  {"user_email", auth == ada ? "ada@example.com" : "bob@example.com"},
                  {"property_type", "House"},
                  {"property_name", name},
                  {"renewal_period", "Monthly"},
                  {"renewal_amount", 1500},
                  {"address", "1 Main St"}},
                 auth);
        return json(reply)["property"]["id"].get<std::int64_t>();
    }

    // Lessees of a property as "name|phone|unit|renewal date", in id order.
    std::vector<std::string> lessees(std::int64_t propertyId, const std::string& auth = {})
    {
        // An empty auth means Ada. To look into Bob's property a test has to pass his header,
        // since the status check below expects 200.
        const auto reply =
            call(Endpoint::Lessees, {{"action", "get_lessees"}, {"property_id", propertyId}},
                 auth.empty() ? ada : auth);
        EXPECT_EQ(reply.status, 200u) << reply.body;
        std::vector<std::string> out;
        // The parsed body needs a name. Before C++23, looping directly over json(reply)["lessees"]
        // would walk a reference into a temporary that is already destroyed.
        const Json body = json(reply);
        for (const auto& l : body["lessees"]) {
            out.push_back(l["name"].get<std::string>() + "|" + l["phone"].get<std::string>() + "|" +
                          l["unit_info"].get<std::string>() + "|" +
                          l["renewal_date"].get<std::string>());
        }
        return out;
    }

    // Sends the same request as lessees(), so an index means the same lessee in both results as
    // long as nothing changed in between.
    std::vector<std::int64_t> lesseeIds(std::int64_t propertyId)
    {
        const auto reply =
            call(Endpoint::Lessees, {{"action", "get_lessees"}, {"property_id", propertyId}}, ada);
        std::vector<std::int64_t> out;
        const Json body = json(reply);
        for (const auto& l : body["lessees"]) {
            out.push_back(l["id"].get<std::int64_t>());
        }
        return out;
    }

    // The defaults make two plain calls in one World share a request id, so the second counts as a
    // repeat of the first: it is replayed if the rows match and refused if they differ. A test
    // that wants a second import must pass its own id. An into of 0 stands for Ada's first
    // property.
    server::Reply importLessees(const Json& rows, const std::string& onDuplicate = "skip",
                                const char* requestId = kRequest, std::int64_t into = 0,
                                const std::string& auth = {})
    {
        return call(Endpoint::Lessees,
                    {{"action", "import_lessees"},
                     {"property_id", into == 0 ? property : into},
                     {"lessees", rows},
                     {"request_id", requestId},
                     {"on_duplicate", onDuplicate}},
                    auth.empty() ? ada : auth);
    }

    server::Reply undo(std::int64_t batch, const std::string& auth = {})
    {
        return call(Endpoint::Lessees, {{"action", "undo_import"}, {"batch_id", batch}},
                    auth.empty() ? ada : auth);
    }

    // Members are destroyed in reverse order of declaration, so the dispatcher goes before the
    // hasher and the store it was built from. Keep it declared after both.
    server::StoreFactory factory;
    std::unique_ptr<Store> store;
    server::Argon2idHasher hasher;
    std::unique_ptr<Dispatcher> dispatcher;
    std::string ada;
    std::string bob;
    std::int64_t property = 0;
};

// Builds a row that passes every check, which a test then spoils or changes in one place. The
// number n also makes the phone and unit distinct: row(2, ...) gets "+234 800 000 1002" and "Flat
// 2". An empty phone or unit argument asks for this derived value; to send a really empty one, set
// the member afterwards.
Json row(int n, const std::string& name, const std::string& phone = "",
         const std::string& unit = "")
{
    return {{"row", n},
            {"name", name},
            {"occupation", "Teacher"},
            {"phone", phone.empty() ? "+234 800 000 " + std::to_string(1000 + n) : phone},
            {"email", ""},
            {"unit_info", unit.empty() ? "Flat " + std::to_string(n) : unit},
            {"note", ""},
            {"rent_due_date", "2026-01-05"},
            {"renewal_date", "2027-01-05"}};
}

// Numbers and names run together from first: rows(3) gives rows 2, 3 and 4 named Tenant 2, Tenant
// 3 and Tenant 4. Calls with overlapping ranges therefore produce the same people, so tests that
// need strangers pass a distant first.
Json rows(int count, int first = 2)
{
    Json out = Json::array();
    for (int i = 0; i < count; ++i) {
        out.push_back(row(first + i, "Tenant " + std::to_string(first + i)));
    }
    return out;
}

// The bad row sits between two good ones, so an import that wrote rows as it went would leave
// Tenant 2 behind, and one that merely skipped the bad row would leave both neighbours.
TEST_P(ImportContract, ARefusedRowWritesNothingAndIsNamedWithItsField)
{
    World w(GetParam());
    struct Case
    {
        const char* what;
        Json bad;
        std::int64_t row;
        Json field;
    };
    Json badDate = row(3, "Ada Obi");
    // The text has the right shape and only the calendar rules it out, so a check of the format
    // alone would let it through.
    badDate["renewal_date"] = "2026-02-31";
    Json noName = row(3, "Ada Obi");
    noName.erase("name");
    Json longPhone = row(3, "Ada Obi");
    longPhone["phone"] = std::string(51, '1');
    Json control = row(3, "Ada Obi");
    control["unit_info"] = "Flat\n3";
    // The same person as row 2 by name and phone, written differently.
    Json repeat = row(3, "  TENANT   2 ", "+234 800 000-1002", "Elsewhere");
    // The repeat matches row 2 once case, extra spaces and the dash are set aside: "  TENANT   2 "
    // is "Tenant 2", and both phones have the digits 2348000001002. Its unit is different, so only
    // the phone can give the match, and phone is the field named. The number 42 has no row member
    // to quote; it is the second entry of the list, and the reply names row 2 with a null field.
    const Case cases[] = {
        {"a date that does not exist", badDate, 3, "renewal_date"},
        {"a missing member", noName, 3, "name"},
        {"a phone that is too long", longPhone, 3, "phone"},
        {"a control character", control, 3, "unit_info"},
        {"a repeat of an earlier row", repeat, 3, "phone"},
        {"not an object", Json(42), 2, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Json list = Json::array({row(2, "Tenant 2"), c.bad, row(4, "Tenant 4")});
        const auto reply = w.importLessees(list);
        const Json body = World::json(reply);
        EXPECT_EQ(reply.status, 400u);
        EXPECT_FALSE(body["success"].get<bool>());
        EXPECT_EQ(body["row"], c.row);
        EXPECT_EQ(body["field"], c.field);
        // rfind with a start position of 0 can match only at the very beginning, so a result of 0
        // means the message starts with this prefix. The wording after it is left free.
        EXPECT_EQ(
            body["message"].get<std::string>().rfind("Row " + std::to_string(c.row) + ": ", 0), 0u)
            << body["message"];
        EXPECT_TRUE(w.lessees(w.property).empty());
    }
    // Nothing was kept under the request id either: the corrected file imports.
    const auto fixed = w.importLessees(rows(3));
    EXPECT_EQ(fixed.status, 201u) << fixed.body;
    EXPECT_EQ(w.lessees(w.property).size(), 3u);
}

// A client that never saw the reply may send the import again. The same id with the same content
// has to return the first result, while the same id with other content is a conflict and must not
// be answered with the old result.
TEST_P(ImportContract, TheSameRequestTwiceImportsOnceAndOtherRowsUnderItAreRefused)
{
    World w(GetParam());
    const auto first = w.importLessees(rows(5));
    ASSERT_EQ(first.status, 201u) << first.body;
    const Json body = World::json(first);
    EXPECT_EQ(body["imported"], 5);
    EXPECT_EQ(body["updated"], 0);
    EXPECT_EQ(body["skipped"], 0);
    EXPECT_GT(body["batch_id"].get<std::int64_t>(), 0);

    const auto again = w.importLessees(rows(5));
    EXPECT_EQ(again.status, 200u);
    // The whole body is compared, batch_id included, so the repeat still hands out the id needed
    // for an undo. Only the status tells the two apart: 201 for the first, 200 for the replay.
    EXPECT_EQ(again.body, first.body);
    EXPECT_EQ(w.lessees(w.property).size(), 5u);

    const auto other = w.importLessees(rows(5, 10));
    EXPECT_EQ(other.status, 409u);
    EXPECT_EQ(World::json(other)["message"], "This import was already made with other rows.");
    // The rows are the same as in the first request and only on_duplicate differs, so that choice
    // is part of what must match under a request id.
    const auto otherChoice = w.importLessees(rows(5), "update");
    EXPECT_EQ(otherChoice.status, 409u);
    EXPECT_EQ(w.lessees(w.property).size(), 5u);

    // Request ids are the user's own: another landlord may use the same one.
    const auto bobs = w.addProperty(w.bob, "Bob's");
    EXPECT_EQ(w.importLessees(rows(2), "skip", kRequest, bobs, w.bob).status, 201u);
}

TEST_P(ImportContract, DuplicatesOfExistingLesseesAreSkippedOrUpdated)
{
    World w(GetParam());
    ASSERT_EQ(w.importLessees(Json::array({row(2, "Ada Obi", "+234 1", "Flat 1"),
                                           row(3, "Chidi Eze", "0803", "Flat 2")}),
                              "skip", kOtherRequest)
                  .status,
              201u);
    // Ada by name and phone, Chidi by name and unit; Dan is new. An empty phone matches nothing.
    Json incoming =
        Json::array({row(5, "ada  OBI", "+234-1", "Flat 9"), row(6, "Chidi Eze", "0999", "flat 2"),
                     row(7, "Dan Ofor", "0805", "Flat 3")});
    // The new dates show whether an existing lessee was touched: after "skip" both must still read
    // 2027-01-05, after "update" they must read these values.
    incoming[0]["renewal_date"] = "2028-02-29";
    incoming[1]["renewal_date"] = "2028-03-01";

    const auto skipped = World::json(w.importLessees(incoming, "skip"));
    EXPECT_EQ(skipped["imported"], 1);
    EXPECT_EQ(skipped["skipped"], 2);
    EXPECT_EQ(w.lessees(w.property), (std::vector<std::string>{"Ada Obi|+234 1|Flat 1|2027-01-05",
                                                               "Chidi Eze|0803|Flat 2|2027-01-05",
                                                               "Dan Ofor|0805|Flat 3|2027-01-05"}));

    // Dan was added by the run above, so by now he would count as an existing lessee too and raise
    // the updated count to 3.
    incoming.erase(2);
    // Both shared ids were used up by the two imports above, so this one needs a third.
    const auto updated =
        World::json(w.importLessees(incoming, "update", "8a1c2a3e-0b1d-4c5e-9f80-1a2b3c4d5e6f"));
    EXPECT_EQ(updated["updated"], 2);
    EXPECT_EQ(updated["imported"], 0);
    // Loose matching serves only to find the lessee. What gets stored is the incoming text as
    // written, with the double space in "ada  OBI" and the small f in "flat 2".
    EXPECT_EQ(w.lessees(w.property), (std::vector<std::string>{"ada  OBI|+234-1|Flat 9|2028-02-29",
                                                               "Chidi Eze|0999|flat 2|2028-03-01",
                                                               "Dan Ofor|0805|Flat 3|2027-01-05"}));
}

// Comparing the rows with each other is not enough here: they differ in phone and in unit, and the
// clash shows only once both are matched against the stored lessee. The later row, 9, is the one
// named, and the update from row 4 must not be kept either.
TEST_P(ImportContract, TwoRowsUpdatingOneLesseeAreRefused)
{
    World w(GetParam());
    ASSERT_EQ(
        w.importLessees(Json::array({row(2, "Ada Obi", "0801", "Flat 1")}), "skip", kOtherRequest)
            .status,
        201u);
    // Not repeats of each other, but both are Ada: one by phone, one by unit.
    const auto reply = w.importLessees(
        Json::array({row(4, "Ada Obi", "0801", "Flat 7"), row(9, "Ada Obi", "0999", "Flat 1")}),
        "update");
    EXPECT_EQ(reply.status, 400u);
    EXPECT_EQ(World::json(reply)["row"], 9);
    EXPECT_EQ(w.lessees(w.property), (std::vector<std::string>{"Ada Obi|0801|Flat 1|2027-01-05"}));
}

TEST_P(ImportContract, UndoTakesTheBatchBackOnce)
{
    World w(GetParam());
    ASSERT_EQ(
        w.importLessees(Json::array({row(2, "Ada Obi", "0801", "Flat 1")}), "skip", kOtherRequest)
            .status,
        201u);
    // Taken after the first import and before the one to be undone, so it holds Ada with her old
    // renewal date and no Ben. The undo has to bring back exactly this list.
    const auto before = w.lessees(w.property);
    Json incoming = Json::array({row(2, "Ada Obi", "0801", "Flat 1"), row(3, "Ben Uche")});
    incoming[0]["renewal_date"] = "2030-06-30";
    const Json imported = World::json(w.importLessees(incoming, "update"));
    ASSERT_EQ(imported["updated"], 1);
    ASSERT_EQ(imported["imported"], 1);

    // Another landlord cannot see or undo it.
    const auto foreign = w.undo(imported["batch_id"], w.bob);
    // The status is the same as for a batch id that does not exist, as the last check of this test
    // shows, so the reply does not tell Bob that the batch is there.
    EXPECT_EQ(foreign.status, 404u);
    EXPECT_EQ(World::json(foreign)["message"], "No such import.");
    EXPECT_EQ(w.lessees(w.property).size(), 2u);

    const auto undone = w.undo(imported["batch_id"]);
    EXPECT_EQ(undone.status, 200u) << undone.body;
    EXPECT_EQ(World::json(undone)["removed"], 1);
    EXPECT_EQ(World::json(undone)["restored"], 1);
    EXPECT_EQ(w.lessees(w.property), before);

    // Undoing twice is not an error: the second call answers 200 with a message and changes
    // nothing, so a client may repeat it after a lost reply.
    const auto again = w.undo(imported["batch_id"]);
    EXPECT_EQ(again.status, 200u);
    EXPECT_EQ(World::json(again)["message"], "This import was already undone.");
    EXPECT_EQ(w.lessees(w.property), before);
    EXPECT_EQ(w.undo(999'999).status, 404u);
}

TEST_P(ImportContract, UndoIsRefusedOnceALesseeWasPaidOrChanged)
{
    // The caller supplies the request id, and the two cases that pay use different ones. The reply
    // is returned unchecked, so each case decides what it expects of it.
    const auto pay = [](World& w, std::int64_t lessee, const char* id) {
        return w.call(Endpoint::Payments,
                      {{"action", "record_payment"},
                       {"lessee_id", lessee},
                       {"amount_minor", 150000},
                       {"paid_on", "2026-01-05"},
                       {"method", "Cash"},
                       {"request_id", id},
                       {"today", "2026-01-05"}},
                      w.ada);
    };
    struct Case
    {
        const char* what;
        // Receives the World and the id of Tenant 3. An empty function marks the case that imports
        // a property instead of lessees. The return type has to be void because ASSERT_ macros can
        // be used only in functions that return nothing.
        std::function<void(World&, std::int64_t)> change;
        const char* message;
    };
    const Case cases[] = {
        {"a payment",
         [&](World& w, std::int64_t id) {
             ASSERT_EQ(pay(w, id, "11111111-2222-3333-4444-555555555555").status, 201u);
         },
         "Tenant 3 was paid after the import; the import can no longer be undone."},
        {"a voided payment",
         [&](World& w, std::int64_t id) {
             const auto paid = World::json(pay(w, id, "11111111-2222-3333-4444-555555555556"));
             // Voiding does not reopen the way to an undo: the message expected is the same as for
             // a payment that still stands.
             ASSERT_EQ(w.call(Endpoint::Payments,
                              {{"action", "void_payment"},
                               {"payment_id", paid["payment"]["id"]},
                               {"reason", "typed twice"}},
                              w.ada)
                           .status,
                       200u);
         },
         "Tenant 3 was paid after the import; the import can no longer be undone."},
        {"an edit",
         [](World& w, std::int64_t id) {
             // row(3, "Tenant 3") rebuilds the values that were imported, so the note is the only
             // difference. One changed field is enough to block the undo.
             Json edit = row(3, "Tenant 3");
             edit["action"] = "update_lessee";
             edit["property_id"] = w.property;
             edit["lessee_id"] = id;
             edit["note"] = "moved flats";
             ASSERT_EQ(w.call(Endpoint::Lessees, edit, w.ada).status, 200u);
         },
         "Tenant 3 was changed after the import; the import can no longer be undone."},
        {"a lessee added to a property the import created", nullptr,
         "Late Comer was added after the import to a property it created; the import can no "
         "longer be undone."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new World for each case gives a database without the earlier batches, so kRequest is
        // free again and Palm Court is once more the only property.
        World w(GetParam());
        std::int64_t batch = 0;
        std::int64_t into = w.property;
        if (c.change) {
            batch = World::json(w.importLessees(rows(3)))["batch_id"];
            // rows(3) makes Tenant 2, Tenant 3 and Tenant 4 in id order, so index 1 is Tenant 3,
            // the name the expected messages carry.
            c.change(w, w.lesseeIds(w.property)[1]);
        } else {
            const Json reply =
                World::json(w.call(Endpoint::Properties,
                                   {{"action", "import_properties"},
                                    {"user_email", "ada@example.com"},
                                    {"properties", Json::array({{{"property_type", "House"},
                                                                 {"property_name", "New Block"},
                                                                 {"renewal_period", "Monthly"},
                                                                 {"renewal_amount", 900},
                                                                 {"address", "2 Side St"},
                                                                 {"lessees", rows(2)}}})},
                                    {"request_id", kRequest},
                                    {"on_duplicate", "skip"}},
                                   w.ada));
            batch = reply["batch_id"];
            // Relies on the store giving out property ids one after another: Palm Court is the
            // only property so far, so the next one created gets the following id.
            into = w.property + 1; // the one it created
            Json late = row(9, "Late Comer");
            late["action"] = "add_lessee";
            late["property_id"] = into;
            ASSERT_EQ(w.call(Endpoint::Lessees, late, w.ada).status, 201u);
        }
        // Taken after the change, so it includes the edit or the late lessee. A refused undo must
        // leave all of this in place, including the lessees it could have removed.
        const auto kept = w.lessees(into);
        const auto refused = w.undo(batch);
        EXPECT_EQ(refused.status, 409u);
        EXPECT_EQ(World::json(refused)["message"], c.message);
        EXPECT_EQ(w.lessees(into), kept);
    }
}

TEST_P(ImportContract, OnlyTheOwnersPropertyTakesAnImport)
{
    World w(GetParam());
    const auto bobs = w.addProperty(w.bob, "Bob's Court");
    const auto reply = w.importLessees(rows(2), "skip", kRequest, bobs);
    EXPECT_EQ(reply.status, 404u);
    // Read with Bob's header, as the property is his.
    EXPECT_TRUE(w.lessees(bobs, w.bob).empty());
    // Nor does another landlord's e-mail pass for the portfolio import.
    const auto portfolio = w.call(Endpoint::Properties,
                                  {{"action", "import_properties"},
                                   {"user_email", "bob@example.com"},
                                   {"properties", Json::array()},
                                   {"request_id", kRequest},
                                   {"on_duplicate", "skip"}},
                                  w.ada);
    EXPECT_EQ(portfolio.status, 403u);
    // The property and the rows are fine here and only the header is wrong, so the 401 comes from
    // the sign-in check.
    EXPECT_EQ(w.importLessees(rows(2), "skip", kRequest, 0, "Bearer nonsense").status, 401u);
}

TEST_P(ImportContract, TheLimitsCountTheWholeImport)
{
    Policy policy;
    policy.maxLesseesPerProperty = 4;
    policy.maxPropertiesPerUser = 2;
    World w(GetParam(), policy);
    // Tenant 50 lies outside the rows 2 to 5 sent next, so none of those is skipped as a duplicate
    // and all four count towards the limit.
    ASSERT_EQ(w.importLessees(rows(1, 50), "skip", kOtherRequest).status, 201u);
    const auto reply = w.importLessees(rows(4));
    EXPECT_EQ(reply.status, 403u);
    EXPECT_EQ(World::json(reply)["row"], 5); // the fourth row would be the fifth lessee
    // Rows 2, 3 and 4 would have fitted beside Tenant 50, yet none is kept: the import is refused
    // as a whole, not filled up to the limit.
    EXPECT_EQ(w.lessees(w.property).size(), 1u);

    const auto property = [](const std::string& name, int row) {
        return Json{{"row", row},
                    {"property_type", "Apartment"},
                    {"property_name", name},
                    {"renewal_period", "Yearly"},
                    {"renewal_amount", 12000},
                    {"address", "x"}};
    };
    // Palm Court exists (its name, in other case, takes its lessees); one more fits, not two.
    const auto portfolio =
        w.call(Endpoint::Properties,
               {{"action", "import_properties"},
                {"user_email", "ada@example.com"},
                {"properties",
                 Json::array({property(" palm COURT", 2), property("B", 3), property("C", 4)})},
                {"request_id", kRequest},
                {"on_duplicate", "skip"}},
               w.ada);
    EXPECT_EQ(portfolio.status, 403u);
    // With a limit of 2, " palm COURT" adds no property, B would be the second and C the third, so
    // the row named is C's. The request id is the one from the refused lessee import, which left
    // it free.
    EXPECT_EQ(World::json(portfolio)["row"], 4);
    const auto list = World::json(
        w.call(Endpoint::Properties,
               {{"action", "get_properties"}, {"user_email", "ada@example.com"}}, w.ada));
    // Only Palm Court is listed, so B was not kept although it was within the limit.
    EXPECT_EQ(list["properties"].size(), 1u);
}

TEST_P(ImportContract, APortfolioImportCreatesPropertiesAndUndoRemovesThem)
{
    World w(GetParam());
    // The name differs from "Palm Court" in case and by a trailing space but must find the same
    // property. The other terms are deliberately different, so that a later check can tell whether
    // the import overwrote them.
    Json existing = Json{{"property_type", "House"},  {"property_name", "PALM court "},
                         {"renewal_period", "Daily"}, {"renewal_amount", 1},
                         {"address", "ignored"},      {"lessees", rows(2, 2)}};
    Json fresh = Json{{"property_type", "Vehicle"},
                      {"property_name", "Bus 1"},
                      {"renewal_period", "Daily"},
                      {"renewal_amount", 20.5},
                      {"address", ""},
                      {"lessees", rows(1, 4)}};
    const auto reply = w.call(Endpoint::Properties,
                              {{"action", "import_properties"},
                               {"user_email", "ada@example.com"},
                               {"properties", Json::array({existing, fresh})},
                               {"request_id", kRequest},
                               {"on_duplicate", "skip"}},
                              w.ada);
    ASSERT_EQ(reply.status, 201u) << reply.body;
    const Json body = World::json(reply);
    EXPECT_EQ(body["properties_created"], 1);
    // Counts lessees over both properties: Tenants 2 and 3 go to Palm Court and Tenant 4 to Bus 1.
    EXPECT_EQ(body["imported"], 3);
    EXPECT_EQ(w.lessees(w.property).size(), 2u);
    // Asks the server anew on each call, so the same lambda shows the state before and after the
    // undo. The plain auto return type copies the array out of the temporary reply; returning a
    // reference would leave it dangling.
    const auto list = [&] {
        return World::json(w.call(Endpoint::Properties,
                                  {{"action", "get_properties"}, {"user_email", "ada@example.com"}},
                                  w.ada))["properties"];
    };
    ASSERT_EQ(list().size(), 2u);
    EXPECT_EQ(list()[0]["renewal_period"], "Monthly"); // an existing property keeps its terms
    EXPECT_EQ(list()[1]["property_name"], "Bus 1");

    // A property repeated in one request is refused by its row.
    Json twice = Json::array({fresh, fresh});
    // Only the second copy gets a row number, so the 7 in the reply shows that the later of the
    // two is blamed.
    twice[1]["row"] = 7;
    const auto repeated = w.call(Endpoint::Properties,
                                 {{"action", "import_properties"},
                                  {"user_email", "ada@example.com"},
                                  {"properties", twice},
                                  {"request_id", kOtherRequest},
                                  {"on_duplicate", "skip"}},
                                 w.ada);
    EXPECT_EQ(repeated.status, 400u);
    EXPECT_EQ(World::json(repeated)["row"], 7);
    EXPECT_EQ(World::json(repeated)["field"], "property_name");

    const auto undone = w.undo(body["batch_id"]);
    ASSERT_EQ(undone.status, 200u) << undone.body;
    EXPECT_EQ(World::json(undone)["properties_removed"], 1);
    EXPECT_EQ(list().size(), 1u);
    // Palm Court was there before the import, so it stays, but the two lessees the batch put into
    // it go.
    EXPECT_TRUE(w.lessees(w.property).empty());
}

TEST_P(ImportContract, TwoImportsAtOnceNeitherPassTheLimitNorMix)
{
    Policy policy;
    // Either import of 20 fits by itself, but both together make 40. If each thread counted the
    // lessees before the other had written, both would pass, so the count and the writes have to
    // act as one step.
    policy.maxLesseesPerProperty = 30;
    World w(GetParam(), policy);
    const auto second = w.addProperty(w.ada, "Second");
    const auto factory = w.factory;
    // Each thread has its own connection, as the server's threads do.
    const auto run = [&](const char* requestId, std::int64_t into, int first, server::Reply& out) {
        auto store = factory();
        Dispatcher d(
            *store, w.hasher, [] { return 1'800'000'000; }, policy);
        Json body = {{"action", "import_lessees"},
                     {"property_id", into},
                     {"lessees", rows(20, first)},
                     {"request_id", requestId},
                     {"on_duplicate", "skip"}};
        // Each thread writes its own reply object, and the test reads it only after join, so no
        // lock is needed.
        out = d.handle(Endpoint::Lessees, body.dump(), w.ada);
    };
    server::Reply a, b;
    // std::thread copies its arguments, so the reply has to be wrapped in std::ref for the result
    // to reach the test's own variable.
    std::thread ta(run, kRequest, w.property, 100, std::ref(a));
    std::thread tb(run, kOtherRequest, w.property, 200, std::ref(b));
    ta.join();
    tb.join();
    // Which thread wins is left open. The sum of the two comparisons asks for exactly one success,
    // and the next check asks that the loser was turned away by the limit rather than by some
    // store error.
    EXPECT_EQ((a.status == 201) + (b.status == 201), 1) << a.body << b.body;
    EXPECT_EQ((a.status == 403) + (b.status == 403), 1);
    EXPECT_EQ(w.lessees(w.property).size(), 20u);

    // Into two properties both pass, and each batch takes back exactly its own rows.
    const auto third = w.addProperty(w.ada, "Third");
    server::Reply c, d;
    std::thread tc(run, "9a1c2a3e-0b1d-4c5e-9f80-1a2b3c4d5e6f", second, 300, std::ref(c));
    std::thread td(run, "9b1c2a3e-0b1d-4c5e-9f80-1a2b3c4d5e6f", third, 400, std::ref(d));
    tc.join();
    td.join();
    ASSERT_EQ(c.status, 201u) << c.body;
    ASSERT_EQ(d.status, 201u) << d.body;
    ASSERT_EQ(w.undo(World::json(c)["batch_id"]).status, 200u);
    EXPECT_TRUE(w.lessees(second).empty());
    const auto left = w.lessees(third);
    ASSERT_EQ(left.size(), 20u);
    for (const auto& l : left) {
        // The third property got Tenant 400 to Tenant 419 and the second Tenant 300 to Tenant 319,
        // so the prefix "Tenant 4" shows that no row ended up in the wrong property.
        EXPECT_EQ(l.rfind("Tenant 4", 0), 0u) << l;
    }
}

} // namespace
} // namespace domivo::test
