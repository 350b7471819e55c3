// What the note screen does so that typed text is never lost: saves during continuous typing,
// edits made while a long note loads, a full data folder, and blocks too long to show.

#include "../store/note_tree_fixture.h"
#include "editor_fixture.h"

#include "document/common_editor_operations.h"
#include "editor/keys/note_page_actions.h"
#include "editor/screen/s_editor_state.h"
#include "document/document_composer.h"
#include "document/document_editor.h"
#include "document/edit_context.h"
#include "document/mutable_document.h"
#include "document/paragraph_node.h"
#include "editor/page/note_auto_save.h"
#include "editor/screen/s_editor.h"
#include "l10n/s.h"
#include "store/clock.h"
#include "store/device.h"
#include "store/file_functions.h"
#include "store/note_file_writer.h"
#include "store/note_save_queue.h"
#include "store/stored_json.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMutex>
#include <QThread>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>

namespace {

// The stored content of note file `id`, read from disk.
QString storedContent(const QString &id)
{
    QFile file(*localFile(*Entity::fileNameFor(id)));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing>");
    const std::optional<OrderedJson> json = parseStoredJson(QString::fromUtf8(file.readAll()));
    if (!json || !json->contains("content"))
        return QStringLiteral("<no content>");
    return fromStd((*json)["content"].get<std::string>());
}

void caretAtEnd(EditorMachine &editor, int index)
{
    const DocumentNodePtr node = editor.document()->nodeAt(index);
    editor.composer()->setSelection(DocumentSelection::collapsed(DocumentPosition(node->id(), node->endPosition())));
}

void caretAtStart(EditorMachine &editor, int index)
{
    const DocumentNodePtr node = editor.document()->nodeAt(index);
    editor.composer()->setSelection(DocumentSelection::collapsed(DocumentPosition(node->id(), node->beginningPosition())));
}

void type(EditorMachine &editor, const QString &text)
{
    for (const QChar c : text)
        editor.editContext()->operations().insertCharacter(QString(c));
}

// The data folder refuses every write while `full` is set, as a full disk does.
struct FullDisk
{
    std::shared_ptr<std::atomic<bool>> full = std::make_shared<std::atomic<bool>>(true);
    FullDisk()
    {
        setFileWriteGate([full = full](const QString &) -> std::optional<QString> {
            if (full->load())
                return QStringLiteral("No space left on device");
            return std::nullopt;
        });
    }
    ~FullDisk() { setFileWriteGate({}); }
    void freeSpace() { full->store(false); }
};

// The data folder takes `delayMs` for every write of a note file while `slow` is set, as a busy
// disk does: a save stays on the writer long enough for the UI thread to act meanwhile.
struct SlowDisk
{
    std::shared_ptr<std::atomic<bool>> slow = std::make_shared<std::atomic<bool>>(true);
    explicit SlowDisk(int delayMs)
    {
        setFileWriteGate([slow = slow, delayMs](const QString &path) -> std::optional<QString> {
            if (slow->load() && path.contains(QStringLiteral("/entity/")))
                QThread::msleep(delayMs);
            return std::nullopt;
        });
    }
    ~SlowDisk() { setFileWriteGate({}); }
};

} // namespace

class TstNoteSaving : public QObject
{
    Q_OBJECT

    NoteTreeFixture f;
    std::unique_ptr<EditorMachine> editor;
    std::unique_ptr<SEditor> screen;

    void open(const QString &title)
    {
        editor->setIsInit();
        f.m->switchEntity(f.id(title));
        editor->reInit(f.m->curEntity.get());
        editor->reInitDone();
    }

    void setContent(const QString &title, const QString &content)
    {
        const std::shared_ptr<Entity> note = f.m->getEntityDetailById(f.id(title));
        Entity::Update update;
        update.content = content;
        note->update(update);
        QVERIFY(note->save());
    }

private slots:
    void initTestCase()
    {
        S::load(QLocale(QStringLiteral("en_US")));
        Device::setInfo({{QStringLiteral("width"), 1100.0}, {QStringLiteral("height"), 700.0}, {QStringLiteral("type"), QStringLiteral("Pc")}});
    }

