/*
 * Lays out, paints and navigates the text of a code block, one unwrapped QTextLayout per source
 * line. setContent() compares the new text and runs with the old ones, splices the line list and
 * lays out again only the lines that differ; paint() then draws the exposed lines through cached
 * pictures. Positions are offsets into the whole text, and lineIndexOf(), xOf() and offsetOnLine()
 * translate between them and the line grid for the caret, the selection and the movement methods.
 * All of this relies on the line list being sorted by start and holding at least one line.
 */
#include "editor/components/code_text.h"

#include "document/commands/character_bounds.h"
#include "document/document_exception.h"
#include "document_editor/blinking_caret.h"

#include <QPainter>
#include <QtMath>
#include <QStyleOptionGraphicsItem>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <iterator>
#include <limits>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

// Only the space character counts. Tabs and line breaks do not, so a word movement can run across
// them.
bool isSpace(const QString& text, int index) { return text.at(index) == QLatin1Char(' '); }

} // namespace

CodeText::CodeText(ComponentKeyPtr key, QGraphicsItem* parent) : QGraphicsItem(parent), m_key(std::move(key))
{
    // Without this flag Qt passes the whole bounding rectangle as exposedRect, and paint() could
    // not limit itself to the lines that need drawing.
    setFlag(ItemUsesExtendedStyleOption);
    setAcceptedMouseButtons(Qt::NoButton);
    // An empty text still has one line. lineIndexOf() answers 0 at the least and its callers index
    // m_lines with that unchecked, so the list must not become empty.
    m_lines.push_back(Line());
    m_key->bind(this, this);
}

CodeText::~CodeText() { m_key->unbind(this); }

void CodeText::setFont(const QFont& font, double lineHeight)
{
    if (font == m_font && lineHeight == m_lineHeight)
        return;
    m_font = font;
    m_lineHeight = lineHeight;
    const QFontMetricsF metrics(m_font);
    const double fontHeight = metrics.ascent() + metrics.descent();
    // Shares the line height out in the proportion of ascent to descent: with ascent 12, descent 4
    // and a line height of 20 the baseline lies at 15. A font that reports no height gets it at
    // 80% of the line.
    m_baseline = fontHeight > 0 ? metrics.ascent() * m_lineHeight / fontHeight : m_lineHeight * 0.8;
    prepareGeometryChange();
    // The font affects the shape of every line, so all are laid out again with the runs and
    // formats they already have.
    for (Line& line : m_lines)
        layoutLine(line, m_formats);
    m_relaid = int(m_lines.size());
    recomputeWidth();
    updateCaret();
    update();
}

// Gives the letter spacing that makes one space character as wide as a tab's four. With a space of
// 8 and a font spacing of 0.5 it is 3 * 8 + 4 * 0.5 = 26; with the glyph's own 8 that is 34, or
// four times 8.5.
double CodeText::tabSpacing() const
{
    QFont plain = m_font;
    // Spacing given as a percentage is not a width and counts as 0 here.
    const double spacing = m_font.letterSpacingType() == QFont::AbsoluteSpacing ? m_font.letterSpacing() : 0;
    // The space is measured without the font's spacing, which is added separately below and would
    // otherwise be counted twice.
    plain.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    const double space = QFontMetricsF(plain).horizontalAdvance(QLatin1Char(' '));
    // A space is `space + spacing` wide; four of them are what one tab shows.
    return 3 * space + 4 * spacing;
}

// Builds the layout, the width and the baseline position of one line from m_text and line.runs, so
// the line's start, length and runs must be up to date first. The run offsets are relative to the
// line.
void CodeText::layoutLine(Line& line, const std::vector<QTextCharFormat>& formats)
{
    QString text = m_text.mid(line.start, line.length);
    QList<QTextLayout::FormatRange> ranges;
    ranges.reserve(int(line.runs.size()));
    for (const CodeRun& run : line.runs) {
        if (run.style >= 0 && size_t(run.style) < formats.size())
            ranges.append({run.start, run.length, formats[size_t(run.style)]});
    }
    if (text.contains(QLatin1Char('\t'))) {
        QTextCharFormat wide;
        wide.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        wide.setFontLetterSpacing(tabSpacing());
        for (int i = 0; i < text.size(); ++i) {
            if (text.at(i) == QLatin1Char('\t')) {
                // One character replaces one character, so layout offsets stay equal to source
                // offsets and xOf() and offsetOnLine() need no mapping. m_text keeps its tab,
                // since `text` is a copy.
                text[i] = QLatin1Char(' ');
                ranges.append({i, 1, wide});
            }
        }
    }
    // The picture is drawn again when next shown; its pixels are kept to draw into.
    line.pictureScale = 0;
    if (!line.layout)
        line.layout = std::make_unique<QTextLayout>();
    QTextLayout& layout = *line.layout;
    layout.clearLayout();
    layout.setText(text);
    layout.setFont(m_font);
    layout.setFormats(ranges);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine textLine = layout.createLine();
    if (textLine.isValid()) {
        // The width is far beyond any normal line, so the single QTextLine created here takes in
        // the whole line.
        textLine.setLineWidth(1.0e7);
        // Placed by its ascent, so a line whose runs use a taller font still has its baseline at
        // m_baseline, like its neighbours.
        textLine.setPosition(QPointF(0, m_baseline - textLine.ascent()));
    }
    layout.endLayout();
    line.width = textLine.isValid() ? textLine.naturalTextWidth() : 0;
}

