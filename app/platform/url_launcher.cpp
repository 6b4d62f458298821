#include "url_launcher.h"

#include <QDesktopServices>
#include <QStandardPaths>

bool DesktopUrlLauncher::canOpen(const QUrl& url)
{
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    // On the desktop every scheme goes through xdg-open; without it nothing can be opened.
    return !QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty();
}

bool DesktopUrlLauncher::open(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}
