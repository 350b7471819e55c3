// The file block: its rows by kind and state, the cloud, save-as, open-with and background
// actions, recording (with a fake recorder) and audio playback through libmpv.

#include "media_page.h"

#include "document/file_node.h"
#include "editor/components/attachment_reference.h"
#include "editor/components/block_button.h"
#include "editor/components/block_caret_edge.h"
#include "editor/components/file_audio_controller.h"
#include "editor/components/media_block_rules.h"
#include "editor/components/media_text.h"
#include "editor/components/mpv_player.h"
#include "editor/components/new_file_component.h"
#include "editor/components/progress_strip.h"
#include "editor/components/recording_session.h"

#include "store/device.h"

#include <QtTest>

namespace {

// Ends in a slash, so kHost + "a.mp3" is a full address, while kHost alone is an address without a
// last path segment, as the "no name" row of the fetch test needs.
const QString kHost = QStringLiteral("https://files.example.com/u1/");

// Takes the id first, whereas the FileNode constructor wants the title text first. The src is a
// reference with fields separated by "||": the path, then a size, an address, or the size followed
// by the address. isRecord makes it a recording block instead of a file block.
std::shared_ptr<FileNode> fileNode(const QString& id, const QString& src, const QString& alt, bool isRecord = false)
{
    return std::make_shared<FileNode>(alt, id, src, isRecord);
}

// Asks the document by id at each call, so a check reads the node the page holds now. Callers
// dereference the result at once, so the id must belong to a file node that is still in the
// document.
std::shared_ptr<FileNode> nodeOf(const MediaPage& page, const QString& id)
{
    return nodeAs<FileNode>(page.document->getNodeById(id));
}

// Reduces each button's icon path to its bare name, "assets/images/play.png" to "play". The order
// of shownButtons() is kept, so comparing the list also checks the order of the buttons on the
// row.
QStringList iconsOf(const NewFileComponent* view)
{
    QStringList icons;
    for (BlockButton* b : view->shownButtons()) {
        QString icon = b->icon();
        icon.remove(QStringLiteral("assets/images/")).remove(QStringLiteral(".png"));
        icons << icon;
    }
    return icons;
}

// Creates the file, or empties an existing one, and closes it on return, so the content is on disk
// before the test goes on. A failed QVERIFY leaves only this helper: the test is marked failed but
// its body continues.
void touch(const QString& path, const QByteArray& content = QByteArray("x"))
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

// Each test opens its own MediaPage, acts through a view's buttons or its audio controller, and
// then checks the node, the view's row and what the fakes behind page.host noted. The fakes are
// set up before the action that consults them. Buttons show only on a selected block, except on a
// recording block, so tests select a block before they look up a button.
class TestFileBlocks : public QObject
{
    Q_OBJECT
private slots:
    // Runs once, before the tests. The expected texts are English, so that language must be loaded
    // first. The timings are static and hold for the whole run; with a tick of 40 ms a recorded
    // "second" passes in 40 ms.
    void initTestCase()
    {
        loadEnglish();
        MediaBlockTimings::caretBlinkMs = 30;
        MediaBlockTimings::recordingUploadDelayMs = 20;
        MediaBlockTimings::recordingFinishMs = 60;
        RecordingSession::tickMs = 40;
    }

