/*
 * Shows the note tree and turns pointer input into actions on it. A left press remembers its row
 * and, on a note, starts the hold timer; what follows decides between a tap, which runs the part
 * of the row that was hit, and a drag, which comes back through the drag and drop events. Rows are
 * brought up to date on another path: the store, the editor or the fold flags notify, the model
 * refreshes, and expandRows() then makes the view's open rows match the looks the model stored.
 * That order matters, because the expansion reads those stored looks.
 */
#include "workspace/fold_list.h"

#include "document_editor/emoji_sequences.h"
#include "editor/page/editor_machine.h"
#include "editor/page/note_auto_save.h"
#include "l10n/s.h"
#include "store/entity.h"
#include "store/note_machine.h"
#include "workspace/activation_repaint.h"
#include "workspace/fold_actions.h"
#include "workspace/fold_item_line.h"
#include "workspace/fold_machine.h"
#include "workspace/pane_text.h"
#include "workspace/fold_rules.h"
#include "workspace/fold_tree_model.h"
#include "store/app_theme_notifier.h"
#include "workspace/menu_item.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_icons.h"

#include <QDrag>
#include <QHelpEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <vector>

namespace {
using Kind = FoldTreeModel::Kind;
// The distance is the sum of both axes: 10 across and 8 down make 18 and still count as holding
// still, 10 and 9 make 19 and cancel the press.
constexpr int kTouchSlop = 18;
} // namespace

FoldList::FoldList(WorkspaceContext &context, FoldMachine &fold, int paneWidth, bool touch,
                   QWidget *parent)
    : QTreeView(parent)
    , m_context(context)
    , m_fold(fold)
    , m_paneWidth(paneWidth)
{
    setObjectName(QStringLiteral("foldList"));
    m_model = new FoldTreeModel(context.notes(), fold, this);
    m_delegate = new FoldItemLine(touch, this);
    m_actions = new FoldActions(context, fold, this);
    m_actions->followSubtreeDelete = [this](const QString &id, const QString &parentId) {
        followSubtreeDelete(id, parentId);
    };
    setModel(m_model);
    setItemDelegate(m_delegate);
    setHeaderHidden(true);
    // The view's own ways of opening a row are switched off here and below, so a row opens or
    // closes through expandRows() and stays in step with the flags.
    setRootIsDecorated(false);
    setIndentation(0);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    // Each row is asked for its own height, which is why updateGeometries() shares one look among
    // all of them.
    setUniformRowHeights(false);
    setAnimated(false);
    // Qt's selection plays no part: the model works out which row is selected from the store's
    // current list, tag and note.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    // A right click on a note or a tag opens its "More" menu at the pointer.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        const QModelIndex index = indexAt(at);
        const Kind kind = FoldTreeModel::kindOf(index);
        if (index.isValid() && (kind == Kind::Note || kind == Kind::Tag))
            showMenuAt(index, viewport()->mapToGlobal(at));
    });
    setFrameShape(QFrame::NoFrame);
    // Without tracking, moves would arrive only while a button is down and the delegate would not
    // learn where the pointer hovers.
    setMouseTracking(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(24);
    verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { width: 6px; background: transparent; margin: 0; }"
        "QScrollBar::handle:vertical { background: rgba(128, 128, 128, 110); border-radius: 3px;"
        " min-height: 24px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // The view's own indicator is off because setDropTarget() gives the delegate the row to mark.
    setDropIndicatorShown(false);
    viewport()->setAttribute(Qt::WA_Hover);
    // Runs once now and again on each theme change, since the palette holds a fixed colour and
    // would keep the old theme's.
    auto applyLook = [this] {
        QPalette p = viewport()->palette();
        p.setColor(QPalette::Base, MenuItem::menuColor());
        viewport()->setPalette(p);
        viewport()->update();
    };
    applyLook();
    connect(&AppThemeNotifier::instance(), &AppThemeNotifier::changed, this, applyLook);

    m_hold.setSingleShot(true);
    m_hold.setInterval(kHoldMs);
    connect(&m_hold, &QTimer::timeout, this, [this] {
        // The persistent index turns invalid when the row is removed during the hold, or when the
        // pointer strays too far, so a late timeout starts nothing.
        if (!m_pressed || !m_pressIndex.isValid() || FoldTreeModel::kindOf(m_pressIndex) != Kind::Note)
            return;
        startDrag(m_pressIndex.data(FoldTreeModel::IdRole).toString());
    });

    // A tree view finds a row's place by adding up the heights of the rows above it, so row by row
    // updates of the whole tree would cost the square of its rows: one layout of all rows instead.
    connect(m_model, &FoldTreeModel::manyRowsChanged, this, [this] { scheduleDelayedItemsLayout(); });
    // The model brings its rows up to date first (it connected first); then the rows expand.
    connect(&context.notes(), &NoteMachine::changed, this, &FoldList::syncExpansion);
    // Creating, copying and deleting notes leave the store's notification to the editor's rebuild:
    // the tree follows the editor too, but only when the current note or the root list changed,
    // so that the editor's frequent notifications while typing cost nothing here.
    auto follow = [this] {
        if (!treeMayHaveChanged())
            return;
        m_model->refresh();
        syncExpansion();
    };
    connect(&context.editor(), &EditorMachine::changed, this, follow);
    // A saved title reaches the store without a notification.
    connect(&context.editor().autoSave(), &NoteAutoSave::saved, this, follow);
    // The model connected to the same signal in its own constructor, so its rows are refreshed
    // before this runs. The repaint also covers the start and end of a drag, which open or close
    // no row.
    connect(&fold, &FoldMachine::changed, this, [this] {
        syncExpansion();
        viewport()->update();
    });
    // Rows of a long list made later (see FoldTreeModel) open as their flags say.
    connect(m_model, &FoldTreeModel::stagedRowsInserted, this,
            [this](const QModelIndex &parent, int first, int last) {
                // Late rows can be tags as well as notes; tags have nothing below them to open, so
                // they are left out.
                std::vector<QModelIndex> rows;
                rows.reserve(size_t(last - first + 1));
                for (int r = first; r <= last; ++r) {
                    const QModelIndex row = m_model->index(r, 0, parent);
                    if (m_model->kindAt(row) == Kind::Note)
                        rows.push_back(row);
                }
                // Passing false skips the comparison with the store: these rows keep the looks
                // they were made with, and a note may have changed since.
                expandRows(std::move(rows), false);
            });
    syncExpansion();
}

