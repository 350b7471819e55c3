/*
 * Lays out styled text in a graphics item, answers position queries and paints the text with
 * selection boxes, a composing underline and a caret. Setters that change the text's shape only
 * mark the layout stale; the next layoutToWidth() runs doLayout(). That splits the text into
 * pieces, so an edit lays out a few and takes the rest from the old layout or from texts that
 * recently went away. Queries find a piece by binary search and speak in whole-text offsets. The
 * piece layouts share one list, ordered by last use, that limits how many characters keep shaped
 * glyphs.
 */
#include "document_editor/caret_selectable_text.h"

#include "document/document_exception.h"
#include "document_editor/blinking_caret.h"
#include "document_editor/emoji_sequences.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QTextBoundaryFinder>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <deque>

namespace {

bool isBreak(QChar c) { return c == QLatin1Char('\n'); }

// Puts the span's own text before its children's, depth first. appendFormats() walks in the same
// order, which is what makes its offsets fit this text.
void appendPlainText(const TextSpan& span, QString& out)
{
    out += span.text;
    for (const TextSpan& child : span.children)
        appendPlainText(child, out);
}

// Adds one range for a span with text and carries `offset` on through the recursion: a span "ab"
// with a child "cde" gives the ranges 0 to 2 and 2 to 5.
void appendFormats(const TextSpan& span, int& offset, QList<QTextLayout::FormatRange>& formats)
{
    // A span may hold children only: it adds no empty range, but its children are still visited.
    if (!span.text.isEmpty()) {
        QTextLayout::FormatRange range;
        range.start = offset;
        range.length = int(span.text.size());
        range.format = span.style.charFormat();
        formats.append(range);
        offset += range.length;
    }
    for (const TextSpan& child : span.children)
        appendFormats(child, offset, formats);
}

bool isRightToLeftChar(QChar c)
{
    // No character before the Hebrew block is written right to left: the common case is told
    // without a look-up.
    if (c.unicode() < 0x0590)
        return false;
    // Embedding, override and isolate marks count as well as letters, since they can turn the text
    // after them without any right-to-left letter in it.
    const QChar::Direction d = c.direction();
    return d == QChar::DirR || d == QChar::DirAL || d == QChar::DirRLE || d == QChar::DirRLO
        || d == QChar::DirRLI;
}

} // namespace

// Compares the trees node by node, not the joined text: the same words split into other spans
// count as different.
bool sameTextSpan(const TextSpan& a, const TextSpan& b)
{
    if (a.text != b.text || !(a.style == b.style) || a.children.size() != b.children.size())
        return false;
    for (size_t i = 0; i < a.children.size(); ++i)
        if (!sameTextSpan(a.children[i], b.children[i]))
            return false;
    return true;
}

QString textSpanPlainText(const TextSpan& span)
{
    QString out;
    appendPlainText(span, out);
    return out;
}

CaretSelectableText::CaretSelectableText(QGraphicsItem* parent) : QGraphicsItem(parent)
{
    setAcceptedMouseButtons(Qt::NoButton);
    // Without this flag the exposed rectangle given to paint() covers the whole item, and paint()
    // could not skip the pieces out of view.
    setFlag(ItemUsesExtendedStyleOption);
}

CaretSelectableText::~CaretSelectableText()
{
    // A long text going away may show up in another paragraph (joined to the one before).
    if (m_laid.pieces.size() > 1) {
        // The latest text goes in front and the one at the back drops out once the store is full.
        std::deque<Laid>& left = leftPieces();
        left.push_front(std::move(m_laid));
        if (left.size() > maxLeftTexts)
            left.pop_back();
    }
}

void CaretSelectableText::setTextSpan(const TextSpan& span)
{
    if (sameTextSpan(span, m_span))
        return;
    m_span = span;
    m_plainText = textSpanPlainText(m_span);
    // Positions from callers are clamped to this length before they index m_plainText, so the two
    // have to change together.
    m_cachedTextLength = int(m_plainText.size());
    invalidateLayout();
}

void CaretSelectableText::setTextAlignment(Qt::Alignment alignment)
{
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    invalidateLayout();
}

void CaretSelectableText::setTextDirection(Qt::LayoutDirection direction)
{
    if (direction == m_direction)
        return;
    m_direction = direction;
    invalidateLayout();
}

void CaretSelectableText::setTextSelection(const TextNodeSelection& selection)
{
    if (selection == m_selection)
        return;
    // A collapsed selection paints no box: moving the caret repaints only the caret.
    const bool boxes = !m_selection.isCollapsed() || !selection.isCollapsed();
    m_selection = selection;
    updateCaret();
    if (boxes)
        update();
}

void CaretSelectableText::setSelectionDecoration(const TextSelectionDecoration& decoration)
{
    if (decoration == m_decoration)
        return;
    m_decoration = decoration;
    update();
}

void CaretSelectableText::setCaretFactory(const TextCaretFactory& factory)
{
    if (factory == m_caretFactory)
        return;
    m_caretFactory = factory;
    updateCaret();
}

void CaretSelectableText::setShowCaret(bool show)
{
    if (show == m_showCaret)
        return;
    m_showCaret = show;
    updateCaret();
}

void CaretSelectableText::setComposingRange(int start, int end)
{
    const QPair<int, int> range(start, end);
    if (range == m_composing)
        return;
    m_composing = range;
    update();
}

// Lowers the flag only. m_laid stays, because the next doLayout() compares its text with the new
// one and takes over the pieces that still fit; until then the queries do not answer from it.
void CaretSelectableText::invalidateLayout()
{
    m_laidOut = false;
}

void CaretSelectableText::layoutToWidth(double width)
{
    // An infinite width equals itself, so repeated unbounded layouts stop here as well.
    if (m_laidOut && width == m_width)
        return;
    m_width = width;
    doLayout();
}

