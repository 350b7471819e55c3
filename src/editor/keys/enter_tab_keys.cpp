/*
 * Turns the Enter, Tab, Home and End keys into edits of the note. A handler reads the composer's
 * selection, mostly through blockSelection, which gives one text block and two offsets clamped to
 * its text. It then places a new selection or calls CommonEditorOperations; where an edit must
 * land elsewhere than at the caret, the selection is moved first and the caret is put back
 * afterwards. Code blocks are handled by line through getCodeNearlyIndex, other text blocks as a
 * whole. The handlers keep no state between keys, and their KeyMapResult tells the page how to
 * finish the key.
 */
#include "editor/keys/enter_tab_keys.h"

#include "document/code_node.h"
#include "document/common_editor_operations.h"
#include "document/list_item_node.h"
#include "document/mutable_document.h"
#include "document/text_node.h"
#include "editor/page/editor_machine.h"
#include "editor/keys/key_map.h"
#include "editor/keys/space_shortcuts.h"

#include <QKeyEvent>
#include <QRegularExpression>

namespace {

// One character that is not a line terminator, the Unicode line and paragraph separators included.
// It is a macro so that it can be joined to the string literals of the patterns in handleEnter,
// and it keeps their wildcards on one line.
#define ANY "[^\\n\\r\\x{2028}\\x{2029}]"

// The selection inside one text block: the block and the two offsets.
struct BlockSelection
{
    std::shared_ptr<TextNode> node;
    // The offsets keep the direction of the selection: when it was made backwards, base is greater
    // than extent. Code that needs text order takes lo() and hi().
    int base = 0;
    int extent = 0;
    [[nodiscard]] int lo() const { return qMin(base, extent); }
    [[nodiscard]] int hi() const { return qMax(base, extent); }
    [[nodiscard]] bool collapsed() const { return base == extent; }
    [[nodiscard]] bool isCode() const { return bool(nodeAs<CodeNode>(node)); }
};

// Gives no value when there is no selection, when its base block is not a text block, or when the
// base position is not a text position. Callers that must tell the first case from the others look
// at the composer's selection themselves.
std::optional<BlockSelection> blockSelection(const EditContext &context)
{
    const std::optional<DocumentSelection> &selection = context.composer().selection();
    if (!selection)
        return std::nullopt;
    const auto node = nodeAs<TextNode>(context.editor().document().getNodeById(selection->base.nodeId));
    const TextNodePosition *base = selection->base.nodePosition.asText();
    if (!node || !base)
        return std::nullopt;
    const int length = node->text()->length();
    // The extent starts out equal to the base, so a selection that ends in another block is
    // treated as a bare caret at its base. Clamping keeps later slices inside the text: offset 12
    // in a text of length 10 becomes 10.
    BlockSelection out{node, qBound(0, base->offset, length), qBound(0, base->offset, length)};
    const TextNodePosition *extent = selection->extent.nodePosition.asText();
    if (selection->extent.nodeId == node->id() && extent)
        out.extent = qBound(0, extent->offset, length);
    return out;
}

bool controlHeld(const EditorKeyEventTarget &target)
{
    return target.keyEvent.modifiers() & Qt::ControlModifier;
}

int lineStart(const BlockSelection &block) { return getCodeNearlyIndex(block.node->plainText(), block.base); }

int lineEnd(const BlockSelection &block)
{
    // The called function answers one past the line break, so one is taken off to put the caret
    // before it. In "ab\ncd" with the caret at 1 it answers 3, and the line ends at 2.
    return getCodeNearlyIndex(block.node->plainText(), block.base, true) - 1;
}

void select(EditContext &context, const BlockSelection &block, int base, int extent)
{
    context.operations().addSelection(block.node->id(), base, extent);
}

} // namespace

// Collects the line breaks, then finds the last one before the offset. For "ab\ncd" and offset 4
// that break is at 2, so the line starts at 3; the next break is the text's end at 5, so `isNext`
// gives 6.
int getCodeNearlyIndex(const QString &text, int offset, bool isNext)
{
    QList<int> breaks;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'\n')
            breaks.append(i);
    }
    // The end of the text counts as a final break, so the last line has an end like the others.
    breaks.append(int(text.size()));
    int b = 0;
    int bIndex = -1;
    for (int i = 0; i < breaks.size(); ++i) {
        // The comparison is strict: a caret standing right before a "\n" still belongs to the line
        // which that "\n" ends. In "ab\ncd" offset 2 is on the first line and offset 3 on the
        // second.
        if (breaks[i] < offset && breaks[i] > 0) {
            b = breaks[i];
            bIndex = i;
        }
    }
    if (!isNext)
        return b > 0 ? b + 1 : 0;
    int next = 0;
    if (b == 0) {
        // The first break that counts (a line feed at offset 0 does not).
        next = int(text.size());
        for (int value : std::as_const(breaks)) {
            if (value > 0) {
                next = value;
                break;
            }
        }
    }
    else
        next = bIndex + 1 < breaks.size() ? breaks[bIndex + 1] : int(text.size());
    return next > 0 ? next + 1 : 0;
}

