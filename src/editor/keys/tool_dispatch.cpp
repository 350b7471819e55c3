// NotePageActions: running tools by id, the add button and the tap in the text.

#include "editor/keys/note_page_actions.h"

#include "document/code_node.h"
#include "document/common_editor_operations.h"
#include "document/mutable_document.h"
#include "document/table_node.h"
#include "editor/page/editor_machine.h"
#include "editor/page/focus_node.h"
#include "editor/keys/key_map.h"
#include "l10n/s.h"

#include <QKeyEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>

namespace {

// Tool ids that stand for a key chord: handleTool asks the editor for the chord now bound to them.
// An id that is neither here nor among the page tools is taken as a chord itself, so a new
// key-mapped tool has to be added here to be found under its binding.
const QSet<QString> &chordMappedTools()
{
    static const QSet<QString> tools = {
        QStringLiteral("todo"),     QStringLiteral("orderList"),      QStringLiteral("unOrderList"),
        QStringLiteral("blockquote"), QStringLiteral("code"),         QStringLiteral("horizontalRule"),
        QStringLiteral("H1"),       QStringLiteral("H2"),             QStringLiteral("H3"),
        QStringLiteral("H4"),       QStringLiteral("H5"),             QStringLiteral("H6"),
        QStringLiteral("bold"),     QStringLiteral("italics"),        QStringLiteral("underline"),
        QStringLiteral("strikeThrough"), QStringLiteral("codeTxt"),   QStringLiteral("label"),
        QStringLiteral("clearTxt"), QStringLiteral("tt"),             QStringLiteral("tab"),
        QStringLiteral("shiftTab"), QStringLiteral("copy"),           QStringLiteral("copyLine"),
        QStringLiteral("cut"),      QStringLiteral("paste"),          QStringLiteral("selectAll"),
        QStringLiteral("clear"),    QStringLiteral("clearM"),
    };
    return tools;
}

} // namespace

