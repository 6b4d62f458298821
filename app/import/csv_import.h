#pragma once

#include "models/json.h"
#include "models/lessee.h"
#include "services/portfolio_loader.h"

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

// Reading a landlord's CSV file into rows ready to import (docs/import.md §1–§4). Plain functions
// and values, no QObject: the preview runs them on a worker thread and hands the results back.
//
// The steps: read() the bytes into a Table (encoding, separator, fields, file-level refusals);
// mapHeaders() gives each column a Field, which the user may change with assign(); check() turns
// the rows into wire objects for import_lessees / import_properties, problems and duplicates;
// problemsFile() writes the rows that will not import, to fix and import again.
namespace csvimport {

// A larger file is refused before it is parsed (20 MB), and parsing stops at the first data row
// past the limit.
inline constexpr qint64 kMaxFileBytes = 20LL * 1024 * 1024;
inline constexpr int kMaxDataRows = 50'000;

// ---- Reading -------------------------------------------------------------------------------

struct Row
{
    int number = 0; // the file's own row number: the header is row 1, a blank line counts
    QStringList cells;
    // Why the row could not be read as it stands ("a quote is never closed"); empty when it could.
    QString problem;
};

struct Table
{
    // Non-empty: the whole file is refused, with this message for the user; nothing else is set.
    QString refusal;
    QChar separator = u',';
    // Not valid UTF-8: read as Windows-1252 (the preview says so, windows1252Notice()).
    bool windows1252 = false;
    QStringList headers;
    QList<Row> rows; // data rows, blank lines left out
};

// The separator of a header line: the one of ',', ';' and tab that occurs most often outside
// quotes; a tie goes in that order, none gives ','.
[[nodiscard]] QChar detectSeparator(QStringView headerLine);

// The file's bytes as a table: with the given separator, or the detected one.
[[nodiscard]] Table read(const QByteArray& bytes, std::optional<QChar> separator = std::nullopt);
// The same from a file: its size is checked before anything is read.
[[nodiscard]] Table readFile(const QString& path, std::optional<QChar> separator = std::nullopt);

[[nodiscard]] QString windows1252Notice(); // "Read as Windows-1252: the file is not UTF-8"

// The text a cell held before our export's formula guard (docs/import.md §1): the exact inverse
// of csv::guardFormula. Applied to text fields only.
[[nodiscard]] QString unguardFormula(const QString& cell);

// ---- Columns -------------------------------------------------------------------------------

// From the home page (properties with their lessees) or a property's page (its lessees).
enum class FileKind { Lessees, Portfolio };

enum class Field {
    Ignore,
    PropertyName,
    PropertyType,
    Address,
    RenewalPeriod,
    RenewalAmount,
    Currency,
    Name,
    Occupation,
    Phone,
    Email,
    Unit,
    RentStartDate,
    RenewalDate,
    Note,
};

// "Ignore", "Property name", "Renewal date" ...: the words the drop-down shows.
[[nodiscard]] QString fieldLabel(Field field);

// The choices the drop-down offers for a kind of file, "Ignore" first. A lessee file offers no
// property fields.
[[nodiscard]] QList<Field> fieldChoices(FileKind kind);

// Each header's field by its name (case-insensitive, blanks, '_' and '-' ignored); unknown ones,
// the property columns of a lessee file and the later of two columns on one field: Ignore.
[[nodiscard]] QList<Field> mapHeaders(const QStringList& headers, FileKind kind);

// The user's choice for one column; another column on the same field is set to Ignore.
[[nodiscard]] QList<Field> assign(QList<Field> mapping, int column, Field field);

// The fields a kind of file needs a column for and the mapping lacks (empty: complete).
[[nodiscard]] QList<Field> missingFields(const QList<Field>& mapping, FileKind kind);

// ---- Checking ------------------------------------------------------------------------------

// How slash dates read (dd/MM/yyyy or MM/dd/yyyy), one decision for the whole file.
enum class DayOrder { Unknown, DayFirst, MonthFirst };

struct Options
{
    FileKind kind = FileKind::Lessees;
    QList<Field> mapping; // one per column
    // The user's answer when the file could not tell; Unknown until then.
    DayOrder dayOrder = DayOrder::Unknown;
    // The account's currency code ("NGN"); an amount or Currency cell naming another one is a
    // problem. Empty: not compared.
    QString currencyCode;
    // The property's lessees now (a lessee file), to find duplicates.
    QList<Lessee> existingLessees;
    // The user's properties with their lessees now (a portfolio file); matched by name.
    QList<PortfolioLoader::Entry> existingPortfolio;
};

struct Problem
{
    int row = 0;
    QString reason;                     // "renewal date '31/02/2026' is not a date"
    [[nodiscard]] QString text() const; // "row 14: renewal date '31/02/2026' is not a date"
};

struct ReadyLessee
{
    int row = 0;
    // add_lessee's members (name, occupation, phone, email, unit_info, note, rent_due_date,
    // renewal_date), trimmed, then "row".
    Json fields;
    // It is an existing lessee of its property: skipped or updated as the user chooses.
    bool duplicate = false;
};

struct ReadyProperty
{
    int row = 0; // its first row in the file
    // add_property's members (property_type, property_name, renewal_period, renewal_amount,
    // address); for an existing property its own terms, which the import leaves as they are.
    Json fields;
    bool existing = false;
    QList<ReadyLessee> lessees;
};

struct CheckResult
{
    // Every slash date in the file reads both ways and no order was given: the preview asks
    // once, and nothing imports until it has the answer (the dates of such rows are left empty).
    bool needsDayOrder = false;
    DayOrder dayOrder = DayOrder::Unknown; // as decided from the file, or as given
    QList<Field> missing;                  // missingFields(): nothing imports while any are
    QList<ReadyLessee> lessees;            // a lessee file
    QList<ReadyProperty> properties;       // a portfolio file
    QList<Problem> problems;               // in row order; a row may have several

