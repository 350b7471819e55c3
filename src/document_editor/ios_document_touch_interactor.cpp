/*
 * Sorts touches into taps, handle drags and page drags, and keeps the overlay's controller matched
 * to the selection. A press is remembered until the finger either lifts, which leaves it to the
 * tap recogniser, or moves beyond the slop, which makes it a pan. panStart() then decides whether
 * the pan drags a handle or the page, and m_drag is set only while a handle is dragged. Handle
 * drags write the selection to the composer, whose notifier calls updateOverlayGeometry() to pass
 * new anchors to the controller. The overlay itself is shown while the editor has focus, but the
 * controller is kept up to date without it.
 */
#include "document_editor/ios_document_touch_interactor.h"

#include "document/document_exception.h"
#include "document/mutable_document.h"
#include "document_editor/block_editor.h"
#include "document_editor/default_document_layout.h"
#include "document_editor/document_editor_log.h"
#include "document_editor/overlay_box.h"

#include <QLineF>

IOSDocumentTouchInteractor::IOSDocumentTouchInteractor(BlockEditor& editor)
    : DocumentTouchInteractor(editor), m_controller(documentLink(), focalPointLink()),
      m_popoverToolbarBuilder([]() -> QGraphicsItem* { return new OverlayBox; })
{
    // Touch taps count here: the recogniser takes the finger as well as the mouse.
    m_recognizer.setAcceptsTouch(true);
    m_recognizer.onTapUp = [this](const QPointF& p) { onTapUp(p); };
    m_recognizer.onDoubleTapDown = [this](const QPointF& p) { onDoubleTapDown(p); };
    m_recognizer.onTripleTapDown = [this](const QPointF& p) { onTripleTapDown(p); };
    // Both a changed selection and a changed layout size can move the caret rectangles, so either
    // one recomputes the handle anchors.
    composer().selectionNotifier().addListener(m_composerKey, [this] { updateOverlayGeometry(); });
    connect(layout(), &DefaultDocumentLayout::sizeChanged, this, [this] { updateOverlayGeometry(); });
    attachToolbarListener();
    // An editor that already has focus gets its overlay here rather than waiting for
    // focusChanged().
    if (hasFocus())
        showOverlay();
    updateOverlayGeometry();
}

IOSDocumentTouchInteractor::~IOSDocumentTouchInteractor()
{
    // The listener captures this object, so it must be gone from the composer's notifier before
    // the object is.
    composer().selectionNotifier().removeListener(m_composerKey);
    m_drag.reset();
    // An overlay holds a reference to m_controller and uses its focal-point link when destroyed.
    // Deleting the current and the retired overlays here, in the destructor's body, makes sure
    // that member still exists.
    delete m_overlay.data();
    deleteRetiredOverlays();
}

DocumentTouchEditingControls* IOSDocumentTouchInteractor::overlay() const { return m_overlay.data(); }

void IOSDocumentTouchInteractor::setPopoverToolbarBuilder(IosDocumentTouchEditingControls::PopoverToolbarBuilder builder)
{
    // The builder is used when showOverlay() creates an overlay, so one that is already showing
    // keeps its toolbar.
    m_popoverToolbarBuilder = std::move(builder);
}

// --- Handle hit tests ----------------------------------------------------------------------

QRectF IOSDocumentTouchInteractor::handleTouchArea(const QRectF& caretRect)
{
    // Starts from a 1 by 1 square at the middle of the caret's height and grows it by the reach on
    // each side. A caret with left 100, top 40 and height 20 gives a square at (99, 50). The size
    // of the touch area therefore doesn't depend on the caret's height.
    return QRectF(caretRect.left() - 1, caretRect.center().y(), 1, 1)
        .adjusted(-handleTouchReach, -handleTouchReach, handleTouchReach, handleTouchReach);
}

bool IOSDocumentTouchInteractor::isOverBaseHandle(const QPointF& boxPoint) const
{
    const std::optional<DocumentSelection> selection = composer().selection();
    if (!selection)
        return false;
    // The caret rectangle is in document coordinates, so the touch point is converted before the
    // two are compared. The base is where the selection started, which in a backward selection is
    // its lower end.
    const std::optional<QRectF> rect = caretRect(selection->base);
    return rect && handleTouchArea(*rect).contains(boxToDocument(boxPoint));
}

bool IOSDocumentTouchInteractor::isOverCollapsedHandle(const QPointF& boxPoint) const
{
    const std::optional<DocumentSelection> selection = composer().selection();
    if (!selection)
        return false;
    // Tests the extent whether or not the selection is collapsed; for an expanded selection this
    // is the handle at the extent's end.
    const std::optional<QRectF> rect = caretRect(selection->extent);
    return rect && handleTouchArea(*rect).contains(boxToDocument(boxPoint));
}

