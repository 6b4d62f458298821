#include "app_harness.h"
#include "import/import_preview_launcher.h"
#include "import/import_preview_page.h"
#include "models/requests.h"
#include "pages/properties/home_page.h"
#include "pages/properties/property_detail_page.h"
#include "rent_book_seed.h"
#include "server_process.h"
#include "services/api_service.h"
#include "services/message_bar.h"
#include "services/navigator.h"

#include <QAccessible>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString accessibleName(QQuickItem* item)
{
    QAccessibleInterface* a = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    return a ? a->text(QAccessible::Name) : QStringLiteral("<none>");
}

QString write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

int lesseeCount(const ServerProcess& server, const SeededBook& book, const QString& property)
{
    const Json reply =
        server.call(QStringLiteral("lessees.php"),
                    requests::getLessees(book.propertyIds.value(property), {}), book.token);
    return int(reply.value("lessees", Json::array()).size());
}

Property propertyOf(const SeededBook& book, const QString& name)
{
    Property property;
    property.id = book.propertyIds.value(name);
    property.propertyName = name;
    return property;
}

} // namespace

// The CSV import's screens against the real server: the preview reached from a property's page
// through the open dialog, and the rules of its state that the walk does not reach.
class ImportPreviewTest : public QObject
{
    Q_OBJECT

    ServerProcess m_server;
    QTemporaryDir m_dir;
    int m_accounts = 0;

    SeededBook seed()
    {
        return seedRentBook(m_server, QStringLiteral("importer%1@example.com").arg(++m_accounts),
                            {{QStringLiteral("Maple Cottage"), QStringLiteral("Ada Obi"),
                              QDate::currentDate().addDays(30)}});
    }

    // A preview's state made as a test makes one, on a signed-in program.
    struct Preview
    {
        std::unique_ptr<AppHarness> harness;
        std::unique_ptr<ImportPreviewState> state;
    };
    // Of the property's lessees, or with `portfolio` of the whole portfolio (the home page's).
    Preview preview(const SeededBook& book, const QByteArray& csv, const QString& name,
                    bool portfolio = false)
    {
        Preview p;
        p.harness = std::make_unique<AppHarness>(AppHarness::Options{m_server.root()});
        if (!p.harness->signInToHome(book.email, book.password))
            return p;
        p.state = std::make_unique<ImportPreviewState>();
        p.state->setFile(QUrl::fromLocalFile(write(m_dir, name, csv)));
        if (!portfolio)
            p.state->setPropertyRecord(propertyOf(book, QStringLiteral("Maple Cottage")));
        p.state->attach(p.harness->app());
        p.state->start();
        return p;
    }

