#pragma once

#include <QString>

class QKeyEvent;

// Key chords: the string naming one key press that the note editor's key handler, its key map and
// the tool catalogue speak ("Ctrl + Shift + >", "KEY + SPACE", "Ctrl + KEY + BACK").
//
// The modifier words "Ctrl", "Shift", "ALT" come first, then the words of the key, all joined by
// " + ". A printable key is named by its unshifted character, whatever Shift makes of it: Shift+8
// is the "8" key (and so "*"), Shift+. the "." key (">"), Shift+1 the "1" key.

// The label of the key that was pressed: the unshifted character of a printable key (letters in
// upper case), else the key's name ("Escape", "Enter", "Arrow Left", "Page Up", "F5"...). Empty
// for a key without a name.
[[nodiscard]] QString keyLabel(const QKeyEvent &event);

// The chord of a key event (never empty for a real key).
[[nodiscard]] QString getHandleKey(const QKeyEvent &event);

// The chord of a key label and modifier state (what getHandleKey computes).
[[nodiscard]] QString chordOf(const QString &label, bool control, bool shift, bool alt);
