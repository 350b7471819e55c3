// NoteMachine: loading the data folder, the index file, credentials and theme settings.

#include "store/clock.h"
#include "store/color_converter.h"
#include "store/credential_store.h"
#include "store/data_folder.h"
#include "store/json_util.h"
#include "store/diagram_read_ahead.h"
#include "store/note_machine.h"
#include "store/note_services.h"
#include "store/preference_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cstdio>

namespace {

// The ids kRootId and kSubId belong to the example notes that the store itself puts into a new
// data folder, so they have to match the store's own. The other three name notes that the tests
// write.
const QString kRootId = QStringLiteral("11111111-1111-1111-1111-111111111111");
const QString kSubId = QStringLiteral("22222222-2222-2222-2222-222222222222");
// A, B and C sort in this order as text; noteFolderChangedWhileStartingCounts() relies on that
// when it compares a sorted list.
const QString kNoteA = QStringLiteral("aaaaaaaa-0000-4000-8000-000000000001");
const QString kNoteB = QStringLiteral("bbbbbbbb-0000-4000-8000-000000000002");
const QString kNoteC = QStringLiteral("cccccccc-0000-4000-8000-000000000003");

// Returns an empty array when the file cannot be opened, so a missing file and an empty one look
// the same to the caller.
QByteArray readMachineBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Creates the parent folders first, so that a test can place note files before any store has made
// the data folder. An existing file is replaced. The function has to return void, because QVERIFY
// leaves it without a value on failure.
void writeMachineBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The file is closed when f goes out of scope, so the bytes can be read back as soon as the
    // function returns.
    f.write(bytes);
}

// Parses without exceptions: a missing or malformed file gives a discarded value instead of a
// throw. Tests that cannot be sure of the file check is_object() before they index into it.
OrderedJson readJson(const QString &path)
{
    return OrderedJson::parse(readMachineBytes(path).toStdString(), nullptr, false);
}

// A note file as the store writes it.
QByteArray noteFile(const QString &id, const QString &title, int status = 0,
                    const QString &parent = QString(), const QStringList &children = {})
{
    OrderedJson o;
    o["id"] = id.toStdString();
    o["version"] = "3.5.6";
    o["status"] = status;
    o["title"] = title.toStdString();
    o["mode"] = "TEXT";
    o["position"] = "0-0";
    o["summary"] = title.toStdString();
    // bigNoteFilesReadAsTheParserReadsThem() finds the content by this exact form, the title
    // followed by two line breaks; a change here has to be made there too.
    o["content"] = (title + QStringLiteral("\n\n")).toStdString();
    o["paint"] = "[]";
    o["height"] = 1258;
    o["isSecret"] = false;
    o["isShowBg"] = false;
    o["width"] = 880;
    // The times are stored as decimal text, not as JSON numbers; a note that is read gives them as
    // integers.
    o["createTime"] = "1700000000000";
    o["updateTime"] = "1700000000000";
    o["tags"] = OrderedJson::array();
    o["messages"] = "[]";
    // Created as an array, so that a note without children is written with [] and not with null.
    OrderedJson kids = OrderedJson::array();
    for (const QString &c : children)
        kids.push_back(c.toStdString());
    o["children"] = kids;
    o["parent"] = parent.toStdString();
    o["askParentId"] = "";
    o["bgFilePath"] = "";
    o["mindMapContent"] = "";
    o["flowChartContent"] = "";
    return QByteArray::fromStdString(o.dump());
}

// Builds the index's short record of a note: what is known without opening the note file, so it
// has no content. The status is taken as JSON rather than as a number, because
// unreadableEntriesAreSkipped() passes it as text.
OrderedJson indexEntry(const QString &id, const OrderedJson &status, const QString &title)
{
    OrderedJson o;
    o["id"] = id.toStdString();
    o["version"] = "3.5.6";
    o["status"] = status;
    o["title"] = title.toStdString();
    o["summary"] = "";
    o["isSecret"] = false;
    o["isShowBg"] = false;
    o["tags"] = OrderedJson::array();
    o["parent"] = "";
    o["askParentId"] = "";
    o["children"] = OrderedJson::array();
    o["createTime"] = "1700000000000";
    o["updateTime"] = "1700000000000";
    return o;
}

// An index of two notes, A (current) and B titled `titleB`.
OrderedJson twoNoteIndex(const QString &titleB)
{
    // The caller picks B's title so that it can differ from the title in B's own file, which shows
    // where a loaded title came from.
    OrderedJson index;
    index["version"] = "3.5.6";
    index["totalCount"] = 2;
    index["curEntity"] = kNoteA.toStdString();
    index["allNoteList"] = {kNoteA.toStdString(), kNoteB.toStdString()};
    index["foldList"] = {kNoteA.toStdString(), kNoteB.toStdString()};
    // Indexing a key that is not there yet creates it, so entityVos becomes an object with this
    // first entry.
    index["entityVos"][kNoteA.toStdString()] = indexEntry(kNoteA, 0, QStringLiteral("A"));
    index["entityVos"][kNoteB.toStdString()] = indexEntry(kNoteB, 0, titleB);
    return index;
}

// Stands in for the network: it records what was asked for and reports the outcome set in result,
// without creating the target file.
class FakeDownloads final : public DownloadQueue
{
public:
    void download(const QUrl &url, const QString &target, std::function<void(bool)> done) override
    {
        urls.append(url);
        targets.append(target);
        // Calls back before download() returns, so a test can look at the outcome on the next
        // line.
        done(result);
    }
    // Grows in step with targets: the same position in both lists belongs to one request.
    QList<QUrl> urls;
    QStringList targets;
    // A test sets this to false to make the downloads that follow fail.
    bool result = true;
};

// A credential store that cannot keep anything (no secret service running).
class UnavailableCredentials final : public CredentialStore
{
public:
    // Gives the same answer as for a name that was never stored.
    std::optional<QString> read(const QString &) override { return std::nullopt; }
    // The refusal is what matters to the store: a secret that was not accepted here must stay
    // where it was.
    bool write(const QString &, const QString &) override { return false; }
    bool remove(const QString &) override { return false; }
};

// Counts the two calls that the tests look at; other behaviour comes from the base class.
class CountingCloud final : public CloudService
{
public:
    void initHttp(NoteMachine &) override { ++httpSetups; }
    void analysis(NoteMachine &) override { ++reports; }
    int httpSetups = 0;
    int reports = 0;
};

} // namespace

// Runs NoteMachine against a temporary documents folder and checks what it loads, repairs, stores
// and keeps out of its files. The services are members, so a second machine made in the same test
// finds what the first one left, as after a restart of the program. Most tests write note files
// and an index, call init() themselves, flush the pending writes and then compare the machine's
// fields with the files. The tests about reading ahead and about a changing note folder let the
// store load from the event loop instead.
class TestNoteMachine : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    // Shared by the machines of one test, so a secret stored by the first can be read by the
    // second.
    std::shared_ptr<MemoryCredentialStore> m_credentials;
    std::shared_ptr<PreferenceStore> m_prefs;
    std::shared_ptr<FakeDownloads> m_downloads;
    std::shared_ptr<CountingCloud> m_cloud;

    // Has to match the folder that the store derives from the documents folder, since the tests
    // write and read files there directly.
    QString dataPath() const { return m_dir->path() + QStringLiteral("/kavenda"); }
    QString dataFile(const QString &name) const { return dataPath() + QLatin1Char('/') + name; }
    // A note lives in its own JSON file, named after its id.
    QString noteFilePath(const QString &id) const
    {
        return dataFile(QStringLiteral("entity/") + id + QStringLiteral(".json"));
    }

    // As the app starts a store: it loads on its own, from the event loop (no analysis meanwhile).
    NoteMachine::Services startingServices() const
    {
        NoteMachine::Services s;
        s.preferences = m_prefs;
        s.credentials = m_credentials;
        s.downloads = m_downloads;
        s.cloud = m_cloud;
        // This is 1,073,741,824 ms, about twelve days, so the usage report cannot go out while a
        // test runs.
        s.analysisDelayMs = 1 << 30;
        return s;
    }

    // Makes a machine that does not load by itself, so a test can attach spies or prepare files
    // and then call init(). The delays of zero let later work run as soon as the event loop turns.
    // A large saveDelayMs, such as 60000, keeps writes pending until a test flushes them.
    std::unique_ptr<NoteMachine> makeMachine(int saveDelayMs = 0)
    {
        NoteMachine::Services s;
        s.preferences = m_prefs;
        s.credentials = m_credentials;
        s.downloads = m_downloads;
        s.cloud = m_cloud;
        s.autoInit = false;
        s.analysisDelayMs = 0;
        s.saveDelayMs = saveDelayMs;
        s.staleRowDelayMs = 0;
        return std::make_unique<NoteMachine>(s);
    }

    // Writes an index as given, with no check of its contents. A name other than the default lets
    // a test prepare a file beside the real index and move it into place.
    void writeIndex(const OrderedJson &index, const QString &name = QStringLiteral("db.json"))
    {
        writeMachineBytes(dataFile(name), QByteArray::fromStdString(index.dump()));
    }