namespace {

// Whether a line starting at `offset` can start a layout piece: laid out alone from there, its
// lines break as in the whole text. After a line break, or after a space between two letters or
// digits (a break opportunity whatever comes before it).
bool isPieceCut(const QString& text, int offset)
{
    // The text's two ends are no cuts. In "one two" offset 4 is a cut, with a letter on both sides
    // of the space; in "one, two" offset 5 is not, as a comma stands before the space.
    if (offset <= 0 || offset >= text.size())
        return false;
    const QChar before = text.at(offset - 1);
    if (before == QChar::LineSeparator)
        return true;
    return before == QLatin1Char(' ') && offset >= 2 && text.at(offset - 2).isLetterOrNumber()
        && text.at(offset).isLetterOrNumber();
}

// The first piece cut at or after `offset`, or the text's end.
int pieceCutFrom(const QString& text, qsizetype offset)
{
    const int size = int(text.size());
    // Compared before the narrowing to int, since the caller's sum may lie past the end. If no cut
    // follows, the result is the text's size and the window takes in the whole rest.
    if (offset >= size)
        return size;
    int at = int(offset);
    while (at < size && !isPieceCut(text, at))
        ++at;
    return at;
}

// The format ranges over [from, to), moved to start at `from`.
QList<QTextLayout::FormatRange> formatsIn(const QList<QTextLayout::FormatRange>& formats, int from, int to)
{
    QList<QTextLayout::FormatRange> out;
    for (const QTextLayout::FormatRange& range : formats) {
        // A range over 5 to 15 seen through the window 8 to 12 becomes start 0, length 4. A range
        // that only touches the window has start equal to end and is left out.
        const int start = qMax(from, range.start);
        const int end = qMin(to, range.start + range.length);
        if (start < end)
            out.append({start - from, end - start, range.format});
    }
    return out;
}

// How many characters at the start and at the end both texts show alike, text and formats. The
// two never overlap in the shorter text unless `overlapping`. Formats are paired range by range, from the start for
// the first count and from the end for the second: a pair that differs, or a range without a
// pair, ends the alike part where it starts (or at its end, for the end's count).
std::pair<int, int> alikeEnds(const QString& before, const QList<QTextLayout::FormatRange>& beforeFormats,
                              const QString& after, const QList<QTextLayout::FormatRange>& afterFormats,
                              bool overlapping = false)
{
    const int beforeSize = int(before.size());
    const int afterSize = int(after.size());
    const int shorter = qMin(beforeSize, afterSize);
    const QChar* a = before.constData();
    const QChar* b = after.constData();
    int head = int(std::mismatch(a, a + shorter, b).first - a);
    int tail = 0;
    // Going from "aaa" to "aaaa" the head takes 3 characters and leaves the tail none, so no
    // character counts for both ends. With `overlapping` the same texts give 3 and 3.
    const int tailLimit = overlapping ? shorter : shorter - head;
    while (tail < tailLimit && a[beforeSize - 1 - tail] == b[afterSize - 1 - tail])
        ++tail;

    const qsizetype pairs = qMin(beforeFormats.size(), afterFormats.size());
    for (qsizetype i = 0; i < pairs; ++i) {
        const QTextLayout::FormatRange& x = beforeFormats.at(i);
        const QTextLayout::FormatRange& y = afterFormats.at(i);
        // Ranges with the same start and format but lengths 5 and 8 still agree over the first 5
        // characters, so the head may reach to the end of the shorter one.
        if (x.start != y.start || !(x.format == y.format))
            head = qMin(head, qMin(x.start, y.start));
        else if (x.length != y.length)
            head = qMin(head, x.start + qMin(x.length, y.length));
    }
    for (qsizetype i = pairs; i < beforeFormats.size(); ++i)
        head = qMin(head, beforeFormats.at(i).start);
    for (qsizetype i = pairs; i < afterFormats.size(); ++i)
        head = qMin(head, afterFormats.at(i).start);

    // Counts the characters behind a range, which makes ranges comparable between texts of
    // different length: a range over 4 to 10 in a text of 12 gives 2.
    auto fromEnd = [](const QTextLayout::FormatRange& range, int size) { return size - range.start - range.length; };
    // Pairs the ranges from the last one backwards: an edit that adds or removes a range in the
    // middle shifts the pairs counted from the front, but not those behind the edit.
    for (qsizetype i = 1; i <= pairs; ++i) {
        const QTextLayout::FormatRange& x = beforeFormats.at(beforeFormats.size() - i);
        const QTextLayout::FormatRange& y = afterFormats.at(afterFormats.size() - i);
        const int xEnd = fromEnd(x, beforeSize);
        const int yEnd = fromEnd(y, afterSize);
        if (xEnd != yEnd || !(x.format == y.format))
            tail = qMin(tail, qMin(xEnd, yEnd));
        else if (x.length != y.length)
            tail = qMin(tail, xEnd + qMin(x.length, y.length));
    }
    for (qsizetype i = 0; i < beforeFormats.size() - pairs; ++i)
        tail = qMin(tail, fromEnd(beforeFormats.at(i), beforeSize));
    for (qsizetype i = 0; i < afterFormats.size() - pairs; ++i)
        tail = qMin(tail, fromEnd(afterFormats.at(i), afterSize));
    head = qMax(0, head);
    tail = qMax(0, qMin(tail, overlapping ? shorter : shorter - head));
    return {head, tail};
}

} // namespace

// The layout counts offsets from its own start, so `base` is taken off before the call and put
// back after it. The layout may move the offset to a valid cursor position, and the caller
// receives that one.
double CaretSelectableText::Line::cursorToX(int* offset, QTextLine::Edge edge) const
{
    int local = *offset - base;
    const double x = line.cursorToX(&local, edge);
    *offset = local + base;
    return x;
}

