#pragma once

#include "workspace/sliding_pane.h"

class WorkspaceContext;

// The menu pane of the desktop layout, 200 wide while the menu is shown: on top a 200 by 40
// strip that moves the window when dragged and holds the user label; below it the menu pane
// (MenuDrawer) with the note tree.
class LeftSide : public SlidingPane
{
    Q_OBJECT
public:
    explicit LeftSide(WorkspaceContext &context, QWidget *parent = nullptr);

protected:
    void fill() override;
    void empty() override;
    // The pane's background from the theme in effect.
    void applyLook();

private:
    WorkspaceContext &m_context;
    QWidget *m_content = nullptr;
};