bool IOSDocumentTouchInteractor::isOnExpandedHandle(const QPointF& boxPoint) const
{
    const std::optional<DocumentSelection> selection = composer().selection();
    return selection && !selection->isCollapsed()
        && (isOverBaseHandle(boxPoint) || isOverCollapsedHandle(boxPoint));
}

// --- Pointer -------------------------------------------------------------------------------

void IOSDocumentTouchInteractor::pointerDown(const Pointer& pointer)
{
    // A finger put down during a fling stops the page where it is.
    flingScroller().stop();
    m_press = pointer;
    m_panning = false;
    m_recognizer.pointerDown(pointer.box, pointer.global, Qt::LeftButton, false);
}

void IOSDocumentTouchInteractor::pointerMove(const Pointer& pointer)
{
    if (!m_press)
        return;
    m_recognizer.pointerMove(pointer.global);
    // The distance is measured from the press, not from the last move, so many small steps add up
    // to a pan. Rejecting the pointer keeps the recogniser from also reporting a tap. The pan
    // starts from the press point, so the handle test uses the place where the finger landed, and
    // the current point follows at once through panUpdate().
    if (!m_panning && QLineF(pointer.global, m_press->global).length() > touchSlop) {
        m_panning = true;
        m_recognizer.rejectPointer();
        panStart(*m_press);
    }
    if (m_panning)
        panUpdate(pointer);
}

void IOSDocumentTouchInteractor::pointerUp(const Pointer& pointer)
{
    if (m_panning)
        panEnd(pointer);
    else
        m_recognizer.pointerUp(pointer.box);
    m_press.reset();
    m_panning = false;
}

void IOSDocumentTouchInteractor::pointerCancel()
{
    // A cancelled handle drag ends like a finished one: the selection stays as last dragged, while
    // auto-scrolling and the magnifier stop.
    m_recognizer.rejectPointer();
    if (m_drag)
        dragEnd();
    pageDragCancel();
    m_press.reset();
    m_panning = false;
}

// --- Taps ----------------------------------------------------------------------------------

void IOSDocumentTouchInteractor::onTapUp(const QPointF& boxPoint)
{
    qCDebug(lcEditorGestures) << "Tap down on document";
    // A tap on a handle of an expanded selection is ignored, since placing a caret there would
    // lose the selection.
    if (isOnExpandedHandle(boxPoint))
        return;
    const std::optional<DocumentPosition> position = positionAt(boxPoint);
    const std::optional<DocumentSelection> selection = composer().selection();
    if (position && selection && !selection->isCollapsed()) {
        bool inside = false;
        // The containment check can throw a DocumentException. In that case the tap counts as
        // outside the selection and goes on to place a caret.
        try {
            inside = mutableDocument().doesSelectionContainPosition(*selection, *position);
        } catch (const DocumentException& e) {
            qCDebug(lcEditorGestures) << "selection check failed:" << e.message();
        }
        // A tap inside an expanded selection toggles the toolbar and leaves the selection as it
        // is.
        if (inside) {
            m_controller.toggleToolbar();
            // A toolbar toggled on shows next to the selection, not where an older one was.
            positionToolbar();
            return;
        }
    }
    if (!position) {
        clearSelection();
        m_controller.hideToolbar();
    } else {
        // Compares with the selection copied before this tap changes it. A tap on the caret's
        // present position toggles the toolbar, and a tap elsewhere hides it, so this must come
        // before selectPosition().
        if (selection && selection->isCollapsed() && selection->extent == *position)
            m_controller.toggleToolbar();
        else
            m_controller.hideToolbar();
        selectPosition(*position);
        positionToolbar();
    }
    requestFocus();
}

void IOSDocumentTouchInteractor::onDoubleTapDown(const QPointF& boxPoint)
{
    qCDebug(lcEditorGestures) << "Double tap down on document";
    if (isOnExpandedHandle(boxPoint))
        return;
    const std::optional<DocumentPosition> position = positionAt(boxPoint);
    // Clearing first means that a double tap away from any position leaves nothing selected. Where
    // no word can be selected, a plain caret is placed instead.
    clearSelection();
    if (position && !selectWord(*position))
        selectPosition(*position);
    // Read again because the calls above have changed the selection; the toolbar is shown only if
    // a range came out of them.
    const std::optional<DocumentSelection> selection = composer().selection();
    if (!selection || selection->isCollapsed()) {
        m_controller.hideToolbar();
    } else {
        qCDebug(lcEditorGestures) << "Selected region: " << selection->toString();
        m_controller.showToolbar();
        positionToolbar();
    }
    requestFocus();
}

