/*
 * Keeps a touch overlay in step with its editing controller. A controller notification first
 * updates the caret blinking and then runs refresh(), which lets the derived class rebuild its
 * items before the toolbar and magnifier are brought up to date. Scroll notifications take a
 * shorter path and only place the global items again. The toolbar lives in a slot that fades in
 * and out, and m_toolbarWanted tells a shown toolbar from one that is fading away.
 */
#include "document_editor/document_touch_editing_controls.h"

#include "document_editor/block_editor.h"
#include "document_editor/following_magnifier.h"
#include "document_editor/overlay_box.h"
#include "document_editor/scrollable_document.h"
#include "document_editor/toolbar_position_delegate.h"

#include <QPropertyAnimation>

namespace {

// A toolbar's own box (its shape: shadows reach beyond it).
QSizeF toolbarSize(const QGraphicsItem& toolbar) { return toolbar.shape().boundingRect().size(); }

} // namespace

DocumentTouchEditingControls::DocumentTouchEditingControls(DocumentGestureEditingController& controller,
                                                           const ScrollableDocument& document,
                                                           const QColor& handleColor, QGraphicsItem* parent)
    : QGraphicsObject(parent), m_controller(controller), m_document(document), m_handleColor(handleColor),
      m_blink(std::make_shared<CaretBlinkController>(blinkPeriodMs))
{
    setFlag(ItemHasNoContents);
    // The overlay lies above the page, so it must leave presses to what is below it.
    setAcceptedMouseButtons(Qt::NoButton);
    m_toolbarSlot = new OverlayBox(this);
    m_toolbarSlot->setFlag(ItemIgnoresTransformations);
    m_toolbarSlot->setVisible(false);
    // Starting at opacity 0 lets the first fadeTo() run a real fade-in.
    m_toolbarSlot->setOpacity(0);
    m_lastCaretOffset = m_controller.caretOffset();
    // Nothing is built here: refresh() calls the pure virtual rebuild(), so it has to wait until
    // the derived object exists.
    m_controller.addListener(m_controllerKey, [this] { onControllerChanged(); });
}

DocumentTouchEditingControls::~DocumentTouchEditingControls()
{
    // The listener captures `this`, so it must go before the overlay does; the controller has to
    // outlive the overlay. The blink controller is disposed even if others still share it.
    m_controller.removeListener(m_controllerKey);
    m_scrollListener.detach();
    m_blink->dispose();
}

void DocumentTouchEditingControls::refresh()
{
    // Attached on each refresh because the document may have a different scroll controller by now.
    // rebuild() comes before the updates so that a toolbar set there is used in the same pass.
    m_scrollListener.attach(m_document.scrollController(), [this] { placeGlobalItems(); });
    rebuild();
    updateToolbar();
    updateMagnifier();
}

void DocumentTouchEditingControls::onControllerChanged()
{
    const std::optional<QPointF> caret = m_controller.caretOffset();
    // Only a changed caret offset reaches the blink controller; other notifications just refresh.
    if (caret != m_lastCaretOffset) {
        if (caret)
            m_blink->onCaretMoved();
        else
            m_blink->onCaretRemoved();
        m_lastCaretOffset = caret;
    }
    refresh();
}

std::optional<QPointF> DocumentTouchEditingControls::followDocument(const QPointF& documentOffset) const
{
    m_document.layout(); // keeps the link's leader current
    return m_controller.documentLink().follow(this, documentOffset);
}

QPointF DocumentTouchEditingControls::fromGlobal(const QPointF& global) const
{
    return m_document.globalToItem(this, global);
}

void DocumentTouchEditingControls::keepEditorFocus(QGraphicsItem* item)
{
    // A press on an item that cannot take focus would otherwise clear the scene's focus.
    item->setFlag(ItemStopsFocusHandling);
}

