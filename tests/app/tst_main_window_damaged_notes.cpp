// Damaged note files opened from the note list of the real main window: the pane says the note
// cannot be read and offers its raw text, the editor never waits for it, and the file stays as it
// was on disk.

#include "main_window_fixture.h"

#include "workspace/fold_list.h"
#include "workspace/fold_tree_model.h"
#include "workspace/right_side.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

class TestMainWindowDamagedNotes : public QObject
{
    Q_OBJECT

private slots:
    void damagedNoteIsNamedAndKept_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("torn") << QByteArray("{\"id\":\"ID\",\"status\":0,\"title\":\"Torn\",\"content\":\"half");
        QTest::newRow("NUL byte") << QByteArray("{\"id\":\"ID\",\"status\":0,\"content\":\"a\0b\"}", 38);
        QTest::newRow("lone surrogate") << QByteArray("{\"id\":\"ID\",\"status\":0,\"content\":\"x\\ud800y\"}");
    }
    void damagedNoteIsNamedAndKept()
    {
        QFETCH(QByteArray, bytes);
        MainWindowFixture app;
        QVERIFY(app.start());
        NoteMachine &notes = app.notes();
        const QString current = notes.curEntityId;
        auto *list = app.window().findChild<FoldList *>();
        QVERIFY(list);
        // Another note whose row is on screen.
        QString damaged;
        for (const QString &id : notes.allNoteList) {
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
        bytes.replace("ID", damaged.toUtf8());
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(file.write(bytes), bytes.size());
        }

        // A click on its row in the note list.
        const QModelIndex row = list->treeModel()->findNote(damaged);
        QVERIFY(row.isValid());
        list->scrollTo(row);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());

        auto *pane = app.window().findChild<RightSide *>();
        QVERIFY(pane);
        QTRY_COMPARE(pane->bodyState(), QStringLiteral("unreadableNote"));
        QVERIFY(!app.editor().isInit());
        auto *message = app.window().findChild<QLabel *>(QStringLiteral("unreadableNoteMessage"));
        QVERIFY(message && message->isVisible());
        QVERIFY2(message->text().contains(QStringLiteral("cannot be read")), qPrintable(message->text()));

        auto *show = app.window().findChild<QPushButton *>(QStringLiteral("showRawTextButton"));
        QVERIFY(show && show->isVisible());
        QTest::mouseClick(show, Qt::LeftButton);
        QPlainTextEdit *raw = nullptr;
        QTRY_VERIFY((raw = app.window().findChild<QPlainTextEdit *>(QStringLiteral("rawNoteText"))));
        QVERIFY(raw->isReadOnly());
        QVERIFY2(raw->toPlainText().startsWith(QStringLiteral("{\"id\":\"") + damaged), qPrintable(raw->toPlainText()));
        raw->window()->close();

        // Back to a readable note: it opens as before, and the damaged file was never written.
        const QModelIndex back = list->treeModel()->findNote(current);
        QVERIFY(back.isValid());
        list->scrollTo(back);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(back).center());
        QTRY_COMPARE(pane->bodyState(), QStringLiteral("editor"));
        QTRY_VERIFY(app.host() && !app.host()->isShowingSpinner());
        app.flush();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
    }
};

QTEST_MAIN(TestMainWindowDamagedNotes)
#include "tst_main_window_damaged_notes.moc"
