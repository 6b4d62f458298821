/*
 * Turns the bytes of a CSV file into lessees and properties ready to import, with a list of
 * problems for the rest. read decodes the text, picks a separator and cuts it into a Table;
 * mapHeaders and assign say which Field each column holds; check then runs a Checker over the rows
 * and fills a CheckResult. The result's JSON arrays carry the accepted records, and problemsFile
 * writes the failed rows back out with their reasons. Row numbers given in read tie problems,
 * repeats and that file together, so the same Table and mapping must be passed to each step.
 */
#include "csv_import.h"

#include "export/csv_writer.h"
#include "models/decimal_text.h"
#include "models/money.h"
#include "models/property_vocabulary.h"
#include "models/wire_keys.h"
#include "records/record_limits.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <array>

namespace csvimport {
namespace {

// ---- Encoding ------------------------------------------------------------------------------

// Windows-1252 differs from Latin-1 only in 0x80-0x9F; the five bytes it leaves undefined keep
// their C1 code (as browsers read them), which the text checks then refuse.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Each byte becomes exactly one character, so the uninitialized string is filled completely and
// the conversion cannot fail. Byte 0x85 takes entry 5 of the table; byte 0xE9 lies outside it and
// becomes U+00E9 directly.
QString fromWindows1252(QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* p = out.data();
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        *p++ = (b >= 0x80 && b < 0xA0) ? QChar(kWindows1252High[b - 0x80]) : QChar(b);
    }
    return out;
}

// Tries UTF-8 first and falls back for the whole file, not for the bad bytes alone: one stray byte
// makes a correct two-byte letter elsewhere read as two characters. The mark is cut off
// beforehand, so neither reading sees it. `windows1252` tells the caller which reading was used.
QString decode(const QByteArray& bytes, bool& windows1252)
{
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    // Stateless: a sequence cut off at the end of the file is an error, not pending input.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(view);
    // Asked only after the text was assigned: decode() hands back a proxy, and the bytes are
    // converted when it becomes a QString.
    windows1252 = utf8.hasError();
    return windows1252 ? fromWindows1252(view) : text;
}

// ---- Fields --------------------------------------------------------------------------------

class Parser
{
public:
    // Keeps a reference to the text, which must outlive the parser.
    Parser(const QString& text, QChar separator)
        : m_text(text)
        , m_sep(separator)
    {}

    [[nodiscard]] bool atEnd() const { return m_at >= m_text.size(); }

    // One record from the current position, through its line end.
    Row next()
    {
        // Call only while atEnd() is false. Each call then moves forward by at least one
        // character, which ends the loop in read. A row has at least one cell: an empty line gives
        // one empty cell, and "a," gives "a" and an empty one.
        Row row;
        QString field;
        const qsizetype n = m_text.size();
        while (true) {
            field.clear();
            // A quote opens a field only as its first character; in a field such as 5" pipe it is
            // plain text.
            if (m_at < n && m_text[m_at] == u'"') {
                // quoted has already moved past the line end here, so the row returns at once with
                // the cells read so far and the rest of the line as its last cell.
                if (!quoted(field)) {
                    row.problem = QStringLiteral("a quote is never closed");
                    row.cells << field;
                    return row;
                }
            }
            // Also runs after a closing quote, so "a"b gives the one cell ab. Separators and line
            // breaks inside the quotes were consumed by quoted and do not end the cell.
            while (m_at < n) {
                const QChar c = m_text[m_at];
                if (c == m_sep || c == u'\r' || c == u'\n')
                    break;
                field += c;
                ++m_at;
            }
            row.cells << field;
            if (m_at < n && m_text[m_at] == m_sep) {
                ++m_at;
                continue;
            }
            skipLineEnd();
            return row;
        }
    }

private:
    // A quoted field from its opening quote; the text after its closing quote up to the next
    // separator is kept as it stands, as spreadsheets do. False when the quote is never closed:
    // the field is then the rest of its line, and reading goes on at the next line. That scan to
    // the end happens at most once per file: it found only runs of an even number of quotes
    // after the opening one, and a quoted field that opens on such a run closes within it.
    bool quoted(QString& field)
    {
        const qsizetype n = m_text.size();
        const qsizetype open = m_at;
        qsizetype i = open + 1;
        while (i < n) {
            const QChar c = m_text[i];
            if (c == u'"') {
                // A doubled quote stands for one quote and does not close the field: "a""b" gives
                // a"b.
                if (i + 1 < n && m_text[i + 1] == u'"') {
                    field += u'"';
                    i += 2;
                    continue;
                }
                m_at = i + 1;
                return true;
            }
            field += c;
            ++i;
        }
        // Goes back to the opening quote and takes only its own line, so that one missing quote
        // costs one row and not the rest of the file. The text gathered so far is replaced;
        // doubled quotes in the line stay doubled.
        qsizetype end = open + 1;
        while (end < n && m_text[end] != u'\r' && m_text[end] != u'\n')
            ++end;
        field = m_text.mid(open + 1, end - open - 1);
        m_at = end;
        skipLineEnd();
        return false;
    }

    // Takes CRLF, a lone CR or a lone LF as one line end, and does nothing at the end of the text.
    void skipLineEnd()
    {
        const qsizetype n = m_text.size();
        if (m_at < n && m_text[m_at] == u'\r')
            ++m_at;
        if (m_at < n && m_text[m_at] == u'\n')
            ++m_at;
    }

