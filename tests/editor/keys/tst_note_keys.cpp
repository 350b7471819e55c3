// The note page's keys, Markdown shortcuts, tools and block insertion, driven through a real text
// layer of the editor state with key events and checked on the note's text.

#include "../editor_fixture.h"

#include "document/code_node.h"
#include "document/file_node.h"
#include "document/image_node.h"
#include "document/latex_node.h"
#include "document/list_item_node.h"
#include "document/markdown/markdown_writer.h"
#include "document/mutable_document.h"
#include "document/paragraph_node.h"
#include "document/table_node.h"
#include "document_editor/block_editor.h"
#include "document_editor/graphics_view_scroll_controller.h"
#include "document_editor/ime_widget.h"
#include "editor/keys/enter_tab_keys.h"
#include "editor/keys/key_chord.h"
#include "editor/keys/key_map.h"
#include "editor/keys/note_page_actions.h"
#include "editor/page/note_page_scene.h"
#include "editor/screen/note_page_text_layer.h"
#include "editor/screen/s_editor_state.h"
#include "editor/keys/space_shortcuts.h"
#include "l10n/s.h"
#include "store/clock.h"
#include "store/device.h"
#include "store/file_functions.h"
#include "store/note_machine.h"
#include "store/note_services.h"

#include <QGraphicsView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <QtTest>

namespace {

// The page around the actions: what they asked for.
struct RecordingHost : NotePageHost
{
    int changes = 0;
    int relationPickers = 0;
    int pastes = 0;
    QStringList toasts;
    // True by default, so a recording can be inserted unless a test turns the input off.
    bool audioInput = true;
    // A test fills this in before it calls insertFile or insertFileAndShow. While it is empty,
    // pickFile returns no file.
    std::optional<PickedFile> picked;
    void onChange() override { ++changes; }
    void handleRelationSpace() override { ++relationPickers; }
    void handlePaste(const std::optional<DocumentSelection> &) override { ++pastes; }
    void toast(const QString &text, PageToastKind) override { toasts.append(text); }
    std::optional<PickedFile> pickFile(const QStringList &) override { return picked; }
    bool hasAudioInput() const override { return audioInput; }
};

// Cloud sync that is usable and counts uploads.
struct UsableCloud : CloudService
{
    // Nothing is sent anywhere: upLoadFile counts the call and reports success, so a test can tell
    // whether an upload was started.
    int uploads = 0;
    QVariantMap verifyCloud(NoteMachine &) override { return {{QStringLiteral("status"), QStringLiteral("OK")}}; }
    bool upLoadFile(NoteMachine &, const QString &, const QString &) override
    {
        ++uploads;
        return true;
    }
};

// A note page: the editor state's text layer as the app assembles it (the page state, its
// actions and the text layer's look), in a view; the page's dialogs and toasts are recorded.
struct Page
{
    // Members are built in this order and destroyed in reverse. The folder comes first so that the
    // documents folder is set before the editor, store and state exist and is reset after they are
    // gone; scroll follows view because it takes its address.
    NoteFolder folder;
    EditorMachine editor;
    RecordingHost host;
    std::shared_ptr<UsableCloud> cloud = std::make_shared<UsableCloud>();
    std::unique_ptr<NoteMachine> notes;
    std::unique_ptr<SEditorState> state;
    NotePageActions *actions = nullptr;
    std::shared_ptr<Entity> note;
    QGraphicsView view;
    GraphicsViewScrollController scroll{&view};

    // Building a Page runs the whole start-up: timings, optional store, editor state, host, look,
    // then the note. Pass withStore for tests of tags, uploads or stored files; otherwise the
    // state gets a null NoteMachine.
    explicit Page(const QString &markdown, bool withStore = false)
    {
        useFastTimings(editor);
        // useFastTimings does not touch this value. undoAfterAShortcut relies on its entry
        // standing apart from the one before it.
        editor.timings.historyMerge = 0;
        if (withStore) {
            NoteMachine::Services services;
            services.cloud = cloud;
            services.autoInit = false;
            notes = std::make_unique<NoteMachine>(services);
        }
        state = std::make_unique<SEditorState>(editor, notes.get());
        actions = &state->actions();
        // The recording host has to be in place before a key or tool runs, or toasts and changes
        // would not reach the counters that the tests read.
        actions->setHost(&host);
        // Short delays let the deferred steps of the actions finish within QTRY_COMPARE or a wait
        // of 20 ms.
        actions->delays = {1, 1, 1, 1};
        // The look is built from the state and the address of scroll, so it must not outlive them;
        // the destructor sees to that.
        editor.setTextLayerLook(notePageTextLayerLook(*state, &scroll));
        note = makeNote(markdown);
        editor.setIsInit();
        editor.reInit(note);
        editor.reInitDone();
        attach();
    }
    // scroll, view and state are destroyed before editor. Replacing the look while they still
    // exist keeps the editor from holding on to anything that refers to them.
    ~Page() { editor.setTextLayerLook(TextLayerLook()); }

