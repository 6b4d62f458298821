/*
 * Checks how renewals are sorted into a chart of one overdue bar and twelve month bars, and how
 * picking a bar filters the lessee list. The first tests give hand-built lessees and a chosen
 * moment to compute, then read the result directly or through RenewalTimelineModel. The later ones
 * seed a property through the server, open its page in an AppHarness with the clock pinned to 10
 * March 2027, and drive it by mouse and keyboard. The server and the account are shared by the
 * tests, so seeded properties stay and need distinct names.
 */
#include "app_harness.h"
#include "pages/lessees/lessee_list_model.h"
#include "pages/properties/home_page.h"
#include "pages/properties/property_detail_page.h"
#include "pages/properties/property_list_model.h"
#include "pages/properties/renewal_timeline.h"
#include "server_process.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/navigator.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>
#include <QtQuickTest/quicktest.h>
#include <ctime>

using renewaltimeline::Bar;
using renewaltimeline::noBar;
using renewaltimeline::overdueBar;

namespace {

// The local zone of this test (set in main): five hours behind UTC in winter, so a renewal
// written in UTC can fall in another local month than its UTC date says.
constexpr const char* kZone = "America/New_York";

// Without a zone argument QDateTime uses the system zone, so the result means New York time only
// because main has set TZ. The default of 10 a.m. lies well inside the day, in UTC as well.
QDateTime local(int y, int m, int d, int h = 10)
{
    return QDateTime(QDate(y, m, d), QTime(h, 0));
}

// Goes through Lessee::fromMap so that the renewal text is parsed as it is for a real record. Only
// the renewal and the name vary; the id is 1 throughout, so leases in a list are told apart by
// position.
Lessee lesseeRenewing(const QString& isoDate, const QString& name = QStringLiteral("Tenant"))
{
    Json map{{"lessee_id", 1},
             {"property_id", "7"},
             {"name", name.toStdString()},
             {"occupation", nullptr},
             {"phone", "1"},
             {"email", nullptr},
             {"unit_info", "A"},
             {"note", ""},
             {"rent_due_date", "2026-01-05"},
             {"renewal_date", isoDate.toStdString()},
             {"created_at", "2026-01-05 09:00:00"}};
    QString error;
    const auto l = Lessee::fromMap(map, &error);
    Q_ASSERT_X(l, "lesseeRenewing", qPrintable(error));
    return *l;
}

} // namespace

class RenewalTimelineTest : public QObject
{
    Q_OBJECT

    ServerProcess m_server;
    const QString m_email = QStringLiteral("timeline@example.com");
    const QString m_password = QStringLiteral("timeline pass");
    // Filled once in initTestCase and sent by call() when seeding. The application under test does
    // not use it: openDetail signs in with the email and password.
    QString m_token;

private slots:
    void initTestCase()
    {
        // Stops the run early if the TZ setting did not take effect; the rows with UTC instants
        // would otherwise land in other months and fail for no visible reason.
        QCOMPARE(QTimeZone::systemTimeZoneId(), QByteArray(kZone));
        // An empty string from start() means success.
        QVERIFY(m_server.start().isEmpty());
        QVERIFY(m_server.signUp(m_email, m_password, QStringLiteral("Owner")));
        m_token = m_server.logIn(m_email, m_password);
        QVERIFY(!m_token.isEmpty());
    }

    // --- which bar a lease falls in ---

    void bucketing_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("renewal");
        QTest::addColumn<int>("bar");
        QTest::addColumn<QDate>("month"); // the bar's month; invalid for overdue and later
        QTest::addColumn<bool>("dueSoon");

