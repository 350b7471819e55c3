/*
 * Converts an image block's alt text to and from its caption, size and alignment, and recognises
 * video references by extension. parse starts from the defaults and replaces just what it can
 * read, so malformed text still gives a usable value.
 */
#include "editor/components/image_alt_text.h"

#include <QStringList>

#include <cmath>

ImageAltText ImageAltText::parse(const QString& altText)
{
    ImageAltText out;
    const QStringList parts = altText.split(QStringLiteral("::"));
    if (parts.size() < 2)
        return out; // no "::": empty caption, 400 by 400, centre
    out.caption = parts.at(0);
    const QString& size = parts.at(1);
    const qsizetype x = size.indexOf(QLatin1Char('x'));
    if (x >= 0) {
        bool okW = false;
        bool okH = false;
        const double w = size.left(x).trimmed().toDouble(&okW);
        const double h = size.mid(x + 1).trimmed().toDouble(&okH);
        if (okW && okH && std::isfinite(w) && std::isfinite(h)) {
            out.width = w;
            out.height = h;
        }
    }
    if (parts.size() > 2) {
        if (parts.at(2) == QLatin1String("l"))
            out.align = Align::Left;
        else if (parts.at(2) == QLatin1String("r"))
            out.align = Align::Right;
    }
    return out;
}

QString ImageAltText::toString() const
{
    const QString letter = align == Align::Left ? QStringLiteral("l") : align == Align::Right ? QStringLiteral("r") : QString();
    // Going through qint64 avoids exponent notation for large sizes; 880.9 is written as "880".
    // Centre leaves the last part empty, as in "cat::880x675::", which parse reads back as centre.
    return caption + QStringLiteral("::") + QString::number(qint64(std::trunc(width))) + QLatin1Char('x')
           + QString::number(qint64(std::trunc(height))) + QStringLiteral("::") + letter;
}

bool isVideoReference(const QString& reference)
{
    static const char* const extensions[] = {"mp4", "wmv", "asf", "asx", "rm", "rmvb", "3gp", "mov", "avi", "m4v", "mkv", "flv"};
    const QString lower = reference.toLower();
    for (const char* ext : extensions) {
        if (lower.contains(QLatin1Char('.') + QLatin1String(ext)))
            return true;
    }
    return false;
}
