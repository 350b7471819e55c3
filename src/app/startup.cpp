/*
 * Moves start-up settings between the preference store and plain value structs. The theme texts
 * are first read unchanged into `StartupValues` and only converted to modes and colours by
 * `startupThemeValues`, so reading needs no theme logic. The window size takes its own path, with
 * a read and a write that must use the same two keys.
 */
#include "app/startup.h"

#include "store/color_converter.h"
#include "store/data_folder.h"
#include "store/preference_store.h"

StartupValues initBaseData(const PreferenceStore &prefs)
{
    StartupValues v;
    v.dataPath = getLocalPath();
    // Each fallback is the member's own initial value, so the defaults are kept in one place, the
    // struct. With only "theme_font_size" stored as 18, the size is 18 and the language stays
    // "system".
    v.language = prefs.getString(QStringLiteral("theme_language")).value_or(v.language);
    v.country = prefs.getString(QStringLiteral("theme_country")).value_or(v.country);
    v.themeMode = prefs.getString(QStringLiteral("theme_mode")).value_or(v.themeMode);
    v.themeColor = prefs.getString(QStringLiteral("theme_color")).value_or(v.themeColor);
    v.themeColorDark = prefs.getString(QStringLiteral("theme_color_dark")).value_or(v.themeColorDark);
    v.fontFamily = prefs.getString(QStringLiteral("theme_font_family")).value_or(v.fontFamily);
    v.fontSize = prefs.getDouble(QStringLiteral("theme_font_size")).value_or(v.fontSize);
    v.themeStyle = prefs.getString(QStringLiteral("theme_style")).value_or(v.themeStyle);
    return v;
}

ThemeValues startupThemeValues(const StartupValues &values)
{
    ThemeValues t;
    t.mode = themeModeFromText(values.themeMode);
    t.style = values.themeStyle;
    // An empty text skips the converter, and the colour keeps the initial value `ThemeValues`
    // gives it.
    if (!values.themeColor.isEmpty())
        t.color = stringToColor(values.themeColor);
    if (!values.themeColorDark.isEmpty())
        t.colorDark = stringToColor(values.themeColorDark);
    t.fontFamily = values.fontFamily;
    t.fontSize = values.fontSize;
    t.language = values.language;
    t.country = values.country;
    return t;
}

QSize storedWindowSize(const PreferenceStore &prefs)
{
    // With a stored width of 1300 and no stored height the result is 1300 x 720.
    const qint64 w = prefs.getInt(QStringLiteral("window_width")).value_or(kDefaultWindowWidth);
    const qint64 h = prefs.getInt(QStringLiteral("window_height")).value_or(kDefaultWindowHeight);
    return QSize(int(w), int(h));
}

void storeWindowSize(PreferenceStore &prefs, double width, double height)
{
    // The cast drops the fraction, so 1160.9 is stored as 1160. Both sides are set before the
    // single sync.
    prefs.setInt(QStringLiteral("window_width"), qint64(width));
    prefs.setInt(QStringLiteral("window_height"), qint64(height));
    prefs.sync();
}
