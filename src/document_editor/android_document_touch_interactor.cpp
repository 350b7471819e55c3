/*
 * Turns touches on the document into selection changes, page scrolling and overlay state. A press
 * goes to the recognizer, whose callbacks set the selection, until a move beyond the slop hands it
 * to page scrolling. Selection, layout and viewport changes schedule a geometry update, which
 * writes the caret and handle positions into m_controller, shared with the overlay. The overlay is
 * created on focus and retired when focus is lost. A handle drag runs from onHandleDragStart to
 * onHandleDragEnd with its state in m_drag; without that state, updates and the end do nothing.
 */
#include "document_editor/android_document_touch_interactor.h"

#include "document/document_exception.h"
#include "document/mutable_document.h"
#include "document_editor/android_document_touch_editing_controls.h"
#include "document_editor/block_editor.h"
#include "document_editor/default_document_layout.h"
#include "document_editor/document_editor_log.h"

#include <QLineF>

AndroidDocumentTouchInteractor::AndroidDocumentTouchInteractor(BlockEditor& editor)
    : DocumentTouchInteractor(editor), m_controller(documentLink(), focalPointLink())
{
    m_recognizer.onTapUp = [this](const QPointF& p) { onTapUp(p); };
    m_recognizer.onDoubleTapDown = [this](const QPointF& p) { onDoubleTapDown(p); };
    m_recognizer.onLongPressStart = [this](const QPointF& p) { onLongPressStart(p); };
    // The listener captures this, so the destructor has to remove it under the same key.
    composer().selectionNotifier().addListener(m_composerKey, [this] { scheduleGeometryUpdate(); });
    connect(layout(), &DefaultDocumentLayout::sizeChanged, this, [this] { scheduleGeometryUpdate(); });
    attachToolbarListener();
    // An editor that already has focus when the interactor is built gets its overlay after 100 ms,
    // not at once. The timeout asks for the focus again before it creates anything.
    m_overlayTimer.setSingleShot(true);
    m_overlayTimer.setInterval(overlayDelayMs);
    m_overlayTimer.callOnTimeout([this] {
        if (hasFocus())
            showOverlay();
    });
    if (hasFocus())
        m_overlayTimer.start();
    scheduleGeometryUpdate();
}

// The overlay keeps a reference to m_controller and callbacks into this object, so it has to go
// here, while the members still exist. With no overlay left, m_overlay.data() is null and the
// delete does nothing.
AndroidDocumentTouchInteractor::~AndroidDocumentTouchInteractor()
{
    composer().selectionNotifier().removeListener(m_composerKey);
    m_overlayTimer.stop();
    m_drag.reset();
    delete m_overlay.data();
    deleteRetiredOverlays();
}

DocumentTouchEditingControls* AndroidDocumentTouchInteractor::overlay() const { return m_overlay.data(); }

// --- Pointer -------------------------------------------------------------------------------

void AndroidDocumentTouchInteractor::pointerDown(const Pointer& pointer)
{
    flingScroller().stop();
    m_press = pointer;
    m_pagePanning = false;
    m_pressTaken = false;
    m_recognizer.pointerDown(pointer.box, pointer.global);
}

void AndroidDocumentTouchInteractor::pointerMove(const Pointer& pointer)
{
    if (!m_press || m_pressTaken)
        return;
    m_recognizer.pointerMove(pointer.global);
    // A plain drag belongs to the page's scroll, as it would to the enclosing scroll view.
    if (!m_pagePanning && QLineF(pointer.global, m_press->global).length() > touchSlop) {
        // Panning latches: once the slop has been exceeded, moving back towards the press point
        // keeps scrolling.
        m_pagePanning = true;
        // Rejecting the press keeps its release from also counting as a tap. The page drag starts
        // at the original press point, and the update below then handles this same move.
        m_recognizer.rejectPointer();
        pageDragStart(*m_press);
    }
    if (m_pagePanning)
        pageDragUpdate(pointer);
}