    void attach()
    {
        // The tests send their key events to the view, so the window must be exposed, active and
        // focused, and the text item must have the focus inside the scene, before any script is
        // played.
        view.setScene(editor.editorView());
        view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        view.resize(900, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.activateWindow();
        view.setFocus();
        text()->setFocus();
        QCoreApplication::processEvents();
    }

    BlockEditor *text() const { return editor.editorView()->textEditor(); }
    MutableDocument &document() const { return *editor.document(); }
    DocumentNodePtr node(int index) const { return document().nodeAt(index); }
    QString id(int index) const { return node(index)->id(); }

    // Both ends lie in the same block; base equal to extent makes a caret. Offsets count UTF-16
    // code units of the plain text, without Markdown markers: in "# Title" offset 0 is before the
    // T.
    void select(int index, int base, int extent)
    {
        editor.composer()->setSelection(
            DocumentSelection({id(index), TextNodePosition(base)}, {id(index), TextNodePosition(extent)}));
        // The selection was set directly and not by a key, so the input-method side is brought in
        // line before the next key arrives.
        text()->ime().syncWithDocument();
    }
    void caret(int index, int offset) { select(index, offset, offset); }
    // For blocks without text, such as images and tables, which have no character offset. The
    // position covers the block as a whole.
    void caretOnBlock(int index)
    {
        editor.composer()->setSelection(DocumentSelection::collapsed({id(index), BinaryNodePosition::included()}));
    }
    // Empty without a selection and also when the caret is on a block without text. A comparison
    // with a number then fails, which is why typing() asks first.
    std::optional<int> caretOffset() const
    {
        const auto &selection = editor.composer()->selection();
        if (!selection || !selection->extent.nodePosition.asText())
            return std::nullopt;
        return selection->extent.nodePosition.asText()->offset;
    }
    // The extent is the moving end of a selection, so this is the block where the caret is. The
    // result is -1 when nothing is selected.
    int caretNode() const
    {
        const auto &selection = editor.composer()->selection();
        return selection ? document().getNodeIndex(document().getNodeById(selection->extent.nodeId)) : -1;
    }

    // The note's text without its trailing empty blocks.
    QString markdown() const { return blocksOf(serializeDocumentToMarkdown(document().nodes())).join(QStringLiteral("\n\n")); }

    // Plays a key script: "<...>" is one chord ("<Space>", "<Ctrl+B>", "<Ctrl+Shift+*>"), any
    // other character is typed.
    void keys(const QString &script)
    {
        for (int i = 0; i < script.size(); ++i) {
            // The closing bracket is looked for from two places on, so a chord has at least one
            // character and "<>>" is the chord ">". A "<" without such a partner is typed as it
            // is.
            if (script.at(i) == u'<' && script.indexOf(u'>', i + 2) > i) {
                const int end = int(script.indexOf(u'>', i + 2));
                chord(script.mid(i + 1, end - i - 1));
                i = end;
            } else {
                // Characters outside Latin-1 become 0 here, so a script can hold Latin-1 text
                // only. A blank in the script is a Space key press too and can set off a shortcut
                // just as "<Space>" does.
                QTest::keyClick(&view, script.at(i).toLatin1());
            }
            // Queued events are handled after each key, as they would be between real key presses,
            // so the next key meets the updated note.
            QCoreApplication::processEvents();
        }
    }

    void chord(const QString &spec)
    {
        const QStringList parts = spec.split(QLatin1Char('+'));
        Qt::KeyboardModifiers modifiers;
        QString name = parts.last();
        // Splitting "Ctrl++" at the plus signs gives "Ctrl" and two empty parts. The empty last
        // part stands for the plus key, and the other one matches no modifier below.
        if (name.isEmpty() && spec.endsWith(QLatin1Char('+')))
            name = QStringLiteral("+");
        for (int i = 0; i + 1 < parts.size(); ++i) {
            if (parts[i] == QLatin1String("Ctrl"))
                modifiers |= Qt::ControlModifier;
            else if (parts[i] == QLatin1String("Shift"))
                modifiers |= Qt::ShiftModifier;
            else if (parts[i] == QLatin1String("Alt"))
                modifiers |= Qt::AltModifier;
        }
        // "Greater" is spelled out because a script cannot hold ">" after a modifier: in
        // "<Ctrl+Shift+>>" the first ">" would already end the chord, and the key would be read as
        // plus.
        static const QHash<QString, Qt::Key> named = {
            {QStringLiteral("Space"), Qt::Key_Space},   {QStringLiteral("Enter"), Qt::Key_Return},
            {QStringLiteral("Tab"), Qt::Key_Tab},       {QStringLiteral("Backtab"), Qt::Key_Backtab},
            {QStringLiteral("Back"), Qt::Key_Backspace}, {QStringLiteral("Del"), Qt::Key_Delete},
            {QStringLiteral("Home"), Qt::Key_Home},     {QStringLiteral("End"), Qt::Key_End},
            {QStringLiteral("Left"), Qt::Key_Left},     {QStringLiteral("Right"), Qt::Key_Right},
            {QStringLiteral("Up"), Qt::Key_Up},         {QStringLiteral("Down"), Qt::Key_Down},
            {QStringLiteral("Esc"), Qt::Key_Escape},     {QStringLiteral("Greater"), Qt::Key_Greater},
        };
        if (named.contains(name)) {
            const Qt::Key key = named.value(name);
            QTest::keyClick(&view, key, modifiers);
            return;
        }
        // A character: its key code, with the text Qt would give it.
        const QChar c = name.at(0);
        // Qt's key codes for ASCII letters are those of the capitals and for ASCII signs those of
        // the characters themselves. Both "b" and "B" give Key_B, and "*" gives Key_Asterisk.
        const int code = c.isLetter() ? c.toUpper().unicode() : c.unicode();
        // With Ctrl held the event carries no text, so nothing is typed if no handler takes the
        // key. With Shift or Alt the character stays in the event.
        QKeyEvent press(QEvent::KeyPress, code, modifiers, modifiers & Qt::ControlModifier ? QString() : QString(c));
        QKeyEvent release(QEvent::KeyRelease, code, modifiers);
        QApplication::sendEvent(&view, &press);
        QApplication::sendEvent(&view, &release);
    }
};

// Names the chord of a single event without a page or window, so the naming rules are tested apart
// from what the keys do.
QString typedChord(int key, Qt::KeyboardModifiers modifiers, const QString &text = QString())
{
    const QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    return getHandleKey(event);
}

} // namespace

// A test that needs a note builds its own Page, so text, history and the data folder do not carry
// over from one test or data row to the next.
class TestNoteKeys : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void chords_data();
    void chords();
    void keyMapHasEveryChord();
    void typing_data();
    void typing();
    void styleToggles();
    void typedLinkAndImage_data();
    void typedLinkAndImage();
    void todoFromIndentedBullet();
    void codeLineFunction_data();
    void codeLineFunction();
    void insertPanelFromTheKeyboard();
    void undoAfterAShortcut();
    void tagTypedBetweenHashes();
    void blockCaretKeys();
    void toolDispatch();
    void placement();
    void recordingWithoutInputInsertsNothing();
    void lastUnEmptyNode_data();
    void lastUnEmptyNode();
    void fileInsertion();
    void bigFileCopiedOnAWorker();
    void emojiMovesPastBothCodeUnits();
    void spaceCommittedByInputMethod_data();
    void spaceCommittedByInputMethod();
    void enterAcrossBlocksChangesNothing_data();
    void enterAcrossBlocksChangesNothing();
};

void TestNoteKeys::initTestCase()
{
    // Toasts are compared with S::current(), so the strings are loaded once before the first test.
    // The device values are set here as well, ahead of the first Page.
    S::load(QLocale(QStringLiteral("en_US")));
    Device::setInfo({{QStringLiteral("width"), 1160}, {QStringLiteral("height"), 720}, {QStringLiteral("type"), QStringLiteral("Pc")}});
}

void TestNoteKeys::chords_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("chord");
    const int ctrl = Qt::ControlModifier;
    const int shift = Qt::ShiftModifier;
    const int alt = Qt::AltModifier;
    // With Shift held, Qt reports the sign and not the digit. The sign is kept for "*" and ">",
    // but Key_Exclam has to come back as "1" and Key_NumberSign as "3".
    QTest::newRow("Ctrl+Shift+8") << int(Qt::Key_Asterisk) << (ctrl | shift) << "*" << "Ctrl + Shift + *";
    QTest::newRow("Ctrl+Shift+.") << int(Qt::Key_Greater) << (ctrl | shift) << ">" << "Ctrl + Shift + >";
    QTest::newRow("Ctrl+Shift+1") << int(Qt::Key_Exclam) << (ctrl | shift) << "!" << "Ctrl + Shift + 1";
    QTest::newRow("A") << int(Qt::Key_A) << 0 << "a" << "KEY + A";
    QTest::newRow("Ctrl+A") << int(Qt::Key_A) << ctrl << "" << "Ctrl + A";
    QTest::newRow("Shift+A") << int(Qt::Key_A) << shift << "A" << "Shift + A";
    // Some keys have a bare name and others get "KEY + " in front when no modifier is held: 1
    // gives "1", while 3 gives "KEY + 3".
    QTest::newRow("1") << int(Qt::Key_1) << 0 << "1" << "1";
    QTest::newRow("3") << int(Qt::Key_3) << 0 << "3" << "KEY + 3";
    QTest::newRow("#") << int(Qt::Key_NumberSign) << shift << "#" << "Shift + 3";
    // The name stands for the physical key, so the full stop without Shift is already called ">",
    // and 8 is called "*".
    QTest::newRow(".") << int(Qt::Key_Period) << 0 << "." << ">";
    QTest::newRow("8") << int(Qt::Key_8) << 0 << "8" << "*";
    QTest::newRow("Space") << int(Qt::Key_Space) << 0 << " " << "KEY + SPACE";
    QTest::newRow("Shift+Space") << int(Qt::Key_Space) << shift << " " << "Shift + SPACE";
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << 0 << "" << "KEY + BACK";
    // Backspace keeps its "KEY + " behind a modifier, unlike letters: "Ctrl + KEY + BACK" but
    // "Ctrl + A". keyMapHasEveryChord looks up this longer spelling.
    QTest::newRow("Ctrl+Backspace") << int(Qt::Key_Backspace) << ctrl << "" << "Ctrl + KEY + BACK";
    QTest::newRow("Delete") << int(Qt::Key_Delete) << 0 << "" << "KEY + DEL";
    QTest::newRow("F5") << int(Qt::Key_F5) << 0 << "" << "KEY + F5";
    QTest::newRow("Ctrl+PageUp") << int(Qt::Key_PageUp) << ctrl << "" << "Ctrl + KEY + Page Up";
    QTest::newRow("Return") << int(Qt::Key_Return) << 0 << "\r" << "ENTER";
    // Both Enter keys share one name, and the keypad modifier adds nothing to it, so shortcuts
    // need a single entry.
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "\r" << "ENTER";
    QTest::newRow("Shift+Enter") << int(Qt::Key_Return) << shift << "\r" << "Shift + ENTER";
    QTest::newRow("Escape") << int(Qt::Key_Escape) << 0 << "" << "ESC";
    QTest::newRow("Tab") << int(Qt::Key_Tab) << 0 << "\t" << "Tab";
    // Qt reports Shift+Tab as Key_Backtab with Shift still held. The name must come out as Tab
    // with a single "Shift + ".
    QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << shift << "" << "Shift + Tab";
    QTest::newRow("Home") << int(Qt::Key_Home) << 0 << "" << "Home";
    QTest::newRow("Shift+End") << int(Qt::Key_End) << shift << "" << "Shift + End";
    QTest::newRow("Ctrl+Shift+Left") << int(Qt::Key_Left) << (ctrl | shift) << "" << "Ctrl + Shift + LEFT";
    QTest::newRow("Alt+T") << int(Qt::Key_T) << alt << "t" << "ALT + T";
    QTest::newRow("Ctrl+/") << int(Qt::Key_Slash) << ctrl << "" << "Ctrl + /";
    QTest::newRow("Ctrl+Shift+Z") << int(Qt::Key_Z) << (ctrl | shift) << "" << "Ctrl + Shift + Z";
    QTest::newRow("Go Back") << int(Qt::Key_Back) << 0 << "" << "RETURN";
}

