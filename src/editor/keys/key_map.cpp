/*
 * Binds key chords to the handlers that edit the document, and carries out the block conversions
 * and pastes behind them. One ordered list of chord and handler feeds both the lookup hash and the
 * chord listing, each built on first use. A handler works on the edit context or the editor of its
 * event target and answers with a KeyMapResult. The style chords meet in toggleStyle, the list
 * chords in convertList. A paste can finish after its handler has returned: the clipboard may be
 * read, and long text made into blocks, on a one-thread pool, and a completion handed to the
 * editor then inserts the result at the caret.
 */
#include "editor/keys/key_map.h"

#include "document/attribution.h"
#include "document/code_node.h"
#include "document/common_editor_operations.h"
#include "document/document_editor.h"
#include "document/editor_command.h"
#include "document/markdown/markdown_writer.h"
#include "document/mutable_document.h"
#include "document/paragraph_node.h"
#include "document/text_node.h"
#include "document_editor/document_keyboard_actions.h"
#include "editor/page/editor_machine.h"
#include "editor/keys/enter_tab_keys.h"
#include "editor/keys/space_shortcuts.h"
#include "editor/keys/x11_clipboard_text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Pasted text from this length on has its blocks made on a worker.
constexpr qsizetype kPasteOnWorker = 64 * 1024;
// How long a paste waits for the program that holds the clipboard.
constexpr int kClipboardTimeoutMs = 5000;

// The thread a paste is read and made on: one of its own, so that a program slow to send its
// clipboard holds none of the threads that painting and other work share.
QThreadPool *pastePool()
{
    // Built on the first paste and never deleted, so no pool destructor waits at exit for a read
    // still running.
    static QThreadPool *const pool = [] {
        auto *threads = new QThreadPool;
        // With one thread, pastes started in quick succession are read and made one after the
        // other, in the order they were queued.
        threads->setMaxThreadCount(1);
        return threads;
    }();
    return pool;
}

bool isLongPaste(const QString &text)
{
    // The size counts UTF-16 units: 65535 is short, 65536 is long. Text that opens with this
    // components prefix never counts as long, so it always goes whole through pasteTextAtCaret and
    // is not split into blocks on the worker.
    return text.size() >= kPasteOnWorker && !text.startsWith(QLatin1String("{\"components\":[{"));
}

// The clipboard as a worker read it: its text (none when it could not be read there) and, for a
// long text, its blocks.
struct PasteRead
{
    // Unset means the worker's read failed, which differs from an empty text: only the unset case
    // makes the completion read the clipboard again.
    std::optional<QString> text;
    // Set only for a text that isLongPaste accepts; otherwise the completion pastes the text
    // itself.
    std::optional<NodeList> blocks;
};

// How many blocks a pasted text adds at most: one for each run of line breaks.
int pastedBreakRuns(const QString &text)
{
    int runs = 0;
    bool inRun = false;
    // Only the first character of a run counts, so CRLF and blank lines add nothing more:
    // "a\r\n\r\nb\nc" gives 2, and a text without breaks gives 0.
    for (const QChar c : text) {
        const bool isBreak = c == u'\n' || c == u'\r';
        if (isBreak && !inRun)
            ++runs;
        inRun = isBreak;
    }
    return runs;
}

// A paste of more blocks than a long note's window holds goes on as a long note: the page is
// held meanwhile, so that it makes no views for all the pasted blocks.
void pasteTextAtCaret(EditorMachine &editor, const QString &text)
{
    // Asked for at the moment of pasting, not captured by the caller, since this may run from a
    // completion long after the key press, when there may be no edit context.
    EditContext *context = editor.editContext();
    if (!context)
        return;
    // The hold has to come before the paste, as it is the paste that adds the blocks; the window
    // is set afterwards only if the hold was taken.
    const bool held = editor.holdPageForLongPaste(pastedBreakRuns(text));
    pasteWhenCmdVIsPressed(*context, text);
    if (held)
        editor.windowAfterLongPaste();
}

void pasteBlocksAtCaret(EditorMachine &editor, const NodeList &blocks)
{
    EditContext *context = editor.editContext();
    if (!context)
        return;
    // The blocks are already made here, so their exact number is passed instead of the estimate
    // from line breaks.
    const bool held = editor.holdPageForLongPaste(int(blocks.size()));
    pasteBlocksWhenCmdVIsPressed(*context, blocks);
    if (held)
        editor.windowAfterLongPaste();
}

