/*
 * Tests how rent amounts are formatted, spelled out and read back as whole minor units, and what
 * the ledger rules then say about a lessee. Typed text becomes minor units through
 * money::readMinorField, a property's period and price become terms through rentledger::termsOf,
 * and both feed the standing and payment texts. Most tests are tables of hand-worked figures, with
 * -1 in a minor column standing for no result. Dates are passed in explicitly, so no expected text
 * depends on the day of the run.
 */
#include "models/money.h"
#include "models/rent_ledger.h"
#include "zoned_test_main.h"

#include <QTest>
#include <limits>

namespace {

// Takes the price as a double because that is how the property holds it; termsOf has to turn it
// into whole minor units.
Property propertyWith(const char* period, double amount)
{
    Property p;
    p.renewalPeriod = QString::fromLatin1(period);
    p.renewalAmount = amount;
    return p;
}

// An absent credit differs from a credit of 0: absent means the balance is unknown, 0 means
// nothing is held. The anchor is the day of the month on which periods start, and when absent it
// follows from the renewal date.
Lessee lessee(QDate renewal, std::optional<qint64> credit, std::optional<qint64> arrears = {},
              std::optional<unsigned> anchor = {})
{
    Lessee l;
    l.renewalDate = QDateTime(renewal, QTime(0, 0));
    l.creditMinor = credit;
    l.arrearsMinor = arrears;
    l.anchorDay = anchor;
    return l;
}

} // namespace

class TestRentLedger : public QObject
{
    Q_OBJECT

private slots:
    void formatMinor_data()
    {
        QTest::addColumn<qint64>("minor");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("text");
        QTest::newRow("naira") << qint64(300000) << "NGN"
                               << QStringLiteral("\u20A6"
                                                 "3,000.00");
        QTest::newRow("cents") << qint64(5) << "USD"
                               << "$0.05";
        QTest::newRow("zero") << qint64(0) << "USD"
                              << "$0.00";
        // The minus sign stands between the currency symbol and the digits.
        QTest::newRow("negative") << qint64(-123450) << "USD"
                                  << "$-1,234.50";
        QTest::newRow("largest payment") << qint64(10'000'000'000'000) << "USD"
                                         << "$100,000,000,000.00";
        // The value has 19 digits and a double keeps about 16, so a division by 100.0 on the way
        // would spoil the last ones.
        QTest::newRow("beyond a double's digits") << std::numeric_limits<qint64>::max() << "USD"
                                                  << "$92,233,720,368,547,758.07";
    }

    void formatMinor()
    {
        QFETCH(qint64, minor);
        QFETCH(QString, currency);
        QFETCH(QString, text);
        QCOMPARE(money::formatMinor(minor, currency), text);
    }

    void amountInWords_data()
    {
        QTest::addColumn<qint64>("minor");
        QTest::addColumn<QString>("words");
        QTest::newRow("zero") << qint64(0) << "Zero and 00/100";
        QTest::newRow("cents only") << qint64(5) << "Zero and 05/100";
        QTest::newRow("teen") << qint64(1300) << "Thirteen and 00/100";
        QTest::newRow("hyphen") << qint64(2199) << "Twenty-one and 99/100";
        QTest::newRow("hundreds") << qint64(50050) << "Five hundred and 50/100";
        QTest::newRow("thousands") << qint64(350000) << "Three thousand five hundred and 00/100";
        // The groups are 1, 000 and 005. The thousands group is zero, so it adds neither a number
        // nor the word thousand.
        QTest::newRow("empty group skipped")
            << qint64(100000505) << "One million five and 05/100"; // 1,000,005.05
        QTest::newRow("every group") << qint64(123456789012)
                                     << "One billion two hundred thirty-four million five hundred "
                                        "sixty-seven thousand eight hundred ninety and 12/100";
        QTest::newRow("largest payment")
            << qint64(10'000'000'000'000) << "One hundred billion and 00/100";
        QTest::newRow("negative") << qint64(-1050) << "Minus ten and 50/100";
        // The lowest qint64 has no positive counterpart in the same type, so simply negating it
        // overflows. The 08 at the end, against 07 for the highest value, shows that the magnitude
        // is exact.
        QTest::newRow("most negative")
            << std::numeric_limits<qint64>::min()
            << "Minus ninety-two quadrillion two hundred thirty-three trillion seven hundred "
               "twenty billion three hundred sixty-eight million five hundred forty-seven "
               "thousand seven hundred fifty-eight and 08/100";
    }

    void amountInWords()
    {
        QFETCH(qint64, minor);
        QFETCH(QString, words);
        QCOMPARE(money::amountInWords(minor), words);
    }