void TestNoteKeys::chords()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(QString, chord);
    QCOMPARE(typedChord(key, Qt::KeyboardModifiers(modifiers), text), chord);
}

void TestNoteKeys::keyMapHasEveryChord()
{
    const QStringList &chords = keyMapChords();
    // The chord list and the lookup must both have 57 entries, so a chord added to one of them
    // alone is noticed. Change both numbers when the map grows.
    QCOMPARE(chords.size(), 57);
    QCOMPARE(keyMapHookVos().size(), 57);
    for (const char *chord : {"ENTER", "Shift + ENTER", "Ctrl + Shift + LEFT", "Ctrl + Shift + R", "Ctrl + Shift + *",
                              "Inner + Shift + Tab", "KEY + BACK", "KEY + DEL", "Ctrl + 6", "KEY + SPACE"})
        QVERIFY2(keyMapHookVos().contains(QLatin1String(chord)), chord);
    // Chords the page handles itself, or that type text, are not in the map.
    for (const char *chord : {"KEY + A", "Ctrl + KEY + BACK", "Shift + SPACE", "Ctrl + M", "ALT + LEFT"})
        QVERIFY2(!keyMapHookVos().contains(QLatin1String(chord)), chord);
}

void TestNoteKeys::typing_data()
{
    // A row gives the note as Markdown, the caret's block and offset, a script for Page::keys,
    // then the expected Markdown and caret. Offsets count the visible text, so "# Title" ends at
    // 5.
    QTest::addColumn<QString>("note");
    QTest::addColumn<int>("node");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("caretNode");
    QTest::addColumn<int>("caretOffset");

    // Space shortcuts.
    QTest::newRow("# heading") << "" << 0 << 0 << "#<Space>Title" << "# Title" << 0 << 5;
    // The heading is still empty, so its marker is all that remains in the text and the caret is
    // at 0.
    QTest::newRow("## empty heading") << "" << 0 << 0 << "##<Space>" << "## " << 0 << 0;
    // Headings end at level six, so seven signs stay text and the Space is typed: 7 + 1 puts the
    // caret at 8. The writer escapes the first sign so that reading the note back makes no
    // heading.
    QTest::newRow("seven # type a space") << "" << 0 << 0 << "#######<Space>" << "\\####### " << 0 << 8;
    QTest::newRow("bullet") << "" << 0 << 0 << "-<Space>milk" << "* milk" << 0 << 4;
    // Bullets are written with "*", whichever marker was typed.
    QTest::newRow("plus bullet") << "" << 0 << 0 << "+<Space>x" << "* x" << 0 << 1;
    QTest::newRow("ordered 1.") << "" << 0 << 0 << "1.<Space>one" << "1. one" << 0 << 3;
    // The typed number is kept as the start of the list and not reset to 1.
    QTest::newRow("ordered 5.") << "" << 0 << 0 << "5.<Space>five" << "5. five" << 0 << 4;
    QTest::newRow("to-do") << "" << 0 << 0 << "[]<Space>task" << "- [] task" << 0 << 4;
    // The blank after "-" is a Space press as well, so the line is already a bullet, as in the
    // bullet row, when "[x]" and the next Space make it a checked to-do.
    QTest::newRow("checked to-do") << "" << 0 << 0 << "- [x]<Space>done" << "- [x] done" << 0 << 4;
    QTest::newRow("quote") << "" << 0 << 0 << "><Space>q" << "> q" << 0 << 1;
    QTest::newRow("code fence") << "" << 0 << 0 << "```<Space>code" << "```\ncode```" << 0 << 4;
    // The backslash keeps the loaded line a paragraph with the text "| a | b |", so it is the
    // Space that builds the table. The caret moves to the block after it; markdown() drops that
    // block because it is empty.
    QTest::newRow("table row") << "\\| a | b |" << 0 << 3 << "<Space>" << "| a | b |" << 1 << 0;
    QTest::newRow("rule") << "" << 0 << 0 << "---<Space>" << "---" << 1 << 0;
    QTest::newRow("image") << "" << 0 << 0 << "![alt](url)<Space>" << "![alt](url)" << 1 << 0;
    // The link shows just its caption, so the text is "see t" and the caret is at 5. The Space is
    // used up by the shortcut.
    QTest::newRow("link") << "" << 0 << 0 << "see [t](u)<Space>" << "see [t](u)" << 0 << 5;
    // "go " and the address make 15 characters. The first Space turns the address into a link and
    // types nothing; the second is typed and moves the caret to 16.
    QTest::newRow("web address linked, then a space")
        << "go http://x.com" << 0 << 15 << "<Space><Space>" << "go [http://x.com](http://x.com) " << 0 << 16;
    // A comma and a word after a linked address make a longer address: the Space is typed.
    QTest::newRow("text after a linked address is kept")
        << "see [http://x.com](http://x.com),and" << 0 << 20 << "<Space>more" << "see [http://x.com](http://x.com),and more" << 0 << 25;
    // All 19 characters stay and no blank is added, so the caret does not move although the link
    // is made further back.
    QTest::newRow("web address earlier in the text: the address alone is linked")
        << "go http://x.com now" << 0 << 19 << "<Space>" << "go [http://x.com](http://x.com) now" << 0 << 19;
    // The markers vanish and the Space is not typed: the text is "a b", and "c" then goes in
    // without bold, which puts the caret at 4.
    QTest::newRow("bold") << "a" << 0 << 1 << " **b**<Space>c" << "a **b**c" << 0 << 4;
    QTest::newRow("underline") << "" << 0 << 0 << "~u~<Space>" << "~u~" << 0 << 1;
    QTest::newRow("strikethrough") << "" << 0 << 0 << "~~s~~<Space>" << "~~s~~" << 0 << 1;
    QTest::newRow("inline code") << "" << 0 << 0 << "`c`<Space>" << "`c`" << 0 << 1;
    QTest::newRow("label") << "" << 0 << 0 << "@@l@@<Space>" << "@@l@@" << 0 << 1;
    // Markers with nothing between them are removed, which leaves an empty paragraph.
    QTest::newRow("empty marker run") << "" << 0 << 0 << "****<Space>" << "" << 0 << 0;
    // A paragraph that starts with "[-] " keeps its source as text, so the markers stay and the
    // Space is typed: 5 + 6 + 1 gives 12.
    QTest::newRow("raw paragraph keeps its text") << "[-] x" << 0 << 5 << " **b**<Space>" << "[-] x **b** " << 0 << 12;
    // Shift+Space has a chord name of its own and sets off no shortcut, so "#" and the blank
    // remain as text and the sign is escaped.
    QTest::newRow("Shift+Space is typed") << "" << 0 << 0 << "#<Shift+Space>" << "\\# " << 0 << 2;
    QTest::newRow("bold in a list item") << "* a" << 0 << 1 << " **b**<Space>" << "* a **b**" << 0 << 3;

    // Enter.
    QTest::newRow("bullet continues on Enter") << "" << 0 << 0 << "-<Space>milk<Enter>eggs" << "* milk\n\n* eggs" << 1 << 4;
    // The second half becomes an item of its own with the next number, 4, and the caret goes to
    // its start.
    QTest::newRow("ordered item 3 split") << "3. abcd" << 0 << 2 << "<Enter>" << "3. ab\n\n4. cd" << 1 << 0;
    // The new to-do starts unchecked although the one before it is checked.
    QTest::newRow("empty to-do stays a to-do") << "- [x] a" << 0 << 1 << "<Enter>" << "- [x] a\n\n- [] " << 1 << 0;
    // At the end of a heading the next block is a plain paragraph; in the middle, as the next row
    // shows, both halves stay headings.
    QTest::newRow("Enter at end of heading") << "# H" << 0 << 1 << "<Enter>x" << "# H\n\nx" << 1 << 1;
    QTest::newRow("Enter in the middle of a heading") << "# Head" << 0 << 2 << "<Enter>" << "# He\n\n# ad" << 1 << 0;
    QTest::newRow("Enter on ---") << "---" << 0 << 3 << "<Enter>" << "---" << 1 << 0;
    QTest::newRow("Enter on a table row") << "\\| a | b |" << 0 << 2 << "<Enter>" << "| a | b |" << 1 << 0;
    // The marker needs no blank after it when Enter is pressed. The caret is inside the word, yet
    // the word is not split: the block becomes a heading and the caret goes to the next one.
    QTest::newRow("Enter on #word") << "#word" << 0 << 2 << "<Enter>" << "# word" << 1 << 0;
    // Here the caret is at the end, so the paragraph becomes a bullet and Enter also continues the
    // list with an empty item.
    QTest::newRow("Enter on +item") << "+item" << 0 << 5 << "<Enter>" << "* item\n\n* " << 1 << 0;
    // Offset 5 lies behind "[-] a". The rest moves to a new paragraph, and the "[-] " prefix is
    // not repeated there.
    QTest::newRow("Enter in raw paragraph only splits") << "[-] ab" << 0 << 5 << "<Enter>" << "[-] a\n\nb" << 1 << 0;
    // The line feed stays inside the block and counts as one character, so the caret goes from 1
    // to 2 in the same node.
    QTest::newRow("Shift+Enter breaks the line") << "ab" << 0 << 1 << "<Shift+Enter>" << "a\nb" << 0 << 2;

    // Tab, Home and End.
    QTest::newRow("Tab in a paragraph") << "abcdefg" << 0 << 5 << "<Tab>" << "    abcdefg" << 0 << 9;
    // Tab puts four blanks at the start of the paragraph wherever the caret is, and the caret
    // moves with its text from 5 to 9. Shift+Tab takes both back.
    QTest::newRow("Tab then Shift+Tab") << "abcdefg" << 0 << 5 << "<Tab><Backtab>" << "abcdefg" << 0 << 5;
    // Offset 4 is inside "cd", whose line starts at 3. The blanks go in front of that line, not at
    // the caret, and "ab" is left alone.
    QTest::newRow("Tab in code indents the line")
        << "```\nab\ncd\n```" << 0 << 4 << "<Tab>" << "```\nab\n    cd\n```" << 0 << 8;
    QTest::newRow("Shift+Tab in code outdents the line")
        << "```\nab\n    cd\n```" << 0 << 9 << "<Backtab>" << "```\nab\ncd\n```" << 0 << 5;
    // The first line ends at 7. The line feed and the four copied blanks lead to 12, and the typed
    // "x" to 13.
    QTest::newRow("Enter in code keeps the indentation")
        << "```\n    abc\n```" << 0 << 7 << "<Enter>x" << "```\n    abc\n    x\n```" << 0 << 13;
    // Offset 7 is between "e" and "f". Home stops at 6, the start of this line and not of the
    // whole block, and the typed "x" brings the caret to 7.
    QTest::newRow("Home in code") << "```\nab\ncd\nef\n```" << 0 << 7 << "<Home>x" << "```\nab\ncd\nxef\n```" << 0 << 7;
    QTest::newRow("End in code") << "```\nab\ncd\nef\n```" << 0 << 3 << "<End>x" << "```\nab\ncdx\nef\n```" << 0 << 6;
    QTest::newRow("End in text") << "abc" << 0 << 0 << "<End>x" << "abcx" << 0 << 4;
    QTest::newRow("Tab indents a list item") << "* a\n\n* b" << 1 << 1 << "<Tab>" << "* a\n\n  * b" << 1 << 1;
}