        // A lease counts by whole days left. From 10 a.m. on 31 December, midnight on 1 January is
        // less than a day off, so 0 days and overdue; 2 January leaves one whole day, so it gets a
        // month bar and is due soon.
        const QDateTime newYearsEve = local(2026, 12, 31);
        QTest::newRow("year end: tomorrow is 0 days left, overdue")
            << newYearsEve << "2027-01-01" << overdueBar << QDate() << false;
        QTest::newRow("year end: the day after tomorrow is in January, next year")
            << newYearsEve << "2027-01-02" << 2 << QDate(2027, 1, 1) << true;
        // Bar 1 is the current month, December 2026, so bar 12 is eleven months on: November 2027.
        QTest::newRow("year end: last month on the chart")
            << newYearsEve << "2027-11-30" << 12 << QDate(2027, 11, 1) << false;
        // December 2027 has the same month name as bar 1 but is a year later; comparing month
        // numbers without the year would put it there.
        QTest::newRow("year end: twelve months on is later")
            << newYearsEve << "2027-12-01" << noBar << QDate() << false;
        // Just over two weeks ahead is not yet due soon, while one day ahead is. These rows do not
        // pin the exact limit between the two.
        QTest::newRow("mid December: still this month")
            << local(2026, 12, 15) << "2026-12-31" << 1 << QDate(2026, 12, 1) << false;
        QTest::newRow("mid December: the first of January")
            << local(2026, 12, 15) << "2027-01-01" << 2 << QDate(2027, 1, 1) << false;
        QTest::newRow("month end: first of next month is 0 days left")
            << local(2027, 1, 31) << "2027-02-01" << overdueBar << QDate() << false;
        // Stepping a month from the 31st is the risk here: 31 February does not exist and could
        // roll over into March. Counting from the first of the month gives 1 February, bar 2.
        QTest::newRow("month end: February, not a month skipped")
            << local(2027, 1, 31) << "2027-02-28" << 2 << QDate(2027, 2, 1) << false;
        QTest::newRow("month end: first of the month after")
            << local(2027, 1, 31) << "2027-03-01" << 3 << QDate(2027, 3, 1) << false;
        // With March 2027 as bar 1, February 2028 is bar 12. Together with the next row this puts
        // the end of the chart between 29 February and 1 March.
        QTest::newRow("leap day is in February")
            << local(2027, 3, 10) << "2028-02-29" << 12 << QDate(2028, 2, 1) << false;
        QTest::newRow("the day after the last month")
            << local(2027, 3, 10) << "2028-03-01" << noBar << QDate() << false;
        // 7 March is in the month of bar 1, yet the lease goes to the overdue bar: being overdue
        // is decided before the month.
        QTest::newRow("past renewal")
            << local(2027, 3, 10) << "2027-03-07" << overdueBar << QDate() << false;
        // 2 a.m. UTC on 1 April is 31 March, 10 p.m. in New York: the local month counts.
        QTest::newRow("UTC instant in the previous local month")
            << local(2027, 3, 10) << "2027-04-01T02:00:00Z" << 1 << QDate(2027, 3, 1) << false;
        // New York is on daylight time in April, four hours behind UTC, so this is 1 a.m. on 1
        // April. Three hours after the instant in the row above, the lease has moved from bar 1 to
        // bar 2.
        QTest::newRow("UTC instant in the same local month")
            << local(2027, 3, 10) << "2027-04-01T05:00:00Z" << 2 << QDate(2027, 4, 1) << false;
    }
    void bucketing()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, renewal);
        QFETCH(int, bar);
        QFETCH(QDate, month);
        QFETCH(bool, dueSoon);
        // barOf runs parallel to the lessees passed in: entry 0 holds the bar of the only lease.
        const auto t = renewaltimeline::compute({lesseeRenewing(renewal)}, now);
        QCOMPARE(t.barOf.size(), size_t(1));
        QCOMPARE(t.barOf[0], bar);
        // A lease beyond the chart is not dropped silently; it is counted in later.
        QCOMPARE(t.later, bar == noBar ? 1 : 0);
        // The months run on from the current one, whatever bar the lease is in.
        QCOMPARE(t.bars[1].month, QDate(now.date().year(), now.date().month(), 1));
        QCOMPARE(t.bars[12].month, t.bars[1].month.addMonths(11));
        // noBar stands for no bar, so it must not reach the index into bars below.
        if (bar == noBar)
            return;
        // The lease is counted once, in its own bar, and the overdue and due-soon counts are parts
        // of that bar's total.
        const Bar& b = t.bars[static_cast<size_t>(bar)];
        QCOMPARE(b.month, month);
        QCOMPARE(b.total(), 1);
        QCOMPARE(b.overdue, bar == overdueBar ? 1 : 0);
        QCOMPARE(b.dueSoon, dueSoon ? 1 : 0);
        // The bar's colour agrees with the status every card shows.
        const QString status = lesseeRenewing(renewal).getRentStatus(now.toUTC());
        QCOMPARE(status == QLatin1String(rentstatus::due), b.overdue == 1);
        QCOMPARE(status == QLatin1String(rentstatus::nearDue), b.dueSoon == 1);
    }

    void labelsAndSummaries()
    {
        // Seen from 15 November 2026: one overdue, one in November (bar 1), three in January (bar
        // 3) and two past October 2027, the last month on the chart.
        const QList<Lessee> lessees{
            lesseeRenewing("2026-11-01"), // overdue
            lesseeRenewing("2026-11-20"), lesseeRenewing("2027-01-10"),
            lesseeRenewing("2027-01-11"), lesseeRenewing("2027-01-12"),
            lesseeRenewing("2028-06-01"), lesseeRenewing("2029-01-01"),
        };
        RenewalTimelineModel model;
        model.setTimeline(renewaltimeline::compute(lessees, local(2026, 11, 15)));
        // One overdue row plus twelve months.
        QCOMPARE(model.rowCount(), 13);
        const auto role = [&](int row, int r) { return model.data(model.index(row), r); };
        const QStringList labels{"Overdue", "Nov", "Dec", "Jan"};
        // The year is shown under the first month and under January, where it changes. The overdue
        // row has none, and neither has December, which follows a month already marked 2026.
        const QStringList years{"", "2026", "", "2027"};
        for (int row = 0; row < labels.size(); ++row) {
            QCOMPARE(role(row, RenewalTimelineModel::LabelRole).toString(), labels[row]);
            QCOMPARE(role(row, RenewalTimelineModel::YearRole).toString(), years[row]);
        }
        // Row 12 is October 2027, eleven months after November 2026; its year was already given at
        // January.
        QCOMPARE(role(12, RenewalTimelineModel::LabelRole).toString(), QStringLiteral("Oct"));
        QCOMPARE(role(12, RenewalTimelineModel::YearRole).toString(), QString());
        // The spoken summary gives the full month and the year for any month row, also where the
        // label leaves the year out. The noun is singular for 1 and plural for 0 and 3.
        QCOMPARE(role(3, RenewalTimelineModel::SummaryRole).toString(),
                 QStringLiteral("January 2027: 3 leases"));
        QCOMPARE(role(1, RenewalTimelineModel::SummaryRole).toString(),
                 QStringLiteral("November 2026: 1 lease"));
        QCOMPARE(role(0, RenewalTimelineModel::SummaryRole).toString(),
                 QStringLiteral("Overdue: 1 lease"));
        QCOMPARE(role(2, RenewalTimelineModel::SummaryRole).toString(),
                 QStringLiteral("December 2026: 0 leases"));
        // The tallest bar is January with 3. The two later leases have no bar and do not affect
        // it.
        QCOMPARE(model.maxCount(), 3);
        // The 4 is one in November plus three in January; overdue and later leases are reported
        // apart and not added in.
        QCOMPARE(model.summary(), QStringLiteral("Renewals in the next twelve months: 4; "
                                                 "Overdue: 1 lease; Later: 2 leases"));
    }

    // The selection is a month: a redraw in the next month keeps it on its (moved) bar, and drops
    // it once the month has left the chart.
    void selectionFollowsItsMonth()
    {
        // passes() takes a position in this list, so the same list in the same order is used for
        // each recomputation below.
        const QList<Lessee> lessees{lesseeRenewing("2027-04-20"), lesseeRenewing("2027-05-20")};
        RenewalTimelineModel model;
        QSignalSpy selection(&model, &RenewalTimelineModel::selectionChanged);
        model.setTimeline(renewaltimeline::compute(lessees, local(2027, 3, 10)));
        model.toggle(2); // April
        QCOMPARE(model.filterText(), QStringLiteral("Showing leases renewing in April 2027"));
        QVERIFY(model.passes(0));
        QVERIFY(!model.passes(1));
        // In April the chart starts a month later, so April moves from bar 2 to bar 1. A selection
        // kept as a bar number would now point at May.
        model.setTimeline(renewaltimeline::compute(lessees, local(2027, 4, 2)));
        QCOMPARE(model.selectedIndex(), 1);
        QVERIFY(model.passes(0));
        // In May the April bar is gone. The selection ends instead of passing to another bar, and
        // the May lease at position 1 shows again.
        model.setTimeline(renewaltimeline::compute(lessees, local(2027, 5, 2)));
        QCOMPARE(model.selectedIndex(), -1);
        QCOMPARE(model.filterText(), QString());
        QVERIFY(model.passes(1));
        model.toggle(0);
        QCOMPARE(model.filterText(), QStringLiteral("Showing overdue leases"));
        // Toggling the selected bar a second time clears it.
        model.toggle(0);
        QCOMPARE(model.selectedIndex(), -1);
        // The five are: April selected, moved to bar 1, dropped in May, overdue selected, overdue
        // cleared. The first setTimeline adds none, since nothing was selected.
        QCOMPARE(selection.count(), 5); // each change of the highlighted bar, the move included
    }

    // --- the detail page, end to end against the real server ---

    void selectingABarFiltersTheList()
    {
        // Pinned: 10 March 2027. Renewals: one overdue, two in April (one matching "flat"), one
        // in June, one after the chart.
        const QString propertyId = addProperty("Timeline Court");
        QVERIFY(!propertyId.isEmpty());
        const std::pair<const char*, const char*> tenants[] = {
            {"Past Due", "2027-03-01"},  {"April Flat", "2027-04-05"}, {"April Shop", "2027-04-28"},
            {"June Flat", "2027-06-15"}, {"Far Away", "2028-09-01"},
        };
        // The order of these calls matters: the unfiltered list is later compared with the names
        // in this same order.
        for (const auto& [name, renewal] : tenants)
            QVERIFY(addLessee(propertyId, name, renewal));

        // The options own the clock through a unique_ptr, so they can only be moved into
        // openDetail. Without the fixed clock the bars would depend on the day the test runs.
        AppHarness::Options options{m_server.root()};
        options.clock = std::make_unique<FixedClock>(local(2027, 3, 10));
        auto harness = openDetail(std::move(options), QStringLiteral("Timeline Court"));
        QVERIFY(harness);
        auto* page = harness->waitFor(QStringLiteral("propertyDetailPage"));
        auto* state = page->findChild<PropertyDetailPageState*>();
        // The rows and the chart are read only after loading has ended; before that the list could
        // still be empty.
        QTRY_VERIFY(!state->isLoading());
        const auto shown = [&] {
            QStringList names;
            for (int i = 0; i < state->lessees()->rowCount(); ++i)
                names << state->lessees()->at(i)->name;
            return names;
        };
        const QStringList everyone{"Past Due", "April Flat", "April Shop", "June Flat", "Far Away"};
        QCOMPARE(shown(), everyone);

        QQuickItem* chart = harness->waitFor(QStringLiteral("renewalTimeline"));
        QVERIFY(chart);
        // The 3 is two in April plus one in June.
        QCOMPARE(accessibleText(chart, QAccessible::Description),
                 QStringLiteral("Renewals in the next twelve months: 3; Overdue: 1 lease; "
                                "Later: 1 lease"));
        // The pointers are kept for the whole test, so it also relies on the bar items surviving a
        // change of filter. Sorted by index, bars[2] is April when bar 1 is March.
        const QList<QQuickItem*> bars = barsOf(chart);
        QCOMPARE(bars.size(), 13);
        QCOMPARE(accessibleText(bars[2]), QStringLiteral("April 2027: 2 leases"));
        QCOMPARE(accessibleText(bars[0]), QStringLiteral("Overdue: 1 lease"));
        QCOMPARE(accessibleText(bars[3]), QStringLiteral("May 2027: 0 leases"));

        // A click on April: the April leases, the page says so, the figures stay.
        harness->click(bars[2]);
        QTRY_COMPARE(shown(), (QStringList{"April Flat", "April Shop"}));
        QQuickItem* label = harness->waitFor(QStringLiteral("timelineFilterLabel"));
        QVERIFY(label);
        QCOMPARE(label->property("text").toString(),
                 QStringLiteral("Showing leases renewing in April 2027"));
        // The totals describe the whole property, not the rows on view: two leases are listed, but
        // the count stays 5. No lease is due soon, as the nearest one ahead, 5 April, is more than
        // three weeks away.
        QCOMPARE(state->totalLessees(), 5);
        QCOMPARE(state->overdueCount(), 1);
        QCOMPARE(state->dueSoonCount(), 0);
        QCOMPARE(cardValue(*harness, "totalLesseesCard"), QStringLiteral("5"));
        QCOMPARE(cardValue(*harness, "overdueCard"), QStringLiteral("1"));

        // With the search: both filters apply.
        harness->type(harness->find(QStringLiteral("lesseeSearchField")), QStringLiteral("flat"));
        QTRY_COMPARE(shown(), QStringList{"April Flat"});
        harness->type(harness->find(QStringLiteral("lesseeSearchField")), QString());
        QTRY_COMPARE(shown(), (QStringList{"April Flat", "April Shop"}));

        // The same bar again: everyone.
        harness->click(bars[2]);
        QTRY_COMPARE(shown(), everyone);
        QTRY_VERIFY(!harness->find(QStringLiteral("timelineFilterLabel")));

        // The keyboard: focus the chart, Right to June (bar 4), Enter; Clear ends it.
        chart->forceActiveFocus(Qt::TabFocusReason);
        // Home puts the keyboard position on bar 0 wherever it was before, so four steps to the
        // right end on bar 4, June.
        QTest::keyClick(harness->window(), Qt::Key_Home);
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(harness->window(), Qt::Key_Right);
        QTest::keyClick(harness->window(), Qt::Key_Return);
        QTRY_COMPARE(shown(), QStringList{"June Flat"});
        // Space on the overdue bar replaces the June selection directly; it does not have to be
        // cleared first.
        QTest::keyClick(harness->window(), Qt::Key_Home);
        QTest::keyClick(harness->window(), Qt::Key_Space);
        QTRY_COMPARE(shown(), QStringList{"Past Due"});
        QCOMPARE(state->timelineFilterText(), QStringLiteral("Showing overdue leases"));
        // The filter row has just appeared: click once the layouts have placed it.
        QQuickItem* clear = harness->waitFor(QStringLiteral("clearTimelineFilterButton"));
        QVERIFY(clear);
        QVERIFY(QQuickTest::qWaitForPolish(harness->window()));
        harness->click(clear);
        QTRY_COMPARE(shown(), everyone);
        QCOMPARE(state->timeline()->selectedIndex(), -1);
        QCOMPARE(state->totalLessees(), 5);
    }

    // A bar with no lease narrows the list to nothing: the page names the filter, not a search,
    // and "Show all" ends it.
    void anEmptyBarSaysWhatItFiltersBy()
    {
        const QString propertyId = addProperty("Sparse Court");
        QVERIFY(!propertyId.isEmpty());
        QVERIFY(addLessee(propertyId, "April Only", "2027-04-05"));
        AppHarness::Options options{m_server.root()};
        options.clock = std::make_unique<FixedClock>(local(2027, 3, 10));
        auto harness = openDetail(std::move(options), QStringLiteral("Sparse Court"));
        QVERIFY(harness);
        auto* state = harness->waitFor(QStringLiteral("propertyDetailPage"))
                          ->findChild<PropertyDetailPageState*>();
        // Waits for the seeded lease to arrive, so that the counts of 0 below come from a filter
        // and not from a list still loading.
        QTRY_COMPARE(state->lessees()->count(), 1);
        const QList<QQuickItem*> bars = barsOf(harness->waitFor(QStringLiteral("renewalTimeline")));
        QCOMPARE(bars.size(), 13);
        // Gives "<hidden>" for an item that is not found, so a failed comparison shows that the
        // text was absent.
        const auto text = [&](const char* name) {
            QQuickItem* item = harness->find(QLatin1String(name));
            return item ? item->property("text").toString() : QStringLiteral("<hidden>");
        };

        // One way of reaching an empty list. clearSearch says whether the button that clears the
        // search is expected, which is the case only when a search term is in use.
        struct Case
        {
            int bar;
            const char* search;
            const char* title;
            const char* line;
            bool clearSearch;
        };
        // The first two bars, May and overdue, hold no lease, so the message names the bar. The
        // April bar does hold one and the search for "nobody" hides it, so the message is about
        // the search.
        const Case cases[] = {
            {3, "", "No lessee renews in May 2027",
             "Choose another month on the chart, or show every lessee.", false},
            {0, "", "No lessee is overdue",
             "Choose another month on the chart, or show every lessee.", false},
            {2, "nobody", "No results found", "Try adjusting your search terms", true},
        };
        for (const Case& c : cases) {
            // Typed on each pass, also when the term is empty, so that no case depends on the
            // search left by another.
            harness->type(harness->find(QStringLiteral("lesseeSearchField")),
                          QLatin1String(c.search));
            harness->click(bars[c.bar]);
            QTRY_COMPARE(state->lessees()->count(), 0);
            QTRY_COMPARE(text("lesseesEmptyTitle"), QLatin1String(c.title));
            QCOMPARE(text("lesseesEmptyLine"), QLatin1String(c.line));
            QCOMPARE(harness->find(QStringLiteral("clearLesseeSearchEmptyButton")) != nullptr,
                     c.clearSearch);
            QQuickItem* showAll = harness->find(QStringLiteral("showAllLesseesButton"));
            QVERIFY(showAll);
            // The button has only just appeared; a click before the layout is done could miss it.
            QVERIFY(QQuickTest::qWaitForPolish(harness->window()));
            harness->click(showAll);
            QTRY_COMPARE(state->timeline()->selectedIndex(), -1);
            QVERIFY(!harness->find(QStringLiteral("timelineFilterLabel")));
            // "Show all" ends the chart filter but leaves the search text alone. After the
            // "nobody" case the list therefore stays empty, while in the other two the single
            // lease returns.
            QCOMPARE(state->lessees()->count(), c.clearSearch ? 0 : 1);
        }
    }

