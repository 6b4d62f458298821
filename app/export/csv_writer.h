#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Comma-separated text as spreadsheet programs and accountants' tools read it: RFC 4180 fields
// and CRLF line ends, UTF-8 with a byte-order mark (without it Excel reads the bytes as the
// local 8-bit code page and breaks every non-ASCII name).
namespace csv {

struct Cell
{
    QString text;
    // Text a user typed may start like a formula; numbers, dates and words we write never do.
    bool fromUser = true;
};
using Row = QList<Cell>;

// An apostrophe before =, +, -, @, a tab or a carriage return wherever a spreadsheet may begin a
// cell: at the start of the text, and after a semicolon, tab, CR or LF in it. A spreadsheet in a
// locale whose list separator is ";" (or a paste, split at tabs) cuts our lines there, whatever
// our quotes say, since a quote opens a field only at its start; blanks and quotes before the
// sign are passed over, as a reader that trims or unquotes would. The spreadsheet then shows the
// text instead of running it as a formula (or DDE command). An apostrophe in such a place is
// guarded as well, so that unguardFormula gives every text back exactly.
[[nodiscard]] QString guardFormula(const QString& text);

// The exact inverse of guardFormula: unguardFormula(guardFormula(t)) == t for every text. It
// removes an apostrophe only where guardFormula puts one, before a character it guards.
[[nodiscard]] QString unguardFormula(const QString& text);

// The text as one field: in double quotes, with quotes doubled, when it holds a comma, a
// semicolon, a tab, a quote, CR or LF, or begins or ends with a blank (some readers trim
// unquoted fields).
[[nodiscard]] QString quoteField(const QString& text);

// One cell as written: user text guarded, then quoted where needed.
[[nodiscard]] QString encodeCell(const Cell& cell);

// The whole file: byte-order mark, then each row's cells joined by commas and ended by CRLF.
[[nodiscard]] QByteArray document(const QList<Row>& rows);

} // namespace csv
