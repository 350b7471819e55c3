/*
 * Carries out the editor's keyboard commands: caret movement, deletion, clipboard work, inline
 * styles and headings. runKeyboardActions offers a key event to a list of actions in order until
 * one answers something other than continueExecution, which is how an action passes on a key it
 * doesn't handle. A text paste is a chain: the clipboard text is read and kept, clearForPaste
 * deletes an expanded selection and settles the target, normalizePastedText adjusts the line
 * breaks and a PasteEditorCommand inserts the result. The kept clipboard text is shared between
 * calls and is dropped when the clipboard changes.
 */
#include "document_editor/document_keyboard_actions.h"

#include "document/code_node.h"
#include "document/commands/delete_selection_command.h"
#include "document/common_editor_operations.h"
#include "document/document_exception.h"
#include "document/file_node.h"
#include "document/image_node.h"
#include "document/latex_node.h"
#include "document/logger.h"
#include "document/markdown/markdown_writer.h"
#include "document/paragraph_node.h"
#include "document/table_node.h"
#include "document_editor/document_editor_log.h"
#include "document_editor/paste_editor_command.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

const Logger& actionLog()
{
    static const Logger logger(QStringLiteral("document_keyboard_actions"));
    return logger;
}

void saveToClipboard(const QString& text)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

// A block that is neither an image nor a file gives an empty string; cut deals with tables and
// formulas before it comes here.
QString linkFormOf(const DocumentNode& node)
{
    if (const auto* image = dynamic_cast<const ImageNode*>(&node))
        return QStringLiteral("![") + image->altText() + QStringLiteral("](") + image->imageUrl() + QLatin1Char(')');
    if (const auto* file = dynamic_cast<const FileNode*>(&node))
        return QStringLiteral("![") + file->altText() + QStringLiteral("](") + file->src() + QLatin1Char(')');
    return QString();
}

bool isTextEntryNode(const DocumentNode& node)
{
    return dynamic_cast<const ParagraphNode*>(&node) || dynamic_cast<const ListItemNode*>(&node)
        || dynamic_cast<const CodeNode*>(&node);
}

// A caret has no text to restyle, so the toggle goes to the composer's own attributions, while an
// expanded selection has its text changed. Without a selection the answer is blocked, which
// runKeyboardActions reports as true.
ExecutionInstruction toggle(EditContext& editContext, const Attribution& attribution)
{
    const std::optional<DocumentSelection> selection = editContext.composer().selection();
    if (!selection)
        return ExecutionInstruction::blocked;
    if (selection->isCollapsed())
        editContext.operations().toggleComposerAttributions(AttributionSet{attribution});
    else
        editContext.operations().toggleAttributionsOnSelection(AttributionSet{attribution});
    return ExecutionInstruction::haltExecution;
}

// Each run of line breaks (and Windows line ends) becomes `separator`.
// One pass over the text; a text whose runs are all `separator` already (the usual case for a
// long paste) comes back shared, not copied.
QString normalizeBreaks(QString text, QStringView separator)
{
    if (text.contains(QLatin1String("\r\n")))
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // This pointer and the size stay valid only while the text is left unmodified, so nothing
    // below may change it; the result is built in a separate string.
    const QChar* chars = text.constData();
    const qsizetype size = text.size();
    const auto breakAt = [chars, size](qsizetype i) -> qsizetype {
        if (chars[i] == u'\n')
            return 1;
        // A "\r\n" can still turn up after the replacement above, because "\r\r\n" has just become
        // "\r\n". A lone "\r" is no break and stays as text.
        return chars[i] == u'\r' && i + 1 < size && chars[i + 1] == u'\n' ? 2 : 0;
    };
    QString out;
    bool changed = false;
    qsizetype copied = 0; // text before this is in `out` once something changed
    for (qsizetype i = 0; i < size;) {
        qsizetype start = text.indexOf(u'\n', i);
        if (start < 0)
            break;
        // Takes the "\r" of a remaining "\r\n" into the run, so that it isn't copied out as text
        // in front of the separator.
        if (start > i && chars[start - 1] == u'\r')
            --start;
        qsizetype end = start;
        while (end < size) {
            const qsizetype step = breakAt(end);
            if (!step)
                break;
            end += step;
        }
        // With the separator "\n\n", "a\nb\n\nc" has its first run rewritten and its second left
        // alone: "a" and the separator are appended, and the untouched rest "b\n\nc" follows in
        // one piece after the loop, giving "a\n\nb\n\nc".
        if (QStringView(chars + start, end - start) != separator) {
            if (!changed) {
                out.reserve(size + separator.size());
                changed = true;
            }
            out.append(QStringView(chars + copied, start - copied));
            out.append(separator);
            copied = end;
        }
        // A run holds at least the line break that was found, so the scan moves forward on each
        // round.
        i = end;
    }
    if (!changed)
        return text;
    out.append(QStringView(chars + copied, size - copied));
    return out;
}

