// The whiteboard as its note holds, reads and writes it: a big note file read straight into the
// board's strokes gives the texts back byte for byte, the board hands its strokes to the note
// without copying them, and a later change of the board never reaches a list handed over before.
#include "drawing_board/draw_config.h"
#include "drawing_board/drawing_controller.h"
#include "drawing_board/stroke_history.h"
#include "drawing_board/stroke_numbers.h"
#include "store/data_folder.h"
#include "store/entity.h"
#include "store/note_file_writer.h"
#include "store/note_machine.h"
#include "store/preference_store.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <random>

namespace {

const QString kBoardNoteId = QStringLiteral("3f2504e0-4f89-41d3-9a0c-0305e82c3301");

// `count` pen strokes as the board writes them, of 100 to 500 items each.
std::vector<std::string> boardPenStrokes(int count, unsigned seed = 5)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> start(50, 4000);
    std::uniform_int_distribution<int> length(100, 500);
    std::uniform_real_distribution<double> step(-4, 4);
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i) {
        StrokeRecord record;
        record.paintType = QStringLiteral("smoothLine");
        record.thickness = 2.0;
        record.widthType = 1;
        double x = start(random);
        double y = start(random);
        RangeBox range;
        const int points = length(random);
        for (int k = 0; k < points; ++k) {
            x = roundTo2(std::max(0.0, x + step(random) + 1.5));
            y = roundTo2(std::max(0.0, y + step(random)));
            record.path.push_back(PathItem{x, y, roundTo2(1.6 + (k % 7) * 0.3),
                                           std::uint8_t(PathItem::Readable | PathItem::HasWidth)});
            range.grow(x, y);
        }
        record.startPoint = record.path.front().point();
        record.endPoint = record.path.back().point();
        record.bounds = range.box();
        texts.push_back(writeStrokeRecord(record));
    }
    return texts;
}

QByteArray boardFileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestBoardNoteFile : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_tmp = std::make_unique<QTemporaryDir>();
        setDocumentsFolder(m_tmp->path());
        QVERIFY(QDir().mkpath(getLocalPath() + QStringLiteral("/entity")));
    }
    void cleanup()
    {
        setStrokeListBuilder({});
        setDocumentsFolder({});
        m_tmp.reset();
    }

    void bigNoteReadBack_data();
    void bigNoteReadBack();
    void blockEdgesAnywhere();
    void handedOverListStaysAsItWas();
    void currentBoardReadBeforeTheStore();

private:
    QString noteFile() const { return getLocalPath() + QStringLiteral("/entity/") + kBoardNoteId + QStringLiteral(".json"); }
    std::unique_ptr<QTemporaryDir> m_tmp;
};

void TestBoardNoteFile::bigNoteReadBack_data()
{
    QTest::addColumn<bool>("boardBuilder");
    QTest::addColumn<int>("strokes");
    // A few hundred strokes make a file of several read blocks, with strokes across their edges.
    QTest::newRow("board's builder") << true << 600;
    QTest::newRow("store's builder") << false << 600;
    QTest::newRow("board's builder, one stroke") << true << 1;
}

void TestBoardNoteFile::bigNoteReadBack()
{
    QFETCH(bool, boardBuilder);
    QFETCH(int, strokes);
    if (boardBuilder)
        installStrokeListBuilder();
    const std::vector<std::string> texts = boardPenStrokes(strokes);
    Entity note(QStringLiteral("3.5.6"), Entity::NewOptions{.id = kBoardNoteId});
    Entity::Update update;
    update.content = QString(100000, QLatin1Char('x')); // big enough to be read in parts
    update.paint = StrokeList(texts);
    note.update(update);
    QVERIFY(note.save());
    NoteFileWriter::shared().waitForWrites(); // a big whiteboard is written on the writer's thread
    const QByteArray written = boardFileBytes(noteFile());

    std::optional<Entity> read = NoteMachine::readNoteForOpening(kBoardNoteId);
    QVERIFY(read);
    QVERIFY(!read->paint.isDamaged());
    QCOMPARE(read->paint.texts(), texts);

    // Shown on a board and written again: the same file, byte for byte.
    DrawConfig config;
    DrawingController controller(config);
    controller.setRenderHistory({}, 4400, 6290, read->paint);
    QCOMPARE(int(controller.historyRecords().size()), strokes);
    Entity::Update again;
    again.paint = controller.strokeList();
    again.updateTime = note.updateTime;
    read->update(again);
    QVERIFY(read->save());
    NoteFileWriter::shared().waitForWrites();
    QCOMPARE(boardFileBytes(noteFile()), written);
}

