/*
 * Runs the server's small building blocks directly, with no listening socket and no database: JSON
 * output, PostgreSQL parameters, request fields, tokens, routing, configuration and the
 * dispatcher's fixed texts. Most tests walk a table of inputs and expected results, and stream the
 * input into the failure message so that a broken row can be told from the others. Written JSON is
 * usually parsed back as well, so that both its form and its meaning are checked. The tests share
 * no variables and can run in any order; the one that narrows the process's CPU affinity puts it
 * back before its final checks.
 */
#include "actions/dispatcher.h"
#include "actions/fields.h"
#include "actions/json_writer.h"
#include "config.h"
#include "http/router.h"
#include "security/tokens.h"
#include "store/postgres_params.h"
#include "support.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <sched.h>

namespace domivo::server {
namespace {

TEST(JsonWriter, WritesNumbersTheWayTheClientReadsThem)
{
    struct Case
    {
        double value;
        const char* text;
    };
    // Whole amounts keep a fraction: 1500 becomes 1500.0, so a JSON reader sees a real number and
    // not an integer. 1e12 is still written out in digits, while 1e20 and 2.5e-7 take an exponent,
    // and then no ".0" is added.
    for (const auto& c : std::initializer_list<Case>{{1500, "1500.0"},
                                                     {1500.5, "1500.5"},
                                                     {1250.05, "1250.05"},
                                                     {0.1, "0.1"},
                                                     {0.07, "0.07"},
                                                     {-3.5, "-3.5"},
                                                     {99.999, "99.999"},
                                                     {1e12, "1000000000000.0"},
                                                     {999999999999.99, "999999999999.99"},
                                                     {1.0 / 3, "0.3333333333333333"},
                                                     {0.00015, "0.00015"},
                                                     {2.5e-7, "2.5e-07"},
                                                     {1e20, "1e+20"}}) {
        std::string out;
        JsonWriter(out).value(c.value);
        EXPECT_EQ(out, c.text);
        // Compared without a tolerance: the text must carry enough digits to give back the same
        // double, as the sixteen 3s do for 1.0 / 3.
        EXPECT_EQ(Json::parse(out).get<double>(), c.value);
        // List rows format numbers the same way.
        std::string row;
        // writeRow adds an object to an array that is already open, so the brackets come from
        // beginArray and endArray. For 1500 the whole text is [{"n":1500.0}].
        JsonWriter list(row);
        list.beginArray();
        writeRow(list, {{"n", c.value}});
        list.endArray();
        EXPECT_EQ(row, std::string("[{\"n\":") + c.text + "}]");
    }
    std::string out;
    JsonWriter w(out);
    w.beginObject();
    // The type picks the form: an std::int64_t of 42 is written as 42, with no fraction, where a
    // double would get one.
    w.member("id", std::int64_t{42});
    w.member("text", std::string_view("q\"b\\s\n\x01 ₦"));
    w.key("list");
    w.beginArray();
    w.value(true);
    w.value(std::string_view("x"));
    w.endArray();
    w.endObject();
    EXPECT_EQ(out, "{\"id\":42,\"text\":\"q\\\"b\\\\s\\n\\u0001 ₦\",\"list\":[true,\"x\"]}");
    EXPECT_EQ(Json::parse(out)["text"], "q\"b\\s\n\x01 ₦");

    // Rows escape every character that needs it, wherever it falls in the word-at-a-time copy.
    for (std::size_t at = 0; at < 17; ++at) {
        // Quote and backslash have to be escaped, and so does each byte below 0x20, of which \x1f
        // is the last. The zero byte also shows that the text is taken by its length and not up to
        // a terminator.
        for (const char special : {'"', '\\', '\n', '\x1f', '\0'}) {
            // Seventeen letters, so positions 0 to 16 cover two full eight-byte words and the
            // start of a third. The replaced byte is never part of the three bytes of ₦, which
            // keeps the text valid UTF-8.
            std::string text = "abcdefghijklmnopq₦";
            text[at] = special;
            std::string one;
            JsonWriter array(one);
            array.beginArray();
            writeRow(array, {{"t", std::string_view(text)}});
            array.endArray();
            EXPECT_EQ(Json::parse(one)[0]["t"], text) << at << " " << int(special);
        }
    }

    // Rows escape the same way, however much escaping grows them.
    const std::string nasty(500, '\x01');
    std::string rows;
    JsonWriter list(rows);
    list.beginArray();
    // Two rows, because the checks below read the second one: it is right only if the first left
    // the output and the separating comma in order.
    for (int i = 0; i < 2; ++i) {
        writeRow(list, {{"id", std::int64_t{i}},
                        {"text", std::string_view(nasty)},
                        {"q", std::string_view("a\"\\")}});
    }
    list.endArray();
    const Json parsed = Json::parse(rows);
    ASSERT_EQ(parsed.size(), 2u);
    EXPECT_EQ(parsed[1]["id"], 1);
    EXPECT_EQ(parsed[1]["text"], nasty);
    EXPECT_EQ(parsed[1]["q"], "a\"\\");
}

TEST(JsonWriter, RowsMakeTheirOwnRoomWhateverTheirSize)
{
    // Members of every kind and size, most of them growing six-fold when escaped:
    // the writer alone decides how much room they need.
    std::string body = "prefix";
    // The writer appends to the string it is given, so "prefix" has to remain in front of the
    // array.
    JsonWriter list(body);
    list.beginArray();
    std::vector<std::string> texts;
    std::vector<std::string> names;
    // Ten sizes, including empty, both sides of 8 and both sides of 512. Each gives two texts, one
    // that grows when escaped and one that does not, so there are 20 texts and 60 members.
    for (std::size_t n : {0u, 1u, 7u, 8u, 100u, 511u, 512u, 513u, 4096u, 70000u}) {
        texts.push_back(std::string(n, '\x01'));
        texts.push_back(std::string(n, 'a'));
    }
    // Members are built only once texts and names are complete. A push_back that reallocates a
    // vector moves its strings, and a view into a short string, whose characters lie inside the
    // string object, would then dangle.
    std::vector<RowMember> members;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        names.push_back("text" + std::to_string(i));
        names.push_back("int" + std::to_string(i));
        names.push_back("real" + std::to_string(i));
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
        members.emplace_back(names[3 * i], std::string_view(texts[i]));
        // The lowest 64-bit integer takes 20 characters with its sign, and its magnitude does not
        // fit in the same type, so a writer cannot simply negate it.
        members.emplace_back(names[3 * i + 1], std::numeric_limits<std::int64_t>::min());
        // The lowest finite double, which needs all 17 significant digits to be read back
        // unchanged.
        members.emplace_back(names[3 * i + 2], -1.7976931348623157e308);
    }
    writeRow(list, {members[0], members[1], members[2]});
    // A row without members is still an element of the array: it comes out as an empty object.
    writeRow(list, {});
    list.endArray();
    // Must hold before the parse: substr(6) drops the six letters of "prefix" and expects the
    // array to start right there.
    ASSERT_TRUE(body.starts_with("prefix["));
    const Json two = Json::parse(body.substr(6));
    EXPECT_EQ(two[0].size(), 3u);
    EXPECT_EQ(two[1], Json::object());