void IOSDocumentTouchInteractor::onTripleTapDown(const QPointF& boxPoint)
{
    qCDebug(lcEditorGestures) << "Triple down down on document";
    if (isOnExpandedHandle(boxPoint))
        return;
    const std::optional<DocumentPosition> position = positionAt(boxPoint);
    clearSelection();
    // Works like the double tap, but with the paragraph, and falls back to a caret in the same
    // way.
    if (position && !selectParagraph(*position))
        selectPosition(*position);
    const std::optional<DocumentSelection> selection = composer().selection();
    if (!selection || selection->isCollapsed()) {
        m_controller.hideToolbar();
    } else {
        qCDebug(lcEditorGestures) << "Selected region: " << selection->toString();
        m_controller.showToolbar();
    }
    requestFocus();
}

// --- Pans ----------------------------------------------------------------------------------

void IOSDocumentTouchInteractor::panStart(const Pointer& press)
{
    const std::optional<DocumentSelection> selection = composer().selection();
    std::optional<Drag> drag;
    if (selection) {
        // For an expanded selection the base is tested first, so it wins where the two touch areas
        // overlap. Here upstream stands for the base and downstream for the extent, whatever their
        // order in the document.
        if (selection->isCollapsed() && isOverCollapsedHandle(press.box))
            drag = Drag{DragMode::collapsed, HandleType::collapsed, {}, {}, {}, {}};
        else if (isOverBaseHandle(press.box))
            drag = Drag{DragMode::base, HandleType::upstream, {}, {}, {}, {}};
        else if (isOverCollapsedHandle(press.box))
            drag = Drag{DragMode::extent, HandleType::downstream, {}, {}, {}, {}};
    }
    if (!drag) {
        pageDragStart(press);
        return;
    }
    const std::optional<QRectF> rect =
        caretRect(drag->handle == HandleType::upstream ? selection->base : selection->extent);
    // Without a caret rectangle there is no starting point for a handle drag, so the pan moves the
    // page instead.
    if (!rect) {
        pageDragStart(press);
        return;
    }
    m_controller.hideToolbar();
    drag->startGlobal = press.global;
    // The start is kept in document coordinates, so that scrolling during the drag counts as
    // movement too.
    drag->startDocument = document().globalToDocument(press.global);
    drag->handleCentre = rect->center();
    drag->lastGlobal = press.global;
    m_drag = drag;
    handleAutoScroller().startAutoScrollHandleMonitoring();
    // The callback works from the stored finger position, so the selection can follow the page
    // even while the finger rests.
    attachDragListener([this] { updateDragSelection(); });
    rebuildOverlay();
}

void IOSDocumentTouchInteractor::panUpdate(const Pointer& pointer)
{
    if (!m_drag) {
        pageDragUpdate(pointer);
        return;
    }
    // Must be stored before updateDragSelection(), which reads the finger's position from m_drag.
    m_drag->lastGlobal = pointer.global;
    // Kept apart from m_drag because it is still needed after the drag: rebuildOverlay() and a
    // newly created overlay take their focal point from it.
    m_lastDragGlobal = pointer.global;
    updateDragSelection();
    handleAutoScroller().updateAutoScrollHandleMonitoring(pointer.global);
    m_controller.showMagnifier();
    rebuildOverlay();
}

void IOSDocumentTouchInteractor::panEnd(const Pointer& pointer)
{
    if (m_drag)
        dragEnd();
    else
        pageDragEnd(pointer);
}

void IOSDocumentTouchInteractor::dragEnd()
{
    handleAutoScroller().stopAutoScrollHandleMonitoring();
    detachDragListener();
    // Ending the drag before the selection is read again makes no difference to it, as each update
    // has already written it to the composer. The toolbar hidden by panStart() returns only for an
    // expanded selection; after dragging a caret it stays hidden.
    m_drag.reset();
    m_controller.hideMagnifier();
    const std::optional<DocumentSelection> selection = composer().selection();
    if (selection && !selection->isCollapsed()) {
        m_controller.showToolbar();
        positionToolbar();
    }
    rebuildOverlay();
}

