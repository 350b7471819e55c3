// The file sync centre: the entry map and its folder operations, the two-way pass against the
// test server, the watcher, the attachment data and the table paging.

#include "cloud_fixture.h"

#include "file_center/file_center.h"
#include "file_center/file_center_map.h"
#include "file_center/file_center_watcher.h"
#include "file_center/file_manager_table.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <fcntl.h>
#include <unistd.h>

namespace {
// Both computers of the two-sided tests sign in with this account, which is what makes their files
// meet on the server.
const QString kAccount = QStringLiteral("fc@example.com");

// Missing parent folders are made and old content is replaced. The write also sets the
// modification time to now, so a test that needs a certain time must stamp the file afterwards.
// The QVERIFY leaves this helper alone: the calling test is marked as failed but runs on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that cannot be opened gives "<missing>", so a comparison can tell it from an empty file.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Milliseconds since the epoch, the unit of the test server's file times, so the two can be
// compared directly.
qint64 mtime(const QString &path)
{
    return QFileInfo(path).lastModified().toMSecsSinceEpoch();
}

// Adds a file centre and its folder to the cloud fixture. The order in start() matters: server and
// store first, then the sign-in and the user's data, and the centre last, since it is built on the
// store and the cloud client.
struct CenterFixture : CloudFixture
{
    std::unique_ptr<FileCenter> center;
    QString root;
    QString userId;

    // Stops with false at the first step that fails, so a test can check the whole start with one
    // QVERIFY. Without sign-in the user id stays empty, and key() has no meaningful result.
    bool start(bool signIn = true)
    {
        if (!setUp())
            return false;
        if (signIn) {
            if (signInByCode(kAccount).value(QStringLiteral("status")) != QLatin1String("OK"))
                return false;
            // The flag is set on the server's account before the user data is fetched, so the
            // fetched data can already reflect it.
            server->accounts[kAccount].openSync = true;
            if (wait([&](CloudApi::Done done) { cloud->getUserInfoApi(*m, done); }).value(QStringLiteral("status"))
                != QLatin1String("OK"))
                return false;
            userId = m->userInfo.value(QStringLiteral("id")).toString();
        }
        makeCenter();
        root = center->folder();
        QDir().mkpath(root);
        // An empty folder name means that the store has not loaded its data folder, in which case
        // no test could go on.
        return !root.isEmpty();
    }

    // A centre made afresh (the application's next start). Files go up as soon as they are
    // not open for writing; tests that look at the settling set their own time.
    void makeCenter()
    {
        // The old centre is destroyed before the new one is built. Assigning alone would construct
        // the new one while the old one still worked on the same folder.
        center.reset();
        center = std::make_unique<FileCenter>(*m, cloud);
        center->timings.settleMs = 0;
    }

    QString local(const QString &relative) const { return root + QLatin1Char('/') + relative; }
    // local() and key() map one relative name to its two places: "deep/x.txt" lies below the root
    // on disk and under "<user id>/fileCenter/deep/x.txt" on the server.
    QString key(const QString &relative) const { return userId + QStringLiteral("/fileCenter/") + relative; }

    // True means that the callback came within 20 seconds, not that files were transferred: tests
    // with server faults expect true as well and then look at the counters and contents.
    bool pass(bool silent = true)
    {
        bool done = false;
        center->updateFileCenter(silent, [&] { done = true; });
        return QTest::qWaitFor([&] { return done; }, 20000);
    }
};
// A second computer signed in to the same account on the same test service: its own Documents
// folder with its data folder and file-centre folder, its own store and cloud client.
struct OtherComputer
{
    QTemporaryDir dir;
    std::shared_ptr<CloudApi> cloud;
    std::unique_ptr<NoteMachine> m;
    std::unique_ptr<FileCenter> center;
    QString root;

    bool start(CenterFixture &first)
    {
        // The Documents folder is a setting of the whole process. It is switched just long enough
        // for this store's init() to pick up its own folder, and set back to the first computer's
        // folder before the result is checked, so that a failure does not leave it changed.
        setDocumentsFolder(dir.path());
        CloudApi::Options options;
        options.http.connectTimeoutMs = 1500;
        options.http.receiveTimeoutMs = 1500;
        cloud = std::make_shared<CloudApi>(options);
        cloud->navigator = [](const QString &) { return true; };
        NoteMachine::Services services;
        services.preferences = std::make_shared<PreferenceStore>(dir.filePath(QStringLiteral("prefs.ini")));
        // Both computers must talk to the same test server, or neither would see what the other
        // uploads.
        services.preferences->setString(QStringLiteral("site_url"), first.server->siteAddress());
        services.credentials = std::make_shared<MemoryCredentialStore>();
        services.cloud = cloud;
        services.downloads = std::make_shared<TestDownloads>();
        // Loading is started by hand below, while the Documents folder points to this computer's
        // own directory.
        services.autoInit = false;
        services.analysisDelayMs = 60000;
        m = std::make_unique<NoteMachine>(services);
        const bool loaded = m->init();
        setDocumentsFolder(first.dir->path());
        if (!loaded)
            return false;
        QVariantMap result = first.wait([&](CloudApi::Done done) { cloud->loginApi(*m, kAccount, first.server->code, done); });
        if (result.value(QStringLiteral("status")) != QLatin1String("OK"))
            return false;
        result = first.wait([&](CloudApi::Done done) { cloud->getUserInfoApi(*m, done); });
        if (result.value(QStringLiteral("status")) != QLatin1String("OK"))
            return false;
        center = std::make_unique<FileCenter>(*m, cloud);
        center->timings.settleMs = 0;
        root = center->folder();
        QDir().mkpath(root);
        // Two equal roots would make the tests pass without any syncing, because both centres
        // would read the same files. The start therefore fails if the folder switch had no effect.
        return !root.isEmpty() && root != first.root;
    }
    // The centre works on the store it was built with and so has to go before it.
    ~OtherComputer()
    {
        center.reset();
        m.reset();
    }

    QString local(const QString &relative) const { return root + QLatin1Char('/') + relative; }
    bool pass()
    {
        bool done = false;
        center->updateFileCenter(true, [&] { done = true; });
        return QTest::qWaitFor([&] { return done; }, 20000);
    }
};

// Files whose names are given as raw bytes (not necessarily UTF-8), deleted again at the end
// (a temporary folder cannot delete what its listing does not show).
struct RawNamedFiles
{
    QList<QByteArray> paths;
    // Opens the file through POSIX calls, because a name held as QString cannot carry arbitrary
    // bytes such as 0xFF unchanged. Just the folder part is encoded by Qt; the name is appended as
    // it is.
    bool write(const QString &folder, const QByteArray &name, const QByteArray &bytes)
    {
        const QByteArray path = QFile::encodeName(folder) + '/' + name;
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        if (fd < 0)
            return false;
        // Remembered as soon as the file exists, so that it is deleted even if the write after it
        // fails.
        paths << path;
        const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
        // close() stands first in the condition so that the descriptor is released after a short
        // write too. A write of fewer bytes than asked for counts as a failure.
        return ::close(fd) == 0 && written;
    }
    ~RawNamedFiles()
    {
        for (const QByteArray &path : paths)
            ::unlink(path.constData());
    }
};

} // namespace

// The class holds no data: each test builds its own fixture or temporary folder, or works on plain
// values. Tests therefore do not depend on their order, apart from the texts loaded at the start.
class TestFileCenter : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { S::load(QLocale(QLocale::English)); }

    // ---- the map ----
    void fileType_data();
    void fileType();
    void confinement_data();
    void confinement();
    void localScanAndFolderOperations();
    void sizeTexts();
    void folderContentsAndBreadcrumbs();

    // ---- the pass ----
    void passBringsBothSidesLevel();
    void conflictKeepsBoth();
    void syncedTimesOutliveTheCenter();
    void failedUploadIsRetried();
    void expiredStorageKeyIsFetchedAgain();
    void failedInfoLeavesLocalTime();
    void hostileCloudNames_data();
    void hostileCloudNames();
    void passDroppedWhileBusy();
    void notSignedInPassIsLocalOnly();
    void anotherComputersChangeIsKept();
    void unknownCloudSideMovesNothing();
    void namesThatAreNotTextAreShownNotSynced();

    // ---- the watcher ----
    void watcherCoalescesAStorm();
    void watcherUploadsChangesAndDeletesKnownFiles();
    void watcherEventsDuringAPassAreDropped();
    void watcherVanishedFolderDeletesNothing();
    void watcherStartsOnceAndOnlyOnAFolder();
    void watcherAfterAPassSeesOnlyLaterChanges();
    void watcherAskedBeforeTheStoreLoadedStartsWithIt();
    void watcherKeepsAnotherComputersChange();
    void fileStillBeingWrittenGoesUpWhole();
    void refusedUploadIsShownAndRetried();

    // ---- attachments and the table ----
    void noteReferences_data();
    void noteReferences();
    void attachmentRebuild();
    void paging_data();
    void paging();
    void dataSourceFiltersSortAndSelection();
};