    std::string big;
    JsonWriter bigList(big);
    bigList.beginArray();
    // Each member alone in a row, from empty strings to 70,000 escaped bytes.
    for (const auto& m : members) {
        writeRow(bigList, {m});
    }
    bigList.endArray();
    const Json parsed = Json::parse(big);
    // With one member to a row, row numbers equal member numbers: text i is in row 3 * i, its
    // integer in the next row and its real in the one after. The size is asserted first because
    // the loop indexes rows without a check of its own.
    ASSERT_EQ(parsed.size(), members.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(parsed[3 * i][names[3 * i]], texts[i]) << i;
        EXPECT_EQ(parsed[3 * i + 1][names[3 * i + 1]], std::numeric_limits<std::int64_t>::min());
        EXPECT_EQ(parsed[3 * i + 2][names[3 * i + 2]], -1.7976931348623157e308);
    }
}

TEST(PgParams, HoldAsManyParametersAsTheCallGives)
{
    // add_lessee passes 11; nothing caps the count.
    PgParams p;
    for (int i = 0; i < 40; ++i) {
        if (i % 3 == 0) {
            // The explicit length 2 keeps the leading zero byte, which would otherwise end the
            // literal at once. A blob like this can only be read back through its length.
            p.blob(std::string("\0b", 2) + std::to_string(i));
        } else if (i % 3 == 1) {
            p.integer(-i);
        } else {
            // The argument is a temporary that is gone after this statement, yet its bytes are
            // compared below, so p has to hold a copy of its own.
            p.text("text number " + std::to_string(i) + " long enough to live on the heap");
        }
    }
    p.real(2.5);
    ASSERT_EQ(p.count(), 41);
    // libpq gets the three arrays in one call, in whatever order its arguments are evaluated.
    const int* lengths = p.lengths();
    const int* formats = p.formats();
    const char* const* values = p.values();
    for (int i = 0; i < 40; ++i) {
        const std::string expected =
            i % 3 == 0   ? std::string("\0b", 2) + std::to_string(i)
            : i % 3 == 1 ? std::to_string(-i)
                         : "text number " + std::to_string(i) + " long enough to live on the heap";
        EXPECT_EQ(std::string(values[i], static_cast<std::size_t>(lengths[i])), expected) << i;
        // In libpq, format 1 means binary and 0 means text. Blobs go as binary, while integers go
        // as text, such as "-1" for i = 1.
        EXPECT_EQ(formats[i], i % 3 == 0 ? 1 : 0) << i;
    }
    // The real was added after the 40 parameters of the loop, so it has index 40. It is compared
    // as a C string and therefore needs its terminator.
    EXPECT_STREQ(values[40], "2.5");
}

TEST(RequestReader, ReadsIdsFromNumbersAndDigitStringsOnly)
{
    const Json request = Json::parse(R"({"a":7,"b":"12","c":"007","d":0,"e":-1,"f":1.5,"g":"1e3",
        "h":" 12","i":"","j":"1234567890123456789","k":true,"l":18446744073709551615})");
    struct Case
    {
        const char* key;
        std::int64_t expected; // 0: refused
    };
    // Leading zeros are accepted, so "007" gives 7, but zero itself is refused. The 19 digits of
    // "j" would fit in 64 signed bits and are refused all the same; "l" is 2^64 - 1, which does
    // not fit.
    for (const auto& c : std::initializer_list<Case>{{"a", 7},
                                                     {"b", 12},
                                                     {"c", 7},
                                                     {"d", 0},
                                                     {"e", 0},
                                                     {"f", 0},
                                                     {"g", 0},
                                                     {"h", 0},
                                                     {"i", 0},
                                                     {"j", 0},
                                                     {"k", 0},
                                                     {"l", 0},
                                                     {"missing", 0}}) {
        // A new reader for each case, so that an error left by an earlier refusal cannot satisfy
        // the check for a later one.
        RequestReader f(request);
        std::int64_t id = 0;
        EXPECT_EQ(f.id(c.key, id), c.expected != 0) << c.key;
        if (c.expected != 0) {
            EXPECT_EQ(id, c.expected) << c.key;
        } else {
            EXPECT_FALSE(f.error().empty()) << c.key;
        }
    }
}

