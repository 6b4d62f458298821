#pragma once

#include "pages/app_services.h"
#include "platform/clock.h"
#include "platform/credential_store.h"
#include "platform/preferences_store.h"
#include "platform/url_launcher.h"

#include <memory>

class QNetworkAccessManager;

// The composition root: makes every service of one program run and hands them to the screens
// (as AppServices). The program makes one with the real platform parts; tests make one with
// fakes where a fault cannot be provoked otherwise.
class AppContext : public AppServices
{
public:
    struct Platform
    {
        std::unique_ptr<PreferencesStore> preferences;
        std::unique_ptr<CredentialStore> credentials;
        std::unique_ptr<UrlLauncher> urls;
        std::unique_ptr<Clock> clock;
        // The bus name of the desktop notification service; empty: the standard one.
        QString notificationService;
        // Where the renewal checks remember what they announced; empty: the user's state folder.
        QString announcedFile;
        // Missing parts are filled with the real implementations.
        void fillMissing();
        static Platform real();
    };

    AppContext(AppSettings settings, Platform platform, QObject* parent = nullptr);
    ~AppContext() override;

    [[nodiscard]] QNetworkAccessManager* network() const { return m_network; }

private:
    Platform m_platform;
    QNetworkAccessManager* m_network = nullptr;
};
