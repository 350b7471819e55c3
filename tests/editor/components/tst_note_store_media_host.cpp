// The note page's host of the media blocks over the note store and the editor state: the file
// folder, the file-host domain, the attachment copy, and a PDF made the page background.

#include "editor/components/image_component.h"
#include "editor/components/media_block_box.h"
#include "editor/components/media_block_builders.h"
#include "editor/components/new_file_component.h"
#include "editor/components/note_store_media_host.h"
#include "document/markdown/markdown_reader.h"
#include "document_editor/block_editor.h"
#include "document_editor/default_component_builders.h"
#include "document_editor/default_document_layout.h"
#include "editor/page/note_page_scene.h"
#include "editor/page/text_layer_look.h"
#include "l10n/s.h"
#include "editor/page/editor_machine.h"
#include "store/credential_store.h"
#include "store/data_folder.h"
#include "store/note_machine.h"
#include "store/note_services.h"
#include "store/preference_store.h"

#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Keeps each posted field as one line of note id, field name and value, so a case can compare
// everything that was posted with a single list.
struct ExtraFieldCloud : CloudService
{
    QStringList extras;
    void updateExtraApi(NoteMachine&, const QString& id, const QString& field, const QString& value) override
    {
        extras << id + QLatin1Char(' ') + field + QLatin1Char(' ') + value;
    }
};

// Reports itself usable and records what the blocks ask of it.
struct MediaHostUsableCloud : CloudService
{
    QStringList uploads;
    // An OK status is what lets the host's cloud report itself as usable in blocksReachTheCloud.
    QVariantMap verifyCloud(NoteMachine&) override { return {{QStringLiteral("status"), QStringLiteral("OK")}}; }
    QString attachmentCloudAddress(NoteMachine&, const QString& fileName) override
    {
        return QStringLiteral("https://files.example.com/7/") + fileName;
    }
    bool upLoadFile(NoteMachine&, const QString& reference, const QString& extension) override
    {
        // Reference and extension are joined by a space; nothing is sent, and the upload counts as
        // accepted.
        uploads << reference + QLatin1Char(' ') + extension;
        return true;
    }
};

// Records each request and calls done before download returns, so a case can check the outcome
// without running the event loop. No file is written to the target.
struct MediaHostRecordingDownloads : DownloadQueue
{
    QStringList fetched;
    void download(const QUrl& url, const QString& target, std::function<void(bool)> done) override
    {
        fetched << url.toString() + QLatin1Char(' ') + target;
        done(true);
    }
};

// The store's services over a data folder in `dir`, loaded by the case itself; a case adds what
// else it needs.
NoteMachine::Services storeServices(const QTemporaryDir &dir)
{
    // This folder is a setting for the whole process, so it is set before a store is built, and
    // each case clears it again at its end.
    setDocumentsFolder(dir.path());
    NoteMachine::Services services;
    services.preferences = std::make_shared<PreferenceStore>(dir.filePath(QStringLiteral("prefs.ini")));
    services.credentials = std::make_shared<MemoryCredentialStore>();
    // The store does not load by itself; each case calls init and checks its result.
    services.autoInit = false;
    return services;
}

} // namespace