void TestNoteKeys::typing()
{
    QFETCH(QString, note);
    QFETCH(int, node);
    QFETCH(int, offset);
    QFETCH(QString, keys);
    QFETCH(QString, expected);
    QFETCH(int, caretNode);
    QFETCH(int, caretOffset);
    Page page(note);
    page.caret(node, offset);
    page.keys(keys);
    // Some steps run from timers, so the text is polled until it matches or time runs out. The
    // caret is compared after that, when the note has settled.
    QTRY_COMPARE(page.markdown(), expected);
    QCOMPARE(page.caretNode(), caretNode);
    // After a table, rule or image the caret may be on a block without an offset; then the block
    // index is all that can be compared.
    if (page.caretOffset())
        QCOMPARE(*page.caretOffset(), caretOffset);
}

void TestNoteKeys::styleToggles()
{
    // Italic text with Ctrl+B ends bold only; again, no style at all.
    Page page(QStringLiteral("__it__ x"));
    // In this Markdown "__" marks italic and "**" bold, so the selection is the two letters of
    // "it" with the markers gone.
    page.select(0, 0, 2);
    page.keys(QStringLiteral("<Ctrl+B>"));
    QCOMPARE(page.markdown(), QStringLiteral("**it** x"));
    page.keys(QStringLiteral("<Ctrl+B>"));
    QCOMPARE(page.markdown(), QStringLiteral("it x"));
    // A caret switches the typing style.
    page.caret(0, 4);
    // With nothing selected the key changes no text. The style is applied to what is typed next,
    // so "y" and "z" come out bold and "x" does not.
    page.keys(QStringLiteral("<Ctrl+B>yz"));
    QCOMPARE(page.markdown(), QStringLiteral("it x**yz**"));
    // Ctrl+2 on a bullet with bold words: a level-2 heading without styles, caret at its end.
    Page list(QStringLiteral("* a **b**"));
    // The plain text is "a b". The key replaces the list item with a heading and moves the caret
    // from 1 to the end at 3.
    list.caret(0, 1);
    list.keys(QStringLiteral("<Ctrl+2>"));
    QCOMPARE(list.markdown(), QStringLiteral("## a b"));
    QCOMPARE(list.caretOffset(), 3);
    // Ctrl+R in a heading keeps inline styles; Ctrl+Shift+R shows the raw source once.
    Page heading(QStringLiteral("# T **b**"));
    heading.caret(0, 1);
    heading.keys(QStringLiteral("<Ctrl+R>"));
    QCOMPARE(heading.markdown(), QStringLiteral("T **b**"));
    Page raw(QStringLiteral("# Title"));
    // The raw form is the prefix "[-] " and the source "# Title", 4 + 7 characters, with the caret
    // at 11. A second press must not add the prefix again.
    raw.caret(0, 2);
    raw.keys(QStringLiteral("<Ctrl+Shift+R>"));
    QCOMPARE(nodeAs<TextNode>(raw.node(0))->plainText(), QStringLiteral("[-] # Title"));
    QCOMPARE(raw.caretOffset(), 11);
    raw.keys(QStringLiteral("<Ctrl+Shift+R>"));
    QCOMPARE(nodeAs<TextNode>(raw.node(0))->plainText(), QStringLiteral("[-] # Title"));
}

