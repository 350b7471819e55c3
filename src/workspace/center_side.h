#pragma once

#include "workspace/sliding_pane.h"

class ListDrawer;
class SearchBarController;
class WorkspaceContext;

// The note-list pane of the desktop and tablet layouts, 233 wide while the list is shown: the
// list header with the note search field (inside the window's drag area on the desktop) and the
// note list below it. While hidden it is empty, so its search field is gone and the search text
// with it; the list keeps its rows.
//
// When the store has replaced the current note under the editor, the pane reloads the editor a
// second later.
class CenterSide : public SlidingPane
{
    Q_OBJECT
public:
    CenterSide(WorkspaceContext &context, bool isPad, QWidget *parent = nullptr);

    // The change handler of the search field: the list shows all notes, then the search runs.
    static void valueChange(WorkspaceContext &context, const QString &text);

    [[nodiscard]] ListDrawer *list() const { return m_list; }
    [[nodiscard]] SearchBarController *header() const { return m_header; }

protected:
    void fill() override;
    void empty() override;

private:
    void checkReload();

    WorkspaceContext &m_context;
    bool m_isPad;
    QWidget *m_content = nullptr;
    ListDrawer *m_list = nullptr;
    SearchBarController *m_header = nullptr;
    bool m_reloadPending = false;
};
