// The note page's only keyboard action. It handles the page's own chords and passes every other
// key on to the text input. This is the basic set (undo and redo, inline styles, clipboard,
// deletion, caret movement); the key map of the note editor extends it here.

#include "editor/s_editor_state.h"

#include "document_editor/document_keyboard_actions.h"
#include "editor/editor_machine.h"

#include <QKeyEvent>
#include <QTimer>

ExecutionInstruction SEditorState::keyHandler(EditContext &context, QKeyEvent &event)
{
    const int key = event.key();
    const bool control = event.modifiers() & Qt::ControlModifier;
    const bool shift = event.modifiers() & Qt::ShiftModifier;
    if (control) {
        switch (key) {
        case Qt::Key_Z: {
            // An undo replaces the text layer: it runs after the key handler has returned.
            EditorMachine *editor = &m_editor;
            QTimer::singleShot(0, this, [editor, shift] { shift ? editor->historyRedo() : editor->historyUndo(); });
            return ExecutionInstruction::blocked;
        }
        case Qt::Key_B:
            cmdBToToggleBold(context);
            return ExecutionInstruction::blocked;
        case Qt::Key_I:
            cmdIToToggleItalics(context);
            return ExecutionInstruction::blocked;
        case Qt::Key_U:
            cmdIToToggleUnderLine(context);
            return ExecutionInstruction::blocked;
        case Qt::Key_A:
            selectAllWhenCmdAIsPressed(context);
            return ExecutionInstruction::blocked;
        case Qt::Key_C:
            copyWhenCmdCIsPressed(context);
            return ExecutionInstruction::blocked;
        case Qt::Key_X:
            cutWhenCmdXIsPressed(context);
            return ExecutionInstruction::blocked;
        case Qt::Key_V:
            pasteWhenCmdVIsPressed(context);
            return ExecutionInstruction::blocked;
        default:
            break;
        }
    }
    if (key == Qt::Key_Backspace) {
        if (backspaceToClearParagraphBlockType(context, event) == ExecutionInstruction::continueExecution)
            backspaceToRemoveUpstreamContent(context, event);
        return ExecutionInstruction::blocked;
    }
    if (key == Qt::Key_Delete) {
        backspaceToRemoveDownstreamContent(context, event);
        return ExecutionInstruction::blocked;
    }
    if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down) {
        moveUpDownLeftAndRightWithArrowKeys(context, event);
        return ExecutionInstruction::blocked;
    }
    return ExecutionInstruction::continueExecution;
}
