/*
 * Reads the dark flag on a later turn of the event loop and writes it at once, both through the
 * same store.
 */
#include "theme_prefs.h"

#include "platform/preferences_store.h"

#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcTheme, "domivo.theme")

void MyThemePref::getTheme(QObject* context, std::function<void(std::optional<bool>, QString)> done)
{
    // The timer is dropped if context dies first; capturing the store instead of this lets the
    // callback outlive this object.
    QTimer::singleShot(0, context, [store = m_store, done] {
        const auto read = store->boolValue(QLatin1String(kKey));
        if (!read.ok())
            done(std::nullopt, read.error);
        else
            done(read.value ? read.value->toBool() : true, {});
    });
}

void MyThemePref::setTheme(bool value)
{
    if (const QString error = m_store->setValue(QLatin1String(kKey), value); !error.isEmpty())
        qCWarning(lcTheme) << "theme choice not stored:" << error;
}
