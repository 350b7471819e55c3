#pragma once

#include <QToolButton>

class WorkspaceContext;

// "Today": a new root note titled with the local date and time as the interface language writes
// it (todayTitle) and tagged "Shorthand" in that language; the tag joins the tag list.
class CreateTodayController : public QToolButton
{
    Q_OBJECT
public:
    explicit CreateTodayController(WorkspaceContext &context, QWidget *parent = nullptr);

    static void create(WorkspaceContext &context);

private:
    WorkspaceContext &m_context;
};