void TestNoteKeys::typedLinkAndImage_data()
{
    QTest::addColumn<QString>("before");
    QTest::newRow("link") << "see [t](u)";
    QTest::newRow("empty parts") << "[]()";
    QTest::newRow("no final bracket") << "[t](u) x";
    QTest::newRow("no opening bracket") << "t](u)";
    // The text ends in ")" and holds both "[" and "](", but in the wrong order. A check that just
    // looks for the parts would answer yes.
    QTest::newRow("bracket after the pair") << "t](u) [x)";
    QTest::newRow("pair before the bracket") << "](x [t)";
    // The bracket that opens the address is the last character and cannot close it as well, so
    // this is no link.
    QTest::newRow("final bracket is the pair's") << "[t](";
    QTest::newRow("pair and bracket share") << "[t])";
    // A line break before the link does no harm, since matching may start on a later line. Inside
    // the caption or the address, as in the next rows, it rules the link out.
    QTest::newRow("line break before the bracket") << "a\n[t](u)";
    QTest::newRow("line break inside") << "[t\n](u)";
    QTest::newRow("line break in the address") << "[t](u\nv)";
    QTest::newRow("paragraph separator inside") << "[t\u2029](u)";
    QTest::newRow("two links") << "[a](b) [c](d)";
    QTest::newRow("nested brackets") << "[[a]](b)";
    QTest::newRow("image") << "![alt](url)";
    QTest::newRow("image without caption") << "![]()";
    // This text still ends with a link, so the two checks have to give different answers for it.
    QTest::newRow("image not at the start") << "x![alt](url)";
    // The address may contain ")", so everything up to the last bracket counts and the whole text
    // passes as an image.
    QTest::newRow("image with text after") << "![alt](url) more)";
    // The image pattern has to cover the text from its start to its end, which a line break
    // prevents. The link check still accepts the second line.
    QTest::newRow("image on two lines") << "![alt](url)\n![b](c)";
    QTest::newRow("long paragraph") << QString(32000, QLatin1Char('a')) + "[x](y" + QString(3000, QLatin1Char(']'))
                                           + "](z)";
}

// The Space shortcuts' link and image checks answer as the patterns "\[.*\]\(.*\)$" and
// "^!\[.*\]\(.*\)$" (JavaScript's "." and "$") on any text, in linear time.
void TestNoteKeys::typedLinkAndImage()
{
    QFETCH(QString, before);
    before.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    before.replace(QStringLiteral("\\u2029"), QString(QChar(0x2029)));
// In a QRegularExpression "." excludes fewer line ends than in JavaScript, so all four are listed.
// "$" would also match before a final line feed, which "\z" does not.
#define ANY "[^\\n\\r\\x{2028}\\x{2029}]"
    static const QRegularExpression link(QStringLiteral("\\[" ANY "*\\]\\(" ANY "*\\)\\z"));
    static const QRegularExpression image(QStringLiteral("\\A!\\[" ANY "*\\]\\(" ANY "*\\)\\z"));
#undef ANY
    // The patterns supply the expected answers, so a new row needs nothing but its text.
    QCOMPARE(endsWithTypedLink(before), link.match(before).hasMatch());
    QCOMPARE(isTypedImage(before), image.match(before).hasMatch());
}

void TestNoteKeys::todoFromIndentedBullet()
{
    Page page(QStringLiteral("* a\n\n    * x **b**"));
    // Makes sure that the item starts indented; otherwise the later check for indent 0 would prove
    // nothing.
    QVERIFY(nodeAs<ListItemNode>(page.node(1))->indent() > 0);
    page.caret(1, 3);
    page.keys(QStringLiteral("<Ctrl+T>"));
    // The node is fetched again because the key may have put another object in its place.
    // Indentation is dropped, bold is kept, and the caret goes from 3 to 0.
    const auto item = nodeAs<ListItemNode>(page.node(1));
    QVERIFY(item);
    QVERIFY(item->type() == ListItemType::checkbox);
    QCOMPARE(item->indent(), 0);
    QVERIFY(!item->isCheck());
    QCOMPARE(page.markdown(), QStringLiteral("* a\n\n- [] x **b**"));
    QCOMPARE(page.caretOffset(), 0);
    // Ctrl+Shift+8 and Ctrl+Shift+1 name the physical keys.
    page.keys(QStringLiteral("<Ctrl+Shift+*>"));
    QVERIFY(nodeAs<ListItemNode>(page.node(1))->type() == ListItemType::unordered);
    page.keys(QStringLiteral("<Ctrl+Shift+!>"));
    QVERIFY(nodeAs<ListItemNode>(page.node(1))->type() == ListItemType::ordered);
    page.keys(QStringLiteral("<Ctrl+Shift+Greater>"));
    QVERIFY(nodeAs<ListItemNode>(page.node(1))->type() == ListItemType::blockquote);
}

void TestNoteKeys::codeLineFunction_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("next");
    // The second number is where the next line starts, one past the line feed. The last line is
    // treated as if it had one too, so "abc" gives 3 + 1 = 4.
    QTest::newRow("one line") << "abc" << 3 << 0 << 4;
    QTest::newRow("first line") << "ab\ncd\nef" << 1 << 0 << 3;
    QTest::newRow("end of first line") << "ab\ncd\nef" << 2 << 0 << 3;
    // An offset right behind a line feed belongs to the line that starts there: 3 gives start 3
    // and next 6, while 2 still belongs to the first line.
    QTest::newRow("start of second line") << "ab\ncd\nef" << 3 << 3 << 6;
    QTest::newRow("last line") << "ab\ncd\nef" << 7 << 6 << 9;
    // A line feed at index 0 is not taken as the end of a line of its own, so the start is 0 and
    // not 1.
    QTest::newRow("leading line feed") << "\nab" << 2 << 0 << 4;
}

void TestNoteKeys::codeLineFunction()
{
    QFETCH(QString, text);
    QFETCH(int, offset);
    QFETCH(int, start);
    QFETCH(int, next);
    QCOMPARE(getCodeNearlyIndex(text, offset), start);
    QCOMPARE(getCodeNearlyIndex(text, offset, true), next);
}