    const QString& m_text;
    QChar m_sep;
    qsizetype m_at = 0;
};

bool isBlankRow(const Row& row)
{
    // A row with a reading problem is never blank, even with empty cells, or read would drop it
    // and the problem would not be reported.
    if (!row.problem.isEmpty())
        return false;
    for (const QString& cell : row.cells) {
        if (!cell.trimmed().isEmpty())
            return false;
    }
    return true;
}

// The header line, from the first line that holds something, through its first line end
// outside quotes.
QStringView headerLine(const QString& text)
{
    // The result is a view into `text` and serves only to guess the separator; the cells of the
    // header come from Parser. A doubled quote flips inQuotes twice and so changes nothing.
    qsizetype start = 0;
    while (start < text.size() && (text[start] == u'\r' || text[start] == u'\n'))
        ++start;
    bool inQuotes = false;
    qsizetype end = start;
    for (; end < text.size(); ++end) {
        const QChar c = text[end];
        if (c == u'"')
            inQuotes = !inQuotes;
        else if (!inQuotes && (c == u'\r' || c == u'\n'))
            break;
    }
    return QStringView(text).sliced(start, end - start);
}

// A table with a refusal carries no rows or headers, and check returns early on it.
Table refused(QString message)
{
    Table table;
    table.refusal = std::move(message);
    return table;
}

QString tooLarge()
{
    return QStringLiteral("The file is larger than 20 MB. Split it into smaller files and "
                          "import each.");
}

// ---- Columns -------------------------------------------------------------------------------

QString headerKey(QStringView header)
{
    // Blanks, underscores, hyphens and case do not count: "Rent_Start-Date" and "rent start date"
    // both become "rentstartdate".
    QString key;
    for (const QChar c : header) {
        if (c.isSpace() || c == u'_' || c == u'-')
            continue;
        key += c.toCaseFolded();
    }
    return key;
}

const QHash<QString, Field>& aliases()
{
    // Built once, on first use. The names pass through the same headerKey as the file's headers,
    // so "E-mail" here also covers "Email" and "EMAIL".
    static const QHash<QString, Field> table = [] {
        // "Rent due date" is the start date and plain "Due date" the renewal date: checkedLessee
        // writes RentStartDate under keys::rentDueDate. Two names that fold to the same key would
        // leave only the later one.
        const std::pair<Field, const char*> names[] = {
            {Field::PropertyName, "Property"},
            {Field::PropertyName, "Property name"},
            {Field::PropertyName, "Building"},
            {Field::PropertyName, "Estate"},
            {Field::PropertyType, "Type"},
            {Field::PropertyType, "Property type"},
            {Field::Address, "Address"},
            {Field::Address, "Property address"},
            {Field::Address, "Location"},
            {Field::RenewalPeriod, "Renewal period"},
            {Field::RenewalPeriod, "Period"},
            {Field::RenewalPeriod, "Frequency"},
            {Field::RenewalPeriod, "Rent period"},
            {Field::RenewalAmount, "Renewal amount"},
            {Field::RenewalAmount, "Rent"},
            {Field::RenewalAmount, "Rent amount"},
            {Field::RenewalAmount, "Amount"},
            {Field::RenewalAmount, "Price"},
            {Field::Currency, "Currency"},
            {Field::Name, "Lessee"},
            {Field::Name, "Name"},
            {Field::Name, "Tenant"},
            {Field::Name, "Tenant name"},
            {Field::Name, "Lessee name"},
            {Field::Name, "Full name"},
            {Field::Occupation, "Occupation"},
            {Field::Occupation, "Job"},
            {Field::Occupation, "Profession"},
            {Field::Phone, "Phone"},
            {Field::Phone, "Mobile"},
            {Field::Phone, "Phone number"},
            {Field::Phone, "Telephone"},
            {Field::Phone, "Tel"},
            {Field::Phone, "Cell"},
            {Field::Email, "E-mail"},
            {Field::Email, "Email address"},
            {Field::Email, "Mail"},
            {Field::Unit, "Unit"},
            {Field::Unit, "Flat"},
            {Field::Unit, "Apartment"},
            {Field::Unit, "Apt"},
            {Field::Unit, "Room"},
            {Field::Unit, "Unit info"},
            {Field::Unit, "Suite"},
            {Field::RentStartDate, "Rent start date"},
            {Field::RentStartDate, "Start date"},
            {Field::RentStartDate, "Lease start"},
            {Field::RentStartDate, "Move in"},
            {Field::RentStartDate, "Move-in date"},
            {Field::RentStartDate, "Rent due date"},
            {Field::RenewalDate, "Renewal date"},
            {Field::RenewalDate, "Lease end"},
            {Field::RenewalDate, "Due date"},
            {Field::RenewalDate, "Next due"},
            {Field::RenewalDate, "End date"},
            {Field::RenewalDate, "Expiry"},
            {Field::Note, "Note"},
            {Field::Note, "Notes"},
            {Field::Note, "Comment"},
            {Field::Note, "Comments"},
            {Field::Note, "Remarks"},
        };
        QHash<QString, Field> t;
        for (const auto& [field, name] : names)
            t.insert(headerKey(QString::fromUtf8(name)), field);
        return t;
    }();
    return table;
}

// isLesseeField is the complement of this list, so a new property field that is not added here
// would count as a lessee column.
bool isPropertyField(Field f)
{
    switch (f) {
    case Field::PropertyName:
    case Field::PropertyType:
    case Field::Address:
    case Field::RenewalPeriod:
    case Field::RenewalAmount:
    case Field::Currency:
        return true;
    default:
        return false;
    }
}

bool isLesseeField(Field f)
{
    return f != Field::Ignore && !isPropertyField(f);
}

// Columns that hold a user's words, which our export guards.
bool isTextField(Field f)
{
    // Must agree with how Checker reads a column: the fields that are false here go through raw,
    // the others through text, which takes the guard off. problemsFile relies on the same split.
    // Currency is text here although it stands beside the amount.
    switch (f) {
    case Field::Ignore:
    case Field::RenewalAmount:
    case Field::RentStartDate:
    case Field::RenewalDate:
        return false;
    default:
        return true;
    }
}

// The same fields that checkedLessee treats as required; missingFields asks for their columns
// before any row is checked.
constexpr std::array kLesseeRequired = {Field::Name, Field::Phone, Field::Unit,
                                        Field::RentStartDate, Field::RenewalDate};

// "renewal date", "e-mail": the label as the middle of a sentence.
QString inSentence(Field f)
{
    QString label = fieldLabel(f);
    // The label is empty for a value outside the enum, and an empty string has no first character
    // to change.
    if (!label.isEmpty())
        label[0] = label[0].toLower();
    return label;
}

// ---- Values --------------------------------------------------------------------------------

bool readNumber(QStringView text, int maxDigits, int& out)
{
    // Takes only the digits 0 to 9, so a sign, a blank or a digit of another script fails. The
    // limit on length keeps `out` from overflowing; callers pass 2 or 4. After a failure `out` may
    // hold a partial number: "1x" leaves 1.
    if (text.isEmpty() || text.size() > maxDigits)
        return false;
    out = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
        out = out * 10 + (c.unicode() - u'0');
    }
    return true;
}

// 1 to 12, or 0 for no month. Only the full name, its first three letters and "sept" are known, in
// any case; "janu" gives 0.
int monthByName(QStringView name)
{
    static const char* const kLong[] = {"january",   "february", "march",    "april",
                                        "may",       "june",     "july",     "august",
                                        "september", "october",  "november", "december"};
    const QString folded = name.toString().toCaseFolded();
    for (int m = 0; m < 12; ++m) {
        const QLatin1String full(kLong[m]);
        if (folded == full || folded == full.left(3))
            return m + 1;
    }
    return folded == QLatin1String("sept") ? 9 : 0;
}

// The parts as they stand in the file; which of the first two is the day is decided later for the
// file as a whole.
struct SlashDate
{
    int first = 0;
    int second = 0;
    int year = 0;
};

// Checks the shape only: "3/4/2025" passes, "3/4/25" does not because the year needs four digits.
// "31/31/2025" passes here and fails later in makeDate.
std::optional<SlashDate> slashParts(QStringView text)
{
    const auto parts = text.split(u'/');
    SlashDate d;
    if (parts.size() != 3 || !readNumber(parts[0], 2, d.first) ||
        !readNumber(parts[1], 2, d.second) || parts[2].size() != 4 ||
        !readNumber(parts[2], 4, d.year))
        return std::nullopt;
    return d;
}

