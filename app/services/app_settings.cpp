/*
 * Turns the command line, environment and preferences store into one checked set of settings.
 * load() settles the run's mode first, then resolves each address and the click wait through
 * lookup(), and stops at the first bad value with an error text. The support page depends on the
 * server root, so the root must be resolved and checked before it. On an error the settings are
 * only partly filled, so a caller reads the error first.
 */
#include "app_settings.h"

#include "platform/preferences_store.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <unistd.h>

namespace {

// The names one setting goes by in the three places lookup() searches.
struct Source
{
    const char* option;   // command line, as --option VALUE or --option=VALUE
    const char* variable; // environment
    const char* key;      // preferences store
};

constexpr Source kServerRoot{"--server-root", "DOMIVO_SERVER_ROOT", "server_root"};
constexpr Source kSupportUrl{"--support-url", "DOMIVO_SUPPORT_URL", "support_url"};
constexpr Source kCommunityUrl{"--community-url", "DOMIVO_COMMUNITY_URL", "community_url"};
constexpr Source kClickWait{"--reminder-click-wait", "DOMIVO_REMINDER_CLICK_WAIT",
                            "reminder_click_wait"};
constexpr auto kCheckRenewals = "--check-renewals";

std::optional<QString> fromArguments(const QStringList& arguments, const QString& option)
{
    // Index 0 is the program's own name. The first match wins when an option is repeated.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        if (arg == option && i + 1 < arguments.size())
            return arguments.at(i + 1);
        // The '=' is part of the test, so an option that merely begins with the same letters does
        // not match. The value is everything after the first '=', which may be empty or contain
        // more of them.
        if (arg.startsWith(option + QLatin1Char('=')))
            return arg.mid(option.size() + 1);
    }
    return std::nullopt;
}

std::optional<QString> lookup(const Source& source, const QStringList& arguments,
                              const QProcessEnvironment& environment, PreferencesStore* store)
{
    if (auto v = fromArguments(arguments, QLatin1String(source.option)))
        return v;
    // A variable that is set but empty still counts as set and hides the stored preference.
    if (const QString var = QLatin1String(source.variable); environment.contains(var))
        return environment.value(var);
    // The store may be null. A failed read is treated like a missing value, and the caller's
    // default applies.
    if (store) {
        const auto read = store->textValue(QLatin1String(source.key));
        if (read.ok() && read.value)
            return read.value->toString();
    }
    return std::nullopt;
}

// The local server this user's own `make run` or user unit started: the port it published in
// the runtime folder, which only this user can read, so that on a shared computer the program
// never reaches another user's server. Without that file, the fixed default.
QString localServerRoot(const QProcessEnvironment& environment)
{
    const QString runtime = environment.value(QStringLiteral("XDG_RUNTIME_DIR"));
    // An unset or relative path is skipped, so the port file is never looked up in the working
    // directory.
    if (runtime.startsWith(u'/')) {
        QFile file(runtime + u'/' + QLatin1String(AppSettings::kLocalServerPortFile));
        // A file someone else placed (a runtime folder that is not private) is not believed.
        if (file.open(QIODevice::ReadOnly) && QFileInfo(file).ownerId() == ::getuid()) {
            bool ok = false;
            const uint port = QString::fromLatin1(file.read(16)).trimmed().toUInt(&ok);
            if (ok && port > 0 && port <= 65535)
                return QStringLiteral("http://127.0.0.1:%1/").arg(port);
        }
    }
    return QLatin1String(AppSettings::kDefaultServerRoot);
}

// The run's mode from the command line; empty error when the options agree.
QString readMode(const QStringList& arguments, AppSettings& s)
{
    const QString homeOption = QLatin1String(OpenTarget::kHomeOption);
    const QString propertyOption = QLatin1String(OpenTarget::kPropertyOption);
    // Counts each mode option seen, so giving the same one twice is refused just like giving two
    // different ones.
    int modes = 0;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        if (arg == QLatin1String(kCheckRenewals)) {
            s.checkRenewals = true;
            ++modes;
        } else if (arg == homeOption) {
            s.open = OpenTarget::home();
            ++modes;
        } else if (arg == propertyOption || arg.startsWith(propertyOption + u'=')) {
            QString id;
            if (arg != propertyOption)
                id = arg.mid(propertyOption.size() + 1);
            else if (i + 1 < arguments.size())
                id = arguments.at(++i);
            // With the option in last place the id is still empty here. When the id was a separate
            // argument, ++i has stepped over it, so it is not read as an option of its own.
            if (!OpenTarget::isValidPropertyId(id))
                return QStringLiteral("%1 needs a property id (letters, digits, '-' or '_'), "
                                      "not \"%2\".")
                    .arg(propertyOption, id);
            s.open = OpenTarget::property(id);
            ++modes;
        }
    }
    if (modes > 1)
        return QStringLiteral("Use only one of %1, %2 and %3.")
            .arg(QLatin1String(kCheckRenewals), homeOption, propertyOption);
    return {};
}

} // namespace

