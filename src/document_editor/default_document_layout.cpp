/*
 * Stacks the document's nodes as bands from top to bottom, builds their views when needed and
 * answers geometry questions about them. Setters and listeners record what changed and schedule
 * one queued flush, which syncs the slots with the node list, renumbers list items, updates
 * changed blocks and puts the views near the viewport into the scene. Bands before m_frontier have
 * exact heights; later ones hold estimates, which queries and a background timer replace by
 * measuring downwards from the frontier. Position and rectangle queries flush first, so they see
 * pending changes.
 */
#include "document_editor/default_document_layout.h"
#include "document_editor/turn_budget.h"

#include "document/document_exception.h"
#include "document/list_item_node.h"
#include "document_editor/block_view.h"
#include "document_editor/caret_selectable_text.h"
#include "document_editor/default_component_builders.h"
#include "document_editor/document_editor_log.h"
#include "document_editor/hidden_node_view.h"
#include "document_editor/ordered_list_numbering.h"
#include "document_editor/row_grouping.h"
#include "document_editor/text_component.h"

#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <unordered_map>

// One node's place in the layout, with its key, view and pending work. Slots are held by
// unique_ptr, so the raw pointers in m_dirty, m_live, m_byId and the node listeners survive a
// reordering of m_slots; a slot must leave all of them before it is destroyed.
struct DefaultDocumentLayout::Slot {
    DocumentNodePtr node;
    ComponentKeyPtr key;
    std::unique_ptr<BlockView> view;
    // The kind of view held; applyContext compares it with isShow() to see whether the view must
    // be replaced.
    bool viewIsHidden = false;
    int index = 0;
    int band = 0;
    // Left edge and width of the cell in layout coordinates; when regroup changes either, laidOut
    // is withdrawn.
    double x = 0;
    double width = 0;
    // The slot's height: exact while laidOut, else the last exact height (0 when never laid out).
    double height = 0;
    // The width the view was last laid out at; -1 before.
    double laidOutWidth = -1;
    bool laidOut = false;
    // The node may differ from what the view shows, so the height is in doubt and
    // recomputeFrontier stops here.
    bool nodeDirty = false;
    // The selection share or caret flag changed; a view outside the scene may carry this until it
    // goes live.
    bool contextDirty = false;
    // Set when the slot enters m_dirty, so that it is listed once however many changes arrive.
    bool queued = false;
    bool live = false;
    // A builder meant for the node failed (it lacked an extension): the view is a stand-in.
    bool builderFailed = false;
    // The part of the document selection inside this node; none outside the selection or during a
    // drag.
    std::optional<DocumentNodeSelection> share;
};

namespace {

// 4 ms, adjusted by TurnBudget::sliceNs before use. The time is checked between bands, so one slow
// band can overrun it.
constexpr qint64 backgroundSliceNs = 4'000'000;
// The first slice after a flush waits a frame: what is in sight is painted before the rest is
// laid out (a note opened at start-up shows in the window's first frame without it).
constexpr int firstBackgroundSliceDelayMs = 16;

// isExtent is compared explicitly, so a share that covers the same range but gains or loses the
// extent counts as changed and reaches the view.
bool sameShare(const std::optional<DocumentNodeSelection>& a, const std::optional<DocumentNodeSelection>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    // Both are set or both are empty here, so testing a is enough before dereferencing either.
    return !a || (*a == *b && a->isExtent == b->isExtent);
}

} // namespace

// Creates the slots at once, without views, and leaves measuring to the queued flush. The document
// listener just raises m_structureDirty; whether nodes moved or merely changed content is found
// out in syncStructure by comparing.
DefaultDocumentLayout::DefaultDocumentLayout(std::shared_ptr<MutableDocument> document, QGraphicsItem* parent)
    : QGraphicsObject(parent), m_document(std::move(document)), m_builders(defaultComponentBuilders())
{
    Q_ASSERT(m_document);
    setFlag(ItemHasNoContents);
    setAcceptedMouseButtons(Qt::NoButton);
    m_backgroundTimer.setSingleShot(true);
    m_backgroundTimer.setInterval(0);
    m_backgroundTimer.callOnTimeout([this] { continueInBackground(); });
    m_document->addListener(m_documentKey, [this] {
        m_structureDirty = true;
        scheduleFlush();
    });
    syncStructure();
    scheduleFlush();
}

// The listeners go first, as they capture this and raw slot pointers. A parent item deletes its
// children while the slots own the views, so the views are detached and destroyed before the base
// destructor runs.
DefaultDocumentLayout::~DefaultDocumentLayout()
{
    m_backgroundTimer.stop();
    m_document->removeListener(m_documentKey);
    for (const auto& slot : m_slots) {
        unsubscribe(*slot);
        if (slot->live && slot->view)
            slot->view->setParentItem(nullptr);
    }
    m_live.clear();
    m_slots.clear();
}

// Takes the layout down in portions, so that a long document need not be destroyed in one turn:
// frees up to count slots from the back and returns true while some are left. With 250 slots and a
// count of 100 the calls answer true, true, false. There is no way back after the first call,
// since m_releasing stops flush and continueInBackground.
bool DefaultDocumentLayout::releaseBlocks(int count)
{
    if (!m_releasing) {
        m_releasing = true;
        m_backgroundTimer.stop();
        m_flushScheduled = false;
        m_document->removeListener(m_documentKey);
        // Only the slots themselves are left, taken from the back below.
        m_dirty.clear();
        // These containers hold raw slot pointers, which would dangle once the slots are popped.
        m_live.clear();
        m_byId.clear();
        m_bands.clear();
        m_frontier = 0;
        m_selectionFirst = m_selectionLast = -1;
    }
    for (; count > 0 && !m_slots.empty(); --count) {
        Slot& slot = *m_slots.back();
        unsubscribe(slot);
        if (slot.view && slot.view->parentItem())
            slot.view->setParentItem(nullptr);
        m_slots.pop_back();
    }
    return !m_slots.empty();
}

// ---------------------------------------------------------------------------------------------
// Configuration

void DefaultDocumentLayout::setSelection(const std::optional<DocumentSelection>& selection)
{
    if (selection == m_selection)
        return;
    m_selection = selection;
    // Queues just the blocks whose share differs, looking at the old and the new range.
    refreshSelectionShares();
    scheduleFlush();
}

// The caret flag is part of the context, so the blocks of the selected range are marked directly;
// their shares stay equal and refreshSelectionShares would not notice the change.
void DefaultDocumentLayout::setShowCaret(bool showCaret)
{
    if (showCaret == m_showCaret)
        return;
    m_showCaret = showCaret;
    if (m_selectionFirst >= 0) {
        for (int i = m_selectionFirst; i <= m_selectionLast && i < int(m_slots.size()); ++i) {
            Slot& slot = *m_slots[i];
            slot.contextDirty = true;
            if (!slot.queued) {
                slot.queued = true;
                m_dirty.push_back(&slot);
            }
        }
    }
    scheduleFlush();
}

