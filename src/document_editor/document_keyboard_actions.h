#pragma once

#include "document/mutable_document.h"
#include "document_editor/keyboard_action.h"

#include <QString>

// The document's keyboard actions and the routines the note editor's key handlers call directly.
// They log on the printing logger "document_keyboard_actions".

// Backspace at offset 0 of a paragraph drops its block type (haltExecution when it did).
ExecutionInstruction backspaceToClearParagraphBlockType(EditContext& editContext, QKeyEvent& keyEvent);
// Backspace deletes upstream; Delete deletes downstream (haltExecution when something changed).
ExecutionInstruction backspaceToRemoveUpstreamContent(EditContext& editContext, QKeyEvent& keyEvent);
ExecutionInstruction backspaceToRemoveDownstreamContent(EditContext& editContext, QKeyEvent& keyEvent);
// Arrows: Left/Right by character, with Alt by word, with Control to the line's start or end;
// Up/Down by line; Shift extends the selection.
ExecutionInstruction moveUpDownLeftAndRightWithArrowKeys(EditContext& editContext, QKeyEvent& keyEvent);

ExecutionInstruction selectAllWhenCmdAIsPressed(EditContext& editContext);
// Copy: a caret in a text block copies (and selects) the whole block; on an image or file its
// link form; an expanded selection copies whole blocks as note text without row prefixes.
ExecutionInstruction copyWhenCmdCIsPressed(EditContext& editContext);
// Cut: an expanded selection as plain text, then deleted; a caret cuts its whole block (a table
// or formula as note text, so nothing is lost).
ExecutionInstruction cutWhenCmdXIsPressed(EditContext& editContext);
// Paste of the clipboard's plain text at the caret (an expanded selection is deleted first).
ExecutionInstruction pasteWhenCmdVIsPressed(EditContext& editContext);
// The same paste of a text already read with `readClipboardForPaste`.
ExecutionInstruction pasteWhenCmdVIsPressed(EditContext& editContext, const QString& text);
// Reads the clipboard's text for a paste now, and keeps it until the clipboard changes.
QString readClipboardForPaste();
// Keeps `text`, read from the clipboard another way, as readClipboardForPaste does; returns it.
QString keepClipboardTextOfPaste(const QString& text);
// The clipboard's text as the last paste read it, while the clipboard has not changed since (a
// large clipboard of another program takes long to read again); otherwise read now.
QString clipboardTextOfLastPaste();

ExecutionInstruction cmdBToToggleBold(EditContext& editContext);
ExecutionInstruction cmdIToToggleItalics(EditContext& editContext);
ExecutionInstruction cmdIToToggleUnderLine(EditContext& editContext);
ExecutionInstruction cmdIToToggleStrikeThrough(EditContext& editContext);
ExecutionInstruction cmdBToToggleLabel(EditContext& editContext);
ExecutionInstruction cmdBToToggleTT(EditContext& editContext);
ExecutionInstruction cmdBToToggleCode(EditContext& editContext);
ExecutionInstruction cmdBToClearAttributions(EditContext& editContext);

// Makes the text node a heading of the level (1..6; any other level leaves "blockType" without
// value) holding `text`, keeping the node's id and the inline styles of the part of its text that
// `text` is; the caret goes to the end of the text.
ExecutionInstruction convertToHeader(EditContext& editContext, int level, const DocumentNodePtr& node,
                                     const QString& text);

// The paste helpers, for tests.
// Where the caret stands once the selection is deleted: the upstream end (offset 0 of a block
// without text). Throws DocumentException when an end's node is missing.
[[nodiscard]] DocumentPosition getDocumentPositionAfterDeletion(const MutableDocument& document,
                                                                const DocumentSelection& selection);
// The clipboard text made ready for pasting: into a code block every real line break stays
// single; elsewhere line breaks become paragraph breaks, except between code fences. A literal
// backslash-r-backslash-n stays text. Empty when the text is diagram JSON (the note editor pastes
// that).
[[nodiscard]] QString normalizePastedText(const QString& text, bool intoCodeBlock);
// A long paste in two steps: the blocks are made from the text anywhere (plain data work, for a
// worker thread), then pasted at the caret on the UI thread as the paste key does. `intoCodeBlock`
// is pastesIntoCode of the caret the paste goes to.
[[nodiscard]] bool pastesIntoCode(const EditContext& editContext);
[[nodiscard]] NodeList pastedBlocksOf(const QString& text, bool intoCodeBlock);
ExecutionInstruction pasteBlocksWhenCmdVIsPressed(EditContext& editContext, const NodeList& blocks);
// Pastes `text` at the caret as the paste key does (without reading the clipboard).
void pasteText(EditContext& editContext, const DocumentPosition& pastePosition, const QString& text);