// Table row, rule and image replace the new line and return at once. The other markers convert the
// block and then go on to the block-level new line at the end, as does text without a marker. The
// order of the tests matters, because the bullet pattern also matches the first character of "---"
// and of "-[x]".
KeyMapResult handleEnter(EditorKeyEventTarget &target)
{
    EditContext &context = target.editContext;
    const std::optional<DocumentSelection> selection = context.composer().selection();
    if (!selection)
        return KeyMapResult::ignored;
    // A selection reaching into another block is neither converted nor split.
    if (selection->base.nodeId != selection->extent.nodeId)
        return KeyMapResult::handled;
    CommonEditorOperations &operations = context.operations();
    const auto node = nodeAs<TextNode>(selectionBaseNode(context));
    // Every shortcut below starts with one of these characters: a paragraph that starts
    // otherwise is not matched against them (each match looks through the whole text).
    const auto mayStartShortcut = [](const QString &text) {
        // A new shortcut needs its first character in this list, or its pattern below is not
        // tried. White space and "[" are here for the to-do marker, which may begin with either.
        if (text.isEmpty())
            return false;
        const QChar first = text.front();
        return first.isSpace() || first.isDigit() || QStringView(u"|-!#[*+>\u300B`").contains(first);
    };
    if (node && !nodeAs<ListItemNode>(node) && !nodeAs<CodeNode>(node) && mayStartShortcut(node->plainText())
        && !node->plainText().startsWith(QLatin1String("[-]"))) {
        // The patterns are static, so they are compiled once and not at each Enter. This one and
        // the rule must match the whole text, while the others look at its start alone.
        static const QRegularExpression tableRow(QStringLiteral("\\A\\|" ANY "+\\|\\z"));
        static const QRegularExpression rule(QStringLiteral("\\A-{3,}\\z"));
        static const QRegularExpression image(QStringLiteral("\\A!\\[" ANY "*\\]\\(" ANY "*\\)"));
        static const QRegularExpression heading(QStringLiteral("\\A#{1,6}"));
        static const QRegularExpression todo(QStringLiteral("\\A-?\\s?\\[x?\\]"));
        static const QRegularExpression ordered(QStringLiteral("\\A\\d(\\.|\\x{3002})"));
        static const QRegularExpression orderedNumber(QStringLiteral("\\A(\\d{1,9})(?=\\.)"));
        static const QRegularExpression bullet(QStringLiteral("\\A(-|\\*|\\+)"));
        static const QRegularExpression quote(QStringLiteral("\\A(>|\\x{300b})"));
        static const QRegularExpression fence(QStringLiteral("\\A(`{3,})"));

        const QString text = node->plainText();
        if (tableRow.match(text).hasMatch()) {
            const TableShortcut table = tableFromMarkdownRow(text);
            operations.insertTable(table.rows, table.colAlign);
            return KeyMapResult::handled;
        }
        if (rule.match(text).hasMatch()) {
            operations.insertHorizontalRule();
            return KeyMapResult::handled;
        }
        if (const QRegularExpressionMatch match = image.match(text); match.hasMatch()) {
            const QString part = match.captured(0);
            // For `![cat](a.png "Cat")` the "](" is found at 5, so the caption is the 3 characters
            // from offset 2, "cat". The 11 characters between the round brackets are then cut at
            // the first space, which drops the title and leaves "a.png".
            const int open = int(part.indexOf(QLatin1String("](")));
            const QString caption = part.mid(2, open - 2);
            const QString address = part.mid(open + 2, part.size() - open - 3).section(QLatin1Char(' '), 0, 0);
            operations.insertImage(address, caption);
            return KeyMapResult::handled;
        }
        // Stays -1 when nothing was converted and also for a heading, which is handed its
        // remaining text directly. The caret is then not moved below.
        int markerLength = -1;
        const QString id = node->id();
        if (const QRegularExpressionMatch match = heading.match(text); match.hasMatch()) {
            convertToHeading(context, int(match.capturedLength(0)), node, text.mid(match.capturedLength(0)));
        } else if (const QRegularExpressionMatch match = todo.match(text); match.hasMatch()) {
            markerLength = int(match.capturedLength(0));
            convertListItem(ListItemType::checkbox, selection, context, 0,
                            match.captured(0).contains(QLatin1String("[x]")), markerLength);
        } else if (const QRegularExpressionMatch match = ordered.match(text); match.hasMatch()) {
            markerLength = int(match.capturedLength(0));
            // The number is read from the text for the converter: "3." passes 3. When no digits
            // stand before a ".", 0 is passed.
            const QRegularExpressionMatch number = orderedNumber.match(text.trimmed());
            convertListItem(ListItemType::ordered, selection, context, number.hasMatch() ? number.captured(1).toInt() : 0,
                            false, markerLength);
        } else if (bullet.match(text).hasMatch()) {
            markerLength = 1;
            convertListItem(ListItemType::unordered, selection, context, 0, false, markerLength);
        } else if (quote.match(text).hasMatch()) {
            markerLength = 1;
            convertListItem(ListItemType::blockquote, selection, context, 0, false, markerLength);
        } else if (const QRegularExpressionMatch match = fence.match(text); match.hasMatch()) {
            markerLength = int(match.capturedLength(0));
            convertCode(selection, context, &target.editor, markerLength);
        }
        if (markerLength >= 0) {
            // The block is looked up again by its id, because the conversion works on the document
            // and the node held from before it may no longer be the one in place.
            const auto converted = nodeAs<TextNode>(context.editor().document().getNodeById(id));
            if (converted) {
                // Puts the caret at the end of what is left without the marker, so that the new
                // line follows the whole text. For "1. buy", 6 characters less a marker of 2 gives
                // offset 4.
                const int end = qMax(0, int(text.size()) - markerLength);
                operations.addSelection(id, end, end);
            }
        }
    }
    operations.insertBlockLevelNewline();
    return KeyMapResult::handled;
}

