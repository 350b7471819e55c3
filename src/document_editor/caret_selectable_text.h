#pragma once

#include "document/styled_text_span.h"
#include "document/text_node_position.h"
#include "document_editor/text_caret_factory.h"
#include "document_editor/text_layout.h"
#include "document_editor/text_run_style.h"
#include "document_editor/text_selection_decoration.h"

#include <QGraphicsItem>
#include <QTextLayout>
#include <deque>
#include <limits>
#include <memory>
#include <vector>

class BlinkingCaret;

using TextSpan = StyledTextSpan<TextRunStyle>;

// Whether two styled spans show the same text in the same styles.
[[nodiscard]] bool sameTextSpan(const TextSpan& a, const TextSpan& b);
// The plain text of a span (its own text, then its children's).
[[nodiscard]] QString textSpanPlainText(const TextSpan& span);

// Styled text with its selection highlight and a blinking caret, laid out with QTextLayout, and
// the geometry answers of that layout (the text's own coordinates, origin at its top-left).
//
// Lines have a forced height of 1.8 times the root style's font size, with the baseline placed as
// the font's ascent and descent share that height; mixed sizes inside a line keep the baseline.
// The layout is kept until the span, alignment, direction or width changes.
//
// How a long paragraph is laid out: in pieces, each a QTextLayout over a run of whole lines that
// starts where a line starts after a space between two letters or digits (or after a line break),
// so a piece breaks its lines as the whole paragraph would. A text change lays out again from the
// piece holding the line before the changed text and stops once a new line starts where an old
// piece started (after the change): the pieces from there on are kept, moved. Right-to-left text
// is laid out as one piece.
//
// How it paints: the selection boxes (each line box widened 2 above and below; a selected line
// break or empty line 5 wide), then the text; the caret is its own child item. A text that an
// edit made shorter keeps the height of its item's rect (a change of the rect repaints all of the
// text); it repaints the lines it left instead.
class CaretSelectableText : public QGraphicsItem {
public:
    static constexpr double forcedLineHeight = 1.8;
    static constexpr double unbounded = std::numeric_limits<double>::infinity();
    // About how many characters a layout piece holds (tests make it small).
    static inline int layoutPieceLength = 256;
    // How many characters, over all texts, keep their shaped glyphs between paints: the pieces
    // drawn last (or laid out again by an edit), so that a repaint does not shape them again.
    static inline qsizetype glyphBudget = 32768;
    // The characters whose glyphs are kept now.
    static qsizetype keptGlyphCharacters();
    // While one lives, texts laid out for the first time keep the glyphs their layout shaped, as
    // texts laid out again by an edit do: for texts drawn right after, which then are not shaped a
    // second time by their first drawing. UI thread only.
    class KeepLaidGlyphs {
    public:
        KeepLaidGlyphs() { ++s_keepLaidGlyphs; }
        ~KeepLaidGlyphs() { --s_keepLaidGlyphs; }
        KeepLaidGlyphs(const KeepLaidGlyphs&) = delete;
        KeepLaidGlyphs& operator=(const KeepLaidGlyphs&) = delete;
    };

    explicit CaretSelectableText(QGraphicsItem* parent = nullptr);
    ~CaretSelectableText() override;

    // Configuration. Each setter does nothing when the value is unchanged.
    void setTextSpan(const TextSpan& span);
    void setTextAlignment(Qt::Alignment alignment);
    void setTextDirection(Qt::LayoutDirection direction);
    // Start and end below 0 mean no selection; the caret sits at the extent.
    void setTextSelection(const TextNodeSelection& selection);
    void setSelectionDecoration(const TextSelectionDecoration& decoration);
    void setCaretFactory(const TextCaretFactory& factory);
    void setShowCaret(bool show);
    // The input method's composing text [start, end), underlined; -1 for none.
    void setComposingRange(int start, int end);
    QPair<int, int> composingRange() const { return m_composing; }

    const TextSpan& textSpan() const { return m_span; }
    const QString& plainText() const { return m_plainText; }
    const TextNodeSelection& textSelection() const { return m_selection; }
    bool showCaret() const { return m_showCaret; }
    Qt::Alignment textAlignment() const { return m_alignment; }
    Qt::LayoutDirection textDirection() const { return m_direction; }

    // Lays the text out across the width (lines are aligned over all of it); `unbounded` lays it
    // out on unwrapped lines as wide as the text. Does nothing when already laid out at the width.
    void layoutToWidth(double width);
    bool isLaidOut() const { return m_laidOut; }
    QSizeF size() const { return m_size; }
    int lineCount() const;
    double lineHeight() const { return m_lineHeight; }
    // Distance from a line's top to its baseline.
    double baselineOffset() const { return m_baseline; }
    // The caret item: nullptr while the extent is below 0 or no layout has placed it yet; hidden
    // while the text changed under it and is not laid out again.
    BlinkingCaret* caret() const { return m_caret; }
    // The rectangles the selection layer paints.
    QList<QRectF> selectionBoxes() const;

