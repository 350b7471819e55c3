#include "document_editor/caret_selectable_text.h"

#include "document/document_exception.h"
#include "document_editor/blinking_caret.h"
#include "document_editor/emoji_sequences.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QTextBoundaryFinder>
#include <cmath>

namespace {

bool isBreak(QChar c) { return c == QLatin1Char('\n'); }

void appendPlainText(const TextSpan& span, QString& out)
{
    out += span.text;
    for (const TextSpan& child : span.children)
        appendPlainText(child, out);
}

void appendFormats(const TextSpan& span, int& offset, QList<QTextLayout::FormatRange>& formats)
{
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
    const QChar::Direction d = c.direction();
    return d == QChar::DirR || d == QChar::DirAL || d == QChar::DirRLE || d == QChar::DirRLO
        || d == QChar::DirRLI;
}

} // namespace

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
    setFlag(ItemUsesExtendedStyleOption);
    m_layout.setCacheEnabled(false);
}

CaretSelectableText::~CaretSelectableText() = default;

void CaretSelectableText::setTextSpan(const TextSpan& span)
{
    if (sameTextSpan(span, m_span))
        return;
    m_span = span;
    m_plainText = textSpanPlainText(m_span);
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
    m_selection = selection;
    updateCaret();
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

void CaretSelectableText::invalidateLayout()
{
    m_laidOut = false;
}

void CaretSelectableText::layoutToWidth(double width)
{
    if (m_laidOut && width == m_width)
        return;
    m_width = width;
    doLayout();
}

void CaretSelectableText::doLayout()
{
    const QFont rootFont = m_span.style.font();
    const QFontMetricsF metrics(rootFont);
    m_lineHeight = forcedLineHeight * m_span.style.effectiveFontSize();
    const double fontHeight = metrics.ascent() + metrics.descent();
    m_baseline = fontHeight > 0 ? metrics.ascent() * m_lineHeight / fontHeight : m_lineHeight * 0.8;

    QString layoutText = m_plainText;
    layoutText.replace(QLatin1Char('\n'), QChar::LineSeparator);
    m_hasRightToLeft = false;
    for (QChar c : std::as_const(m_plainText)) {
        if (isRightToLeftChar(c)) {
            m_hasRightToLeft = true;
            break;
        }
    }

    m_layout.clearLayout();
    m_layout.setText(layoutText);
    m_layout.setFont(rootFont);
    QList<QTextLayout::FormatRange> formats;
    int offset = 0;
    appendFormats(m_span, offset, formats);
    m_layout.setFormats(withEmojiFont(layoutText, std::move(formats)));

    const bool bounded = std::isfinite(m_width);
    QTextOption option;
    option.setAlignment(bounded ? m_alignment : Qt::Alignment(Qt::AlignLeft));
    option.setTextDirection(m_direction);
    option.setWrapMode(bounded ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    option.setUseDesignMetrics(true);
    m_layout.setTextOption(option);

    const double lineWidth = bounded ? qMax(0.0, m_width) : 1.0e7;
    double naturalWidth = 0;
    int index = 0;
    m_layout.beginLayout();
    for (QTextLine line = m_layout.createLine(); line.isValid(); line = m_layout.createLine()) {
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, lineTop(index) + m_baseline - line.ascent()));
        naturalWidth = qMax(naturalWidth, line.naturalTextWidth());
        ++index;
    }
    m_layout.endLayout();

    prepareGeometryChange();
    m_size = QSizeF(bounded ? qMax(0.0, m_width) : naturalWidth, qMax(1, index) * m_lineHeight);
    m_laidOut = true;
    updateCaret();
    update();
}

int CaretSelectableText::lineCount() const { return m_laidOut ? m_layout.lineCount() : 0; }

QTextLine CaretSelectableText::lineAt(int index) const { return m_layout.lineAt(index); }