void TestFileCenter::fileType_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("type");
    // Just the part after the last dot counts, in lower case, so the result is "gz" and not
    // "tar.gz".
    QTest::newRow("archive") << "Archive.TAR.GZ" << "gz";
    QTest::newRow("no dot") << "README" << "";
    // The dot belongs to the folder and must not be taken for an extension: without the look at
    // the slash the type would be "notes/readme".
    QTest::newRow("dot in folder") << "old.notes/readme" << "";
    // A trailing slash is how the maps mark a folder, and it takes precedence over any extension.
    QTest::newRow("folder") << "photos/" << "dir";
    QTest::newRow("capitals") << "Photo.JPG" << "jpg";
}

void TestFileCenter::fileType()
{
    QFETCH(QString, path);
    QFETCH(QString, type);
    QCOMPARE(getFileType(path), type);
}

void TestFileCenter::confinement_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("safe");
    QTest::newRow("plain") << "a.txt" << true;
    QTest::newRow("nested") << "a/b/c.txt" << true;
    QTest::newRow("folder") << "a/b/" << true;
    QTest::newRow("parent") << "../a.txt" << false;
    // Going down first does not help: "a" is one level, but the two ".." after it end one level
    // above the root.
    QTest::newRow("inner parent") << "a/../../b.txt" << false;
    QTest::newRow("absolute") << "/etc/passwd" << false;
    QTest::newRow("backslash") << "a\\..\\b.txt" << false;
    QTest::newRow("drive") << "C:/x.txt" << false;
    QTest::newRow("dot") << "./a.txt" << false;
    QTest::newRow("empty segment") << "a//b.txt" << false;
    QTest::newRow("empty") << "" << false;
    // Put together from a QChar because a C string would end at the zero character. System calls
    // stop there as well and would work on "a" instead of the full name.
    QTest::newRow("nul") << QStringLiteral("a") + QChar(0) + QStringLiteral(".txt") << false;
}

void TestFileCenter::confinement()
{
    QFETCH(QString, path);
    QFETCH(bool, safe);
    QCOMPARE(isSafeRelativePath(path), safe);
    QTemporaryDir dir;
    // The path function must agree with the name check for each row, so that callers can rely on
    // either one.
    QCOMPARE(fileCenterLocalPath(dir.path(), path).has_value(), safe);
    // Nothing outside the folder is ever deleted or stamped.
    if (!safe) {
        // Each function that touches the disk refuses such a path itself, so the protection does
        // not rest on the caller having asked isSafeRelativePath() first.
        QVERIFY(!removeFromFileCenter(dir.path(), path));
        QVERIFY(!setFileCenterModifiedTime(dir.path(), path, 1000));
        QCOMPARE(getLocalFileCenterPath(dir.path(), path), QString());
    }
}

void TestFileCenter::localScanAndFolderOperations()
{
    QTemporaryDir dir;
    const QString root = dir.path();
    QDir().mkpath(root + QStringLiteral("/a/b"));
    // Names ending in ".partial" belong to downloads under way and must not appear in the scan
    // below.
    writeFile(root + QStringLiteral("/report.partial"), "x");
    writeFile(root + QStringLiteral("/n.txt"), "hello");
    QVERIFY(setFileCenterModifiedTime(root, QStringLiteral("n.txt"), 1700000000123));
    // The map sorts by name, which makes the comparison independent of the order in which the scan
    // returns the entries.
    QMap<QString, ListingItem> items;
    for (const ListingItem &item : readFromFileCenter(root))
        items.insert(item.name, item);
    // Folders end in a slash and are listed with size 0, each level as an entry of its own.
    QCOMPARE(items.keys(), (QStringList{"a/", "a/b/", "n.txt"}));
    QCOMPARE(items.value("a/b/").size, 0);
    QCOMPARE(items.value("n.txt").size, 5);
    QCOMPARE(items.value("n.txt").modified, 1700000000123);

    // Stamping a missing file has to fail without creating it, or the next scan would find an
    // empty file that nobody made.
    QVERIFY(!setFileCenterModifiedTime(root, QStringLiteral("missing.txt"), 5));
    QVERIFY(!QFileInfo::exists(root + QStringLiteral("/missing.txt")));
    // Makes the parent folders of the given file and not the file itself.
    ensureFileCenterDirExists(root, QStringLiteral("x/y/z.txt"));
    QVERIFY(QFileInfo(root + QStringLiteral("/x/y")).isDir());
    QVERIFY(!QFileInfo::exists(root + QStringLiteral("/x/y/z.txt")));
    // The folder exists by now, but a path is returned for files only, so the answer is empty.
    QCOMPARE(getLocalFileCenterPath(root, QStringLiteral("x/y/")), QString());
    // Deleting a file that is already gone counts as success, since the wanted state is reached.
    QVERIFY(removeFromFileCenter(root, QStringLiteral("nothing.txt")));
    QVERIFY(removeFromFileCenter(root, QStringLiteral("n.txt")));
    QVERIFY(!QFileInfo::exists(root + QStringLiteral("/n.txt")));
    QVERIFY(readFromFileCenter(root + QStringLiteral("/gone")).isEmpty());
}

void TestFileCenter::sizeTexts()
{
    QCOMPARE(formatTotalSize(0), QStringLiteral("0B"));
    // The unit changes at exactly 1048576 bytes. One byte less is 1023.999 KB, which rounds to
    // "1024.00KB" and does not become megabytes.
    QCOMPARE(formatTotalSize(1048575), QStringLiteral("1024.00KB"));
    QCOMPARE(formatTotalSize(1048576), QStringLiteral("1.00MB"));
    // The tile text starts at megabytes: 3072 bytes are about 0.003 MB and show as "0.00MB". At
    // the upload limit of 2^30 bytes it still reads 1024.00MB, and one byte more switches to "G".
    QCOMPARE(formatTileSize(3072), QStringLiteral("0.00MB"));
    QCOMPARE(formatTileSize(kUploadLimit), QStringLiteral("1024.00MB"));
    QCOMPARE(formatTileSize(kUploadLimit + 1), QStringLiteral("1.00G"));
    // Both ends are excluded: an empty file and one of exactly the limit are not uploaded, while
    // one byte below the limit is.
    QVERIFY(!isWithinUploadBound(0));
    QVERIFY(isWithinUploadBound(kUploadLimit - 1));
    QVERIFY(!isWithinUploadBound(kUploadLimit));
}

void TestFileCenter::folderContentsAndBreadcrumbs()
{
    CenterFixture f;
    QVERIFY(f.start(false));
    FileCenter &c = *f.center;
    // The entries are put straight into the map, without files or a server, because the folder
    // view is worked out from the map alone.
    c.fileCenterMap[QStringLiteral("a/b/c.txt")].isLocal = true;
    c.fileCenterMap[QStringLiteral("photos/")].isCloud = true;
    c.fileCenterMap[QStringLiteral("a.txt")].isLocal = true;
    c.fileCenterMap[QStringLiteral("B.txt")].isCloud = true;
    c.fileCenterMap[QStringLiteral("B.txt")].size = 1048576;
    QStringList names;
    for (const auto &item : c.getCurrentFolderContents())
        names << item.name;
    // The folder "a" has no entry of its own and is derived from "a/b/c.txt". Folders come first,
    // then files by character code, so "B.txt" precedes "a.txt". The bare entry "photos/", known
    // just from the cloud, is not listed.
    QCOMPARE(names, (QStringList{"a", "B.txt", "a.txt"}));
    QCOMPARE(c.getFileCenterTotalSize(), QStringLiteral("1.00MB"));
    c.setCurrentFileCenterFolder(QStringLiteral("a"));
    QCOMPARE(c.getCurrentFolderContents().first().name, QStringLiteral("b"));
    c.setCurrentFileCenterFolder(QStringLiteral("a/b"));
    QCOMPARE(c.getCurrentFolderContents().first().name, QStringLiteral("c.txt"));
    const auto crumbs = c.getFileCenterBreadcrumbs();
    // The first crumb is the root itself, and the following ones carry the path so far, "a" and
    // then "a/b", so that each can be used as the current folder.
    QCOMPARE(crumbs.size(), 3);
    QCOMPARE(crumbs.at(0).name, f.root);
    QCOMPARE(crumbs.at(1).path, QStringLiteral("a"));
    QCOMPARE(crumbs.at(2).path, QStringLiteral("a/b"));
}