namespace {

// The end of the stretch at the start of both texts that the two run lists style alike: every
// character before it has the same style in both (runs are sorted and never overlap; text between
// runs has the base style).
int sameStylesBefore(const std::vector<CodeRun>& before, const std::vector<CodeRun>& after)
{
    // The static_assert below rules out padding in CodeRun, which memcmp would otherwise compare
    // along with the fields.
    const size_t most = std::min(before.size(), after.size());
    // Compared a chunk at a time (a keystroke compares thousands of equal runs).
    static_assert(sizeof(CodeRun) == 3 * sizeof(int));
    constexpr size_t chunk = 64;
    size_t k = 0;
    while (k + chunk <= most && std::memcmp(&before[k], &after[k], chunk * sizeof(CodeRun)) == 0)
        k += chunk;
    while (k < most && before[k] == after[k])
        ++k;
    // Run k is the first that differs, so the styles agree up to the earlier of the two starts.
    // Old {10,5,1} against new {10,3,1} gives 10, although the first three characters are in fact
    // alike too: the answer may be too small, which costs only a look at more lines.
    if (k < before.size() && k < after.size())
        return std::min(before[k].start, after[k].start);
    if (k < before.size())
        return before[k].start;
    if (k < after.size())
        return after[k].start;
    // The lists are equal; the caller limits this value by the length of the shared text.
    return std::numeric_limits<int>::max();
}

// The start (in the new text) of the stretch at the end of both texts that the two run lists
// style alike, the old runs moved by `delta`.
int sameStylesFrom(const std::vector<CodeRun>& before, const std::vector<CodeRun>& after, int delta)
{
    const size_t most = std::min(before.size(), after.size());
    const CodeRun* b = before.data() + before.size();
    const CodeRun* a = after.data() + after.size();
    // Gives 0 when the runs match after the move, without a branch. With delta 2, old {10,5,1}
    // matches new {12,5,1}.
    const auto differs = [delta](const CodeRun& x, const CodeRun& y) {
        return ((x.start + delta) ^ y.start) | (x.length ^ y.length) | (x.style ^ y.style);
    };
    // A chunk at a time, without a branch per run, then run by run in the chunk that differs.
    constexpr size_t chunk = 32;
    size_t k = 0;
    for (; k + chunk <= most; k += chunk) {
        int diff = 0;
        for (size_t i = 0; i < chunk; ++i)
            diff |= differs(b[-1 - std::ptrdiff_t(k + i)], a[-1 - std::ptrdiff_t(k + i)]);
        // k still points at the start of this chunk, so the loop below finds the exact run in it.
        if (diff != 0)
            break;
    }
    while (k < most && differs(b[-1 - std::ptrdiff_t(k)], a[-1 - std::ptrdiff_t(k)]) == 0)
        ++k;
    const auto end = [](const CodeRun& run) { return run.start + run.length; };
    // Behind the later of the two ends neither list has a differing run, so the styles agree from
    // there on.
    if (k < before.size() && k < after.size())
        return std::max(end(before[before.size() - 1 - k]) + delta, end(after[after.size() - 1 - k]));
    if (k < before.size())
        return end(before[before.size() - 1 - k]) + delta;
    if (k < after.size())
        return end(after[after.size() - 1 - k]);
    return std::numeric_limits<int>::min();
}

} // namespace