// The release goes either to the page drag or to the recognizer, not to both. After a long press
// m_pagePanning is still false, so the recognizer gets it.
void AndroidDocumentTouchInteractor::pointerUp(const Pointer& pointer)
{
    if (m_pagePanning)
        pageDragEnd(pointer);
    else
        m_recognizer.pointerUp(pointer.box);
    m_press.reset();
    m_pagePanning = false;
    m_pressTaken = false;
}

void AndroidDocumentTouchInteractor::pointerCancel()
{
    m_recognizer.rejectPointer();
    pageDragCancel();
    m_press.reset();
    m_pagePanning = false;
    m_pressTaken = false;
}

// --- Gestures ------------------------------------------------------------------------------

void AndroidDocumentTouchInteractor::selectionSetByGesture() { editor().panNotifier().notify(); }

// A tap that hits no position clears the selection and hides the toolbar, but still runs the tap
// callback and asks for focus.
void AndroidDocumentTouchInteractor::onTapUp(const QPointF& boxPoint)
{
    qCDebug(lcEditorGestures) << "Tap up on document";
    const std::optional<DocumentPosition> position = positionAt(boxPoint);
    if (!position) {
        clearSelection();
        m_controller.hideToolbar();
    } else {
        // The old selection has to be read before selectPosition replaces it; afterwards every tap
        // would look like a tap on the existing caret.
        const std::optional<DocumentSelection> selection = composer().selection();
        if (selection && selection->isCollapsed() && selection->extent == *position)
            m_controller.toggleToolbar();
        else
            m_controller.hideToolbar();
        selectPosition(*position);
        // A toolbar toggled on shows next to the caret, not where an older selection was.
        positionToolbar();
    }
    if (const BlockEditor::TapCallback& callback = editor().tapCallback())
        callback(boxPoint, false);
    requestFocus();
}

void AndroidDocumentTouchInteractor::onDoubleTapDown(const QPointF& boxPoint)
{
    qCDebug(lcEditorGestures) << "Double tap down on document";
    const std::optional<DocumentPosition> position = positionAt(boxPoint);
    clearSelection();
    if (position) {
        if (!selectWord(*position))
            selectPosition(*position);
        // The selection is read back because selectWord may have failed and left a caret: a caret
        // shows its handle and starts the countdown, a word shows the toolbar.
        const std::optional<DocumentSelection> selection = composer().selection();
        if (selection && selection->isCollapsed()) {
            m_controller.unHideCollapsedHandle();
            m_controller.startCollapsedHandleAutoHideCountdown();
        } else {
            m_controller.showToolbar();
            positionToolbar();
        }
    }
    requestFocus();
}

void AndroidDocumentTouchInteractor::onLongPressStart(const QPointF& boxPoint)
{
    qCDebug(lcEditorGestures) << "Long Press Down on document";
    // The rest of this press belongs to the long press: it neither taps nor scrolls.
    m_pressTaken = true;
    const std::optional<DocumentPosition> position = positionAt(boxPoint);
    clearSelection();
    if (position) {
        if (!selectWord(*position))
            selectPosition(*position);
        // Unlike a double tap, a long press shows the toolbar even when only a caret could be
        // placed.
        m_controller.showToolbar();
        positionToolbar();
    }
    requestFocus();
}

// --- Overlay -------------------------------------------------------------------------------

void AndroidDocumentTouchInteractor::focusChanged(bool focused)
{
    if (focused) {
        showOverlay();
    } else {
        m_overlayTimer.stop();
        removeOverlay();
    }
}

// Both the start-up timer and a focus change lead here. Stopping the timer and returning when an
// overlay exists keep it to one overlay at a time.
void AndroidDocumentTouchInteractor::showOverlay()
{
    m_overlayTimer.stop();
    if (m_overlay)
        return;
    m_overlay = new AndroidDocumentTouchEditingControls(
        m_controller, document(), editor().selectionStyle().caretColor,
        [this](HandleType type, const QPointF& global) { onHandleDragStart(type, global); },
        [this](const QPointF& global) { onHandleDragUpdate(global); }, [this] { onHandleDragEnd(); },
        editor().clipboardActions(), &editor());
    m_overlay->setZValue(1000);
}

