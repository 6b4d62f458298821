#pragma once

#include <QProcessEnvironment>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <optional>

class PreferencesStore;

// The program's three settings. Each is read from, in order: the command line, the environment,
// the preferences store, the built-in default (the local server that `make run` starts).
struct AppSettings
{
    QUrl serverRoot;   // scheme and host (and port) of the backend, ending in "/"
    QUrl supportUrl;   // serverRoot + "domivo/contact.html" unless set on its own
    QUrl communityUrl; // the community channel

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
