/*
 * Turns editing gestures into document changes and caret moves. An editing operation reads the
 * composer's selection, checks that the nodes it names suit the change, runs a command through the
 * editor and then puts the caret where typing should go on. Commands change the document but not
 * the selection, so the caret has to be set by the operation itself, and the selection must be
 * read again after a nested deletion. Vertical and horizontal caret moves depend on the layout
 * components, while the copy functions work on the document alone.
 */
#include "document/common_editor_operations.h"
#include "document/markdown/markdown_reader.h"

#include "document/code_node.h"
#include "document/document_log.h"
#include "document/commands/character_bounds.h"
#include "document/commands/clear_text_attributions_command.h"
#include "document/commands/combine_paragraphs_command.h"
#include "document/commands/delete_selection_command.h"
#include "document/commands/indent_list_item_command.h"
#include "document/commands/insert_text_command.h"
#include "document/commands/split_list_item_command.h"
#include "document/commands/split_paragraph_command.h"
#include "document/commands/toggle_text_attributions_command.h"
#include "document/commands/un_indent_list_item_command.h"
#include "document/document_editor_transaction.h"
#include "document/document_exception.h"
#include "document/horizontal_rule_node.h"
#include "document/image_node.h"
#include "document/markdown/markdown_writer.h"
#include "document/paragraph_node.h"
#include "document/table_node.h"

#include <QDebug>

#include <algorithm>
#include <cstdlib>

namespace {

// A paragraph, list item or code block: the nodes that take typed text.
bool isTextEntryNode(const DocumentNodePtr &node)
{
    // A null node gives false, so callers can pass the result of a lookup without testing it
    // first.
    return nodeAs<ParagraphNode>(node) || nodeAs<ListItemNode>(node) || nodeAs<CodeNode>(node);
}

// Exactly a ParagraphNode (not a subclass).
std::shared_ptr<ParagraphNode> asPlainParagraphClass(const DocumentNodePtr &node)
{
    // The result is null for a missing node as well as for one of another kind, so callers test
    // just the result.
    auto paragraph = nodeAs<ParagraphNode>(node);
    return paragraph && paragraph->typeName() == QStringLiteral("ParagraphNode") ? paragraph : nullptr;
}

NodePosition textPosition(int offset)
{
    return TextNodePosition(offset);
}

DocumentPosition textPositionIn(const QString &nodeId, int offset)
{
    return {nodeId, textPosition(offset)};
}

// A position that a layout component reported, moved to a grapheme boundary in the direction of
// travel, so the caret never stands inside a surrogate pair or a combined character.
NodePosition snapped(const DocumentNodePtr &node, const NodePosition &position, bool towardsEnd)
{
    // Block positions, and positions on a node without text, are returned unchanged because they
    // have no characters to align to.
    const auto textNode = nodeAs<TextNode>(node);
    const TextNodePosition *text = position.asText();
    if (!textNode || !text)
        return position;
    // If a two-unit emoji starts at offset 3, a reported offset of 4 has to become 3 when moving
    // back and 5 when moving on. The affinity is carried over as reported.
    const int offset = snapToCharacterBoundary(textNode->plainText(), text->offset, towardsEnd);
    return TextNodePosition(offset, text->affinity);
}

// The node of one end of the selection that the given node holds: base when it lies there.
const DocumentPosition &endIn(const DocumentSelection &selection, const DocumentNode &node)
{
    // When both ends lie in the node this is the base. For a node that holds neither end the
    // extent comes back, so the result has a meaning just for the first and last node of a
    // selection.
    return selection.base.nodeId == node.id() ? selection.base : selection.extent;
}

// The node in the note Markdown dialect: row prefix (unless dropped), block and the blank line
// after it. The prefix is the writer's, so only it goes: text that looks like one stays.
QString wholeNodeMarkdown(const DocumentNode &node,
                          CommonEditorOperations::RowPrefix rowPrefix = CommonEditorOperations::RowPrefix::keep)
{
    QString markdown;
    nodeToMarkdown(node, markdown);
    if (rowPrefix == CommonEditorOperations::RowPrefix::drop && node.ind() != 0) {
        // With ind() 2 and wid() 50 the prefix is "[2|50]". It is rebuilt here in the writer's
        // form and must change together with it, otherwise the startsWith test fails and the
        // prefix stays in the copy.
        const QString prefix = QLatin1Char('[') + QString::number(node.ind()) + QLatin1Char('|')
            + QString::number(node.wid()) + QLatin1Char(']');
        if (markdown.startsWith(prefix))
            markdown.remove(0, prefix.size());
    }
    return markdown;
}

} // namespace

CommonEditorOperations::CommonEditorOperations(std::shared_ptr<DocumentEditor> editor,
                                               std::shared_ptr<DocumentComposer> composer,
                                               LayoutResolver layoutResolver)
    : m_editor(std::move(editor)), m_composer(std::move(composer)), m_layoutResolver(std::move(layoutResolver))
{
    // The layout resolver is not part of this check: without a layout, componentFor returns null
    // and its callers have to cope with that.
    Q_ASSERT(m_editor && m_composer);
}

// Null means there is no layout at all or no component for this node; callers don't distinguish
// the two.
DocumentComponent *CommonEditorOperations::componentFor(const QString &nodeId) const
{
    DocumentLayout *layout = documentLayout();
    return layout ? layout->getComponentByNodeId(nodeId) : nullptr;
}

// The component's answer comes first, and the node's own position is the fallback, so a caret can
// still be placed when the node has no component.
NodePosition CommonEditorOperations::viewBeginningPosition(const DocumentNodePtr &node) const
{
    if (DocumentComponent *component = componentFor(node->id()))
        return component->getBeginningPosition();
    return node->beginningPosition();
}

// Same fallback as viewBeginningPosition; deleteBlockUnderCaret uses it to put the caret at the
// end of the block before the removed one.
NodePosition CommonEditorOperations::viewEndPosition(const DocumentNodePtr &node) const
{
    if (DocumentComponent *component = componentFor(node->id()))
        return component->getEndPosition();
    return node->endPosition();
}

// ---------------------------------------------------------------------------------------------
// Caret and selection

