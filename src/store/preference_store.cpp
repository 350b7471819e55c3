#include "store/preference_store.h"

PreferenceStore::PreferenceStore()
    : m_settings(std::make_unique<QSettings>())
{
}

PreferenceStore::PreferenceStore(const QString &iniPath)
    : m_settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat))
{
}

bool PreferenceStore::contains(const QString &key) const
{
    return m_settings->contains(key);
}

std::optional<QString> PreferenceStore::getString(const QString &key) const
{
    const QVariant v = m_settings->value(key);
    if (!v.isValid())
        return std::nullopt;
    return v.toString();
}

std::optional<qint64> PreferenceStore::getInt(const QString &key) const
{
    // Sizes may have been stored as floating point; truncate like an integer read would.
    const std::optional<double> d = getDouble(key);
    if (!d)
        return std::nullopt;
    return qint64(*d);
}

std::optional<double> PreferenceStore::getDouble(const QString &key) const
{
    const QVariant v = m_settings->value(key);
    if (!v.isValid())
        return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return d;
}

std::optional<bool> PreferenceStore::getBool(const QString &key) const
{
    const QVariant v = m_settings->value(key);
    if (!v.isValid())
        return std::nullopt;
    const QString s = v.toString();
    if (s == QLatin1String("true"))
        return true;
    if (s == QLatin1String("false"))
        return false;
    return v.toBool();
}

QStringList PreferenceStore::keys() const
{
    return m_settings->allKeys();
}

void PreferenceStore::setString(const QString &key, const QString &value)
{
    m_settings->setValue(key, value);
}

void PreferenceStore::setInt(const QString &key, qint64 value)
{
    m_settings->setValue(key, value);
}

void PreferenceStore::setDouble(const QString &key, double value)
{
    m_settings->setValue(key, value);
}

void PreferenceStore::setBool(const QString &key, bool value)
{
    m_settings->setValue(key, value);
}

void PreferenceStore::remove(const QString &key)
{
    m_settings->remove(key);
}

bool PreferenceStore::sync()
{
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}