class TestNoteStoreMediaHost : public QObject
{
    Q_OBJECT
private slots:
    void hostOverTheStore()
    {
        // Declared first and so destroyed last: the folder outlives the store and the host that
        // work in it.
        QTemporaryDir dir;
        // The case keeps its own pointer to the service, to read what was recorded after handing
        // it to the store.
        auto cloud = std::make_shared<ExtraFieldCloud>();
        NoteMachine::Services services = storeServices(dir);
        services.cloud = cloud;
        NoteMachine notes(services);
        QVERIFY(notes.init());
        // Given as a full address with scheme and trailing slash; the host reduces it to the bare
        // domain checked below.
        notes.fileHostUrl = QStringLiteral("https://files.example.com/");
        EditorMachine editor;
        NoteStoreMediaHost host(notes, editor);

        QCOMPARE(host.fileDirectory(), notes.localPath + QStringLiteral("/file"));
        QCOMPARE(host.fileHostDomain(), QStringLiteral("files.example.com"));
        QVERIFY(host.isOnFileHost(QStringLiteral("https://files.example.com/u/a.png")));
        QVERIFY(!host.isOnFileHost(QStringLiteral("https://evil.test/files.example.com/a.png")));

        // The name has two dots on purpose: the stored reference must end in the last extension
        // alone, followed by the size that was passed in, 8, which is also the length of the text
        // written.
        const QString source = dir.filePath(QStringLiteral("Report.final.pdf"));
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4");
        file.close();
        const QString reference = host.saveWithoutUploadFile(source, 8);
        QVERIFY(reference.endsWith(QLatin1String(".pdf||8")));
        // The part before the bars is the stored file's name, relative to the file folder and
        // without the {FILE}/ prefix.
        QVERIFY(QFileInfo::exists(host.fileDirectory() + QLatin1Char('/') + reference.section(QStringLiteral("||"), 0, 0)));

        // The PDF becomes the open note's background: stored, posted, and the editor reopened.
        const std::shared_ptr<Entity> note = notes.curEntity;
        QVERIFY(note);
        // A static value shared by all hosts, lowered before the call below so that the reopening
        // comes quickly.
        NoteStoreMediaHost::reopenDelayMs = 10;
        // The prefix is added here because saveWithoutUploadFile returns only the name and the
        // size.
        const QString src = QStringLiteral("{FILE}/") + reference;
        host.setPdfAsBackground(src);
        QCOMPARE(note->bgFilePath, src);
        QCOMPARE(cloud->extras, QStringList{note->id + QStringLiteral(" bgFilePath ") + src});
        // Read before the event loop has run, while the reopening is still due. The next line runs
        // the loop until the delayed step has cleared the flag.
        QVERIFY(editor.isInit());
        QTRY_VERIFY(!editor.isInit());
        QCOMPARE(editor.noteId(), note->id);
        // The note is read back from its file, which shows that the new background was saved and
        // not only set in memory.
        QFile stored(notes.localPath + QStringLiteral("/entity/") + note->id + QStringLiteral(".json"));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QVERIFY(stored.readAll().contains(src.toUtf8()));

        // Toasts go to the page's callback.
        QStringList toasts;
        // Text and duration are joined so that one comparison covers both: "x" and 1000 give
        // "x1000".
        host.toast = [&toasts](ToastKind, const QString& text, int ms) { toasts << text + QString::number(ms); };
        host.showToast(ToastKind::Error, QStringLiteral("x"), 1000);
        QCOMPARE(toasts, QStringList{QStringLiteral("x1000")});
        // Clears the setting for the whole process, so that it does not go on naming a temporary
        // folder that is about to be removed.
        setDocumentsFolder(QString());
    }

    // The blocks' uploads and fetches reach the store's cloud service and download queue.
    void blocksReachTheCloud()
    {
        QTemporaryDir dir;
        auto cloud = std::make_shared<MediaHostUsableCloud>();
        auto downloads = std::make_shared<MediaHostRecordingDownloads>();
        NoteMachine::Services services = storeServices(dir);
        // Both fakes are put in before the store is built from these services.
        services.cloud = cloud;
        services.downloads = downloads;
        NoteMachine notes(services);
        QVERIFY(notes.init());
        EditorMachine editor;
        NoteStoreMediaHost host(notes, editor);

        QVERIFY(host.cloud().isUsable());
        // The address is made by the fake from the bare file name, so this shows that the name
        // passes through the host unchanged.
        QCOMPARE(host.cloud().cloudAddressFor(QStringLiteral("a.png")), QStringLiteral("https://files.example.com/7/a.png"));
        const QString reference = QStringLiteral("a.png||https://files.example.com/7/a.png");
        QVERIFY(host.cloud().upload(reference, QStringLiteral("png"), nullptr));
        QCOMPARE(cloud->uploads, QStringList{reference + QStringLiteral(" png")});

        const QString target = host.fileDirectory() + QStringLiteral("/b.png");
        // Captured by reference and checked right after the fetch, which works because the fake
        // queue answers before fetch returns.
        bool fetched = false;
        host.cloud().fetch(QStringLiteral("https://files.example.com/7/b.png"), target, nullptr,
                           [&fetched, target](bool ok, const QString& destination, const QString&) {
                               // Success alone is not enough: the callback must also name the path
                               // that was asked for.
                               fetched = ok && destination == target;
                           });
        QVERIFY(fetched);
        QCOMPARE(downloads->fetched, QStringList{QStringLiteral("https://files.example.com/7/b.png ") + target});
        setDocumentsFolder(QString());
    }

