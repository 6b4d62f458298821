#pragma once

#include "open_target.h"

#include <QProcessEnvironment>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <optional>

class PreferencesStore;

// The program's settings. Each is read from, in order: the command line, the environment,
// the preferences store, the built-in default (the local server that `make run` starts).
// The command line also says what this run does: show the window (maybe at a page), or check
// the renewals without one.
struct AppSettings
{
    QUrl serverRoot;   // scheme and host (and port) of the backend, ending in "/"
    QUrl supportUrl;   // serverRoot + "domivo/contact.html" unless set on its own
    QUrl communityUrl; // the community channel

    // --check-renewals: one renewal check without a window, then exit.
    bool checkRenewals = false;
    // --open-home / --open-property ID: the page to show (handed to a running program if any).
    std::optional<OpenTarget> open;

    // The renewal reminders. The period is not a user setting (tests shorten it); how long a
    // headless check waits for a click on its notification is (--reminder-click-wait SECONDS).
    struct Reminders
    {
        std::chrono::milliseconds period{std::chrono::hours(6)};
        std::chrono::milliseconds clickWait{std::chrono::minutes(10)};
    };
    Reminders reminders;
    static constexpr int kMaxClickWaitSeconds = 24 * 60 * 60;

    // How a screen whose load failed on the network tries again: the first wait, doubled after
    // each failure up to the longest. Not a user setting; tests shorten it.
    struct Retry
    {
        std::chrono::milliseconds first{1000};
        std::chrono::milliseconds longest{30'000};
        // The wait after the given number of failed attempts (1 = the first failure).
        [[nodiscard]] std::chrono::milliseconds delayAfter(int failedAttempts) const;
    };
    Retry retry;

    static constexpr auto kDefaultServerRoot = "http://127.0.0.1:8787/";
    // Where this user's local server publishes the port it took, under $XDG_RUNTIME_DIR; when
    // present it replaces the default's port.
    static constexpr auto kLocalServerPortFile = "domivo/server-port";
    static constexpr auto kDefaultCommunityUrl = "https://whatsapp.com/channel/domivo";

    struct Loaded;
    // Never fails silently: a bad value gives an error naming the setting and why.
    [[nodiscard]] static Loaded load(const QStringList& arguments,
                                     const QProcessEnvironment& environment,
                                     PreferencesStore* store);

    // Plain http is accepted only towards this machine (the local server and tests).
    [[nodiscard]] static bool isLoopbackHost(const QString& host);
    [[nodiscard]] static QString checkServerRoot(const QUrl& url);
};

struct AppSettings::Loaded
{
    AppSettings settings;
    QString error; // empty when every setting is usable
};