    // What the line shows by kind and state: audio files show their size (only on the desktop
    // line, only with a size and no address-only reference) and play; other files the PDF's
    // background button; buttons only while selected, fewer while a transfer runs.
    void rowsByKindAndState_data()
    {
        QTest::addColumn<QString>("src");
        QTest::addColumn<bool>("selected");
        // The sign gives the direction: above zero is an upload, below zero a download, and zero
        // means that no transfer runs.
        QTest::addColumn<double>("progress");
        QTest::addColumn<QStringList>("icons");
        QTest::addColumn<QStringList>("texts");
        // 1572864 is 1.5 * 1024 * 1024, which the row has to show as "1.50MB".
        const QString mb = QString::number(1572864);
        QTest::newRow("audio, idle") << "{FILE}/a.m4a||" + mb << false << 0.0 << QStringList() << QStringList{"1.50MB"};
        QTest::newRow("audio, selected")
            << "{FILE}/a.m4a||" + mb << true << 0.0 << QStringList{"offline", "download", "play", "share"}
            << QStringList{"1.50MB"};
        // During a transfer the cloud, download and share buttons go, and only play stays on an
        // audio block.
        QTest::newRow("audio, uploading") << "{FILE}/a.m4a||" + mb << true << 0.3 << QStringList{"play"}
                                          << QStringList{"1.50MB", "Uploading"};
        // The second field is an address here, not a size, so there is no size text. Having an
        // address also turns the cloud icon from "offline" to "cloud-done".
        QTest::newRow("audio, address only") << "{FILE}/a.mp3||" + kHost + "a.mp3" << true << 0.0
                                             << QStringList{"cloud-done", "download", "play", "share"} << QStringList();
        // The size of 12 is in the reference but must not show, since this is not an audio file.
        // "read" takes the place that "play" has on an audio block.
        QTest::newRow("pdf, selected") << "{FILE}/d.pdf||12" << true << 0.0
                                       << QStringList{"offline", "download", "read", "share"} << QStringList();
        // The suffix is matched with its case for the background button, so "PDF" gets no "read"
        // button although "pdf" does.
        QTest::newRow("upper-case PDF") << "{FILE}/d.PDF" << true << 0.0 << QStringList{"offline", "download", "share"}
                                        << QStringList();
        QTest::newRow("other, idle") << "{FILE}/x.bin||12" << false << 0.0 << QStringList() << QStringList();
        // The block is selected, yet shows no buttons: without a play button nothing is left of
        // the row while a transfer runs.
        QTest::newRow("other, downloading") << "{FILE}/x.zip" << true << -0.4 << QStringList()
                                            << QStringList{"Downloading"};
    }
    void rowsByKindAndState()
    {
        QFETCH(QString, src);
        QFETCH(bool, selected);
        QFETCH(double, progress);
        QFETCH(QStringList, icons);
        QFETCH(QStringList, texts);
        MediaPage page;
        auto node = fileNode("f", src, "name");
        // The transfer state goes into the node before the page opens, so the view has to pick it
        // up when it is first built, not from a later change.
        if (progress != 0) {
            node->setIsLoading(true);
            node->setProgress(progress);
        }
        page.open({node});
        if (selected)
            page.select("f");
        auto* view = page.view<NewFileComponent>("f");
        QVERIFY(view);
        QCOMPARE(iconsOf(view), icons);
        QCOMPARE(view->rowTexts(), texts);
        QCOMPARE(view->progressBar()->isVisible(), progress != 0);
        // The bar shows the amount without the direction: a progress of -0.4 fills it to 0.4, and
        // only the label tells a download from an upload.
        QCOMPARE(view->progressBar()->value(), qAbs(progress));
        QCOMPARE(page.layout->componentRect("f")->height(), NewFileComponent::blockHeight);
    }

    // The cloud button: an uploaded block does nothing; otherwise it uploads (cloud sync usable)
    // or says to enable it. The reference keeps its size and gains the address; the transfer ends
    // when the upload completes.
    void cloudButton()
    {
        MediaPage page;
        // Only a.m4a exists on disk. b.pdf needs no file, because a click on its "cloud-done"
        // button must neither upload nor say anything.
        touch(page.filePath("a.m4a"));
        page.open({fileNode("f", "{FILE}/a.m4a||2048", "rec"), fileNode("g", "{FILE}/b.pdf||" + kHost + "b.pdf", "b")});
        page.select("g");
        auto* uploaded = page.view<NewFileComponent>("g");
        QVERIFY(uploaded->isUploaded());
        uploaded->buttonWithIcon("cloud-done")->click();
        QVERIFY(page.host->toasts.isEmpty());
        QVERIFY(page.host->fakeCloud->uploads.isEmpty());

        page.select("f");
        auto* view = page.view<NewFileComponent>("f");
        // The fake cloud starts out as not usable, so this first click only gives the hint. The
        // second click, after usable is set, takes the upload path with the same button.
        view->buttonWithIcon("offline")->click();
        QCOMPARE(page.host->toasts.last().text, QStringLiteral("Please enable cloud sync first"));
        page.host->fakeCloud->usable = true;
        // Storing the new reference has to count as a change of the page, so the counter is read
        // just before the click.
        const int before = page.changes;
        view->buttonWithIcon("offline")->click();
        const auto node = nodeOf(page, "f");
        QCOMPARE(node->src(), "{FILE}/a.m4a||2048||" + kHost + "a.m4a");
        // The fake notes the reference without its folder, then a space and the file's extension.
        // The address is already in it, so it was settled before the upload began.
        QCOMPARE(page.host->fakeCloud->uploads, QStringList{"a.m4a||2048||" + kHost + "a.m4a m4a"});
        QVERIFY(node->isLoading());
        QVERIFY(page.changes > before);
        // The test plays the cloud's part by calling the progress callback itself. A value of 0.5
        // keeps the transfer running; 1 ends it, which clears the loading flag and sets the
        // progress back to 0.
        page.host->fakeCloud->uploadProgress.first()(0.5);
        page.layout->flush();
        // 2048 bytes are about 0.002 MB, which rounds to "0.00MB". The size stays on the line
        // beside the label during the upload.
        QCOMPARE(view->rowTexts(), (QStringList{"0.00MB", "Uploading"}));
        page.host->fakeCloud->uploadProgress.first()(1);
        QVERIFY(!node->isLoading());
        QCOMPARE(node->progress(), 0.0);
    }