// computeNodeSelection yields no share during a drag, so starting one clears the shares and ending
// it brings them back.
void DefaultDocumentLayout::setDragging(bool dragging)
{
    if (dragging == m_dragging)
        return;
    m_dragging = dragging;
    refreshSelectionShares();
    scheduleFlush();
}

// Drops the views, because a node may now be claimed by another builder. The heights stay in the
// slots and serve as estimates until the blocks are measured again.
void DefaultDocumentLayout::setComponentBuilders(QList<ComponentBuilder> builders)
{
    m_builders = std::move(builders);
    for (const auto& slot : m_slots) {
        // Done while the view still exists, as setLive needs it to take it out of its scene.
        if (slot->live)
            setLive(*slot, false);
        slot->view.reset();
        slot->laidOut = false;
        slot->laidOutWidth = -1;
    }
    recomputeFrontier();
    scheduleFlush();
}

// Existing views get the new extensions through updateContext in the next flush. If a block failed
// to build with the old ones, all views are dropped and built again instead.
void DefaultDocumentLayout::setExtensions(ComponentExtensions extensions)
{
    m_extensions = std::move(extensions);
    bool retry = false;
    for (const auto& slot : m_slots) {
        if (slot->builderFailed || (!slot->view && slot->laidOut)) {
            // Its builder could not work with the old extensions: built anew with these.
            retry = true;
            continue;
        }
        if (!slot->view)
            continue;
        // Marked as a content change because styles can alter heights; with contextDirty alone
        // processDirty would pass over views outside the scene.
        slot->nodeDirty = true;
        if (!slot->queued) {
            slot->queued = true;
            m_dirty.push_back(slot.get());
        }
    }
    if (retry) {
        // Every block is built and measured again with the new styles, from the top.
        for (const auto& slot : m_slots) {
            if (slot->live)
                setLive(*slot, false);
            slot->view.reset();
            slot->builderFailed = false;
            // Reset together with the m_dirty.clear() below: a slot marked as queued but missing
            // from the list could not be queued again.
            slot->queued = false;
            slot->nodeDirty = false;
            slot->laidOut = false;
            slot->laidOutWidth = -1;
        }
        m_dirty.clear();
        recomputeFrontier();
    }
    scheduleFlush();
}

// Goes through nodeDirty, so views outside the scene are updated too. Slots without a view need no
// mark, as buildView reads the current palette.
void DefaultDocumentLayout::setPalette(const EditorPalette& palette)
{
    if (palette == m_palette)
        return;
    m_palette = palette;
    for (const auto& slot : m_slots) {
        if (!slot->view)
            continue;
        slot->nodeDirty = true;
        if (!slot->queued) {
            slot->queued = true;
            m_dirty.push_back(slot.get());
        }
    }
    scheduleFlush();
}

void DefaultDocumentLayout::setPadding(const QMarginsF& padding)
{
    if (padding == m_padding)
        return;
    m_padding = padding;
    regroup();
    scheduleFlush();
}

// Text wraps differently at another width, so regroup withdraws laidOut from the slots whose cell
// changed; their old heights remain as estimates.
void DefaultDocumentLayout::setWidth(double width)
{
    if (width == m_width)
        return;
    m_width = width;
    regroup();
    scheduleFlush();
}

// Scrolling changes which bands are live. The flush compares m_liveBands with the range for the
// new rectangle and ends early when they are equal and nothing else is pending.
void DefaultDocumentLayout::setViewportRect(const QRectF& rect)
{
    if (rect == m_viewport)
        return;
    m_viewport = rect;
    scheduleFlush();
}

// ---------------------------------------------------------------------------------------------
// Flushing pending changes

void DefaultDocumentLayout::scheduleFlush()
{
    // A change raised inside flush queues no second one; the rounds there look at m_structureDirty
    // and m_dirty again.
    if (m_flushScheduled || m_flushing)
        return;
    m_flushScheduled = true;
    // Runs from the event loop, so many changes in one turn share a flush. With this as the
    // context object, Qt drops the call if the layout is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A direct flush() in the meantime clears the flag, and the queued call then has
            // nothing to do.
            if (m_flushScheduled)
                flush();
        },
        Qt::QueuedConnection);
}

// Brings slots, numbering, heights and live views up to date at once. Queries call it each time,
// hence the early exits; a call made from inside a running flush returns without doing anything.
void DefaultDocumentLayout::flush()
{
    if (m_flushing)
        return;
    if (m_releasing) {
        m_flushScheduled = false;
        return;
    }
    // The range is compared last because liveBandsFor can itself lay out bands, through bandAtY.
    if (!m_structureDirty && m_dirty.empty() && m_numberFrom < 0 && m_liveBands == liveBandsFor(m_viewport)) {
        m_flushScheduled = false;
        return;
    }
    m_flushing = true;
    m_flushScheduled = false;
    try {
        // One step can make work for an earlier one, as when a node changed by the numbering
        // notifies its slot. Four rounds at most, so that changes which keep causing each other
        // cannot hold up the turn.
        for (int round = 0; round < 4; ++round) {
            if (m_structureDirty && !m_structureHeld)
                syncStructure();
            // A changed list item can affect the numbers after it, so numbering starts at the
            // lowest changed index: with items 7 and 4 dirty, m_numberFrom goes from -1 to 7 to 4.
            // A negative value means nothing is to be numbered.
            for (Slot* slot : m_dirty)
                if (slot->nodeDirty && dynamic_cast<const ListItemNode*>(slot->node.get()))
                    m_numberFrom = m_numberFrom < 0 ? slot->index : qMin(m_numberFrom, slot->index);
            if (m_numberFrom >= 0) {
                const int from = m_numberFrom;
                // Reset before the call, so that a request raised during the numbering is kept for
                // the next round.
                m_numberFrom = -1;
                numberOrderedListItems(m_document->nodes(), from);
            }
            processDirty();
            // A held structure change does not count as open work, since no round would take it
            // up.
            if ((!m_structureDirty || m_structureHeld) && m_dirty.empty() && m_numberFrom < 0)
                break;
        }
        updateLive();
    } catch (const DocumentException& e) {
        qCWarning(lcEditorLayout) << "layout update failed:" << e.message();
    }
    // Reached after a DocumentException as well, so one failed update does not block later
    // flushes.
    m_flushing = false;
    // Comes after m_flushing is cleared, so a receiver of sizeChanged can run queries that flush
    // again.
    notifySize();
    if (m_frontier < int(m_bands.size()) && !m_backgroundTimer.isActive())
        m_backgroundTimer.start(firstBackgroundSliceDelayMs);
}

// While held, flush goes on working with the old slots and skips syncStructure; letting go
// schedules the postponed sync.
void DefaultDocumentLayout::holdStructure(bool held)
{
    if (held == m_structureHeld)
        return;
    m_structureHeld = held;
    if (!held && m_structureDirty)
        scheduleFlush();
}

