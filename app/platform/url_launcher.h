#pragma once

#include <QUrl>

// Opens web and telephone addresses with the system's handler.
class UrlLauncher
{
public:
    virtual ~UrlLauncher() = default;
    [[nodiscard]] virtual bool canOpen(const QUrl& url) = 0;
    [[nodiscard]] virtual bool open(const QUrl& url) = 0;
};

class DesktopUrlLauncher final : public UrlLauncher
{
public:
    [[nodiscard]] bool canOpen(const QUrl& url) override;
    [[nodiscard]] bool open(const QUrl& url) override;
};