void TestFileCenter::passBringsBothSidesLevel()
{
    CenterFixture f;
    QVERIFY(f.start());
    // Newer local copy of a file both sides agreed on: uploaded, then stamped with the service's
    // time.
    const qint64 old = f.server->putFile(f.key("up.txt"), "old");
    writeFile(f.local("up.txt"), "old");
    // With the same time on both sides the first pass has nothing to move and records this time as
    // agreed. The later local edit can then be told from a conflict.
    QVERIFY(setFileCenterModifiedTime(f.root, "up.txt", old));
    QVERIFY(f.pass());
    writeFile(f.local("up.txt"), "new local");
    // One minute ahead of the agreed time, while the cloud copy still has that time: a change on
    // this side alone, which leads to an upload.
    QVERIFY(setFileCenterModifiedTime(f.root, "up.txt", old + 60000));
    // Equal times: nothing moves, the entry takes the cloud's size.
    const qint64 same = f.server->putFile(f.key("same.txt"), "cloud-same");
    writeFile(f.local("same.txt"), "local");
    QVERIFY(setFileCenterModifiedTime(f.root, "same.txt", same));
    // Cloud only: a file in a sub-folder and an empty folder.
    f.server->putFile(f.key("deep/x.txt"), "from cloud");
    // A folder exists on the server just as a list entry with a trailing slash. It has no object
    // to download, and the pass has to create it locally.
    f.server->extraFileList.append(QJsonObject{{"name", "docs/"}, {"size", 0}, {"modified", 0}});
    // Local only: one uploaded, one empty and one sparse file of 2^30 bytes never are.
    writeFile(f.local("mine.txt"), "mine");
    writeFile(f.local("empty.bin"), "");
    {
        QFile big(f.local("big.bin"));
        QVERIFY(big.open(QIODevice::WriteOnly));
        // resize() sets the length without writing data, so the file reaches the limit without
        // filling the disk.
        QVERIFY(big.resize(kUploadLimit));
    }

    QVERIFY(f.pass());
    FileCenter &c = *f.center;
    QCOMPARE(readFile(f.local("same.txt")), QByteArray("local"));
    QCOMPARE(c.fileCenterMap.value("same.txt").size, 10);
    QCOMPARE(f.server->files.value(f.key("up.txt")), QByteArray("new local"));
    // After an upload the local file takes the server's time. Without that the two times would
    // differ, and the next pass would see a change that nobody made.
    QCOMPARE(mtime(f.local("up.txt")), f.server->fileTimes.value(f.key("up.txt")));
    QCOMPARE(readFile(f.local("deep/x.txt")), QByteArray("from cloud"));
    QCOMPARE(mtime(f.local("deep/x.txt")), f.server->fileTimes.value(f.key("deep/x.txt")));
    QVERIFY(QFileInfo(f.local("docs")).isDir());
    QVERIFY(c.fileCenterMap.value("deep/x.txt").isLocal); // a downloaded file is held here at once
    QVERIFY(c.fileCenterMap.value("docs/").isLocal);
    QCOMPARE(f.server->files.value(f.key("mine.txt")), QByteArray("mine"));
    QVERIFY(c.fileCenterMap.value("mine.txt").isCloud); // an uploaded file counts as used space
    QVERIFY(!f.server->files.contains(f.key("empty.bin")));
    QVERIFY(!f.server->files.contains(f.key("big.bin")));
    QVERIFY(c.fileCenterMap.value("big.bin").isLocal);
    QVERIFY(!QFileInfo::exists(f.local("deep/x.txt.partial")));
    QVERIFY(!f.m->isFileCenterBusy);

    // A second pass transfers nothing.
    c.counters = {};
    QVERIFY(f.pass());
    QCOMPARE(c.counters.uploads, 0);
    QCOMPARE(c.counters.downloads, 0);
    QCOMPARE(c.counters.listRequests, 1);

    // A cloud copy changed elsewhere replaces the unchanged local file.
    f.server->putFile(f.key("mine.txt"), "changed elsewhere");
    QVERIFY(f.pass());
    QCOMPARE(readFile(f.local("mine.txt")), QByteArray("changed elsewhere"));
    QVERIFY(c.lastConflicts.isEmpty());
}

void TestFileCenter::conflictKeepsBoth()
{
    CenterFixture f;
    QVERIFY(f.start());
    writeFile(f.local("plan.txt"), "v1");
    // This pass records the time at which both copies agree; the conflict below is measured
    // against it.
    QVERIFY(f.pass());
    QVERIFY(f.server->files.contains(f.key("plan.txt")));
    // Changed here and in the cloud since the copies last agreed.
    writeFile(f.local("plan.txt"), "local edit");
    // The stamp lies far before the agreed time. A local change is recognised by a different time,
    // not by a later one, so an edit that brings back an old date is kept too.
    QVERIFY(setFileCenterModifiedTime(f.root, "plan.txt", 1000));
    f.server->putFile(f.key("plan.txt"), "cloud edit");
    QSignalSpy kept(f.center.get(), &FileCenter::conflictsKept);
    QVERIFY(f.pass());
    // The cloud version keeps the name and the local one moves aside. Other computers then see no
    // change under the original name, just one more file.
    QCOMPARE(readFile(f.local("plan.txt")), QByteArray("cloud edit"));
    QCOMPARE(readFile(f.local("plan (conflict copy).txt")), QByteArray("local edit"));
    // One signal carries the list of all copies kept by the pass, instead of one signal per file.
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept.first().first().toStringList(), QStringList{"plan (conflict copy).txt"});
    // The kept copy is uploaded like any new local file.
    QCOMPARE(f.server->files.value(f.key("plan (conflict copy).txt")), QByteArray("local edit"));
}

void TestFileCenter::syncedTimesOutliveTheCenter()
{
    // The times both copies agreed on are kept on disk: a centre made afresh (the next start)
    // still tells an unchanged local file from one changed here. Names need JSON escaping.
    const QStringList names{QStringLiteral("plain.txt"), QStringLiteral("say \"hi\" \u00fc\u6587.txt"),
                            QStringLiteral("d/tab\tname.txt")};
    CenterFixture f;
    QVERIFY(f.start());
    for (const QString &name : names)
        writeFile(f.local(name), "v1");
    QVERIFY(f.pass());
    for (const QString &name : names)
        QVERIFY2(f.server->files.contains(f.key(name)), qPrintable(name));
    // Drops what the centre held in memory, so the next pass depends on the times read back from
    // disk.
    f.makeCenter();
    for (const QString &name : names)
        f.server->putFile(f.key(name), "cloud v2");
    QVERIFY(f.pass());
    for (const QString &name : names)
        QCOMPARE(readFile(f.local(name)), QByteArray("cloud v2"));
    // If a name were not found again in the stored record, for instance because of its quotes or
    // its tab, its unchanged local file could not be told from an edited one and would end up as a
    // conflict copy.
    QVERIFY(f.center->lastConflicts.isEmpty());
}