// Where each run of three or more backticks starts.
QList<qsizetype> fenceStarts(const QString& text)
{
    QList<qsizetype> starts;
    const qsizetype size = text.size();
    for (qsizetype i = text.indexOf(QLatin1String("```")); i >= 0 && i < size;) {
        starts.append(i);
        // Skips the whole run, so six backticks in a row count as one fence and not as two.
        while (i < size && text.at(i) == u'`')
            ++i;
        i = text.indexOf(QLatin1String("```"), i);
    }
    return starts;
}

} // namespace

// Belongs before backspaceToRemoveUpstreamContent in an action list: runKeyboardActions stops at
// the first action that handles the key, and the other one takes Backspace wherever it can delete
// something.
ExecutionInstruction backspaceToClearParagraphBlockType(EditContext& editContext, QKeyEvent& keyEvent)
{
    if (keyEvent.key() != Qt::Key_Backspace)
        return ExecutionInstruction::continueExecution;
    const std::optional<DocumentSelection> selection = editContext.composer().selection();
    if (!selection || !selection->isCollapsed())
        return ExecutionInstruction::continueExecution;
    const auto paragraph = nodeAs<ParagraphNode>(editContext.editor().document().getNode(selection->extent));
    const TextNodePosition* position = selection->extent.nodePosition.asText();
    // Away from offset 0, or in a block that isn't a paragraph, the key passes on so that a later
    // action can do the ordinary deletion.
    if (!paragraph || !position || position->offset != 0)
        return ExecutionInstruction::continueExecution;
    return editContext.operations().convertToParagraph() ? ExecutionInstruction::haltExecution
                                                         : ExecutionInstruction::continueExecution;
}

ExecutionInstruction backspaceToRemoveUpstreamContent(EditContext& editContext, QKeyEvent& keyEvent)
{
    if (keyEvent.key() != Qt::Key_Backspace)
        return ExecutionInstruction::continueExecution;
    return editContext.operations().deleteUpstream() ? ExecutionInstruction::haltExecution
                                                     : ExecutionInstruction::continueExecution;
}

// Answers to the Delete key, not to Backspace as its name suggests.
ExecutionInstruction backspaceToRemoveDownstreamContent(EditContext& editContext, QKeyEvent& keyEvent)
{
    if (keyEvent.key() != Qt::Key_Delete)
        return ExecutionInstruction::continueExecution;
    return editContext.operations().deleteDownstream() ? ExecutionInstruction::haltExecution
                                                       : ExecutionInstruction::continueExecution;
}

ExecutionInstruction moveUpDownLeftAndRightWithArrowKeys(EditContext& editContext, QKeyEvent& keyEvent)
{
    const int key = keyEvent.key();
    const bool shift = keyEvent.modifiers() & Qt::ShiftModifier;
    CommonEditorOperations& operations = editContext.operations();
    bool moved = false;
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        actionLog().log(QStringLiteral("moveUpDownLeftAndRightWithArrowKeys"), QStringLiteral(" - handling left arrow key"));
        MovementModifiers modifiers;
        // Control wins when Alt is held as well. Up and Down look at Shift alone.
        if (keyEvent.modifiers() & Qt::ControlModifier)
            modifiers.insert(MovementModifier::line());
        else if (keyEvent.modifiers() & Qt::AltModifier)
            modifiers.insert(MovementModifier::word());
        moved = key == Qt::Key_Left ? operations.moveCaretUpstream(shift, modifiers)
                                    : operations.moveCaretDownstream(shift, modifiers);
    } else if (key == Qt::Key_Up) {
        actionLog().log(QStringLiteral("moveUpDownLeftAndRightWithArrowKeys"), QStringLiteral(" - handling up arrow key"));
        moved = operations.moveCaretUp(shift);
    } else if (key == Qt::Key_Down) {
        actionLog().log(QStringLiteral("moveUpDownLeftAndRightWithArrowKeys"),
                        QStringLiteral(" - handling down arrow key"));
        moved = operations.moveCaretDown(shift);
    } else {
        return ExecutionInstruction::continueExecution;
    }
    // A move that reports no change, like a key that isn't an arrow, is left to the next action.
    return moved ? ExecutionInstruction::haltExecution : ExecutionInstruction::continueExecution;
}