void AndroidDocumentTouchInteractor::removeOverlay()
{
    if (!m_overlay)
        return;
    // The handle under the finger goes with the overlay: its drag ends here.
    onHandleDragEnd();
    retireOverlay(m_overlay.data());
    // Clearing the pointer lets the next focus create a fresh overlay.
    m_overlay.clear();
}

void AndroidDocumentTouchInteractor::scheduleGeometryUpdate()
{
    // The new selection may not be laid out yet: look after the frame.
    if (m_geometryPending)
        return;
    m_geometryPending = true;
    // Changes that arrive before the timer fires share one update. The flag drops before the
    // update runs, so a change made during it can schedule another.
    QTimer::singleShot(0, this, [this] {
        m_geometryPending = false;
        updateOverlayGeometry();
    });
}

// A caret gets one handle, an expanded selection gets two handles and no caret, and a missing
// selection or caret box clears them all. The overlay is placed last, once the controller holds
// the new values.
void AndroidDocumentTouchInteractor::updateOverlayGeometry()
{
    const std::optional<DocumentSelection> selection = composer().selection();
    auto clear = [this] {
        m_controller.removeCaret();
        m_controller.setCollapsedHandleOffset(std::nullopt);
        m_controller.setUpstreamHandleOffset(std::nullopt);
        m_controller.setDownstreamHandleOffset(std::nullopt);
        m_controller.cancelCollapsedHandleAutoHideCountdown();
    };
    if (!selection) {
        clear();
    } else if (selection->isCollapsed()) {
        const std::optional<QRectF> rect = caretRect(selection->extent);
        if (!rect) {
            // A node without a view has no caret box: no caret and no handles then.
            clear();
        } else {
            m_controller.updateCaret(rect->topLeft(), rect->height());
            m_controller.setCollapsedHandleOffset(rect->bottomLeft());
            m_controller.unHideCollapsedHandle();
            // A drag of the caret's handle keeps it shown until the drag ends.
            if (!m_drag || m_drag->type != SelectionType::collapsed)
                m_controller.startCollapsedHandleAutoHideCountdown();
        }
    } else {
        const std::optional<QRectF> base = caretRect(selection->base);
        const std::optional<QRectF> extent = caretRect(selection->extent);
        if (!base || !extent) {
            clear();
        } else {
            // p belongs to the base and q to the extent, whichever comes first in the document.
            // For a selection made backwards from offset 9 to offset 4 the affinity is upstream,
            // so the upstream handle takes q, the point at 4.
            const QPointF p = base->bottomLeft();
            const QPointF q = extent->bottomRight();
            TextAffinity affinity = TextAffinity::downstream;
            try {
                affinity = mutableDocument().getAffinityBetween(selection->base, selection->extent);
            } catch (const DocumentException& e) {
                // Without an affinity the default stands and the base is treated as the first end.
                qCDebug(lcEditorGestures) << "no affinity:" << e.message();
            }
            const bool downstream = affinity == TextAffinity::downstream;
            m_controller.setUpstreamHandleOffset(downstream ? p : q);
            m_controller.setDownstreamHandleOffset(downstream ? q : p);
            m_controller.removeCaret();
            m_controller.setCollapsedHandleOffset(std::nullopt);
            m_controller.cancelCollapsedHandleAutoHideCountdown();
        }
    }
    positionToolbar();
    if (m_overlay)
        m_overlay->placeGlobalItems();
}

// --- Handle drags --------------------------------------------------------------------------

