#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class PreferencesStore;

// The dark flag in the preferences store under "theme" (true means dark). The class keeps the
// name the program has always given it.
class MyThemePref
{
public:
    static constexpr auto kKey = "theme";

    explicit MyThemePref(PreferencesStore* store)
        : m_store(store)
    {}

    // Answers later, on the event loop: the stored flag, true when nothing is stored, or an
    // error when the entry holds something that is not a boolean (or cannot be read).
    void getTheme(QObject* context,
                  std::function<void(std::optional<bool> value, QString error)> done);
    // Failures only reach the log: the flag on screen stays switched for this run.
    void setTheme(bool value);

private:
    PreferencesStore* m_store;
};
