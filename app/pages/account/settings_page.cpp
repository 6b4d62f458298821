/*
 * Connects the settings switches to where their values live and carries out the page's links and
 * logout. The theme provider owns the dark mode, so that switch is read through to it, while the
 * alerts and ads switches are copies loaded from the stored preferences when the page starts. A
 * changed switch is stored first and then announced to QML; the alerts switch also informs the
 * reminder scheduler.
 */
#include "settings_page.h"

#include "pages/app_services.h"
#include "pages/link_opener.h"
#include "pages/screens.h"
#include "platform/preferences_store.h"
#include "platform/url_launcher.h"
#include "reminders/reminder_scheduler.h"
#include "reminders/renewal_check.h"
#include "services/auth_service.h"
#include "services/message_bar.h"
#include "services/navigator.h"
#include "theme/theme_provider.h"

#include <QLoggingCategory>
#include <string_view>

Q_LOGGING_CATEGORY(lcSettingsPage, "domivo.pages.settings")

static_assert(std::string_view(SettingsPageState::kAlertsKey) ==
              std::string_view(RenewalCheck::kAlertsKey));

SettingsPageState::SettingsPageState(QObject* parent)
    : PageState(parent)
{}

// Must come before started(), because run() reads the preferences through a pointer set here. The
// two link addresses are copied once and kept for the life of the page.
void SettingsPageState::attached(AppServices& app)
{
    m_auth = app.auth();
    m_navigator = app.navigator();
    m_messageBar = app.messageBar();
    m_preferences = app.preferences();
    m_reminders = app.reminders();
    m_theme = app.theme();
    m_urls = app.urls();
    m_supportUrl = app.supportUrl();
    m_communityUrl = app.communityUrl();
    connect(m_theme, &ThemeProvider::changed, this, &SettingsPageState::darkModeChanged);
}

void SettingsPageState::started()
{
    run();
}

// A value never stored and one that can't be read both give whenAbsent, but only the second is
// logged.
bool SettingsPageState::readSwitch(const char* key, bool whenAbsent)
{
    const PreferencesStore::Read read = m_preferences->boolValue(QLatin1String(key));
    if (!read.ok()) {
        qCWarning(lcSettingsPage).noquote() << "stored" << key << "unreadable:" << read.error;
        return whenAbsent;
    }
    return read.value ? read.value->toBool() : whenAbsent;
}

void SettingsPageState::run()
{
    // The defaults differ: with nothing stored, alerts are off and ads are on. The members hold
    // false for both until this has run.
    m_alertsEnabled = readSwitch(kAlertsKey, false);
    m_showAds = readSwitch(kAdsKey, true);
    emit switchesChanged();
}

void SettingsPageState::store(const char* key, bool value)
{
    // Not reported to the user: the switch keeps its position for as long as the page is open.
    if (const QString error = m_preferences->setValue(QLatin1String(key), value); !error.isEmpty())
        qCWarning(lcSettingsPage).noquote() << key << "not stored:" << error;
}

// No copy is kept, so a theme change made elsewhere shows here too, through the signal connected
// in attached().
bool SettingsPageState::darkMode() const
{
    return m_theme->isDark();
}

void SettingsPageState::setDarkMode(bool dark)
{
    m_theme->toggle(dark); // stores it and switches the whole program at once
}

void SettingsPageState::setAlertsEnabled(bool enabled)
{
    // Stored even when the value is unchanged, which gives an earlier failed write another chance.
    // It also comes before the scheduler is told, since the renewal checks read the same key.
    store(kAlertsKey, enabled);
    if (enabled == m_alertsEnabled)
        return;
    m_alertsEnabled = enabled;
    emit switchesChanged();
    m_reminders->setAlertsEnabled(enabled); // at once, not at the next check
}

void SettingsPageState::setShowAds(bool show)
{
    // Written before the comparison, as for the alerts, so setting the same value again still
    // reaches the store.
    store(kAdsKey, show);
    if (show == m_showAds)
        return;
    m_showAds = show;
    emit switchesChanged();
}

void SettingsPageState::openProfile()
{
    m_navigator->push(QLatin1String(screens::UpdateAccount), {}, nullptr, {});
}

// The one path for both outside links; the shared helper gets the message bar along with the
// launcher.
void SettingsPageState::open(const QUrl& url)
{
    links::open(*m_urls, *m_messageBar, url);
}

void SettingsPageState::openCommunity()
{
    open(m_communityUrl);
}

void SettingsPageState::openSupport()
{
    open(m_supportUrl);
}

void SettingsPageState::logoutPressed()
{
    // Leaves the login untouched; signing out happens only in logoutLongPressed().
    m_messageBar->show(QLatin1String(kLongPressHint), MessageBar::Kind::Plain);
}

void SettingsPageState::logoutLongPressed()
{
    m_auth->logout(); // not waited for: the stored login is cleared while the login page opens
    m_navigator->replaceAll(QLatin1String(screens::LoginPage));
}
