/*
 * Checks how the data folder is found, read, written and moved, using real files under a temporary
 * Documents folder. A small JSON file there, the locator, names the base folder; loadPath() works
 * out the data folder from it, updateBasePath() takes it over and getLocalPath() hands it out, so
 * a test that changes the locator by hand goes through them in that order. The Documents folder
 * and HOME are shared by the whole process, so init() and cleanup() set and restore them around
 * every test and data row. Expected contents are read and written as raw bytes by local helpers,
 * independent of the functions under test.
 */
#include "store/data_folder.h"
#include "store/file_functions.h"
#include "store/path_guard.h"

#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {
// A file that cannot be opened gives <missing>, which no test writes, so it cannot be mistaken for
// an empty file.
QByteArray readFolderBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Makes the parent folders too, unlike writeFile(). The file is closed on return, so the bytes are
// there for the next call. A failed check leaves only this helper: the test is marked as failed
// but runs on.
void writeFolderBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
} // namespace

// Each test gets a fresh temporary Documents folder.
class TestDataFolder : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_tmp;
    QString m_docs;
    QByteArray m_oldHome;

    // The exact text and not parsed JSON, so that the order of the keys counts in comparisons.
    QString locatorText() { return QString::fromUtf8(readFolderBytes(locatorFile())); }

