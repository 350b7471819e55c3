/*
 * Rewrites note text around reading and writing: one function drops a placeholder and fixes the
 * length of the trailing run of line ends, the other joins neighbouring spans that carry the same
 * marker. The second compiles its patterns on first use and applies them in a fixed order, each to
 * the result of the one before.
 */
#include "document/markdown/editor_text_transforms.h"

#include "document/markdown/block_patterns.h"

#include <QRegularExpression>
#include <QStringList>

#include <array>

QString prepareNoteTextForReading(const QString& text)
{
    QString result = text;
    result.remove(QStringLiteral("![placeholder::::l]()"));
    qsizetype end = result.size();
    while (end > 0 && result.at(end - 1) == QLatin1Char('\n'))
        --end;
    // Text without a line end at its end is left alone; one trailing line end and twenty both
    // become ten.
    if (end < result.size()) {
        result.truncate(end);
        result += QString(10, QLatin1Char('\n'));
    }
    return result;
}

namespace {

struct DoubledMarker {
    QRegularExpression pattern;
    QString inner;
};

DoubledMarker doubled(const QString& outer, const QString& inner, QChar markerChar)
{
    const QString c = QRegularExpression::escape(QString(markerChar));
    const QString w = QStringLiteral("[a-zA-Z0-9\\x{4e00}-\\x{9fa5}]+");
    const QString pattern = QStringLiteral("(?<!%1)%2%3%4%3%2(?!%1)")
                                .arg(c, QRegularExpression::escape(outer), w,
                                     QRegularExpression::escape(inner));
    QRegularExpression re(pattern);
    re.optimize();
    return {re, inner};
}

} // namespace

QString mergeDoubledMarkers(const QString& text)
{
    static const std::array<DoubledMarker, 6> markers = {
        doubled(QStringLiteral("@@"), QStringLiteral("@@@@"), QLatin1Char('@')),
        doubled(QStringLiteral("%%"), QStringLiteral("%%%%"), QLatin1Char('%')),
        doubled(QStringLiteral("**"), QStringLiteral("****"), QLatin1Char('*')),
        doubled(QStringLiteral("__"), QStringLiteral("____"), QLatin1Char('_')),
        doubled(QStringLiteral("~~"), QStringLiteral("~~~~"), QLatin1Char('~')),
        doubled(QStringLiteral("~"), QStringLiteral("~~"), QLatin1Char('~')),
    };
    QString result = text;
    for (const DoubledMarker& marker : markers) {
        // Matched on a copy where a lone surrogate is an ordinary character.
        QStringList found;
        auto it = marker.pattern.globalMatch(markdown::withoutLoneSurrogates(result));
        while (it.hasNext()) {
            const auto match = it.next();
            found.append(result.mid(match.capturedStart(0), match.capturedLength(0)));
        }
        // The matches are collected beforehand because "result" changes in this loop. For
        // "@@b@@@@c@@" the inner marker "@@@@" is found at index 3, since the outer pair is too
        // short to match it, and the text becomes "@@bc@@".
        for (const QString& match : found) {
            QString merged = match;
            merged.remove(merged.indexOf(marker.inner), marker.inner.size());
            result.replace(match, merged);
        }
    }
    return result;
}
