#pragma once

#include <QToolButton>

class WorkspaceContext;

// The outline-and-search button: asks the note editor to show or hide its side bar ("Show
// outline & search" or "Hide outline & search", "(Ctrl+F)"). On a tablet it also hides the note
// list while that is shown.
class RightBar : public QToolButton
{
    Q_OBJECT
public:
    explicit RightBar(WorkspaceContext &context, QWidget *parent = nullptr);

    void press();

private:
    void refresh();
    WorkspaceContext &m_context;
};
