/*
 * Runs the document actions bound to key events and keeps an undo history of whole Markdown texts.
 * The handler records the text before it looks at a key, which catches changes made since the last
 * one, and again after an action that may edit. Undo and redo move an index through the entries
 * and replace the document's nodes with those read from the chosen text. They do not bring back
 * the selection.
 */
#include "viewer_key_handler.h"

#include "document/common_editor_operations.h"
#include "document/document_editor_transaction.h"
#include "document/markdown/markdown_reader.h"
#include "document/markdown/markdown_writer.h"
#include "document_editor/document_keyboard_actions.h"

// Recording at once makes the starting text entry 0, the oldest state undo can reach at first.
ViewerUndo::ViewerUndo(std::shared_ptr<MutableDocument> document) : m_document(std::move(document)) { record(); }

void ViewerUndo::record()
{
    const QString markdown = serializeDocumentToMarkdown(m_document->nodes());
    // Unchanged text leaves the entries alone, so a key that merely moves the caret does not drop
    // what redo could bring back.
    if (m_current >= 0 && m_entries.at(m_current) == markdown)
        return;
    // New text cuts off the undone entries: with A, B, C and the index at A, recording D leaves A,
    // D and the index at 1.
    m_entries = m_entries.mid(0, m_current + 1);
    m_entries.append(markdown);
    // Past 50 entries the oldest goes. The index is computed afterwards from the size, so it still
    // points at the newest entry.
    if (m_entries.size() > 50)
        m_entries.removeFirst();
    m_current = int(m_entries.size()) - 1;
}

void ViewerUndo::restore(EditContext& context, const QString& markdown)
{
    const QList<DocumentNodePtr> nodes = deserializeMarkdownToDocument(markdown, false);
    // The selection refers to nodes that are about to be deleted, so it is cleared first.
    context.composer().clearSelection();
    context.editor().executeCommand(EditorCommandFunction([&](MutableDocument& document, DocumentEditorTransaction& t) {
        while (document.nodeCount() > 0)
            t.deleteNode(document.nodes().last());
        // The document is empty here, so inserting at 0, 1, 2 and so on appends the nodes in
        // order.
        for (int i = 0; i < nodes.size(); ++i)
            t.insertNodeAt(i, nodes.at(i));
    }));
}

bool ViewerUndo::undo(EditContext& context)
{
    // Saves text not yet recorded, so that redo can return to it. With entries A, B and the
    // document at C, this adds C, then undo restores B.
    record();
    if (m_current <= 0)
        return false;
    --m_current;
    restore(context, m_entries.at(m_current));
    return true;
}

bool ViewerUndo::redo(EditContext& context)
{
    if (m_current + 1 >= m_entries.size())
        return false;
    ++m_current;
    restore(context, m_entries.at(m_current));
    return true;
}

KeyboardAction viewerKeyHandler(std::shared_ptr<ViewerUndo> undo)
{
    return [undo](EditContext& context, QKeyEvent& event) {
        const int key = event.key();
        const bool control = event.modifiers() & Qt::ControlModifier;
        // For keys that may change the text: records the result and consumes the key.
        auto done = [&] {
            undo->record();
            return ExecutionInstruction::blocked;
        };
        // The key is consumed even when there is nothing to undo. Both history chords come before
        // the record() below.
        if (control && key == Qt::Key_Z)
            return undo->undo(context), ExecutionInstruction::blocked;
        if (control && key == Qt::Key_Y)
            return undo->redo(context), ExecutionInstruction::blocked;
        undo->record();
        if (key == Qt::Key_Backspace) {
            backspaceToClearParagraphBlockType(context, event);
            backspaceToRemoveUpstreamContent(context, event);
            return done();
        }
        if (key == Qt::Key_Delete) {
            backspaceToRemoveDownstreamContent(context, event);
            return done();
        }
        if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down) {
            moveUpDownLeftAndRightWithArrowKeys(context, event);
            return ExecutionInstruction::blocked;
        }
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !control) {
            context.operations().insertBlockLevelNewline();
            return done();
        }
        // Plain keys, such as typed characters, are passed on. Their text is recorded when the
        // next key arrives.
        if (!control)
            return ExecutionInstruction::continueExecution;
        switch (key) {
        case Qt::Key_A: selectAllWhenCmdAIsPressed(context); return ExecutionInstruction::blocked;
        case Qt::Key_C: copyWhenCmdCIsPressed(context); return ExecutionInstruction::blocked;
        case Qt::Key_X: cutWhenCmdXIsPressed(context); return done();
        case Qt::Key_V: pasteWhenCmdVIsPressed(context); return done();
        case Qt::Key_B: cmdBToToggleBold(context); return done();
        case Qt::Key_I: cmdIToToggleItalics(context); return done();
        case Qt::Key_U: cmdIToToggleUnderLine(context); return done();
        // The key codes of the digits are consecutive, so Ctrl+3 gives level 3. The node holding
        // the selection's extent is converted, if it is a text node.
        case Qt::Key_1: case Qt::Key_2: case Qt::Key_3: case Qt::Key_4: case Qt::Key_5: case Qt::Key_6: {
            const std::optional<DocumentSelection> selection = context.composer().selection();
            if (selection) {
                const DocumentNodePtr node = context.editor().document().getNode(selection->extent);
                if (const auto text = nodeAs<TextNode>(node))
                    convertToHeader(context, key - Qt::Key_0, node, text->plainText());
            }
            return done();
        }
        default:
            return ExecutionInstruction::continueExecution;
        }
    };
}
