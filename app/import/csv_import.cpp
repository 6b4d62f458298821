#include "csv_import.h"

namespace csvimport {

QChar detectSeparator(QStringView)
{
    return u',';
}

Table read(const QByteArray&, std::optional<QChar>)
{
    return {};
}

Table readFile(const QString&, std::optional<QChar>)
{
    return {};
}

QString windows1252Notice()
{
    return QStringLiteral("Read as Windows-1252: the file is not UTF-8");
}

QString unguardFormula(const QString& cell)
{
    return cell;
}

QString fieldLabel(Field)
{
    return QStringLiteral("Ignore");
}

QList<Field> fieldChoices(FileKind)
{
    return {Field::Ignore};
}

QList<Field> mapHeaders(const QStringList& headers, FileKind)
{
    return QList<Field>(headers.size(), Field::Ignore);
}

QList<Field> assign(QList<Field> mapping, int column, Field field)
{
    if (column >= 0 && column < mapping.size())
        mapping[column] = field;
    return mapping;
}

QList<Field> missingFields(const QList<Field>&, FileKind)
{
    return {};
}

QString Problem::text() const
{
    return QStringLiteral("row %1: %2").arg(row).arg(reason);
}

int CheckResult::readyCount() const
{
    return 0;
}
int CheckResult::problemRowCount() const
{
    return 0;
}
int CheckResult::duplicateCount() const
{
    return 0;
}
int CheckResult::newPropertyCount() const
{
    return 0;
}
QString CheckResult::summary() const
{
    return {};
}
bool CheckResult::canImport() const
{
    return false;
}
Json CheckResult::lesseesArray() const
{
    return Json::array();
}
Json CheckResult::propertiesArray() const
{
    return Json::array();
}

CheckResult check(const Table&, const Options&)
{
    return {};
}

QByteArray problemsFile(const Table&, const CheckResult&, const QList<Field>&)
{
    return {};
}

DateReading readDate(QStringView, DayOrder)
{
    return {};
}

std::optional<AmountReading> readAmount(QStringView)
{
    return std::nullopt;
}

} // namespace csvimport