void TestBoardNoteFile::blockEdgesAnywhere()
{
    // The file is read in blocks of 256 KiB: with the text a byte longer each time, an edge falls on
    // every byte of a stroke (a quote inside it, a quote around it, a separator) in turn.
    installStrokeListBuilder();
    const std::vector<std::string> texts = boardPenStrokes(110, 9);
    for (int extra = 0; extra < 40; ++extra) {
        Entity note(QStringLiteral("3.5.6"), Entity::NewOptions{.id = kBoardNoteId});
        Entity::Update update;
        update.content = QString(1000 + extra, QLatin1Char('x'));
        update.paint = StrokeList(texts);
        note.update(update);
        QVERIFY(note.save());
        NoteFileWriter::shared().waitForWrites();
        QVERIFY(QFileInfo(noteFile()).size() > 1024 * 1024);
        std::optional<Entity> read = NoteMachine::readNoteForOpening(kBoardNoteId);
        QVERIFY(read);
        QVERIFY2(read->paint.texts() == texts, qPrintable(QStringLiteral("text longer by %1").arg(extra)));
    }
}

void TestBoardNoteFile::handedOverListStaysAsItWas()
{
    DrawConfig config;
    DrawingController controller(config);
    const std::vector<std::string> texts = boardPenStrokes(600);
    controller.setRenderHistory({}, 4400, 6290, StrokeList(texts));
    const StrokeList before = controller.strokeList();
    QVERIFY(before.sharesStrokesWith(controller.strokeList()));

    // Undo, a new stroke in its place, and a move of the first strokes.
    controller.undo();
    controller.startDraw({10, 10}, 0);
    controller.drawing({40, 30}, 0);
    controller.endDraw({80, 12});
    QVERIFY(!before.sharesStrokesWith(controller.strokeList()));
    QCOMPARE(before.texts(), texts);
    const std::vector<std::string> after = controller.strokeList().texts();
    QCOMPARE(after.size(), texts.size());
    QVERIFY(std::equal(texts.begin(), texts.end() - 1, after.begin()));
    QVERIFY(after.back() != texts.back());
}

void TestBoardNoteFile::currentBoardReadBeforeTheStore()
{
    // As the program starts: the current note is read before the store is made, its whiteboard
    // straight into the board's strokes. The store opens it with the strokes as written, and the
    // board takes them as they are.
    installStrokeListBuilder();
    const std::vector<std::string> texts = boardPenStrokes(300, 11);
    Entity note(QStringLiteral("3.5.6"), Entity::NewOptions{.id = kBoardNoteId});
    Entity::Update update;
    update.content = QString(1000, QLatin1Char('x'));
    update.paint = StrokeList(texts);
    note.update(update);
    QVERIFY(note.save());
    NoteFileWriter::shared().waitForWrites();
    OrderedJson index;
    index["entityVos"][kBoardNoteId.toStdString()] = note.toSubJson();
    index["allNoteList"] = OrderedJson::array({kBoardNoteId.toStdString()});
    index["foldList"] = OrderedJson::array({kBoardNoteId.toStdString()});
    index["curEntity"] = kBoardNoteId.toStdString();
    QFile indexFile(getLocalPath() + QStringLiteral("/db.json"));
    QVERIFY(indexFile.open(QIODevice::WriteOnly));
    QVERIFY(indexFile.write(QByteArray::fromStdString(index.dump())) > 0);
    indexFile.close();
    // Written a while ago, as the files are at start-up.
    for (const QString &path : {indexFile.fileName(), noteFile()}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    }

    NoteMachine::Services services;
    services.preferences = std::make_shared<PreferenceStore>(m_tmp->filePath(QStringLiteral("prefs.ini")));
    services.analysisDelayMs = 1 << 30;
    NoteMachine::startReadingAhead(*services.preferences);
    NoteMachine store(services);
    QSignalSpy loaded(&store, &NoteMachine::loaded);
    QTRY_COMPARE(loaded.count(), 1);
    QVERIFY(store.curEntity);
    QCOMPARE(store.curEntity->id, kBoardNoteId);
    QVERIFY(!store.curEntity->paint.isDamaged());
    QCOMPARE(store.curEntity->paint.texts(), texts);
    DrawConfig config;
    DrawingController controller(config);
    controller.setRenderHistory({}, 4400, 6290, store.curEntity->paint);
    QVERIFY(controller.strokeList().sharesStrokesWith(store.curEntity->paint));
}

QTEST_GUILESS_MAIN(TestBoardNoteFile)
#include "tst_board_note_file.moc"
