/*
 * Turns the mouse events of the editor item into caret placement, selections, edge scrolling and
 * cursor shapes. A press goes to the tap recognizer, whose callbacks set the selection and the
 * unit (position, word or paragraph) that a following drag extends by. Once the pointer leaves the
 * slop radius the tap is rejected and the drag takes over, with its start kept in document
 * coordinates and its end in box coordinates plus the scroll offset of that moment. Pointer moves,
 * scroll notifications and timer ticks rebuild the selection from these two points. Composer
 * notifications lead to a deferred scroll towards the extent.
 */
#include "document_editor/document_mouse_interactor.h"

#include "document/code_node.h"
#include "document/common_editor_operations.h"
#include "document/document_exception.h"
#include "document/logger.h"
#include "document_editor/default_document_layout.h"
#include "document_editor/document_editor_log.h"
#include "document_editor/paragraph_text.h"
#include "document_editor/scroll_controller.h"
#include "document_editor/text_component.h"

#include <QCursor>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>

namespace {

const Logger& textToolsLog()
{
    static const Logger logger(QStringLiteral("text_tools"));
    return logger;
}

// Gives null both for a position outside text and for a node whose component is not a
// TextComponent, so callers need a single check.
TextComponent* textComponentAt(const DocumentPosition& position, const DocumentLayout& layout)
{
    if (!position.nodePosition.isText())
        return nullptr;
    return dynamic_cast<TextComponent*>(layout.getComponentByNodeId(position.nodeId));
}

double lerp(double a, double b, double t) { return a + (b - a) * t; }

} // namespace

std::optional<DocumentSelection> getWordSelection(const DocumentPosition& position, const DocumentLayout& layout)
{
    textToolsLog().log(QStringLiteral("getWordSelection"), position.toString());
    TextComponent* component = textComponentAt(position, layout);
    if (!component)
        return std::nullopt;
    const std::optional<NodeSelection> word = component->getWordSelectionAt(position.nodePosition);
    // The component may find no word, or answer with a selection that is not text; both end as
    // none.
    if (!word || !word->asText())
        return std::nullopt;
    const TextNodeSelection& range = *word->asText();
    const DocumentSelection selection({position.nodeId, TextNodePosition(range.baseOffset)},
                                      {position.nodeId, TextNodePosition(range.extentOffset)});
    textToolsLog().log(QStringLiteral("getWordSelection"), selection.toString());
    return selection;
}

std::optional<DocumentSelection> getParagraphSelection(const DocumentPosition& position, const DocumentLayout& layout)
{
    textToolsLog().log(QStringLiteral("getParagraphSelection"), position.toString());
    TextComponent* component = textComponentAt(position, layout);
    if (!component)
        return std::nullopt;
    // Dereferencing asText() relies on textComponentAt() having turned away positions outside
    // text.
    const TextNodeSelection range =
        expandPositionToParagraph(component->getContiguousTextAt(position.nodePosition), *position.nodePosition.asText());
    return DocumentSelection({position.nodeId, TextNodePosition(range.baseOffset)},
                             {position.nodeId, TextNodePosition(range.extentOffset)});
}

DocumentMouseInteractor::DocumentMouseInteractor(QGraphicsItem* box, std::function<EditContext&()> editContext,
                                                 std::function<DefaultDocumentLayout*()> layout,
                                                 OnPanUpdateNoti& panNotifier, QObject* parent)
    : DocumentGestureSystem(parent), m_box(box), m_editContext(std::move(editContext)), m_layout(std::move(layout)),
      m_panNotifier(panNotifier)
{
    m_recognizer.onTapDown = [this](const QPointF& p) { onTapDown(p); };
    m_recognizer.onTapUp = [this](const QPointF& p) {
        if (m_tapCallback)
            m_tapCallback(p, true);
    };
    m_recognizer.onDoubleTapDown = [this](const QPointF& p) { onDoubleTapDown(p); };
    // The unit is set on the second or third press and falls back to position when the tap
    // completes, so a drag begun from that press can still extend by words or paragraphs.
    m_recognizer.onDoubleTap = [this] { m_selectionType = SelectionType::position; };
    m_recognizer.onTripleTapDown = [this](const QPointF& p) { onTripleTapDown(p); };
    m_recognizer.onTripleTap = [this] { m_selectionType = SelectionType::position; };
    m_ticker.setInterval(frameMs);
    m_ticker.callOnTimeout([this] { autoScrollTick(); });
    // The pointer is kept so that the destructor can unregister without calling m_editContext
    // again. The editContext function must therefore already work while this object is being
    // constructed.
    m_composerNotifier = &m_editContext().composer().selectionNotifier();
    m_composerNotifier->addListener(m_composerKey, [this] {
        // Notifications that arrive before the event loop runs again share one check. A tap that
        // clears and then sets the selection is thus judged by its final state, not by the empty
        // one in between.
        if (m_extentCheckPending)
            return;
        m_extentCheckPending = true;
        // Passing `this` as context drops the call if the interactor is destroyed first.
        QTimer::singleShot(0, this, [this] {
            m_extentCheckPending = false;
            ensureExtentVisible();
        });
    });
}

