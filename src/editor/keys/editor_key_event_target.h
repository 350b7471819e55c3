#pragma once

class EditContext;
class EditorMachine;
class QKeyEvent;

// What every key-map handler works on, made afresh for each key: the edit context of the open
// note, its editor state and the key event.
struct EditorKeyEventTarget
{
    EditContext &editContext;
    EditorMachine &editor;
    QKeyEvent &keyEvent;
};

// The answer of a key-map handler: `handled` (the page runs its change handling and consumes the
// key), `skip` (the handler did its work; the page finishes it by chord and consumes the key),
// `ignored` (the key goes on to the text input).
enum class KeyMapResult { handled, skip, ignored };