// Compares the settings that shape and place a line; pieces may be shared only between layouts
// that agree on them. Text and formats are not compared here, as alikeEnds() finds out how much of
// them is the same.
bool CaretSelectableText::Laid::looksAlike(const Laid& other) const
{
    return font == other.font && alignment == other.alignment
        && direction == other.direction && lineWidth == other.lineWidth && lineHeight == other.lineHeight
        && baseline == other.baseline;
}

qsizetype CaretSelectableText::keptGlyphCharacters() { return PieceLayout::keptCharacters(); }

// The list holds bare pointers to the layouts, so a layout has to leave it before it is destroyed.
CaretSelectableText::PieceLayout::~PieceLayout() { unlink(); }

void CaretSelectableText::PieceLayout::unlink()
{
    // A layout outside the list has null neighbours: going on would overwrite s_newest and
    // s_oldest with null and lose the whole list.
    if (!m_kept)
        return;
    (m_newer ? m_newer->m_older : s_newest) = m_older;
    (m_older ? m_older->m_newer : s_oldest) = m_newer;
    m_newer = m_older = nullptr;
    // Takes off the length noted when the layout was linked, so the total loses exactly what
    // keepGlyphs() added.
    s_characters -= m_keptLength;
    m_kept = false;
}

// Moves the layout to the newest end of the list and turns its glyph cache on, then drops caches
// from the oldest end until the total is within glyphBudget. A layout that is already the newest
// returns at once.
void CaretSelectableText::PieceLayout::keepGlyphs()
{
    if (m_kept && s_newest == this)
        return;
    unlink();
    m_kept = true;
    m_keptLength = text().size();
    m_older = s_newest;
    (s_newest ? s_newest->m_newer : s_oldest) = this;
    s_newest = this;
    s_characters += m_keptLength;
    setCacheEnabled(true);
    // Each dropGlyphs() unlinks the oldest layout and lowers the total, so the loop ends. A layout
    // longer than the whole budget drops its own glyphs last and then draws without a cache.
    while (s_characters > glyphBudget && s_oldest)
        s_oldest->dropGlyphs();
}

void CaretSelectableText::PieceLayout::dropGlyphs()
{
    unlink();
    // Has to come before the draw below: with the cache still on, the draw would keep the shaped
    // text.
    setCacheEnabled(false);
    // A layout lets its shaped text go when it draws without the cache: it draws nothing here,
    // the area given lying above its lines.
    QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&pixel);
    draw(&painter, QPointF(0, 0), {}, QRectF(0, -1.0e6, 1, 1));
}

std::deque<CaretSelectableText::Laid>& CaretSelectableText::leftPieces()
{
    // Never destroyed: its layouts must not outlive the application. They are let go while the
    // application ends, before its fonts are.
    static auto* left = [] {
        auto* pieces = new std::deque<Laid>;
        // Registered once, during the first call, and only if an application object exists by
        // then.
        if (QCoreApplication::instance())
            qAddPostRoutine([] { leftPieces().clear(); });
        return pieces;
    }();
    return *left;
}

