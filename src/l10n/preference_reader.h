#pragma once

#include <QString>

#include <functional>
#include <optional>

class QSettings;

// Read access to the preference store: the text stored under a key, or nothing
// when the key is absent. Lets the language and contact settings be read from
// any store (the application's, or a temporary one in tests).
using PreferenceReader = std::function<std::optional<QString>(const QString& key)>;

// A reader over settings, which must outlive it.
[[nodiscard]] PreferenceReader preferenceReader(const QSettings& settings);