ExecutionInstruction selectAllWhenCmdAIsPressed(EditContext& editContext)
{
    return editContext.operations().selectAll() ? ExecutionInstruction::haltExecution
                                                : ExecutionInstruction::continueExecution;
}

ExecutionInstruction copyWhenCmdCIsPressed(EditContext& editContext)
{
    const std::optional<DocumentSelection> selection = editContext.composer().selection();
    if (!selection)
        return ExecutionInstruction::continueExecution;
    const MutableDocument& document = editContext.editor().document();
    QString text;
    if (selection->isCollapsed()) {
        const DocumentNodePtr node = document.getNode(selection->extent);
        if (!node)
            return ExecutionInstruction::continueExecution;
        if (const auto textNode = nodeAs<TextNode>(node)) {
            text = CommonEditorOperations::plainTextToCopy(*node);
            const int shown = int(textNode->plainText().size());
            // The selection is measured on the node's own text, since its offsets are positions
            // there and not in the copied string. Unless the block is empty, the selection is now
            // expanded, so a second copy takes the other branch.
            editContext.composer().setSelection(DocumentSelection({node->id(), TextNodePosition(0)},
                                                                  {node->id(), TextNodePosition(shown)}));
        } else {
            text = linkFormOf(*node);
        }
    } else {
        // Blocks copied whole leave their row-group prefix behind; the user's own text keeps
        // whatever brackets it holds.
        text = CommonEditorOperations::textInSelectionNew(document, *selection,
                                                          CommonEditorOperations::RowPrefix::drop);
    }
    saveToClipboard(text);
    return ExecutionInstruction::haltExecution;
}

