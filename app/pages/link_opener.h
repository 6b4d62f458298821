#pragma once

#include <QString>
#include <QUrl>

class MessageBar;
class UrlLauncher;

// Opening an address with the desktop's own handler. A desktop may have none for a scheme (no
// dialler for tel:, no browser configured): then the message bar says so and offers to copy
// what the landlord can use by hand, rather than the click doing nothing at all.
namespace links {

// "Copy address" with the address itself, for web links.
bool open(UrlLauncher& urls, MessageBar& bar, const QUrl& url);

// Copies text to the desktop's clipboard.
void copy(const QString& text);

} // namespace links