    // Open with the default application: only files inside the file folder; a program or script
    // only after the user confirmed; a cloud-only file is fetched first.
    void openWithOtherApp_data()
    {
        // The calls column lists the dialogs expected before the file is opened, and opened tells
        // whether the path reaches the default application at all.
        QTest::addColumn<QString>("src");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("opened");
        QTest::newRow("document") << "{FILE}/d.pdf" << false << QStringList() << true;
        QTest::newRow("script, declined") << "{FILE}/run.sh" << false << QStringList{"confirm"} << false;
        QTest::newRow("script, confirmed") << "{FILE}/run.sh" << true << QStringList{"confirm"} << true;
        // The upper-case suffix must ask as well, so the check for programs ignores case, unlike
        // the one for the PDF background button.
        QTest::newRow("program, upper case") << "{FILE}/SETUP.EXE||10" << true << QStringList{"confirm"} << true;
        // This file does exist, one level above the file folder, and confirm is true. The refusal
        // can therefore only come from the location, not from a missing file or a declined
        // question.
        QTest::newRow("outside the folder") << "{FILE}/../note.pdf" << true << QStringList() << false;
        QTest::newRow("missing, no address") << "{FILE}/gone.pdf" << true << QStringList() << false;
        // A PDF asks no question, so confirm stays false. The file is only in the fake cloud and
        // must be fetched into the folder before it can be opened.
        QTest::newRow("cloud only") << "{FILE}/remote.pdf||" + kHost + "remote.pdf" << false << QStringList() << true;
    }
    void openWithOtherApp()
    {
        QFETCH(QString, src);
        QFETCH(bool, confirm);
        QFETCH(QStringList, calls);
        QFETCH(bool, opened);
        MediaPage page;
        touch(page.filePath("d.pdf"));
        touch(page.filePath("run.sh"));
        touch(page.filePath("SETUP.EXE"));
        touch(page.dir.filePath("note.pdf"));
        page.host->fakeCloud->remote.insert(kHost + "remote.pdf", "%PDF");
        page.host->fakeDialogs->confirmAnswer = confirm;
        page.open({fileNode("f", src, "the file")});
        page.select("f");
        auto* view = page.view<NewFileComponent>("f");
        view->buttonWithIcon("share")->click();
        // A cloud-only file arrives through the event loop, with the node marked as loading
        // meanwhile. Reading the dialogs' notes before that ends would miss the open call.
        QTRY_VERIFY(!nodeOf(page, "f")->isLoading());
        QCOMPARE(page.host->fakeDialogs->calls, calls);
        // The question has to name the block's title, so that the user can tell which file is
        // about to run.
        if (!calls.isEmpty())
            QVERIFY(page.host->fakeDialogs->lastConfirmText.startsWith(QLatin1String("the file")));
        // The expected path is the folder joined with the file name parsed from the reference; for
        // a cloud-only file that is where the fetch puts it.
        const QStringList expected =
            opened ? QStringList{page.host->directory + QLatin1Char('/') +
                                 AttachmentReference::parse(src).fileName}
                   : QStringList();
        QCOMPARE(page.host->fakeDialogs->opened, expected);
        // The slash is part of the prefix, so a neighbouring folder whose name merely begins like
        // the file folder's would not pass.
        for (const QString& path : page.host->fakeDialogs->opened)
            QVERIFY(path.startsWith(page.host->directory + QLatin1Char('/')));
    }