// Both branches fill the clipboard before they delete, because the text is read from the very
// nodes the deletion changes or removes.
ExecutionInstruction cutWhenCmdXIsPressed(EditContext& editContext)
{
    const std::optional<DocumentSelection> selection = editContext.composer().selection();
    if (!selection)
        return ExecutionInstruction::continueExecution;
    const MutableDocument& document = editContext.editor().document();
    if (!selection->isCollapsed()) {
        saveToClipboard(CommonEditorOperations::textInSelection(document, *selection));
        editContext.operations().deleteSelection();
        return ExecutionInstruction::haltExecution;
    }
    const DocumentNodePtr node = document.getNode(selection->extent);
    if (!node)
        return ExecutionInstruction::continueExecution;
    QString text;
    if (nodeAs<TextNode>(node)) {
        text = CommonEditorOperations::plainTextToCopy(*node);
    } else if (nodeAs<TableNode>(node) || nodeAs<LatexNode>(node)) {
        // The block itself in note text, so that pasting brings it back.
        nodeToMarkdown(*node, text);
        // Drops the line breaks at the end, so the clipboard stops at the block's own last line.
        while (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
    } else {
        text = linkFormOf(*node);
    }
    saveToClipboard(text);
    editContext.operations().deleteNode(node->id());
    return ExecutionInstruction::haltExecution;
}

// Works on the document as it stands before the deletion, so callers must ask first: afterwards
// the node of either end may be gone, and the lookup would throw.
DocumentPosition getDocumentPositionAfterDeletion(const MutableDocument& document, const DocumentSelection& selection)
{
    const DocumentNodePtr baseNode = document.getNode(selection.base);
    if (!baseNode)
        throw DocumentException(
            QStringLiteral("Failed to _getDocumentPositionAfterDeletion because the base node no longer exists."));
    const DocumentNodePtr extentNode = document.getNode(selection.extent);
    if (!extentNode)
        throw DocumentException(
            QStringLiteral("Failed to _getDocumentPositionAfterDeletion because the extent node no longer exists."));
    if (baseNode == extentNode) {
        // A binary position has no text offset to keep. The answer is a text position under the
        // same id, so it suits a document where the deletion leaves a text node with that id.
        if (selection.base.nodePosition.isBinary())
            return DocumentPosition(baseNode->id(), TextNodePosition(0));
        const TextNodePosition* base = selection.base.nodePosition.asText();
        const TextNodePosition* extent = selection.extent.nodePosition.asText();
        if (!base || !extent)
            throw DocumentException(QStringLiteral("Unknown selection position type: ") + selection.base.toString()
                                    + QStringLiteral(", for node: ") + baseNode->toString()
                                    + QStringLiteral(", within document selection: ") + selection.toString());
        // The selection may have been made backwards: base 7 and extent 3 give 3.
        return DocumentPosition(baseNode->id(), TextNodePosition(qMin(base->offset, extent->offset)));
    }
    // The nodes differ here, so their order in the document alone decides which end is upstream;
    // offsets play no part.
    const bool baseFirst = document.getNodeIndex(baseNode) < document.getNodeIndex(extentNode);
    const DocumentPosition& upstream = baseFirst ? selection.base : selection.extent;
    if (upstream.nodePosition.isBinary())
        return DocumentPosition(upstream.nodeId, TextNodePosition(0));
    return upstream;
}

QString normalizePastedText(const QString& text, bool intoCodeBlock)
{
    static const QString diagramPrefix = QStringLiteral("{\"components\":[{");
    if (text.startsWith(diagramPrefix))
        return QString();
    // A run of breaks counts as one, so blank lines in pasted code close up: "a\n\nb" becomes
    // "a\nb".
    if (intoCodeBlock)
        return normalizeBreaks(text, u"\n");
    const QList<qsizetype> fences = fenceStarts(text);
    // A single fence has no partner to enclose code with, so the text is treated as ordinary
    // paragraphs.
    if (fences.size() < 2)
        return normalizeBreaks(text, u"\n\n");
    // Pieces between fences alternate: outside code (paragraph breaks), inside code (single breaks).
    QList<qsizetype> cuts{0};
    // The cuts are the bounds of the pieces. A text that opens with a fence gets an empty first
    // piece, which keeps even pieces outside code and odd ones inside.
    cuts << fences << text.size();
    QString result;
    for (qsizetype i = 0; i + 1 < cuts.size(); ++i) {
        const QString piece = text.mid(cuts[i], cuts[i + 1] - cuts[i]);
        // A piece begins with its fence, so the closing backticks lead the outside piece after the
        // code. "a\n```\nx\ny\n```\nb" is cut at 0, 2, 10 and 15: "a\n" and "```\nb" get double
        // breaks, while "```\nx\ny\n" keeps single ones. With an odd number of fences, the text
        // after the last one counts as code.
        result += normalizeBreaks(piece, i % 2 == 0 ? QStringView(u"\n\n") : QStringView(u"\n"));
    }
    return result;
}

void pasteText(EditContext& editContext, const DocumentPosition& pastePosition, const QString& text)
{
    const bool intoCode = bool(nodeAs<CodeNode>(editContext.editor().document().getNode(pastePosition)));
    const QString normalized = normalizePastedText(text, intoCode);
    // Tests the raw text, because an empty normalised text doesn't prove diagram JSON: an empty
    // clipboard gives the same, and that still goes on to the command.
    if (text.startsWith(QStringLiteral("{\"components\":[{")))
        return;
    // Logs the length alone, which keeps the clipboard's content out of the log.
    actionLog().log(QStringLiteral("_paste"),
                    QStringLiteral("Content from clipboard: %1 characters").arg(normalized.size()));
    try {
        editContext.editor().executeCommand(
            PasteEditorCommand(normalized, pastePosition, editContext.composerPtr()));
    } catch (const DocumentException& e) {
        // A failed paste ends here, so pasteWhenCmdVIsPressed reports the key as handled either
        // way.
        actionLog().log(QStringLiteral("_paste"), e.message());
    }
}

namespace {

struct PastedClipboard {
    QString text;
    // Tells a clipboard that was read as empty text from one that hasn't been read; the text alone
    // can't show the difference.
    bool kept = false;
};

// One instance serves the paste functions and the clipboard's change handler. No lock guards it,
// so its users belong on the UI thread, where QClipboard has to be used anyway.
PastedClipboard& pastedClipboard()
{
    static PastedClipboard pasted;
    return pasted;
}

} // namespace

QString readClipboardForPaste()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return {};
    // A new paste reads the clipboard even while a text is kept, and the fresh text replaces the
    // old one.
    return keepClipboardTextOfPaste(clipboard->text());
}

QString keepClipboardTextOfPaste(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return text;
    static QMetaObject::Connection watch;
    // A connection converts to false until it is made, so the handler is attached once, on first
    // use. Connecting on each paste would pile up handlers.
    if (!watch) {
        watch = QObject::connect(clipboard, &QClipboard::dataChanged, clipboard, [] {
            // Copy and cut in this editor come through here too, since setting the clipboard's
            // text also signals a change.
            pastedClipboard() = PastedClipboard();
        });
    }
    PastedClipboard& pasted = pastedClipboard();
    // Stored once the watch is in place, so a change signalled from here on clears it.
    pasted.text = text;
    pasted.kept = true;
    return pasted.text;
}