// The first flush makes the slots match the document, the second lays them out again. Views are
// kept where updateContext accepts the new context.
void DefaultDocumentLayout::rebuild()
{
    flush();
    for (const auto& slot : m_slots) {
        slot->nodeDirty = true;
        slot->laidOut = false;
        if (!slot->queued) {
            slot->queued = true;
            m_dirty.push_back(slot.get());
        }
    }
    // With laidOut withdrawn everywhere, this takes the frontier back to the top.
    regroup();
    flush();
}

// Follows the same path as a notification from the node itself; an unknown id is ignored.
void DefaultDocumentLayout::relayoutNode(const QString& nodeId)
{
    if (Slot* slot = slotById(nodeId))
        onNodeChanged(slot);
}

// Reports what exists without flushing, building or measuring; null for an unknown id or a block
// not built yet.
BlockView* DefaultDocumentLayout::builtViewForNode(const QString& nodeId) const
{
    const Slot* slot = slotById(nodeId);
    return slot ? slot->view.get() : nullptr;
}

// The listener captures the raw slot, so unsubscribe has to run before the slot is destroyed.
void DefaultDocumentLayout::subscribe(Slot& slot)
{
    Slot* raw = &slot;
    slot.node->addListener(m_nodeKey, [this, raw] { onNodeChanged(raw); });
}

void DefaultDocumentLayout::unsubscribe(Slot& slot)
{
    if (slot.node)
        slot.node->removeListener(m_nodeKey);
}

// Just records the change, so several notifications before the next flush cost one update of the
// view.
void DefaultDocumentLayout::onNodeChanged(Slot* slot)
{
    slot->nodeDirty = true;
    if (!slot->queued) {
        slot->queued = true;
        m_dirty.push_back(slot);
    }
    scheduleFlush();
}

// Matches the slots to the node list while keeping as many as possible. Nodes are compared by
// pointer; equal runs at both ends keep their slots and the middle is matched by lookup. From A B
// C D to A X C D the prefix is 1 and the suffix 2, so B's slot goes and one is made for X.
void DefaultDocumentLayout::syncStructure()
{
    // Cleared first, because refreshSelectionShares returns at once while it is set.
    m_structureDirty = false;
    const NodeList& nodes = m_document->nodes();
    const int newCount = int(nodes.size());
    const int oldCount = int(m_slots.size());
    int prefix = 0;
    while (prefix < newCount && prefix < oldCount && m_slots[prefix]->node == nodes.at(prefix))
        ++prefix;
    if (prefix == newCount && prefix == oldCount) {
        // Only node content changed; a selection set meanwhile still needs its shares.
        refreshSelectionShares();
        return;
    }
    // Limited to what the prefix left over, so that no slot is counted at both ends.
    int suffix = 0;
    while (suffix < newCount - prefix && suffix < oldCount - prefix
           && m_slots[oldCount - 1 - suffix]->node == nodes.at(newCount - 1 - suffix))
        ++suffix;

    // The slots of the old middle, by node (moved blocks keep their view) and by id (a node
    // replaced under the same id keeps its key).
    std::unordered_map<const DocumentNode*, std::unique_ptr<Slot>> byNode;
    QHash<QString, ComponentKeyPtr> keysById;
    for (int i = prefix; i < oldCount - suffix; ++i) {
        std::unique_ptr<Slot>& slot = m_slots[i];
        keysById.insert(slot->node->id(), slot->key);
        // The id is entered again below if its node is still there; otherwise the entry would
        // point to a destroyed slot.
        m_byId.remove(slot->node->id());
        // Read before the move empties the slot pointer.
        const DocumentNode* key = slot->node.get();
        byNode.emplace(key, std::move(slot));
    }
    std::vector<std::unique_ptr<Slot>> middle;
    middle.reserve(newCount - prefix - suffix);
    for (int i = prefix; i < newCount - suffix; ++i) {
        const DocumentNodePtr& node = nodes.at(i);
        auto found = byNode.find(node.get());
        if (found != byNode.end()) {
            middle.push_back(std::move(found->second));
            // Erased, so that what is left in byNode afterwards are the slots of departed nodes.
            byNode.erase(found);
            continue;
        }
        auto slot = std::make_unique<Slot>();
        slot->node = node;
        slot->key = keysById.value(node->id());
        if (!slot->key)
            slot->key = std::make_shared<ComponentKey>(node->id());
        slot->nodeDirty = false;
        subscribe(*slot);
        middle.push_back(std::move(slot));
    }
    // Slots whose node left the document.
    for (auto it = byNode.begin(); it != byNode.end(); ++it) {
        Slot* slot = it->second.get();
        unsubscribe(*slot);
        if (slot->live)
            setLive(*slot, false);
        // A queued slot that is destroyed would leave processDirty a dangling pointer.
        m_dirty.erase(std::remove(m_dirty.begin(), m_dirty.end(), slot), m_dirty.end());
    }
    byNode.clear(); // destroys the views, which release their keys

    std::vector<std::unique_ptr<Slot>> ordered;
    ordered.reserve(newCount);
    for (int i = 0; i < prefix; ++i)
        ordered.push_back(std::move(m_slots[i]));
    for (auto& slot : middle)
        ordered.push_back(std::move(slot));
    for (int i = oldCount - suffix; i < oldCount; ++i)
        ordered.push_back(std::move(m_slots[i]));
    // Just the unique_ptrs move; the slots keep their addresses, on which the listeners and lists
    // rely.
    m_slots = std::move(ordered);
    // Slots of the prefix keep their index; those of the suffix have shifted if the node count
    // changed.
    for (int i = prefix; i < newCount; ++i) {
        Slot& slot = *m_slots[i];
        slot.index = i;
        m_byId.insert(slot.node->id(), &slot);
    }
    m_numberFrom = m_numberFrom < 0 ? prefix : qMin(m_numberFrom, prefix);
    regroup();
    // Selection shares follow the new order.
    for (const auto& slot : m_slots) {
        // Looks at all slots instead of the recorded range, whose indexes belong to the old order.
        if (slot->share) {
            slot->share.reset();
            slot->contextDirty = true;
            if (!slot->queued) {
                slot->queued = true;
                m_dirty.push_back(slot.get());
            }
        }
    }
    m_selectionFirst = m_selectionLast = -1;
    refreshSelectionShares();
}