void DocumentTouchEditingControls::fadeTo(QGraphicsObject* item, double opacity, std::function<void()> onFinished)
{
    // Each item carries one animation as a direct child, made on first use and reused. The item
    // must not have another QPropertyAnimation as a direct child, since that could be picked up
    // instead.
    auto* animation = item->findChild<QPropertyAnimation*>(QString(), Qt::FindDirectChildrenOnly);
    if (!animation) {
        animation = new QPropertyAnimation(item, "opacity", item);
        animation->setDuration(fadeMs);
    }
    // A fade already heading for this opacity keeps its own callback; the new onFinished is
    // dropped.
    if (animation->state() == QAbstractAnimation::Running && animation->endValue().toDouble() == opacity)
        return;
    animation->stop();
    // Removes the callback of the interrupted fade, so a cancelled fade-out cannot hide the item
    // later.
    QObject::disconnect(animation, &QPropertyAnimation::finished, nullptr, nullptr);
    // With nothing to animate, the callback runs before this function returns.
    if (item->opacity() == opacity) {
        if (onFinished)
            onFinished();
        return;
    }
    // A reversed fade starts from the current opacity, for example 0.4, without a jump.
    animation->setStartValue(item->opacity());
    animation->setEndValue(opacity);
    if (onFinished)
        QObject::connect(animation, &QPropertyAnimation::finished, item, std::move(onFinished));
    animation->start();
}

void DocumentTouchEditingControls::setToolbar(QGraphicsItem* toolbar)
{
    // The slot's toolbar is owned here and deleted first, so the argument must be a different
    // object. Null leaves the slot empty.
    delete m_toolbar;
    m_toolbar = toolbar;
    if (m_toolbar) {
        m_toolbar->setParentItem(m_toolbarSlot);
        m_toolbar->setPos(0, 0);
        keepEditorFocus(m_toolbar);
    }
}

bool DocumentTouchEditingControls::isToolbarShown() const { return m_toolbarWanted && m_toolbarSlot->isVisible(); }

std::optional<QRectF> DocumentTouchEditingControls::toolbarGlobalRect() const
{
    if (!isToolbarShown() || !m_toolbar)
        return std::nullopt;
    // Only the corner is mapped; the slot ignores transformations, so the size is already in view
    // pixels.
    const QPointF topLeft = m_document.sceneToGlobal(m_toolbarSlot->scenePos());
    return QRectF(topLeft, toolbarSize(*m_toolbar));
}

void DocumentTouchEditingControls::updateToolbar()
{
    const bool wanted = m_controller.toolbarVisible() && m_controller.toolbarTopAnchor()
        && m_controller.toolbarBottomAnchor() && m_toolbar;
    if (wanted) {
        // Placed before it becomes visible, so it does not show up at its former spot.
        placeGlobalItems();
        if (!m_toolbarWanted) {
            m_toolbarWanted = true;
            m_toolbarSlot->setVisible(true);
            if (m_toolbar) {
                m_toolbar->setAcceptedMouseButtons(Qt::LeftButton);
                m_toolbar->setAcceptTouchEvents(true);
            }
            fadeTo(m_toolbarSlot, 1);
        }
        return;
    }
    if (!m_toolbarWanted)
        return;
    m_toolbarWanted = false;
    // Fading out, the toolbar takes no touches; it leaves once faded.
    if (m_toolbar) {
        m_toolbar->setAcceptedMouseButtons(Qt::NoButton);
        m_toolbar->setAcceptTouchEvents(false);
    }
    // The slot stays visible until the fade ends, and the check keeps it visible if the toolbar is
    // wanted again by then.
    fadeTo(m_toolbarSlot, 0, [this] {
        if (!m_toolbarWanted)
            m_toolbarSlot->setVisible(false);
    });
}

void DocumentTouchEditingControls::updateMagnifier()
{
    if (m_controller.magnifierVisible() && !m_magnifier) {
        m_magnifier = makeMagnifier();
    } else if (!m_controller.magnifierVisible() && m_magnifier) {
        // The magnifier exists only while the flag is on, and the overlay deletes it itself.
        delete m_magnifier;
        m_magnifier = nullptr;
    }
    if (m_magnifier)
        m_magnifier->follow();
}

void DocumentTouchEditingControls::placeGlobalItems()
{
    // Without both anchors the slot keeps its last place, so a toolbar whose anchors were cleared
    // fades out where it stood.
    if (m_toolbar && m_controller.toolbarTopAnchor() && m_controller.toolbarBottomAnchor()) {
        const ToolbarPositionDelegate delegate(QPointF(), *m_controller.toolbarTopAnchor(),
                                               *m_controller.toolbarBottomAnchor());
        const QPointF topLeft =
            delegate.getPositionForChild(m_document.viewportSize(), toolbarSize(*m_toolbar));
        // The delegate answers in global points, but the slot is a child of this item and needs
        // item coordinates.
        m_toolbarSlot->setPos(fromGlobal(topLeft));
    }
    if (m_magnifier)
        m_magnifier->follow();
}

#include "moc_document_touch_editing_controls.cpp"
#include "moc_overlay_box.cpp"
