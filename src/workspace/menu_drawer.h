#pragma once

#include <QWidget>

#include <functional>

class FoldList;
class FoldMachine;
class MenuItem;
class RecycleItem;
class WorkspaceContext;

// The menu pane: the note tree (with the FoldMachine the pane makes for it, living as long as the
// pane) and three fixed rows at the bottom: "File center", the recycle bin and "Settings". 200
// wide in the desktop pane, 260 in the tablet and phone drawers.
//
// The tree sits 8 from the top on the desktop (54 in a drawer) and is as high as the window less
// 165 (desktop), 170 (tablet) or 200 (phone), the window taken as at least 200 high; the rows'
// bottom edges lie 80, 44 and 8 above the pane's bottom.
class MenuDrawer : public QWidget
{
    Q_OBJECT
public:
    MenuDrawer(WorkspaceContext &context, int width, bool isPhone, bool isPad,
               QWidget *parent = nullptr);

    // Closes the drawer that holds the pane (tablet and phone).
    void setCloseDrawer(std::function<void()> closeDrawer);

    [[nodiscard]] FoldList *foldList() const { return m_tree; }
    [[nodiscard]] FoldMachine *foldMachine() const { return m_fold; }
    [[nodiscard]] MenuItem *fileCenterRow() const { return m_fileCenter; }
    [[nodiscard]] MenuItem *settingsRow() const { return m_settings; }
    [[nodiscard]] RecycleItem *recycleRow() const { return m_recycle; }

    // "File center": shows the file centre in place of the editor, or leaves it.
    void toggleFileCenter();
    // "Settings": the settings page.
    void openSettings();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The rows' icons and text colours from the theme in effect.
    void applyLook();
    void place();
    void refresh();

    WorkspaceContext &m_context;
    bool m_isPhone;
    bool m_isPad;
    FoldMachine *m_fold = nullptr;
    FoldList *m_tree = nullptr;
    MenuItem *m_fileCenter = nullptr;
    RecycleItem *m_recycle = nullptr;
    MenuItem *m_settings = nullptr;
};