KeyMapResult handleShiftEnter(EditorKeyEventTarget &target)
{
    const std::optional<BlockSelection> block = blockSelection(target.editContext);
    if (!target.editContext.composer().selection())
        return KeyMapResult::ignored;
    // There is a selection but not in a text block, so nothing is inserted; the key still counts
    // as done.
    if (!block)
        return KeyMapResult::skip;
    CommonEditorOperations &operations = target.editContext.operations();
    if (!block->isCode()) {
        operations.insertPlainText(QStringLiteral("\n"));
        return KeyMapResult::skip;
    }
    const QString text = block->node->plainText();
    QString indentation;
    // Code of fewer than five characters gets a bare line break, without a look at its
    // indentation.
    if (text.size() >= 5) {
        static const QRegularExpression leading(QStringLiteral("\\A\\s+"));
        const int start = lineStart(*block);
        // Just the part of the line before the caret is examined, so a caret inside the
        // indentation carries over what stands to its left. In "    foo" with the caret at 7, four
        // spaces are copied and the caret goes to 7 + 1 + 4 = 12.
        indentation = leading.match(text.mid(start, qMax(0, block->base - start))).captured(0);
    }
    operations.insertPlainText(QStringLiteral("\n") + indentation);
    const int caret = block->base + 1 + int(indentation.size());
    select(target.editContext, *block, caret, caret);
    return KeyMapResult::skip;
}

KeyMapResult handleTab(EditorKeyEventTarget &target)
{
    if (controlHeld(target))
        return KeyMapResult::ignored;
    const std::optional<DocumentSelection> selection = target.editContext.composer().selection();
    if (!selection)
        return KeyMapResult::ignored;
    const MutableDocument &document = target.editContext.editor().document();
    CommonEditorOperations &operations = target.editContext.operations();
    // Both ends must be list items for the indent. If the base is in neither a list item nor
    // another text block, nothing changes, yet the key is consumed.
    if (nodeAs<ListItemNode>(document.getNodeById(selection->base.nodeId))
        && nodeAs<ListItemNode>(document.getNodeById(selection->extent.nodeId))) {
        operations.indentListItem();
    } else if (nodeAs<TextNode>(document.getNodeById(selection->base.nodeId))) {
        operations.insertPlainText(QStringLiteral("    "), 0);
    }
    return KeyMapResult::handled;
}