private:
    [[nodiscard]] Json call(const char* endpoint, const Json& request) const
    {
        return m_server.call(QString::fromLatin1(endpoint), request, m_token);
    }

    // Adds the property, then finds its id by listing the account's properties and taking the
    // first with this name. A name used twice could give the older property's id. An empty string
    // means that adding failed or the name was not found.
    QString addProperty(const char* name)
    {
        Json reply = call("properties.php", Json{{"action", "add_property"},
                                                 {"user_email", m_email.toStdString()},
                                                 {"property_type", "Apartment"},
                                                 {"property_name", name},
                                                 {"renewal_period", "Monthly"},
                                                 {"renewal_amount", 900},
                                                 {"address", "3 Chart Lane"}});
        if (!ApiService::isSuccess(reply))
            return {};
        reply = call("properties.php",
                     Json{{"action", "get_properties"}, {"user_email", m_email.toStdString()}});
        for (const Json& p : reply["properties"])
            if (p["property_name"] == name)
                return QString::number(p["id"].get<qint64>());
        return {};
    }

    // The rent due date is the same for all tenants, so only the renewal date decides the bar.
    bool addLessee(const QString& propertyId, const char* name, const char* renewal)
    {
        return ApiService::isSuccess(
            call("lessees.php", Json{{"action", "add_lessee"},
                                     {"property_id", propertyId.toStdString()},
                                     {"name", name},
                                     {"occupation", ""},
                                     {"phone", "555"},
                                     {"email", ""},
                                     {"unit_info", "Unit"},
                                     {"note", ""},
                                     {"rent_due_date", "2027-01-01"},
                                     {"renewal_date", renewal}}));
    }

    // Signs in through the application's own screens and opens the named property. The property
    // must be seeded first. Returns null if the page could not be opened, which callers check
    // before using the harness.
    std::unique_ptr<AppHarness> openDetail(AppHarness::Options options, const QString& name)
    {
        auto harness = std::make_unique<AppHarness>(std::move(options));
        if (!harness->openPropertyNamed(harness->signInToHome(m_email, m_password), name))
            return nullptr;
        return harness;
    }

    static QList<QQuickItem*> barsOf(QQuickItem* chart)
    {
        // Repeater delegates are children in the item tree, not QObject children.
        QList<QQuickItem*> bars;
        // Walks the tree level by level, adding the children of each item to the end of the queue.
        // The order found is that of the tree, hence the sort by index, which lets callers use a
        // bar number as a position.
        QList<QQuickItem*> pending{chart};
        while (!pending.isEmpty()) {
            QQuickItem* item = pending.takeFirst();
            if (item->objectName() == QLatin1String("timelineBar"))
                bars << item;
            pending << item->childItems();
        }
        std::sort(bars.begin(), bars.end(), [](QQuickItem* a, QQuickItem* b) {
            return a->property("index").toInt() < b->property("index").toInt();
        });
        return bars;
    }

    static QString accessibleText(QQuickItem* item, QAccessible::Text text = QAccessible::Name)
    {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(item);
        return iface ? iface->text(text) : QStringLiteral("<none>");
    }

    // Reads the figure from the card's value property. A card that is not found gives an empty
    // string, which matches no expected figure.
    static QString cardValue(AppHarness& harness, const char* card)
    {
        QQuickItem* item = harness.find(QString::fromLatin1(card));
        return item ? item->property("value").toString() : QString();
    }
};

int main(int argc, char** argv)
{
    // Before anything reads the clock or the zone.
    qputenv("TZ", kZone);
    // Makes the C library read TZ again. This comes before the application object is created,
    // which is why main is written out here instead of using a QTEST macro.
    tzset();
    QGuiApplication app(argc, argv);
    RenewalTimelineTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_renewal_timeline.moc"
