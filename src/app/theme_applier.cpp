/*
 * Translates an AppTheme into what Qt's stock widgets read, a QPalette and a default font.
 * applyTheme stores the theme first, then sets palette and font, and announces the change last.
 */
#include "app/theme_applier.h"

#include "store/app_theme_notifier.h"

#include <QApplication>
#include <QSignalBlocker>
#include <QFont>

QPalette paletteFor(const ThemePalette &t)
{
    QPalette p;
    p.setColor(QPalette::Window, t.pageBackground);
    p.setColor(QPalette::WindowText, t.textColor);
    p.setColor(QPalette::Base, t.secondary);
    p.setColor(QPalette::AlternateBase, t.tertiaryContainer);
    p.setColor(QPalette::Text, t.textColor);
    p.setColor(QPalette::Button, t.onPrimary);
    p.setColor(QPalette::ButtonText, t.textColor);
    p.setColor(QPalette::Highlight, t.textSelection);
    p.setColor(QPalette::HighlightedText, t.textColor);
    p.setColor(QPalette::PlaceholderText, t.surfaceDim);
    p.setColor(QPalette::ToolTipBase, t.inverseSurface);
    // The tooltip background is the inverse surface, so its text flips too: black in a dark theme,
    // white in a light one.
    p.setColor(QPalette::ToolTipText, t.dark ? QColor(Qt::black) : QColor(Qt::white));
    p.setColor(QPalette::Link, t.primary);
    p.setColor(QPalette::Mid, t.divider);
    p.setColor(QPalette::Shadow, t.shadow);
    // The two-argument setColor fills every colour group, so these disabled overrides must come
    // after it.
    p.setColor(QPalette::Disabled, QPalette::Text, t.surfaceDim);
    p.setColor(QPalette::Disabled, QPalette::WindowText, t.surfaceDim);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, t.surfaceDim);
    return p;
}

bool isDarkPalette(const QPalette &palette)
{
    // Lightness runs from 0 to 255: 127 counts as dark, 128 as light.
    return palette.color(QPalette::Window).lightness() < 128;
}

void applyTheme(QApplication &app, const AppTheme &theme)
{
    // Views hear of the new theme once the toolkit's palette and font are in place too.
    {
        const QSignalBlocker quiet(&AppThemeNotifier::instance());
        setCurrentAppTheme(theme);
    }
    app.setPalette(paletteFor(theme.palette));
    QFont font = app.font();
    if (!theme.fontFamily.isEmpty())
        font.setFamilies({theme.fontFamily});
    // setPixelSize needs a positive value: 13.6 becomes 14, while 0.3 rounds to 0 and is raised to
    // 1.
    font.setPixelSize(qMax(1, qRound(theme.text[TextRole::BodyMedium].fontSize)));
    app.setFont(font);
    emit AppThemeNotifier::instance().changed();
}
