#pragma once

#include <QWidget>

class ListItemLine;
class NoteListModel;
class NoteRowActions;
class QLabel;
class QListView;
class QMenu;
class QStackedLayout;
class WorkspaceContext;

// The note list pane: the rows of the current list filter, newest first; "Searching..." while a
// search runs; "No matching notes found" when there is no row. A tap opens the row's note; the
// "More" button of a desktop or tablet row opens its menu of actions.
class ListDrawer : public QWidget
{
    Q_OBJECT
public:
    ListDrawer(WorkspaceContext &context, bool isPhone, int width, QWidget *parent = nullptr);

    [[nodiscard]] QListView *view() const { return m_view; }
    [[nodiscard]] NoteListModel *model() const { return m_model; }
    [[nodiscard]] ListItemLine *delegate() const { return m_delegate; }
    [[nodiscard]] NoteRowActions *actions() const { return m_actions; }
    // What the pane shows: "rows", "searching" or "empty".
    [[nodiscard]] QString shownState() const;

    // Opens the note of a row (the note-opening sequence).
    void openRow(int row);
    // The "More" menu of a row; each action's data is its value. The caller owns the menu.
    [[nodiscard]] QMenu *buildMenu(int row, QWidget *parent);
    // The phone's swipe area: uncovers the actions of `row` (-1 closes it); a tap on an action
    // runs it and closes the area.
    void openSwipe(int row);
    [[nodiscard]] int swipedRow() const;
    bool tapSwipeAction(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateState();
    void showMenu(int row, const QPoint &at);

    WorkspaceContext &m_context;
    bool m_isPhone;
    QListView *m_view = nullptr;
    NoteListModel *m_model = nullptr;
    ListItemLine *m_delegate = nullptr;
    NoteRowActions *m_actions = nullptr;
    QStackedLayout *m_stack = nullptr;
    QPoint m_pressPos;
    int m_pressRow = -1;
    bool m_gesture = false;
};
