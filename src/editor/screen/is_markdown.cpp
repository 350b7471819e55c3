#include "editor/screen/is_markdown.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>

namespace {

// "." of the patterns: anything but a line terminator.
#define DOT "[^\\n\\r\\x{2028}\\x{2029}]"
// A line terminator, or the start of the paragraph.
#define LINE_START "(?:^|[\\n\\r\\x{2028}\\x{2029}])"
// "\s": white space including the Unicode spaces.
#define SPACE "[\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]"

// The patterns in the order they are tried: the line-start list, then the inline list. The
// look-behind patterns of the inline list (a link's or an image's text and target) only ask
// whether such a place exists; they are written as plain searches anchored at the first "[" (or
// "![") of a line, with the first "](" after it taken atomically, which finds the same places in
// one pass over each line.
const QList<QRegularExpression> &patterns()
{
    static const QList<QRegularExpression> list = [] {
        const char *const sources[] = {
            // Line starts.
            "^\\|" DOT "+\\|\\z",
            "^(\\-|\\*|\\+)",
            "^\\#{1,6}",
            "^[0-9](\\.|\\x{3002})",
            "^\\-?" SPACE "?\\[x?\\]",
            "^(\\>|\\x{300B})",
            "^(`{3,})",
            "^\\-{3,}\\z",
            "^\\!\\[" DOT "*\\]\\(" DOT "*\\)",
            // Inline.
            "(https?|ftp|file)://[-A-Za-z0-9+&@#/%?=~_|!:,.;]+[-A-Za-z0-9+&@#/%=~_|]",
            "\\-{3,}",
            LINE_START "(?:(?!\\!\\[)" DOT ")*+\\!\\[(?>" DOT "*?\\]\\()" DOT "*\\)",
            LINE_START "[^\\[\\n\\r\\x{2028}\\x{2029}]*+\\[(?>" DOT "*?\\]\\()" DOT "*\\)",
            LINE_START "(?:(?!\\!\\[)" DOT ")*+\\!\\[(?>" DOT "*?\\]\\()",
            LINE_START "[^\\[\\n\\r\\x{2028}\\x{2029}]*+\\[(?>" DOT "*?\\]\\()",
            "\\*\\*" DOT "*\\*\\*",
            "\\*" DOT "*\\*",
            "\\~\\~" DOT "*\\~\\~",
            "\\~" DOT "*\\~",
            "__" DOT "*__",
            "_" DOT "*_",
        };
        QList<QRegularExpression> compiled;
        for (const char *source : sources) {
            QRegularExpression expression(QString::fromUtf8(source));
            expression.optimize();
            Q_ASSERT(expression.isValid());
            compiled.append(expression);
        }
        return compiled;
    }();
    return list;
}

#undef DOT
#undef LINE_START
#undef SPACE

} // namespace

bool isLineMarkdown(const QString &paragraph)
{
    for (const QRegularExpression &pattern : patterns()) {
        if (pattern.match(paragraph).hasMatch())
            return true;
    }
    return false;
}

bool isLinesMarkdown(const QString &text)
{
    static const QRegularExpression escapedBreaks(QStringLiteral("(\\\\n)+"));
    QString normalised = text;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n\n"));
    normalised.replace(QStringLiteral("\\r\\n"), QStringLiteral("\n\n"));
    normalised.replace(escapedBreaks, QStringLiteral("\n\n"));
    const QStringList paragraphs = normalised.split(QStringLiteral("\n\n"));
    if (paragraphs.size() == 1)
        return isLineMarkdown(normalised);
    for (const QString &paragraph : paragraphs) {
        if (isLineMarkdown(paragraph))
            return true;
    }
    return false;
}