void TestNoteKeys::insertPanelFromTheKeyboard()
{
    Page page(QStringLiteral("hello"));
    page.caret(0, 2);
    page.keys(QStringLiteral("<Ctrl+/>"));
    QVERIFY(page.editor.isShow());
    // The panel opens with its first entry highlighted, and from here the arrow keys move the
    // highlight and not the caret.
    QCOMPARE(page.editor.insertHighlight(), QStringLiteral("image"));
    QTest::qWait(20); // the list's offset is reset shortly after opening
    page.keys(QStringLiteral("<Down><Down>"));
    QCOMPARE(page.editor.insertHighlight(), QStringLiteral("ai"));
    // The first two steps do not scroll the list; the third moves it by 40.
    QCOMPARE(page.editor.insertListOffset(), 0.0);
    page.keys(QStringLiteral("<Down>"));
    QCOMPARE(page.editor.insertListOffset(), 40.0);
    // None of the keys for the panel may reach the note's text.
    QCOMPARE(page.markdown(), QStringLiteral("hello"));
    // While the panel is open Ctrl+J goes to the key map (and on): no emoji panel.
    page.keys(QStringLiteral("<Ctrl+J>"));
    QVERIFY(!page.editor.isEmojiShow());
    page.editor.composer()->clearSelection();
    page.keys(QStringLiteral("<Esc>"));
    QVERIFY(!page.editor.isShow());
    // The caret comes back a moment later, hence the polling. It returns to offset 2, where it was
    // before the panel opened, although the live selection was cleared; the parked selection is
    // used up by this.
    QTRY_COMPARE(page.caretOffset(), std::optional<int>(2));
    QVERIFY(!page.editor.lastSelection());
}

void TestNoteKeys::undoAfterAShortcut()
{
    Page page(QStringLiteral("a"));
    page.caret(0, 1);
    page.keys(QStringLiteral(" **b**<Space>"));
    QCOMPARE(page.markdown(), QStringLiteral("a **b**"));
    // RecordingHost saves nothing, so the test adds the history entry that a real host would add
    // on saving. With the state from loading that makes two, and Ctrl+Z goes back to the first.
    page.editor.historyAdd(page.editor.getFullContent(), page.editor.positionText());
    QCOMPARE(page.editor.history().size(), 2);
    page.keys(QStringLiteral("<Ctrl+Z>"));
    QTRY_COMPARE(page.markdown(), QStringLiteral("a"));
}

void TestNoteKeys::tagTypedBetweenHashes()
{
    // The store is needed because a new tag goes into the note and also into the store's tag list.
    Page page(QStringLiteral("see"), true);
    page.caret(0, 3);
    page.keys(QStringLiteral(" #work#<Space>"));
    // The tag and both signs leave the text. The blank typed before them stays, so the caret is at
    // 4.
    QCOMPARE(page.markdown(), QStringLiteral("see "));
    QCOMPARE(page.caretOffset(), 4);
    QCOMPARE(page.note->tags, QStringList{QStringLiteral("work")});
    QVERIFY(page.notes->tagList.contains(QStringLiteral("work")));
    page.keys(QStringLiteral("#work#<Space>"));
    // Typing a tag that the note already has does not add it twice.
    QCOMPARE(page.note->tags, QStringList{QStringLiteral("work")});
    // Hashes earlier in the text: the tag is the stretch between the last two.
    page.keys(QStringLiteral("c#d#e#<Space>"));
    // From "c#d#e#" just "e" becomes a tag; "d" also stands between two signs but is not taken.
    QCOMPARE(page.note->tags, (QStringList{QStringLiteral("work"), QStringLiteral("e")}));
    // Two hashes with nothing between make no tag.
    page.keys(QStringLiteral("##<Space>"));
    QCOMPARE(page.note->tags.size(), 2);
}

void TestNoteKeys::blockCaretKeys()
{
    Page page(QStringLiteral("![a](u.png)\n\nx"));
    const auto image = nodeAs<ImageNode>(page.node(0));
    QVERIFY(image);
    page.caretOnBlock(0);
    // A caret put on an image starts at its right side. Left moves it to the left side first and
    // does not leave the block, which decides where the next Enter adds its paragraph.
    QVERIFY(image->isRight());
    page.keys(QStringLiteral("<Left>"));
    QVERIFY(!image->isRight());
    // Enter before the first block: an empty paragraph in front of it.
    page.keys(QStringLiteral("<Enter>"));
    QVERIFY(nodeAs<ParagraphNode>(page.node(0)));
    QVERIFY(nodeAs<ImageNode>(page.node(1)));
    // Up in the first block goes to the title.
    page.caret(0, 0);
    page.keys(QStringLiteral("<Up>"));
    // Leaving for the title also clears the selection, so keys typed afterwards no longer change
    // the text.
    QVERIFY(page.editor.isTitleFocusNeeded());
    QVERIFY(!page.editor.composer()->selection());
    // Keys without a caret do nothing.
    page.keys(QStringLiteral("z"));
    QVERIFY(!page.markdown().contains(QLatin1Char('z')));
    // Backspace in the empty first paragraph removes it and goes to the title.
    page.editor.setTitleFocusNeeded(false);
    // The flag was reset just before, so finding it set again below can come from Backspace alone.
    page.caret(0, 0);
    page.keys(QStringLiteral("<Back>"));
    QVERIFY(nodeAs<ImageNode>(page.node(0)));
    QVERIFY(page.editor.isTitleFocusNeeded());
}

void TestNoteKeys::toolDispatch()
{
    // Three kinds of block are needed here: a paragraph at 0, code at 1 and a table at 2.
    Page page(QStringLiteral("ab cd\n\n```\nx\n```\n\n|a|b|"));
    page.select(0, 0, 2);
    const int changes = page.host.changes;
    page.actions->handleTool(QStringLiteral("bold"));
    QCOMPARE(page.markdown().section(QStringLiteral("\n\n"), 0, 0), QStringLiteral("**ab** cd"));
    // One tool reports exactly one change to the host, so the page does not save twice for one
    // step.
    QCOMPARE(page.host.changes, changes + 1);
    // "tab" indents inside code, and the paragraph elsewhere.
    page.caret(1, 1);
    page.actions->handleTool(QStringLiteral("tab"));
    // The text of a code block includes the line feed before the closing fence, so it is "x\n" and
    // not "x".
    QCOMPARE(nodeAs<TextNode>(page.node(1))->plainText(), QStringLiteral("    x\n"));
    page.caret(0, 1);
    page.actions->handleTool(QStringLiteral("tab"));
    QVERIFY(nodeAs<TextNode>(page.node(0))->plainText().startsWith(QLatin1String("    ab")));
    // An unknown id does nothing; a chord works as its own tool.
    const QString before = page.markdown();
    page.actions->handleTool(QStringLiteral("nothing"));
    QCOMPARE(page.markdown(), before);
    // In a table nothing runs.
    page.caretOnBlock(2);
    page.actions->handleTool(QStringLiteral("image"));
    QCOMPARE(page.document().nodeCount(), page.document().nodeCount());
    QCOMPARE(page.markdown(), before);
    // Without a selection: the toast, then the parked selection is used.
    page.editor.composer()->clearSelection();
    page.actions->handleTool(QStringLiteral("bold"));
    QCOMPARE(page.host.toasts, QStringList{S::current().pleaseSelectPosition()});
    // A parked selection stands in when there is no live one. The tool has to put it back in the
    // composer, which the check after it relies on.
    page.editor.setLastSelection(DocumentSelection::collapsed({page.id(0), TextNodePosition(0)}));
    page.actions->handleTool(QStringLiteral("clear"));
    QVERIFY(page.editor.composer()->selection());
    // The add button toggles the insert panel.
    page.actions->onTapAdd();
    QVERIFY(page.editor.isShow());
    page.actions->onTapAdd();
    QVERIFY(!page.editor.isShow());
}

