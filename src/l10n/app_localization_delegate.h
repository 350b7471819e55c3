#pragma once

#include "l10n/s.h"

#include <QLocale>

// Hands S to the application's view tree: which locales the interface supports
// and how a locale is loaded. It holds no state.
class AppLocalizationDelegate {
public:
    // True when the language is one of the supported ones ("en" or "zh"); the
    // region is not compared.
    [[nodiscard]] bool isSupported(const LocaleId& locale) const;
    [[nodiscard]] bool isSupported(const QLocale& locale) const;

    S load(const LocaleId& locale) const { return S::load(locale); }

    // A rebuild with an unchanged locale never reloads.
    [[nodiscard]] bool shouldReload(const AppLocalizationDelegate&) const { return false; }
};
