/*
 * Drives AuthService through sign-up, login, refresh, update, restore and logout, and checks what
 * each leaves in the token of ApiService, the two preference keys and the keyring. A test builds a
 * Rig, a complete service with its own settings file, and turns the callback interface into plain
 * return values with wait(), which runs the event loop. Tests of real behaviour use accounts made
 * by newAccount() on the one server started in initTestCase(); tests of timing or odd replies use
 * a scripted server instead. Server and keyring outlive a single rig, so addresses are numbered
 * and logins are cleared away.
 */
#include "fakes.h"
#include "free_port.h"
#include "log_watcher.h"
#include "platform/credential_store.h"
#include "platform/preferences_store.h"
#include "scripted_http_server.h"
#include "server_process.h"
#include "services/api_service.h"
#include "services/auth_service.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

// The login state against the real companion server, the real settings file and the real
// keyring of the test session; fakes only for stores that fail.
class AuthServiceTest : public QObject
{
    Q_OBJECT

    ServerProcess m_server;
    // Numbers the test addresses. It is raised before use and shared by newAccount() and the tests
    // that make up their own address, so no number is handed out twice in a run.
    int m_accounts = 0;

    // The order of the members matters. They are destroyed from the last to the first, so the
    // service goes before the API and the two stores it holds plain pointers to, and the API goes
    // before the network manager it was given.
    struct Rig
    {
        QTemporaryDir dir;
        QNetworkAccessManager network;
        std::unique_ptr<ApiService> api;
        std::unique_ptr<PreferencesStore> preferences;
        std::unique_ptr<CredentialStore> credentials;
        std::unique_ptr<AuthService> auth;

        // A store passed in replaces the real one; leaving it null selects the settings file in
        // this rig's folder or the session's keyring.
        Rig(const QUrl& root, std::unique_ptr<PreferencesStore> prefs = {},
            std::unique_ptr<CredentialStore> creds = {})
        {
            api = std::make_unique<ApiService>(&network, root);
            preferences = prefs ? std::move(prefs)
                                : std::make_unique<SettingsPreferencesStore>(
                                      dir.filePath(QStringLiteral("Domivo.conf")));
            // The name is the same for every rig, so a secret left behind by one can be seen by
            // the next. The preferences file, in contrast, is new for each rig.
            credentials =
                creds ? std::move(creds)
                      : std::make_unique<KeychainCredentialStore>(QStringLiteral("Domivo-test"));
            auth = std::make_unique<AuthService>(api.get(), preferences.get(), credentials.get());
        }
        // A second program run on the same stores.
        std::unique_ptr<AuthService> restart()
        {
            // The API object is reused, while a freshly started program would hold no token.
            // Without clearing it, a later check for a token would pass on the one from before the
            // restart.
            api->setToken({});
            return std::make_unique<AuthService>(api.get(), preferences.get(), credentials.get());
        }
    };

