#pragma once

#include <QToolButton>

class WorkspaceContext;

// "New note/folder": a new root note at the end of the root list, made current (the recycle bin
// in the note list first gives way to all notes).
class CreateController : public QToolButton
{
    Q_OBJECT
public:
    explicit CreateController(WorkspaceContext &context, QWidget *parent = nullptr);

    static void create(WorkspaceContext &context);

private:
    WorkspaceContext &m_context;
};
