/*
 * Shows the note list and turns taps, menus and swipes on its rows into actions. NoteListModel
 * supplies the rows, ListItemLine draws them and reports taps, and NoteRowActions decides what a
 * row offers and carries it out. A stacked layout switches between the rows, a searching view and
 * an empty notice whenever the model resets or its search state changes. On the phone an event
 * filter on the viewport also recognises a left swipe, which opens an action area on one row; the
 * delegate holds that row's number, and -1 means closed.
 */
#include "workspace/list_drawer.h"

#include "l10n/s.h"
#include "store/app_theme.h"
#include "store/note_machine.h"
#include "workspace/activation_repaint.h"
#include "workspace/list_item_line.h"
#include "workspace/note_list_model.h"
#include "workspace/note_opener.h"
#include "workspace/note_row_actions.h"
#include "workspace/spinner.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_icons.h"

#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {
// For an activation event that changes no colour this view skips QListView's own handling and goes
// straight to QAbstractScrollArea.
class NoteListView final : public QListView
{
public:
    using QListView::QListView;

protected:
    bool viewportEvent(QEvent *event) override
    {
        if (activationChangesNoColour(event, viewport()))
            return QAbstractScrollArea::viewportEvent(event);
        return QListView::viewportEvent(event);
    }
};

WorkspaceIcon iconFor(const QString &value, bool recycled)
{
    // For a recycled note only "recycle" restores; every other value gets the delete icon. For
    // other notes a value not named below gets the link icon.
    if (recycled)
        return value == QLatin1String("recycle") ? WorkspaceIcon::Restore : WorkspaceIcon::Delete;
    if (value == QLatin1String("new"))
        return WorkspaceIcon::NewNote;
    if (value == QLatin1String("delete"))
        return WorkspaceIcon::Delete;
    if (value == QLatin1String("copy"))
        return WorkspaceIcon::Copy;
    return WorkspaceIcon::Link;
}
} // namespace

ListDrawer::ListDrawer(WorkspaceContext &context, bool isPhone, int width, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_isPhone(isPhone)
{
    setObjectName(QStringLiteral("listDrawer"));
    // The order in which pages are added fixes their indexes: 0 rows, 1 searching, 2 empty.
    // updateState() and shownState() use these numbers.
    m_stack = new QStackedLayout(this);

    m_model = new NoteListModel(context.notes(), context.editor(), this);
    m_actions = new NoteRowActions(context, this);
    m_delegate = new ListItemLine(ListItemLine::geometryFor(isPhone, width), this);

    m_view = new NoteListView(this);
    m_view->setObjectName(QStringLiteral("noteList"));
    m_view->setModel(m_model);
    m_view->setItemDelegate(m_delegate);
    // The view measures one row and takes that size for all, so the delegate must give every row
    // the same height.
    m_view->setUniformItemSizes(true);
    m_view->setMouseTracking(true);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->verticalScrollBar()->setSingleStep(24);
    // A thin scroll bar, so that the rows keep their width.
    m_view->verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { width: 6px; background: transparent; margin: 0; }"
        "QScrollBar::handle:vertical { background: rgba(128, 128, 128, 110); border-radius: 3px;"
        " min-height: 24px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->viewport()->setAttribute(Qt::WA_Hover);
    m_view->setAutoFillBackground(false);
    // On the phone the viewport paints its own background, in the Base colour set below; otherwise
    // what lies behind the list shows through.
    m_view->viewport()->setAutoFillBackground(isPhone);
    if (isPhone) {
        const ThemePalette &theme = currentAppTheme().palette;
        QPalette p = m_view->viewport()->palette();
        // A theme without a valid inversePrimary falls back to onPrimary.
        p.setColor(QPalette::Base,
                   theme.inversePrimary.isValid() ? theme.inversePrimary : theme.onPrimary);
        m_view->viewport()->setPalette(p);
    }
    m_stack->addWidget(m_view);

    auto *searching = new QWidget(this);
    searching->setObjectName(QStringLiteral("searchingView"));
    auto *column = new QVBoxLayout(searching);
    column->addSpacing(40);
    column->addWidget(new Spinner(20, searching), 0, Qt::AlignHCenter);
    auto *searchingText = new QLabel(S::current().searching(), searching);
    searchingText->setAlignment(Qt::AlignCenter);
    column->addWidget(searchingText);
    column->addStretch(1);
    m_stack->addWidget(searching);

    auto *empty = new QLabel(S::current().noResultNotes(), this);
    empty->setObjectName(QStringLiteral("noResultNotes"));
    empty->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    empty->setContentsMargins(0, 20, 0, 0);
    m_stack->addWidget(empty);
    // The two texts are read again at each store change, so a new language reaches them then.
    connect(&context.notes(), &NoteMachine::changed, this, [searchingText, empty] {
        searchingText->setText(S::current().searching());
        empty->setText(S::current().noResultNotes());
    });

    connect(m_delegate, &ListItemLine::tapped, this, [this](const QModelIndex &index) {
        openRow(index.row());
    });
    connect(m_delegate, &ListItemLine::moreRequested, this,
            [this](const QModelIndex &index, const QPoint &at) { showMenu(index.row(), at); });
    // A right click on a row opens the same menu at the pointer.
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // The position is in viewport coordinates, as indexAt() expects. Below the last row the
        // index is invalid and no menu opens.
        const QModelIndex index = m_view->indexAt(at);
        if (index.isValid())
            showMenu(index.row(), m_view->viewport()->mapToGlobal(at));
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, &ListDrawer::updateState);
    if (isPhone) {
        // Mouse events of a scroll area arrive at its viewport, so the filter sits there and not
        // on the view.
        m_view->viewport()->installEventFilter(this);
        // Scrolling the list closes the swipe area; so does a new list.
        connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { openSwipe(-1); });
        connect(m_model, &QAbstractItemModel::modelReset, this, [this] { openSwipe(-1); });
    }
    connect(m_model, &NoteListModel::searchingChanged, this, &ListDrawer::updateState);
    updateState();
}