FoldList::~FoldList() = default;

// Four cheap comparisons, so it can run on each editor notification. Reordering the root list
// keeps its size and is not noticed here; such a change has to arrive through
// NoteMachine::changed.
bool FoldList::treeMayHaveChanged() const
{
    const NoteMachine &notes = m_context.notes();
    // An unknown current id gives a null note, whose title then counts as empty, here and in
    // rememberSeen().
    const std::shared_ptr<Entity> current = notes.entityVos.value(notes.curEntityId);
    return notes.curEntityId != m_seenCurrent || notes.foldList.size() != m_seenRoots
        || notes.recycleList.size() != m_seenRecycled || (current ? current->title : QString()) != m_seenTitle;
}

// Has to read the same four values in the same way as treeMayHaveChanged(); if the two differed,
// the answer would stay true and each editor notification would refresh the whole tree.
void FoldList::rememberSeen()
{
    const NoteMachine &notes = m_context.notes();
    m_seenCurrent = notes.curEntityId;
    const std::shared_ptr<Entity> current = notes.entityVos.value(notes.curEntityId);
    m_seenTitle = current ? current->title : QString();
    m_seenRoots = notes.foldList.size();
    m_seenRecycled = notes.recycleList.size();
}

// Call it once the model is up to date, because the walk uses the looks stored at the last
// refresh. It starts from the two headers that can hold rows; Favorites has none.
void FoldList::syncExpansion()
{
    rememberSeen();
    expandRows({m_model->tagsIndex(), m_model->allNotesIndex()}, true);
}

// The rows left keep their open or closed state: only the tag rows can be new.
void FoldList::followSubtreeDelete(const QString &id, const QString &parentId)
{
    // dropSubtree() answers false before it has touched a row, for example while a long list is
    // still being made in slices, so the full refresh below starts from an unchanged model.
    if (m_model->dropSubtree(id, parentId)) {
        rememberSeen();
        expandRows({m_model->tagsIndex()}, true);
        return;
    }
    m_model->refresh();
    syncExpansion();
}

