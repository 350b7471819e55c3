/*
 * Builds a complete theme from the user's theme choices and holds the one in effect. A palette is
 * made first, because the text styles take their colour from it; themeLight() and themeDark() join
 * the two. The theme in effect sits in one static slot, which currentAppTheme() hands out by
 * reference and setCurrentAppTheme() overwrites, announcing a real change through the notifier.
 * The helpers for mode, font size and family work out arguments for the builders, which don't call
 * them, so a caller has to apply them first.
 */
#include "store/app_theme.h"

#include "store/app_theme_notifier.h"
#include "store/path_guard.h"

#include <QFileInfo>

namespace {

QColor argb(quint32 value)
{
    return QColor::fromRgba(value);
}

// `alpha` runs from 0 to 1 and replaces whatever the top byte of `rgb` held.
QColor withAlpha(quint32 rgb, double alpha)
{
    QColor c = QColor::fromRgba(0xFF000000u | rgb);
    c.setAlphaF(float(alpha));
    return c;
}

} // namespace

ThemeMode themeModeFromText(const QString &text)
{
    if (text == QLatin1String("light"))
        return ThemeMode::Light;
    if (text == QLatin1String("dark"))
        return ThemeMode::Dark;
    // Unknown or empty text ends here too, so an unreadable setting follows the desktop.
    return ThemeMode::System;
}

QString themeModeToText(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::Light:
        return QStringLiteral("light");
    case ThemeMode::Dark:
        return QStringLiteral("dark");
    case ThemeMode::System:
        break;
    }
    return QStringLiteral("system");
}

// `color` replaces onPrimary alone, in every style; the other roles depend only on the style.
ThemePalette lightPalette(const QString &style, const std::optional<QColor> &color)
{
    const bool isLight = style == QLatin1String("light");
    const bool isEyes = style == QLatin1String("eyes");
    const bool isDef = !isLight && !isEyes;

    ThemePalette p;
    p.dark = false;
    p.primary = argb(0xFF448AFF);
    p.onPrimary = color ? *color : argb(isLight ? 0xFFFAFAFA : isEyes ? 0xFFF5ECD8 : 0xFF212121);
    p.secondary = argb(isEyes ? 0xFFFAF3E2 : 0xFFFFFFFF);
    // Copied from a role set above, as tabBarDivider and appBarBackground are below, so the order
    // of these assignments matters: placed earlier, the copy would be an invalid colour.
    p.onSecondary = p.secondary;
    p.error = argb(0xFFF44336);
    p.onError = argb(0xFF000000);
    p.surface = argb(0xFF000000);
    p.onSurface = argb(0xFF484848);
    p.tertiary = argb(0x42000000);
    p.onTertiary = argb(0xFFDADADA);
    p.tertiaryContainer = argb(0xFFF5F5F5);
    p.surfaceDim = argb(0xFF888888);
    p.onSurfaceVariant = argb(0xFF82B1FF);
    p.outline = argb(isEyes ? 0xFFEAE3CF : 0xFFF5F4F1);
    p.shadow = argb(0x42000000);
    p.scrim = argb(0xFFEDEDED);
    p.inverseSurface = argb(isDef ? 0xFFFFFFFF : 0xDD000000);
    p.onInverseSurface = withAlpha(0x000000, isDef ? 0.06 : 0.1);
    p.inversePrimary = argb(isEyes ? 0xFFE1D8C5 : 0xF5F5F5F5);
    p.surfaceTint = argb(isDef ? 0xFFFFFFFF : 0xFF000000);
    p.pageBackground = argb(isEyes ? 0xFFFAF3E2 : 0xFFFFFFFF);
    p.textColor = argb(0xFF000000);
    p.textCursor = argb(0xFF000000);
    p.textSelection = argb(0xFFACCEF7);
    p.selectionHandles = argb(0xFF448AFF);
    p.tabBarDivider = p.onInverseSurface;
    p.divider = argb(0xFF494949);
    p.appBarBackground = p.pageBackground;
    p.appBarText = argb(0xFF000000);
    p.appBarIcons = argb(0xFF000000);
    p.appBarShadow = argb(0x42000000);
    p.appBarSurfaceTint = argb(0xFFFFFFFF);
    return p;
}

// Members not set here, such as the divider sizes and the app bar elevations, keep the defaults of
// ThemePalette, as they do in lightPalette().
ThemePalette darkPalette(const std::optional<QColor> &colorDark)
{
    ThemePalette p;
    p.dark = true;
    p.primary = argb(0xFF448AFF);
    p.onPrimary = colorDark ? *colorDark : argb(0xFF212121);
    p.secondary = argb(0xFF1E1E1E);
    p.onSecondary = argb(0xFF202020);
    p.error = argb(0xFFF44336);
    p.onError = argb(0xFFFFFFFF);
    p.surface = argb(0xFFD1D1D1);
    p.onSurface = argb(0xFFB8B8B8);
    p.tertiary = argb(0xFF000000);
    p.onTertiary = argb(0xFF4D4D4D);
    p.tertiaryContainer = argb(0xFF4D4D4D);
    p.surfaceDim = argb(0xFFD2D2D2);
    p.onSurfaceVariant = argb(0xFF448AFF);
    p.outline = argb(0xFF343434);
    p.shadow = argb(0xFF000000);
    p.scrim = argb(0xFFB8B8B8);
    p.inverseSurface = argb(0xFFFFFFFF);
    p.onInverseSurface = withAlpha(0xFFFFFF, 0.1);
    p.inversePrimary = argb(0xFF181818);
    p.surfaceTint = argb(0xFFE1E0E0);
    p.pageBackground = argb(0xFF1E1E1E);
    p.textColor = argb(0xFFD1D1D1);
    p.textCursor = argb(0xFFD1D1D1);
    p.textSelection = argb(0xB538669A);
    p.selectionHandles = argb(0xFF448AFF);
    p.tabBarDivider = withAlpha(0xFFFFFF, 0.1);
    p.divider = argb(0xFF494949);
    p.appBarBackground = argb(0xFF202020);
    p.appBarText = argb(0xFFFFFFFF);
    p.appBarIcons = argb(0xFFD1D1D1);
    p.appBarShadow = argb(0xFF000000);
    p.appBarSurfaceTint = argb(0xFF000000);
    return p;
}