    // Calls start with a context object and a callback, runs the event loop until the callback has
    // delivered a value, and returns that value. This lets a test read an asynchronous operation
    // like a plain function call.
    template <typename T, typename Start> static T wait(Start start)
    {
        std::optional<T> result;
        // Declared after the result, so it is destroyed first: the callback writes into the result
        // by reference and is tied to this object.
        QObject context;
        start(&context, [&](const T& value) { result = value; });
        // QVERIFY returns without a value and cannot be used in a function that returns one, so a
        // missing answer after 20 seconds aborts the whole run.
        if (!QTest::qWaitFor([&] { return result.has_value(); }, 20'000))
            qFatal("no answer");
        return *result;
    }

    // Reads the keyring directly, without going through AuthService, so the tests see what is
    // really stored. An absent entry comes back as nullopt.
    static std::optional<QString> keyringEntry(CredentialStore& store, const QString& key)
    {
        return wait<CredentialStore::Result>(
                   [&](QObject* c, auto done) { store.read(key, c, done); })
            .secret;
    }

    // Creates an account on the real server and returns its address. A successful sign-up also
    // logs in, so the helper logs out again; otherwise its secret would stay in the shared keyring
    // and tests that look for leftovers could not trust what they find.
    QString newAccount(const QString& password = QStringLiteral("s3cret pass"))
    {
        const QString email = QStringLiteral("user%1@example.com").arg(++m_accounts);
        Rig rig(m_server.root());
        const bool created = wait<bool>([&](QObject* c, auto done) {
            rig.auth->signup(email, password, QStringLiteral("Ada Lovelace"), c, done);
        });
        if (!created)
            qFatal("could not create a test account");
        // The logout callback has no argument while wait() needs a value, so true only says that
        // the callback ran, not how the logout went.
        wait<bool>([&](QObject* c, auto done) { rig.auth->logout(c, [done] { done(true); }); });
        return email;
    }

    // What is left of a login after logout, in words; empty when nothing is.
    static QString leftOver(Rig& rig, const QString& email)
    {
        // Collecting words instead of returning a bool makes a failed comparison list exactly what
        // was left, for example "token, keyring entry".
        QStringList left;
        if (rig.auth->signedIn())
            left << QStringLiteral("signed in");
        if (rig.auth->user())
            left << QStringLiteral("user record");
        if (!rig.api->token().isEmpty())
            left << QStringLiteral("token");
        if (rig.preferences->value(QLatin1String(AuthService::kEmailKey)).value)
            left << QStringLiteral("stored address");
        if (rig.preferences->value(QLatin1String(AuthService::kUserDataKey)).value)
            left << QStringLiteral("stored record");
        if (keyringEntry(*rig.credentials, email))
            left << QStringLiteral("keyring entry");
        return left.join(QStringLiteral(", "));
    }

    // Returns the message of the login result. Callers recognise success by comparing it with
    // kSuccessText, since a refused or failed login also produces a text.
    static QString login(AuthService& auth, const QString& email, const QString& password)
    {
        return wait<LoginResult>(
                   [&](QObject* c, auto done) { auth.login(email, password, c, done); })
            .message;
    }

private slots:
    void initTestCase()
    {
        // Runs before any test. If the server does not start, the check fails and Qt Test does not
        // go on to the other slots.
        const QString error = m_server.start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void loginStoresAddressRecordAndSecret()
    {
        // The final space is deliberate: the login works and the secret matches only if the
        // password is neither trimmed when it is sent nor when it is stored.
        const QString email = newAccount(QStringLiteral("pass word "));
        Rig rig(m_server.root());
        QCOMPARE(login(*rig.auth, email, QStringLiteral("pass word ")),
                 QString::fromLatin1(AuthService::kSuccessText));

        QCOMPARE(rig.auth->currentEmail(), std::optional<QString>(email));
        // The password is kept in the keyring only, not in the program's user record.
        QVERIFY(rig.auth->canRefresh());
        QCOMPARE(rig.auth->user()->name, QStringLiteral("Ada Lovelace"));
        QVERIFY(!rig.api->token().isEmpty());

        const auto storedEmail = rig.preferences->textValue(QLatin1String(AuthService::kEmailKey));
        QCOMPARE(storedEmail.value->toString(), email);
        const auto storedData =
            rig.preferences->textValue(QLatin1String(AuthService::kUserDataKey));
        // The record is checked in two ways: the usual key names must be missing, and the raw text
        // must not contain the password, which also covers a password saved under some other key.
        const Json record = Json::parse(storedData.value->toString().toStdString());
        QVERIFY(record.is_object());
        QVERIFY(!record.contains("password"));
        QVERIFY(!record.contains("token"));
        QVERIFY(!storedData.value->toString().contains(QLatin1String("pass word")));

        const auto secret = keyringEntry(*rig.credentials, email);
        QVERIFY(secret.has_value());
        // Asks only that the password is inside the secret, so the test does not fix the format in
        // which the secret is saved.
        QVERIFY(secret->contains(QLatin1String("pass word ")));

        // A restarted program restores the login, password and token included.
        auto restarted = rig.restart();
        // The new service starts without a login and gets it from the stores alone. restart()
        // emptied the token, so finding one afterwards shows that it was brought back.
        QVERIFY(wait<bool>([&](QObject* c, auto done) { restarted->checkExistingLogin(c, done); }));
        QCOMPARE(restarted->currentEmail(), std::optional<QString>(email));
        QVERIFY(restarted->canRefresh());
        QVERIFY(!rig.api->token().isEmpty());
    }

    void refusedLoginKeepsThePreviousLogin()
    {
        const QString email = newAccount();
        Rig rig(m_server.root());
        QCOMPARE(login(*rig.auth, email, QStringLiteral("s3cret pass")),
                 QString::fromLatin1(AuthService::kSuccessText));
        // The same address with a wrong password while already signed in. The message has to say
        // something, and neither the login in memory nor the stored address may be touched by the
        // attempt.
        const QString result = login(*rig.auth, email, QStringLiteral("wrong"));
        QVERIFY(result != QLatin1String(AuthService::kSuccessText));
        QVERIFY(!result.isEmpty());
        QCOMPARE(rig.auth->currentEmail(), std::optional<QString>(email));
        QCOMPARE(
            rig.preferences->textValue(QLatin1String(AuthService::kEmailKey)).value->toString(),
            email);
    }

    void unreachableServerGivesTheNetworkError()
    {
        Rig rig(closedLoopbackRoot());
        const QString result = login(*rig.auth, QStringLiteral("a@b.c"), QStringLiteral("x"));
        // Only the prefix is compared, because the rest describes the particular network failure.
        QVERIFY2(result.startsWith(QLatin1String("Network error: ")), qPrintable(result));
        QVERIFY(!rig.auth->signedIn());
        QVERIFY(!rig.preferences->value(QLatin1String(AuthService::kEmailKey)).value);
    }

    void storedLoginChecks_data()
    {
        QTest::addColumn<QVariant>("email");
        QTest::addColumn<QVariant>("data");
        QTest::addColumn<bool>("restored");
        // An invalid QVariant stands for a key that is not written at all, as opposed to one that
        // holds an empty value.
        const QVariant none;
        // The test puts no secret in the keyring, so this row shows that the address and a
        // readable record are enough to be signed in again.
        QTest::newRow("both keys")
            << QVariant("a@example.com") << QVariant(R"({"name":"A","currency":"NGN"})") << true;
        QTest::newRow("only the address") << QVariant("a@example.com") << none << false;
        QTest::newRow("only the record") << none << QVariant(R"({"name":"A"})") << false;
        QTest::newRow("record is not an object")
            << QVariant("a@example.com") << QVariant("[1,2]") << false;
        QTest::newRow("record is not JSON")
            << QVariant("a@example.com") << QVariant("{oops") << false;
    }
    void storedLoginChecks()
    {
        QFETCH(QVariant, email);
        QFETCH(QVariant, data);
        QFETCH(bool, restored);
        Rig rig(m_server.root());
        // Written straight into the store rather than by a login, which is the way to get
        // half-complete or unreadable data in place.
        if (email.isValid())
            QVERIFY(
                rig.preferences->setValue(QLatin1String(AuthService::kEmailKey), email).isEmpty());
        if (data.isValid())
            QVERIFY(rig.preferences->setValue(QLatin1String(AuthService::kUserDataKey), data)
                        .isEmpty());
        QCOMPARE(wait<bool>([&](QObject* c, auto done) { rig.auth->checkExistingLogin(c, done); }),
                 restored);
        QCOMPARE(rig.auth->signedIn(), restored);
        if (restored)
            QCOMPARE(rig.auth->user()->currency, QStringLiteral("NGN"));
    }

    void logoutForgetsEverything()
    {
        const QString email = newAccount();
        Rig rig(m_server.root());
        login(*rig.auth, email, QStringLiteral("s3cret pass"));
        // Proves that there was a secret to remove; without it, an empty keyring after logout
        // would show nothing.
        QVERIFY(keyringEntry(*rig.credentials, email).has_value());
        wait<bool>([&](QObject* c, auto done) { rig.auth->logout(c, [done] { done(true); }); });
        QCOMPARE(leftOver(rig, email), QString());
    }

    void logoutTellsTheServerWithoutWaiting_data()
    {
        QTest::addColumn<ScriptedHttpServer::Answer>("answer");
        QTest::newRow("a server without the action") << ScriptedHttpServer::Answer{
            400, "application/json", R"({"success":false,"message":"Unknown action."})"};
        // With this answer the logout request never completes, so a logout that waited for it
        // would run into the time limit of wait().
        ScriptedHttpServer::Answer silent;
        silent.silent = true;
        QTest::newRow("a server that never answers") << silent;
    }
    void logoutTellsTheServerWithoutWaiting()
    {
        QFETCH(ScriptedHttpServer::Answer, answer);
        ScriptedHttpServer server;
        // Answers are used in the order of the requests: the first serves the login, the second
        // the logout.
        server.queue({{200, "application/json",
                       R"({"success":true,"user":{"name":"Ada","user_email":"a@b.co"},)"
                       R"("token":"tok-123"})"},
                      answer});
        Rig rig(server.root());
        QCOMPARE(login(*rig.auth, QStringLiteral("a@b.co"), QStringLiteral("pw")),
                 QString::fromLatin1(AuthService::kSuccessText));
        // Signed out locally whatever the server does with the request.
        wait<bool>([&](QObject* c, auto done) { rig.auth->logout(c, [done] { done(true); }); });
        QVERIFY(!rig.auth->signedIn());
        QVERIFY(rig.api->token().isEmpty());
        QVERIFY(!rig.preferences->value(QLatin1String(AuthService::kEmailKey)).value);
        QVERIFY(!keyringEntry(*rig.credentials, QStringLiteral("a@b.co")).has_value());
        // The logout callback does not wait for the request, which may still be on its way, so the
        // test polls until both the login and the logout have arrived.
        QTRY_COMPARE(server.requests().size(), 2);
        const auto& request = server.requests().at(1);
        QCOMPARE(request.path, QByteArray("/domivo/zelto/auth.php"));
        QCOMPARE(request.body, QByteArray(R"({"action":"logout"})"));
        // By now the program's own token is empty, yet the request has to carry the old one: the
        // server needs it to know which login is ending. Clearing the token before building the
        // request would break this.
        QCOMPARE(request.header("authorization"), QByteArray("Bearer tok-123"));
    }

    // The home page and the renewal check both refresh at start-up: one login serves both, and
    // a caller that has gone is left out.
    void concurrentRefreshesShareOneLogin()
    {
        ScriptedHttpServer server;
        // Unlike a queue, this gives the same answer to each request, so an extra login would
        // succeed quietly and only the request count would reveal it.
        server.answerWith({200, "application/json",
                           R"({"success":true,"user":{"name":"Ada","user_email":"a@b.co"},)"
                           R"("token":"tok-123"})"});
        Rig rig(server.root());
        QCOMPARE(login(*rig.auth, QStringLiteral("a@b.co"), QStringLiteral("pw")),
                 QString::fromLatin1(AuthService::kSuccessText));

        QList<AuthService::Refresh> outcomes;
        QObject first;
        // Kept on the heap so that it can be destroyed between asking for the refresh and the
        // arrival of the answer.
        auto gone = std::make_unique<QObject>();
        const auto record = [&](AuthService::Refresh outcome, const QString&) {
            outcomes << outcome;
        };
        // The three calls are made without returning to the event loop, so the later two find the
        // first one's login still under way and join it.
        rig.auth->refreshSession(&first, record);
        rig.auth->refreshSession(gone.get(), record);
        rig.auth->refreshSession(&first, record);
        // Destroyed before an answer can be handled, which is why two outcomes are expected from
        // three calls.
        gone.reset();
        QTRY_COMPARE(outcomes.size(), 2);
        QCOMPARE(outcomes, (QList<AuthService::Refresh>{AuthService::Refresh::Refreshed,
                                                        AuthService::Refresh::Refreshed}));
        // One request for the login at the start and one for the refresh that was shared.
        QCOMPARE(server.requests().size(), 1 + 1);

        // The next refresh is a login of its own.
        rig.auth->refreshSession(&first, record);
        QTRY_COMPARE(outcomes.size(), 3);
        // The shared outcome is not kept for later: once that refresh is over, asking again costs
        // one more login, three requests in all.
        QCOMPARE(server.requests().size(), 1 + 2);
    }

    // A restarted program refreshes its stored login ahead of any screen; who asks for a refresh
    // soon after takes that login's outcome, within the same session only.
    void refreshAheadServesTheNextCallersOfItsSession()
    {
        ScriptedHttpServer server;
        server.answerWith({200, "application/json",
                           R"({"success":true,"user":{"name":"Ada","user_email":"a@b.co"},)"
                           R"("token":"tok-123"})"});
        Rig rig(server.root());
        const QString email = QStringLiteral("ahead%1@b.co").arg(++m_accounts);
        QCOMPARE(login(*rig.auth, email, QStringLiteral("pw")),
                 QString::fromLatin1(AuthService::kSuccessText));
        // Counts login requests only. The quotes are part of the search, so the body
        // {"action":"logout"} does not match, whereas the plain number of requests would include
        // the logouts.
        const auto logins = [&] {
            return std::count_if(server.requests().cbegin(), server.requests().cend(),
                                 [](const auto& r) { return r.body.contains("\"login\""); });
        };

        auto restarted = rig.restart();
        bool sent = false;
        std::optional<AuthService::Refresh> ahead;
        // checkExistingLogin() has not been called on this service, so refreshAhead() has to find
        // the stored login by itself. The first callback tells that the request went out, the
        // second how it ended.
        restarted->refreshAhead([&] { sent = true; },
                                [&](AuthService::Refresh outcome) { ahead = outcome; });
        QTRY_VERIFY(sent);
        QTRY_COMPARE(ahead, std::optional(AuthService::Refresh::Refreshed));
        // The login at the top and the one sent ahead.
        QCOMPARE(logins(), 2);
        QCOMPARE(restarted->session().token(), QStringLiteral("tok-123"));

        // Adapts refreshSession() to wait() by keeping the outcome and dropping the text that
        // comes with it.
        const auto refresh = [&](AuthService& auth) {
            return wait<AuthService::Refresh>([&](QObject* c, auto done) {
                auth.refreshSession(c, [done](AuthService::Refresh o, const QString&) { done(o); });
            });
        };
        // Both callers are served from the login sent ahead, so the count below stays at 2.
        QCOMPARE(refresh(*restarted), AuthService::Refresh::Refreshed);
        QCOMPARE(refresh(*restarted), AuthService::Refresh::Refreshed);
        QCOMPARE(logins(), 2);

        // Signed out and in again: a new session, whose refresh is a login of its own.
        wait<bool>([&](QObject* c, auto done) { restarted->logout(c, [done] { done(true); }); });
        QCOMPARE(login(*restarted, email, QStringLiteral("pw")),
                 QString::fromLatin1(AuthService::kSuccessText));
        // The new login by hand is the third. The refresh after it must not use the outcome kept
        // from the previous session, so it becomes the fourth.
        QCOMPARE(logins(), 3);
        QCOMPARE(refresh(*restarted), AuthService::Refresh::Refreshed);
        QCOMPARE(logins(), 4);
        // Takes this test's secret out of the keyring that the rigs share.
        wait<bool>([&](QObject* c, auto done) { restarted->logout(c, [done] { done(true); }); });
    }

    // Logout while the refresh's login is still waiting for its answer: the late answer must not
    // sign the user back in, store the login again or hand out its token.
    void logoutDuringARefreshLeavesNothingBehind()
    {
        ScriptedHttpServer server;
        const QByteArray loggedIn =
            R"({"success":true,"user":{"name":"Ada","user_email":"a@b.co"},)"
            R"("token":"tok-late"})";
        // The first answer serves the login and the second the refresh. Its delay of 1500 ms
        // leaves time to log out while the refresh is still waiting.
        server.queue({{200, "application/json", loggedIn},
                      {200, "application/json", loggedIn, /*delayMs*/ 1500}});
        Rig rig(server.root());
        const QString email = QStringLiteral("late%1@b.co").arg(++m_accounts);
        QCOMPARE(login(*rig.auth, email, QStringLiteral("pw")),
                 QString::fromLatin1(AuthService::kSuccessText));

        std::optional<AuthService::Refresh> outcome;
        QObject caller;
        rig.auth->refreshSession(&caller,
                                 [&](AuthService::Refresh o, const QString&) { outcome = o; });
        QTRY_COMPARE(server.requests().size(), 2); // the refresh's login is out
        wait<bool>([&](QObject* c, auto done) { rig.auth->logout(c, [done] { done(true); }); });
        // Compared at once, without polling: the waiting caller has to be answered by the time the
        // logout is done, not when the server finally replies.
        QCOMPARE(outcome, std::optional(AuthService::Refresh::NoPassword));

        // One second longer than the scripted delay, counted from after the request had already
        // reached the server.
        QTest::qWait(2500); // the late answer has arrived and been dealt with
        QCOMPARE(leftOver(rig, email), QString());
        // The caller is still alive, so a second answer from the late reply would have overwritten
        // the outcome.
        QCOMPARE(outcome, std::optional(AuthService::Refresh::NoPassword));
        // A restarted program finds no login to restore.
        auto restarted = rig.restart();
        QVERIFY(
            !wait<bool>([&](QObject* c, auto done) { restarted->checkExistingLogin(c, done); }));
    }

    void signupWhoseLoginFailsSaysSoInTheLog()
    {
        ScriptedHttpServer server;
        // The sign-up succeeds with 201 and the login that follows it is turned away with 503.
        server.queue({{201, "application/json", R"({"success":true,"message":"Created."})"},
                      {503, "application/json", R"({"success":false,"message":"Busy."})"}});
        Rig rig(server.root());
        LogWatcher log;
        // The caller is told false although the account now exists, so the log line has to make
        // clear that only the login went wrong.
        QVERIFY(!wait<bool>([&](QObject* c, auto done) {
            rig.auth->signup(QStringLiteral("new@b.co"), QStringLiteral("secret"),
                             QStringLiteral("Neo"), c, done);
        }));
        QVERIFY(log.contains(
            QStringLiteral("account new@b.co was created, but the login after sign-up failed")));
        QVERIFY(!rig.auth->signedIn());
    }

    void signupOfAKnownAddressFails()
    {
        const QString email = newAccount();
        Rig rig(m_server.root());
        // The address is taken and the password is a different one, so neither a new account nor a
        // login to the old one may come of it.
        QVERIFY(!wait<bool>([&](QObject* c, auto done) {
            rig.auth->signup(email, QStringLiteral("another one"), QStringLiteral("Eve"), c, done);
        }));
        QVERIFY(!rig.auth->signedIn());
        QVERIFY(!rig.preferences->value(QLatin1String(AuthService::kEmailKey)).value);
    }

    void updateChangesTheHeldRecordOnly()
    {
        const QString email = newAccount();
        Rig rig(m_server.root());
        login(*rig.auth, email, QStringLiteral("s3cret pass"));
        QVERIFY(wait<bool>([&](QObject* c, auto done) {
            rig.auth->update(QStringLiteral("Ada King"), QStringLiteral("NGN"), email, c, done);
        }));
        QCOMPARE(rig.auth->user()->name, QStringLiteral("Ada King"));
        QCOMPARE(rig.auth->user()->currency, QStringLiteral("NGN"));
        // The preferences still hold the record written at login: update() changes the server and
        // the record in memory, not the stored copy.
        const QString stored =
            rig.preferences->textValue(QLatin1String(AuthService::kUserDataKey)).value->toString();
        QVERIFY(stored.contains(QLatin1String("Ada Lovelace")));
        // The next login brings the server's values.
        login(*rig.auth, email, QStringLiteral("s3cret pass"));
        // The stored copy still had the old name, so getting the new one from a login proves that
        // the update reached the server.
        QCOMPARE(rig.auth->user()->name, QStringLiteral("Ada King"));
    }

    void noKeyringMeansSignedInButNotRemembered()
    {
        const QString email = newAccount();
        Rig rig(m_server.root(), {}, std::make_unique<FailingCredentialStore>());
        // Attached before the login, because the problem is reported while the login is being
        // stored.
        QSignalSpy problems(rig.auth.get(), &AuthService::storageProblem);
        QCOMPARE(login(*rig.auth, email, QStringLiteral("s3cret pass")),
                 QString::fromLatin1(AuthService::kSuccessText));
        QVERIFY(rig.auth->signedIn());
        QCOMPARE(problems.size(), 1);
        // The first argument of the first emission is the text meant for the user.
        QVERIFY(
            problems.first().first().toString().contains(QLatin1String("could not be remembered")));
        // Nothing was written in the clear, and no half-stored login is left behind.
        QVERIFY(!rig.preferences->value(QLatin1String(AuthService::kEmailKey)).value);
        QVERIFY(!rig.preferences->value(QLatin1String(AuthService::kUserDataKey)).value);
    }

    void logoutWithFailingStoresStillSignsOut()
    {
        const QString email = newAccount();
        Rig rig(m_server.root(), {}, std::make_unique<FailingCredentialStore>());
        login(*rig.auth, email, QStringLiteral("s3cret pass"));
        // Attached only after the login, which reports a storage problem of its own with this
        // store. The single emission counted below therefore belongs to the logout.
        QSignalSpy problems(rig.auth.get(), &AuthService::storageProblem);
        wait<bool>([&](QObject* c, auto done) { rig.auth->logout(c, [done] { done(true); }); });
        // Signed out all the same; the failure is said, not hidden.
        QVERIFY(!rig.auth->signedIn());
        QVERIFY(rig.api->token().isEmpty());
        QCOMPARE(problems.size(), 1);
        QVERIFY(problems.first().first().toString().contains(
            QLatin1String("the saved login could not be removed")));
    }

    // Every operation answers exactly once when the caller gives no context.
    void everyOperationAnswersWithoutAContext_data()
    {
        QTest::addColumn<QString>("operation");
        for (const char* op : {"signup", "login", "update", "logout", "checkExistingLogin"})
            QTest::newRow(op) << QString::fromLatin1(op);
    }
    void everyOperationAnswersWithoutAContext()
    {
        QFETCH(QString, operation);
        const QString password = QStringLiteral("s3cret pass");
        // A sign-up needs an address the server does not know yet; the other operations need an
        // account that already exists.
        const QString email = operation == u"signup"
                                  ? QStringLiteral("nocontext%1@example.com").arg(++m_accounts)
                                  : newAccount(password);
        Rig rig(m_server.root());
        // Gives update, logout and the restore a login to work on. In the login row it means that
        // the operation under test is a second login on top of the first.
        if (operation != u"signup")
            QCOMPARE(login(*rig.auth, email, password), QLatin1String(AuthService::kSuccessText));

        int answers = 0;
        QVariant result;
        // Takes a QVariant so that one recorder serves both the yes-or-no answers and the login
        // message, and counts the calls as it goes.
        auto record = [&](const QVariant& value) {
            ++answers;
            result = value;
        };
        if (operation == u"signup")
            rig.auth->signup(email, password, QStringLiteral("Ada"), nullptr,
                             [&](bool created) { record(created); });
        else if (operation == u"login")
            rig.auth->login(email, password, nullptr,
                            [&](const LoginResult& r) { record(r.message); });
        else if (operation == u"update")
            rig.auth->update(QStringLiteral("Ada King"), QStringLiteral("NGN"), email, nullptr,
                             [&](bool updated) { record(updated); });
        else if (operation == u"logout")
            rig.auth->logout(nullptr, [&] { record(true); });
        else
            rig.auth->checkExistingLogin(nullptr, [&](bool restored) { record(restored); });
        QTRY_COMPARE_WITH_TIMEOUT(answers, 1, 20'000);
        // The operations that ask the server report its answer; the others only need to answer.
        if (operation == u"signup" || operation == u"update")
            QCOMPARE(result, QVariant(true));
        else if (operation == u"login")
            QCOMPARE(result, QVariant(QLatin1String(AuthService::kSuccessText)));

        // A later request's answer: a second answer to the operation would have come by then.
        std::optional<Json> later;
        QObject context;
        // A request made after the operation has answered, used only to let time pass in step with
        // the server. What it replies does not matter, just that the reply has come before the
        // count is checked again.
        rig.api->post(QStringLiteral("auth.php"), Json{{"action", "none"}}, &context,
                      [&](const Json& reply) { later = reply; });
        QTRY_VERIFY_WITH_TIMEOUT(later.has_value(), 20'000);
        QCOMPARE(answers, 1);
    }

    // A caller that is gone before the server answers gets no answer, and nothing more is sent
    // on its behalf (a signup does not go on to log in).
    void signupForAGoneCallerStops()
    {
        Rig rig(m_server.root());
        // Watches the network manager itself, because with the caller gone no callback is left to
        // tell that the reply has arrived.
        QSignalSpy finished(&rig.network, &QNetworkAccessManager::finished);
        bool answered = false;
        auto* caller = new QObject;
        rig.auth->signup(QStringLiteral("gone%1@example.com").arg(++m_accounts),
                         QStringLiteral("s3cret pass"), QStringLiteral("Ada"), caller,
                         [&](bool) { answered = true; });
        // Deleted before the event loop runs again, so the reply cannot have been handled yet.
        delete caller;
        // The signup reply has been handled once the manager reports it finished.
        QVERIFY(finished.wait(20'000));
        // A sign-up that went on to log in would send a second request, so one finished reply is
        // part of the proof and the search for unfinished ones is the rest.
        QCOMPARE(finished.size(), 1);
        QVERIFY(!answered);
        // Replies are children of the manager that created them, so a request still under way
        // would be found here as an unfinished child.
        const auto replies = rig.network.findChildren<QNetworkReply*>();
        for (QNetworkReply* reply : replies)
            QVERIFY2(reply->isFinished(), "a request went out after the caller was gone");
        QVERIFY(!rig.auth->signedIn());
    }

    void unwritableSettingsAreReported()
    {
        const QString email = newAccount();
        // The settings cannot be written but the keyring is the real one, so storing the login
        // fails halfway and the half that worked has to be undone.
        Rig rig(m_server.root(), std::make_unique<ReadOnlyPreferencesStore>());
        QSignalSpy problems(rig.auth.get(), &AuthService::storageProblem);
        // Failing to save the login does not make it fail: the user is signed in for this run, and
        // the problem is reported through the signal.
        QCOMPARE(login(*rig.auth, email, QStringLiteral("s3cret pass")),
                 QString::fromLatin1(AuthService::kSuccessText));
        QCOMPARE(problems.size(), 1);
        // The secret that could not be paired with a stored login is not left in the keyring.
        QVERIFY(!keyringEntry(*rig.credentials, email).has_value());
    }
};

// The core application started here provides the event handling that the network replies and
// wait() depend on, without needing a display.
QTEST_GUILESS_MAIN(AuthServiceTest)
#include "tst_auth_service.moc"