// Walks depth first with its own stack, so a deep tree costs no call depth. With "All notes" open
// and note A expanded, the header is handled first, then A, then A's children. The rows below a
// closed row are not visited, so the model need not make them.
void FoldList::expandRows(std::vector<QModelIndex> pending, bool refreshed)
{
    bool relayoutAsked = false;
    while (!pending.empty()) {
        const QModelIndex index = pending.back();
        pending.pop_back();
        // After a refresh the rows' looks are those of now; rows made later, as they were made.
        const bool want = m_model->expandedAtRefresh(index);
        Q_ASSERT(!refreshed || want == index.data(FoldTreeModel::ExpandedRole).toBool());
        // Only notes get the shortcut below; the two headers are opened even while they are empty.
        const bool note = m_model->kindAt(index) == Kind::Note;
        // A note without rows below it looks the same open or closed: the view opens it once it
        // has rows (this walk reaches it then), which spares the view an entry for every note of
        // a long list opened all at once.
        if (want && note && m_model->rowCount(index) == 0)
            continue;
        if (want != isExpanded(index)) {
            // One layout of all rows afterwards instead of one per row expanded.
            if (!relayoutAsked) {
                // Has to come before the first setExpanded(): while a layout is pending the view
                // only records the new state, whereas without one it would lay out the rows on the
                // spot.
                scheduleDelayedItemsLayout();
                relayoutAsked = true;
            }
            setExpanded(index, want);
        }
        if (!want)
            continue;
        // Asking for the count makes the rows if they do not exist yet. For a long list it may
        // cover only the first ones; the others are opened later through stagedRowsInserted.
        const int rows = m_model->rowCount(index);
        for (int r = 0; r < rows; ++r) {
            const QModelIndex child = m_model->index(r, 0, index);
            if (m_model->kindAt(child) == Kind::Note)
                pending.push_back(child);
        }
    }
}

// Finds the row, asks the delegate which part of it lies under the point, and sends that to the
// matching action. Parts without a branch of their own fall to the row's main action; a point
// below the last row does nothing.
void FoldList::tapAt(const QPoint &pos)
{
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return;
    const QRect row = visualRect(index);
    const FoldItemLine::Part part = m_delegate->partAt(index, row, pos, true);
    // Copied out before any action runs, since an action can change the store and with it the
    // rows, after which `index` may point at nothing.
    const QString id = index.data(FoldTreeModel::IdRole).toString();
    using Part = FoldItemLine::Part;
    switch (FoldTreeModel::kindOf(index)) {
    case Kind::Favorites:
        m_actions->switchFav();
        break;
    case Kind::Tags:
        if (part == Part::Arrow)
            m_actions->tagsArrow();
        else
            m_actions->tagsTap();
        break;
    case Kind::Tag:
        if (part == Part::AddButton)
            m_actions->tagAdd(id);
        else if (part == Part::MoreButton)
            showMenu(index, FoldItemLine::partsFor(index, row, true).more);
        else
            m_actions->tagTap(id);
        break;
    case Kind::AllNotes:
        if (part == Part::Arrow)
            m_actions->allArrow();
        else if (part == Part::AddButton)
            m_actions->newNote();
        else if (part == Part::SortButton)
            m_actions->chooseSortRule(this);
        else
            m_actions->allTap();
        break;
    // The depth handed to subNote() is that of the tapped row, not of the new note: 0 for a root
    // note, 1 for its child.
    case Kind::Note:
        if (part == Part::Arrow)
            m_actions->toggleFold(id);
        else if (part == Part::AddButton)
            m_actions->subNote(id, index.data(FoldTreeModel::DepthRole).toInt());
        else if (part == Part::MoreButton)
            showMenu(index, FoldItemLine::partsFor(index, row, true).more);
        else
            m_actions->openNote(id);
        break;
    }
}

// The actions decide which entries a note gets and in what order; this adds icon, label and value.
// The caller handles the choice and the menu's lifetime.
QMenu *FoldList::buildNoteMenu(const QString &id, QWidget *parent) const
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("foldItemMenu"));
    menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: 30px; padding: 0 16px 0 8px; }"));
    const QColor text = palette().color(QPalette::WindowText);
    for (const QString &value : m_actions->menuValues(id)) {
        // Values not matched below keep the Delete icon, so a new kind of entry needs its own
        // branch here.
        WorkspaceIcon icon = WorkspaceIcon::Delete;
        if (value == QLatin1String("secret"))
            icon = WorkspaceIcon::Info;
        else if (value == QLatin1String("copy"))
            icon = WorkspaceIcon::Copy;
        else if (value == QLatin1String("link"))
            icon = WorkspaceIcon::Link;
        else if (value == QLatin1String("drag"))
            icon = WorkspaceIcon::DragHandle;
        QAction *action = menu->addAction(workspaceIcon(icon, text, 18), m_actions->menuLabel(value, id));
        // The value travels with the action, so the handler in showMenuAt() does not depend on the
        // label, which changes with the language.
        action->setData(value);
        // The "drag" entry is shown but cannot be chosen.
        action->setEnabled(value != QLatin1String("drag"));
    }
    return menu;
}

