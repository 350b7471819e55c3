/*
 * Checks a locale's language against the supported list; the QLocale overload first cuts its name
 * to the language part, so "en_GB" passes and "C" does not.
 */
#include "l10n/app_localization_delegate.h"

#include "l10n/language_setting.h"

bool AppLocalizationDelegate::isSupported(const LocaleId& locale) const {
    for (const LocaleId& supported : supportedLocales()) {
        if (supported.language == locale.language)
            return true;
    }
    return false;
}

bool AppLocalizationDelegate::isSupported(const QLocale& locale) const {
    const QString name = locale.name(); // "zh_HK", "en_GB", "C"
    return isSupported(LocaleId{localeLanguagePart(name), QString()});
}
