// Start-up on damaged data folders, made on purpose: the data-folder checks, the store's loading
// and the messages, run the way the program runs them (prepareDataFolder, NoteMachine::init,
// loadReportText) on a temporary home.

#include "app/data_folder_setup.h"
#include "app/startup_messages.h"
#include "app/startup_prompts.h"
#include "l10n/s.h"
#include "store/credential_store.h"
#include "store/data_folder.h"
#include "store/json_util.h"
#include "store/note_machine.h"
#include "store/preference_store.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

// Builds a small healthy note folder, damages it in one chosen way, runs the program's start-up on
// it and checks what was told, what was loaded and which files changed. init makes a temporary
// home for each test and writeFixture fills it with an index, a locator and three notes. start
// then calls prepareDataFolder, loads the store and collects the prompts, the load report and the
// log lines. ScriptedPrompts plays the user, so no dialog is needed. HOME and the documents folder
// are settings of the whole process, set in init and put back in cleanup.
const QString kA = QStringLiteral("aaaaaaaa-0000-4000-8000-000000000001"); // root, current, parent of B
const QString kB = QStringLiteral("bbbbbbbb-0000-4000-8000-000000000002"); // child of A
const QString kC = QStringLiteral("cccccccc-0000-4000-8000-000000000003"); // in the recycle bin
const QString kD = QStringLiteral("dddddddd-0000-4000-8000-000000000004"); // unlisted extra file
const QString kExample = QStringLiteral("11111111-1111-1111-1111-111111111111");

// Returns a marker instead of an empty array when the file cannot be opened, so a comparison tells
// a vanished file from an empty one.
QByteArray readHostileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeHostileBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Nested empty arrays that are valid JSON: deep(3) gives [[[]]]. With 50,000 levels the text is
// only 100,000 bytes long, so its depth and not its size is what the reader has to refuse.
QByteArray deep(int levels)
{
    return QByteArray(levels, '[') + QByteArray(levels, ']');
}

// Builds one note with its fields filled in. damagedFolder compares the note files byte for byte
// after saving them through the store, so a field, value or order that the store writes
// differently can show up there as a changed file. Status 0 is used for the listed notes and 1 for
// the one in the recycle bin.
OrderedJson noteObject(const QString &id, const QString &title, int status, const QString &parent,
                       const QStringList &children)
{
    OrderedJson o;
    o["id"] = toStd(id);
    o["version"] = "3.5.6";
    o["status"] = status;
    o["title"] = toStd(title);
    o["mode"] = "TEXT";
    o["position"] = "0-0";
    o["summary"] = toStd(title);
    o["content"] = toStd(QStringLiteral("The text of ") + title + QStringLiteral("\n\n"));
    o["paint"] = "[]";
    o["height"] = 1258;
    o["isSecret"] = false;
    o["isShowBg"] = false;
    o["width"] = 880;
    o["createTime"] = "1700000000000";
    o["updateTime"] = "1700000000000";
    o["tags"] = OrderedJson::array();
    o["messages"] = "[]";
    o["children"] = jsonList(children);
    o["parent"] = toStd(parent);
    o["askParentId"] = "";
    o["bgFilePath"] = "";
    o["mindMapContent"] = "";
    o["flowChartContent"] = "";
    return o;
}

QByteArray noteFile(const QString &id, const QString &title, int status = 0, const QString &parent = {},
                    const QStringList &children = {})
{
    return QByteArray::fromStdString(noteObject(id, title, status, parent, children).dump());
}

// The index of the fixture: A (current, with child B) and C in the recycle bin, a tag, a view
// setting.
OrderedJson indexObject()
{
    OrderedJson index;
    index["version"] = "3.5.6";
    index["sortRule"] = 3;
    index["curEntity"] = toStd(kA);
    index["foldList"] = jsonList({kA});
    index["recycleList"] = jsonList({kC});
    index["allNoteList"] = jsonList({kB, kA});
    index["tagList"] = jsonList({QStringLiteral("work")});
    index["showMenu"] = false;
    OrderedJson vos = OrderedJson::object();
    for (const auto &[id, title, status, parent, children] :
         {std::tuple{kA, QStringLiteral("A"), 0, QString(), QStringList{kB}},
          std::tuple{kB, QStringLiteral("B"), 0, kA, QStringList{}},
          std::tuple{kC, QStringLiteral("C"), 1, QString(), QStringList{}}}) {
        OrderedJson entry = noteObject(id, title, status, parent, children);
        // The index entries leave out the content and the other fields named here, which are then
        // only in the files under entity, so reading a note in full needs its own file.
        for (const char *key : {"mode", "position", "content", "paint", "height", "width", "messages",
                                "bgFilePath", "mindMapContent", "flowChartContent"})
            entry.erase(key);
        vos[toStd(id)] = entry;
    }
    index["entityVos"] = vos;
    return index;
}

