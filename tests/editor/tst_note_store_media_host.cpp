// The note page's host of the media blocks over the note store and the editor state: the file
// folder, the file-host domain, the attachment copy, and a PDF made the page background.

#include "editor/components/note_store_media_host.h"
#include "editor/editor_machine.h"
#include "store/credential_store.h"
#include "store/data_folder.h"
#include "store/note_machine.h"
#include "store/note_services.h"
#include "store/preference_store.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Takes the place of the cloud and keeps what would be posted: one string of id, field and value
// joined by spaces, so the test can compare the posts, their number included, with a plain list.
struct ExtraFieldCloud : CloudService
{
    QStringList extras;
    void updateExtraApi(NoteMachine&, const QString& id, const QString& field, const QString& value) override
    {
        extras << id + QLatin1Char(' ') + field + QLatin1Char(' ') + value;
    }
};

} // namespace

class TestNoteStoreMediaHost : public QObject
{
    Q_OBJECT
private slots:
    void hostOverTheStore()
    {
        QTemporaryDir dir;
        // The documents folder is set before the NoteMachine exists, so that init() builds its
        // store under the temporary folder. dir is declared first and is therefore destroyed last,
        // after the host, the editor and the notes.
        setDocumentsFolder(dir.path());
        auto cloud = std::make_shared<ExtraFieldCloud>();
        NoteMachine::Services services;
        services.preferences = std::make_shared<PreferenceStore>(dir.filePath(QStringLiteral("prefs.ini")));
        services.credentials = std::make_shared<MemoryCredentialStore>();
        services.cloud = cloud;
        // With autoInit off the test calls init() itself and can check its result.
        services.autoInit = false;
        NoteMachine notes(services);
        QVERIFY(notes.init());
        notes.fileHostUrl = QStringLiteral("https://files.example.com/");
        EditorMachine editor;
        NoteStoreMediaHost host(notes, editor);

        QCOMPARE(host.fileDirectory(), notes.localPath + QStringLiteral("/file"));
        QCOMPARE(host.fileHostDomain(), QStringLiteral("files.example.com"));
        QVERIFY(host.isOnFileHost(QStringLiteral("https://files.example.com/u/a.png")));
        // The domain stands here in the path of another host, so a plain substring search would
        // wrongly accept this address.
        QVERIFY(!host.isOnFileHost(QStringLiteral("https://evil.test/files.example.com/a.png")));

        const QString source = dir.filePath(QStringLiteral("Report.final.pdf"));
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // These are eight bytes, the size passed to saveWithoutUploadFile() below and expected
        // after the "||" of the reference.
        file.write("%PDF-1.4");
        file.close();
        const QString reference = host.saveWithoutUploadFile(source, 8);
        QVERIFY(reference.endsWith(QLatin1String(".pdf||8")));
        QVERIFY(QFileInfo::exists(host.fileDirectory() + QLatin1Char('/') + reference.section(QStringLiteral("||"), 0, 0)));

        // The PDF becomes the open note's background: stored, posted, and the editor reopened.
        const std::shared_ptr<Entity> note = notes.curEntity;
        QVERIFY(note);
        NoteStoreMediaHost::reopenDelayMs = 10;
        const QString src = QStringLiteral("{FILE}/") + reference;
        host.setPdfAsBackground(src);
        QCOMPARE(note->bgFilePath, src);
        QCOMPARE(cloud->extras, QStringList{note->id + QStringLiteral(" bgFilePath ") + src});
        // The reopening is delayed: the editor still counts as initialised right after the call,
        // and QTRY_VERIFY runs the event loop until isInit() has turned false.
        QVERIFY(editor.isInit());
        QTRY_VERIFY(!editor.isInit());
        QCOMPARE(editor.noteId(), note->id);
        QFile stored(notes.localPath + QStringLiteral("/entity/") + note->id + QStringLiteral(".json"));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QVERIFY(stored.readAll().contains(src.toUtf8()));

        // Toasts go to the page's callback.
        QStringList toasts;
        host.toast = [&toasts](ToastKind, const QString& text, int ms) { toasts << text + QString::number(ms); };
        host.showToast(ToastKind::Error, QStringLiteral("x"), 1000);
        QCOMPARE(toasts, QStringList{QStringLiteral("x1000")});
        // The folder setting outlives the objects of this function, so it is put back before dir
        // is deleted.
        setDocumentsFolder(QString());
    }
};

QTEST_MAIN(TestNoteStoreMediaHost)
#include "tst_note_store_media_host.moc"