    // --- TextLayout ---
    TextNodePosition getPositionAtOffset(const QPointF& offset) const;
    QPointF getOffsetAtPosition(const TextNodePosition& position) const;
    QPointF getOffsetForCaret(const TextNodePosition& position) const;
    double getHeightForCaret(const TextNodePosition& position) const;
    double getLineHeightAtPosition(const TextNodePosition& position) const;
    TextBox getCharacterBox(const TextNodePosition& position) const;
    TextNodeSelection getWordSelectionAt(const TextNodePosition& position) const;
    TextNodePosition getPositionAtStartOfLine(const TextNodePosition& position) const;
    TextNodePosition getPositionAtEndOfLine(const TextNodePosition& position) const;
    std::optional<TextNodePosition> getPositionOneLineUp(const TextNodePosition& position) const;
    std::optional<TextNodePosition> getPositionOneLineDown(const TextNodePosition& position) const;
    TextNodePosition getPositionInFirstLineAtX(double x) const;
    TextNodePosition getPositionInLastLineAtX(double x) const;
    bool isTextAtOffset(const QPointF& offset) const;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    void invalidateLayout();
    void doLayout();
    void updateCaret();
    // A line of one piece, answering in the paragraph's offsets and line indexes.
    struct Line {
        QTextLine line;
        int base = 0;
        int index = 0;
        bool isValid() const { return line.isValid(); }
        int textStart() const { return base + line.textStart(); }
        int textLength() const { return line.textLength(); }
        double cursorToX(int offset) const { return line.cursorToX(offset - base); }
        double cursorToX(int* offset, QTextLine::Edge edge) const;
        int xToCursor(double x) const { return base + line.xToCursor(x, QTextLine::CursorBetweenCharacters); }
    };
    // A piece's layout, which may keep its shaped glyphs (QTextLayout's cache) while it is among
    // the latest kept, within glyphBudget. UI thread only.
    class PieceLayout : public QTextLayout {
    public:
        using QTextLayout::QTextLayout;
        PieceLayout(const PieceLayout&) = delete;
        PieceLayout& operator=(const PieceLayout&) = delete;
        ~PieceLayout();
        // Keeps the glyphs from now on (those shaped by the layout under way, or at the next
        // drawing), as the latest kept; the oldest kept beyond the budget are let go.
        void keepGlyphs();

        // The characters of the layouts keeping their glyphs.
        static qsizetype keptCharacters() { return s_characters; }

    private:
        void dropGlyphs();
        void unlink();
        // The layouts keeping their glyphs, newest to oldest.
        static inline PieceLayout* s_newest = nullptr;
        static inline PieceLayout* s_oldest = nullptr;
        static inline qsizetype s_characters = 0;
        PieceLayout* m_newer = nullptr;
        PieceLayout* m_older = nullptr;
        qsizetype m_keptLength = 0;
        bool m_kept = false;
    };
    struct Piece {
        std::unique_ptr<PieceLayout> layout; // its text runs from `start` on, past `end`
        int start = 0;
        int end = 0;
        int firstLine = 0;
        int lineCount = 0;
        double naturalWidth = 0;
    };
    // Pieces and what they were laid out from.
    struct Laid {
        std::vector<Piece> pieces;
        QString text;
        QList<QTextLayout::FormatRange> formats;
        QFont font;
        Qt::Alignment alignment;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        double lineWidth = -1;
        double lineHeight = -1;
        double baseline = -1;
        bool looksAlike(const Laid& other) const;
    };
    // The pieces of the last long texts that left their paragraphs (the part after a new
    // paragraph break, a paragraph joined to the one before), the latest first: a paragraph that
    // shows such text next takes them where its lines meet theirs, instead of laying the text out
    // again. UI thread only.
    static constexpr size_t maxLeftTexts = 3;
    static inline int s_keepLaidGlyphs = 0;
    static std::deque<Laid>& leftPieces();
    Line lineAt(int index) const;
    Line lineForTextPosition(int offset) const;
    // The line a caret at the offset stands on (upstream affinity keeps a soft-wrap boundary on
    // the earlier line).
    int lineIndexForPosition(const TextNodePosition& position) const;
    int lineIndexAtY(double y) const;
    double lineTop(int index) const { return index * m_lineHeight; }
    // The end of a line's text without its trailing line break.
    int lineEndWithoutBreak(const Line& line) const;
    TextNodePosition positionOnLine(int lineIndex, double x) const;
    void requireLaidOut(const char* what) const;

    TextSpan m_span;
    QString m_plainText;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    Qt::LayoutDirection m_direction = Qt::LeftToRight;
    TextNodeSelection m_selection = TextNodeSelection::collapsed(-1);
    TextSelectionDecoration m_decoration;
    TextCaretFactory m_caretFactory;
    bool m_showCaret = false;
    QPair<int, int> m_composing{-1, -1};

    Laid m_laid;
    int m_lineCount = 0;
    bool m_laidOut = false;
    bool m_hasRightToLeft = false;
    double m_width = -1;
    QSizeF m_size;
    // The size the item's rect covers: the text's, or taller after an edit shortened the text.
    QSizeF m_boundsSize;
    double m_lineHeight = 28.8;
    double m_baseline = 0;
    int m_cachedTextLength = 0;
    BlinkingCaret* m_caret = nullptr;
};
