/*
 * Calls AppSettings::load with a made-up argument list, a made-up environment and either a
 * preferences file in a temporary folder or no store at all, then checks the settings or the error
 * text that come back. Because all three inputs are passed in, neither the variables nor the
 * preferences of the person running the tests affect a result. The larger tests are driven by
 * tables: a slot ending in _data fills the rows and the slot of the same name runs once per row. A
 * refused value is expected to show up as a non-empty error, so the success paths check that the
 * error is empty before reading any setting.
 */
#include "platform/preferences_store.h"
#include "services/app_settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The three settings against a real preferences file: where each value comes from, and which
// server roots are acceptable.
class AppSettingsTest : public QObject
{
    Q_OBJECT

    struct Setting
    {
        const char* option;
        const char* variable;
        const char* key;
        // A pointer to member, so one test body can read whichever of the three URLs its row is
        // about.
        QUrl AppSettings::*field;
    };
    // The position in this table is the "setting" column of precedence_data() and the number
    // defaultOf() switches on. A new entry therefore also needs a case in defaultOf() and a higher
    // loop limit in precedence_data().
    static constexpr Setting kSettings[] = {
        {"--server-root", "DOMIVO_SERVER_ROOT", "server_root", &AppSettings::serverRoot},
        {"--support-url", "DOMIVO_SUPPORT_URL", "support_url", &AppSettings::supportUrl},
        {"--community-url", "DOMIVO_COMMUNITY_URL", "community_url", &AppSettings::communityUrl},
    };

    // One bit per source, so a set of sources fits in an int from 0 to 7: 5 is the command line
    // plus the preferences, 0 is no source at all.
    enum Source { CommandLine = 1, Environment = 2, Preferences = 4 };

    // Gives each source its own address, so the loaded value alone tells which source won. The
    // addresses end in a slash because load() adds one to a server root that lacks it, and the
    // comparison is on the exact text.
    static QString valueFrom(Source source)
    {
        switch (source) {
        case CommandLine:
            return QStringLiteral("https://command-line.example/");
        case Environment:
            return QStringLiteral("https://environment.example/");
        case Preferences:
            return QStringLiteral("https://preferences.example/");
        }
        // Reached only for a value that is not a single enumerator, so a combination such as 6 has
        // to be split into its bits before calling.
        return {};
    }

    // What a setting is when no source holds it. The support page is built on the default server
    // root, which is right only while the root itself is not overridden; precedence() sets just
    // the one setting under test. The two parts are joined without a separator, so the root
    // constant has to end in a slash.
    static QString defaultOf(int setting)
    {
        switch (setting) {
        case 0:
            return QLatin1String(AppSettings::kDefaultServerRoot);
        case 1:
            return QLatin1String(AppSettings::kDefaultServerRoot) + u"domivo/contact.html"_qs;
        default:
            return QLatin1String(AppSettings::kDefaultCommunityUrl);
        }
    }

private slots:
    // Each setting with every combination of sources that hold it: the highest one wins.
    void precedence_data()
    {
        QTest::addColumn<int>("setting");
        QTest::addColumn<int>("sources");
        QTest::addColumn<bool>("equalsForm");
        QTest::addColumn<QString>("expected");
        for (int setting = 0; setting < 3; ++setting) {
            for (int sources = 0; sources < 8; ++sources) {
                QString expected = defaultOf(setting);
                // Runs from the lowest source to the highest, so the last match overwrites the
                // earlier ones. With sources 6 the preferences address is stored first and then
                // replaced by the environment address.
                for (Source s : {Preferences, Environment, CommandLine})
                    if (sources & s)
                        expected = valueFrom(s);
                // Spells out the combination so a failing row can be recognised: setting 1 with
                // sources 6 is named "--support-url env prefs".
                const QByteArray name =
                    QByteArray(kSettings[setting].option) + (sources & CommandLine ? " cli" : "") +
                    (sources & Environment ? " env" : "") + (sources & Preferences ? " prefs" : "");
                QTest::newRow(name.constData()) << setting << sources << false << expected;
                // The two spellings differ only when the option is given. Four of the eight
                // combinations include the command line, so a setting gets 8 + 4 = 12 rows.
                if (sources & CommandLine)
                    QTest::newRow((name + " (--option=value)").constData())
                        << setting << sources << true << expected;
            }
        }
    }
    void precedence()
    {
        QFETCH(int, setting);
        QFETCH(int, sources);
        QFETCH(bool, equalsForm);
        QFETCH(QString, expected);
        const Setting& s = kSettings[setting];
        // The first argument is the program name, as in the list Qt hands to an application.
        QStringList arguments{QStringLiteral("domivo")};
        QProcessEnvironment environment;
        // Declared before the store so that it is destroyed after it: the folder must outlive the
        // object that uses a file inside it.
        QTemporaryDir dir;
        SettingsPreferencesStore preferences(dir.filePath(QStringLiteral("Domivo.conf")));
        // Noise around the setting: other options and variables do not disturb it.
        arguments << QStringLiteral("--verbose");
        environment.insert(QStringLiteral("DOMIVO_UNRELATED"), QStringLiteral("x"));
        if (sources & CommandLine) {
            const QString option = QLatin1String(s.option);
            if (equalsForm)
                arguments << option + u'=' + valueFrom(CommandLine);
            else
                arguments << option << valueFrom(CommandLine);
        }
        if (sources & Environment)
            environment.insert(QLatin1String(s.variable), valueFrom(Environment));
        // setValue() returns an error text, empty on success. Without this check a failed write
        // would look like a wrong precedence.
        if (sources & Preferences)
            QVERIFY(preferences.setValue(QLatin1String(s.key), valueFrom(Preferences)).isEmpty());

        const AppSettings::Loaded loaded = AppSettings::load(arguments, environment, &preferences);
        QVERIFY2(loaded.error.isEmpty(), qPrintable(loaded.error));
        // The parentheses are needed because .* binds more weakly than the call to toString().
        QCOMPARE((loaded.settings.*s.field).toString(), expected);
    }