TEST(RequestReader, AcceptsOnlyRealCalendarDatesInRange)
{
    // 2000 is a leap year because 400 divides it, while 1900, among the refused dates below, is
    // not. 1900-01-01 and 2100-12-31 are the ends of the range and belong to it.
    for (const char* good :
         {"2024-02-29", "2000-02-29", "1900-01-01", "2100-12-31", "2026-04-30"}) {
        EXPECT_TRUE(isValidDate(good)) << good;
    }
    // The days just outside the range are refused, and so are missing zeros, other separators and
    // anything after the day. One entry starts with a full-width 2, which looks like a digit but
    // is three bytes in UTF-8.
    for (const char* bad : {"2023-02-29", "1900-02-29", "2026-04-31", "2026-13-01", "2026-00-10",
                            "1899-12-31", "2101-01-01", "2026-1-01", "20260101", "2026-01-01T00",
                            "2026/01/01", "２026-01-01", ""}) {
        EXPECT_FALSE(isValidDate(bad)) << bad;
    }
}

TEST(RequestReader, CountsCharactersNotBytesAndRefusesControls)
{
    // "naira" is 110 characters in 130 bytes, so it passes a limit of 110 only if characters are
    // counted. The length given for "nul" keeps its zero byte in the value.
    const Json request = {{"ok", std::string(200, 'x')},
                          {"long", std::string(201, 'x')},
                          {"naira", std::string(100, ' ') + "₦₦₦₦₦₦₦₦₦₦"},
                          {"newline", "a\nb"},
                          {"nul", std::string("a\0b", 3)},
                          {"del", "a\x7f"}};
    std::string_view out;
    EXPECT_TRUE(RequestReader(request).text("ok", {200}, out));
    EXPECT_FALSE(RequestReader(request).text("long", {200}, out));
    EXPECT_TRUE(RequestReader(request).text("naira", {110}, out)); // 30 bytes of ₦, 10 characters
    EXPECT_FALSE(RequestReader(request).text("newline", {200}, out));
    // The second value of the limits lets a line break through. It does not open the field to
    // other control characters: NUL and DEL are still refused below.
    EXPECT_TRUE(RequestReader(request).text("newline", {200, true}, out));
    EXPECT_FALSE(RequestReader(request).text("nul", {200, true}, out));
    EXPECT_FALSE(RequestReader(request).text("del", {200, true}, out));
}

