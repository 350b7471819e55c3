#pragma once

#include "document/document_node.h"
#include "document/document_selection.h"
#include "document/list_item_node.h"
#include "editor/keys/editor_key_event_target.h"

#include <QHash>
#include <QString>

#include <optional>

class EditContext;
class QObject;

// The document key map: chord (see key_chord.h) to handler. Built once, never changed; several
// chords share a handler. The note page's key handler looks a chord up here after its own chords,
// and the tool dispatch runs the same handlers for the tools that carry a chord.
using KeyMapHandler = KeyMapResult (*)(EditorKeyEventTarget &target);
[[nodiscard]] const QHash<QString, KeyMapHandler> &keyMapHookVos();
// The chords in the order the map was written (for listings and tests).
[[nodiscard]] const QStringList &keyMapChords();

// ---- The handlers of styles, headings, lists, clearing, the raw source and the rest ----

KeyMapResult handleCtrlB(EditorKeyEventTarget &target);
KeyMapResult handleCtrlI(EditorKeyEventTarget &target);
KeyMapResult handleCtrlU(EditorKeyEventTarget &target);
KeyMapResult handleCtrlO(EditorKeyEventTarget &target);
KeyMapResult handleCtrlE(EditorKeyEventTarget &target);
KeyMapResult handleCtrlW(EditorKeyEventTarget &target);
KeyMapResult handleP(EditorKeyEventTarget &target);
KeyMapResult handleCode(EditorKeyEventTarget &target);
KeyMapResult handleBlockquote(EditorKeyEventTarget &target);
KeyMapResult handleOrderList(EditorKeyEventTarget &target);
KeyMapResult handleUnOrderList(EditorKeyEventTarget &target);
KeyMapResult handleCtrlT(EditorKeyEventTarget &target);
KeyMapResult handleCtrlR(EditorKeyEventTarget &target);
KeyMapResult handleCtrlShiftR(EditorKeyEventTarget &target);
KeyMapResult handleCtrlD(EditorKeyEventTarget &target);
KeyMapResult handleCtrlH(EditorKeyEventTarget &target);
KeyMapResult handleKeyBack(EditorKeyEventTarget &target);
KeyMapResult handleKeyDel(EditorKeyEventTarget &target);
KeyMapResult handleMove(EditorKeyEventTarget &target);
KeyMapResult handleCopy(EditorKeyEventTarget &target);
KeyMapResult handleCut(EditorKeyEventTarget &target);
KeyMapResult handlePaste(EditorKeyEventTarget &target);
KeyMapResult handleSelectAll(EditorKeyEventTarget &target);
// Undo and redo step the editor state's text history after the current key has been handled
// (the step rebuilds the text layer that is handling it).
KeyMapResult handleCtrlZ(EditorKeyEventTarget &target);
KeyMapResult handleCtrlShiftZ(EditorKeyEventTarget &target);

// ---- Shared block conversions (also used by the Space and Enter shortcuts) ----

// The text node holding the selection's base (none without a selection or for another node).
[[nodiscard]] DocumentNodePtr selectionBaseNode(const EditContext &context);

// Replaces the base node by a list item of `type` holding its text from `start` on (with its
// styles), at indent 0; the caret goes to the item's start. False (nothing changed) when the base
// is not a text block or the selection spans two blocks.
bool convertListItem(ListItemType type, const std::optional<DocumentSelection> &selection, EditContext &context,
                     int index = 0, bool isCheck = false, int start = 0);
// Replaces the base node by a code block holding its text from `start` on, with an empty paragraph
// after it; the caret goes to the code block's start, and again after 100 ms (on `timerOwner`'s
// thread, while it lives).
bool convertCode(const std::optional<DocumentSelection> &selection, EditContext &context, QObject *timerOwner,
                 int start = 0);
// Replaces a text block by a heading paragraph of `level` (1..6) with a new id holding `text`
// without styles; the caret goes to the text's end.
bool convertToHeading(EditContext &context, int level, const DocumentNodePtr &node, const QString &text);
