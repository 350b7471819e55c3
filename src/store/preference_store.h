#pragma once

#include <QSettings>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

// The key-value preference store (window size, theme choices, profile fields).
// Backed by QSettings: the user's configuration by default, or an INI file that tests name.
class PreferenceStore
{
public:
    // The user's preferences of this application (organisation and application name of the
    // QCoreApplication).
    PreferenceStore();
    // Preferences kept in the INI file at `iniPath`.
    explicit PreferenceStore(const QString &iniPath);

    [[nodiscard]] bool contains(const QString &key) const;
    [[nodiscard]] std::optional<QString> getString(const QString &key) const;
    [[nodiscard]] std::optional<qint64> getInt(const QString &key) const;
    [[nodiscard]] std::optional<double> getDouble(const QString &key) const;
    [[nodiscard]] std::optional<bool> getBool(const QString &key) const;
    [[nodiscard]] QStringList keys() const;

    void setString(const QString &key, const QString &value);
    void setInt(const QString &key, qint64 value);
    void setDouble(const QString &key, double value);
    void setBool(const QString &key, bool value);
    void remove(const QString &key);
    // Writes pending changes to disk; false when the store could not be written.
    bool sync();

private:
    std::unique_ptr<QSettings> m_settings;
};