void AndroidDocumentTouchInteractor::onHandleDragStart(HandleType handle, const QPointF& global)
{
    const std::optional<DocumentSelection> selection = composer().selection();
    if (!selection)
        return;
    TextAffinity affinity = TextAffinity::downstream;
    try {
        affinity = mutableDocument().getAffinityForSelection(*selection);
    } catch (const DocumentException& e) {
        qCDebug(lcEditorGestures) << "no affinity:" << e.message();
        return;
    }
    const bool downstream = affinity == TextAffinity::downstream;
    // Translates the handle's side into an end of the selection. With base 9 and extent 4, the
    // downstream handle moves the base. The choice holds for the whole drag, so the finger keeps
    // moving the same end after the two ends cross.
    SelectionType type = SelectionType::collapsed;
    if (handle == HandleType::downstream)
        type = downstream ? SelectionType::extent : SelectionType::base;
    else if (handle == HandleType::upstream)
        type = downstream ? SelectionType::base : SelectionType::extent;
    const std::optional<QRectF> rect = caretRect(type == SelectionType::base ? selection->base : selection->extent);
    if (!rect)
        return;
    // The reference point is the centre of the caret's box, not the finger, so lookups aim at the
    // line of text and not at the handle hanging below it.
    m_drag = Drag{type, global, document().globalToDocument(global), rect->center(), global};
    handleAutoScroller().startAutoScrollHandleMonitoring();
    if (type == SelectionType::collapsed)
        m_controller.cancelCollapsedHandleAutoHideCountdown();
    // The callback brings no new point: updateDragSelection reuses lastGlobal, so the selection
    // can follow a document that moves under a resting finger.
    attachDragListener([this] { updateDragSelection(); });
}

void AndroidDocumentTouchInteractor::onHandleDragUpdate(const QPointF& global)
{
    if (!m_drag || global == m_drag->lastGlobal)
        return;
    m_drag->lastGlobal = global;
    updateDragSelection();
    handleAutoScroller().updateAutoScrollHandleMonitoring(global);
    m_controller.showMagnifier();
}

// Works from the start of the drag instead of adding up steps, so no error accumulates. With the
// handle's centre at (100, 50) and the finger going from (104, 80) to (134, 110) in document
// points, the lookup is at (130, 80).
void AndroidDocumentTouchInteractor::updateDragSelection()
{
    DefaultDocumentLayout* l = layout();
    if (!m_drag || !l)
        return;
    // The handle's centre at the start, moved as far as the finger has moved since, plus the
    // distance the page has scrolled since (both in the current mapping of the finger's point).
    const QPointF point = m_drag->handleCentre + document().globalToDocument(m_drag->lastGlobal) - m_drag->startDocument;
    const std::optional<DocumentPosition> position = l->getDocumentPositionAtOffset(point);
    if (!position)
        return;
    qCDebug(lcEditorGestures) << "Selecting new position during drag: " << position->toString();
    const std::optional<DocumentSelection> selection = composer().selection();
    // A caret's handle moves the whole selection; the other two replace one end and keep the
    // opposite one.
    if (m_drag->type == SelectionType::collapsed || !selection)
        composer().setSelection(DocumentSelection::collapsed(*position));
    else if (m_drag->type == SelectionType::base)
        composer().setSelection(selection->copyWith(*position));
    else
        composer().setSelection(selection->copyWith(std::nullopt, *position));
}

// Also called by removeOverlay, and harmless when no drag is running. m_drag is emptied before the
// listeners of panNotifier run, so they already see isDraggingHandle() as false.
void AndroidDocumentTouchInteractor::onHandleDragEnd()
{
    if (!m_drag)
        return;
    handleAutoScroller().stopAutoScrollHandleMonitoring();
    detachDragListener();
    m_controller.hideMagnifier();
    m_drag.reset();
    const std::optional<DocumentSelection> selection = composer().selection();
    if (selection && selection->isCollapsed()) {
        m_controller.unHideCollapsedHandle();
        m_controller.startCollapsedHandleAutoHideCountdown();
    } else if (selection) {
        m_controller.showToolbar();
        positionToolbar();
    }
    editor().panNotifier().notify();
}

#include "moc_android_document_touch_interactor.cpp"