    // Save as: the name (a recording's without spaces and colons), a cloud-only file fetched first
    // with the bar labelled "Downloading", a failed fetch told, a cancelled dialog not.
    void saveAs()
    {
        MediaPage page;
        touch(page.filePath("r.m4a"));
        page.host->fakeCloud->remote.insert(kHost + "remote.pdf", "%PDF-1.4");
        // The export dialog's answer is held back until answerPending(), which makes the loading
        // state between click and answer visible to the checks.
        page.host->fakeDialogs->deferAnswers = true;
        // The outcome is a text. "Error: cancelled" has to end the transfer silently, while
        // another error, such as "Error: disk full" below, has to show the failure message.
        page.host->fakeDialogs->exportResult = QStringLiteral("Error: cancelled");
        // One block for each path: r has its file on disk, c is only in the fake cloud, and l has
        // an address the cloud holds nothing for.
        page.open({fileNode("r", "{FILE}/r.m4a||1", "2024-01-02 10:11:12Record 0:01:05"),
                   fileNode("c", "{FILE}/remote.pdf||" + kHost + "remote.pdf", "Report.final.pdf"),
                   fileNode("l", "{FILE}/lost.pdf||" + kHost + "lost.pdf", "lost")});

        page.select("r");
        page.view<NewFileComponent>("r")->buttonWithIcon("download")->click();
        QVERIFY(nodeOf(page, "r")->isLoading());
        // A small negative value is set at once, so the bar already counts as a download before
        // anything has been copied.
        QCOMPARE(nodeOf(page, "r")->progress(), -0.1);
        // Each space and colon of the title becomes a hyphen: "2024-01-02 10:11:12Record 0:01:05"
        // gives "2024-01-02-10-11-12Record-0-01-05", and the reference's ".m4a" is added.
        QCOMPARE(page.host->fakeDialogs->lastExportName, QStringLiteral("2024-01-02-10-11-12Record-0-01-05.m4a"));
        page.host->fakeDialogs->answerPending();
        QVERIFY(!nodeOf(page, "r")->isLoading());
        QVERIFY(page.host->toasts.isEmpty()); // a cancelled dialog says nothing

        page.select("c");
        auto* cloudOnly = page.view<NewFileComponent>("c");
        cloudOnly->buttonWithIcon("download")->click();
        page.layout->flush();
        QCOMPARE(cloudOnly->rowTexts(), QStringList{QStringLiteral("Downloading")});
        // The title "Report.final.pdf" is cut at its first dot and gets the reference's extension,
        // hence "Report.pdf". The wait is needed because the dialog opens only after the fetch has
        // finished.
        QTRY_COMPARE(page.host->fakeDialogs->lastExportName, QStringLiteral("Report.pdf"));
        QCOMPARE(page.host->fakeDialogs->lastExportSource, page.filePath("remote.pdf"));
        page.host->fakeDialogs->exportResult = QStringLiteral("Error: disk full");
        page.host->fakeDialogs->answerPending();
        QCOMPARE(page.host->toasts.last().text, QStringLiteral("Download failed, please try again later"));

        page.select("l");
        page.view<NewFileComponent>("l")->buttonWithIcon("download")->click();
        // This time the fetch itself fails, so no dialog is involved. The message carries the
        // reason after " : ", and the node must end up neither loading nor with progress left
        // over.
        QTRY_VERIFY(!nodeOf(page, "l")->isLoading());
        QCOMPARE(page.host->toasts.last().text,
                 QStringLiteral("Download failed, please try again later : download not completed"));
        QCOMPARE(nodeOf(page, "l")->progress(), 0.0);
    }

    // The host receives the block's whole reference, size field included, rather than a path on
    // disk. No file has to exist for this.
    void pdfBecomesTheBackground()
    {
        MediaPage page;
        page.open({fileNode("f", "{FILE}/d.pdf||12", "d")});
        page.select("f");
        page.view<NewFileComponent>("f")->buttonWithIcon("read")->click();
        QCOMPARE(page.host->backgrounds, QStringList{QStringLiteral("{FILE}/d.pdf||12")});
    }

