#pragma once

// The viewer's one keyboard action, standing in for the note editor's key map: it names the
// chords the document actions are bound to, runs them and consumes the key, and keeps a small
// undo history of the note text (Ctrl+Z, Ctrl+Y).

#include "document_editor/keyboard_action.h"

#include <QStringList>
#include <memory>

class ViewerUndo {
public:
    explicit ViewerUndo(std::shared_ptr<MutableDocument> document);
    // Records the note text when it differs from the last entry.
    void record();
    bool undo(EditContext& context);
    bool redo(EditContext& context);

private:
    void restore(EditContext& context, const QString& markdown);
    std::shared_ptr<MutableDocument> m_document;
    QStringList m_entries;
    int m_current = -1;
};

[[nodiscard]] KeyboardAction viewerKeyHandler(std::shared_ptr<ViewerUndo> undo);
