// Damaged note files opened from the note list of the real main window: the pane says the note
// cannot be read and offers its raw text, the editor never waits for it, and the file stays as it
// was on disk.

#include "main_window_fixture.h"

#include "drawing_board/drawing_board_layer.h"
#include "store/json_util.h"
#include "workspace/fold_list.h"
#include "workspace/fold_tree_model.h"
#include "workspace/right_side.h"

#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

// Drives the real main window with real clicks and damaged files, and checks what the user sees
// against what is on disk. The first two tests start the window, pick a note that is not open,
// overwrite its JSON file behind the program's back and then click its row. The third puts the
// files in place before the start, so the damage is met while the window comes up. Text that
// cannot be read keeps the whole note out of the editor, while a drawing that cannot be read costs
// only the drawing. Each test builds its own fixture, so nothing carries over between tests.
class TestMainWindowDamagedNotes : public QObject
{
    Q_OBJECT

private slots:
    // Each row is a whole file. ID is written in capitals where the test puts the real note id.
    // The torn rows end inside the content string, with neither its closing quote nor the closing
    // brace.
    void damagedNoteIsNamedAndKept_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("torn") << QByteArray("{\"id\":\"ID\",\"status\":0,\"title\":\"Torn\",\"content\":\"half");
        // The length is given because a QByteArray built from a plain literal would end at the
        // NUL. The 38 bytes run from the opening to the closing brace, with the NUL as the 35th.
        QTest::newRow("NUL byte") << QByteArray("{\"id\":\"ID\",\"status\":0,\"content\":\"a\0b\"}", 38);
        // The doubled backslash leaves a JSON escape in the file: the first half of a surrogate
        // pair, followed by y instead of a second half. The JSON is complete, but the string it
        // describes is not valid Unicode.
        QTest::newRow("lone surrogate") << QByteArray("{\"id\":\"ID\",\"status\":0,\"content\":\"x\\ud800y\"}");
        // Big enough to be read on a worker, its first blocks first: torn after them.
        QTest::newRow("big, torn") << QByteArray("{\"id\":\"ID\",\"status\":0,\"title\":\"Torn\",\"content\":\"")
                + QByteArray("Block of a big note, torn after many blocks.\\n\\n").repeated(30000);
    }
    void damagedNoteIsNamedAndKept()
    {
        QFETCH(QByteArray, bytes);
        MainWindowFixture app;
        QVERIFY(app.start());
        NoteMachine &notes = app.notes();
        // Kept from before the click, to return to this note at the end.
        const QString current = notes.curEntityId;
        auto *list = app.window().findChild<FoldList *>();
        QVERIFY(list);
        // Another note whose row is on screen.
        QString damaged;
        for (const QString &id : notes.allNoteList) {
            // A row that is not laid out on screen has an empty visualRect, and a click needs a
            // real place to land.
            if (id != current && !list->visualRect(list->treeModel()->findNote(id)).isEmpty()) {
                damaged = id;
                break;
            }
        }
        QVERIFY(!damaged.isEmpty());
        app.flush();
        // Only the file is damaged; the note is not held in memory.
        if (const std::shared_ptr<Entity> note = notes.getEntityById(damaged))
            note->clearContent();
        const QString path = app.dataFolder() + QStringLiteral("/entity/") + damaged + QStringLiteral(".json");
        // The replacement is case-sensitive, so the lower-case "id" key stays. The changed bytes
        // are also what the file is compared with at the end.
        bytes.replace("ID", damaged.toUtf8());
        {
            // The block ends the life of the QFile, which closes it and puts buffered bytes on
            // disk before the click makes the program read them.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(file.write(bytes), bytes.size());
        }

        // A click on its row in the note list.
        const QModelIndex row = list->treeModel()->findNote(damaged);
        QVERIFY(row.isValid());
        list->scrollTo(row);
        // visualRect is in viewport coordinates, so the click goes to the viewport and not to the
        // list itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());

        auto *pane = app.window().findChild<RightSide *>();
        QVERIFY(pane);
        // Polled, because the big row is read on a worker and the answer comes some time after the
        // click.
        QTRY_COMPARE(pane->bodyState(), QStringLiteral("unreadableNote"));
        QVERIFY(!app.editor().isInit());
        auto *message = app.window().findChild<QLabel *>(QStringLiteral("unreadableNoteMessage"));
        QVERIFY(message && message->isVisible());
        QVERIFY2(message->text().contains(QStringLiteral("cannot be read")), qPrintable(message->text()));

        auto *show = app.window().findChild<QPushButton *>(QStringLiteral("showRawTextButton"));
        QVERIFY(show && show->isVisible());
        QTest::mouseClick(show, Qt::LeftButton);
        QPlainTextEdit *raw = nullptr;
        // The assignment sits inside the polled expression, so the lookup runs again on each try
        // until the text view exists.
        QTRY_VERIFY((raw = app.window().findChild<QPlainTextEdit *>(QStringLiteral("rawNoteText"))));
        QVERIFY(raw->isReadOnly());
        // Only the start is compared, which holds for each row however its damage goes on.
        QVERIFY2(raw->toPlainText().startsWith(QStringLiteral("{\"id\":\"") + damaged), qPrintable(raw->toPlainText()));
        raw->window()->close();

        // Back to a readable note: it opens as before, and the damaged file was never written.
        const QModelIndex back = list->treeModel()->findNote(current);
        QVERIFY(back.isValid());
        list->scrollTo(back);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(back).center());
        QTRY_COMPARE(pane->bodyState(), QStringLiteral("editor"));
        // The host is tested first because it may still be null while polling.
        QTRY_VERIFY(app.host() && !app.host()->isShowingSpinner());
        app.flush();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Compares the whole file, so even a rewrite with equal meaning but other bytes would
        // fail.
        QCOMPARE(file.readAll(), bytes);
    }

    // A note whose stored drawing cannot be read opens with its text: the board shows the strokes
    // that could be read, a notice says the drawing could not be read, and the stored drawing is
    // written back byte for byte while the text changes (the board takes no stroke).
    void damagedDrawingKeepsTheNote_data()
    {
        // The raw JSON value put after the "paint" key, quotes included where it is a string.
        QTest::addColumn<QByteArray>("paint");
        // How many strokes the board is expected to hold after loading the damaged value.
        QTest::addColumn<int>("readable");
        const std::string line = "{\"paintType\":\"straightLine\",\"startPoint\":{\"x\":100.0,\"y\":100.0},"
                                 "\"endPoint\":{\"x\":300.0,\"y\":200.0},\"path\":\"[]\",\"color\":\"4278190080\","
                                 "\"thickness\":4.0,\"xLeft\":100.0,\"xRight\":300.0,\"yTop\":100.0,"
                                 "\"yBottom\":200.0,\"widthType\":0}";
        const OrderedJson texts = OrderedJson::array({line, line});
        const QByteArray asList = QByteArray::fromStdString(compactBytes(texts));
        // Encoded twice: the list of stroke texts is itself written as one JSON string, so a quote
        // inside a stroke carries three backslashes here.
        const QByteArray asText = QByteArray::fromStdString(compactBytes(OrderedJson(compactBytes(texts))));
        QTest::newRow("a number") << QByteArray("5") << 0;
        // The last 40 bytes reach back into the second stroke, to just after "yB" of its yBottom
        // key. The added quote closes the outer string, so the note's own JSON stays valid and
        // only the drawing is torn. The first stroke is whole, hence 1.
        QTest::newRow("torn list") << asText.left(asText.size() - 40) + "\"" << 1;
        // Both strokes are intact and count, yet the value has the wrong JSON type, so the notice
        // is still expected.
        QTest::newRow("a list instead of a text") << asList << 2;
    }
    // Edits the note's existing file instead of writing a new one, so that everything but the text
    // and the drawing stays as the program stored it.
    void damagedDrawingKeepsTheNote()
    {
        QFETCH(QByteArray, paint);
        QFETCH(int, readable);
        MainWindowFixture app;
        QVERIFY(app.start());
        NoteMachine &notes = app.notes();
        const QString current = notes.curEntityId;
        auto *list = app.window().findChild<FoldList *>();
        QVERIFY(list);
        QString damaged;
        for (const QString &id : notes.allNoteList) {
            if (id != current && !list->visualRect(list->treeModel()->findNote(id)).isEmpty()) {
                damaged = id;
                break;
            }
        }
        QVERIFY(!damaged.isEmpty());
        app.flush();
        if (const std::shared_ptr<Entity> note = notes.getEntityById(damaged))
            note->clearContent();
        const QString path = app.dataFolder() + QStringLiteral("/entity/") + damaged + QStringLiteral(".json");
        QByteArray bytes;
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            bytes = file.readAll();
        }
        // The chosen note must have an empty drawing; otherwise the replacement below would find
        // nothing and the file would stay undamaged.
        QVERIFY(bytes.contains("\"paint\":\"[]\""));
        bytes.replace("\"paint\":\"[]\"", "\"paint\":" + paint);
        // 11 is the length of the searched key with its colon and opening quote, so the index
        // points at the first character of the text.
        const qsizetype content = bytes.indexOf("\"content\":\"") + 11;
        // Relies on "paint" directly following "content" in the stored file. The match begins at
        // the quote that closes the text, so that quote is kept.
        bytes.replace(content, bytes.indexOf("\",\"paint\":") - content, "Words beside the drawing");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(file.write(bytes), bytes.size());
        }
        // Cuts the raw value out by text search instead of parsing, since a parser would hide
        // changes in the bytes. It needs "height" to follow "paint". A file that cannot be opened
        // gives an empty result, which equals no row's value.
        const auto storedPaint = [&path] {
            QFile file(path);
            const QByteArray stored = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            const qsizetype begin = stored.indexOf("\"paint\":") + 8;
            return stored.mid(begin, stored.indexOf(",\"height\":", begin) - begin);
        };

        const QModelIndex row = list->treeModel()->findNote(damaged);
        list->scrollTo(row);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
        auto *pane = app.window().findChild<RightSide *>();
        // The entity is checked for null first, then for being the clicked note, so the previously
        // open note cannot satisfy the wait.
        QTRY_VERIFY(app.editor().entity() && app.editor().entity()->id == damaged && !app.editor().isInit());
        QCOMPARE(pane->bodyState(), QStringLiteral("editor"));
        QTRY_VERIFY(app.textLayer());
        QVERIFY2(app.markdown().contains(QStringLiteral("Words beside the drawing")), qPrintable(app.markdown()));
        auto *notice = app.window().findChild<QLabel *>(QStringLiteral("drawingUnreadableNotice"));
        QVERIFY(notice);
        QTRY_VERIFY(notice->isVisible());
        QVERIFY2(notice->text().contains(QStringLiteral("cannot be read")), qPrintable(notice->text()));
        DrawingBoardLayer *board = drawingBoardOf(app.editor());
        QVERIFY(board);
        QCOMPARE(int(board->controller().historyRecords().size()), readable);

        // The text changes and is saved; the drawing stays as stored.
        QVERIFY(app.focusText());
        app.type(QStringLiteral("more"));
        // Waiting for the new word in the stored text shows that the note was saved after the
        // damage; without it the next check could pass on a file nobody had rewritten.
        QTRY_VERIFY2(app.storedContent().contains(QStringLiteral("more")), qPrintable(app.storedContent()));
        QCOMPARE(storedPaint(), paint);

        // The board takes no stroke.
        auto *tab = app.window().findChild<QToolButton *>(QStringLiteral("modeTabPAINT"));
        QVERIFY(tab);
        QTest::mouseClick(tab, Qt::LeftButton);
        // The drag must not begin before the mode has changed, or an unchanged stroke count would
        // prove nothing about the board.
        QTRY_COMPARE(app.scene()->mode(), QStringLiteral("PAINT"));
        QGraphicsView *view = app.pageView();
        // The visible part of the page in scene coordinates; the drag runs across its centre, 200
        // wide and 60 high.
        const QRectF page = view->mapToScene(view->viewport()->rect()).boundingRect();
        app.dragOnPage(page.center() - QPointF(100, 30), page.center() + QPointF(100, 30), 12);
        QCOMPARE(int(board->controller().historyRecords().size()), readable);
        app.flush();
        QCOMPARE(storedPaint(), paint);
        QVERIFY(notice->isVisible());
    }

    // The same when that note is the one open at start: the notice is shown with the page.
    void damagedDrawingOfTheNoteOpenAtStart()
    {
        MainWindowFixture app;
        const QString id = QStringLiteral("6b0c3f5e-8d2a-4c1e-9f47-0a1b2c3d4e5f");
        // QFile creates files but no folders, and the program has not started yet.
        QVERIFY(QDir().mkpath(app.dataFolder() + QStringLiteral("/entity")));
        // The index names the note as curEntity, which makes it the one open at start.
        const QByteArray index = "{\"entityVos\":{\"ID\":{\"id\":\"ID\",\"version\":\"3.5.6\",\"status\":0,\"title\":\"Torn board\","
                                 "\"summary\":\"\",\"isSecret\":false,\"isShowBg\":false,\"tags\":[],\"parent\":\"\",\"askParentId\":\"0\","
                                 "\"children\":[],\"createTime\":\"1765700000000\",\"updateTime\":\"1765700000000\"}},"
                                 "\"allNoteList\":[\"ID\"],\"foldList\":[\"ID\"],\"curEntity\":\"ID\",\"isFirstLaunch\":false}";
        // The drawing is the number 5, as in the "a number" row above; the rest of the note is
        // well formed.
        const QByteArray note = "{\"id\":\"ID\",\"version\":\"3.5.6\",\"status\":0,\"title\":\"Torn board\",\"mode\":\"TEXT\","
                                "\"position\":\"0-0\",\"summary\":\"\",\"content\":\"Words beside the drawing\",\"paint\":5,"
                                "\"height\":1200,\"isSecret\":false,\"isShowBg\":false,\"width\":880,\"createTime\":\"1765700000000\","
                                "\"updateTime\":\"1765700000000\",\"tags\":[],\"messages\":\"[]\",\"children\":[],\"parent\":\"\","
                                "\"askParentId\":\"0\",\"bgFilePath\":\"\",\"mindMapContent\":\"\",\"flowChartContent\":\"\"}";
        const auto put = [](const QString &path, QByteArray bytes, const QString &id) {
            QFile file(path);
            return file.open(QIODevice::WriteOnly) && file.write(bytes.replace("ID", id.toUtf8())) == bytes.size();
        };
        QVERIFY(put(app.dataFolder() + QStringLiteral("/db.json"), index, id));
        QVERIFY(put(app.dataFolder() + QStringLiteral("/entity/") + id + QStringLiteral(".json"), note, id));

        // Must come after both files are written, since the damage has to be there when the
        // program first loads its data.
        QVERIFY(app.start());
        QCOMPARE(app.editor().entity()->id, id);
        QVERIFY2(app.markdown().contains(QStringLiteral("Words beside the drawing")), qPrintable(app.markdown()));
        auto *notice = app.window().findChild<QLabel *>(QStringLiteral("drawingUnreadableNotice"));
        QVERIFY(notice);
        QTRY_VERIFY(notice->isVisible());
        // isVisible also holds for a widget laid out beyond its parent's edge, so the lower edge
        // is checked to lie inside the parent.
        QVERIFY(notice->geometry().bottom() < notice->parentWidget()->height());
    }
};

// Supplies main with a QApplication, which widgets need. The moc include after it is required
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestMainWindowDamagedNotes)
#include "tst_main_window_damaged_notes.moc"