// Works in a fixed order: find the changed text, splice m_lines so that starts and lengths fit the
// new text, narrow down the lines whose runs may differ, lay those out, then update width, repaint
// area and caret. The later steps use lineIndexOf(), which gives right answers only once the
// splice is done.
void CodeText::setContent(const QString& text, const std::vector<CodeRun>& runs,
                          const std::vector<QTextCharFormat>& formats)
{
    const bool formatsChanged = formats != m_formats;
    if (formatsChanged)
        m_formats = formats;
    const QString oldText = m_text;
    m_text = text;
    const int oldLength = int(oldText.size());
    const int newLength = int(text.size());
    const auto [prefix, suffix] = codeTextChange(oldText, text);
    const int delta = newLength - oldLength;

    // The old lines touched by the change, [first, last], are replaced in place by the lines the
    // changed text now has: lines before them are unchanged and in place; lines after them are
    // unchanged and moved by the change.
    m_relaid = 0;
    const int oldCount = int(m_lines.size());
    // For an unchanged text `first` lies one behind `last`, which makes the replaced range empty;
    // only runs or formats can differ then.
    const bool same = prefix == oldLength && oldLength == newLength;
    const int first = same ? oldCount : lineIndexOf(prefix);
    const int last = same ? oldCount - 1 : lineIndexOf(oldLength - suffix);
    int changedLines = 0; // the new lines in place of [first, last]
    if (!same) {
        std::vector<Line> fresh;
        int start = m_lines[size_t(first)].start;
        const Line& lastOld = m_lines[size_t(last)];
        const int end = lastOld.start + lastOld.length + delta;
        for (;;) {
            const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), start);
            Line line;
            line.start = start;
            line.length = int((lineEnd < 0 || lineEnd > end ? end : lineEnd) - start);
            fresh.push_back(std::move(line));
            // A break found at `end` closes the last replaced line; what follows it is an old line
            // that stays.
            if (lineEnd < 0 || lineEnd >= end)
                break;
            start = int(lineEnd) + 1;
        }
        changedLines = int(fresh.size());
        const int replaced = last - first + 1;
        const auto at = m_lines.begin() + first;
        // A line made again keeps the pixels of the one in its place to draw into (see drawLine);
        // its picture is drawn again all the same.
        for (int i = 0; i < std::min(changedLines, replaced); ++i)
            fresh[size_t(i)].picture = std::move(m_lines[size_t(first + i)].picture);
        // The new lines arrive without a layout, which is what forces the pass further down to lay
        // them out even if their runs look the same.
        std::move(fresh.begin(), fresh.begin() + std::min(changedLines, replaced), at);
        if (changedLines > replaced)
            m_lines.insert(at + replaced, std::make_move_iterator(fresh.begin() + replaced),
                           std::make_move_iterator(fresh.end()));
        else if (changedLines < replaced)
            m_lines.erase(at + changedLines, at + replaced);
        if (delta != 0)
            for (size_t i = size_t(first + changedLines); i < m_lines.size(); ++i)
                m_lines[i].start += delta;
    }
    // m_lines is already spliced here, so the old height comes from oldCount; m_width still holds
    // the old value until recomputeWidth().
    const QRectF oldBounds = boundsFor(QSizeF(qMax(m_width, m_minimumWidth), qMax(1, oldCount) * m_lineHeight));

    // A line whose runs or text changed is laid out again. Only lines between the stretches the
    // old and new runs style alike at the start and at the end (and the changed lines) can have
    // changed runs; the others are not looked at. The lines laid out again are the part to
    // repaint (all below the change when lines came or went).
    int dirtyFirst = int(m_lines.size());
    int dirtyLast = -1;
    if (!same && int(m_lines.size()) != oldCount) {
        dirtyFirst = first;
        dirtyLast = int(m_lines.size()) - 1;
    }
    const int count = int(m_lines.size());
    int from = 0;
    int to = count - 1;
    // With new formats, or without old runs to compare, every line is looked at. That also covers
    // the first call, when the constructor's line has no layout yet.
    if (!formatsChanged && !m_runs.empty()) {
        const int styledBefore = qMin(sameStylesBefore(m_runs, runs), prefix);
        const int styledFrom = qMax(sameStylesFrom(m_runs, runs, delta), newLength - suffix);
        // Styles alike up to the end of the text give `count`, and alike from its start give -1
        // below; either way the range comes out empty and nothing is laid out for the runs.
        from = styledBefore >= newLength ? count : lineIndexOf(styledBefore);
        to = styledFrom <= 0 ? -1 : lineIndexOf(styledFrom);
        // The changed lines are taken in whatever the runs say, because they have no layout.
        if (!same) {
            from = qMin(from, first);
            to = qMax(to, first + changedLines - 1);
        }
    }
    m_runs.assign(runs.begin(), runs.end());
    if (from <= to) {
        // The first run reaching into line `from`.
        size_t r = size_t(std::partition_point(runs.begin(), runs.end(),
                                               [&](const CodeRun& run) {
                                                   return run.start + run.length <= m_lines[size_t(from)].start;
                                               })
                          - runs.begin());
        std::vector<CodeRun> local;
        for (int index = from; index <= to; ++index) {
            Line& line = m_lines[size_t(index)];
            const int lineEnd = line.start + line.length;
            // Lines are visited in order, so a run that ends before this line cannot reach a later
            // one, and r only moves forward. A run spanning several lines stays at r for each of
            // them.
            while (r < runs.size() && runs[r].start + runs[r].length <= line.start)
                ++r;
            // Most lines keep their runs: compared in place, nothing is built for them.
            if (line.layout && !formatsChanged) {
                bool kept = true;
                size_t j = 0;
                for (size_t k = r; kept && k < runs.size() && runs[k].start < lineEnd; ++k) {
                    const int a = qMax(runs[k].start, line.start);
                    const int b = qMin(runs[k].start + runs[k].length, lineEnd);
                    if (b <= a)
                        continue;
                    // Runs are compared relative to the line, so a line that merely moved still
                    // matches: in a line starting at 100, a run at 104 is stored at 4 before and
                    // after the move.
                    kept = j < line.runs.size() && line.runs[j] == CodeRun{a - line.start, b - a, runs[k].style};
                    ++j;
                }
                // The count is checked too, since a line that lost its last runs would match on
                // all the remaining ones.
                if (kept && j == line.runs.size())
                    continue;
            }
            local.clear();
            for (size_t k = r; k < runs.size() && runs[k].start < lineEnd; ++k) {
                const int a = qMax(runs[k].start, line.start);
                const int b = qMin(runs[k].start + runs[k].length, lineEnd);
                if (b > a)
                    local.push_back({a - line.start, b - a, runs[k].style});
            }
            line.runs = local;
            layoutLine(line, m_formats);
            ++m_relaid;
            dirtyFirst = qMin(dirtyFirst, index);
            dirtyLast = qMax(dirtyLast, index);
        }
    }
    // The widest line is looked for again only when a line laid out again may have changed it.
    if (m_relaid > 0 || int(m_lines.size()) != oldCount)
        recomputeWidth();
    // A line that grew wider than the widest keeps the bounds (they grow in steps): only the
    // lines laid out again are repainted, not the whole block.
    if (boundingRect() != oldBounds) {
        prepareGeometryChange();
        update();
    } else if (dirtyLast >= dirtyFirst) {
        // The margin of 2 above and below covers the selection boxes, which reach that far out of
        // their line.
        update(QRectF(0, dirtyFirst * m_lineHeight - 2, boundingRect().width(),
                      (dirtyLast - dirtyFirst + 1) * m_lineHeight + 4));
    }
    // Comes last, because the caret's place is read from the finished layouts.
    updateCaret();
}