// Days that do not exist, such as 30 February, give none instead of rolling over into March.
std::optional<QDate> makeDate(int year, int month, int day)
{
    const QDate d(year, month, day);
    return d.isValid() ? std::optional(d) : std::nullopt;
}

// The currency a sign or code names, read off one end of an amount.
QString takeCurrency(QString& text)
{
    // Returns the spelling in this list, so "ngn 1500" names "NGN" and leaves " 1500" for the
    // caller to trim. Only one token is taken: "$5 USD" loses "USD", and the "$" left over makes
    // readAmount refuse it.
    static const QString kTokens[] = {QStringLiteral("NGN"), QStringLiteral("USD"),
                                      QStringLiteral("₦"), QStringLiteral("$")};
    for (const QString& token : kTokens) {
        if (text.startsWith(token, Qt::CaseInsensitive)) {
            text.remove(0, token.size());
            return token;
        }
        if (text.endsWith(token, Qt::CaseInsensitive)) {
            text.chop(token.size());
            return token;
        }
    }
    return {};
}

// No-break and narrow no-break spaces appear between digit groups in text formatted for some
// locales.
bool isBlankSeparator(QChar c)
{
    return c == u' ' || c == QChar(0x00A0) || c == QChar(0x202F);
}

QString trimBlanks(const QString& text)
{
    qsizetype a = 0;
    qsizetype b = text.size();
    while (a < b && (text[a].isSpace() || isBlankSeparator(text[a])))
        ++a;
    while (b > a && (text[b - 1].isSpace() || isBlankSeparator(text[b - 1])))
        --b;
    return text.mid(a, b - a);
}

// ---- Text rules ----------------------------------------------------------------------------

qsizetype codePoints(const QString& text)
{
    // Characters outside the basic plane take two QChars; counting all but the low surrogate
    // counts each of them once, so an emoji uses up one character of a limit and not two.
    qsizetype n = 0;
    for (const QChar c : text)
        n += c.isLowSurrogate() ? 0 : 1;
    return n;
}

// `multiline` lets tabs and line breaks through; checkedTerms passes it for the address and
// checkedLessee for the note, while the other fields must be single lines.
bool hasForbiddenControl(const QString& text, bool multiline)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == 0x7F || (u < 0x20 && !(multiline && (u == u'\t' || u == u'\n' || u == u'\r'))))
            return true;
    }
    return false;
}

// As the server's sign-up reads an e-mail address: one '@' with something on each side, no
// blanks.
bool looksLikeEmail(const QString& text)
{
    // "a@b" is enough, no dot is asked for. An empty text fails, so checkedLessee tests for empty
    // first, as the e-mail is optional.
    const qsizetype at = text.indexOf(u'@');
    return at > 0 && at + 1 < text.size() && text.indexOf(u'@', at + 1) < 0 &&
           std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); });
}

QString quotedValue(const QString& text)
{
    // For messages only. A long value is cut after 40 QChars, and line breaks become blanks so
    // that the message stays on one line.
    constexpr qsizetype kShown = 40;
    QString shown = text.size() > kShown ? text.left(kShown) + QStringLiteral("…") : text;
    shown.replace(u'\r', u' ').replace(u'\n', u' ');
    return u'\'' + shown + u'\'';
}

// ---- Duplicates ----------------------------------------------------------------------------

// Trimmed, inner runs of blanks as one, case folded; empty stays empty.
QString foldText(const QString& text)
{
    return text.simplified().toCaseFolded();
}

// "+234 801-555" and "+234801555" give the same key. A leading plus counts, so a number in
// national form does not match its international form. Text without digits gives an empty key,
// which never matches anything.
QString phoneKey(const QString& phone)
{
    const QString trimmed = phone.trimmed();
    QString key;
    if (trimmed.startsWith(u'+'))
        key += u'+';
    for (const QChar c : trimmed) {
        if (c >= u'0' && c <= u'9')
            key += c;
    }
    return key == QLatin1String("+") ? QString() : key;
}

QString propertyKey(const QString& name)
{
    // Unlike foldText this leaves inner blanks alone: "Harbour View" with one blank and with two
    // are different properties.
    return name.trimmed().toCaseFolded();
}

// The lessees of one property, existing and from earlier rows of the file.
class DuplicateIndex
{
public:
    // Two lessees count as the same when the name matches together with either the phone or the
    // unit; each pair is stored as a key of its own.
    void addExisting(const QString& name, const QString& phone, const QString& unit)
    {
        for (const QString& key : keys(name, phone, unit))
            m_existing.insert(key);
    }

    [[nodiscard]] bool isExisting(const QString& name, const QString& phone,
                                  const QString& unit) const
    {
        const auto k = keys(name, phone, unit);
        return std::any_of(k.cbegin(), k.cend(),
                           [this](const QString& key) { return m_existing.contains(key); });
    }

    // The earlier row this one repeats, or 0; a row that repeats none is remembered.
    int repeats(const QString& name, const QString& phone, const QString& unit, int row)
    {
        // A repeat is not stored, not even its new key. If row 2 is Ada with phone 1 in unit A,
        // row 3 with phone 1 in unit B repeats row 2, and row 4 with phone 9 in unit B then
        // passes, since B was never recorded.
        const auto k = keys(name, phone, unit);
        for (const QString& key : k) {
            if (const auto it = m_rows.constFind(key); it != m_rows.cend())
                return *it;
        }
        for (const QString& key : k)
            m_rows.insert(key, row);
        return 0;
    }

private:
    // At most two keys. The letters p and u keep a phone 12 apart from a unit 12 under the same
    // name. Without a name there are no keys, so such a record matches nothing.
    static QList<QString> keys(const QString& name, const QString& phone, const QString& unit)
    {
        const QString n = foldText(name);
        QList<QString> out;
        if (n.isEmpty())
            return out;
        if (const QString p = phoneKey(phone); !p.isEmpty())
            out << (n + u'\x1f' + u'p' + p);
        if (const QString u = foldText(unit); !u.isEmpty())
            out << (n + u'\x1f' + u'u' + u);
        return out;
    }

    QSet<QString> m_existing;
    QHash<QString, int> m_rows;
};

// ---- The check -----------------------------------------------------------------------------

struct Terms
{
    QString type;
    QString name;
    QString period;
    QString amount; // decimal text, two decimals
    QString address;
    // The row that gave these terms, named in the message when a later row differs.
    int row = 0;

    // The name is left out because the rows were already matched by propertyKey, which ignores
    // case. Amounts can be compared as text since readAmount brings "1,500" and "1500.0" both to
    // "1500.00". The address must match exactly, case included.
    [[nodiscard]] bool sameAs(const Terms& o) const
    {
        return type == o.type && period == o.period && amount == o.amount && address == o.address;
    }
};

struct PropertyBuild
{
    // The record that goes into the result; run moves it out at the end.
    ReadyProperty ready;
    std::optional<Terms> terms; // of a new property, once a row gave valid ones
    DuplicateIndex duplicates;
};

