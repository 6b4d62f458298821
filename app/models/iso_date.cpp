#include "iso_date.h"

#include <QDeadlineTimer>
#include <QTimeZone>

namespace isodate {
namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Reads `count` ASCII digits at `pos`; -1 when any of them is missing or not a digit.
int readDigits(QStringView s, qsizetype pos, int count)
{
    if (pos < 0 || pos + count > s.size())
        return -1;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = s[pos + i];
        if (!isDigit(c))
            return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

struct CalendarDate
{
    int year = 0; // astronomical
    int month = 0;
    int day = 0;
};

// The date part, read from the right: DD, optional dash, MM, optional dash, then a 4-6 digit
// year. Reading from the right makes the digit split unique when the dashes are left out.
std::optional<CalendarDate> parseDate(QStringView s)
{
    bool negative = false;
    if (!s.isEmpty() && (s.front() == u'+' || s.front() == u'-')) {
        negative = s.front() == u'-';
        s = s.mid(1);
    }
    qsizetype pos = s.size() - 2;
    const int day = readDigits(s, pos, 2);
    if (day < 0)
        return std::nullopt;
    if (pos > 0 && s[pos - 1] == u'-')
        --pos;
    pos -= 2;
    const int month = readDigits(s, pos, 2);
    if (month < 0)
        return std::nullopt;
    if (pos > 0 && s[pos - 1] == u'-')
        --pos;
    if (pos < 4 || pos > 6)
        return std::nullopt;
    const int year = readDigits(s, 0, int(pos));
    if (year < 0)
        return std::nullopt;
    return CalendarDate{negative ? -year : year, month, day};
}

struct TimeAndZone
{
    int hour = 0;
    int minute = 0;
    int second = 0;
    int msec = 0;
    std::optional<int> offsetSeconds; // set when a zone was given
};

// Reads two digits, with an optional colon in front, if two digits (after the colon) follow.
// Returns -2 when nothing of the kind follows, -1 when a colon is not followed by two digits.
int readOptionalField(QStringView s, qsizetype& pos)
{
    qsizetype p = pos;
    const bool colon = p < s.size() && s[p] == u':';
    if (colon)
        ++p;
    const int value = readDigits(s, p, 2);
    if (value < 0)
        return colon ? -1 : -2;
    pos = p + 2;
    return value;
}

std::optional<TimeAndZone> parseTime(QStringView s)
{
    TimeAndZone t;
    qsizetype pos = 0;
    t.hour = readDigits(s, pos, 2);
    if (t.hour < 0)
        return std::nullopt;
    pos += 2;

    int v = readOptionalField(s, pos);
    if (v == -1)
        return std::nullopt;
    if (v >= 0) {
        t.minute = v;
        v = readOptionalField(s, pos);
        if (v == -1)
            return std::nullopt;
        if (v >= 0) {
            t.second = v;
            if (pos < s.size() && (s[pos] == u'.' || s[pos] == u',')) {
                ++pos;
                const qsizetype start = pos;
                while (pos < s.size() && isDigit(s[pos]))
                    ++pos;
                if (pos == start)
                    return std::nullopt;
                // QDateTime holds milliseconds: keep three digits, drop the rest (never rounds
                // up into the next second).
                int scale = 100;
                for (qsizetype i = start; i < pos && scale > 0; ++i, scale /= 10)
                    t.msec += (s[i].unicode() - u'0') * scale;
            }
        }
    }

    if (pos < s.size()) {
        const QChar z = s[pos];
        if (z == u'Z') {
            t.offsetSeconds = 0;
            ++pos;
        } else if (z == u'+' || z == u'-') {
            ++pos;
            const int hours = readDigits(s, pos, 2);
            if (hours < 0 || hours > 23)
                return std::nullopt;
            pos += 2;
            int minutes = readOptionalField(s, pos);
            if (minutes == -1 || minutes > 59)
                return std::nullopt;
            if (minutes == -2)
                minutes = 0;
            const int offset = hours * 3600 + minutes * 60;
            t.offsetSeconds = z == u'-' ? -offset : offset;
        }
    }
    if (pos != s.size())
        return std::nullopt;
    if (t.hour > 23 || t.minute > 59 || t.second > 59)
        return std::nullopt;
    return t;
}

// The system zone, looked up again at most once a second: the lookup reads the zone
// configuration (microseconds each time), and a reply list brings thousands of dates at once.
const QTimeZone& systemZone()
{
    thread_local QTimeZone zone;
    thread_local QDeadlineTimer refresh(0);
    if (refresh.hasExpired()) {
        zone = QTimeZone::systemTimeZone();
        refresh.setRemainingTime(1000);
    }
    return zone;
}

QDateTime inZone(QDate date, QTime time, const QTimeZone& zone)
{
    return zone.isValid() ? QDateTime(date, time, zone) : QDateTime(date, time, Qt::LocalTime);
}

QDateTime localDateTime(QDate date, QTime time)
{
    const QTimeZone& zone = systemZone();
    QDateTime local = inZone(date, time, zone);
    if (!local.isValid()) {
        // A wall time skipped by a daylight-saving jump: Qt 6.4 gives an invalid value. Read it
        // with the offset in force a day earlier (before the jump), which lands after the jump.
        const QDateTime before = inZone(date.addDays(-1), time, zone);
        if (!before.isValid())
            return {};
        const QDateTime utc = QDateTime(date, time, Qt::UTC).addSecs(-before.offsetFromUtc());
        local = zone.isValid() ? utc.toTimeZone(zone) : utc.toLocalTime();
        if (!local.isValid())
            return {};
    }
    // Keep the wall time with the offset it has now: a zoned value goes back to the zone rules on
    // every difference or comparison, which adds up when the status rules run over a list.
    return QDateTime(local.date(), local.time(), Qt::OffsetFromUTC, local.offsetFromUtc());
}

struct Fields
{
    QDate date;
    TimeAndZone time;
};

std::optional<Fields> parseFields(QStringView text)
{
    qsizetype sep = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'T' || text[i] == u' ') {
            sep = i;
            break;
        }
    }
    const auto date = parseDate(sep < 0 ? text : text.left(sep));
    if (!date)
        return std::nullopt;
    Fields fields;
    if (sep >= 0) {
        const auto time = parseTime(text.mid(sep + 1));
        if (!time)
            return std::nullopt;
        fields.time = *time;
    }
    // QDate has no year 0: astronomical year 0 is 1 BC, -1 is 2 BC, and so on.
    const int qtYear = date->year <= 0 ? date->year - 1 : date->year;
    if (!QDate::isValid(qtYear, date->month, date->day))
        return std::nullopt;
    fields.date = QDate(qtYear, date->month, date->day);
    return fields;
}

} // namespace

std::optional<QDateTime> parse(QStringView text)
{
    const auto fields = parseFields(text);
    if (!fields)
        return std::nullopt;
    const TimeAndZone& tz = fields->time;
    const QTime time(tz.hour, tz.minute, tz.second, tz.msec);
    QDateTime result;
    if (tz.offsetSeconds)
        result = QDateTime(fields->date, time, Qt::UTC).addSecs(-*tz.offsetSeconds);
    else
        result = localDateTime(fields->date, time);
    if (!result.isValid())
        return std::nullopt;
    return result;
}

bool isValid(QStringView text)
{
    return parseFields(text).has_value();
}

} // namespace isodate