std::optional<CommonEditorOperations::CaretMoveStart> CommonEditorOperations::caretMoveStart() const
{
    // A move starts from the extent, the end that travels. The whole selection is handed on
    // because expanding also needs its base.
    const std::optional<DocumentSelection> selection = m_composer->selection();
    if (!selection)
        return std::nullopt;
    const DocumentNodePtr node = document().getNode(selection->extent);
    if (!node)
        return std::nullopt;
    // Without a component nothing can be measured, so the move is given up before the selection is
    // touched.
    DocumentComponent *component = componentFor(node->id());
    if (!component)
        return std::nullopt;
    return CaretMoveStart{*selection, node, component};
}

// Expanding keeps the old base and moves just the extent, so repeated moves grow or shrink the
// same selection. Otherwise both ends land on `to`.
void CommonEditorOperations::finishCaretMove(const DocumentSelection &from, const DocumentPosition &to,
                                             bool expand)
{
    m_composer->setSelection(expand ? DocumentSelection(from.base, to) : DocumentSelection::collapsed(to));
}

bool CommonEditorOperations::moveCaretUpstream(bool expand, const MovementModifiers &modifiers)
{
    MutableDocument &doc = document();
    // Without `expand`, an open selection is collapsed to its upstream end and that is the whole
    // move: with 2 to 6 selected, the caret ends at 2, not at 1.
    if (const std::optional<DocumentSelection> current = m_composer->selection();
        current && !current->isCollapsed() && !expand) {
        m_composer->setSelection(current->collapseUpstream(doc));
        return true;
    }
    const std::optional<CaretMoveStart> start = caretMoveStart();
    if (!start)
        return false;
    // These references point into `start`, which has to stay alive until the end of the method.
    const DocumentSelection &selection = start->selection;
    const DocumentNodePtr &node = start->node;
    DocumentComponent *component = start->component;

    DocumentPosition newPosition;
    // An empty result means the component has no position further left in this node, so the move
    // goes on into the node before it.
    if (const auto moved = component->movePositionLeft(selection.extent.nodePosition, modifiers)) {
        newPosition = {node->id(), snapped(node, *moved, false)};
    } else {
        // At the very start of the document there is no node to enter; the selection stays as it
        // is and the result is false.
        const DocumentNodePtr previous = doc.getNodeBefore(node);
        if (!previous)
            return false;
        DocumentComponent *previousComponent = componentFor(previous->id());
        if (!previousComponent)
            return false;
        newPosition = {previous->id(), previousComponent->getEndPosition()};
    }
    finishCaretMove(selection, newPosition, expand);
    return true;
}

// Mirror of moveCaretUpstream: an open selection collapses to its downstream end, snapping goes
// towards the text end, and the next node is entered at its beginning. A next node without a
// component raises an exception here instead of giving false.
bool CommonEditorOperations::moveCaretDownstream(bool expand, const MovementModifiers &modifiers)
{
    MutableDocument &doc = document();
    if (const std::optional<DocumentSelection> current = m_composer->selection();
        current && !current->isCollapsed() && !expand) {
        m_composer->setSelection(current->collapseDownstream(doc));
        return true;
    }
    const std::optional<CaretMoveStart> start = caretMoveStart();
    if (!start)
        return false;
    const DocumentSelection &selection = start->selection;
    const DocumentNodePtr &node = start->node;
    DocumentComponent *component = start->component;

    DocumentPosition newPosition;
    if (const auto moved = component->movePositionRight(selection.extent.nodePosition, modifiers)) {
        newPosition = {node->id(), snapped(node, *moved, true)};
    } else {
        // Behind the last node there is nothing to enter, so the caret stays and the caller gets
        // false.
        const DocumentNodePtr next = doc.getNodeAfter(node);
        if (!next)
            return false;
        DocumentComponent *nextComponent = componentFor(next->id());
        if (!nextComponent)
            throw DocumentException(
                QStringLiteral("Could not find next component to move the selection horizontally. Next node ID: ")
                + next->id());
        newPosition = {next->id(), nextComponent->getBeginningPosition()};
    }
    finishCaretMove(selection, newPosition, expand);
    return true;
}

// Moves the caret a line up, first inside the node and then into the node before it. An open
// selection is not collapsed first as in moveCaretUpstream; the move starts from its extent.
bool CommonEditorOperations::moveCaretUp(bool expand)
{
    const std::optional<CaretMoveStart> start = caretMoveStart();
    if (!start)
        return false;
    MutableDocument &doc = document();
    const DocumentSelection &selection = start->selection;
    const DocumentNodePtr &node = start->node;
    DocumentComponent *component = start->component;

    DocumentPosition newPosition;
    if (const auto moved = component->movePositionUp(selection.extent.nodePosition)) {
        newPosition = {node->id(), snapped(node, *moved, false)};
    } else if (const DocumentNodePtr previous = doc.getNodeBefore(node)) {
        DocumentComponent *previousComponent = componentFor(previous->id());
        if (!previousComponent)
            return false;
        // The caret's x is measured in the current component and handed to the previous one, which
        // keeps the caret in its column across nodes. If it can't be measured, x is 0.
        const std::optional<QPointF> caret = component->getOffsetForPosition(selection.extent.nodePosition);
        newPosition = {previous->id(), previousComponent->getEndPositionNearX(caret ? caret->x() : 0)};
    } else {
        // With no line and no node above, the caret goes to the beginning of the node, so the move
        // still counts as done.
        newPosition = {node->id(), component->getBeginningPosition()};
    }
    finishCaretMove(selection, newPosition, expand);
    return true;
}

// Mirror of moveCaretUp: the next node is entered near the same x, and with nothing below the
// caret goes to the end of the node.
bool CommonEditorOperations::moveCaretDown(bool expand)
{
    const std::optional<CaretMoveStart> start = caretMoveStart();
    if (!start)
        return false;
    MutableDocument &doc = document();
    const DocumentSelection &selection = start->selection;
    const DocumentNodePtr &node = start->node;
    DocumentComponent *component = start->component;

    DocumentPosition newPosition;
    if (const auto moved = component->movePositionDown(selection.extent.nodePosition)) {
        // Snapping follows the direction of travel, here towards the end of the text.
        newPosition = {node->id(), snapped(node, *moved, true)};
    } else if (const DocumentNodePtr next = doc.getNodeAfter(node)) {
        DocumentComponent *nextComponent = componentFor(next->id());
        if (!nextComponent)
            return false;
        const std::optional<QPointF> caret = component->getOffsetForPosition(selection.extent.nodePosition);
        newPosition = {next->id(), nextComponent->getBeginningPositionNearX(caret ? caret->x() : 0)};
    } else {
        newPosition = {node->id(), component->getEndPosition()};
    }
    finishCaretMove(selection, newPosition, expand);
    return true;
}

