#pragma once

#include <QToolButton>

class WorkspaceContext;

// The note-list button: shows or hides the note-list pane ("Show global search" or "Hide global
// search", "(Ctrl+Q)"). On a tablet it also closes the outline-and-search side bar.
class CenterBar : public QToolButton
{
    Q_OBJECT
public:
    explicit CenterBar(WorkspaceContext &context, QWidget *parent = nullptr);

    void press();

private:
    void refresh();
    WorkspaceContext &m_context;
};
