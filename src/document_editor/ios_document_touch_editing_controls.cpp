/*
 * Keeps the iOS overlay's handles, toolbar and magnifier anchor in line with the controller's
 * state. The constructor creates the items once, with the handles hidden, and from then on they
 * are only moved, resized, shown or hidden. rebuild() reads the controller and places the handles
 * from document coordinates through followDocument(), then calls placeGlobalItems(), which
 * converts the finger's global point with fromGlobal(). The magnifier gets its position
 * indirectly, through the link whose leader is the small focal-point box.
 */
#include "document_editor/ios_document_touch_editing_controls.h"

#include "document_editor/document_editor_log.h"
#include "document_editor/ios_collapsed_handle.h"
#include "document_editor/ios_following_magnifier.h"
#include "document_editor/ios_selection_handle.h"
#include "document_editor/overlay_box.h"
#include "document_editor/scrollable_document.h"

IosDocumentTouchEditingControls::IosDocumentTouchEditingControls(IosDocumentGestureEditingController& controller,
                                                                 const ScrollableDocument& document,
                                                                 const QColor& handleColor,
                                                                 PopoverToolbarBuilder popoverToolbarBuilder,
                                                                 QGraphicsItem* parent)
    : DocumentTouchEditingControls(controller, document, handleColor, parent), m_ios(controller)
{
    // The height of 0 is only a starting value; rebuild() sets the caret height from the
    // controller before it shows the handle.
    m_collapsed = new IOSCollapsedHandle(blinkController(), handleColor, 0, this);
    m_collapsed->setVisible(false);
    m_upstream = new IOSSelectionHandle(handleColor, 0, ballRadius, HandleType::upstream, this);
    m_upstream->setVisible(false);
    m_downstream = new IOSSelectionHandle(handleColor, 0, ballRadius, HandleType::downstream, this);
    m_downstream->setVisible(false);
    m_focalPoint = new OverlayBox(this, QRectF(0, 0, 1, 1));
    controller.focalPointLink().setLeader(m_focalPoint);
    QGraphicsItem* toolbar = popoverToolbarBuilder ? popoverToolbarBuilder() : nullptr;
    // The builder may be unset or may return null; an empty box then stands in, so the calls below
    // have an item to work on.
    setToolbar(toolbar ? toolbar : new OverlayBox);
    toolbar = this->toolbar();
    // The overlay takes no touches at all.
    toolbar->setAcceptedMouseButtons(Qt::NoButton);
    toolbar->setAcceptTouchEvents(false);
    // Puts the toolbar slot above the magnifier, which makeMagnifier() gives a Z value of 2.
    toolbarSlot()->setZValue(3);
    refresh();
}

IosDocumentTouchEditingControls::~IosDocumentTouchEditingControls()
{
    // The link belongs to the controller and outlives this overlay, so another overlay may already
    // have made its own box the leader. Only a leader that is still this box is cleared.
    if (controller().focalPointLink().leader() == m_focalPoint)
        controller().focalPointLink().setLeader(nullptr);
}

void IosDocumentTouchEditingControls::setFocalPoint(const std::optional<QPointF>& global)
{
    m_focalPointGlobal = global;
    placeGlobalItems();
}

FollowingMagnifier* IosDocumentTouchEditingControls::makeMagnifier()
{
    auto* magnifier = new IOSFollowingMagnifier(controller().focalPointLink(), this);
    magnifier->setZValue(2);
    return magnifier;
}

void IosDocumentTouchEditingControls::placeEnd(IOSSelectionHandle* handle, const std::optional<QPointF>& anchor,
                                               const std::optional<double>& caretHeight, bool shown)
{
    const double height = caretHeight.value_or(0);
    // The anchor is the caret's bottom, so subtracting the height gives its top. An anchor of (50,
    // 120) with a height of 20 gives (50, 100), and the fixed offset makes it (46, 94) in the
    // document.
    const std::optional<QPointF> at =
        shown && anchor ? followDocument(*anchor - QPointF(0, height) + QPointF(-4, -6)) : std::nullopt;
    if (!at) {
        handle->setVisible(false);
        return;
    }
    handle->setCaretHeight(height);
    handle->setPos(*at);
    handle->setVisible(true);
}

void IosDocumentTouchEditingControls::rebuild()
{
    const IosDocumentGestureEditingController& c = m_ios;
    const bool collapsed = c.collapsedHandleOffset().has_value();
    // A collapsed anchor takes precedence, because the two end anchors can still hold values from
    // an earlier expanded selection.
    const bool expanded = !collapsed && c.upstreamHandleOffset() && c.downstreamHandleOffset();
    if (!collapsed && !expanded)
        qCDebug(lcEditorGestures) << "Not building overlay handles because they aren't desired";
    // Moving left by 1 centres the caret, which is 2 wide, on its x position: at x 30 it covers 29
    // to 31.
    const std::optional<QPointF> caretAt =
        collapsed && c.caretOffset() ? followDocument(*c.caretOffset() + QPointF(-1, 0)) : std::nullopt;
    if (caretAt) {
        m_collapsed->setCaret(QPointF(), c.caretHeight().value_or(0));
        m_collapsed->setPos(*caretAt);
        m_collapsed->setVisible(true);
    } else {
        m_collapsed->setVisible(false);
    }
    placeEnd(m_upstream, c.upstreamHandleOffset(), c.upstreamCaretHeight(), expanded);
    placeEnd(m_downstream, c.downstreamHandleOffset(), c.downstreamCaretHeight(), expanded);
    placeGlobalItems();
}

void IosDocumentTouchEditingControls::placeGlobalItems()
{
    // Without a focal point the box stays where it was last put.
    if (m_focalPointGlobal)
        m_focalPoint->setPos(fromGlobal(*m_focalPointGlobal));
    DocumentTouchEditingControls::placeGlobalItems();
}

#include "moc_ios_document_touch_editing_controls.cpp"
