#pragma once

#include "document/document_node.h"

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

// Reading note text (the in-house Markdown dialect) into document nodes.

// Cuts `text` at every blank line and makes one node per block (a table of consecutive row
// blocks makes one node). `legacy`: the text uses the older inline markers ("__" label, "_" tt,
// "*" italics) and is rewritten first. Never fails as a whole: a block that fails to parse, or
// is longer than 30000 UTF-16 units, shows a message paragraph that keeps the block's own text
// (see markdownSourceKey) so that saving writes the block back unchanged.
[[nodiscard]] QList<DocumentNodePtr> deserializeMarkdownToDocument(const QString& text, bool legacy);

// A note's stored text read as deserializeMarkdownToDocument(prepareNoteTextForReading(text))
// reads it, without making the prepared copy: a block too long to show keeps its text as a part
// of `text` itself (KeptBlockText), so opening a note of one huge line holds that line once.
[[nodiscard]] QList<DocumentNodePtr> readNoteTextToDocument(const QString& text, bool legacy);

// A note's text as a page wrote it (each block followed by "\n\n", an empty block by "\n\n"
// alone) read back into the blocks that wrote it: the empty blocks at its end as many as it
// holds, where readNoteTextToDocument always makes five. A text whose ending a page cannot have
// written (no line feed, or an odd run of them) is read as readNoteTextToDocument reads it.
[[nodiscard]] QList<DocumentNodePtr> readWrittenNoteTextToDocument(const QString& text, bool legacy);

// The kept text of a block too long to show: a part of the note text it was read from, which it
// shares instead of copying (QString is implicitly shared).
struct KeptBlockText {
    QString whole;
    qsizetype from = 0;
    qsizetype size = 0;

    [[nodiscard]] QStringView view() const { return QStringView(whole).mid(from, size); }
    [[nodiscard]] QString toString() const;
    friend bool operator==(const KeptBlockText& a, const KeptBlockText& b) { return a.view() == b.view(); }
};

// The text of a node's kept-block value (markdownSourceKey): a QString or a KeptBlockText. The
// view lives as long as the value.
[[nodiscard]] QStringView keptBlockText(const QVariant& value);

// Metadata keys of a text node that stands for a block kept as it was read: the block's text
// (without its row prefix; a QString, or a KeptBlockText for a block too long to show) and the
// text the node showed for it. While the node still shows that text the writer writes the kept
// block.
inline const QString markdownSourceKey = QStringLiteral("markdownSource");
inline const QString markdownShownKey = QStringLiteral("markdownShown");
// Set on the node of a block too long to show: the node stands for the whole block, whose text is
// written back whatever the node shows, and is never merged with or split into other nodes.
inline const QString markdownWholeKey = QStringLiteral("markdownWhole");
// Whether `node` stands for a block kept whole (see markdownWholeKey).
[[nodiscard]] bool isKeptWhole(const DocumentNode* node);

// Alignment-row cells to "left", "right" or "center".
[[nodiscard]] QStringList tabAlignTrans(const QStringList& cells);
// Alignment-row cells to widths: the length of each cell's first run of "-", 4 without one.
[[nodiscard]] QList<int> tabWidthTrans(const QStringList& cells);

// Finds all matches of `pattern` in `text` first (a lone surrogate is an ordinary character);
// then, for each match in order, replaces every occurrence of the matched string in the current
// text by that string with every `oldMarker` replaced by `newMarker`. A string matched again is
// not replaced again: for patterns like the older markers' (the match starts and ends with the
// old marker and holds no character of the new one) a second round finds nothing.
[[nodiscard]] QString replaceOld(const QString& text, const QRegularExpression& pattern,
                                 const QString& oldMarker, const QString& newMarker);

// The localised "errorToLong" message for a block's first 100 characters. Defaults to the
// English text; the application installs the catalogue's accessor.
using TooLongMessage = std::function<QString(const QString& blockStart)>;
void setTooLongMessage(TooLongMessage message);

Q_DECLARE_METATYPE(KeptBlockText)