// Scans all lines instead of only comparing with the new ones, so the width also shrinks when the
// widest line gets shorter or goes away.
void CodeText::recomputeWidth()
{
    double width = 0;
    for (const Line& line : m_lines)
        width = qMax(width, line.width);
    m_width = width;
}

void CodeText::setMinimumWidth(double width)
{
    if (width == m_minimumWidth)
        return;
    // The geometry change is announced while boundingRect() still gives the old size, as Qt
    // requires.
    prepareGeometryChange();
    m_minimumWidth = width;
}

void CodeText::setSelection(const std::optional<TextNodeSelection>& selection, const QColor& selectionColor)
{
    if (selection == m_selection && selectionColor == m_selectionColor)
        return;
    // Only a selection that spans text is painted here (the caret is an item of its own): the lines
    // between the old and the new selection's ends are repainted, nothing for a moved caret.
    const auto spanned = [this](const std::optional<TextNodeSelection>& s) -> std::optional<std::pair<int, int>> {
        if (!s || s->isCollapsed())
            return std::nullopt;
        // Offsets are clamped because the selection may reach past the current text.
        const int a = lineIndexOf(qBound(0, s->start(), int(m_text.size())));
        const int b = lineIndexOf(qBound(0, s->end(), int(m_text.size())));
        return std::make_pair(a, b);
    };
    const auto before = spanned(m_selection);
    m_selection = selection;
    m_selectionColor = selectionColor;
    const auto after = spanned(m_selection);
    updateCaret();
    if (before || after) {
        const int from = qMin(before ? before->first : after->first, after ? after->first : before->first);
        const int to = qMax(before ? before->second : after->second, after ? after->second : before->second);
        update(QRectF(0, from * m_lineHeight - 2, boundingRect().width(), (to - from + 1) * m_lineHeight + 4));
    }
}

