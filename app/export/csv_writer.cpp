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

bool needsGuard(QChar c)
{
    // The apostrophe too, or a text that begins with the guard could not be told from a guarded
    // one, and reading the file back would lose it.
    return startsFormula(c) || c == u'\'';
}

bool stillCellStart(bool cellStart, QChar c)
{
    return endsCell(c) || (cellStart && (c == u' ' || c == u'"'));
}

} // namespace

QString guardFormula(const QString& text)
{
    QString guarded;
    guarded.reserve(text.size() + 1);
    bool cellStart = true;
    for (const QChar c : text) {
        if (cellStart && needsGuard(c))
            guarded += u'\'';
        guarded += c;
        cellStart = stillCellStart(cellStart, c);
    }
    return guarded;
}

QString unguardFormula(const QString& text)
{
    QString plain;
    plain.reserve(text.size());
    bool cellStart = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar c = text[i];
        // Where the guard writes an apostrophe it always writes one before such a character, so
        // an apostrophe here before one of them is the guard's; any other apostrophe is text.
        if (cellStart && c == u'\'' && i + 1 < text.size() && needsGuard(text[i + 1]))
            c = text[++i];
        plain += c;
        cellStart = stillCellStart(cellStart, c);
    }
    return plain;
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
