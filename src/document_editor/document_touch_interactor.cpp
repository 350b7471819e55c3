/*
 * Turns touch events and unsynthesized mouse events into a single stream of pointer calls, which a
 * subclass answers in its pointerDown, pointerMove, pointerUp and pointerCancel hooks. m_touchId
 * and m_mouseDown tell which source holds the pointer, and while either is set a new press is
 * ignored. The subclass can use the selection steps, which map item points through the layout and
 * write to the composer, and the page drag steps, which move the scroll controller and end in a
 * fling. A page drag needs pageDragStart first, since the later steps do nothing while
 * m_pageDragLast is empty.
 */
#include "document_editor/document_touch_interactor.h"

#include "document/document_exception.h"
#include "document_editor/block_editor.h"
#include "document_editor/default_document_layout.h"
#include "document_editor/document_editor_log.h"
#include "document_editor/document_gesture_editing_controller.h"
#include "document_editor/document_mouse_interactor.h"
#include "document_editor/scroll_controller.h"

#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QTouchEvent>

DocumentTouchInteractor::DocumentTouchInteractor(BlockEditor& editor)
    : DocumentGestureSystem(nullptr), m_editor(editor), m_document(editor, m_documentLink),
      m_autoScroller([this] { return m_document.scrollController(); },
                     [this] { return m_document.viewportSize().height(); })
{
    // Pointer times come from this clock, so it has to run before the first event arrives.
    m_clock.start();
    m_editor.setAcceptTouchEvents(true);
    if (QGraphicsView* view = m_document.view()) {
        m_viewport = view->viewport();
        m_viewport->setAttribute(Qt::WA_AcceptTouchEvents);
        m_viewport->installEventFilter(this);
    }
}

DocumentTouchInteractor::~DocumentTouchInteractor()
{
    m_autoScroller.stopAutoScrollHandleMonitoring();
    m_fling.stop();
    m_toolbarListener.detach();
    m_dragListener.detach();
    m_editor.setAcceptTouchEvents(false);
    if (m_viewport)
        m_viewport->removeEventFilter(this);
}

bool DocumentTouchInteractor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_viewport && event->type() == QEvent::Resize)
        viewportResized();
    // The filter only observes: returning false lets the viewport handle its own resize.
    return false;
}

void DocumentTouchInteractor::retireOverlay(QGraphicsObject* overlay)
{
    if (!overlay)
        return;
    overlay->setVisible(false);
    overlay->deleteLater();
    // Entries whose deferred deletion has already happened are dropped here, so the list doesn't
    // grow with each retired overlay.
    m_retired.removeIf([](const QPointer<QGraphicsObject>& gone) { return gone.isNull(); });
    m_retired.append(overlay);
}

void DocumentTouchInteractor::deleteRetiredOverlays()
{
    // An overlay the event loop has already deleted reads as null here, and deleting null does
    // nothing.
    for (const QPointer<QGraphicsObject>& overlay : std::as_const(m_retired))
        delete overlay.data();
    m_retired.clear();
}

DocumentComposer& DocumentTouchInteractor::composer() const { return m_editor.composer(); }

MutableDocument& DocumentTouchInteractor::mutableDocument() const
{
    return m_editor.editContext().editor().document();
}

DefaultDocumentLayout* DocumentTouchInteractor::layout() const { return m_document.layout(); }

bool DocumentTouchInteractor::hasFocus() const { return m_editor.hasFocus(); }

void DocumentTouchInteractor::requestFocus()
{
    if (!m_editor.hasFocus())
        m_editor.setFocus(Qt::OtherFocusReason);
}

// --- Events --------------------------------------------------------------------------------

bool DocumentTouchInteractor::editorEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        touchEvent(static_cast<QTouchEvent*>(event));
        // Qt sends the updates and the end of a touch only to an item that accepted its begin
        // event.
        event->accept();
        return true;
    case QEvent::FocusIn:
        focusChanged(true);
        return false;
    case QEvent::FocusOut:
        focusChanged(false);
        return false;
    default:
        return false;
    }
}

