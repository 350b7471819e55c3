#pragma once

#include <QToolButton>

#include <functional>

class WorkspaceContext;

// The menu button: shows or hides the desktop menu pane, or with the drawer flag opens the
// page's slide-in menu. Its tooltip reads "Hide menu" or "Show menu" and "(Ctrl+Tab)".
class BarController : public QToolButton
{
    Q_OBJECT
public:
    BarController(WorkspaceContext &context, bool drawer, QWidget *parent = nullptr);

    // Opens the page's drawer (drawer form only).
    std::function<void()> openDrawer;

private:
    void refresh();
    WorkspaceContext &m_context;
    bool m_drawer;
};
