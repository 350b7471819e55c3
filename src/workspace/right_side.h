#pragma once

#include "workspace/workspace_layout.h"

#include <QPointer>
#include <QWidget>

class EditorPaneBar;
class QStackedLayout;
class QTabBar;
class WorkspaceContext;

// The editor pane of the desktop and tablet layouts. On the desktop a 42-pixel bar sits on top
// (no bar on a tablet); below it one of: the new-note view while no note is current, the file
// centre or its notice while the file-centre flag is set, a spinner while the store is loading,
// or the note editor host. While the pane exists the change timer of the open note runs.
class RightSide : public QWidget
{
    Q_OBJECT
public:
    RightSide(WorkspaceContext &context, bool isPad, QWidget *parent = nullptr);
    ~RightSide() override;

    // The content width C and height H the layout gives the pane.
    void setArea(double contentWidth, double height);
    [[nodiscard]] EditorPaneFlags flags() const { return m_flags; }
    // What the body shows: "newNote", "fileCenter", "fileCenterNotice", "spinner", "editor" or
    // "unreadableNote" (the current note's file cannot be read).
    [[nodiscard]] QString bodyState() const;
    [[nodiscard]] EditorPaneBar *bar() const { return m_bar; }
    [[nodiscard]] QWidget *newNoteView() const { return m_newNote; }
    [[nodiscard]] QWidget *editorHost() const { return m_editorHost; }
    [[nodiscard]] class UnreadableNoteView *unreadableView() const { return m_unreadable; }
    [[nodiscard]] class FileCenterNotice *notice() const { return m_notice; }
    // Taps the new-note button.
    void createNote();

private:
    void refresh();
    void buildFileCenter();
    void updateFileCenterTab(int index);
    QWidget *buildNewNote();

    WorkspaceContext &m_context;
    bool m_isPad;
    double m_contentWidth = 0;
    double m_height = 0;
    EditorPaneFlags m_flags;
    EditorPaneBar *m_bar = nullptr;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_newNote = nullptr;
    class QLabel *m_errorText = nullptr;
    class FileCenterNotice *m_notice = nullptr;
    QWidget *m_spinner = nullptr;
    QWidget *m_editorHost = nullptr;
    class UnreadableNoteView *m_unreadable = nullptr;
    QPointer<QWidget> m_fileCenter;
    QTabBar *m_tabs = nullptr;
    QStackedLayout *m_fileCenterPages = nullptr;
    bool m_started = false;
};
