/*
 * Hands a URL to the desktop and, when that fails, logs the address and shows a failure bar whose
 * action copies it.
 */
#include "link_opener.h"

#include "platform/url_launcher.h"
#include "services/message_bar.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcLinks, "domivo.pages.links")

namespace links {

bool open(UrlLauncher& urls, MessageBar& bar, const QUrl& url)
{
    if (urls.open(url))
        return true;
    const QString address = url.toString();
    qCWarning(lcLinks).noquote() << "Could not launch" << address;
    bar.show(
        QStringLiteral("Could not open %1: no program on this computer opens it.").arg(address),
        MessageBar::Kind::Failure,
        {QStringLiteral("Copy address"), [&bar, address] {
             // The action can run after open has returned, so address is captured by value; bar is
             // captured by reference and must still exist then.
             copy(address);
             bar.show(QStringLiteral("Address copied."), MessageBar::Kind::Success);
         }});
    return false;
}

void copy(const QString& text)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

} // namespace links
