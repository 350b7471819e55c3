// Editing in the real main window: the faults a user met on the note page, each driven the way
// the user drove it (keys, clicks, the wheel, the clipboard, a drop) and checked on the page and
// in the stored note.

#include "main_window_fixture.h"

#include "document/file_node.h"
#include "editor/components/audio_recorder_module.h"
#include "document/image_node.h"
#include "document/list_item_node.h"
#include "document/text_node.h"
#include "editor/screen/editor_board.h"
#include "editor/page/focus_node.h"
#include "editor/screen/s_editor_state.h"
#include "workspace/toast.h"

#include <QLabel>
#include <QClipboard>
#include <QGraphicsProxyWidget>
#include <QImage>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>

namespace {

// Empties the open note through the keyboard: select all, delete (once: Backspace in an empty
// first block moves to the title).
void clearNote(MainWindowFixture &app)
{
    app.chord(QLatin1Char('a'), Qt::ControlModifier);
    app.keys(Qt::Key_Backspace);
    app.keys(Qt::Key_Return); // a plain paragraph after the (emptied) heading
    QTest::qWait(200);
}

// The block holding the caret.
int caretBlock(MainWindowFixture &app)
{
    const std::optional<DocumentSelection> selection = app.editor().composer()->selection();
    return selection ? app.document().getNodeIndex(app.document().getNodeById(selection->extent.nodeId)) : -1;
}

QString blockText(MainWindowFixture &app, int index)
{
    const auto text = nodeAs<TextNode>(app.document().nodeAt(index));
    return text ? text->plainText() : QStringLiteral("<no text>");
}

// Clicks at the end of block `index`.
bool clickEnd(MainWindowFixture &app, int index)
{
    // Apart from the click before it, so that it is no double click.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    std::optional<QRectF> end = app.blockEnd(index);
    if (!end)
        return false;
    app.pageView()->ensureVisible(*end);
    QCoreApplication::processEvents();
    end = app.blockEnd(index);
    return end && app.clickAt(end->center() + QPointF(2, 0));
}

} // namespace

