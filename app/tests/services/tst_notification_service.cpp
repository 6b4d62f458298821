#include "log_watcher.h"
#include "pages/screens.h"
#include "recorded_notifications.h"
#include "screen_table.h"
#include "services/navigator.h"
#include "services/notification_service.h"

#include <QJsonArray>
#include <QTest>

// The notification service against the test environment's recording notification service on a
// private session bus.
class NotificationServiceTest : public QObject
{
    Q_OBJECT

    // The recording service is a Python program on a shared, busy machine: be patient with it.
    static constexpr int kBusTimeoutMs = 20'000;

    // Shows a notification and returns what the desktop recorded (empty when it never arrived),
    // once the service knows the id too: the service's answer and a click's signal reach the
    // program by different paths, and a click that overtakes the answer finds no payload.
    static QJsonObject showAndWait(NotificationService& service,
                                   const NotificationService::Notification& notification)
    {
        const qsizetype seen = recorded_notifications::all().size();
        std::optional<std::optional<uint>> id;
        QObject context;
        service.show(notification, &context, [&](std::optional<uint> shown) { id = shown; });
        if (!QTest::qWaitFor([&] { return id.has_value(); }, kBusTimeoutMs) || !*id)
            return {};
        return recorded_notifications::waitForNext(seen, kBusTimeoutMs);
    }
    static uint idOf(const QJsonObject& recorded)
    {
        return uint(recorded.value(QLatin1String("id")).toInt());
    }

private slots:
    void payloadDecidesWhatAClickDoes_data()
    {
        QTest::addColumn<std::optional<QString>>("payload");
        QTest::addColumn<bool>("opensUpdate");
        QTest::newRow("update") << std::optional<QString>(QStringLiteral("update")) << true;
        QTest::newRow("Update") << std::optional<QString>(QStringLiteral("Update")) << false;
        QTest::newRow("leading blank")
            << std::optional<QString>(QStringLiteral(" update")) << false;
        QTest::newRow("empty") << std::optional<QString>(QString()) << false;
        QTest::newRow("no payload") << std::optional<QString>() << false;
        // A reminder's pages go to the page opener, never to the account page.
        QTest::newRow("home") << std::optional<QString>(QStringLiteral("home")) << false;
        QTest::newRow("property") << std::optional<QString>(QStringLiteral("property:7")) << false;
    }
    void payloadDecidesWhatAClickDoes()
    {
        QFETCH(std::optional<QString>, payload);
        QFETCH(bool, opensUpdate);
        Navigator navigator(&screentable::url);
        NotificationService service(&navigator);
        service.initialize();

        const QJsonObject shown =
            showAndWait(service, {QStringLiteral("Title"), QStringLiteral("Body"), payload});
        QVERIFY(!shown.isEmpty());
        // Only a notification with a payload offers the click.
        QCOMPARE(shown.value(QLatin1String("actions")).toArray().size(), payload ? 2 : 0);
        QVERIFY(recorded_notifications::activate(idOf(shown)).isEmpty());

        if (!opensUpdate) {
            // Signals arrive in order: once a later "update" click has been routed, the first
            // click has been handled too.
            const uint marker = idOf(
                showAndWait(service, {QStringLiteral("Marker"), {}, QStringLiteral("update")}));
            QVERIFY(marker != 0);
            QVERIFY(recorded_notifications::activate(marker).isEmpty());
        }
        QTRY_COMPARE_WITH_TIMEOUT(navigator.depth(), 2, kBusTimeoutMs);
        QCOMPARE(navigator.currentPage(), QLatin1String(screens::UpdateAccount));
    }