void CodeText::setCaretStyle(bool show, const QColor& color)
{
    if (show == m_showCaret && color == m_caretColor)
        return;
    m_showCaret = show;
    m_caretColor = color;
    updateCaret();
}

// The range is marked by an underline in paint(). `end` is exclusive, and a negative start or an
// empty range draws nothing.
void CodeText::setComposingRange(int start, int end)
{
    if (start == m_composingStart && end == m_composingEnd)
        return;
    m_composingStart = start;
    m_composingEnd = end;
    update();
}

QSizeF CodeText::size() const
{
    return QSizeF(qMax(m_width, m_minimumWidth), qMax<qsizetype>(1, m_lines.size()) * m_lineHeight);
}

QRectF CodeText::boundsFor(const QSizeF& size)
{
    // The width in steps, so that typing in the widest line changes the item's geometry (which
    // repaints all of it) once in a while instead of on every key.
    constexpr double step = 256;
    // The extra 5 leaves room for the box that marks a selected line break, and the 2 above and
    // below for the overhang of the selection boxes. A width of 300 gives 512, which holds until
    // the width passes 507.
    return QRectF(0, -2, std::ceil((size.width() + 5) / step) * step, size.height() + 4);
}

QRectF CodeText::boundingRect() const { return boundsFor(size()); }

int CodeText::lineIndexOf(int offset) const
{
    const auto it = std::upper_bound(m_lines.begin(), m_lines.end(), offset,
                                     [](int value, const Line& line) { return value < line.start; });
    return qMax(0, int(it - m_lines.begin()) - 1);
}

double CodeText::xOf(int offset) const
{
    const int index = lineIndexOf(offset);
    const Line& line = m_lines[size_t(index)];
    if (!line.layout || line.layout->lineCount() == 0)
        return 0;
    return line.layout->lineAt(0).cursorToX(qBound(0, offset - line.start, line.length));
}

int CodeText::offsetOnLine(int lineIndex, double x) const
{
    const Line& line = m_lines[size_t(qBound(0, lineIndex, int(m_lines.size()) - 1))];
    if (!line.layout || line.layout->lineCount() == 0)
        return line.start;
    // Picks the gap between characters nearest to x, so a click on the right half of a letter
    // lands behind it. The clamp keeps the result on this line.
    const int local = line.layout->lineAt(0).xToCursor(x, QTextLine::CursorBetweenCharacters);
    return line.start + qBound(0, local, line.length);
}

// Brings the caret item in line with the selection, style and layout. The item exists only while
// the selection has a valid extent; it is a child of this one, created on first need and deleted
// when the selection goes.
void CodeText::updateCaret()
{
    if (!m_selection || m_selection->extentOffset < 0) {
        delete m_caret;
        m_caret = nullptr;
        return;
    }
    if (!m_caret)
        m_caret = new BlinkingCaret(this);
    // A selection can outlive a shortening of the text, so the extent is held to the current
    // length.
    const int extent = qMin(m_selection->extentOffset, int(m_text.size()));
    const int index = lineIndexOf(extent);
    m_caret->setStyle(m_caretColor, 1.2, 0);
    m_caret->setCaret(QPointF(xOf(extent), index * m_lineHeight), m_lineHeight);
    m_caret->setShowCaret(m_showCaret);
}

std::optional<QRectF> CodeText::caretRect() const
{
    if (!m_selection || m_selection->extentOffset < 0)
        return std::nullopt;
    const int extent = qMin(m_selection->extentOffset, int(m_text.size()));
    // Must agree with updateCaret(), which places the visible caret at the same point with the
    // same width of 1.2.
    return QRectF(xOf(extent), lineIndexOf(extent) * m_lineHeight, 1.2, m_lineHeight);
}

