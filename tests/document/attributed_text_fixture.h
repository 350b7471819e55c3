/*
 * Turns short strings such as "bold 0-3" into attributed spans and back, so that a test can state
 * input and expected result in one notation. spansFrom parses the items and textFrom adds a text
 * to them. Both describe overloads do the reverse, in a fixed order, so results can be compared as
 * plain strings.
 */
#pragma once

// Tiny builders for attributed-text tests: spans written as "bold 0-3; link:A 4-5".

#include "document/attributed_text.h"

#include <QStringList>
#include <algorithm>

inline Attribution attributionFromName(const QString& name)
{
    if (name.startsWith(QLatin1String("link:")))
        return LinkAttribution(QUrl(QStringLiteral("https://") + name.mid(5).toLower() + QStringLiteral(".example")));
    return NamedAttribution(name);
}

inline QString attributionName(const Attribution& a)
{
    if (a.isLink())
        return QStringLiteral("link:") + a.url().host().section(QLatin1Char('.'), 0, 0).toUpper();
    return a.id();
}

// Builds spans with addAttribution, one "name s-e" item at a time.
inline AttributedSpans spansFrom(const QString& description)
{
    AttributedSpans spans;
    for (const QString& item : description.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList parts = item.trimmed().split(QLatin1Char(' '));
        const QStringList range = parts.at(1).split(QLatin1Char('-'));
        // Both numbers are inclusive character offsets. Items are added in written order.
        spans.addAttribution(attributionFromName(parts.at(0)), range.at(0).toInt(), range.at(1).toInt());
    }
    return spans;
}

inline AttributedText textFrom(const QString& text, const QString& description)
{
    return AttributedText(text, spansFrom(description));
}

// "bold 0-1; bold 3-4", ordered by start, then name.
inline QString describe(const AttributedSpans& spans)
{
    QList<AttributionSpan> all = spans.getAttributionSpansInRange(-1000000, 1000000);
    std::sort(all.begin(), all.end(), [](const AttributionSpan& a, const AttributionSpan& b) {
        if (a.start != b.start)
            return a.start < b.start;
        return attributionName(a.attribution) < attributionName(b.attribution);
    });
    QStringList parts;
    for (const AttributionSpan& s : all)
        parts << attributionName(s.attribution) + QLatin1Char(' ') + QString::number(s.start) + QLatin1Char('-')
                + QString::number(s.end);
    return parts.join(QStringLiteral("; "));
}

inline QString describe(const AttributedText& text) { return describe(text.spans()); }
