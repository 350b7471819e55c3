#pragma once

#include "l10n/locale_names.h"
#include "l10n/preference_reader.h"

#include <QList>
#include <QLocale>
#include <QString>

class QSettings;

// The user's language choice as stored in the preference store: ("system", ""),
// ("zh", "CN"), ("zh", "TW") or ("en", "US").
struct LanguageSetting {
    QString language = QStringLiteral("system");
    QString country;

    static constexpr const char* kLanguageKey = "theme_language";
    static constexpr const char* kCountryKey = "theme_country";

    // The stored pair; an absent key reads as "system" and an empty country.
    [[nodiscard]] static LanguageSetting fromPreferences(const PreferenceReader& preferences);
    [[nodiscard]] static LanguageSetting fromPreferences(const QSettings& preferences);

    [[nodiscard]] bool followsSystem() const { return language == u"system"; }

    friend bool operator==(const LanguageSetting&, const LanguageSetting&) = default;
};

// The locale to load for a setting. "system" follows the platform locale: Chinese
// in Hong Kong or Taiwan gives ("zh", "TW"), any other Chinese ("zh", "CN"), any
// other language ("en", "US"). Any other setting is taken as it is.
[[nodiscard]] LocaleId requestedLocale(const LanguageSetting& setting, const QLocale& systemLocale);

// The interface languages, in order of preference: en, zh_CN, zh_TW.
[[nodiscard]] const QList<LocaleId>& supportedLocales();

// The supported locale that a requested one resolves to: equal language and
// region, else the first of the same language, else the first of the same
// region, else English. ("en", "US") -> en; ("zh", "HK") -> zh_CN; ("fr", "FR") -> en.
[[nodiscard]] LocaleId resolveSupportedLocale(const LocaleId& requested);