// Builds the new layout beside the old one. It prepares text, formats and options, compares them
// with the old layout and the left texts, and keeps the own pieces ahead of the change. From there
// it lays out pieces until a line ends where an unchanged old piece starts, and takes that piece
// and those after it. Last it puts leftovers back in the store and works out the size and the area
// to repaint. The old layout is moved away early, so m_laid is not usable until it is assigned
// near the end.
void CaretSelectableText::doLayout()
{
    const QFont rootFont = m_span.style.font();
    const QFontMetricsF metrics(rootFont);
    m_lineHeight = forcedLineHeight * m_span.style.effectiveFontSize();
    const double fontHeight = metrics.ascent() + metrics.descent();
    m_baseline = fontHeight > 0 ? metrics.ascent() * m_lineHeight / fontHeight : m_lineHeight * 0.8;

    Laid laid;
    laid.text = m_plainText;
    // QTextLayout breaks a line at a line separator. One character replaces one, so an offset
    // means the same place in both texts.
    laid.text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    const QString& layoutText = laid.text;
    m_hasRightToLeft = false;
    for (QChar c : std::as_const(m_plainText)) {
        if (isRightToLeftChar(c)) {
            m_hasRightToLeft = true;
            break;
        }
    }
    int offset = 0;
    appendFormats(m_span, offset, laid.formats);
    laid.formats = withEmojiFont(layoutText, std::move(laid.formats));
    const QList<QTextLayout::FormatRange>& formats = laid.formats;

    const bool bounded = std::isfinite(m_width);
    QTextOption option;
    // An unbounded line is 1.0e7 wide, and right-aligned or centred text would land far outside
    // the item, so it is set to the left.
    laid.alignment = bounded ? m_alignment : Qt::Alignment(Qt::AlignLeft);
    laid.direction = m_direction;
    option.setAlignment(laid.alignment);
    option.setTextDirection(m_direction);
    option.setWrapMode(bounded ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    option.setUseDesignMetrics(true);
    laid.font = rootFont;
    laid.lineWidth = bounded ? qMax(0.0, m_width) : 1.0e7;
    laid.lineHeight = m_lineHeight;
    laid.baseline = m_baseline;
    const int size = int(layoutText.size());
    // In bidirectional text the order of characters can depend on text well before them, which a
    // piece laid out alone would not see, so such a text stays in one piece.
    const bool onePiece = m_hasRightToLeft || m_direction != Qt::LeftToRight;
    // One more than the size is a length no piece can reach, so the single piece runs to the
    // text's end.
    const qsizetype pieceLength = onePiece ? qsizetype(size) + 1 : qMax(1, layoutPieceLength);
    std::vector<Piece>& pieces = laid.pieces;

    // Old pieces that can be taken: this text's own, and those of the last long texts that left
    // their paragraphs. Each is taken from a piece start in the unchanged end of its text, once a
    // new line starts there.
    struct Source {
        Laid laid;
        bool usable = false;
        int shift = 0;     // from its offsets to the new text's
        int alikeFrom = 0; // the new text's offset where the unchanged end starts
        size_t next = 0;   // its first piece not passed yet
    };
    // Sized while the store is still full. `own` and `taken` point into this vector, so it must
    // not grow later.
    std::vector<Source> sources(1 + leftPieces().size());
    Source& own = sources[0];
    own.laid = std::move(m_laid);
    for (size_t i = 0; i < leftPieces().size(); ++i)
        sources[i + 1].laid = std::move(leftPieces()[i]);
    leftPieces().clear();
    // Lines fit again only under the same settings: after a change of width, font, alignment or
    // direction no source is usable and the layout starts from offset 0.
    for (Source& source : sources)
        source.usable = !onePiece && !source.laid.pieces.empty() && source.laid.looksAlike(laid);
    const bool ownAlike = own.usable;
    int from = 0;
    int lineIndex = 0;
    size_t ownRest = 0; // the own pieces after the first one laid out again
    for (Source& sourceRef : sources) {
        Source* source = &sourceRef;
        // With `next` past the last piece a source offers nothing, so the search during the layout
        // passes over unusable sources without a check of its own.
        source->next = source->laid.pieces.size();
        if (!source->usable)
            continue;
        // Of a left text only the tail is used, so its two ends may overlap. The own text gives
        // pieces from both ends, and the same piece must not be taken twice.
        const auto [head, tail] =
            alikeEnds(source->laid.text, source->laid.formats, layoutText, formats, source != &own);
        // With 100 characters before and 103 now the shift is 3, so an old piece starting at 60
        // belongs at 63. If the last 50 characters are alike, the unchanged end starts at 53 in
        // the new text.
        source->shift = size - int(source->laid.text.size());
        source->alikeFrom = size - tail;
        source->next = 0;
        if (source != &own)
            continue;
        // The own pieces before the one holding the line ahead of the changed text stay.
        std::vector<Piece>& old = own.laid.pieces;
        // Looks up the last unchanged character rather than the first changed one: an edit at the
        // very start of a line can also alter where the line before it breaks.
        const int changed = qMax(0, head - 1);
        size_t first = 0;
        while (first + 1 < old.size() && old[first + 1].start <= changed)
            ++first;
        // The layout's offsets and line numbers count from the piece's start, hence the
        // subtraction here and the added firstLine. Without a line at that place the piece's last
        // line is used.
        const QTextLine line = old[first].layout->lineForTextPosition(changed - old[first].start);
        const int changedLine =
            old[first].firstLine + (line.isValid() ? line.lineNumber() : old[first].lineCount - 1);
        while (first > 0 && old[first].firstLine > changedLine - 1)
            --first;
        for (size_t i = 0; i < first; ++i)
            pieces.push_back(std::move(old[i]));
        // Layout starts again at the beginning of piece `first`. That piece is replaced, so the
        // own pieces that can be taken later begin behind it.
        from = old[first].start;
        lineIndex = old[first].firstLine;
        own.next = first + 1;
        ownRest = first + 1;
    }

    // The lines an edit lays out again are drawn next: their glyphs are kept from the layout; so
    // are those of a text laid out to be shown at once.
    const bool keepLaidGlyphs = ownAlike || s_keepLaidGlyphs > 0;
    Source* taken = nullptr;
    const int firstLaidLine = ownAlike ? lineIndex : 0;
    int lastLaidLine = 0;
    // A piece is laid out over a window of text a little longer than it: twice the longest line
    // seen beyond the piece's length, and again twice as long when a line reaches the window's end.
    int longestLine = 80;
    for (;;) {
        // The margin gives room for the line that runs past the piece's length. With lines up to
        // 80 long, a piece length of 1000 asks for 1000 + 500 characters and one of 100 for 100 +
        // 160, moved on to the next cut.
        qsizetype windowEnd = pieceCutFrom(layoutText, from + pieceLength + qMax(pieceLength / 2, 2 * qsizetype(longestLine)));
        Piece piece;
        for (;;) {
            // A further round with a longer window replaces the piece and its layout, so its lines
            // are counted from zero again.
            piece = Piece{std::make_unique<PieceLayout>(layoutText.mid(from, windowEnd - from), rootFont), from, from,
                          lineIndex, 0, 0};
            PieceLayout& layout = *piece.layout;
            if (keepLaidGlyphs)
                layout.keepGlyphs();
            else
                layout.setCacheEnabled(false);
            layout.setFormats(formatsIn(formats, from, int(windowEnd)));
            layout.setTextOption(option);
            bool windowTooShort = false;
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(laid.lineWidth);
                // Lines are placed in the item's coordinates, so a piece is drawn at (0, 0)
                // wherever it stands. Baselines are aligned, not tops: with m_baseline 18 a line
                // of ascent 14 is placed 4 below its line top.
                line.setPosition(QPointF(0, lineTop(lineIndex + piece.lineCount) + m_baseline - line.ascent()));
                piece.naturalWidth = qMax(piece.naturalWidth, line.naturalTextWidth());
                ++piece.lineCount;
                longestLine = qMax(longestLine, line.textLength());
                const int end = from + line.textStart() + line.textLength();
                piece.end = end;
                // Such a line may have ended for want of text rather than of width. It stands if
                // the text itself ends there; otherwise the piece is laid out again over a longer
                // window.
                if (end >= windowEnd) {
                    windowTooShort = windowEnd < size;
                    break;
                }
                // A piece may end only where the next one can be laid out alone, so after a line
                // that ends elsewhere the piece goes on.
                if (!isPieceCut(layoutText, end))
                    continue;
                for (Source& source : sources) {
                    const std::vector<Piece>& old = source.laid.pieces;
                    // An old piece that starts before this line's end cannot meet a later line
                    // either, so `next` only moves forward.
                    while (source.next < old.size() && old[source.next].start + source.shift < end)
                        ++source.next;
                    // The unchanged end must have begun and an old piece must start exactly at
                    // this line's end. From there on text, formats and width are as they were, so
                    // the old line breaks still hold.
                    if (end >= source.alikeFrom && source.next < old.size()
                        && old[source.next].start + source.shift == end) {
                        taken = &source;
                        break;
                    }
                }
                // Without a match the piece ends with the first line that reaches pieceLength and
                // stops at a cut.
                if (taken || end - from >= pieceLength)
                    break;
            }
            layout.endLayout();
            if (!windowTooShort)
                break;
            // Doubles the window, for example from 260 to 520 characters, and moves it on to a
            // cut. It reaches the text's end at the latest, so the rounds stop.
            windowEnd = pieceCutFrom(layoutText, from + 2 * (windowEnd - from));
        }
        lineIndex += piece.lineCount;
        from = piece.end;
        pieces.push_back(std::move(piece));
        lastLaidLine = lineIndex;
        if (taken) {
            std::vector<Piece>& old = taken->laid.pieces;
            // An edit that adds one line gives a shift of 1, and the lines taken over move down by
            // one line height. With a shift of 0 they already stand in the right place, and the
            // walk over them is spared.
            const int lineShift = lineIndex - old[taken->next].firstLine;
            for (size_t i = taken->next; i < old.size(); ++i) {
                Piece& kept = old[i];
                kept.start += taken->shift;
                kept.end += taken->shift;
                kept.firstLine += lineShift;
                if (lineShift != 0) {
                    for (int l = 0; l < kept.lineCount; ++l) {
                        QTextLine line = kept.layout->lineAt(l);
                        line.setPosition(QPointF(0, lineTop(kept.firstLine + l) + m_baseline - line.ascent()));
                    }
                }
                lineIndex += kept.lineCount;
                pieces.push_back(std::move(kept));
            }
            old.erase(old.begin() + std::ptrdiff_t(taken->next), old.end());
            break;
        }
        if (from >= size)
            break;
    }
    // The own pieces after a cut-off end are left for the paragraph that shows that text next;
    // the left pieces not taken stay, the latest first.
    std::deque<Laid>& left = leftPieces();
    // Needs at least two pieces behind the one laid out again. The pieces up to `ownRest` were
    // moved away or replaced, so they are cut off first. This text enters the empty store ahead of
    // the older ones.
    if (ownAlike && taken != &own && ownRest + 1 < own.laid.pieces.size()) {
        own.laid.pieces.erase(own.laid.pieces.begin(), own.laid.pieces.begin() + std::ptrdiff_t(ownRest));
        left.push_back(std::move(own.laid));
    }
    // The source that was taken is not put back, since its end now belongs to this text. The
    // others return in their old order while there is room.
    for (size_t i = 1; i < sources.size() && left.size() < maxLeftTexts; ++i)
        if (&sources[i] != taken && !sources[i].laid.pieces.empty())
            left.push_back(std::move(sources[i].laid));
    m_laid = std::move(laid);
    const int oldLineCount = m_lineCount;
    m_lineCount = lineIndex;

    double naturalWidth = 0;
    for (const Piece& piece : m_laid.pieces)
        naturalWidth = qMax(naturalWidth, piece.naturalWidth);
    // A bounded text takes the width it was given, an unbounded one that of its widest line. The
    // height is at least one line.
    const QSizeF laidSize(bounded ? qMax(0.0, m_width) : naturalWidth, qMax(1, m_lineCount) * m_lineHeight);
    QSizeF bounds = laidSize;
    // While a text is edited at the same width its bounds only grow in height. Removing a line
    // then leaves the geometry alone, and the place of the removed line still lies inside the
    // bounds to be repainted.
    if (ownAlike && laidSize.width() == m_boundsSize.width())
        bounds.setHeight(qMax(laidSize.height(), m_boundsSize.height()));
    const bool resized = bounds != m_boundsSize;
    // The scene must be told while boundingRect() still returns the old rectangle, so this comes
    // before m_boundsSize is set.
    if (resized)
        prepareGeometryChange();
    m_size = laidSize;
    m_boundsSize = bounds;
    m_laidOut = true;
    // Has to follow m_laidOut = true, as updateCaret() hides the caret while the layout is stale.
    updateCaret();
    if (resized || !ownAlike) {
        update();
    } else {
        // Only the lines laid out again can look different, and those that moved or went.
        const int last = taken && m_lineCount == oldLineCount ? lastLaidLine : qMax(oldLineCount, m_lineCount);
        update(QRectF(0, lineTop(firstLaidLine) - 2, m_size.width() + 5, (last - firstLaidLine) * m_lineHeight + 4));
    }
}

