/*
 * Wraps a settings store, held by reference, so that an absent key reads as nothing.
 */
#include "l10n/preference_reader.h"

#include <QSettings>

PreferenceReader preferenceReader(const QSettings& settings) {
    return [&settings](const QString& key) -> std::optional<QString> {
        if (!settings.contains(key))
            return std::nullopt;
        return settings.value(key).toString();
    };
}