void TestFileCenter::failedUploadIsRetried()
{
    CenterFixture f;
    QVERIFY(f.start());
    writeFile(f.local("a.txt"), "payload");
    // A small, distinct time makes it visible below whether the file was stamped after the failed
    // upload.
    QVERIFY(setFileCenterModifiedTime(f.root, "a.txt", 5000));
    f.server->setFault(QStringLiteral("/oss"), CloudTestServer::Fault::Status500);
    QVERIFY(f.pass());
    QCOMPARE(mtime(f.local("a.txt")), 5000); // not stamped
    f.server->files.remove(f.key("a.txt")); // a refused upload stores nothing
    f.server->fileTimes.remove(f.key("a.txt"));
    // The service is asked for the new time after a successful upload, so a refused one must not
    // lead to this request.
    QCOMPARE(f.center->counters.infoRequests, 0);
    f.server->clearFaults();
    f.center->counters = {};
    QVERIFY(f.pass());
    QVERIFY(f.center->counters.uploads >= 1); // tried again
    QCOMPARE(f.server->files.value(f.key("a.txt")), QByteArray("payload"));
    // Once the upload has gone through, the stamp that was withheld before is made up for.
    QCOMPARE(mtime(f.local("a.txt")), f.server->fileTimes.value(f.key("a.txt")));
}

void TestFileCenter::expiredStorageKeyIsFetchedAgain()
{
    CenterFixture f;
    QVERIFY(f.start());
    f.m->accessKeyId = QStringLiteral("old-key");
    f.m->accessKeySecret = QStringLiteral("old-secret");
    // The server refuses the key the store holds at the start. A single pass must notice that,
    // fetch the current key and upload the file with it, without asking the user.
    f.server->rejectKeyId = QStringLiteral("old-key");
    writeFile(f.local("k.txt"), "key test");
    QVERIFY(f.pass());
    QCOMPARE(f.server->files.value(f.key("k.txt")), QByteArray("key test"));
    QCOMPARE(f.m->accessKeyId, QStringLiteral("test-key"));
}

void TestFileCenter::failedInfoLeavesLocalTime()
{
    CenterFixture f;
    QVERIFY(f.start());
    writeFile(f.local("i.txt"), "info");
    QVERIFY(setFileCenterModifiedTime(f.root, "i.txt", 7000));
    // The upload itself works, and just the request for the server's time fails. The pass must not
    // invent a time: the file and its map entry both keep 7000.
    f.server->setFault(QStringLiteral("/user/files/info"), CloudTestServer::Fault::Status500);
    QVERIFY(f.pass());
    QVERIFY(f.server->files.contains(f.key("i.txt")));
    QCOMPARE(mtime(f.local("i.txt")), 7000);
    QCOMPARE(f.center->fileCenterMap.value("i.txt").modified, 7000);
}

// These names would leave the folder if they were joined to the root as they stand. The last one
// is a folder, which takes a different way through the pass than a file.
void TestFileCenter::hostileCloudNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("parent") << "../escape.txt";
    QTest::newRow("deep parent") << "a/../../escape.txt";
    QTest::newRow("absolute") << "/tmp/escape.txt";
    QTest::newRow("backslash") << "..\\escape.txt";
    QTest::newRow("drive") << "C:\\escape.txt";
    QTest::newRow("parent folder") << "../escape/";
}

