#pragma once

#include <QColor>
#include <QString>

// The colours of a rent status on screen (the list's cards, the details dialog).
namespace statuscolors {

// The status's accent: red 0xFFFF5252, orange 0xFFFFAB40, green 0xFF69F0AE, grey 0xFF9E9E9E.
[[nodiscard]] QColor color(const QString& status);
// The accent at opacity 0.1, behind the status text.
[[nodiscard]] QColor backgroundColor(const QString& status);

} // namespace statuscolors