// Cuts the slots into bands again and gives each its x and width; the cells of a row divide the
// column width by their wid() weights. A slot whose cell is unchanged keeps its exact layout, so
// inserting a block does not force the others to be measured again.
void DefaultDocumentLayout::regroup()
{
    QList<int> inds;
    inds.reserve(int(m_slots.size()));
    for (const auto& slot : m_slots)
        inds.append(slot->node->ind());
    const QList<RowGroup> groups = groupIntoRows(inds);
    m_bands.clear();
    m_bands.reserve(groups.size());
    const double left = columnLeft();
    const double width = columnWidth();
    for (const RowGroup& group : groups) {
        Band band;
        band.first = group.first;
        band.count = group.count;
        band.isRow = group.isRow;
        const int bandIndex = int(m_bands.size());
        QList<double> widths;
        if (group.isRow) {
            QList<int> weights;
            for (int i = 0; i < group.count; ++i)
                weights.append(m_slots[group.first + i]->node->wid());
            widths = rowCellWidths(weights, width);
        }
        double x = left;
        for (int i = 0; i < group.count; ++i) {
            Slot& slot = *m_slots[group.first + i];
            const double cellWidth = group.isRow ? widths.at(i) : width;
            slot.band = bandIndex;
            if (slot.x != x || slot.width != cellWidth) {
                slot.x = x;
                slot.width = cellWidth;
                slot.laidOut = false;
            }
            x += cellWidth;
            // The tallest cell sets the band's height. Unmeasured cells add an estimate, so the
            // tops are usable before everything is laid out.
            band.height = qMax(band.height, slot.laidOut ? slot.height : estimateHeight(slot));
        }
        m_bands.push_back(band);
    }
    recomputeTops(0);
    recomputeFrontier();
}

// Stacks the bands without gaps from fromBand on, relying on the band before it, and moves the
// live views affected. With a first top of 10 and heights of 30 and 50 the tops are 10, 40 and 90.
void DefaultDocumentLayout::recomputeTops(int fromBand)
{
    const int count = int(m_bands.size());
    if (fromBand >= count)
        return;
    double top = fromBand == 0 ? m_padding.top() + topSpacer : m_bands[fromBand - 1].top + m_bands[fromBand - 1].height;
    for (int i = fromBand; i < count; ++i) {
        m_bands[i].top = top;
        top += m_bands[i].height;
    }
    for (Slot* slot : m_live)
        if (slot->band >= fromBand)
            positionView(*slot);
}

// Counts the leading bands whose slots are all measured and have no node change waiting. If band 3
// is inexact the frontier is 3 even when 4 and 5 are exact, since their tops still rest on an
// estimate.
void DefaultDocumentLayout::recomputeFrontier()
{
    int frontier = 0;
    const int count = int(m_bands.size());
    while (frontier < count) {
        const Band& band = m_bands[frontier];
        bool exact = true;
        for (int i = 0; i < band.count && exact; ++i) {
            const Slot& slot = *m_slots[band.first + i];
            exact = slot.laidOut && !slot.nodeDirty;
        }
        if (!exact)
            break;
        ++frontier;
    }
    m_frontier = frontier;
}

// Guesses a height without building a view, from the best source to the poorest: the last exact
// height, the height stored in the node, the length of the text, and a fixed 40.
double DefaultDocumentLayout::estimateHeight(const Slot& slot) const
{
    if (!slot.node->isShow())
        return qMax(0.0, slot.node->height());
    if (slot.height > 0)
        return slot.height;
    if (slot.node->height() > 0)
        return slot.node->height();
    // The lower limit keeps the line count below finite and moderate in very narrow cells.
    const double contentW = qMax(40.0, slot.width - contentLeft - slotBorder);
    if (const auto* text = dynamic_cast<const TextNode*>(slot.node.get())) {
        const QString& plain = text->plainText();
        const int breaks = int(plain.count(QLatin1Char('\n')));
        // 200 characters in a width of 680 give 1700 / 680 = 2.5, so 3 lines; two line breaks make
        // it 5, which is 144 plus slotBorder. Empty text counts as one line.
        const int lines = qMax(1, int(std::ceil(plain.size() * 8.5 / contentW))) + breaks;
        return lines * 28.8 + slotBorder;
    }
    return 40;
}

double DefaultDocumentLayout::contentWidth(const Slot& slot) const
{
    return qMax(0.0, slot.width - contentLeft - slotBorder);
}

// Top left corner of the view in layout coordinates. A hidden view starts at the cell's edge, a
// shown one is moved right by contentLeft.
QPointF DefaultDocumentLayout::viewOrigin(const Slot& slot) const
{
    const double top = slot.band < int(m_bands.size()) ? m_bands[slot.band].top : 0;
    return QPointF(slot.viewIsHidden ? slot.x : slot.x + contentLeft, top);
}

double DefaultDocumentLayout::bandBottom(int band) const { return m_bands[band].top + m_bands[band].height; }

// ---------------------------------------------------------------------------------------------
// Views

ComponentContext DefaultDocumentLayout::contextFor(const Slot& slot) const
{
    // The key goes along so that the built view can bind its component and item, which the
    // geometry queries read.
    return ComponentContext{m_palette, *m_document, slot.node, slot.key, m_showCaret, slot.share, m_extensions};
}

// Replaces the view with the first one a builder returns; a builder that throws is logged and the
// next one asked. The slot is left without a view when none answers, so callers must check for
// null.
void DefaultDocumentLayout::buildView(Slot& slot)
{
    const bool wasLive = slot.live;
    if (wasLive)
        setLive(slot, false);
    // Destroyed before a builder runs, so that the old view releases the key before its successor
    // binds to it.
    slot.view.reset();
    slot.laidOutWidth = -1;
    // Cleared ahead of setLive below, which would otherwise send the fresh view through
    // applyContext again.
    slot.nodeDirty = false;
    slot.contextDirty = false;
    if (!slot.node->isShow()) {
        slot.view = std::make_unique<HiddenNodeView>(slot.key, slot.node->height(), m_palette.outline);
        slot.viewIsHidden = true;
    } else {
        slot.viewIsHidden = false;
        const ComponentContext context = contextFor(slot);
        slot.builderFailed = false;
        for (const ComponentBuilder& builder : std::as_const(m_builders)) {
            try {
                if (std::unique_ptr<BlockView> view = builder(context)) {
                    slot.view = std::move(view);
                    break;
                }
            } catch (const DocumentException& e) {
                // Stays set even if a later builder succeeds; setExtensions uses it to find blocks
                // worth building anew.
                slot.builderFailed = true;
                qCWarning(lcEditorLayout) << "component builder failed:" << e.message();
            }
        }
    }
    if (wasLive && slot.view)
        setLive(slot, true);
}

// Offers the view the current context and builds a new one when there is none, when the node
// switched between shown and hidden, or when updateContext declines or throws.
void DefaultDocumentLayout::applyContext(Slot& slot)
{
    if (!slot.view || slot.viewIsHidden != !slot.node->isShow()) {
        buildView(slot);
        return;
    }
    if (slot.viewIsHidden) {
        static_cast<HiddenNodeView*>(slot.view.get())->setNodeHeight(slot.node->height());
    } else {
        bool kept = false;
        try {
            kept = slot.view->updateContext(contextFor(slot));
        } catch (const DocumentException& e) {
            // kept is still false here, so a view that failed in the middle of an update is
            // replaced.
            qCWarning(lcEditorLayout) << "component update failed:" << e.message();
        }
        if (!kept) {
            buildView(slot);
            return;
        }
    }
    slot.nodeDirty = false;
    slot.contextDirty = false;
}