    // The one call the note page makes: the blocks of an opened note are the media views, and
    // their host reaches the editor state.
    void registeredOnTheNotePage()
    {
        // The texts are loaded once per process. The check lets the cases run alone or in any
        // order.
        if (!S::isLoaded())
            S::load(LocaleId{QStringLiteral("en"), QStringLiteral("US")});
        QTemporaryDir dir;
        NoteMachine notes(storeServices(dir));
        QVERIFY(notes.init());
        EditorMachine editor;
        editor.timings.imageCheck = 1;

        QStringList toasts;
        QList<ComponentBuilder> special;
        // Fills the list with the builders and returns the host they work with. The toast callback
        // is handed over here instead of being set on the host afterwards.
        const std::shared_ptr<NoteStoreMediaHost> host = registerMediaBlockBuilders(
            special, notes, editor, [&toasts](ToastKind, const QString& text, int) { toasts << text; });
        QVERIFY(host);
        QCOMPARE(special.size(), 2);
        TextLayerLook look;
        // The look with the media builders is set before the note is opened, so the layout made
        // for the note can choose them.
        look.builders = defaultComponentBuilders(special);
        editor.setTextLayerLook(look);

        QDir().mkpath(host->fileDirectory());
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QVERIFY(picture.save(host->fileDirectory() + QStringLiteral("/pic.png")));
        auto note = notes.curEntity;
        QVERIFY(note);
        // Both blocks use the image syntax, and the reference decides the view: the png becomes an
        // image and the m4a a file block. memo.m4a is never created, and its view is still
        // expected.
        note->content = QStringLiteral("![Pic::480x320::](" "{FILE}/pic.png)\n\n![Memo 0:00:03](" "{FILE}/memo.m4a||12)\n\n");
        editor.reInit(note);
        // Completes the opening begun by reInit; the document and its layout are read only after
        // it.
        editor.reInitDone();
        auto* layout = dynamic_cast<DefaultDocumentLayout*>(editor.documentLayout());
        QVERIFY(layout);
        // Forces the layout now, so that the views looked up below exist without a window being
        // painted.
        layout->ensureLaidOut();
        const QString imageId = editor.document()->nodeAt(0)->id();
        const QString audioId = editor.document()->nodeAt(1)->id();
        // Each media view sits inside a box, so the box is found first and its child tells which
        // kind of block was built.
        auto* imageBox = dynamic_cast<MediaBlockBox*>(layout->viewForNode(imageId));
        auto* audioBox = dynamic_cast<MediaBlockBox*>(layout->viewForNode(audioId));
        QVERIFY(imageBox && dynamic_cast<ImageComponent*>(imageBox->child()));
        QVERIFY(audioBox && dynamic_cast<NewFileComponent*>(audioBox->child()));

        // The call goes to the host and the result is read from the editor, which proves that the
        // two are connected.
        host->switchOverLayerModel(true);
        QVERIFY(editor.isOverLayer());
        host->switchOverLayerModel(false);
        QVERIFY(!editor.isOverLayer());
        host->showToast(ToastKind::Error, QStringLiteral("y"));
        QCOMPARE(toasts, QStringList{QStringLiteral("y")});
        setDocumentsFolder(QString());
    }

