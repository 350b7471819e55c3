#pragma once

#include "document/edit_context.h"

#include <QKeyEvent>
#include <QList>
#include <functional>

// The answer of a keyboard action.
enum class ExecutionInstruction {
    // The action did not act: the next action is asked.
    continueExecution,
    // Stop here; the key is reported as not consumed and goes on to the text input.
    haltExecution,
    // Stop here; the key is consumed.
    blocked,
};

// Looks at one key event and acts on the document or lets the next action try.
using KeyboardAction = std::function<ExecutionInstruction(EditContext& editContext, QKeyEvent& keyEvent)>;

// Runs the actions in order while they answer continueExecution; true (consumed) only when the
// last answer is blocked. Logs "Handling key press: " and the event first.
bool runKeyboardActions(const QList<KeyboardAction>& actions, EditContext& editContext, QKeyEvent& keyEvent);
