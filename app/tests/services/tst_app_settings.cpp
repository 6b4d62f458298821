#include "services/app_settings.h"
#include "services/platform/preferences_store.h"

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
        QUrl AppSettings::*field;
    };
    static constexpr Setting kSettings[] = {
        {"--server-root", "DOMIVO_SERVER_ROOT", "server_root", &AppSettings::serverRoot},
        {"--support-url", "DOMIVO_SUPPORT_URL", "support_url", &AppSettings::supportUrl},
        {"--community-url", "DOMIVO_COMMUNITY_URL", "community_url", &AppSettings::communityUrl},
    };

    enum Source { CommandLine = 1, Environment = 2, Preferences = 4 };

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
        return {};
    }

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
                for (Source s : {Preferences, Environment, CommandLine})
                    if (sources & s)
                        expected = valueFrom(s);
                const QByteArray name =
                    QByteArray(kSettings[setting].option) + (sources & CommandLine ? " cli" : "") +
                    (sources & Environment ? " env" : "") + (sources & Preferences ? " prefs" : "");
                QTest::newRow(name.constData()) << setting << sources << false << expected;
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
        QStringList arguments{QStringLiteral("domivo")};
        QProcessEnvironment environment;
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
        if (sources & Preferences)
            QVERIFY(preferences.setValue(QLatin1String(s.key), valueFrom(Preferences)).isEmpty());

        const AppSettings::Loaded loaded = AppSettings::load(arguments, environment, &preferences);
        QVERIFY2(loaded.error.isEmpty(), qPrintable(loaded.error));
        QCOMPARE((loaded.settings.*s.field).toString(), expected);
    }

    // The support page follows the server root wherever that came from, unless set itself.
    void supportPageFollowsTheServerRoot()
    {
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("DOMIVO_SERVER_ROOT"),
                           QStringLiteral("https://rent.example/base"));
        const auto loaded = AppSettings::load({QStringLiteral("domivo")}, environment, nullptr);
        QVERIFY2(loaded.error.isEmpty(), qPrintable(loaded.error));
        QCOMPARE(loaded.settings.serverRoot.toString(), u"https://rent.example/base/"_qs);
        QCOMPARE(loaded.settings.supportUrl.toString(),
                 u"https://rent.example/base/domivo/contact.html"_qs);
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
        const QString why = AppSettings::checkServerRoot(QUrl(root));
        QCOMPARE(why.isEmpty(), accepted);

        // At start-up a refused root is an error that names the setting and the value; it does
        // not fall back to a lower source.
        QTemporaryDir dir;
        SettingsPreferencesStore preferences(dir.filePath(QStringLiteral("Domivo.conf")));
        QVERIFY(preferences.setValue(QStringLiteral("server_root"), u"https://fallback.example/"_qs)
                    .isEmpty());
        const auto loaded = AppSettings::load({QStringLiteral("domivo"), u"--server-root"_qs, root},
                                              QProcessEnvironment(), &preferences);
        if (accepted) {
            QVERIFY2(loaded.error.isEmpty(), qPrintable(loaded.error));
            QCOMPARE(loaded.settings.serverRoot.host(), QUrl(root).host());
        } else {
            QVERIFY(loaded.error.startsWith(u"The server root \""_qs + root));
            QVERIFY2(loaded.error.contains(u"https"_qs) || loaded.error.contains(u"valid"_qs),
                     qPrintable(loaded.error));
        }
    }

    void plainHttpRefusalSaysWhy()
    {
        const auto loaded =
            AppSettings::load({QStringLiteral("domivo"), u"--server-root=http://example.com"_qs},
                              QProcessEnvironment(), nullptr);
        QCOMPARE(loaded.error, u"The server root \"http://example.com\" must use https (plain http "
                               "is allowed only for this machine)."_qs);
    }
};

QTEST_GUILESS_MAIN(AppSettingsTest)
#include "tst_app_settings.moc"
