// Long notes and long pastes in the real main window: the note's start is on the page at once and
// every key typed while the rest is measured arrives; Ctrl+End and Ctrl+Home reach the note's real
// end and start and what is typed there is stored; scrolling a long note end to end, fast or slow,
// never changes its stored text; Ctrl+Z right after a long paste takes the paste back.

#include "main_window_fixture.h"

#include "document/text_node.h"
#include "editor/screen/d_editor.h"
#include "editor/screen/editor_board.h"
#include "editor/screen/editor_notification_bar.h"
#include "editor/screen/s_editor_state.h"
#include "store/note_file_writer.h"
#include "document/markdown/markdown_reader.h"
#include "editor/page/note_auto_save.h"
#include "editor/page/note_content.h"
#include "workspace/fold_list.h"
#include "workspace/fold_tree_model.h"
#include "workspace/note_opener.h"
#include "workspace/toast.h"
#include "workspace/workspace_context.h"

#include <QClipboard>
#include <QLineEdit>
#include <QSemaphore>
#include <QGuiApplication>
#include <QtTest>

namespace {

// "Paragraph 00001 ..." to "Paragraph N ...", one paragraph each, as a stored text.
QString longNoteParagraphs(int count)
{
    QStringList blocks;
    blocks.reserve(count);
    for (int i = 1; i <= count; ++i) {
        // Lengths vary, so some paragraphs take two or three lines.
        blocks << QStringLiteral("Paragraph %1 ").arg(i, 5, 10, QLatin1Char('0'))
                + QStringLiteral("words ").repeated(i % 5 * 9) + QStringLiteral("end.");
    }
    return blocks.join(QStringLiteral("\n\n"));
}

// The blocks of a stored text, its trailing empty lines left out.
QStringList storedBlocksOf(QString text)
{
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QStringLiteral("\n\n"));
}

QRectF longNoteVisiblePage(const MainWindowFixture &app)
{
    QGraphicsView *view = app.pageView();
    return view->mapToScene(view->viewport()->rect()).boundingRect();
}

bool longNoteCaretInView(const MainWindowFixture &app)
{
    DefaultDocumentLayout *layout = app.scene() ? app.scene()->textLayout() : nullptr;
    const std::optional<DocumentSelection> &selection = app.editor().composer()->selection();
    if (!layout || !selection)
        return false;
    const std::optional<QRectF> rect = layout->getRectForPosition(selection->extent);
    return rect && longNoteVisiblePage(app).contains(layout->mapRectToScene(*rect).center());
}

// The notes of the list other than the current one, that show a row.
QStringList otherListedNotes(MainWindowFixture &app)
{
    auto *list = app.window().findChild<FoldList *>();
    QStringList ids;
    for (const QString &candidate : app.notes().allNoteList) {
        if (list && candidate != app.notes().curEntityId
            && !list->visualRect(list->treeModel()->findNote(candidate)).isEmpty())
            ids << candidate;
    }
    return ids;
}

// Note `id` gets `content` in its file, as a note that is not held in memory.
bool storeLongNote(MainWindowFixture &app, const QString &id, const QString &content)
{
    const std::shared_ptr<Entity> note = app.notes().getEntityById(id);
    if (!note)
        return false;
    app.flush();
    Entity::Update update;
    update.content = content;
    note->update(update);
    NoteFileWriter::shared().write(*note);
    NoteFileWriter::shared().waitForWrites();
    note->clearContent();
    return true;
}