void IOSDocumentTouchInteractor::updateDragSelection()
{
    DefaultDocumentLayout* l = layout();
    if (!m_drag || !l)
        return;
    // The handle's centre at the start, moved as far as the finger has moved and the page has
    // scrolled since.
    const QPointF point = m_drag->handleCentre + document().globalToDocument(m_drag->lastGlobal) - m_drag->startDocument;
    // Adding only the movement keeps the finger's distance from the handle, so the handle doesn't
    // jump to the finger. With the handle's centre at (100, 50), a start at (104, 58) and the
    // finger now at (124, 98), the point looked up is (120, 90).
    const std::optional<DocumentPosition> position = l->getDocumentPositionAtOffset(point);
    // Where the layout finds no position, the selection stays as it was until a later update finds
    // one.
    if (!position)
        return;
    // Each branch moves one end and keeps the other. Dragging the base past the extent reverses
    // the selection without switching the dragged end, because the drag is tied to base or extent
    // and not to document order. If the selection has gone in the meantime, a caret is placed.
    const std::optional<DocumentSelection> selection = composer().selection();
    if (m_drag->handle == HandleType::collapsed || !selection)
        composer().setSelection(DocumentSelection::collapsed(*position));
    else if (m_drag->handle == HandleType::upstream)
        composer().setSelection(selection->copyWith(*position));
    else
        composer().setSelection(selection->copyWith(std::nullopt, *position));
}

// --- Overlay -------------------------------------------------------------------------------

void IOSDocumentTouchInteractor::focusChanged(bool focused)
{
    if (focused)
        showOverlay();
    else
        removeOverlay();
}

void IOSDocumentTouchInteractor::showOverlay()
{
    if (m_overlay)
        return;
    m_overlay = new IosDocumentTouchEditingControls(m_controller, document(), QColor(Qt::red), m_popoverToolbarBuilder,
                                                    &editor());
    m_overlay->setZValue(1000);
    m_overlay->setFocalPoint(m_lastDragGlobal);
}

void IOSDocumentTouchInteractor::removeOverlay()
{
    if (!m_overlay)
        return;
    // The overlay is handed over for later deletion, and clearing the pointer lets showOverlay()
    // create a new one. The destructor deletes retired overlays that are left.
    retireOverlay(m_overlay.data());
    m_overlay.clear();
}

void IOSDocumentTouchInteractor::viewportResized()
{
    positionToolbar();
    if (m_overlay)
        m_overlay->placeGlobalItems();
}

void IOSDocumentTouchInteractor::rebuildOverlay()
{
    if (!m_overlay)
        return;
    // The focal point is set before the refresh so that the overlay is laid out with the finger's
    // latest position.
    m_overlay->setFocalPoint(m_lastDragGlobal);
    m_overlay->refresh();
}

void IOSDocumentTouchInteractor::updateOverlayGeometry()
{
    const std::optional<DocumentSelection> selection = composer().selection();
    // Used when there is no selection or a caret rectangle is missing, so that no handle stays at
    // an outdated place. The caret heights can stay, as they have no effect without their anchors.
    auto clear = [this] {
        m_controller.removeCaret();
        m_controller.setCollapsedHandleOffset(std::nullopt);
        m_controller.setUpstreamHandleOffset(std::nullopt);
        m_controller.setDownstreamHandleOffset(std::nullopt);
    };
    if (!selection) {
        clear();
        return;
    }
    if (selection->isCollapsed()) {
        const std::optional<QRectF> rect = caretRect(selection->extent);
        if (!rect) {
            clear();
            return;
        }
        // The caret is given by its top left and height, while the handle's anchor is its bottom
        // left.
        m_controller.updateCaret(rect->topLeft(), rect->height());
        m_controller.setCollapsedHandleOffset(rect->bottomLeft());
        return;
    }
    const std::optional<QRectF> base = caretRect(selection->base);
    const std::optional<QRectF> extent = caretRect(selection->extent);
    if (!base || !extent) {
        clear();
        return;
    }
    // If the affinity can't be found, the selection is treated as running forward, with the base
    // as its first end.
    TextAffinity affinity = TextAffinity::downstream;
    try {
        affinity = mutableDocument().getAffinityForSelection(*selection);
    } catch (const DocumentException& e) {
        qCDebug(lcEditorGestures) << "no affinity:" << e.message();
    }
    const QPointF p = base->bottomLeft();
    const QPointF q = extent->bottomRight();
    if (affinity == TextAffinity::downstream) {
        m_controller.setUpstreamHandleOffset(p);
        m_controller.setUpstreamCaretHeight(base->height());
        m_controller.setDownstreamHandleOffset(q);
        m_controller.setDownstreamCaretHeight(extent->height());
    } else {
        m_controller.setUpstreamHandleOffset(q);
        m_controller.setUpstreamCaretHeight(extent->height());
        m_controller.setDownstreamHandleOffset(p);
        m_controller.setDownstreamCaretHeight(base->height());
    }
    // The overlay prefers a collapsed anchor to the two end anchors, so one left from an earlier
    // caret would keep the selection handles hidden.
    m_controller.removeCaret();
    m_controller.setCollapsedHandleOffset(std::nullopt);
}

#include "moc_ios_document_touch_interactor.cpp"