QString clipboardTextOfLastPaste()
{
    const PastedClipboard& pasted = pastedClipboard();
    // The fallback keeps what it reads, so further calls are answered from memory until the
    // clipboard changes.
    return pasted.kept ? pasted.text : readClipboardForPaste();
}

ExecutionInstruction pasteWhenCmdVIsPressed(EditContext& editContext)
{
    // Checked before the clipboard is read, so a key press with nowhere to paste doesn't pay for a
    // slow read.
    if (!editContext.composer().selection())
        return ExecutionInstruction::continueExecution;
    return pasteWhenCmdVIsPressed(editContext, readClipboardForPaste());
}

namespace {

// Deletes the selection a paste replaces and answers where the paste goes; none when that failed.
std::optional<DocumentPosition> clearForPaste(EditContext& editContext, const DocumentSelection& selection)
{
    actionLog().log(QStringLiteral("pasteWhenCmdVIsPressed"), QStringLiteral("Pasting clipboard content..."));
    if (selection.isCollapsed())
        return selection.extent;
    DocumentPosition pastePosition = selection.extent;
    try {
        // The target has to be worked out before the command runs, while the nodes at both ends
        // still exist.
        pastePosition = getDocumentPositionAfterDeletion(editContext.editor().document(), selection);
        editContext.editor().executeCommand(DeleteSelectionCommand(selection));
    } catch (const DocumentException& e) {
        actionLog().log(QStringLiteral("pasteWhenCmdVIsPressed"), e.message());
        // No position tells the callers to drop the paste; they still answer haltExecution, so no
        // later action takes the key.
        return std::nullopt;
    }
    // The old selection may point into deleted content, so the caret is put on the target before
    // anything is pasted.
    editContext.composer().setSelection(DocumentSelection::collapsed(pastePosition));
    return pastePosition;
}

} // namespace

ExecutionInstruction pasteWhenCmdVIsPressed(EditContext& editContext, const QString& text)
{
    const std::optional<DocumentSelection> selection = editContext.composer().selection();
    if (!selection)
        return ExecutionInstruction::continueExecution;
    if (const std::optional<DocumentPosition> pastePosition = clearForPaste(editContext, *selection))
        pasteText(editContext, *pastePosition, text);
    return ExecutionInstruction::haltExecution;
}

bool pastesIntoCode(const EditContext& editContext)
{
    const std::optional<DocumentSelection> selection = editContext.composer().selection();
    if (!selection)
        return false;
    const MutableDocument& document = editContext.editor().document();
    try {
        // Foresees the target without deleting anything. The upstream end decides: a selection
        // from a code block down into a paragraph gives true, one from a paragraph down into a
        // code block gives false.
        return bool(nodeAs<CodeNode>(document.getNode(getDocumentPositionAfterDeletion(document, *selection))));
    } catch (const DocumentException&) {
        return false;
    }
}

NodeList pastedBlocksOf(const QString& text, bool intoCodeBlock)
{
    // Needs no editor state, which is why the caller passes in whether the target is code. Diagram
    // JSON normalises to an empty text, and the blocks are then made from that.
    return PasteEditorCommand::blocksOf(normalizePastedText(text, intoCodeBlock));
}

ExecutionInstruction pasteBlocksWhenCmdVIsPressed(EditContext& editContext, const NodeList& blocks)
{
    const std::optional<DocumentSelection> selection = editContext.composer().selection();
    if (!selection)
        return ExecutionInstruction::continueExecution;
    // The selection is read now, not when the blocks were made. Their line breaks were chosen for
    // the earlier caret, so the caller must see to it that the target hasn't changed between code
    // and other text meanwhile.
    const std::optional<DocumentPosition> pastePosition = clearForPaste(editContext, *selection);
    if (!pastePosition)
        return ExecutionInstruction::haltExecution;
    actionLog().log(QStringLiteral("_paste"), QStringLiteral("Content from clipboard: %1 blocks").arg(blocks.size()));
    try {
        editContext.editor().executeCommand(PasteEditorCommand(blocks, *pastePosition, editContext.composerPtr()));
    } catch (const DocumentException& e) {
        actionLog().log(QStringLiteral("_paste"), e.message());
    }
    return ExecutionInstruction::haltExecution;
}