TEST(RequestReader, PasswordLengthIsCountedAsTheSignupFormCountsIt)
{
    std::string_view out;
    // Three characters outside the Basic Multilingual Plane are six UTF-16 units.
    EXPECT_TRUE(RequestReader(Json{{"p", "🏠🏢🚗"}}).password("p", out));
    // Five characters are five UTF-16 units but 15 bytes, so a count of bytes would wrongly let
    // this one pass.
    EXPECT_FALSE(RequestReader(Json{{"p", "₦₦₦₦₦"}}).password("p", out));
    // Six spaces are enough: a password is not trimmed before it is counted.
    EXPECT_TRUE(RequestReader(Json{{"p", "      "}}).password("p", out));
    EXPECT_FALSE(RequestReader(Json{{"p", std::string(257, 'x')}}).password("p", out));
}

TEST(Emails, CompareTrimmedAndCaseInsensitive)
{
    EXPECT_EQ(normaliseEmail("  Ann.Lee@Example.COM "), "ann.lee@example.com");
    EXPECT_TRUE(sameEmail(" ANN.lee@example.com", "ann.lee@example.com"));
    // The shorter address is a prefix of the longer one, which must not count as a match.
    EXPECT_FALSE(sameEmail("ann.lee@example.co", "ann.lee@example.com"));
    EXPECT_FALSE(sameEmail("", "ann.lee@example.com"));
}

TEST(Tokens, AreRandomUrlSafeAndParsedOnlyFromAWellFormedBearerHeader)
{
    const std::string a = newToken();
    const std::string b = newToken();
    EXPECT_EQ(a.size(), kTokenLength);
    EXPECT_NE(a, b);
    // The 64 characters of the URL-safe Base64 alphabet, without the padding sign.
    EXPECT_EQ(
        a.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
        std::string::npos);
    EXPECT_EQ(tokenDigest(a).size(), 32u);
    EXPECT_NE(tokenDigest(a), tokenDigest(b));
    EXPECT_EQ(bearerToken("Bearer " + a), a);
    // The scheme name is matched without regard to case; the token itself has to come back
    // unchanged.
    EXPECT_EQ(bearerToken("bearer " + a), a);
    // In turn: another scheme, no scheme, one character too many, a second space in place of the
    // token's first character, which keeps the total length right, a padding sign at the end, and
    // an empty header.
    for (const std::string& bad :
         {std::string("Basic ") + a, a, "Bearer " + a + "x", "Bearer  " + a.substr(1),
          "Bearer " + a.substr(0, 42) + "=", std::string()}) {
        EXPECT_TRUE(bearerToken(bad).empty()) << bad;
    }
}

