// Note synchronisation against the test server: the full run and its batches, hostile replies,
// the open note, the change timer's block posts, and the note state calls.

#include "cloud_fixture.h"

#include "cloud/block_diff.h"
#include "cloud/change_timer.h"
#include "cloud/cloud_texts.h"
#include "cloud/encrypt_data.h"
#include "cloud/sync_crypto.h"
#include "editor/page/editor_machine.h"
#include "editor/page/stored_diagram_canvas.h"
#include "store/clock.h"
#include "store/entity.h"
#include "store/note_file_writer.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUuid>

using Fault = CloudTestServer::Fault;

namespace {

// Every fixture signs in with this account, and its address is also the key under which the test
// server keeps the account's notes and settings.
const QString kAccount = QStringLiteral("sync@example.com");

// Returns the 36-character form without braces, the form that attachmentReference() matches in a
// file name. Each call gives a new id, so seeded notes do not overwrite one another.
QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// A body that is not a JSON object comes back as an empty object, so a check on a field then fails
// on the missing value rather than on parsing.
QJsonObject syncBodyOf(const CloudTestServer::Request &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// Builds a top-level, live note (parentId "0", status 0) as the test server holds it. The default
// createTime equals the cut-off in versionCutOff_data(), so a seeded note counts as new enough for
// a version unless a test passes an earlier time.
QJsonObject serverRecord(const QString &id, const QString &title, const QString &text,
                         qint64 createTime = 1715779645586)
{
    QJsonArray contents;
    // Blocks are the pieces between blank lines and travel with their position: "text 7\n\nmore"
    // becomes index 0 "text 7" and index 1 "more".
    const QStringList blocks = splitBlocks(text);
    for (int i = 0; i < blocks.size(); ++i)
        contents.append(QJsonObject{{QStringLiteral("index"), i}, {QStringLiteral("content"), blocks.at(i)}});
    return QJsonObject{{QStringLiteral("docId"), id},
                       {QStringLiteral("status"), 0},
                       {QStringLiteral("parentId"), QStringLiteral("0")},
                       {QStringLiteral("isFav"), false},
                       {QStringLiteral("title"), title},
                       {QStringLiteral("isSecret"), false},
                       {QStringLiteral("askParentId"), QStringLiteral("0")},
                       {QStringLiteral("bgFilePath"), QString()},
                       {QStringLiteral("flowChartContent"), QString()},
                       {QStringLiteral("mindMapContent"), QString()},
                       {QStringLiteral("summary"), QString()},
                       {QStringLiteral("contents"), contents},
                       {QStringLiteral("paints"), QJsonArray()},
                       {QStringLiteral("height"), QStringLiteral("1258")},
                       {QStringLiteral("width"), QStringLiteral("880")},
                       {QStringLiteral("createTime"), createTime},
                       {QStringLiteral("tags"), QJsonArray()}};
}

// Every file below `root` with its size, to see what a run wrote.
QMap<QString, qint64> filesBelow(const QString &root)
{
    QMap<QString, qint64> files;
    // Hidden files and subfolders are included, so a file written under a dot name or deeper in
    // the tree shows up in the comparison too.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(path, QFileInfo(path).size());
    }
    return files;
}

// The signed-in setting most tests start from. start() has to succeed first; then seed() or
// serverNotes() arrange the service's side, sync() makes a full run, and toasts, listBatches() and
// the note machine show what it did. Each test builds its own, so no state passes between them.
struct SyncFixture : CloudFixture
{
    // Notices of all runs so far, in order, with toastSuccess holding the matching flag at the
    // same position. They pile up over several sync() calls, so a test that checks one later run
    // exactly clears them first.
    QStringList toasts;
    QList<bool> toastSuccess;

    // The steps build on each other: the server is set up, the account signs in, and its user
    // record is fetched with that session. The first one that fails ends the start with false,
    // which stops the test at its QVERIFY.
    bool start()
    {
        if (!setUp())
            return false;
        if (signInByCode(kAccount).value(QStringLiteral("status")) != QLatin1String("OK"))
            return false;
        if (wait([&](CloudApi::Done done) { cloud->getUserInfoApi(*m, done); }).value(QStringLiteral("status"))
            != QLatin1String("OK"))
            return false;
        // Only the notes each test makes.
        m->clearAll();
        // Tests wait for a note made by addEntity() to turn up on the server, so the upload delay
        // is set to zero before any of them makes one.
        m->treeDelays.upload = 0;
        // The user record must have cloud switched on; without it the sync tests would have
        // nothing to exercise, so the start counts as failed.
        return m->userInfo.value(QStringLiteral("cloud")).toBool();
    }

    // Gives the server's own table, not a copy. Indexing it with an unknown id adds an empty note,
    // so plain look-ups use value(). Editing a record in place leaves its syncTime as it was; a
    // test that wants the change noticed sets a new tick as well.
    QHash<QString, CloudTestServer::ServerNote> &serverNotes() { return server->notes[kAccount]; }

    // Files the record under its docId with a fresh server time, so the next exchange sees it as
    // changed. Seeding the same id again replaces the earlier note.
    void seed(const QJsonObject &record)
    {
        serverNotes()[record.value(QStringLiteral("docId")).toString()]
            = CloudTestServer::ServerNote{record, server->tick()};
    }

    // Starts a full run and turns the event loop until it reports its end, or until ms have
    // passed. True means the run ended, not that it went well: a run stopped by an error also
    // returns true, and toastSuccess tells the two apart.
    bool sync(int ms = 20000)
    {
        bool done = false;
        cloud->commonDataInit(
            *m,
            [this](const QString &text, bool success) {
                toasts << text;
                toastSuccess << success;
            },
            [&done] { done = true; });
        return QTest::qWaitFor([&] { return done; }, ms);
    }

    // One entry per exchange request since the server's request log was last cleared, each with
    // the records that request asked about. Its size is therefore the number of batches sent.
    QList<QJsonArray> listBatches() const
    {
        QList<QJsonArray> batches;
        for (const auto &r : server->requestsTo(QStringLiteral("/doc/list/v2")))
            batches << syncBodyOf(r).value(QStringLiteral("docs")).toArray();
        return batches;
    }
};

} // namespace

namespace {

// A diagram layer that counts how often it is written out.
class CountingCanvas : public StoredDiagramCanvas
{
public:
    // The counter belongs to the caller, because the editor owns the canvas and the test has no
    // direct hold on it.
    CountingCanvas(const DiagramCanvasSetup &setup, int *count)
        : StoredDiagramCanvas(setup)
        , m_count(count)
    {
    }
    // Counts before handing over to the base class, so a call that yields no text is counted as
    // well.
    std::optional<QString> serialize() override
    {
        ++*m_count;
        return StoredDiagramCanvas::serialize();
    }

private:
    // Borrowed from the test, which reads it between ticks; the canvas does not free it.
    int *m_count;
};

} // namespace