    void init()
    {
        QVERIFY(f.setUp());
        f.buildTree();
        editor = std::make_unique<EditorMachine>();
        useFastTimings(*editor);
        editor->autoSave().heightCheckMs = 1;
        screen = std::make_unique<SEditor>(*editor, f.m.get());
        screen->passDelayMs = 1;
        screen->resize(1100, 700);
    }

    void cleanup()
    {
        setFileWriteGate({});
        if (editor)
            editor->flushPendingSaves();
        NoteFileWriter::shared().discardUnsaved();
        screen.reset();
        editor.reset();
        f.tearDown();
    }

    // Typing without a pause longer than the save's gap is still saved at least once a second;
    // after a pause the last key is saved within the gap.
    void continuousTypingIsSavedEverySecond()
    {
        open(QStringLiteral("A"));
        NoteAutoSave &save = editor->autoSave();
        QCOMPARE(save.delayMs, 100);
        QCOMPARE(save.maxWaitMs, 1000);
        QSignalSpy saved(&save, &NoteAutoSave::saved);
        caretAtEnd(*editor, 0);
        QElapsedTimer typing;
        typing.start();
        QList<qint64> savedAt;
        connect(&save, &NoteAutoSave::saved, this, [&] { savedAt << typing.elapsed(); });
        while (typing.elapsed() < 2600) {
            type(*editor, QStringLiteral("x"));
            QTest::qWait(30); // 30 ms between keys: never a 100 ms gap
        }
        const int whileTyping = saved.count();
        QVERIFY2(whileTyping >= 2, qPrintable(QString::number(whileTyping)));
        QVERIFY2(savedAt.first() <= 1150, qPrintable(QString::number(savedAt.first())));
        for (int i = 1; i < savedAt.size(); ++i)
            QVERIFY2(savedAt.at(i) - savedAt.at(i - 1) <= 1150, qPrintable(QString::number(savedAt.at(i) - savedAt.at(i - 1))));
        // The pause: the rest is saved after the gap.
        QTRY_VERIFY_WITH_TIMEOUT(!save.isPending(), 500);
        save.waitForWrites();
        QCOMPARE(storedContent(f.id(QStringLiteral("A"))).count(QLatin1Char('x')), editor->getFullContent().count(QLatin1Char('x')));
    }

    // An edit made in a long note right after it opened, while its blocks are still measured in
    // the background, is saved as any other: at once, and with that note when another one opens.
    void editsWhileMeasuringAreSaved_data()
    {
        QTest::addColumn<bool>("switchAway");
        QTest::newRow("saved at once") << false;
        QTest::newRow("another note opened first") << true;
    }

    void editsWhileMeasuringAreSaved()
    {
        QFETCH(bool, switchAway);
        QStringList blocks;
        for (int i = 0; i < 1000; ++i)
            blocks << QStringLiteral("P%1").arg(i);
        setContent(QStringLiteral("A"), blocks.join(QStringLiteral("\n\n")) + QString(8, QLatin1Char('\n')));
        editor->timings.measurePass = 60000; // the measuring has not begun
        editor->autoSave().delayMs = 10;
        open(QStringLiteral("A"));
        QVERIFY(editor->isBatched());
        QVERIFY(!editor->isFullyMeasured());
        caretAtEnd(*editor, 0);
        type(*editor, QStringLiteral("TYPED"));
        if (switchAway)
            open(QStringLiteral("B"));
        editor->autoSave().waitForWrites();
        QTRY_VERIFY(storedContent(f.id(QStringLiteral("A"))).startsWith(QStringLiteral("P0TYPED")));
        QVERIFY(storedContent(f.id(QStringLiteral("A"))).contains(QStringLiteral("P999")));
    }

    // With a full data folder the text stays in memory: leaving the note and coming back shows
    // it, and it reaches the disk once there is room again.
    void fullDiskKeepsTheText()
    {
        open(QStringLiteral("A"));
        editor->autoSave().delayMs = 10;
        NoteFileWriter &writer = NoteFileWriter::shared();
        writer.retryMs = 50;
        QSignalSpy failed(&writer, &NoteFileWriter::writeFailed);
        FullDisk disk;
        caretAtEnd(*editor, 0);
        type(*editor, QStringLiteral("ten words typed while the disk was full"));
        QTRY_VERIFY(failed.count() >= 1);
        QVERIFY(writer.hasUnsaved());
        open(QStringLiteral("B"));
        open(QStringLiteral("A"));
        QTRY_VERIFY(editor->isFullyMeasured());
        QVERIFY2(editor->getFullContent().startsWith(QStringLiteral("ten words typed while the disk was full")),
                 qPrintable(editor->getFullContent().left(80)));
        disk.freeSpace();
        QTRY_VERIFY(!writer.hasUnsaved());
        QVERIFY(storedContent(f.id(QStringLiteral("A"))).startsWith(QStringLiteral("ten words typed while the disk was full")));
    }

