#pragma once

#include "store/app_theme.h"

#include <QColor>
#include <QString>
#include <QStringList>

// What the settings page's choice dialogs open with and store: the index a stored value selects
// and the value a confirmed index stores. Values are those of the "theme_" preferences.
namespace SettingsChoices {

// Theme mode: light 0, dark 1, follow-system 2.
[[nodiscard]] int themeModeIndex(ThemeMode mode);
[[nodiscard]] ThemeMode themeModeAt(int index);

// Theme style: "def" 0, "light" 1, "eyes" 2, anything else 0.
[[nodiscard]] int themeStyleIndex(const QString &style);
[[nodiscard]] QString themeStyleAt(int index);
// The bright theme colour that goes with a style.
[[nodiscard]] QColor themeStyleColor(const QString &style);

// Font families, in the dialog's order, by stored value.
[[nodiscard]] const QStringList &fontFamilyValues();
[[nodiscard]] int fontFamilyIndex(const QString &family);
// "msyh" for an index outside the table.
[[nodiscard]] QString fontFamilyAt(int index);
// Whether choosing the family needs its font file ("msyh" and "system" do not).
[[nodiscard]] bool fontFamilyNeedsFile(const QString &family);

// Font sizes "12" to "22": the stored size cut to a whole number minus 12 when in range, else 0.
[[nodiscard]] QStringList fontSizeOptions();
[[nodiscard]] int fontSizeIndex(double size);

// Language: "system" 0, "zh_CN" 1, "zh_TW" 2, anything else 3.
[[nodiscard]] int languageIndex(const QString &language, const QString &country);
struct LanguageChoice
{
    QString language;
    QString country;
};
[[nodiscard]] LanguageChoice languageAt(int index);

// The data-location row's subtitle on a desktop: the data folder's own path as the system writes
// it ("/home/me/Documents/kavenda" on Linux, "C:\Users\me\Documents\kavenda" on Windows).
[[nodiscard]] QString dataLocationText(const QString &dataFolder);

// The pages of the maker's web site: "download", "help", "user" (terms) and "privacy".
// English pages live under "/en". Empty when the site address is not a web address.
[[nodiscard]] QString webPageUrl(const QString &siteUrl, const QString &page, bool english);

} // namespace SettingsChoices
