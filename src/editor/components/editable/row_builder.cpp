/*
 * Draws one table cell and puts a live text editor in its place while it is edited. tap() and
 * editNow() both go through startEditing(), which embeds a CellEditor in a proxy item and connects
 * its signals; from then on paint() leaves out the text. Typed text goes to m_value and out
 * through onChange, while setCell() brings values in. A lasting loss of focus reaches
 * stopEditing() through onEditorFocus(). m_editing tells that editing has started and
 * m_editorFocused that focus was reported; they differ during the delay after a tap.
 */
#include "editor/components/editable/row_builder.h"

#include "editor/components/editable/cell_editor.h"

#include <QCursor>
#include <QGraphicsProxyWidget>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QTimer>

RowBuilder::RowBuilder(int row, int column, QGraphicsItem* parent)
    : QGraphicsItem(parent), m_row(row), m_column(column)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    setCursor(Qt::IBeamCursor);
}

RowBuilder::~RowBuilder()
{
    m_receiver.disconnect();
    // A cell destroyed while its editor has the focus still reports the loss, so each reported
    // gain is matched by a loss.
    if (m_editorFocused && m_callbacks.onFocusChangeCb) {
        m_editorFocused = false;
        m_callbacks.onFocusChangeCb(false);
    }
}

void RowBuilder::setCell(const QString& value, const QString& align, double width, bool hasHeader,
                         const EditableStyle& style)
{
    // Must run before m_width changes, because boundingRect() is computed from it and the scene
    // needs to know the old area.
    if (width != m_width)
        prepareGeometryChange();
    // The header flag counts because it can change the font weight. Width and alignment leave the
    // layout valid: the line never wraps, and its position is computed at each paint.
    if (value != m_value || hasHeader != m_hasHeader)
        m_shownTextValid = false;
    m_value = value;
    m_align = align;
    m_width = width;
    m_hasHeader = hasHeader;
    m_style = style;
    if (m_editing)
        applyToEditor();
    update();
}

Qt::Alignment RowBuilder::textAlignment() const
{
    if (m_align == QLatin1String("center"))
        return Qt::AlignHCenter;
    if (m_align == QLatin1String("right"))
        return Qt::AlignRight;
    return Qt::AlignLeft;
}

QFont RowBuilder::textFont() const
{
    QFont font;
    font.setPixelSize(12);
    font.setWeight(isHeader() ? QFont::Bold : QFont::Normal);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    return font;
}

QColor RowBuilder::background() const { return isHeader() ? m_style.headerBackground : m_style.cellBackground; }

// Null when the cell is not being edited, so callers check the result.
CellEditor* RowBuilder::editor() const { return m_proxy ? qobject_cast<CellEditor*>(m_proxy->widget()) : nullptr; }

void RowBuilder::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF box = boundingRect();
    painter->fillRect(box, background());
    if (!m_editing) {
        painter->setFont(textFont());
        painter->setPen(isHeader() ? m_style.headerText : m_style.cellText);
        const QRectF text = box.adjusted(textMargin, textMargin, -textMargin, -textMargin);
        painter->save();
        // Keeps long text from running into the neighbouring cells. The painter is restored before
        // the border is drawn, so the border is not clipped.
        painter->setClipRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
        if (m_value.contains(QLatin1Char('\n'))) {
            painter->drawText(text, int(textAlignment() | Qt::AlignVCenter), m_value);
        } else if (!m_value.isEmpty()) {
            // One line: laid out once, placed in the box by the column's alignment, centred
            // vertically as drawText would place it.
            if (!m_shownTextValid) {
                m_shownText = QStaticText(m_value);
                m_shownText.setTextFormat(Qt::PlainText);
                QTextOption option;
                option.setWrapMode(QTextOption::NoWrap);
                m_shownText.setTextOption(option);
                m_shownText.setPerformanceHint(QStaticText::AggressiveCaching);
                // Prepared with the font it is drawn with; a different one at draw time would
                // force a new layout.
                m_shownText.prepare(QTransform(), painter->font());
                m_shownTextValid = true;
            }
            const QSizeF size = m_shownText.size();
            const Qt::Alignment alignment = textAlignment();
            const double x = alignment == Qt::AlignHCenter ? text.left() + (text.width() - size.width()) / 2
                : alignment == Qt::AlignRight             ? text.right() - size.width()
                                                          : text.left();
            painter->drawStaticText(QPointF(x, text.top() + (text.height() - size.height()) / 2), m_shownText);
        }
        painter->restore();
    }
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(m_style.border, 0.25));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(box);
    if (m_editing) {
        // The editor's frame: a square blue line while it has the focus, else a light grey one.
        const QRectF frame = box.adjusted(1, 1, -1, -1);
        if (m_editorFocused) {
            painter->setPen(QPen(QColor(0xFF448AFF), 0.5));
            painter->drawRect(frame);
        } else {
            painter->setPen(QPen(QColor(0xFFCCCCCC), 0.5));
            painter->drawRoundedRect(frame, 2, 2);
        }
    }
}