// The seven wrappers from here on differ only in the attribution they pass, so a change to toggle
// reaches all of them.
ExecutionInstruction cmdBToToggleBold(EditContext& editContext) { return toggle(editContext, Attributions::bold()); }
ExecutionInstruction cmdIToToggleItalics(EditContext& editContext)
{
    return toggle(editContext, Attributions::italics());
}
ExecutionInstruction cmdIToToggleUnderLine(EditContext& editContext)
{
    return toggle(editContext, Attributions::underline());
}
ExecutionInstruction cmdIToToggleStrikeThrough(EditContext& editContext)
{
    return toggle(editContext, Attributions::strikethrough());
}
ExecutionInstruction cmdBToToggleLabel(EditContext& editContext) { return toggle(editContext, Attributions::label()); }
ExecutionInstruction cmdBToToggleTT(EditContext& editContext) { return toggle(editContext, Attributions::tt()); }
ExecutionInstruction cmdBToToggleCode(EditContext& editContext) { return toggle(editContext, Attributions::code()); }

ExecutionInstruction cmdBToClearAttributions(EditContext& editContext)
{
    const std::optional<DocumentSelection> selection = editContext.composer().selection();
    if (!selection)
        return ExecutionInstruction::blocked;
    // A caret has nothing to clear, and the composer's attributions are left alone, but the key
    // still counts as handled.
    if (!selection->isCollapsed())
        editContext.operations().clearAttributionsFromSelection();
    return ExecutionInstruction::haltExecution;
}

ExecutionInstruction convertToHeader(EditContext& editContext, int level, const DocumentNodePtr& node,
                                     const QString& text)
{
    const auto textNode = nodeAs<TextNode>(node);
    MutableDocument& document = editContext.editor().document();
    // A node that is no longer in the document is refused here, before the selection is cleared or
    // anything is replaced.
    if (!textNode || document.getNodeIndex(node) < 0)
        return ExecutionInstruction::blocked;
    // The styled part of the old text that the new text is (the whole text, or the part after the
    // "#" marks the user typed); plain text when it is neither.
    AttributedText content(text);
    const QString& plain = textNode->plainText();
    // For "## Title" and the text "Title" the lengths are 8 and 5, so the copy starts at 3 and
    // keeps the styles of the last five characters. A text that matches neither way stays
    // unstyled.
    if (plain == text)
        content = *textNode->text();
    else if (plain.endsWith(text))
        content = textNode->text()->copyText(int(plain.size() - text.size()));
    QVariantMap metadata;
    metadata.insert(ParagraphNode::blockTypeKey,
                    level >= 1 && level <= 6 ? blockTypeValue(Attributions::header(level).id()) : QVariant());
    auto heading = std::make_shared<ParagraphNode>(node->id(), content, metadata);
    heading->setInd(0);
    heading->setWid(1);
    // The composer holds no selection during the swap, so no offset into the old, possibly longer
    // text outlives it.
    editContext.composer().clearSelection();
    // The function captures the local nodes by reference, so it has to run before executeCommand
    // returns and must not be stored for later.
    editContext.editor().executeCommand(EditorCommandFunction(
        [&](MutableDocument&, DocumentEditorTransaction& transaction) { transaction.replaceNode(node, heading); }));
    editContext.composer().setSelection(
        DocumentSelection::collapsed({heading->id(), TextNodePosition(int(text.size()))}));
    // A successful conversion answers blocked too, so the result doesn't tell whether the node was
    // converted.
    return ExecutionInstruction::blocked;
}

bool runKeyboardActions(const QList<KeyboardAction>& actions, EditContext& editContext, QKeyEvent& keyEvent)
{
    qCInfo(lcEditorKeys) << "Handling key press:" << keyEvent.key() << keyEvent.modifiers();
    ExecutionInstruction instruction = ExecutionInstruction::continueExecution;
    for (const KeyboardAction& action : actions) {
        if (instruction != ExecutionInstruction::continueExecution)
            break;
        try {
            instruction = action(editContext, keyEvent);
        } catch (const DocumentException& e) {
            qCWarning(lcEditorKeys) << "keyboard action failed:" << e.message();
            // A DocumentException counts as handling the key: the remaining actions are skipped,
            // so they don't work on whatever the failed one left behind. Other exception types
            // pass through to the caller.
            instruction = ExecutionInstruction::haltExecution;
        }
    }
    // Only blocked gives true. A key handled with haltExecution, a failed action and a key that no
    // action took all give false.
    return instruction == ExecutionInstruction::blocked;
}