// Gives the boxes of the selection on the lines firstLine to lastLine, so that paint() computes
// none for lines out of sight.
QList<QRectF> CodeText::selectionBoxes(int firstLine, int lastLine) const
{
    QList<QRectF> boxes;
    if (!m_selection || m_selection->isCollapsed())
        return boxes;
    const int start = qBound(0, m_selection->start(), int(m_text.size()));
    const int end = qBound(0, m_selection->end(), int(m_text.size()));
    const int from = qMax(firstLine, lineIndexOf(start));
    const int to = qMin(lastLine, lineIndexOf(end));
    for (int i = from; i <= to; ++i) {
        const Line& line = m_lines[size_t(i)];
        const int lineEnd = line.start + line.length;
        const int segStart = qMax(start, line.start);
        const int segEnd = qMin(end, lineEnd);
        const double top = i * m_lineHeight - 2;
        const double height = m_lineHeight + 4;
        if (segStart < segEnd) {
            const double a = xOf(segStart);
            const double b = xOf(segEnd);
            // In right-to-left text the later offset may have the smaller x, hence the minimum and
            // the absolute width.
            boxes.append(QRectF(qMin(a, b), top, std::abs(b - a), height));
        }
        // With 1 to 4 selected in "ab\ncd", the first line gets a box for the b and this narrow
        // one for the break. An empty line inside the selection shows only this one. The last line
        // has no break to mark.
        if (end > lineEnd && i < int(m_lines.size()) - 1) // the line break is selected
            boxes.append(QRectF(xOf(lineEnd), top, 5, height));
    }
    return boxes;
}

void CodeText::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    const QRectF exposed = option ? option->exposedRect : boundingRect();
    const int count = int(m_lines.size());
    // Widened by 2 on both sides, because the selection boxes of a neighbouring line reach that
    // far into the exposed area.
    const int first = qBound(0, int(std::floor((exposed.top() - 2) / m_lineHeight)), count - 1);
    const int last = qBound(0, int(std::floor((exposed.bottom() + 2) / m_lineHeight)), count - 1);
    // Filled before the text is drawn, so that the text lies on top.
    if (m_selectionColor.isValid()) {
        for (const QRectF& box : selectionBoxes(first, last))
            painter->fillRect(box, m_selectionColor);
    }
    // Pictures of the lines at the device scale when the painter only scales and moves.
    const QTransform world = painter->worldTransform();
    const double deviceRatio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // A rotated, sheared or unevenly scaled painter gives 0, and drawLine() then draws the layout
    // directly, since a picture would be resampled.
    const double deviceScale = world.type() <= QTransform::TxScale && qFuzzyCompare(world.m11(), world.m22())
                                   ? world.m11() * deviceRatio
                                   : 0;
    for (int i = first; i <= last; ++i) {
        Line& line = m_lines[size_t(i)];
        if (line.layout && line.length > 0)
            drawLine(painter, line, i * m_lineHeight, deviceScale);
    }
    // Pictures far from what is shown are let go.
    constexpr int keep = 64;
    for (int i = 0; i < count; ++i) {
        if ((i < first - keep || i > last + keep) && !m_lines[size_t(i)].picture.isNull()) {
            m_lines[size_t(i)].picture = QPixmap();
            m_lines[size_t(i)].pictureScale = 0;
        }
    }
    if (m_composingStart >= 0 && m_composingEnd > m_composingStart) {
        const QColor color = m_caretColor.isValid() ? m_caretColor : QColor(Qt::black);
        painter->setPen(QPen(color, 1));
        const int a = qMin(m_composingStart, int(m_text.size()));
        const int b = qMin(m_composingEnd, int(m_text.size()));
        // Each line gets its own stroke, cut to the part of the range on that line.
        for (int i = lineIndexOf(a); i <= lineIndexOf(b) && i < count; ++i) {
            const Line& line = m_lines[size_t(i)];
            const double x1 = xOf(qMax(a, line.start));
            const double x2 = xOf(qMin(b, line.start + line.length));
            const double y = i * m_lineHeight + m_baseline + 2.5;
            painter->drawLine(QPointF(x1, y), QPointF(x2, y));
        }
    }
}