void DocumentTouchInteractor::touchEvent(QTouchEvent* event)
{
    if (event->type() == QEvent::TouchCancel) {
        if (m_touchId) {
            m_touchId.reset();
            pointerCancel();
        }
        return;
    }
    // One finger at a time: the first one down; the others are ignored.
    for (const QEventPoint& point : event->points()) {
        const Pointer pointer{m_editor.mapFromScene(point.scenePosition()),
                              m_document.sceneToGlobal(point.scenePosition()), now()};
        if (point.state() == QEventPoint::Pressed) {
            if (m_touchId || m_mouseDown)
                continue;
            // The id stays with this finger until it lifts. If finger 3 is down and finger 4
            // lands, 4 is skipped and its moves don't match; after 3 lifts, 4 stays ignored until
            // it is pressed anew.
            m_touchId = point.id();
            attachToolbarListener();
            pointerDown(pointer);
        } else if (m_touchId && point.id() == *m_touchId) {
            if (point.state() == QEventPoint::Released) {
                m_touchId.reset();
                pointerUp(pointer);
            } else if (point.state() == QEventPoint::Updated) {
                pointerMove(pointer);
            }
        }
    }
}

void DocumentTouchInteractor::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    event->accept();
    // Qt can also make mouse events out of touches; dropping them keeps one finger from counting
    // twice. After a press dropped here during a touch, m_mouseDown stays false, so its moves and
    // release are dropped too.
    if (event->source() != Qt::MouseEventNotSynthesized || m_touchId || m_mouseDown)
        return;
    m_mouseDown = true;
    attachToolbarListener();
    pointerDown({event->pos(), m_document.sceneToGlobal(event->scenePos()), now()});
}

void DocumentTouchInteractor::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (m_mouseDown)
        pointerMove({event->pos(), m_document.sceneToGlobal(event->scenePos()), now()});
}

void DocumentTouchInteractor::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (!m_mouseDown)
        return;
    m_mouseDown = false;
    pointerUp({event->pos(), m_document.sceneToGlobal(event->scenePos()), now()});
}

// --- Selection steps -----------------------------------------------------------------------

QPointF DocumentTouchInteractor::boxToDocument(const QPointF& boxPoint) const
{
    DefaultDocumentLayout* l = layout();
    return l ? l->getDocumentOffsetFromAncestorOffset(boxPoint, &m_editor) : boxPoint;
}

std::optional<DocumentPosition> DocumentTouchInteractor::positionAt(const QPointF& boxPoint) const
{
    DefaultDocumentLayout* l = layout();
    if (!l)
        return std::nullopt;
    return l->getDocumentPositionAtOffset(boxToDocument(boxPoint));
}

std::optional<QRectF> DocumentTouchInteractor::caretRect(const DocumentPosition& position) const
{
    DefaultDocumentLayout* l = layout();
    if (!l)
        return std::nullopt;
    // A position the layout rejects with an exception becomes an empty result, which
    // positionToolbar takes as a reason to leave the toolbar where it is.
    try {
        return l->getRectForPosition(position);
    } catch (const DocumentException& e) {
        qCDebug(lcEditorGestures) << "no caret rectangle:" << e.message();
        return std::nullopt;
    }
}

void DocumentTouchInteractor::selectPosition(const DocumentPosition& position)
{
    composer().setSelection(DocumentSelection::collapsed(position));
    selectionSetByGesture();
}

bool DocumentTouchInteractor::selectWord(const DocumentPosition& position)
{
    // Without a layout or a word at the position, the selection stays as it was, the hook isn't
    // called and the caller gets false.
    DefaultDocumentLayout* l = layout();
    const std::optional<DocumentSelection> word = l ? getWordSelection(position, *l) : std::nullopt;
    if (!word)
        return false;
    composer().setSelection(*word);
    selectionSetByGesture();
    return true;
}

bool DocumentTouchInteractor::selectParagraph(const DocumentPosition& position)
{
    DefaultDocumentLayout* l = layout();
    const std::optional<DocumentSelection> paragraph = l ? getParagraphSelection(position, *l) : std::nullopt;
    if (!paragraph)
        return false;
    composer().setSelection(*paragraph);
    selectionSetByGesture();
    return true;
}

void DocumentTouchInteractor::clearSelection()
{
    qCDebug(lcEditorGestures) << "Clearing document selection";
    composer().clearSelection();
}

// --- Toolbar -------------------------------------------------------------------------------

