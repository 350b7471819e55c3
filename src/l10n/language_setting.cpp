/*
 * Reads the stored language choice and turns it into a locale in two steps. requestedLocale()
 * gives the wanted locale, which need not be in the supported list, and resolveSupportedLocale()
 * maps any locale to one that is.
 */
#include "l10n/language_setting.h"

#include <QSettings>

LanguageSetting LanguageSetting::fromPreferences(const PreferenceReader& preferences) {
    LanguageSetting setting;
    // The default replaces an absent key only; a stored empty language stays empty and so does not
    // follow the system.
    setting.language = preferences(QLatin1String(kLanguageKey)).value_or(QStringLiteral("system"));
    setting.country = preferences(QLatin1String(kCountryKey)).value_or(QString());
    return setting;
}

LanguageSetting LanguageSetting::fromPreferences(const QSettings& preferences) {
    return fromPreferences(preferenceReader(preferences));
}

LocaleId requestedLocale(const LanguageSetting& setting, const QLocale& systemLocale) {
    if (!setting.followsSystem())
        return {setting.language, setting.country};
    if (systemLocale.language() != QLocale::Chinese)
        return {QStringLiteral("en"), QStringLiteral("US")};
    // A platform locale without a region counts as mainland China; Qt fills in the
    // likely territory from the script (Hant gives Taiwan).
    const QLocale::Territory territory = systemLocale.territory();
    if (territory == QLocale::HongKong || territory == QLocale::Taiwan)
        return {QStringLiteral("zh"), QStringLiteral("TW")};
    return {QStringLiteral("zh"), QStringLiteral("CN")};
}

const QList<LocaleId>& supportedLocales() {
    // The order decides ties and the last resort: zh_CN stands before zh_TW, so ("zh", "HK") gives
    // zh_CN, and the first entry serves when nothing matches. As en has no region, ("en", "US") is
    // matched by language, not exactly.
    static const QList<LocaleId> locales{
        {QStringLiteral("en"), QString()},
        {QStringLiteral("zh"), QStringLiteral("CN")},
        {QStringLiteral("zh"), QStringLiteral("TW")},
    };
    return locales;
}

LocaleId resolveSupportedLocale(const LocaleId& requested) {
    const QList<LocaleId>& supported = supportedLocales();
    for (const LocaleId& locale : supported) {
        if (locale == requested)
            return locale;
    }
    for (const LocaleId& locale : supported) {
        if (locale.language == requested.language)
            return locale;
    }
    // An empty region would equal the empty one of en, so it is not compared. With a region,
    // ("fr", "TW") gives zh_TW.
    if (!requested.region.isEmpty()) {
        for (const LocaleId& locale : supported) {
            if (locale.region == requested.region)
                return locale;
        }
    }
    return supported.first();
}
