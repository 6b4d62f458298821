#include "app_settings.h"

#include "platform/preferences_store.h"

#include <QHostAddress>

namespace {

struct Source
{
    const char* option;   // command line, as --option VALUE or --option=VALUE
    const char* variable; // environment
    const char* key;      // preferences store
};

constexpr Source kServerRoot{"--server-root", "DOMIVO_SERVER_ROOT", "server_root"};
constexpr Source kSupportUrl{"--support-url", "DOMIVO_SUPPORT_URL", "support_url"};
constexpr Source kCommunityUrl{"--community-url", "DOMIVO_COMMUNITY_URL", "community_url"};

std::optional<QString> fromArguments(const QStringList& arguments, const QString& option)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        if (arg == option && i + 1 < arguments.size())
            return arguments.at(i + 1);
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
    if (const QString var = QLatin1String(source.variable); environment.contains(var))
        return environment.value(var);
    if (store) {
        const auto read = store->textValue(QLatin1String(source.key));
        if (read.ok() && read.value)
            return read.value->toString();
    }
    return std::nullopt;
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

    const QString rootText = lookup(kServerRoot, arguments, environment, store)
                                 .value_or(QLatin1String(kDefaultServerRoot))
                                 .trimmed();
    s.serverRoot = QUrl(rootText, QUrl::StrictMode);
    if (!s.serverRoot.path().endsWith(QLatin1Char('/')))
        s.serverRoot.setPath(s.serverRoot.path() + QLatin1Char('/'));
    if (const QString why = checkServerRoot(s.serverRoot); !why.isEmpty()) {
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

    for (const auto& [name, url] : {std::pair{"support page address", s.supportUrl},
                                    std::pair{"community channel address", s.communityUrl}}) {
        if (!url.isValid() || url.scheme().isEmpty()) {
            loaded.error = QStringLiteral("The %1 \"%2\" is not a valid address.")
                               .arg(QLatin1String(name), url.toString());
            return loaded;
        }
    }
    return loaded;
}

std::chrono::milliseconds AppSettings::Retry::delayAfter(int failedAttempts) const
{
    auto delay = first;
    for (int i = 1; i < failedAttempts && delay < longest; ++i)
        delay *= 2;
    return std::min(delay, longest);
}