int CaretSelectableText::lineCount() const { return m_laidOut ? m_lineCount : 0; }

CaretSelectableText::Line CaretSelectableText::lineAt(int index) const
{
    auto piece = std::upper_bound(m_laid.pieces.begin(), m_laid.pieces.end(), index,
                                  [](int i, const Piece& p) { return i < p.firstLine; });
    if (piece == m_laid.pieces.begin())
        return {};
    --piece;
    return Line{piece->layout->lineAt(index - piece->firstLine), piece->start, index};
}

CaretSelectableText::Line CaretSelectableText::lineForTextPosition(int offset) const
{
    // An offset on the border of two pieces goes to the later one, which starts there.
    auto piece = std::upper_bound(m_laid.pieces.begin(), m_laid.pieces.end(), offset,
                                  [](int o, const Piece& p) { return o < p.start; });
    if (piece == m_laid.pieces.begin())
        return {};
    --piece;
    const QTextLine line = piece->layout->lineForTextPosition(offset - piece->start);
    if (!line.isValid())
        return {};
    return Line{line, piece->start, piece->firstLine + line.lineNumber()};
}

// Gives the last offset that is still on the line. For "ab", a line break and "cd", the first line
// covers 3 characters and the result is 2; a line wrapped by its width gives its full end.
int CaretSelectableText::lineEndWithoutBreak(const Line& line) const
{
    const int end = line.textStart() + line.textLength();
    if (end > line.textStart() && end <= m_cachedTextLength && isBreak(m_plainText.at(end - 1)))
        return end - 1;
    return end;
}