    // A recording block: ready, starting (no stop in the first second), recording, paused and
    // resumed (the seconds continue), stopped: the reference gets the file's length, the title
    // the time, the file is uploaded when cloud sync is usable, and the block becomes an audio
    // file block.
    void recordingStates()
    {
        MediaPage page;
        page.host->fakeCloud->usable = true;
        // The recording's target file exists beforehand, but empty. The fake recorder puts 2048
        // bytes into it, which is the size expected in the reference after the stop.
        touch(page.filePath("rec.m4a"), QByteArray());
        page.open({fileNode("f", "{FILE}/rec.m4a||" + kHost + "rec.m4a", "2024-01-02 Record", true)});
        auto* view = page.view<NewFileComponent>("f");
        QTRY_COMPARE(page.host->recorderLog->calls, QStringList{QStringLiteral("permission")}); // asked up front
        QCOMPARE(iconsOf(view), QStringList{"record_on"});
        QCOMPARE(view->rowTexts(), QStringList{"<- Click to start recording"});

        view->buttonWithIcon("record_on")->click();
        QCOMPARE(page.host->recorderLog->calls.last(), QStringLiteral("start rec.m4a"));
        // Right after the start the count is still at zero: pause is offered, stop is not, and the
        // line keeps its starting text. The first tick brings "record_off" and "Recording...".
        QCOMPARE(iconsOf(view), QStringList{"pause"});
        QCOMPARE(view->rowTexts(), QStringList{"<- Click to start recording"});
        QTRY_COMPARE(iconsOf(view), (QStringList{"record_off", "pause"}));
        QCOMPARE(view->rowTexts(), QStringList{"Recording..."});
        // A tick is 40 ms here, so a loaded machine may show a later second by now.
        const int shownSeconds = view->audio().seconds();
        QVERIFY(shownSeconds >= 1 && shownSeconds < 10);
        // The running time is appended to the title the node was opened with, so a count of 1
        // gives "2024-01-02 Record 0:00:01".
        QCOMPARE(view->title(), QStringLiteral("2024-01-02 Record 0:00:0%1").arg(shownSeconds));

        view->buttonWithIcon("pause")->click();
        const int pausedAt = view->audio().seconds();
        QCOMPARE(iconsOf(view), (QStringList{"record_off", "play"}));
        QCOMPARE(view->rowTexts(), QStringList{"Recording paused"});
        // Three tick lengths pass while paused, so a count that went on would be noticed by the
        // next check.
        QTest::qWait(3 * RecordingSession::tickMs);
        QCOMPARE(view->audio().seconds(), pausedAt);
        view->buttonWithIcon("play")->click();
        QTRY_VERIFY(view->audio().seconds() > pausedAt);

        // Read directly before the stop, with no event loop run in between, so no tick can change
        // the count and the final title must hold exactly this value.
        const int seconds = view->audio().seconds();
        view->buttonWithIcon("record_off")->click();
        const auto node = nodeOf(page, "f");
        // The size goes between path and address. The address was in the reference from the start
        // and must survive the rewrite.
        QCOMPARE(node->src(), "{FILE}/rec.m4a||2048||" + kHost + "rec.m4a");
        QCOMPARE(node->altText(), "2024-01-02 Record " + formatDuration(seconds));
        QVERIFY(node->isLoading());
        QVERIFY(node->isRecord()); // for a moment, without controls
        QCOMPARE(iconsOf(view), QStringList());
        // The upload starts only after a delay, so it has to be waited for; the flag that makes
        // this a recording block falls later, on a timer too.
        QTRY_COMPARE(page.host->fakeCloud->uploads, QStringList{"rec.m4a||2048||" + kHost + "rec.m4a m4a"});
        QTRY_VERIFY(!node->isRecord());
        page.layout->flush();
        QCOMPARE(view->kind(), FileKind::Audio);
        QCOMPARE(view->rowTexts().first(), QStringLiteral("0.00MB"));
        QVERIFY(page.host->recorderLog->calls.contains(QStringLiteral("release")));
    }

    // Without cloud sync the stored reference has no address and nothing is uploaded.
    void recordingWithoutCloudSync()
    {
        // The fake cloud is left not usable, which is what keeps the address out of the reference
        // and the loading flag off.
        MediaPage page;
        touch(page.filePath("rec.m4a"), QByteArray());
        page.open({fileNode("f", "{FILE}/rec.m4a", "Record", true)});
        auto* view = page.view<NewFileComponent>("f");
        view->audio().startRecord();
        // canStop() stays false until the first second has been counted, so the test has to wait
        // here before it may end the recording.
        QTRY_VERIFY(view->audio().canStop());
        view->audio().stopRecord();
        const auto node = nodeOf(page, "f");
        QCOMPARE(node->src(), QStringLiteral("{FILE}/rec.m4a||2048"));
        QVERIFY(!node->isLoading());
        QTRY_VERIFY(!node->isRecord());
        // Looked at after the block has turned into an audio block, not right after the stop,
        // because an upload would begin with a delay.
        QVERIFY(page.host->fakeCloud->uploads.isEmpty());
    }