    // The amount field's text as the dialog reads it: grouping dropped, never through a double.
    void readMinorField_data()
    {
        QTest::addColumn<QString>("text");
        // A leading sign is refused, so no accepted text can read as -1 and be mistaken for a
        // refusal.
        QTest::addColumn<qint64>("minor"); // -1: refused
        QTest::newRow("grouped") << "1,500.50" << qint64(150050);
        QTest::newRow("one decimal") << "1500.5" << qint64(150050);
        QTest::newRow("trailing point") << "1,500." << qint64(150000);
        QTest::newRow("fraction only") << ".05" << qint64(5);
        QTest::newRow("zero reads") << "0" << qint64(0);
        // More than two decimals are refused, not rounded, so the typed amount is never changed
        // silently.
        QTest::newRow("a third decimal") << "1,500.505" << qint64(-1);
        QTest::newRow("empty") << "" << qint64(-1);
        QTest::newRow("text") << "abc" << qint64(-1);
        QTest::newRow("sign") << "-5" << qint64(-1);
        QTest::newRow("largest payment") << "100,000,000,000.00" << qint64(10'000'000'000'000);
        // The limit of 10'000'000'000'000 minor units is itself accepted, and one unit more is
        // refused.
        QTest::newRow("above the largest") << "100,000,000,000.01" << qint64(-1);
        // 100.10 has no exact binary form, so the result has to come from the digits.
        QTest::newRow("binary fraction trap") << "100.10" << qint64(10010);
    }

    void readMinorField()
    {
        QFETCH(QString, text);
        QFETCH(qint64, minor);
        QCOMPARE(money::readMinorField(text).value_or(-1), minor);
    }

    void termsOf_data()
    {
        QTest::addColumn<QString>("period");
        QTest::addColumn<double>("amount");
        QTest::addColumn<qint64>("minor"); // -1: no terms
        QTest::newRow("monthly") << "Monthly" << 3000.0 << qint64(300000);
        // The double nearest to 2.675 lies slightly below it, so rounding the stored value to
        // cents would give 267. Rounding the decimal digits gives 268.
        QTest::newRow("typed digits, not the binary value") << "Yearly" << 2.675 << qint64(268);
        QTest::newRow("unknown period") << "Weekly" << 3000.0 << qint64(-1);
        // 0.004 rounds to 0 minor units, and a period that costs nothing gives no terms, just like
        // an amount of 0.
        QTest::newRow("below a cent") << "Daily" << 0.004 << qint64(-1);
        QTest::newRow("zero") << "Daily" << 0.0 << qint64(-1);
    }

    void termsOf()
    {
        QFETCH(QString, period);
        QFETCH(double, amount);
        QFETCH(qint64, minor);
        // The bytes behind qPrintable live until the end of this statement, and propertyWith has
        // copied them into a QString by then.
        const auto terms = rentledger::termsOf(propertyWith(qPrintable(period), amount));
        QCOMPARE(terms ? terms->periodMinor : -1, minor);
    }

    // The chip, from the shared rules on the program's day: monthly 3,000.00 renewing on
    // 1 Dec 2026.
    void standing_data()
    {
        QTest::addColumn<Lessee>("l");
        QTest::addColumn<bool>("withTerms");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("text");
        const QDate renewal(2026, 12, 1);
        const QString naira = QStringLiteral("\u20A6");
        // No period has started the day before the renewal, so the whole credit shows.
        QTest::newRow("credit before the renewal")
            << lessee(renewal, 50000) << true << QDate(2026, 11, 30)
            << "In credit " + naira + "500.00";
        // The renewal day itself starts a period: 3,000.00 less the 500.00 credit leaves 2,500.00.
        QTest::newRow("renewal day, credit counted")
            << lessee(renewal, 50000) << true << QDate(2026, 12, 1) << "Owes " + naira + "2,500.00";
        // Periods started on 1 December and 1 January, so 6,000.00 less 500.00 is owed.
        QTest::newRow("two periods started")
            << lessee(renewal, 50000) << true << QDate(2027, 1, 16) << "Owes " + naira + "5,500.00";
        QTest::newRow("paid up") << lessee(renewal, 0) << true << QDate(2026, 11, 30)
                                 << "Paid to 1 Dec 2026";
        // Without a credit figure the standing is unknown, and the text stays empty instead of
        // claiming a debt.
        QTest::newRow("older server")
            << lessee(renewal, {}, {}) << true << QDate(2027, 1, 16) << "";
        // With no price to count periods by, the arrears of 123400 minor units are shown as they
        // came.
        QTest::newRow("no terms: the server's figure")
            << lessee(renewal, 0, 123400) << false << QDate(2027, 1, 16)
            << "Owes " + naira + "1,234.00";
        // Anchored on the 31st and clamped to 28 Feb: the next period starts on 31 March, so on
        // 30 March one period is owed, not two.
        QTest::newRow("anchor from the server")
            << lessee(QDate(2027, 2, 28), 0, {}, 31u) << true << QDate(2027, 3, 30)
            << "Owes " + naira + "3,000.00";
        // Same dates without the anchor: periods now start on the 28th, so 28 February and 28
        // March have both begun and two are owed.
        QTest::newRow("anchor from the renewal date")
            << lessee(QDate(2027, 2, 28), 0) << true << QDate(2027, 3, 30)
            << "Owes " + naira + "6,000.00";
    }