int CaretSelectableText::lineIndexForPosition(const TextNodePosition& position) const
{
    const int count = m_lineCount;
    if (count <= 1)
        return 0;
    const int offset = qBound(0, position.offset, m_cachedTextLength);
    const Line line = lineForTextPosition(offset);
    int index = line.isValid() ? line.index : count - 1;
    if (position.affinity == TextAffinity::upstream && index > 0 && offset == lineAt(index).textStart()
        && offset > 0 && !isBreak(m_plainText.at(offset - 1)))
        --index;
    return index;
}

int CaretSelectableText::lineIndexAtY(double y) const
{
    const int count = m_lineCount;
    if (count == 0)
        return 0;
    const int index = int(std::floor(y / m_lineHeight));
    return qBound(0, index, count - 1);
}

TextNodePosition CaretSelectableText::positionOnLine(int lineIndex, double x) const
{
    const Line line = lineAt(lineIndex);
    if (!line.isValid())
        return TextNodePosition(0);
    int offset = line.xToCursor(x);
    const int end = line.textStart() + line.textLength();
    const int endWithoutBreak = lineEndWithoutBreak(line);
    // The offset behind a line break is already on the next line, so a point far to the right is
    // held in front of the break.
    offset = qBound(line.textStart(), offset, endWithoutBreak);
    // At a soft wrap the offset alone would lead to the next line; upstream affinity makes
    // lineIndexForPosition() return to this one.
    const bool softWrapEnd = offset == end && endWithoutBreak == end && lineIndex < m_lineCount - 1;
    return TextNodePosition(offset, softWrapEnd ? TextAffinity::upstream : TextAffinity::downstream);
}

// For queries that throw when there is no layout. Others report it in their result, for example
// with offset -1.
void CaretSelectableText::requireLaidOut(const char* what) const
{
    if (!m_laidOut)
        throw DocumentException(QString::fromLatin1(what));
}

TextNodePosition CaretSelectableText::getPositionAtOffset(const QPointF& offset) const
{
    if (!m_laidOut)
        return TextNodePosition(-1);
    return positionOnLine(lineIndexAtY(offset.y()), offset.x());
}

// Gives the line's left-to-right place and its top, not its baseline. The line comes from
// lineIndexForPosition(), so affinity decides at a soft wrap.
QPointF CaretSelectableText::getOffsetAtPosition(const TextNodePosition& position) const
{
    requireLaidOut("SelectableText does not yet have a RenderParagraph. Can't getOffsetForPosition().");
    const int index = lineIndexForPosition(position);
    const Line line = lineAt(index);
    const int offset = qBound(0, position.offset, m_cachedTextLength);
    return QPointF(line.isValid() ? line.cursorToX(offset) : 0.0, lineTop(index));
}

QPointF CaretSelectableText::getOffsetForCaret(const TextNodePosition& position) const
{
    requireLaidOut("The text is not laid out yet: no caret offset.");
    return getOffsetAtPosition(position);
}

double CaretSelectableText::getHeightForCaret(const TextNodePosition&) const
{
    requireLaidOut("The text is not laid out yet: no caret height.");
    // The lines are forced to one height, so the position plays no part.
    return m_lineHeight;
}

TextBox CaretSelectableText::getCharacterBox(const TextNodePosition& position) const
{
    if (!m_laidOut)
        return TextBox{QRectF(0, 0, 0, 0), Qt::LeftToRight};
    if (m_cachedTextLength == 0)
        return TextBox{QRectF(0, 0, 0, m_lineHeight), Qt::LeftToRight};
    auto boxAt = [this](int index) -> std::optional<TextBox> {
        const Line line = lineForTextPosition(index);
        if (!line.isValid())
            return std::nullopt;
        int leading = index;
        int trailing = index;
        // The two edges of one character. In right-to-left text the trailing edge lies to the
        // left, hence the absolute width here and the smaller x as the box's left side.
        const double x1 = line.cursorToX(&leading, QTextLine::Leading);
        const double x2 = line.cursorToX(&trailing, QTextLine::Trailing);
        const double width = std::abs(x2 - x1);
        if (width <= 0)
            return std::nullopt;
        const Qt::LayoutDirection direction =
            isRightToLeftChar(m_plainText.at(index)) ? Qt::RightToLeft : Qt::LeftToRight;
        return TextBox{QRectF(qMin(x1, x2), lineTop(line.index), width, m_lineHeight), direction};
    };
    // A position behind the last character means that character.
    int index = qBound(0, position.offset, m_cachedTextLength - 1);
    std::optional<TextBox> box = boxAt(index);
    // A character without width has no box. The nearest one before it is used, and if there is
    // none back to the start, the search turns and goes forward.
    while (!box && index > 0)
        box = boxAt(--index);
    while (!box && index < m_cachedTextLength - 1)
        box = boxAt(++index);
    return box.value_or(TextBox{QRectF(0, 0, 0, 0), Qt::LeftToRight});
}

double CaretSelectableText::getLineHeightAtPosition(const TextNodePosition& position) const
{
    requireLaidOut("SelectableText does not yet have a RenderParagraph. Can't getBoxesForSelection().");
    const double factor = m_span.style.lineHeight > 0 ? m_span.style.lineHeight : 1.0;
    if (m_cachedTextLength == 0)
        return getHeightForCaret(position) * factor;
    const TextBox box = getCharacterBox(position);
    // Reached when no character of the text has a width. The fixed value is returned without the
    // factor.
    if (box.rect.height() <= 0)
        return 30;
    return box.rect.height() * factor;
}

