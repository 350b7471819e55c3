/*
 * Lets the user type a component's text in place on the canvas, over a box filled with the
 * component's colour. An edit goes from the document to the component's data, then to its
 * listeners, and afterwards the item is placed again and scrolled to the caret. The item's origin
 * is the top left of the text, not of the box, so the box is drawn at minus the text offset.
 * Scrolling moves the whole item up and the visible window down by the same amount, so a change of
 * box or scroll must also update the position.
 */
#include "flow_editor/overlay/component_text.h"

#include "diagram_editor/canvas_context/component_data.h"
#include "editor/toolbars/custom_text_selection_toolbar.h"
#include "flow_editor/data/my_component_data.h"
#include "l10n/s.h"

#include <QAbstractTextDocumentLayout>
#include <QGraphicsSceneWheelEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>

#include <cmath>

namespace {

// The editor's text area starts this far inside the component's box.
constexpr double kInsetLeft = 5;
constexpr double kInsetTop = 25;

bool isEnglishUi()
{
    return QLocale().language() == QLocale::English;
}

} // namespace

ComponentText::ComponentText(ComponentData &component, Callbacks callbacks)
    : m_component(&component)
    , m_id(component.id)
    , m_callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("flowComponentText"));
    setTextInteractionFlags(Qt::TextEditorInteraction);
    setFlag(ItemIsFocusable);
    QTextOption option = document()->defaultTextOption();
    option.setAlignment(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document()->setDefaultTextOption(option);
    document()->setDocumentMargin(0);
    // The text goes in before contentsChanged is connected, so filling the editor does not notify
    // the component.
    if (const MyComponentData *data = flowDataOf(component))
        setPlainText(data->text);
    setBox(component.position, component.size);
    connect(document(), &QTextDocument::contentsChanged, this, &ComponentText::onTextChanged);
}

int ComponentText::editorTextSize(double textSize, bool english)
{
    // setPixelSize needs a value above 0: a size of 2 in English would give 0 and becomes 1.
    return std::max(1, int(std::lround(textSize - (english ? 2 : 1))));
}

void ComponentText::applyStyle()
{
    const MyComponentData *data = flowDataOf(*m_component);
    if (!data)
        return;
    QFont font = this->font();
    font.setPixelSize(editorTextSize(data->textSize, isEnglishUi()));
    font.setWeight(data->textBold ? QFont::Bold : QFont::Normal);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
    if (font != this->font())
        setFont(font);
    if (defaultTextColor() != data->textColor)
        setDefaultTextColor(data->textColor);
}

void ComponentText::setBox(QPointF position, QSizeF size)
{
    // The steps depend on each other: the font and the width decide the wrapped height, the height
    // limits the scroll, and the scroll enters the offset. The geometry change is announced first
    // because boundingRect() uses the box and the scroll.
    prepareGeometryChange();
    m_box = size;
    applyStyle();
    setTextWidth(std::max(1.0, size.width() - kInsetLeft));
    m_scroll = std::clamp(m_scroll, 0.0, std::max(0.0, document()->size().height() - shownTextHeight()));
    setPos(position + textOffset());
    update();
}

double ComponentText::shownTextHeight() const
{
    const QTextDocument *doc = document();
    const double whole = doc->size().height(); // lays the text out
    int lines = 0;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        if (!layout)
            continue;
        for (int i = 0; i < layout->lineCount(); ++i) {
            if (++lines == kMaxLines) {
                const QTextLine line = layout->lineAt(i);
                // A line's y counts from its block, so the block's position in the document is
                // added.
                return std::min(whole, layout->position().y() + line.y() + line.height());
            }
        }
    }
    return whole;
}

QPointF ComponentText::textOffset() const
{
    // The field (at most kMaxLines lines) is centred in the area left of the insets; the text
    // moves up inside it by the scroll offset.
    const double area = m_box.height() - kInsetTop;
    // At least one line of the font, so an empty text is centred like a single line. In a box 125
    // high the area is 100, and text 40 high starts at 25 + 30 = 55, less the scroll. Text higher
    // than the area starts at the inset and runs out below.
    const double height = std::max(shownTextHeight(), QFontMetricsF(font()).height());
    return QPointF(kInsetLeft, kInsetTop + std::max(0.0, (area - height) / 2) - m_scroll);
}

QRectF ComponentText::shownTextRect() const
{
    const double height = std::max(shownTextHeight(), QFontMetricsF(font()).height());
    // The item has moved up by the scroll, so starting at the same value keeps this window still
    // on the canvas.
    return QRectF(-2, m_scroll, textWidth() + 4, height);
}

QRectF ComponentText::boundingRect() const
{
    // Ten lines can be higher than the box, so the text's window is joined to it; paint() may draw
    // only inside this area.
    return QRectF(-textOffset(), m_box).united(shownTextRect());
}

QPainterPath ComponentText::shape() const
{
    // Lines scrolled out of the field take no clicks.
    QPainterPath path;
    path.addRect(QRectF(-textOffset(), m_box));
    path.addRect(shownTextRect());
    // Merges the two overlapping rectangles; with the path's default odd-even fill the overlap
    // would count as a hole.
    return path.simplified();
}

bool ComponentText::contains(const QPointF &point) const
{
    return QRectF(-textOffset(), m_box).contains(point) || shownTextRect().contains(point);
}