QString ListDrawer::shownState() const
{
    switch (m_stack->currentIndex()) {
    case 1:
        return QStringLiteral("searching");
    case 2:
        return QStringLiteral("empty");
    default:
        return QStringLiteral("rows");
    }
}

void ListDrawer::updateState()
{
    // Searching is tested before the row count, so a running search with no rows yet does not show
    // the empty notice.
    if (m_model->isSearching())
        m_stack->setCurrentIndex(1);
    else if (m_model->rowCount() == 0)
        m_stack->setCurrentIndex(2);
    else
        m_stack->setCurrentIndex(0);
}

void ListDrawer::openRow(int row)
{
    const NoteListRow *r = m_model->rowAt(row);
    // The row may be gone by the time its signal is handled; then nothing opens.
    if (!r)
        return;
    NoteOpener::Options options;
    options.check = true;
    options.handOverSearch = true;
    options.pushNotePage = m_isPhone;
    m_context.opener().open(r->id, options);
}

QMenu *ListDrawer::buildMenu(int row, QWidget *parent)
{
    const NoteListRow *r = m_model->rowAt(row);
    if (!r)
        return nullptr;
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("rowMenu"));
    menu->setStyleSheet(QStringLiteral("QMenu::item { padding: 14px 24px 14px 12px; }"));
    const bool recycled = m_actions->isRecycled(r->id);
    const QColor iconColor = palette().color(QPalette::WindowText);
    for (const QString &value : m_actions->menuValues(r->id)) {
        QAction *action = menu->addAction(workspaceIcon(iconFor(value, recycled), iconColor, 18),
                                          NoteRowActions::menuLabel(value, recycled));
        // The label is localised, so the action carries the plain value, which showMenu() reads
        // back when the action is triggered.
        action->setData(value);
    }
    return menu;
}