// Checks one table, and run may be called once: it moves the built properties out. The table,
// options and result are held by reference and must outlive it. Most checks report through
// problem, which sets m_rowHasProblem; checkRow clears that flag for each row, and later steps
// read it to decide whether the row may add anything.
class Checker
{
public:
    Checker(const Table& table, const Options& options, CheckResult& result)
        : m_table(table)
        , m_options(options)
        , m_result(result)
    {
        // -1 marks a field without a column. If a field were mapped twice, the later column would
        // win; mapHeaders and assign keep each field to one column.
        m_columns.fill(-1);
        for (qsizetype c = 0; c < options.mapping.size(); ++c) {
            if (options.mapping[c] != Field::Ignore)
                m_columns[std::size_t(options.mapping[c])] = int(c);
        }
    }

    void run()
    {
        // First, because checkedDate needs the order settled by the dates of the whole file, not
        // just by the rows before it.
        decideDayOrder();
        if (m_options.kind == FileKind::Lessees) {
            for (const Lessee& l : m_options.existingLessees)
                m_lessees.addExisting(l.name, l.phone, l.unitInfo);
        } else {
            // Stores pointers into the options' list, so that list must not change while the check
            // runs. Of two existing properties with the same key the later one is kept.
            for (const auto& entry : m_options.existingPortfolio)
                m_existing.insert(propertyKey(entry.property.propertyName), &entry);
        }
        for (const Row& row : m_table.rows)
            checkRow(row);
        // QHash has no order of its own, so the list of keys restores the order in which the
        // properties first appeared.
        for (const QString& key : m_propertyOrder)
            m_result.properties << std::move(m_properties[key].ready);
        // Stable, so several reasons for one row keep the order in which the checks found them.
        std::stable_sort(m_result.problems.begin(), m_result.problems.end(),
                         [](const Problem& a, const Problem& b) { return a.row < b.row; });
    }

private:
    [[nodiscard]] bool mapped(Field f) const { return m_columns[std::size_t(f)] >= 0; }

    [[nodiscard]] QString raw(const Row& row, Field f) const
    {
        // An unmapped field and a row too short to reach the column both read as empty, and so
        // count as a value left out.
        const int c = m_columns[std::size_t(f)];
        return c >= 0 && c < row.cells.size() ? row.cells[c] : QString();
    }

    // A text field as the user meant it: the export's guard taken off, trimmed as the lessee
    // form trims.
    [[nodiscard]] QString text(const Row& row, Field f) const
    {
        return csv::unguardFormula(raw(row, f)).trimmed();
    }

    // Keeps all reasons for a row, since checking goes on after most of them and the user can mend
    // them together.
    void problem(int row, QString reason)
    {
        m_result.problems << Problem{row, std::move(reason)};
        m_rowHasProblem = true;
    }

    void decideDayOrder()
    {
        // 25/12/2025 proves day first, 12/25/2025 month first, and 03/04/2025 proves nothing. Each
        // date is tested alone, and one proof settles the order for the whole file.
        bool dayFirst = false;
        bool monthFirst = false;
        bool ambiguous = false;
        for (const Row& row : m_table.rows) {
            if (!row.problem.isEmpty())
                continue;
            // The raw cell is used, as in checkedDate, so both see the same text.
            for (const Field f : {Field::RentStartDate, Field::RenewalDate}) {
                const auto d = slashParts(raw(row, f).trimmed());
                if (!d)
                    continue;
                dayFirst = dayFirst || (d->first > 12 && d->second <= 12);
                monthFirst = monthFirst || (d->second > 12 && d->first <= 12);
                ambiguous = ambiguous || (d->first <= 12 && d->second <= 12);
            }
        }
        // With proofs for both orders m_order stays Unknown, and checkedDate then refuses every
        // date with slashes.
        m_mixedOrder = dayFirst && monthFirst;
        // What the file proves outranks the order given in the options; that choice counts only
        // when each usable slash date can be read both ways.
        if (dayFirst != monthFirst)
            m_order = dayFirst ? DayOrder::DayFirst : DayOrder::MonthFirst;
        else if (!m_mixedOrder && ambiguous)
            m_order = m_options.dayOrder;
        m_result.dayOrder = m_order;
        // Asks the user only when no proof and no choice exist; canImport stays false until then.
        m_result.needsDayOrder = !m_mixedOrder && ambiguous && m_order == DayOrder::Unknown;
    }

    QString checkedText(const Row& row, Field f, std::size_t maxChars, bool required,
                        bool multiline = false)
    {
        // The value is returned even when it has a problem, and one call reports at most one.
        // Callers must look at m_rowHasProblem, not at the text, to learn whether it passed.
        const QString value = text(row, f);
        if (value.isEmpty()) {
            if (required)
                problem(row.number, inSentence(f) + QStringLiteral(" is required"));
        } else if (std::size_t(codePoints(value)) > maxChars) {
            problem(row.number, QStringLiteral("%1 is too long (at most %2 characters)")
                                    .arg(inSentence(f))
                                    .arg(maxChars));
        } else if (hasForbiddenControl(value, multiline)) {
            problem(row.number, QStringLiteral("%1 holds a control character").arg(inSentence(f)));
        }
        return value;
    }

    // "yyyy-MM-dd", or empty while the day order is not known.
    QString checkedDate(const Row& row, Field f)
    {
        const QString value = raw(row, f).trimmed();
        if (value.isEmpty()) {
            problem(row.number, inSentence(f) + QStringLiteral(" is required"));
            return {};
        }
        const bool slash = slashParts(value).has_value();
        // Needed because readDate takes an unknown order as day first: without it 03/04/2025 in a
        // mixed file would pass as 3 April.
        if (slash && m_mixedOrder) {
            problem(row.number, QStringLiteral("%1 %2 cannot be read: the file has both day-first "
                                               "and month-first dates")
                                    .arg(inSentence(f), quotedValue(value)));
            return {};
        }
        const DateReading reading = readDate(value, m_order);
        if (!reading.date) {
            problem(row.number,
                    QStringLiteral("%1 %2 is not a date").arg(inSentence(f), quotedValue(value)));
            return {};
        }
        const int year = reading.date->year();
        if (year < recordlimits::kMinYear || year > recordlimits::kMaxYear) {
            problem(row.number, QStringLiteral("%1 %2 is outside the years %3 to %4")
                                    .arg(inSentence(f), quotedValue(value))
                                    .arg(recordlimits::kMinYear)
                                    .arg(recordlimits::kMaxYear));
            return {};
        }
        // Not a problem of the row: the file only lacks an answer about the order. needsDayOrder
        // is set in this case, which keeps the empty date from being imported.
        if (reading.ambiguous && m_order == DayOrder::Unknown)
            return {};
        return reading.date->toString(Qt::ISODate);
    }

