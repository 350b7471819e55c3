#pragma once

#include "store/app_theme.h"

#include <QSize>
#include <QString>

class PreferenceStore;

// The values start-up reads before the first frame: the data-folder path and the eight theme
// preferences as stored (the first build of the shell hands them to the note store).
struct StartupValues
{
    QString dataPath;
    QString language = QStringLiteral("system");
    QString country;
    QString themeMode = QStringLiteral("system");
    QString themeColor;
    QString themeColorDark;
    QString fontFamily = QStringLiteral("msyh");
    double fontSize = 16;
    QString themeStyle = QStringLiteral("light");
};

// Reads the theme preferences (defaults for missing ones) and the data-folder path.
[[nodiscard]] StartupValues initBaseData(const PreferenceStore &prefs);

// The theme choices of the start-up values: mode text "light"/"dark"/other, colour texts read with
// the colour converter (an empty text is no colour).
[[nodiscard]] ThemeValues startupThemeValues(const StartupValues &values);

// Window size and limits.
inline constexpr int kDefaultWindowWidth = 1160;
inline constexpr int kDefaultWindowHeight = 720;
inline constexpr QSize kMinimumWindowSize{800, 500};

// The stored window size ("window_width", "window_height"), each defaulting on its own.
[[nodiscard]] QSize storedWindowSize(const PreferenceStore &prefs);
// Stores a logical size, each side truncated to an integer.
void storeWindowSize(PreferenceStore &prefs, double width, double height);