void TestFileCenter::hostileCloudNames()
{
    QFETCH(QString, name);
    CenterFixture f;
    QVERIFY(f.start());
    // The name is put into the list the server sends, with no object behind it, as the centre has
    // to reject it from the name alone.
    f.server->extraFileList.append(QJsonObject{{"name", name}, {"size", 4}, {"modified", 99}});
    // The folder also holds the preference file, written on a thread of its own: its save file may
    // come and go while it writes.
    QVERIFY(f.prefs->flush());
    // The listing is of the folder above the root, where "../escape.txt" would land. It is taken
    // after the preferences are flushed, so that their save file does not change it between the
    // two listings.
    const QStringList before = QDir(QFileInfo(f.root).absolutePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QVERIFY(f.pass());
    QVERIFY(!f.center->fileCenterMap.contains(name));
    QVERIFY(f.prefs->flush());
    QCOMPARE(QDir(QFileInfo(f.root).absolutePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/escape.txt")));
    // Deletes of such names are refused before anything is sent.
    const int sent = f.server->requestsTo(QStringLiteral("/user/files/delete")).size();
    QVariantMap result;
    bool done = false;
    // A refused delete still calls its callback, with the status "ERROR". A caller that waits for
    // the answer would hang otherwise.
    f.center->deleteFileInCloud(name, true, [&](const QVariantMap &r) {
        result = r;
        done = true;
    });
    QVERIFY(QTest::qWaitFor([&] { return done; }));
    QCOMPARE(result.value("status").toString(), QStringLiteral("ERROR"));
    // The number of delete requests on the server is unchanged, so the refusal was made on this
    // side.
    QCOMPARE(f.server->requestsTo(QStringLiteral("/user/files/delete")).size(), sent);
    QVERIFY(!f.center->deleteFileFromFileCenter(name));
}

void TestFileCenter::passDroppedWhileBusy()
{
    CenterFixture f;
    QVERIFY(f.start());
    // Set by hand, this looks like a pass under way. The second call must still run its callback,
    // or pass() would time out, and it must not even request the list.
    f.m->isFileCenterBusy = true;
    QVERIFY(f.pass());
    QCOMPARE(f.center->counters.listRequests, 0);
    f.m->isFileCenterBusy = false;
}

void TestFileCenter::notSignedInPassIsLocalOnly()
{
    CenterFixture f;
    QVERIFY(f.start(false));
    writeFile(f.local("l.txt"), "local");
    QVERIFY(f.pass());
    QCOMPARE(f.center->fileCenterMap.keys(), QStringList{"l.txt"});
    // Without a user there is no cloud side to ask. The local file is listed all the same, and the
    // busy flag is released at the end.
    QVERIFY(f.server->requestsTo(QStringLiteral("/user/files")).isEmpty());
    QVERIFY(!f.m->isFileCenterBusy);
}

// Two computers on one account. B changes a file and uploads it; A, closed meanwhile, changes its
// own copy later and starts: both versions are kept on both computers, B's under the name, A's as
// a conflict copy.
void TestFileCenter::anotherComputersChangeIsKept()
{
    CenterFixture a;
    QVERIFY(a.start());
    OtherComputer b;
    QVERIFY(b.start(a));
    writeFile(a.local("sub/b.txt"), "original");
    QVERIFY(a.pass());
    QVERIFY(b.pass());
    QCOMPARE(readFile(b.local("sub/b.txt")), QByteArray("original"));

    writeFile(b.local("sub/b.txt"), "B's edit");
    // One second ahead of now, so B's file is certain to differ from the time of the copy it
    // downloaded a moment ago.
    QVERIFY(setFileCenterModifiedTime(b.root, "sub/b.txt", QDateTime::currentMSecsSinceEpoch() + 1000));
    QVERIFY(b.pass());
    QCOMPARE(a.server->files.value(a.key("sub/b.txt")), QByteArray("B's edit"));

    writeFile(a.local("sub/b.txt"), "A's edit");
    // A's edit is one minute later than B's version in the cloud. If the later time decided, A
    // would overwrite B's edit without anybody noticing.
    QVERIFY(setFileCenterModifiedTime(a.root, "sub/b.txt", a.server->fileTimes.value(a.key("sub/b.txt")) + 60000));
    // A starts afresh, so it has to recognise the double change from the agreed times kept on
    // disk.
    a.makeCenter();
    QVERIFY(a.pass());
    QCOMPARE(readFile(a.local("sub/b.txt")), QByteArray("B's edit"));
    QCOMPARE(readFile(a.local("sub/b (conflict copy).txt")), QByteArray("A's edit"));
    QCOMPARE(a.center->lastConflicts, QStringList{"sub/b (conflict copy).txt"});
    QCOMPARE(a.server->files.value(a.key("sub/b.txt")), QByteArray("B's edit"));
    QCOMPARE(a.server->files.value(a.key("sub/b (conflict copy).txt")), QByteArray("A's edit"));

    QVERIFY(b.pass());
    QCOMPARE(readFile(b.local("sub/b.txt")), QByteArray("B's edit"));
    QCOMPARE(readFile(b.local("sub/b (conflict copy).txt")), QByteArray("A's edit"));
    // B's own copy was unchanged since it last agreed with the cloud, so B simply downloads the
    // extra file and reports no conflict.
    QVERIFY(b.center->lastConflicts.isEmpty());
    // Level now: another pass on either side moves nothing.
    a.center->counters = {};
    QVERIFY(a.pass());
    QCOMPARE(a.center->counters.uploads + a.center->counters.downloads, 0);
}

// A pass whose cloud list fails knows nothing of the other side: it uploads nothing (every file
// would look local only) and downloads nothing.
void TestFileCenter::unknownCloudSideMovesNothing()
{
    CenterFixture f;
    QVERIFY(f.start());
    writeFile(f.local("known.txt"), "v1");
    QVERIFY(f.pass());
    // The file is changed on both sides before the list fails. A pass that took a failed list for
    // an empty one would upload here and replace the other version.
    f.server->putFile(f.key("known.txt"), "changed elsewhere");
    writeFile(f.local("known.txt"), "changed here");
    writeFile(f.local("new.txt"), "new here");
    // The fault answers the list request with status 500, and that request comes before any
    // transfer.
    f.server->setFault(QStringLiteral("/user/files"), CloudTestServer::Fault::Status500);
    f.center->counters = {};
    QVERIFY(f.pass());
    QCOMPARE(f.center->counters.uploads + f.center->counters.downloads, 0);
    QCOMPARE(f.server->files.value(f.key("known.txt")), QByteArray("changed elsewhere"));
    QVERIFY(f.center->fileCenterMap.contains("new.txt")); // still listed
    QVERIFY(!f.m->isFileCenterBusy);
}

// A name whose bytes are not UTF-8 is listed with its mark and told once; nothing is sent under
// it, and the other files sync as ever. A file of such a name made while watching is told too.
void TestFileCenter::namesThatAreNotTextAreShownNotSynced()
{
    CenterFixture a;
    QVERIFY(a.start());
    OtherComputer b;
    QVERIFY(b.start(a));
    // Declared after the first computer, so it is destroyed first and removes its files while
    // their temporary folder is still there.
    RawNamedFiles raw;
    QVERIFY(raw.write(a.root, "bad\xff.txt", "not sent"));
    QDir().mkpath(a.local("d"));
    QVERIFY(raw.write(a.local("d"), "\xfe\xfe", "nor this"));
    writeFile(a.local("ok.txt"), "sent");
    QSignalSpy told(a.center.get(), &FileCenter::namesNotSynced);
    QVERIFY(a.pass());
    // Each byte that cannot be decoded appears as U+FFFD, so the two bytes in "d" give two marks.
    // Different raw names can end up with the same text, which is one reason not to use that text
    // as a key on the server.
    const QString bad = QStringLiteral("bad\uFFFD.txt");
    const QString badInFolder = QStringLiteral("d/\uFFFD\uFFFD");
    for (const QString &name : {bad, badInFolder}) {
        QVERIFY2(a.center->fileCenterMap.contains(name), qPrintable(a.center->fileCenterMap.keys().join(", ")));
        QVERIFY(a.center->fileCenterMap.value(name).badName);
        QVERIFY(a.center->fileCenterMap.value(name).isLocal);
    }
    QCOMPARE(a.center->fileCenterMap.value(bad).size, 8);
    // Both names arrive in one signal. They are compared as sets because the order of the scan
    // does not matter.
    QCOMPARE(told.size(), 1);
    QCOMPARE(QSet<QString>(told.first().first().toStringList().cbegin(), told.first().first().toStringList().cend()),
             (QSet<QString>{bad, badInFolder}));
    bool shown = false;
    for (const FileCenter::FolderItem &item : a.center->getCurrentFolderContents())
        shown |= item.id == bad && item.fileData.badName;
    QVERIFY(shown);
    QCOMPARE(a.server->files.value(a.key("ok.txt")), QByteArray("sent"));
    for (const QString &key : a.server->files.keys())
        QVERIFY2(!key.contains(QChar(0xFFFD)), qPrintable(key));
    QVERIFY(a.pass());
    QCOMPARE(told.size(), 1); // told once
    QVERIFY(b.pass());
    QCOMPARE(readFile(b.local("ok.txt")), QByteArray("sent"));
    // The other computer receives the readable file alone, so neither of the two names reached the
    // cloud in any form.
    QCOMPARE(QDir(b.root).entryList(QDir::Files), QStringList{"ok.txt"});

    a.center->initFileCenterWatcher();
    QVERIFY(a.center->watcher());
    a.center->watcher()->setDebounceMs(50);
    QVERIFY(raw.write(a.root, "new\xfd.txt", "watched"));
    // The new name raises the count to 2, and the list holds this name alone: the names told
    // during the pass are not repeated.
    QTRY_COMPARE(told.size(), 2);
    QCOMPARE(told.last().first().toStringList(), QStringList{"new\uFFFD.txt"});
    QVERIFY(a.center->fileCenterMap.value("new\uFFFD.txt").badName);
    // Leaves time for an upload to arrive that ought not to happen, before the server's keys are
    // checked again.
    QTest::qWait(200);
    for (const QString &key : a.server->files.keys())
        QVERIFY2(!key.contains(QChar(0xFFFD)), qPrintable(key));
}

namespace {
// Adds a running watcher to the fixture and records each change it reports, in order, so that
// tests can count the reports as well as look at their effect.
struct WatchedCenter : CenterFixture
{
    QList<QPair<FileCenterWatcher::Kind, QString>> events;
    bool startWatching(bool signIn = true)
    {
        if (!start(signIn))
            return false;
        center->initFileCenterWatcher();
        if (!center->watcher())
            return false;
        // The short delay keeps the tests quick. settle() waits 400 ms, eight times as long, so
        // that a report is finished when the checks begin.
        center->watcher()->setDebounceMs(50);
        // The centre is the context object, so the connection ends with it and no report is
        // written into a fixture that is being taken apart.
        QObject::connect(center->watcher(), &FileCenterWatcher::changed, center.get(),
                         [this](FileCenterWatcher::Kind kind, const QString &path) { events.append({kind, path}); });
        return true;
    }
    // Waits for the debounce to report (the raw notifications of the file system arrive first).
    void settle() { QTest::qWait(400); }
};
} // namespace

void TestFileCenter::watcherCoalescesAStorm()
{
    WatchedCenter f;
    // Without sign-in nothing is uploaded, and the test measures just the watcher.
    QVERIFY(f.startWatching(false));
    FileCenterWatcher *w = f.center->watcher();
    const int before = w->flushes();
    for (int i = 0; i < 200; ++i)
        writeFile(f.local(QStringLiteral("storm/f%1.txt").arg(i)), "x");
    // Ten thousand touches on one folder stand for a burst of notifications. Each touch must
    // extend or join the waiting report instead of starting a scan of its own.
    for (int i = 0; i < 10000; ++i)
        w->touch(f.root + QStringLiteral("/storm"));
    f.settle();
    // At most three scans may follow from 10000 touches and 200 new files, yet each file has to be
    // reported once, as the count of adds shows.
    QVERIFY(w->flushes() - before <= 3);
    int adds = 0;
    for (const auto &[kind, path] : f.events)
        adds += kind == FileCenterWatcher::Kind::Add ? 1 : 0;
    QCOMPARE(adds, 200);
    // Temporary download names are never reported.
    f.events.clear();
    // Files of these two endings are skipped by the watcher; otherwise a download under way would
    // be uploaded again in pieces.
    writeFile(f.local("storm/x.bin.partial"), "p");
    writeFile(f.local("storm/x.temp"), "p");
    f.settle();
    QVERIFY(f.events.isEmpty());
}

void TestFileCenter::watcherUploadsChangesAndDeletesKnownFiles()
{
    WatchedCenter f;
    QVERIFY(f.startWatching());
    writeFile(f.local("w.txt"), "first");
    f.settle();
    QTRY_COMPARE(f.server->files.value(f.key("w.txt")), QByteArray("first"));
    // Waiting for the stamp matters: it is itself a change to the file, and the next check shows
    // that it does not start another upload.
    QTRY_COMPARE(mtime(f.local("w.txt")), f.server->fileTimes.value(f.key("w.txt")));
    // The stamp with the service time uploads nothing more.
    const int uploads = f.center->counters.uploads;
    f.settle();
    QCOMPARE(f.center->counters.uploads, uploads);
    // An empty file is recorded, never uploaded.
    writeFile(f.local("zero.txt"), "");
    // A file of size 0 is outside the upload bound, but the entry is still made, so the file is
    // visible in the centre.
    f.settle();
    QTRY_VERIFY(f.center->fileCenterMap.contains("zero.txt"));
    QCOMPARE(f.center->counters.uploads, uploads);
    // Removing a known file deletes its cloud copy; an unknown one sends nothing.
    QFile::remove(f.local("w.txt"));
    f.settle();
    QTRY_VERIFY(!f.server->files.contains(f.key("w.txt")));
    QVERIFY(!f.center->fileCenterMap.contains("w.txt"));
    const QByteArray body = f.server->requestsTo("/user/files/delete").last().body;
    QVERIFY(body.contains("fileCenter/w.txt"));
    const int deletes = f.center->counters.deletes;
    // Taking the entry out first makes the file unknown to the centre. Its removal from disk must
    // then send no delete request.
    f.center->fileCenterMap.remove("zero.txt");
    QFile::remove(f.local("zero.txt"));
    f.settle();
    QCOMPARE(f.center->counters.deletes, deletes);
}

void TestFileCenter::watcherEventsDuringAPassAreDropped()
{
    WatchedCenter f;
    QVERIFY(f.startWatching());
    // Changes seen while this flag is set are regarded as the pass's own work, such as downloads,
    // and are neither recorded nor uploaded.
    f.m->isFileCenterBusy = true;
    writeFile(f.local("during.txt"), "made while busy");
    f.settle();
    QVERIFY(!f.center->fileCenterMap.contains("during.txt"));
    QCOMPARE(f.center->counters.uploads, 0);
    f.m->isFileCenterBusy = false;
}

void TestFileCenter::watcherVanishedFolderDeletesNothing()
{
    WatchedCenter f;
    QVERIFY(f.startWatching());
    writeFile(f.local("keep.txt"), "keep");
    f.settle();
    QTRY_VERIFY(f.server->files.contains(f.key("keep.txt")));
    const int deletes = f.center->counters.deletes;
    // Moving the whole folder away makes all its files vanish at once. That must not count as
    // deleting them, or a folder that is moved or unmounted would empty the cloud.
    QVERIFY(QDir(f.root).rename(f.root, f.root + QStringLiteral("-moved")));
    f.settle();
    QCOMPARE(f.center->counters.deletes, deletes);
    QVERIFY(f.server->files.contains(f.key("keep.txt")));
}

void TestFileCenter::watcherStartsOnceAndOnlyOnAFolder()
{
    CenterFixture f;
    QVERIFY(f.start(false));
    f.center->initFileCenterWatcher();
    FileCenterWatcher *first = f.center->watcher();
    QVERIFY(first);
    // A second request returns the running watcher. Two watchers on one folder would report each
    // change twice.
    f.center->initFileCenterWatcher();
    QCOMPARE(f.center->watcher(), first);
    f.center->disposeFileCenterWatcher();
    QVERIFY(!f.center->watcher());
    // With the folder gone the request leaves no watcher, and it does not create the folder
    // either.
    QVERIFY(QDir(f.root).removeRecursively());
    f.center->initFileCenterWatcher();
    QVERIFY(!f.center->watcher());
}

void TestFileCenter::watcherAfterAPassSeesOnlyLaterChanges()
{
    WatchedCenter f;
    // start() is used instead of startWatching() because one file has to exist before the watcher
    // begins. The connection is therefore made by hand below.
    QVERIFY(f.start());
    writeFile(f.local("old/kept.txt"), "here from the start");
    f.center->initFileCenterWatcher();
    QVERIFY(f.center->watcher());
    f.center->watcher()->setDebounceMs(50);
    QObject::connect(f.center->watcher(), &FileCenterWatcher::changed, f.center.get(),
                     [&f](FileCenterWatcher::Kind kind, const QString &path) { f.events.append({kind, path}); });
    // Twenty files in a new folder give the pass something to write while the watcher is running.
    for (int i = 0; i < 20; ++i)
        f.server->putFile(f.key(QStringLiteral("in/c%1.txt").arg(i)), "from the cloud");
    QVERIFY(f.pass());
    QCOMPARE(f.center->counters.downloads, 20);
    // The pass's own downloads are no user changes once it has ended.
    QTRY_VERIFY(!f.center->watcher()->isRebasing());
    f.settle();
    // Reports made up to here are set aside. From now on both the reports and the upload count
    // have to stand still.
    f.events.clear();
    const int uploads = f.center->counters.uploads;
    f.settle();
    QVERIFY(f.events.isEmpty());
    QCOMPARE(f.center->counters.uploads, uploads);
    // Files are watched again, those there from the start and those the pass brought: an edit in
    // place is reported and uploaded.
    QTRY_COMPARE(f.center->watcher()->watchedCount(), 3 + 21); // root, "old" and "in"; the files
    for (const QString &name : {QStringLiteral("old/kept.txt"), QStringLiteral("in/c7.txt")}) {
        // Appending changes the content but leaves the names in the folder as they were, so the
        // file itself has to be watched for this to be seen.
        QFile file(f.local(name));
        QVERIFY(file.open(QIODevice::Append));
        file.write(" and edited");
    }
    QTRY_COMPARE(f.server->files.value(f.key("in/c7.txt")), QByteArray("from the cloud and edited"));
    QTRY_COMPARE(f.server->files.value(f.key("old/kept.txt")), QByteArray("here from the start and edited"));
}

void TestFileCenter::watcherAskedBeforeTheStoreLoadedStartsWithIt()
{
    // The window asks for the watcher on its first frame, before the store has read its data
    // folder: the watcher then starts when the store has loaded, unless disposed of meanwhile.
    CenterFixture f;
    QVERIFY(f.start(false));
    // A second store is built from the fixture's own services, but without loading, to reach the
    // state before init().
    NoteMachine::Services services;
    services.preferences = f.prefs;
    services.credentials = f.credentials;
    services.cloud = f.cloud;
    services.downloads = f.downloads;
    services.autoInit = false;
    services.analysisDelayMs = 60000;
    // The first round expects the watcher to start with the store; the second disposes of the
    // request before that and expects none.
    for (const bool disposedFirst : {false, true}) {
        NoteMachine notes(services);
        FileCenter center(notes, f.cloud);
        // An empty folder name is the sign that the store has not loaded yet, so there is nothing
        // to watch at this point.
        QVERIFY(center.folder().isEmpty());
        center.initFileCenterWatcher();
        QVERIFY(!center.watcher());
        if (disposedFirst)
            center.disposeFileCenterWatcher();
        QVERIFY(notes.init());
        // One comparison covers both rounds: a watcher exists exactly when the request was not
        // withdrawn.
        QCOMPARE(center.watcher() != nullptr, !disposedFirst);
        if (center.watcher())
            QCOMPARE(center.watcher()->root(), QDir(f.root).absolutePath());
    }
}

// Both computers running: B's change reaches the cloud; A, not yet told of it, changes its copy.
// A's watcher finds the cloud copy changed since they last agreed: no upload over it, a pass keeps
// both.
void TestFileCenter::watcherKeepsAnotherComputersChange()
{
    WatchedCenter a;
    QVERIFY(a.startWatching());
    OtherComputer b;
    QVERIFY(b.start(a));
    writeFile(a.local("plan.txt"), "original");
    QTRY_COMPARE(a.server->files.value(a.key("plan.txt")), QByteArray("original"));
    // The upload has to be finished, stamp included, so that A has an agreed time against which
    // the later change in the cloud can be noticed.
    QTRY_COMPARE(mtime(a.local("plan.txt")), a.server->fileTimes.value(a.key("plan.txt")));
    QVERIFY(b.pass());
    writeFile(b.local("plan.txt"), "B's edit");
    QVERIFY(setFileCenterModifiedTime(b.root, "plan.txt", QDateTime::currentMSecsSinceEpoch() + 1000));
    QVERIFY(b.pass());
    QCOMPARE(a.server->files.value(a.key("plan.txt")), QByteArray("B's edit"));

    // With the pane open, the pass it starts is shown, to its end.
    a.m->isFileCenter = true;
    // Collects the busy flag at the moment of each notification. It has to be true at least once
    // and false at the last one, or the pane would either show no pass or go on showing one that
    // has ended.
    QList<bool> busyWhenNotified;
    QObject::connect(a.m.get(), &NoteMachine::changed, a.center.get(),
                     [&] { busyWhenNotified << a.m->isFileCenterBusy; });
    QSignalSpy kept(a.center.get(), &FileCenter::conflictsKept);
    writeFile(a.local("plan.txt"), "A's edit");
    // Nobody calls pass() on A here. The watcher finds the cloud copy changed and starts the pass
    // itself, which then reports the conflict.
    QTRY_COMPARE_WITH_TIMEOUT(kept.size(), 1, 5000);
    QTRY_VERIFY(!a.m->isFileCenterBusy);
    QVERIFY(busyWhenNotified.contains(true));
    QCOMPARE(busyWhenNotified.constLast(), false);
    QCOMPARE(readFile(a.local("plan.txt")), QByteArray("B's edit"));
    QCOMPARE(readFile(a.local("plan (conflict copy).txt")), QByteArray("A's edit"));
    QTRY_COMPARE(a.server->files.value(a.key("plan (conflict copy).txt")), QByteArray("A's edit"));
    QCOMPARE(a.server->files.value(a.key("plan.txt")), QByteArray("B's edit"));
    QVERIFY(b.pass());
    QCOMPARE(readFile(b.local("plan.txt")), QByteArray("B's edit"));
    QCOMPARE(readFile(b.local("plan (conflict copy).txt")), QByteArray("A's edit"));
}

// A file copied in slowly, held open while it is written, goes up once, whole, after it was
// closed and has settled; the other computer never sees a part of it. The same for a file a pass
// finds open.
void TestFileCenter::fileStillBeingWrittenGoesUpWhole()
{
    WatchedCenter a;
    QVERIFY(a.startWatching());
    // The fixture sets this time to 0. Here the file has to stay unchanged for 300 ms after
    // closing before it may go up.
    a.center->timings.settleMs = 300;
    OtherComputer b;
    QVERIFY(b.start(a));
    const QByteArray part(64 * 1024, 'x');
    // The first round leaves the open file to the watcher, the second also runs a pass while it is
    // open. Both ways must hold it back.
    for (const bool byPass : {false, true}) {
        const QString name = byPass ? QStringLiteral("pass.bin") : QStringLiteral("watched.bin");
        QFile file(a.local(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(part);
        // Puts the first half on disk, so that there really is a readable but incomplete file of
        // 65536 bytes that could be sent too early.
        QVERIFY(file.flush());
        if (byPass)
            QVERIFY(a.pass());
        QTest::qWait(700); // the watcher's report and the settle time, twice over
        QVERIFY2(!a.server->files.contains(a.key(name)), qPrintable(name));
        QVERIFY(b.pass());
        QVERIFY(!QFileInfo::exists(b.local(name)));
        file.write(part);
        file.close();
        // Both halves together are 131072 bytes. Waiting for this size shows that the held-back
        // file goes up without a further pass on A.
        QTRY_COMPARE_WITH_TIMEOUT(a.server->files.value(a.key(name)).size(), 2 * part.size(), 5000);
        QVERIFY(b.pass());
        QCOMPARE(readFile(b.local(name)), part + part);
    }
    // Gives a second upload of the same file the time to show up before the counter is read.
    QTest::qWait(500);
    QCOMPARE(a.center->counters.uploads, 2); // each once
    // No file may be left waiting once both are uploaded.
    QCOMPARE(a.center->settlingCount(), 0);
}

// The storage refuses a file (403): the file carries the reason, the user is told once, and the
// upload is tried again until it goes through; then the mark goes.
void TestFileCenter::refusedUploadIsShownAndRetried()
{
    WatchedCenter a;
    QVERIFY(a.startWatching());
    // Short delays, from 100 ms up to 200 ms, make several attempts fit into the test's waiting
    // time.
    a.center->timings.retryMs = 100;
    a.center->timings.maxRetryMs = 200;
    OtherComputer b;
    QVERIFY(b.start(a));
    // Just this one key is refused; uploads of other files go on as usual.
    a.server->refusedUploadKeys.insert(a.key("r.txt"));
    QSignalSpy failed(a.center.get(), &FileCenter::uploadFailed);
    writeFile(a.local("r.txt"), "refused at first");
    QTRY_COMPARE(failed.size(), 1);
    QCOMPARE(failed.first().first().toString(), QStringLiteral("r.txt"));
    QVERIFY(!a.center->uploadFailure("r.txt").isEmpty());
    bool marked = false;
    for (const FileCenter::FolderItem &item : a.center->getCurrentFolderContents())
        marked |= item.id == QLatin1String("r.txt") && !item.uploadError.isEmpty();
    QVERIFY(marked);
    // The first attempt and at least two repeats, while the signal stays at one, so the user is
    // not told again on each attempt.
    QTRY_VERIFY(a.center->counters.uploads >= 3); // tried again, without telling again
    QCOMPARE(failed.size(), 1);
    QVERIFY(!a.server->files.contains(a.key("r.txt")));

    // From here on the storage accepts the file. The next repeat succeeds, and the success has to
    // clear the mark that the earlier refusals set.
    a.server->refusedUploadKeys.clear();
    QTRY_COMPARE(a.server->files.value(a.key("r.txt")), QByteArray("refused at first"));
    QTRY_VERIFY(a.center->uploadFailure("r.txt").isEmpty());
    QVERIFY(a.center->fileCenterMap.value("r.txt").isCloud);
    QCOMPARE(failed.size(), 1);
    QVERIFY(b.pass());
    QCOMPARE(readFile(b.local("r.txt")), QByteArray("refused at first"));

    // A refusal inside a pass is told and retried the same way.
    a.server->refusedUploadKeys.insert(a.key("p.txt"));
    // Without the watcher the pass is the one place where the new file can be found, so the
    // failure below comes from the pass.
    a.center->disposeFileCenterWatcher();
    writeFile(a.local("p.txt"), "pass");
    QVERIFY(a.pass());
    QCOMPARE(failed.size(), 2);
    QCOMPARE(failed.last().first().toString(), QStringLiteral("p.txt"));
    a.server->refusedUploadKeys.clear();
    // The file goes up although neither a watcher nor a second pass is running, so the retry is
    // driven by the centre itself.
    QTRY_COMPARE(a.server->files.value(a.key("p.txt")), QByteArray("pass"));
}

void TestFileCenter::noteReferences_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("alt");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("isCloud");
    const QString uuid = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e.jpg");
    // A full reference holds the alt text, then name, size and address separated by "||". The one
    // call of arg() fills both places of %1. The address is what makes the file count as held in
    // the cloud.
    QTest::newRow("full") << QStringLiteral("![Cap::10x20::l]({FILE}/%1||2048||https://h/u/%1)").arg(uuid) << uuid
                          << "Cap::10x20::l" << qint64(2048) << true;
    QTest::newRow("plain") << "![]({FILE}/a.pdf)" << "a.pdf" << "" << qint64(0) << false;
    // A size that is not a number counts as 0, and the reference itself is still accepted.
    QTest::newRow("bad size") << "![x]({FILE}/a.pdf||abc)" << "a.pdf" << "x" << qint64(0) << false;
    QTest::newRow("no extension") << "![x]({FILE}/readme)" << "" << "" << qint64(0) << false;
    QTest::newRow("web link") << "![x]({Link}/https://e.com/a.png)" << "" << "" << qint64(0) << false;
    // The name after the mark would be the parent folder, so no reference is made from it. The
    // rows with an empty name expect an empty result.
    QTest::newRow("hostile") << "![x]({FILE}/..)" << "" << "" << qint64(0) << false;
}

void TestFileCenter::noteReferences()
{
    QFETCH(QString, line);
    QFETCH(QString, name);
    QFETCH(QString, alt);
    QFETCH(qint64, size);
    QFETCH(bool, isCloud);
    // The reference stands on the second line, so the search has to cover the whole text and not
    // just its beginning.
    const QList<NoteFileReference> refs = fileReferencesIn(QStringLiteral("n1"), QStringLiteral("text\n") + line);
    if (name.isEmpty()) {
        QVERIFY(refs.isEmpty());
        return;
    }
    QCOMPARE(refs.size(), 1);
    QCOMPARE(refs.first().name, name);
    QCOMPARE(refs.first().alt, alt);
    QCOMPARE(refs.first().size, size);
    QCOMPARE(refs.first().isCloud, isCloud);
    QCOMPARE(refs.first().note, QStringLiteral("n1"));
}

void TestFileCenter::attachmentRebuild()
{
    CenterFixture f;
    QVERIFY(f.start());
    const QString uuid = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e.png");
    f.m->addEntity(-1);
    const std::shared_ptr<Entity> note = f.m->curEntity;
    QVERIFY(note);
    note->content = QStringLiteral("![Holiday::1x1::]({FILE}/%1||99||https://h/x/%1)\n").arg(uuid);
    note->save();
    // Three files for three cases: one directly in the folder, one in a sub-folder and one with
    // the ending of an unfinished download. Just the first becomes a record.
    writeFile(f.m->localPath + QStringLiteral("/file/local.txt"), "abc");
    writeFile(f.m->localPath + QStringLiteral("/file/sub/deep.txt"), "no");
    writeFile(f.m->localPath + QStringLiteral("/file/x.partial"), "no");
    // Attachments lie directly under the user id, without the "fileCenter" part that key() adds,
    // so the key is put together here.
    f.server->putFile(f.userId + QStringLiteral("/cloud.pdf"), "pdfpdf");
    // Four bytes here and three in the local file, which lets the size check tell the two sources
    // apart.
    f.server->putFile(f.userId + QStringLiteral("/local.txt"), "abcd");
    bool done = false;
    f.center->updateFileManager([&] { done = true; });
    QVERIFY(QTest::qWaitFor([&] { return done; }, 10000));
    QVERIFY(!f.m->isFileCenterBusy);
    // A reference and not a copy, so that the check after the deletion sees the map as it is then.
    const auto &map = f.center->fileManagerMap;
    // This file is neither on disk nor in the cloud list. Its record comes from the note alone:
    // the name is the alt text before the first "::", the size is 99, and the address makes it a
    // cloud file.
    QCOMPARE(map.value(uuid).name, QStringLiteral("Holiday"));
    QCOMPARE(map.value(uuid).size, 99);
    QVERIFY(map.value(uuid).isCloud);
    QCOMPARE(map.value(uuid).type, QStringLiteral("png"));
    QVERIFY(map.value("local.txt").isLocal && map.value("local.txt").isCloud);
    QCOMPARE(map.value("local.txt").size, 4); // the cloud list's size wins
    QVERIFY(map.value("cloud.pdf").isCloud && !map.value("cloud.pdf").isLocal);
    QVERIFY(!map.contains("deep.txt") && !map.contains("x.partial"));
    // The text built for a record has the form that notes use for their references, with the size
    // from the map and an address made of the file host, the user id and the name.
    QCOMPARE(f.center->getFullFilePath("local.txt"),
             QStringLiteral("![]({FILE}/local.txt||4||%1/%2/local.txt)").arg(f.cloud->addresses().fileHostRoot(), f.userId));
    // Deleting removes the local copy, the cloud object and the record.
    bool deleted = false;
    bool ok = false;
    f.center->deleteAttachment("local.txt", [&](bool success, const QString &) {
        ok = success;
        deleted = true;
    });
    QVERIFY(QTest::qWaitFor([&] { return deleted; }));
    QVERIFY(ok);
    QVERIFY(!QFileInfo::exists(f.m->localPath + QStringLiteral("/file/local.txt")));
    QVERIFY(!f.server->files.contains(f.userId + QStringLiteral("/local.txt")));
    QVERIFY(!map.contains("local.txt"));
}

void TestFileCenter::paging_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("perPage");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("range");
    QTest::addColumn<int>("rows");
    QTest::newRow("first") << 75 << 30 << 0 << "1-30 / 75" << 30;
    QTest::newRow("second") << 75 << 30 << 1 << "31-60 / 75" << 30;
    // Page numbers count from 0, so page 2 at 30 a page begins at row 61, and of the 75 rows 15
    // are left.
    QTest::newRow("third") << 75 << 30 << 2 << "61-75 / 75" << 15;
    QTest::newRow("hundred") << 75 << 100 << 0 << "1-75 / 75" << 75;
    QTest::newRow("empty") << 0 << 30 << 0 << "0-0 / 0" << 0;
    // The start is worked out from the page, 5 * 30 + 1 = 151, while the end is limited to the 61
    // files. The model has no rows in this case.
    QTest::newRow("past the end") << 61 << 30 << 5 << "151-61 / 61" << 0;
}

void TestFileCenter::paging()
{
    QFETCH(int, count);
    QFETCH(int, perPage);
    QFETCH(int, page);
    QFETCH(QString, range);
    QFETCH(int, rows);
    CenterFixture f;
    QVERIFY(f.start(false));
    // The numbers in the names are padded to three digits, so that sorting by name gives the same
    // order as counting. A count of 0 leaves the map empty.
    for (int i = 0; i < count; ++i)
        f.center->fileManagerMap[QStringLiteral("f%1.txt").arg(i, 3, 10, QLatin1Char('0'))].size = i;
    FileDataSource source(*f.center);
    FileManagerModel model(source);
    // The tester follows the model's signals while the page changes and reports a broken model
    // rule as a failure of this test.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setPage(perPage, page);
    QCOMPARE(model.window().rangeText(count), range);
    QCOMPARE(model.rowCount(), rows);
}

void TestFileCenter::dataSourceFiltersSortAndSelection()
{
    CenterFixture f;
    QVERIFY(f.start(false));
    // Writes straight into the map through the reference. The size is the length of the name,
    // which gives the records plain, predictable values.
    auto add = [&](const QString &name, bool cloud, bool local, const QString &note, const QString &alt = {}) {
        AttachmentRecord &r = f.center->fileManagerMap[name];
        r.name = name;
        r.type = getFileType(name);
        r.isCloud = cloud;
        r.isLocal = local;
        r.note = note;
        r.alt = alt;
        r.size = name.size();
    };
    add("b.png", true, false, "n1");
    add("A.mp4", true, true, "");
    add("c", false, true, "", "Holiday");
    add("d.zip", false, true, "n2");
    FileDataSource source(*f.center);
    // The group "other" takes what is neither picture nor video: "c", which has no extension, and
    // "d.zip".
    source.applyFilters("other", "all", "all", "");
    QCOMPARE(source.filteredFiles().size(), 2);
    source.applyFilters("all", "cloudOnly", "all", "");
    QCOMPARE(source.filteredFiles().size(), 1);
    // Asks for files used in a note: "b.png" in n1 and "d.zip" in n2. An empty note text counts as
    // unused.
    source.applyFilters("all", "all", "yes", "");
    QCOMPARE(source.filteredFiles().size(), 2);
    // The search ignores case and looks at the alt text too: "HOLI" is found in "Holiday",
    // although the file is called "c".
    source.applyFilters("all", "all", "all", "HOLI");
    QCOMPARE(source.filteredFiles().first().fileName, QStringLiteral("c"));
    // Selections hidden by a filter are dropped.
    source.applyFilters("image", "all", "all", "");
    // Selects the rows that are visible under the present filter, here "b.png" alone. Lifting the
    // filter afterwards must not add the others.
    source.selectAll(true);
    source.applyFilters("all", "all", "all", "");
    QCOMPARE(source.getSelectedFiles(), QStringList{"b.png"});
    source.sort(FileDataSource::ByName, true);
    QCOMPARE(source.filteredFiles().first().name, QStringLiteral("A.mp4"));
    source.sort(FileDataSource::ByName, false);
    QCOMPARE(source.filteredFiles().first().name, QStringLiteral("d.zip"));
    source.refreshData(); // the sort stays through a refresh
    QCOMPARE(source.filteredFiles().first().name, QStringLiteral("d.zip"));
    QCOMPARE(formatFileSize(1023), QStringLiteral("1023B"));
    // 1536 / 1024 = 1.5, written with one decimal. Below 1024 the size stays in whole bytes, as
    // the line before shows.
    QCOMPARE(formatFileSize(1536), QStringLiteral("1.5KB"));
}

QTEST_MAIN(TestFileCenter)
#include "tst_file_center.moc"