// Qt Test calls each private slot as a test and pairs a slot with the one of the same name plus
// "_data", which supplies its rows. The two names have to change together, and so do the column
// names and types between addColumn and QFETCH.
class TestCloudSync : public QObject
{
    Q_OBJECT
private slots:
    // Goes before all tests: test mode moves the standard folders away from the user's real ones,
    // and the US English texts are loaded because many checks compare notices with S::current().
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        S::load(LocaleId{QStringLiteral("en"), QStringLiteral("US")});
    }

    // Called after each test row, also after a failed one, so a clock changed by one row cannot
    // leak into the next.
    void cleanup() { Clock::reset(); }

    void blockDiff_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("posted"); // the "contents" of the post (keys sorted); empty: none
        // Only the block that differs is sent, with its position: blocks 0 and 1 are equal on both
        // sides, so just index 2 goes out.
        QTest::newRow("third paragraph edited") << "a\n\nb\n\nc" << "a\n\nb\n\nc2"
                                                << R"([{"content":"c2","index":2}])";
        // A block that no longer exists is posted as empty text at its old index: three blocks
        // became two, so index 2 is sent as "".
        QTest::newRow("last paragraph removed") << "a\n\nb\n\nc" << "a\n\nb" << R"([{"content":"","index":2}])";
        // Four newlines hold an empty block between "a" and "c". An emptied block that still
        // exists travels as {{SPACE}}, which keeps it apart from a removed one, sent as "". Index
        // 2 is new and goes with its text.
        QTest::newRow("block emptied, one added") << "a\n\nb" << "a\n\n\n\nc"
                                                  << R"([{"content":"{{SPACE}}","index":1},{"content":"c","index":2}])";
        // Empty text still counts as one empty block, so index 0 is emptied ({{SPACE}}) while
        // index 1 is removed ("").
        QTest::newRow("all emptied") << "a\n\nb" << "" << R"([{"content":"{{SPACE}}","index":0},{"content":"","index":1}])";
        QTest::newRow("unchanged") << "a\n\nb" << "a\n\nb" << QString();
    }

    // The change timer posts the changed blocks of the open note; the first tick only looks.
    void blockDiff()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, posted);
        SyncFixture f;
        QVERIFY(f.start());
        EditorMachine editor;
        ChangeTimer timer(*f.cloud);
        // An hour between automatic ticks means that none comes during the test; each tick is the
        // explicit tick() call. It is set before start().
        timer.intervalMs = 3600000;
        f.m->addEntity(-1);
        const std::shared_ptr<Entity> note = f.m->curEntity;
        QVERIFY(note);
        // The new note has to be on the server before its blocks are posted, and waiting here also
        // keeps its creation out of the later checks.
        QTRY_VERIFY(f.serverNotes().contains(note->id));
        Entity::Update u;
        u.content = before;
        // The title changes along with the text before the timer starts, so the first tick meets
        // both a block and a single-field difference. It must take them as its starting point and
        // post neither, which the two zero counts check.
        u.title = QStringLiteral("other title");
        note->update(u);
        timer.start(*f.m, editor);
        timer.tick();
        QCOMPARE(timer.watchedId(), note->id);
        QCOMPARE(f.server->requestsTo(QStringLiteral("/doc/line/save/v2")).size(), 0);
        QCOMPARE(f.server->requestsTo(QStringLiteral("/doc/extra-save/v2")).size(), 0);

        // The update is emptied so that the second change carries the content alone, without the
        // title set before.
        u = {};
        u.content = after;
        note->update(u);
        timer.tick();
        if (posted.isEmpty()) {
            // Nothing can be waited for when no post is expected, so the event loop gets 100 ms in
            // which a wrong post would arrive before the count is checked.
            QTest::qWait(100);
            QCOMPARE(f.server->requestsTo(QStringLiteral("/doc/line/save/v2")).size(), 0);
            return;
        }
        QTRY_COMPARE(f.server->requestsTo(QStringLiteral("/doc/line/save/v2")).size(), 1);
        const QJsonObject body = syncBodyOf(f.server->requestsTo(QStringLiteral("/doc/line/save/v2")).first());
        QCOMPARE(body.value(QStringLiteral("docId")).toString(), note->id);
        // QJsonObject keeps its keys sorted, so the compact text always has "content" before
        // "index" and can be compared with the row as a plain string.
        QCOMPARE(QString::fromUtf8(QJsonDocument(body.value(QStringLiteral("contents")).toArray()).toJson(QJsonDocument::Compact)),
                 posted);
        // Drawings did not change, so the post leaves the field out rather than sending an empty
        // list.
        QVERIFY(!body.contains(QStringLiteral("paints")));
        // The note took the service's time of the change.
        QTRY_VERIFY(note->updateTime == f.serverNotes().value(note->id).syncTime);
        // Nothing more on a quiet tick.
        timer.tick();
        QTest::qWait(100);
        QCOMPARE(f.server->requestsTo(QStringLiteral("/doc/line/save/v2")).size(), 1);
    }

    // In the flowchart layer the change timer keeps what the canvas shows: stored in the note file,
    // undoable, and posted as the note's flowchart field; a quiet tick does nothing more.
    void flowchartKeptByTheTimer()
    {
        SyncFixture f;
        QVERIFY(f.start());
        EditorMachine editor;
        ChangeTimer timer(*f.cloud);
        timer.intervalMs = 3600000;
        f.m->addEntity(-1);
        const std::shared_ptr<Entity> note = f.m->curEntity;
        QVERIFY(note);
        QTRY_VERIFY(f.serverNotes().contains(note->id));
        // With no merging time, two charts loaded in quick succession stay separate undo steps.
        // Otherwise the undo at the end could skip the first chart.
        editor.timings.historyMerge = 0;
        editor.reInit(note);
        editor.reInitDone();
        // The flow canvas is checked for after this switch, so the note is set into the editor
        // first and the mode changed next; the timer starts with the layer already open.
        editor.switchMode(QStringLiteral("FLOW"));
        QVERIFY(editor.flowCanvas());
        timer.start(*f.m, editor);
        timer.tick();
        // The same address takes other single fields too, such as the height in
        // changeDuringPostIsSent(), so only posts that carry the flowchart field are counted.
        const auto flowPosts = [&f] {
            int n = 0;
            for (const auto &r : f.server->requestsTo(QStringLiteral("/doc/extra-save/v2")))
                n += syncBodyOf(r).contains(QStringLiteral("flowChartContent")) ? 1 : 0;
            return n;
        };
        // Opening the layer and the first tick must not count as a change of the chart.
        QCOMPARE(flowPosts(), 0);

        // The chart is compared as exact text in the note, in the file and after undo, so the
        // canvas has to hand back what it loaded character for character.
        const QString chart = QStringLiteral(R"({"components":[{"id":"a","type":"rect"}],"links":[]})");
        editor.flowCanvas()->load(chart);
        timer.tick();
        QCOMPARE(note->flowChartContent, chart);
        NoteFileWriter::shared().waitForWrites(); // written on the note writer
        // The file is read directly rather than through the note machine, so the check covers what
        // reached the disk and not what is still in memory.
        QFile file(f.m->localPath + QStringLiteral("/entity/") + note->id + QStringLiteral(".json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("flowChartContent")).toString(), chart);
        QTRY_COMPARE(flowPosts(), 1);
        // The chart is now both stored and posted, so a further tick must find no difference and
        // the count stays at one.
        timer.tick();
        QTest::qWait(100);
        QCOMPARE(flowPosts(), 1);
        // Each kept chart is a step of the layer's undo history.
        const QString second = QStringLiteral(R"({"components":[{"id":"b","type":"oval"}],"links":[]})");
        editor.flowCanvas()->load(second);
        timer.tick();
        QCOMPARE(note->flowChartContent, second);
        // The history holds the first chart and then the second, both put there by ticks. One step
        // back therefore shows the first chart on the canvas again.
        editor.flowHistoryUndo();
        QCOMPARE(editor.flowCanvas()->serialize(), std::optional<QString>(chart));
    }

    // A tick writes a diagram out only when its canvas changed since the tick before: a big map
    // left alone costs nothing, and one change is written out once.
    void quietDiagramTicksWriteNothingOut()
    {
        SyncFixture f;
        QVERIFY(f.start());
        EditorMachine editor;
        int written = 0;
        // The factory has to be in place before the editor opens a diagram layer, or the layer
        // would get an ordinary canvas and the counter would stay at zero.
        editor.setDiagramCanvasFactory([&written](const DiagramCanvasSetup &setup) {
            return std::make_unique<CountingCanvas>(setup, &written);
        });
        ChangeTimer timer(*f.cloud);
        timer.intervalMs = 3600000;
        f.m->addEntity(-1);
        const std::shared_ptr<Entity> note = f.m->curEntity;
        QVERIFY(note);
        editor.reInit(note);
        editor.reInitDone();
        editor.switchMode(QStringLiteral("MIND"));
        timer.start(*f.m, editor);
        timer.tick(); // takes the note's values
        timer.tick(); // a first look
        // The first two ticks may write the map out to learn its state. How often is left open;
        // the count so far is the base for the checks that follow.
        const int looked = written;
        // Five ticks on an untouched map must add nothing, so the timer has to learn from the
        // canvas that it is unchanged without writing it out for a comparison.
        for (int i = 0; i < 5; ++i)
            timer.tick();
        QCOMPARE(written, looked);

        const QString map = QStringLiteral(R"({"components":[{"id":"111111","dynamic_data":{"text":"Other"}}],"links":[]})");
        editor.mindCanvas()->load(map);
        timer.tick();
        // The one change costs exactly one writing-out, although its result is both compared and
        // stored in the note. The tick after it adds none.
        QCOMPARE(written, looked + 1);
        QCOMPARE(note->mindMapContent, map);
        timer.tick();
        QCOMPARE(written, looked + 1);
    }

    // A post that fails is made again by a later tick; nothing is posted while a sync runs.
    void blockPostRetried()
    {
        SyncFixture f;
        QVERIFY(f.start());
        EditorMachine editor;
        ChangeTimer timer(*f.cloud);
        timer.intervalMs = 3600000;
        f.m->addEntity(-1);
        const std::shared_ptr<Entity> note = f.m->curEntity;
        QTRY_VERIFY(f.serverNotes().contains(note->id));
        timer.start(*f.m, editor);
        timer.tick();
        Entity::Update u;
        u.content = QStringLiteral("one\n\ntwo");
        note->update(u);
        // The fault is set after the update but before the tick, so it hits the first post of
        // these two blocks.
        f.server->setFault(QStringLiteral("/doc/line/save/v2"), Fault::Status500);
        timer.tick();
        QTRY_COMPARE(f.server->requestsTo(QStringLiteral("/doc/line/save/v2")).size(), 1);
        // Leaves time for the failed reply to reach the timer, so that the next tick meets a
        // finished post and not one still on its way.
        QTest::qWait(50);
        f.server->clearFaults();
        // Setting the flag by hand plays a running sync without its requests. The change is still
        // pending, yet the tick has to hold back, so the count stays at one.
        f.m->isUpdating = true;
        timer.tick();
        QTest::qWait(100);
        QCOMPARE(f.server->requestsTo(QStringLiteral("/doc/line/save/v2")).size(), 1);
        f.m->isUpdating = false;
        timer.tick();
        QTRY_COMPARE(f.server->requestsTo(QStringLiteral("/doc/line/save/v2")).size(), 2);
        const auto posts = f.server->requestsTo(QStringLiteral("/doc/line/save/v2"));
        // The retry must carry the same blocks as the failed post. That holds only if the timer
        // does not take the new text as already sent until the service has accepted it.
        QCOMPARE(syncBodyOf(posts.last()).value(QStringLiteral("contents")), syncBodyOf(posts.first()).value(QStringLiteral("contents")));
        // Only an accepted post brings a service time, so equal times show that the second one was
        // also applied to the note here.
        QTRY_COMPARE(note->updateTime, f.serverNotes().value(note->id).syncTime);
    }

    // 25 notes on the service and none here: three requests of 10, 10 and 5, one index save each,
    // and a second run right after moves no note.
    void batchesOfTen()
    {
        SyncFixture f;
        QVERIFY(f.start());
        QStringList ids;
        // The texts differ by number, so the later look at note 7 can tell whether records and ids
        // were mixed up between batches.
        for (int i = 0; i < 25; ++i) {
            ids << newId();
            f.seed(serverRecord(ids.last(), QStringLiteral("note %1").arg(i), QStringLiteral("text %1\n\nmore").arg(i)));
        }
        // Signing in and clearing the notes may have saved the index already; the counters restart
        // so that only saves of this run are measured.
        f.cloud->counters = {};
        QVERIFY(f.sync());
        const QList<QJsonArray> batches = f.listBatches();
        QCOMPARE(batches.size(), 3);
        QCOMPARE(batches.at(0).size(), 10);
        QCOMPARE(batches.at(1).size(), 10);
        QCOMPARE(batches.at(2).size(), 5);
        QCOMPARE(f.m->allNoteList.size(), 25);
        // All seeded notes have parentId "0", so each one also stands at the top level of the
        // tree.
        QCOMPARE(f.m->foldList.size(), 25);
        QVERIFY(f.cloud->counters.indexSaves >= 1 && f.cloud->counters.indexSaves <= 3); // at most one per batch
        // One notice for the whole run, not one per batch.
        QCOMPARE(f.toasts, QStringList{S::current().cloudOver()});
        QVERIFY(!f.m->isUpdating);
        QVERIFY(f.cloud->lastSyncTime > 0);
        // Every note is on disk with its text and unloaded in memory.
        const std::shared_ptr<Entity> seventh = f.m->getEntityById(ids.at(7));
        // The run must not keep the text of every note in memory. getEntityDetailById() below then
        // loads this one from its file, so the order of these checks matters.
        QVERIFY(seventh && !seventh->isLoaded());
        QCOMPARE(seventh->title, QStringLiteral("note 7"));
        QCOMPARE(*f.m->getEntityDetailById(ids.at(7))->content, QStringLiteral("text 7\n\nmore"));

        // The request log and the notices are emptied because both keep growing; what is counted
        // next belongs to the second run alone.
        f.server->requests.clear();
        f.toasts.clear();
        QVERIFY(f.sync());
        QCOMPARE(f.listBatches().size(), 0);
        QVERIFY(f.toasts.isEmpty() || f.toasts == QStringList{S::current().cloudOver()});
    }

    // An error stops the run: the first batch stays applied, no third is sent, the flag clears.
    void errorStopsTheRun()
    {
        SyncFixture f;
        QVERIFY(f.start());
        for (int i = 0; i < 25; ++i)
            f.seed(serverRecord(newId(), QStringLiteral("n"), QStringLiteral("t")));
        // Lets one exchange request through and fails the next: ten notes arrive, request two is
        // refused, and request three is not made. That gives two requests and ten notes below; -1
        // switches the failure off again.
        f.server->failListAfter = 1;
        // The flag is already back to false when sync() returns, so it is watched through the
        // change signal while the run is going on.
        bool sawUpdating = false;
        QObject::connect(f.m.get(), &NoteMachine::changed, [&] { sawUpdating = sawUpdating || f.m->isUpdating; });
        QVERIFY(f.sync());
        QVERIFY(sawUpdating);
        QVERIFY(!f.m->isUpdating);
        QCOMPARE(f.server->requestsTo(QStringLiteral("/doc/list/v2")).size(), 2);
        QCOMPARE(f.m->allNoteList.size(), 10);
        QCOMPARE(f.toasts, QStringList{QStringLiteral("Sync failed on the service")});
        QCOMPARE(f.toastSuccess, QList<bool>{false});
        // The since-time stays where it was, so the next run asks for everything again.
        QCOMPARE(f.cloud->lastSyncTime, qint64(0));
        f.server->failListAfter = -1;
        // The first ten notes are asked for again here. The total must be 25 and not 35, so a
        // record that is already known must not be listed twice.
        QVERIFY(f.sync());
        QCOMPARE(f.m->allNoteList.size(), 25);
    }

    void versionCutOff_data()
    {
        QTest::addColumn<qint64>("createTime");
        QTest::addColumn<QString>("version");
        // The limit itself is included: a note made at exactly this time gets the version, while
        // one made a millisecond before gets an empty one.
        QTest::newRow("at the cut-off") << qint64(1715779645586) << QStringLiteral("3.5.6");
        QTest::newRow("one ms earlier") << qint64(1715779645585) << QString();
    }

    void versionCutOff()
    {
        QFETCH(qint64, createTime);
        QFETCH(QString, version);
        SyncFixture f;
        QVERIFY(f.start());
        const QString id = newId();
        f.seed(serverRecord(id, QStringLiteral("old"), QStringLiteral("x"), createTime));
        QVERIFY(f.sync());
        const std::shared_ptr<Entity> note = f.m->getEntityDetailById(id);
        QVERIFY(note);
        QCOMPARE(note->version, version);
        // The creation time comes from the service's record and must not be replaced by the time
        // at which the note arrived here.
        QCOMPARE(note->createTime, createTime);
    }

    // The service's tag list replaces the local one; an empty list empties it.
    void tagList()
    {
        SyncFixture f;
        QVERIFY(f.start());
        // A tag that no note on the service has. The first run finds no tags there, so the empty
        // list must clear it instead of being taken as no answer.
        f.m->tagList = QStringList{QStringLiteral("stale")};
        QVERIFY(f.sync());
        QVERIFY(f.m->tagList.isEmpty());
        QJsonObject tagged = serverRecord(newId(), QStringLiteral("t"), QStringLiteral("x"));
        tagged.insert(QStringLiteral("tags"), QJsonArray{QStringLiteral("work"), QStringLiteral("home")});
        f.seed(tagged);
        QVERIFY(f.sync());
        // The order is compared as well, so the tags have to arrive in the order the record lists
        // them.
        QCOMPARE(f.m->tagList, (QStringList{QStringLiteral("work"), QStringLiteral("home")}));
    }

    void hostileReply_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("ok");     // a note id the reply names properly
        QTest::addColumn<int>("skipped");    // records left out; -1: the reply is refused whole
        // Made once for all rows. It is the one id a usable record may have, and so the only new
        // note file hostileReply() accepts.
        const QString ok = newId();
        // Builds one record as text, because several rows need fields of the wrong type or a
        // second field of the same name. The extra part goes in after "contents" unchanged, so it
        // has to bring its own leading comma.
        auto record = [&](const QString &id, const QString &extra) {
            return QStringLiteral(R"({"docId":"%1","status":0,"parentId":"0","title":"evil","contents":[{"index":0,"content":"x"}]%2})")
                .arg(id, extra);
        };
        // Wraps records into a well-formed reply whose time is 99, a value easy to recognise: if
        // lastSyncTime is 99 afterwards, the reply was accepted apart from its skipped records.
        auto docs = [](const QStringList &records) {
            return (QStringLiteral(R"({"docs":[)") + records.join(QLatin1Char(',')) + QStringLiteral(R"(],"syncTime":99})")).toUtf8();
        };
        QTest::newRow("traversal id") << docs({record(QStringLiteral("../../../outside"), QString())}) << ok << 1;
        QTest::newRow("absolute id") << docs({record(QStringLiteral("/tmp/outside"), QString())}) << ok << 1;
        // Here the note's own id is fine and the parent is a path. The record must still be left
        // out, because ids of related notes have to be as proper as its own.
        QTest::newRow("traversal parent")
            << docs({QStringLiteral(R"({"docId":"%1","status":0,"parentId":"../x"})").arg(ok)}) << ok << 1;
        QTest::newRow("traversal child") << docs({record(ok, QStringLiteral(R"(,"childs":["../../outside"])"))}) << ok << 1;
        // Records are judged one by one: the proper first one may be applied and written although
        // the second is skipped.
        QTest::newRow("good then bad") << docs({record(ok, QString()), record(QStringLiteral("../x"), QString())}) << ok << 1;
        QTest::newRow("no status") << docs({QStringLiteral(R"({"docId":"%1","parentId":"0"})").arg(ok)}) << ok << 1;
        QTest::newRow("no parent") << docs({QStringLiteral(R"({"docId":"%1","status":0})").arg(ok)}) << ok << 1;
        // Adds a second "title" that is a number to the one already in the record; the row expects
        // a record with such a title to be skipped.
        QTest::newRow("title not text") << docs({record(ok, QStringLiteral(R"(,"title":5)"))}) << ok << 1;
        // From here on the reply itself has the wrong shape, is cut off or is too large, so there
        // are no records to judge one by one and -1 stands for refusing all of it.
        QTest::newRow("docs not a list") << QByteArray(R"({"docs":{"a":1}})") << ok << -1;
        QTest::newRow("data a list") << QByteArray(R"([1,2])") << ok << -1;
        QTest::newRow("malformed JSON") << QByteArray(R"({"docs":[{"docId":)") << ok << -1;
        QByteArray big = docs({record(ok, QStringLiteral(R"(,"summary":"@")"))});
        // The "@" marks the place for the filling and occurs nowhere else in the reply. Replacing
        // it in the finished bytes gives a summary of 104857600 letters without passing that text
        // through the QString helpers.
        big.replace("@", QByteArray(100 * 1024 * 1024, 'a'));
        QTest::newRow("100 MB record") << big << ok << -1;
    }

    // A hostile reply: what cannot be used is left out and said so (a reply of the wrong shape
    // whole); nothing is written for it in or outside the data folder, and no local edit is lost.
    void hostileReply()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, ok);
        QFETCH(int, skipped);
        SyncFixture f;
        QVERIFY(f.start());
        // A local note with an edit the service has not seen, and one note on the service.
        f.m->addEntity(-1);
        const std::shared_ptr<Entity> mine = f.m->curEntity;
        QTRY_VERIFY(f.serverNotes().contains(mine->id));
        Entity::Update u;
        u.content = QStringLiteral("my local edit");
        mine->update(u);
        // The edit is saved to the note file, the index is saved and pending writes are flushed
        // before the folder is listed. Otherwise a late write of the test's own data could look
        // like something the reply caused.
        QVERIFY(mine->save());
        f.m->save();
        QVERIFY(f.m->flushPendingSaves());
        f.seed(serverRecord(newId(), QStringLiteral("theirs"), QStringLiteral("x")));
        const QString parent = QFileInfo(f.dir->path()).absolutePath();
        const QMap<QString, qint64> before = filesBelow(f.dir->path());
        const QStringList listsBefore = f.m->allNoteList;

        // Replaces the server's answer to the exchange with the row's bytes, so what reaches the
        // client is not the server's real notes.
        f.server->nextListData = data;
        // A minute instead of the usual twenty seconds, because one row sends a 100 MB reply.
        QVERIFY(f.sync(60000));
        QVERIFY(!f.m->isUpdating);
        QVERIFY(f.m->flushPendingSaves());
        // Only the index and the one proper note are written.
        for (const QString &path : filesBelow(f.dir->path()).keys()) {
            // Files that were there before may be rewritten, as the index is; the check concerns
            // new paths.
            if (before.contains(path))
                continue;
            QVERIFY2(path.endsWith(QStringLiteral("/entity/") + ok + QStringLiteral(".json")), qPrintable(path));
        }
        QVERIFY(!QFileInfo::exists(parent + QStringLiteral("/outside")));
        QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/outside")));
        QCOMPARE(*f.m->getEntityDetailById(mine->id)->content, QStringLiteral("my local edit"));
        QVERIFY(!f.toasts.isEmpty());
        // The last notice must be marked as a failure even when the rest of the reply was applied,
        // so a skipped record is not reported as full success.
        QVERIFY(!f.toastSuccess.last());
        // A reply refused whole leaves the note list and the since-time as they were, so the same
        // changes are asked for again. With single records skipped, the time moves on to the
        // reply's 99 and the notice gives the number left out.
        if (skipped < 0) {
            QCOMPARE(f.m->allNoteList, listsBefore);
            QCOMPARE(f.cloud->lastSyncTime, qint64(0));
        } else {
            QCOMPARE(f.toasts.last(), CloudTexts::recordsSkipped(skipped));
            QCOMPARE(f.cloud->lastSyncTime, qint64(99));
        }
    }

    // A record for the open note: taken and shown when the editor has nothing unsaved; kept back
    // when the note changed while the request was out, or the editor holds an unsaved edit.
    void recordForOpenNote_data()
    {
        QTest::addColumn<int>("situation"); // 0 quiet, 1 edited meanwhile, 2 editor has unsaved edits
        QTest::addColumn<bool>("replaced");
        QTest::newRow("quiet") << 0 << true;
        QTest::newRow("edited while the request was out") << 1 << false;
        QTest::newRow("unsaved edits in the editor") << 2 << false;
    }

    void recordForOpenNote()
    {
        QFETCH(int, situation);
        QFETCH(bool, replaced);
        SyncFixture f;
        QVERIFY(f.start());
        f.m->addEntity(-1);
        const std::shared_ptr<Entity> open = f.m->curEntity;
        QTRY_VERIFY(f.serverNotes().contains(open->id));
        // The service's copy is newer.
        QJsonObject theirs = serverRecord(open->id, QStringLiteral("from the service"), QStringLiteral("their text"));
        // The added 100000 puts the service's time well ahead of the note's, so the record counts
        // as newer and only the three situations decide whether it is taken.
        f.serverNotes()[open->id] = CloudTestServer::ServerNote{theirs, f.server->tick() + 100000};
        int shown = 0;
        f.cloud->currentReplaced = [&](const std::shared_ptr<Entity> &) { ++shown; };
        // Plays the editor's answer to whether the open note may be replaced. It refuses only in
        // situation 2, while currentReplaced counts how often the editor would have been told to
        // show the note again.
        f.cloud->mayReplaceCurrent = [&](const QString &) { return situation != 2; };
        QTimer watch;
        if (situation == 1) {
            // The user types while the exchange request is out.
            f.server->setFault(QStringLiteral("/doc/list/v2"), Fault::Slow, 500);
            // Polls every 5 ms until the server has received the exchange request and then edits
            // the note once. The slow reply keeps the request open, so the edit falls between
            // sending and answering, which a fixed delay could miss.
            watch.setInterval(5);
            QObject::connect(&watch, &QTimer::timeout, [&] {
                if (f.server->requestsTo(QStringLiteral("/doc/list/v2")).isEmpty())
                    return;
                watch.stop();
                Entity::Update u;
                u.content = QStringLiteral("typed meanwhile");
                // Moving the time on by one marks the note as changed since the request went out;
                // that is what tells the run to keep the local text.
                u.updateTime = open->updateTime + 1;
                open->update(u);
            });
            watch.start();
        }
        QVERIFY(f.sync());
        // The note must remain the same object, because the editor holds on to it: a record that
        // is taken is written into it, not put in its place.
        QCOMPARE(f.m->curEntity, open);
        QVERIFY(open->isLoaded());
        if (replaced) {
            QCOMPARE(*open->content, QStringLiteral("their text"));
            QCOMPARE(open->title, QStringLiteral("from the service"));
            QCOMPARE(shown, 1);
        } else {
            // In situation 2 the note was never edited in the model, so it still has the text of a
            // new note, ten newlines. In situation 1 it has what was typed.
            QCOMPARE(*open->content, situation == 1 ? QStringLiteral("typed meanwhile") : QString(10, QLatin1Char('\n')));
            QCOMPARE(shown, 0);
        }
        // Both hooks hold references to local variables, which go out of scope before the fixture
        // does, so they are taken off first.
        f.cloud->currentReplaced = nullptr;
        f.cloud->mayReplaceCurrent = nullptr;
    }

    // A record of megabytes is decoded away from the UI thread and taken as a small one is: in
    // both modes, its "too long" notice keeping the local block it stands for.
    void bigRecordTakenWhole_data()
    {
        QTest::addColumn<bool>("encrypted");
        QTest::newRow("general") << false;
        QTest::newRow("encrypted") << true;
    }
    void bigRecordTakenWhole()
    {
        QFETCH(bool, encrypted);
        SyncFixture f;
        QVERIFY(f.start());
        const QString key = EncryptData::generateMD5(QStringLiteral("big-secret"));
        if (encrypted) {
            // Encrypted mode needs three things to agree: the account on the server, the flag in
            // the user record and the password set here. They are set before the note is made, so
            // its first upload is already encrypted.
            f.server->accounts[kAccount].encrypt = true;
            f.m->userInfo.insert(QStringLiteral("cloudSyncEncryptEnabled"), true);
            SyncCrypto::setMd5key(*f.m, QStringLiteral("big-secret"));
        }
        // Here: a note whose second block is too long to travel.
        f.m->addEntity(-1);
        const std::shared_ptr<Entity> note = f.m->curEntity;
        const QString id = note->id;
        // One character over the limit, the shortest block that is too long to travel.
        const QString longBlock(SyncCrypto::kMaxBlockLength + 1, QLatin1Char('y'));
        Entity::Update u;
        u.content = QStringLiteral("intro\n\n") + longBlock;
        note->update(u);
        QVERIFY(note->save());
        f.m->save();
        QTRY_VERIFY(f.serverNotes().contains(id));
        // There: a newer version of more than a megabyte, the long block still as its notice.
        QStringList blocks{QStringLiteral("intro, written elsewhere"), SyncCrypto::tooLongNotice(longBlock)};
        // 120 blocks of 10000 letters that take two bytes each in UTF-8 make about 2.4 million
        // bytes, which brings the record into the large case before any encryption.
        for (int i = 0; i < 120; ++i)
            blocks << QStringLiteral("paragraph %1 ").arg(i) + QString(10000, QChar(u'\u00e9'));
        QJsonObject record = serverRecord(id, QStringLiteral("Big"), QString());
        QJsonArray contents;
        for (int i = 0; i < blocks.size(); ++i) {
            // Block 1 is the notice, which goes as plain text in both modes; all other blocks are
            // encrypted in the encrypted row. The reader has to accept both kinds within one
            // record.
            const QString sent = encrypted && i != 1 ? EncryptData::encryptAES(blocks.at(i), key) : blocks.at(i);
            contents.append(QJsonObject{{QStringLiteral("index"), i}, {QStringLiteral("content"), sent}});
        }
        record.insert(QStringLiteral("contents"), contents);
        f.serverNotes()[id] = CloudTestServer::ServerNote{record, f.server->tick() + 600000};
        QVERIFY(f.sync(60000));
        QStringList expected = blocks;
        // The notice stands for the long block that exists only here, so the result has the
        // service's text everywhere except at index 1, where the local block must survive.
        expected[1] = longBlock;
        QCOMPARE(*f.m->getEntityDetailById(id)->content, joinBlocks(expected));
        QCOMPARE(f.toasts.last(), S::current().cloudOver());
    }

    // Base64 a user keeps in a note of the general mode is no cipher text of another device: it
    // comes back as it was, and encrypted sync turned on later is not refused for it.
    void base64InPlainNotes()
    {
        SyncFixture f;
        QVERIFY(f.start());
        // 48 bytes give exactly 64 Base64 characters without padding, and 48 is a multiple of the
        // 16-byte AES block, so the text has the shape of real cipher text.
        const QString blob = QString::fromLatin1(QByteArray(48, char(0xff)).toBase64());
        // Checks the premise: if this text did not look like cipher text, the rest of the test
        // would pass without showing anything.
        QVERIFY(EncryptData::looksLikeCipher(blob));
        f.m->addEntity(-1);
        const std::shared_ptr<Entity> note = f.m->curEntity;
        const QString id = note->id;
        Entity::Update u;
        u.content = QStringLiteral("my key:\n\n") + blob + QStringLiteral("\n\nend");
        note->update(u);
        QVERIFY(note->save());
        f.m->save();
        QTRY_VERIFY(f.serverNotes().contains(id));
        QVERIFY(f.sync());
        // Another device edits the last block.
        QJsonObject record = f.serverNotes()[id].record;
        record.insert(QStringLiteral("contents"),
                      QJsonArray{QJsonObject{{QStringLiteral("index"), 0}, {QStringLiteral("content"), QStringLiteral("my key:")}},
                                 QJsonObject{{QStringLiteral("index"), 1}, {QStringLiteral("content"), blob}},
                                 QJsonObject{{QStringLiteral("index"), 2}, {QStringLiteral("content"), QStringLiteral("end, edited")}}});
        f.serverNotes()[id] = CloudTestServer::ServerNote{record, f.server->tick()};
        QVERIFY(f.sync());
        QCOMPARE(*f.m->getEntityDetailById(id)->content, QStringLiteral("my key:\n\n") + blob + QStringLiteral("\n\nend, edited"));

        f.server->accounts[kAccount].encrypt = true;
        f.m->userInfo.insert(QStringLiteral("cloudSyncEncryptEnabled"), true);
        SyncCrypto::setMd5key(*f.m, QStringLiteral("pw-123456"));
        // The notes are already on the service as plain text; this makes the next run send them
        // again, now encrypted.
        f.cloud->resendAllNotes(*f.m);
        f.toasts.clear();
        QVERIFY(f.sync());
        QCOMPARE(f.toasts, QStringList{S::current().cloudOver()});
        const QString key = EncryptData::generateMD5(QStringLiteral("pw-123456"));
        const QJsonArray held = f.serverNotes()[id].record.value(QStringLiteral("contents")).toArray();
        // One decryption has to give the text back. Had the block been taken for cipher text and
        // sent as it was, decrypting it here would not return it.
        QCOMPARE(EncryptData::decryptAES(held.at(1).toObject().value(QStringLiteral("content")).toString(), key), std::optional<QString>(blob));
    }

    // A reply without "syncTime" leaves the note's time alone.
    void noSyncTimeKeepsTime()
    {
        SyncFixture f;
        QVERIFY(f.start());
        f.m->addEntity(-1);
        const std::shared_ptr<Entity> note = f.m->curEntity;
        QTRY_VERIFY(f.serverNotes().contains(note->id));
        // Waits until the upload of the new note has set its time. Otherwise that reply could
        // still arrive later and change the time remembered on the next line.
        QTRY_VERIFY(note->updateTime == f.serverNotes().value(note->id).syncTime);
        const qint64 time = note->updateTime;
        // A single record at the top level, with no "docs" list around it and no "syncTime".
        f.server->nextListData = QStringLiteral(R"({"docId":"%1","status":0,"parentId":"0","title":"renamed"})")
                                     .arg(note->id)
                                     .toUtf8();
        // wait() expects a callback with the result alone, while this call also hands over the
        // note, so the inner lambda drops the second value.
        const QVariantMap result = f.wait([&](CloudApi::Done done) {
            f.cloud->getDockNewApi(*f.m, note->id, [done](const QVariantMap &r, std::shared_ptr<Entity>) { done(r); });
        });
        QCOMPARE(result.value(QStringLiteral("status")).toString(), QStringLiteral("OK"));
        QCOMPARE(note->title, QStringLiteral("renamed"));
        // The title above did change, so the reply was applied; the time must stay as it was and
        // not become zero for want of a value.
        QCOMPARE(note->updateTime, time);
    }

    // The note state calls of the tree, the list and the bin reach the service.
    void stateCalls()
    {
        SyncFixture f;
        QVERIFY(f.start());
        QStringList ids;
        for (int i = 0; i < 3; ++i) {
            f.m->addEntity(-1);
            ids << f.m->curEntityId;
        }
        QTRY_COMPARE(f.serverNotes().size(), 3);
        f.m->deleteEntity(ids.at(0));
        QTRY_COMPARE(f.server->requestsTo(QStringLiteral("/doc/recycle/save")).size(), 1);
        // In this request 1 puts the note into the bin and, as the next step shows, 2 takes it out
        // again.
        QCOMPARE(syncBodyOf(f.server->requestsTo(QStringLiteral("/doc/recycle/save")).last()).value(QStringLiteral("status")).toInt(), 1);
        // The service's time of the change becomes the note's.
        QTRY_COMPARE(f.m->getEntityById(ids.at(0))->updateTime, f.serverNotes().value(ids.at(0)).syncTime);
        f.m->recycleEntity(ids.at(0));
        QTRY_COMPARE(f.server->requestsTo(QStringLiteral("/doc/recycle/save")).size(), 2);
        QCOMPARE(syncBodyOf(f.server->requestsTo(QStringLiteral("/doc/recycle/save")).last()).value(QStringLiteral("status")).toInt(), 2);
        // The note's own status has other meanings than the one in the request: 0 is live and 2,
        // seen further down, is deleted for good. Request status 2 therefore leads to note status
        // 0.
        QCOMPARE(f.serverNotes().value(ids.at(0)).status(), 0);

        f.m->toggleFav(ids.at(1));
        QTRY_COMPARE(f.server->requestsTo(QStringLiteral("/doc/like/save")).size(), 1);
        f.m->toggleFav(ids.at(1));
        QTRY_COMPARE(f.server->requestsTo(QStringLiteral("/doc/like/save")).size(), 2);
        // Adding a favourite is sent as 1 and removing it as 2, not as 0, so both calls carry an
        // explicit value.
        QCOMPARE(syncBodyOf(f.server->requestsTo(QStringLiteral("/doc/like/save")).at(0)).value(QStringLiteral("status")).toInt(), 1);
        QCOMPARE(syncBodyOf(f.server->requestsTo(QStringLiteral("/doc/like/save")).at(1)).value(QStringLiteral("status")).toInt(), 2);

        for (const QString &id : ids)
            f.m->deleteEntity(id);
        // Clearing takes what is in the bin, so all three notes are deleted first. They go out in
        // a single request with three ids, not in three requests.
        f.m->clearRecycle();
        QTRY_COMPARE(f.server->requestsTo(QStringLiteral("/doc/delete")).size(), 1);
        QCOMPARE(syncBodyOf(f.server->requestsTo(QStringLiteral("/doc/delete")).first()).value(QStringLiteral("docIds")).toArray().size(), 3);
        for (const QString &id : ids)
            QCOMPARE(f.serverNotes().value(id).status(), 2);

        // Signed out: nothing is sent, the caller hears why.
        f.server->requests.clear();
        f.m->userInfo.insert(QStringLiteral("token"), QString());
        // With an empty token the call has to end by itself with the sign-in message. The wait
        // after it gives a wrongly sent request time to show up in the cleared log.
        const QVariantMap r = f.wait([&](CloudApi::Done done) { f.cloud->favDocApi(*f.m, ids.at(0), true, done); });
        QCOMPARE(r.value(QStringLiteral("msg")).toString(), S::current().loginTip6());
        QTest::qWait(50);
        QVERIFY(f.server->requests.isEmpty());
    }

    // Deletions, recycling and a move on the service reach this side through the exchange.
    void exchangeAppliesStatusAndTree()
    {
        SyncFixture f;
        QVERIFY(f.start());
        const QString parent = newId();
        const QString child = newId();
        const QString gone = newId();
        f.seed(serverRecord(parent, QStringLiteral("parent"), QStringLiteral("p")));
        f.seed(serverRecord(child, QStringLiteral("child"), QStringLiteral("c")));
        f.seed(serverRecord(gone, QStringLiteral("gone"), QStringLiteral("g")));
        QVERIFY(f.sync());
        QCOMPARE(f.m->foldList.size(), 3);
        // On the service: the child moves under the parent, and the third note is deleted.
        f.serverNotes()[child].record.insert(QStringLiteral("parentId"), parent);
        f.serverNotes()[child].syncTime = f.server->tick();
        // The parent gets a new time as well, so both ends of the move come in the same exchange
        // and it must work whichever of them is applied first.
        f.serverNotes()[parent].syncTime = f.server->tick();
        f.serverNotes()[gone].record.insert(QStringLiteral("status"), 2);
        f.serverNotes()[gone].syncTime = f.server->tick();
        QVERIFY(f.sync());
        // Of three top-level notes one moved below the parent and one was deleted, which leaves
        // the parent alone at the top.
        QCOMPARE(f.m->foldList, QStringList{parent});
        QCOMPARE(f.m->getEntityById(parent)->children, QStringList{child});
        QCOMPARE(f.m->getEntityById(child)->parent, parent);
        QVERIFY(!f.m->entityVos.contains(gone));
        // The id of the deleted note is remembered here although the note itself is gone from the
        // tables.
        QVERIFY(f.m->deletedList.contains(gone));
        QVERIFY(!f.m->allNoteList.contains(gone));

        // A service that puts the parent below its own child makes no loop here.
        f.serverNotes()[parent].record.insert(QStringLiteral("parentId"), child);
        f.serverNotes()[parent].syncTime = f.server->tick();
        QVERIFY(f.sync());
        QCOMPARE(f.m->getEntityById(parent)->parent, QString());
        QCOMPARE(f.m->foldList, QStringList{parent});
    }

    // A sync while the recycle bin is shown keeps showing the bin, not every note.
    void syncKeepsShownList()
    {
        SyncFixture f;
        QVERIFY(f.start());
        const QString kept = newId();
        const QString binned = newId();
        f.seed(serverRecord(kept, QStringLiteral("kept"), QStringLiteral("k")));
        f.seed(serverRecord(binned, QStringLiteral("binned"), QStringLiteral("b")));
        QVERIFY(f.sync());
        f.m->deleteEntity(binned, false);
        f.m->setCurFoldType(QStringLiteral("RECYCLE"));
        QCOMPARE(f.m->searchList.size(), 1);
        f.seed(serverRecord(newId(), QStringLiteral("new"), QStringLiteral("n")));
        QVERIFY(f.sync());
        // The two are "kept" and the newly arrived note; the one in the bin no longer counts among
        // all notes. The new note must enter this list without entering the shown one.
        QCOMPARE(f.m->allNoteList.size(), 2);
        QCOMPARE(f.m->searchList.size(), 1);
        QCOMPARE(f.m->searchList.first().id, binned);
    }

    // References of a new attachment: the size, and the cloud address once signed in with sync on.
    void attachmentReference_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("signed in") << true;
        QTest::newRow("signed out") << false;
    }
    void attachmentReference()
    {
        QFETCH(bool, signedIn);
        SyncFixture f;
        QVERIFY(f.start());
        // Only the token is emptied; the rest of the user record stays. The reference must then
        // come without a cloud address, so the token alone decides.
        if (!signedIn)
            CloudApi::setToken(*f.m, QString());
        const QString source = f.dir->filePath("report.pdf");
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("pdf") == 3);
        file.close();
        // The size is passed in rather than read from the file: the file has three bytes, yet the
        // reference must say 2048.
        const QString reference = f.m->saveWithoutUploadFile(source, 2048);
        const QStringList pieces = reference.split("||");
        // The file gets a new id as its name and keeps just its extension, so two attachments that
        // are both called report.pdf do not collide.
        QVERIFY(QRegularExpression("^[0-9a-f-]{36}\\.pdf$").match(pieces.first()).hasMatch());
        QCOMPARE(pieces.value(1), QStringLiteral("2048"));
        // The pieces are name, size and cloud address, the last made of the file host, the user's
        // id and the new name. Signed out, the third piece is missing altogether rather than
        // empty.
        if (signedIn)
            QCOMPARE(pieces.value(2), f.cloud->addresses().fileHostRoot() + "/" + f.m->userInfo.value("id").toString()
                                          + "/" + pieces.first());
        else
            QCOMPARE(pieces.size(), 2);
    }

    void contentType_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("type");
        // Upper case checks that the extension is compared without regard to case.
        QTest::newRow("PNG") << "PNG" << "image/png";
        QTest::newRow("jpeg") << "jpeg" << "image/jpeg";
        QTest::newRow("apng") << "apng" << "image/apng";
        QTest::newRow("docx") << "docx" << "multipart/form-data";
        // A file without an extension takes the same general type as one that is not a known
        // picture, such as docx.
        QTest::newRow("none") << "" << "multipart/form-data";
    }
    void contentType()
    {
        QFETCH(QString, extension);
        QFETCH(QString, type);
        QCOMPARE(CloudApi::contentTypeFor(extension), type);
    }

    // The pass over a note's attachments: local pictures are uploaded and their references get the
    // cloud address; references outside the attachment folder, links and missing files are left
    // alone; a refused upload is not marked as uploaded and is tried again.
    void entityFileSync()
    {
        SyncFixture f;
        QVERIFY(f.start());
        const QString name = newId() + ".png";
        QFile file(f.m->localPath + "/file/" + name);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("PNGDATA") == 7);
        file.close();
        const QString missing = newId() + ".png";
        const QString line = "![](" "{FILE}/" + name + "||2048)";
        // The same picture appears twice, followed by a reference that climbs out of the
        // attachment folder, one that is a link, and one to a file that does not exist. Only the
        // first kind may change.
        const QString text = line + "\n\nwords\n\n" + line + "\n\n![]({FILE}/../db.json)\n\n![]({Link}/x.png)\n\n![]({FILE}/"
                             + missing + ")";
        f.m->addEntity(-1);
        const QString id = f.m->curEntityId;
        Entity::Update u;
        u.content = text;
        f.m->curEntity->update(u);
        QVERIFY(f.m->curEntity->save());
        const QString key = f.m->userInfo.value("id").toString() + "/" + name;
        const QString url = f.cloud->addresses().fileHostRoot() + "/" + key;

        // The storage refuses: nothing is marked.
        f.server->setFault("/oss", Fault::Status500);
        QVariantMap result = f.wait([&](CloudApi::Done d) { f.cloud->entityFileSync(*f.m, id, d); }, 15000);
        // The count is of references, not of files: the one picture stands in the text twice. The
        // other three references are not counted as failures.
        QCOMPARE(result.value("failed").toInt(), 2);
        QCOMPARE(*f.m->getEntityById(id)->content, text);

        f.server->clearFaults();
        // Empties the server's storage, so what is found there afterwards comes from the second
        // attempt.
        f.server->files.clear();
        result = f.wait([&](CloudApi::Done d) { f.cloud->entityFileSync(*f.m, id, d); }, 15000);
        QCOMPARE(result.value("uploaded").toInt(), 2);
        QCOMPARE(f.server->files.value(key), QByteArray("PNGDATA"));
        // Both references lead to the same key, so one stored file serves the two of them.
        QCOMPARE(f.server->files.size(), 1);
        // QString::replace() changes every occurrence, so both references gain the address as
        // their third piece while the remaining text has to stay exactly as it was.
        const QString expected = QString(text).replace(line, "![](" "{FILE}/" + name + "||2048||" + url + ")");
        QCOMPARE(*f.m->getEntityById(id)->content, expected);
        // The form carried the fixed policy and its signature.
        const QByteArray form = f.server->requestsTo("/oss").last().body;
        const QByteArray policy = QByteArray(CloudApi::kUploadPolicy).toBase64();
        QVERIFY(form.contains(policy));
        // The signature is made over the Base64 form of the policy, the same text the form
        // carries, and not over the JSON itself.
        QVERIFY(form.contains(EncryptData::getSignature(QString::fromLatin1(policy), "test-secret").toLatin1()));
        QVERIFY(QByteArray(CloudApi::kUploadPolicy).contains("\"2120-01-01T12:00:00.000Z\""));

        // The storage key pair is never logged and goes at logout.
        QCOMPARE(f.m->accessKeySecret, QStringLiteral("test-secret"));
        f.cloud->logout(*f.m, true, false);
        QVERIFY(f.m->accessKeyId.isEmpty() && f.m->accessKeySecret.isEmpty());
    }

    void downloadStaysInFolder_data()
    {
        QTest::addColumn<QString>("path"); // below the file host root
        QTest::addColumn<bool>("ok");
        QTest::newRow("plain name") << "/u/pic.png" << true;
        QTest::newRow("dot-dot name") << "/u/.." << false;
        // %2F is an encoded slash. Decoded after the address is split, the last piece becomes
        // "../db.json", which would lead out of the attachment folder to the index, so the name
        // has to be judged in its decoded form.
        QTest::newRow("encoded slash") << "/u/..%2Fdb.json" << false;
    }
    void downloadStaysInFolder()
    {
        QFETCH(QString, path);
        QFETCH(bool, ok);
        SyncFixture f;
        QVERIFY(f.start());
        // The only file on the server; the row that must succeed asks for it.
        f.server->files.insert("u/pic.png", "REMOTE");
        const QString url = f.cloud->addresses().fileHostRoot() + path;
        bool done = false;
        bool success = false;
        QString local;
        f.cloud->downloadFileFromUrl(*f.m, url, [&](bool s, const QString &p, const QString &) {
            done = true;
            success = s;
            local = p;
        });
        QVERIFY(QTest::qWaitFor([&] { return done; }, 5000));
        QCOMPARE(success, ok);
        if (ok) {
            // The local name is the last piece of the address; the user's folder "u" is not
            // carried over.
            QCOMPARE(local, f.m->localPath + "/file/pic.png");
            QFile file(local);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("REMOTE"));
        }
        QVERIFY(QFileInfo::exists(f.m->localPath + "/db.json") || !QFileInfo::exists(f.m->localPath + "/file/db.json"));
    }

    // A note changed here while a single-field post is out stays ahead of the service, so the
    // next exchange sends the change (taking the post's time would hide it).
    void changeDuringPostIsSent()
    {
        SyncFixture f;
        QVERIFY(f.start());
        f.m->addEntity(-1);
        const QString id = f.m->curEntityId;
        // Changes the text through the loaded note and saves it to disk, as an edit followed by a
        // save would.
        auto setText = [&](const QString &t) {
            Entity::Update u;
            u.content = t;
            f.m->getEntityDetailById(id)->update(u);
            QVERIFY(f.m->getEntityDetailById(id)->save());
        };
        // This first exchange puts both sides at the same state, so the later difference comes
        // from the second edit alone.
        setText("first");
        QVERIFY(f.sync());
        QCOMPARE(f.serverNotes()[id].record.value("contents").toArray().first().toObject().value("content").toString(),
                 QStringLiteral("first"));
        // The delayed reply to the height post opens the gap in which the text is changed.
        f.server->setFault("/doc/extra-save/v2", Fault::Slow, 300);
        QVariantMap result;
        bool done = false;
        f.cloud->updateExtraApi(*f.m, id, "height", "2000", [&](const QVariantMap &r) {
            result = r;
            done = true;
        });
        // Lets the post leave before the edit is made; an edit made earlier would not be one that
        // happened while the post was out.
        QTest::qWait(20);
        setText("second");
        QVERIFY(QTest::qWaitFor([&] { return done; }, 5000));
        QCOMPARE(result.value("status").toString(), QStringLiteral("OK"));
        // The post succeeded, but its time must not be given to the note: the service has the new
        // height and not the new text, and with equal times the next exchange would see nothing to
        // send.
        QVERIFY(f.m->getEntityById(id)->updateTime > f.serverNotes()[id].syncTime);
        f.server->clearFaults();
        QVERIFY(f.sync());
        QCOMPARE(f.serverNotes()[id].record.value("contents").toArray().first().toObject().value("content").toString(),
                 QStringLiteral("second"));
    }
};

// Supplies main() with an application object, so timers and network replies are served while a
// test waits. The generated file included below is needed because this class with Q_OBJECT is
// declared in a source file and not in a header.
QTEST_MAIN(TestCloudSync)
#include "tst_cloud_sync.moc"