    // The support page follows the server root wherever that came from, unless set itself.
    void supportPageFollowsTheServerRoot()
    {
        QProcessEnvironment environment;
        // Given without a final slash on purpose, since the expected values below depend on load()
        // adding one.
        environment.insert(QStringLiteral("DOMIVO_SERVER_ROOT"),
                           QStringLiteral("https://rent.example/base"));
        const auto loaded = AppSettings::load({QStringLiteral("domivo")}, environment, nullptr);
        QVERIFY2(loaded.error.isEmpty(), qPrintable(loaded.error));
        QCOMPARE(loaded.settings.serverRoot.toString(), u"https://rent.example/base/"_qs);
        QCOMPARE(loaded.settings.supportUrl.toString(),
                 u"https://rent.example/base/domivo/contact.html"_qs);
    }

    // On a shared computer each user's local server publishes its port in that user's runtime
    // folder: the program of each user reaches its own user's server, and an address set
    // anywhere still wins.
    void localServerPortComesFromTheUsersRuntimeFolder()
    {
        QTemporaryDir dir;
        // Builds one user's runtime folder, with a port file if there is text to publish, and
        // returns its path. A null byte array means no file at all, which is how a user without a
        // running server is set up.
        const auto runtime = [&dir](const QString& user, const QByteArray& published) {
            const QString folder = dir.filePath(user);
            QDir().mkpath(folder + u"/domivo"_qs);
            // The file object lives only in this block, so its buffered text is flushed and the
            // file closed before load() reads it.
            if (!published.isNull()) {
                // The file the server writes (domivo-server --publish-port).
                QFile file(folder + u"/domivo/server-port"_qs);
                if (!file.open(QIODevice::WriteOnly) || file.write(published) < 0)
                    qFatal("cannot write %s", qPrintable(file.fileName()));
            }
            return folder;
        };
        struct Case
        {
            const char* name;
            QString runtime;
            QStringList arguments;
            QString expected;
        };
        const QString fallback = QLatin1String(AppSettings::kDefaultServerRoot);
        // The rows are built in order and each runtime() call creates its folder straight away, so
        // the last row can reuse ann's folder and show that the option beats the published port
        // 40111. The first two rows end in a newline, which has to be tolerated; 70000 is above
        // 65535, the highest port number.
        const Case cases[] = {
            {"first user", runtime(u"ann"_qs, "40111\n"), {}, u"http://127.0.0.1:40111/"_qs},
            {"second user", runtime(u"bob"_qs, "40222\n"), {}, u"http://127.0.0.1:40222/"_qs},
            {"no server running", runtime(u"cy"_qs, QByteArray()), {}, fallback},
            {"no runtime folder", QString(), {}, fallback},
            {"relative runtime folder", u"ann"_qs, {}, fallback},
            {"garbage", runtime(u"dee"_qs, "http://evil.example/"), {}, fallback},
            {"port out of range", runtime(u"eve"_qs, "70000"), {}, fallback},
            {"root given",
             dir.filePath(u"ann"_qs),
             {u"--server-root"_qs, u"https://r.example/"_qs},
             u"https://r.example/"_qs},
        };
        for (const Case& c : cases) {
            QProcessEnvironment environment;
            // A null path leaves the variable out altogether, which is not the same as setting it
            // to an empty text.
            if (!c.runtime.isNull())
                environment.insert(u"XDG_RUNTIME_DIR"_qs, c.runtime);
            const auto loaded =
                AppSettings::load(QStringList{u"domivo"_qs} + c.arguments, environment, nullptr);
            QVERIFY2(loaded.error.isEmpty(), qPrintable(loaded.error));
            // The cases share one test function and have no row names, so the message carries the
            // case name. The first failure ends the function and the remaining cases are not run.
            QVERIFY2(loaded.settings.serverRoot.toString() == c.expected,
                     qPrintable(QLatin1String(c.name) + u": "_qs +
                                loaded.settings.serverRoot.toString()));
            // The support page has to follow a root taken from a port file or from the default
            // just as it follows one that was set.
            QCOMPARE(loaded.settings.supportUrl,
                     loaded.settings.serverRoot.resolved(QUrl(u"domivo/contact.html"_qs)));
        }
    }