// Answers start-up's questions from a script (Quit once the script is used up) and keeps every
// text it was shown.
class ScriptedPrompts final : public StartupPrompts
{
public:
    void inform(const QString &text) override { texts << text; }
    Choice ask(const QString &text, bool canCreate) override
    {
        texts << text;
        offeredCreate << canCreate;
        // Quitting by default ends a start that asks more often than the test expects, instead of
        // answering the same question again and again.
        return answers.isEmpty() ? Choice::Quit : answers.takeFirst();
    }
    QString pickFolder() override { return picked; }

    QStringList texts;
    QList<bool> offeredCreate;
    QList<Choice> answers;
    QString picked;
};

// Keeps the log lines of one start.
QStringList *g_log = nullptr;
// Qt takes a plain function as message handler, with no room for a context, so the target list is
// reached through g_log. Lines arriving while it is null are dropped.
void keepLogLine(QtMsgType, const QMessageLogContext &, const QString &text)
{
    if (g_log)
        g_log->append(text);
}

} // namespace

class TestHostileDataFolders : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_tmp;
    QString m_home;
    QByteArray m_oldHome;
    QString m_outside; // a folder beside the home folder

    QString documents() const { return m_home + QStringLiteral("/Documents"); }
    QString dataFolder() const { return documents() + QStringLiteral("/kavenda"); }
    QString data(const QString &name) const { return dataFolder() + QLatin1Char('/') + name; }
    QString note(const QString &id) const { return data(QStringLiteral("entity/") + id + QStringLiteral(".json")); }

    // Every file below `folder` with its bytes.
    static QMap<QString, QByteArray> snapshot(const QString &folder)
    {
        QMap<QString, QByteArray> files;
        // Hidden and System widen the listing to dot files and broken links, so a stray temporary
        // file left in the folder also makes two snapshots differ.
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files.insert(path.mid(folder.size()), readHostileBytes(path));
        }
        return files;
    }

    void writeFixture()
    {
        // The basePath ~/Documents plus kavenda gives the folder that also holds this locator. A
        // start that drops a damaged locator and falls back to the documents folder therefore
        // still finds these notes.
        writeHostileBytes(documents() + QStringLiteral("/kavenda/base_data.json"),
                   "{\"basePath\":\"~/Documents\",\"dbFile\":\"db.json\"}");
        writeHostileBytes(data(QStringLiteral("db.json")), QByteArray::fromStdString(indexObject().dump()));
        writeHostileBytes(note(kA), noteFile(kA, QStringLiteral("A"), 0, QString(), {kB}));
        writeHostileBytes(note(kB), noteFile(kB, QStringLiteral("B"), 0, kA));
        writeHostileBytes(note(kC), noteFile(kC, QStringLiteral("C"), 1));
    }

    // One start as the program makes it. Returns the store when the folder was usable.
    std::unique_ptr<NoteMachine> start(ScriptedPrompts &prompts, QStringList &texts, QStringList &log)
    {
        g_log = &log;
        const QtMessageHandler previous = qInstallMessageHandler(keepLogLine);
        // The guard puts the previous handler back on each of the return paths below. It also
        // clears g_log, which points at the caller's list and must not outlive it.
        const auto restore = qScopeGuard([&] {
            qInstallMessageHandler(previous);
            g_log = nullptr;
        });
        const std::optional<QString> folder = prepareDataFolder(prompts);
        // Copied before the check, so the caller sees what was asked even when the user quits and
        // null is returned. Earlier contents of texts are replaced, while log is only added to.
        texts = prompts.texts;
        if (!folder)
            return nullptr;
        NoteMachine::Services s;
        s.preferences = std::make_shared<PreferenceStore>(m_tmp->path() + QStringLiteral("/prefs.ini"));
        s.credentials = std::make_shared<MemoryCredentialStore>();
        s.autoInit = false;
        s.analysisDelayMs = 0;
        s.staleRowDelayMs = 0;
        auto machine = std::make_unique<NoteMachine>(s);
        if (!machine->init())
            return nullptr;
        // Pending writes go to disk before start returns, so tests can look at files such as
        // db.json without waiting.
        machine->flushPendingSaves();
        const QString report = loadReportText(machine->loadReport, *folder, machine->allNoteList.size());
        // An uneventful load gives an empty report and adds nothing, which lets the log-only rows
        // require that texts is empty.
        if (!report.isEmpty())
            texts << report;
        return machine;
    }