DocumentMouseInteractor::~DocumentMouseInteractor()
{
    // The dispose listener nulls m_scroll, so a controller that went away earlier is not touched
    // here.
    if (m_scroll) {
        m_scroll->removeListener(m_scrollKey);
        m_scroll->disposeNotifier().removeListener(m_scrollKey);
    }
    if (m_composerNotifier)
        m_composerNotifier->removeListener(m_composerKey);
}

// One key serves two notifiers, the scroll changes and the disposal, so both registrations must be
// removed before the pointer changes. Null just detaches; a ticker still running then stops itself
// at its next tick.
void DocumentMouseInteractor::setScrollController(ScrollController* controller)
{
    if (m_scroll) {
        m_scroll->removeListener(m_scrollKey);
        m_scroll->disposeNotifier().removeListener(m_scrollKey);
    }
    m_scroll = controller;
    if (m_scroll) {
        // Content that scrolls under a resting pointer changes what the drag covers. Without a
        // drag in progress the call returns at once.
        m_scroll->addListener(m_scrollKey, [this] { updateDragSelection(); });
        m_scroll->disposeNotifier().addListener(m_scrollKey, [this] {
            m_ticker.stop();
            m_scroll = nullptr;
        });
    }
}

void DocumentMouseInteractor::setFocusFunctions(std::function<bool()> hasFocus, std::function<void()> requestFocus)
{
    m_hasFocus = std::move(hasFocus);
    m_requestFocus = std::move(requestFocus);
}

double DocumentMouseInteractor::scrollOffset() const { return m_scroll ? m_scroll->offset() : 0.0; }

QPointF DocumentMouseInteractor::toDocument(const QPointF& boxPoint) const
{
    DefaultDocumentLayout* layout = m_layout();
    return layout ? layout->getDocumentOffsetFromAncestorOffset(boxPoint, m_box) : boxPoint;
}

QPointF DocumentMouseInteractor::dragEndInDocument() const
{
    // Needs m_dragEnd to be set. With a stored end at document y 300, recorded at scroll offset
    // 500, a scroll to 520 gives 300 + 520 - 500 = 320, the content now under the unmoved pointer.
    return toDocument(*m_dragEnd) + QPointF(0, scrollOffset() - m_dragEndScroll);
}

// --- Presses -------------------------------------------------------------------------------

void DocumentMouseInteractor::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    m_pressPoint = event->pos();
    m_panning = false;
    m_recognizer.pointerDown(event->pos(), event->screenPos(), event->buttons(), true);
    // Accepting the press makes the item the mouse grabber, so the moves and the release arrive
    // here as well.
    event->accept();
}

void DocumentMouseInteractor::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (!m_pressPoint)
        return;
    m_recognizer.pointerMove(event->screenPos());
    // A distance of exactly panSlop is still a tap. The drag starts from the press point rather
    // than from here, so the stretch covered inside the slop is not lost.
    if (!m_panning && QLineF(event->pos(), *m_pressPoint).length() > panSlop) {
        m_panning = true;
        // The recognizer has to give up before the drag starts, or the same press could also end
        // as a tap and change the selection.
        m_recognizer.rejectPointer();
        panStart(*m_pressPoint, event->modifiers());
    }
    if (m_panning)
        panUpdate(event->pos());
}

