/*
 * Converts an application theme into what the editor draws with: a style builder, a palette and a
 * selection style. The builder starts from the theme's body text and applies a run's attributions
 * one after another. The theme names its font by the family "msyh", which is swapped for the
 * registered font when a role is converted, so the fonts should be registered before text is
 * measured.
 */
#include "viewer_style.h"

#include <QFont>
#include <QFontDatabase>

void registerViewerFonts()
{
    // The result is not checked: if the font file cannot be loaded, Qt's font matching picks a
    // substitute.
    QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"));
}

AppTheme viewerTheme(bool dark)
{
    return dark ? themeDark(std::nullopt, QStringLiteral("msyh"), 16)
                : themeLight(QStringLiteral("light"), std::nullopt, QStringLiteral("msyh"), 16);
}

namespace {

// Copies the role's font, spacing and colour into a run style. A role without a family leaves the
// run's default families in place.
TextRunStyle fromRole(const TextStyle& style)
{
    TextRunStyle run;
    // The application's own family "msyh" is WenQuanYi Micro Hei here.
    if (style.family == QLatin1String("msyh"))
        run.families = {QStringLiteral("WenQuanYi Micro Hei")};
    else if (!style.family.isEmpty())
        run.families = {style.family};
    run.fontSize = style.fontSize;
    run.weight = style.weight;
    run.letterSpacing = style.letterSpacing;
    run.lineHeight = style.lineHeight;
    run.color = style.color;
    return run;
}

} // namespace

TextStyleBuilder viewerStyleBuilder(const AppTheme& theme)
{
    // The theme is captured by value, so the builder stays valid after the caller's theme is gone.
    return [theme](const AttributionSet& attributions) {
        const ThemePalette& palette = theme.palette;
        TextRunStyle style = fromRole(theme.text[TextRole::BodyMedium]);
        // The headings 1 to 5 and code replace the whole style, while the other branches change
        // single fields. The order of the set therefore decides what is kept: bold after header1
        // gives the headline's size at weight 700, whereas a replacement drops the fields set
        // before it.
        for (const Attribution& attribution : attributions) {
            const QString& id = attribution.id();
            if (id == QLatin1String("header1"))
                style = fromRole(theme.text[TextRole::HeadlineSmall]);
            else if (id == QLatin1String("header2"))
                style = fromRole(theme.text[TextRole::TitleLarge]);
            else if (id == QLatin1String("header3"))
                style = fromRole(theme.text[TextRole::TitleMedium]);
            else if (id == QLatin1String("header4"))
                style = fromRole(theme.text[TextRole::TitleSmall]);
            else if (id == QLatin1String("header5"))
                style = fromRole(theme.text[TextRole::BodyLarge]);
            else if (id == QLatin1String("header6"))
                style.weight = 700, style.lineHeight = 1.4, style.color = palette.surface;
            else if (id == Attributions::blockquoteId)
                style.lineHeight = 1.4, style.color = palette.onSurface;
            else if (id == Attributions::boldId)
                style.weight = 700;
            else if (id == Attributions::italicsId)
                style.italic = true;
            else if (id == Attributions::strikethroughId)
                style.lineThrough = true;
            else if (id == Attributions::underlineId)
                style.underline = true, style.color = palette.surface;
            else if (id == Attributions::labelId)
                style.color = Qt::red;
            else if (id == Attributions::ttId)
                style.color = QColor(0xFFFF9800);
            else if (id == Attributions::codeId) {
                style = fromRole(theme.text[TextRole::BodySmall]);
                style.color = palette.onSurface;
                style.letterSpacing = 1.0;
                // A translucent tint, so the page shows through: white at 77 of 255, about 30 %,
                // on dark, and black at 26 of 255, about 10 %, on light.
                style.background = palette.dark ? QColor(255, 255, 255, 77) : QColor(0, 0, 0, 26);
            } else if (attribution.isLink()) {
                style.color = QColor(0xFF448AFF);
                style.underline = true;
                // The underline has its own colour field, set here to match the link's text.
                style.decorationColor = QColor(0xFF448AFF);
            }
        }
        return style;
    };
}

// Takes over five values from the theme; whatever else an EditorPalette holds keeps its default.
EditorPalette viewerPalette(const AppTheme& theme)
{
    EditorPalette palette;
    palette.dark = theme.palette.dark;
    palette.onSurface = theme.palette.onSurface;
    palette.outline = theme.palette.outline;
    palette.pageBackground = theme.palette.pageBackground;
    palette.primary = theme.palette.primary;
    return palette;
}

SelectionStyle viewerSelectionStyle(const AppTheme& theme)
{
    // The caret's colour comes first, the highlight's second.
    return SelectionStyle(theme.palette.textCursor, theme.palette.textSelection);
}
