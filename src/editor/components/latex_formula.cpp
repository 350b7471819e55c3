/*
 * Splits an edited formula into the body and delimiter kind that a node stores, picks the text to
 * show or edit, and patches a formula LaTeX refused so that it can be compiled again. One source
 * string feeds both halves of the split. Apart from applyLatexSource, which changes the node it is
 * given, the functions here leave their inputs alone and return new text.
 */
#include "editor/components/latex_formula.h"

#include <QList>
#include <QRegularExpression>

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
    // Stays -1 when there is no opening; otherwise it is the index of the first body character.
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
            // Checking against start keeps the opening from being taken as a closing: "$$x$$"
            // steps q from 4 to 3 and yields "x", while a bare "$$" comes back whole.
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
    // Delimiter kinds are never "l" or "r", so a letter here can only be an alignment.
    const QString& legacy = node.altText();
    if (legacy == QLatin1String("l") || legacy == QLatin1String("r"))
        return legacy;
    return QString();
}

namespace {

// Positions of the braces of `formula` that have no partner: unclosed "{" and unopened "}".
// Escaped braces ("\\{", "\\}") do not count.
void unmatchedBraces(const QString& formula, QList<int>& open, QList<int>& stray)
{
    for (int i = 0; i < formula.size(); ++i) {
        const QChar c = formula.at(i);
        if (c == QLatin1Char('\\')) {
            // Skips the escaped character, so in "\\\\{" the two backslashes pair up and the brace
            // still counts.
            ++i;
            continue;
        }
        if (c == QLatin1Char('{'))
            open.append(i);
        else if (c == QLatin1Char('}')) {
            if (open.isEmpty())
                stray.append(i);
            else
                open.removeLast();
        }
    }
}

const QString kRedOpen = QStringLiteral("{\\color{red}");

} // namespace

std::optional<QString> markMinorLatexFault(const QString& formula, const QString& log)
{
    if (log.contains(QLatin1String("! Undefined control sequence."))) {
        // The log's context line ends with the command LaTeX did not know.
        static const QRegularExpression context(QStringLiteral("! Undefined control sequence\\.\\s*\\n(?:[^\\n]*\\n)*?l\\.\\d+ ([^\\n]*)"));
        static const QRegularExpression lastCommand(QStringLiteral("\\\\([A-Za-z]+)\\s*\\z"));
        const QRegularExpressionMatch line = context.match(log);
        // TeX breaks its context line right after the unknown command, so "l.8 $\\displaystyle
        // \\foo" gives "foo".
        const QRegularExpressionMatch command = line.hasMatch() ? lastCommand.match(line.captured(1)) : QRegularExpressionMatch();
        if (command.hasMatch()) {
            const QString name = command.captured(1);
            // The lookahead keeps \foo from matching inside \foobar.
            const QRegularExpression use(QStringLiteral("\\\\") + name + QStringLiteral("(?![A-Za-z])"));
            if (formula.contains(use)) {
                QString mended = formula;
                mended.replace(use, kRedOpen + QStringLiteral("\\text{\\textbackslash ") + name + QStringLiteral("}}"));
                return mended;
            }
        }
        // Braces are not tried here, since closing them would leave the unknown command in place.
        return std::nullopt;
    }
    QList<int> open;
    QList<int> stray;
    unmatchedBraces(formula, open, stray);
    if (stray.isEmpty() && open.isEmpty())
        return std::nullopt;
    QString mended = formula;
    // Goes from the last position to the first, because each replacement lengthens the text after
    // it. "a}b{c" becomes "a{\color{red}\}}b{c}".
    for (int i = int(stray.size()) - 1; i >= 0; --i)
        mended.replace(stray.at(i), 1, kRedOpen + QStringLiteral("\\}}"));
    mended += QString(open.size(), QLatin1Char('}'));
    return mended;
}
