/*
 * Drives ApiService over real loopback sockets and compares both what it puts on the wire and what
 * it hands back to its caller. Most cases script a server's answer, send one request through
 * postAndWait, which also checks that the answer comes exactly once, and then look at the recorded
 * request or the resulting Json. List replies go through readsAsTheDocumentDoes, which reads one
 * answer in two ways and compares them, while encoding and charset cases call the static functions
 * with no server at all. Callbacks write to locals by reference, so a case must wait for its
 * answer or delete the context object before those locals go out of scope.
 */
#include "free_port.h"
#include "models/money.h"
#include "models/record_list.h"
#include "models/requests.h"
#include "scripted_http_server.h"
#include "server_process.h"
#include "services/api_service.h"
#include "test_certificate.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>
#include <iconv.h>
#include <type_traits>

// The request client against a loopback server whose answers each case scripts byte for byte.
class ApiServiceTest : public QObject
{
    Q_OBJECT

private:
    // Posts once and waits for the answer; fails the test when none comes, or a second one does.
    Json postAndWait(ApiService& api, const QString& endpoint, const Json& data)
    {
        // The context is declared after the two variables the callback writes, so it is destroyed
        // before them. If the wait below gives up, an answer still under way finds its context
        // gone and is dropped, as answerDroppedWhenContextIsGone shows, and never writes to dead
        // locals.
        std::optional<Json> reply;
        int calls = 0;
        QObject context;
        api.post(endpoint, data, &context, [&](const Json& r) {
            reply = r;
            ++calls;
        });
        // qWaitFor runs the event loop that the answer needs to arrive. qFail records the failure
        // but does not leave the function, so the return is explicit and the caller goes on with a
        // null Json, which an is_object() check rejects.
        if (!QTest::qWaitFor([&] { return calls > 0; }, 10'000)) {
            QTest::qFail("no answer within 10 s", __FILE__, __LINE__);
            return Json();
        }
        // Another request's whole round trip on the same event loop, with the context still
        // alive: a second delivery of the first answer would have come by then.
        ScriptedHttpServer sentinel;
        // The sentinel has a manager and client of its own, so a token, a short timeout or a small
        // reply limit set on the client under test has no effect on it.
        QNetworkAccessManager sentinelNetwork;
        ApiService sentinelApi(&sentinelNetwork, sentinel.root());
        bool sentinelAnswered = false;
        sentinelApi.post(QStringLiteral("auth.php"), Json{{"action", "sentinel"}}, &context,
                         [&](const Json&) { sentinelAnswered = true; });
        if (!QTest::qWaitFor([&] { return sentinelAnswered; }, 10'000))
            QTest::qFail("the sentinel request got no answer", __FILE__, __LINE__);
        // The count is read only now, after the sentinel's round trip. A second delivery would
        // have raised calls to 2 and replaced reply, so the value returned after a recorded
        // failure is the latest answer, not the first.
        if (calls != 1)
            QTest::qFail(qPrintable(QStringLiteral("answer delivered %1 times").arg(calls)),
                         __FILE__, __LINE__);
        return *reply;
    }

    // One lessee object as the server writes it, with `patch` members added at its end.
    static QByteArray lesseeJson(int n, const QByteArray& patch = {})
    {
        // The patch can repeat a member that is already here. With `,"renewal_date":"soon"` the
        // text holds renewal_date twice, and the parser keeps the later value, so a patch
        // overrides a good member without this object having to change.
        const Json lessee{{"id", n},
                          {"property_id", 7},
                          {"name", "Tenant " + std::to_string(n)},
                          {"occupation", nullptr},
                          {"phone", "555"},
                          {"email", "t@example.com"},
                          {"unit_info", "Flat 2"},
                          {"note", "Line one\nZoë \"quoted\" ₦"},
                          {"lessee_id", n},
                          {"rent_due_date", "2026-01-05"},
                          {"renewal_date", "2027-01-05"},
                          {"created_at", "2026-01-05 09:00:00"}};
        // The patch is added as raw bytes after dump(), because dump() throws on text that is not
        // UTF-8 and some rows need exactly such bytes. chop(1) takes off the closing brace, so a
        // patch has to begin with its own comma.
        QByteArray text = QByteArray::fromStdString(lessee.dump());
        text.chop(1);
        return text + patch + "}";
    }

    // The same request answered twice: once read as a document (postTyped, then the records
    // taken from it as callers did), once streamed into records. Both must say the same;
    // `expected` is the number of records (-1: none) so that a row shows what it is about.
    template <typename T>
    void readsAsTheDocumentDoes(ApiService& api, const Json& request, int expected,
                                const QString& message = {})
    {
        // T picks both the endpoint and the streaming call, so only Property and Lessee make sense
        // here. The check macros return from this helper only: after a failure the calling test
        // carries on with its next call.
        constexpr bool properties = std::is_same_v<T, Property>;
        QObject context;
        std::optional<ApiService::Transport> transport;
        Json document;
        api.postTyped(QLatin1String(properties ? "properties.php" : "lessees.php"), request,
                      &context, [&](ApiService::Transport t, const Json& reply) {
                          transport = t;
                          document = reply;
                      });
        QTRY_VERIFY_WITH_TIMEOUT(transport.has_value(), 10'000);
        // The streamed reply arrives as an rvalue and is moved into the optional, which also
        // serves as the sign that it has come.
        std::optional<ApiService::ListReply<T>> streamed;
        const auto done = [&](ApiService::ListReply<T>&& reply) { streamed = std::move(reply); };
        if constexpr (properties)
            api.postForProperties(request, &context, done);
        else
            api.postForLessees(request, &context, done);
        QTRY_VERIFY_WITH_TIMEOUT(streamed.has_value(), 10'000);

        // Builds the expected result from the document. Records are looked for only when the
        // server answered and reported success; a refusal therefore leaves both records and
        // listError empty, even if it carries a list. A success without the list gets the
        // missing-list text, and a list that does not convert gets its error from recordsFromList.
        std::optional<QList<T>> records;
        QString listError;
        if (*transport == ApiService::Transport::Answered && ApiService::isSuccess(document)) {
            const auto it = document.find(RecordList<T>::key);
            if (it == document.end())
                listError = missingListText<T>();
            else
                records = recordsFromList<T>(*it, &listError);
        }
        // The streamed envelope holds every member but the list, so the list is taken out of the
        // document before the two are compared; erasing a key that is not there does nothing. The
        // dumped texts are compared, which makes the order of the members count too.
        Json envelope = document;
        envelope.erase(RecordList<T>::key);
        QCOMPARE(streamed->transport, *transport);
        QCOMPARE(QByteArray::fromStdString(streamed->envelope.dump()),
                 QByteArray::fromStdString(envelope.dump()));
        QCOMPARE(streamed->listError, listError);
        // This comparison has to come before the next one: only when both sides agree on having
        // records may streamed->records be dereferenced.
        QCOMPARE(streamed->records.has_value(), records.has_value());
        if (records)
            QCOMPARE(*streamed->records, *records);
        // An empty list counts as 0 and no list at all as -1, so a row can tell the two apart.
        QCOMPARE(streamed->records ? int(streamed->records->size()) : -1, expected);
        const QString said = ApiService::message(streamed->envelope).value_or(QString());
        QVERIFY2(message.isEmpty() || said.startsWith(message), qPrintable(said));
    }

    // The body of one POST exactly as the server wrote it.
    static QByteArray rawReply(const QUrl& root, const QString& endpoint, const Json& body,
                               const QString& token)
    {
        // Goes round ApiService on purpose, since the size of the undecoded body is wanted. The
        // manager is declared before the reply: the reply is its child, so the unique_ptr must
        // delete it first, or it would be deleted twice.
        QNetworkAccessManager network;
        QNetworkRequest request(
            root.resolved(QUrl(QLatin1String(ApiService::kBasePath) + endpoint)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        std::unique_ptr<QNetworkReply> reply(
            network.post(request, QByteArray::fromStdString(body.dump())));
        // The event loop does not run between these lines, so a reply that is unfinished at the
        // check still has its finished signal ahead of it. On a timeout the result is an empty
        // array, the same as for an empty body.
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        if (!reply->isFinished() && !finished.wait(10'000))
            return {};
        return reply->readAll();
    }

    // The reference the charset rule was written against: the C library's own reading.
    static std::optional<std::string> viaIconv(const QByteArray& bytes)
    {
        // Converting UTF-8 to UTF-8 changes no characters but makes iconv check every sequence.
        // Four bytes of room per input byte, plus 16, mean that a full output buffer cannot be
        // mistaken for ill-formed input.
        iconv_t cd = iconv_open("UTF-8", "utf-8");
        std::string out(size_t(bytes.size()) * 4 + 16, '\0');
        // iconv takes a non-const pointer for its input although it only reads from it, hence the
        // cast. It moves both pointers and lowers both counts as it goes.
        char* in = const_cast<char*>(bytes.constData());
        size_t inLeft = size_t(bytes.size());
        char* outPtr = out.data();
        size_t outLeft = out.size();
        const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        iconv_close(cd);
        // iconv gives size_t(-1) for an ill-formed sequence and also for one cut off at the end,
        // such as a lone 0xc3. Otherwise the bytes written are the buffer's size less what is left
        // of it.
        if (rc == size_t(-1) || inLeft != 0)
            return std::nullopt;
        out.resize(out.size() - outLeft);
        return out;
    }

private slots:
    void requestBytesAreExact()
    {
        ScriptedHttpServer server;
        QNetworkAccessManager network;
        ApiService api(&network, server.root());
        // The members go in one by one because their order is part of what is checked. A sorted
        // object would put address right after action, while the expected body has it last.
        Json data = Json::object();
        data["action"] = "add_property";
        data["user_email"] = "ada@example.com";
        data["property_type"] = "House";
        data["property_name"] = "Ōsaka Flat ₦";
        data["renewal_period"] = "Monthly";
        data["renewal_amount"] = 2500.0;
        data["address"] = "12 \"Main\" St";
        const Json reply = postAndWait(api, QStringLiteral("properties.php"), data);
        // No answer was scripted, so this relies on the scripted server's default answer being a
        // success.
        QVERIFY(ApiService::isSuccess(reply));

        // The count is checked before first(), which must not be called on an empty list. No token
        // has been set, so the Authorization header has to be absent.
        QCOMPARE(server.requests().size(), 1);
        const auto& request = server.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QByteArray("/domivo/zelto/properties.php"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
        QVERIFY(request.header("Authorization").isEmpty());
        QCOMPARE(request.header("Connection").toLower(), QByteArray("close"));
        // Members in the order given, the whole amount with ".0", non-ASCII as itself.
        QCOMPARE(request.body,
                 QByteArray(R"({"action":"add_property","user_email":"ada@example.com",)"
                            R"("property_type":"House","property_name":"Ōsaka Flat ₦",)"
                            R"("renewal_period":"Monthly","renewal_amount":2500.0,)"
                            "\"address\":\"12 \\\"Main\\\" St\"}"));
    }

    // Amounts go out in the digits the property card shows: plain digits with ".0" on whole
    // numbers, the exponent form only below 1e-6 and from 1e21.
    void amountsKeepTheirShortestForm_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QByteArray>("wire");
        // The rows stand on both sides of each change of form: 1e-6 is still plain and 1e-7 is
        // not, and 999999999999999868928 is the last double below 1e21. That one needs only
        // sixteen nines to be told from its neighbours, so its other digits are written as zeros.
        // 0.1 + 0.2 needs 17 digits, and -0.0 keeps its sign.
        const std::pair<double, const char*> rows[] = {
            {1500.0, "1500.0"},
            {1500.5, "1500.5"},
            {0.1, "0.1"},
            {0.1 + 0.2, "0.30000000000000004"},
            {-0.0, "-0.0"},
            {-1234.5, "-1234.5"},
            {999999999999999.0, "999999999999999.0"},
            {1e15, "1000000000000000.0"},
            {1.5e15, "1500000000000000.0"},
            {1e17, "100000000000000000.0"},
            {123456789012345680000.0, "123456789012345680000.0"},
            {999999999999999868928.0, "999999999999999900000.0"},
            {1e21, "1e+21"},
            {1.5e21, "1.5e+21"},
            {1e-4, "0.0001"},
            {1e-5, "0.00001"},
            {2.5e-5, "0.000025"},
            {1e-6, "0.000001"},
            {1e-7, "1e-7"},
            {5e-324, "5e-324"},
        };
        // The expected text doubles as the row's name, so a failing row shows the form it wanted.
        for (const auto& [amount, wire] : rows)
            QTest::newRow(wire) << amount << QByteArray(wire);
    }
    void amountsKeepTheirShortestForm()
    {
        QFETCH(double, amount);
        QFETCH(QByteArray, wire);
        // The card and the request agree.
        QCOMPARE(money::shortestDecimal(amount).toLatin1(), wire);
        ScriptedHttpServer server;
        QNetworkAccessManager network;
        ApiService api(&network, server.root());
        Json data = Json::object();
        data["action"] = "x";
        data["renewal_amount"] = amount;
        postAndWait(api, QStringLiteral("properties.php"), data);
        // value(0) gives an empty request when none was recorded, so the comparison below fails
        // normally where first() would assert.
        const QByteArray body = server.requests().value(0).body;
        // Comparing bytes also covers the sign of zero, which the == below cannot, because -0.0 ==
        // 0.0 is true.
        QCOMPARE(body, QByteArray(R"({"action":"x","renewal_amount":)") + wire + "}");
        // Still JSON that reads back to the same amount.
        QVERIFY(Json::parse(body.toStdString())["renewal_amount"].get<double>() == amount);
    }

    // Only doubles are written by hand: everything else is byte for byte nlohmann's output, at
    // any depth and in the members' order.
    void encodingOtherThanDoublesIsUnchanged()
    {
        // The sample mixes what has to pass through unchanged with doubles at several depths: one
        // directly in an object, one in an array inside that object and one in an array of its
        // own. Its keys are not in alphabetical order, so sorting would show.
        Json nested = Json::object();
        nested["z"] = 1e15;
        nested["a"] = Json::array({1, -2, 3.5, nullptr, true, "t\"\n\u00e9\u20a6"});
        Json data = Json::object();
        data["zeta"] = "\x01 ctrl";
        data["alpha"] = nested;
        data["list"] = Json::array({Json::object(), Json::array(), 1e-5, 18446744073709551615u});
        // The smallest 64-bit integer has to be computed: its digits without the minus sign do not
        // fit into long long, and the minus is applied only after the literal has been read.
        data["n"] = -9223372036854775807LL - 1;
        QString error;
        const auto body = ApiService::encode(data, &error);
        QVERIFY2(body, qPrintable(error));
        QCOMPARE(*body, QByteArray("{\"zeta\":\"\\u0001 ctrl\",\"alpha\":{\"z\":1000000000000000.0,"
                                   "\"a\":[1,-2,3.5,null,true,\"t\\\"\\n\u00e9\u20a6\"]},"
                                   "\"list\":[{},[],0.00001,18446744073709551615],"
                                   "\"n\":-9223372036854775808}"));

        // Each of the three doubles is replaced by a value of another type: 1e15 by 7, 3.5 by the
        // string "3.5" and 1e-5 by false. With no double left, encode must give exactly what dump
        // gives in compact form with non-ASCII characters unescaped.
        Json noDoubles = data;
        noDoubles["alpha"]["z"] = 7;
        noDoubles["alpha"]["a"][2] = "3.5";
        noDoubles["list"][2] = false;
        QCOMPARE(*ApiService::encode(noDoubles, &error),
                 QByteArray::fromStdString(noDoubles.dump(-1, ' ', false)));

        // Text that is not UTF-8 is refused, in a key as in a value.
        for (const Json& bad : {Json{{"k", "\xff"}}, Json{{"\xff", 1}}}) {
            // Cleared on each pass, or the text from the first refusal would satisfy the check in
            // the second. The byte 0xff cannot occur anywhere in UTF-8.
            error.clear();
            QVERIFY(!ApiService::encode(bad, &error));
            QVERIFY(!error.isEmpty());
        }
    }

    // An empty token takes the header away altogether; it does not send "Bearer " with nothing
    // after it. One client makes both requests, so a change of token applies from the next request
    // on.
    void bearerTokenWhileHeld()
    {
        ScriptedHttpServer server;
        QNetworkAccessManager network;
        ApiService api(&network, server.root());
        api.setToken(QStringLiteral("t0k3n"));
        postAndWait(api, QStringLiteral("auth.php"), Json{{"action", "login"}});
        api.setToken({});
        postAndWait(api, QStringLiteral("auth.php"), Json{{"action", "login"}});
        QCOMPARE(server.requests().size(), 2);
        QCOMPARE(server.requests().at(0).header("Authorization"), QByteArray("Bearer t0k3n"));
        QVERIFY(server.requests().at(1).header("Authorization").isEmpty());
    }

    // A redirect to another address is never followed: neither the token nor the body (a
    // password) may reach it, and the caller learns the exchange failed.
    void redirectsAreRefused_data()
    {
        QTest::addColumn<int>("status");
        // The codes differ in what a following client would send: 307 and 308 repeat the method
        // and the body, while 301 to 303 commonly turn a POST into a GET. The first kind would
        // give away the password in the body, and either could carry the token.
        for (int status : {301, 302, 303, 307, 308})
            QTest::addRow("%d", status) << status;
    }
    void redirectsAreRefused()
    {
        // The second server exists only to record a request that should never come. It has its own
        // port, so its address differs from the one the client was given.
        QFETCH(int, status);
        ScriptedHttpServer elsewhere;
        ScriptedHttpServer server;
        const QByteArray target =
            elsewhere.root().resolved(QUrl(QStringLiteral("steal"))).toEncoded();
        // The answer is filled in by position. The Location header sits in the last list, so a
        // member added earlier in Answer would shift everything after it.
        server.answerWith({status,
                           "text/html",
                           "moved",
                           0,
                           false,
                           false,
                           {},
                           false,
                           false,
                           {{"Location", target}}});
        QNetworkAccessManager network;
        ApiService api(&network, server.root());
        api.setToken(QStringLiteral("t0k3n"));
        std::optional<ApiService::Transport> transport;
        Json reply;
        QObject context;
        api.postTyped(QStringLiteral("auth.php"), Json{{"action", "login"}, {"password", "secret"}},
                      &context, [&](ApiService::Transport t, const Json& r) {
                          transport = t;
                          reply = r;
                      });
        QTRY_VERIFY(transport.has_value());
        QCOMPARE(*transport, ApiService::Transport::Failed);
        QCOMPARE(ApiService::message(reply), std::optional<QString>(ApiService::kRedirectText));
        // A followed redirect would reach the other server a little later than the callback.
        // Without this pause the count of 0 could be read before such a request had time to
        // arrive.
        QTest::qWait(200);
        QCOMPARE(elsewhere.requests().size(), 0);
        QCOMPARE(server.requests().size(), 1);
    }

    // Callers branch on whether the server answered, never on a message's wording.
    void transportIsTyped()
    {
        ScriptedHttpServer server;
        // The first answer is valid JSON whose message begins just like the client's own failures,
        // yet it has to count as Answered. The second comes with status 200 but is not JSON, so it
        // counts as Failed although a server did reply.
        server.queue(
            {{200, "application/json", R"({"success":false,"message":"Network error: no"})"},
             {200, "text/plain", "not json"}});
        QNetworkAccessManager network;
        ApiService api(&network, server.root());
        QList<ApiService::Transport> seen;
        QObject context;
        // One callback serves all three requests. Each is waited for before the next is sent, so
        // the order in seen is the order of the requests.
        const auto record = [&](ApiService::Transport t, const Json&) { seen << t; };
        api.postTyped(QStringLiteral("auth.php"), Json{{"action", "a"}}, &context, record);
        QTRY_COMPARE(seen.size(), 1);
        api.postTyped(QStringLiteral("auth.php"), Json{{"action", "b"}}, &context, record);
        QTRY_COMPARE(seen.size(), 2);
        ApiService closed(&network, closedLoopbackRoot());
        closed.postTyped(QStringLiteral("auth.php"), Json{{"action", "c"}}, &context, record);
        QTRY_COMPARE(seen.size(), 3);
        QCOMPARE(seen, (QList<ApiService::Transport>{ApiService::Transport::Answered,
                                                     ApiService::Transport::Failed,
                                                     ApiService::Transport::Failed}));
    }

    // Success depends on the body alone: it must be a JSON object whose success member is the
    // boolean true. The status has no say, so a 404 with such a body succeeds, and the 500 page
    // fails because it is not JSON. The string "true" and the number 1 do not count. A row with an
    // empty message leaves the text unchecked.
    void replies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("message"); // exact, or a prefix ending in "..."

        QTest::newRow("json object")
            << 200 << QByteArray("application/json")
            << QByteArray(R"({"success":true,"message":"ok"})") << true << "ok";
        QTest::newRow("404 with success body is a success")
            << 404 << QByteArray("application/json") << QByteArray(R"({"success":true})") << true
            << "";
        QTest::newRow("500 html page")
            << 500 << QByteArray("text/html") << QByteArray("<html><body>Oops</body></html>")
            << false << "Network error: ...";
        QTest::newRow("array") << 200 << QByteArray("application/json") << QByteArray("[1,2]")
                               << false << "Network error: ...";
        QTest::newRow("number") << 200 << QByteArray("application/json") << QByteArray("1") << false
                                << "Network error: ...";
        QTest::newRow("string true is not success")
            << 200 << QByteArray("application/json")
            << QByteArray(R"({"success":"true","message":"m"})") << false << "m";
        QTest::newRow("number one is not success") << 200 << QByteArray("application/json")
                                                   << QByteArray(R"({"success":1})") << false << "";
        QTest::newRow("missing success") << 200 << QByteArray("application/json")
                                         << QByteArray(R"({"message":"m"})") << false << "m";
        QTest::newRow("empty body") << 200 << QByteArray("application/json") << QByteArray()
                                    << false << "Network error: ...";
        // JSON without a charset is read as UTF-8, in which 0xff and 0xfe never occur, so the
        // whole reply is refused. Under text/html the same bytes would be read as Latin-1 and
        // would parse.
        QTest::newRow("bad utf-8 under json")
            << 200 << QByteArray("application/json")
            << QByteArray("{\"success\":true,\"message\":\"\xff\xfe\"}") << false
            << "Network error: ...";
    }
    void replies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(bool, success);
        QFETCH(QString, message);
        ScriptedHttpServer server;
        server.answerWith({status, contentType, body});
        QNetworkAccessManager network;
        ApiService api(&network, server.root());
        const Json reply = postAndWait(api, QStringLiteral("auth.php"), Json{{"action", "login"}});
        // Failures arrive as an object too, with success and message in it, so callers can read
        // both members without first asking what type they were given.
        QVERIFY(reply.is_object());
        QCOMPARE(ApiService::isSuccess(reply), success);
        const QString text = ApiService::message(reply).value_or(QString());
        if (message.endsWith(QLatin1String("...")))
            QVERIFY2(text.startsWith(message.chopped(3)), qPrintable(text));
        else if (!message.isEmpty())
            QCOMPARE(text, message);
    }

    // List replies read straight into records say what the whole document said: the same
    // transport, envelope, records and failures.
    void listRepliesReadAsTheDocumentDoes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("announced"); // -1: the body's size
        QTest::addColumn<int>("records");      // -1: none
        QTest::addColumn<QString>("message");  // the start of the envelope's message
        const QByteArray json = "application/json";
        const QByteArray two = "[" + lesseeJson(1) + "," + lesseeJson(2) + "]";
        // The record ends with a second renewal_date, which replaces the good one and is no date.
        // One such record spoils the whole list: the row that uses it expects no records, not the
        // one good record before it.
        const QByteArray bad = lesseeJson(2, R"(,"renewal_date":"soon")");
        // The array is left open, so rows that use this head close it with "]}" or leave it cut
        // off on purpose.
        const QByteArray head = R"({"success":true,"lessees":[)";
        // The announced length comes last because a single row needs it; the others keep -1, which
        // means the body's real size.
        auto row = [](const char* name, int status, const QByteArray& type, const QByteArray& body,
                      int records, const char* message = "", qint64 announced = -1) {
            QTest::newRow(name) << status << type << body << announced << records
                                << QString::fromUtf8(message);
        };
        row("good list", 200, json, R"({"success":true,"lessees":)" + two + "}", 2);
        row("empty list", 200, json, R"({"success":true,"lessees":[]})", 0);
        row("missing list", 200, json, R"({"success":true})", -1);
        row("list of the wrong type", 200, json, R"({"success":true,"lessees":{"1":{}}})", -1);
        row("a bad record", 200, json, head + lesseeJson(1) + "," + bad + "]}", -1);
        // Both records here are good, but the reply is a refusal, so they must not be handed out.
        // The message is what the caller gets.
        row("refused, with a list", 200, json,
            R"({"success":false,"message":"Unauthorized","lessees":)" + two + "}", -1,
            "Unauthorized");
        row("error status, JSON answer", 404, json, R"({"success":true,"lessees":)" + two + "}", 2);
        row("not JSON", 500, "text/html", "<html><body>Oops</body></html>", -1,
            "Network error: the reply is not JSON (");
        row("not an object", 200, json, two, -1, "Network error: the reply is not a JSON object");
        // In this row the announced length matches the bytes sent, so the transfer is complete and
        // only the JSON stops early. The next row announces 100,000 bytes and sends far fewer, so
        // the transfer itself falls short, and only the start of the message is compared.
        row("truncated text", 200, json, head + lesseeJson(1), -1,
            "Network error: the reply is not JSON (");
        row("truncated transfer", 200, json, head + lesseeJson(1), -1, "Network error: ", 100'000);
        // 0xeb is ë in Latin-1, but in UTF-8 it would need two continuation bytes after it. The
        // row can give its one record only if the body is read as Latin-1.
        row("latin-1 without a charset", 200, "text/html",
            head + lesseeJson(1, ",\"note\":\"Zo\xeb\"") + "]}", 1);
        // 0x80 is the euro sign in windows-1252, a control character in Latin-1 and a stray byte
        // in UTF-8.
        row("windows-1252", 200, "application/json; charset=windows-1252",
            head + lesseeJson(1, ",\"name\":\"\x80 5\"") + "]}", 1);
        // These three bytes would encode the surrogate U+D800, which UTF-8 forbids although their
        // bit pattern looks regular.
        row("ill-formed UTF-8", 200, json,
            head + lesseeJson(1, ",\"name\":\"\xed\xa0\x80\"") + "]}", -1,
            "Network error: the reply is not valid utf-8 text");
    }
    void listRepliesReadAsTheDocumentDoes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(qint64, announced);
        QFETCH(int, records);
        QFETCH(QString, message);
        ScriptedHttpServer server;
        ScriptedHttpServer::Answer answer{status, contentType, body};
        if (announced >= 0)
            answer.announcedLength = announced;
        // The helper posts the request twice, so this one answer has to serve both requests.
        server.answerWith(answer);
        QNetworkAccessManager network;
        ApiService api(&network, server.root());
        readsAsTheDocumentDoes<Lessee>(api, requests::getLessees(QStringLiteral("7"), QDate()),
                                       records, message);
    }

    // The same against the real server, for the replies it gives: lists, an empty list, and its
    // refusals.
    void listRepliesFromTheRealServer()
    {
        ServerProcess server;
        const QString started = server.start();
        QVERIFY2(started.isEmpty(), qPrintable(started));
        const QString email = QStringLiteral("lists@example.com");
        QVERIFY(server.signUp(email, QStringLiteral("pass word"), QStringLiteral("Lists")));
        const QString token = server.logIn(email, QStringLiteral("pass word"));
        // Quotes, a line break and characters outside ASCII make the server's replies contain
        // escapes and multi-byte text, so both ways of reading have something to get wrong.
        for (const char* name : {"Oak Villa", "Île Plaza ₦"}) {
            const Json added = server.call(QStringLiteral("properties.php"),
                                           Json{{"action", "add_property"},
                                                {"user_email", email.toStdString()},
                                                {"property_type", "House"},
                                                {"property_name", name},
                                                {"renewal_period", "Monthly"},
                                                {"renewal_amount", 1500.5},
                                                {"address", "1 \"Quay\"\nLagos"}},
                                           token);
            QVERIFY2(ApiService::isSuccess(added), added.dump().c_str());
        }
        const Json listed = server.call(QStringLiteral("properties.php"),
                                        requests::getProperties(email, QDate()), token);
        // Any order of the listing will do: the test only needs two different ids. The first
        // property gets all three lessees below, and the second stays empty for the empty-list
        // case.
        const QString first = QString::number(listed["properties"][0]["id"].get<qint64>());
        const QString second = QString::number(listed["properties"][1]["id"].get<qint64>());
        for (int i = 0; i < 3; ++i) {
            const Json added = server.call(QStringLiteral("lessees.php"),
                                           Json{{"action", "add_lessee"},
                                                {"property_id", first.toStdString()},
                                                {"name", "Zoë " + std::to_string(i)},
                                                {"occupation", i ? "Nurse" : ""},
                                                {"phone", "555"},
                                                {"email", ""},
                                                {"unit_info", "Flat 🏠"},
                                                {"note", "Pays \"early\"\r\n\ttab"},
                                                {"rent_due_date", "2027-01-01"},
                                                {"renewal_date", "2028-01-01"}},
                                           token);
            QVERIFY2(ApiService::isSuccess(added), added.dump().c_str());
        }

        QNetworkAccessManager network;
        ApiService api(&network, server.root());
        api.setToken(token);
        // In order: the account's own two properties, another account's list (refused), three
        // lessees, a property without any (an empty list, so 0), an id that is not there (refused)
        // and, once the token is dropped, a refusal for the very property that gave three.
        readsAsTheDocumentDoes<Property>(api, requests::getProperties(email, QDate()), 2);
        readsAsTheDocumentDoes<Property>(
            api, requests::getProperties(u"other@example.com"_qs, QDate()), -1);
        readsAsTheDocumentDoes<Lessee>(api, requests::getLessees(first, QDate()), 3);
        readsAsTheDocumentDoes<Lessee>(api, requests::getLessees(second, QDate()), 0);
        readsAsTheDocumentDoes<Lessee>(api, requests::getLessees(u"999999"_qs, QDate()), -1);
        api.setToken({});
        readsAsTheDocumentDoes<Lessee>(api, requests::getLessees(first, QDate()), -1);
    }

    // The cap must let through the largest list the companion server keeps: 10,000 records
    // (its limit per account and per property), every text at its length limit in four-byte
    // characters, the longest amount, ids of 19 digits.
    void capHoldsTheLargestListsTheServerKeeps()
    {
        constexpr qint64 kMostRecords = 10'000;
        ServerProcess server;
        const QString started = server.start();
        QVERIFY2(started.isEmpty(), qPrintable(started));
        // Length limits count characters while the reply cap counts bytes, so four-byte characters
        // give the largest reply. The email of 248 such characters and 6 ASCII ones is 254
        // characters long but 248 * 4 + 6 = 998 bytes.
        const auto text = [](int characters) {
            std::string s;
            for (int i = 0; i < characters; ++i)
                s += "\U0001F3E0"; // four bytes in UTF-8
            return s;
        };
        const std::string email = text(248) + "@ex.co"; // 254 characters
        const QString account = QString::fromStdString(email);
        QVERIFY(server.signUp(account, QStringLiteral("pass word"), QStringLiteral("Max")));
        const QString token = server.logIn(account, QStringLiteral("pass word"));
        QVERIFY(!token.isEmpty());

        // Filling a list to 10,000 records is avoided by measuring one. The reply is fetched with
        // an empty list and again with a single record; the difference is that record's size. This
        // first fetch therefore has to come before the property is added.
        const QByteArray noProperties = rawReply(server.root(), u"properties.php"_qs,
                                                 requests::getProperties(account, QDate()), token);
        const Json added = server.call(QStringLiteral("properties.php"),
                                       Json{{"action", "add_property"},
                                            {"user_email", email},
                                            {"property_type", "Apartment"},
                                            {"property_name", text(200)},
                                            {"renewal_period", "Quarterly"},
                                            {"renewal_amount", 1.2345678901234567e-300},
                                            {"address", text(500)}},
                                       token);
        QVERIFY2(ApiService::isSuccess(added), added.dump().c_str());
        const QByteArray oneProperty = rawReply(server.root(), u"properties.php"_qs,
                                                requests::getProperties(account, QDate()), token);
        const qint64 propertyId = added["property"]["id"].get<qint64>();
        const QString id = QString::number(propertyId);

        // The same measurement for lessees: the empty list has to be fetched before add_lessee.
        const QByteArray noLessees =
            rawReply(server.root(), u"lessees.php"_qs, requests::getLessees(id, QDate()), token);
        const Json lessee = server.call(QStringLiteral("lessees.php"),
                                        Json{{"action", "add_lessee"},
                                             {"property_id", propertyId},
                                             {"name", text(200)},
                                             {"occupation", text(100)},
                                             {"phone", text(50)},
                                             {"email", text(254)},
                                             {"unit_info", text(200)},
                                             {"note", text(2000)},
                                             {"rent_due_date", "2027-01-01"},
                                             {"renewal_date", "2028-01-01"}},
                                        token);
        QVERIFY2(ApiService::isSuccess(lessee), lessee.dump().c_str());
        const QByteArray oneLessee =
            rawReply(server.root(), u"lessees.php"_qs, requests::getLessees(id, QDate()), token);
        // The number of digits in the id, not the id itself. The sums below use it to stretch each
        // id to 19 digits.
        const qint64 lesseeDigits = QString::number(lessee["lessee"]["id"].get<qint64>()).size();

        // Each further record costs its own bytes and a comma, plus the digits its ids lack.
        const qint64 property = oneProperty.size() - noProperties.size() + 1 + 2 * (19 - id.size());
        // A lessee counts its own id twice and the property's id once. With one-digit ids this
        // adds 2 * 18 + 18 = 54 bytes, and one for the comma, to the measured difference.
        const qint64 tenant =
            oneLessee.size() - noLessees.size() + 1 + 2 * (19 - lesseeDigits) + (19 - id.size());
        // Makes sure the server kept the texts in full. A lessee's texts come to 2,804 characters
        // or 11,216 bytes, so a figure below 11,000 would mean they had been cut, and the
        // comparison with the cap would prove nothing.
        QVERIFY2(property > 3'800 && tenant > 11'000, "the records are not at their limits");
        // A list of n records has n - 1 commas, so counting one for each record overstates the
        // size by a byte, on the cautious side. Divided among 10,000 records, a cap of 128 MiB
        // leaves about 13,421 bytes for each, which is what a longer text limit or a new field has
        // to fit into.
        const qint64 properties = noProperties.size() + kMostRecords * property;
        const qint64 lessees = noLessees.size() + kMostRecords * tenant;
        qInfo("largest replies: %lld bytes of properties, %lld bytes of lessees; cap %lld",
              properties, lessees, ApiService::kDefaultMaxReplyBytes);
        QVERIFY(properties <= ApiService::kDefaultMaxReplyBytes);
        QVERIFY(lessees <= ApiService::kDefaultMaxReplyBytes);
    }

    // Bodies read as UTF-8 come out exactly as iconv reads them, refusals included, although
    // well-formed ones are no longer copied through it.
    void utf8BodiesReadAsIconvReadsThem()
    {
        // The well-formed entries include the first and last characters of each length: U+0080 and
        // U+07FF, U+0800 and U+FFFF, U+10000 and U+10FFFF, as well as U+D7FF and U+E000 on either
        // side of the surrogates. The body with a zero byte is given its length, or it would end
        // at that byte.
        QList<QByteArray> bodies{
            "", "plain", "Zo\xc3\xab \xe2\x82\xa6 \xf0\x9f\x8f\xa0", "\xef\xbb\xbf{}",
            QByteArray("a\0b", 3), "\xc2\x80", "\xdf\xbf", "\xe0\xa0\x80", "\xed\x9f\xbf",
            "\xee\x80\x80", "\xef\xbf\xbf", "\xf0\x90\x80\x80", "\xf4\x8f\xbf\xbf",
            // Ill-formed: overlong, surrogate, past U+10FFFF, five bytes, cut, stray.
            "\xc0\x80", "\xc1\xbf", "\xe0\x9f\xbf", "\xed\xa0\x80", "\xf0\x8f\xbf\xbf",
            "\xf4\x90\x80\x80", "\xf5\x80\x80\x80", "\xf8\x88\x80\x80\x80", "\xc3", "abc\xe2\x82",
            "\x80", "\xbf\xbf", "\xfe\xff"};
        // Short runs of the bytes where UTF-8's rules change, mixed with ASCII.
        const char alphabet[] = {'a',    '"',    '\0',   '\x7f', '\x80', '\x8f', '\x90',
                                 '\x9f', '\xa0', '\xbf', '\xc0', '\xc1', '\xc2', '\xdf',
                                 '\xe0', '\xe1', '\xec', '\xed', '\xee', '\xef', '\xf0',
                                 '\xf1', '\xf3', '\xf4', '\xf5', '\xf8', '\xfc', '\xff'};
        // The seed is fixed, so each run tries the same bodies and a failure can be repeated.
        QRandomGenerator random(20260105);
        for (int i = 0; i < 30'000; ++i) {
            QByteArray body;
            // The upper bound is exclusive, so the lengths run from 1 to 11. Each run of bytes is
            // tried alone and again between ASCII text, eight characters before it and nine after,
            // so that it also starts right after a full stride.
            const int length = random.bounded(1, 12);
            for (int b = 0; b < length; ++b)
                body += alphabet[random.bounded(int(sizeof alphabet))];
            // Past the eight-byte ASCII stride too.
            bodies << body << "12345678" + body + "abcdefghi";
        }
        for (const QByteArray& body : std::as_const(bodies)) {
            // An empty optional stands for a refusal. Comparing the optionals therefore checks two
            // things at once: that both sides accept the same bodies, and that they give the same
            // text.
            const std::optional<std::string> expected = viaIconv(body);
            // Three ways of arriving at UTF-8: as the default for JSON, by the spelling without a
            // hyphen and by name under a type whose default is Latin-1.
            for (const QByteArray type : {"application/json", "application/json; charset=UTF8",
                                          "text/plain; charset=utf-8"}) {
                QString error;
                if (ApiService::decodeToUtf8(body, type, &error) != expected)
                    QFAIL(qPrintable(QStringLiteral("%1 under %2 (iconv: %3)")
                                         .arg(QString::fromLatin1(body.toHex(' ')),
                                              QString::fromLatin1(type),
                                              expected ? u"reads"_qs : u"refuses"_qs)));
            }
        }
        // Without a charset every byte is its Latin-1 character.
        QByteArray all;
        // All 256 byte values, zero included. The upper 128 take two bytes each in UTF-8, so the
        // result is 384 bytes long. No failure is possible here, so no error string is passed.
        for (int b = 0; b < 256; ++b)
            all += char(b);
        QCOMPARE(ApiService::decodeToUtf8(all, "text/html", nullptr),
                 std::optional(QString::fromLatin1(all).toStdString()));
    }

    // The charset rule decides how the same bytes read.
    void charsets_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("name");
        const QByteArray utf8 = QStringLiteral(R"({"success":true,"name":"₦ Zoë"})").toUtf8();
        QTest::newRow("json without charset is utf-8")
            << QByteArray("application/json") << utf8 << QStringLiteral("₦ Zoë");
        QTest::newRow("named utf-8")
            << QByteArray("application/json; charset=UTF-8") << utf8 << QStringLiteral("₦ Zoë");
        // The same bytes as in the rows above, but each byte becomes a character of its own: ₦ is
        // three bytes in UTF-8 and comes out as three characters. The JSON around it is ASCII and
        // reads the same in both charsets, so the reply still parses.
        QTest::newRow("html without charset is latin-1")
            << QByteArray("text/html") << utf8
            << QString::fromLatin1(QStringLiteral("₦ Zoë").toUtf8());
        QTest::newRow("no content type is latin-1")
            << QByteArray() << utf8 << QString::fromLatin1(QStringLiteral("₦ Zoë").toUtf8());
        // The charset name may stand in quotes, which are not part of the name.
        QTest::newRow("named latin-1")
            << QByteArray("application/json; charset=\"ISO-8859-1\"")
            << QByteArray("{\"success\":true,\"name\":\"Zo\xeb\"}") << QStringLiteral("Zoë");
        QTest::newRow("named windows-1252")
            << QByteArray("text/plain; charset=windows-1252")
            << QByteArray("{\"success\":true,\"name\":\"\x80 5\"}") << QStringLiteral("€ 5");
        // Each 0x80 becomes a euro sign, three bytes in UTF-8, so 5,000 bytes of input grow to
        // 15,000. A conversion that reserved too little room for its output would show here.
        QTest::newRow("windows-1252 growing three times")
            << QByteArray("text/plain; charset=windows-1252")
            << "{\"success\":true,\"name\":\"" + QByteArray(5000, '\x80') + "\"}"
            << QString(5000, QChar(0x20AC));
        // A charset nobody knows is not an error. It falls back to Latin-1 even under
        // application/json, where leaving the charset out would have meant UTF-8.
        QTest::newRow("unknown charset is latin-1")
            << QByteArray("application/json; charset=x-klingon")
            << QByteArray("{\"success\":true,\"name\":\"Zo\xeb\"}") << QStringLiteral("Zoë");
    }
    void charsets()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, name);
        const Json reply = ApiService::decodeReply(body, contentType);
        // Checked before the name is read: looking up an absent key in a const Json is not
        // allowed, and a refused reply has no name.
        QVERIFY2(ApiService::isSuccess(reply), reply.dump().c_str());
        QCOMPARE(QString::fromStdString(reply["name"].get<std::string>()), name);
    }

    void transportFailures_data()
    {
        QTest::addColumn<bool>("reset");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("stalls");
        QTest::addColumn<QString>("message"); // exact, or a prefix ending in "..."
        // The 0.4 s in this text is the 400 ms set in transportFailures, so the two must be
        // changed together.
        const QString timedOut = u"Network error: the server did not answer within 0.4 s"_qs;
        QTest::newRow("connection reset")
            << true << false << false << false << u"Network error: ..."_qs;
        QTest::newRow("no answer: timeout") << false << true << false << false << timedOut;
        QTest::newRow("nobody listening")
            << false << false << true << false << u"Network error: ..."_qs;
        QTest::newRow("body stops half way: timeout")
            << false << false << false << true << timedOut;
    }
    void transportFailures()
    {
        QFETCH(bool, reset);
        QFETCH(bool, silent);
        QFETCH(bool, closed);
        QFETCH(bool, stalls);
        QFETCH(QString, message);
        QUrl root;
        std::unique_ptr<ScriptedHttpServer> server;
        // With nobody listening there is no server object, only an address. Otherwise the pointer
        // lives outside the branch so that the server is still there when the request is made.
        if (closed) {
            root = closedLoopbackRoot();
        } else {
            server = std::make_unique<ScriptedHttpServer>();
            ScriptedHttpServer::Answer answer;
            answer.reset = reset;
            answer.silent = silent;
            // Sends the 11 bytes of `{"success":` out of an announced 100 and holds the connection
            // open. Neither an end nor an error ever comes, so only the timeout can finish the
            // request.
            if (stalls) {
                answer.body = R"({"success":)";
                answer.announcedLength = 100;
                answer.keepOpen = true;
            }
            server->answerWith(answer);
            root = server->root();
        }
        QNetworkAccessManager network;
        ApiService api(&network, root);
        api.setTransferTimeout(std::chrono::milliseconds(400));
        const Json reply = postAndWait(api, QStringLiteral("auth.php"), Json{{"action", "login"}});
        QVERIFY(reply.is_object());
        // Stricter than !isSuccess(), which would also accept a success member of some other type:
        // a failure made by the client must carry a real false.
        QVERIFY(reply["success"] == Json(false));
        const QString text = ApiService::message(reply).value_or(QString());
        if (message.endsWith(QLatin1String("...")))
            QVERIFY2(text.startsWith(message.chopped(3)), qPrintable(text));
        else
            QCOMPARE(text, message);
    }

    // A reply larger than the limit is abandoned as soon as its announced length or the bytes
    // received pass it, not when it ends (which may be never).
    void oversizedReplies_data()
    {
        QTest::addColumn<qint64>("limit"); // 0: the real limit
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("announced"); // -1: the body's size
        QTest::addColumn<bool>("omitLength");
        QTest::addColumn<bool>("keepOpen");
        QTest::addColumn<QString>("message"); // empty: a success

        // Pads to an exact size: the head takes 23 bytes and the closing `"}` takes 2, so a size
        // of 1024 leaves 999 letters.
        auto jsonOfSize = [](qsizetype size) {
            QByteArray head = "{\"success\":true,\"pad\":\"";
            return head + QByteArray(size - head.size() - 2, 'x') + "\"}";
        };
        const QString tooLarge = u"Network error: the server's reply is larger than 1 KiB"_qs;
        // The limit itself is still allowed, and the first byte beyond it is not. The same border
        // is tried again below without an announced length, where the end of the body is the
        // closing of the connection.
        QTest::newRow("at the limit")
            << qint64(1024) << jsonOfSize(1024) << qint64(-1) << false << false << QString();
        QTest::newRow("one byte over")
            << qint64(1024) << jsonOfSize(1025) << qint64(-1) << false << false << tooLarge;
        // Only one byte is sent and the connection stays open, so the refusal has to come from the
        // announced length alone.
        QTest::newRow("announced over, body never sent")
            << qint64(1024) << QByteArray("{") << qint64(1025) << false << true << tooLarge;
        QTest::newRow("no length, at the limit, then closed")
            << qint64(1024) << jsonOfSize(1024) << qint64(-1) << true << false << QString();
        // With no length to go by, the client has to count what arrives. The connection is never
        // closed, so waiting for the end would hang.
        QTest::newRow("no length, over the limit, then silence")
            << qint64(1024) << QByteArray(8192, ' ') << qint64(-1) << true << true << tooLarge;
        // HTTP takes the body to be the 512 bytes announced, which is under the limit but cuts the
        // JSON short. The result is still a failure, though not for size, so only the start of the
        // message is compared.
        QTest::newRow("announced under, more sent")
            << qint64(1024) << jsonOfSize(4096) << qint64(512) << false << true
            << u"Network error: ..."_qs;
        // Limit 0 leaves the client's default in place. Announcing 134,217,729 bytes pins that
        // default at 128 MiB without sending them.
        QTest::newRow("real limit: announced 128 MiB + 1")
            << qint64(0) << QByteArray("{") << qint64(128 * 1024 * 1024 + 1) << false << true
            << u"Network error: the server's reply is larger than 128 MiB"_qs;
    }
    void oversizedReplies()
    {
        QFETCH(qint64, limit);
        QFETCH(QByteArray, body);
        QFETCH(qint64, announced);
        QFETCH(bool, omitLength);
        QFETCH(bool, keepOpen);
        QFETCH(QString, message);
        ScriptedHttpServer server;
        ScriptedHttpServer::Answer answer;
        answer.body = body;
        if (announced >= 0)
            answer.announcedLength = announced;
        answer.omitLength = omitLength;
        answer.keepOpen = keepOpen;
        server.answerWith(answer);
        QNetworkAccessManager network;
        ApiService api(&network, server.root());
        if (limit > 0)
            api.setMaxReplyBytes(limit);
        // Far beyond the wait below: an answer must not come from the transfer timeout.
        api.setTransferTimeout(std::chrono::minutes(5));
        const Json reply = postAndWait(api, QStringLiteral("auth.php"), Json{{"action", "login"}});
        QVERIFY(reply.is_object());
        const QString text = ApiService::message(reply).value_or(QString());
        if (message.isEmpty()) {
            QVERIFY2(ApiService::isSuccess(reply), qPrintable(text));
        } else {
            QVERIFY(!ApiService::isSuccess(reply));
            if (message.endsWith(QLatin1String("...")))
                QVERIFY2(text.startsWith(message.chopped(3)), qPrintable(text));
            else
                QCOMPARE(text, message);
        }
    }

    // The real server over HTTPS with a certificate made for this test: accepted when the
    // certificate is among the trusted CAs, refused as a network error when it is not.
    void overHttps_data()
    {
        QTest::addColumn<bool>("trusted");
        QTest::newRow("trusted certificate") << true;
        QTest::newRow("untrusted certificate") << false;
    }
    void overHttps()
    {
        QFETCH(bool, trusted);
        QTemporaryDir dir;
        // The directory is declared before the server and so outlives it, keeping the certificate
        // and key files in place while the server runs.
        const TestCertificate certificate = TestCertificate::write(dir.path());
        QVERIFY(!certificate.certificate.isNull());
        ServerProcess server;
        const QString started =
            server.start(ServerProcess::Tls{certificate.certFile, certificate.keyFile});
        QVERIFY2(started.isEmpty(), qPrintable(started));
        QCOMPARE(server.root().scheme(), u"https"_qs);

        // The program trusts the system's CAs; the test adds its own for this case only.
        const QSslConfiguration original = QSslConfiguration::defaultConfiguration();
        // The default configuration belongs to the whole process. The guard puts it back even when
        // a failing check returns early, so the added certificate cannot make the untrusted row
        // pass its handshake.
        const auto restore =
            qScopeGuard([&] { QSslConfiguration::setDefaultConfiguration(original); });
        if (trusted) {
            // The test certificate is added to a copy of the system's list, before the client is
            // created and the request is made, so that the request below already uses it.
            QSslConfiguration withTestCa = original;
            withTestCa.addCaCertificate(certificate.certificate);
            QSslConfiguration::setDefaultConfiguration(withTestCa);
        }
        QNetworkAccessManager network;
        ApiService api(&network, server.root());
        const Json reply = postAndWait(api, QStringLiteral("auth.php"),
                                       Json{{"action", "signup"},
                                            {"email", "tls@example.com"},
                                            {"password", "s3cret pass"},
                                            {"name", "Ada"}});
        const QString message = ApiService::message(reply).value_or(QString());
        if (trusted) {
            QVERIFY2(ApiService::isSuccess(reply), qPrintable(message));
        } else {
            // The same server and the same request as in the trusted row: the certificate list is
            // the only difference, so the refusal comes from that.
            QVERIFY(!ApiService::isSuccess(reply));
            QVERIFY2(message.startsWith(u"Network error: "_qs), qPrintable(message));
            // Refused for its certificate, not for want of a server.
            QVERIFY2(message.contains(u"certificate"_qs, Qt::CaseInsensitive), qPrintable(message));
        }
    }

    // JSON has no way to write infinity, and nlohmann's dump would put null in its place, silently
    // losing the amount. The client reports a failure in the usual form instead, and the empty
    // request list shows that nothing was sent.
    void unencodableDataNeverLeaves()
    {
        ScriptedHttpServer server;
        QNetworkAccessManager network;
        ApiService api(&network, server.root());
        Json data = Json::object();
        data["action"] = "add_property";
        data["renewal_amount"] = std::numeric_limits<double>::infinity();
        const Json reply = postAndWait(api, QStringLiteral("properties.php"), data);
        QVERIFY(reply["success"] == Json(false));
        QVERIFY(ApiService::message(reply)->startsWith(QLatin1String("Network error: ")));
        QVERIFY(server.requests().isEmpty());
    }

    // The other cases use plain HTTP towards a loopback address and get through. The same scheme
    // with a remote host is answered with a failure, since a password or token would cross the
    // network in clear text.
    void plainHttpOnlyTowardsThisMachine()
    {
        QNetworkAccessManager network;
        ApiService api(&network, QUrl(QStringLiteral("http://example.com/")));
        const Json reply = postAndWait(api, QStringLiteral("auth.php"), Json{{"action", "login"}});
        QVERIFY(reply["success"] == Json(false));
        QVERIFY(ApiService::message(reply)->startsWith(QLatin1String("Network error: ")));
    }

    void answerDroppedWhenContextIsGone()
    {
        // The delay keeps the answer away until the context has been deleted.
        ScriptedHttpServer server;
        ScriptedHttpServer::Answer slow;
        slow.delayMs = 100;
        server.answerWith(slow);
        QNetworkAccessManager network;
        QSignalSpy finished(&network, &QNetworkAccessManager::finished);
        ApiService api(&network, server.root());
        bool called = false;
        // Created with new so that it can be deleted while the request is still under way.
        auto* context = new QObject;
        api.post(QStringLiteral("auth.php"), Json{{"action", "login"}}, context,
                 [&](const Json&) { called = true; });
        delete context;
        // The reply is handled in the same emission that tells the manager it finished.
        QVERIFY(finished.wait(10'000));
        QVERIFY(!called);
        // Deleting the context drops the answer, not the request: the server still received it.
        QCOMPARE(server.requests().size(), 1);
    }

    // Answers that never touch the network (a refused address, unencodable data) come later,
    // never from inside post(), and are dropped when the context goes first.
    void localFailuresAreDeliveredLater()
    {
        QNetworkAccessManager network;
        ApiService api(&network, QUrl(QStringLiteral("http://example.com/")));
        int calls = 0;
        QObject context;
        api.post(QStringLiteral("auth.php"), Json{{"action", "login"}}, &context,
                 [&](const Json&) { ++calls; });
        // The event loop has not run since post() was called, so a count above 0 could only come
        // from a call made inside it. Callers can rely on finishing their own set-up before the
        // callback runs.
        QCOMPARE(calls, 0);
        bool goneCalled = false;
        auto* gone = new QObject;
        // Its context is deleted before the event loop runs again, so this answer is already
        // queued when it loses its receiver.
        api.post(QStringLiteral("auth.php"), Json{{"action", "login"}}, gone,
                 [&](const Json&) { goneCalled = true; });
        delete gone;
        // A third one, queued after both: once it is answered, the others had their turn.
        bool last = false;
        api.post(QStringLiteral("auth.php"), Json{{"action", "login"}}, &context,
                 [&](const Json&) { last = true; });
        QTRY_VERIFY(last);
        // Exactly one: the first answer was delivered, and not repeated while the third was waited
        // for.
        QCOMPARE(calls, 1);
        QVERIFY(!goneCalled);
    }
};

// Runs the cases under a QCoreApplication, which supplies the event loop that the sockets and
// waits need without asking for a display. The moc output is included below because a class with
// Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(ApiServiceTest)
#include "tst_api_service.moc"
