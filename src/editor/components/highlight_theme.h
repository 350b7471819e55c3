#pragma once

#include "editor/components/highlight_style.h"

#include <QHash>
#include <QString>

// A highlight theme: class name -> text style, with "root" for the block's own colours.
// Made from a highlight.js style sheet: every rule whose selectors are single classes (".hljs"
// for "root", ".hljs-NAME" for NAME) contributes its colour, background, weight, slant and
// underline; rules on nested selectors (".hljs-class .hljs-title") are not used.
class HighlightTheme
{
public:
    HighlightTheme() = default;
    HighlightTheme(QString name, QHash<QString, HighlightStyle> styles);

    [[nodiscard]] static HighlightTheme fromCss(const QString& name, const QString& css);
    // Reads "<stylesDir>/<name>.css"; an empty theme of that name when the file is missing.
    [[nodiscard]] static HighlightTheme load(const QString& name, const QString& stylesDir);
    // "atom-one-dark" or "atom-one-light" from the installed highlight.js style sheets
    // (read once and kept).
    [[nodiscard]] static const HighlightTheme& atomOneDark();
    [[nodiscard]] static const HighlightTheme& atomOneLight();
    // The theme for the app's colour scheme.
    [[nodiscard]] static const HighlightTheme& forScheme(bool dark);

    [[nodiscard]] const QString& name() const { return m_name; }
    [[nodiscard]] bool isEmpty() const { return m_styles.isEmpty(); }
    [[nodiscard]] std::optional<HighlightStyle> style(const QString& className) const;
    [[nodiscard]] const QHash<QString, HighlightStyle>& styles() const { return m_styles; }

private:
    QString m_name;
    QHash<QString, HighlightStyle> m_styles;
};

// Where the highlight.js package is installed ("lib/" holds the code, "styles/" the themes).
[[nodiscard]] QString defaultHighlightJsRoot();