    void standing()
    {
        QFETCH(Lessee, l);
        QFETCH(bool, withTerms);
        QFETCH(QDate, today);
        QFETCH(QString, text);
        const auto terms = withTerms ? rentledger::termsOf(propertyWith("Monthly", 3000))
                                     : std::optional<rentledger::Terms>();
        const auto standing = rentledger::standingOn(l, terms, today);
        QCOMPARE(rentledger::standingText(standing, QStringLiteral("NGN")), text);
    }

    void paymentEffectText_data()
    {
        QTest::addColumn<QString>("periodAmount");
        QTest::addColumn<QStringList>("payments"); // typed, one after another
        QTest::addColumn<QString>("text");         // of the last one
        const QString naira = QStringLiteral("\u20A6");
        // 6,500.00 covers two periods of 3,000.00, which moves the renewal two months, and leaves
        // 500.00.
        QTest::newRow("two periods and credit")
            << "3000" << QStringList{"6,500.00"}
            << "Renewal moves from 1 Dec 2026 to 1 Feb 2027; " + naira + "500.00 stays as credit.";
        QTest::newRow("credit only")
            << "3000" << QStringList{"1,000"}
            << "Renewal stays on 1 Dec 2026; " + naira + "1,000.00 is held as credit.";
        QTest::newRow("exactly one period")
            << "3000" << QStringList{"3000"} << "Renewal moves from 1 Dec 2026 to 1 Jan 2027.";
        // Sums of floats would leave this "partly paid": 100.1 + 200.2 != 300.3.
        QTest::newRow("a period paid in two parts")
            << "300.30" << QStringList{"100.10", "200.20"}
            << "Renewal moves from 1 Dec 2026 to 1 Jan 2027.";
    }

    void paymentEffectText()
    {
        QFETCH(QString, periodAmount);
        QFETCH(QStringList, payments);
        QFETCH(QString, text);
        const auto terms = rentledger::termsOf(propertyWith("Monthly", periodAmount.toDouble()));
        QVERIFY(terms);
        QDate renewal(2026, 12, 1);
        ledger::Minor credit = 0;
        QString last;
        // Renewal and credit carry over from one payment to the next. For 100.10 and then 200.20,
        // the first leaves 10010 as credit and the second brings it to 30030, exactly one period,
        // so the renewal moves and no credit remains.
        for (const QString& typed : std::as_const(payments)) {
            const auto amount = money::readMinorField(typed);
            QVERIFY(amount);
            const auto effect = ledger::applyPayment(rentledger::toLedgerDate(renewal), credit,
                                                     *amount, terms->periodMinor, terms->period, 1);
            // The text names the old and the new date, so it must be made before renewal is
            // overwritten.
            last = rentledger::paymentEffectText(renewal, effect, QStringLiteral("NGN"));
            renewal = rentledger::toQDate(effect.renewalAfter);
            credit = effect.creditAfter;
        }
        QCOMPARE(last, text);
    }

    void dayText_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("text");
        QTest::newRow("September") << QDate(2026, 9, 1) << "1 Sep 2026";
        QTest::newRow("two digits") << QDate(2027, 12, 31) << "31 Dec 2027";
        // The year is padded to four digits, the day is not padded.
        QTest::newRow("early year") << QDate(800, 1, 5) << "5 Jan 0800";
        // An invalid date gives empty text, so a missing date shows nothing.
        QTest::newRow("invalid") << QDate() << "";
    }

    void dayText()
    {
        QFETCH(QDate, day);
        QFETCH(QString, text);
        QCOMPARE(rentledger::dayText(day), text);
    }
};

// Lagos keeps one UTC offset all year, so the local midnights used as renewal dates exist on every
// day tested here.
DOMIVO_ZONED_TEST_MAIN(TestRentLedger, "Africa/Lagos")
#include "tst_rent_ledger.moc"
