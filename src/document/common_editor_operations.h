#pragma once

#include "document/attributed_text.h"
#include "document/document_composer.h"
#include "document/document_editor.h"
#include "document/edit_context.h"
#include "document/list_item_node.h"
#include "document/movement_modifier.h"

#include <QList>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// The one object through which keyboard actions, input-method handling and the note editor move
// the caret, shape the selection and edit the page.
//
// Every operation reads the composer's selection when it is called, changes the document only
// through editing commands run by the editor, places the caret through the composer and answers
// true when it acted. A missing selection or a node of the wrong kind answers false and changes
// nothing; a selection naming a node the document no longer holds is the caller's error and
// throws DocumentException where noted. Positions inside blocks without text are never read as
// text offsets, and carets and deletions step over whole grapheme clusters.
//
// Geometry (line ends, up and down) comes from the current DocumentLayout, asked through the
// layout resolver on every call.
class CommonEditorOperations {
public:
    CommonEditorOperations(std::shared_ptr<DocumentEditor> editor, std::shared_ptr<DocumentComposer> composer,
                           LayoutResolver layoutResolver);

    DocumentEditor& editor() const { return *m_editor; }
    DocumentComposer& composer() const { return *m_composer; }
    MutableDocument& document() const { return m_editor->document(); }
    DocumentLayout* documentLayout() const { return m_layoutResolver ? m_layoutResolver() : nullptr; }

    // --- Caret and selection -------------------------------------------------------------

    // Left arrow: an expanded selection without `expand` collapses upstream; otherwise the
    // extent moves one step left (or by word / to the line start), into the end of the node
    // before at a block's start. False at the start of the document or without a view.
    bool moveCaretUpstream(bool expand = false, const MovementModifiers& modifiers = {});
    // Right arrow, the mirror. Throws DocumentException when the next node has no view.
    bool moveCaretDownstream(bool expand = false, const MovementModifiers& modifiers = {});
    // Up / Down arrow from the extent, keeping the caret's x when it moves into the node before
    // (after); on the first (last) line of the first (last) block the caret goes to its start
    // (end).
    bool moveCaretUp(bool expand = false);
    bool moveCaretDown(bool expand = false);
    // From the first node's beginning to the last node's end; false for an empty document.
    bool selectAll();
    // A caret at the end of the first node; false for an empty document.
    bool selectStart();
    // False when either position's node is not in the document.
    bool selectRegion(const DocumentPosition& base, const DocumentPosition& extent);
    // Clears the selection, then selects the offsets inside the node (not looked up).
    bool addSelection(const QString& nodeId, int baseOffset, int extentOffset);

    // --- Styles --------------------------------------------------------------------------

    bool clearComposerAttributions();
    bool toggleComposerAttributions(const AttributionSet& attributions);
    // Only with an expanded selection: toggles / clears over it. Answer false in every case.
    bool toggleAttributionsOnSelection(const AttributionSet& attributions);
    bool clearAttributionsFromSelection();

    // The attributions of one character of the extent's text node: at the base offset, + 1 with
    // `isNext`, else - 1 with `isPre`. Empty without a selection or in a block without text.
    AttributionSet getAttributions(bool isNext = false, bool isPre = false) const;
    // The markers of the attribution's span around the caret (at base offset - 1 when the base
    // offset is above 1). Empty without a selection or in a block without text.
    QList<SpanMarker> getSpanMarkers(const Attribution& attribution) const;

    // What copying the whole of `node` as plain text gives: its text, or for a block too long to
    // show (the node shows a message about it) the block's own text.
    static QString plainTextToCopy(const DocumentNode& node);
    // Plain text of the selection, one "\n" between nodes (the cut text).
    static QString textInSelection(const MutableDocument& document, const DocumentSelection& selection);
    // Whether whole blocks copied in the Markdown dialect keep their row-group prefix ("[ind|wid]").
    enum class RowPrefix { keep, drop };
    // The copy text: wholly selected blocks in the Markdown dialect, partly selected end blocks as
    // plain text. A block without text at an end, or one too long to show, counts as wholly
    // selected.
    static QString textInSelectionNew(const MutableDocument& document, const DocumentSelection& selection,
                                      RowPrefix rowPrefix = RowPrefix::keep);

    // --- Text ----------------------------------------------------------------------------

    // Types a character (or string) at the caret with the typing styles (none when
    // `ignoreComposerAttributions`); an expanded selection is deleted first.
    bool insertCharacter(const QString& character, bool ignoreComposerAttributions = false);
    // Inserts text at `position` when given, else at the caret; the caret ends at the old caret
    // offset + the text length.
    bool insertPlainText(const QString& text, std::optional<int> position = std::nullopt);

    // --- Deleting ------------------------------------------------------------------------

    // Deletes an expanded selection, or the block under a caret on a block node.
    bool deleteSelection();
    // Backspace and Delete.
    bool deleteUpstream();
    bool deleteDownstream();
    // Deletes the node; the last node of the page is emptied instead. The caret goes to the
    // start of the node that followed (or of the emptied node). False for an unknown id.
    bool deleteNode(const QString& nodeId);
    // Removes four leading spaces of the extent's text node and moves the selection with them.
    bool deletePlainTextAt();

    // --- New blocks and conversions -------------------------------------------------------

    // Enter: splits a paragraph or list item at the caret; after any other node an empty
    // paragraph follows. The caret goes to the start of the new node.
    bool insertBlockLevelNewline();
    // A new paragraph holding the text right after the node; returns its id ("" when the node is
    // not in the document).
    QString insertNewline(const DocumentNodePtr& node, const QString& text);
    // A new empty paragraph at the index; returns its id ("" when the index is out of range).
    QString insertNewlineAtFirst(int index = 0);
    bool insertHorizontalRule();
    bool insertTable(const QList<QStringList>& rows, const std::optional<QStringList>& colAlign);
    bool insertImage(const QString& imageUrl, const QString& altText);
    // Conversions keep the node id.
    bool convertToListItem(ListItemType type, const AttributedText& text, int index = 0, bool isCheck = false);
    bool convertToCodeItem(const AttributedText& text);
    bool convertToParagraph();
    // A plain paragraph copy of the extent's text node right below it.
    bool copyNode();
    bool indentListItem();
    bool unindentListItem();

private:
    void execute(EditorCommand&& command) { m_editor->executeCommand(command); }
    void setCaret(const DocumentPosition& position) { m_composer->setSelection(DocumentSelection::collapsed(position)); }
    DocumentComponent* componentFor(const QString& nodeId) const;
    NodePosition viewBeginningPosition(const DocumentNodePtr& node) const;
    NodePosition viewEndPosition(const DocumentNodePtr& node) const;
    DocumentPosition positionAfterDeletion(const DocumentSelection& selection) const;
    bool deleteBlockUnderCaret(const DocumentSelection& selection);
    bool replaceParagraphWithBlock(const DocumentNodePtr& block);

    // The current selection, the node of its extent and that node's view: what every caret move
    // starts from. None when any of them is missing.
    struct CaretMoveStart {
        DocumentSelection selection;
        DocumentNodePtr node;
        DocumentComponent* component = nullptr;
    };
    std::optional<CaretMoveStart> caretMoveStart() const;
    // Moves the extent to `to`, keeping the base when `expand`, else collapsing there.
    void finishCaretMove(const DocumentSelection& from, const DocumentPosition& to, bool expand);

    std::shared_ptr<DocumentEditor> m_editor;
    std::shared_ptr<DocumentComposer> m_composer;
    LayoutResolver m_layoutResolver;
};