TextNodeSelection CaretSelectableText::getWordSelectionAt(const TextNodePosition& position) const
{
    if (!m_laidOut)
        return TextNodeSelection::collapsed(-1);
    if (m_cachedTextLength == 0)
        return TextNodeSelection::collapsed(0);
    int offset = qBound(0, position.offset, m_cachedTextLength);
    if (offset == m_cachedTextLength)
        --offset; // after the last character: the word that ends there
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, m_plainText);
    // In "one two" offset 5 is inside a word: the boundary before it is 4, the one after it 7, and
    // "two" is selected. Offset 3 is itself a boundary, so the selection is the space from 3 to 4.
    finder.setPosition(offset);
    int start = offset;
    if (!finder.isAtBoundary()) {
        const qsizetype previous = finder.toPreviousBoundary();
        start = previous < 0 ? 0 : int(previous);
    }
    // toPreviousBoundary() may have moved the finder, so it is set back before the search forward.
    finder.setPosition(offset);
    const qsizetype next = finder.toNextBoundary();
    const int end = next < 0 ? m_cachedTextLength : int(next);
    return TextNodeSelection(start, end);
}

TextNodePosition CaretSelectableText::getPositionAtStartOfLine(const TextNodePosition& position) const
{
    if (!m_laidOut)
        return TextNodePosition(-1);
    return TextNodePosition(lineAt(lineIndexForPosition(position)).textStart());
}

TextNodePosition CaretSelectableText::getPositionAtEndOfLine(const TextNodePosition& position) const
{
    if (!m_laidOut)
        return TextNodePosition(-1);
    const int index = lineIndexForPosition(position);
    const Line line = lineAt(index);
    const int end = lineEndWithoutBreak(line);
    // The end of a wrapped line is also the start of the next, so it is marked upstream; otherwise
    // the caret would appear one line lower.
    const bool softWrap = end == line.textStart() + line.textLength() && index < m_lineCount - 1;
    return TextNodePosition(end, softWrap ? TextAffinity::upstream : TextAffinity::downstream);
}

std::optional<TextNodePosition> CaretSelectableText::getPositionOneLineUp(const TextNodePosition& position) const
{
    if (!m_laidOut)
        return std::nullopt;
    const int index = lineIndexForPosition(position);
    if (index <= 0)
        return std::nullopt;
    // The x is taken anew from the position on each call; no column is remembered between moves.
    const double x = lineAt(index).cursorToX(qBound(0, position.offset, m_cachedTextLength));
    return positionOnLine(index - 1, x);
}

std::optional<TextNodePosition> CaretSelectableText::getPositionOneLineDown(const TextNodePosition& position) const
{
    if (!m_laidOut)
        return std::nullopt;
    const int index = lineIndexForPosition(position);
    if (index >= m_lineCount - 1)
        return std::nullopt;
    const double x = lineAt(index).cursorToX(qBound(0, position.offset, m_cachedTextLength));
    return positionOnLine(index + 1, x);
}

TextNodePosition CaretSelectableText::getPositionInFirstLineAtX(double x) const
{
    if (!m_laidOut)
        return TextNodePosition(-1);
    return positionOnLine(0, x);
}

TextNodePosition CaretSelectableText::getPositionInLastLineAtX(double x) const
{
    if (!m_laidOut)
        return TextNodePosition(-1);
    return positionOnLine(qMax(0, m_lineCount - 1), x);
}

bool CaretSelectableText::isTextAtOffset(const QPointF& offset) const
{
    if (!m_laidOut || m_cachedTextLength == 0)
        return false;
    // Not clamped as in lineIndexAtY(): a point above or below the lines is not on text.
    const int index = int(std::floor(offset.y() / m_lineHeight));
    if (index < 0 || index >= m_lineCount)
        return false;
    const Line line = lineAt(index);
    // The natural rectangle ends with the text, not with the line's full width, so the empty space
    // beside a short line does not count.
    const QRectF text = line.line.naturalTextRect();
    return offset.x() >= text.left() && offset.x() < text.right() && line.textLength() > 0;
}

QList<QRectF> CaretSelectableText::selectionBoxes() const
{
    QList<QRectF> boxes;
    if (!m_laidOut || m_selection.baseOffset < 0 || m_selection.extentOffset < 0)
        return boxes;
    // The selection is clamped because it is set apart from the text and may reach past its end.
    const int start = qMin(m_selection.start(), m_cachedTextLength);
    const int end = qMin(m_selection.end(), m_cachedTextLength);
    if (start >= end)
        return boxes;
    // The box reaches 2 above and 2 below the line, and an empty one becomes 5 wide so that it can
    // be seen. boundingRect() allows for the same margins.
    auto addBox = [&](double x1, double x2, int lineIndex) {
        const double top = lineTop(lineIndex) - 2;
        const double height = m_lineHeight + 4;
        const double left = qMin(x1, x2);
        const double width = std::abs(x2 - x1);
        boxes.append(QRectF(left, top, width > 0 ? width : 5.0, height));
    };
    for (int i = 0; i < m_lineCount; ++i) {
        const Line line = lineAt(i);
        const int lineStart = line.textStart();
        const int lineEnd = line.textStart() + line.textLength();
        const int textEnd = lineEndWithoutBreak(line);
        const int segStart = qMax(start, lineStart);
        const int segEnd = qMin(end, lineEnd);
        if (segStart >= segEnd)
            continue;
        const int textSegEnd = qMin(segEnd, textEnd);
        if (segStart < textSegEnd) {
            // Left-to-right text fills one unbroken stretch between two x values. In mixed text
            // neighbouring offsets can lie far apart on screen, so two x values would not describe
            // the selection.
            if (!m_hasRightToLeft) {
                addBox(line.cursorToX(segStart), line.cursorToX(textSegEnd), i);
            } else {
                // Visual runs of a bidirectional line: one box per character, merged when they touch.
                QList<QPair<double, double>> runs;
                for (int p = segStart; p < textSegEnd; ++p) {
                    int leading = p;
                    int trailing = p;
                    double a = line.cursorToX(&leading, QTextLine::Leading);
                    double b = line.cursorToX(&trailing, QTextLine::Trailing);
                    if (a > b)
                        std::swap(a, b);
                    bool merged = false;
                    for (auto& run : runs) {
                        // The half unit of tolerance joins neighbours that rounding has set
                        // slightly apart.
                        if (a <= run.second + 0.5 && b >= run.first - 0.5) {
                            run.first = qMin(run.first, a);
                            run.second = qMax(run.second, b);
                            merged = true;
                            break;
                        }
                    }
                    if (!merged)
                        runs.append({a, b});
                }
                for (const auto& run : runs)
                    addBox(run.first, run.second, i);
            }
        }
        if (segEnd > textEnd) { // the line break itself is selected
            const double x = line.cursorToX(textEnd);
            addBox(x, x, i);
        }
    }
    return boxes;
}