void CodeText::drawLine(QPainter* painter, Line& line, double top, double deviceScale)
{
    const double width = line.width + 4;
    // Very wide lines are drawn directly too, which caps the size of a single picture at 8192
    // device pixels across.
    if (deviceScale <= 0 || width * deviceScale > 8192) {
        line.layout->draw(painter, QPointF(0, top));
        return;
    }
    // layoutLine() sets the scale to 0, so a line laid out again fails this test although its
    // picture still exists.
    if (line.picture.isNull() || line.pictureScale != deviceScale) {
        // A picture wide enough is drawn into again: a keystroke redraws its line into the pixels
        // it had instead of fresh memory (whose first touch costs more than the drawing). Widths
        // go in steps, so a line growing by a character keeps its picture; the part right of the
        // text stays transparent.
        constexpr int step = 64; // device pixels
        const int wanted = qCeil(width * deviceScale);
        const int height = qCeil(m_lineHeight * deviceScale);
        QPixmap& picture = line.picture;
        // For 200 wanted pixels the picture is made 256 wide. It then serves widths from 128 to
        // 256; below that it is replaced, so a line that became short does not hold on to a large
        // one.
        if (picture.isNull() || picture.height() != height || picture.width() < wanted
            || picture.width() > wanted + 2 * step || picture.devicePixelRatio() != deviceScale) {
            picture = QPixmap((wanted + step - 1) / step * step, height);
            // Lets the layout draw in item units and makes drawPixmap() show the picture at its
            // logical size, one picture pixel to one device pixel.
            picture.setDevicePixelRatio(deviceScale);
        }
        // The reused pixels still show the line's former text.
        picture.fill(Qt::transparent);
        QPainter draw(&picture);
        draw.setRenderHints(painter->renderHints());
        line.layout->draw(&draw, QPointF(0, 0));
        draw.end();
        line.pictureScale = deviceScale;
    }
    painter->drawPixmap(QPointF(0, top), line.picture);
}

// --- DocumentComponent ---

const TextNodePosition& CodeText::requireText(const NodePosition& position) const
{
    // getOffsetForPosition() depends on this and throws for a position that is not text, whereas
    // the movement and line methods return nothing in that case.
    if (!position.isText())
        throw DocumentException(QStringLiteral("Expected nodePosition of type TextPosition but received: ")
                                + position.toString());
    return *position.asText();
}

NodePosition CodeText::getBeginningPosition() const { return TextNodePosition(0); }

NodePosition CodeText::getEndPosition() const { return TextNodePosition(int(m_text.size())); }

// Returns nothing at offset 0, outside the text or for a position that is not text. If both
// modifiers are given, line wins over word. A line movement from a line's start returns the same
// offset.
std::optional<NodePosition> CodeText::movePositionLeft(const NodePosition& position,
                                                       const MovementModifiers& modifiers) const
{
    const TextNodePosition* text = position.asText();
    const int length = int(m_text.size());
    if (!text || text->offset <= 0 || text->offset > length)
        return std::nullopt;
    if (modifiers.contains(MovementModifier::line()))
        return NodePosition(TextNodePosition(m_lines[size_t(lineIndexOf(text->offset))].start));
    if (modifiers.contains(MovementModifier::word())) {
        // Steps back one character first, so spaces just before the offset do not stop it at once.
        // In "foo bar" offset 7 goes to 4, behind the space, and 4 goes on to 0.
        int n = text->offset - 1;
        while (n > 0 && !isSpace(m_text, n - 1))
            --n;
        // The steps count UTF-16 units and may end inside a surrogate pair, so the result is
        // snapped.
        return NodePosition(TextNodePosition(snapToCharacterBoundary(m_text, n, false)));
    }
    return NodePosition(TextNodePosition(getCharacterStartBounds(m_text, text->offset)));
}

std::optional<NodePosition> CodeText::movePositionRight(const NodePosition& position,
                                                        const MovementModifiers& modifiers) const
{
    const TextNodePosition* text = position.asText();
    const int length = int(m_text.size());
    if (!text || text->offset < 0 || text->offset >= length)
        return std::nullopt;
    if (modifiers.contains(MovementModifier::line())) {
        const Line& line = m_lines[size_t(lineIndexOf(text->offset))];
        return NodePosition(TextNodePosition(line.start + line.length));
    }
    if (modifiers.contains(MovementModifier::word())) {
        // Mirrors the movement to the left, but stops before a space: in "foo bar" offset 0 goes
        // to 3, and 3 goes to 7.
        int i = text->offset + 1;
        while (i < length && !isSpace(m_text, i))
            ++i;
        return NodePosition(TextNodePosition(snapToCharacterBoundary(m_text, i, true)));
    }
    return NodePosition(TextNodePosition(getCharacterEndBounds(m_text, text->offset)));
}

std::optional<NodePosition> CodeText::movePositionUp(const NodePosition& position) const
{
    return getPositionOneLineUp(position);
}

std::optional<NodePosition> CodeText::movePositionDown(const NodePosition& position) const
{
    return getPositionOneLineDown(position);
}

std::optional<NodePosition> CodeText::getPositionAtOffset(const QPointF& localOffset) const
{
    // Points above, below or beside the text are clamped to the nearest line and offset, so this
    // gives a position for them too.
    const int index = qBound(0, int(std::floor(localOffset.y() / m_lineHeight)), int(m_lines.size()) - 1);
    return NodePosition(TextNodePosition(offsetOnLine(index, localOffset.x())));
}

