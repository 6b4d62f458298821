#pragma once

#include <QDateTime>
#include <QStringView>
#include <optional>

// The date texts of server replies: an ISO 8601 calendar date with an optional time and zone.
// Our own reader because QDateTime's ISO parser rejects forms the replies may use (basic format,
// 5-6 digit and signed years, a comma before the fraction).
namespace isodate {

// Accepted: [+-]YYYY[YY] then MM then DD, each dash optional; then optionally T or a blank and
// hh[[:]mm[[:]ss[(.|,)f+]]]; then, only after a time, Z or +hh[[:]mm] / -hh[[:]mm].
// Years are astronomical (0000 is 1 BC). Calendar fields must form a real date and time
// (no Feb 30, no hour 24, no leap second). The fraction is kept to the millisecond.
//
// Local time when the text has no zone (a date alone is local midnight); a UTC instant with Z or
// an offset. A local result keeps its wall time (date(), time()) with the local zone's offset at
// that moment fixed (Qt::OffsetFromUTC, or Qt::UTC where that offset is 0), so differences and
// comparisons are plain arithmetic. A local time that the clock skips (daylight-saving gap) is
// read with the offset in force before the gap, so it lands after the jump.
// std::nullopt when the text does not match.
[[nodiscard]] std::optional<QDateTime> parse(QStringView text);

// Whether the text matches the rule; parse() without building the value (no zone lookup).
[[nodiscard]] bool isValid(QStringView text);

} // namespace isodate
