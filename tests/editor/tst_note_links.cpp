// Links, note links, tags and the paste follow-up of the note page: Markdown detection, applying
// a link from the link dialog, following links, inserting a note link from the picker, the tag
// command, and what a paste turns into 600 ms later (structure, a diagram, an image block).

#include "../store/note_tree_fixture.h"
#include "editor_fixture.h"

#include "document/attribution.h"
#include "document/common_editor_operations.h"
#include "document/document_composer.h"
#include "document/edit_context.h"
#include "document/image_node.h"
#include "document/mutable_document.h"
#include "document/paragraph_node.h"
#include "document/text_node.h"
#include "editor/screen/is_markdown.h"
#include "editor/pickers/link_dialog.h"
#include "editor/pickers/link_dialog_second.h"
#include "editor/toolbars/link_tool_panel.h"
#include "editor/page/note_auto_save.h"
#include "editor/screen/s_editor.h"
#include "editor/screen/s_editor_state.h"
#include "l10n/s.h"
#include "store/device.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>

// Each test runs the editor page on a fresh note tree, with callbacks in place of dialogs, toasts
// and the web launcher. Typically openWith() loads a note, select() sets the selection, a command
// runs on state(), and the outcome is read back as Markdown through firstBlock() or from the
// document's nodes.
class TstNoteLinks : public QObject
{
    Q_OBJECT

    NoteTreeFixture f;
    std::unique_ptr<EditorMachine> editor;
    // The screen is built on a reference to the editor, so it must go first: cleanup() resets it
    // before the editor, and the order of the members gives the same result.
    std::unique_ptr<SEditor> screen;
    QStringList toasts;

    SEditorState &state() { return screen->state(); }
    CommonEditorOperations &ops() { return editor->editContext()->operations(); }

    // Opens note `title` holding `content`.
    void openWith(const QString &title, const QString &content)
    {
        const std::shared_ptr<Entity> note = f.note(title);
        Entity::Update update;
        update.content = content;
        note->update(update);
        QVERIFY(note->save());
        // The content is already saved when the switch happens, and curEntity is read after it,
        // when it is the note to open. The last check makes sure of the edit context that ops()
        // and select() work on.
        editor->setIsInit();
        f.m->switchEntity(f.id(title));
        editor->reInit(f.m->curEntity.get());
        editor->reInitDone();
        QVERIFY(editor->editContext());
    }

    DocumentNodePtr node(int index) const { return editor->document()->nodeAt(index); }
    // Writes the whole document as Markdown and takes its first block; value(0) gives an empty
    // string when there is no block.
    QString firstBlock() const { return blocksOf(editor->getFullContent()).value(0); }
    // Offsets count the node's plain text, without Markdown marks, and base may lie behind extent
    // for a backwards selection.
    void select(int index, int base, int extent) { ops().addSelection(node(index)->id(), base, extent); }

private slots:
    void initTestCase()
    {
        S::load(QLocale(QStringLiteral("en_US")));
        Device::setInfo({{QStringLiteral("width"), 1100.0}, {QStringLiteral("height"), 700.0},
                         {QStringLiteral("type"), QStringLiteral("Pc")}});
    }

    void init()
    {
        QVERIFY(f.setUp());
        f.buildTree();
        editor = std::make_unique<EditorMachine>();
        // The waits are cut to a few milliseconds so that the tests do not sit through them.
        // Delayed work still runs from the event loop after the command has returned, which is why
        // many results are polled with QTRY macros.
        useFastTimings(*editor);
        editor->autoSave().delayMs = 20;
        editor->autoSave().heightCheckMs = 1;
        screen = std::make_unique<SEditor>(*editor, f.m.get());
        screen->passDelayMs = 1;
        screen->resize(1100, 700);
        toasts.clear();
        state().toast = [this](const QString &text, PageToastKind) { toasts << text; };
        state().delays = {1, 1, 1, 1, 1};
    }

    void cleanup()
    {
        // Pending saves are flushed while the note tree still exists. The fixture is torn down
        // last, since the screen was given its tree.
        if (editor)
            editor->flushPendingSaves();
        screen.reset();
        editor.reset();
        f.tearDown();
    }

    // ---- Markdown detection ----