    // The data folder moves under an open note: its picture stays on screen (not decoded again)
    // and takes its path from the new folder; the note opened again loads it from there. The
    // other views hear nothing: the notes did not change.
    void picturesFollowAMovedDataFolder()
    {
        if (!S::isLoaded())
            S::load(LocaleId{QStringLiteral("en"), QStringLiteral("US")});
        QTemporaryDir dir;
        QTemporaryDir moved;
        NoteMachine notes(storeServices(dir));
        QVERIFY(notes.init());
        EditorMachine editor;
        QList<ComponentBuilder> special;
        const std::shared_ptr<NoteStoreMediaHost> host = registerMediaBlockBuilders(special, notes, editor);
        TextLayerLook look;
        look.builders = defaultComponentBuilders(special);
        editor.setTextLayerLook(look);

        // Kept as a copy, because the host names the new folder once the store has moved.
        const QString oldFiles = host->fileDirectory();
        QDir().mkpath(oldFiles);
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QVERIFY(picture.save(oldFiles + QStringLiteral("/pic.png")));
        auto note = notes.curEntity;
        QVERIFY(note);
        // The paragraph comes first, so the picture is the second block, the one shownPicture
        // looks up at index 1.
        note->content = QStringLiteral("Text\n\n![Pic::480x320::](" "{FILE}/pic.png)\n\n");
        // Looks the view up afresh on each call, since reopening the note can replace it. If a
        // step fails it returns null, which the callers check.
        auto shownPicture = [&editor]() -> ImageComponent* {
            auto* layout = dynamic_cast<DefaultDocumentLayout*>(editor.documentLayout());
            if (!layout)
                return nullptr;
            layout->ensureLaidOut();
            auto* box = dynamic_cast<MediaBlockBox*>(layout->viewForNode(editor.document()->nodeAt(1)->id()));
            return box ? dynamic_cast<ImageComponent*>(box->child()) : nullptr;
        };
        editor.reInit(note);
        editor.reInitDone();
        ImageComponent* image = shownPicture();
        QVERIFY(image);
        QCOMPARE(image->resolvedSource(), oldFiles + QStringLiteral("/pic.png"));
        QVERIFY(image->picture());
        // The picture object is there at once, but its image is loaded later, so the case waits
        // before taking the key.
        QTRY_COMPARE(image->picture()->state(), PictureSource::State::Ready);
        // The key identifies the image's pixel data. Decoding the file again would give another
        // key, so an equal key after the move shows that the image was kept.
        const qint64 decoded = image->picture()->image().cacheKey();

        // The files are moved (as the mover does), then the store follows.
        const QString newFolder = moved.path() + QStringLiteral("/kavenda");
        QVERIFY(QDir().mkpath(newFolder + QStringLiteral("/file")));
        // The file is in its new place, and gone from the old one, before the store is told. Any
        // use of the old path from here on would find nothing.
        QVERIFY(QFile::copy(oldFiles + QStringLiteral("/pic.png"), newFolder + QStringLiteral("/file/pic.png")));
        QVERIFY(QFile::remove(oldFiles + QStringLiteral("/pic.png")));
        QSignalSpy changed(&notes, &NoteMachine::changed);
        QSignalSpy followed(&notes, &NoteMachine::localPathChanged);
        notes.setLocalPath(newFolder);
        // Checked with no wait in between: the signal and the new paths are in effect when
        // setLocalPath returns.
        QCOMPARE(followed.size(), 1);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(host->fileDirectory(), newFolder + QStringLiteral("/file"));
        // Uses the pointer taken before the move, so it is the same view that follows the folder
        // and not a rebuilt one.
        QCOMPARE(image->resolvedSource(), newFolder + QStringLiteral("/file/pic.png"));
        QCOMPARE(image->picture()->source(), newFolder + QStringLiteral("/file/pic.png"));
        QCOMPARE(image->picture()->state(), PictureSource::State::Ready);
        QCOMPARE(image->picture()->image().cacheKey(), decoded);
        QVERIFY(!image->showsMissingBox());

        // Opened again, the note's picture is read from the new folder.
        editor.reInit(note);
        editor.reInitDone();
        // The earlier pointer belongs to the view from before the note was reopened, so it is
        // replaced here.
        image = shownPicture();
        QVERIFY(image);
        QCOMPARE(image->resolvedSource(), newFolder + QStringLiteral("/file/pic.png"));
        QTRY_COMPARE(image->picture()->state(), PictureSource::State::Ready);
        // The size of the stored file, not the 480x320 given for display in the alt text, which
        // shows that the pixels came from the new folder.
        QCOMPARE(image->picture()->pixelSize(), QSize(40, 30));
        setDocumentsFolder(QString());
    }
};

// The block views need a GUI application, which this macro creates before running the cases.
QTEST_MAIN(TestNoteStoreMediaHost)
#include "tst_note_store_media_host.moc"
