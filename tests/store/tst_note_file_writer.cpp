// The note writer: one order for every write of a note file, and text kept in memory (and tried
// again) while the data folder refuses writes.
#include "store/clock.h"
#include "store/credential_store.h"
#include "store/data_folder.h"
#include "store/entity.h"
#include "store/file_functions.h"
#include "store/note_file_writer.h"
#include "store/note_machine.h"
#include "store/preference_store.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>

namespace {

const QString kWriterId = QStringLiteral("3f2504e0-4f89-41d3-9a0c-0305e82c3301");

QByteArray readWriterBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The disk of the tests: full while `full` is set.
struct FullDisk
{
    std::shared_ptr<std::atomic<bool>> full = std::make_shared<std::atomic<bool>>(true);
    FullDisk()
    {
        setFileWriteGate([full = full](const QString &) -> std::optional<QString> {
            if (full->load())
                return QStringLiteral("No space left on device");
            return std::nullopt;
        });
    }
    ~FullDisk() { setFileWriteGate({}); }
    void freeSpace() { full->store(false); }
};

Entity noteWith(const QString &text)
{
    Entity note(QStringLiteral("3.5.6"), {.id = kWriterId, .title = QStringLiteral("T")});
    Entity::Update update;
    update.content = text;
    note.update(update);
    return note;
}

} // namespace

class TestNoteFileWriter : public QObject
{
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;

