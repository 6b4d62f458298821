#include "app_harness.h"
#include "pages/lessees/add_lessee_page.h"
#include "pages/properties/property_detail_page.h"
#include "pages/router.h"
#include "pages/screens.h"
#include "rent_book_seed.h"
#include "server_process.h"
#include "services/navigator.h"
#include "services/open_target.h"

#include <QtTest>

// Requests from outside the window (a reminder's click, a second launch) go through the router:
// it must never throw away what the landlord was typing.
class RouterTest : public QObject
{
    Q_OBJECT

    ServerProcess m_server;
    SeededBook m_book;

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start().isEmpty());
        m_book = seedRentBook(m_server, QStringLiteral("router@example.com"),
                              {{QStringLiteral("Flat 1"), QStringLiteral("Ann"),
                                QDate::currentDate().addDays(40)}});
        QVERIFY2(m_book.error.isEmpty(), qPrintable(m_book.error));
    }

    // A half-filled lessee form stays under the home page the reminder asked for; an untouched
    // one is replaced like any other screen.
    void homeTargetKeepsAFormWithInput_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("depthAfter");
        QTest::newRow("typed") << QStringLiteral("Half typed") << 4;
        QTest::newRow("untouched") << QString() << 1;
    }
    void homeTargetKeepsAFormWithInput()
    {
        QFETCH(QString, typed);
        QFETCH(int, depthAfter);
        AppHarness harness(AppHarness::Options{m_server.root()});
        QVERIFY(harness.openPropertyNamed(harness.signInToHome(m_book.email, m_book.password),
                                          QStringLiteral("Flat 1")));
        auto* detail = harness.waitFor(QStringLiteral("propertyDetailPage"))
                           ->findChild<PropertyDetailPageState*>();
        QVERIFY(detail);
        detail->openAddLessee();
        QVERIFY(harness.waitFor(QStringLiteral("lesseeNameField")));
        Navigator* navigator = harness.app().navigator();
        QCOMPARE(navigator->depth(), 3);
        if (!typed.isEmpty())
            harness.type(harness.find(QStringLiteral("lesseeNameField")), typed);

        harness.app().router()->open(OpenTarget::home());
        QTRY_COMPARE(navigator->currentPage(), QLatin1String(screens::HomePage));
        QCOMPARE(navigator->depth(), depthAfter);
        if (typed.isEmpty())
            return;

        // Back from the home page: the form as the landlord left it.
        navigator->pop();
        QTRY_COMPARE(navigator->currentPage(), QLatin1String(screens::AddLesseePage));
        QQuickItem* page = harness.topPage();
        QVERIFY(page);
        auto* form = page->findChild<AddLesseePageState*>();
        QVERIFY(form);
        QCOMPARE(form->name(), typed);
    }
};

QTEST_MAIN(RouterTest)
#include "tst_router.moc"