    bool currencyMatches(const QString& named) const
    {
        // An amount without a currency, or an account without one, passes. A sign is compared with
        // the account's symbol, a code with its code in any case.
        const QString& account = m_options.currencyCode;
        if (named.isEmpty() || account.isEmpty())
            return true;
        if (named == QStringLiteral("₦") || named == QStringLiteral("$"))
            return money::currencySymbol(account) == named;
        return named.compare(account, Qt::CaseInsensitive) == 0;
    }

    // A new property's terms from one row; std::nullopt (and problems) when they do not hold.
    std::optional<Terms> checkedTerms(const Row& row, const QString& name)
    {
        // The flag is set aside and cleared so that `ok` below reflects this function's own
        // findings; the earlier state is joined back in before the return.
        const bool before = m_rowHasProblem;
        m_rowHasProblem = false;
        Terms t;
        t.name = name;
        t.row = row.number;
        // Matches in any case but stores the list's own spelling, so rows that differ only in case
        // give equal terms.
        const auto choose = [&](Field f, const QStringList& choices, QString& out) {
            const QString value = text(row, f);
            for (const QString& c : choices) {
                if (value.compare(c, Qt::CaseInsensitive) == 0) {
                    out = c;
                    return;
                }
            }
            if (value.isEmpty()) {
                problem(row.number, inSentence(f) + QStringLiteral(" is required"));
                return;
            }
            QStringList shown = choices;
            // The last choice is split off for the "or": A, B and C read "is not A, B or C". The
            // list must therefore not be empty.
            const QString last = shown.takeLast();
            problem(row.number, QStringLiteral("%1 %2 is not %3 or %4")
                                    .arg(inSentence(f), quotedValue(value),
                                         shown.join(QStringLiteral(", ")), last));
        };
        choose(Field::PropertyType, vocabulary::propertyTypes(), t.type);
        choose(Field::RenewalPeriod, vocabulary::renewalPeriods(), t.period);
        const QString amount = raw(row, Field::RenewalAmount).trimmed();
        // The branches run from unreadable to out of range, so an amount gets one reason at most.
        // A decimal that cannot be parsed counts as 0 and ends in "must be more than 0".
        if (amount.isEmpty()) {
            problem(row.number, inSentence(Field::RenewalAmount) + QStringLiteral(" is required"));
        } else if (const auto a = readAmount(amount); !a) {
            problem(row.number, QStringLiteral("%1 %2 is not an amount")
                                    .arg(inSentence(Field::RenewalAmount), quotedValue(amount)));
        } else if (!currencyMatches(a->currency)) {
            problem(row.number, QStringLiteral("%1 %2 is not in the account's currency (%3)")
                                    .arg(inSentence(Field::RenewalAmount), quotedValue(amount),
                                         m_options.currencyCode));
        } else if (decimaltext::parsePlainDecimal(a->decimal).value_or(0) >
                   recordlimits::kMaxAmount) {
            problem(row.number, QStringLiteral("%1 %2 is too large")
                                    .arg(inSentence(Field::RenewalAmount), quotedValue(amount)));
        } else if (decimaltext::parsePlainDecimal(a->decimal).value_or(0) <= 0) {
            problem(row.number, QStringLiteral("%1 %2 must be more than 0")
                                    .arg(inSentence(Field::RenewalAmount), quotedValue(amount)));
        } else {
            t.amount = a->decimal;
        }
        // The column is checked as well as the amount's own sign. It is only compared and never
        // stored, and an empty cell passes.
        const QString currency = text(row, Field::Currency);
        if (!currencyMatches(currency.toUpper()))
            problem(row.number, QStringLiteral("currency %1 is not the account's (%2)")
                                    .arg(quotedValue(currency), m_options.currencyCode));
        t.address = checkedText(row, Field::Address, recordlimits::kAddress, false, true);
        const bool ok = !m_rowHasProblem;
        m_rowHasProblem = before || m_rowHasProblem;
        return ok ? std::optional(t) : std::nullopt;
    }

    // The lessee of one row, or std::nullopt when the row names no lessee at all.
    std::optional<ReadyLessee> checkedLessee(const Row& row)
    {
        // Tells a row that only describes a property from one whose lessee is incomplete. With all
        // lessee columns blank there is no lessee and no problem; a single filled one, even just a
        // note, makes the name, phone, unit and both dates required.
        bool any = false;
        for (qsizetype c = 0; c < m_options.mapping.size() && !any; ++c)
            any = isLesseeField(m_options.mapping[c]) && c < row.cells.size() &&
                  !row.cells[c].trimmed().isEmpty();
        if (!any)
            return std::nullopt;
        using namespace recordlimits;
        // Filled in even when a check fails, so that every problem of the row is found; admit
        // later keeps such a record out of the result.
        ReadyLessee l;
        l.row = row.number;
        Json& j = l.fields;
        const auto put = [&j](const char* key, const QString& value) {
            j[key] = value.toStdString();
        };
        put(keys::name, checkedText(row, Field::Name, kLesseeName, true));
        put(keys::occupation, checkedText(row, Field::Occupation, kOccupation, false));
        put(keys::phone, checkedText(row, Field::Phone, kPhone, true));
        const QString email = checkedText(row, Field::Email, kEmail, false);
        if (!email.isEmpty() && !looksLikeEmail(email))
            problem(row.number,
                    QStringLiteral("e-mail %1 is not an e-mail address").arg(quotedValue(email)));
        put(keys::email, email);
        put(keys::unitInfo, checkedText(row, Field::Unit, kUnitInfo, true));
        put(keys::note, checkedText(row, Field::Note, kNote, false, true));
        put(keys::rentDueDate, checkedDate(row, Field::RentStartDate));
        put(keys::renewalDate, checkedDate(row, Field::RenewalDate));
        j[keys::row] = row.number;
        return l;
    }

    // Whether the lessee joins its property: problems and in-file repeats stay out.
    bool admit(ReadyLessee& l, DuplicateIndex& index)
    {
        if (m_rowHasProblem)
            return false;
        // Reads back what checkedLessee stored under these keys, so the comparison uses the
        // cleaned values. The keys must exist as strings.
        const auto str = [&l](const char* key) {
            return QString::fromStdString(l.fields[key].get<std::string>());
        };
        const QString name = str(keys::name);
        const QString phone = str(keys::phone);
        const QString unit = str(keys::unitInfo);
        // A repeat within the file is a problem and drops the row. A match with a lessee already
        // on record, tested below, only marks the row, which still counts as ready and is exported
        // with the rest.
        if (const int earlier = index.repeats(name, phone, unit, l.row)) {
            problem(l.row, QStringLiteral("repeats row %1").arg(earlier));
            return false;
        }
        l.duplicate = index.isExisting(name, phone, unit);
        return true;
    }

    void checkExtraCells(const Row& row)
    {
        // Only filled cells past the header count, so rows that end in spare separators pass. One
        // report per row is enough: with 3 headers and 5 cells it reads "has 5 cells, the header
        // 3".
        for (qsizetype c = m_table.headers.size(); c < row.cells.size(); ++c) {
            if (!row.cells[c].trimmed().isEmpty()) {
                problem(row.number, QStringLiteral("has %1 cells, the header %2")
                                        .arg(row.cells.size())
                                        .arg(m_table.headers.size()));
                return;
            }
        }
    }

