#pragma once

#include <QColor>
#include <QString>

#include <array>
#include <functional>
#include <optional>

// Light, dark or following the desktop.
enum class ThemeMode { Light, Dark, System };

[[nodiscard]] ThemeMode themeModeFromText(const QString &text);
[[nodiscard]] QString themeModeToText(ThemeMode mode);

// The theme choices the user makes on the settings page. Held by NoteMachine during a run and by
// the preference store across runs.
struct ThemeValues
{
    ThemeMode mode = ThemeMode::System;
    QString style = QStringLiteral("light");
    std::optional<QColor> color;
    std::optional<QColor> colorDark;
    QString fontFamily = QStringLiteral("msyh");
    double fontSize = 16.0;
    QString language;
    QString country;

    bool operator==(const ThemeValues &) const = default;
};

// The colour roles every view takes its colours from.
struct ThemePalette
{
    bool dark = false;
    QColor primary;
    QColor onPrimary;
    QColor secondary;
    QColor onSecondary;
    QColor error;
    QColor onError;
    QColor surface;
    QColor onSurface;
    QColor tertiary;
    QColor onTertiary;
    QColor tertiaryContainer;
    QColor surfaceDim;
    QColor onSurfaceVariant;
    QColor outline;
    QColor shadow;
    QColor scrim;
    QColor inverseSurface;
    QColor onInverseSurface;
    QColor inversePrimary;
    QColor surfaceTint;
    QColor pageBackground;
    QColor textColor;
    QColor textCursor;
    QColor textSelection;
    QColor selectionHandles;
    QColor tabBarDivider;
    double tabBarDividerHeight = 0.6;
    QColor divider;
    double dividerThickness = 1.0;
    QColor appBarBackground;
    QColor appBarText;
    QColor appBarIcons;
    QColor appBarShadow;
    QColor appBarSurfaceTint;
    double appBarElevation = 2.0;
    double appBarScrolledElevation = 1.0;
    bool appBarCentredTitle = true;

    bool operator==(const ThemePalette &) const = default;
};

// One text style of the type scale. An empty family means the toolkit's default font.
struct TextStyle
{
    double fontSize = 0;
    int weight = 400;
    double letterSpacing = 0;
    double lineHeight = 1.4; // times the font size
    QColor color;
    QString family;

    bool operator==(const TextStyle &) const = default;
};

enum class TextRole {
    HeadlineSmall,
    TitleLarge,
    TitleMedium,
    TitleSmall,
    BodyLarge,
    BodyMedium,
    BodySmall,
    DisplayLarge,
    DisplayMedium,
    DisplaySmall,
    Count
};

struct TextStyles
{
    std::array<TextStyle, size_t(TextRole::Count)> styles;
    [[nodiscard]] const TextStyle &operator[](TextRole role) const { return styles[size_t(role)]; }
    bool operator==(const TextStyles &) const = default;
};

// A complete application theme: colours and text styles.
struct AppTheme
{
    ThemePalette palette;
    TextStyles text;
    QString fontFamily; // empty: the toolkit's default font
    bool operator==(const AppTheme &) const = default;
};

// The light theme of a style ("light", "eyes", anything else is "def") with the chosen colour.
[[nodiscard]] ThemePalette lightPalette(const QString &style, const std::optional<QColor> &color);
// The dark theme with the chosen dark colour.
[[nodiscard]] ThemePalette darkPalette(const std::optional<QColor> &colorDark);
// The ten text styles for a text colour, family (empty: default font) and base size.
[[nodiscard]] TextStyles textTheme(const QColor &textColor, const QString &family, double size);

[[nodiscard]] AppTheme themeLight(const QString &style, const std::optional<QColor> &color,
                                  const QString &family, double size);
[[nodiscard]] AppTheme themeDark(const std::optional<QColor> &colorDark, const QString &family,
                                 double size);

// The size the themes use: one less for the stored language "en" (not for "system").
[[nodiscard]] double themeFontSize(const QString &language, double fontSize);

// Whether the theme mode gives the dark theme; `desktopIsDark` decides for System.
[[nodiscard]] bool useDarkTheme(ThemeMode mode, bool desktopIsDark);

// The theme in effect for the current run. Set by the application shell at every rebuild; views
// read their colours and text styles from it by role.
[[nodiscard]] const AppTheme &currentAppTheme();
void setCurrentAppTheme(const AppTheme &theme);

// Registers the font file at `path` with the toolkit under the family name `family`; false when the
// file cannot be read or is no font.
using FontRegistrar = std::function<bool(const QString &path, const QString &family)>;

// The family the themes use for the chosen `family`: empty for "system" (the toolkit's default
// font), "msyh" for the application's own font, else the font file `dataPath`/fonts/<family>.ttf
// registered under its name, falling back to "msyh" when the file is missing, unreadable or the
// name is not a plain file name.
[[nodiscard]] QString themeFontFamilyFor(const QString &family, const QString &dataPath,
                                         const FontRegistrar &registerFont);