DocumentTouchInteractor::ToolbarAnchors DocumentTouchInteractor::toolbarAnchorsFor(const QRectF& selectionBox,
                                                                                   double height)
{
    // In a viewport 600 high, a box top at 30 gives 6, which is raised to 24, and a box top at 700
    // gives 676, which is lowered to 576. Below a height of 48 the two limits cross and the lower
    // one wins: a height of 40 gives 16.
    QPointF top(selectionBox.center().x(), selectionBox.top() - toolbarGap);
    // Raised first, lowered second.
    top.setY(qMin(qMax(top.y(), toolbarGap), height - toolbarGap));
    // The bottom anchor is not clamped: a box bottom at 590 gives 614, even in a viewport 600
    // high.
    const QPointF bottom(selectionBox.center().x(), selectionBox.bottom() + toolbarGap);
    return {top, bottom};
}

void DocumentTouchInteractor::positionToolbar()
{
    DocumentGestureEditingController& controller = editingController();
    const std::optional<DocumentSelection> selection = composer().selection();
    if (!controller.toolbarVisible() || !selection)
        return;
    std::optional<QRectF> box = caretRect(selection->extent);
    if (!selection->isCollapsed()) {
        const std::optional<QRectF> base = caretRect(selection->base);
        if (!box || !base)
            return;
        // The base may lie after the extent, so each edge is compared by itself. Carets spanning
        // (300,10)-(302,30) and (50,60)-(52,80) give (50,10)-(302,80). Longer lines between the
        // two ends don't widen the box.
        box = QRectF(QPointF(qMin(box->left(), base->left()), qMin(box->top(), base->top())),
                     QPointF(qMax(box->right(), base->right()), qMax(box->bottom(), base->bottom())));
    }
    if (!box)
        return;
    const QRectF global(m_document.documentToGlobal(box->topLeft()), m_document.documentToGlobal(box->bottomRight()));
    const ToolbarAnchors anchors = toolbarAnchorsFor(global, m_document.viewportSize().height());
    controller.positionToolbar(anchors.top, anchors.bottom);
}

void DocumentTouchInteractor::attachToolbarListener()
{
    // This runs at each accepted press and at the start and end of a page drag, with the scroll
    // controller of that moment. The toolbar is placed before the subclass hears of the scroll.
    m_toolbarListener.attach(m_document.scrollController(), [this] {
        positionToolbar();
        scrolled();
    });
}

void DocumentTouchInteractor::attachDragListener(std::function<void()> callback)
{
    m_dragListener.detach();
    m_dragListener.attach(m_document.scrollController(), std::move(callback));
}

// --- Page drags ----------------------------------------------------------------------------

void DocumentTouchInteractor::pageDragStart(const Pointer& pointer)
{
    // A fling still running would overwrite the dragged offset at its next tick. The old velocity
    // samples go as well, so that this release is measured from this drag alone.
    m_fling.stop();
    m_velocity.reset();
    m_velocity.addPosition(pointer.time, pointer.global);
    m_pageDragLast = pointer.global;
    attachToolbarListener();
}

void DocumentTouchInteractor::pageDragUpdate(const Pointer& pointer)
{
    if (!m_pageDragLast)
        return;
    // The sample is taken before the early return below, so sideways moves also count towards the
    // release velocity.
    m_velocity.addPosition(pointer.time, pointer.global);
    const double dy = pointer.global.y() - m_pageDragLast->y();
    // The last point follows the finger even when the page can't move. At the end of the page, a
    // finger that went 40 too far scrolls back as soon as it reverses, without first making up
    // those 40.
    m_pageDragLast = pointer.global;
    ScrollController* scroll = m_document.scrollController();
    if (!scroll || dy == 0)
        return;
    // The finger's global distance is divided by the zoom to get a scroll distance, and the page
    // moves against the offset's sign. At offset 100 and zoom 1.5, a finger moving up 30 (dy =
    // -30) gives 100 + 20 = 120.
    const double target = qBound(0.0, scroll->offset() - dy / m_document.zoom(), scroll->maxScrollExtent());
    scroll->jumpTo(target);
    positionToolbar();
}

void DocumentTouchInteractor::pageDragEnd(const Pointer& pointer)
{
    if (!m_pageDragLast)
        return;
    m_pageDragLast.reset();
    // The sign flips as in the drag: a finger leaving upwards at -900 with zoom 1.5 flings the
    // offset at +600. The tracker must be read before it is reset.
    const double velocity = -m_velocity.velocity(pointer.time).y() / m_document.zoom();
    m_velocity.reset();
    m_fling.fling(m_document.scrollController(), velocity);
    attachToolbarListener();
}

#include "moc_document_touch_interactor.cpp"