void DefaultDocumentLayout::ensureView(Slot& slot)
{
    if (!slot.view)
        buildView(slot);
    else if (slot.nodeDirty || slot.contextDirty)
        applyContext(slot);
}

// Builds or updates the view as needed and records its exact height. The band's height and the
// tops are left to the caller.
void DefaultDocumentLayout::layoutSlot(Slot& slot)
{
    ensureView(slot);
    if (!slot.view) {
        // A block without a view takes no space but counts as laid out, so the frontier can pass
        // it; setExtensions recognises this state and retries.
        slot.height = 0;
        slot.laidOut = true;
        return;
    }
    const double width = slot.viewIsHidden ? slot.width : contentWidth(slot);
    slot.view->layoutToWidth(width);
    slot.laidOutWidth = width;
    const double viewHeight = slot.view->size().height();
    // A shown view gets slotBorder on top and at least minSlotHeight; a hidden one counts with its
    // own height, which may be 0.
    slot.height = slot.viewIsHidden ? viewHeight : qMax(minSlotHeight, viewHeight + slotBorder);
    slot.laidOut = true;
}

// Makes the band's height exact, measuring just the cells that need it, and tells whether it
// changed. Tops below are not moved here, so callers run recomputeTops after a batch.
bool DefaultDocumentLayout::layoutBand(int bandIndex)
{
    Band& band = m_bands[bandIndex];
    double height = 0;
    for (int i = 0; i < band.count; ++i) {
        Slot& slot = *m_slots[band.first + i];
        if (!slot.laidOut || slot.nodeDirty || slot.contextDirty || !slot.view)
            layoutSlot(slot);
        height = qMax(height, slot.height);
    }
    const bool changed = height != band.height;
    band.height = height;
    return changed;
}

// Measures from the frontier to the given band without skipping any, because a top is exact only
// when the heights above it are. With a frontier of 4, asking for band 9 lays out 4 to 9 and moves
// the frontier to 10.
void DefaultDocumentLayout::ensureLayoutThrough(int band)
{
    const int count = int(m_bands.size());
    // Without bands this gives -1, which is below the frontier and ends the call.
    band = qMin(band, count - 1);
    if (band < m_frontier)
        return;
    const int start = m_frontier;
    for (int i = start; i <= band; ++i)
        layoutBand(i);
    m_frontier = band + 1;
    recomputeTops(start);
}

// Works through m_dirty until it is empty. The list is swapped out first, because updating a view
// can queue further slots. Changed blocks before the frontier are measured again at once, which
// keeps that part exact.
void DefaultDocumentLayout::processDirty()
{
    while (!m_dirty.empty()) {
        std::vector<Slot*> dirty;
        dirty.swap(m_dirty);
        // The topmost band with a new height, so that one recomputeTops serves the whole batch.
        int firstChangedBand = INT_MAX;
        for (Slot* slot : dirty) {
            slot->queued = false;
            if (!slot->view)
                continue; // built with the current state when first needed
            const bool contentChanged = slot->nodeDirty;
            if (!contentChanged && !slot->live) {
                continue; // a selection change: taken when the view goes live
            }
            applyContext(*slot);
            if (slot->band < m_frontier) {
                const double old = slot->height;
                layoutSlot(*slot);
                if (slot->height != old || m_bands[slot->band].height < slot->height) {
                    // Taken over all cells, since a shrinking cell may no longer be the tallest:
                    // if one of 80 drops to 40 beside one of 60, the band becomes 60.
                    double height = 0;
                    const Band& band = m_bands[slot->band];
                    for (int i = 0; i < band.count; ++i)
                        height = qMax(height, m_slots[band.first + i]->height);
                    if (height != band.height) {
                        m_bands[slot->band].height = height;
                        firstChangedBand = qMin(firstChangedBand, slot->band);
                    }
                }
                if (slot->live)
                    positionView(*slot);
            } else if (contentChanged) {
                // Behind the frontier measuring can wait; the old height remains as the estimate.
                slot->laidOut = false;
            }
        }
        if (firstChangedBand != INT_MAX)
            recomputeTops(firstChangedBand);
    }
}

// ---------------------------------------------------------------------------------------------
// Live views

void DefaultDocumentLayout::positionView(Slot& slot)
{
    if (slot.view)
        slot.view->setPos(viewOrigin(slot));
}

// Moves a view into or out of the scene without destroying it, and keeps m_live in step.
void DefaultDocumentLayout::setLive(Slot& slot, bool live)
{
    if (live == slot.live)
        return;
    if (live) {
        // The view is measured before it is shown, so it does not appear with an outdated size.
        if (!slot.laidOut || slot.nodeDirty || slot.contextDirty || !slot.view)
            layoutSlot(slot);
        if (!slot.view)
            return;
        slot.live = true;
        slot.view->setParentItem(this);
        positionView(slot);
        m_live.push_back(&slot);
    } else {
        slot.live = false;
        m_live.erase(std::remove(m_live.begin(), m_live.end(), &slot), m_live.end());
        if (!slot.view)
            return;
        // removeItem also passes ownership to the caller, which here is the slot's unique_ptr.
        if (QGraphicsScene* s = slot.view->scene())
            s->removeItem(slot.view.get());
        else
            slot.view->setParentItem(nullptr);
    }
}

namespace {
// How far above and below the viewport views stay in the scene.
double liveMargin(const QRectF& viewport) { return qMax(200.0, viewport.height() / 2); }
} // namespace

// First and last band to keep in the scene, both included; {0, -1} without bands, and all bands
// for a null viewport. A viewport from 1000 to 1600 has a margin of 300 and covers 700 to 1900.
QPair<int, int> DefaultDocumentLayout::liveBandsFor(const QRectF& viewport) const
{
    const int count = int(m_bands.size());
    if (count == 0)
        return {0, -1};
    if (viewport.isNull())
        return {0, count - 1};
    const double margin = liveMargin(viewport);
    // bandAtY answers -1 above the first band and the band count below the last; with 8 bands the
    // bounds turn these into 0 and 7.
    return {qBound(0, bandAtY(viewport.top() - margin), count - 1),
            qBound(0, bandAtY(viewport.bottom() + margin), count - 1)};
}