    // The text of a save is joined and written on the writer: whatever writes the open note while
    // that save is on its way writes the new text too, and an undo made meanwhile keeps its own
    // text on the page, in the note and on disk.
    void textOnItsWay_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("the note saved") << QStringLiteral("save");
        QTest::newRow("the title saved") << QStringLiteral("title");
        QTest::newRow("the note moved into another") << QStringLiteral("move");
        QTest::newRow("an undo") << QStringLiteral("undo");
    }

    void textOnItsWay()
    {
        QFETCH(QString, action);
        editor->timings.historyMerge = 0; // every save is an undo step of its own
        open(QStringLiteral("A"));
        NoteAutoSave &save = editor->autoSave();
        save.delayMs = 1;
        const QString id = f.id(QStringLiteral("A"));
        caretAtEnd(*editor, 0);
        type(*editor, QStringLiteral("first"));
        save.flush();
        const QString before = *f.m->curEntity->content;
        QVERIFY(before.startsWith(QStringLiteral("first")));

        SlowDisk disk(300);
        const int saves = save.saveCount();
        type(*editor, QStringLiteral(" second"));
        QTRY_VERIFY(save.saveCount() > saves);
        // The save is on the writer: the note record does not have its text yet.
        QCOMPARE(*f.m->curEntity->content, before);

        if (action == QLatin1String("save")) {
            QVERIFY(f.m->curEntity->save());
        } else if (action == QLatin1String("title")) {
            save.scheduleTitle(QStringLiteral("Renamed"));
            QTRY_VERIFY(save.saveCount() > saves + 1);
        } else if (action == QLatin1String("move")) {
            QVERIFY(f.m->moveEntity(id, f.id(QStringLiteral("B")), true));
            QVERIFY(NoteSaveQueue::waitForAll());
        } else {
            editor->historyUndo();
        }
        save.flush();
        QVERIFY(NoteSaveQueue::waitForAll());
        // The same text everywhere (the page may keep more empty lines at the end).
        const auto trimmed = [](QString text) {
            while (text.endsWith(QLatin1Char('\n')))
                text.chop(1);
            return text;
        };
        const QString shown = trimmed(editor->getFullContent());
        QCOMPARE(trimmed(*f.m->curEntity->content), shown);
        QCOMPARE(trimmed(storedContent(id)), shown);
        if (action == QLatin1String("undo"))
            QVERIFY2(!shown.startsWith(QStringLiteral("first second")), qPrintable(shown.left(40)));
        else
            QVERIFY2(shown.startsWith(QStringLiteral("first second")), qPrintable(shown.left(40)));
    }

    // Leaving a note waits for its text on the way to its file (the note takes that text back as
    // its own), not for a record on its way (a new page size): the click that opens the next note
    // does not wait for the disk. Either way the file ends up with the typed text.
    void leavingANoteWaitsOnlyForItsText_data()
    {
        QTest::addColumn<bool>("typed");
        QTest::newRow("a record on its way") << false;
        QTest::newRow("a text on its way") << true;
    }

    void leavingANoteWaitsOnlyForItsText()
    {
        QFETCH(bool, typed);
        open(QStringLiteral("A"));
        NoteAutoSave &save = editor->autoSave();
        save.delayMs = 1;
        const QString id = f.id(QStringLiteral("A"));
        caretAtEnd(*editor, 0);
        type(*editor, QStringLiteral("kept"));
        save.flush();

        SlowDisk disk(400);
        if (typed) {
            const int saves = save.saveCount();
            type(*editor, QStringLiteral(" and more"));
            QTRY_VERIFY(save.saveCount() > saves);
        } else {
            save.saveRecord();
        }
        QVERIFY(NoteFileWriter::shared().isWriting(id));
        open(QStringLiteral("B"));
        QCOMPARE(NoteFileWriter::shared().isWriting(id), !typed);
        const QString text = typed ? QStringLiteral("kept and more") : QStringLiteral("kept");
        NoteFileWriter::shared().waitForWrites();
        QVERIFY2(storedContent(id).contains(text), qPrintable(storedContent(id).left(60)));
    }

    // A block too long to show is shown as a message; whatever is done to that message, the
    // block's own text is what the note file keeps.
    void longBlockKeepsItsText_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("a letter typed into it") << QStringLiteral("type");
        QTest::newRow("split with Enter") << QStringLiteral("enter");
        QTest::newRow("Backspace at its start") << QStringLiteral("backspace-start");
        QTest::newRow("Backspace at the start of the next block") << QStringLiteral("backspace-next");
    }

    void longBlockKeepsItsText()
    {
        QFETCH(QString, action);
        const QString longBlock = QStringLiteral("start ") + QString(40000, QLatin1Char('w')) + QStringLiteral(" end");
        setContent(QStringLiteral("A"), QStringLiteral("before\n\n") + longBlock + QStringLiteral("\n\nafter") + QString(8, QLatin1Char('\n')));
        editor->autoSave().delayMs = 10;
        open(QStringLiteral("A"));
        QTRY_VERIFY(editor->isFullyMeasured());
        const auto shown = nodeAs<TextNode>(editor->document()->nodeAt(1));
        QVERIFY(shown);
        QVERIFY2(shown->plainText().contains(QStringLiteral("too long")), qPrintable(shown->plainText().left(80)));
        // Its lines break where the message says so, with no backslash shown.
        QCOMPARE(shown->plainText().count(QLatin1Char('\n')), 4);
        QVERIFY(!shown->plainText().contains(QLatin1Char('\\')));
        if (action == QLatin1String("type")) {
            caretAtEnd(*editor, 1);
            type(*editor, QStringLiteral("k"));
        } else if (action == QLatin1String("enter")) {
            const DocumentNodePtr node = editor->document()->nodeAt(1);
            editor->composer()->setSelection(DocumentSelection::collapsed(
                DocumentPosition(node->id(), TextNodePosition(20))));
            editor->editContext()->operations().insertBlockLevelNewline();
        } else if (action == QLatin1String("backspace-start")) {
            caretAtStart(*editor, 1);
            editor->editContext()->operations().deleteUpstream();
        } else {
            caretAtStart(*editor, 2);
            editor->editContext()->operations().deleteUpstream();
        }
        editor->flushPendingSaves();
        const QString stored = storedContent(f.id(QStringLiteral("A")));
        QCOMPARE(stored.count(longBlock), 1);
        QVERIFY(!stored.contains(QStringLiteral("too long to be displayed")));
        QVERIFY(stored.startsWith(QStringLiteral("before")));
        QVERIFY(stored.contains(QStringLiteral("after")));
    }

    // Cutting or copying a block too long to show carries the block itself, not the message shown
    // for it: pasted back, the note holds the block again.
    void longBlockIsCutAndCopiedWhole_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("selected"); // a selection from the block before to the one after
        QTest::newRow("cut at the caret") << QStringLiteral("cut") << false;
        QTest::newRow("copy at the caret") << QStringLiteral("copy") << false;
        QTest::newRow("cut a selection") << QStringLiteral("cut") << true;
        QTest::newRow("copy a selection") << QStringLiteral("copy") << true;
    }

    void longBlockIsCutAndCopiedWhole()
    {
        QFETCH(QString, action);
        QFETCH(bool, selected);
        const QString longBlock = QStringLiteral("start ") + QString(43000, QLatin1Char('w')) + QStringLiteral(" end");
        setContent(QStringLiteral("A"), QStringLiteral("before\n\n") + longBlock + QStringLiteral("\n\nafter") + QString(8, QLatin1Char('\n')));
        editor->autoSave().delayMs = 10;
        open(QStringLiteral("A"));
        QTRY_VERIFY(editor->isFullyMeasured());
        QGuiApplication::clipboard()->clear();
        if (selected) {
            const DocumentNodePtr first = editor->document()->nodeAt(0);
            const DocumentNodePtr last = editor->document()->nodeAt(2);
            editor->composer()->setSelection(DocumentSelection(DocumentPosition(first->id(), TextNodePosition(3)),
                                                               DocumentPosition(last->id(), TextNodePosition(2))));
        } else {
            caretAtStart(*editor, 1);
        }
        // As the tool bar, the selection panel and the keys run it.
        screen->state().actions().handleTool(action);
        const QString copied = QGuiApplication::clipboard()->text();
        QVERIFY2(copied.contains(longBlock), qPrintable(copied.left(120)));
        QVERIFY(!copied.contains(QStringLiteral("too long to be displayed")));
        if (action == QLatin1String("copy"))
            return;
        editor->flushPendingSaves();
        QVERIFY(!storedContent(f.id(QStringLiteral("A"))).contains(longBlock));
        // Pasted back at the end of the note.
        caretAtEnd(*editor, editor->document()->nodeCount() - 1);
        screen->state().actions().handleTool(QStringLiteral("paste"));
        QTRY_VERIFY(editor->isFullyMeasured());
        editor->flushPendingSaves();
        QCOMPARE(storedContent(f.id(QStringLiteral("A"))).count(longBlock), 1);
    }

    // Ctrl+Z after a paste gives back the note as it stood before the paste: its file and its
    // blocks, the empty paragraph at its end included, and the save the key itself asks for
    // changes nothing. The typing saved before the paste ends in one empty paragraph (reading
    // that text as a note opens would make five). A long paste is made on a worker and turns the
    // note into a long one; a short one changes a few blocks. A paste soon after that save takes
    // its place in the history: the undo then goes back to the note as opened, which the save of
    // the key ends the same way.
    void undoOfALongPasteGivesBackTheNote_data()
    {
        QTest::addColumn<int>("pastedLines");
        QTest::addColumn<int>("pasteAfterMs");
        QTest::newRow("long paste, long after the typing's save") << 1000 << 10'000;
        QTest::newRow("long paste, soon after the typing's save") << 1000 << 1'000;
        QTest::newRow("short paste, long after the typing's save") << 3 << 10'000;
    }

    void undoOfALongPasteGivesBackTheNote()
    {
        QFETCH(int, pastedLines);
        QFETCH(int, pasteAfterMs);
        QStringList blocks;
        for (int i = 1; i <= 20; ++i)
            blocks << QStringLiteral("Paragraph %1 lorem ipsum dolor sit amet.").arg(i);
        setContent(QStringLiteral("A"), blocks.join(QStringLiteral("\n\n")));
        const QString id = f.id(QStringLiteral("A"));
        NoteAutoSave &save = editor->autoSave();
        Clock::setNow(1'800'000'000'000);
        open(QStringLiteral("A"));
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
        QTRY_VERIFY(editor->editorView() && editor->editorView()->textEditor());
        screen->state().editorFocus();
        QTRY_VERIFY(editor->editorFocusNode()->hasFocus());
        QTest::keyClick(screen->pageView(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(screen->pageView(), Qt::Key_X);
        QTest::keyClick(screen->pageView(), Qt::Key_Backspace);
        // The typing's save, then the one of the empty paragraph it adds at the note's end.
        QTRY_VERIFY(!save.isPending());
        save.waitForWrites();
        QCOMPARE(editor->history().size(), 2);
        const QString textBefore = editor->getFullContent();
        const QString storedBefore = storedContent(id);
        QVERIFY(storedBefore.endsWith(QStringLiteral(".\n\n\n\n")));

        Clock::setNow(Clock::now() + pasteAfterMs);
        QStringList pasted;
        for (int i = 1; i <= pastedLines; ++i)
            pasted << QStringLiteral("Pasted %1 ").arg(i, 4, 10, QLatin1Char('0')) + QStringLiteral("text ").repeated(14);
        const QString last = pasted.last().trimmed();
        QGuiApplication::clipboard()->setText(pasted.join(QLatin1Char('\n')));
        QTest::keyClick(screen->pageView(), Qt::Key_V, Qt::ControlModifier);
        QTRY_VERIFY(storedContent(id).contains(last));
        QCOMPARE(editor->isBatched(), pastedLines > 400);

        Clock::setNow(Clock::now() + 10'000);
        QTest::keyClick(screen->pageView(), Qt::Key_Z, Qt::ControlModifier);
        QTRY_COMPARE(storedContent(id), storedBefore);
        QTRY_VERIFY(!save.isPending());
        save.waitForWrites();
        QCOMPARE(storedContent(id), storedBefore);
        QCOMPARE(editor->getFullContent(), textBefore);
        QVERIFY(!editor->isBatched());

        // Taken back to the typing's step, the paste is there to be brought back.
        if (pasteAfterMs > editor->timings.historyMerge) {
            QTest::keyClick(screen->pageView(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            QTRY_VERIFY(storedContent(id).contains(last));
            QVERIFY(editor->getFullContent().contains(last));
        }
        QGuiApplication::clipboard()->clear();
        Clock::reset();
    }

    // A save writes the text as it stood when the save was made: what is typed while it is on its
    // way to the disk goes with the next save. On a long note the save takes the shown part of
    // the note as it stands, blocks edited in several places included.
    void saveWritesItsOwnText_data()
    {
        QTest::addColumn<int>("blocks");
        QTest::newRow("short note") << 3;
        QTest::newRow("long note") << 1000;
    }

    void saveWritesItsOwnText()
    {
        QFETCH(int, blocks);
        QStringList text;
        for (int i = 0; i < blocks; ++i)
            text << QStringLiteral("P%1").arg(i);
        setContent(QStringLiteral("A"), text.join(QStringLiteral("\n\n")) + QString(8, QLatin1Char('\n')));
        const QString id = f.id(QStringLiteral("A"));
        NoteAutoSave &save = editor->autoSave();
        save.delayMs = 1;
        open(QStringLiteral("A"));
        QTRY_VERIFY(editor->isFullyMeasured());
        caretAtEnd(*editor, 2);
        type(*editor, QStringLiteral("b"));
        save.flush();

        // Every text the note file holds from here on: each write finds on disk what the one
        // before it wrote. The first write waits, so that typing goes on while the save is on its
        // way.
        struct Seen
        {
            QMutex mutex;
            QStringList texts;
        };
        auto seen = std::make_shared<Seen>();
        setFileWriteGate([seen, id](const QString &path) -> std::optional<QString> {
            if (!path.contains(QStringLiteral("/entity/")))
                return std::nullopt;
            QMutexLocker lock(&seen->mutex);
            seen->texts.append(storedContent(id));
            if (seen->texts.size() == 1)
                QThread::msleep(300);
            return std::nullopt;
        });
        const int saves = save.saveCount();
        caretAtEnd(*editor, 0);
        type(*editor, QStringLiteral("a"));
        caretAtEnd(*editor, 1);
        type(*editor, QStringLiteral("c"));
        QTRY_VERIFY(save.saveCount() > saves);
        // Typed while that save is on its way.
        type(*editor, QStringLiteral("d"));
        caretAtEnd(*editor, 0);
        type(*editor, QStringLiteral("e"));
        save.flush();
        setFileWriteGate({});

        const auto trimmed = [](QString value) {
            while (value.endsWith(QLatin1Char('\n')))
                value.chop(1);
            return value;
        };
        QStringList expected = text;
        expected[0] += QStringLiteral("a");
        expected[1] += QStringLiteral("c");
        expected[2] += QStringLiteral("b");
        QStringList onDisk;
        {
            QMutexLocker lock(&seen->mutex);
            for (const QString &written : std::as_const(seen->texts))
                onDisk.append(trimmed(written));
        }
        onDisk.append(trimmed(storedContent(id)));
        // The save made before "d" and "e" were typed wrote its own text, without them.
        QVERIFY2(onDisk.contains(expected.join(QStringLiteral("\n\n"))), qPrintable(onDisk.join(QStringLiteral(" | ")).left(400)));
        expected[0] += QStringLiteral("e");
        expected[1] += QStringLiteral("d");
        QCOMPARE(trimmed(storedContent(id)), expected.join(QStringLiteral("\n\n")));
        QCOMPARE(trimmed(editor->getFullContent()), expected.join(QStringLiteral("\n\n")));
    }
};

QTEST_MAIN(TstNoteSaving)
#include "tst_note_saving.moc"