    void recordingStartFailures_data()
    {
        QTest::addColumn<bool>("permission");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("toast");
        // A refused permission is told to the user in the same words as a missing device; the
        // recorder is given no error of its own here.
        QTest::newRow("no input") << false << QString() << "No recording device found";
        // The recorder's error text may be Chinese or English. Both wordings lead to the "no
        // device" message, and an error with other text leads to the general one.
        QTest::newRow("no device") << true << "未找到任何录音设备" << "No recording device found";
        QTest::newRow("no device, English") << true << "No recording device found" << "No recording device found";
        QTest::newRow("other") << true << "busy" << "Recording error, please check your recording device";
    }
    void recordingStartFailures()
    {
        QFETCH(bool, permission);
        QFETCH(QString, error);
        QFETCH(QString, toast);
        MediaPage page;
        touch(page.filePath("rec.m4a"), QByteArray());
        page.host->recorderLog->permission = permission;
        page.host->recorderLog->startError = error;
        page.open({fileNode("f", "{FILE}/rec.m4a", "Record", true)});
        auto* view = page.view<NewFileComponent>("f");
        view->audio().startRecord();
        // The failure is told during startRecord() itself, exactly once, so no waiting is needed.
        // Afterwards the block is back in its ready state with the record button.
        QCOMPARE(page.host->toasts.size(), 1);
        QCOMPARE(page.host->toasts.first().text, toast);
        QCOMPARE(page.host->toasts.first().kind, ToastKind::Error);
        QVERIFY(!view->audio().isRecording());
        QCOMPARE(iconsOf(view), QStringList{"record_on"});
    }

    // A recorder that fails after the start (the device went away), or records nothing, is
    // reported; the block keeps no empty recording and can record again.
    void recordingFailureInsertsNothing_data()
    {
        QTest::addColumn<bool>("errorAfterStart");
        QTest::newRow("error after the start") << true;
        QTest::newRow("nothing recorded") << false;
    }
    void recordingFailureInsertsNothing()
    {
        QFETCH(bool, errorAfterStart);
        MediaPage page;
        touch(page.filePath("rec.m4a"), QByteArray());
        // Holds for both rows: the file stays empty, whether the recording ends by an error or by
        // a normal stop.
        page.host->recorderLog->writesNothing = true;
        page.open({fileNode("f", "{FILE}/rec.m4a", "Record", true)});
        auto* view = page.view<NewFileComponent>("f");
        view->audio().startRecord();
        // The recording has to be under way for at least one tick, so that the failure hits a
        // running recording and not its start.
        QTRY_VERIFY(view->audio().canStop());
        if (errorAfterStart) {
            // onError is the callback the recorder was handed at its start. Calling it plays a
            // device that disappears in the middle of a recording.
            QVERIFY(page.host->recorderLog->started && page.host->recorderLog->started->onError);
            page.host->recorderLog->started->onError(QStringLiteral("audio device disconnected"));
        } else {
            view->audio().stopRecord();
        }
        QTRY_VERIFY(!view->audio().isRecording());
        // One message only, even though an error also has to end the recording, whose file is then
        // empty.
        QCOMPARE(page.host->toasts.size(), 1);
        QCOMPARE(page.host->toasts.first().text, QStringLiteral("Recording error, please check your recording device"));
        QCOMPARE(page.host->toasts.first().kind, ToastKind::Error);
        const auto node = nodeOf(page, "f");
        // No size is added to the reference and no duration to the title, so the node reads as it
        // did before the attempt and remains a recording block.
        QCOMPARE(node->src(), QStringLiteral("{FILE}/rec.m4a"));
        QCOMPARE(node->altText(), QStringLiteral("Record"));
        QVERIFY(node->isRecord());
        QTest::qWait(50);
        page.layout->flush();
        QCOMPARE(iconsOf(view), QStringList{"record_on"});
    }

    // A recording whose block goes away (the node deleted, the note closed) is stopped and its
    // file finalised.
    void recordingStopsWhenItsViewGoesAway()
    {
        MediaPage page;
        touch(page.filePath("rec.m4a"), QByteArray());
        const auto node = fileNode("f", "{FILE}/rec.m4a", "Record", true);
        page.open({node, fileNode("g", "{FILE}/x.pdf", "x")});
        page.view<NewFileComponent>("f")->audio().startRecord();
        QTRY_VERIFY(page.view<NewFileComponent>("f")->audio().isRecording());
        page.document->deleteNode(node);
        // The flush makes the layout follow the deletion; after it, the recorder must already have
        // been ended.
        page.layout->flush();
        // Cuts the log just behind the start entry, so the earlier permission request does not
        // matter. What remains must be one stop followed by one release, in that order.
        QCOMPARE(page.host->recorderLog->calls.mid(page.host->recorderLog->calls.indexOf("start rec.m4a") + 1),
                 (QStringList{"stop", "release"}));
        QCOMPARE(QFileInfo(page.filePath("rec.m4a")).size(), 2048);
    }