    void checkRow(const Row& row)
    {
        m_rowHasProblem = false;
        // A row with an unclosed quote gets no further checks: its cells are cut at the wrong
        // places, and more messages would only mislead.
        if (!row.problem.isEmpty()) {
            problem(row.number, row.problem);
            return;
        }
        checkExtraCells(row);
        if (m_options.kind == FileKind::Lessees) {
            auto l = checkedLessee(row);
            if (l && admit(*l, m_lessees))
                m_result.lessees << std::move(*l);
            return;
        }
        checkPortfolioRow(row);
    }

    void checkPortfolioRow(const Row& row)
    {
        const QString name =
            checkedText(row, Field::PropertyName, recordlimits::kPropertyName, true);
        const QString key = propertyKey(name);
        const auto existing = m_existing.constFind(key);
        const bool isExisting = !key.isEmpty() && existing != m_existing.cend();
        std::optional<Terms> terms;
        // Terms are read for a property not yet on record, and every row of it has to carry them,
        // not just the first. For an existing property the file's type, period, amount and address
        // are ignored.
        if (!key.isEmpty() && !isExisting && !m_rowHasProblem)
            terms = checkedTerms(row, name);
        // Checked even when the terms failed, so that the lessee's problems show up in the same
        // pass.
        auto lessee = checkedLessee(row);
        // A row with a problem leaves no trace: if the first row of a new property is bad, a later
        // good row creates it.
        if (m_rowHasProblem || key.isEmpty())
            return;

        // Asked before operator[], which inserts the key. The reference stays good only until the
        // next insertion into m_properties, and none follows in this function.
        const bool known = m_properties.contains(key);
        PropertyBuild& build = m_properties[key];
        if (!known) {
            build.ready.row = row.number;
            build.ready.existing = isExisting;
            if (isExisting) {
                // An existing property goes out with the terms on record, not with those in the
                // file. Its lessees are loaded once, at its first good row.
                const Property& p = (*existing)->property;
                build.ready.fields = propertyFields(p.propertyType, p.propertyName, p.renewalPeriod,
                                                    p.renewalAmount, p.address);
                for (const Lessee& l : (*existing)->lessees)
                    build.duplicates.addExisting(l.name, l.phone, l.unitInfo);
            }
            m_propertyOrder << key;
        }
        if (terms) {
            // The first good row sets the terms, and later ones must agree. The problem raised
            // here also sets m_rowHasProblem, so admit below turns the row's lessee away.
            if (build.terms && !build.terms->sameAs(*terms)) {
                problem(row.number, QStringLiteral("property %1 has other terms in row %2")
                                        .arg(quotedValue(name))
                                        .arg(build.terms->row));
            } else if (!build.terms) {
                build.terms = terms;
                build.ready.fields = propertyFields(
                    terms->type, terms->name, terms->period,
                    decimaltext::parsePlainDecimal(terms->amount).value_or(0), terms->address);
            }
        }
        if (lessee && admit(*lessee, build.duplicates))
            build.ready.lessees << std::move(*lessee);
    }

    // Used for new and existing properties alike, so both carry the same keys. The amount goes in
    // as a JSON number, the other values as UTF-8 text.
    static Json propertyFields(const QString& type, const QString& name, const QString& period,
                               double amount, const QString& address)
    {
        Json j = Json::object();
        j[keys::propertyType] = type.toStdString();
        j[keys::propertyName] = name.toStdString();
        j[keys::renewalPeriod] = period.toStdString();
        j[keys::renewalAmount] = amount;
        j[keys::address] = address.toStdString();
        return j;
    }

    const Table& m_table;
    const Options& m_options;
    CheckResult& m_result;
    // One slot per Field, indexed by the enum's value; a new field needs a larger array, or the
    // index runs past the end.
    std::array<int, 15> m_columns{};
    DayOrder m_order = DayOrder::Unknown;
    bool m_mixedOrder = false;
    bool m_rowHasProblem = false;
    // Used for a file of lessees only. In a portfolio each property has its own index, so the same
    // person may appear in two properties.
    DuplicateIndex m_lessees;
    QHash<QString, const PortfolioLoader::Entry*> m_existing;
    QHash<QString, PropertyBuild> m_properties;
    QStringList m_propertyOrder; // first appearance in the file
};

} // namespace

// ---- Reading -------------------------------------------------------------------------------

QChar detectSeparator(QStringView headerLine)
{
    // Counts outside quotes only. "Name;Phone, mobile;Unit" has two semicolons and one comma and
    // so gives the semicolon. On a tie the comma comes first, then the semicolon; a header with a
    // single column gives the comma.
    int comma = 0;
    int semicolon = 0;
    int tab = 0;
    bool inQuotes = false;
    for (const QChar c : headerLine) {
        if (c == u'"')
            inQuotes = !inQuotes;
        else if (inQuotes)
            continue;
        else if (c == u',')
            ++comma;
        else if (c == u';')
            ++semicolon;
        else if (c == u'\t')
            ++tab;
    }
    if (comma >= semicolon && comma >= tab)
        return u',';
    return semicolon >= tab ? u';' : u'\t';
}

Table read(const QByteArray& bytes, std::optional<QChar> separator)
{
    if (bytes.size() > kMaxFileBytes)
        return refused(tooLarge());
    Table table;
    const QString text = decode(bytes, table.windows1252);
    // A separator passed in by the caller outranks the guess.
    table.separator = separator.value_or(detectSeparator(headerLine(text)));
    Parser parser(text, table.separator);
    int number = 0;
    bool haveHeader = false;
    while (!parser.atEnd()) {
        Row row = parser.next();
        // Counts records, not lines: the header and blank rows count too, and a quoted field with
        // line breaks stays within one. With a header in row 1 and a blank row 2, the first lessee
        // is row 3.
        row.number = ++number;
        if (isBlankRow(row))
            continue;
        if (!haveHeader) {
            table.headers = row.cells;
            haveHeader = true;
            continue;
        }
        // Tested before adding, so a file with exactly the limit passes and the next filled row
        // refuses the whole file, not just the surplus. Blank rows do not count.
        if (table.rows.size() == kMaxDataRows)
            return refused(QStringLiteral("The file has more than 50,000 rows. Split it into "
                                          "smaller files and import each."));
        table.rows << std::move(row);
    }
    if (!haveHeader)
        return refused(QStringLiteral("The file is empty."));
    return table;
}

Table readFile(const QString& path, std::optional<QChar> separator)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refused(QStringLiteral("The file could not be opened: %1").arg(file.errorString()));
    // Turns a large file away before any of it is read into memory.
    if (file.size() > kMaxFileBytes)
        return refused(tooLarge());
    // Read one byte past the limit: a file that grew after the size check is still refused.
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    // On an error read() may still return the part it got, which would pass for a shorter file.
    if (file.error() != QFileDevice::NoError)
        return refused(QStringLiteral("The file could not be read: %1").arg(file.errorString()));
    return read(bytes, separator);
}

