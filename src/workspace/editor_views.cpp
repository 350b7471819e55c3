#include "workspace/editor_views.h"

#include "workspace/note_editor_placeholder.h"

EditorViews::~EditorViews() = default;

QWidget *EditorViews::createEditorHost(WorkspaceContext &context, QWidget *parent)
{
    return new NoteEditorPlaceholder(context, parent);
}
