#include "flow_editor/overlay/component_text.h"

#include "diagram_editor/canvas_context/component_data.h"
#include "flow_editor/data/my_component_data.h"
#include "l10n/s.h"

#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QTextDocument>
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
    if (const MyComponentData *data = flowDataOf(component))
        setPlainText(data->text);
    setBox(component.position, component.size);
    connect(document(), &QTextDocument::contentsChanged, this, &ComponentText::onTextChanged);
}

int ComponentText::editorTextSize(double textSize, bool english)
{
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
    prepareGeometryChange();
    m_box = size;
    applyStyle();
    setTextWidth(std::max(1.0, size.width() - kInsetLeft));
    setPos(position + textOffset());
    update();
}

QPointF ComponentText::textOffset() const
{
    // The field is centred in the area left of the insets.
    const double area = m_box.height() - kInsetTop;
    const double height = std::max(document()->size().height(), QFontMetricsF(font()).height());
    return QPointF(kInsetLeft, kInsetTop + std::max(0.0, (area - height) / 2));
}

QRectF ComponentText::boundingRect() const
{
    return QRectF(-textOffset(), m_box).united(QGraphicsTextItem::boundingRect());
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
    QGraphicsTextItem::paint(painter, option, widget);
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
    if (m_reportFocus && m_callbacks.focusChanged)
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
    data->text = text;
    // Rebuilds the component's body and its overlay, which keeps this editor.
    m_component->notifyListeners();
    setPos(m_component->position + textOffset());
    update();
}