QString windows1252Notice()
{
    return QStringLiteral("Read as Windows-1252: the file is not UTF-8");
}

QString unguardFormula(const QString& cell)
{
    return csv::unguardFormula(cell);
}

// ---- Columns -------------------------------------------------------------------------------

QString fieldLabel(Field field)
{
    // Apart from "Ignore", each label is also among the aliases, so a file headed with these
    // labels is mapped without help. Messages use them too, through inSentence.
    switch (field) {
    case Field::Ignore:
        return QStringLiteral("Ignore");
    case Field::PropertyName:
        return QStringLiteral("Property name");
    case Field::PropertyType:
        return QStringLiteral("Property type");
    case Field::Address:
        return QStringLiteral("Address");
    case Field::RenewalPeriod:
        return QStringLiteral("Renewal period");
    case Field::RenewalAmount:
        return QStringLiteral("Renewal amount");
    case Field::Currency:
        return QStringLiteral("Currency");
    case Field::Name:
        return QStringLiteral("Name");
    case Field::Occupation:
        return QStringLiteral("Occupation");
    case Field::Phone:
        return QStringLiteral("Phone");
    case Field::Email:
        return QStringLiteral("E-mail");
    case Field::Unit:
        return QStringLiteral("Unit");
    case Field::RentStartDate:
        return QStringLiteral("Rent start date");
    case Field::RenewalDate:
        return QStringLiteral("Renewal date");
    case Field::Note:
        return QStringLiteral("Note");
    }
    return {};
}

QList<Field> fieldChoices(FileKind kind)
{
    // Ignore comes first and is offered for both kinds; the property fields only for a portfolio.
    QList<Field> out{Field::Ignore};
    if (kind == FileKind::Portfolio)
        out << Field::PropertyName << Field::PropertyType << Field::Address << Field::RenewalPeriod
            << Field::RenewalAmount << Field::Currency;
    out << Field::Name << Field::Occupation << Field::Phone << Field::Email << Field::Unit
        << Field::RentStartDate << Field::RenewalDate << Field::Note;
    return out;
}

QList<Field> mapHeaders(const QStringList& headers, FileKind kind)
{
    // One entry per header, in the same order, so a position in the mapping is a column number.
    // The first header of a field wins: with "Rent" and "Amount" side by side, "Amount" becomes
    // Ignore. In a file of lessees the property columns are ignored.
    QList<Field> mapping;
    QSet<Field> taken;
    for (const QString& header : headers) {
        Field f = aliases().value(headerKey(header), Field::Ignore);
        if ((kind == FileKind::Lessees && isPropertyField(f)) || taken.contains(f))
            f = Field::Ignore;
        if (f != Field::Ignore)
            taken.insert(f);
        mapping << f;
    }
    return mapping;
}

QList<Field> assign(QList<Field> mapping, int column, Field field)
{
    if (column < 0 || column >= mapping.size())
        return mapping;
    // The field moves: if column 1 held Phone and column 3 gets it, column 1 becomes Ignore. This
    // keeps each field to one column. Ignore itself may stand in many columns.
    if (field != Field::Ignore) {
        for (Field& f : mapping) {
            if (f == field)
                f = Field::Ignore;
        }
    }
    mapping[column] = field;
    return mapping;
}

QList<Field> missingFields(const QList<Field>& mapping, FileKind kind)
{
    QList<Field> missing;
    const auto has = [&mapping](Field f) { return mapping.contains(f); };
    if (kind == FileKind::Portfolio) {
        // Type, period and amount are not asked for here, since rows of existing properties need
        // none. For a new property checkedTerms reports them row by row.
        if (!has(Field::PropertyName))
            missing << Field::PropertyName;
        // A file of properties alone needs no lessee columns.
        if (std::none_of(mapping.cbegin(), mapping.cend(), isLesseeField))
            return missing;
    }
    // A single mapped lessee column in a portfolio makes all of these necessary.
    for (const Field f : kLesseeRequired) {
        if (!has(f))
            missing << f;
    }
    return missing;
}

// ---- Checking ------------------------------------------------------------------------------

QString Problem::text() const
{
    return QStringLiteral("row %1: %2").arg(row).arg(reason);
}

int CheckResult::readyCount() const
{
    // Adds both places where lessees can be; check fills only one of them, depending on the kind
    // of file. Duplicates are included.
    qsizetype n = lessees.size();
    for (const ReadyProperty& p : properties)
        n += p.lessees.size();
    return int(n);
}

int CheckResult::problemRowCount() const
{
    // One row may have several problems and counts once.
    QSet<int> rows;
    for (const Problem& p : problems)
        rows.insert(p.row);
    return int(rows.size());
}

int CheckResult::duplicateCount() const
{
    const auto count = [](const QList<ReadyLessee>& list) {
        return int(std::count_if(list.cbegin(), list.cend(),
                                 [](const ReadyLessee& l) { return l.duplicate; }));
    };
    int n = count(lessees);
    for (const ReadyProperty& p : properties)
        n += count(p.lessees);
    return n;
}

int CheckResult::newPropertyCount() const
{
    return int(std::count_if(properties.cbegin(), properties.cend(),
                             [](const ReadyProperty& p) { return !p.existing; }));
}

QString CheckResult::summary() const
{
    const auto n = [](int count) { return money::groupThousands(QString::number(count)); };
    const int ready = readyCount();
    const int duplicates = duplicateCount();
    // The duplicates are also part of the ready count, so the numbers do not add up to the rows: 3
    // ready lessees of whom 1 is on record give "3 lessees ready, 0 with problems, 1 duplicate".
    return QStringLiteral("%1 %2 ready, %3 with problems, %4 %5")
        .arg(n(ready), ready == 1 ? QStringLiteral("lessee") : QStringLiteral("lessees"),
             n(problemRowCount()), n(duplicates),
             duplicates == 1 ? QStringLiteral("duplicate") : QStringLiteral("duplicates"));
}

bool CheckResult::canImport() const
{
    // Problem rows do not stand in the way; they are left out of the arrays. A new property is
    // worth importing without lessees, an existing one is not. A refused table has nothing ready
    // and so gives false.
    return missing.isEmpty() && !needsDayOrder && (readyCount() > 0 || newPropertyCount() > 0);
}

Json CheckResult::lesseesArray() const
{
    Json out = Json::array();
    for (const ReadyLessee& l : lessees)
        out.push_back(l.fields);
    return out;
}

Json CheckResult::propertiesArray() const
{
    Json out = Json::array();
    // A new property without lessees stays in, with an empty list, since the property itself is
    // what the import adds.
    for (const ReadyProperty& p : properties) {
        if (p.existing && p.lessees.isEmpty())
            continue; // nothing to add to it
        Json j = p.fields;
        Json list = Json::array();
        for (const ReadyLessee& l : p.lessees)
            list.push_back(l.fields);
        j[keys::lessees] = std::move(list);
        out.push_back(std::move(j));
    }
    return out;
}

