#pragma once

class Entity;
class QWidget;
class WorkspaceContext;

// The note editor's views that the workspace places: the editor host (the note screen), the
// note's toolbar and the whiteboard's tool bar. The note editor and the drawing board install the
// real ones; until then the host is a stand-in that shows the note's title and "not available".
// The toolbar is the note editor's ToolBar over the workspace's toasts, dialogs and note opener.
class EditorViews
{
public:
    virtual ~EditorViews();

    // The editor host: a spinner while the editor re-initialises or no note is loaded, else the
    // editor of the current note. It follows the store and the editor machine by itself.
    virtual QWidget *createEditorHost(WorkspaceContext &context, QWidget *parent);
    // The open note's toolbar (mode tabs and "More"), or none.
    virtual QWidget *createToolBar(WorkspaceContext &context, const Entity &note, bool narrow,
                                   bool portrait, QWidget *parent);
    // The tablet's insert-tool panel shown in the app bar while the text editor has the focus, or
    // none.
    virtual QWidget *createToolPanelPad(WorkspaceContext &context, bool portrait, bool narrow, QWidget *parent);
    // The whiteboard's tool bar, or none.
    virtual QWidget *createDrawTool(WorkspaceContext &, bool /*small*/, bool /*portrait*/,
                                    QWidget * /*parent*/)
    {
        return nullptr;
    }
};
