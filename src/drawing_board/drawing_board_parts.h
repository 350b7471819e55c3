#pragma once

#include "workspace/editor_views.h"

// The workspace's editor views with the whiteboard's tool bar (DrawTool) for the open note.
class DrawingEditorViews : public EditorViews
{
public:
    QWidget *createDrawTool(WorkspaceContext &context, bool small, bool portrait, QWidget *parent) override;
};

// Puts the canvas tool bar and the whiteboard's shape and thickness pop-ups into the note page's
// "paintTools" slot. Called once at start-up, before the first note opens; again changes nothing.
void installDrawingBoardParts();