std::optional<QPointF> CodeText::getOffsetForPosition(const NodePosition& position) const
{
    const int offset = qBound(0, requireText(position).offset, int(m_text.size()));
    return QPointF(xOf(offset), lineIndexOf(offset) * m_lineHeight);
}

std::optional<QRectF> CodeText::getRectForPosition(const NodePosition& position) const
{
    const std::optional<QPointF> offset = getOffsetForPosition(position);
    // The value is present whenever the call above returns, since a position of the wrong type
    // throws there. The rectangle has no width: it marks a place between characters.
    return QRectF(*offset, QSizeF(0, m_lineHeight));
}

NodePosition CodeText::getBeginningPositionNearX(double x) const { return TextNodePosition(offsetOnLine(0, x)); }

NodePosition CodeText::getEndPositionNearX(double x) const
{
    return TextNodePosition(offsetOnLine(int(m_lines.size()) - 1, x));
}

std::optional<NodePosition> CodeText::getPositionAtStartOfLine(const NodePosition& position) const
{
    const TextNodePosition* text = position.asText();
    if (!text)
        return std::nullopt;
    return NodePosition(TextNodePosition(m_lines[size_t(lineIndexOf(text->offset))].start));
}

std::optional<NodePosition> CodeText::getPositionAtEndOfLine(const NodePosition& position) const
{
    const TextNodePosition* text = position.asText();
    if (!text)
        return std::nullopt;
    const Line& line = m_lines[size_t(lineIndexOf(text->offset))];
    return NodePosition(TextNodePosition(line.start + line.length));
}

std::optional<NodePosition> CodeText::getPositionOneLineUp(const NodePosition& position) const
{
    const TextNodePosition* text = position.asText();
    if (!text || text->offset < 0 || text->offset > m_text.size())
        return std::nullopt;
    const int index = lineIndexOf(text->offset);
    if (index == 0)
        return std::nullopt;
    // Keeps the x of the current offset. When the line above is shorter, the result is that line's
    // end.
    return NodePosition(TextNodePosition(offsetOnLine(index - 1, xOf(text->offset))));
}

std::optional<NodePosition> CodeText::getPositionOneLineDown(const NodePosition& position) const
{
    const TextNodePosition* text = position.asText();
    if (!text || text->offset < 0 || text->offset > m_text.size())
        return std::nullopt;
    const int index = lineIndexOf(text->offset);
    // On the last line there is nowhere to go; the caller gets nothing instead of the end of the
    // text.
    if (index + 1 >= int(m_lines.size()))
        return std::nullopt;
    return NodePosition(TextNodePosition(offsetOnLine(index + 1, xOf(text->offset))));
}

std::optional<NodeSelection> CodeText::getWordSelectionAt(const NodePosition& position) const
{
    const TextNodePosition* text = position.asText();
    if (!text)
        return std::nullopt;
    const int length = int(m_text.size());
    if (length == 0)
        return NodeSelection(TextNodeSelection::collapsed(0));
    int offset = qBound(0, text->offset, length);
    // At the end of the text the last character is used, so the word just before the end is
    // selected.
    if (offset == length)
        --offset;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, m_text);
    finder.setPosition(offset);
    int start = offset;
    // At a boundary the offset already starts its segment; going back from there would take in the
    // one before. In "foo bar" offset 5 gives 4 to 7, and offset 3 selects just the space.
    if (!finder.isAtBoundary()) {
        const qsizetype previous = finder.toPreviousBoundary();
        start = previous < 0 ? 0 : int(previous);
    }
    // The search for the start moved the finder, so it is set back before looking for the end.
    finder.setPosition(offset);
    const qsizetype next = finder.toNextBoundary();
    const int end = next < 0 ? length : int(next);
    return NodeSelection(TextNodeSelection(start, end));
}

QString CodeText::getContiguousTextAt(const NodePosition&) const { return m_text; }

std::optional<Qt::CursorShape> CodeText::getDesiredCursorAtOffset(const QPointF& localOffset) const
{
    const int index = int(std::floor(localOffset.y() / m_lineHeight));
    if (index < 0 || index >= int(m_lines.size()))
        return std::nullopt;
    const Line& line = m_lines[size_t(index)];
    // The text cursor shows over the characters themselves; an empty line and the area right of a
    // line's end ask for no shape.
    if (line.length > 0 && localOffset.x() >= 0 && localOffset.x() < line.width)
        return Qt::IBeamCursor;
    return std::nullopt;
}