private slots:
    void init() {
        m_tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_tmp->isValid());
        // Links in the temporary path are resolved first, because the tests compare full paths as
        // text and two spellings of one folder would differ.
        m_docs = QFileInfo(m_tmp->path()).canonicalFilePath() + "/Documents";
        QVERIFY(QDir().mkpath(m_docs));
        setDocumentsFolder(m_docs);
        // Paths in the home folder are stored relative to it; keep the temporary folder outside.
        m_oldHome = qgetenv("HOME");
        qputenv("HOME", "/nonexistent-home-of-the-test");
    }
    void cleanup() {
        setDocumentsFolder({});
        qputenv("HOME", m_oldHome);
    }

    void firstStartCreatesLocator() {
        // No locator exists yet. Asking for the path is what creates it, so this line has to come
        // before the look at the file.
        QCOMPARE(getLocalPath(), m_docs + "/kavenda");
        QCOMPARE(locatorText(), QString(R"({"basePath":")" + m_docs + R"(","dbFile":"db.json"})"));
    }

    void emptyBasePathIsFilledInKeepingKeyOrder() {
        // Only the empty value may change. The unknown key x and the order dbFile, basePath, x
        // must survive the rewrite.
        writeFolderBytes(m_docs + "/kavenda/base_data.json", R"({"dbFile":"db.json","basePath":"","x":1})");
        QCOMPARE(loadPath().value_or("<none>"), m_docs + "/kavenda");
        QCOMPARE(locatorText(), QString(R"({"dbFile":"db.json","basePath":")" + m_docs + R"(","x":1})"));
    }

    void basePathDecidesDataFolder_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("data");
        QTest::newRow("plain base") << "/x/Notes"
                                    << "/x/Notes/kavenda";
        // The folder name is appended unless the last component is exactly kavenda:
        // /x/Notes/kavenda stays as it is, while /x/mykavenda becomes /x/mykavenda/kavenda.
        QTest::newRow("base is the data folder") << "/x/Notes/kavenda"
                                                 << "/x/Notes/kavenda";
        QTest::newRow("trailing slash") << "/x/Notes/kavenda/"
                                        << "/x/Notes/kavenda";
        QTest::newRow("name merely ends in kavenda") << "/x/mykavenda"
                                                     << "/x/mykavenda/kavenda";
        QTest::newRow("kavenda in the middle") << "/x/kavenda/sub"
                                               << "/x/kavenda/sub/kavenda";
    }
    void basePathDecidesDataFolder() {
        QFETCH(QString, base);
        QFETCH(QString, data);
        writeFolderBytes(m_docs + "/kavenda/base_data.json",
                   R"({"basePath":")" + base.toUtf8() + R"(","dbFile":"db.json"})");
        QCOMPARE(loadPath().value_or("<none>"), data);
        // After the takeover getLocalPath() must agree with what loadPath() worked out from the
        // same locator.
        QVERIFY(updateBasePath());
        QCOMPARE(getLocalPath(), data);
    }

    // Four ways to be unusable: text that does not parse, JSON of the wrong kind, a missing key
    // and a value of the wrong type. An empty basePath is not among them; it is filled in.
    void brokenLocatorFails_data() {
        QTest::addColumn<QByteArray>("locator");
        QTest::newRow("not JSON") << QByteArray("{basePath");
        QTest::newRow("not an object") << QByteArray("[]");
        QTest::newRow("no basePath") << QByteArray(R"({"dbFile":"db.json"})");
        QTest::newRow("basePath a number") << QByteArray(R"({"basePath":3})");
    }
    void brokenLocatorFails() {
        QFETCH(QByteArray, locator);
        writeFolderBytes(m_docs + "/kavenda/base_data.json", locator);
        QString error;
        // Starts as None, so Damaged can only come from the call.
        LocatorProblem problem = LocatorProblem::None;
        QVERIFY(!loadPath(&error, &problem));
        QVERIFY(!error.isEmpty());
        QCOMPARE(problem, LocatorProblem::Damaged);
        // While the locator cannot be understood, a move is refused before it touches anything: no
        // target folder appears and the damaged bytes stay for a later rescue.
        QVERIFY(!modifyStoragePath(m_docs + "/elsewhere", &error));
        QVERIFY(!QFileInfo::exists(m_docs + "/elsewhere"));
        QCOMPARE(readFolderBytes(locatorFile()), locator);

        // Set aside as it was, a new locator then names the Documents folder.
        const auto aside = setLocatorAside(&error);
        QVERIFY2(aside, qPrintable(error));
        QVERIFY(aside->startsWith(locatorFile() + ".damaged-"));
        QCOMPARE(readFolderBytes(*aside), locator);
        // With the damaged file out of the way this works like a first start. The variable still
        // holds Damaged here, so the call must also set it back to None.
        QCOMPARE(loadPath(&error, &problem), std::optional<QString>(m_docs + "/kavenda"));
        QCOMPARE(problem, LocatorProblem::None);
    }

    // A link in place of the locator is neither read nor written through, and setting it aside
    // moves the link, not the file it names.
    void symlinkedLocatorIsRefused() {
        const QString target = m_tmp->path() + "/elsewhere/base_data.json";
        // The target is a valid locator, so a refusal can only be due to the link and not to the
        // content.
        const QByteArray targetText = R"({"basePath":"/x/Notes","dbFile":"db.json"})";
        writeFolderBytes(target, targetText);
        // QFile::link() makes no folders, and nothing has created the locator's folder yet.
        QVERIFY(QDir().mkpath(locatorFolder()));
        QVERIFY(QFile::link(target, locatorFile()));
        QString error;
        LocatorProblem problem = LocatorProblem::None;
        QVERIFY(!loadPath(&error, &problem));
        QCOMPARE(problem, LocatorProblem::SymbolicLink);
        QVERIFY(error.contains("base_data.json"));
        // Moving, setting the base and writing the file directly are three separate ways to the
        // locator, and each must refuse the link. The target's bytes are compared afterwards,
        // since writing through the link would change them.
        QVERIFY(!modifyStoragePath(m_docs + "/elsewhere", &error));
        QVERIFY(!setBasePath(m_docs + "/Notes", &error));
        QVERIFY(!writeAbsoluteFile(locatorFile(), "{}", &error));
        QCOMPARE(readFolderBytes(target), targetText);

        const auto aside = setLocatorAside(&error);
        QVERIFY2(aside, qPrintable(error));
        QVERIFY(QFileInfo(*aside).isSymLink());
        QCOMPARE(loadPath(&error, &problem), std::optional<QString>(m_docs + "/kavenda"));
        // The new locator is a plain file in the place of the link, and the former target keeps
        // its text.
        QVERIFY(!QFileInfo(locatorFile()).isSymLink());
        QCOMPARE(readFolderBytes(target), targetText);
    }

    // The base folder is kept relative to the home folder, so renaming the home folder keeps it.
    void basePathFollowsTheHomeFolder_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("dataUnderHome"); // data folder relative to the home folder
        QTest::newRow("tilde") << "~" << "kavenda";
        QTest::newRow("tilde path") << "~/Notes" << "Notes/kavenda";
        // A path with neither slash nor tilde in front also counts from the home folder, so Notes
        // and ~/Notes mean the same.
        QTest::newRow("relative path") << "Notes" << "Notes/kavenda";
        QTest::newRow("tilde path ending in kavenda") << "~/Notes/kavenda" << "Notes/kavenda";
    }
    void basePathFollowsTheHomeFolder() {
        QFETCH(QString, stored);
        QFETCH(QString, dataUnderHome);
        const QByteArray oldHome = qgetenv("HOME");
        // A failed QCOMPARE returns from the test at once; the guard puts HOME back even then.
        const auto restore = qScopeGuard([&] { qputenv("HOME", oldHome); });
        // The same stored text must follow the home folder: ~/Notes gives /home/ann/Notes/kavenda
        // first and /srv/users/ann2/Notes/kavenda next.
        for (const char* home : {"/home/ann", "/srv/users/ann2"}) {
            qputenv("HOME", home);
            QCOMPARE(dataFolderOf(stored), QString(home) + "/" + dataUnderHome);
        }
        // HOME is still the second folder of the loop, /srv/users/ann2, and the expected values
        // below rely on that.
        QCOMPARE(storedBasePath("/srv/users/ann2/Notes"), QString("~/Notes"));
        QCOMPARE(storedBasePath("/srv/users/ann2"), QString("~"));
        // Whole path components must match: ann22 begins with ann2 but is a different folder, so
        // the path stays absolute.
        QCOMPARE(storedBasePath("/srv/users/ann22/Notes"), QString("/srv/users/ann22/Notes"));
        QCOMPARE(storedBasePath("/x/Notes/"), QString("/x/Notes"));
    }

    // A locator of an earlier version names the base by its absolute path: once read, it is
    // rewritten relative to the home folder (other keys and their order kept).
    void absoluteBaseInHomeIsRewritten() {
        const QByteArray oldHome = qgetenv("HOME");
        const auto restore = qScopeGuard([&] { qputenv("HOME", oldHome); });
        // Resolved like m_docs in init(), so that the home folder and the paths below it are
        // spelled alike.
        const QString home = QFileInfo(m_tmp->path()).canonicalFilePath();
        qputenv("HOME", home.toUtf8());
        writeFolderBytes(m_docs + "/kavenda/base_data.json",
                   "{\"dbFile\":\"db.json\",\"basePath\":\"" + home.toUtf8() + "/Notes\"}");
        // The caller still gets the absolute path; the shorter form appears only in the file, as a
        // side effect of loading.
        QCOMPARE(loadPath().value_or("<none>"), home + "/Notes/kavenda");
        QCOMPARE(locatorText(), QString(R"({"dbFile":"db.json","basePath":"~/Notes"})"));
        // Outside the home folder it stays as written.
        writeFolderBytes(m_docs + "/kavenda/base_data.json", R"({"basePath":"/x/Notes","dbFile":"db.json"})");
        QCOMPARE(loadPath().value_or("<none>"), QString("/x/Notes/kavenda"));
        QCOMPARE(locatorText(), QString(R"({"basePath":"/x/Notes","dbFile":"db.json"})"));
    }

    void movedBaseIsStoredRelativeToHome() {
        const QByteArray oldHome = qgetenv("HOME");
        const auto restore = qScopeGuard([&] { qputenv("HOME", oldHome); });
        const QString home = QFileInfo(m_tmp->path()).canonicalFilePath();
        qputenv("HOME", home.toUtf8());
        (void)getLocalPath();
        QString error;
        QVERIFY2(modifyStoragePath(home + "/Notes", &error), qPrintable(error));
        QCOMPARE(locatorText(), QString(R"({"basePath":"~/Notes","dbFile":"db.json"})"));
        QVERIFY(updateBasePath());
        QCOMPARE(getLocalPath(), home + "/Notes/kavenda");
        // Here updateBasePath() is not called: after setBasePath(), getLocalPath() must give the
        // new folder at once.
        QVERIFY(setBasePath(home + "/Other"));
        QCOMPARE(locatorText(), QString(R"({"basePath":"~/Other","dbFile":"db.json"})"));
        QCOMPARE(getLocalPath(), home + "/Other/kavenda");
    }

    void dataFolderState_data() {
        QTest::addColumn<QString>("setUp");
        // The kinds travel as int, so the enum needs no registration with Qt's type system to be
        // used in a table.
        QTest::addColumn<int>("kind");
        QTest::newRow("usable") << "folder" << int(DataFolderState::Kind::Usable);
        QTest::newRow("missing") << "" << int(DataFolderState::Kind::Missing);
        QTest::newRow("a file") << "file" << int(DataFolderState::Kind::NotAFolder);
        QTest::newRow("below a file") << "below a file" << int(DataFolderState::Kind::NotAFolder);
        // A link that leads nowhere counts as NotAFolder and not as Missing, because its name is
        // already taken.
        QTest::newRow("a dangling link") << "dangling" << int(DataFolderState::Kind::NotAFolder);
        QTest::newRow("read-only folder") << "read-only" << int(DataFolderState::Kind::NotWritable);
        QTest::newRow("read-only entity folder") << "read-only entity" << int(DataFolderState::Kind::NotWritable);
        // sysfs takes no new files, not even from the superuser.
        QTest::newRow("file system without new files") << "sysfs" << int(DataFolderState::Kind::NotWritable);
    }
    void dataFolderState() {
        QFETCH(QString, setUp);
        QFETCH(int, kind);
        // This row needs a folder that already exists, so it is handled apart from the ones built
        // in the temporary folder.
        if (setUp == "sysfs") {
            if (!QFileInfo("/sys/fs").isDir()) QSKIP("no sysfs here");
            const DataFolderState state = checkDataFolder("/sys/fs");
            QCOMPARE(int(state.kind), kind);
            QVERIFY(!state.detail.isEmpty());
            return;
        }
        const QString path = m_tmp->path() + "/data/kavenda";
        QDir().mkpath(m_tmp->path() + "/data");
        if (setUp.startsWith("read-only") && geteuid() == 0) QSKIP("permissions do not bind the superuser");
        if (setUp == "folder" || setUp.startsWith("read-only")) QVERIFY(QDir().mkpath(path + "/entity"));
        if (setUp == "file") writeFolderBytes(path, "x");
        // The path runs through a plain file, so no folder could be created there. It differs from
        // the path used below, hence the early return.
        if (setUp == "below a file") {
            writeFolderBytes(m_tmp->path() + "/data/notes.txt", "x");
            QCOMPARE(int(checkDataFolder(m_tmp->path() + "/data/notes.txt/kavenda").kind), kind);
            return;
        }
        if (setUp == "dangling") QVERIFY(QFile::link(m_tmp->path() + "/nowhere", path));
        // Which folder loses its write permission: the data folder itself, or only entity inside
        // it. Other rows lock nothing.
        const QString locked = setUp == "read-only" ? path : path + "/entity";
        // Read and execute let the owner list and enter the folder but create nothing in it. The
        // guard below gives write permission back, so that the temporary folder can be removed
        // afterwards.
        if (setUp.startsWith("read-only")) QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
        const auto unlock = qScopeGuard([&] { QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); });
        const DataFolderState state = checkDataFolder(path);
        QCOMPARE(int(state.kind), kind);
        if (state.kind == DataFolderState::Kind::NotWritable) QVERIFY(!state.detail.isEmpty());
        // The check leaves nothing behind.
        if (QFileInfo(path).isDir()) QCOMPARE(QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 1);
    }

    void fileCenterLiesBesideDataFolder_data() {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("center");
        QTest::newRow("usual") << "/x/Notes/kavenda"
                               << "/x/Notes/fileCenter";
        // Only the last component counts, not the first "/kavenda" in the path.
        QTest::newRow("kavenda earlier in the path") << "/home/kavenda-user/Documents/kavenda"
                                                     << "/home/kavenda-user/Documents/fileCenter";
    }
    void fileCenterLiesBesideDataFolder() {
        QFETCH(QString, data);
        QFETCH(QString, center);
        // Works on the text of the path alone, so the folders in the table need not exist.
        QCOMPARE(fileCenterFolderOf(data), center);
    }

    void readAndWriteByRelativeName() {
        const QString root = getLocalPath();
        // For checkDir() an empty name means the data folder itself, whereas localFile(),
        // writeFile() and removeFile() refuse an empty name in a later test.
        QCOMPARE(checkDir(""), std::optional<QString>(root));
        QVERIFY(QFileInfo(root).isDir());
        QVERIFY(checkDir("entity").has_value());
        QString error;
        QVERIFY(writeFile("entity/a.json", QStringLiteral("Grüße"), &error));
        // Text is stored as UTF-8: the five letters of Grüße take seven bytes.
        QCOMPARE(readFolderBytes(root + "/entity/a.json"), QStringLiteral("Grüße").toUtf8());
        QCOMPARE(readFile("entity/a.json"), QStringLiteral("Grüße"));
        QVERIFY(checkFile("entity/a.json"));
        QVERIFY(isFileExit(root + "/entity/a.json"));

        // A file whose text is "Error" is not a failure for the store.
        QVERIFY(writeFile("entity/b.json", "Error"));
        // Here tryReadFile() returns the text, and for a missing file it returns no value. With
        // readFile() both cases look the same, as it answers Error for a failure.
        QCOMPARE(tryReadFile("entity/b.json"), std::optional<QString>("Error"));
        QCOMPARE(tryReadFile("entity/none.json"), std::nullopt);
        QCOMPARE(readFile("entity/none.json"), QStringLiteral("Error"));

        // The single byte E9 is é in Latin-1 but not valid UTF-8. The read must fail instead of
        // returning replacement characters, which a later save would make permanent.
        writeFolderBytes(root + "/entity/latin1.json", "caf\xe9");
        QCOMPARE(readFile("entity/latin1.json"), QStringLiteral("Error"));

        QVERIFY(removeFile("entity/a.json"));
        QVERIFY(!removeFile("entity/a.json"));
        QVERIFY(!isFileExit(""));
        QVERIFY(!isFileExit(root + "/entity")); // a folder is not a file
    }

    void writeNeedsItsFolder() {
        QString error;
        // Parent folders are not created by writeFile(), so a caller has to run checkDir() first.
        // The failed write must not leave the folder behind either.
        QVERIFY(!writeFile("missing/x.json", "x", &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFileInfo::exists(getLocalPath() + "/missing"));
    }

    // A disk that runs out of room in the middle of a write (here: a file size limit, which fails
    // the write the same way) leaves the old file whole, and the write reports the failure, whether
    // the bytes were still buffered when the file was put in place or went out at once.
    void aWriteTheDiskRefusesKeepsTheOldFile_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("copy");
        QTest::newRow("small note, buffered") << 5000 << false;
        QTest::newRow("big note") << 200000 << false;
        QTest::newRow("copied file") << 5000 << true;
    }
    void aWriteTheDiskRefusesKeepsTheOldFile() {
        QFETCH(int, size);
        QFETCH(bool, copy);
        const QString root = getLocalPath();
        QVERIFY(QDir().mkpath(root + "/entity"));
        writeFolderBytes(root + "/entity/a.json", "original");
        // Both files are written before the limit is set, as the limit would stop them too.
        writeFolderBytes(root + "/source.bin", QByteArray(size, 'y'));
        rlimit before{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &before), 0);
        // A write beyond the limit raises SIGXFSZ, which would end the process by default. With
        // the signal ignored, the write call just returns an error.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = before;
        // Well below 5000, the smallest size in the table, so each row runs into it. Only the soft
        // limit is lowered, which lets the process raise it again afterwards.
        small.rlim_cur = 2048;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        QString error;
        const bool written = copy ? copyFileInPieces(root + "/source.bin", root + "/entity/a.json")
                                  : writeFile("entity/a.json", QString(size, QLatin1Char('x')), &error);
        // Limit and signal handler are restored before the results are checked, because a failed
        // check returns at once and would leave later tests with the limit.
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldHandler);
        QVERIFY(!written);
        // No error text is asked of copyFileInPieces(), so only the other rows check it.
        QVERIFY(copy || !error.isEmpty());
        QCOMPARE(readFolderBytes(root + "/entity/a.json"), QByteArray("original"));
        // No half-written temporary file may stay beside the note.
        QCOMPARE(QDir(root + "/entity").entryList(QDir::Files), QStringList{"a.json"});
    }

    void namesLeavingTheDataFolderAreRefused_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("parent") << "../outside.txt";
        QTest::newRow("nested parent") << "entity/../../outside.txt";
        // A backslash is an ordinary character in a Linux file name, yet it must count as a
        // separator here.
        QTest::newRow("backslash parent") << "entity\\..\\..\\outside.txt";
        QTest::newRow("absolute") << "/tmp/outside.txt";
        QTest::newRow("empty") << "";
        // System calls end a name at the NUL, so this one would reach the file a. It is put
        // together from parts because a plain literal would be cut off at the same place.
        QTest::newRow("NUL") << QString("a") + QChar(u'\0') + "b";
        QTest::newRow("through a link") << "link/outside.txt";
        QTest::newRow("a file that is a link") << "entity/file-link.txt";
        QTest::newRow("below a file that is a link") << "entity/file-link.txt/x";
    }
    void namesLeavingTheDataFolderAreRefused() {
        QFETCH(QString, name);
        const QString root = getLocalPath();
        QVERIFY(QDir().mkpath(root));
        // The link leads to the Documents folder, where outside.txt really exists. So
        // link/outside.txt is refused for where it leads and not because nothing is there.
        QFile::link(m_docs, root + "/link");
        writeFolderBytes(m_docs + "/outside.txt", "keep");
        QVERIFY(QDir().mkpath(root + "/entity"));
        QFile::link(m_docs + "/outside.txt", root + "/entity/file-link.txt");
        // A link that stays inside the data folder is followed.
        writeFolderBytes(root + "/inside.txt", "in");
        QFile::link(root + "/inside.txt", root + "/entity/inside-link.txt");
        QVERIFY(localFile("entity/inside-link.txt"));
        QString error;
        // The same name goes through look-up, write, read and removal, so that none of them gets
        // past the check. The file outside must still hold its text at the end.
        QVERIFY(!localFile(name));
        QVERIFY(!writeFile(name, "overwritten", &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(readFile(name), QStringLiteral("Error"));
        QVERIFY(!removeFile(name));
        QCOMPARE(readFolderBytes(m_docs + "/outside.txt"), QByteArray("keep"));
    }

    void pathGuard_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("uuid");
        QTest::addColumn<bool>("safeName");
        QTest::newRow("uuid") << "3f2504e0-4f89-41d3-9a0c-0305e82c3301" << true << true;
        QTest::newRow("uuid upper") << "3F2504E0-4F89-41D3-9A0C-0305E82C3301" << true << true;
        // A pattern that ends in $ can also match before a final newline, so this row makes sure
        // the whole text is compared. As a plain file name the same text is accepted.
        QTest::newRow("uuid with newline") << "3f2504e0-4f89-41d3-9a0c-0305e82c3301\n" << false << true;
        QTest::newRow("short") << "111111" << false << true;
        QTest::newRow("traversal") << "../3f2504e0-4f89-41d3-9a0c-0305e82c3301" << false << false;
        // Two dots are refused even inside a name, where they do not lead to the parent folder.
        QTest::newRow("dots in name") << "a..b" << false << false;
        QTest::newRow("backslash") << "a\\b" << false << false;
        QTest::newRow("dot") << "." << false << false;
    }
    void pathGuard() {
        QFETCH(QString, text);
        QFETCH(bool, uuid);
        QFETCH(bool, safeName);
        QCOMPARE(isUuidShaped(text), uuid);
        QCOMPARE(isSafeFileName(text), safeName);
    }

    void saveImageStoresAttachment() {
        QVERIFY(checkDir("file"));
        // The result names the attachment by the {FILE} marker instead of a full path, so it does
        // not depend on where the data folder lies.
        QCOMPARE(saveImage("a.png", "PNG"), std::optional<QString>("{FILE}/a.png"));
        QCOMPARE(readFolderBytes(getLocalPath() + "/file/a.png"), QByteArray("PNG"));
        QCOMPARE(readImage("file/a.png"), std::optional<QByteArray>("PNG"));
        QString error;
        QVERIFY(!saveImage("../a.png", "PNG", &error));
        QVERIFY(!error.isEmpty());
    }

    void listAndDeleteFolders() {
        const QString root = getLocalPath();
        writeFolderBytes(root + "/export/a/b.md", "b");
        writeFolderBytes(root + "/export/c.md", "c");
        // The listing goes into subfolders and returns full paths of files and folders alike. It
        // is sorted here because the order of directory entries is not fixed.
        QStringList list = readDirList("export");
        list.sort();
        QCOMPARE(list, (QStringList{root + "/export/a", root + "/export/a/b.md", root + "/export/c.md"}));
        // A missing folder gives an empty list, while deleting a folder that is already gone
        // reports false.
        QVERIFY(readDirList("none").isEmpty());
        QVERIFY(deleteDirectoryAndFile(root + "/export"));
        QVERIFY(!QFileInfo::exists(root + "/export"));
        QVERIFY(!deleteDirectoryAndFile(root + "/export"));
    }

    void savePathFileKeepsExisting() {
        writeFolderBytes(m_docs + "/src.pdf", "pdf");
        QVERIFY(checkDir("file"));
        QString error;
        const auto copy = savePathFile("file/x.pdf", m_docs + "/src.pdf", &error);
        QCOMPARE(copy, std::optional<QString>(getLocalPath() + "/file/x.pdf"));
        // The source gets other content, so that a second copy over the first would be noticed.
        writeFolderBytes(m_docs + "/src.pdf", "other");
        QVERIFY(!savePathFile("file/x.pdf", m_docs + "/src.pdf", &error));
        QCOMPARE(readFolderBytes(getLocalPath() + "/file/x.pdf"), QByteArray("pdf"));
        // For an existing file readPathFile() gives back the path and not the content; for a
        // missing one it gives no value.
        QCOMPARE(readPathFile(*copy), copy);
        QVERIFY(!readPathFile(m_docs + "/none"));
        QCOMPARE(readFileAsBytesSync(*copy), std::optional<QByteArray>("pdf"));
        QVERIFY(!readFileAsBytesSync(m_docs + "/none"));
    }

    void renameFileCopiesThenDeletes() {
        writeFolderBytes(m_docs + "/a.txt", "a");
        // The new name comes first and the old one second.
        QVERIFY(renameFile(m_docs + "/b.txt", m_docs + "/a.txt"));
        QVERIFY(!QFileInfo::exists(m_docs + "/a.txt"));
        QCOMPARE(readFolderBytes(m_docs + "/b.txt"), QByteArray("a"));
        // The source is gone after the first rename. The call must fail without leaving an empty
        // c.txt.
        QVERIFY(!renameFile(m_docs + "/c.txt", m_docs + "/a.txt"));
        QVERIFY(!QFileInfo::exists(m_docs + "/c.txt"));
    }

    void moveDataFolder() {
        const QString old = getLocalPath();
        writeFolderBytes(old + "/db.json", "{}");
        // A second database whose name only ends in db.json has to move along with the main one.
        writeFolderBytes(old + "/13800000000db.json", "{\"a\":1}");
        writeFolderBytes(old + "/entity/n1.json", "n1");
        writeFolderBytes(old + "/file/sub/a.png", "png");
        writeFolderBytes(old + "/fonts/simfang.ttf", "ttf");
        // Exports are not part of the move: this file must still be in the old folder afterwards.
        writeFolderBytes(old + "/export/keep.md", "keep");
        // The file centre lies beside the data folder and not in it, but it moves to the new base
        // as well.
        writeFolderBytes(m_docs + "/fileCenter/doc.txt", "doc");

        const QString base = m_docs + "/Notes";
        QString error;
        QStringList leftBehind;
        const auto moved = modifyStoragePath(base, &error, &leftBehind);
        QVERIFY2(moved, qPrintable(error));
        QCOMPARE(*moved, base + "/kavenda");
        QVERIFY(leftBehind.isEmpty());
        QCOMPARE(readFolderBytes(base + "/kavenda/db.json"), QByteArray("{}"));
        QCOMPARE(readFolderBytes(base + "/kavenda/13800000000db.json"), QByteArray("{\"a\":1}"));
        QCOMPARE(readFolderBytes(base + "/kavenda/entity/n1.json"), QByteArray("n1"));
        QCOMPARE(readFolderBytes(base + "/kavenda/file/sub/a.png"), QByteArray("png"));
        QCOMPARE(readFolderBytes(base + "/kavenda/fonts/simfang.ttf"), QByteArray("ttf"));
        QCOMPARE(readFolderBytes(base + "/fileCenter/doc.txt"), QByteArray("doc"));
        // After a complete move the old copies must be gone, so that no second set of notes stays
        // behind.
        for (const char* gone : {"/entity", "/file", "/fonts", "/db.json"})
            QVERIFY2(!QFileInfo::exists(old + gone), gone);
        QVERIFY(!QFileInfo::exists(m_docs + "/fileCenter"));
        QCOMPARE(readFolderBytes(old + "/export/keep.md"), QByteArray("keep"));
        QCOMPARE(locatorText(), QString(R"({"basePath":")" + base + R"(","dbFile":"db.json"})"));
        QVERIFY(updateBasePath());
        QCOMPARE(getLocalPath(), base + "/kavenda");
    }

    void moveOntoCurrentFolderDoesNothing() {
        const QString old = getLocalPath();
        writeFolderBytes(old + "/entity/n1.json", "n1");
        const QString before = locatorText();
        // Naming the present place is a success and not an error, whether by its base folder or by
        // the data folder itself. Nothing may be copied or deleted, since source and target are
        // the same files.
        QCOMPARE(modifyStoragePath(m_docs), std::optional<QString>(old));
        QCOMPARE(modifyStoragePath(old), std::optional<QString>(old)); // the data folder named directly
        QCOMPARE(readFolderBytes(old + "/entity/n1.json"), QByteArray("n1"));
        QCOMPARE(locatorText(), before);
    }

    void moveIntoCurrentFolderIsRefused_data() {
        QTest::addColumn<QString>("relativeBase");
        // The new data folder would be kavenda/sub/kavenda, inside the folder being moved.
        QTest::newRow("inside the data folder") << "kavenda/sub";
        QTest::newRow("inside entity") << "kavenda/entity";
        // Here it is the file centre that would end up inside itself, as fileCenter/fileCenter.
        QTest::newRow("inside the file centre") << "fileCenter";
    }
    void moveIntoCurrentFolderIsRefused() {
        QFETCH(QString, relativeBase);
        const QString old = getLocalPath();
        writeFolderBytes(old + "/entity/n1.json", "n1");
        writeFolderBytes(m_docs + "/fileCenter/doc.txt", "doc");
        const QString before = locatorText();
        QString error;
        QVERIFY(!modifyStoragePath(m_docs + "/" + relativeBase, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(readFolderBytes(old + "/entity/n1.json"), QByteArray("n1"));
        QCOMPARE(readFolderBytes(m_docs + "/fileCenter/doc.txt"), QByteArray("doc"));
        QCOMPARE(locatorText(), before);
    }

    void failedMoveKeepsOldData() {
        const QString old = getLocalPath();
        writeFolderBytes(old + "/entity/n1.json", "n1");
        writeFolderBytes(old + "/entity/n2.json", "n2");
        writeFolderBytes(old + "/fonts/f.ttf", "ttf");
        // A folder in the way makes n2.json impossible to move.
        const QString base = m_docs + "/Notes";
        // Writing the blocker turns n2.json into a folder with content at the target, which a file
        // cannot replace.
        writeFolderBytes(base + "/kavenda/entity/n2.json/blocker", "x");

        QString error;
        QStringList leftBehind;
        const auto moved = modifyStoragePath(base, &error, &leftBehind);
        // The move still counts as done and the new folder is returned, so callers have to look at
        // leftBehind to learn that a file stayed.
        QCOMPARE(moved, std::optional<QString>(base + "/kavenda"));
        QCOMPARE(leftBehind, QStringList{old + "/entity/n2.json"});
        QCOMPARE(readFolderBytes(old + "/entity/n2.json"), QByteArray("n2"));
        QCOMPARE(readFolderBytes(base + "/kavenda/entity/n1.json"), QByteArray("n1"));
        // One file that cannot be moved does not stop the others: n1.json and the font arrive.
        QCOMPARE(readFolderBytes(base + "/kavenda/fonts/f.ttf"), QByteArray("ttf"));
        // The old entity folder must not be cleared away, because n2.json in it is the only copy.
        QVERIFY(QFileInfo::exists(old + "/entity"));
    }
};

QTEST_GUILESS_MAIN(TestDataFolder)
#include "tst_data_folder.moc"