    [[nodiscard]] int readyCount() const; // lessees to send, duplicates included
    [[nodiscard]] int problemRowCount() const;
    [[nodiscard]] int duplicateCount() const;
    [[nodiscard]] int newPropertyCount() const;
    // "212 lessees ready, 3 with problems, 5 duplicates"
    [[nodiscard]] QString summary() const;
    // Something to send, the mapping complete and the day order known.
    [[nodiscard]] bool canImport() const;
    // The "lessees" array of import_lessees, or the "properties" array of import_properties.
    [[nodiscard]] Json lesseesArray() const;
    [[nodiscard]] Json propertiesArray() const;
};

// Every row checked with the mapping and the day order.
[[nodiscard]] CheckResult check(const Table& table, const Options& options);

// The rows with problems as a CSV file of our own: the file's columns plus "Problem", the text
// fields as the file meant them (re-guarded on writing), written with csv::document.
[[nodiscard]] QByteArray problemsFile(const Table& table, const CheckResult& result,
                                      const QList<Field>& mapping);

// ---- Values (shared with the tests and the preview) ----------------------------------------

struct DateReading
{
    std::optional<QDate> date;
    bool ambiguous = false; // a slash date whose two numbers are 12 or less
};

// One of the five date forms; for a slash date, `order` decides (Unknown reads day-first and
// sets ambiguous when it matters). std::nullopt date: not a date.
[[nodiscard]] DateReading readDate(QStringView text, DayOrder order);

// An amount as docs/import.md §3 reads it: the decimal text with two decimals ("1500.00"), and
// the currency it named ("NGN", "USD", "$", "₦"; empty when none). std::nullopt: refused.
struct AmountReading
{
    QString decimal;
    QString currency;
};
[[nodiscard]] std::optional<AmountReading> readAmount(QStringView text);

} // namespace csvimport