QMenu *FoldList::buildTagMenu(QWidget *parent) const
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("tagItemMenu"));
    menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: 20px; font-size: 12px;"
                                       " padding: 0 16px 0 8px; }"));
    menu->addAction(S::current().tagDelete())->setData(QStringLiteral("delete"));
    return menu;
}

void FoldList::showMenu(const QModelIndex &index, const QRect &face)
{
    // `face` is the button's rectangle in viewport coordinates. The menu opens 20 pixels below its
    // top left corner: a button at (180, 40) puts it at (180, 60), then mapped to the screen.
    showMenuAt(index, viewport()->mapToGlobal(face.topLeft() + QPoint(0, 20)));
}

void FoldList::showMenuAt(const QModelIndex &index, const QPoint &globalPos)
{
    // Rows other than tags are treated as notes, so callers pass only these two kinds.
    const bool isTag = FoldTreeModel::kindOf(index) == Kind::Tag;
    const QString id = index.data(FoldTreeModel::IdRole).toString();
    QMenu *menu = isTag ? buildTagMenu(this) : buildNoteMenu(id, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // popup() returns at once and the choice comes later, so the handler keeps the id and the kind
    // by value; the row may have moved or gone by then.
    connect(menu, &QMenu::triggered, this, [this, id, isTag](QAction *action) {
        const QString value = action->data().toString();
        if (isTag)
            m_actions->tagDelete(id, this);
        else
            m_actions->runMenu(value, id, this);
    });
    menu->popup(globalPos);
}

QPixmap FoldList::dragPixmap(const QString &id) const
{
    const std::shared_ptr<Entity> note = m_context.notes().getEntityById(id);
    const bool folder = note && !note->children.isEmpty();
    const QString title = note && !note->title.isEmpty() ? note->title : S::current().untitled();
    // The pane can be narrow, so the bar is at least 120 wide; even with the folder icon that
    // leaves 44 for the title.
    const int width = qMax(120, m_paneWidth);
    const qreal dpr = devicePixelRatioF();
    // The pixmap is sized in device pixels but drawn in logical ones: a 240 wide bar at ratio 2 is
    // 480 by 64 pixels and still painted as 240 by 32.
    QPixmap pixmap(QSize(width, 32) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    // A new pixmap's content is undefined, and the bar is painted at 0.9 opacity, so it needs a
    // clear ground.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setOpacity(0.9);
    p.fillRect(QRect(0, 0, width, 32), QColor(0xFFC5E1A5));
    const QColor text(0, 0, 0, 222);
    paintWorkspaceIcon(p, WorkspaceIcon::DragHandle, QRectF(6, 6, 20, 20), text);
    int x = 30;
    if (folder) {
        paintWorkspaceIcon(p, WorkspaceIcon::Folder, QRectF(x, 6, 20, 20), text);
        x += 24;
    }
    const QFont f = paneFont(font(), TextRole::DisplayLarge, 13);
    p.setFont(f);
    p.setPen(text);
    // Both cases leave 22 free on the right. At width 240 a plain title starts at 30 and is 188
    // wide, one after a folder icon starts at 54 and is 164 wide; both end at 218. Change these
    // numbers together with the steps of `x`.
    const int titleWidth = width - (folder ? 76 : 52);
    drawTextWithEmoji(p, QRect(x, 0, titleWidth, 32), Qt::AlignVCenter | Qt::AlignLeft,
                      QFontMetrics(f).elidedText(title, Qt::ElideRight, titleWidth), f);
    return pixmap;
}

// Runs the whole drag: it returns only after the drop or the cancel. Move and drop events for this
// view are handled inside exec(), and m_dragging keeps a second drag from starting meanwhile.
void FoldList::startDrag(const QString &id)
{
    if (id.isEmpty() || m_dragging)
        return;
    m_dragging = true;
    m_draggedId = id;
    // Collected once, because acceptsDropAt() asks for it on each move of the pointer.
    m_draggedSubtree = noteSubtree(m_context.notes(), id);
    m_fold.setDragging(true);
    auto *drag = new QDrag(this);
    auto *mime = new QMimeData;
    mime->setData(QString::fromLatin1(kMimeType), id.toUtf8());
    drag->setMimeData(mime);
    drag->setPixmap(dragPixmap(id));
    // The bar follows the pointer offset by (20, 10).
    drag->setHotSpot(QPoint(-20, -10));
    // The result is not needed, as dropAt() arranges the move of the note itself.
    drag->exec(Qt::MoveAction);
    m_dragging = false;
    // The button's release ends the drag and does not reach mouseReleaseEvent() as a normal
    // release would, so the press is cleared by hand; otherwise the next release could count as a
    // tap.
    m_pressed = false;
    m_pressIndex = QPersistentModelIndex();
    // Takes the mark off the last row however the drag ended, a cancel included.
    setDropTarget({});
    m_fold.setDragging(false);
}

bool FoldList::acceptsDropAt(const QPoint &pos, const QString &draggedId) const
{
    const QModelIndex index = indexAt(pos);
    if (!index.isValid() || draggedId.isEmpty())
        return false;
    switch (FoldTreeModel::kindOf(index)) {
    case Kind::AllNotes:
        return true;
    case Kind::Note: {
        const QString target = index.data(FoldTreeModel::IdRole).toString();
        // The stored subtree belongs to m_draggedId alone; for a different id the subtree is
        // collected afresh.
        if (draggedId == m_draggedId)
            return foldRowAcceptsDrop(m_draggedSubtree, target);
        return foldRowAcceptsDrop(noteSubtree(m_context.notes(), draggedId), target);
    }
    // Favorites, the Tags header and the tag rows take no notes.
    default:
        return false;
    }
}

// True means that the row accepts the note, not that the note has moved: the action runs later
// from the event loop.
bool FoldList::dropAt(const QPoint &pos, const QString &draggedId)
{
    if (!acceptsDropAt(pos, draggedId))
        return false;
    const QModelIndex index = indexAt(pos);
    const bool toTop = FoldTreeModel::kindOf(index) == Kind::AllNotes;
    // The target is kept as an id, since the index may be stale when the timer fires. With `this`
    // as the timer's context, nothing runs if the view is destroyed first.
    const QString target = index.data(FoldTreeModel::IdRole).toString();
    // The question comes once the drag has ended.
    QTimer::singleShot(0, this, [this, draggedId, target, toTop] {
        if (toTop)
            m_actions->dropOnAllNotes(draggedId, this);
        else
            m_actions->dropOnNote(draggedId, target, this);
    });
    return true;
}

void FoldList::setDropTarget(const QModelIndex &index)
{
    const QModelIndex old = m_delegate->dropTarget();
    // Move events keep coming while the pointer stays on one row; stopping here spares a repaint
    // for each. On a change both the old and the new row are painted.
    if (old == index)
        return;
    m_delegate->setDropTarget(index);
    if (old.isValid())
        viewport()->update(visualRect(old));
    if (index.isValid())
        viewport()->update(visualRect(index));
}

namespace {
// An empty answer stands for no data or data of another type; dragEnterEvent() and acceptsDropAt()
// both refuse an empty id.
QString draggedIdOf(const QMimeData *mime)
{
    if (!mime || !mime->hasFormat(QString::fromLatin1(FoldList::kMimeType)))
        return QString();
    return QString::fromUtf8(mime->data(QString::fromLatin1(FoldList::kMimeType)));
}
} // namespace

void FoldList::dragEnterEvent(QDragEnterEvent *event)
{
    if (draggedIdOf(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    // Accepted whatever row lies under the pointer, because Qt sends move events only to a widget
    // that took the enter; each move then decides for its own row.
    event->acceptProposedAction();
}

void FoldList::dragMoveEvent(QDragMoveEvent *event)
{
    const QString id = draggedIdOf(event->mimeData());
    const QPoint pos = event->position().toPoint();
    if (acceptsDropAt(pos, id)) {
        setDropTarget(indexAt(pos));
        event->acceptProposedAction();
    } else {
        setDropTarget({});
        event->ignore();
    }
}

void FoldList::dragLeaveEvent(QDragLeaveEvent *event)
{
    setDropTarget({});
    event->accept();
}

void FoldList::dropEvent(QDropEvent *event)
{
    // No leave event follows a drop, so the mark is cleared here. The row is checked again inside
    // dropAt().
    setDropTarget({});
    if (dropAt(event->position().toPoint(), draggedIdOf(event->mimeData())))
        event->acceptProposedAction();
    else
        event->ignore();
}

void FoldList::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        // Other buttons keep the tree view's handling; a left press is consumed here and does not
        // reach it.
        QTreeView::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    m_pressPos = event->position().toPoint();
    m_pressIndex = indexAt(m_pressPos);
    // Rows of other kinds are remembered for a tap but cannot be dragged, so no hold is timed for
    // them.
    if (m_pressIndex.isValid() && FoldTreeModel::kindOf(m_pressIndex) == Kind::Note)
        m_hold.start();
    event->accept();
}

void FoldList::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt reports the second press of a quick pair as a double click and not as a press. Handled as
    // a press, two quick taps on an arrow count as two.
    mousePressEvent(event);
}

void FoldList::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    m_delegate->setPointer(pos);
    const QModelIndex index = indexAt(pos);
    if (index.isValid())
        viewport()->update(visualRect(index));
    if (m_pressed && !m_dragging && (pos - m_pressPos).manhattanLength() > kTouchSlop) {
        // A pointer that wanders off is neither a hold nor a tap.
        m_hold.stop();
        // m_pressed stays set until the release; the invalid index is what keeps that release from
        // being a tap, even if the pointer has come back.
        m_pressIndex = QPersistentModelIndex();
    }
    event->accept();
}

void FoldList::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QTreeView::mouseReleaseEvent(event);
        return;
    }
    // Stopped first, so that a hold about to run out cannot start a drag after the button is up.
    m_hold.stop();
    const QPoint pos = event->position().toPoint();
    // Press and release have to hit the same row; crossing into a neighbour within the allowed
    // distance is no tap.
    const bool tap = m_pressed && !m_dragging && m_pressIndex.isValid() && indexAt(pos) == m_pressIndex;
    // Cleared before tapAt(), so that whatever the action opens finds no press still pending.
    m_pressed = false;
    m_pressIndex = QPersistentModelIndex();
    if (tap)
        tapAt(pos);
    event->accept();
}

