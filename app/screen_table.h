#pragma once

#include <QString>
#include <QUrl>

// The shell's table from screen names (pages/screens.h) to their QML views inside the module.
namespace screentable {

// The view of a screen; empty for a name the program does not have.
[[nodiscard]] QUrl url(const QString& name);

} // namespace screentable