class TestMainWindowEditing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QGuiApplication::clipboard()->clear(); }

    // Two numbered lists read back from pasted text are numbered 1 2 3 and 1 2, on the page and
    // in the file.
    void orderedListsNumberedPerRun()
    {
        MainWindowFixture app;
        QVERIFY(app.start());
        clearNote(app);
        QGuiApplication::clipboard()->setText(QStringLiteral("1. a\n\n1. b\n\n1. c\n\nx\n\n1. d\n\n1. e"));
        app.chord(QLatin1Char('v'), Qt::ControlModifier);
        QTRY_VERIFY2_WITH_TIMEOUT(app.markdown().contains(QStringLiteral("2. b")), qPrintable(app.markdown()), 5000);
        QTRY_VERIFY2(app.storedContent().contains(QStringLiteral("1. a\n\n2. b\n\n3. c\n\nx\n\n1. d\n\n2. e")),
                     qPrintable(app.storedContent()));
        QList<int> shown;
        for (int i = 0; i < app.document().nodeCount(); ++i) {
            if (const auto item = nodeAs<ListItemNode>(app.document().nodeAt(i)))
                shown << item->index();
        }
        QCOMPARE(shown, (QList<int>{1, 2, 3, 1, 2}));
    }

    // Ctrl with the wheel turned forward zooms in; backward zooms out.
    void ctrlWheelForwardZoomsIn()
    {
        MainWindowFixture app;
        QVERIFY(app.start());
        QWidget *viewport = app.pageView()->viewport();
        const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
        const auto turn = [&](int angle) {
            QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
                              Qt::ControlModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &wheel);
            QCoreApplication::processEvents();
        };
        QCOMPARE(app.editor().scale(), 1.0);
        turn(120);
        QCOMPARE(app.editor().scale(), 1.5);
        turn(-120);
        QCOMPARE(app.editor().scale(), 1.0);
    }

    // Enter with a selection from one block into the next changes nothing.
    void enterWithSelectionAcrossBlocks()
    {
        MainWindowFixture app;
        QVERIFY(app.start());
        clearNote(app);
        const int first = caretBlock(app);
        app.type(QStringLiteral("abc"));
        app.keys(Qt::Key_Return);
        app.type(QStringLiteral("def"));
        app.keys(Qt::Key_Up, Qt::ShiftModifier);
        const std::optional<DocumentSelection> selection = app.editor().composer()->selection();
        QVERIFY(selection && selection->base.nodeId != selection->extent.nodeId);
        const QString before = app.markdown();
        app.keys(Qt::Key_Return);
        QCOMPARE(app.markdown(), before);
        QCOMPARE(blockText(app, first), QStringLiteral("abc"));
        QCOMPARE(blockText(app, first + 1), QStringLiteral("def"));
    }

    // A click elsewhere while an input method composes: no pre-edit letters stay in the text
    // (what the input method commits would land where they stood), and typing goes on at the
    // click.
    void clickDuringComposition()
    {
        MainWindowFixture app;
        QVERIFY(app.start());
        clearNote(app);
        const int first = caretBlock(app);
        app.type(QStringLiteral("abc"));
        app.keys(Qt::Key_Return);
        app.type(QStringLiteral("defg"));
        QVERIFY(clickEnd(app, first));
        QInputMethodEvent preedit(QStringLiteral("ni"), {});
        QApplication::sendEvent(app.pageView(), &preedit);
        QCOMPARE(blockText(app, first), QStringLiteral("abcni"));
        QVERIFY(clickEnd(app, first + 1));
        QCOMPARE(blockText(app, first), QStringLiteral("abc"));
        QTRY_COMPARE(caretBlock(app), first + 1);
        app.type(QStringLiteral("x"));
        QCOMPARE(blockText(app, first + 1), QStringLiteral("defgx"));
        QVERIFY2(!app.storedContent().contains(QStringLiteral("ni")), qPrintable(app.storedContent()));
    }

    // A held arrow key: the repeats the editor drops do not scroll the page.
    void heldArrowKeyDoesNotScroll()
    {
        MainWindowFixture app;
        QVERIFY(app.start());
        clearNote(app);
        for (int i = 0; i < 60; ++i) {
            app.type(QStringLiteral("line"));
            app.keys(Qt::Key_Return);
        }
        app.chord(QLatin1Char('a'), Qt::ControlModifier);
        app.keys(Qt::Key_Left); // the caret at the start
        QScrollBar *bar = app.pageView()->verticalScrollBar();
        QTest::qWait(300); // the page settles where the caret is
        const int top = bar->value();
        // The first repeat of a key is always dropped.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(app.keyTarget(), &repeat);
        QCoreApplication::processEvents();
        QCOMPARE(bar->value(), top);
    }

    // Switching to another window and back keeps the caret and the selection.
    void windowSwitchKeepsSelection()
    {
        MainWindowFixture app;
        QVERIFY(app.start());
        clearNote(app);
        const int first = caretBlock(app);
        app.type(QStringLiteral("abcdef"));
        app.keys(Qt::Key_Left, Qt::ShiftModifier, 2);
        const std::optional<DocumentSelection> before = app.editor().composer()->selection();
        QVERIFY(before && !before->isCollapsed());
        QWidget other;
        other.resize(200, 100);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QCOMPARE(app.editor().composer()->selection(), before);
        app.window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&app.window()));
        QCOMPARE(app.editor().composer()->selection(), before);
        QTRY_VERIFY2(app.textLayer()->hasFocus(), qPrintable(QStringLiteral("focus: %1").arg(
            QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none")));
        app.type(QStringLiteral("X"));
        QCOMPARE(blockText(app, first), QStringLiteral("abcdX"));
    }

    // Copy keeps "[digits|digits]" the user typed.
    void copyKeepsTypedBrackets()
    {
        MainWindowFixture app;
        QVERIFY(app.start());
        clearNote(app);
        app.type(QStringLiteral("see [4|5] here"));
        app.chord(QLatin1Char('c'), Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("see [4|5] here"));
    }

    // A click into other text before the paste follow-up runs: only the pasted text becomes
    // structure; the clicked block keeps its literal asterisks.
    void pasteThenClickElsewhere()
    {
        MainWindowFixture app;
        QVERIFY(app.start());
        clearNote(app);
        const int first = caretBlock(app);
        app.type(QStringLiteral("x"));
        app.keys(Qt::Key_Return);
        app.type(QStringLiteral("a**b**"));
        QVERIFY(clickEnd(app, first));
        QGuiApplication::clipboard()->setText(QStringLiteral("**bold**"));
        app.chord(QLatin1Char('v'), Qt::ControlModifier);
        QVERIFY(clickEnd(app, first + 1));
        QTRY_COMPARE_WITH_TIMEOUT(blockText(app, first), QStringLiteral("xbold"), 5000);
        QCOMPARE(blockText(app, first + 1), QStringLiteral("a**b**"));
        QTRY_VERIFY2(app.storedContent().contains(QStringLiteral("a\\*\\*b\\*\\*")), qPrintable(app.storedContent()));
    }

    // A warning from the note page shows as a warning toast.
    void warningToastHasWarningColour()
    {
        MainWindowFixture app;
        QVERIFY(app.start());
        app.editor().composer()->clearSelection();
        app.editor().removeLastSelection();
        app.screen().state().handleTool(QStringLiteral("bold")); // "please select a position"
        QList<Toast *> toasts;
        QTRY_VERIFY(!(toasts = app.window().findChildren<Toast *>()).isEmpty());
        QCOMPARE(toasts.last()->kind(), ToastKind::Warning);
    }

    // The recorder (and Qt Multimedia with it) is loaded when a recording is asked for, not at the
    // start; without a sound input the page says so instead of adding a block.
    void recordingLoadsTheRecorderWhenAsked()
    {
        MainWindowFixture app;
        QVERIFY(app.start());
        QVERIFY(!AudioRecorderModule::isLoaded());
        app.keys(Qt::Key_End, Qt::ControlModifier);
        app.chord(QLatin1Char('a'), Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(AudioRecorderModule::isLoaded());
        if (AudioRecorderModule::inputAvailable())
            return; // a machine with a microphone records; the block is tested elsewhere
        const auto saysNoDevice = [&app] {
            const QList<Toast *> toasts = app.window().findChildren<Toast *>();
            return std::any_of(toasts.cbegin(), toasts.cend(), [](const Toast *toast) {
                return toast->text() == S::current().noRecordingDevice() && toast->kind() == ToastKind::Error;
            });
        };
        QTRY_VERIFY(saysNoDevice());
    }

    // Files dropped while the title has the keyboard, over the text or over the title itself (a
    // file manager offers the paths as text too): each becomes a block at the end of the note,
    // stored in the data folder; the title stays as it was.
    void droppedFilesWhileTheTitleHasFocus_data()
    {
        QTest::addColumn<bool>("overTitle");
        QTest::newRow("over the text") << false;
        QTest::newRow("over the title") << true;
    }
    void droppedFilesWhileTheTitleHasFocus()
    {
        QFETCH(bool, overTitle);
        MainWindowFixture app;
        QVERIFY(app.start());
        QLineEdit *title = app.screen().board()->titleField();
        QVERIFY(title);
        app.screen().state().titleFocusNode().requestFocus();
        QTRY_VERIFY(title->hasFocus());
        const QString titleBefore = title->text();
        const int blocksBefore = app.document().nodeCount();

        QTemporaryDir dir;
        const QString picture = dir.filePath(QStringLiteral("shot.png"));
        QImage pixels(8, 8, QImage::Format_RGB32);
        pixels.fill(Qt::red);
        QVERIFY(pixels.save(picture));
        const QString text = dir.filePath(QStringLiteral("plan.txt"));
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("hello");
        file.close();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(picture), QUrl::fromLocalFile(text)});
        data.setText(QUrl::fromLocalFile(picture).toString() + QLatin1Char('\n') + QUrl::fromLocalFile(text).toString());

        // The drag goes to the widget under the pointer, as the window system's drop does.
        QWidget *viewport = app.pageView()->viewport();
        QPoint at;
        if (overTitle) {
            QGraphicsProxyWidget *proxy = title->window()->graphicsProxyWidget();
            QVERIFY(proxy);
            at = app.viewPoint(proxy->mapToScene(QPointF(title->mapTo(title->window(), title->rect().center()))));
        } else {
            const std::optional<QRectF> end = app.blockEnd(1);
            QVERIFY(end);
            at = app.viewPoint(end->center());
        }
        QVERIFY(viewport->rect().contains(at));
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &move);
        // While files are over the page it says where they go.
        auto *overlay = app.window().findChild<QLabel *>(QStringLiteral("fileDropOverlay"));
        QVERIFY(overlay && overlay->isVisible());
        QCOMPARE(overlay->text(), S::current().insertFileAtEnd());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &drop);
        QVERIFY(drop.isAccepted());
        QVERIFY(!overlay->isVisible());

        QTRY_COMPARE(app.document().nodeCount(), blocksBefore + 2);
        // After the last block with content (the blank lines that end every note stay last).
        int imageAt = -1;
        for (int i = 0; i < app.document().nodeCount() && imageAt < 0; ++i) {
            if (nodeAs<ImageNode>(app.document().nodeAt(i)))
                imageAt = i;
        }
        QVERIFY(imageAt > 0);
        const auto image = nodeAs<ImageNode>(app.document().nodeAt(imageAt));
        QVERIFY2(image->imageUrl().startsWith(QStringLiteral("{FILE}/")), qPrintable(image->imageUrl()));
        QVERIFY(QFileInfo::exists(app.dataFolder() + QStringLiteral("/file/") + image->imageUrl().mid(7).section(QStringLiteral("||"), 0, 0)));
        QVERIFY(nodeAs<FileNode>(app.document().nodeAt(imageAt + 1)));
        for (int i = imageAt + 2; i < app.document().nodeCount(); ++i)
            QVERIFY(blockText(app, i).trimmed().isEmpty());
        QCOMPARE(title->text(), titleBefore);
        QTRY_VERIFY2(app.storedContent().contains(image->imageUrl()), qPrintable(app.storedContent()));
    }

    // Typing at a fast typist's pace (10 ms a key): every space arrives, and the Space
    // shortcuts work.
    void fastTypingKeepsEverySpace()
    {
        MainWindowFixture app;
        QVERIFY(app.start());
        clearNote(app);
        const QString sentence =
            QStringLiteral("kvbar typed words and then some more words to see that every space arrives in the note");
        const int first = caretBlock(app);
        QTest::keyClicks(app.keyTarget(), sentence, Qt::NoModifier, 10);
        QTRY_COMPARE(blockText(app, first), sentence);
        QVERIFY2(app.storedContent().contains(sentence), qPrintable(app.storedContent()));
        app.keys(Qt::Key_Return);
        QTest::keyClicks(app.keyTarget(), QStringLiteral("**txt** "), Qt::NoModifier, 10);
        QTRY_VERIFY2(app.storedContent().contains(QStringLiteral("\n\n**txt**")), qPrintable(app.storedContent()));
    }
};

QTEST_MAIN(TestMainWindowEditing)
#include "tst_main_window_editing.moc"