// Brings the caret in line with selection, layout and factory. Without an extent it is deleted,
// with a stale layout it is hidden, otherwise it is created or shown and then placed.
void CaretSelectableText::updateCaret()
{
    const int extent = m_selection.extentOffset;
    if (extent < 0) {
        delete m_caret;
        m_caret = nullptr;
        return;
    }
    if (!m_laidOut) {
        // The text changed under the caret (a keystroke): it is hidden until the layout places it
        // again, rather than built anew for every key.
        if (m_caret)
            m_caret->setVisible(false);
        return;
    }
    if (!m_caret) {
        m_caret = new BlinkingCaret(this);
    } else if (!m_caret->isVisible()) {
        // Shown again as a new caret is: in the visible half of its blink.
        m_caret->setVisible(true);
        m_caret->controller().onCaretMoved();
    }
    // The extent may lie behind a text that has become shorter, so it is clamped.
    const TextNodePosition position(qMin(extent, m_cachedTextLength), TextAffinity::downstream);
    const QPointF offset = m_cachedTextLength == 0 ? QPointF(0, 0) : getOffsetForCaret(position);
    double height = m_lineHeight;
    try {
        height = getHeightForCaret(position);
    } catch (const DocumentException&) {
        height = getLineHeightAtPosition(position);
    }
    m_caret->setStyle(m_caretFactory.color, m_caretFactory.width, m_caretFactory.cornerRadius);
    m_caret->setCaret(offset, height);
    m_caret->setShowCaret(m_showCaret);
}

QRectF CaretSelectableText::boundingRect() const
{
    // Uses m_boundsSize, not m_size, since the bounds may stay taller than the text during edits.
    // The margins hold the selection boxes, which reach 2 beyond the lines and may stand 5 wide at
    // the right edge.
    return QRectF(0, -2, m_boundsSize.width() + 5, m_boundsSize.height() + 4);
}

void CaretSelectableText::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    if (!m_laidOut)
        return;
    // Drawn first so that the text lies on top of the selection colour.
    const QList<QRectF> boxes = selectionBoxes();
    if (!boxes.isEmpty() && m_decoration.selectionColor.isValid()) {
        for (const QRectF& box : boxes)
            painter->fillRect(box, m_decoration.selectionColor);
    }
    // The scene gives the part of the text to draw; it may be empty when only a neighbour needs
    // drawing. Without an option the whole text is drawn.
    const QRectF exposed = option ? option->exposedRect : QRectF();
    if (option && exposed.isEmpty())
        return;
    const QCoreApplication* app = QCoreApplication::instance();
    // The list of kept glyphs is shared by all texts and has no lock, so a paint on another thread
    // draws the piece without touching the list.
    const bool onApplicationThread = app && QThread::currentThread() == app->thread();
    for (const Piece& piece : m_laid.pieces) {
        // One line height is added on both sides, because glyphs may reach beyond their line.
        // Pieces outside the exposed area neither draw nor move up in the glyph list.
        const double top = lineTop(piece.firstLine) - m_lineHeight;
        const double bottom = lineTop(piece.firstLine + piece.lineCount) + m_lineHeight;
        if (exposed.isNull() || (bottom >= exposed.top() && top <= exposed.bottom())) {
            if (onApplicationThread)
                piece.layout->keepGlyphs();
            piece.layout->draw(painter, QPointF(0, 0), {}, exposed);
        }
    }
    // The composing text's underline, one stroke per line it covers.
    const int start = qBound(0, m_composing.first, m_cachedTextLength);
    const int end = qBound(0, m_composing.second, m_cachedTextLength);
    // The start is tested unclamped: the clamp above turns -1 into 0, and a range without a start
    // would be underlined from the beginning.
    if (m_composing.first >= 0 && end > start) {
        QColor color = m_span.style.color.isValid() ? m_span.style.color : QColor(Qt::black);
        painter->setPen(QPen(color, 1));
        for (int i = 0; i < m_lineCount; ++i) {
            const Line line = lineAt(i);
            const int from = qMax(start, line.textStart());
            const int to = qMin(end, line.textStart() + line.textLength());
            if (from >= to)
                continue;
            // Three below the baseline, on a half coordinate so that a pen of width 1 fills one
            // row: line top 24 and baseline 18 give 45.5, which covers 45 to 46.
            const double y = std::round(lineTop(i) + m_baseline + 3) + 0.5;
            painter->drawLine(QPointF(line.cursorToX(from), y), QPointF(line.cursorToX(to), y));
        }
    }
}
