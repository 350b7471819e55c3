// The note page's only keyboard action: the page's key handler and key map (NotePageActions)
// serve the page's own chords and pass every other key on to the text input.

#include "editor/screen/s_editor_state.h"

#include "editor/keys/note_page_actions.h"

ExecutionInstruction SEditorState::keyHandler(EditContext &context, QKeyEvent &event)
{
    return m_actions->keyHandler(context, event);
}