void ListDrawer::openSwipe(int row)
{
    // A row number without a note, such as -1, closes the area: the items stay empty and the row
    // becomes -1.
    const NoteListRow *r = m_model->rowAt(row);
    QList<ListItemLine::SwipeItem> items;
    if (r) {
        for (const NoteRowActions::SwipeAction &a : m_actions->swipeActions(r->id))
            items.append({a.label, a.destructive, a.share});
    } else {
        row = -1;
    }
    // Scrolling calls this with -1 at every step, so a close with nothing open ends here without a
    // repaint.
    if (row == m_delegate->swipedRow() && row < 0)
        return;
    m_delegate->setSwipe(row, items);
    m_view->viewport()->update();
}

int ListDrawer::swipedRow() const
{
    return m_delegate->swipedRow();
}

bool ListDrawer::tapSwipeAction(int index)
{
    const NoteListRow *r = m_model->rowAt(m_delegate->swipedRow());
    if (!r)
        return false;
    const QList<NoteRowActions::SwipeAction> actions = m_actions->swipeActions(r->id);
    if (index < 0 || index >= actions.size())
        return false;
    // The row pointer belongs to the model, and the action may change the notes, so the id is
    // copied first. The area is closed before the action runs.
    const QString id = r->id;
    openSwipe(-1);
    m_actions->runSwipeAction(actions.at(index).value, id, this);
    return true;
}

// Returning true keeps an event from the view and so from the delegate; false lets it go on as
// usual. m_gesture marks a press that already belongs to the swipe handling, so that its moves and
// its release are held back too.
bool ListDrawer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_view->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        m_pressPos = mouse->position().toPoint();
        // A press below the last row gives -1, which rules out a swipe in the move case.
        m_pressRow = m_view->indexAt(m_pressPos).row();
        m_gesture = false;
        const int swiped = m_delegate->swipedRow();
        if (swiped >= 0) {
            // A tap while the area is open either hits an action or only closes the area.
            const QRect rowRect = m_view->visualRect(m_model->index(swiped));
            const QList<QRect> rects = m_delegate->swipeRects(rowRect);
            // The rectangle's position in the list is used as the action's index, so swipeRects()
            // and swipeActions() must keep the same order.
            for (int i = 0; i < rects.size(); ++i) {
                if (rects.at(i).contains(m_pressPos)) {
                    tapSwipeAction(i);
                    m_gesture = true;
                    return true;
                }
            }
            openSwipe(-1);
            m_gesture = true;
            return true;
        }
        return false;
    }
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QPoint delta = mouse->position().toPoint() - m_pressPos;
        // The pointer must go more than 30 px to the left and stay within less than 20 px up or
        // down: (-31, 10) opens the area, (-30, 10) and (-40, 20) do not. Once m_gesture is set,
        // further moves do not open it again.
        if ((mouse->buttons() & Qt::LeftButton) && !m_gesture && m_pressRow >= 0 && delta.x() < -30
            && qAbs(delta.y()) < 20) {
            m_gesture = true;
            // The row under the press is opened, even if the pointer has since drifted onto a
            // neighbour.
            openSwipe(m_pressRow);
        }
        return m_gesture;
    }
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        // The release that ends a gesture is swallowed, so the view does not see a click on the
        // row; clearing the flag lets the next press start afresh.
        if (m_gesture) {
            m_gesture = false;
            return true;
        }
        return false;
    default:
        return false;
    }
}

// The point must be in global coordinates, since popup() takes them as such.
void ListDrawer::showMenu(int row, const QPoint &at)
{
    const NoteListRow *r = m_model->rowAt(row);
    if (!r)
        return;
    // popup() returns at once and the choice comes later, when the row may have moved or gone. The
    // handler therefore holds copies of the id and title, not the row or its pointer.
    const QString id = r->id;
    const QString title = r->title;
    QMenu *menu = buildMenu(row, this);
    // A new menu is built for each request, so each one deletes itself on closing instead of
    // piling up as a child of the drawer.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu, &QMenu::triggered, this, [this, id, title](QAction *action) {
        m_actions->runMenuAction(action->data().toString(), id, title, this);
    });
    menu->popup(at);
}

#include "moc_list_drawer.cpp"
