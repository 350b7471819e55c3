#pragma once

#include "document/markdown/markdown_ast.h"

#include <QString>

#include <memory>
#include <vector>

namespace markdown {

class Document;
struct InlineScanTables;

// A delimiter on the parser's stack: a "[" / "![" bracket (simple) or a run of one style
// character. `item` is the piece of the parse holding the characters; a run's length is that
// piece's current length.
struct Delimiter {
    qint32 item = -1;
    char16_t character = 0;
    bool canOpen = false;
    bool canClose = false;
    bool isRun = false;
    // Left the stack (a bracket whose link failed); skipped until the stack is cut back.
    bool removed = false;
    qint32 length = 0;
    // Simple delimiters: end of the bracket text.
    qsizetype endIndex = 0;
    // Push order; set by the parser.
    qint64 seq = 0;

    // "<char: 42, length: 2, canOpen: true, canClose: false>"
    QString toString() const;
};

// The inline styles of the dialect, as element tags.
enum class InlineTag : quint8 { strong, em, u, del, label, tt, code, a };

// One piece of a parse, in a doubly linked list in text order: a run of source text, the start
// or the end of a styled element, an image or file link, or a hard line break.
struct InlinePiece {
    enum Kind : quint8 { text, open, close, image, lineBreak, removed };
    Kind kind = text;
    InlineTag tag = InlineTag::strong;
    // Text and line break: the source range they stand for.
    qint32 start = 0;
    qint32 length = 0;
    qint32 prev = -1;
    qint32 next = -1;
    // Open of "a": index into the links; image: index into the images.
    qint32 extra = -1;
};

struct InlineLinkInfo {
    QString href;
    QString title;
};

struct InlineImageInfo {
    QString src;
    QString alt;
    QString title;
};

// The result of an inline parse: the pieces in text order (from `head`), with the source they
// point into.
struct InlineResult {
    QString source;
    std::vector<InlinePiece> pieces;
    std::vector<InlineLinkInfo> links;
    std::vector<InlineImageInfo> images;
    qint32 head = -1;
};

// Parses the inline Markdown of one heading, paragraph or list item: `Text` runs and the
// elements "strong", "em", "u", "del", "label", "tt", "code", "a", "img" and "br". Style markers
// pair as CommonMark delimiter runs, flanking decided by white space alone. Never fails: anything
// unmatched stays text. Works on a flat list of pieces (no node per piece, no recursion), in
// time linear in the source apart from the pairing of style markers.
class InlineParser {
public:
    InlineParser(QString source, Document& document);
    ~InlineParser();

    // The parse as a syntax tree (adjacent text merged).
    NodeList parse();
    // The parse as flat pieces.
    InlineResult parseFlat();
    // The same into `result`, whose buffers the parser takes for its next parse (a parser that
    // is reset and used again allocates nothing once its buffers are large enough).
    void parseInto(InlineResult& result);
    // Starts over on another source, keeping the buffers.
    void reset(QString source);

    const QString& source() const { return m_source; }
    qsizetype position() const { return m_pos; }
    void setPosition(qsizetype pos) { m_pos = pos; }

private:
    void run();
    qint32 appendPiece(InlinePiece piece);
    void unlinkPiece(qint32 index);
    void insertAfter(qint32 at, InlinePiece piece);
    void insertBefore(qint32 at, InlinePiece piece);
    void writeText();
    void addText(qsizetype start, qsizetype length);
    bool tryDelimiterRun(QChar c);
    void pushDelimiter(Delimiter delimiter);
    bool tryAutolinks();
    void linkOrImage();
    void processEmphasis(qsizetype bottom);
    bool bracketActive(const Delimiter& bracket) const;

    QString m_source;
    Document& m_document;
    std::vector<InlinePiece> m_pieces;
    qint32 m_head = -1;
    qint32 m_tail = -1;
    std::vector<InlineLinkInfo> m_links;
    std::vector<InlineImageInfo> m_images;
    std::vector<Delimiter> m_stack;
    // Stack indices of the brackets still on the stack, innermost last.
    std::vector<qsizetype> m_brackets;
    // "[" brackets pushed before this sequence number are inactive (a link closed after them).
    qint64 m_inactiveBelow = -1;
    // Neighbour links over the stack while emphasis is processed.
    std::vector<qsizetype> m_prev;
    std::vector<qsizetype> m_next;
    std::unique_ptr<InlineScanTables> m_tables;
    struct ForwardCache {
        qsizetype from = -1;
        qsizetype found = -1;
        qsizetype find(const QString& s, qsizetype from, bool (*accept)(QChar));
    };
    // Inline HTML's ">" and an autolink's end.
    ForwardCache m_greaterThan;
    ForwardCache m_spaceOrGreaterThan;
    qsizetype m_pos = 0;
    qsizetype m_start = 0;
    qsizetype m_lineBreakFailUntil = -1;
    qint64 m_nextSeq = 0;
    bool m_done = false;
};

// Percent-encodes `uri` as a full URI: letters, digits and !#$&'()*+,-./:;=?@_~ stay; a lone
// surrogate stays as it is.
QString encodeFullUri(QStringView uri);
// The attribute escaping of link destinations and titles.
QString escapeAttribute(const QString& value);

} // namespace markdown
