/*
 * Writes colours as decimal ARGB text and reads them back from that and several hand-written
 * forms. Reading first brings the text into a shape parseInteger() understands, then takes the low
 * 32 bits of the number as ARGB. A text that fails on the way ends in defaultStoredColor().
 */
#include "store/color_converter.h"

#include <QRegularExpression>

#include <limits>
#include <optional>

namespace {
// The run of word characters directly between "Color(" and ")", if any.
std::optional<QString> colorRun(const QString& text) {
    // Matches anywhere in the text, and an empty run counts as a match.
    static const QRegularExpression pattern(QStringLiteral("Color\\(([A-Za-z0-9_]*)\\)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) return std::nullopt;
    return match.captured(1);
}

bool allDecimalDigits(const QString& text) {
    if (text.isEmpty()) return false;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    }
    return true;
}

// Integer text as a 64-bit value: optional sign, then decimal digits or
// "0x" and hexadecimal digits; surrounding white space is ignored.
std::optional<qint64> parseInteger(QString text) {
    text = text.trimmed();
    bool negative = false;
    if (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+'))) {
        negative = text.startsWith(QLatin1Char('-'));
        text.remove(0, 1);
    }
    int base = 10;
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        text.remove(0, 2);
    }
    if (text.isEmpty()) return std::nullopt;
    for (QChar c : text) {
        const bool ok = base == 16
                            ? (c.isDigit() && c.unicode() < 128) || QStringLiteral("abcdefABCDEF").contains(c)
                            : (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
        if (!ok) return std::nullopt;
    }
    bool ok = false;
    const qulonglong magnitude = text.toULongLong(&ok, base);
    if (!ok) return std::nullopt;
    if (negative) {
        // The negative range reaches one further than the positive one, to -2^63. Subtracting from
        // 0 in unsigned arithmetic wraps without overflow: magnitude 1 becomes 2^64 - 1, which
        // converts to -1.
        if (magnitude > qulonglong(std::numeric_limits<qint64>::max()) + 1) return std::nullopt;
        return qint64(0 - magnitude);
    }
    if (magnitude > qulonglong(std::numeric_limits<qint64>::max())) return std::nullopt;
    return qint64(magnitude);
}

QColor fromArgb(quint32 argb) {
    return QColor::fromRgba(QRgb(argb));
}
} // namespace

QColor defaultStoredColor() {
    return fromArgb(0xFF212121u);
}

QString colorToString(const QColor& color) {
    if (!color.isValid()) return QStringLiteral("null");
    // Unsigned, so opaque black gives 4278190080 and not -16777216.
    return QString::number(quint32(color.rgba()));
}

QString colorValueToString(const QVariant& value) {
    if (value.metaType().id() == QMetaType::QColor) return colorToString(value.value<QColor>());
    if (!value.isValid() || value.isNull()) return QStringLiteral("null");
    const QString text = value.toString();
    if (const auto run = colorRun(text)) return *run;
    return text;
}

QColor stringToColor(const QString& text) {
    QString kept = text;
    // Without a closing bracket or with other characters inside, nothing is kept and the default
    // colour results.
    if (text.startsWith(QLatin1String("Color("))) kept = colorRun(text).value_or(QString());
    // Noted before the sign is removed, because it decides the base: "#123456" is opaque
    // hexadecimal 0xFF123456, while "123456" is the decimal value 0x0001E240, with alpha 0.
    const bool hadHash = kept.contains(QLatin1Char('#'));
    kept.remove(QLatin1Char('#'));

    // A plain run of decimal digits is what colorToString writes: read it as
    // decimal even when it happens to have 6 or 8 digits.
    const bool storedDecimal = !hadHash && allDecimalDigits(kept);
    if (!storedDecimal) {
        if (kept.size() == 6)
            kept.prepend(QLatin1String("0xff"));
        else if (kept.size() == 8)
            kept.prepend(QLatin1String("0x"));
    }
    if (kept.isEmpty()) return defaultStoredColor();
    const auto value = parseInteger(kept);
    if (!value) return defaultStoredColor();
    // The mask also maps negative numbers to their 32-bit pattern: "-16777216" gives 0xFF000000,
    // opaque black.
    return fromArgb(quint32(quint64(*value) & 0xFFFFFFFFu));
}
