/*
 * Edits the label of a link in place, in a box of fixed height whose place and width come in
 * through setBox(). A text change is written to the link's label and then announced to the link's
 * listeners. The item's origin is the top left of the text, so the box is drawn at minus the text
 * offset. The text neither wraps nor scrolls, so a longer label needs a wider box.
 */
#include "flow_editor/overlay/link_text.h"

#include "diagram_editor/canvas_context/link_data.h"
#include "editor/toolbars/custom_text_selection_toolbar.h"
#include "l10n/s.h"
#include "store/app_theme.h"

#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QTextDocument>
#include <QTextOption>

namespace {

constexpr double kBoxHeight = 26;

bool englishUi()
{
    return QLocale().language() == QLocale::English;
}

} // namespace

LinkText::LinkText(LinkData &link, std::function<void(bool)> focusChanged)
    : m_link(&link)
    , m_id(link.id)
    , m_focusChanged(std::move(focusChanged))
{
    setObjectName(QStringLiteral("flowLinkText"));
    setTextInteractionFlags(Qt::TextEditorInteraction);
    setFlag(ItemIsFocusable);
    QTextOption option = document()->defaultTextOption();
    option.setAlignment(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::NoWrap);
    document()->setDefaultTextOption(option);
    document()->setDocumentMargin(0);
    QFont font = this->font();
    font.setPixelSize(englishUi() ? 11 : 12);
    font.setWeight(QFont::Normal);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
    setFont(font);
    setDefaultTextColor(currentAppTheme().palette.surface);
    // Filled before the connection below, so the first text does not notify the link.
    setPlainText(link.linkStyle.labelText);
    connect(document(), &QTextDocument::contentsChanged, this, &LinkText::onTextChanged);
}

QPointF LinkText::textOffset() const
{
    const double height = std::max(document()->size().height(), QFontMetricsF(font()).height());
    // Text 16 high starts (26 - 16) / 2 = 5 below the top of the box; text higher than the box
    // starts at the top instead of above it.
    return QPointF(0, std::max(0.0, (kBoxHeight - height) / 2));
}

void LinkText::setBox(QPointF topLeft, double width)
{
    // boundingRect() uses the width, so the scene has to hear of the change first. The text width
    // set below gives the centred line something to be centred in.
    prepareGeometryChange();
    m_topLeft = topLeft;
    m_width = width;
    setTextWidth(width);
    setPos(topLeft + textOffset());
    update();
}

QRectF LinkText::boundingRect() const
{
    // The halo in paint() reaches 3 pixels out and the margin of 4 covers it. The base rectangle
    // is added for text that runs past the box.
    return QRectF(-textOffset(), QSizeF(m_width, kBoxHeight)).adjusted(-4, -4, 4, 4).united(
        QGraphicsTextItem::boundingRect());
}

void LinkText::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    const ThemePalette &palette = currentAppTheme().palette;
    const QRectF box(-textOffset(), QSizeF(m_width, kBoxHeight));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Three faint layers, widest first, overlap into a shadow that is darkest next to the box.
    for (int i = 3; i >= 1; --i) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0, 0, 0, 14));
        painter->drawRoundedRect(box.adjusted(-i, -i, i, i), 6 + i, 6 + i);
    }
    painter->setBrush(palette.onSecondary);
    painter->drawRoundedRect(box, 6, 6);
    painter->setPen(QPen(palette.surface, 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    if (document()->isEmpty()) {
        painter->setFont(font());
        painter->setPen(palette.surface);
        painter->drawText(box, Qt::AlignCenter, S::currentOrEnglish().typTag());
    }
    painter->restore();
    // Without the dashed frame the base item draws around a focused item: the overlay shows
    // which item is being edited.
    QStyleOptionGraphicsItem plain(*option);
    plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    QGraphicsTextItem::paint(painter, &plain, widget);
}

void LinkText::settle()
{
    if (!hasFocus())
        setFocus(Qt::OtherFocusReason);
}

void LinkText::keyPressEvent(QKeyEvent *event)
{
    // One line: Enter ends nothing and adds nothing.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Accepted whatever the modifiers, so Shift+Enter adds no line either and the key is not
        // passed on to another handler.
        event->accept();
        return;
    }
    QGraphicsTextItem::keyPressEvent(event);
}

void LinkText::focusInEvent(QFocusEvent *event)
{
    QGraphicsTextItem::focusInEvent(event);
    if (m_reportFocus && m_focusChanged)
        m_focusChanged(true);
}

void LinkText::focusOutEvent(QFocusEvent *event)
{
    QGraphicsTextItem::focusOutEvent(event);
    // The selection menu borrows the keyboard only while it is open.
    if (m_reportFocus && m_focusChanged && event->reason() != Qt::PopupFocusReason)
        m_focusChanged(false);
}

void LinkText::contextMenuEvent(QGraphicsSceneContextMenuEvent *event)
{
    CustomTextSelectionToolbar::popup(this, event, true);
}

void LinkText::onTextChanged()
{
    QString text = toPlainText();
    if (text.contains(QLatin1Char('\n'))) {
        // A pasted line break stays out of the single-line label.
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    }
    // The signal can also come for changes that leave the text as it is, such as formatting; those
    // do not notify.
    if (text == m_link->linkStyle.labelText)
        return;
    m_link->linkStyle.labelText = text;
    // Rebuilds the link's overlay, which keeps this editor (and gives it the new width).
    m_link->notifyListeners();
}

#include "moc_link_text.cpp"