    void otherActionsIdsAndClosedNotificationsDoNothing()
    {
        Navigator navigator(&screentable::url);
        NotificationService service(&navigator);
        service.initialize();
        const uint ours =
            idOf(showAndWait(service, {QStringLiteral("Ours"), {}, QStringLiteral("update")}));
        QVERIFY(ours != 0);
        // Another program's notification; an action key that is not the click (the desktop
        // closes the notification with it); then a click on the closed notification.
        QVERIFY(recorded_notifications::activate(ours + 1000).isEmpty());
        QVERIFY(recorded_notifications::activate(ours, QStringLiteral("reply")).isEmpty());
        QVERIFY(recorded_notifications::activate(ours).isEmpty());
        const uint marker =
            idOf(showAndWait(service, {QStringLiteral("Marker"), {}, QStringLiteral("update")}));
        QVERIFY(recorded_notifications::activate(marker).isEmpty());
        // Only the marker's click pushed.
        QTRY_COMPARE_WITH_TIMEOUT(navigator.depth(), 2, kBusTimeoutMs);
        const uint again =
            idOf(showAndWait(service, {QStringLiteral("Again"), {}, QStringLiteral("update")}));
        QVERIFY(recorded_notifications::activate(again).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(navigator.depth(), 3, kBusTimeoutMs);
    }

    // A desktop that reads bodies as markup gets the names as entities, so "Tom & Jerry <Ltd>"
    // shows as written instead of breaking the markup or turning into a tag; a desktop that
    // reads plain text gets the text itself. The capabilities are asked once, and what is shown
    // before they are known waits for them. The title is never markup.
    void bodyIsMarkupOnlyWhereTheServiceReadsIt_data()
    {
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<QString>("sent");
        const QString plain = QStringLiteral("Tom & Jerry <Ltd>: 5 > 3 &amp; <b>due</b>");
        QTest::newRow("body-markup")
            << QStringList{QStringLiteral("body"), QStringLiteral("body-markup"),
                           QStringLiteral("actions")}
            << QStringLiteral(
                   "Tom &amp; Jerry &lt;Ltd&gt;: 5 &gt; 3 &amp;amp; &lt;b&gt;due&lt;/b&gt;");
        QTest::newRow("plain text")
            << QStringList{QStringLiteral("body"), QStringLiteral("actions")} << plain;
        QTest::newRow("no capabilities") << QStringList{} << plain;
    }
    void bodyIsMarkupOnlyWhereTheServiceReadsIt()
    {
        QFETCH(QStringList, capabilities);
        QFETCH(QString, sent);
        const QString name =
            QStringLiteral("org.domivo.TestNotifications.p%1.%2")
                .arg(QCoreApplication::applicationPid())
                .arg(QString::fromLatin1(QTest::currentDataTag()).remove(u'-').replace(u' ', u'_'));
        QCOMPARE(recorded_notifications::serve(name, capabilities), QString());
        Navigator navigator(&screentable::url);
        NotificationService service(&navigator, name);
        const QString title = QStringLiteral("Tom & Jerry <Ltd>");
        const QString body = QStringLiteral("Tom & Jerry <Ltd>: 5 > 3 &amp; <b>due</b>");

        const qsizetype seen = recorded_notifications::all().size();
        service.show({title, body, QStringLiteral("home")}); // before the capabilities are in
        service.show({title, body, {}});
        const QJsonObject first = recorded_notifications::waitForNext(seen, kBusTimeoutMs);
        const QJsonObject second = recorded_notifications::waitForNext(seen + 1, kBusTimeoutMs);
        QCOMPARE(first.value(QLatin1String("service")).toString(), name);
        QCOMPARE(first.value(QLatin1String("body")).toString(), sent);
        QCOMPARE(first.value(QLatin1String("summary")).toString(), title);
        QCOMPARE(first.value(QLatin1String("actions")).toArray().size(), 2); // the order kept
        QCOMPARE(second.value(QLatin1String("body")).toString(), sent);
        QCOMPARE(second.value(QLatin1String("actions")).toArray().size(), 0);

        service.show({title, body, {}});
        QCOMPARE(recorded_notifications::waitForNext(seen + 2, kBusTimeoutMs)
                     .value(QLatin1String("body"))
                     .toString(),
                 sent);
        QCOMPARE(recorded_notifications::capabilityQueries(name), 1);
    }

    void withoutAWorkingServiceOnlyTheLogKnows_data()
    {
        QTest::addColumn<QString>("serviceName");
        QTest::newRow("nobody owns the name") << QStringLiteral("org.domivo.NoNotificationsHere");
        // The bus itself answers every call to an interface it lacks with an error.
        QTest::newRow("a service that errors") << QStringLiteral("org.freedesktop.DBus");
    }
    void withoutAWorkingServiceOnlyTheLogKnows()
    {
        QFETCH(QString, serviceName);
        LogWatcher log;
        Navigator navigator(&screentable::url);
        NotificationService service(&navigator, serviceName);
        const qsizetype recorded = recorded_notifications::all().size();
        service.initialize();
        service.show(NotificationService::accountCreated());
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("desktop notifications unavailable")),
                                 kBusTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(
            log.contains(QStringLiteral("notification not shown: Account Created")), kBusTimeoutMs);
        QCOMPARE(recorded_notifications::all().size(), recorded);
        QCOMPARE(navigator.depth(), 1);
    }
};

QTEST_MAIN(NotificationServiceTest)
#include "tst_notification_service.moc"