bool CommonEditorOperations::selectAll()
{
    const MutableDocument &doc = document();
    // first() and last() need a list that isn't empty, so an empty document is turned away before
    // them.
    if (doc.nodeCount() == 0)
        return false;
    const DocumentNodePtr first = doc.nodes().first();
    const DocumentNodePtr last = doc.nodes().last();
    // The nodes' own positions are used, not those of the components, so selecting everything
    // works without a layout.
    m_composer->setSelection(
        DocumentSelection({first->id(), first->beginningPosition()}, {last->id(), last->endPosition()}));
    return true;
}

bool CommonEditorOperations::selectStart()
{
    const MutableDocument &doc = document();
    if (doc.nodeCount() == 0)
        return false;
    const DocumentNodePtr first = doc.nodes().first();
    // The caret lands behind the content of the first node: for a text node "Title" that is offset
    // 5.
    setCaret({first->id(), first->endPosition()});
    return true;
}

bool CommonEditorOperations::selectRegion(const DocumentPosition &base, const DocumentPosition &extent)
{
    const MutableDocument &doc = document();
    // Just the existence of both nodes is checked. The positions inside them are stored as given,
    // so the caller answers for their offsets.
    if (!doc.getNode(base) || !doc.getNode(extent))
        return false;
    m_composer->setSelection(DocumentSelection(base, extent));
    return true;
}

