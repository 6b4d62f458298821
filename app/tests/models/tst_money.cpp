/*
 * Pins down how amounts are shown, typed and read back: currency symbol and code, digit grouping,
 * the decimal formats, the reformatting of the amount field with its caret, and the parsing and
 * validation of what was entered. Most tests are tables, where Qt Test calls the _data slot first
 * and then runs the slot of the same name once per row. The typing tests go through a small model
 * of the field that applies one edit at a time and checks that a second pass changes nothing. The
 * expected texts are literal, so a change in rounding, grouping or wording shows up as a failed
 * row.
 */
#include "models/money.h"

#include <QTest>
#include <cfloat>
#include <cmath>
#include <limits>

namespace {
constexpr double inf = std::numeric_limits<double>::infinity();

// The amount field as the user sees it: its text and caret.
struct Field
{
    QString text;
    qsizetype caret = 0;

    // One typed or pasted string at the caret, as the field holds it after the edit, then the
    // page's rule.
    void type(const QString& typed)
    {
        // The typed string goes in unfiltered and the caret moves past all of it, as in a real
        // field. Dropping characters and correcting the caret is left to editAmountField, so the
        // caret it receives may count characters it then removes.
        text.insert(caret, typed);
        caret += typed.size();
        const money::FieldEdit edit = money::editAmountField(text, caret);
        text = edit.text;
        caret = edit.caret;
        // Writing the result back is itself an edit; it must find nothing more to change.
        const money::FieldEdit again = money::editAmountField(text, caret);
        QCOMPARE(again.text, text);
        QCOMPARE(again.caret, caret);
    }
};

QString repeated(char c, int n)
{
    return QString(n, QChar::fromLatin1(c));
}
} // namespace

