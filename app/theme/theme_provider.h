#pragma once

#include "color_scheme.h"
#include "theme_prefs.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The program-wide dark flag. Every change notification makes the application rebuild and blend
// to the chosen palette.
class ThemeProvider : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("ThemeProvider is a service; use the app's instance")
    Q_PROPERTY(bool isDark READ isDark NOTIFY changed)
    Q_PROPERTY(ColorScheme scheme READ scheme NOTIFY changed)

public:
    explicit ThemeProvider(PreferencesStore* store, QObject* parent = nullptr);

    [[nodiscard]] bool isDark() const { return m_isDark; }
    [[nodiscard]] ColorScheme scheme() const;

    // Sets the flag to value (it does not flip it), stores it and notifies at once. The name is
    // the program's long-standing one for this setter.
    Q_INVOKABLE void toggle(bool value);
    // Loads the stored flag; notifies when done, even when the value did not change. The
    // misspelt name is the program's long-standing one.
    void getPrefernce();

signals:
    void changed();

private:
    bool m_isDark = false;
    MyThemePref m_preference;
};