// Selects characters inside one text node. The node is not looked up and the offsets are not
// clamped, so the caller must know both to be valid; equal offsets give a caret.
bool CommonEditorOperations::addSelection(const QString &nodeId, int baseOffset, int extentOffset)
{
    m_composer->clearSelection();
    m_composer->setSelection(DocumentSelection(textPositionIn(nodeId, baseOffset), textPositionIn(nodeId, extentOffset)));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Styles

bool CommonEditorOperations::clearComposerAttributions()
{
    m_composer->typingPreferences().clearStyles();
    return true;
}

// Changes the styles for text typed from now on and leaves the document alone. insertCharacter and
// insertPlainText read them back through typingStyles.
bool CommonEditorOperations::toggleComposerAttributions(const AttributionSet &attributions)
{
    m_composer->typingPreferences().toggleStyles(attributions);
    return true;
}

bool CommonEditorOperations::toggleAttributionsOnSelection(const AttributionSet &attributions)
{
    const std::optional<DocumentSelection> selection = m_composer->selection();
    // A collapsed selection covers no characters, so no command is run for it.
    if (selection && !selection->isCollapsed())
        execute(ToggleTextAttributionsCommand(*selection, attributions));
    return false;
}

bool CommonEditorOperations::clearAttributionsFromSelection()
{
    const std::optional<DocumentSelection> selection = m_composer->selection();
    if (selection && !selection->isCollapsed())
        execute(ClearTextAttributionsCommand(*selection));
    return false;
}

AttributionSet CommonEditorOperations::getAttributions(bool isNext, bool isPre) const
{
    const std::optional<DocumentSelection> selection = m_composer->selection();
    if (!selection)
        return {};
    const auto textNode = nodeAs<TextNode>(document().getNode(selection->extent));
    const TextNodePosition *base = selection->base.nodePosition.asText();
    if (!textNode || !base)
        return {};
    // The offset names a character, not a gap. With the base at 4, isNext reads character 5, isPre
    // character 3 and neither flag character 4; isNext wins when both are set.
    const int offset = isNext ? base->offset + 1 : isPre ? base->offset - 1 : base->offset;
    // The text length itself is out of range here: in a text of 5 characters a caret at 5 gives an
    // empty set unless isPre moves it to 4.
    if (offset < 0 || offset >= textNode->text()->length())
        return {};
    return textNode->text()->getAllAttributionsAt(offset);
}

QList<SpanMarker> CommonEditorOperations::getSpanMarkers(const Attribution &attribution) const
{
    const std::optional<DocumentSelection> selection = m_composer->selection();
    if (!selection)
        return {};
    const auto textNode = nodeAs<TextNode>(document().getNode(selection->extent));
    const TextNodePosition *base = selection->base.nodePosition.asText();
    if (!textNode || !base)
        return {};
    // A caret at 5 asks about character 4, the one just before it; offsets 0 and 1 are used
    // unchanged.
    const int offset = base->offset > 1 ? base->offset - 1 : base->offset;
    return textNode->text()->getSpanMakersAt(offset, attribution);
}

// Builds the text of a selection node by node: the first and last nodes are cut at the selection's
// ends, those between are taken in full, and a line break separates neighbours. Nothing in the
// composer or document is changed.
QString CommonEditorOperations::textInSelection(const MutableDocument &document, const DocumentSelection &selection)
{
    const NodeList nodes = document.getNodesInside(selection.base, selection.extent);
    const int count = int(nodes.size());
    QString text;
    for (int i = 0; i < count; ++i) {
        const DocumentNode &node = *nodes.at(i);
        NodePosition from;
        NodePosition to;
        if (i == 0) {
            // For a single node endIn gives the base and the line below takes the extent, so the
            // two may arrive at computeSelection in backward order.
            from = endIn(selection, node).nodePosition;
            to = count == 1 ? selection.extent.nodePosition : node.endPosition();
        } else if (i == count - 1) {
            from = node.beginningPosition();
            // endIn picks whichever end lies in this node, so a selection dragged backwards across
            // nodes yields the same text as one dragged forwards.
            to = endIn(selection, node).nodePosition;
        } else {
            from = node.beginningPosition();
            to = node.endPosition();
        }
        // A position of the wrong kind for its node (a stale selection) copies the whole node.
        if (from.isText() != node.beginningPosition().isText())
            from = node.beginningPosition();
        if (to.isText() != node.endPosition().isText())
            to = node.endPosition();
        // A block kept whole ignores from and to: its full source is copied even when the
        // selection covers a part of what it shows.
        const QString content =
            isKeptWhole(&node) ? plainTextToCopy(node) : node.copyContent(node.computeSelection(from, to));
        if (!content.isEmpty())
            text += content;
        // An empty node still adds its line break: "a", an empty paragraph and "b" give "a", two
        // breaks and "b". The last node adds none.
        if (i < count - 1)
            text += QLatin1Char('\n');
    }
    return text;
}

// Gives the full text of one node regardless of any selection. A node without text gives an empty
// string; for a block kept whole the text comes from its metadata, because the node's own text is
// not the block's content.
QString CommonEditorOperations::plainTextToCopy(const DocumentNode &node)
{
    const auto *textNode = dynamic_cast<const TextNode *>(&node);
    if (!textNode)
        return QString();
    if (isKeptWhole(&node))
        return keptBlockText(textNode->metadata().value(markdownSourceKey)).toString();
    return textNode->plainText();
}

// Copies fully covered nodes as Markdown blocks and partly covered ones through copyContent. The
// tests differ by place: a single node compares both offsets, the first node looks at its start,
// the last at its end, and a node between them is copied in full.
QString CommonEditorOperations::textInSelectionNew(const MutableDocument &document,
                                                   const DocumentSelection &selection, RowPrefix rowPrefix)
{
    const NodeList nodes = document.getNodesInside(selection.base, selection.extent);
    const int count = int(nodes.size());
    QString text;
    for (int i = 0; i < count; ++i) {
        const DocumentNode &node = *nodes.at(i);
        // A block too long to show is copied whole: what it shows is only a message about it.
        const auto *textNode = isKeptWhole(&node) ? nullptr : dynamic_cast<const TextNode *>(&node);
        // For a node without text, or one kept whole, textNode is null, and each branch below then
        // copies the whole block.
        const int length = textNode ? textNode->text()->length() : 0;
        // Read just for the first and last of several nodes. For a node in between endIn falls
        // back to the extent, and the value goes unused.
        const TextNodePosition *own = endIn(selection, node).nodePosition.asText();
        if (i == 0 && count == 1) {
            // In "hello", offsets 0 and 5 differ by 5, the text length, and give the whole block,
            // while 1 and 4 give characters 1 to 3. An empty text has length 0, so even a caret in
            // it copies the block.
            const TextNodePosition *base = selection.base.nodePosition.asText();
            const TextNodePosition *extent = selection.extent.nodePosition.asText();
            // A block without text, or a selection over the whole text, copies the block itself.
            if (!textNode || !base || !extent || std::abs(base->offset - extent->offset) == length)
                text += wholeNodeMarkdown(node, rowPrefix);
            else
                text += node.copyContent(node.computeSelection(*base, *extent));
        } else if (i == 0) {
            // Starting at offset 0 covers the first node in full and keeps its block markup.
            // Starting at 3 copies the rest, and the blank line that wholeNodeMarkdown would bring
            // has to be added here.
            if (!textNode || !own || own->offset <= 0)
                text += wholeNodeMarkdown(node, rowPrefix);
            else
                text += node.copyContent(node.computeSelection(*own, node.endPosition())) + QStringLiteral("\n\n");
        } else if (i == count - 1) {
            // The last node counts as whole once the end offset reaches its length. In a text of 8
            // characters an end at 8 keeps the markup, an end at 5 copies the first five
            // characters and adds the blank line.
            if (!textNode || !own || own->offset >= length)
                text += wholeNodeMarkdown(node, rowPrefix);
            else
                text += node.copyContent(node.computeSelection(node.beginningPosition(), *own))
                        + QStringLiteral("\n\n");
        } else {
            text += wholeNodeMarkdown(node, rowPrefix);
        }
    }
    return text;
}

// ---------------------------------------------------------------------------------------------
// Text

bool CommonEditorOperations::insertCharacter(const QString &character, bool ignoreComposerAttributions)
{
    std::optional<DocumentSelection> selection = m_composer->selection();
    // Just the extent's node is tested. The base may lie in another node, since the deletion below
    // reduces the selection to a caret before anything is inserted.
    if (!selection || !isTextEntryNode(document().getNode(selection->extent)))
        return false;
    if (!selection->isCollapsed()) {
        // deleteSelection works on the composer and sets a new caret, so the local copy is out of
        // date afterwards and is read again.
        deleteSelection();
        selection = m_composer->selection();
        if (!selection || !selection->isCollapsed())
            return false;
    }
    // Looked up anew because the deletion may have removed the node that held the extent or put
    // another in its place.
    const DocumentNodePtr node = document().getNode(selection->extent);
    // Points into the local `selection`, which must not be reassigned while `caret` is in use.
    const TextNodePosition *caret = selection->extent.nodePosition.asText();
    if (!nodeAs<TextNode>(node) || !caret)
        return false;
    const AttributionSet attributions =
        ignoreComposerAttributions ? AttributionSet() : m_composer->typingPreferences().typingStyles();
    const int offset = caret->offset;
    execute(InsertTextCommand(selection->extent, character, attributions));
    // The caret advances by the string's length in UTF-16 units: an emoji of two units typed at 3
    // leaves it at 5.
    setCaret(textPositionIn(node->id(), offset + int(character.size())));
    return true;
}

// Inserts a longer string with the current typing styles. Unlike insertCharacter it refuses a
// selection that spans several nodes; inside one node the selected characters are deleted first. A
// given `position` replaces the caret's offset as the place of insertion.
bool CommonEditorOperations::insertPlainText(const QString &text, std::optional<int> position)
{
    std::optional<DocumentSelection> selection = m_composer->selection();
    if (!selection || selection->base.nodeId != selection->extent.nodeId
        || !isTextEntryNode(document().getNode(selection->extent)))
        return false;
    if (!selection->isCollapsed()) {
        deleteSelection();
        // The deletion has moved the caret, so the selection from before it must not be used for
        // the insertion.
        selection = m_composer->selection();
        if (!selection)
            return false;
    }
    const DocumentNodePtr node = document().getNode(selection->extent);
    const TextNodePosition *caret = selection->extent.nodePosition.asText();
    if (!nodeAs<TextNode>(node) || !caret)
        return false;
    const int oldOffset = caret->offset;
    execute(InsertTextCommand(selection->extent, text, m_composer->typingPreferences().typingStyles(), position));
    // The new caret is counted from the old one: offset 2 and a text of 3 characters give 5.
    const DocumentSelection newSelection =
        DocumentSelection::collapsed(textPositionIn(node->id(), oldOffset + int(text.size())));
    m_composer->setSelection(newSelection);
    qCDebug(lcDocument).noquote() << QStringLiteral("Text offset was ") + QString::number(oldOffset)
                              + QStringLiteral(" but now it's ") + newSelection.toString();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Deleting

DocumentPosition CommonEditorOperations::positionAfterDeletion(const DocumentSelection &selection) const
{
    // The caret goes to the earlier end of the selection, since the start node is the one that
    // survives a deletion across nodes and takes in the rest of the text.
    const MutableDocument &doc = document();
    const DocumentNodePtr baseNode = doc.getNode(selection.base);
    if (!baseNode)
        throw DocumentException(
            QStringLiteral("Failed to _getDocumentPositionAfterDeletion because the base node no longer exists."));
    const DocumentNodePtr extentNode = doc.getNode(selection.extent);
    if (!extentNode)
        throw DocumentException(
            QStringLiteral("Failed to _getDocumentPositionAfterDeletion because the extent node no longer exists."));

    if (baseNode == extentNode) {
        const TextNodePosition *base = selection.base.nodePosition.asText();
        const TextNodePosition *extent = selection.extent.nodePosition.asText();
        // The smaller offset is right for both drag directions: 3 to 7 and 7 to 3 both leave the
        // caret at 3.
        if (base && extent)
            return textPositionIn(baseNode->id(), std::min(base->offset, extent->offset));
        return {baseNode->id(), baseNode->beginningPosition()};
    }
    // Base and extent follow the drag, not the document, so their order is taken from the node
    // indexes.
    const bool baseFirst = doc.getNodeIndex(baseNode) < doc.getNodeIndex(extentNode);
    const DocumentPosition &upstream = baseFirst ? selection.base : selection.extent;
    // A block node at the first end becomes an empty paragraph with the same id.
    const TextNodePosition *text = upstream.nodePosition.asText();
    // With one end at offset 4 of the first paragraph and the other in the third, the caret stays
    // at 4 in the first, where the remaining text joins on.
    return textPositionIn(upstream.nodeId, text ? text->offset : 0);
}

// Removes the block on which the caret stands as a whole, then finds the caret a new home: the end
// of the block before it, or the beginning of the new first block when the removed one was first.
bool CommonEditorOperations::deleteBlockUnderCaret(const DocumentSelection &selection)
{
    MutableDocument &doc = document();
    const DocumentNodePtr node = doc.getNode(selection.extent);
    if (!node)
        throw DocumentException(
            QStringLiteral("Tried to delete a node but the selection extent doesn't exist in the document. Extent node: ")
            + selection.extent.toString());
    // A stale binary position on a text node must not delete the text node's content.
    if (nodeAs<TextNode>(node))
        return false;

    if (doc.nodeCount() == 1) {
        // The page keeps one block: the only block becomes an empty paragraph.
        const auto paragraph = std::make_shared<ParagraphNode>(node->id(), AttributedText());
        // The paragraph reuses the block's id, so the caret set below resolves to the replacement.
        // The lambda holds both nodes by shared pointer while the command runs.
        execute(EditorCommandFunction([node, paragraph](MutableDocument &, DocumentEditorTransaction &transaction) {
            transaction.replaceNode(node, paragraph);
        }));
        setCaret(textPositionIn(node->id(), 0));
        return true;
    }

    // The index must be taken before the deletion, while the node is still in the document. If the
    // block at index 2 goes, the one at index 1 keeps its place and receives the caret.
    const int index = doc.getNodeIndex(node);
    execute(DeleteSelectionCommand(selection));
    if (index == 0) {
        // After the first block is gone, the one that followed it has moved up to index 0.
        const DocumentNodePtr first = doc.nodeAt(0);
        if (!first) {
            m_composer->clearSelection();
            return true;
        }
        setCaret({first->id(), viewBeginningPosition(first)});
    } else {
        const DocumentNodePtr previous = doc.nodeAt(index - 1);
        setCaret({previous->id(), viewEndPosition(previous)});
    }
    return true;
}

bool CommonEditorOperations::deleteSelection()
{
    const std::optional<DocumentSelection> selection = m_composer->selection();
    if (!selection)
        return false;
    if (!selection->isCollapsed()) {
        // Must be worked out before the command runs: it looks up both end nodes, and the deletion
        // may remove one of them.
        const DocumentPosition caret = positionAfterDeletion(*selection);
        execute(DeleteSelectionCommand(*selection));
        setCaret(caret);
        return true;
    }
    // A caret on a block deletes that block. A caret in text covers nothing, so the result is
    // false; deleteUpstream and deleteDownstream handle single characters.
    if (selection->extent.nodePosition.isBinary())
        return deleteBlockUnderCaret(*selection);
    return false;
}

// Deletes backwards, trying the cases in order: an open selection or a block, the indent of a list
// item at its start, the character before the caret, and a merge into the text block before. If
// none fits, the caret moves to the block before, and an empty node is removed.
bool CommonEditorOperations::deleteUpstream()
{
    const std::optional<DocumentSelection> selection = m_composer->selection();
    if (!selection)
        return false;
    if (!selection->isCollapsed() || selection->extent.nodePosition.isBinary())
        return deleteSelection();

    MutableDocument &doc = document();
    const DocumentNodePtr node = doc.getNode(selection->extent);
    const TextNodePosition *caret = selection->extent.nodePosition.asText();
    if (!node)
        return false;
    // Tested before the merge, so an item at indent 2 first goes to 1, then to 0, then becomes a
    // paragraph, and the next call can merge it with the block above.
    if (caret && caret->offset == 0 && nodeAs<ListItemNode>(node))
        return unindentListItem();
    const auto textNode = nodeAs<TextNode>(node);
    if (!caret || !textNode)
        return false;

    const QString &plain = textNode->plainText();
    // A caret beyond the text is pulled back to its end before the text is searched.
    const int offset = std::min(caret->offset, int(plain.size()));
    if (offset > 0) {
        // A character can span several UTF-16 units and has to go in one piece: if it occupies
        // units 3 and 4 and the caret is at 5, the range is 3 to 5 and the caret ends at 3.
        const int start = getCharacterStartBounds(plain, offset);
        execute(DeleteSelectionCommand(
            DocumentSelection(textPositionIn(node->id(), start), textPositionIn(node->id(), offset))));
        setCaret(textPositionIn(node->id(), start));
        return true;
    }

    const DocumentNodePtr previous = doc.getNodeBefore(node);
    if (previous && isTextEntryNode(previous)) {
        // Read before the merge, because it marks the seam: "abc" joined with "de" puts the caret
        // at 3, between the two.
        const int previousLength = nodeAs<TextNode>(previous)->text()->length();
        execute(CombineParagraphsCommand(previous->id(), node->id()));
        setCaret(textPositionIn(previous->id(), previousLength));
        return true;
    }
    // The block before doesn't take typed text, so there is nothing to merge with. This node keeps
    // its text and just the caret moves; in the first node the result is false.
    if (!plain.isEmpty()) {
        if (!previous)
            return false;
        setCaret({previous->id(), previous->endPosition()});
        return true;
    }
    // An empty first node has nothing before it and stays, yet the call counts as handled.
    if (!previous)
        return true;
    // The caret leaves before the node is deleted, so the selection does not name a node that is
    // gone.
    setCaret({previous->id(), previous->endPosition()});
    execute(EditorCommandFunction([node](MutableDocument &, DocumentEditorTransaction &transaction) {
        transaction.deleteNode(node);
    }));
    return true;
}

// Deletes forwards: an open selection or a block first, then the character behind the caret, then
// a merge with the text block after it. The caret's node survives the merge, and before a block
// that doesn't take typed text just the caret moves on, even when this node is empty.
bool CommonEditorOperations::deleteDownstream()
{
    const std::optional<DocumentSelection> selection = m_composer->selection();
    if (!selection)
        return false;
    if (!selection->isCollapsed() || selection->extent.nodePosition.isBinary())
        return deleteSelection();

    MutableDocument &doc = document();
    const DocumentNodePtr node = doc.getNode(selection->extent);
    const TextNodePosition *caret = selection->extent.nodePosition.asText();
    const auto textNode = nodeAs<TextNode>(node);
    if (!caret || !textNode)
        return false;

    const QString &plain = textNode->plainText();
    const int length = int(plain.size());
    const int offset = std::clamp(caret->offset, 0, length);
    if (offset < length) {
        // The range runs to the end of the whole character: a two-unit emoji at 3 gives 3 to 5.
        // The text behind it closes up, so the caret's offset does not change.
        const int end = getCharacterEndBounds(plain, offset);
        execute(DeleteSelectionCommand(
            DocumentSelection(textPositionIn(node->id(), offset), textPositionIn(node->id(), end))));
        setCaret(textPositionIn(node->id(), offset));
        return true;
    }

    const DocumentNodePtr next = doc.getNodeAfter(node);
    if (next && isTextEntryNode(next)) {
        execute(CombineParagraphsCommand(node->id(), next->id()));
        // `length` was read before the merge and is now the seam between both texts, where the
        // caret already stood.
        setCaret(textPositionIn(node->id(), length));
        return true;
    }
    if (!next)
        return false;
    setCaret({next->id(), next->beginningPosition()});
    return true;
}

// Removes one node whatever the selection is, and moves the caret to the node after it. The last
// node in the document is not removed but emptied under its old id, even when others stand before
// it.
bool CommonEditorOperations::deleteNode(const QString &nodeId)
{
    MutableDocument &doc = document();
    const DocumentNodePtr node = doc.getNodeById(nodeId);
    if (!node)
        return false;
    const DocumentNodePtr next = doc.getNodeAfter(node);
    // Settled before the change, while the neighbour can still be found from this node.
    const DocumentNodePtr target = next ? next : node;

    if (next) {
        execute(EditorCommandFunction([node](MutableDocument &, DocumentEditorTransaction &transaction) {
            transaction.deleteNode(node);
        }));
    } else if (const auto textNode = nodeAs<TextNode>(node)) {
        // The last block stays, emptied, so the page never loses its last block.
        addSelection(node->id(), 0, textNode->text()->length());
        // Works on the selection set just above. For a text that is already empty that selection
        // is a caret, and nothing is deleted.
        deleteSelection();
    } else {
        // A last block without text can't be emptied, so an empty paragraph with the same id takes
        // its place and the lookup by id below still succeeds.
        const auto paragraph = std::make_shared<ParagraphNode>(node->id(), AttributedText());
        execute(EditorCommandFunction([node, paragraph](MutableDocument &, DocumentEditorTransaction &transaction) {
            transaction.replaceNode(node, paragraph);
        }));
    }

    // Looked up again by id, because the node behind that id may have been replaced. Its kind
    // decides between a block position and a text offset.
    const DocumentNodePtr caretNode = doc.getNodeById(target->id());
    if (caretNode && !nodeAs<TextNode>(caretNode))
        setCaret({caretNode->id(), caretNode->beginningPosition()});
    else
        addSelection(target->id(), 0, 0);
    return true;
}

// Takes four leading spaces off the text of the extent's node and shifts the selection with the
// characters. A text with fewer leading spaces is left alone and gives false.
bool CommonEditorOperations::deletePlainTextAt()
{
    const std::optional<DocumentSelection> selection = m_composer->selection();
    if (!selection)
        return false;
    const auto textNode = nodeAs<TextNode>(document().getNode(selection->extent));
    if (!textNode || !selection->extent.nodePosition.isText())
        return false;
    static const QString fourSpaces = QStringLiteral("    ");
    if (!textNode->plainText().startsWith(fourSpaces))
        return false;

    const QString nodeId = textNode->id();
    // deleteSelection knows just the composer's selection, so the four spaces are selected for it.
    // The previous selection is kept in `selection` and put back, shifted, at the end.
    addSelection(nodeId, 0, 4);
    deleteSelection();
    const auto lowered = [&nodeId](const DocumentPosition &position) {
        const TextNodePosition *text = position.nodePosition.asText();
        if (position.nodeId != nodeId || !text)
            return position;
        // Offset 6 becomes 2, while offset 3, inside the removed spaces, becomes 0. Ends that lie
        // in another node or are not text positions keep their value.
        return textPositionIn(nodeId, std::max(0, text->offset - 4));
    };
    m_composer->setSelection(DocumentSelection(lowered(selection->base), lowered(selection->extent)));
    return true;
}

// ---------------------------------------------------------------------------------------------
// New blocks and conversions

bool CommonEditorOperations::insertBlockLevelNewline()
{
    std::optional<DocumentSelection> selection = m_composer->selection();
    if (!selection || selection->base.nodeId != selection->extent.nodeId)
        return false;
    MutableDocument &doc = document();
    doc.requireNode(selection->extent);
    if (!selection->isCollapsed()) {
        // The selected text goes first; its caret then marks where the node is split.
        deleteSelection();
        selection = m_composer->selection();
        if (!selection)
            return false;
    }
    const DocumentNodePtr node = doc.requireNode(selection->extent);
    const QString newNodeId = DocumentEditor::createNodeId();
    const auto textNode = nodeAs<TextNode>(node);
    const TextNodePosition *caret = selection->extent.nodePosition.asText();
    const int length = textNode ? textNode->text()->length() : 0;
    // A caret that isn't a text position counts as the end of the text, and a stale offset is
    // clamped: 9 in a text of 6 characters becomes 6.
    const int offset = caret ? std::clamp(caret->offset, 0, length) : length;

    // A block kept whole (too long to show) is never split: an empty paragraph follows it.
    const bool keptWhole = isKeptWhole(node.get());
    if (nodeAs<ListItemNode>(node) && !keptWhole) {
        execute(SplitListItemCommand(node->id(), TextNodePosition(offset), newNodeId));
    } else if (asPlainParagraphClass(node) && !keptWhole) {
        // Metadata is copied when text remains behind the caret: a split at 3 of 8 gives two
        // blocks of the same type. At the end, or in an empty paragraph, offset equals length and
        // the new paragraph starts plain.
        execute(SplitParagraphCommand(node->id(), TextNodePosition(offset), newNodeId, offset != length));
    } else {
        // Code blocks are not split; after any other node an empty paragraph follows.
        const auto paragraph = std::make_shared<ParagraphNode>(newNodeId, AttributedText());
        execute(EditorCommandFunction([node, paragraph](MutableDocument &, DocumentEditorTransaction &transaction) {
            transaction.insertNodeAfter(paragraph, node);
        }));
    }
    // Each branch above inserts a node under newNodeId, so the caret has one target: the start of
    // the new node.
    setCaret(textPositionIn(newNodeId, 0));
    return true;
}

// Adds a paragraph holding `text` after the given node and returns its id. The caret goes to the
// start of that paragraph, before the text. A node that is null or not in the document gives an
// empty string and changes nothing.
QString CommonEditorOperations::insertNewline(const DocumentNodePtr &node, const QString &text)
{
    if (!node || document().getNodeIndex(node) < 0)
        return QString();
    const QString newNodeId = DocumentEditor::createNodeId();
    const auto paragraph = std::make_shared<ParagraphNode>(newNodeId, AttributedText(text));
    execute(EditorCommandFunction([node, paragraph](MutableDocument &, DocumentEditorTransaction &transaction) {
        transaction.insertNodeAfter(paragraph, node);
    }));
    setCaret(textPositionIn(newNodeId, 0));
    return newNodeId;
}

QString CommonEditorOperations::insertNewlineAtFirst(int index)
{
    // An index equal to the node count is allowed and adds the paragraph at the end: with 3 nodes,
    // 0 to 3 are accepted. Others give an empty string.
    if (index < 0 || index > document().nodeCount())
        return QString();
    const QString newNodeId = DocumentEditor::createNodeId();
    const auto paragraph = std::make_shared<ParagraphNode>(newNodeId, AttributedText());
    execute(EditorCommandFunction([index, paragraph](MutableDocument &, DocumentEditorTransaction &transaction) {
        transaction.insertNodeAt(index, paragraph);
    }));
    setCaret(textPositionIn(newNodeId, 0));
    return newNodeId;
}

bool CommonEditorOperations::replaceParagraphWithBlock(const DocumentNodePtr &block)
{
    // The block must already carry the id of the paragraph it replaces, because the paragraph is
    // found by that id.
    const DocumentNodePtr paragraph = document().getNodeById(block->id());
    execute(EditorCommandFunction([paragraph, block](MutableDocument &, DocumentEditorTransaction &transaction) {
        transaction.replaceNode(paragraph, block);
    }));
    // The caret now stands on the block as a whole; Enter adds the paragraph after it.
    setCaret({block->id(), block->beginningPosition()});
    return insertBlockLevelNewline();
}

bool CommonEditorOperations::insertHorizontalRule()
{
    const std::optional<DocumentSelection> selection = m_composer->selection();
    if (!selection || selection->base.nodeId != selection->extent.nodeId)
        return false;
    const auto paragraph = asPlainParagraphClass(document().getNode(selection->extent));
    if (!paragraph)
        return false;

    const QString &plain = paragraph->plainText();
    // The length test keeps shorter runs as text: "---" is taken as a rule, "--" and "--- x" are
    // not.
    const bool onlyDashes =
        plain.size() >= 3 && std::all_of(plain.begin(), plain.end(), [](QChar c) { return c == QLatin1Char('-'); });
    // The rule takes the paragraph's id and place, so the dashes vanish with the paragraph.
    if (plain.isEmpty() || onlyDashes)
        return replaceParagraphWithBlock(std::make_shared<HorizontalRuleNode>(paragraph->id()));

    // A paragraph with other text is kept; the rule and an empty paragraph for further typing are
    // added below it.
    const auto rule = std::make_shared<HorizontalRuleNode>(DocumentEditor::createNodeId());
    const auto newParagraph = std::make_shared<ParagraphNode>(DocumentEditor::createNodeId(), AttributedText());
    execute(EditorCommandFunction(
        [paragraph, rule, newParagraph](MutableDocument &, DocumentEditorTransaction &transaction) {
            // The order is fixed: the second insertion uses the rule as its anchor, so the rule
            // must already be in the document.
            transaction.insertNodeAfter(rule, paragraph);
            transaction.insertNodeAfter(newParagraph, rule);
        }));
    setCaret(textPositionIn(newParagraph->id(), 0));
    return true;
}

bool CommonEditorOperations::insertTable(const QList<QStringList> &rows, const std::optional<QStringList> &colAlign)
{
    const std::optional<DocumentSelection> selection = m_composer->selection();
    if (!selection || selection->base.nodeId != selection->extent.nodeId || rows.isEmpty())
        return false;
    const auto paragraph = asPlainParagraphClass(document().getNode(selection->extent));
    if (!paragraph)
        return false;
    // The table takes over the paragraph's id and place. The paragraph's own text is not carried
    // over, and an empty paragraph is added after the table for the caret.
    return replaceParagraphWithBlock(std::make_shared<TableNode>(paragraph->id(), rows, colAlign));
}

// Puts an image in the place of the paragraph at the caret, by the same path as insertTable; the
// paragraph's text is dropped and the caret ends in a new paragraph below.
bool CommonEditorOperations::insertImage(const QString &imageUrl, const QString &altText)
{
    const std::optional<DocumentSelection> selection = m_composer->selection();
    if (!selection || selection->base.nodeId != selection->extent.nodeId)
        return false;
    const auto paragraph = asPlainParagraphClass(document().getNode(selection->extent));
    if (!paragraph)
        return false;
    return replaceParagraphWithBlock(std::make_shared<ImageNode>(altText, paragraph->id(), imageUrl));
}

bool CommonEditorOperations::convertToListItem(ListItemType type, const AttributedText &text, int index,
                                               bool isCheck)
{
    const std::optional<DocumentSelection> selection = m_composer->selection();
    if (!selection || selection->base.nodeId != selection->extent.nodeId)
        return false;
    const DocumentNodePtr node = document().getNode(selection->extent);
    if (!isTextEntryNode(node))
        return false;
    // The item's text comes from the caller, not from the node, so whatever the node held beyond
    // `text` is gone after the replacement. The item starts at indent 0.
    const auto item = std::make_shared<ListItemNode>(node->id(), type, 0, text, index, isCheck);
    execute(EditorCommandFunction([node, item](MutableDocument &, DocumentEditorTransaction &transaction) {
        transaction.replaceNode(node, item);
    }));
    // The id is unchanged, but the text may have another length than before, so the caret is set
    // to its end and not left at the old offset.
    setCaret(textPositionIn(node->id(), text.length()));
    return true;
}

// Works like convertToListItem with a code block as the result: same id, text from the caller,
// caret at the end of that text.
bool CommonEditorOperations::convertToCodeItem(const AttributedText &text)
{
    const std::optional<DocumentSelection> selection = m_composer->selection();
    if (!selection || selection->base.nodeId != selection->extent.nodeId)
        return false;
    const DocumentNodePtr node = document().getNode(selection->extent);
    if (!isTextEntryNode(node))
        return false;
    const auto code = std::make_shared<CodeNode>(node->id(), text, QString());
    execute(EditorCommandFunction([node, code](MutableDocument &, DocumentEditorTransaction &transaction) {
        transaction.replaceNode(node, code);
    }));
    setCaret(textPositionIn(node->id(), text.length()));
    return true;
}

bool CommonEditorOperations::convertToParagraph()
{
    const std::optional<DocumentSelection> selection = m_composer->selection();
    if (!selection || selection->base.nodeId != selection->extent.nodeId)
        return false;
    document().requireNode(selection->base);
    const DocumentNodePtr node = document().requireNode(selection->extent);
    if (const auto paragraph = asPlainParagraphClass(node)) {
        // A paragraph without a block type is already plain, so no command is run and the result
        // is false.
        if (!paragraph->metadata().contains(ParagraphNode::blockTypeKey))
            return false;
        // The metadata map is changed in place, which needs an explicit notification afterwards.
        // The node itself stays, and so does the selection.
        execute(EditorCommandFunction([paragraph](MutableDocument &, DocumentEditorTransaction &) {
            paragraph->metadata().remove(ParagraphNode::blockTypeKey);
            paragraph->notifyListeners();
        }));
        return true;
    }
    const auto textNode = nodeAs<TextNode>(node);
    if (!textNode)
        return false;
    // Same id and same text, so text offsets in the current selection still fit and the caret is
    // not set again.
    const auto paragraph = std::make_shared<ParagraphNode>(node->id(), textNode->text());
    execute(EditorCommandFunction([node, paragraph](MutableDocument &, DocumentEditorTransaction &transaction) {
        transaction.replaceNode(node, paragraph);
    }));
    return true;
}

bool CommonEditorOperations::copyNode()
{
    const std::optional<DocumentSelection> selection = m_composer->selection();
    if (!selection)
        return false;
    const DocumentNodePtr node = document().getNode(selection->extent);
    const auto textNode = nodeAs<TextNode>(node);
    if (!textNode)
        return false;
    // Just the characters are taken: a styled heading or list item is copied as an unstyled plain
    // paragraph.
    const QString plain = textNode->plainText();
    const auto copy = std::make_shared<ParagraphNode>(DocumentEditor::createNodeId(), AttributedText(plain));
    execute(EditorCommandFunction([node, copy](MutableDocument &, DocumentEditorTransaction &transaction) {
        transaction.insertNodeAfter(copy, node);
    }));
    // Equal offsets make this a caret, placed at the end of the copy.
    addSelection(copy->id(), int(plain.size()), int(plain.size()));
    return true;
}

bool CommonEditorOperations::indentListItem()
{
    const std::optional<DocumentSelection> selection = m_composer->selection();
    if (!selection)
        return false;
    if (!nodeAs<ListItemNode>(document().getNode(selection->base))
        || !nodeAs<ListItemNode>(document().getNode(selection->extent)))
        return false;
    // Both ends must lie in list items, but the one holding the extent is indented. An item
    // already at the highest indent stays unchanged, and the result is still true.
    execute(IndentListItemCommand(selection->extent.nodeId));
    return true;
}

// Lowers the list item that holds the whole selection by one level. The caret is not set again:
// the item keeps its id and text even when the command turns it into a paragraph. deleteUpstream
// calls this for a caret at the start of an item.
bool CommonEditorOperations::unindentListItem()
{
    const std::optional<DocumentSelection> selection = m_composer->selection();
    if (!selection || selection->base.nodeId != selection->extent.nodeId)
        return false;
    document().requireNode(selection->base);
    const DocumentNodePtr node = document().requireNode(selection->extent);
    if (!nodeAs<ListItemNode>(node))
        return false;
    execute(UnIndentListItemCommand(node->id()));
    return true;
}