void DocumentMouseInteractor::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    // A release ends either the drag or the tap; the recognizer was already told of a drag by
    // rejectPointer().
    if (m_panning)
        panEnd();
    else
        m_recognizer.pointerUp(event->pos());
    m_pressPoint.reset();
    m_panning = false;
}

void DocumentMouseInteractor::onTapDown(const QPointF& position)
{
    DefaultDocumentLayout* layout = m_layout();
    if (!layout)
        return;
    EditContext& context = m_editContext();
    DocumentComposer& composer = context.composer();
    const QPointF documentPoint = toDocument(position);
    std::optional<DocumentPosition> hit = layout->getDocumentPositionAtOffset(documentPoint);
    // Beside a line (right of its end, in the margin): the nearest place on that line.
    if (!hit)
        hit = layout->getDocumentPositionNearestToOffset(documentPoint);
    if (hit) {
        composer.clearSelection();
        m_selectionType = SelectionType::position;
        composer.setSelection(DocumentSelection::collapsed(*hit));
        m_panNotifier.notify();
    } else if (const std::optional<DocumentSelection> selection = composer.selection()) {
        const MutableDocument& document = context.editor().document();
        // With the selection's base in a CodeNode the selection stays as it is, and this return
        // also skips the tap callback and the focus request below.
        if (nodeAs<CodeNode>(document.getNode(selection->base)))
            return;
        // Reached when the layout finds no position for the point. The node nearest to the same
        // height at x 36 is looked up, or the last node if there is none, and the caret moves only
        // when that node already holds the selection's base.
        try {
            DocumentNodePtr nearby;
            if (const auto nearest = layout->getDocumentPositionNearestToOffset(QPointF(36, documentPoint.y())))
                nearby = document.getNode(*nearest);
            if (!nearby && document.nodeCount() > 0)
                nearby = document.nodes().last();
            if (nearby && nearby->id() == selection->base.nodeId)
                context.operations().moveCaretDownstream(false, {MovementModifier::line()});
        } catch (const DocumentException& e) {
            qCDebug(lcEditorGestures) << "caret to line end failed:" << e.message();
        }
    }
    if (m_tapCallback)
        m_tapCallback(position, false);
    // Focus is asked for only when a focus query is set and answers no. The request function is
    // checked when the timer fires, since setFocusFunctions() may have replaced it meanwhile.
    if (m_hasFocus && !m_hasFocus())
        QTimer::singleShot(focusDelayMs, this, [this] {
            if (m_requestFocus)
                m_requestFocus();
        });
}

void DocumentMouseInteractor::selectWordOrParagraph(const QPointF& position, SelectionType type)
{
    DefaultDocumentLayout* layout = m_layout();
    if (!layout)
        return;
    DocumentComposer& composer = m_editContext().composer();
    const std::optional<DocumentPosition> hit = layout->getDocumentPositionAtOffset(toDocument(position));
    // Unit and selection change even when nothing is hit, so a double or triple click on empty
    // space leaves no selection. Unlike a single tap, there is no fallback to the nearest
    // position.
    m_selectionType = type;
    composer.clearSelection();
    if (hit) {
        const std::optional<DocumentSelection> selection =
            type == SelectionType::word ? getWordSelection(*hit, *layout) : getParagraphSelection(*hit, *layout);
        // A hit outside text, or where no word is found, becomes a collapsed selection at the hit.
        composer.setSelection(selection ? *selection : DocumentSelection::collapsed(*hit));
        m_panNotifier.notify();
    }
    if (m_requestFocus)
        m_requestFocus();
}

void DocumentMouseInteractor::onDoubleTapDown(const QPointF& position)
{
    selectWordOrParagraph(position, SelectionType::word);
}

void DocumentMouseInteractor::onTripleTapDown(const QPointF& position)
{
    selectWordOrParagraph(position, SelectionType::paragraph);
}

// --- Drags ---------------------------------------------------------------------------------

void DocumentMouseInteractor::panStart(const QPointF& position, Qt::KeyboardModifiers modifiers)
{
    // Converted once, so later scrolling does not shift the anchor of the drag.
    m_dragStart = toDocument(position);
    m_dragStartScroll = scrollOffset();
    DocumentComposer& composer = m_editContext().composer();
    // Shift extends only if there is a selection to extend; otherwise the drag starts afresh like
    // any other.
    m_expand = (modifiers & Qt::ShiftModifier) && composer.selection().has_value();
    if (!m_expand)
        composer.clearSelection();
    if (m_requestFocus)
        m_requestFocus();
}