class TestMoney : public QObject
{
    Q_OBJECT

private slots:
    void currencySymbol_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("NGN") << "NGN" << QStringLiteral("\u20A6");
        // The match is exact: other case or a surrounding blank falls back to the dollar sign, as
        // does any other currency.
        for (const char* code : {"USD", "ngn", "Ngn", "EUR", "", " NGN", "NGN "})
            QTest::newRow(code) << code << "$";
    }

    void currencySymbol()
    {
        QFETCH(QString, code);
        QFETCH(QString, symbol);
        QCOMPARE(money::currencySymbol(code), symbol);
    }

    void currencyCodeOfUserRecord_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("code");
        QTest::newRow("NGN") << QByteArray(R"({"name": "A", "currency": "NGN"})") << "NGN";
        // The code is passed on as stored, without being put in upper case. Such a user therefore
        // sees the dollar sign, since currencySymbol knows only the exact "NGN".
        QTest::newRow("lower case kept") << QByteArray(R"({"currency": "ngn"})") << "ngn";
        QTest::newRow("missing") << QByteArray(R"({"name": "A"})") << "USD";
        QTest::newRow("null") << QByteArray(R"({"currency": null})") << "USD";
        QTest::newRow("not text") << QByteArray(R"({"currency": 566})") << "USD";
        // This parses to a JSON null and not an object, so the lookup must cope with a record that
        // has no members at all.
        QTest::newRow("no user") << QByteArray("null") << "USD";
    }

    void currencyCodeOfUserRecord()
    {
        QFETCH(QByteArray, record);
        QFETCH(QString, code);
        QCOMPARE(money::currencyCodeOf(Json::parse(record.toStdString())), code);
    }

    void groupThousands_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("grouped");
        // Each run of the digits 0-9 is grouped on its own from its right end, whatever stands
        // around it. In 1234.5678 the runs are 1234 and 5678, which gives 1,234.5,678, so the
        // fraction is grouped too. In 1,234 the runs are 1 and 234, too short to split, so grouped
        // text stays as it is.
        const std::pair<const char*, const char*> rows[] = {
            {"", ""},
            {"7", "7"},
            {"999", "999"},
            {"1000", "1,000"},
            {"123456", "123,456"},
            {"1234567", "1,234,567"},
            {"1234.5678", "1,234.5,678"},
            {"-1234.5", "-1,234.5"},
            {"1e+21", "1e+21"},
            {"1.2345e+21", "1.2,345e+21"},
            {"abc12345def6789", "abc12,345def6,789"},
            {"1,234", "1,234"},
            {"12345678901234567890", "12,345,678,901,234,567,890"},
            {"\u0661\u0662\u0663\u0664", "\u0661\u0662\u0663\u0664"}, // only 0-9 are digits
        };
        for (const auto& [text, grouped] : rows)
            QTest::newRow(text) << QString::fromUtf8(text) << QString::fromUtf8(grouped);
    }

    void groupThousands()
    {
        QFETCH(QString, text);
        QFETCH(QString, grouped);
        QCOMPARE(money::groupThousands(text), grouped);
    }

    void shortestDecimal_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        // The text holds the fewest digits that read back as the same double, and a whole number
        // gets ".0". Plain notation runs from 1e-6 up to just below 1e21; outside that an exponent
        // is used and no ".0" is added. Zeros fill up after the significant digits, so the double
        // 999999999999999868928 shows as sixteen nines and five zeros.
        const std::pair<double, const char*> rows[] = {
            {0.0, "0.0"},
            {-0.0, "-0.0"},
            {1500.0, "1500.0"},
            {1500.25, "1500.25"},
            {0.1, "0.1"},
            {0.1 + 0.2, "0.30000000000000004"},
            {-1234.5, "-1234.5"},
            {9007199254740992.0, "9007199254740992.0"},
            {1e20, "100000000000000000000.0"},
            {123456789012345680000.0, "123456789012345680000.0"},
            {999999999999999868928.0, "999999999999999900000.0"}, // largest double below 1e21
            {1e21, "1e+21"},
            {1.5e21, "1.5e+21"},
            {-1.5e21, "-1.5e+21"},
            {1e-6, "0.000001"},
            {1.25e-6, "0.00000125"},
            {1e-7, "1e-7"},
            {1.5e-7, "1.5e-7"},
            {DBL_MAX, "1.7976931348623157e+308"},
            {5e-324, "5e-324"},
            {inf, "Infinity"},
            {-inf, "-Infinity"},
            {std::nan(""), "NaN"},
        };
        for (const auto& [amount, text] : rows)
            QTest::newRow(text) << amount << QString::fromLatin1(text);
    }

    void shortestDecimal()
    {
        QFETCH(double, amount);
        QFETCH(QString, text);
        QCOMPARE(money::shortestDecimal(amount), text);
    }

    // Both formats side by side; currency "USD" unless the row says otherwise.
    void formats_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("twoDecimals");
        // The card text is the symbol followed by the grouped shortest decimal, so 1234.5678
        // becomes $1,234.5,678. The other format rounds to two places and groups only the whole
        // part, giving $1,234.57. From 1e21 upwards, and for infinity and NaN, both give the same
        // text. The minus sign stands after the symbol in either format.
        const struct
        {
            const char* name;
            double amount;
            const char* currency;
            const char* card;
            const char* two;
        } rows[] = {
            {"999", 999, "USD", "$999.0", "$999.00"},
            {"1500", 1500, "USD", "$1,500.0", "$1,500.00"},
            {"one million", 1e6, "USD", "$1,000,000.0", "$1,000,000.00"},
            {"1234.5678", 1234.5678, "USD", "$1,234.5,678", "$1,234.57"},
            {"-1234.5", -1234.5, "USD", "$-1,234.5", "$-1,234.50"},
            {"NGN 2500.5", 2500.5, "NGN", "\u20A62,500.5", "\u20A62,500.50"},
            {"EUR", 2500.5, "EUR", "$2,500.5", "$2,500.50"},
            {"zero", 0.0, "USD", "$0.0", "$0.00"},
            {"negative zero", -0.0, "USD", "$-0.0", "$0.00"},
            // Exact ties round away from zero; near-ties go by the stored value.
            {"0.125 exact tie", 0.125, "USD", "$0.125", "$0.13"},
            {"-0.125 exact tie", -0.125, "USD", "$-0.125", "$-0.13"},
            {"0.375 exact tie", 0.375, "USD", "$0.375", "$0.38"},
            {"1.005 stored below", 1.005, "USD", "$1.005", "$1.00"},
            {"2.675 stored below", 2.675, "USD", "$2.675", "$2.67"},
            {"0.005 stored above", 0.005, "USD", "$0.005", "$0.01"},
            {"9.995 stored below", 9.995, "USD", "$9.995", "$9.99"},
            {"999.995 stored above, carries", 999.995, "USD", "$999.995", "$1,000.00"},
            {"999.999 carries", 999.999, "USD", "$999.999", "$1,000.00"},
            {"-0.001 keeps its sign", -0.001, "USD", "$-0.001", "$-0.00"},
            {"tiny", 5e-324, "USD", "$5e-324", "$0.00"},
            {"1e-7", 1e-7, "USD", "$1e-7", "$0.00"},
            {"1e20", 1e20, "USD", "$100,000,000,000,000,000,000.0",
             "$100,000,000,000,000,000,000.00"},
            {"below 1e21, exact digits", 999999999999999868928.0, "USD",
             "$999,999,999,999,999,900,000.0", "$999,999,999,999,999,868,928.00"},
            {"1e21", 1e21, "USD", "$1e+21", "$1e+21"},
            {"1.2345e21", 1.2345e21, "USD", "$1.2,345e+21", "$1.2,345e+21"},
            {"-1e21", -1e21, "NGN", "\u20A6-1e+21", "\u20A6-1e+21"},
            {"infinity", inf, "USD", "$Infinity", "$Infinity"},
            {"NaN", std::nan(""), "USD", "$NaN", "$NaN"},
        };
        for (const auto& r : rows)
            QTest::newRow(r.name) << r.amount << QString::fromLatin1(r.currency)
                                  << QString::fromUtf8(r.card) << QString::fromUtf8(r.two);
    }

    void formats()
    {
        QFETCH(double, amount);
        QFETCH(QString, currency);
        QFETCH(QString, card);
        QFETCH(QString, twoDecimals);
        QCOMPARE(money::formatCardAmount(amount, currency), card);
        QCOMPARE(money::formatTwoDecimals(amount, currency), twoDecimals);
        // The export's digits: the same rounding without symbol or grouping.
        QCOMPARE(money::plainTwoDecimals(amount),
                 QString(twoDecimals).remove(money::currencySymbol(currency)).remove(u','));
    }

    void reformatAmountField_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after"); // empty: unchanged
        // Commas are thrown away and set anew, so 1,5000 becomes 15000 and then 15,000. A second
        // point ends the number, and everything from there on is dropped: 1.2.3 gives 1.2. Leading
        // zeros survive and are grouped like other digits, and commas inside the fraction go
        // without being replaced.
        const std::pair<const char*, const char*> rows[] = {
            {"1500", "1,500"},
            {"1,5000", "15,000"},
            {"12,34,567", "1,234,567"},
            {"1,500.", ""},
            {"1500.12345", "1,500.12345"},
            {"1.2.3", "1.2"},
            {"1.2.3.4", "1.2"},
            {"1..5", "1."},
            {"0012", "0,012"},
            {".", ""},
            {".5", ""},
            {"..", "."},
            {"", ""},
            {",,,", ""}, // no digit and no point: left as it is
            {"1,234", ""},
            {"1,500.1,2", "1,500.12"},
            {"$1,500", "1,500"}, // characters the allow-list would have dropped
            {"1 500abc", "1,500"},
            {"1500.123456789", "1,500.123456789"},
        };
        for (const auto& [before, after] : rows)
            QTest::newRow(before) << QString::fromUtf8(before) << QString::fromUtf8(after);
    }

    void reformatAmountField()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        const auto result = money::reformatAmountField(before);
        // An empty "after" stands for unchanged, so the table cannot express a text that is
        // reduced to nothing.
        QCOMPARE(result.changed, !after.isEmpty());
        QCOMPARE(result.text, after.isEmpty() ? before : after);
        // The result must already be in its final form, because writing it into the field causes
        // another edit that runs the same rule.
        QVERIFY(!money::reformatAmountField(result.text).changed);
    }

    void typingSequences()
    {
        Field f;
        QStringList shown;
        // The comma appears only with the fourth digit, when 1500 no longer fits in one group of
        // three.
        for (const char* key : {"1", "5", "0", "0"}) {
            f.type(QString::fromLatin1(key));
            shown << f.text;
        }
        QCOMPARE(shown, QStringList({"1", "15", "150", "1,500"}));
        f.type(u"."_qs);
        QCOMPARE(f.text, u"1,500."_qs);
        f.type(u"5"_qs);
        QCOMPARE(f.text, u"1,500.5"_qs);
        for (int i = 0; i < 6; ++i)
            f.type(u"1"_qs);
        QCOMPARE(f.text, u"1,500.5111111"_qs); // the fraction is never grouped or cut
        QCOMPARE(money::parseFormattedAmount(f.text), 1500.5111111);
        // The text becomes 1,500.5111111. for a moment, and the rule cuts at the second point
        // before the user sees it.
        f.type(u"."_qs); // a second point is dropped at once
        QCOMPARE(f.text, u"1,500.5111111"_qs);
    }

    void caretRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("caret");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after");
        QTest::addColumn<qsizetype>("caretAfter");
        // Regrouped: the caret goes to the end.
        QTest::newRow("digit in the middle regroups") << "1,234" << qsizetype(3) << "0"
                                                      << "12,034" << qsizetype(6);
        QTest::newRow("fourth digit of a group") << "123,456" << qsizetype(2) << "7"
                                                 << "1,273,456" << qsizetype(9);
        QTest::newRow("paste with symbol") << "" << qsizetype(0) << "$1,500"
                                           << "1,500" << qsizetype(5);
        // Unchanged: the caret stays where the user put it.
        QTest::newRow("digit in the fraction") << "1,234.5" << qsizetype(6) << "9"
                                               << "1,234.95" << qsizetype(7);
        // The insertion gives 19,234, which is grouped correctly as it stands. No rewrite is
        // needed, so the caret stays right after the 9.
        QTest::newRow("digit that keeps the grouping") << "1,234" << qsizetype(1) << "9"
                                                       << "19,234" << qsizetype(2);
        QTest::newRow("lone point") << "" << qsizetype(0) << "."
                                    << "." << qsizetype(1);
        // The caret arrives at 5, after the three letters. All of them stood before it and are
        // removed, so it goes back to 2.
        QTest::newRow("letters are dropped") << "1,234" << qsizetype(2) << "abc"
                                             << "1,234" << qsizetype(2);
        // Inserted at the end, a9b puts the caret at 10. Two dropped letters stood before it,
        // which leaves 8, just behind the kept 9.
        QTest::newRow("letters dropped around a kept digit") << "1,234.5" << qsizetype(7) << "a9b"
                                                             << "1,234.59" << qsizetype(8);
        // Once the x is gone the text is 1,9234, which still has to be regrouped, so the rule for
        // regrouping wins and the caret goes to the end.
        QTest::newRow("letters and a regrouping digit") << "1,234" << qsizetype(2) << "x9"
                                                        << "19,234" << qsizetype(6);
    }

    // Where the caret lands when the field reports it out of range.
    void caretOutOfRange_data()
    {
        QTest::addColumn<qsizetype>("caret");
        QTest::addColumn<qsizetype>("caretAfter");
        QTest::newRow("before the start") << qsizetype(-3) << qsizetype(0);
        // Out-of-range carets are clamped to the text: the upper bound is 5, the length of 1,234,
        // where the caret may stand behind the last character.
        QTest::newRow("past the end") << qsizetype(99) << qsizetype(5);
    }
    void caretOutOfRange()
    {
        QFETCH(qsizetype, caret);
        QFETCH(qsizetype, caretAfter);
        const money::FieldEdit edit = money::editAmountField(u"1,234"_qs, caret);
        QCOMPARE(edit.text, u"1,234"_qs);
        QCOMPARE(edit.caret, caretAfter);
    }

    void caretRule()
    {
        QFETCH(QString, text);
        QFETCH(qsizetype, caret);
        QFETCH(QString, typed);
        QFETCH(QString, after);
        QFETCH(qsizetype, caretAfter);
        Field f{text, caret};
        f.type(typed);
        QCOMPARE(f.text, after);
        QCOMPARE(f.caret, caretAfter);
    }

    void readAmount_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<double>("value");
        // A missing value means the text must not be readable. The 0.0 stored for it then serves
        // as a filler that the test does not compare with the reading.
        auto row = [](const char* name, const QString& text, std::optional<double> value) {
            QTest::newRow(name) << text << value.has_value() << value.value_or(0.0);
        };
        row("digits", u"1500"_qs, 1500.0);
        row("grouped", u"1,500"_qs, 1500.0);
        row("grouped with fraction", u"1,500.5"_qs, 1500.5);
        row("pasted with symbol", u"$1,500"_qs, 1500.0);
        row("trailing point", u"12."_qs, 12.0);
        row("leading point", u".5"_qs, 0.5);
        row("leading zeros", u"0,012"_qs, 12.0);
        row("zero", u"0"_qs, 0.0);
        row("zero with decimals", u"0.00"_qs, 0.0);
        row("minus is dropped", u"-5"_qs, 5.0);
        // Characters outside the allow-list are removed before the number is read, so 1e3 turns
        // into 13 and never into a thousand. The minus sign above goes the same way.
        row("exponent letter dropped", u"1e3"_qs, 13.0);
        // This is 2^53 + 1, halfway between the neighbouring doubles ending in 992 and 994, and
        // the tie goes to the one with the even mantissa.
        row("nearest double, tie to even", u"9007199254740993"_qs, 9007199254740992.0);
        // The tiny fraction lifts the value just over the halfway point, so the nearest double is
        // now the upper neighbour.
        row("nearest double, long input", u"9007199254740993.000000000000000000000000000001"_qs,
            9007199254740994.0);
        row("300 digits is finite", repeated('9', 300), 1e300);
        // The length of the text does not decide whether it overflows: this has as many digits as
        // the overflowing row below but is barely more than 1.
        row("400 digits with the point early is finite", u"1."_qs + repeated('0', 398) + u"1"_qs,
            1.0);
        // Too small is treated differently from too large. This value is about 1e-401 and reads as
        // 0, whereas one beyond the largest double is not readable.
        row("below the double range reads as 0", u"0."_qs + repeated('0', 400) + u"1"_qs, 0.0);
        row("smallest subnormal", u"0."_qs + repeated('0', 323) + u"5"_qs, 5e-324);
        row("empty", u""_qs, std::nullopt);
        row("lone point", u"."_qs, std::nullopt);
        row("commas only", u",,,"_qs, std::nullopt);
        // Reading is stricter than reformatting, which would shorten this to 1.2. Here the second
        // point makes the whole text unreadable.
        row("two points", u"1.2.3"_qs, std::nullopt);
        row("letters only", u"abc"_qs, std::nullopt);
        row("other scripts' digits", u"\u0661\u0662"_qs, std::nullopt);
        // Beyond the double range: not sendable, so not readable.
        row("400 digits overflows", repeated('9', 400), std::nullopt);
        row("just above the largest double", u"1"_qs + repeated('0', 309), std::nullopt);
    }

    void readAmount()
    {
        QFETCH(QString, text);
        QFETCH(bool, readable);
        QFETCH(double, value);
        const auto read = money::readAmount(text);
        QCOMPARE(read.has_value(), readable);
        if (readable) {
            // 1e300 row: the nearest double to 300 nines is 1e300.
            QCOMPARE(*read, value);
        }
        // parseFormattedAmount has no way to report failure and gives 0 for unreadable text, so a
        // caller that must tell that from a real zero needs readAmount.
        QCOMPARE(money::parseFormattedAmount(text), readable ? value : 0.0);
    }

    void amountFieldError_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message"); // empty: valid
        // The three messages follow an order: empty text first, then text that does not read as a
        // number, then a number that is not above zero. Commas or a lone point count as entered
        // text, so they get the second message and not this one.
        QTest::newRow("empty") << ""
                               << "Amount is required";
        QTest::newRow("lone point") << "."
                                    << "Enter a valid amount";
        QTest::newRow("commas only") << ",,"
                                     << "Enter a valid amount";
        QTest::newRow("two points") << "1.2.3"
                                    << "Enter a valid amount";
        QTest::newRow("overflows") << repeated('9', 400) << "Enter a valid amount";
        QTest::newRow("0") << "0"
                           << "Amount must be greater than 0";
        QTest::newRow("0.00") << "0.00"
                              << "Amount must be greater than 0";
        QTest::newRow("000") << "000"
                             << "Amount must be greater than 0";
        // The user typed a digit above zero, but the amount is judged by the double it reads as,
        // which is 0, so it gets the third message.
        QTest::newRow("underflows to 0")
            << u"0."_qs + repeated('0', 400) + u"1"_qs << "Amount must be greater than 0";
        QTest::newRow("1,500") << "1,500"
                               << "";
        QTest::newRow("1,500.5") << "1,500.5"
                                 << "";
        QTest::newRow(".5") << ".5"
                            << "";
    }

    void amountFieldError()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        // No error is mapped to an empty string, which is how the table marks a valid amount.
        QCOMPARE(money::amountFieldError(text).value_or(QString()), message);
    }

    void allowList_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("kept");
        // The filter works character by character and keeps only 0-9, comma and point in their
        // order. It does not look at the number as a whole, so misplaced commas or points pass,
        // and reformatAmountField deals with those.
        QTest::newRow("symbol") << "$1,500"
                                << "1,500";
        QTest::newRow("blanks and letters") << " 1 500abc.5"
                                            << "1500.5";
        QTest::newRow("minus and exponent") << "-1e3"
                                            << "13";
        // Only the ASCII digits are allowed. Arabic-Indic digits are removed, in line with
        // readAmount, which finds nothing to read in them.
        QTest::newRow("other scripts' digits") << "\u0661\u0662"
                                               << "";
        QTest::newRow("all allowed") << "0123456789,."
                                     << "0123456789,.";
    }

    void allowList()
    {
        QFETCH(QString, input);
        QFETCH(QString, kept);
        QCOMPARE(money::filterAmountInput(input), kept);
    }
};

// No widget is created, because the Field struct plays the part of the input, so an application
// object without GUI support is enough.
QTEST_GUILESS_MAIN(TestMoney)
#include "tst_money.moc"
