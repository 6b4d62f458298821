#pragma once

#include <QObject>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

// Per-user persistent entries (text and booleans). Reads and writes are quick local file work,
// so the interface is synchronous; every call reports failure instead of hiding it.
class PreferencesStore
{
public:
    struct Read
    {
        std::optional<QVariant> value; // absent entry: std::nullopt
        QString error;                 // non-empty when the store could not be read
        [[nodiscard]] bool ok() const { return error.isEmpty(); }
    };

    virtual ~PreferencesStore() = default;
    [[nodiscard]] virtual Read value(const QString& key) = 0;
    // Empty text on success, else what went wrong.
    [[nodiscard]] virtual QString setValue(const QString& key, const QVariant& value) = 0;
    [[nodiscard]] virtual QString remove(const QString& key) = 0;

    // A stored boolean; "true"/"false" come back as text from the file format.
    // error is set when the entry holds anything else.
    [[nodiscard]] Read boolValue(const QString& key);
    [[nodiscard]] Read textValue(const QString& key);
};

// QSettings under the organisation "Domivo" (on Linux: $XDG_CONFIG_HOME/Domivo/Domivo.conf,
// an INI-style text file).
class SettingsPreferencesStore final : public PreferencesStore
{
public:
    SettingsPreferencesStore();
    explicit SettingsPreferencesStore(const QString& filePath); // for an explicit file
    [[nodiscard]] Read value(const QString& key) override;
    [[nodiscard]] QString setValue(const QString& key, const QVariant& value) override;
    [[nodiscard]] QString remove(const QString& key) override;
    [[nodiscard]] QString fileName() const { return m_settings->fileName(); }

private:
    [[nodiscard]] QString statusError() const;
    std::unique_ptr<QSettings> m_settings;
};
