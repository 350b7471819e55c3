/*
 * Edits a topic's text in place as a graphics text item. Text and style come from the topic's
 * record; each edit is written straight back, the topic's width is fitted to the text, its
 * listeners are notified, and a relayout is requested if the width changed. Keys that alter the
 * tree are caught before the text sees them and passed to the owner through callbacks. The editor
 * keeps a plain pointer to the topic, so the topic must outlive it.
 */
#include "mind_editor/topic_text_editor.h"

#include "diagram_editor/canvas_context/component_data.h"
#include "l10n/s.h"
#include "mind_editor/mind_component_data.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>

#include <cmath>

namespace {

// Null when the topic has no data or its data yields no mind record; the methods below then leave
// text and style alone or fall back to defaults.
MindComponentData *recordOf(ComponentData &topic)
{
    return topic.data ? topic.data->mindData() : nullptr;
}

// Return with Shift is left to the text, where it breaks the line. The keypad's Enter has its own
// key code and is not a tree key here.
bool isTreeKey(const QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Delete)
        return true;
    return key == Qt::Key_Return && !(event->modifiers() & Qt::ShiftModifier);
}

} // namespace

TopicTextEditor::TopicTextEditor(ComponentData &topic, Callbacks callbacks)
    : m_topic(&topic)
    , m_topicId(topic.id)
    , m_callbacks(std::move(callbacks))
{
    setTextInteractionFlags(Qt::TextEditorInteraction);
    setFlag(ItemIsFocusable);
    QTextOption option = document()->defaultTextOption();
    option.setAlignment(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document()->setDefaultTextOption(option);
    // Without a margin of its own the document starts exactly at the item's origin, so
    // textOffset() alone decides the inset.
    document()->setDocumentMargin(0);
    if (const MindComponentData *data = recordOf(topic))
        setPlainText(data->text);
    applyStyle();
    setBox(topic.size);
    // Connected after the text, style and width are set, so the initial fill does not arrive as an
    // edit.
    connect(document(), &QTextDocument::contentsChanged, this, &TopicTextEditor::onTextChanged);
    m_settleTimer.setSingleShot(true);
    m_settleTimer.setInterval(100);
    connect(&m_settleTimer, &QTimer::timeout, this, &TopicTextEditor::settle);
}

// Sets font and colour only where they differ, so repeated calls through setBox do not disturb the
// document for nothing. The text is drawn smaller than the stored size: 16 becomes 13 pixels in an
// English locale and 15 otherwise, never less than 1, as a pixel size must be positive.
void TopicTextEditor::applyStyle()
{
    const MindComponentData *data = recordOf(*m_topic);
    if (!data)
        return;
    const bool english = QLocale().language() == QLocale::English;
    QFont font = this->font();
    font.setPixelSize(std::max(1, int(std::lround(data->textSize - (english ? 3 : 1)))));
    font.setBold(data->textBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
    if (font != this->font())
        setFont(font);
    if (defaultTextColor() != data->textColor)
        setDefaultTextColor(data->textColor);
}

void TopicTextEditor::setBox(QSizeF size)
{
    // Must precede the change of m_box: boundingRect() depends on it, and the scene has to learn
    // of the change while the old rectangle still holds.
    prepareGeometryChange();
    m_box = size;
    setTextWidth(std::max(1.0, size.width() - 5));
    applyStyle();
    update();
}

QPointF TopicTextEditor::textOffset() const
{
    // The text sits 5 from the left edge and is centred in the height of the box.
    const double height = document()->size().height();
    // In a box 40 high, text 20 high gets the offset (5, 10). Text taller than the box gets 0 and
    // runs over the bottom edge.
    return QPointF(5, std::max(0.0, (m_box.height() - height) / 2));
}

// The text starts at the item's origin, so the box starts at minus the offset. The base rectangle
// is joined in because tall text can reach beyond the box.
QRectF TopicTextEditor::boundingRect() const
{
    return QRectF(-textOffset(), m_box).united(QGraphicsTextItem::boundingRect());
}

void TopicTextEditor::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    const MindComponentData *data = recordOf(*m_topic);
    // An rgba value of 0, transparent black, counts as no colour and is painted white, as is a
    // topic without a record.
    const QColor fill = data && data->color.rgba() != 0 ? data->color : QColor(Qt::white);
    painter->fillRect(QRectF(-textOffset(), m_box).adjusted(2, 2, -2, -2), fill);
    if (document()->isEmpty()) {
        // The hint while there is no text.
        const bool english = QLocale().language() == QLocale::English;
        QFont hint = font();
        hint.setPixelSize(english ? 12 : 14);
        hint.setBold(false);
        painter->setFont(hint);
        painter->setPen(QColor(0, 0, 0, 97));
        painter->drawText(QRectF(QPointF(0, 0), QSizeF(textWidth(), std::max(20.0, document()->size().height()))),
                          Qt::AlignHCenter | Qt::AlignTop, S::currentOrEnglish().typIn());
    }
    // Without the dashed frame the base item draws around a focused item: the overlay shows
    // which item is being edited.
    QStyleOptionGraphicsItem plain(*option);
    plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    QGraphicsTextItem::paint(painter, &plain, widget);
}

// Takes the focus and, if the text is still one of the two default titles in the current language,
// selects it all so that typing replaces it.
void TopicTextEditor::settle()
{
    if (!hasFocus())
        setFocus(Qt::OtherFocusReason);
    const QString text = toPlainText();
    const S &s = S::currentOrEnglish();
    if (text == s.topic1() || text == s.topic2()) {
        QTextCursor cursor(document());
        cursor.select(QTextCursor::Document);
        setTextCursor(cursor);
    }
}

void TopicTextEditor::settleSoon()
{
    // Starting a running timer restarts it, so several calls within 100 ms lead to a single
    // settle().
    m_settleTimer.start();
}

// Returns whether the key was used up. A tree key is consumed even on auto-repeat or without a
// modify callback, so it never ends up in the text: Tab asks for "Add", Return for "Brother", and
// Delete on an empty topic for "Delete".
bool TopicTextEditor::handleKey(QKeyEvent *event)
{
    if (!isTreeKey(event))
        return false;
    // Delete edits the text while there is any, as in every other editor; only an empty topic is
    // deleted with it.
    if (event->key() == Qt::Key_Delete && !document()->isEmpty())
        return false;
    event->accept();
    if (event->isAutoRepeat())
        return true; // a held key acts once
    if (!m_callbacks.modify)
        return true;
    const int key = event->key();
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
        m_callbacks.modify(m_topicId, QStringLiteral("Add"));
    else if (key == Qt::Key_Delete)
        m_callbacks.modify(m_topicId, QStringLiteral("Delete"));
    else
        m_callbacks.modify(m_topicId, QStringLiteral("Brother"));
    return true;
}

void TopicTextEditor::keyPressEvent(QKeyEvent *event)
{
    if (handleKey(event))
        return;
    QGraphicsTextItem::keyPressEvent(event);
}

void TopicTextEditor::focusInEvent(QFocusEvent *event)
{
    QGraphicsTextItem::focusInEvent(event);
    if (m_callbacks.focusChanged)
        m_callbacks.focusChanged(true);
}

void TopicTextEditor::focusOutEvent(QFocusEvent *event)
{
    QGraphicsTextItem::focusOutEvent(event);
    if (m_callbacks.focusChanged)
        m_callbacks.focusChanged(false);
}

void TopicTextEditor::onTextChanged()
{
    MindComponentData *data = recordOf(*m_topic);
    // Notifying listeners and relayouting can lead back here through a restyle of the document;
    // m_writing stops that nested call.
    if (!data || m_writing)
        return;
    const QString text = toPlainText();
    if (text == data->text)
        return; // a restyle, not an edit
    m_writing = true;
    data->text = text;
    // The topic grows (or shrinks) to the text's width + 26, never below its minimum width; it
    // tells its views once, text and size together. A width that stays moves nothing: no layout.
    const QSizeF measured = boundingTextSize(text, data->textSize, data->textBold);
    // A topic 100 wide with text measuring 90 gives 90 + 26 - 100 = 16 and grows to 116. The
    // height is passed on unchanged.
    const double delta = measured.width() + 26 - m_topic->size.width();
    const bool resized =
        delta != 0 && !std::isnan(delta) && m_topic->size.width() + delta >= m_topic->minSize.width();
    if (resized)
        m_topic->updateSize(QSizeF(m_topic->size.width() + delta, m_topic->size.height()), m_topic->minSize);
    m_topic->notifyListeners();
    if (resized && m_callbacks.relayout)
        m_callbacks.relayout(*m_topic);
    m_writing = false;
    update();
}

// Width of the widest line and height of all lines, counting no more than the first 29. Blank
// lines add height, and empty text measures 0 by 0. It uses the full pixel size, without the
// reduction and letter spacing applyStyle() applies to the editor.
QSizeF TopicTextEditor::boundingTextSize(const QString &text, double pixelSize, bool bold)
{
    if (text.isEmpty())
        return QSizeF(0, 0);
    QFont font;
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    font.setBold(bold);
    const QFontMetricsF metrics(font);
    const QStringList lines = text.split(QLatin1Char('\n')).mid(0, 29);
    double width = 0;
    for (const QString &line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    return QSizeF(width, metrics.height() * lines.size());
}

#include "moc_topic_text_editor.cpp"