std::shared_ptr<TextNode> baseTextNode(const EditContext &context)
{
    return nodeAs<TextNode>(selectionBaseNode(context));
}

// True when an expanded selection has the attribution on at least one character of the base
// node's text between the base and extent offsets.
bool hasAttrInSelection(const EditorKeyEventTarget &target, const Attribution &attribution)
{
    const std::optional<DocumentSelection> &selection = target.editContext.composer().selection();
    if (!selection || selection->isCollapsed())
        return false;
    const auto node = baseTextNode(target.editContext);
    const TextNodePosition *base = selection->base.nodePosition.asText();
    const TextNodePosition *extent = selection->extent.nodePosition.asText();
    if (!node || !base || !extent)
        return false;
    const int length = node->text()->length();
    // A selection dragged backwards has its base after its extent, so the offsets are ordered
    // first, then clamped to the text.
    const int from = qBound(0, qMin(base->offset, extent->offset), length);
    const int to = qBound(0, qMax(base->offset, extent->offset), length);
    if (to <= from)
        return false;
    // SpanRange includes its last character, hence the minus one: base 7 and extent 3 give the
    // range 3 to 6. The check above keeps an empty stretch from becoming a range that ends before
    // it starts.
    return node->text()->hasAttributionsWithin(AttributionSet{attribution}, SpanRange{from, to - 1});
}

// One procedure for the eight style chords: an expanded selection loses every style, then gains
// the pressed one unless it had it somewhere; a caret toggles the typing style.
KeyMapResult toggleStyle(EditorKeyEventTarget &target, const Attribution &attribution,
                         ExecutionInstruction (*toggle)(EditContext &))
{
    // Must be read before the styles are cleared, or the pressed style would never be found.
    // Example: with one bold character in the selection, the bold chord leaves the selection
    // plain; with only italics there, it drops the italics and sets bold. For a caret this is
    // false, so the toggle always runs.
    const bool present = hasAttrInSelection(target, attribution);
    const std::optional<DocumentSelection> &selection = target.editContext.composer().selection();
    if (selection && !selection->isCollapsed())
        cmdBToClearAttributions(target.editContext);
    if (!present)
        toggle(target.editContext);
    return KeyMapResult::skip;
}

KeyMapResult convertList(EditorKeyEventTarget &target, ListItemType type)
{
    // A copy, because the conversion moves the composer's selection while convertListItem still
    // holds a reference to its argument.
    const std::optional<DocumentSelection> selection = target.editContext.composer().selection();
    if (!selection)
        return KeyMapResult::ignored;
    // The result is dropped: the chord counts as handled even when the block could not be
    // converted.
    convertListItem(type, selection, target.editContext);
    return KeyMapResult::handled;
}

// The level is a template argument so that each heading chord gets a plain function that fits
// KeyMapHandler, which has no room for extra data. Unlike the list chords, it answers handled even
// without a selection or a text node, so the chord is used up either way.
template <int level>
KeyMapResult handleCtrlLevel(EditorKeyEventTarget &target)
{
    const std::optional<DocumentSelection> &selection = target.editContext.composer().selection();
    if (!selection)
        return KeyMapResult::handled;
    const auto node = baseTextNode(target.editContext);
    if (node)
        convertToHeading(target.editContext, level, node, node->plainText());
    return KeyMapResult::handled;
}

struct MapEntry
{
    QString chord;
    KeyMapHandler handler;
};