int CaretSelectableText::lineEndWithoutBreak(const QTextLine& line) const
{
    const int end = line.textStart() + line.textLength();
    if (end > line.textStart() && end <= m_cachedTextLength && isBreak(m_plainText.at(end - 1)))
        return end - 1;
    return end;
}

int CaretSelectableText::lineIndexForPosition(const TextNodePosition& position) const
{
    const int count = m_layout.lineCount();
    if (count <= 1)
        return 0;
    const int offset = qBound(0, position.offset, m_cachedTextLength);
    QTextLine line = m_layout.lineForTextPosition(offset);
    int index = line.isValid() ? line.lineNumber() : count - 1;
    if (position.affinity == TextAffinity::upstream && index > 0 && offset == lineAt(index).textStart()
        && offset > 0 && !isBreak(m_plainText.at(offset - 1)))
        --index;
    return index;
}

int CaretSelectableText::lineIndexAtY(double y) const
{
    const int count = m_layout.lineCount();
    if (count == 0)
        return 0;
    const int index = int(std::floor(y / m_lineHeight));
    return qBound(0, index, count - 1);
}

TextNodePosition CaretSelectableText::positionOnLine(int lineIndex, double x) const
{
    const QTextLine line = lineAt(lineIndex);
    if (!line.isValid())
        return TextNodePosition(0);
    int offset = line.xToCursor(x, QTextLine::CursorBetweenCharacters);
    const int end = line.textStart() + line.textLength();
    const int endWithoutBreak = lineEndWithoutBreak(line);
    offset = qBound(line.textStart(), offset, endWithoutBreak);
    const bool softWrapEnd = offset == end && endWithoutBreak == end && lineIndex < m_layout.lineCount() - 1;
    return TextNodePosition(offset, softWrapEnd ? TextAffinity::upstream : TextAffinity::downstream);
}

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

QPointF CaretSelectableText::getOffsetAtPosition(const TextNodePosition& position) const
{
    requireLaidOut("SelectableText does not yet have a RenderParagraph. Can't getOffsetForPosition().");
    const int index = lineIndexForPosition(position);
    const QTextLine line = lineAt(index);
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
    return m_lineHeight;
}

TextBox CaretSelectableText::getCharacterBox(const TextNodePosition& position) const
{
    if (!m_laidOut)
        return TextBox{QRectF(0, 0, 0, 0), Qt::LeftToRight};
    if (m_cachedTextLength == 0)
        return TextBox{QRectF(0, 0, 0, m_lineHeight), Qt::LeftToRight};
    auto boxAt = [this](int index) -> std::optional<TextBox> {
        const QTextLine line = m_layout.lineForTextPosition(index);
        if (!line.isValid())
            return std::nullopt;
        int leading = index;
        int trailing = index;
        const double x1 = line.cursorToX(&leading, QTextLine::Leading);
        const double x2 = line.cursorToX(&trailing, QTextLine::Trailing);
        const double width = std::abs(x2 - x1);
        if (width <= 0)
            return std::nullopt;
        const Qt::LayoutDirection direction =
            isRightToLeftChar(m_plainText.at(index)) ? Qt::RightToLeft : Qt::LeftToRight;
        return TextBox{QRectF(qMin(x1, x2), lineTop(line.lineNumber()), width, m_lineHeight), direction};
    };
    int index = qBound(0, position.offset, m_cachedTextLength - 1);
    std::optional<TextBox> box = boxAt(index);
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
    finder.setPosition(offset);
    int start = offset;
    if (!finder.isAtBoundary()) {
        const qsizetype previous = finder.toPreviousBoundary();
        start = previous < 0 ? 0 : int(previous);
    }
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
    const QTextLine line = lineAt(index);
    const int end = lineEndWithoutBreak(line);
    const bool softWrap = end == line.textStart() + line.textLength() && index < m_layout.lineCount() - 1;
    return TextNodePosition(end, softWrap ? TextAffinity::upstream : TextAffinity::downstream);
}

