/*
 * Maps a rent status to its accent colour and derives the background from that same accent; a
 * status matching none of the three gets grey.
 */
#include "status_colors.h"

#include "models/lessee.h"

namespace statuscolors {

QColor color(const QString& status)
{
    if (status == QLatin1String(rentstatus::due))
        return QColor::fromRgba(0xFFFF5252);
    if (status == QLatin1String(rentstatus::nearDue))
        return QColor::fromRgba(0xFFFFAB40);
    if (status == QLatin1String(rentstatus::current))
        return QColor::fromRgba(0xFF69F0AE);
    return QColor::fromRgba(0xFF9E9E9E);
}

QColor backgroundColor(const QString& status)
{
    QColor c = color(status);
    // 0x1A is 26, and 26 / 255 is about 0.102.
    c.setAlpha(0x1A); // opacity 0.1
    return c;
}

} // namespace statuscolors