    // Plain http only towards this machine; every other host needs https.
    void serverRootScheme_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<bool>("accepted");
        const std::pair<const char*, bool> rows[] = {
            {"https://example.com/", true},
            {"https://10.0.0.1:8443/", true},
            {"https://localhost.evil/", true},
            {"http://127.0.0.1:8787/", true},
            {"http://127.1.2.3/", true},
            {"http://127.255.255.254:80/", true},
            {"http://[::1]:8080/", true},
            {"http://localhost/", true},
            {"http://LocalHost:8787/", true},
            {"http://10.0.0.1/", false},
            {"http://192.168.1.10:8787/", false},
            {"http://example.com/", false},
            {"http://127.0.0.1.example.com/", false},
            {"http://localhost.evil/", false},
            {"http://[::2]/", false},
            {"ftp://127.0.0.1/", false},
            {"127.0.0.1:8787", false},
            {"http:///", false},
        };
        for (const auto& [root, accepted] : rows)
            QTest::newRow(root) << QString::fromLatin1(root) << accepted;
    }
    void serverRootScheme()
    {
        QFETCH(QString, root);
        QFETCH(bool, accepted);
        // Returns the reason for a refusal, or an empty text when the root is acceptable. The same
        // row then goes through load(), so the two have to agree.
        const QString why = AppSettings::checkServerRoot(QUrl(root));
        QCOMPARE(why.isEmpty(), accepted);

        // At start-up a refused root is an error that names the setting and the value; it does
        // not fall back to a lower source.
        QTemporaryDir dir;
        SettingsPreferencesStore preferences(dir.filePath(QStringLiteral("Domivo.conf")));
        // An acceptable root in a lower source: if load() fell back to it, the error would be
        // empty and the refused rows would fail.
        QVERIFY(preferences.setValue(QStringLiteral("server_root"), u"https://fallback.example/"_qs)
                    .isEmpty());
        const auto loaded = AppSettings::load({QStringLiteral("domivo"), u"--server-root"_qs, root},
                                              QProcessEnvironment(), &preferences);
        if (accepted) {
            QVERIFY2(loaded.error.isEmpty(), qPrintable(loaded.error));
            // Only the host is compared, since load() may complete the path. QUrl lower-cases the
            // host on both sides, so the LocalHost row matches.
            QCOMPARE(loaded.settings.serverRoot.host(), QUrl(root).host());
        } else {
            // The message has to quote the argument exactly as typed, not a form rewritten by
            // QUrl.
            QVERIFY(loaded.error.startsWith(u"The server root \""_qs + root));
            QVERIFY2(loaded.error.contains(u"https"_qs) || loaded.error.contains(u"valid"_qs),
                     qPrintable(loaded.error));
        }
    }

    // What the run does: the window (maybe at a page) or the headless check; contradictions and
    // ids that could be taken for something else are usage errors.
    void runMode_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("checkRenewals");
        QTest::addColumn<QString>("opens"); // payload form; empty: no page
        QTest::addColumn<QString>("error"); // a part of the error; empty: none
        QTest::newRow("nothing") << QStringList{} << false << QString() << QString();
        QTest::newRow("check") << QStringList{u"--check-renewals"_qs} << true << QString()
                               << QString();
        QTest::newRow("check with a server root")
            << QStringList{u"--server-root"_qs, u"https://r.example/"_qs, u"--check-renewals"_qs}
            << true << QString() << QString();
        QTest::newRow("home") << QStringList{u"--open-home"_qs} << false << u"home"_qs << QString();
        QTest::newRow("property") << QStringList{u"--open-property"_qs, u"42"_qs} << false
                                  << u"property:42"_qs << QString();
        QTest::newRow("property=") << QStringList{u"--open-property=abc_1"_qs} << false
                                   << u"property:abc_1"_qs << QString();
        QTest::newRow("property without id") << QStringList{u"--open-property"_qs} << false
                                             << QString() << u"needs a property id"_qs;
        // The word after the option is itself an option, so it must not be swallowed as the id.
        QTest::newRow("property, option for id")
            << QStringList{u"--open-property"_qs, u"--server-root"_qs, u"https://r.example/"_qs}
            << false << QString() << u"needs a property id"_qs;
        QTest::newRow("property, path for id") << QStringList{u"--open-property=../../x"_qs}
                                               << false << QString() << u"needs a property id"_qs;
        QTest::newRow("check and open") << QStringList{u"--check-renewals"_qs, u"--open-home"_qs}
                                        << false << QString() << u"Use only one of"_qs;
        // The id is a valid one here, which leaves the clash between the two pages as the reason
        // for the error.
        QTest::newRow("two pages") << QStringList{u"--open-home"_qs, u"--open-property"_qs, u"1"_qs}
                                   << false << QString() << u"Use only one of"_qs;
    }
    void runMode()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, checkRenewals);
        QFETCH(QString, opens);
        QFETCH(QString, error);
        const auto loaded = AppSettings::load(QStringList{u"domivo"_qs} + arguments,
                                              QProcessEnvironment(), nullptr);
        // Rows that expect an error end here, so their other two expectations are placeholders and
        // are not looked at.
        if (!error.isEmpty()) {
            QVERIFY2(loaded.error.contains(error), qPrintable(loaded.error));
            return;
        }
        QVERIFY2(loaded.error.isEmpty(), qPrintable(loaded.error));
        QCOMPARE(loaded.settings.checkRenewals, checkRenewals);
        // No page to open is an empty optional; it is turned into an empty text so that it can be
        // compared with the column.
        QCOMPARE(loaded.settings.open ? loaded.settings.open->toPayload() : QString(), opens);
    }

    // How long a headless check waits for a click: command line, environment, preferences.
    void reminderClickWait_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("variable");
        QTest::addColumn<int>("seconds"); // -1: refused
        QTest::newRow("default") << QStringList{} << QString() << 600;
        QTest::newRow("option") << QStringList{u"--reminder-click-wait"_qs, u"5"_qs} << QString()
                                << 5;
        // Zero is a real value, not a sign for "unset": it has to win over the 30 in the
        // environment.
        QTest::newRow("option over environment")
            << QStringList{u"--reminder-click-wait=0"_qs} << u"30"_qs << 0;
        QTest::newRow("environment") << QStringList{} << u"30"_qs << 30;
        // The upper limit is inclusive: 24 * 60 * 60 = 86400 is accepted, and one second more is
        // refused in the next row.
        QTest::newRow("a day") << QStringList{u"--reminder-click-wait=86400"_qs} << QString()
                               << 86400;
        QTest::newRow("more than a day")
            << QStringList{u"--reminder-click-wait=86401"_qs} << QString() << -1;
        // A bad value in the environment has to be reported as well, rather than replaced by the
        // default of 600 seconds.
        QTest::newRow("negative") << QStringList{} << u"-1"_qs << -1;
        QTest::newRow("not a number") << QStringList{} << u"10m"_qs << -1;
    }
    void reminderClickWait()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, variable);
        QFETCH(int, seconds);
        QProcessEnvironment environment;
        // An empty column means the variable is not set at all.
        if (!variable.isEmpty())
            environment.insert(u"DOMIVO_REMINDER_CLICK_WAIT"_qs, variable);
        const auto loaded =
            AppSettings::load(QStringList{u"domivo"_qs} + arguments, environment, nullptr);
        if (seconds < 0) {
            QVERIFY2(loaded.error.startsWith(u"The reminder click wait"_qs),
                     qPrintable(loaded.error));
            return;
        }
        QVERIFY2(loaded.error.isEmpty(), qPrintable(loaded.error));
        QCOMPARE(loaded.settings.reminders.clickWait, std::chrono::seconds(seconds));
    }

    // Pins the whole sentence, where serverRootScheme() looks only at its parts. The address is
    // quoted without a final slash, just as it was given.
    void plainHttpRefusalSaysWhy()
    {
        const auto loaded =
            AppSettings::load({QStringLiteral("domivo"), u"--server-root=http://example.com"_qs},
                              QProcessEnvironment(), nullptr);
        QCOMPARE(loaded.error, u"The server root \"http://example.com\" must use https (plain http "
                               "is allowed only for this machine)."_qs);
    }
};

// Runs the slots under a core application, so no display is needed. The include after it brings in
// the generated meta-object code, which a Q_OBJECT class defined in a source file needs.
QTEST_GUILESS_MAIN(AppSettingsTest)
#include "tst_app_settings.moc"