// Accepting the press makes this item the mouse grabber; without it the release would not arrive
// here.
void RowBuilder::mousePressEvent(QGraphicsSceneMouseEvent* event) { event->accept(); }

void RowBuilder::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (boundingRect().contains(event->pos()))
        tap();
}

void RowBuilder::tap()
{
    // Read before startEditing(), which sets m_editing. A cell already in editing gets the focus
    // at once, a new editor only after the delay.
    const bool wasEditing = m_editing;
    startEditing();
    if (m_callbacks.onClickCb)
        m_callbacks.onClickCb();
    if (wasEditing) {
        if (CellEditor* cell = editor())
            cell->setFocus(Qt::MouseFocusReason);
        return;
    }
    // With m_receiver as context, the timer does nothing once the cell is destroyed. The check
    // inside covers editing that ended during the delay.
    QTimer::singleShot(focusDelayMs, &m_receiver, [this] {
        if (m_proxy && m_editing) {
            m_proxy->setFocus(Qt::OtherFocusReason);
            if (CellEditor* cell = editor())
                cell->setFocus(Qt::OtherFocusReason);
        }
    });
}

void RowBuilder::editNow()
{
    startEditing();
    if (m_proxy) {
        m_proxy->setFocus(Qt::TabFocusReason);
        if (CellEditor* cell = editor())
            cell->setFocus(Qt::TabFocusReason);
    }
}

void RowBuilder::startEditing()
{
    if (m_editing)
        return;
    m_editing = true;
    auto* cell = new CellEditor;
    // The editor is exactly the cell's size (a text field would ask for more).
    cell->setMinimumSize(0, 0);
    auto* proxy = new QGraphicsProxyWidget(this);
    proxy->setWidget(cell);
    proxy->setMinimumSize(0, 0);
    proxy->setPos(1, 1);
    m_proxy = proxy;
    // Filled before the signals are connected, so the initial text is not reported through
    // onChange, and before the caret moves, so that it lands at the end of the text.
    applyToEditor();
    cell->moveCursor(QTextCursor::End);
    QObject::connect(cell, &CellEditor::cellTextChanged, &m_receiver, [this](const QString& text) {
        m_value = text;
        if (m_callbacks.onChange)
            m_callbacks.onChange(text, m_row, m_column);
    });
    QObject::connect(cell, &CellEditor::tabPressed, &m_receiver, [this](bool forward) {
        if (m_callbacks.onTab)
            m_callbacks.onTab(m_row, m_column, forward);
    });
    QObject::connect(cell, &CellEditor::focusChanged, &m_receiver,
                     [this](bool focused, Qt::FocusReason reason) { onEditorFocus(focused, reason); });
    update();
}

void RowBuilder::applyToEditor()
{
    CellEditor* cell = editor();
    if (!cell)
        return;
    // Together with the proxy's position of (1, 1) this leaves one pixel free on each side for the
    // frame: a 120-wide cell gets a 118 x 34 editor. Columns narrower than 2 get width 0, not a
    // negative one.
    m_proxy->resize(qMax(0.0, m_width - 2), rowHeight - 2);
    cell->setCellFont(textFont(), isHeader() ? m_style.headerText : m_style.cellText, background());
    cell->setCellAlignment(textAlignment());
    cell->setCellText(m_value);
}

void RowBuilder::onEditorFocus(bool focused, Qt::FocusReason reason)
{
    // A context menu or another window taking the focus for a moment does not end editing.
    if (!focused && (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason))
        return;
    // stopEditing() clears m_editorFocused and reports the loss itself, so the comparison below
    // then returns and the callback runs only once.
    if (!focused)
        stopEditing();
    if (focused == m_editorFocused)
        return;
    m_editorFocused = focused;
    update();
    if (m_callbacks.onFocusChangeCb)
        m_callbacks.onFocusChangeCb(focused);
}

void RowBuilder::stopEditing()
{
    if (!m_editing)
        return;
    // Cleared first, along with m_proxy and the editor's connections, so that a focus change
    // caused by hiding the proxy cannot start this again.
    m_editing = false;
    if (m_proxy) {
        QGraphicsProxyWidget* proxy = m_proxy;
        m_proxy = nullptr;
        if (QWidget* widget = proxy->widget())
            widget->disconnect(&m_receiver);
        // Removed from the event loop: this runs inside the editor's focus event.
        proxy->hide();
        proxy->deleteLater();
    }
    // The flag is reset before the callback, so code called from there already sees the cell as
    // unfocused.
    if (m_editorFocused) {
        m_editorFocused = false;
        if (m_callbacks.onFocusChangeCb)
            m_callbacks.onFocusChangeCb(false);
    }
    update();
}