// Measures down to the last band near the viewport, then exchanges views until the live ones match
// that range.
void DefaultDocumentLayout::updateLive()
{
    const int count = int(m_bands.size());
    // The texts laid out for the part in view are drawn next: they keep the glyphs shaped for
    // their layout (those above it and, without a viewport, all texts are laid out to be measured).
    std::optional<CaretSelectableText::KeepLaidGlyphs> keepGlyphs;
    if (count > 0 && !m_viewport.isNull()) {
        // Called for its effect: the bands above the range are measured before keepGlyphs exists,
        // so their texts do not keep glyphs.
        bandAtY(m_viewport.top() - liveMargin(m_viewport));
        keepGlyphs.emplace();
    }
    const QPair<int, int> range = liveBandsFor(m_viewport);
    if (count > 0)
        ensureLayoutThrough(range.second);
    // The tops may have moved while laying out: take the range again.
    m_liveBands = liveBandsFor(m_viewport);
    // Without bands the range runs from 0 to -1, so remaining live views are removed and the
    // second loop does not run.
    const int firstSlot = count > 0 ? m_bands[m_liveBands.first].first : 0;
    const int lastSlot =
        count > 0 ? m_bands[m_liveBands.second].first + m_bands[m_liveBands.second].count - 1 : -1;
    // A copy, because setLive erases from m_live during the loop.
    const std::vector<Slot*> live = m_live;
    for (Slot* slot : live)
        if (slot->index < firstSlot || slot->index > lastSlot)
            setLive(*slot, false);
    for (int i = firstSlot; i <= lastSlot; ++i) {
        Slot& slot = *m_slots[i];
        if (!slot.live)
            setLive(slot, true);
        else if (slot.contextDirty || slot.nodeDirty)
            applyContext(slot);
    }
}

int DefaultDocumentLayout::liveViewCount() const { return int(m_live.size()); }

// Timer callback that measures bands from the frontier for one slice and starts the timer again
// while some are left, so the event loop can handle input in between.
void DefaultDocumentLayout::continueInBackground()
{
    if (m_flushing || m_releasing)
        return;
    // Pending changes come first, as they can move the frontier or replace the bands.
    flush();
    const int count = int(m_bands.size());
    if (m_frontier >= count)
        return;
    QElapsedTimer timer;
    timer.start();
    const int start = m_frontier;
    const qint64 slice = TurnBudget::sliceNs(backgroundSliceNs);
    while (m_frontier < count && timer.nsecsElapsed() < slice) {
        layoutBand(m_frontier);
        ++m_frontier;
    }
    // Once per slice and not per band, since each call walks all the bands below.
    recomputeTops(start);
    notifySize();
    if (m_frontier < count)
        m_backgroundTimer.start(0);
}

// Measures the whole rest of the document in this call, so the cost grows with what is still
// unmeasured.
void DefaultDocumentLayout::ensureLaidOut()
{
    flush();
    ensureLayoutThrough(int(m_bands.size()) - 1);
    notifySize();
}

// Pending changes count as unfinished, because the frontier describes the slots as last synced.
bool DefaultDocumentLayout::isFullyLaidOut() const
{
    return !m_structureDirty && m_dirty.empty() && m_frontier >= int(m_bands.size());
}

// Includes the estimates behind the frontier, so the height can shift while measuring goes on.
QSizeF DefaultDocumentLayout::size() const
{
    double bottom = m_padding.top() + topSpacer;
    if (!m_bands.empty())
        bottom = bandBottom(int(m_bands.size()) - 1);
    return QSizeF(m_width, bottom + tailSpace + m_padding.bottom());
}

void DefaultDocumentLayout::notifySize()
{
    const QSizeF current = size();
    if (current == m_reportedSize)
        return;
    // Stored before the signal, so that a receiver causing another notifySize does not get the
    // same size twice.
    m_reportedSize = current;
    emit sizeChanged();
}

QRectF DefaultDocumentLayout::boundingRect() const { return QRectF(); }

void DefaultDocumentLayout::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) {}

// ---------------------------------------------------------------------------------------------
// Selection shares

void DefaultDocumentLayout::refreshSelectionShares()
{
    if (m_structureDirty)
        return; // syncStructure refreshes them
    // Stays at -1 when a selected node has no slot; the old range is then cleared and no new one
    // is visited.
    int first = -1;
    int last = -1;
    if (m_selection && !m_dragging) {
        const Slot* base = slotById(m_selection->base.nodeId);
        const Slot* extent = slotById(m_selection->extent.nodeId);
        if (base && extent) {
            first = qMin(base->index, extent->index);
            last = qMax(base->index, extent->index);
        }
    }
    // Visits the old range and then the new one. Going from blocks 2-5 to 4-7 clears 2 and 3 and
    // gives shares to 6 and 7; blocks in both ranges are queued just when their share differs.
    auto refresh = [this](int from, int to) {
        for (int i = qMax(0, from); i <= to && i < int(m_slots.size()); ++i) {
            Slot& slot = *m_slots[i];
            std::optional<DocumentNodeSelection> share = computeNodeSelection(slot);
            if (sameShare(share, slot.share))
                continue;
            slot.share = std::move(share);
            slot.contextDirty = true;
            if (!slot.queued) {
                slot.queued = true;
                m_dirty.push_back(&slot);
            }
        }
    };
    if (m_selectionFirst >= 0)
        refresh(m_selectionFirst, m_selectionLast);
    if (first >= 0)
        refresh(first, last);
    m_selectionFirst = first;
    m_selectionLast = last;
}

// Cuts the selection down to one node: blocks between the ends are covered whole, the end blocks
// up to the selected position. With the base in block 5 and the extent in block 3, block 3 runs
// from its end to the extent, 4 is whole, and 5 runs from its beginning to the base. isExtent is
// true just for the block holding the extent.
std::optional<DocumentNodeSelection> DefaultDocumentLayout::computeNodeSelection(const Slot& slot) const
{
    if (!m_selection || m_dragging)
        return std::nullopt;
    const DocumentSelection& selection = *m_selection;
    const DocumentNode& node = *slot.node;
    try {
        if (selection.base.nodeId == selection.extent.nodeId) {
            if (node.id() != selection.base.nodeId)
                return std::nullopt;
            return DocumentNodeSelection{node.id(),
                                         node.computeSelection(selection.base.nodePosition,
                                                               selection.extent.nodePosition),
                                         true};
        }
        const Slot* base = slotById(selection.base.nodeId);
        const Slot* extent = slotById(selection.extent.nodeId);
        if (!base || !extent)
            return std::nullopt;
        const int first = qMin(base->index, extent->index);
        const int last = qMax(base->index, extent->index);
        if (slot.index < first || slot.index > last)
            return std::nullopt;
        const bool holdsBase = node.id() == selection.base.nodeId;
        if (slot.index == first) {
            const NodeSelection selected =
                holdsBase ? node.computeSelection(selection.base.nodePosition, node.endPosition())
                          : node.computeSelection(node.endPosition(), selection.extent.nodePosition);
            return DocumentNodeSelection{node.id(), selected, !holdsBase};
        }
        if (slot.index == last) {
            const NodeSelection selected = node.computeSelection(
                node.beginningPosition(), holdsBase ? selection.base.nodePosition : selection.extent.nodePosition);
            return DocumentNodeSelection{node.id(), selected, !holdsBase};
        }
        return DocumentNodeSelection{node.id(), node.computeSelection(node.beginningPosition(), node.endPosition()),
                                     false};
    } catch (const DocumentException& e) {
        qCDebug(lcEditorLayout) << "no selection share:" << e.message();
        return std::nullopt;
    }
}