private slots:
    // The expected texts in the tables are English, so the language is fixed whatever the machine
    // is set to.
    void initTestCase() { S::load(LocaleId{QStringLiteral("en"), QStringLiteral("US")}); }

    void init()
    {
        m_tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_tmp->isValid());
        // Links in the temporary path are resolved first, because the tests compare whole paths as
        // text with those the program reports.
        const QString root = QFileInfo(m_tmp->path()).canonicalFilePath();
        m_home = root + QStringLiteral("/home/ann");
        m_outside = root + QStringLiteral("/outside");
        QVERIFY(QDir().mkpath(documents()));
        QVERIFY(QDir().mkpath(m_outside));
        m_oldHome = qgetenv("HOME");
        // HOME is what ~ in basePath stands for, so it must point into the temporary folder before
        // a start; cleanup puts the old value back.
        qputenv("HOME", m_home.toUtf8());
        setDocumentsFolder(documents());
    }

    void cleanup()
    {
        qputenv("HOME", m_oldHome);
        setDocumentsFolder(QString());
        if (m_tmp) // a test may leave a read-only folder behind
            QFile::setPermissions(dataFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void damagedFolder_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("told");     // what the user or the log is told, in part
        QTest::addColumn<bool>("toUser");      // told in a message (else in the log)
        QTest::addColumn<bool>("rebuilt");     // the tree was rebuilt from the note files

        // In this table, losing the index leads to a message and a rebuild, while trouble with a
        // single note or field goes to the log and keeps the index in use. Damage to the locator
        // is told to the user but needs no rebuild, as the index itself is whole.
        QTest::newRow("index nested 50,000 deep") << "deep index" << "db.json is damaged" << true << true;
        QTest::newRow("current note nested 50,000 deep")
            << "deep note" << "entity/aaaaaaaa-0000-4000-8000-000000000001.json not read: nested deeper"
            << false << false;
        QTest::newRow("unlisted note with another note's id")
            << "mismatched id" << "is aaaaaaaa-0000-4000-8000-000000000001, not the id of its file name"
            << false << false;
        QTest::newRow("symbolic link as db.json") << "linked index" << "db.json is a symbolic link" << true
                                                  << true;
        QTest::newRow("symbolic link as base_data.json")
            << "linked locator" << "base_data.json, which records where your notes are kept, is a symbolic link"
            << true << false;
        QTest::newRow("base_data.json empty") << "empty locator" << "base_data.json.damaged-" << true << false;
        QTest::newRow("base_data.json torn") << "torn locator" << "base_data.json, which records where your notes are kept, is damaged" << true << false;
        QTest::newRow("base_data.json of the wrong types")
            << "typed locator" << "base_data.json, which records where your notes are kept, is damaged" << true
            << false;
        QTest::newRow("index field of the wrong type") << "wrong field" << "\"sortRule\" is not an integer"
                                                       << false << false;
        QTest::newRow("empty index beside existing notes") << "empty index" << "db.json was missing or empty"
                                                           << true << true;
        QTest::newRow("torn note during a rebuild")
            << "torn note" << "could not be read and were left out: 1" << true << true;
        QTest::newRow("note nested 50,000 deep during a rebuild")
            << "deep unlisted note" << "could not be read and were left out: 1" << true << true;
    }

    void damagedFolder()
    {
        QFETCH(QString, damage);
        QFETCH(QString, told);
        QFETCH(bool, toUser);
        QFETCH(bool, rebuilt);
        writeFixture();
        const QByteArray index = readHostileBytes(data(QStringLiteral("db.json")));
        const QString outsideFile = m_outside + QStringLiteral("/target.json");
        QByteArray outsideBytes;

        if (damage == QLatin1String("deep index")) {
            writeHostileBytes(data(QStringLiteral("db.json")), "{\"tagList\":" + deep(50000) + "}");
        } else if (damage == QLatin1String("deep note")) {
            OrderedJson a = noteObject(kA, QStringLiteral("A"), 0, QString(), {kB});
            QByteArray text = QByteArray::fromStdString(a.dump());
            // The replacement relies on compact output with no space after the colon. The result
            // is still valid JSON, so the note is refused for its depth alone.
            text.replace("\"tags\":[]", "\"tags\":" + deep(50000));
            writeHostileBytes(note(kA), text);
        } else if (damage == QLatin1String("mismatched id")) {
            // The file is named after D but claims the id of A. If the inner id were believed,
            // this title and content could take the place of A's.
            OrderedJson intruder = noteObject(kA, QStringLiteral("Intruder"), 0, QString(), {});
            intruder["content"] = "not A's text";
            writeHostileBytes(note(kD), QByteArray::fromStdString(intruder.dump()));
        } else if (damage == QLatin1String("linked index")) {
            // The link leads to a perfectly good index, so a rebuild shows that it was refused for
            // being a link and not for its contents.
            outsideBytes = index;
            writeHostileBytes(outsideFile, outsideBytes);
            QVERIFY(QFile::remove(data(QStringLiteral("db.json"))));
            QVERIFY(QFile::link(outsideFile, data(QStringLiteral("db.json"))));
        } else if (damage == QLatin1String("linked locator")) {
            // Following this link would move the data folder to one without notes, and the later
            // checks for A and B would fail.
            outsideBytes = "{\"basePath\":\"" + m_outside.toUtf8() + "\",\"dbFile\":\"db.json\"}";
            writeHostileBytes(outsideFile, outsideBytes);
            QVERIFY(QFile::remove(locatorFile()));
            QVERIFY(QFile::link(outsideFile, locatorFile()));
        } else if (damage == QLatin1String("empty locator")) {
            writeHostileBytes(locatorFile(), QByteArray());
        } else if (damage == QLatin1String("torn locator")) {
            // Cut off inside the string, so the text does not parse; the next case parses but has
            // an array and a number where strings belong.
            writeHostileBytes(locatorFile(), "{\"basePath\":\"~/Docu");
        } else if (damage == QLatin1String("typed locator")) {
            writeHostileBytes(locatorFile(), "{\"basePath\":[\"~/Documents\"],\"dbFile\":7}");
        } else if (damage == QLatin1String("wrong field")) {
            QByteArray text = index;
            text.replace("\"sortRule\":3", "\"sortRule\":\"zero\"");
            writeHostileBytes(data(QStringLiteral("db.json")), text);
        } else if (damage == QLatin1String("empty index")) {
            writeHostileBytes(data(QStringLiteral("db.json")), QByteArray());
        } else if (damage == QLatin1String("torn note")) {
            // Half an index never closes its outer object, so it cannot be parsed and the tree has
            // to come from the note files.
            writeHostileBytes(data(QStringLiteral("db.json")), index.left(index.size() / 2));
            // The first 40 bytes are 7 of JSON opening and 33 of the 36 characters of the id, so
            // even the id is incomplete.
            writeHostileBytes(note(kD), noteFile(kD, QStringLiteral("D")).left(40));
        } else if (damage == QLatin1String("deep unlisted note")) {
            writeHostileBytes(data(QStringLiteral("db.json")), index.left(index.size() / 3));
            // The id matches the file name and the JSON is well formed, so only the nesting can
            // make this note count as left out.
            writeHostileBytes(note(kD), "{\"id\":\"" + kD.toUtf8() + "\",\"status\":0,\"tags\":" + deep(50000) + "}");
        }
        // Taken after the damage is done, so the comparisons below are with the files as the start
        // found them, not with the healthy fixture.
        const QByteArray locatorBefore = readHostileBytes(locatorFile());
        const QMap<QString, QByteArray> notesBefore = snapshot(data(QStringLiteral("entity")));

        ScriptedPrompts prompts;
        QStringList texts;
        QStringList log;
        std::unique_ptr<NoteMachine> machine = start(prompts, texts, log);
        QVERIFY(machine);

        // Told what happened, naming the file.
        const QString where = (toUser ? texts : log).join(u'\n');
        QVERIFY2(where.contains(told), qPrintable(where));
        if (!toUser)
            QVERIFY2(texts.isEmpty(), qPrintable(texts.join(u'\n')));
        QCOMPARE(machine->loadReport.wasRebuilt(), rebuilt);

        // Every note that was there is listed again, and no example note joined them.
        QVERIFY2(machine->allNoteList.contains(kA) && machine->allNoteList.contains(kB),
                 qPrintable(machine->allNoteList.join(u' ')));
        // C must stay in the bin even when the index is lost; the only sign of it in its note file
        // is the status of 1.
        QCOMPARE(machine->recycleList, QStringList{kC});
        QVERIFY(!machine->allNoteList.contains(kD));
        QVERIFY(!machine->getEntityById(kExample));
        QCOMPARE(machine->foldList, QStringList{kA});

        // No note file changed, not even after the notes are saved again.
        for (const QString &id : {kA, kB}) {
            // A note that cannot be loaded in full is passed over, so the check does not depend on
            // A opening in the deeply nested row.
            if (const auto loaded = machine->getEntityDetailById(id))
                QVERIFY(loaded->save());
        }
        // Destroyed first, so that anything written on the way out is part of the comparison.
        machine.reset();
        QCOMPARE(snapshot(data(QStringLiteral("entity"))), notesBefore);
        // Links are never written through.
        if (!outsideBytes.isEmpty())
            QCOMPARE(readHostileBytes(outsideFile), outsideBytes);
        // A damaged index (or a link in its place) is kept aside; an empty one holds nothing to keep.
        if (rebuilt && damage != QLatin1String("empty index")) {
            const QStringList aside = QDir(dataFolder()).entryList({QStringLiteral("db.json.damaged-*")},
                                                                   QDir::Files | QDir::System | QDir::Hidden);
            QCOMPARE(aside.size(), 1);
            QVERIFY(where.contains(aside.first()));
        }
        // A locator that was fine is left alone; a set-aside one keeps its bytes.
        if (damage.endsWith(QLatin1String("locator"))) {
            const QStringList aside = QDir(documents() + QStringLiteral("/kavenda"))
                                          .entryList({QStringLiteral("base_data.json.damaged-*")},
                                                     QDir::Files | QDir::System | QDir::Hidden);
            // Exactly one copy is set aside, and the user is told both its name and the folder now
            // in use.
            QCOMPARE(aside.size(), 1);
            QVERIFY(texts.join(u'\n').contains(aside.first()));
            QVERIFY(texts.join(u'\n').contains(dataFolder()));
        } else {
            QCOMPARE(readHostileBytes(locatorFile()), locatorBefore);
        }
    }

    // A data folder that cannot hold the notes is named with the reason, and nothing is written
    // there when the user quits.
    void unusableFolderIsNamed_data()
    {
        QTest::addColumn<QString>("base"); // stored "basePath"
        QTest::addColumn<QString>("folderShown");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("canCreate");
        QTest::newRow("moved home: folder missing") << "/home/old-name/Notes" << "/home/old-name/Notes/kavenda"
                                                    << "cannot be found" << true;
        QTest::newRow("base is a file") << "FILE" << "/notes.txt/kavenda" << "not a folder" << false;
        QTest::newRow("read-only folder") << "READ-ONLY" << "/home/ann/ro/kavenda" << "read-only" << false;
        QTest::newRow("file system without new files") << "/sys/fs/kavenda" << "/sys/fs/kavenda" << "" << true;
    }

    void unusableFolderIsNamed()
    {
        QFETCH(QString, base);
        QFETCH(QString, folderShown);
        QFETCH(QString, reason);
        QFETCH(bool, canCreate);
        const QString root = QFileInfo(m_tmp->path()).canonicalFilePath();
        // QFETCH makes local copies, so the placeholders of the table can be replaced by paths
        // known only at run time.
        if (base == QLatin1String("FILE")) {
            writeHostileBytes(root + QStringLiteral("/notes.txt"), "x");
            base = root + QStringLiteral("/notes.txt");
            folderShown = root + folderShown;
        } else if (base == QLatin1String("READ-ONLY")) {
            if (geteuid() == 0)
                QSKIP("permissions do not bind the superuser");
            QVERIFY(QDir().mkpath(m_home + QStringLiteral("/ro/kavenda")));
            // Reading and entering stay allowed, so the folder is found and only creating files in
            // it fails.
            QVERIFY(QFile::setPermissions(m_home + QStringLiteral("/ro/kavenda"), QFile::ReadOwner | QFile::ExeOwner));
            base = QStringLiteral("~/ro");
            folderShown = m_home + QStringLiteral("/ro/kavenda");
        } else if (base.startsWith(QLatin1String("/sys")) && !QFileInfo(QStringLiteral("/sys/fs")).isDir()) {
            QSKIP("no sysfs here");
        }
        writeHostileBytes(locatorFile(), "{\"basePath\":\"" + base.toUtf8() + "\",\"dbFile\":\"db.json\"}");
        const QByteArray locator = readHostileBytes(locatorFile());

        ScriptedPrompts prompts;
        // On sysfs the user first asks to create the folder, which fails, and is told so.
        if (base.startsWith(QLatin1String("/sys")))
            prompts.answers = {StartupPrompts::Choice::CreateHere};
        QStringList texts;
        QStringList log;
        QVERIFY(!start(prompts, texts, log));
        QVERIFY(!texts.isEmpty());
        QVERIFY2(texts.first().contains(folderShown), qPrintable(texts.first()));
        QVERIFY2(texts.last().contains(reason), qPrintable(texts.last()));
        QCOMPARE(prompts.offeredCreate.first(), canCreate);
        // One scripted answer, then Quit: the first question offers creation, the attempt fails,
        // and the second question no longer offers it. That gives the two texts, and offeredCreate
        // goes from true to false.
        if (base.startsWith(QLatin1String("/sys"))) {
            QCOMPARE(texts.size(), 2);
            QVERIFY(texts.last().contains(QStringLiteral("could not be created")));
            QCOMPARE(prompts.offeredCreate.last(), false);
        }
        // Failing to use the folder must not make start-up forget or rewrite where the notes were
        // kept.
        QCOMPARE(readHostileBytes(locatorFile()), locator);
        QVERIFY(!QFileInfo::exists(folderShown + QStringLiteral("/db.json")));
    }

    // From a folder that cannot be used the user picks another: it is recorded (relative to the
    // home folder) and used; a missing one can also be made where it was expected.
    void anotherFolderCanBeChosen()
    {
        writeHostileBytes(locatorFile(), "{\"basePath\":\"/nonexistent/Notes\",\"dbFile\":\"db.json\"}");
        ScriptedPrompts prompts;
        prompts.answers = {StartupPrompts::Choice::ChooseAnother};
        prompts.picked = m_home + QStringLiteral("/Chosen");
        QVERIFY(QDir().mkpath(prompts.picked));
        QStringList texts;
        QStringList log;
        auto machine = start(prompts, texts, log);
        QVERIFY(machine);
        // The picked folder is only the base, and kavenda is added below it. The locator records
        // the base alone, with the home folder shortened to ~, so it reads ~/Chosen.
        QCOMPARE(machine->localPath, m_home + QStringLiteral("/Chosen/kavenda"));
        QCOMPARE(readHostileBytes(locatorFile()), QByteArray("{\"basePath\":\"~/Chosen\",\"dbFile\":\"db.json\"}"));
        QVERIFY(QFileInfo::exists(machine->localPath + QStringLiteral("/db.json")));

        machine.reset();
        writeHostileBytes(locatorFile(), "{\"basePath\":\"~/Later\",\"dbFile\":\"db.json\"}");
        ScriptedPrompts create;
        create.answers = {StartupPrompts::Choice::CreateHere};
        machine = start(create, texts, log);
        QVERIFY(machine);
        QCOMPARE(machine->localPath, m_home + QStringLiteral("/Later/kavenda"));
        // Creation succeeded at the first try, so there was no second question. The loading report
        // is not counted here, since it goes to texts.
        QCOMPARE(create.texts.size(), 1);
    }
};

QTEST_MAIN(TestHostileDataFolders)
#include "tst_hostile_data_folders.moc"