void TestNoteKeys::placement()
{
    // Table after a paragraph with text; the paragraph stays.
    Page page(QStringLiteral("text\n\n  \n\n![a](u.png)"));
    // The blocks are text at 0, blanks at 1 and an image at 2. The table goes in at 1, so the
    // later steps find the blank paragraph at 2 and the image at 3.
    page.caret(0, 2);
    page.keys(QStringLiteral("<Ctrl+Shift+T>"));
    QVERIFY(nodeAs<TableNode>(page.node(1)));
    QCOMPARE(nodeAs<TextNode>(page.node(0))->plainText(), QStringLiteral("text"));
    QCOMPARE(page.caretNode(), 1);
    QCOMPARE(nodeAs<TableNode>(page.node(1))->rows().size(), 3);
    // A blank paragraph (spaces only) is replaced.
    const int count = page.document().nodeCount();
    page.caret(2, 0);
    page.keys(QStringLiteral("<Alt+T>"));
    QVERIFY(nodeAs<LatexNode>(page.node(2)));
    // An unchanged count shows that the formula took the place of the blank paragraph and was not
    // added beside it.
    QCOMPARE(page.document().nodeCount(), count);
    // A formula with the caret on an image keeps the image and follows it.
    page.caretOnBlock(3);
    QVERIFY(nodeAs<ImageNode>(page.node(3)));
    page.actions->insertLatex();
    QVERIFY(nodeAs<ImageNode>(page.node(3)));
    QVERIFY(nodeAs<LatexNode>(page.node(4)));
    // The caret follows the insertion to the new block, so the next insertion would start from the
    // formula and not from the image.
    QCOMPARE(page.caretNode(), 4);
    // A recording from a paragraph with text goes first.
    page.caret(0, 1);
    page.actions->insertRecord();
    // Unlike the table, a recording is put in front of the paragraph and so becomes the first
    // block.
    const auto record = nodeAs<FileNode>(page.node(0));
    QVERIFY(record);
    QVERIFY(record->isRecord());
    QVERIFY(record->src().startsWith(QLatin1String("{FILE}/")));
    // Month and day are padded to two digits, so 5 January gives "2026-01-05" before the
    // translated word.
    QCOMPARE(NotePageActions::recordAltText(QDate(2026, 1, 5)), QStringLiteral("2026-01-05") + S::current().record());
}

// Without a sound input there is nothing to record: the user is told so, and neither a block
// nor an empty recording file is left behind.
void TestNoteKeys::recordingWithoutInputInsertsNothing()
{
    Page page(QStringLiteral("text\n\n"));
    page.host.audioInput = false;
    const QString before = page.markdown();
    // Block 1 is the empty paragraph, where an insertion would normally replace the block. The
    // unchanged text shows that this did not start.
    page.caret(1, 0);
    page.actions->insertRecord();
    QCOMPARE(page.markdown(), before);
    QCOMPARE(page.host.toasts, QStringList{S::current().noRecordingDevice()});
    QCOMPARE(page.host.changes, 0);
    const QDir files(getLocalPath() + QStringLiteral("/file"));
    // A missing folder also gives an empty list, so the test does not depend on whether "file" has
    // been created.
    QVERIFY(files.entryList({QStringLiteral("*.m4a")}, QDir::Files).isEmpty());
}

void TestNoteKeys::lastUnEmptyNode_data()
{
    QTest::addColumn<QString>("note");
    QTest::addColumn<int>("expected");
    // Expected values from 0 up are block indexes; -1 stands for the last block and -2 for the
    // image. Paragraphs with nothing but blanks count as empty.
    QTest::newRow("letter, empty, spaces") << "a\n\n\n\n  " << 0;
    QTest::newRow("empty, image, empty") << "\n\n![a](u.png)\n\n" << -2;
    // With no filled block at all the result is still a node, the last one, so callers do not have
    // to deal with null.
    QTest::newRow("all blank") << "" << -1;
}

void TestNoteKeys::lastUnEmptyNode()
{
    QFETCH(QString, note);
    QFETCH(int, expected);
    Page page(note);
    const DocumentNodePtr node = page.actions->getLastUnEmptyNode();
    QVERIFY(node);
    if (expected == -1)
        QCOMPARE(page.document().getNodeIndex(node), page.document().nodeCount() - 1);
    else if (expected == -2)
        QVERIFY(nodeAs<ImageNode>(node));
    else
        QCOMPARE(page.document().getNodeIndex(node), expected);
}

// A file at the background size is in the note at once, loading, and in the data folder once the
// worker's copy is done.
void TestNoteKeys::bigFileCopiedOnAWorker()
{
    // The limit is shared by the whole process. The scope guard puts it back even when a QVERIFY
    // leaves the test early, so later tests keep the normal size.
    const qint64 threshold = NotePageActions::backgroundCopyBytes;
    NotePageActions::backgroundCopyBytes = 4;
    const auto restore = qScopeGuard([threshold] { NotePageActions::backgroundCopyBytes = threshold; });
    Page page(QStringLiteral("text"), true);
    QTemporaryFile source;
    QVERIFY(source.open());
    source.write("data");
    // The copy reads the file by its name, so the bytes have to leave this object's buffer first.
    // "data" has 4 bytes, exactly the lowered limit.
    source.flush();
    page.caret(0, 1);
    QVERIFY(page.actions->saveInsertFile(source.fileName(), 4, QStringLiteral("big"), QStringLiteral("bin")));
    const auto file = nodeAs<FileNode>(page.node(1));
    QVERIFY(file);
    // Until the worker's answer is taken on this thread, the block shows the copy going on.
    QVERIFY(file->isLoading());
    // Waiting here makes sure that the worker has finished before the upload and the copied bytes
    // are checked.
    page.actions->waitForCopies();
    // Then the upload starts, as for a small file.
    QTRY_COMPARE(page.cloud->uploads, 1);
    QTRY_VERIFY(!file->isLoading());
    // The reference starts with "{FILE}/" and may go on with "||" and more fields. Cutting off
    // both leaves the file's name in the data folder.
    const QString stored = file->src().mid(int(qstrlen("{FILE}/"))).section(QStringLiteral("||"), 0, 0);
    // If the path cannot be resolved the name is empty, and the check that opens the file fails
    // instead of reading an empty optional.
    QFile copy(localFile(QStringLiteral("file/") + stored).value_or(QString()));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), QByteArray("data"));
    QVERIFY(page.host.toasts.isEmpty());
}