void clickNoteRow(MainWindowFixture &app, const QString &id)
{
    auto *list = app.window().findChild<FoldList *>();
    const QModelIndex row = list->treeModel()->findNote(id);
    list->scrollTo(row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
}

// Another note of the list gets `content` (in its file, as a note that is not held in memory)
// and is opened by a click on its row. Returns its id; empty when it did not open.
QString openLongNote(MainWindowFixture &app, const QString &content)
{
    const QString id = otherListedNotes(app).value(0);
    if (!storeLongNote(app, id, content))
        return {};
    clickNoteRow(app, id);
    const bool opened = QTest::qWaitFor([&app, &id] {
        return app.editor().entity() && app.editor().entity()->id == id && !app.editor().isInit() && app.textLayer()
            && app.host() && !app.host()->isShowingSpinner();
    });
    return opened ? id : QString();
}

// The texts of the toasts shown over the window.
QStringList longNoteToasts(const MainWindowFixture &app)
{
    QStringList texts;
    for (const Toast *toast : app.window().findChildren<Toast *>()) {
        if (toast->isVisible())
            texts << toast->text();
    }
    return texts;
}

QByteArray longNoteFileBytes(const MainWindowFixture &app, const QString &id)
{
    QFile file(app.dataFolder() + QStringLiteral("/entity/") + id + QStringLiteral(".json"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Holds a big note's whole read back (its start shows meanwhile) until released; releases it
// when it goes, whatever happened. A read may still be waking up (or not yet have come to the
// gate) when the gate goes, its window long closed: each read holds the semaphore it waits on.
struct WholeReadGate
{
    WholeReadGate()
    {
        NoteOpener::beforeWholeRead = [held = held] { held->acquire(); };
        DEditor::beforeWholeRead = [held = held] { held->acquire(); };
    }
    ~WholeReadGate()
    {
        release();
        NoteOpener::beforeWholeRead = nullptr;
        DEditor::beforeWholeRead = nullptr;
    }
    void release()
    {
        if (!released)
            held->release(1000);
        released = true;
    }
    std::shared_ptr<QSemaphore> held = std::make_shared<QSemaphore>();
    bool released = false;
};

// Whether the page's first paint showing note `id` had the text in sight laid out (set once).
class FirstPageFrame : public QObject
{
public:
    FirstPageFrame(MainWindowFixture &app, QString id)
        : m_app(app)
        , m_id(std::move(id))
    {
        app.pageView()->viewport()->installEventFilter(this);
    }
    std::optional<bool> withText;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        const Entity *shown = m_app.editor().entity();
        if (event->type() == QEvent::Paint && !withText && shown && shown->id == m_id && m_app.scene()
            && m_app.pageView()->pageScene() == m_app.scene()) {
            const DefaultDocumentLayout *text = m_app.scene()->textLayout();
            withText = text && text->liveViewCount() > 0;
        }
        return false;
    }

private:
    MainWindowFixture &m_app;
    QString m_id;
};

} // namespace

class TestMainWindowLongNotes : public QObject
{
    Q_OBJECT

private slots:
    // Words typed from the moment a long note shows, while the rest of it is measured, all
    // arrive where the caret is and are stored.
    void keysTypedAsALongNoteOpensArrive()
    {
        MainWindowFixture app;
        QVERIFY(app.start());
        const QString text = longNoteParagraphs(5000);
        QVERIFY(!openLongNote(app, text).isEmpty());
        QVERIFY(app.focusText());
        app.type(QStringLiteral(" one"));
        QTest::qWait(150);
        app.type(QStringLiteral(" two"));
        QTest::qWait(300);
        app.type(QStringLiteral(" three"));
        QTRY_VERIFY_WITH_TIMEOUT(app.editor().isFullyMeasured(), 60000);
        const QStringList stored = storedBlocksOf(app.storedContent());
        QCOMPARE(stored.size(), 5000);
        QCOMPARE(stored.first(), storedBlocksOf(text).first() + QStringLiteral(" one two three"));
        QCOMPARE(stored.last(), storedBlocksOf(text).last());
    }

    // A note of several megabytes shows its start before the rest is read, read-only until the
    // whole note is in: keys and clicks on the page are refused with a notice, and neither a
    // switch to another note nor quitting meanwhile writes anything of it. Then it is whole and
    // takes typing.
    void bigNoteShowsItsStartReadOnly_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("keys and clicks") << QStringLiteral("keys and clicks");
        QTest::newRow("switch away") << QStringLiteral("switch away");
        QTest::newRow("quit") << QStringLiteral("quit");
    }
    void bigNoteShowsItsStartReadOnly()
    {
        QFETCH(QString, meanwhile);
        MainWindowFixture app;
        // Gone (released) before the window, whatever fails.
        auto gate = std::make_unique<WholeReadGate>();
        QVERIFY(app.start());
        const QString before = app.notes().curEntityId;
        const QString text = longNoteParagraphs(12000);
        const QString id = openLongNote(app, text);
        QVERIFY(!id.isEmpty());
        const QByteArray stored = longNoteFileBytes(app, id);
        QVERIFY(stored.size() > 1024 * 1024);
        QVERIFY(app.editor().isReadingRest());
        QVERIFY(app.document().nodeCount() > 0);
        QCOMPARE(storedBlocksOf(noteTextOf(app.document().nodes())).first(), storedBlocksOf(text).first());

        if (meanwhile == QLatin1String("keys and clicks")) {
            // Keys, a paste and a click on the page are refused (typing held while the spinner
            // showed arrives once the note is whole), with a notice.
            QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
            QVERIFY(app.clickAt(QPointF(120, 120)));
            QTRY_VERIFY(longNoteToasts(app).contains(S().loading()));
            QTest::keyClicks(app.pageView(), QStringLiteral("typed"));
            QTest::keyClick(app.pageView(), Qt::Key_V, Qt::ControlModifier);
        } else if (meanwhile == QLatin1String("switch away")) {
            auto *list = app.window().findChild<FoldList *>();
            const QModelIndex row = list->treeModel()->findNote(before);
            list->scrollTo(row);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
            QTRY_VERIFY(app.editor().entity() && app.editor().entity()->id == before && !app.editor().isInit());
        } else if (meanwhile == QLatin1String("quit")) {
            // Released while the window starts again; never after the gate is gone, when the
            // start took less.
            QObject whileRestarting;
            QTimer::singleShot(300, &whileRestarting, [&gate] { gate->release(); });
            QVERIFY(app.restart());
            QCOMPARE(longNoteFileBytes(app, id), stored);
            return;
        }
        app.flush();
        QCOMPARE(longNoteFileBytes(app, id), stored);
        gate->release();
        if (meanwhile == QLatin1String("switch away")) {
            QTest::qWait(200);
            app.flush();
            QCOMPARE(longNoteFileBytes(app, id), stored);
            QCOMPARE(app.editor().entity()->id, before);
            return;
        }
        // The whole note comes in, editable.
        QTRY_VERIFY_WITH_TIMEOUT(!app.editor().isReadingRest(), 30000);
        QCOMPARE(app.editor().allNodes().size(), storedBlocksOf(text).size());
        QCOMPARE(noteTextOf(app.editor().allNodes()), noteTextOf(readNoteTextToDocument(text, false)));
        QVERIFY(!app.storedContent().contains(QStringLiteral("pasted")));
        const QStringList after = storedBlocksOf(app.storedContent());
        QCOMPARE(after.size(), storedBlocksOf(text).size());
        QCOMPARE(after.mid(1), storedBlocksOf(text).mid(1));
    }

    // A big note that is current when the program starts shows its start while the rest is read
    // (read once), read-only until then; the whole note follows, the view still at its start.
    void bigCurrentNoteShowsItsStartAtStartUp()
    {
        MainWindowFixture app;
        QVERIFY(app.start());
        const QString text = longNoteParagraphs(12000);
        const QString id = openLongNote(app, text);
        QVERIFY(!id.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!app.editor().isReadingRest(), 30000);
        app.flush();

        auto gate = std::make_unique<WholeReadGate>();
        // The window as the program builds it when it starts again.
        app.build();
        app.window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&app.window()));
        QTRY_VERIFY(app.host() && !app.host()->isShowingSpinner() && app.textLayer());
        QCOMPARE(app.editor().entity()->id, id);
        QVERIFY(app.editor().isReadingRest());
        QCOMPARE(storedBlocksOf(noteTextOf(app.document().nodes())).first(), storedBlocksOf(text).first());

        gate->release();
        QTRY_VERIFY_WITH_TIMEOUT(!app.editor().isReadingRest(), 30000);
        QCOMPARE(app.editor().allNodes().size(), storedBlocksOf(text).size());
        QCOMPARE(noteTextOf(app.editor().allNodes()), noteTextOf(readNoteTextToDocument(text, false)));
        QCOMPARE(app.pageView()->verticalScrollBar()->value(), 0);
        gate.reset();
    }

    // A big note's start is on the page before the switch delay after the tap is over: read-only,
    // nothing of it saved, the note being left still the current one. The switch then keeps that
    // very page where it stands. A second tap meanwhile shows the second note and drops the first.
    void bigNoteStartShowsBeforeTheSwitch_data()
    {
        QTest::addColumn<bool>("secondTap");
        QTest::newRow("one tap") << false;
        QTest::newRow("second tap before the switch") << true;
    }
    void bigNoteStartShowsBeforeTheSwitch()
    {
        QFETCH(bool, secondTap);
        MainWindowFixture app;
        auto gate = std::make_unique<WholeReadGate>();
        QVERIFY(app.start());
        NoteMachine &notes = app.notes();
        const QString before = notes.curEntityId;
        const QString id = otherListedNotes(app).value(0);
        const QString text = longNoteParagraphs(12000);
        QVERIFY(storeLongNote(app, id, text));
        const QByteArray stored = longNoteFileBytes(app, id);
        QVERIFY(stored.size() > 1024 * 1024);
        // Long enough to look at the page before the switch.
        app.root().workspace().delays.switchMs = 2000;
        QElapsedTimer sinceTap;
        sinceTap.start();
        clickNoteRow(app, id);
        QTRY_VERIFY(app.editor().isPreviewing());
        QVERIFY(sinceTap.elapsed() < 2000);
        QCOMPARE(notes.curEntityId, before);
        QCOMPARE(app.editor().entity()->id, id);
        QVERIFY(!app.host()->isShowingSpinner());
        QVERIFY(app.editor().isReadingRest());
        QCOMPARE(storedBlocksOf(noteTextOf(app.document().nodes())).first(), storedBlocksOf(text).first());
        // Read-only: a click on the page is refused with a notice, nothing is written.
        QVERIFY(app.clickAt(QPointF(120, 120)));
        QTRY_VERIFY(longNoteToasts(app).contains(S().loading()));
        app.editor().autoSave().scheduleTitle(QStringLiteral("retitled"));
        app.flush();
        QCOMPARE(longNoteFileBytes(app, id), stored);

        if (secondTap) {
            // Back to the note being left: the big note's page and read go.
            clickNoteRow(app, before);
            QVERIFY(!app.editor().isPreviewing());
            QVERIFY(!app.editor().entity());
            gate->release();
            QTRY_VERIFY_WITH_TIMEOUT(notes.curEntityId == before && !app.editor().isInit(), 10000);
            QCOMPARE(app.editor().entity(), notes.curEntity.get());
            QVERIFY(!app.host()->isShowingSpinner());
            // The big note was never taken in: its file as it was, nothing of it in memory.
            QVERIFY(!notes.getEntityById(id)->isLoaded());
            app.flush();
            QCOMPARE(longNoteFileBytes(app, id), stored);
            return;
        }
        NotePageScene *const previewed = app.scene();
        app.pageView()->verticalScrollBar()->setValue(40);
        const int scrolled = app.pageView()->verticalScrollBar()->value();
        QTRY_VERIFY_WITH_TIMEOUT(notes.curEntityId == id && !app.editor().isInit(), 10000);
        // The page of the preview, not built again, where it was scrolled to.
        QCOMPARE(app.scene(), previewed);
        QCOMPARE(app.pageView()->verticalScrollBar()->value(), scrolled);
        QCOMPARE(app.editor().entity(), notes.curEntity.get());
        QVERIFY(app.editor().isReadingRest());
        app.flush();
        QCOMPARE(longNoteFileBytes(app, id), stored);
        gate->release();
        QTRY_VERIFY_WITH_TIMEOUT(!app.editor().isReadingRest(), 30000);
        QCOMPARE(app.scene(), previewed);
        QCOMPARE(notes.curEntity->title, notes.getEntityById(id)->title);
        QVERIFY(!notes.curEntity->title.contains(QStringLiteral("retitled")));
        // Whole now, and it takes typing.
        QVERIFY(app.focusText());
        app.type(QStringLiteral("typed"));
        const QStringList after = storedBlocksOf(app.storedContent());
        QCOMPARE(after.size(), storedBlocksOf(text).size());
        QVERIFY(after.first().contains(QStringLiteral("typed")));
        QCOMPARE(after.mid(1), storedBlocksOf(text).mid(1));
    }

    // A note's page shows its text in its first frame, never a bare page first: a short note, and
    // a big note's start shown before the switch.
    void pageShowsTextInItsFirstFrame_data()
    {
        QTest::addColumn<int>("paragraphs");
        QTest::newRow("short note") << 20;
        QTest::newRow("big note's start") << 12000;
    }
    void pageShowsTextInItsFirstFrame()
    {
        QFETCH(int, paragraphs);
        MainWindowFixture app;
        WholeReadGate gate;
        QVERIFY(app.start());
        const QString id = otherListedNotes(app).value(0);
        QVERIFY(storeLongNote(app, id, longNoteParagraphs(paragraphs)));
        FirstPageFrame frame(app, id);
        clickNoteRow(app, id);
        QTRY_VERIFY(frame.withText.has_value());
        QVERIFY(*frame.withText);
    }

    // Ctrl+End puts the caret at the note's real end (the end of its last block), in view, and
    // Ctrl+Home at its start, at once and after the note is measured; what is typed there is
    // stored there.
    void ctrlEndAndHomeReachTheRealEdges_data()
    {
        QTest::addColumn<bool>("measured");
        QTest::newRow("right after opening") << false;
        QTest::newRow("once measured") << true;
    }
    void ctrlEndAndHomeReachTheRealEdges()
    {
        QFETCH(bool, measured);
        MainWindowFixture app;
        QVERIFY(app.start());
        const QString text = longNoteParagraphs(5000);
        QVERIFY(!openLongNote(app, text).isEmpty());
        QVERIFY(app.focusText());
        if (measured)
            QTRY_VERIFY_WITH_TIMEOUT(app.editor().isFullyMeasured(), 60000);
        app.keys(Qt::Key_End, Qt::ControlModifier);
        QTRY_VERIFY(longNoteCaretInView(app));
        app.type(QStringLiteral("theend"));
        // Long after the window pass the scroll started.
        QTest::qWait(800);
        app.type(QStringLiteral("word"));
        QVERIFY(longNoteCaretInView(app));
        app.keys(Qt::Key_Home, Qt::ControlModifier);
        QTRY_VERIFY(longNoteCaretInView(app));
        app.type(QStringLiteral("start"));

        QStringList stored = storedBlocksOf(app.storedContent());
        QCOMPARE(stored.size(), 5000);
        QCOMPARE(stored.first(), QStringLiteral("start") + storedBlocksOf(text).first());
        QCOMPARE(stored.last(), storedBlocksOf(text).last() + QStringLiteral("theendword"));
    }

    // A long note scrolled to its end and back, again and again, at several speeds (one jump,
    // steps while the window follows, many small steps), with a word typed at its start before:
    // its text, on the page and stored, stays the same each time.
    void scrollingEndToEndKeepsTheText()
    {
        MainWindowFixture app;
        QVERIFY(app.start());
        app.editor().timings.windowPass = 20;
        const QString text = longNoteParagraphs(5000);
        QVERIFY(!openLongNote(app, text).isEmpty());
        QVERIFY(app.focusText());
        app.type(QStringLiteral("typed"));
        QStringList expected = storedBlocksOf(text);
        expected.first() += QStringLiteral("typed");
        QScrollBar *bar = app.pageView()->verticalScrollBar();
        struct Speed
        {
            int steps;
            int waitMs;
        };
        for (const Speed speed : {Speed{1, 100}, Speed{6, 40}, Speed{40, 5}, Speed{3, 0}, Speed{12, 25}}) {
            for (const bool down : {true, false}) {
                const int from = bar->value();
                for (int step = 1; step <= speed.steps; ++step) {
                    const int to = down ? bar->maximum() : 0;
                    bar->setValue(from + (to - from) * step / speed.steps);
                    QTest::qWait(speed.waitMs);
                }
                QTest::qWait(60);
                QCOMPARE(storedBlocksOf(app.editor().getFullContent()), expected);
            }
            const QStringList stored = storedBlocksOf(app.storedContent());
            QCOMPARE(stored.size(), expected.size());
            QCOMPARE(stored.first(), expected.first());
            QCOMPARE(stored, expected);
            QVERIFY(app.notes().curEntity->summary.startsWith(QStringLiteral("Paragraph 00001")));
        }
    }

    // A paste of 1,000 paragraphs at the end of a block or inside one, into a short or a long
    // note: the text is whole on the page and in the stored note, the caret stands after it and
    // in view, the page shows how far it has measured the pasted blocks until it is done, and one
    // Ctrl+Z takes all of it back.
    void longPasteIsWholeAndOneStep_data()
    {
        QTest::addColumn<int>("paragraphs");
        QTest::addColumn<int>("caretOffset"); // in the first block; -1: at its end
        QTest::newRow("short note, block end") << 3 << -1;
        QTest::newRow("short note, inside a block") << 3 << 4;
        QTest::newRow("long note, inside a block") << 1000 << 4;
    }
    void longPasteIsWholeAndOneStep()
    {
        QFETCH(int, paragraphs);
        QFETCH(int, caretOffset);
        MainWindowFixture app;
        QVERIFY(app.start());
        const QString before = longNoteParagraphs(paragraphs);
        QVERIFY(!openLongNote(app, before).isEmpty());
        QVERIFY(app.focusText());
        app.keys(Qt::Key_Home, Qt::ControlModifier);
        if (caretOffset < 0)
            app.keys(Qt::Key_End);
        else
            app.keys(Qt::Key_Right, {}, caretOffset);
        // The progress shows from the first look, before the measuring has started.
        app.screen().state().delays.pasteProgress = 0;
        app.editor().timings.measurePass = 300;

        QStringList pasted;
        for (int i = 1; i <= 1000; ++i)
            pasted << QStringLiteral("Pasted %1 ").arg(i, 4, 10, QLatin1Char('0')) + QStringLiteral("text ").repeated(i % 7 * 5);
        QGuiApplication::clipboard()->setText(pasted.join(QStringLiteral("\n\n")));
        app.chord(QLatin1Char('v'), Qt::ControlModifier);

        QStringList expected = storedBlocksOf(before);
        const QString first = expected.takeFirst();
        const int at = caretOffset < 0 ? int(first.size()) : caretOffset;
        QStringList after{first.left(at) + pasted.first()};
        after << pasted.mid(1);
        if (at < first.size())
            after << first.mid(at);
        after << expected;
        // A long text's blocks are made on a worker: the paste lands once they are made.
        QTRY_COMPARE(storedBlocksOf(app.editor().getFullContent()), after);

        const std::optional<DocumentSelection> caret = app.editor().composer()->selection();
        QVERIFY(caret && caret->isCollapsed());
        const auto last = std::dynamic_pointer_cast<TextNode>(app.document().getNodeById(caret->extent.nodeId));
        QVERIFY(last);
        QCOMPARE(last->plainText(), pasted.last());
        QCOMPARE(caret->extent.nodePosition.asText()->offset, int(pasted.last().size()));
        QTRY_VERIFY(longNoteCaretInView(app));

        EditorNotificationBar *progress = app.screen().pasteBar();
        QTRY_VERIFY(progress->isVisible());
        QVERIFY(progress->text().endsWith(QLatin1Char('%')));
        QTRY_VERIFY_WITH_TIMEOUT(app.editor().isFullyMeasured(), 60000);
        QTRY_VERIFY(!progress->isVisible());
        QTRY_COMPARE(storedBlocksOf(app.storedContent()), after);

        app.chord(QLatin1Char('z'), Qt::ControlModifier);
        QTRY_COMPARE(storedBlocksOf(app.editor().getFullContent()), storedBlocksOf(before));
        QTRY_COMPARE(storedBlocksOf(app.storedContent()), storedBlocksOf(before));
        QGuiApplication::clipboard()->clear();
    }

    // A long paste at the note's end whose paragraphs the page guesses twice as tall as they are
    // (a little longer than the line it guesses, of narrow letters that take one line on it): the guess shrinks under
    // the caret while the pasted blocks are measured, and the view goes on showing the caret, at
    // once and when all is measured. Ctrl+End then leaves the view where it is.
    void longPasteAtTheNoteEndStaysOnTheCaret()
    {
        MainWindowFixture app;
        QVERIFY(app.start());
        QVERIFY(!openLongNote(app, QStringLiteral("Short.\n\nNote.")).isEmpty());
        QVERIFY(app.focusText());
        app.keys(Qt::Key_End, Qt::ControlModifier);
        const int guessedLine = int(app.editor().estimateWidth() / 8.5);
        QStringList pasted;
        for (int i = 1; i <= 2000; ++i) {
            const QString line = QStringLiteral("Pasted %1 ").arg(i, 4, 10, QLatin1Char('0')) + QStringLiteral("fill ").repeated(guessedLine);
            pasted << line.left(guessedLine + 4).trimmed();
        }
        QGuiApplication::clipboard()->setText(pasted.join(QLatin1Char('\n')));
        app.chord(QLatin1Char('v'), Qt::ControlModifier);
        QTRY_VERIFY(app.editor().getFullContent().contains(pasted.last()));
        QTRY_VERIFY(longNoteCaretInView(app));
        QTRY_VERIFY_WITH_TIMEOUT(app.editor().isFullyMeasured(), 60000);
        QTest::qWait(100);
        QVERIFY(longNoteCaretInView(app));
        const int shown = app.pageView()->verticalScrollBar()->value();
        app.keys(Qt::Key_End, Qt::ControlModifier);
        QTRY_VERIFY(longNoteCaretInView(app));
        QVERIFY(qAbs(app.pageView()->verticalScrollBar()->value() - shown) < app.pageView()->viewport()->height() / 2);
        QGuiApplication::clipboard()->clear();
    }

    // A long paste of Markdown becomes structure like a short one, although the page then holds
    // only the blocks around the caret and the paste started far above them.
    void longMarkdownPasteBecomesStructure()
    {
        MainWindowFixture app;
        QVERIFY(app.start());
        QVERIFY(app.focusText());
        app.keys(Qt::Key_Home, Qt::ControlModifier);
        app.screen().state().delays.pasteFollowUp = 0;
        QStringList pasted;
        for (int i = 1; i <= 600; ++i)
            pasted << QStringLiteral("- item %1").arg(i, 4, 10, QLatin1Char('0'));
        QGuiApplication::clipboard()->setText(pasted.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        app.chord(QLatin1Char('v'), Qt::ControlModifier);
        // The note writer stores list items with "*"; the pasted text escaped would keep "\\-".
        QTRY_VERIFY(app.storedContent().contains(QStringLiteral("\n* item 0600")));
        QVERIFY(app.storedContent().contains(QStringLiteral("\n* item 0002")));
        QVERIFY(!app.storedContent().contains(QStringLiteral("\\- item 0300")));
        QGuiApplication::clipboard()->clear();
    }

    // Ctrl+Z pressed right after a long paste, before its blocks are in or its save has come back,
    // takes the paste back, on the page and in the stored note, as the tool bar's undo does later.
    void ctrlZRightAfterALongPaste()
    {
        MainWindowFixture app;
        QVERIFY(app.start());
        const QString before = app.markdown();
        QGuiApplication::clipboard()->setText(longNoteParagraphs(1000));
        app.chord(QLatin1Char('v'), Qt::ControlModifier);
        app.chord(QLatin1Char('z'), Qt::ControlModifier);
        QTRY_VERIFY(!app.markdown().contains(QStringLiteral("Paragraph 0")));
        QCOMPARE(app.markdown(), before);
        QVERIFY(!app.storedContent().contains(QStringLiteral("Paragraph 0")));
        // And Ctrl+Shift+Z brings it back.
        QTRY_VERIFY(app.editor().composer() && app.editor().composer()->selection());
        app.chord(QLatin1Char('z'), Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(app.editor().getFullContent().contains(QStringLiteral("Paragraph 01000")));
        QGuiApplication::clipboard()->clear();
    }

    // The click on another note only takes the long note's page out of use; its blocks are freed
    // in slices once the next note has shown. An edit made before it, a switch straight back while
    // the page still waits, and quitting meanwhile lose nothing: the note shows its own new page
    // with the edit, and its file holds the edits.
    void leftPageIsFreedAfterTheSwitch_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("freed after the switch") << QStringLiteral("freed");
        QTest::newRow("switch straight back") << QStringLiteral("switch back");
        QTest::newRow("quit") << QStringLiteral("quit");
    }
    void leftPageIsFreedAfterTheSwitch()
    {
        QFETCH(QString, meanwhile);
        MainWindowFixture app;
        QVERIFY(app.start());
        const QString other = app.notes().curEntityId;
        const QString text = longNoteParagraphs(3000);
        const QString id = openLongNote(app, text);
        QVERIFY(!id.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!app.editor().isReadingRest(), 30000);
        QVERIFY(app.focusText());
        app.type(QStringLiteral(" edited"));
        // Unless it is to be freed here, the page waits longer than the test takes.
        app.editor().timings.pageTeardown = meanwhile == QLatin1String("freed") ? 0 : 600000;
        QPointer<NotePageScene> left = app.scene();
        const int blocks = left->textLayout()->blockCount();
        QVERIFY(blocks > 100);
        const int waiting = app.editor().leftPageCount();
        // The title row goes with its page.
        QPointer<QLineEdit> leftTitle = app.screen().board()->titleField();
        QVERIFY(leftTitle);

        clickNoteRow(app, other);
        // The click's own turn left the page whole, off the screen.
        QVERIFY(left);
        QVERIFY(left->views().isEmpty());
        QCOMPARE(left->textLayout()->blockCount(), blocks);
        QCOMPARE(app.editor().leftPageCount(), waiting + 1);
        const auto shows = [&app](const QString &note) {
            return app.editor().entity() && app.editor().entity()->id == note && !app.editor().isInit()
                && !app.editor().isReadingRest() && app.textLayer() && app.pageView()->scene() == app.scene();
        };
        QTRY_VERIFY_WITH_TIMEOUT(shows(other), 10000);
        QVERIFY(app.screen().board()->titleField() != leftTitle);

        QString expected = storedBlocksOf(text).first() + QStringLiteral(" edited");
        if (meanwhile == QLatin1String("freed")) {
            QTRY_VERIFY(!left);
            QVERIFY(!leftTitle);
            QCOMPARE(app.editor().leftPageCount(), 0);
        } else if (meanwhile == QLatin1String("switch back")) {
            clickNoteRow(app, id);
            QTRY_VERIFY_WITH_TIMEOUT(shows(id), 30000);
            QVERIFY(left);
            QVERIFY(leftTitle);
            QVERIFY(app.scene() != left);
            QCOMPARE(app.editor().leftPageCount(), waiting + 2);
            QCOMPARE(storedBlocksOf(noteTextOf(app.document().nodes())).first(), expected);
            QVERIFY(app.focusText());
            app.type(QStringLiteral(" again"));
            expected += QStringLiteral(" again");
        } else {
            QVERIFY(app.restart());
        }
        app.flush();
        const QJsonObject stored = QJsonDocument::fromJson(longNoteFileBytes(app, id)).object();
        const QStringList storedBlocks = storedBlocksOf(stored.value(QStringLiteral("content")).toString());
        QCOMPARE(storedBlocks.size(), storedBlocksOf(text).size());
        QCOMPARE(storedBlocks.first(), expected);
        QCOMPARE(storedBlocks.mid(1), storedBlocksOf(text).mid(1));
    }

    // Letters typed right after a long paste, before its blocks are in, follow the pasted text;
    // the whole of it reaches the stored note.
    void typingRightAfterALongPaste()
    {
        MainWindowFixture app;
        QVERIFY(app.start());
        QVERIFY(app.focusText());
        const QString pasted = longNoteParagraphs(1000);
        QGuiApplication::clipboard()->setText(pasted);
        app.chord(QLatin1Char('v'), Qt::ControlModifier);
        app.type(QStringLiteral("xy"));
        QVERIFY(app.editor().getFullContent().contains(pasted + QStringLiteral("xy")));
        app.flush();
        QVERIFY(app.storedContent().contains(pasted + QStringLiteral("xy")));
        QGuiApplication::clipboard()->clear();
    }
};

QTEST_MAIN(TestMainWindowLongNotes)
#include "tst_main_window_long_notes.moc"