// The single source of the key map. The order here is the order keyMapChords reports, and a chord
// must be spelled exactly as the lookup will spell it, spaces around the plus signs included.
const QList<MapEntry> &entries()
{
    static const QList<MapEntry> list = [] {
        QList<MapEntry> out = {
            {QStringLiteral("ENTER"), handleEnter},
            {QStringLiteral("Shift + ENTER"), handleShiftEnter},
            {QStringLiteral("Home"), handleHome},
            {QStringLiteral("Shift + End"), handleShiftEnd},
            {QStringLiteral("End"), handleEnd},
            {QStringLiteral("Shift + Home"), handleShiftHome},
        };
        // Four prefixes times four arrows give sixteen chords, from "LEFT" to "Ctrl + Shift +
        // DOWN", all for the one move handler.
        for (const QString &prefix : {QString(), QStringLiteral("Ctrl + "), QStringLiteral("Shift + "),
                                      QStringLiteral("Ctrl + Shift + ")}) {
            for (const char *arrow : {"LEFT", "RIGHT", "UP", "DOWN"})
                out.append({prefix + QLatin1String(arrow), handleMove});
        }
        out += {
            {QStringLiteral("Ctrl + Shift + R"), handleCtrlShiftR},
            {QStringLiteral("Ctrl + Shift + C"), handleCode},
            {QStringLiteral("Ctrl + Shift + >"), handleBlockquote},
            {QStringLiteral("Ctrl + Shift + 1"), handleOrderList},
            {QStringLiteral("Ctrl + Shift + *"), handleUnOrderList},
            {QStringLiteral("Ctrl + Shift + Z"), handleCtrlShiftZ},
            {QStringLiteral("Tab"), handleTab},
            {QStringLiteral("Inner + Tab"), handleInnerTab},
            {QStringLiteral("Inner + Shift + Tab"), handleInnerShiftTab},
            {QStringLiteral("Shift + Tab"), handleShiftTab},
            {QStringLiteral("Ctrl + C"), handleCopy},
            {QStringLiteral("Ctrl + X"), handleCut},
            {QStringLiteral("Ctrl + V"), handlePaste},
            {QStringLiteral("Ctrl + A"), handleSelectAll},
            {QStringLiteral("KEY + BACK"), handleKeyBack},
            {QStringLiteral("KEY + DEL"), handleKeyDel},
            {QStringLiteral("Ctrl + Z"), handleCtrlZ},
            {QStringLiteral("Ctrl + T"), handleCtrlT},
            {QStringLiteral("Ctrl + W"), handleCtrlW},
            {QStringLiteral("Ctrl + E"), handleCtrlE},
            {QStringLiteral("Ctrl + B"), handleCtrlB},
            {QStringLiteral("Ctrl + U"), handleCtrlU},
            {QStringLiteral("Ctrl + I"), handleCtrlI},
            {QStringLiteral("Ctrl + O"), handleCtrlO},
            {QStringLiteral("Ctrl + P"), handleP},
            {QStringLiteral("Ctrl + D"), handleCtrlD},
            {QStringLiteral("Ctrl + R"), handleCtrlR},
            {QStringLiteral("Ctrl + H"), handleCtrlH},
            {QStringLiteral("Ctrl + 1"), handleCtrlLevel<1>},
            {QStringLiteral("Ctrl + 2"), handleCtrlLevel<2>},
            {QStringLiteral("Ctrl + 3"), handleCtrlLevel<3>},
            {QStringLiteral("Ctrl + 4"), handleCtrlLevel<4>},
            {QStringLiteral("Ctrl + 5"), handleCtrlLevel<5>},
            {QStringLiteral("Ctrl + 6"), handleCtrlLevel<6>},
            {QStringLiteral("KEY + SPACE"), handleSpace},
        };
        return out;
    }();
    return list;
}

} // namespace

const QHash<QString, KeyMapHandler> &keyMapHookVos()
{
    static const QHash<QString, KeyMapHandler> map = [] {
        QHash<QString, KeyMapHandler> out;
        // Inserting a chord a second time replaces its handler, so each chord should stand once in
        // the list: with a duplicate the later entry would win here, while keyMapChords would name
        // the chord twice.
        for (const MapEntry &entry : entries())
            out.insert(entry.chord, entry.handler);
        return out;
    }();
    return map;
}

const QStringList &keyMapChords()
{
    static const QStringList chords = [] {
        QStringList out;
        for (const MapEntry &entry : entries())
            out.append(entry.chord);
        return out;
    }();
    return chords;
}

DocumentNodePtr selectionBaseNode(const EditContext &context)
{
    const std::optional<DocumentSelection> &selection = context.composer().selection();
    if (!selection)
        return nullptr;
    return context.editor().document().getNodeById(selection->base.nodeId);
}

// ---- Styles ----

KeyMapResult handleCtrlB(EditorKeyEventTarget &target) { return toggleStyle(target, Attributions::bold(), cmdBToToggleBold); }
// This and its neighbours only pair an attribution with the command that toggles it; the rules for
// selection and caret are in toggleStyle.
KeyMapResult handleCtrlI(EditorKeyEventTarget &target)
{
    return toggleStyle(target, Attributions::italics(), cmdIToToggleItalics);
}
KeyMapResult handleCtrlU(EditorKeyEventTarget &target)
{
    return toggleStyle(target, Attributions::underline(), cmdIToToggleUnderLine);
}
KeyMapResult handleCtrlO(EditorKeyEventTarget &target)
{
    return toggleStyle(target, Attributions::strikethrough(), cmdIToToggleStrikeThrough);
}
KeyMapResult handleCtrlE(EditorKeyEventTarget &target) { return toggleStyle(target, Attributions::label(), cmdBToToggleLabel); }
KeyMapResult handleCtrlW(EditorKeyEventTarget &target) { return toggleStyle(target, Attributions::tt(), cmdBToToggleTT); }
// Gives inline code style. Without a selection it answers ignored, where the other style chords
// would go on to toggle the typing style.
KeyMapResult handleP(EditorKeyEventTarget &target)
{
    if (!target.editContext.composer().selection())
        return KeyMapResult::ignored;
    return toggleStyle(target, Attributions::code(), cmdBToToggleCode);
}

