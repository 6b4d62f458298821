/*
 * Turns rows of cells into the bytes of a CSV file. document() passes each cell through
 * encodeCell(), which guards typed text against formulas first and then quotes the result, so the
 * quoting test sees the text as it will be written.
 */
#include "csv_writer.h"

#include <algorithm>

namespace csv {

namespace {

bool startsFormula(QChar c)
{
    switch (c.unicode()) {
    case u'=':
    case u'+':
    case u'-':
    case u'@':
    case u'\t':
    case u'\r':
        return true;
    default:
        return false;
    }
}

bool endsCell(QChar c)
{
    return c == u';' || c == u'\t' || c == u'\r' || c == u'\n';
}

} // namespace

QString guardFormula(const QString& text)
{
    QString guarded;
    guarded.reserve(text.size() + 1);
    bool cellStart = true;
    for (const QChar c : text) {
        if (cellStart && startsFormula(c))
            guarded += u'\'';
        guarded += c;
        // Blanks and quotes keep an open cell start open but never open one: `a;=1` becomes
        // `a;'=1` and ` =1` becomes ` '=1`, while `a =1` stays as it is.
        cellStart = endsCell(c) || (cellStart && (c == u' ' || c == u'"'));
    }
    return guarded;
}

QString quoteField(const QString& text)
{
    const bool needsQuotes =
        std::any_of(text.cbegin(), text.cend(),
                    [](QChar c) { return c == u',' || c == u'"' || endsCell(c); }) ||
        (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace()));
    if (!needsQuotes)
        return text;
    QString quoted = text;
    quoted.replace(u'"', QLatin1String("\"\""));
    return u'"' + quoted + u'"';
}

QString encodeCell(const Cell& cell)
{
    return quoteField(cell.fromUser ? guardFormula(cell.text) : cell.text);
}

QByteArray document(const QList<Row>& rows)
{
    QString text;
    for (const Row& row : rows) {
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (i > 0)
                text += u',';
            text += encodeCell(row[i]);
        }
        // A row without cells still gives a line end, and no rows at all give just the byte-order
        // mark.
        text += QLatin1String("\r\n");
    }
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

} // namespace csv