    void markdown_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        QTest::newRow("heading") << QStringLiteral("# Title") << true;
        // The rules are looser than those of a Markdown parser: a heading needs no space after its
        // hashes here.
        QTest::newRow("hashes without space") << QStringLiteral("###x") << true;
        QTest::newRow("list dash") << QStringLiteral("- item") << true;
        QTest::newRow("list plus") << QStringLiteral("+ item") << true;
        QTest::newRow("ordered") << QStringLiteral("1. one") << true;
        QTest::newRow("ideographic full stop") << QStringLiteral("1\u3002one") << true;
        // One digit is accepted before the stop, two are not, so "1. one" matches and "12. word"
        // does not.
        QTest::newRow("two-digit number") << QStringLiteral("12. word") << false;
        QTest::newRow("task") << QStringLiteral("- [x] done") << true;
        QTest::newRow("task no-break space") << QStringLiteral("-\u00A0[] todo") << true;
        QTest::newRow("quote") << QStringLiteral("> said") << true;
        QTest::newRow("double angle quote") << QStringLiteral("\u300Bsaid") << true;
        QTest::newRow("fence") << QStringLiteral("```cpp") << true;
        QTest::newRow("rule") << QStringLiteral("---") << true;
        QTest::newRow("image") << QStringLiteral("![a](b.png)") << true;
        QTest::newRow("web address") << QStringLiteral("see https://example.org/a") << true;
        QTest::newRow("link") << QStringLiteral("a [text](target) b") << true;
        // A bracketed text followed by "](" is enough, without the closing parenthesis. A space
        // between "]" and "(", or a line break inside the brackets, prevents the match, as the
        // next two rows show.
        QTest::newRow("link text only") << QStringLiteral("a [text]( b") << true;
        QTest::newRow("brackets without target") << QStringLiteral("a [text] (b)") << false;
        QTest::newRow("link parts on two lines") << QStringLiteral("a [text\n](b)") << false;
        QTest::newRow("bold") << QStringLiteral("very **bold** text") << true;
        // Two marks on one line are enough, even with spaces around them, so a product of three
        // numbers counts while a product of two does not. Underscores follow the same rule.
        QTest::newRow("two asterisks") << QStringLiteral("2 * 3 * 4") << true;
        QTest::newRow("one asterisk") << QStringLiteral("2 * 3") << false;
        QTest::newRow("strike") << QStringLiteral("~~gone~~") << true;
        QTest::newRow("underscores") << QStringLiteral("file_name_v2") << true;
        QTest::newRow("one underscore") << QStringLiteral("file_name") << false;
        QTest::newRow("plain words") << QStringLiteral("plain words here") << false;
        QTest::newRow("table row") << QStringLiteral("| a | b |") << true;
        // The same two rows give false with LF between them and true with CRLF, and an alignment
        // row makes a table joined by LF match again.
        QTest::newRow("table rows joined by LF") << QStringLiteral("| a | b |\n| c | d |") << false;
        QTest::newRow("table rows joined by CRLF") << QStringLiteral("| a | b |\r\n| c | d |") << true;
        QTest::newRow("table with alignment row") << QStringLiteral("| a |\n|---|") << true;
        // This text holds a backslash and the letter n, not a line feed. It separates paragraphs
        // like the blank line in the next row, while a single line feed does not: the heading
        // behind it is not found.
        QTest::newRow("escaped line break") << QStringLiteral("plain\\n# Title") << true;
        QTest::newRow("heading in a later paragraph") << QStringLiteral("plain\n\n# Title") << true;
        QTest::newRow("heading after a single line feed") << QStringLiteral("plain\n# Title") << false;
        QTest::newRow("rule with trailing line feed") << QStringLiteral("---\n") << true;
        QTest::newRow("asterisks on two lines") << QStringLiteral("a*\nb*") << false;
    }

    void markdown()
    {
        QFETCH(QString, text);
        QFETCH(bool, expected);
        QCOMPARE(isLinesMarkdown(text), expected);
    }

    // Long text without a match is answered in one pass (the patterns never backtrack per "[").
    void markdownLongText()
    {
        const QString brackets = QString(20000, QLatin1Char('[')) + QStringLiteral("](");
        QVERIFY(isLineMarkdown(brackets));
        const QString noTarget = QStringLiteral("![") + QString(20000, QLatin1Char('[')) + QStringLiteral("](x");
        QVERIFY(isLineMarkdown(noTarget)); // "[...](" is a link's text
        // The costly case is the one without a match: starting again at each of the 40000 brackets
        // and running to the end would take about 800 million steps.
        QVERIFY(!isLineMarkdown(QString(40000, QLatin1Char('['))));
    }

    // ---- Applying a link ----

    void linkSubmit_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<int>("base");
        QTest::addColumn<int>("extent");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("expected");
        // Stands for "no existing link is being edited"; the test turns it into an empty optional
        // before the calls.
        const int none = -1;
        QTest::newRow("selected word kept") << "hello world" << 6 << 11 << "world" << "https://x.org" << none << none
                                            << "hello [world](https://x.org)";
        QTest::newRow("backwards selection") << "hello world" << 11 << 6 << "world" << "https://x.org" << none << none
                                             << "hello [world](https://x.org)";
        QTest::newRow("emptied text gives the address") << "hello world" << 6 << 11 << "" << "https://x.org" << none
                                                        << none << "hello [https://x.org](https://x.org)";
        QTest::newRow("caret, no text") << "hello" << 5 << 5 << "" << "https://x.org" << none << none
                                        << "hello[https://x.org](https://x.org)";
        // Offsets 0 to 4 cover "bold" in the plain text "bold x"; the asterisks are not counted.
        // The link replaces the bold style, so no "**" is left in the result.
        QTest::newRow("other styles cleared") << "**bold** x" << 0 << 4 << "bold" << "https://x.org" << none << none
                                              << "[bold](https://x.org) x";
        // In "see old now" the link covers offsets 4, 5 and 6, so end is its last character, not
        // the one after it. The caret at 5 selects nothing; the given run decides what is
        // replaced.
        QTest::newRow("editing a run") << "see [old](https://a.org) now" << 5 << 5 << "new" << "https://b.org" << 4 << 6
                                       << "see [new](https://b.org) now";
        // An address that is itself a whole Markdown link is taken apart, and its own text "B"
        // wins over the text passed along.
        QTest::newRow("copied note link") << "x" << 1 << 1 << "ignored" << "[B](kavenda://@B)" << none << none
                                          << "x[B](kavenda://@B)";
        // No note has this id, so the content stays "x" and a toast is shown. The toast check in
        // the test relies on this being the one row whose expected text equals its content.
        QTest::newRow("note link to a missing note") << "x" << 1 << 1 << "t"
                                                     << "kavenda://99999999-9999-4999-9999-999999999999" << none << none
                                                     << "x";
    }

    void linkSubmit()
    {
        QFETCH(QString, content);
        QFETCH(int, base);
        QFETCH(int, extent);
        QFETCH(QString, text);
        QFETCH(QString, url);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QString, expected);
        // The id of note B is known only after init() has built the tree, and the data function
        // runs before that, so the rows carry "@B" in its place.
        url.replace(QStringLiteral("@B"), f.id(QStringLiteral("B")));
        expected.replace(QStringLiteral("@B"), f.id(QStringLiteral("B")));
        openWith(QStringLiteral("A"), content + QStringLiteral("\n\n"));
        select(0, base, extent);
        std::optional<int> from = start >= 0 ? std::optional<int>(start) : std::nullopt;
        std::optional<int> to = end >= 0 ? std::optional<int>(end) : std::nullopt;
        QString dialogText;
        // Takes the place of the dialog window: it notes the text the dialog would start with, and
        // the test then calls linkSubmit() itself.
        state().dialogs.link = [&dialogText](const QString &t, const QString &, int, std::optional<int>, std::optional<int>) {
            dialogText = t;
        };
        state().showLinkDialog(QString(), QString(), from, to);
        QVERIFY(state().isDialogOpen());
        QVERIFY(editor->isOverLayer());
        // The dialog is seeded with the selected text (or the run being edited).
        if (from)
            QCOMPARE(dialogText, QStringLiteral("old"));
        else if (base != extent)
            QCOMPARE(dialogText, content.contains(QLatin1String("**")) ? QStringLiteral("bold") : QStringLiteral("world"));
        state().linkSubmit(text, url, 0, from, to);
        QVERIFY(!state().isDialogOpen());
        QVERIFY(!editor->isOverLayer());
        QCOMPARE(firstBlock(), expected);
        QCOMPARE(toasts.size(), expected == content ? 1 : 0);
        // Typing right after the link is not part of it.
        ops().insertCharacter(QStringLiteral("!"));
        // The exclamation mark may be written escaped in Markdown, so both forms count. What
        // matters is that it stands behind the closing parenthesis. The row without a link has
        // nothing to check.
        if (expected != content)
            QVERIFY2(firstBlock().contains(QStringLiteral(")!")) || firstBlock().contains(QStringLiteral(")\\!")),
                     qPrintable(firstBlock()));
    }

    // The stored note holds the link as Markdown.
    void noteLinkReachesTheFile()
    {
        openWith(QStringLiteral("A"), QStringLiteral("go\n\n"));
        select(0, 2, 2);
        state().linkSubmit(QStringLiteral(" to B"), QStringLiteral("kavenda://") + f.id(QStringLiteral("B")), 1);
        // flushPendingSaves() starts the save without waiting for its delay, and waitForWrites()
        // blocks until the write is done. Reading the file without both could find the old
        // content.
        editor->flushPendingSaves();
        editor->autoSave().waitForWrites();
        QFile file(*localFile(*Entity::fileNameFor(f.id(QStringLiteral("A")))));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains(
            (QStringLiteral("go[ to B](kavenda://") + f.id(QStringLiteral("B")) + QStringLiteral(")")).toUtf8()));
    }

    void cancelRestoresTheSelection()
    {
        openWith(QStringLiteral("A"), QStringLiteral("hello\n\n"));
        select(0, 1, 3);
        const DocumentSelection selected = *editor->composer()->selection();
        int opened = 0;
        state().dialogs.link = [&opened](const QString &, const QString &, int, std::optional<int>, std::optional<int>) {
            ++opened;
        };
        state().showLinkDialog();
        state().showLinkDialog(); // a second request while the dialog is open opens nothing
        QCOMPARE(opened, 1);
        editor->composer()->clearSelection();
        state().linkCancel();
        QVERIFY(!state().isDialogOpen());
        // The selection may come back a moment after the cancel, hence the polling. By then the
        // remembered selection must be gone, so that a later command cannot act on it.
        QTRY_COMPARE(editor->composer()->selection(), std::optional<DocumentSelection>(selected));
        QVERIFY(!editor->lastSelection());
        QCOMPARE(firstBlock(), QStringLiteral("hello"));
    }

    // ---- Following links ----

    void linkGo_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("launched");
        QTest::addColumn<bool>("noteOpened");
        QTest::newRow("http") << "http://example.org/a" << true << "http://example.org/a" << false;
        // The scheme is recognised in upper case too and is launched in lower case.
        QTest::newRow("https upper case") << "HTTPS://example.org" << true << "https://example.org" << false;
        QTest::newRow("mailto") << "mailto:someone@example.org" << true << "mailto:someone@example.org" << false;
        // A note link does not go to the launcher: it opens the note if that exists and is refused
        // if not.
        QTest::newRow("note link") << "kavenda://@B" << true << "" << true;
        QTest::newRow("missing note") << "kavenda://99999999-9999-4999-9999-999999999999" << false << "" << false;
        // From here on each address is refused: another scheme, a bare path, nothing at all, or a
        // web scheme without a host. Refused means a false result, a toast and no launch.
        QTest::newRow("file") << "file:///etc/passwd" << false << "" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false << "" << false;
        QTest::newRow("ssh") << "ssh://host" << false << "" << false;
        QTest::newRow("ftp") << "ftp://host/x" << false << "" << false;
        QTest::newRow("no scheme") << "/usr/bin/xterm" << false << "" << false;
        QTest::newRow("empty") << "" << false << "" << false;
        QTest::newRow("http without host") << "http://" << false << "" << false;
    }

    void linkGo()
    {
        QFETCH(QString, address);
        QFETCH(bool, accepted);
        QFETCH(QString, launched);
        QFETCH(bool, noteOpened);
        address.replace(QStringLiteral("@B"), f.id(QStringLiteral("B")));
        QStringList urls;
        QStringList notes;
        state().openUrl = [&urls](const QString &url) {
            urls << url;
            return true;
        };
        state().openNote = [&notes](const QString &id) { notes << id; };
        QCOMPARE(state().linkGo(address), accepted);
        if (launched.isEmpty()) {
            // A launch may come after linkGo() has returned, so its absence can be judged only
            // after a wait, here longer than the 1 ms delays set in init().
            QTest::qWait(10);
            QVERIFY(urls.isEmpty());
        } else {
            QTRY_COMPARE(urls, QStringList{launched});
        }
        QCOMPARE(notes, noteOpened ? QStringList{f.id(QStringLiteral("B"))} : QStringList());
        QCOMPARE(toasts, accepted ? QStringList() : QStringList{S::current().urlInvalid()});
    }

    // Without the workspace the editor switches notes itself.
    void noteLinkSwitchesTheOpenNote()
    {
        openWith(QStringLiteral("A"), QStringLiteral("a\n\n"));
        QVERIFY(state().linkGo(QStringLiteral("kavenda://") + f.id(QStringLiteral("B"))));
        // No openNote callback is set in this test, so linkGo() has to make the switch itself. The
        // tree's current id and the editor's entity are polled one after the other, the entity
        // with a null check.
        QTRY_COMPARE(f.m->curEntityId, f.id(QStringLiteral("B")));
        QTRY_VERIFY(editor->entity() && editor->entity()->id == f.id(QStringLiteral("B")));
    }

    void launcherRefusal()
    {
        state().openUrl = [](const QString &) { return false; };
        // Has to be registered before the call. It keeps the warning out of the log and makes the
        // test fail if the warning does not come.
        QTest::ignoreMessage(QtWarningMsg, "Could not launch https://example.org");
        QVERIFY(!state().launchUrl(QUrl(QStringLiteral("https://example.org"))));
    }

    // ---- Note links from the picker ----

    void addRelation_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<int>("base");
        QTest::addColumn<int>("extent");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected");
        // The two brackets in front of the caret are replaced by the link, so just "ab" stays
        // before it. The full-width pair in the next row is treated alike.
        QTest::newRow("square brackets") << "ab[[" << 4 << 4 << "B" << "ab[B](kavenda://@B)";
        QTest::newRow("full-width brackets") << "ab\u3010\u3010" << 4 << 4 << "B" << "ab[B](kavenda://@B)";
        QTest::newRow("no pair") << "abc" << 2 << 2 << "B" << "ab[B](kavenda://@B)c";
        QTest::newRow("one bracket") << "a[" << 2 << 2 << "B" << "a\\[[B](kavenda://@B)"; // the lone "[" is escaped in the note text
        // Offsets 5 to 7 are "me"; the link takes their place and shows the note's title, not the
        // selected text.
        QTest::newRow("selected text") << "pick me" << 5 << 7 << "B" << "pick [B](kavenda://@B)";
        QTest::newRow("empty title") << "x" << 1 << 1 << "" << "x[Untitled](kavenda://@B)";
    }

    void addRelation()
    {
        QFETCH(QString, content);
        QFETCH(int, base);
        QFETCH(int, extent);
        QFETCH(QString, title);
        QFETCH(QString, expected);
        expected.replace(QStringLiteral("@B"), f.id(QStringLiteral("B")));
        openWith(QStringLiteral("A"), content + QStringLiteral("\n\n"));
        select(0, base, extent);
        // Opens the picker and remembers where to insert. Selected text is kept as relationText(),
        // "me" for the row that selects 5 to 7. As the live selection is cleared below,
        // addRelation() has to work from the remembered place.
        state().handleRelationSpace();
        QVERIFY(editor->isRelationShow());
        QVERIFY(editor->isOverLayer());
        QCOMPARE(editor->relationText(), base == extent ? QString() : content.mid(base, extent - base));
        editor->composer()->clearSelection(); // the picker has the focus
        state().addRelation(f.id(QStringLiteral("B")), title);
        QVERIFY(!editor->isRelationShow());
        QVERIFY(!editor->isOverLayer());
        QCOMPARE(firstBlock(), expected);
        ops().insertCharacter(QStringLiteral("!"));
        QVERIFY(firstBlock().contains(QStringLiteral(")!")) || firstBlock().contains(QStringLiteral(")\\!")));
    }

    // ---- Tags ----

    void tags()
    {
        openWith(QStringLiteral("A"), QStringLiteral("a\n\n"));
        select(0, 1, 1);
        std::function<void(const QString &)> submit;
        // The submit callback is kept and run later, as a dialog would do. Each showTagDialog()
        // replaces it, so submit() belongs to the latest request.
        state().dialogs.tag = [&submit](std::function<void(const QString &)> onSubmit, std::function<void()>) {
            submit = std::move(onSubmit);
        };
        state().showTagDialog();
        QVERIFY(submit);
        QVERIFY(state().isDialogOpen());
        submit(QStringLiteral("work"));
        // One new tag reaches three places: the note, the tree's list of tags and the cloud, whose
        // call is recorded as the note id, the tag and "1".
        QCOMPARE(f.m->curEntity->tags, QStringList{QStringLiteral("work")});
        QVERIFY(f.m->tagList.contains(QStringLiteral("work")));
        QCOMPARE(f.cloud->tagCalls, QStringList{f.id(QStringLiteral("A")) + QStringLiteral("|work|1")});
        // A tag the note has posts nothing; an empty one changes nothing.
        state().showTagDialog();
        submit(QStringLiteral("work"));
        state().showTagDialog();
        submit(QString());
        QCOMPARE(f.m->curEntity->tags, QStringList{QStringLiteral("work")});
        QCOMPARE(f.cloud->tagCalls.size(), 1);
        QVERIFY(!state().isDialogOpen());
        QVERIFY(!editor->isOverLayer());
        // Without a tag dialog the command ends as cancelled.
        state().dialogs.tag = nullptr;
        state().showTagDialog();
        QVERIFY(!state().isDialogOpen());
    }

    // A warning reaches the page's toast as a warning, not as a success.
    void warningToastKeepsItsKind()
    {
        openWith(QStringLiteral("A"), QStringLiteral("a\n\n"));
        QList<PageToastKind> kinds;
        state().toast = [&kinds](const QString &, PageToastKind kind) { kinds << kind; };
        // Both the live and the remembered selection are dropped, so that the tool has neither to
        // work on. With nothing to format, "bold" ends in a warning.
        editor->composer()->clearSelection();
        editor->removeLastSelection();
        state().handleTool(QStringLiteral("bold"));
        QCOMPARE(kinds, QList<PageToastKind>{PageToastKind::warning});
    }

    // ---- Paste follow-up ----

    // Ctrl+V pastes the text as typed; the follow-up turns its Markdown into structure and
    // leaves text typed before as it was.
    void pasteMarkdownBecomesStructure()
    {
        // The backslashes are Markdown escapes, so the node shows "a*b*" with plain asterisks. If
        // the follow-up read that plain text back as Markdown, the "b" would turn italic.
        openWith(QStringLiteral("A"), QStringLiteral("a\\*b\\*\n\nx\n\n"));
        QCOMPARE(nodeAs<TextNode>(node(0))->plainText(), QStringLiteral("a*b*"));
        select(1, 1, 1);
        QGuiApplication::clipboard()->setText(QStringLiteral("**bold**\n# Title"));
        state().handleTool(QStringLiteral("Ctrl + V"));
        // Right after the paste the marks are still text. The line feed has already split the text
        // into blocks, so "# Title" went to block 2.
        QCOMPARE(nodeAs<TextNode>(node(1))->plainText(), QStringLiteral("x**bold**"));
        // The follow-up changes the nodes, so node(2) is fetched again on each try and its type is
        // checked before it is used.
        QTRY_VERIFY(nodeAs<ParagraphNode>(node(2)) && nodeAs<ParagraphNode>(node(2))->blockType() == QLatin1String("header1"));
        QCOMPARE(nodeAs<TextNode>(node(2))->plainText(), QStringLiteral("Title"));
        QCOMPARE(nodeAs<TextNode>(node(1))->plainText(), QStringLiteral("xbold"));
        // In "xbold" offset 3 is the "l", inside the bold part that starts at 1.
        QVERIFY(nodeAs<TextNode>(node(1))->text()->getAllAttributionsAt(3).contains(Attributions::bold()));
        QCOMPARE(nodeAs<TextNode>(node(0))->plainText(), QStringLiteral("a*b*"));
        QTRY_VERIFY2(f.m->curEntity->content->contains(QStringLiteral("\n\nx**bold**\n\n# Title")), qPrintable(*f.m->curEntity->content));
    }

    // The pasted range ends where the paste left the caret: a click into other text before the
    // follow-up runs does not turn that text's escaped markers into styles.
    void pasteRangeEndsWhereThePasteDid()
    {
        openWith(QStringLiteral("A"), QStringLiteral("x\n\na\\*\\*b\\*\\*\n\n"));
        QCOMPARE(nodeAs<TextNode>(node(1))->plainText(), QStringLiteral("a**b**"));
        select(0, 1, 1);
        QGuiApplication::clipboard()->setText(QStringLiteral("**bold**"));
        state().handleTool(QStringLiteral("Ctrl + V"));
        QCOMPARE(nodeAs<TextNode>(node(0))->plainText(), QStringLiteral("x**bold**"));
        // The user clicks at the end of the next block before the follow-up.
        select(1, 6, 6);
        // The click went to offset 6, the end of "a**b**". If the range ended at the current
        // caret, it would take in this block too, and the "b" at offset 3 would become bold.
        QTRY_VERIFY(nodeAs<TextNode>(node(0)) && nodeAs<TextNode>(node(0))->plainText() == QLatin1String("xbold"));
        QCOMPARE(nodeAs<TextNode>(node(1))->plainText(), QStringLiteral("a**b**"));
        QVERIFY(!nodeAs<TextNode>(node(1))->text()->getAllAttributionsAt(3).contains(Attributions::bold()));
    }

    void pastePlainTextStaysText()
    {
        openWith(QStringLiteral("A"), QStringLiteral("\n\n"));
        select(0, 0, 0);
        QGuiApplication::clipboard()->setText(QStringLiteral("plain words"));
        // Puts the text in without the paste command, so that the test can call the follow-up
        // directly. The clipboard holds the same text because the follow-up looks there.
        ops().insertPlainText(QStringLiteral("plain words"));
        const DocumentNodePtr first = node(0);
        state().pasteFollowUp(editor->composer()->selection());
        QCOMPARE(node(0), first); // the document was not read back
    }

    void pasteDiagram()
    {
        openWith(QStringLiteral("A"), QStringLiteral("a\n\n"));
        const QString flow = QStringLiteral("{\"components\":[{\"id\":\"c1\"}],\"links\":[]}");
        QStringList asked;
        std::function<void()> confirm;
        // The stub keeps the callback without running it, so the test can look at the state
        // between question and answer: the mode is already FLOW, but the chart is not replaced
        // until confirm() runs.
        state().dialogs.confirm = [&](const QString &title, const QString &message, std::function<void()> onConfirm) {
            asked << title + QLatin1Char('|') + message;
            confirm = std::move(onConfirm);
        };
        QGuiApplication::clipboard()->setText(flow);
        state().pasteFollowUp(std::nullopt);
        QCOMPARE(editor->mode(), QStringLiteral("FLOW"));
        QCOMPARE(asked, QStringList{S::current().replaceConfirm() + QLatin1Char('|') + S::current().replaceFlowConfirm()});
        QVERIFY(f.m->curEntity->flowChartContent != flow);
        confirm();
        QCOMPARE(f.m->curEntity->flowChartContent, flow);

        // The default mind map replaces the mind map without asking.
        asked.clear();
        QGuiApplication::clipboard()->setText(editor->defaultMindData());
        state().pasteFollowUp(std::nullopt);
        QCOMPARE(editor->mode(), QStringLiteral("MIND"));
        QVERIFY(asked.isEmpty());
        QCOMPARE(f.m->curEntity->mindMapContent, editor->defaultMindData());

        // Text that only starts like a diagram replaces nothing.
        QGuiApplication::clipboard()->setText(QStringLiteral("{\"components\":[{broken"));
        state().pasteFollowUp(std::nullopt);
        QVERIFY(asked.isEmpty());
    }

    void pasteImage()
    {
        openWith(QStringLiteral("A"), QStringLiteral("a\n\n"));
        select(0, 1, 1);
        QImage image(4, 3, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QGuiApplication::clipboard()->setImage(image);
        // A precondition: text on the clipboard could send the follow-up down its text path
        // instead of the image one.
        QVERIFY(QGuiApplication::clipboard()->text().isEmpty());
        const int before = editor->document()->nodeCount();
        state().pasteFollowUp(editor->composer()->selection());
        QCOMPARE(editor->document()->nodeCount(), before + 1);
        std::shared_ptr<ImageNode> block;
        for (int i = 0; i < editor->document()->nodeCount() && !block; ++i)
            block = nodeAs<ImageNode>(node(i));
        QVERIFY(block);
        QVERIFY(block->imageUrl().startsWith(QLatin1String("{FILE}/")));
        QVERIFY(block->imageUrl().endsWith(QLatin1String(".png")));
        // The prefix "{FILE}/" is 7 characters long, so mid(7) leaves the bare file name, which is
        // looked up under "file/" in local storage.
        const QString name = block->imageUrl().mid(7);
        const std::optional<QString> path = localFile(QStringLiteral("file/") + name);
        QVERIFY(path);
        QImage stored(*path, "PNG");
        QCOMPARE(stored.size(), QSize(4, 3));
        // No cloud: nothing is uploaded.
        QVERIFY(f.cloud->fileUploads.isEmpty());
        // An empty image inserts nothing.
        QVERIFY(!state().insertClipboardImage(QByteArray()));
    }

    // ---- Views ----

    void linkDialog()
    {
        QStringList calls;
        LinkDialog::Options options;
        options.text = QStringLiteral("word");
        options.url = QStringLiteral("https://x.org");
        options.start = 2;
        options.end = 5;
        options.onSubmit = [&calls](const QString &text, const QString &url, int kind, std::optional<int> start,
                                    std::optional<int> end) {
            calls << QStringLiteral("%1|%2|%3|%4|%5").arg(text, url).arg(kind).arg(start.value_or(-1)).arg(end.value_or(-1));
        };
        options.onCancel = [&calls] { calls << QStringLiteral("cancel"); };
        {
            // The inner scope destroys the dialog before the calls are compared, so a cancel sent
            // on closing would show up as a second entry.
            LinkDialog dialog(options);
            QVERIFY(!dialog.textField()->isHidden());
            // Kind 1 is a link to a note: it hides the text field and changes the hint of the
            // address field, and it goes out as the "1" in the submitted values.
            dialog.kindButton(1)->click();
            QCOMPARE(dialog.kind(), 1);
            QVERIFY(dialog.textField()->isHidden());
            QCOMPARE(dialog.urlField()->placeholderText(), S::current().inputNoteLink());
            QTest::keyClick(dialog.urlField(), Qt::Key_Return);
        }
        // The hidden link text is still submitted; the dialog's going away adds nothing.
        QCOMPARE(calls, QStringList{QStringLiteral("word|https://x.org|1|2|5")});
        calls.clear();
        {
            LinkDialog dialog(options);
            // Escape cancels once; the destruction right after it must not add a second "cancel".
            QTest::keyClick(dialog.textField(), Qt::Key_Escape);
        }
        QCOMPARE(calls, QStringList{QStringLiteral("cancel")});
        calls.clear();
        { LinkDialog dialog(options); } // closed without a button
        QCOMPARE(calls, QStringList{QStringLiteral("cancel")});

        QStringList second;
        {
            // Two dialogs write to one list. The first is confirmed, and its going away adds no
            // cancel; the second is closed unanswered and reports one.
            LinkDialogSecond dialog(S::current().insertNetworkImg(), QString(),
                                    [&second](const QString &url) { second << url; },
                                    [&second] { second << QStringLiteral("cancel"); });
            dialog.urlField()->setText(QStringLiteral("https://x.org/a.png"));
            dialog.confirmButton()->click();
        }
        { LinkDialogSecond dialog(QString(), QString(), [&second](const QString &url) { second << url; },
                                  [&second] { second << QStringLiteral("cancel"); }); }
        QCOMPARE(second, (QStringList{QStringLiteral("https://x.org/a.png"), QStringLiteral("cancel")}));
    }

    void linkToolPanel()
    {
        QStringList went;
        QStringList edits;
        QWidget host;
        host.resize(600, 400);
        LinkToolPanel panel(
            *editor,
            [&edits](const QString &type, const QString &url, std::optional<int> start, std::optional<int> end) {
                edits << QStringLiteral("%1|%2|%3|%4").arg(type, url).arg(start.value_or(-1)).arg(end.value_or(-1));
            },
            [&went](const QString &url) { went << url; }, false, &host);
        host.show();
        QVERIFY(panel.isHidden());
        const QString address = QStringLiteral("kavenda://") + f.id(QStringLiteral("B"));
        editor->showLink(QRectF(30, 100, 2, 20), address, 3, 8);
        QVERIFY(panel.isVisible());
        // The panel goes 40 below the top of the link's rectangle, 100 + 40 = 140, less the
        // editor's position, and keeps the rectangle's left edge.
        QCOMPARE(panel.pos(), QPoint(30, 140 - int(editor->position())));
        QCOMPARE(panel.goButton()->toolTip(), S::current().jump());
        panel.editButton()->click();
        // The address with the note scheme is reported as type "note", and the range 3 to 8 is
        // passed on unchanged. Editing also closes the panel through the machine.
        QCOMPARE(edits, QStringList{QStringLiteral("note|") + address + QStringLiteral("|3|8")});
        QVERIFY(!editor->isLinkShow());
        QVERIFY(panel.isHidden());
        // With an empty address the button says that it is invalid but still hands it on when
        // clicked, so refusing it is left to the callback. The expected list holds one empty
        // string, which differs from an empty list.
        editor->showLink(QRectF(30, 100, 2, 20), QString());
        QCOMPARE(panel.goButton()->text(), S::current().urlInvalid());
        QCOMPARE(panel.goButton()->toolTip(), S::current().visit());
        panel.goButton()->click();
        QCOMPARE(went, QStringList{QString()});
        QVERIFY(!editor->isLinkShow());
    }
};

QTEST_MAIN(TstNoteLinks)
#include "tst_note_links.moc"