void DocumentMouseInteractor::panUpdate(const QPointF& position)
{
    // The end point and its scroll offset belong together and must be stored before the calls
    // below, which derive the document position from both.
    m_dragEnd = position;
    m_dragEndScroll = scrollOffset();
    updateCursor(position);
    updateDragSelection();
    updateAutoScroll();
}

void DocumentMouseInteractor::panEnd()
{
    // Without these points a later scroll no longer alters the selection, which stays as the last
    // update left it.
    m_dragStart.reset();
    m_dragEnd.reset();
    m_expand = false;
    m_scrollUp = m_scrollDown = false;
    m_ticker.stop();
    m_panNotifier.notify();
}

// Recomputes the whole selection from the drag's two points instead of growing the previous one,
// so shrinking the drag also gives back words or paragraphs.
void DocumentMouseInteractor::updateDragSelection()
{
    if (!m_dragStart || !m_dragEnd)
        return;
    DefaultDocumentLayout* layout = m_layout();
    if (!layout)
        return;
    DocumentComposer& composer = m_editContext().composer();
    try {
        const QPointF end = dragEndInDocument();
        const std::optional<DocumentSelection> region = layout->getDocumentSelectionInRegion(*m_dragStart, end);
        if (!region) {
            composer.clearSelection();
            return;
        }
        DocumentPosition base = region->base;
        DocumentPosition extent = region->extent;
        if (m_selectionType == SelectionType::paragraph) {
            const auto first = getParagraphSelection(base, *layout);
            const auto second = getParagraphSelection(extent, *layout);
            // Both ends must lie in text; otherwise the selection is cleared rather than kept half
            // expanded.
            if (!first || !second) {
                composer.clearSelection();
                return;
            }
            // Direction comes from height alone. In a paragraph spanning 0 to 20, a downward drag
            // gives base 0 and extent 20; an upward or level one gives base 20 and extent 0, so
            // the whole paragraph is covered either way.
            if (m_dragStart->y() < end.y()) {
                base = first->base;
                extent = second->extent;
            } else {
                base = first->extent;
                extent = second->base;
            }
        } else if (m_selectionType == SelectionType::word) {
            const auto first = getWordSelection(base, *layout);
            const auto second = getWordSelection(extent, *layout);
            if (!first || !second) {
                composer.clearSelection();
                return;
            }
            const MutableDocument& document = m_editContext().editor().document();
            // Direction comes from document order, since two words may share a line. In "one two
            // three" a drag from offset 5 to 9 gives base 4 and extent 13, and from 9 to 5 base 13
            // and extent 4. Equal ends count as forward.
            const bool forward = document.selectDownstreamPosition(base, extent) == extent;
            if (forward) {
                base = first->base;
                extent = second->extent;
            } else {
                base = first->extent;
                extent = second->base;
            }
        }
        // Each update writes the old base back, which carries it through the drag. If an update
        // cleared the selection in between, that base is gone and the region's own base is used.
        if (m_expand && composer.selection())
            base = composer.selection()->base;
        composer.setSelection(DocumentSelection(base, extent));
    } catch (const DocumentException& e) {
        qCDebug(lcEditorGestures) << "drag selection update failed:" << e.message();
    }
}

// --- Auto-scroll ---------------------------------------------------------------------------

void DocumentMouseInteractor::updateAutoScroll()
{
    if (!m_dragEnd || !m_scroll) {
        m_scrollUp = m_scrollDown = false;
        m_ticker.stop();
        return;
    }
    DefaultDocumentLayout* layout = m_layout();
    // The viewport's top edge in layout coordinates. With scroll offset 500 and the layout at
    // scene y 40 it is 460, so a drag end at document y 500 lies 40 below the edge, within the 100
    // that trigger scrolling up.
    const double top = scrollOffset() - (layout ? layout->scenePos().y() : 0.0);
    const double y = dragEndInDocument().y() - top;
    const double height = m_scroll->viewportHeight();
    m_scrollUp = y < autoScrollPerimeter.leading;
    m_scrollDown = height - y < autoScrollPerimeter.trailing;
    if (m_scrollUp || m_scrollDown) {
        // Starting a running QTimer restarts its interval, so steady pointer moves would keep
        // putting off the next tick.
        if (!m_ticker.isActive())
            m_ticker.start();
    } else {
        m_ticker.stop();
    }
}

