#include "editor/components/latex_formula.h"

#include "document/latex_node.h"

QString latexDelimiterKind(const QString& source)
{
    if (source.startsWith(QLatin1String("\\[")))
        return QStringLiteral("\\[");
    if (source.startsWith(QLatin1String("\\(")))
        return QStringLiteral("\\(");
    return QStringLiteral("$$");
}

QString latexBody(const QString& source)
{
    qsizetype start = -1;
    if (source.startsWith(QLatin1String("\\(")) || source.startsWith(QLatin1String("\\["))
        || source.startsWith(QLatin1String("$$")))
        start = 2;
    else if (source.startsWith(QLatin1Char('$')))
        start = 1;
    if (start < 0)
        return source;
    // The last closing delimiter after the opening one; "$$" closes as a whole.
    for (qsizetype q = source.size() - 1; q >= start; --q) {
        const QChar c = source.at(q);
        if (c == QLatin1Char('$')) {
            if (q - 1 >= start && source.at(q - 1) == QLatin1Char('$'))
                --q;
            return source.mid(start, q - start);
        }
        if ((c == QLatin1Char(')') || c == QLatin1Char(']')) && q - 1 >= start
            && source.at(q - 1) == QLatin1Char('\\'))
            return source.mid(start, q - 1 - start);
    }
    return source;
}

QString latexEditText(const QString& text)
{
    QString out = text;
    out.remove(QLatin1Char('$'));
    return out;
}

QString latexShownText(const QString& text, const QString& placeholder)
{
    return text.trimmed().isEmpty() ? placeholder : text;
}

void applyLatexSource(LatexNode& node, const QString& source)
{
    node.setText(latexBody(source));
    node.setAltText(latexDelimiterKind(source));
}

QString latexAlignment(const LatexNode& node)
{
    if (!node.alignment().isEmpty())
        return node.alignment();
    const QString& legacy = node.altText();
    if (legacy == QLatin1String("l") || legacy == QLatin1String("r"))
        return legacy;
    return QString();
}