    // "Import from CSV…" on the top page, the file chosen in the drawn open dialog (the offscreen
    // platform has no dialog of its own, the test bus no portal) by typing its whole path: the
    // preview's state once it has read and checked the file, or null.
    static ImportPreviewState* chooseInOpenDialog(AppHarness& harness, const QString& path)
    {
        QQuickItem* importButton = harness.waitFor(QStringLiteral("importCsvButton"));
        if (!importButton || !QTest::qWaitFor([&] { return importButton->isEnabled(); }))
            return nullptr;
        harness.click(importButton);
        QQuickItem* nameField = harness.waitFor(QStringLiteral("openFileNameField"));
        if (!nameField)
            return nullptr;
        harness.type(nameField, path);
        harness.click(harness.waitFor(QStringLiteral("openFileButton")));
        QQuickItem* page = harness.waitFor(QStringLiteral("importPreviewPage"));
        auto* state = page ? page->findChild<ImportPreviewState*>() : nullptr;
        if (!state || !QTest::qWaitFor([&] { return state->isReady() && !state->isWorking(); }))
            return nullptr;
        return state;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString error = m_server.start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // From the property's page: choose the file, fix the column the headers did not name,
    // import, the list reloads with the new lessees, and the undo takes them back.
    void previewFixMappingImportUndo()
    {
        const SeededBook book = seed();
        QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
        const QString path = write(m_dir, QStringLiteral("tenants.csv"),
                                   "Tenant,Contact,Flat,Lease start,Lease end\r\n"
                                   "Bola Ade,0803 555 0100,Flat 2,2026-01-01,2027-01-01\r\n"
                                   "Chen Li,0803 555 0101,Flat 3,2026-02-01,2027-02-01\r\n"
                                   "Dara Quinn,0803 555 0102,Flat 4,2026-03-01,31/02/2027\r\n"
                                   "Ada Obi,555,Flat,2026-01-01,2027-01-01\r\n");
        QVERIFY(!path.isEmpty());

        AppHarness harness({m_server.root()});
        HomePageState* home = harness.signInToHome(book.email, book.password);
        QVERIFY(harness.openPropertyNamed(home, QStringLiteral("Maple Cottage")));
        auto* detail = harness.waitFor(QStringLiteral("propertyDetailPage"))
                           ->findChild<PropertyDetailPageState*>();
        QVERIFY(detail);
        QTRY_VERIFY(detail->loadStatus()->loaded());
        QCOMPARE(detail->totalLessees(), 1);

        QCOMPARE(accessibleName(harness.waitFor(QStringLiteral("importCsvButton"))),
                 QStringLiteral("Import from CSV…"));
        ImportPreviewState* state = chooseInOpenDialog(harness, path);
        QVERIFY(state);

        // "Contact" names no field: the phone is missing and nothing can be imported yet.
        QCOMPARE(state->columns().value(1), QStringLiteral("Contact"));
        QVERIFY(!state->canImport());
        QVERIFY2(state->missingText().contains(QStringLiteral("Phone")),
                 qPrintable(state->missingText()));
        QQuickItem* contact = harness.waitFor(QStringLiteral("columnField1"));
        QVERIFY(contact);
        QCOMPARE(accessibleName(contact), QStringLiteral("Contact"));
        QQuickItem* send = harness.find(QStringLiteral("importButton"));
        QVERIFY(send);
        QVERIFY(!send->isEnabled());

        // The drop-down: Phone; every row is checked again.
        harness.click(contact);
        auto* popup = contact->property("popup").value<QObject*>();
        QVERIFY(popup);
        QTRY_VERIFY(popup->property("opened").toBool());
        QQuickItem* phone = harness.waitFor(QStringLiteral("columnField1OptionPhone"));
        QVERIFY(phone);
        QSignalSpy checked(state, &ImportPreviewState::checked);
        harness.click(phone);
        QTRY_COMPARE(checked.count(), 1);
        QTRY_VERIFY(state->canImport());
        QCOMPARE(state->missingText(), QString());
        QCOMPARE(state->problemCount(), 1);
        QCOMPARE(state->duplicateCount(), 1);
        // The problem row and the duplicate are marked in the table, with the reason.
        ImportPreviewModel* rows = state->rows();
        QCOMPARE(rows->rowState(2), ImportPreviewModel::RowState::Problem);
        QVERIFY2(rows->statusText(2).contains(QStringLiteral("31/02/2027")),
                 qPrintable(rows->statusText(2)));
        QCOMPARE(rows->rowState(3), ImportPreviewModel::RowState::Duplicate);
        QCOMPARE(rows->rowState(0), ImportPreviewModel::RowState::Ready);
        QTRY_VERIFY(send->isEnabled());
        QCOMPARE(state->importText(), QStringLiteral("Import 2 lessees"));
        QQuickItem* sendButton = harness.find(QStringLiteral("importButton"));
        QCOMPARE(accessibleName(sendButton), state->importText());

        // Import: back on the property's page, its list loaded again.
        harness.click(sendButton);
        QTRY_VERIFY(harness.find(QStringLiteral("propertyDetailPage")) == harness.topPage());
        QTRY_COMPARE(detail->totalLessees(), 3);
        QCOMPARE(lesseeCount(m_server, book, QStringLiteral("Maple Cottage")), 3);
        MessageBar* bar = harness.app().messageBar();
        QCOMPARE(bar->text(), QStringLiteral("Imported 2 lessees, updated 0, skipped 1"));
        QCOMPARE(bar->actionText(), QStringLiteral("Undo import"));

        // The undo stays on the page after the bar has gone, and after the page was left and
        // opened again.
        bar->hide();
        const QPointer<QQuickItem> left = harness.topPage();
        harness.app().navigator()->pop();
        QTRY_VERIFY(harness.find(QStringLiteral("homePage")) == harness.topPage());
        QTRY_VERIFY(left.isNull()); // its banner is not the one found below
        QTRY_VERIFY(home->loadStatus()->loaded());
        QVERIFY(harness.openPropertyNamed(home, QStringLiteral("Maple Cottage")));
        detail = harness.waitFor(QStringLiteral("propertyDetailPage"))
                     ->findChild<PropertyDetailPageState*>();
        QVERIFY(detail);
        QTRY_VERIFY(detail->loadStatus()->loaded());
        QTRY_COMPARE(detail->totalLessees(), 3);
        QVERIFY(detail->csvImport()->canUndo());
        // Not on the home page: the import was this property's.
        QVERIFY(!home->csvImport()->canUndo());
        QQuickItem* undo = harness.waitFor(QStringLiteral("undoImportButton"));
        QVERIFY(undo);
        QCOMPARE(accessibleName(undo), QStringLiteral("Undo import"));
        harness.click(undo);
        QTRY_COMPARE(detail->totalLessees(), 1);
        QCOMPARE(lesseeCount(m_server, book, QStringLiteral("Maple Cottage")), 1);
        QTRY_VERIFY(!detail->csvImport()->canUndo());
        QCOMPARE(harness.find(QStringLiteral("undoImportButton")), nullptr);
    }

    // Every slash date reads both ways: the preview asks once, nothing imports before the
    // answer, and the answer decides every row's dates.
    void dayOrderAskedOnce_data()
    {
        QTest::addColumn<int>("order");
        QTest::addColumn<QString>("renewal");
        QTest::newRow("day first") << 1 << QStringLiteral("2027-02-03");
        QTest::newRow("month first") << 2 << QStringLiteral("2027-03-02");
    }
    void dayOrderAskedOnce()
    {
        QFETCH(int, order);
        QFETCH(QString, renewal);
        const SeededBook book = seed();
        Preview p = preview(book,
                            "Name,Phone,Unit,Rent start date,Renewal date\n"
                            "Bola Ade,0803 555 0100,Flat 2,01/02/2026,03/02/2027\n"
                            "Chen Li,0803 555 0101,Flat 3,04/05/2026,06/07/2027\n",
                            QStringLiteral("ambiguous.csv"));
        QVERIFY(p.state);
        QTRY_VERIFY(p.state->isReady() && !p.state->isWorking());
        QVERIFY(p.state->dayOrderAsked());
        QCOMPARE(p.state->dayOrder(), 0);
        QVERIFY(!p.state->canImport());

        p.state->setDayOrder(order);
        QTRY_VERIFY(p.state->canImport());
        QVERIFY(p.state->dayOrderAsked()); // the answer stays on screen, to be changed
        QCOMPARE(p.state->dayOrder(), order);
        const Json lessees = p.state->importRequest()["lessees"];
        QCOMPARE(QString::fromStdString(lessees.at(0).value("renewal_date", std::string())),
                 renewal);
    }

    // The request id: made at the first confirmation, sent again by a retry (the server
    // imports once), and new once the rows to send change.
    void retryImportsOnce()
    {
        const SeededBook book = seed();
        Preview p = preview(book,
                            "Name,Phone,Unit,Rent start date,Renewal date,Occupation\n"
                            "Bola Ade,0803 555 0100,Flat 2,2026-01-01,2027-01-01,Nurse\n",
                            QStringLiteral("one.csv"));
        QVERIFY(p.state);
        QTRY_VERIFY(p.state->canImport());
        QCOMPARE(p.state->requestId(), QString());

        p.state->_import();
        QVERIFY(p.state->isImporting());
        QTRY_VERIFY(!p.state->isImporting());
        QCOMPARE(p.state->failure(), QString());
        const QString first = p.state->requestId();
        QVERIFY(!first.isEmpty());
        QCOMPARE(lesseeCount(m_server, book, QStringLiteral("Maple Cottage")), 2);

        // The same confirmation again (as after a lost answer): one import.
        p.state->_import();
        QTRY_VERIFY(!p.state->isImporting());
        QCOMPARE(p.state->requestId(), first);
        QCOMPARE(p.state->failure(), QString());
        QCOMPARE(lesseeCount(m_server, book, QStringLiteral("Maple Cottage")), 2);

        // A changed mapping is another import.
        p.state->setColumnField(5, 0); // Occupation ignored
        QCOMPARE(p.state->requestId(), QString());
    }

    // From the home page: a portfolio file, checked against every property the landlord has,
    // imported with import_properties; an existing property takes its rows.
    void portfolioFileImportsProperties()
    {
        const SeededBook book = seed();
        Preview p =
            preview(book,
                    "Property,Type,Period,Rent,Address,Tenant,Phone,Unit,Start date,"
                    "Renewal date\n"
                    "Oak Lodge,House,Monthly,\"1,500.00\",7 Oak Avenue,Bola Ade,0803 555 0100,"
                    "Upstairs,2026-01-01,2027-01-01\n"
                    "maple cottage,House,Monthly,900,12 Elm Road,Chen Li,0803 555 0101,"
                    "Flat 3,2026-01-01,2027-01-01\n",
                    QStringLiteral("portfolio.csv"), true);
        QVERIFY(p.state);
        QVERIFY(p.state->isPortfolio());
        QTRY_VERIFY(p.state->canImport());
        QCOMPARE(p.state->importText(), QStringLiteral("Import 2 lessees"));
        QCOMPARE(p.state->importRequest().value("action", std::string()), "import_properties");
        p.state->_import();
        QTRY_VERIFY(!p.state->isImporting());
        QCOMPARE(p.state->failure(), QString());
        QCOMPARE(lesseeCount(m_server, book, QStringLiteral("Maple Cottage")), 2);
        const Json listed = m_server.call(QStringLiteral("properties.php"),
                                          requests::getProperties(book.email, {}), book.token);
        QCOMPARE(listed.value("properties", Json::array()).size(), size_t(2));
    }

    // The home page's entry point: its open dialog is made on first use and hands the chosen
    // file to a portfolio preview.
    void homePageOpensAPortfolioPreview()
    {
        const SeededBook book = seed();
        QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
        const QString path =
            write(m_dir, QStringLiteral("book.csv"),
                  "Property,Type,Period,Rent,Tenant,Phone,Unit,Start date,Lease end\n"
                  "Oak Lodge,House,Monthly,900,Bola Ade,0803,Up,2026-01-01,"
                  "2027-01-01\n");
        AppHarness harness({m_server.root()});
        QVERIFY(harness.signInToHome(book.email, book.password));
        ImportPreviewState* state = chooseInOpenDialog(harness, path);
        QVERIFY(state);
        QVERIFY(state->isPortfolio());
        QVERIFY2(state->canImport(), qPrintable(state->missingText() + state->summary()));
        QCOMPARE(state->importText(), QStringLiteral("Import 1 lessee"));
    }

    // An import larger than the server takes is refused before anything is sent, and the
    // preview stays as it was.
    void tooLargeRefusedBeforeSending()
    {
        const SeededBook book = seed();
        Preview p = preview(book,
                            "Name,Phone,Unit,Rent start date,Renewal date\n"
                            "Bola Ade,0803 555 0100,Flat 2,2026-01-01,2027-01-01\n",
                            QStringLiteral("small.csv"));
        QVERIFY(p.state);
        QTRY_VERIFY(p.state->canImport());
        p.state->setMaxBodyBytes(100);
        p.state->_import();
        QVERIFY(!p.state->isImporting());
        QVERIFY2(p.state->failure().contains(QStringLiteral("at most 0.0 MB")),
                 qPrintable(p.state->failure()));
        QVERIFY(!p.state->canRetry());
        QVERIFY(p.state->canImport());
        QTest::qWait(200);
        QCOMPARE(lesseeCount(m_server, book, QStringLiteral("Maple Cottage")), 1);
        QCOMPARE(ImportPreviewState::tooLargeText(52 * 1024 * 1024, requests::kMaxImportBodyBytes),
                 QStringLiteral("This import is 52.0 MB; the server takes at most 48.0 MB at "
                                "once. Split the file into smaller ones and import each."));
    }

    // A file the reader refuses (over the size limit) says so instead of a preview.
    void refusedFileShowsWhy()
    {
        const SeededBook book = seed();
        QByteArray big = "Name,Phone\n";
        big.append(QByteArray(csvimport::kMaxFileBytes, 'x'));
        Preview p = preview(book, big, QStringLiteral("big.csv"));
        QVERIFY(p.state);
        QTRY_VERIFY(!p.state->refusal().isEmpty());
        QVERIFY(!p.state->isReady());
        QVERIFY(!p.state->canImport());
    }

    // An older server answers "unknown action": the launcher hides the import and says why;
    // an undo refused shows the server's own words.
    void launcherOutcomes()
    {
        AppHarness harness({m_server.root()});
        MessageBar* bar = harness.app().messageBar();
        ImportLauncher launcher({harness.app().api(), harness.app().navigator(), bar,
                                 harness.app().auth(), harness.app().imports()},
                                [] { return Property(); });
        QSignalSpy reload(&launcher, &ImportLauncher::bookChanged);

        launcher.finished({}); // a back press
        QVERIFY(launcher.isSupported());
        QCOMPARE(reload.count(), 0);

        ImportOutcome imported;
        imported.kind = ImportOutcome::Kind::Imported;
        imported.batchId = 999'999;
        imported.imported = 1;
        imported.propertiesCreated = 2;
        imported.portfolio = true;
        launcher.finished(imported);
        QCOMPARE(reload.count(), 1);
        QVERIFY(launcher.canUndo());
        QCOMPARE(bar->text(),
                 QStringLiteral("Imported 1 lessee, updated 0, skipped 0; 2 new properties"));

        // Not this user's batch (no session at all here): the server's refusal, kept to retry.
        launcher.undo();
        QTRY_VERIFY(!launcher.isUndoing());
        QCOMPARE(bar->kind(), MessageBar::Kind::Failure);
        QVERIFY(!bar->text().isEmpty());
        QCOMPARE(reload.count(), 1);

        ImportOutcome unsupported;
        unsupported.kind = ImportOutcome::Kind::Unsupported;
        launcher.finished(unsupported);
        QVERIFY(!launcher.isSupported());
        QVERIFY(!launcher.canUndo());
        QCOMPARE(bar->text(), QLatin1String(ImportLauncher::kUnsupportedText));
    }
};

QTEST_MAIN(ImportPreviewTest)
#include "tst_import_preview.moc"
