#include "document_editor/emoji_sequences.h"

#include <QCoreApplication>
#include <QFont>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QRawFont>
#include <QRectF>
#include <QTextCharFormat>

namespace {

constexpr char32_t kPresentation = 0xFE0F;
constexpr char32_t kKeycap = 0x20E3;
constexpr char32_t kJoiner = 0x200D;
constexpr const char *kEmojiFormatsShown = "emojiFormatsShown";

bool isKeycapBase(char32_t c)
{
    return (c >= '0' && c <= '9') || c == '#' || c == '*';
}

bool isSkinTone(char32_t c)
{
    return c >= 0x1F3FB && c <= 0x1F3FF;
}

bool isTag(char32_t c)
{
    return c >= 0xE0020 && c <= 0xE007F;
}

// The code point at `i` and its length in UTF-16 units (1 for a lone surrogate).
char32_t codePointAt(const QString &text, int i, int *units)
{
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
        *units = 2;
        return QChar::surrogateToUcs4(c, text.at(i + 1));
    }
    *units = 1;
    return c.unicode();
}

bool installedFontHas(char32_t c)
{
    static const QRawFont raw = [] {
        const QString family = colorEmojiFamily();
        return family.isEmpty() ? QRawFont() : QRawFont::fromFont(QFont(family));
    }();
    return raw.isValid() && raw.supportsCharacter(uint(c));
}

QTextCharFormat emojiFormat(const QString &family)
{
    QTextCharFormat format;
    format.setFontFamilies(QStringList{family});
    // The colour emoji font has no U+FE0F: with merging the selector would come from another
    // font and split the sequence again.
    format.setFontStyleStrategy(QFont::NoFontMerging);
    // Spaced letters turn the font's ligatures off, and the sequence is drawn by a ligature.
    format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    format.setFontLetterSpacing(0);
    return format;
}

} // namespace

QList<EmojiSequence> emojiSequences(const QString &text, bool (*fontHas)(char32_t))
{
    QList<EmojiSequence> found;
    // Every sequence holds a presentation selector or a keycap mark: a text with neither (most
    // text, looked for at each keystroke in a long paragraph) holds none.
    if (!text.contains(QChar(char16_t(kPresentation))) && !text.contains(QChar(char16_t(kKeycap))))
        return found;
    const int size = int(text.size());
    for (int i = 0; i < size;) {
        int units = 0;
        const char32_t c = codePointAt(text, i, &units);
        int end = i + units;
        const auto at = [&text, size](int index) -> char32_t {
            return index < size ? text.at(index).unicode() : 0;
        };
        if (isKeycapBase(c)) {
            // A digit asks for nothing alone: only a whole keycap goes to the emoji font.
            const int keycap = at(end) == kKeycap ? 1 : at(end) == kPresentation && at(end + 1) == kKeycap ? 2 : 0;
            if (keycap > 0)
                found.append({i, end + keycap - i});
            i = end + keycap;
            continue;
        }
        if (at(end) != kPresentation || c < 0x80 || (fontHas && !fontHas(c))) {
            i = end;
            continue;
        }
        ++end;
        // The rest of the same emoji: skin tones, tags and joined parts.
        while (end < size) {
            int more = 0;
            const char32_t next = codePointAt(text, end, &more);
            if (isSkinTone(next) || isTag(next) || next == kPresentation) {
                end += more;
            } else if (next == kJoiner && end + 1 < size) {
                int joined = 0;
                codePointAt(text, end + 1, &joined);
                end += 1 + joined;
            } else {
                break;
            }
        }
        found.append({i, end - i});
        i = end;
    }
    return found;
}

QString colorEmojiFamily()
{
    static const QString family = [] {
        const QString noto = QStringLiteral("Noto Color Emoji");
        return QFontDatabase::families().contains(noto) ? noto : QString();
    }();
    return family;
}

QList<QTextLayout::FormatRange> withEmojiFont(const QString &text, QList<QTextLayout::FormatRange> formats)
{
    const QString family = colorEmojiFamily();
    if (family.isEmpty())
        return formats;
    const QList<EmojiSequence> sequences = emojiSequences(text, installedFontHas);
    if (sequences.isEmpty())
        return formats;
    // Later ranges are merged over earlier ones: the sequence keeps its size and colour.
    const QTextCharFormat format = emojiFormat(family);
    for (const EmojiSequence &sequence : sequences)
        formats.append({sequence.start, sequence.length, format});
    return formats;
}

std::unique_ptr<QTextLayout> emojiLineLayout(const QString &text, const QFont &font)
{
    QList<QTextLayout::FormatRange> formats = withEmojiFont(text, {});
    if (formats.isEmpty())
        return nullptr;
    auto layout = std::make_unique<QTextLayout>(text, font);
    layout->setFormats(formats);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout->setTextOption(option);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    if (line.isValid())
        line.setPosition(QPointF(0, 0));
    layout->endLayout();
    return layout;
}

void drawTextWithEmoji(QPainter &painter, const QRectF &rect, Qt::Alignment alignment, const QString &text,
                       const QFont &font)
{
    const std::unique_ptr<QTextLayout> layout = emojiLineLayout(text, font);
    if (!layout || layout->lineCount() == 0) {
        painter.save();
        painter.setFont(font);
        painter.drawText(rect, int(alignment) | Qt::TextSingleLine, text);
        painter.restore();
        return;
    }
    const QTextLine line = layout->lineAt(0);
    const double width = line.naturalTextWidth();
    const double height = line.height();
    double x = rect.left();
    if (alignment & Qt::AlignHCenter)
        x += (rect.width() - width) / 2;
    else if (alignment & Qt::AlignRight)
        x = rect.right() - width;
    double y = rect.top();
    if (alignment & Qt::AlignVCenter)
        y += (rect.height() - height) / 2;
    else if (alignment & Qt::AlignBottom)
        y = rect.bottom() - height;
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    layout->draw(&painter, QPointF(x, y));
    painter.restore();
}

namespace {

void applyEmojiFormats(QLineEdit *field)
{
    const QString text = field->text();
    // Formats of the input-method event count from the cursor.
    const int cursor = field->cursorPosition();
    QList<QInputMethodEvent::Attribute> attributes;
    for (const QTextLayout::FormatRange &range : withEmojiFont(text, {}))
        attributes.append({QInputMethodEvent::TextFormat, range.start - cursor, range.length, range.format});
    const QVariant shown = field->property(kEmojiFormatsShown);
    if (attributes.isEmpty() && !shown.toBool())
        return;
    field->setProperty(kEmojiFormatsShown, !attributes.isEmpty());
    QInputMethodEvent event(QString(), attributes);
    QCoreApplication::sendEvent(field, &event);
}

} // namespace

void keepEmojiWhole(QLineEdit *field)
{
    if (!field || colorEmojiFamily().isEmpty())
        return;
    QObject::connect(field, &QLineEdit::textChanged, field, [field] { applyEmojiFormats(field); });
    applyEmojiFormats(field);
}
