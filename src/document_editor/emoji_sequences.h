#pragma once

#include <QList>
#include <QString>
#include <QTextLayout>

#include <memory>

class QFont;
class QPainter;
class QRectF;

// Emoji that the colour emoji font must draw whole.
//
// The toolkit picks a font per character and shapes each font's stretch on its own. The text
// font has the digit of a keycap ("1", U+FE0F, U+20E3) and the heart of "❤️", and the colour
// emoji font has no U+FE0F, so such a sequence is split between two or three fonts and the emoji
// font's ligature never forms: a digit and an empty key, a black heart. Drawing the whole
// sequence in the colour emoji font, without falling back to other fonts, keeps it in one piece.
// Only the sequences below are touched; everything else keeps the toolkit's choice.

// One sequence: its first UTF-16 index and its length.
struct EmojiSequence
{
    int start = 0;
    int length = 0;
    bool operator==(const EmojiSequence &other) const = default;
};

// The sequences of `text` that need the colour emoji font, in order: keycaps (a digit, '#' or
// '*', an optional U+FE0F, then U+20E3) and characters asking for emoji presentation (a
// character the colour emoji font has, followed by U+FE0F). Pure: it does not ask whether a
// colour emoji font is installed (`fontHas` answers for the second kind; none: every character).
[[nodiscard]] QList<EmojiSequence> emojiSequences(const QString &text,
                                                  bool (*fontHas)(char32_t) = nullptr);

// The family of the installed colour emoji font, empty when there is none.
[[nodiscard]] QString colorEmojiFamily();

// `formats` (ranges over `text`, in order) with every emoji sequence of `text` drawn in the
// colour emoji font; the size and the other attributes of its range are kept. Unchanged when the
// text has no such sequence or no colour emoji font is installed.
[[nodiscard]] QList<QTextLayout::FormatRange> withEmojiFont(const QString &text,
                                                            QList<QTextLayout::FormatRange> formats);

// `text` laid out on one line in `font`, its top-left at (0, 0), with its emoji sequences whole;
// none when it has no such sequence (a plain text draws it as well then).
[[nodiscard]] std::unique_ptr<QTextLayout> emojiLineLayout(const QString &text, const QFont &font);

// Draws `text` on one line in `font` inside `rect`, aligned by `alignment`, with its emoji
// sequences whole (QPainter::drawText otherwise).
void drawTextWithEmoji(QPainter &painter, const QRectF &rect, Qt::Alignment alignment, const QString &text,
                       const QFont &font);

class QLineEdit;
// Keeps the emoji sequences of `field`'s text whole in the colour emoji font, through every
// change of its text. The field offers no way to style parts of its text other than the
// attributes of an input-method event, so an event without text carries them.
void keepEmojiWhole(QLineEdit *field);