void TestNoteKeys::fileInsertion()
{
    // The limit of 1 GiB is itself allowed: 1024 x 1048576 is 1073741824 bytes, and one byte more
    // stays local.
    QCOMPARE(NotePageActions::uploadsToCloud(1073741824), true);
    QCOMPARE(NotePageActions::uploadsToCloud(1073741825), false);
    QCOMPARE(NotePageActions::uploadsToCloud(1025LL * 1048576), false);

    Page page(QStringLiteral("text"), true);
    QTemporaryFile source;
    QVERIFY(source.open());
    source.write("data");
    source.flush();
    // A picture as a file: the toast, nothing inserted.
    page.caret(0, 1);
    // The ending is in capitals, so picture files must be recognised whatever the case.
    page.host.picked = PickedFile{source.fileName(), QStringLiteral("photo.JPG"), 4};
    const QString before = page.markdown();
    page.actions->insertFile();
    QCOMPARE(page.host.toasts, QStringList{S::current().useInsertImage()});
    QCOMPARE(page.markdown(), before);
    // A file at the limit uploads; one byte past stays local with a toast.
    page.host.toasts.clear();
    // The size is passed beside the path and is not the real one. The file holds 4 bytes, which
    // lets both sides of the limit be tested without a huge file.
    page.host.picked = PickedFile{source.fileName(), QStringLiteral("doc.pdf"), 1073741824};
    page.actions->insertFile();
    const auto file = nodeAs<FileNode>(page.node(1));
    QVERIFY(file);
    QCOMPARE(file->altText(), QStringLiteral("doc.pdf"));
    QVERIFY(file->src().startsWith(QLatin1String("{FILE}/")));
    QVERIFY(page.host.toasts.isEmpty());
    QTRY_COMPARE(page.cloud->uploads, 1);
    QVERIFY(!file->isLoading());
    page.caret(0, 1);
    page.actions->saveInsertFile(source.fileName(), 1073741825, QStringLiteral("big.bin"), QStringLiteral("bin"));
    QCOMPARE(page.host.toasts, QStringList{S::current().fileTooLargeCloud()});
    QVERIFY(nodeAs<FileNode>(page.node(1)));
    // An upload that should not happen cannot be polled for. This wait gives a wrongly started one
    // time to raise the count before it is compared with 1.
    QTest::qWait(20);
    QCOMPARE(page.cloud->uploads, 1);
    // A file that cannot be stored: a toast and no block.
    page.host.toasts.clear();
    const int count = page.document().nodeCount();
    page.caret(0, 1);
    QVERIFY(!page.actions->saveInsertFile(QStringLiteral("/nonexistent/file.bin"), 1, QStringLiteral("file.bin"),
                                          QStringLiteral("bin")));
    QCOMPARE(page.host.toasts.size(), 1);
    // The failed copy must not leave a block that refers to a file that was never stored.
    QCOMPARE(page.document().nodeCount(), count);

    // A PDF background on a tablet: another file is refused, a PDF becomes the background.
    page.host.toasts.clear();
    page.host.picked = PickedFile{source.fileName(), QStringLiteral("doc.txt"), 4};
    page.actions->insertFileAndShow();
    QCOMPARE(page.host.toasts, QStringList{S::current().pdfTip()});
    QVERIFY(page.note->bgFilePath.isEmpty());
    // QTemporaryFile replaces the run of X, and what follows it is kept, so the name really ends
    // in ".pdf".
    QTemporaryFile pdf(QDir::tempPath() + QStringLiteral("/XXXXXX.pdf"));
    QVERIFY(pdf.open());
    // The file is empty and is accepted all the same, so the choice rests on the name and not on
    // the content.
    page.host.picked = PickedFile{pdf.fileName(), QStringLiteral("doc.pdf"), 0};
    page.actions->insertFileAndShow();
    QVERIFY(page.note->bgFilePath.startsWith(QLatin1String("{FILE}/")));
    QVERIFY(page.note->bgFilePath.endsWith(QLatin1String(".pdf")));
}

void TestNoteKeys::emojiMovesPastBothCodeUnits()
{
    Page page(QStringLiteral("abcdef"));
    // The three letters "bcd" are selected, so the emoji has to replace them and not just go in at
    // the caret.
    page.select(0, 1, 4);
    page.actions->showEmojiPanel();
    QVERIFY(page.editor.isEmojiShow());
    page.actions->selectCallBack(QString::fromUtf8("\xF0\x9F\x98\x80"));
    QCOMPARE(page.markdown(), QString::fromUtf8("a\xF0\x9F\x98\x80" "ef"));
    // The emoji takes two UTF-16 code units, so the caret is at 1 + 2 = 3. At 2 it would be inside
    // the pair, and the "x" typed next would tear the character apart.
    QCOMPARE(page.caretOffset(), 3);
    QVERIFY(!page.editor.isEmojiShow());
    page.keys(QStringLiteral("x"));
    QCOMPARE(page.markdown(), QString::fromUtf8("a\xF0\x9F\x98\x80" "xef"));
}

QTEST_MAIN(TestNoteKeys)
void TestNoteKeys::spaceCommittedByInputMethod_data()
{
    QTest::addColumn<QString>("note");
    QTest::addColumn<int>("offset");
    // Each string is sent as one input-method event, so the rows can place the space in a commit
    // of its own or at the end of a longer one.
    QTest::addColumn<QStringList>("commits");
    QTest::addColumn<QString>("expected");
    QTest::newRow("bold, space alone") << "a" << 1 << QStringList{" **b**", " ", "c"} << "a **b**c";
    // A space that arrives together with the text must give the same result as one that follows
    // alone, in the row before.
    QTest::newRow("bold and space in one commit") << "a" << 1 << QStringList{" **b** ", "c"} << "a **b**c";
    QTest::newRow("heading") << "" << 0 << QStringList{"#", " ", "T"} << "# T";
    // Without a marker in front the spaces are ordinary text, and none may be lost or doubled at
    // the borders between commits.
    QTest::newRow("plain words keep their spaces") << "" << 0 << QStringList{"kvbar ", "typed ", "words"}
                                                    << "kvbar typed words";
}

void TestNoteKeys::spaceCommittedByInputMethod()
{
    // A space that an input method commits works as the Space key: the shortcuts run.
    QFETCH(QString, note);
    QFETCH(int, offset);
    QFETCH(QStringList, commits);
    QFETCH(QString, expected);
    Page page(note);
    page.caret(0, offset);
    for (const QString &commit : commits) {
        // The preedit text is empty and nothing but a commit is delivered, as when an input method
        // hands over finished text.
        QInputMethodEvent event(QString(), {});
        event.setCommitString(commit);
        QApplication::sendEvent(&page.view, &event);
        QCoreApplication::processEvents();
    }
    // A shortcut may finish its work after the last event, so the text is polled.
    QTRY_COMPARE(page.markdown(), expected);
}

void TestNoteKeys::enterAcrossBlocksChangesNothing_data()
{
    QTest::addColumn<QString>("note");
    QTest::newRow("two paragraphs") << "abc\n\ndef";
    // With a plain caret, Enter would turn a line like this into a heading, as the "#word" row of
    // typing_data shows. With a selection across blocks that shortcut must hold back too.
    QTest::newRow("heading marker first") << "#abc\n\ndef";
    // The backslash keeps the loaded line a paragraph with the text "- abc", so a marker is there
    // for Enter to react to.
    QTest::newRow("bullet marker first") << "\\- abc\n\ndef";
    QTest::newRow("list items") << "* abc\n\n* def";
}

void TestNoteKeys::enterAcrossBlocksChangesNothing()
{
    // Enter with a selection reaching from one block into the next changes nothing.
    QFETCH(QString, note);
    Page page(note);
    const QString before = page.markdown();
    const int blocks = page.document().nodeCount();
    // Page::select stays within one block, so the selection is built here: from behind the first
    // character of block 0 to behind the second of block 1.
    page.editor.composer()->setSelection(
        DocumentSelection({page.id(0), TextNodePosition(1)}, {page.id(1), TextNodePosition(2)}));
    page.text()->ime().syncWithDocument();
    page.keys(QStringLiteral("<Enter>"));
    QCoreApplication::processEvents();
    QCOMPARE(page.markdown(), before);
    // markdown() drops empty blocks at the end, so a paragraph added there would show up in the
    // count alone.
    QCOMPARE(page.document().nodeCount(), blocks);
}

#include "tst_note_keys.moc"