TEST(Router, MatchesExactPathsOnly)
{
    EXPECT_EQ(resolveTarget("/domivo/zelto/auth.php"), Target::Auth);
    // The query is left out of the comparison, so ?x=1 does not change the target.
    EXPECT_EQ(resolveTarget("/domivo/zelto/properties.php?x=1"), Target::Properties);
    EXPECT_EQ(resolveTarget("/domivo/zelto/lessees.php"), Target::Lessees);
    EXPECT_EQ(resolveTarget("/domivo/zelto/payments.php"), Target::Payments);
    EXPECT_EQ(resolveTarget("/domivo/contact.html"), Target::Contact);
    // Nothing is normalised before matching: a trailing or doubled slash, other letter case and
    // the encoded letter %61 ("a") each make a path unknown.
    for (const char* other : {"/domivo/zelto/auth.php/", "/domivo/zelto/AUTH.php", "/domivo/zelto/",
                              "//domivo/zelto/auth.php", "/domivo/zelto/%61uth.php", "*"}) {
        EXPECT_EQ(resolveTarget(other), Target::Unknown) << other;
    }
}

TEST(Router, HostCheckAcceptsOnlyThisServersLoopbackNames)
{
    // The arguments are the listen host, the port and the extra names allowed. Loopback names and
    // the listen host must come with port 8787, while an extra name passes without a port or with
    // another one, such as 443.
    const HostCheck check("127.0.0.2", 8787, {"rent.example.com"});
    for (const char* host : {"127.0.0.1:8787", "localhost:8787", "LOCALHOST:8787", "[::1]:8787",
                             "127.0.0.2:8787", "rent.example.com", "Rent.Example.com:443"}) {
        EXPECT_TRUE(check.allows(host)) << host;
    }
    for (const char* host :
         {"", "127.0.0.1", "localhost", "[::1]", "127.0.0.1:8788", "127.0.0.1:08787x",
          "127.0.0.1:", "127.0.0.1:878700000", "localhost.:8787", "evil.example:8787",
          "evil.example", "127.0.0.1.evil.example:8787", "::1:8787", "[::1]8787", ":8787",
          "127.0.0.3:8787", "localhost:8787:8787", "rent.example.com.evil.example"}) {
        EXPECT_FALSE(check.allows(host)) << host;
    }
    // Port 80 is left out by every client, so there the bare names pass too.
    const HostCheck web("127.0.0.1", 80, {});
    EXPECT_TRUE(web.allows("localhost"));
    EXPECT_TRUE(web.allows("127.0.0.1:80"));
    EXPECT_FALSE(web.allows("rent.example.com"));
}