bool AppSettings::isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QString AppSettings::checkServerRoot(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("is not a valid address");
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return {};
    if (scheme == QLatin1String("http")) {
        if (isLoopbackHost(url.host()))
            return {};
        return QStringLiteral("must use https (plain http is allowed only for this machine)");
    }
    return QStringLiteral("must be an https address");
}

AppSettings::Loaded AppSettings::load(const QStringList& arguments,
                                      const QProcessEnvironment& environment,
                                      PreferencesStore* store)
{
    Loaded loaded;
    AppSettings& s = loaded.settings;
    if (QString error = readMode(arguments, s); !error.isEmpty()) {
        loaded.error = error;
        return loaded;
    }

    // value_or() evaluates its argument first, so the port file is read even when another source
    // has set the root.
    const QString rootText = lookup(kServerRoot, arguments, environment, store)
                                 .value_or(localServerRoot(environment))
                                 .trimmed();
    s.serverRoot = QUrl(rootText, QUrl::StrictMode);
    if (!s.serverRoot.path().endsWith(QLatin1Char('/')))
        s.serverRoot.setPath(s.serverRoot.path() + QLatin1Char('/'));
    if (const QString why = checkServerRoot(s.serverRoot); !why.isEmpty()) {
        // Both values go into one arg() call, so a "%2" inside the typed address is not taken for
        // a placeholder.
        loaded.error = QStringLiteral("The server root \"%1\" %2.").arg(rootText, why);
        return loaded;
    }

    if (auto support = lookup(kSupportUrl, arguments, environment, store))
        s.supportUrl = QUrl(support->trimmed(), QUrl::StrictMode);
    else
        s.supportUrl = s.serverRoot.resolved(QUrl(QStringLiteral("domivo/contact.html")));
    s.communityUrl = QUrl(lookup(kCommunityUrl, arguments, environment, store)
                              .value_or(QLatin1String(kDefaultCommunityUrl))
                              .trimmed(),
                          QUrl::StrictMode);

    // Only a valid address with some scheme is required here, so unlike the server root these may
    // use plain http or mailto.
    for (const auto& [name, url] : {std::pair{"support page address", s.supportUrl},
                                    std::pair{"community channel address", s.communityUrl}}) {
        if (!url.isValid() || url.scheme().isEmpty()) {
            loaded.error = QStringLiteral("The %1 \"%2\" is not a valid address.")
                               .arg(QLatin1String(name), url.toString());
            return loaded;
        }
    }

    if (auto wait = lookup(kClickWait, arguments, environment, store)) {
        bool ok = false;
        const int seconds = wait->trimmed().toInt(&ok);
        // Zero is allowed, and the upper limit is 86400 seconds, one day. Empty text fails the
        // conversion and is reported too.
        if (!ok || seconds < 0 || seconds > kMaxClickWaitSeconds) {
            loaded.error =
                QStringLiteral("The reminder click wait \"%1\" is not a number of seconds from 0 "
                               "to %2.")
                    .arg(*wait)
                    .arg(kMaxClickWaitSeconds);
            return loaded;
        }
        s.reminders.clickWait = std::chrono::seconds(seconds);
    }
    return loaded;
}

std::chrono::milliseconds AppSettings::Retry::delayAfter(int failedAttempts) const
{
    auto delay = first;
    // With the defaults, failures 1 to 5 wait 1000, 2000, 4000, 8000 and 16000 ms; the sixth
    // doubles to 32000 and is cut to 30000. Stopping once the limit is reached keeps a long run of
    // failures from overflowing the value. A count of zero gives the first wait.
    for (int i = 1; i < failedAttempts && delay < longest; ++i)
        delay *= 2;
    return std::min(delay, longest);
}