// The selection decides the meaning: an expanded one gets inline code style, like handleP, while a
// caret turns its whole block into a code block.
KeyMapResult handleCode(EditorKeyEventTarget &target)
{
    const std::optional<DocumentSelection> selection = target.editContext.composer().selection();
    if (!selection)
        return KeyMapResult::ignored;
    if (!selection->isCollapsed())
        return toggleStyle(target, Attributions::code(), cmdBToToggleCode);
    // The editor is passed as owner of the delayed caret step, so that step is dropped if the
    // editor goes first.
    convertCode(selection, target.editContext, &target.editor);
    return KeyMapResult::handled;
}

// ---- Lists and quotes ----

KeyMapResult handleBlockquote(EditorKeyEventTarget &target) { return convertList(target, ListItemType::blockquote); }
KeyMapResult handleOrderList(EditorKeyEventTarget &target) { return convertList(target, ListItemType::ordered); }
KeyMapResult handleUnOrderList(EditorKeyEventTarget &target) { return convertList(target, ListItemType::unordered); }
KeyMapResult handleCtrlT(EditorKeyEventTarget &target) { return convertList(target, ListItemType::checkbox); }

bool convertListItem(ListItemType type, const std::optional<DocumentSelection> &selection, EditContext &context,
                     int index, bool isCheck, int start)
{
    if (!selection)
        return false;
    // `selection` serves only to find the block whose text is taken and where the caret goes. The
    // conversion below is not given it and works from the context, so callers should pass the
    // context's current selection.
    const auto node = nodeAs<TextNode>(context.editor().document().getNodeById(selection->base.nodeId));
    if (!node)
        return false;
    // Cuts off a typed marker and tolerates any start: for a text of length 6, start 2 keeps the
    // last four characters, and start 9 is clamped to 6 and leaves an empty item.
    const int from = qBound(0, start, node->text()->length());
    // The text from `start` on keeps its styles.
    const AttributedText text = node->text()->copyText(from);
    if (!context.operations().convertToListItem(type, text, index, isCheck))
        return false;
    // The caret is set by the old node's id, so this relies on the list item keeping that id. The
    // shared pointer keeps the old node readable after it has been replaced.
    context.operations().addSelection(node->id(), 0, 0);
    return true;
}

bool convertCode(const std::optional<DocumentSelection> &selection, EditContext &context, QObject *timerOwner,
                 int start)
{
    if (!selection)
        return false;
    const auto node = nodeAs<TextNode>(context.editor().document().getNodeById(selection->base.nodeId));
    if (!node)
        return false;
    const int from = qBound(0, start, node->text()->length());
    const AttributedText text = node->text()->copyText(from);
    if (!context.operations().convertToCodeItem(text))
        return false;
    // Adds the paragraph below the code block. The caret has to be put back by id afterwards, as
    // the new line would otherwise be where typing goes on.
    context.operations().insertBlockLevelNewline();
    const QString id = node->id();
    context.operations().addSelection(id, 0, 0);
    // Without an owner the caret is set just once, at once.
    if (timerOwner) {
        // Weak pointers let the document close during the 100 ms without the timer keeping its
        // composer and editor alive.
        std::weak_ptr<DocumentComposer> composer = context.composerPtr();
        std::weak_ptr<DocumentEditor> editor = context.editorPtr();
        QTimer::singleShot(100, timerOwner, [composer, editor, id] {
            const auto liveComposer = composer.lock();
            const auto liveEditor = editor.lock();
            // In the meantime the block may have been deleted or turned into something else, for
            // instance by an undo; the caret then stays where it is.
            if (!liveComposer || !liveEditor || !nodeAs<CodeNode>(liveEditor->document().getNodeById(id)))
                return;
            liveComposer->setSelection(DocumentSelection::collapsed({id, TextNodePosition(0)}));
        });
    }
    return true;
}

