/*
 * Checks the type of stored entries on top of a QSettings file. boolValue and textValue fetch
 * through the virtual value() and pass a failure or an absent entry on unchanged, so they add an
 * error only when an entry exists with the wrong type. The QSettings class syncs with the file on
 * every read, write and removal and then turns the status into text, where empty means success.
 */
#include "preferences_store.h"

PreferencesStore::Read PreferencesStore::boolValue(const QString& key)
{
    Read read = value(key);
    if (!read.ok() || !read.value)
        return read;
    const QVariant& v = *read.value;
    if (v.typeId() == QMetaType::Bool)
        return read;
    // Only the exact lower-case words count: "true" becomes QVariant(true), while "TRUE" or "1"
    // ends in the error below.
    if (v.typeId() == QMetaType::QString) {
        const QString text = v.toString();
        if (text == QLatin1String("true") || text == QLatin1String("false"))
            return {QVariant(text == QLatin1String("true")), {}};
    }
    return {std::nullopt, QStringLiteral("the entry \"%1\" is not a boolean").arg(key)};
}

PreferencesStore::Read PreferencesStore::textValue(const QString& key)
{
    Read read = value(key);
    if (!read.ok() || !read.value)
        return read;
    if (read.value->typeId() == QMetaType::QString)
        return read;
    // The file format may hand back a list for text with commas; anything but text is not ours.
    return {std::nullopt, QStringLiteral("the entry \"%1\" is not text").arg(key)};
}

SettingsPreferencesStore::SettingsPreferencesStore()
    : m_settings(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                             QStringLiteral("Domivo"), QStringLiteral("Domivo")))
{}

SettingsPreferencesStore::SettingsPreferencesStore(const QString& filePath)
    : m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{}

QString SettingsPreferencesStore::statusError() const
{
    switch (m_settings->status()) {
    case QSettings::NoError:
        return {};
    case QSettings::AccessError:
        return QStringLiteral("the settings file %1 cannot be read or written")
            .arg(m_settings->fileName());
    case QSettings::FormatError:
        return QStringLiteral("the settings file %1 is damaged").arg(m_settings->fileName());
    }
    return QStringLiteral("unknown settings error");
}

PreferencesStore::Read SettingsPreferencesStore::value(const QString& key)
{
    m_settings->sync(); // pick up changes made by another instance of the program
    if (QString error = statusError(); !error.isEmpty())
        return {std::nullopt, error};
    // value() would return an invalid QVariant for a missing key; asking first keeps an absent
    // entry apart from a stored one.
    if (!m_settings->contains(key))
        return {};
    return {m_settings->value(key), {}};
}

QString SettingsPreferencesStore::setValue(const QString& key, const QVariant& value)
{
    m_settings->setValue(key, value);
    // setValue alone changes only the copy in memory; without this sync the status could not yet
    // show that writing the file failed.
    m_settings->sync();
    return statusError();
}

QString SettingsPreferencesStore::remove(const QString& key)
{
    // QSettings also removes the keys beneath this one: removing "a" takes "a/b" with it.
    m_settings->remove(key);
    m_settings->sync();
    return statusError();
}