CheckResult check(const Table& table, const Options& options)
{
    CheckResult result;
    result.missing = missingFields(options.mapping, options.kind);
    // Without a required column each row would repeat the same "is required" message, so no row is
    // checked until the mapping is complete. The result then carries the missing fields and no
    // records.
    if (!result.missing.isEmpty() || !table.refusal.isEmpty())
        return result;
    Checker(table, options, result).run();
    return result;
}

QByteArray problemsFile(const Table& table, const CheckResult& result, const QList<Field>& mapping)
{
    // Grouped by row number, so `result` must come from this same table. Rows without a problem
    // are left out of the file.
    QHash<int, QStringList> reasons;
    for (const Problem& p : result.problems)
        reasons[p.row] << p.reason;
    QList<csv::Row> rows;
    csv::Row header;
    for (const QString& h : table.headers)
        header << csv::Cell{h, true};
    header << csv::Cell{QStringLiteral("Problem"), false};
    rows << header;
    for (const Row& row : table.rows) {
        const auto it = reasons.constFind(row.number);
        if (it == reasons.cend())
            continue;
        csv::Row out;
        // Wide enough for the longer of the two, so the extra cells that caused a problem are
        // kept; the reason then comes after them.
        const qsizetype width = std::max(table.headers.size(), row.cells.size());
        for (qsizetype c = 0; c < width; ++c) {
            QString cell = c < row.cells.size() ? row.cells[c] : QString();
            // Written guarded like every cell of ours: a text field as the file meant it, so
            // the file reads back to the same values; any other cell as it stood.
            if (c < mapping.size() && isTextField(mapping[c]))
                cell = csv::unguardFormula(cell);
            out << csv::Cell{cell, true};
        }
        // Under its header, even where a short row left cells out.
        while (out.size() < header.size() - 1)
            out << csv::Cell{QString(), false};
        // Marked as user text because the reasons quote values from the file.
        out << csv::Cell{it->join(QStringLiteral("; ")), true};
        rows << out;
    }
    return csv::document(rows);
}

// ---- Values --------------------------------------------------------------------------------

DateReading readDate(QStringView text, DayOrder order)
{
    DateReading r;
    text = text.trimmed();
    int year = 0;
    int month = 0;
    int day = 0;
    // Each form that matches in shape returns at once, with or without a date, so "2025-13-01" is
    // not tried as anything else. The year must come first here: "01-02-2025" matches no form and
    // gives no date.
    if (const auto parts = text.split(u'-');
        parts.size() == 3 && parts[0].size() == 4 && readNumber(parts[0], 4, year) &&
        readNumber(parts[1], 2, month) && readNumber(parts[2], 2, day)) {
        r.date = makeDate(year, month, day);
        return r;
    }
    if (const auto d = slashParts(text)) {
        // Set whatever the order is; the caller decides whether it matters. An unknown order is
        // read as day first: 03/04/2025 is 3 April then, and 4 March with MonthFirst.
        r.ambiguous = d->first <= 12 && d->second <= 12;
        const bool monthFirst = order == DayOrder::MonthFirst;
        r.date =
            makeDate(d->year, monthFirst ? d->first : d->second, monthFirst ? d->second : d->first);
        return r;
    }
    // Dots always mean day first, so 03.04.2025 is 3 April and never counts as ambiguous.
    if (const auto parts = text.split(u'.');
        parts.size() == 3 && readNumber(parts[0], 2, day) && readNumber(parts[1], 2, month) &&
        parts[2].size() == 4 && readNumber(parts[2], 4, year)) {
        r.date = makeDate(year, month, day);
        return r;
    }
    // Takes "3 March 2025" and "3 Mar. 2025", with any number of blanks between. The day must come
    // first; "March 3 2025" gives no date.
    const auto words = text.split(u' ', Qt::SkipEmptyParts);
    if (words.size() == 3 && readNumber(words[0], 2, day) && words[2].size() == 4 &&
        readNumber(words[2], 4, year)) {
        QStringView name = words[1];
        if (name.endsWith(u'.'))
            name.chop(1);
        if (const int m = monthByName(name))
            r.date = makeDate(year, m, day);
    }
    return r;
}

std::optional<AmountReading> readAmount(QStringView input)
{
    AmountReading out;
    QString text = trimBlanks(input.toString());
    out.currency = takeCurrency(text);
    text = trimBlanks(text);
    if (!out.currency.isEmpty() && out.currency.size() == 3)
        out.currency = out.currency.toUpper();
    // A currency with no number after it is no amount.
    if (text.isEmpty())
        return std::nullopt;

    // Digit groups and the single characters between them.
    QStringList groups{QString()};
    // There is always one group more than separators. "1,500.50" gives the groups 1, 500 and 50
    // with a comma and a point between them. A minus sign is neither and refuses the text.
    QList<QChar> separators;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9') {
            groups.back() += c;
        } else if (c == u',' || c == u'.' || isBlankSeparator(c)) {
            if (groups.back().isEmpty())
                return std::nullopt; // two in a row, or one first
            separators << (isBlankSeparator(c) ? QChar(u' ') : c);
            groups << QString();
        } else {
            return std::nullopt;
        }
    }
    // A separator at the very end, as in "1500.", is refused.
    if (groups.back().isEmpty())
        return std::nullopt;

    QString fraction;
    // The last separator is a decimal point only when one or two digits follow: "1,5" is 1.50,
    // while "1.500" is 1500.00. A blank is never a decimal point, so "1 50" goes on to the
    // grouping rules and fails there.
    if (!separators.isEmpty() && separators.back() != u' ' && groups.back().size() <= 2) {
        fraction = groups.takeLast();
        const QChar point = separators.takeLast();
        // One sign cannot both group and mark the fraction, so "1,500,50" is refused.
        if (separators.contains(point))
            return std::nullopt;
    }
    if (!separators.isEmpty()) {
        // Grouping: one kind of separator, a first group of one to three digits, then threes.
        const QChar group = separators.front();
        // "1 500 000" passes; "1,500 000" mixes two kinds, and "1500,000" starts with four digits,
        // so both are refused.
        if (separators.count(group) != separators.size() || groups.front().size() > 3)
            return std::nullopt;
        for (qsizetype i = 1; i < groups.size(); ++i) {
            if (groups[i].size() != 3)
                return std::nullopt;
        }
    }
    QString whole = groups.join(QString());
    // Equal amounts must give equal text, as Terms::sameAs compares them: "007" becomes "7". One
    // digit always stays, so "0.50" keeps its zero.
    while (whole.size() > 1 && whole.front() == u'0')
        whole.remove(0, 1);
    // Always two decimals: no fraction gives "00", and "5" gives "50".
    out.decimal = whole + u'.' + fraction.leftJustified(2, u'0');
    return out;
}

} // namespace csvimport