    // Playback: a missing file says so; a cloud-only file is fetched, then played; play and pause
    // follow the player; the position shows once past the first second.
    void playback()
    {
        MediaPage page;
        QByteArray wav;
        {
            // The tone is written outside the file folder and handed over as bytes only, so the
            // block's own file is really missing until the fetch creates it. Its 2.5 seconds leave
            // room for the position to reach 0:00:01.
            const QString tmp = page.dir.filePath("tone.wav");
            QVERIFY(writeTestWav(tmp, 2.5));
            QFile f(tmp);
            QVERIFY(f.open(QIODevice::ReadOnly));
            wav = f.readAll();
        }
        page.host->fakeCloud->remote.insert(kHost + "tone.wav", wav);
        page.open({fileNode("m", "{FILE}/gone.mp3", "gone"), fileNode("f", "{FILE}/tone.wav||" + kHost + "tone.wav", "tone")});
        page.select("m");
        // gone.mp3 has neither a file nor an address, so there is nothing to fetch and the message
        // comes at once.
        page.view<NewFileComponent>("m")->buttonWithIcon("play")->click();
        QCOMPARE(page.host->toasts.last().text, QStringLiteral("Cannot access this file"));

        page.select("f");
        auto* view = page.view<NewFileComponent>("f");
        view->buttonWithIcon("play")->click();
        QTRY_VERIFY(QFileInfo::exists(page.filePath("tone.wav")));
        QCOMPARE(page.host->fakeCloud->fetches, QStringList{kHost + "tone.wav -> tone.wav"});
        // Without libmpv the fetch has still been checked; the test then expects a message saying
        // that playback is not available and ends there.
        if (!MpvPlayer::isAvailable()) {
            QTRY_VERIFY(!page.host->toasts.isEmpty() && page.host->toasts.last().text.contains("not available"));
            return;
        }
        // A real player starts here, so the wait is up to 10 seconds instead of the usual limit.
        QTRY_VERIFY_WITH_TIMEOUT(view->audio().isPlaying(), 10000);
        page.layout->flush();
        QCOMPARE(iconsOf(view), (QStringList{"cloud-done", "download", "pause", "share"}));
        QTRY_COMPARE_WITH_TIMEOUT(view->audio().positionText(), QStringLiteral("0:00:01"), 10000);
        QCOMPARE(view->rowTexts().last(), QStringLiteral("0:00:01"));
        view->buttonWithIcon("pause")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!view->audio().isPlaying(), 10000);
    }

    // Audio playing on a page stops as soon as the page is left, while its blocks still wait to
    // be freed.
    void leftPageStopsItsAudio()
    {
        if (!MpvPlayer::isAvailable())
            QSKIP("no libmpv");
        MediaPage page;
        // At 30 seconds the tone outlasts the wait after retire(), so playback cannot end by
        // itself in that time and pass for a stop.
        QVERIFY(writeTestWav(page.filePath("long.wav"), 30));
        page.open({fileNode("f", "{FILE}/long.wav", "long")});
        page.select("f");
        auto* view = page.view<NewFileComponent>("f");
        view->buttonWithIcon("play")->click();
        QTRY_VERIFY_WITH_TIMEOUT(view->audio().isPlaying(), 10000);
        page.scene.retire();
        QTRY_VERIFY(!view->audio().isPlaying());
        // The same view is still on the page, which shows that the playback was ended by leaving
        // the page and not by the view's destruction.
        QVERIFY(page.view<NewFileComponent>("f") == view);
    }

    // A fetch lands in the file folder under the address's last path segment, only when that is
    // one plain name.
    void fetchDestinationsStayInTheFolder_data()
    {
        QTest::addColumn<QString>("address");
        // An empty name stands for an address that must be refused, for which fetchDestination
        // returns no value.
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << kHost + "a.png" << "a.png";
        // The query has to be dropped before the last segment is taken; otherwise the slash in
        // "sig=1/2" would make "2" the name.
        QTest::newRow("query dropped") << kHost + "a.png?sig=1/2" << "a.png";
        // The raw segment contains no slash, but decoded it reads "../../note.json", which would
        // lead out of the folder.
        QTest::newRow("encoded slash") << kHost + "..%2F..%2Fnote.json" << "";
        QTest::newRow("dot dot") << kHost + ".." << "";
        QTest::newRow("no name") << kHost << "";
        // The address ends in x\..\y. A backslash separates folders on Windows, so such a name is
        // not one plain name.
        QTest::newRow("backslash") << kHost + "x\\..\\y" << "";
    }
    void fetchDestinationsStayInTheFolder()
    {
        QFETCH(QString, address);
        QFETCH(QString, name);
        QTemporaryDir dir;
        const std::optional<QString> destination = fetchDestination(dir.path(), address);
        QCOMPARE(destination.value_or(QString()), name.isEmpty() ? QString() : dir.path() + QLatin1Char('/') + name);
    }