KeyMapResult handleShiftTab(EditorKeyEventTarget &target)
{
    const std::optional<DocumentSelection> selection = target.editContext.composer().selection();
    if (!selection)
        return KeyMapResult::ignored;
    const MutableDocument &document = target.editContext.editor().document();
    CommonEditorOperations &operations = target.editContext.operations();
    // The extent's block alone decides between the two operations.
    if (nodeAs<ListItemNode>(document.getNodeById(selection->extent.nodeId)))
        operations.unindentListItem();
    else
        operations.deletePlainTextAt();
    return KeyMapResult::skip;
}

KeyMapResult handleInnerTab(EditorKeyEventTarget &target)
{
    if (controlHeld(target))
        return KeyMapResult::ignored;
    const std::optional<BlockSelection> block = blockSelection(target.editContext);
    if (!block)
        return target.editContext.composer().selection() ? KeyMapResult::handled : KeyMapResult::ignored;
    const int start = lineStart(*block);
    // The caret is moved to the line start so that the spaces go in there. The offsets in `block`
    // were read before the edit, so adding 4 to the old base brings the caret back between the
    // same characters: in "ab\ncd" it goes from 4 to 8.
    select(target.editContext, *block, start, start);
    target.editContext.operations().insertPlainText(QStringLiteral("    "));
    select(target.editContext, *block, block->base + 4, block->base + 4);
    return KeyMapResult::handled;
}

KeyMapResult handleInnerShiftTab(EditorKeyEventTarget &target)
{
    if (controlHeld(target))
        return KeyMapResult::ignored;
    const std::optional<BlockSelection> block = blockSelection(target.editContext);
    if (!block)
        return target.editContext.composer().selection() ? KeyMapResult::handled : KeyMapResult::ignored;
    // Guards the subtraction below, which would otherwise give a negative caret offset.
    if (block->base < 4)
        return KeyMapResult::handled;
    const int start = lineStart(*block);
    // A line with fewer than four leading spaces, or one indented with tabs, is left alone. In
    // "ab\n    cd" with the caret at 8, the range 3 to 7 is deleted and the caret goes to 4.
    if (block->node->plainText().mid(start, 4) == QLatin1String("    ")) {
        select(target.editContext, *block, start, start + 4);
        target.editContext.operations().deleteSelection();
        select(target.editContext, *block, block->base - 4, block->base - 4);
    }
    return KeyMapResult::handled;
}

KeyMapResult handleHome(EditorKeyEventTarget &target)
{
    const std::optional<BlockSelection> block = blockSelection(target.editContext);
    if (!block)
        return KeyMapResult::ignored;
    // In code the line is that of the selection's base, also when the selection covers several
    // lines.
    const int start = block->isCode() ? lineStart(*block) : 0;
    if (block->collapsed())
        select(target.editContext, *block, start, start);
    else
        select(target.editContext, *block, start, block->hi());
    return KeyMapResult::skip;
}

KeyMapResult handleShiftHome(EditorKeyEventTarget &target)
{
    const std::optional<BlockSelection> block = blockSelection(target.editContext);
    if (!block)
        return KeyMapResult::ignored;
    const int start = block->isCode() ? lineStart(*block) : 0;
    // Pressing the key again changes nothing: the base is then the start itself, and the start of
    // its line is the same offset.
    select(target.editContext, *block, start, block->collapsed() ? block->base : block->hi());
    return KeyMapResult::skip;
}

KeyMapResult handleEnd(EditorKeyEventTarget &target)
{
    const std::optional<BlockSelection> block = blockSelection(target.editContext);
    if (!block)
        return KeyMapResult::ignored;
    const int end = block->isCode() ? lineEnd(*block) : block->node->text()->length();
    if (block->collapsed())
        select(target.editContext, *block, end, end);
    else
        select(target.editContext, *block, block->lo(), end);
    return KeyMapResult::skip;
}

KeyMapResult handleShiftEnd(EditorKeyEventTarget &target)
{
    const std::optional<BlockSelection> block = blockSelection(target.editContext);
    if (!block)
        return KeyMapResult::ignored;
    const int end = block->isCode() ? lineEnd(*block) : block->node->text()->length();
    // The base side stays in place and the end is found from the base's line, so a repeated press
    // gives the same selection.
    select(target.editContext, *block, block->collapsed() ? block->base : block->lo(), end);
    return KeyMapResult::skip;
}