private slots:
    // Runs before each data row too, so a row starts with an empty folder and empty stores.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // Redirects the data folder for the whole process, which has to happen before a machine is
        // made.
        setDocumentsFolder(m_dir->path());
        m_credentials = std::make_shared<MemoryCredentialStore>();
        m_prefs = std::make_shared<PreferenceStore>(m_dir->path() + QStringLiteral("/prefs.ini"));
        m_downloads = std::make_shared<FakeDownloads>();
        m_cloud = std::make_shared<CountingCloud>();
        // Fixes the time, so that stamps can be compared for equality with Clock::now().
        Clock::setNow(1760000000000);
    }

    // The clock and the documents folder are settings of the process and are put back here. The
    // machines were locals of the test function and are gone by now, so they no longer hold the
    // preferences that are released below.
    void cleanup()
    {
        Clock::reset();
        setDocumentsFolder(QString());
        // The preferences write what they hold when they go; gone after their folder, they would
        // make it again and leave it behind among the temporary files.
        m_prefs.reset();
        // Destroying the QTemporaryDir deletes the folder with its contents.
        m_dir.reset();
    }

    void newDataFolderGetsExampleNotes()
    {
        auto m = makeMachine();
        // Counted before init() is called: setting up HTTP belongs to making the store, not to
        // loading it.
        QCOMPARE(m_cloud->httpSetups, 1);
        QSignalSpy changed(m.get(), &NoteMachine::changed);
        QVERIFY(m->init());
        // init() leaves its writes pending; without the flush the index might not be on disk when
        // it is read below.
        QVERIFY(m->flushPendingSaves());
        QVERIFY(changed.count() >= 1);

        const OrderedJson db = readJson(dataFile(QStringLiteral("db.json")));
        QVERIFY(db.is_object());
        QCOMPARE(QString::fromStdString(db["curEntity"].get<std::string>()), kRootId);
        QCOMPARE(db["isFirstLaunch"].get<bool>(), true);
        QCOMPARE(db["entityVos"].size(), size_t(2));
        QVERIFY(db["entityVos"].contains(kRootId.toStdString()));
        QVERIFY(db["entityVos"].contains(kSubId.toStdString()));
        QVERIFY(!db.contains("md5key"));
        // The child stands before the root in the list of all notes, while the root alone is in
        // foldList.
        QCOMPARE(m->allNoteList, (QStringList{kSubId, kRootId}));
        QCOMPARE(m->foldList, QStringList{kRootId});
        QCOMPARE(m->curEntityId, kRootId);
        QVERIFY(m->curEntity);
        QVERIFY(m->curEntity->isExpanded);
        QCOMPARE(m->curEntity->children, QStringList{kSubId});
        QCOMPARE(m->searchList.size(), 2);
        // Both example notes need a file of their own; an entry in the index alone would not let
        // them be opened.
        for (const QString &id : {kRootId, kSubId}) {
            const OrderedJson note = readJson(noteFilePath(id));
            QVERIFY2(note.is_object(), qPrintable(id));
            QCOMPARE(note["height"].get<qint64>(), qint64(2000));
        }
        QCOMPARE(QString::fromStdString(readJson(noteFilePath(kSubId))["parent"].get<std::string>()),
                 kRootId);
        QVERIFY(QFileInfo(m->localPath + QStringLiteral("/entity")).isDir());
        QVERIFY(QFileInfo(m->localPath + QStringLiteral("/file")).isDir());
        // This folder is made next to the data folder, not inside it.
        QVERIFY(QFileInfo(m_dir->path() + QStringLiteral("/fileCenter")).isDir());

        // The usage report goes out after loading.
        QTRY_COMPARE(m_cloud->reports, 1);

        // The next start reads the same store back, without new example files.
        auto again = makeMachine();
        QVERIFY(again->init());
        QCOMPARE(again->allNoteList, m->allNoteList);
        QCOMPARE(again->curEntityId, kRootId);
        // After a load the current note has its content, while the other one is known from the
        // index until it is opened.
        QVERIFY(again->curEntity && again->curEntity->isLoaded());
        QVERIFY(!again->getEntityById(kSubId)->isLoaded());
    }

    // The index is read on another thread while the window is built (from the store's making, or
    // from before it); init() takes that read only while the file is the one read, else reads the
    // file as it is then.
    void indexReadAheadHoldsWhileTheFileIsUnchanged_data()
    {
        // The two flags give four cases: the index stays or is replaced, and the read starts with
        // the store or before it.
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<bool>("beforeTheStore");
        QTest::newRow("unchanged") << false << false;
        QTest::newRow("replaced before the load") << true << false;
        QTest::newRow("read before the store, unchanged") << false << true;
        QTest::newRow("read before the store, replaced before the load") << true << true;
    }
    void indexReadAheadHoldsWhileTheFileIsUnchanged()
    {
        QFETCH(bool, replaced);
        QFETCH(bool, beforeTheStore);
        // A is the current note (read from its file), B is known from the index alone.
        writeMachineBytes(noteFilePath(kNoteA), noteFile(kNoteA, QStringLiteral("A")));
        writeMachineBytes(noteFilePath(kNoteB), noteFile(kNoteB, QStringLiteral("B")));
        // The index calls B "read ahead" while B's own file says "B", so the title tells which
        // source the load used.
        writeIndex(twoNoteIndex(QStringLiteral("read ahead")));
        // Written a while ago, as an index is at start-up.
        {
            QFile index(dataFile(QStringLiteral("db.json")));
            // Opening for reading and writing without truncation keeps the bytes; the file is open
            // just so that its time can be set.
            QVERIFY(index.open(QIODevice::ReadWrite));
            QVERIFY(index.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
        }
        const NoteMachine::Services s = startingServices();
        if (beforeTheStore)
            NoteMachine::startReadingAhead(*s.preferences);
        auto m = std::make_unique<NoteMachine>(s); // reads the index now, loads from the event loop
        // Attaching the spy after the store was made is early enough, because loading waits for
        // the event loop and none has run yet.
        QSignalSpy loaded(m.get(), &NoteMachine::loaded);
        if (replaced) {
            // The index is read by then (the event loop, which loads, does not run meanwhile).
            QThread::msleep(100);
            // As the store saves it: a new file renamed over the old one.
            writeIndex(twoNoteIndex(QStringLiteral("replaced")), QStringLiteral("db.json.new"));
            // The plain rename() replaces an existing target in one step, whereas QFile::rename()
            // refuses to overwrite one.
            QVERIFY(::rename(qPrintable(dataFile(QStringLiteral("db.json.new"))),
                             qPrintable(dataFile(QStringLiteral("db.json")))) == 0);
        }
        // Runs the event loop, in which the load takes place.
        QTRY_COMPARE(loaded.count(), 1);
        QVERIFY(m->entityVos.value(kNoteB));
        // A replaced index has to win over the one read ahead; otherwise the title would still be
        // "read ahead".
        QCOMPARE(m->entityVos.value(kNoteB)->title, replaced ? QStringLiteral("replaced") : QStringLiteral("read ahead"));
        QCOMPARE(m->allNoteList, (QStringList{kNoteA, kNoteB}));
        QCOMPARE(m->loadReport.indexProblem, NoteMachine::LoadReport::IndexProblem::None);
    }

    // An index taken ahead on another thread while the window is built gives the load the same
    // report as one read by init() itself, whatever state it is in.
    void indexReadAheadReportsAsReadAtLoad_data()
    {
        // The index is given as raw bytes, because several rows hold something that a JSON writer
        // would not produce.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("fileOfB"); // a note file of B is there too
        QTest::addColumn<QStringList>("all");
        const QByteArray entries = QByteArray::fromStdString(
            OrderedJson{{kNoteA.toStdString(), indexEntry(kNoteA, 0, QStringLiteral("A"))}}.dump());
        // The list of all notes is kept in a fragment of its own, so that the rows can combine it
        // with a broken or a sound remainder.
        const QByteArray lists = "\"allNoteList\":[\"" + kNoteA.toUtf8() + "\"]";
        const QByteArray readable = "{" + lists + ",\"foldList\":[\"" + kNoteA.toUtf8() + "\"],\"entityVos\":" + entries + "}";
        const QStringList a{kNoteA};
        const QStringList ab{kNoteA, kNoteB};
        QTest::newRow("readable") << readable << false << a;
        QTest::newRow("wrong types") << "{" + lists + ",\"foldList\":7,\"sortRule\":\"x\",\"entityVos\":" + entries + "}" << false << a;
        // Ends inside an array that is never closed, so the text as a whole cannot be parsed; A
        // must still be found, from its note file.
        QTest::newRow("not JSON") << "{" + lists + ",\"foldList\":[" << false << a;
        QTest::newRow("not an object") << QByteArray("[1,2]") << false << a;
        QTest::newRow("empty") << QByteArray() << false << a;
        // The files outside the list of all notes are found beside the listing.
        QTest::newRow("a note file it does not list") << readable << true << ab;
        // The list's rows are made with the index; a listed note read from its file joins them.
        QTest::newRow("a listed note without its entry")
            << "{\"allNoteList\":[\"" + kNoteA.toUtf8() + "\",\"" + kNoteB.toUtf8() + "\"],\"foldList\":[\""
                   + kNoteA.toUtf8() + "\"],\"entityVos\":" + entries + "}"
            << true << ab;
    }
    // Loads the same bytes twice, first with the index read ahead and then with init() reading it,
    // and expects the same report, lists and rows from both.
    void indexReadAheadReportsAsReadAtLoad()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, fileOfB);
        QFETCH(QStringList, all);
        writeMachineBytes(noteFilePath(kNoteA), noteFile(kNoteA, QStringLiteral("A")));
        if (fileOfB)
            writeMachineBytes(noteFilePath(kNoteB), noteFile(kNoteB, QStringLiteral("B")));
        const auto rowIds = [](const NoteMachine &m) {
            QStringList ids;
            for (const NoteListRow &row : m.searchList)
                ids.append(row.id);
            return ids;
        };
        // Puts the given bytes back with an old time of change. It is called before each of the
        // two loads, because the first load may have written a new index.
        const auto writeOldIndex = [&] {
            QFile::remove(dataFile(QStringLiteral("db.json")));
            writeMachineBytes(dataFile(QStringLiteral("db.json")), bytes);
            QFile index(dataFile(QStringLiteral("db.json")));
            QVERIFY(index.open(QIODevice::ReadWrite));
            QVERIFY(index.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
        };
        writeOldIndex();
        const NoteMachine::Services s = startingServices();
        auto ahead = std::make_unique<NoteMachine>(s); // reads the index now, loads from the event loop
        QSignalSpy loaded(ahead.get(), &NoteMachine::loaded);
        QTRY_COMPARE(loaded.count(), 1);
        // Has to happen before the file is put back below, or a late write of the first store
        // could replace it.
        QVERIFY(ahead->flushPendingSaves());
        QTest::qWait(10); // the list's clean-up of rows without a note must find nothing
        // The report and the lists are copied because the store they belong to is destroyed before
        // the second load.
        const NoteMachine::LoadReport report = ahead->loadReport;
        const QStringList aheadAll = ahead->allNoteList;
        const QStringList roots = ahead->foldList;
        const QStringList keys = ahead->entityVos.keys();
        const QStringList rows = rowIds(*ahead);
        // Destroying a store writes whatever is still pending, so this one must be gone before the
        // index is written again.
        ahead.reset();

        writeOldIndex();
        auto atLoad = makeMachine();
        QVERIFY(atLoad->init());
        QTest::qWait(10);
        QCOMPARE(report.indexProblem, atLoad->loadReport.indexProblem);
        QCOMPARE(report.indexError, atLoad->loadReport.indexError);
        QCOMPARE(report.skippedFields, atLoad->loadReport.skippedFields);
        // Compares whether a file was set aside, not the path it was given.
        QCOMPARE(report.setAsidePath.isEmpty(), atLoad->loadReport.setAsidePath.isEmpty());
        QCOMPARE(report.adopted, atLoad->loadReport.adopted);
        QCOMPARE(aheadAll, atLoad->allNoteList);
        QCOMPARE(roots, atLoad->foldList);
        QCOMPARE(keys, atLoad->entityVos.keys());
        QCOMPARE(rows, rowIds(*atLoad));
        // The two loads agree by now; this checks that they also agree with the expected notes and
        // not on a shared mistake.
        QCOMPARE(aheadAll, all);
        // Compared as sets, because the expected list says nothing about the order of the rows.
        QCOMPARE(QSet<QString>(rows.cbegin(), rows.cend()), QSet<QString>(all.cbegin(), all.cend()));
    }

    // Covers an index that still holds the sync key. Loading has to move the key into the
    // credential store, keep it usable in md5key and write the index again without it.
    void legacySyncKeyMovesToCredentialStore()
    {
        writeMachineBytes(noteFilePath(kNoteA), noteFile(kNoteA, QStringLiteral("A")));
        OrderedJson index;
        index["version"] = "3.5.6";
        index["md5key"] = "s3cret-sync-key";
        index["curEntity"] = kNoteA.toStdString();
        index["allNoteList"] = {kNoteA.toStdString()};
        index["foldList"] = {kNoteA.toStdString()};
        index["entityVos"][kNoteA.toStdString()] = indexEntry(kNoteA, 0, QStringLiteral("A"));
        writeIndex(index);

        auto m = makeMachine();
        QVERIFY(m->init());
        QCOMPARE(m->md5key, QStringLiteral("s3cret-sync-key"));
        // The key is stored under a name derived from the index file, so separate index files can
        // have separate keys.
        QCOMPARE(m_credentials->read(NoteMachine::syncKeyCredentialName(QStringLiteral("db.json"))),
                 std::optional<QString>(QStringLiteral("s3cret-sync-key")));
        QVERIFY(m->flushPendingSaves());
        QVERIFY(!readMachineBytes(dataFile(QStringLiteral("db.json"))).contains("s3cret"));

        // A later start takes the key from the credential store.
        auto again = makeMachine();
        QVERIFY(again->init());
        QCOMPARE(again->md5key, QStringLiteral("s3cret-sync-key"));
        // Forces one more write, to show that a store which took its key from the credential store
        // does not put it back into the index.
        again->save();
        QVERIFY(again->flushPendingSaves());
        QVERIFY(!readMachineBytes(dataFile(QStringLiteral("db.json"))).contains("md5key"));
    }

    void unreadableEntriesAreSkipped_data()
    {
        QTest::addColumn<QString>("entryId");
        // The status is a text here, so the rows also show that "0" and "1" are accepted where a
        // number usually stands.
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("loaded");
        QTest::newRow("live") << kNoteB << "0" << true;
        QTest::newRow("recycled") << kNoteB << "1" << true;
        // An entry with status 2 is left out of the map, while status 1, the recycled one, is
        // kept.
        QTest::newRow("deleted on the wire") << kNoteB << "2" << false;
        QTest::newRow("empty id") << QString() << "0" << false;
    }

    void unreadableEntriesAreSkipped()
    {
        QFETCH(QString, entryId);
        QFETCH(QString, status);
        QFETCH(bool, loaded);
        writeMachineBytes(noteFilePath(kNoteA), noteFile(kNoteA, QStringLiteral("A")));
        OrderedJson index;
        index["allNoteList"] = {kNoteA.toStdString()};
        index["foldList"] = {kNoteA.toStdString()};
        index["curEntity"] = kNoteA.toStdString();
        index["entityVos"][kNoteA.toStdString()] = indexEntry(kNoteA, 0, QStringLiteral("A"));
        // The key differs from the id inside the entry. B has no note file either, so this entry
        // is the one source it could come from.
        index["entityVos"]["key-of-other"] = indexEntry(entryId, status.toStdString(), QStringLiteral("B"));
        writeIndex(index);

        auto m = makeMachine();
        QVERIFY(m->init());
        QCOMPARE(m->getEntityById(kNoteB) != nullptr, loaded);
        // A loaded entry has to be found by its own id and by the key it was listed under; a
        // skipped one by neither.
        QCOMPARE(m->getEntityById(QStringLiteral("key-of-other")) != nullptr, loaded);
        QVERIFY(m->getEntityById(kNoteA));
        QVERIFY(m->loadReport.setAsidePath.isEmpty());
        // Skipping one entry does not count as damage: the index is not set aside and the tree is
        // not rebuilt.
        QVERIFY(!m->loadReport.wasRebuilt());
    }

    void damagedIndexIsSetAsideAndTreeRebuilt_data()
    {
        QTest::addColumn<QByteArray>("indexText");
        // A sound index of one note, built in place; the first row cuts it in half.
        const QByteArray good = QByteArray::fromStdString([] {
            OrderedJson index;
            index["allNoteList"] = {kNoteA.toStdString()};
            index["entityVos"][kNoteA.toStdString()] = indexEntry(kNoteA, 0, QStringLiteral("A"));
            return index.dump();
        }());
        QTest::newRow("torn write") << good.left(good.size() / 2);
        QTest::newRow("not an object") << QByteArray("[1,2,3]");
        // The length is passed because the bytes contain a zero; without it the array would end
        // there, after two bytes.
        QTest::newRow("binary garbage") << QByteArray("\xff\xfe\x00\x01garbage", 12);
        // Nesting this deep can exhaust the stack of a reader that calls itself for each level, so
        // the load has to turn it down rather than follow it.
        QTest::newRow("nested 50,000 deep")
            << QByteArray(R"({"entityVos":{},"tagList":)") + QByteArray(50000, '[') + QByteArray(50000, ']')
                   + '}';
    }

    // A is a root with the child B, and C is recycled. With the index unusable, the store has to
    // find these relations in the note files and must not change those files while doing so.
    void damagedIndexIsSetAsideAndTreeRebuilt()
    {
        QFETCH(QByteArray, indexText);
        const QByteArray fileA = noteFile(kNoteA, QStringLiteral("A"), 0, QString(), {kNoteB});
        const QByteArray fileB = noteFile(kNoteB, QStringLiteral("B"), 0, kNoteA);
        const QByteArray fileC = noteFile(kNoteC, QStringLiteral("C"), 1);
        writeMachineBytes(noteFilePath(kNoteA), fileA);
        writeMachineBytes(noteFilePath(kNoteB), fileB);
        writeMachineBytes(noteFilePath(kNoteC), fileC);
        writeMachineBytes(dataFile(QStringLiteral("db.json")), indexText);
        // Stored beforehand, because the damaged index cannot supply a sync key; the load has to
        // take it from here.
        m_credentials->write(NoteMachine::syncKeyCredentialName(QStringLiteral("db.json")),
                             QStringLiteral("kept-key"));

        auto m = makeMachine();
        QSignalSpy changed(m.get(), &NoteMachine::changed);
        QVERIFY(m->init());
        QVERIFY(m->flushPendingSaves());
        QVERIFY(changed.count() >= 1);

        // The damaged file is kept aside, byte for byte.
        QVERIFY(m->loadReport.wasRebuilt());
        QCOMPARE(m->loadReport.indexProblem, NoteMachine::LoadReport::IndexProblem::Damaged);
        QVERIFY(!m->loadReport.setAsidePath.isEmpty());
        QCOMPARE(readMachineBytes(m->loadReport.setAsidePath), indexText);
        // Counts the recycled note too: A and B as live notes and C make 3.
        QCOMPARE(m->loadReport.adopted, 3);
        // The tree comes back from the note files; no example note is made.
        QCOMPARE(m->allNoteList.size(), 2);
        QVERIFY(m->allNoteList.contains(kNoteA) && m->allNoteList.contains(kNoteB));
        QCOMPARE(m->foldList, QStringList{kNoteA});
        // C's file has status 1, which puts it into the recycle list and not among the live notes.
        QCOMPARE(m->recycleList, QStringList{kNoteC});
        // Example notes are for a new folder; one with note files must not receive them, even
        // without a readable index.
        QVERIFY(!m->getEntityById(kRootId));
        // The damaged index names no usable current note, so the store has to choose one itself.
        QVERIFY(m->curEntity);
        QCOMPARE(m->md5key, QStringLiteral("kept-key"));
        // Note files are untouched; a fresh index is written.
        QCOMPARE(readMachineBytes(noteFilePath(kNoteA)), fileA);
        QCOMPARE(readMachineBytes(noteFilePath(kNoteB)), fileB);
        QCOMPARE(readMachineBytes(noteFilePath(kNoteC)), fileC);
        const OrderedJson db = readJson(dataFile(QStringLiteral("db.json")));
        QVERIFY(db.is_object());
        QCOMPARE(db["allNoteList"].size(), size_t(2));
    }

    // A store made to load by itself lists its note folder while the window is built; what
    // changes in the folder before it loads still counts.
    void noteFolderChangedWhileStartingCounts_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("unchanged") << QString() << QStringList{kNoteA, kNoteC};
        QTest::newRow("note added") << QStringLiteral("add") << QStringList{kNoteA, kNoteB, kNoteC};
        QTest::newRow("note removed") << QStringLiteral("remove") << QStringList{kNoteA};
    }

    // No index is written, so the notes can come from the folder alone. The change is made between
    // the making of the store and its load, when a listing taken early may be out of date.
    void noteFolderChangedWhileStartingCounts()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, expected);
        writeMachineBytes(noteFilePath(kNoteA), noteFile(kNoteA, QStringLiteral("A")));
        writeMachineBytes(noteFilePath(kNoteC), noteFile(kNoteC, QStringLiteral("C")));
        // The folder's last change lies back far enough for its listing to be taken as it is.
        QThread::msleep(150);

        NoteMachine::Services s;
        s.preferences = m_prefs;
        s.credentials = m_credentials;
        s.downloads = m_downloads;
        s.cloud = m_cloud;
        s.analysisDelayMs = 0;
        s.contentIndexDelayMs = -1;
        NoteMachine m(s);
        QSignalSpy loaded(&m, &NoteMachine::loaded);
        // No event loop runs between the constructor and this point, so the change lands before
        // the load.
        if (change == QLatin1String("add"))
            writeMachineBytes(noteFilePath(kNoteB), noteFile(kNoteB, QStringLiteral("B")));
        else if (change == QLatin1String("remove"))
            QVERIFY(QFile::remove(noteFilePath(kNoteC)));
        // Runs the event loop until the load is reported, for up to five seconds.
        QVERIFY(loaded.wait(5000));
        QVERIFY(m.flushPendingSaves());

        QStringList all = m.allNoteList;
        // The order in which notes are found is not part of the check, so the ids are sorted to
        // match the expected list.
        all.sort();
        QCOMPARE(all, expected);
        QCOMPARE(m.loadReport.adopted, int(expected.size()));
        // A file that was removed before the load is not reported as a note that could not be
        // taken in.
        QVERIFY(m.loadReport.leftOut.isEmpty());
    }

    void wrongTypedFieldTakesItsDefault_data()
    {
        // Names the place of the wrong value. A plain name is a field of the index itself; with
        // slashes, as in entityVos/B/status, it leads into B's entry.
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("sort rule as a word") << QByteArray("sortRule") << QByteArray(R"("zero")");
        QTest::newRow("list not an array") << QByteArray("favList") << QByteArray(R"("a")");
        QTest::newRow("flag null") << QByteArray("toolMenu") << QByteArray("null");
        // This loses the entries of both notes at once, so A and B have to be read from their
        // files.
        QTest::newRow("entityVos an array") << QByteArray("entityVos") << QByteArray("[]");
        QTest::newRow("entry not an object") << QByteArray("entityVos/B") << QByteArray("5");
        QTest::newRow("entry field of the wrong type") << QByteArray("entityVos/B/isSecret")
                                                       << QByteArray(R"("no")");
        QTest::newRow("entry status unreadable") << QByteArray("entityVos/B/status") << QByteArray("[]");
    }

    void wrongTypedFieldTakesItsDefault()
    {
        QFETCH(QByteArray, field);
        QFETCH(QByteArray, value);
        const QByteArray fileA = noteFile(kNoteA, QStringLiteral("A"));
        const QByteArray fileB = noteFile(kNoteB, QStringLiteral("B"));
        writeMachineBytes(noteFilePath(kNoteA), fileA);
        writeMachineBytes(noteFilePath(kNoteB), fileB);
        OrderedJson index;
        // The index uses values other than the defaults, here 3 instead of 0, so that a field that
        // was kept can be told from one that was reset.
        index["sortRule"] = 3;
        index["curEntity"] = kNoteA.toStdString();
        index["allNoteList"] = {kNoteA.toStdString(), kNoteB.toStdString()};
        index["foldList"] = {kNoteA.toStdString(), kNoteB.toStdString()};
        index["favList"] = {kNoteB.toStdString()};
        index["tagList"] = {"work"};
        index["showMenu"] = false;
        index["toolMenu"] = false;
        index["entityVos"][kNoteA.toStdString()] = indexEntry(kNoteA, 0, QStringLiteral("A"));
        index["entityVos"][kNoteB.toStdString()] = indexEntry(kNoteB, 0, QStringLiteral("B"));
        // Put the wrong value in place ("entityVos/B/..." names a field of B's entry).
        const QList<QByteArray> path = field.split('/');
        // A pointer and not a reference, because it is moved one level down per step. For
        // entityVos/B/status it goes from the index to entityVos, to the entry under B's id and to
        // its status, which is then overwritten.
        OrderedJson *slot = &index;
        for (const QByteArray &step : path)
            slot = &(*slot)[step == "B" ? kNoteB.toStdString() : step.toStdString()];
        *slot = OrderedJson::parse(value.toStdString());
        writeIndex(index);

        auto m = makeMachine();
        QVERIFY(m->init());
        QVERIFY(m->flushPendingSaves());
        // Not damaged as a whole: the other fields are kept. A top-level field of the wrong type
        // would be written over with its default: the file is kept as it was first.
        QVERIFY(!m->loadReport.wasRebuilt());
        // A slash in the name means that the wrong value lies inside entityVos.
        const bool topLevel = !field.contains('/');
        QCOMPARE(!m->loadReport.setAsidePath.isEmpty(), topLevel);
        if (topLevel)
            QVERIFY(readMachineBytes(m->loadReport.setAsidePath).contains(value));
        // Each wrong value has to be reported, whether or not the file was set aside.
        QVERIFY(!m->loadReport.skippedFields.isEmpty());
        QCOMPARE(m->tagList, QStringList{QStringLiteral("work")});
        QCOMPARE(m->showMenu, false);
        QCOMPARE(m->curEntityId, kNoteA);
        // Only the damaged field falls back: 0 when the sort rule was the wrong one, otherwise the
        // stored 3.
        QCOMPARE(m->sortRule, field == "sortRule" ? 0 : 3);
        QCOMPARE(m->favList, field == "favList" ? QStringList() : QStringList{kNoteB});
        // The index stores false and the default is true, so the flag is true exactly when its own
        // value was unusable.
        QCOMPARE(m->toolMenu, field == "toolMenu");
        // Every listed note is still there, a note without a usable entry read from its file.
        QCOMPARE(m->allNoteList, (QStringList{kNoteA, kNoteB}));
        QVERIFY(m->getEntityById(kNoteA));
        QVERIFY(m->getEntityById(kNoteB));
        QCOMPARE(m->getEntityById(kNoteB)->title, QStringLiteral("B"));
        // Reading B from its file to replace a missing entry must not leave its content in memory.
        QVERIFY(!m->getEntityById(kNoteB)->isLoaded());
        QTest::qWait(10); // the list's clean-up of rows without a note must find nothing
        QCOMPARE(m->allNoteList, (QStringList{kNoteA, kNoteB}));
        // Repairing the index does not write to the note files.
        QCOMPARE(readMachineBytes(noteFilePath(kNoteA)), fileA);
        QCOMPARE(readMachineBytes(noteFilePath(kNoteB)), fileB);
    }

    // A root list that cannot be read is rebuilt from the notes' parents; the index as it was is
    // kept before anything is written over it.
    void wrongTypedRootListIsRebuiltFromParents_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("a text") << QByteArray(R"("roots")");
        QTest::newRow("an object") << QByteArray(R"({"a":1})");
        QTest::newRow("a number") << QByteArray("7");
    }

    // C is a child of A in the note files and in the entries, so the roots worked out from the
    // parents are A and B. The test follows the repaired list through a later write and a second
    // start.
    void wrongTypedRootListIsRebuiltFromParents()
    {
        QFETCH(QByteArray, value);
        writeMachineBytes(noteFilePath(kNoteA), noteFile(kNoteA, QStringLiteral("A"), 0, QString(), {kNoteC}));
        writeMachineBytes(noteFilePath(kNoteB), noteFile(kNoteB, QStringLiteral("B")));
        writeMachineBytes(noteFilePath(kNoteC), noteFile(kNoteC, QStringLiteral("C"), 0, kNoteA));
        OrderedJson index;
        index["curEntity"] = kNoteA.toStdString();
        index["allNoteList"] = {kNoteA.toStdString(), kNoteB.toStdString(), kNoteC.toStdString()};
        index["foldList"] = OrderedJson::parse(value.toStdString());
        index["entityVos"][kNoteA.toStdString()] = indexEntry(kNoteA, 0, QStringLiteral("A"));
        index["entityVos"][kNoteA.toStdString()]["children"] = {kNoteC.toStdString()};
        index["entityVos"][kNoteB.toStdString()] = indexEntry(kNoteB, 0, QStringLiteral("B"));
        index["entityVos"][kNoteC.toStdString()] = indexEntry(kNoteC, 0, QStringLiteral("C"));
        index["entityVos"][kNoteC.toStdString()]["parent"] = kNoteA.toStdString();
        writeIndex(index);
        // Read before the store is made, because the load writes a new index over this file.
        const QByteArray original = readMachineBytes(dataFile(QStringLiteral("db.json")));

        auto m = makeMachine();
        QVERIFY(m->init());
        QVERIFY(m->flushPendingSaves());
        // Compared as sets: the order of the roots was lost with the list and is not checked.
        QCOMPARE(QSet<QString>(m->foldList.cbegin(), m->foldList.cend()), (QSet<QString>{kNoteA, kNoteB}));
        QVERIFY(m->loadReport.wasRebuilt());
        QCOMPARE(readMachineBytes(m->loadReport.setAsidePath), original);
        // The next write keeps the rebuilt tree, never an empty one.
        m->toggleFav(kNoteB);
        QVERIFY(m->flushPendingSaves());
        const OrderedJson db = readJson(dataFile(QStringLiteral("db.json")));
        QCOMPARE(db["foldList"].size(), size_t(2));

        auto again = makeMachine();
        QVERIFY(again->init());
        QCOMPARE(again->foldList.size(), 2);
        // The second start finds a sound list, so the repair does not repeat itself.
        QVERIFY(!again->loadReport.wasRebuilt());
    }

    // The lists name two notes but there is not a single entry for them. Both have to be restored
    // from their files, with content kept for the current note alone.
    void emptyIndexListRebuiltFromNoteFiles()
    {
        writeMachineBytes(noteFilePath(kNoteA), noteFile(kNoteA, QStringLiteral("A")));
        writeMachineBytes(noteFilePath(kNoteB), noteFile(kNoteB, QStringLiteral("B")));
        OrderedJson index;
        index["curEntity"] = kNoteB.toStdString();
        index["allNoteList"] = {kNoteA.toStdString(), kNoteB.toStdString()};
        index["foldList"] = {kNoteA.toStdString(), kNoteB.toStdString()};
        index["entityVos"] = OrderedJson::object();
        writeIndex(index);

        auto m = makeMachine();
        QVERIFY(m->init());
        QCOMPARE(m->entityVos.size(), 2);
        QVERIFY(!m->getEntityById(kNoteA)->isLoaded());
        QVERIFY(m->getEntityById(kNoteB)->isLoaded());
        // The current note and the one in the map are the same object, so an edit to one cannot
        // miss the other.
        QCOMPARE(m->curEntity, m->getEntityById(kNoteB));
    }

    // The index names A as the current note, but A has no file. The load still succeeds, without a
    // current note and with a text that explains why.
    void missingCurrentNoteFileSetsErrorText()
    {
        OrderedJson index;
        index["curEntity"] = kNoteA.toStdString();
        index["allNoteList"] = {kNoteA.toStdString()};
        index["entityVos"][kNoteA.toStdString()] = indexEntry(kNoteA, 0, QStringLiteral("A"));
        writeIndex(index);

        auto m = makeMachine();
        QVERIFY(m->init());
        QVERIFY(!m->curEntity);
        QVERIFY(m->errorTxt.endsWith(QStringLiteral(" entityVos has this entity")));
        // Called without an argument, it clears the text.
        m->setErrorTxt();
        QVERIFY(m->errorTxt.isEmpty());
        QVERIFY(!m->getEntityDetailById(QString()));
    }

    // A note file over 1 MB has its text decoded straight from the file: the note read is the one
    // the general reader gives, and a damaged text still makes the note unreadable.
    void bigNoteFilesReadAsTheParserReadsThem_data()
    {
        // Bytes put into the middle of the stored text; empty for the row that must read normally.
        QTest::addColumn<QByteArray>("damage");
        QTest::addColumn<bool>("readable");
        QTest::newRow("whole") << QByteArray() << true;
        QTest::newRow("lone surrogate") << QByteArray("\\udc00") << false;
        // The length is given because a zero byte would otherwise count as the end of the string,
        // leaving nothing to insert.
        QTest::newRow("raw NUL") << QByteArray("\0", 1) << false;
        // The byte 0xFF does not occur in valid UTF-8.
        QTest::newRow("invalid UTF-8") << QByteArray("\xff") << false;
    }
    void bigNoteFilesReadAsTheParserReadsThem()
    {
        QFETCH(QByteArray, damage);
        QFETCH(bool, readable);
        auto m = makeMachine();
        QVERIFY(m->init());
        QString text;
        // Grows to at least 1,228,800 characters, above the 1,048,576 bytes checked below. The
        // line mixes quotes, backslashes, line breaks and characters of two to four bytes, so that
        // escapes and long sequences occur all through the text.
        for (int i = 0; text.size() < 1200 * 1024; ++i)
            text += QStringLiteral("Zeile %1 \"mit\" Umlauten äöü, 中文 und 😀\\tTab\n\n").arg(i);
        QByteArray file = noteFile(kNoteA, QStringLiteral("Big"));
        // The content as it stands in the file, with its quotes and escaped line breaks. The
        // breaks set it apart from the title and the summary, so replacing it changes the content
        // alone.
        const QByteArray small = QByteArray::fromStdString(OrderedJson((QStringLiteral("Big") + QStringLiteral("\n\n")).toStdString()).dump());
        const QByteArray big = QByteArray::fromStdString(OrderedJson(text.toStdString()).dump());
        QVERIFY(file.contains(small));
        QByteArray stored = big;
        // Goes in front of the first "Zeile" after the midpoint, so the damage cannot split an
        // escape or a character and lies far behind the start of the text.
        stored.insert(stored.indexOf("Zeile", stored.size() / 2), damage);
        // The bytes are exchanged in the finished file, because a JSON writer would refuse the
        // invalid UTF-8 of the last row.
        file.replace(small, stored);
        QVERIFY(file.size() > 1024 * 1024);
        writeMachineBytes(noteFilePath(kNoteA), file);

        // Reads the note without going through a store's map, as a worker does for a note about to
        // be opened.
        const std::optional<Entity> read = NoteMachine::readNoteForOpening(kNoteA);
        QCOMPARE(read.has_value(), readable);
        if (!readable)
            return;
        QCOMPARE(read->content.value_or(QString()), text);
        QCOMPARE(read->title, QStringLiteral("Big"));
        QCOMPARE(read->updateTime, qint64(1700000000000));
        QCOMPARE(read->width, 880);
    }

    // A note read for opening hands its big diagram texts to the installed reader, with the bytes
    // the note's own text is made of (escapes decoded); the note carries what was read, given out
    // once and only for that very text. A small diagram, and a note read for any other purpose,
    // read nothing ahead.
    void bigDiagramsAreReadAheadForOpening_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("forOpening");
        QTest::addColumn<bool>("readAhead");
        QTest::addColumn<QString>("start");
        // Ten more than the limit, so the text counts as big without being much larger than
        // needed.
        const int big = int(kDiagramReadAheadBytes) + 10;
        QTest::newRow("big mind map") << "mindMapContent" << big << true << true << QString();
        QTest::newRow("big flowchart") << "flowChartContent" << big << true << true << QString();
        // Dropped, as the general reader drops it.
        QTest::newRow("byte-order mark first") << "mindMapContent" << big << true << true << QStringLiteral("\uFEFF");
        QTest::newRow("small mind map") << "mindMapContent" << 1000 << true << false << QString();
        QTest::newRow("not for opening") << "mindMapContent" << big << false << false << QString();
    }
    void bigDiagramsAreReadAheadForOpening()
    {
        QFETCH(QString, field);
        QFETCH(int, size);
        QFETCH(bool, forOpening);
        QFETCH(bool, readAhead);
        QFETCH(QString, start);
        // Keeps what the reader was given, so that the test can compare it after the store has
        // handed it back.
        struct Read : DiagramTextRead
        {
            DiagramField field;
            std::string bytes;
        };
        // Atomic, so that the count holds whichever thread calls the reader.
        std::atomic<int> calls{0};
        // The reader is installed for the whole process and refers to the local counter, so it
        // must be removed before the counter goes.
        setDiagramTextReader([&calls](DiagramField field, std::string_view utf8) {
            ++calls;
            auto read = std::make_shared<Read>();
            read->field = field;
            // Copied, because the view may not stay valid after the call.
            read->bytes = std::string(utf8);
            return read;
        });
        // Runs on every way out, including an early return from a failed check. It is declared
        // after the counter and so is destroyed before it.
        const auto uninstall = qScopeGuard([] { setDiagramTextReader(nullptr); });
        // Quotes and a character outside the BMP: escaped in the file, not in what is read.
        QString text = start + QStringLiteral("{\"t\":\"😀 ");
        // Fills up to exactly the wanted size. For 1000, the start takes 9 units, the emoji being
        // two of them, and the end takes 2, which leaves 989 letters.
        text += QString(size - text.size() - 2, QLatin1Char('x')) + QStringLiteral("\"}");
        OrderedJson file = OrderedJson::parse(noteFile(kNoteA, QStringLiteral("A")).toStdString());
        file[field.toStdString()] = text.toStdString();
        writeMachineBytes(noteFilePath(kNoteA), QByteArray::fromStdString(file.dump()));
        // Used when the note is read through a store: with this index A is listed there as the
        // current note.
        writeIndex(twoNoteIndex(QStringLiteral("A")));

        std::shared_ptr<Entity> note;
        if (forOpening) {
            std::optional<Entity> read = NoteMachine::readNoteForOpening(kNoteA);
            QVERIFY(read);
            // Moved into a shared note, so that both branches continue with the same type.
            note = std::make_shared<Entity>(std::move(*read));
        } else {
            auto m = makeMachine();
            QVERIFY(m->init());
            // The machine ends with this block, but the shared pointer keeps the note alive for
            // the checks below.
            note = m->getEntityDetailById(kNoteA);
            QVERIFY(note);
        }
        const bool mind = field == QLatin1String("mindMapContent");
        const QString &stored = mind ? note->mindMapContent : note->flowChartContent;
        // Converting to UTF-8 and back drops a leading byte-order mark, as the note does, and
        // leaves the other texts as they are.
        QCOMPARE(stored, QString::fromUtf8(text.toUtf8()));
        QCOMPARE(calls.load(), readAhead ? 1 : 0);
        std::shared_ptr<DiagramReadAhead> &ahead = mind ? note->mindMapReadAhead : note->flowChartReadAhead;
        QCOMPARE(bool(ahead), readAhead);
        // The other diagram of the note is empty, so nothing may have been read ahead for it.
        QVERIFY(!(mind ? note->flowChartReadAhead : note->mindMapReadAhead));
        if (!readAhead)
            return;
        // An equal text held elsewhere is not the text read.
        QVERIFY(!ahead->take(QString(stored.constData(), stored.size())));
        // Copying a QString shares its characters, so this counts as the same text, while the deep
        // copy above was refused. That refusal did not use up what had been read.
        const QString shared = stored;
        const std::shared_ptr<DiagramTextRead> taken = ahead->take(shared);
        // The store hands back the base type; the cast confirms that it is the object made by the
        // installed reader.
        const auto *read = dynamic_cast<const Read *>(taken.get());
        QVERIFY(read);
        QCOMPARE(read->field, mind ? DiagramField::mindMap : DiagramField::flowChart);
        // The reader gets the bytes before a byte-order mark is dropped, so they are compared with
        // the whole text.
        QCOMPARE(read->bytes, text.toStdString());
        QVERIFY(!ahead->take(stored)); // once

        // Another version of the diagram drops what was read of this one, and so does unloading.
        std::optional<Entity> again = NoteMachine::readNoteForOpening(kNoteA);
        QVERIFY(again && (mind ? again->mindMapReadAhead : again->flowChartReadAhead));
        Entity::Update update;
        (mind ? update.mindMapContent : update.flowChartContent) = stored;
        again->update(update);
        QVERIFY(!(mind ? again->mindMapReadAhead : again->flowChartReadAhead));
        again = NoteMachine::readNoteForOpening(kNoteA);
        // Unloading the note drops both diagrams' reads, not just the one under test.
        again->clearContent();
        QVERIFY(!again->mindMapReadAhead && !again->flowChartReadAhead);
    }

    // A note read on a worker for opening is taken into the map only while nothing newer of it
    // can exist: a note changed since the read (the index has another time of change) is read
    // again the usual way when it is opened.
    void aReadNoteIsTakenOnlyWhenCurrent_data()
    {
        // Added to the time of change in the map; 1 is enough to make the note differ from the
        // file that was read.
        QTest::addColumn<qint64>("changedBy");
        QTest::addColumn<bool>("taken");
        QTest::newRow("as read") << qint64(0) << true;
        QTest::newRow("changed since the read") << qint64(1) << false;
    }
    void aReadNoteIsTakenOnlyWhenCurrent()
    {
        QFETCH(qint64, changedBy);
        QFETCH(bool, taken);
        writeMachineBytes(noteFilePath(kNoteA), noteFile(kNoteA, QStringLiteral("A")));
        writeMachineBytes(noteFilePath(kNoteB), noteFile(kNoteB, QStringLiteral("B")));
        writeIndex(twoNoteIndex(QStringLiteral("B")));
        auto m = makeMachine();
        QVERIFY(m->init());
        const std::shared_ptr<Entity> known = m->getEntityById(kNoteB);
        QVERIFY(known && !known->isLoaded());

        std::optional<Entity> read = NoteMachine::readNoteForOpening(kNoteB);
        QVERIFY(read);
        // Stands for a change made in the store while a worker was still busy with the file.
        known->updateTime += changedBy;
        auto note = std::make_shared<Entity>(std::move(*read));
        QCOMPARE(m->adoptReadNote(note), taken);
        // When the note is taken, the map holds that very object and not a copy; otherwise the
        // known one stays.
        QCOMPARE(m->getEntityById(kNoteB) == note, taken);
        // Opening works in both cases: a note that was turned down is simply read again.
        const std::shared_ptr<Entity> opened = m->getEntityDetailById(kNoteB);
        QVERIFY(opened && opened->isLoaded());
        QCOMPARE(opened->title, QStringLiteral("B"));
    }

    // The accounts contain path separators, characters that Windows forbids in file names, dots
    // alone and letters outside ASCII.
    void accountIndexFileNameIsSafe_data()
    {
        QTest::addColumn<QString>("account");
        QTest::newRow("phone") << "13800000000";
        QTest::newRow("e-mail") << "someone.else@example.com";
        QTest::newRow("slash") << "../../etc/passwd";
        QTest::newRow("backslash") << "..\\..\\windows";
        QTest::newRow("windows specials") << "a:b*c?d\"e<f>g|h";
        QTest::newRow("dots") << "..";
        QTest::newRow("non-ascii") << QString::fromUtf8("用户@例子.中国");
    }

    void accountIndexFileNameIsSafe()
    {
        QFETCH(QString, account);
        const QString name = NoteMachine::accountIndexFileName(account);
        QVERIFY(name.endsWith(QStringLiteral("db.json")));
        // Besides letters and digits just these few signs may appear; the percent sign introduces
        // an encoded character.
        for (const QChar c : name)
            QVERIFY2(c.isLetterOrNumber() || QStringLiteral("%@+-_.").contains(c), qPrintable(name));
        // Without this, an account made of dots could lead to a folder above the data folder.
        QVERIFY(!name.contains(QStringLiteral("..")));
        // The encoding is reversible, so two accounts never share a file.
        const QString encoded = name.chopped(QStringLiteral("-db.json").size());
        // Decoding the part before "-db.json" has to give back the exact account.
        QCOMPARE(QUrl::fromPercentEncoding(encoded.toLatin1()), account);
    }

    void signedInAccountUsesItsOwnIndexFile()
    {
        // Set before the load, which picks the index file by the account it finds here. The slash
        // also checks that the encoded name stays inside the data folder.
        m_prefs->setString(QStringLiteral("user_phone"), QStringLiteral("a/b@example.com"));
        auto m = makeMachine();
        QVERIFY(m->init());
        QVERIFY(m->flushPendingSaves());
        const QString accountFile = NoteMachine::accountIndexFileName(QStringLiteral("a/b@example.com"));
        QCOMPARE(m->indexFileName(), accountFile);
        QVERIFY(QFileInfo::exists(dataFile(accountFile)));
        // The index for nobody signed in must not appear beside the account's own.
        QVERIFY(!QFileInfo::exists(dataFile(QStringLiteral("db.json"))));
    }

    // A load reads the index as last saved, even when that save has not reached the disk yet.
    void loadReadsTheLastSave_data()
    {
        QTest::addColumn<QString>("account");
        QTest::newRow("same index") << QString();
        QTest::newRow("signing in: the account's index") << QStringLiteral("13800000000");
    }
    void loadReadsTheLastSave()
    {
        QFETCH(QString, account);
        // A delay of a minute keeps the saves below in memory, so a load that looked at the disk
        // alone would see the old state.
        auto m = makeMachine(60000);
        QVERIFY(m->init());
        QVERIFY(m->flushPendingSaves());
        QVERIFY(m->isFirstLaunch);
        const int notes = m->allNoteList.size();

        // Assigned directly, which saves nothing by itself; the value reaches the index with the
        // save that follows.
        m->sortRule = 3;
        m->setIsFirstLaunch();
        if (!account.isEmpty()) {
            // Follows the steps of signing in: the notes are saved under the account's file, the
            // store is emptied, the empty state is saved to the old file, and then the account is
            // set. The next load must find the notes in the account's pending save.
            m->save(NoteMachine::accountIndexFileName(account));
            m->clearAll();
            m->save();
            m_prefs->setString(QStringLiteral("user_phone"), account);
        }
        QVERIFY(m->hasPendingSaves());
        // Loads again into the same store, with the saves still pending.
        QVERIFY(m->init());
        QCOMPARE(m->loadReport.indexProblem, NoteMachine::LoadReport::IndexProblem::None);
        QCOMPARE(m->isFirstLaunch, false);
        // The file on disk does not have the 3 yet, so the value can come from the pending save
        // alone.
        QCOMPARE(m->sortRule, 3);
        QCOMPARE(m->allNoteList.size(), notes);
    }

    // Checks three rules of save(): saves to one file within the delay become a single write of
    // the newest state, a save to another file keeps the state of its moment, and destroying the
    // store writes what is left.
    void savesAreMergedAndKeepTheirSnapshot()
    {
        auto m = makeMachine(60000);
        QVERIFY(m->init());
        QVERIFY(m->flushPendingSaves());
        const QString db = dataFile(QStringLiteral("db.json"));

        m->sortRule = 3;
        m->save();
        m->sortRule = 4;
        m->save();
        // Nothing written yet; one pending write carries the newer state.
        QCOMPARE(readJson(db)["sortRule"].get<int>(), 0);
        QVERIFY(m->hasPendingSaves());
        QVERIFY(m->flushPendingSaves());
        QVERIFY(!m->hasPendingSaves());
        QCOMPARE(readJson(db)["sortRule"].get<int>(), 4);

        // A save to another file keeps the state of its moment (the account switch saves, empties
        // the store and saves the empty index).
        m->save(QStringLiteral("other-db.json"));
        // Empties the store after the first of the two saves, whose snapshot must not be affected.
        m->clearAll();
        m->save();
        QVERIFY(m->flushPendingSaves());
        // The other file has both example notes, although the store was already empty when the
        // file was written.
        QCOMPARE(readJson(dataFile(QStringLiteral("other-db.json")))["entityVos"].size(), size_t(2));
        QCOMPARE(readJson(db)["entityVos"].size(), size_t(0));

        // shouldUpdate false leaves the stamp alone.
        m->lastUpdateTime = 5;
        m->save(QString(), false);
        QCOMPARE(m->lastUpdateTime, qint64(5));
        m->save();
        // The clock is fixed in init(), so the stamp can be compared exactly.
        QCOMPARE(m->lastUpdateTime, Clock::now());
        // Destroying the store writes what is pending.
        m.reset();
        // Nothing was flushed after the last save, so the stamp can have reached the file through
        // the destructor alone.
        QCOMPARE(readJson(db)["lastUpdateTime"].get<qint64>(), Clock::now());
    }

    // The index copied a slice at a time: it lists the notes the map holds when it ends, even when
    // notes came or went meanwhile; a whole save() in the middle wins and the sliced one is dropped.
    void slicedSaveFollowsTheMap_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("nothing") << QString();
        QTest::newRow("a note comes in") << QStringLiteral("add");
        QTest::newRow("a note goes") << QStringLiteral("remove");
        QTest::newRow("a whole save") << QStringLiteral("save");
    }
    void slicedSaveFollowsTheMap()
    {
        QFETCH(QString, meanwhile);
        auto m = makeMachine(60000);
        QVERIFY(m->init());
        QVERIFY(m->flushPendingSaves());
        // Puts a note into the map and the list directly, without asking for a save, so that no
        // other write interferes with the sliced one.
        const auto add = [&m](int i) {
            Entity::NewOptions options;
            options.title = QStringLiteral("Note %1").arg(i);
            auto note = std::make_shared<Entity>(m->version, options);
            m->entityVos.insert(note->id, note);
            m->allNoteList.append(note->id);
            return note->id;
        };
        // With the two example notes this makes 302, enough for the copying to be split up.
        for (int i = 0; i < 300; ++i)
            add(i);
        m->sortRule = 7;
        // Stays empty until the callback runs, which tells "not finished yet" from "finished and
        // dropped".
        std::optional<bool> queued;
        // The rest of this block runs before the event loop does, so the change below falls
        // between the start of the sliced save and its end.
        m->saveInSlices(0, [&queued](bool q) { queued = q; });
        if (meanwhile == QLatin1String("add")) {
            add(300);
        } else if (meanwhile == QLatin1String("remove")) {
            // The note is taken out of the map and of the list, since the written index is
            // compared with both.
            const QString gone = m->allNoteList.at(5);
            m->entityVos.remove(gone);
            m->allNoteList.removeAll(gone);
        } else if (meanwhile == QLatin1String("save")) {
            // Takes its snapshot now, while the sort rule is still 7.
            m->save(QString(), false);
        }
        // Changed once more after everything else: a sliced save that runs to its end writes 8,
        // while the whole save keeps its 7.
        m->sortRule = 8;
        QTRY_VERIFY(queued.has_value());
        // False tells the caller that the sliced save was dropped in favour of the whole one.
        QCOMPARE(*queued, meanwhile != QLatin1String("save"));
        QVERIFY(m->flushPendingSaves());
        const OrderedJson db = readJson(dataFile(QStringLiteral("db.json")));
        QCOMPARE(db["sortRule"].get<int>(), meanwhile == QLatin1String("save") ? 7 : 8);
        QStringList written;
        for (const auto &[key, value] : db["entityVos"].items())
            written << QString::fromStdString(key);
        // The order is compared as well: the index has to list the entries in the order of the
        // map's keys.
        QCOMPARE(written, m->entityVos.keys());
        QStringList listed;
        for (const auto &id : db["allNoteList"])
            listed << QString::fromStdString(id.get<std::string>());
        QCOMPARE(listed, m->allNoteList);
    }

    // Without an account, cleanAllData() does nothing. With one, it removes the note files, the
    // attached files, the stored sync key and the remembered account, and leaves the account's
    // index empty.
    void cleanAllDataRemovesTheAccount()
    {
        auto m = makeMachine();
        QVERIFY(m->init());
        QVERIFY(m->flushPendingSaves());
        // Nobody signed in: nothing happens.
        m->cleanAllData();
        QCOMPARE(m->allNoteList.size(), 2);

        m->userInfo.insert(QStringLiteral("phone"), QStringLiteral("13800000000"));
        m->setMd5key(QStringLiteral("k"));
        // Asked for before the cleaning, because the name depends on the account that is then
        // removed.
        const QString accountFile = m->indexFileName();
        writeMachineBytes(dataFile(QStringLiteral("file/pic.png")), "png");
        m->cleanAllData();
        QVERIFY(m->flushPendingSaves());
        QVERIFY(!QFileInfo::exists(noteFilePath(kRootId)));
        QVERIFY(!QFileInfo::exists(dataFile(QStringLiteral("file/pic.png"))));
        QCOMPARE(readJson(dataFile(accountFile))["entityVos"].size(), size_t(0));
        QVERIFY(!m_credentials->read(NoteMachine::syncKeyCredentialName(accountFile)));
        // The remembered account is set to an empty text; the entry itself is not removed.
        QCOMPARE(m_prefs->getString(QStringLiteral("user_phone")), std::optional<QString>(QString()));
        // The store then loads "db.json" again.
        QTRY_COMPARE(m->allNoteList.size(), 2);
    }

    // Follows the login token on two ways: out of the preferences, where it may still lie, and in
    // through setUserInfo(). On both it has to end up in the credential store and not in the
    // preferences file.
    void loginTokenStaysInCredentialStore()
    {
        // A token an earlier version left in the preference store is moved.
        m_prefs->setString(QStringLiteral("user_token"), QStringLiteral("tok-1"));
        // The nickname is no secret and is read from the preferences as before.
        m_prefs->setString(QStringLiteral("user_nickname"), QStringLiteral("Ann"));
        auto m = makeMachine();
        m->getUserFromLocal();
        QCOMPARE(m->userInfo.value(QStringLiteral("token")).toString(), QStringLiteral("tok-1"));
        QCOMPARE(m->userInfo.value(QStringLiteral("nickname")).toString(), QStringLiteral("Ann"));
        QVERIFY(!m_prefs->contains(QStringLiteral("user_token")));
        QCOMPARE(m_credentials->read(QStringLiteral("user_token")),
                 std::optional<QString>(QStringLiteral("tok-1")));

        // Works on a copy, so the store sees the new token first through setUserInfo().
        QVariantMap info = m->userInfo;
        info.insert(QStringLiteral("token"), QStringLiteral("tok-2"));
        info.insert(QStringLiteral("phone"), QStringLiteral("13800000000"));
        m->setUserInfo(info);
        QVERIFY(!m_prefs->contains(QStringLiteral("user_token")));
        QCOMPARE(m_credentials->read(QStringLiteral("user_token")),
                 std::optional<QString>(QStringLiteral("tok-2")));
        // The preferences are written with a delay; the file has to be up to date before it is
        // searched.
        QVERIFY(m_prefs->flush());
        // Both tokens begin with this text, so a leftover of either would be found.
        QVERIFY(!readMachineBytes(m_dir->path() + QStringLiteral("/prefs.ini")).contains("tok-"));
    }

    // When the credential store takes nothing, moving a secret would lose it. Token and sync key
    // have to stay where they were and still be usable.
    void unavailableCredentialStoreLosesNothing()
    {
        m_prefs->setString(QStringLiteral("user_token"), QStringLiteral("tok-1"));
        writeMachineBytes(noteFilePath(kNoteA), noteFile(kNoteA, QStringLiteral("A")));
        OrderedJson index;
        index["md5key"] = "s3cret-sync-key";
        index["allNoteList"] = {kNoteA.toStdString()};
        index["entityVos"][kNoteA.toStdString()] = indexEntry(kNoteA, 0, QStringLiteral("A"));
        writeIndex(index);

        // Built by hand, because makeMachine() would pass the working credential store.
        NoteMachine::Services s;
        s.preferences = m_prefs;
        s.credentials = std::make_shared<UnavailableCredentials>();
        s.autoInit = false;
        s.analysisDelayMs = 0;
        NoteMachine m(s);
        QVERIFY(m.init());
        QVERIFY(m.flushPendingSaves());
        // The token stays where an earlier version left it and is used.
        QCOMPARE(m.userInfo.value(QStringLiteral("token")).toString(), QStringLiteral("tok-1"));
        QCOMPARE(m_prefs->getString(QStringLiteral("user_token")), std::optional<QString>("tok-1"));
        // The sync key is usable for this run; the index is not rewritten just to drop it.
        QCOMPARE(m.md5key, QStringLiteral("s3cret-sync-key"));
        // This file holds the one lasting copy of the key, so a write that left it out would lose
        // the key at the next start.
        QVERIFY(readMachineBytes(dataFile(QStringLiteral("db.json"))).contains("s3cret-sync-key"));
    }

    void themeSettersWriteOnlyChanges()
    {
        auto m = makeMachine();
        QSignalSpy changed(m.get(), &NoteMachine::changed);
        // These five values are the defaults, so none of the calls may notify or write anything.
        m->setThemeMode(ThemeMode::System);
        m->setThemeStyle(QStringLiteral("light"));
        m->setThemeFontFamily(QStringLiteral("msyh"));
        m->setThemeFontSize(16);
        m->setThemeLanguage(QString(), QString());
        QCOMPARE(changed.count(), 0);
        QVERIFY(m_prefs->keys().isEmpty());

        m->setThemeMode(ThemeMode::Dark);
        m->setThemeColor(QColor::fromRgba(0xFFFFFFFF));
        // Sets the same colour again: five calls follow the defaults, but this repeat is silent,
        // which leaves 4 notifications.
        m->setThemeColor(QColor::fromRgba(0xFFFFFFFF));
        m->setThemeLanguage(QStringLiteral("zh"), QStringLiteral("TW"));
        m->setThemeFontSize(18);
        QCOMPARE(changed.count(), 4);
        QCOMPARE(m_prefs->getString(QStringLiteral("theme_mode")), std::optional<QString>("dark"));
        // The colour is stored as an unsigned decimal number: 0xFFFFFFFF is 4294967295. The next
        // check turns the text back into the same colour.
        QCOMPARE(m_prefs->getString(QStringLiteral("theme_color")),
                 std::optional<QString>("4294967295"));
        QCOMPARE(stringToColor(*m_prefs->getString(QStringLiteral("theme_color"))).rgba(), 0xFFFFFFFFu);
        QCOMPARE(m_prefs->getString(QStringLiteral("theme_language")), std::optional<QString>("zh"));
        QCOMPARE(m_prefs->getString(QStringLiteral("theme_country")), std::optional<QString>("TW"));
        QCOMPARE(m_prefs->getDouble(QStringLiteral("theme_font_size")), std::optional<double>(18));

        // setDefaultTheme neither writes nor notifies.
        m->setDefaultTheme(ThemeMode::Light, QStringLiteral("eyes"), std::nullopt, std::nullopt,
                           QStringLiteral("simkai"), 20, QStringLiteral("en"), QStringLiteral("US"));
        QCOMPARE(changed.count(), 4);
        // The value is in use, yet the preferences do not have it, so a default cannot pass for
        // the user's choice later.
        QCOMPARE(m->themeValues().style, QStringLiteral("eyes"));
        QCOMPARE(m_prefs->getString(QStringLiteral("theme_style")), std::nullopt);
    }

    void downloadFontFromUrl()
    {
        auto m = makeMachine();
        // init() is not called in this test, so the data path has to be set by hand.
        m->localPath = getLocalPath();
        const QString fonts = dataFile(QStringLiteral("fonts"));

        // No file host configured: fails, nothing fetched.
        std::optional<std::pair<bool, QString>> result;
        m->downloadFontFromUrl(QStringLiteral("simkai"),
                               [&](bool ok, const QString &path) { result = {ok, path}; });
        // The outcome is checked right after the call: the callback has to have run by then, and
        // an empty result would mean that it has not.
        QVERIFY(result && !result->first);
        QVERIFY(m_downloads->urls.isEmpty());

        m->fileHostUrl = QStringLiteral("https://files.example.org/");
        // Emptied before a new request, so that the previous outcome cannot satisfy the next
        // check.
        result.reset();
        m->downloadFontFromUrl(QStringLiteral("simkai"),
                               [&](bool ok, const QString &path) { result = {ok, path}; });
        QVERIFY(result && result->first);
        QCOMPARE(result->second, fonts + QStringLiteral("/simkai.ttf"));
        // The host ends with a slash, and the address still has a single one before "static".
        QCOMPARE(m_downloads->urls.value(0),
                 QUrl(QStringLiteral("https://files.example.org/static/fonts/simkai.ttf")));

        // A present file answers at once.
        writeMachineBytes(fonts + QStringLiteral("/simhei.ttf"), "font");
        result.reset();
        m->downloadFontFromUrl(QStringLiteral("simhei"),
                               [&](bool ok, const QString &path) { result = {ok, path}; });
        QVERIFY(result && result->first);
        // The count is still 1: the font was found on disk and nothing was requested.
        QCOMPARE(m_downloads->urls.size(), 1);

        // A family that is no plain file name is refused.
        result.reset();
        m->downloadFontFromUrl(QStringLiteral("../evil"),
                               [&](bool ok, const QString &path) { result = {ok, path}; });
        QVERIFY(result && !result->first);
        // The name was refused before a request was made, so no address or target was built from
        // it.
        QCOMPARE(m_downloads->urls.size(), 1);

        // The name is in order this time; the failure comes from the download and has to reach the
        // caller.
        m_downloads->result = false;
        result.reset();
        m->downloadFontFromUrl(QStringLiteral("simfang"),
                               [&](bool ok, const QString &path) { result = {ok, path}; });
        QVERIFY(result && !result->first);
    }
};

// Provides an event loop without a GUI application. The loads, the delayed saves and the QTRY
// checks depend on that loop.
QTEST_GUILESS_MAIN(TestNoteMachine)
#include "tst_note_machine.moc"
