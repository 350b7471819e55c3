#pragma once

#include <QWidget>

class CenterSide;
class PageAppBar;
class RightSide;
class SlideDrawer;
class WorkspaceContext;

// The tablet layout: the app bar, the note-list pane and the editor pane (without its bar) in a
// row, and the menu as a 260-wide slide-in drawer that a swipe from the left edge opens.
class PadView : public QWidget
{
    Q_OBJECT
public:
    explicit PadView(WorkspaceContext &context, QWidget *parent = nullptr);

    void setArea(double width, double height, double contentWidth);
    [[nodiscard]] CenterSide *centerSide() const { return m_center; }
    [[nodiscard]] RightSide *rightSide() const { return m_right; }
    [[nodiscard]] SlideDrawer *drawer() const { return m_drawer; }

private:
    WorkspaceContext &m_context;
    PageAppBar *m_appBar = nullptr;
    CenterSide *m_center = nullptr;
    RightSide *m_right = nullptr;
    SlideDrawer *m_drawer = nullptr;
};