    // The caret stands at the block's right edge and blinks only while the block is selected. With
    // the blink set to 30 ms the wait soon meets a phase in which it is on; deselecting stops the
    // blinking at once.
    void caretEdge()
    {
        MediaPage page;
        page.open({fileNode("f", "{FILE}/x.pdf", "x")});
        auto* view = page.view<NewFileComponent>("f");
        page.select("f");
        QTRY_VERIFY(view->caret()->isOn());
        QCOMPARE(view->caret()->edgeRect().right(), view->size().width());
        page.deselect();
        QVERIFY(!view->caret()->isBlinking());
    }

    // On a tablet or phone the action row takes a second 40-pixel line, only while selected; on a
    // phone the title column is 210 wide and an audio file's size follows the title.
    void touchLayouts_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<double>("titleWidth");
        QTest::addColumn<bool>("sizeOnTitleLine");
        QTest::newRow("tablet") << "Pad" << 226.0 << false;
        QTest::newRow("phone") << "Phone" << 210.0 << true;
        QTest::newRow("desktop") << "Pc" << 226.0 << false;
    }
    void touchLayouts()
    {
        QFETCH(QString, device);
        QFETCH(double, titleWidth);
        QFETCH(bool, sizeOnTitleLine);
        // The device description is shared by the whole program, so it is kept here and put back
        // at the end for the tests that follow.
        const QVariantMap before = Device::info();
        // Set before the page is built, so the views are laid out for this device from the
        // beginning.
        Device::setInfo({{QStringLiteral("type"), device}});
        // Hides the file helper of the same name inside this test; no file on disk is needed here.
        const bool touch = device != QLatin1String("Pc");
        MediaPage page;
        page.open({fileNode("f", "{FILE}/a.m4a||" + QString::number(1572864), "a.m4a"), fileNode("g", "{FILE}/d.pdf", "d")});
        auto* audio = page.view<NewFileComponent>("f");
        QCOMPARE(audio->currentTitleWidth(), titleWidth);
        QCOMPARE(page.layout->componentRect("f")->height(), NewFileComponent::blockHeight);
        // Unselected: no action line; the size shows on the title line on a phone, nowhere on a
        // tablet, in the row on the desktop.
        QCOMPARE(audio->rowTexts(), (touch && !sizeOnTitleLine) ? QStringList() : QStringList{"1.50MB"});
        QVERIFY(iconsOf(audio).isEmpty());

        page.select("f");
        audio = page.view<NewFileComponent>("f");
        // 100 is the 60 of the block's normal line plus the 40 of the action line. The desktop
        // keeps its buttons on the one line and so its height.
        const double selectedHeight = touch ? 100 : NewFileComponent::blockHeight;
        QCOMPARE(audio->size().height(), selectedHeight);
        // The view already has its new size, while the layout's rectangle for the block may follow
        // later, hence the wait.
        QTRY_COMPARE(page.layout->componentRect("f")->height(), selectedHeight);
        QCOMPARE(iconsOf(audio), (QStringList{"offline", "download", "play", "share"}));
        QCOMPARE(audio->rowTexts(), QStringList{"1.50MB"});
        for (BlockButton* button : audio->shownButtons()) {
            // On the second line (60 to 100) with the touch layouts, else on the one line.
            const double centre = button->pos().y() + NewFileComponent::buttonSize / 2;
            QVERIFY2(touch ? centre > 60 && centre < 100 : centre < 60, qPrintable(QString::number(centre)));
        }
        // The next block moves below the taller one.
        QTRY_VERIFY(page.layout->componentRect("g")->top() >= page.layout->componentRect("f")->bottom());
        // Compares with the fixed height as well, since the check above would also hold if both
        // blocks still had their old positions.
        QVERIFY(page.layout->componentRect("g")->top() >= selectedHeight);

        // Losing the selection must take the action line away again, so the height is not allowed
        // to stay at 100.
        page.deselect();
        QTRY_COMPARE(page.layout->componentRect("f")->height(), NewFileComponent::blockHeight);
        Device::setInfo(before);
    }
};

// Supplies main(), which runs the private slots as tests. The moc file is included below because
// the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestFileBlocks)
#include "tst_file_blocks.moc"