bool convertToHeading(EditContext &context, int level, const DocumentNodePtr &node, const QString &text)
{
    MutableDocument &document = context.editor().document();
    // The node must be a text node that is still in this document; otherwise nothing is changed,
    // the selection included.
    if (!nodeAs<TextNode>(node) || document.getNodeIndex(node) < 0)
        return false;
    QVariantMap metadata;
    // Levels outside the range are clamped: 0 becomes 1 and 9 becomes 6.
    metadata.insert(ParagraphNode::blockTypeKey, blockTypeValue(Attributions::header(qBound(1, level, 6)).id()));
    auto heading = std::make_shared<ParagraphNode>(DocumentEditor::createNodeId(), AttributedText(text), metadata);
    // The selection may name the node about to be replaced, and the heading has a new id, so it is
    // cleared first and set again once the heading is in the document.
    context.composer().clearSelection();
    context.editor().executeCommand(EditorCommandFunction(
        [&](MutableDocument &, DocumentEditorTransaction &transaction) { transaction.replaceNode(node, heading); }));
    context.composer().setSelection(DocumentSelection::collapsed({heading->id(), TextNodePosition(int(text.size()))}));
    return true;
}

// ---- Clearing and the raw source ----

KeyMapResult handleCtrlR(EditorKeyEventTarget &target)
{
    const std::optional<DocumentSelection> selection = target.editContext.composer().selection();
    if (!selection)
        return KeyMapResult::ignored;
    // An expanded selection only loses its styles and its block keeps its type; a caret turns the
    // block into a plain paragraph and resets the typing styles.
    if (!selection->isCollapsed()) {
        cmdBToClearAttributions(target.editContext);
        return KeyMapResult::skip;
    }
    target.editContext.operations().convertToParagraph();
    target.editContext.operations().clearComposerAttributions();
    return KeyMapResult::handled;
}

// Replaces a text block by a paragraph that shows the block's own Markdown as plain text. The
// source is written out first, because the steps after it destroy the styles and block type it is
// made from.
KeyMapResult handleCtrlShiftR(EditorKeyEventTarget &target)
{
    const std::optional<DocumentSelection> selection = target.editContext.composer().selection();
    if (!selection)
        return KeyMapResult::ignored;
    const auto node = baseTextNode(target.editContext);
    if (!node)
        return KeyMapResult::ignored;
    QString source;
    nodeToMarkdown(*node, source);
    // The writer's closing line breaks would otherwise end up inside the paragraph's text.
    while (source.endsWith(QLatin1Char('\n')))
        source.chop(1);
    // A block whose source is "# Title" becomes "[-] # Title"; one that already starts with the
    // marker is not given a second.
    if (!source.startsWith(QLatin1String("[-]")))
        source.prepend(QStringLiteral("[-] "));
    // Id and length are taken before the conversion, which may put another node in this one's
    // place; from here on the block is addressed by id only.
    const QString id = node->id();
    const int oldLength = node->text()->length();
    CommonEditorOperations &operations = target.editContext.operations();
    // The selection must lie in the one block for the conversion.
    operations.addSelection(id, 0, 0);
    operations.convertToParagraph();
    operations.addSelection(id, 0, oldLength);
    operations.clearAttributionsFromSelection();
    // An empty block makes the selection above a caret, and there is nothing to delete.
    if (oldLength > 0)
        operations.deleteSelection();
    operations.addSelection(id, 0, 0);
    operations.insertPlainText(source);
    // The caret goes behind the inserted source, prefix included, so the offset is the source's
    // length and not the old text's.
    operations.addSelection(id, int(source.size()), int(source.size()));
    return KeyMapResult::handled;
}

// ---- The rest ----

KeyMapResult handleCtrlD(EditorKeyEventTarget &target)
{
    target.editContext.operations().copyNode();
    return KeyMapResult::handled;
}

KeyMapResult handleCtrlH(EditorKeyEventTarget &target)
{
    target.editContext.operations().insertHorizontalRule();
    return KeyMapResult::handled;
}

KeyMapResult handleKeyBack(EditorKeyEventTarget &target)
{
    // Both steps run on each press, the block type first; the result of the first does not stop
    // the second.
    backspaceToClearParagraphBlockType(target.editContext, target.keyEvent);
    backspaceToRemoveUpstreamContent(target.editContext, target.keyEvent);
    return KeyMapResult::handled;
}

KeyMapResult handleKeyDel(EditorKeyEventTarget &target)
{
    backspaceToClearParagraphBlockType(target.editContext, target.keyEvent);
    backspaceToRemoveDownstreamContent(target.editContext, target.keyEvent);
    return KeyMapResult::handled;
}

