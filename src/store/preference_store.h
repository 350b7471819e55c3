#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

class PreferenceFile;

// The key-value preference store (window size, theme choices, profile fields).
// Backed by a QSettings file: the user's configuration by default, or an INI file that tests name.
//
// Reads and writes answer from memory at once. The file is written by a thread of its own:
// sync() hands it what changed, in order; changes made meanwhile are written together. Changes
// not handed over are handed over from the event loop, as QSettings does. Every store on one
// file in this process shares the same values. Destroying a store (or flush()) waits until
// what it changed is in the file.
class PreferenceStore
{
public:
    // The user's preferences of this application (organisation and application name of the
    // QCoreApplication).
    PreferenceStore();
    // Preferences kept in the INI file at `iniPath`.
    explicit PreferenceStore(const QString &iniPath);
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore &) = delete;
    PreferenceStore &operator=(const PreferenceStore &) = delete;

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
    // Removes the key and every key below it ("a" removes "a/b" too); "" removes all.
    void remove(const QString &key);
    // Hands the pending changes to the writer without waiting for it. False when the last
    // write that finished could not write the store (it is tried again with the next one).
    bool sync();
    // Hands the pending changes over and waits until the writer is done with them; false when
    // they could not be written.
    bool flush();

private:
    [[nodiscard]] QVariant value(const QString &key) const;
    void set(const QString &key, const QVariant &value);

    std::shared_ptr<PreferenceFile> m_file;
};