    QString noteFile() const { return getLocalPath() + QStringLiteral("/entity/") + kWriterId + QStringLiteral(".json"); }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        setDocumentsFolder(m_dir->path());
        QVERIFY(checkDir(QStringLiteral("entity")));
        NoteFileWriter::shared().retryMs = 2000;
    }

    void cleanup()
    {
        setFileWriteGate({});
        NoteFileWriter::shared().waitForWrites();
        NoteFileWriter::shared().discardUnsaved();
        setDocumentsFolder(QString());
    }

    // A full disk: the text stays in memory, the problem is told at once and lasts, and the
    // text is written as soon as the disk takes it again, without anyone typing.
    void fullDiskKeepsTheTextAndWritesItLater()
    {
        NoteFileWriter &writer = NoteFileWriter::shared();
        writer.retryMs = 30;
        QSignalSpy problem(&writer, &NoteFileWriter::problemChanged);
        FullDisk disk;
        writer.write(noteWith(QStringLiteral("first words")));
        writer.write(noteWith(QStringLiteral("first words and more")));
        writer.waitForWrites();
        QVERIFY(writer.hasUnsaved());
        QCOMPARE(writer.unsavedFiles(), QStringList{QStringLiteral("entity/") + kWriterId + QStringLiteral(".json")});
        QVERIFY2(writer.problem().contains(QStringLiteral("No space left")), qPrintable(writer.problem()));
        QCOMPARE(problem.count(), 1);
        QVERIFY(!QFileInfo::exists(noteFile()));
        QVERIFY(writer.unsavedCopy(kWriterId));
        QCOMPARE(*writer.unsavedCopy(kWriterId)->content, QStringLiteral("first words and more"));

        // Still full: tried again, still kept, still told.
        QTest::qWait(100);
        QVERIFY(writer.hasUnsaved());

        disk.freeSpace();
        QTRY_VERIFY(!writer.hasUnsaved());
        QVERIFY(readWriterBytes(noteFile()).contains("first words and more"));
        QCOMPARE(writer.problem(), QString());
        QCOMPARE(problem.count(), 2);
    }

    // The index is kept and written again the same way.
    void indexWriteIsKeptAndWrittenLater()
    {
        NoteMachine::Services services;
        services.preferences = std::make_shared<PreferenceStore>(m_dir->path() + QStringLiteral("/prefs.ini"));
        services.credentials = std::make_shared<MemoryCredentialStore>();
        services.autoInit = false;
        services.analysisDelayMs = 0;
        NoteMachine machine(services);
        QVERIFY(machine.init());
        QVERIFY(machine.flushPendingSaves());

        NoteFileWriter &writer = NoteFileWriter::shared();
        writer.retryMs = 30;
        FullDisk disk;
        machine.tagList = {QStringLiteral("typed on a full disk")};
        machine.save();
        QVERIFY(!machine.flushPendingSaves());
        QVERIFY(writer.unsavedFiles().contains(QStringLiteral("db.json")));
        QVERIFY(!readWriterBytes(machine.localPath + QStringLiteral("/db.json")).contains("typed on a full disk"));
        disk.freeSpace();
        QTRY_VERIFY(!writer.hasUnsaved());
        QVERIFY(readWriterBytes(machine.localPath + QStringLiteral("/db.json")).contains("typed on a full disk"));
    }

    // Leaving a note whose text could not be written and coming back shows that text, not the
    // older file.
    void reopenedNoteShowsTheTextNotYetWritten()
    {
        NoteMachine::Services services;
        services.preferences = std::make_shared<PreferenceStore>(m_dir->path() + QStringLiteral("/prefs.ini"));
        services.credentials = std::make_shared<MemoryCredentialStore>();
        services.autoInit = false;
        services.analysisDelayMs = 0;
        NoteMachine machine(services);
        QVERIFY(machine.init());
        QVERIFY(machine.flushPendingSaves());
        const QString id = machine.curEntityId;
        std::shared_ptr<Entity> note = machine.getEntityDetailById(id);
        QVERIFY(note && note->isLoaded());

        FullDisk disk;
        Entity::Update update;
        update.content = QStringLiteral("ten words typed while the disk was full\n\n");
        note->update(update);
        NoteFileWriter::shared().write(*note);
        NoteFileWriter::shared().waitForWrites();
        QVERIFY(NoteFileWriter::shared().hasUnsaved());
        note->clearContent(); // another note was opened

        const std::shared_ptr<Entity> back = machine.getEntityDetailById(id);
        QVERIFY(back && back->isLoaded());
        QCOMPARE(*back->content, *update.content);
    }

    // A save made on the UI thread lands after the copies handed to the writer before it, even
    // when the worker is slow: the newest text is the one on disk.
    void savesLandInTheOrderTheyWereMade()
    {
        std::atomic<int> writes{0};
        setFileWriteGate([&writes](const QString &) -> std::optional<QString> {
            if (writes.fetch_add(1) == 0)
                QThread::msleep(150); // the worker's write of the older copy is slow
            return std::nullopt;
        });
        NoteFileWriter::shared().write(noteWith(QStringLiteral("older text")));
        Entity note = noteWith(QStringLiteral("newer text from a toolbar action"));
        QString error;
        QVERIFY2(note.save(&error), qPrintable(error));
        NoteFileWriter::shared().waitForWrites();
        QVERIFY(readWriterBytes(noteFile()).contains("newer text from a toolbar action"));
        QCOMPARE(writes.load(), 2);
    }

    // A note removed while a copy of it is still on its way to its file stays removed: the copy
    // lands first, then the file goes.
    void removedNoteStaysRemoved()
    {
        setFileWriteGate([](const QString &) -> std::optional<QString> {
            QThread::msleep(150); // a busy disk
            return std::nullopt;
        });
        const Entity note = noteWith(QStringLiteral("written, then removed"));
        NoteFileWriter::shared().write(note);
        QString error;
        QVERIFY2(Entity(note).remove(&error), qPrintable(error));
        NoteFileWriter::shared().waitForWrites();
        QVERIFY(!QFileInfo::exists(noteFile()));
    }

    // A failed save on the UI thread is kept for another try too.
    void failedSaveIsKept()
    {
        FullDisk disk;
        Entity note = noteWith(QStringLiteral("kept"));
        QString error;
        QVERIFY(!note.save(&error));
        QVERIFY(error.contains(QStringLiteral("No space left")));
        QVERIFY(NoteFileWriter::shared().hasUnsaved());
        disk.freeSpace();
        NoteFileWriter::shared().retry();
        NoteFileWriter::shared().waitForWrites();
        QVERIFY(!NoteFileWriter::shared().hasUnsaved());
        QVERIFY(readWriterBytes(noteFile()).contains("kept"));
    }
};

QTEST_GUILESS_MAIN(TestNoteFileWriter)
#include "tst_note_file_writer.moc"