void ComponentText::scrollTo(double offset)
{
    const double limit = std::max(0.0, document()->size().height() - shownTextHeight());
    offset = std::clamp(offset, 0.0, limit);
    if (qFuzzyCompare(offset + 1, m_scroll + 1))
        return;
    prepareGeometryChange();
    m_scroll = offset;
    setPos(m_component->position + textOffset());
    update();
}

void ComponentText::scrollToCaret()
{
    const QTextCursor cursor = textCursor();
    const QTextBlock block = cursor.block();
    const QTextLayout *layout = block.layout();
    if (!layout || layout->lineCount() == 0) {
        // Without a usable line the current offset is applied again, which still clamps it when
        // the text has become shorter.
        scrollTo(m_scroll);
        return;
    }
    const QTextLine line = layout->lineForTextPosition(cursor.positionInBlock());
    if (!line.isValid()) {
        scrollTo(m_scroll);
        return;
    }
    // Document coordinates, like the scroll. With 200 shown and no scroll, a caret line from 200
    // to 220 scrolls to 20, just enough to show it.
    const double top = layout->position().y() + line.y();
    const double bottom = top + line.height();
    const double shown = shownTextHeight();
    if (top < m_scroll)
        scrollTo(top);
    else if (bottom > m_scroll + shown)
        scrollTo(bottom - shown);
    else
        scrollTo(m_scroll);
}

void ComponentText::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    if (const MyComponentData *data = flowDataOf(*m_component); data && data->color.alpha() > 0)
        painter->fillRect(QRectF(-textOffset(), m_box), data->color);
    if (document()->isEmpty()) {
        // The hint while there is no text.
        QFont hint = font();
        hint.setPixelSize(isEnglishUi() ? 13 : 14);
        hint.setWeight(QFont::Normal);
        painter->setFont(hint);
        painter->setPen(QColor::fromRgba(0x61000000));
        painter->drawText(QRectF(0, 0, textWidth(), std::max(20.0, document()->size().height())),
                          Qt::AlignHCenter | Qt::AlignTop, S::currentOrEnglish().typIn());
    }
    painter->save();
    // Set after the fill and the hint, so the clip limits the text to the window and not the box's
    // colour.
    painter->setClipRect(shownTextRect(), Qt::IntersectClip);
    // Without the dashed frame the base item draws around a focused item: the overlay shows
    // which item is being edited.
    QStyleOptionGraphicsItem plain(*option);
    plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    QGraphicsTextItem::paint(painter, &plain, widget);
    painter->restore();
}

void ComponentText::settle()
{
    if (!hasFocus())
        setFocus(Qt::OtherFocusReason);
}

void ComponentText::keyPressEvent(QKeyEvent *event)
{
    // Delete removes the component only while it has no text (a held key once); otherwise it
    // edits, as Backspace always does.
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier && toPlainText().isEmpty()) {
        event->accept();
        if (!event->isAutoRepeat() && m_callbacks.action)
            m_callbacks.action(m_id, QStringLiteral("Delete"));
        return;
    }
    QGraphicsTextItem::keyPressEvent(event);
    scrollToCaret();
}

void ComponentText::inputMethodEvent(QInputMethodEvent *event)
{
    QGraphicsTextItem::inputMethodEvent(event);
    scrollToCaret();
}

void ComponentText::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsTextItem::mouseMoveEvent(event);
    scrollToCaret(); // a selection dragged past the field's edge scrolls it
}

void ComponentText::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsTextItem::mouseReleaseEvent(event);
    scrollToCaret();
}

void ComponentText::wheelEvent(QGraphicsSceneWheelEvent *event)
{
    const double limit = document()->size().height() - shownTextHeight();
    if (limit <= 0 || event->orientation() != Qt::Vertical) {
        event->ignore(); // the canvas scrolls
        return;
    }
    // One wheel notch is a delta of 120 and moves three lines; with a spacing of 20 that is 60.
    // Turning up gives a positive delta and lowers the offset.
    const double step = QFontMetricsF(font()).lineSpacing() * 3 * event->delta() / 120.0;
    scrollTo(m_scroll - step);
    // Accepted even at either end of the text, so the canvas does not start to scroll there.
    event->accept();
}

void ComponentText::contextMenuEvent(QGraphicsSceneContextMenuEvent *event)
{
    CustomTextSelectionToolbar::popup(this, event);
}

void ComponentText::focusInEvent(QFocusEvent *event)
{
    QGraphicsTextItem::focusInEvent(event);
    if (m_reportFocus && m_callbacks.focusChanged)
        m_callbacks.focusChanged(true);
}

void ComponentText::focusOutEvent(QFocusEvent *event)
{
    QGraphicsTextItem::focusOutEvent(event);
    // The selection menu borrows the keyboard only while it is open.
    if (m_reportFocus && m_callbacks.focusChanged && event->reason() != Qt::PopupFocusReason)
        m_callbacks.focusChanged(false);
}

void ComponentText::onTextChanged()
{
    MyComponentData *data = flowDataOf(*m_component);
    if (!data)
        return;
    const QString text = toPlainText();
    if (text == data->text)
        return; // a restyle, not an edit
    // Stored before the notification, so listeners rebuild from the new text and the check above
    // stops a repeated round.
    data->text = text;
    // Rebuilds the component's body and its overlay, which keeps this editor while its component
    // stays singly selected; otherwise the overlay has let it go.
    m_component->notifyListeners();
    if (!scene())
        return;
    setPos(m_component->position + textOffset());
    scrollToCaret();
    update();
}

#include "moc_component_text.cpp"