TEST(Router, ClientAddressKeysCountAHostOnceAndTrustOnlyALocalProxy)
{
    namespace ip = boost::asio::ip;
    struct Case
    {
        const char* peer;
        const char* forwarded;
        const char* key;
    };
    // IPv6 addresses are cut to their first 64 bits, so 2001:db8:1:2:3:4:5:6 counts under
    // 2001:db8:1:2::/64 with its neighbours, and an IPv4 address mapped into IPv6 counts as the
    // IPv4 one. A forwarded value that is not exactly one address, such as a list, falls back to
    // the peer's own.
    const Case cases[] = {
        {"192.0.2.7", "", "192.0.2.7"},
        {"192.0.2.7", "198.51.100.1", "192.0.2.7"}, // a remote peer cannot name another client
        {"127.0.0.1", "", "127.0.0.1"},
        {"127.0.0.1", "198.51.100.1", "198.51.100.1"},
        {"127.0.0.1", " 198.51.100.1 ", "198.51.100.1"},
        {"::1", "198.51.100.1", "198.51.100.1"},
        {"127.0.0.1", "not an address", "127.0.0.1"},
        {"127.0.0.1", "198.51.100.1, 10.0.0.1", "127.0.0.1"},
        {"2001:db8:1:2:3:4:5:6", "", "2001:db8:1:2::/64"},
        {"127.0.0.1", "2001:db8:1:2:ffff::1", "2001:db8:1:2::/64"},
        {"::ffff:192.0.2.7", "", "192.0.2.7"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(clientAddressKey(ip::make_address(c.peer), c.forwarded), c.key)
            << c.peer << " / " << c.forwarded;
    }
}

TEST(Config, DefaultsAndListenForms)
{
    const test::TempDir data;
    const std::string dataPath = data.path().string();
    // Stands in for the process environment, with one variable set. The pointer it returns belongs
    // to dataPath, which therefore has to outlive every use of env.
    const Env env = [&](const char* name) -> const char* {
        return std::string_view(name) == "XDG_DATA_HOME" ? dataPath.c_str() : nullptr;
    };
    auto parsed = parseArgs({}, env);
    // The result holds a Config at index 0 or an error text at index 1. std::get<1> would throw on
    // a Config, but the streamed message is evaluated only when the assertion fails.
    ASSERT_EQ(parsed.index(), 0u) << std::get<1>(parsed);
    const Config c = std::get<Config>(parsed);
    EXPECT_EQ(c.host, "127.0.0.1");
    EXPECT_EQ(c.port, 8787);
    EXPECT_EQ(c.db, "sqlite:" + dataPath + "/domivo-server/domivo.db");
    // Parsing has a side effect here: with no --db given, the directory for the default database
    // is created.
    EXPECT_TRUE(std::filesystem::is_directory(data.path() / "domivo-server"));
    EXPECT_GE(c.workers, 1);

    // Both spellings, --flag=value and --flag value, are accepted. The brackets only separate an
    // IPv6 host from its port and are gone from the stored host.
    auto v6 = parseArgs({"--listen=[::1]:0", "--db", "sqlite:/tmp/x.db", "--workers", "3"}, env);
    ASSERT_EQ(v6.index(), 0u) << std::get<1>(v6);
    EXPECT_EQ(std::get<Config>(v6).host, "::1");
    EXPECT_EQ(std::get<Config>(v6).port, 0);
    EXPECT_EQ(std::get<Config>(v6).workers, 3);

    // An address open to the network is accepted together with a certificate and a key; the plain
    // [::]:80 further down is refused.
    auto tls = parseArgs({"--listen", "0.0.0.0:443", "--tls-cert", "c", "--tls-key", "k", "--db",
                          "sqlite:/tmp/x.db"},
                         env);
    EXPECT_EQ(tls.index(), 0u);
    // Repeating --allow-host adds a name to the list, in the order given, and does not replace the
    // earlier one.
    auto proxied = parseArgs(
        {"--allow-host", "rent.example.com", "--allow-host=b.example", "--db", "sqlite:/tmp/x.db"},
        env);
    ASSERT_EQ(proxied.index(), 0u) << std::get<1>(proxied);
    EXPECT_EQ(std::get<Config>(proxied).allowHosts,
              (std::vector<std::string>{"rent.example.com", "b.example"}));
    for (const char* bad : {"", "a.example:443", "a b", "*"}) {
        EXPECT_EQ(parseArgs({"--allow-host", bad}, env).index(), 1u) << bad;
    }
    EXPECT_EQ(c.dbConnectTimeout, std::chrono::seconds(5));
    EXPECT_EQ(c.dbQueryTimeout, std::chrono::seconds(10));
    auto patient =
        parseArgs({"--db-connect-timeout", "2", "--db-query-timeout=30", "--db", "sqlite:/x"}, env);
    ASSERT_EQ(patient.index(), 0u) << std::get<1>(patient);
    EXPECT_EQ(std::get<Config>(patient).dbConnectTimeout, std::chrono::seconds(2));
    EXPECT_EQ(std::get<Config>(patient).dbQueryTimeout, std::chrono::seconds(30));
    EXPECT_EQ(c.replyCacheMiB, 64u);
    // Zero is a valid cache size, and a valid sign-up limit below, whereas a connect timeout of
    // zero is among the refused values.
    auto uncached = parseArgs({"--reply-cache-mib", "0", "--db", "sqlite:/x"}, env);
    ASSERT_EQ(uncached.index(), 0u) << std::get<1>(uncached);
    EXPECT_EQ(std::get<Config>(uncached).replyCacheMiB, 0u);
    EXPECT_EQ(c.signupsPerHour, 10);
    EXPECT_TRUE(c.clientIpHeader.empty());
    auto limited = parseArgs(
        {"--signups-per-hour", "0", "--client-ip-header", "X-Real-IP", "--db", "sqlite:/tmp/x.db"},
        env);
    ASSERT_EQ(limited.index(), 0u) << std::get<1>(limited);
    EXPECT_EQ(std::get<Config>(limited).signupsPerHour, 0);
    EXPECT_EQ(std::get<Config>(limited).clientIpHeader, "X-Real-IP");
    // Each entry is one flag and its value, since the failure message reads bad[0] and bad[1].
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"--signups-per-hour", "-1"},
          {"--signups-per-hour", "ten"},
          {"--client-ip-header", "X-Real-IP: 1"},
          {"--client-ip-header", ""},
          {"--db-connect-timeout", "0"},
          {"--db-query-timeout", "1.5"},
          {"--reply-cache-mib", "-1"},
          {"--reply-cache-mib", "lots"}}) {
        EXPECT_EQ(parseArgs(bad, env).index(), 1u) << bad[0] << " " << bad[1];
    }
    auto plain = parseArgs({"--listen", "[::]:80", "--db", "sqlite:/tmp/x.db"}, env);
    ASSERT_EQ(plain.index(), 1u);
    EXPECT_NE(std::get<1>(plain).find("refusing"), std::string::npos);

    // One rule for what a --listen host means, shared by the flags and the listener.
    EXPECT_EQ(listenAddress("localhost"), boost::asio::ip::make_address("127.0.0.1"));
    EXPECT_EQ(listenAddress("::1"), boost::asio::ip::make_address("::1"));
    EXPECT_FALSE(listenAddress("example.com"));
    EXPECT_FALSE(listenAddress("[::1]")); // brackets belong to HOST:PORT, not to the host
}

