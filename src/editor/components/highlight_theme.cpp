/*
 * Reads a style sheet into a table of class names and styles that callers query by class. Control
 * runs from load, which reads the file, to fromCss, which cuts the text into rules and hands their
 * declarations to applyDeclaration. The two built-in themes are function-local statics built on
 * first use, and forScheme picks between them.
 */
#include "editor/components/highlight_theme.h"

#include <QFile>
#include <QRegularExpression>

HighlightTheme::HighlightTheme(QString name, QHash<QString, HighlightStyle> styles)
    : m_name(std::move(name)), m_styles(std::move(styles))
{
}

namespace {

// Applies one declaration ("color: #abb2bf") to a style.
void applyDeclaration(HighlightStyle& style, const QString& property, const QString& value)
{
    const QString v = value.trimmed().toLower();
    if (property == QLatin1String("color")) {
        // A value QColor cannot read, such as "inherit", gives an invalid colour, and the one set
        // earlier stays.
        const QColor c = QColor::fromString(v);
        if (c.isValid())
            style.color = c;
    } else if (property == QLatin1String("background") || property == QLatin1String("background-color")) {
        // The shorthand may carry more than a colour, so just the first word is tried: "#282c34
        // url(x)" gives "#282c34".
        const QColor c = QColor::fromString(v.section(QLatin1Char(' '), 0, 0));
        if (c.isValid())
            style.background = c;
    } else if (property == QLatin1String("font-weight")) {
        // toInt gives 0 for a word, so "normal" clears bold, while "600" and "bold" set it.
        style.bold = v == QLatin1String("bold") || v.toInt() >= 600;
    } else if (property == QLatin1String("font-style")) {
        style.italic = v == QLatin1String("italic");
    } else if (property == QLatin1String("text-decoration")) {
        style.underline = v.contains(QLatin1String("underline"));
    }
}

} // namespace

HighlightTheme HighlightTheme::fromCss(const QString& name, const QString& css)
{
    static const QRegularExpression comments(QStringLiteral("/\\*[\\s\\S]*?\\*/"));
    static const QRegularExpression singleClass(QStringLiteral("^\\.hljs(?:-([A-Za-z0-9_-]+))?$"));
    QString text = css;
    // Comments must go before the splitting below, since a brace, comma or semicolon inside one
    // would cut a rule in the wrong place.
    text.remove(comments);
    QHash<QString, HighlightStyle> styles;
    const QStringList rules = text.split(QLatin1Char('}'), Qt::SkipEmptyParts);
    for (const QString& rule : rules) {
        const qsizetype open = rule.indexOf(QLatin1Char('{'));
        if (open < 0)
            continue;
        const QStringList selectors = rule.left(open).split(QLatin1Char(','));
        const QStringList declarations = rule.mid(open + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (const QString& rawSelector : selectors) {
            // The pattern is anchored at both ends: ".hljs-title" captures "title", ".hljs"
            // captures nothing and becomes "root", and ".hljs-class .hljs-title" fails on the
            // space.
            const QRegularExpressionMatch m = singleClass.match(rawSelector.trimmed());
            if (!m.hasMatch())
                continue;
            const QString key = m.captured(1).isEmpty() ? QStringLiteral("root") : m.captured(1);
            // operator[] returns the existing entry if there is one, so several rules for one
            // class add up in sheet order and the later value wins.
            HighlightStyle& style = styles[key];
            for (const QString& declaration : declarations) {
                const qsizetype colon = declaration.indexOf(QLatin1Char(':'));
                if (colon > 0)
                    applyDeclaration(style, declaration.left(colon).trimmed().toLower(),
                                     declaration.mid(colon + 1));
            }
        }
    }
    return HighlightTheme(name, styles);
}

HighlightTheme HighlightTheme::load(const QString& name, const QString& stylesDir)
{
    QFile file(stylesDir + QLatin1Char('/') + name + QStringLiteral(".css"));
    if (!file.open(QIODevice::ReadOnly))
        return HighlightTheme(name, {});
    return fromCss(name, QString::fromUtf8(file.readAll()));
}

const HighlightTheme& HighlightTheme::atomOneDark()
{
    // Loaded once per process: if the file cannot be opened on the first call, the empty theme is
    // kept for the rest of the run.
    static const HighlightTheme theme =
        load(QStringLiteral("atom-one-dark"), defaultHighlightJsRoot() + QStringLiteral("/styles"));
    return theme;
}

const HighlightTheme& HighlightTheme::atomOneLight()
{
    static const HighlightTheme theme =
        load(QStringLiteral("atom-one-light"), defaultHighlightJsRoot() + QStringLiteral("/styles"));
    return theme;
}

const HighlightTheme& HighlightTheme::forScheme(bool dark)
{
    return dark ? atomOneDark() : atomOneLight();
}

std::optional<HighlightStyle> HighlightTheme::style(const QString& className) const
{
    const auto it = m_styles.constFind(className);
    if (it == m_styles.constEnd())
        return std::nullopt;
    return *it;
}

QString defaultHighlightJsRoot()
{
    return QStringLiteral("/usr/share/nodejs/highlight.js");
}