// Turns the id into a chord, arranges for open pop-ups to close, then runs the key map's handler
// for that chord. The page tools act inside the id chain and leave the chord empty, so for them
// the method ends at the map lookup, without the change handling of step 9.
void NotePageActions::handleTool(const QString &id, QKeyEvent *keyEvent, EditContext *editCont)
{
    // 1. A tool used while a paste is being made comes after the paste.
    m_editor.finishPasteBeingMade();
    EditContext *context = editCont ? editCont : pageContext();
    if (!context)
        return;
    DocumentComposer &composer = context->composer();
    // If the composer has lost its selection, the one the editor remembers is put back, so the
    // tool works where the caret last was. onTapAdd stores it for this case.
    if (!composer.selection() && m_editor.lastSelection())
        composer.setSelection(m_editor.lastSelection());
    // A copy from before the tool runs: step 9 gives handlePaste the place where the paste began,
    // not the caret it left behind.
    const std::optional<DocumentSelection> selection = composer.selection();
    // 2.
    if (!selection) {
        m_host->toast(S::current().pleaseSelectPosition(), PageToastKind::warning);
        return;
    }
    // 3. No tool runs while the caret is in a table.
    const DocumentNodePtr node = context->editor().document().getNodeById(selection->base.nodeId);
    // Returns ahead of step 5, so page tools such as the emoji panel and the link dialog do not
    // run in a table either. Only the base of the selection is looked at.
    if (nodeAs<TableNode>(node))
        return;
    // 4.
    QKeyEvent synthetic(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    // Key map handlers take a key event even when a click started the tool; the synthetic one
    // stands in for it.
    EditorKeyEventTarget target{*context, m_editor, keyEvent ? *keyEvent : synthetic};

    // 5. Page tools.
    QString chord;
    // From here to the tag branch each tool does its work at once; only the last two branches set
    // `chord`.
    if (id == QLatin1String("image"))
        insertImg();
    else if (id == QLatin1String("emoji"))
        showEmojiPanel();
    else if (id == QLatin1String("ai"))
        m_host->openAi(true);
    else if (id == QLatin1String("file"))
        insertFile();
    else if (id == QLatin1String("record"))
        insertRecord();
    else if (id == QLatin1String("latex"))
        insertLatex();
    else if (id == QLatin1String("table"))
        insertTable();
    else if (id == QLatin1String("link"))
        m_host->showLinkDialog();
    else if (id == QLatin1String("relation"))
        m_host->handleRelationSpace();
    else if (id == QLatin1String("tag"))
        m_host->showTagDialog();
    // 6.
    else if (chordMappedTools().contains(id))
        chord = m_editor.getCurrentKey(id);
    else
        chord = id;
    // 7.
    if (nodeAs<CodeNode>(node) && (chord == QLatin1String("Tab") || chord == QLatin1String("Shift + Tab")))
        chord.prepend(QStringLiteral("Inner + "));

    // 8. Pop-ups close a little later.
    QPointer<EditorMachine> editor(&m_editor);
    // What is open is tested now but hidden after the delay. The timer belongs to this object and
    // ends with it, and the weak pointer covers an editor that goes first.
    if (m_editor.isShow())
        QTimer::singleShot(delays.closePopups, this, [editor] { if (editor) editor->hide(); });
    if (m_editor.isSelectShow())
        QTimer::singleShot(delays.closePopups, this, [editor] { if (editor) editor->hideSelect(); });
    if (m_editor.isLinkShow())
        QTimer::singleShot(delays.closePopups, this, [editor] { if (editor) editor->hideLink(); });

    // 9.
    const QHash<QString, KeyMapHandler> &map = keyMapHookVos();
    const auto entry = map.constFind(chord);
    // Ends the page tools, and ids without an entry in the map. The pop-ups are arranged to close
    // by then, so they do so in these cases too.
    if (chord.isEmpty() || entry == map.constEnd())
        return;
    (*entry)(target);
    // A paste may go in later (a long one, or one read on a worker).
    QPointer<NotePageActions> self(this);
    // The callback may run after this call has returned, so it holds copies of the selection and
    // the paste test instead of references to locals, and checks that the page still exists.
    m_editor.afterPasteMade([self, selection, isPaste = chord == QLatin1String("Ctrl + V")] {
        if (!self)
            return;
        // The paste follow-up is asked for before the change is reported.
        if (isPaste)
            self->m_host->handlePaste(selection);
        self->m_host->onChange();
    });
}

void NotePageActions::onTapAdd()
{
    // The other pop-ups close whether the tap opens or closes the insert panel, so it never shares
    // the screen with them.
    if (m_editor.isLinkShow())
        m_editor.hideLink();
    if (m_editor.isSelectShow())
        m_editor.hideSelect();
    if (m_editor.isRelationShow())
        m_editor.hideRelation();
    if (m_editor.isShow()) {
        m_editor.hide();
        return;
    }
    EditContext *context = pageContext();
    const std::optional<DocumentSelection> selection =
        context ? context->composer().selection() : std::optional<DocumentSelection>();
    if (!selection)
        return;
    // Remembered before the panel shows: handleTool falls back on it if the composer has no
    // selection by the time a tool is picked.
    m_editor.setLastSelection(selection);
    m_editor.show(caretRect(*selection).value_or(QRectF()));
    QPointer<EditorMachine> editor(&m_editor);
    QTimer::singleShot(delays.insertListReset, this, [editor] {
        if (editor)
            editor->setInsertListOffset(0);
    });
}

void NotePageActions::onTapCallBack()
{
    // 1.
    if (m_editor.isOverLayer())
        m_editor.switchOverLayerModel(false);
    EditContext *context = pageContext();
    if (!context)
        return;
    CommonEditorOperations &operations = context->operations();
    // 2. Typing right after a styled run starts unstyled.
    AttributionSet before;
    AttributionSet at;
    AttributionSet after;
    // If one of the three reads throws, all three sets are emptied. A half-filled result could
    // otherwise clear the typing styles or bring up the link panel.
    try {
        before = operations.getAttributions(false, true);
        at = operations.getAttributions();
        after = operations.getAttributions(true);
    } catch (const std::exception &) {
        before = at = after = AttributionSet();
    }
    if (!before.isEmpty() && at.isEmpty() && after.isEmpty())
        operations.clearComposerAttributions();
    // 3.
    if (m_editor.isLinkShow())
        m_editor.hideLink();
    // 4. A link before the caret: Ctrl follows it, a plain tap shows the link panel.
    std::optional<Attribution> link;
    for (const Attribution &attribution : before) {
        if (attribution.id() == QLatin1String("link")) {
            link = attribution;
            break;
        }
    }
    const std::optional<DocumentSelection> selection = context->composer().selection();
    if (link) {
        static const QRegularExpression address(
            QStringLiteral("(https?|ftp|file|kavenda)://[-A-Za-z0-9+&@#/%?=~_|!:,.;]+[-A-Za-z0-9+&@#/%=~_|]"));
        // Cuts the address out of the attribution's text. Without a match captured(0) is an empty
        // string, and `url` goes on empty.
        const QString url = address.match(link->toString()).captured(0);
        if (m_editor.isCtrlPress()) {
            if (!selection)
                return;
            m_host->linkGo(url);
        } else if (!selection) {
            m_editor.hideLink();
        } else {
            const QRectF rect = caretRect(*selection).value_or(QRectF());
            const QList<SpanMarker> markers = operations.getSpanMarkers(*link);
            // Two markers are the start and end of a single span, and the panel gets their
            // offsets. With any other count there is no one range to name, so it is shown with the
            // address alone.
            if (markers.size() == 2)
                m_editor.showLink(rect, url, markers[0].offset(), markers[1].offset());
            else
                m_editor.showLink(rect, url);
        }
    }
    // 5.
    if (m_editor.isShow())
        m_editor.hide();
    // The link panel is not among the pop-ups closed here, since step 4 may just have opened it.
    if (m_editor.isSelectShow())
        m_editor.hideSelect();
    if (m_editor.isRelationShow())
        m_editor.hideRelation();
    // 6.
    if (FocusNode *focus = m_editor.editorFocusNode())
        m_editor.setIsEditorFocused(focus->hasFocus());
}