TextStyles textTheme(const QColor &textColor, const QString &family, double size)
{
    struct Row
    {
        TextRole role;
        double delta;
        bool bold;
    };
    // Each role but Count needs a row: one left out would keep the font size 0 of a fresh
    // TextStyle. A base size of 16 gives HeadlineSmall 16 + 6 = 22 and DisplaySmall 16 - 5 = 11,
    // so the base must be above 5 for all sizes to stay positive.
    static constexpr Row rows[] = {
        {TextRole::HeadlineSmall, 6, true}, {TextRole::TitleLarge, 5, true},
        {TextRole::TitleMedium, 4, true},   {TextRole::TitleSmall, 3, true},
        {TextRole::BodyLarge, 2, true},     {TextRole::BodyMedium, 0, false},
        {TextRole::BodySmall, -2, false},   {TextRole::DisplayLarge, -3, false},
        {TextRole::DisplayMedium, -4, false}, {TextRole::DisplaySmall, -5, false},
    };
    TextStyles out;
    for (const Row &r : rows) {
        TextStyle &s = out.styles[size_t(r.role)];
        s.fontSize = size + r.delta;
        s.weight = r.bold ? 700 : 400;
        s.letterSpacing = r.bold ? 2 : 1;
        s.lineHeight = 1.4;
        s.color = textColor;
        s.family = family;
    }
    return out;
}

AppTheme themeLight(const QString &style, const std::optional<QColor> &color, const QString &family,
                    double size)
{
    AppTheme t;
    t.palette = lightPalette(style, color);
    t.text = textTheme(t.palette.textColor, family, size);
    t.fontFamily = family;
    return t;
}

AppTheme themeDark(const std::optional<QColor> &colorDark, const QString &family, double size)
{
    AppTheme t;
    t.palette = darkPalette(colorDark);
    t.text = textTheme(t.palette.textColor, family, size);
    t.fontFamily = family;
    return t;
}

// A font size of 16 becomes 15 for "en" and stays 16 for any other text, the empty one included.
double themeFontSize(const QString &language, double fontSize)
{
    return language == QLatin1String("en") ? fontSize - 1 : fontSize;
}

bool useDarkTheme(ThemeMode mode, bool desktopIsDark)
{
    switch (mode) {
    case ThemeMode::Light:
        return false;
    case ThemeMode::Dark:
        return true;
    case ThemeMode::System:
        break;
    }
    return desktopIsDark;
}

namespace {
AppTheme &themeSlot()
{
    // Built on first use, so currentAppTheme() has a full theme to give even before the first
    // setCurrentAppTheme().
    static AppTheme theme = themeLight(QStringLiteral("light"), std::nullopt, QString(), 16);
    return theme;
}
} // namespace

const AppTheme &currentAppTheme()
{
    // The reference stays valid, but its contents change with the next setCurrentAppTheme();
    // whoever needs the old theme afterwards must copy it.
    return themeSlot();
}

AppThemeNotifier &AppThemeNotifier::instance()
{
    static AppThemeNotifier notifier;
    return notifier;
}

void setCurrentAppTheme(const AppTheme &theme)
{
    // An equal theme sends no signal, so a rebuild with unchanged settings doesn't make the views
    // restyle themselves.
    if (themeSlot() == theme)
        return;
    // Stored before the signal goes out: directly connected slots run inside the emit and must
    // already find the new theme in currentAppTheme().
    themeSlot() = theme;
    emit AppThemeNotifier::instance().changed();
}

QString themeFontFamilyFor(const QString &family, const QString &dataPath,
                           const FontRegistrar &registerFont)
{
    const QString msyh = QStringLiteral("msyh");
    if (family == QLatin1String("system"))
        return QString();
    if (family == msyh || family.isEmpty())
        return msyh;
    // The name becomes part of a path, so it is checked before the path is built. With an empty
    // dataPath that path would start at the root, as /fonts/name.ttf.
    if (!isSafeFileName(family) || dataPath.isEmpty())
        return msyh;
    const QString path = dataPath + QStringLiteral("/fonts/") + family + QStringLiteral(".ttf");
    if (!QFileInfo(path).isFile())
        return msyh;
    // An empty registerFont counts as a failure, since calling it would throw. Nothing is
    // remembered here: a family that gets this far is registered again on each call.
    return registerFont && registerFont(path, family) ? family : msyh;
}

#include "moc_app_theme_notifier.cpp"