std::optional<DocumentNodeSelection> DefaultDocumentLayout::nodeSelectionFor(const QString& nodeId) const
{
    // Queries are const to their callers yet may have to flush or measure, which they do through
    // self().
    self()->flush();
    const Slot* slot = slotById(nodeId);
    return slot ? slot->share : std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Queries

DefaultDocumentLayout::Slot* DefaultDocumentLayout::slotById(const QString& nodeId) const
{
    return m_byId.value(nodeId, nullptr);
}

// The band at height y, -1 above the first one or without bands, and the band count below the
// last.
int DefaultDocumentLayout::bandAtY(double y) const
{
    DefaultDocumentLayout* me = self();
    const int count = int(m_bands.size());
    if (count == 0)
        return -1;
    // An answer behind the frontier rests on estimates, so the bands up to it are measured and the
    // search repeated with the new tops. Each pass moves the frontier forward, so the loop ends.
    for (;;) {
        // Finds the first top greater than y; the band before it holds y. With tops 10, 40 and 90,
        // y = 40 finds index 2 and so band 1.
        const auto it = std::upper_bound(m_bands.begin(), m_bands.end(), y,
                                         [](double value, const Band& band) { return value < band.top; });
        int band = int(it - m_bands.begin()) - 1;
        if (band >= 0 && y >= bandBottom(band))
            band = band == count - 1 ? count : band; // in the gap below the last band, or past it
        if (band >= m_frontier && m_frontier < count) {
            me->ensureLayoutThrough(qMin(band, count - 1));
            continue;
        }
        return band;
    }
}

// The component's box in layout coordinates: that of the item bound to the key, which may lie
// inside the view, or of the view itself when nothing is bound. Everything above is measured
// first, so the place is exact.
std::optional<QRectF> DefaultDocumentLayout::keyItemRect(Slot& slot) const
{
    DefaultDocumentLayout* me = self();
    me->ensureLayoutThrough(slot.band);
    // ensureLayoutThrough passes over bands before the frontier, so a slot that changed there is
    // measured here.
    if (!slot.laidOut || !slot.view || slot.nodeDirty)
        me->layoutSlot(slot);
    if (!slot.view)
        return std::nullopt;
    QGraphicsItem* item = slot.key->item();
    if (!item)
        item = slot.view.get();
    const QPointF inView = item == slot.view.get() ? QPointF() : item->mapToItem(slot.view.get(), QPointF());
    // A text's item may reach below its text (see TextComponent::fitBounds).
    const auto* text = dynamic_cast<const TextComponent*>(item);
    const QRectF rect = text ? QRectF(QPointF(), text->size()) : item->boundingRect();
    return rect.translated(viewOrigin(slot) + inView);
}

std::optional<DefaultDocumentLayout::Hit> DefaultDocumentLayout::componentAt(const QPointF& offset) const
{
    const int band = bandAtY(offset.y());
    if (band < 0 || band >= int(m_bands.size()))
        return std::nullopt;
    const Band& b = m_bands[band];
    for (int i = 0; i < b.count; ++i) {
        Slot& slot = *m_slots[b.first + i];
        const std::optional<QRectF> rect = keyItemRect(slot);
        DocumentComponent* component = slot.key->component();
        if (!rect || !component)
            continue;
        // The left side is tested against 0 and not the box, so the space left of a block belongs
        // to it. In a row the first match wins: with boxes ending at 300 and 600, x = 350 misses
        // the first and hits the second.
        if (offset.x() >= 0 && offset.x() < rect->right() && offset.y() >= rect->top() && offset.y() < rect->bottom())
            return Hit{&slot, component, *rect};
    }
    return std::nullopt;
}

DocumentComponent* DefaultDocumentLayout::getComponentByNodeId(const QString& nodeId) const
{
    DefaultDocumentLayout* me = self();
    me->flush();
    Slot* slot = slotById(nodeId);
    if (!slot)
        return nullptr;
    // Lays out this one block and not those above it, as its component is wanted and not its
    // place.
    if (!slot->laidOut || !slot->view || slot->nodeDirty)
        me->layoutSlot(*slot);
    return slot->key->component();
}

std::optional<DocumentPosition> DefaultDocumentLayout::getDocumentPositionAtOffset(const QPointF& offset) const
{
    self()->flush();
    const std::optional<Hit> hit = componentAt(offset);
    if (!hit)
        return std::nullopt;
    // Components work in their own coordinates, so the corner of the box is subtracted.
    const std::optional<NodePosition> position = hit->component->getPositionAtOffset(offset - hit->rect.topLeft());
    if (!position)
        return std::nullopt;
    return DocumentPosition(hit->slot->node->id(), *position);
}

// A point beside a block that is narrower than the layout (right of a short line) finds that
// block's nearest position.
std::optional<DocumentPosition> DefaultDocumentLayout::getDocumentPositionNearestToOffset(const QPointF& offset) const
{
    // Pulls x into the layout: at a width of 800, 900 becomes 799. The inner qMax keeps the bounds
    // in order for widths below 2.
    const double x = qBound(1.0, offset.x(), qMax(1.0, m_width - 1));
    if (const std::optional<DocumentPosition> hit = getDocumentPositionAtOffset(QPointF(x, offset.y())))
        return hit;
    // Beside a block: the block whose rows span y, with x clamped into it.
    const int band = bandAtY(offset.y());
    if (band < 0 || band >= int(m_bands.size()))
        return std::nullopt;
    const Band& b = m_bands[band];
    for (int i = 0; i < b.count; ++i) {
        Slot& slot = *m_slots[b.first + i];
        const std::optional<QRectF> rect = keyItemRect(slot);
        DocumentComponent* component = slot.key->component();
        if (!rect || !component || rect->width() <= 0 || offset.y() < rect->top() || offset.y() >= rect->bottom())
            continue;
        // The right edge is outside the box, so x stops 0.5 before it.
        const QPointF inside(qBound(rect->left(), x, rect->right() - 0.5), offset.y());
        if (const std::optional<NodePosition> position = component->getPositionAtOffset(inside - rect->topLeft()))
            return DocumentPosition(slot.node->id(), *position);
    }
    return std::nullopt;
}

// The selection spanned by a drag between two points: finds the first and last block the rectangle
// touches and takes from each the position belonging to its end of the drag.
std::optional<DocumentSelection> DefaultDocumentLayout::getDocumentSelectionInRegion(const QPointF& baseOffset,
                                                                                     const QPointF& extentOffset) const
{
    self()->flush();
    const int count = int(m_bands.size());
    if (count == 0)
        return std::nullopt;
    const bool draggingDown = baseOffset.y() < extentOffset.y();
    const QRectF region = QRectF(baseOffset, extentOffset).normalized();
    const int firstBand = qBound(0, bandAtY(region.top()), count - 1);
    const int lastBand = qBound(0, bandAtY(region.bottom()), count - 1);
    // Both positions are kept, because it is not known until the last block is found which of them
    // holds the base.
    struct End {
        QString nodeId;
        NodePosition atBase;
        NodePosition atExtent;
    };
    std::optional<End> top;
    std::optional<End> bottom;
    for (int b = firstBand; b <= lastBand; ++b) {
        const Band& band = m_bands[b];
        for (int i = 0; i < band.count; ++i) {
            Slot& slot = *m_slots[band.first + i];
            const std::optional<QRectF> rect = keyItemRect(slot);
            DocumentComponent* component = slot.key->component();
            if (!rect || !component)
                continue;
            // Boxes that merely share an edge with the region do not count, while a region without
            // width or height inside a box does.
            if (!(region.right() > rect->left() && rect->right() > region.left() && region.bottom() > rect->top()
                  && rect->bottom() > region.top()))
                continue;
            const auto atBase = component->getPositionAtOffset(baseOffset - rect->topLeft());
            const auto atExtent = component->getPositionAtOffset(extentOffset - rect->topLeft());
            if (!atBase || !atExtent)
                continue;
            const End end{slot.node->id(), *atBase, *atExtent};
            // Blocks are visited in document order, so the first hit is the top end and the latest
            // the bottom end.
            if (!top)
                top = end;
            bottom = end;
        }
    }
    if (!top)
        return std::nullopt;
    if (top->nodeId == bottom->nodeId)
        return DocumentSelection({top->nodeId, top->atBase}, {top->nodeId, top->atExtent});
    if (draggingDown)
        return DocumentSelection({top->nodeId, top->atBase}, {bottom->nodeId, bottom->atExtent});
    return DocumentSelection({bottom->nodeId, bottom->atBase}, {top->nodeId, top->atExtent});
}

// Adds up three steps: the rectangle within the component, the item's place in the view, and the
// view's origin. keyItemRect has measured the bands above by then, so the origin is exact.
std::optional<QRectF> DefaultDocumentLayout::getRectForPosition(const DocumentPosition& position) const
{
    self()->flush();
    Slot* slot = slotById(position.nodeId);
    if (!slot)
        return std::nullopt;
    const std::optional<QRectF> box = keyItemRect(*slot);
    if (!box)
        return std::nullopt;
    DocumentComponent* component = slot->key->component();
    // A block that answers no position questions is reported with its whole box.
    if (!component)
        return box;
    const std::optional<QRectF> rect = component->getRectForPosition(position.nodePosition);
    if (!rect)
        return std::nullopt;
    QGraphicsItem* item = slot->key->item();
    const QPointF inView = item == slot->view.get() ? QPointF() : item->mapToItem(slot->view.get(), QPointF());
    return rect->translated(viewOrigin(*slot) + inView);
}

std::optional<Qt::CursorShape> DefaultDocumentLayout::getDesiredCursorAtOffset(const QPointF& offset) const
{
    self()->flush();
    const std::optional<Hit> hit = componentAt(offset);
    if (!hit)
        return std::nullopt;
    return hit->component->getDesiredCursorAtOffset(offset - hit->rect.topLeft());
}

QPointF DefaultDocumentLayout::getDocumentOffsetFromAncestorOffset(const QPointF& offset,
                                                                   const QGraphicsItem* ancestor) const
{
    return ancestor ? ancestor->mapToItem(this, offset) : mapFromScene(offset);
}

// A scene can be shown in several views; the first one decides. Without a view the scene point is
// returned as it is.
QPointF DefaultDocumentLayout::getGlobalOffsetFromDocumentOffset(const QPointF& offset) const
{
    const QPointF scenePoint = mapToScene(offset);
    if (scene()) {
        const QList<QGraphicsView*> views = scene()->views();
        if (!views.isEmpty()) {
            QGraphicsView* view = views.first();
            return view->viewport()->mapToGlobal(view->mapFromScene(scenePoint));
        }
    }
    return scenePoint;
}

// Lays out the whole document first, so the copy holds no estimates.
std::vector<DefaultDocumentLayout::Band> DefaultDocumentLayout::bands() const
{
    self()->ensureLaidOut();
    return m_bands;
}

std::optional<QRectF> DefaultDocumentLayout::componentRect(const QString& nodeId) const
{
    self()->flush();
    Slot* slot = slotById(nodeId);
    return slot ? keyItemRect(*slot) : std::nullopt;
}

// The whole cell with its margins, unlike componentRect. The height is the slot's own, which in a
// row can be less than the band's.
std::optional<QRectF> DefaultDocumentLayout::slotRect(const QString& nodeId) const
{
    self()->flush();
    Slot* slot = slotById(nodeId);
    if (!slot)
        return std::nullopt;
    self()->ensureLayoutThrough(slot->band);
    return QRectF(slot->x, m_bands[slot->band].top, slot->width, slot->height);
}

// Does no measuring beyond what flush does; a block at or behind the frontier yields nothing.
std::optional<QRectF> DefaultDocumentLayout::laidOutBandOfNode(int index) const
{
    self()->flush();
    if (index < 0 || index >= int(m_slots.size()))
        return std::nullopt;
    const Slot& slot = *m_slots[size_t(index)];
    if (slot.band >= m_frontier || slot.band >= int(m_bands.size()))
        return std::nullopt;
    const Band& band = m_bands[size_t(slot.band)];
    return QRectF(slot.x, band.top, slot.width, band.height);
}

int DefaultDocumentLayout::nodeIndex(const QString& nodeId) const
{
    self()->flush();
    const Slot* slot = slotById(nodeId);
    return slot ? slot->index : -1;
}

// Tests whole cells, margins included. With cells of 40 and 90 in a row, a point 60 below the top
// misses the shorter one and gives -1 there.
int DefaultDocumentLayout::slotIndexAt(const QPointF& point) const
{
    self()->flush();
    const int band = bandAtY(point.y());
    if (band < 0 || band >= int(m_bands.size()))
        return -1;
    const Band& b = m_bands[band];
    for (int i = 0; i < b.count; ++i) {
        const Slot& slot = *m_slots[b.first + i];
        if (point.x() >= slot.x && point.x() < slot.x + slot.width && point.y() < b.top + slot.height)
            return slot.index;
    }
    return -1;
}

// Builds and measures the view if needed, unlike builtViewForNode. The slot keeps ownership and a
// later flush may replace the view, so the pointer should not be stored.
BlockView* DefaultDocumentLayout::viewForNode(const QString& nodeId) const
{
    DefaultDocumentLayout* me = self();
    me->flush();
    Slot* slot = slotById(nodeId);
    if (!slot)
        return nullptr;
    if (!slot->laidOut || !slot->view || slot->nodeDirty || slot->contextDirty)
        me->layoutSlot(*slot);
    return slot->view.get();
}

#include "moc_default_document_layout.cpp"