// A server started on two cores of a larger machine (taskset, a container) runs as many workers
// as it has cores, not as the machine has.
TEST(Config, DefaultWorkersFollowTheCoresTheProcessMayUse)
{
    // Kept for the whole test: it is both the mask to restore and the count expected at the end.
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    // Takes the first CPU the process may use and not simply CPU 0, which may lie outside the
    // allowed set and would then make sched_setaffinity fail.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    }
    const Env env = [](const char*) -> const char* { return nullptr; };
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const auto pinned = parseArgs({"--db", "sqlite:/tmp/x.db"}, env);
    // Restored before the checks, because a failing ASSERT returns from the test at once and would
    // leave whatever runs later on this thread pinned to one core.
    sched_setaffinity(0, sizeof all, &all);
    ASSERT_EQ(pinned.index(), 0u) << std::get<1>(pinned);
    EXPECT_EQ(std::get<Config>(pinned).workers, 1);
    // Runs under the restored mask, so it expects the full count again and not the 1 seen while
    // pinned.
    EXPECT_EQ(usableCores(), CPU_COUNT(&all));
}

TEST(Dispatcher, MessagesWriteCountsWithThousandsSeparators)
{
    EXPECT_EQ(withThousands(0), "0");
    EXPECT_EQ(withThousands(999), "999");
    // Groups are counted from the right: 10000 splits into 10 and 000, while 999 needs no
    // separator.
    EXPECT_EQ(withThousands(10'000), "10,000");
    EXPECT_EQ(withThousands(1'234'567), "1,234,567");
    // The sign is not counted as a digit, so no separator may follow it directly.
    EXPECT_EQ(withThousands(-1'000), "-1,000");
}

TEST(Dispatcher, DatabaseTroubleHasOneReply)
{
    const Reply r = databaseUnavailable();
    EXPECT_EQ(r.status, 503u);
    // Both sides are parsed before they are compared, so spacing in the body does not matter, but
    // the wording of the message does.
    EXPECT_EQ(Json::parse(r.body),
              Json::parse(R"({"success":false,"message":"The database is not available, try )"
                          R"(again shortly."})"));
}

} // namespace
} // namespace domivo::server