std::optional<TextNodePosition> CaretSelectableText::getPositionOneLineUp(const TextNodePosition& position) const
{
    if (!m_laidOut)
        return std::nullopt;
    const int index = lineIndexForPosition(position);
    if (index <= 0)
        return std::nullopt;
    const double x = lineAt(index).cursorToX(qBound(0, position.offset, m_cachedTextLength));
    return positionOnLine(index - 1, x);
}

std::optional<TextNodePosition> CaretSelectableText::getPositionOneLineDown(const TextNodePosition& position) const
{
    if (!m_laidOut)
        return std::nullopt;
    const int index = lineIndexForPosition(position);
    if (index >= m_layout.lineCount() - 1)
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
    return positionOnLine(qMax(0, m_layout.lineCount() - 1), x);
}

bool CaretSelectableText::isTextAtOffset(const QPointF& offset) const
{
    if (!m_laidOut || m_cachedTextLength == 0)
        return false;
    const int index = int(std::floor(offset.y() / m_lineHeight));
    if (index < 0 || index >= m_layout.lineCount())
        return false;
    const QTextLine line = lineAt(index);
    const QRectF text = line.naturalTextRect();
    return offset.x() >= text.left() && offset.x() < text.right() && line.textLength() > 0;
}

QList<QRectF> CaretSelectableText::selectionBoxes() const
{
    QList<QRectF> boxes;
    if (!m_laidOut || m_selection.baseOffset < 0 || m_selection.extentOffset < 0)
        return boxes;
    const int start = qMin(m_selection.start(), m_cachedTextLength);
    const int end = qMin(m_selection.end(), m_cachedTextLength);
    if (start >= end)
        return boxes;
    auto addBox = [&](double x1, double x2, int lineIndex) {
        const double top = lineTop(lineIndex) - 2;
        const double height = m_lineHeight + 4;
        const double left = qMin(x1, x2);
        const double width = std::abs(x2 - x1);
        boxes.append(QRectF(left, top, width > 0 ? width : 5.0, height));
    };
    for (int i = 0; i < m_layout.lineCount(); ++i) {
        const QTextLine line = lineAt(i);
        const int lineStart = line.textStart();
        const int lineEnd = line.textStart() + line.textLength();
        const int textEnd = lineEndWithoutBreak(line);
        const int segStart = qMax(start, lineStart);
        const int segEnd = qMin(end, lineEnd);
        if (segStart >= segEnd)
            continue;
        const int textSegEnd = qMin(segEnd, textEnd);
        if (segStart < textSegEnd) {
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
    return QRectF(0, -2, m_size.width() + 5, m_size.height() + 4);
}

void CaretSelectableText::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    if (!m_laidOut)
        return;
    const QList<QRectF> boxes = selectionBoxes();
    if (!boxes.isEmpty() && m_decoration.selectionColor.isValid()) {
        for (const QRectF& box : boxes)
            painter->fillRect(box, m_decoration.selectionColor);
    }
    m_layout.draw(painter, QPointF(0, 0), {}, option ? option->exposedRect : QRectF());
    // The composing text's underline, one stroke per line it covers.
    const int start = qBound(0, m_composing.first, m_cachedTextLength);
    const int end = qBound(0, m_composing.second, m_cachedTextLength);
    if (m_composing.first >= 0 && end > start) {
        QColor color = m_span.style.color.isValid() ? m_span.style.color : QColor(Qt::black);
        painter->setPen(QPen(color, 1));
        for (int i = 0; i < m_layout.lineCount(); ++i) {
            const QTextLine line = lineAt(i);
            const int from = qMax(start, line.textStart());
            const int to = qMin(end, line.textStart() + line.textLength());
            if (from >= to)
                continue;
            const double y = std::round(lineTop(i) + m_baseline + 3) + 0.5;
            painter->drawLine(QPointF(line.cursorToX(from), y), QPointF(line.cursorToX(to), y));
        }
    }
}
