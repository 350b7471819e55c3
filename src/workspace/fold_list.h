#pragma once

#include <QPersistentModelIndex>
#include <QStyleOptionViewItem>
#include <QSet>
#include <QTimer>
#include <QTreeView>

#include <optional>
#include <vector>

class FoldActions;
class FoldItemLine;
class FoldMachine;
class FoldTreeModel;
class QMenu;
class WorkspaceContext;

// The note tree of the left menu: "Favorites", "Tags" with the tag rows, "All notes" with the root
// notes and their expanded children, as one scrolling list (FoldTreeModel, painted by
// FoldItemLine). Rows expand as their flags say (the notes' expanded flags, the FoldMachine's two
// flags); the arrows change the flags, never the view alone.
//
// A tap runs the part of the row it lands on (FoldActions). Holding the pointer on a note row for
// 300 ms starts a drag of that note: a light-green bar with the note's title follows the pointer,
// and a row that would take the drop shows a green bar under it. "All notes" takes every note; a
// note row takes every note except itself and the notes it lies below, so no drop makes a cycle.
class FoldList : public QTreeView
{
    Q_OBJECT
public:
    static constexpr int kHoldMs = 300;
    static constexpr const char *kMimeType = "application/x-kavenda-note-id";

    FoldList(WorkspaceContext &context, FoldMachine &fold, int paneWidth, bool touch,
             QWidget *parent = nullptr);
    ~FoldList() override;

    [[nodiscard]] FoldTreeModel *treeModel() const { return m_model; }
    [[nodiscard]] FoldActions *actions() const { return m_actions; }
    [[nodiscard]] FoldItemLine *rowDelegate() const { return m_delegate; }

    // Runs a tap on `pos` (viewport coordinates), as a pointer would.
    void tapAt(const QPoint &pos);
    // Whether the row at `pos` would take note `draggedId` dropped on it.
    [[nodiscard]] bool acceptsDropAt(const QPoint &pos, const QString &draggedId) const;
    // Drops note `draggedId` on the row at `pos`; false when the row refuses it.
    bool dropAt(const QPoint &pos, const QString &draggedId);
    // The menus of a note row and of a tag row; each action's data is its value.
    [[nodiscard]] QMenu *buildNoteMenu(const QString &id, QWidget *parent) const;
    [[nodiscard]] QMenu *buildTagMenu(QWidget *parent) const;
    // The picture that follows the pointer while a note is dragged.
    [[nodiscard]] QPixmap dragPixmap(const QString &id) const;
    // Expands and collapses rows as their flags say.
    void syncExpansion();
    // The store changed what the rows show without notifying (see the constructor).
    [[nodiscard]] bool treeMayHaveChanged() const;
    // Follows note `id` (a child of `parentId`, "" for a root note) taken to the recycle bin with
    // its subtree: the subtree's rows go, the others stay as they are.
    void followSubtreeDelete(const QString &id, const QString &parentId);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void updateGeometries() override;
    void initViewItemOption(QStyleOptionViewItem *option) const override;

private:
    // Takes note of what treeMayHaveChanged() compares with.
    void rememberSeen();
    // Expands and collapses the rows `pending` and the rows below them as their flags say;
    // `refreshed`: the model was refreshed just before.
    void expandRows(std::vector<QModelIndex> pending, bool refreshed);
    void startDrag(const QString &id);
    void setDropTarget(const QModelIndex &index);
    void showMenu(const QModelIndex &index, const QRect &face);
    void showMenuAt(const QModelIndex &index, const QPoint &globalPos);

    WorkspaceContext &m_context;
    FoldMachine &m_fold;
    FoldTreeModel *m_model = nullptr;
    FoldItemLine *m_delegate = nullptr;
    FoldActions *m_actions = nullptr;
    int m_paneWidth;
    QTimer m_hold;
    QPersistentModelIndex m_pressIndex;
    QPoint m_pressPos;
    bool m_pressed = false;
    bool m_dragging = false;
    // The dragged note and everything below it.
    QString m_draggedId;
    QSet<QString> m_draggedSubtree;
    // What the rows were last brought up to date with: the current note and its title, the
    // number of root notes and of notes in the trash (a deleted note moves there).
    QString m_seenCurrent;
    QString m_seenTitle;
    qsizetype m_seenRoots = -1;
    qsizetype m_seenRecycled = -1;
    // The view's look for its rows while it measures all of them (see updateGeometries()).
    std::optional<QStyleOptionViewItem> m_measureOption;
};