void FoldList::leaveEvent(QEvent *event)
{
    // A point outside each row tells the delegate that the pointer is over none of them.
    m_delegate->setPointer(QPoint(-1, -1));
    viewport()->update();
    QTreeView::leaveEvent(event);
}

bool FoldList::viewportEvent(QEvent *event)
{
    // Goes straight to the scroll area's handler and so passes over what the tree and item views
    // would do with the event.
    if (activationChangesNoColour(event, viewport()))
        return QAbstractScrollArea::viewportEvent(event);
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = indexAt(help->pos());
        QString tip;
        if (index.isValid()) {
            const S &s = S::current();
            const auto part = m_delegate->partAt(index, visualRect(index), help->pos(), true);
            const Kind kind = FoldTreeModel::kindOf(index);
            if (kind == Kind::AllNotes && part == FoldItemLine::Part::AddButton)
                tip = s.newNoteSecond();
            else if (kind == Kind::AllNotes && part == FoldItemLine::Part::SortButton)
                tip = s.sort();
            else if (kind == Kind::Note && part == FoldItemLine::Part::AddButton)
                tip = s.createNewChild();
            else if (kind == Kind::Note && part == FoldItemLine::Part::MoreButton)
                tip = s.more();
        }
        // Also takes down a tip left from a button when the pointer now rests on a part without
        // one.
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport());
        // Handled here in full: the item view's own tips, taken from the model, are not asked for.
        return true;
    }
    return QTreeView::viewportEvent(event);
}

// How it works: the view adds up the heights of all its rows to size its scroll bar, asking each
// row's height with a look made afresh for it (fonts, palette, locale, style metrics). Nothing of
// that look changes while the rows are measured, so it is made once for all of them.
void FoldList::updateGeometries()
{
    // A nested call uses the look already made and leaves its reset to the outer call, which is
    // still measuring.
    if (m_measureOption) {
        QTreeView::updateGeometries();
        return;
    }
    QStyleOptionViewItem option;
    QTreeView::initViewItemOption(&option);
    m_measureOption = std::move(option);
    QTreeView::updateGeometries();
    // Dropped at once, so that later painting picks up a changed font, palette or style.
    m_measureOption.reset();
}

// While rows are being measured each caller gets a copy of the shared look, which it can fill in
// for its own row without altering the next one's.
void FoldList::initViewItemOption(QStyleOptionViewItem *option) const
{
    if (m_measureOption)
        *option = *m_measureOption;
    else
        QTreeView::initViewItemOption(option);
}

void FoldList::resizeEvent(QResizeEvent *event)
{
    QTreeView::resizeEvent(event);
    // Row widths follow the pane.
    scheduleDelayedItemsLayout();
}

#include "moc_fold_list.cpp"
