/*
 * Holds the dark flag, picks the palette from it, and announces changes that come from storage or
 * from the user.
 */
#include "theme_provider.h"

#include "dark_theme.h"
#include "light_theme.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcTheme)

ThemeProvider::ThemeProvider(PreferencesStore* store, QObject* parent)
    : QObject(parent)
    , m_preference(store)
{
    // The answer arrives after construction, so the light palette applies until then and listeners
    // still have time to connect.
    getPrefernce();
}

ColorScheme ThemeProvider::scheme() const
{
    return m_isDark ? darkMode() : lightMode();
}

void ThemeProvider::getPrefernce()
{
    m_preference.getTheme(this, [this](std::optional<bool> value, const QString& error) {
        if (!value) {
            qCWarning(lcTheme) << "stored theme ignored:" << error;
            return;
        }
        m_isDark = *value;
        emit changed();
    });
}

void ThemeProvider::toggle(bool value)
{
    m_isDark = value;
    m_preference.setTheme(value);
    emit changed();
}