KeyMapResult handleMove(EditorKeyEventTarget &target)
{
    // The sixteen arrow chords share this handler, so direction and modifiers have to come from
    // the key event.
    moveUpDownLeftAndRightWithArrowKeys(target.editContext, target.keyEvent);
    return KeyMapResult::handled;
}

KeyMapResult handleCopy(EditorKeyEventTarget &target)
{
    copyWhenCmdCIsPressed(target.editContext);
    return KeyMapResult::skip;
}

KeyMapResult handleCut(EditorKeyEventTarget &target)
{
    cutWhenCmdXIsPressed(target.editContext);
    return KeyMapResult::skip;
}

KeyMapResult handlePaste(EditorKeyEventTarget &target)
{
    if (!target.editContext.composer().selection())
        return KeyMapResult::ignored;
    EditorMachine &editor = target.editor;
    // Worked out here, before any worker starts, so that the worker needs only this flag and never
    // touches the edit context.
    const bool intoCode = pastesIntoCode(target.editContext);
    // Read here, the clipboard of another program holds the window until that program has sent
    // all of it; on X it is read on a worker's own connection instead (and a long text's blocks
    // are made there too). A clipboard of this program is read here, where it is answered.
    const QClipboard *clipboard = QGuiApplication::clipboard();
    if (clipboard && !clipboard->ownsClipboard() && QGuiApplication::platformName() == QLatin1String("xcb")) {
        // Shared by the worker, which fills it, and the completion, which reads it. There is no
        // lock, so the completion must run only after the worker is done.
        auto read = std::make_shared<PasteRead>();
        editor.pasteWhenMade(QtConcurrent::run(pastePool(), [read, intoCode] {
                                 if (const std::optional<QByteArray> bytes = readX11ClipboardText(kClipboardTimeoutMs))
                                     read->text = QString::fromUtf8(*bytes);
                                 if (read->text && isLongPaste(*read->text))
                                     read->blocks = pastedBlocksOf(*read->text, intoCode);
                             }),
                             [&editor, read] {
                                 // The worker got no text, by failure or timeout, so the clipboard
                                 // is read on this thread after all, and a text of any length is
                                 // pasted without ready-made blocks.
                                 if (!read->text) {
                                     pasteTextAtCaret(editor, readClipboardForPaste());
                                     return;
                                 }
                                 // Called for long texts too, although only the short path uses
                                 // the text it returns; ready-made blocks come from the text as
                                 // the worker read it.
                                 const QString text = keepClipboardTextOfPaste(*read->text);
                                 if (read->blocks)
                                     pasteBlocksAtCaret(editor, *read->blocks);
                                 else
                                     pasteTextAtCaret(editor, text);
                             });
        // The text is not in the document yet at this point; nothing after this handler may count
        // on it.
        return KeyMapResult::skip;
    }
    const QString text = readClipboardForPaste();
    // Short text is pasted before the handler returns, as making its blocks costs little.
    if (!isLongPaste(text)) {
        pasteTextAtCaret(editor, text);
        return KeyMapResult::skip;
    }
    // A long text's blocks are made on a worker; the window answers meanwhile.
    auto blocks = std::make_shared<NodeList>();
    // The worker gets its own copy of the text, which is cheap because QString shares its data,
    // and writes only to the shared block list.
    editor.pasteWhenMade(QtConcurrent::run(pastePool(), [blocks, text, intoCode] { *blocks = pastedBlocksOf(text, intoCode); }),
                         [&editor, blocks] { pasteBlocksAtCaret(editor, *blocks); });
    return KeyMapResult::skip;
}

KeyMapResult handleSelectAll(EditorKeyEventTarget &target)
{
    selectAllWhenCmdAIsPressed(target.editContext);
    return KeyMapResult::skip;
}

KeyMapResult handleCtrlZ(EditorKeyEventTarget &target)
{
    EditorMachine *editor = &target.editor;
    // A zero delay runs the step on the next pass of the event loop, and with the editor as
    // context the call is dropped if the editor is destroyed before then.
    QTimer::singleShot(0, editor, [editor] { editor->historyUndo(); });
    return KeyMapResult::skip;
}

KeyMapResult handleCtrlShiftZ(EditorKeyEventTarget &target)
{
    EditorMachine *editor = &target.editor;
    // Deferred and tied to the editor in the same way as undo.
    QTimer::singleShot(0, editor, [editor] { editor->historyRedo(); });
    return KeyMapResult::skip;
}