void DocumentMouseInteractor::autoScrollTick()
{
    if (!m_dragEnd || !m_scroll) {
        m_ticker.stop();
        return;
    }
    DefaultDocumentLayout* layout = m_layout();
    const double top = scrollOffset() - (layout ? layout->scenePos().y() : 0.0);
    // The drag end and the top edge shift by the same scroll amount, so y stays constant under a
    // resting pointer and the flags from updateAutoScroll() still hold.
    const double y = dragEndInDocument().y() - top;
    const double height = m_scroll->viewportHeight();
    const double offset = m_scroll->offset();
    if (m_scrollUp && offset > 0) {
        // Speed grows towards the edge: y 25 gives 1 - 0.25 = 0.75 and a step of 15, while y 0 or
        // less gives the full 20. The jump is held at 0.
        const double step =
            lerp(0, maxAutoScrollPerFrame, 1 - qBound(0.0, y, autoScrollPerimeter.leading) / autoScrollPerimeter.leading);
        m_scroll->jumpTo(qMax(0.0, offset - step));
    } else if (m_scrollDown && offset < m_scroll->maxScrollExtent()) {
        // Mirrors the upward case with the distance to the bottom edge: height 600 and y 590 give
        // 0.9 and a step of 18. The jump stops at the maximum extent.
        const double step = lerp(0, maxAutoScrollPerFrame,
                                 1 - qBound(0.0, height - y, autoScrollPerimeter.trailing) / autoScrollPerimeter.trailing);
        m_scroll->jumpTo(qMin(m_scroll->maxScrollExtent(), offset + step));
    }
    updateDragSelection();
}

void DocumentMouseInteractor::ensureExtentVisible()
{
    DefaultDocumentLayout* layout = m_layout();
    const std::optional<DocumentSelection> selection = m_editContext().composer().selection();
    if (!layout || !selection || !m_scroll)
        return;
    std::optional<QRectF> rect;
    // A position the layout cannot resolve counts as having no rectangle, so nothing scrolls.
    try {
        rect = layout->getRectForPosition(selection->extent);
    } catch (const DocumentException&) {
        rect.reset();
    }
    if (!rect)
        return;
    const double bottom = layout->mapRectToScene(*rect).bottom();
    const double s = m_scroll->offset();
    const double height = m_scroll->viewportHeight();
    // The extent's bottom edge relative to the scroll offset, plus 90. Values from 40 up to height
    // - 60 need no scrolling.
    const double a = bottom + 90 - s;
    if (a < 40) {
        // With s 1000 and bottom 900, a is -10 and the target is 1000 - 70 = 930. There a becomes
        // 60, so the next check does not scroll up again.
        m_scroll->animateTo(s - (std::abs(a) + 60), 100);
        return;
    }
    const double d = height - a;
    if (d >= 60)
        return;
    // With height 800 and a 790, d is 10 and the page moves by 110, leaving d at 120. With d -200
    // it moves by 300, leaving 100. Reaching the target thus ends the need to scroll down.
    m_scroll->animateTo(s + 100 + std::abs(d), 100);
}

// --- Cursor --------------------------------------------------------------------------------

void DocumentMouseInteractor::hoverMoveEvent(QGraphicsSceneHoverEvent* event) { updateCursor(event->pos()); }

void DocumentMouseInteractor::updateCursor(const QPointF& position)
{
    DefaultDocumentLayout* layout = m_layout();
    if (!layout)
        return;
    const std::optional<Qt::CursorShape> shape = layout->getDesiredCursorAtOffset(toDocument(position));
    // No wish from the layout means the arrow, which also undoes a shape set earlier. The
    // comparison below spares a setCursor() call on each move.
    const Qt::CursorShape wanted = shape.value_or(Qt::ArrowCursor);
    if (m_box->cursor().shape() != wanted)
        m_box->setCursor(wanted);
}

#include "moc_document_mouse_interactor.cpp"
#include "moc_document_gesture_system.cpp"
