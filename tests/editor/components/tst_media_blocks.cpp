// The image and video block: the resizable view, the source resolution, the actions bound to the
// node, the chooser, and playback through libmpv (or the message when libmpv is missing).

#include "media_page.h"
#include "scene_index_probe.h"

#include "document/file_node.h"
#include "document/image_node.h"
#include "document/markdown/markdown_reader.h"
#include "document/markdown/markdown_writer.h"
#include "editor/components/block_button.h"
#include "editor/components/block_caret_edge.h"
#include "editor/components/empty_image_component.h"
#include "editor/components/image_block_actions.h"
#include "editor/components/image_component.h"
#include "editor/components/mk_resize_image.h"
#include "editor/components/mpv_player.h"
#include "editor/components/new_file_component.h"
#include "editor/components/picture_source.h"
#include "editor/components/progress_strip.h"
#include "editor/components/video_surface_item.h"
#include "store/clock.h"
#include "store/device.h"

#include <QScopeGuard>
#include <QtTest>

namespace {

std::shared_ptr<ImageNode> imageNode(const QString& id, const QString& url, const QString& alt)
{
    return std::make_shared<ImageNode>(alt, id, url);
}

std::shared_ptr<ImageNode> mediaNodeOf(const MediaPage& page, const QString& id)
{
    return nodeAs<ImageNode>(page.document->getNodeById(id));
}

// Waits until the block shows its picture at the measured width.
void waitForPicture(ImageComponent* view)
{
    QTRY_VERIFY(view->picture() && view->picture()->state() == PictureSource::State::Ready);
    QTRY_VERIFY(view->resizeView()->state().maxWidth != 880);
}

bool expectNoMpv()
{
    return qEnvironmentVariableIsSet("KAVENDA_EXPECT_NO_MPV");
}

} // namespace

class TestMediaBlocks : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        loadEnglish();
        MediaBlockTimings::caretBlinkMs = 30;
        MediaBlockTimings::measureMs = 20;
        MediaBlockTimings::fetchDelayMs = 10;
        MediaBlockTimings::chosenUploadDelayMs = 20;
        MediaBlockTimings::firstPlayPauseMs = 400;
    }

    // A 1200 x 900 picture stored 400 wide in a block 800 wide: ratio 0.75, 400 x 300. One drag
    // update moves the width by the pointer's travel (1 % more to the left), rounded to whole
    // pixels, between 100 and the block's width; the height follows the ratio. The end stores it.
    void resizeDragRounding_data()
    {
        QTest::addColumn<double>("dx");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<QString>("stored");
        QTest::newRow("50 right") << 50.0 << 450.0 << 337.5 << "pic::450x337::";
        QTest::newRow("50 left") << -50.0 << 350.0 << 262.5 << "pic::350x262::";
        QTest::newRow("far left") << -1000.0 << 100.0 << 75.0 << "pic::100x75::";
        QTest::newRow("far right") << 1000.0 << 800.0 << 600.0 << "pic::800x600::";
    }
    void resizeDragRounding()
    {
        QFETCH(double, dx);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(QString, stored);
        MediaPage page;
        QVERIFY(writeTestPicture(page.filePath("p.png"), 1200, 900));
        page.open({imageNode("a", "{FILE}/p.png", "pic::400x400::")});
        auto* view = page.view<ImageComponent>("a");
        QVERIFY(view);
        waitForPicture(view);
        MKResizeImage* resize = view->resizeView();
        QCOMPARE(resize->state().maxWidth, 800.0);
        QCOMPARE(resize->state().displayWidth, 400.0);
        QCOMPARE(resize->state().displayHeight, 300.0);
        resize->onPanStart(500);
        resize->onPanUpdate(500 + dx);
        QCOMPARE(resize->state().displayWidth, width);
        QCOMPARE(resize->state().displayHeight, height);
        QCOMPARE(mediaNodeOf(page, "a")->altText(), QStringLiteral("pic::400x400::")); // not before the end
        resize->onPanEnd();
        QCOMPARE(mediaNodeOf(page, "a")->altText(), stored);
        QVERIFY(page.changes > 0); // the node's change reaches the change callback
    }

    // The handle is dragged with the mouse as the scene delivers it; the block grows in the page.
    void dragTheHandleWithTheMouse()
    {
        MediaPage page;
        QVERIFY(writeTestPicture(page.filePath("p.png"), 1200, 900));
        page.open({imageNode("a", "{FILE}/p.png", "pic::400x400::l"), imageNode("b", "{FILE}/p.png", "::200x150::l")});
        page.select("a");
        auto* view = page.view<ImageComponent>("a");
        waitForPicture(view);
        const double belowBefore = page.layout->componentRect("b")->top();
        QGraphicsItem* handle = view->resizeView()->resizeHandle();
        QVERIFY(handle->isVisible());
        const QPointF grip = handle->mapToScene(handle->boundingRect().center());
        page.drag(grip, {grip + QPointF(30, 5), grip + QPointF(100, 10)});
        QCOMPARE(view->resizeView()->state().displayWidth, 500.0);
        QCOMPARE(mediaNodeOf(page, "a")->altText(), QStringLiteral("pic::500x375::l"));
        page.layout->flush();
        QCOMPARE(page.layout->componentRect("b")->top(), belowBefore + 75);
    }

    // A block that gets smaller (a picture dragged smaller; a file block on a tablet losing its
    // action line with the selection) leaves neither its view nor its box filed in the scene's
    // index under the area they covered: the layout deletes them when the block goes.
    void shrunkBlocksLeaveTheIndexClean_data()
    {
        QTest::addColumn<bool>("picture");
        QTest::addColumn<bool>("box");
        QTest::newRow("picture view") << true << false;
        QTest::newRow("picture block") << true << true;
        QTest::newRow("file view on a tablet") << false << false;
        QTest::newRow("file block on a tablet") << false << true;
    }
    void shrunkBlocksLeaveTheIndexClean()
    {
        QFETCH(bool, picture);
        QFETCH(bool, box);
        const QVariantMap device = Device::info();
        const auto restore = qScopeGuard([&device] { Device::setInfo(device); });
        MediaPage page;
        SceneIndexProbe probe(page.scene);
        QGraphicsItem* item = nullptr;
        if (picture) {
            QVERIFY(writeTestPicture(page.filePath("p.png"), 1200, 900));
            page.open({imageNode("a", "{FILE}/p.png", "::800x600::")});
            auto* view = page.view<ImageComponent>("a");
            waitForPicture(view);
            MKResizeImage* resize = view->resizeView();
            item = box ? static_cast<QGraphicsItem*>(page.layout->viewForNode("a")) : resize;
            probe.note(item);
            QCOMPARE(probe.area().height(), 600.0);
            resize->onPanStart(500);
            resize->onPanUpdate(-500);
            resize->onPanEnd();
        } else {
            Device::setInfo({{QStringLiteral("type"), QStringLiteral("Pad")}});
            page.open({std::make_shared<FileNode>(QStringLiteral("a.pdf"), QStringLiteral("a"),
                                                  QStringLiteral("{FILE}/a.pdf"), false)});
            page.select("a");
            auto* view = page.view<NewFileComponent>("a");
            item = box ? static_cast<QGraphicsItem*>(page.layout->viewForNode("a")) : view;
            probe.note(item);
            QCOMPARE(probe.area().height(), 100.0);
            page.deselect();
        }
        page.layout->flush();
        QVERIFY(item->boundingRect().height() < probe.area().height() - 32);
        QGraphicsItem* parent = item->parentItem();
        QVERIFY(probe.removeCleanly(item));
        item->setParentItem(parent); // back where its owner keeps it
    }

    // Stored wider than the block: shown at the block's width once measured, the height following
    // the ratio; the measurement reports the node once (loaded, and to the editor state).
    void widerThanTheBlockIsMeasuredDown()
    {
        MediaPage page;
        QVERIFY(writeTestPicture(page.filePath("p.png"), 1200, 900));
        page.open({imageNode("a", "{FILE}/p.png", "::1000x750::")});
        auto* view = page.view<ImageComponent>("a");
        waitForPicture(view);
        QCOMPARE(view->resizeView()->state().displayWidth, 800.0);
        QCOMPARE(view->resizeView()->state().displayHeight, 600.0);
        QTRY_COMPARE(page.host->measured, QStringList{QStringLiteral("a")});
        QVERIFY(mediaNodeOf(page, "a")->isCompleted());
        QCOMPARE(page.layout->componentRect("a")->height(), 600.0);
    }

    // Choosing an alignment reports the alignment, then the display size; both reach the node.
    void alignmentReportsAlignmentThenSize()
    {
        QStringList log;
        ResizeImageInputs in;
        in.width = 400;
        in.height = 300;
        in.toolsHidden = false;
        in.sourceKind = QStringLiteral("file");
        ResizeImageCallbacks callbacks;
        callbacks.alignChanged = [&log](ImageAltText::Align a) { log << QStringLiteral("align %1").arg(int(a)); };
        callbacks.sizeChanged = [&log](double w, double h) { log << QStringLiteral("size %1x%2").arg(w).arg(h); };
        MKResizeImage resize(nullptr, in, callbacks, nullptr, nullptr);
        resize.layoutToWidth(800);
        resize.toolButtons().at(1)->click(); // left (after the viewer entry)
        QCOMPARE(log, (QStringList{QStringLiteral("align 0"), QStringLiteral("size 400x300")}));
        QCOMPARE(resize.mediaRect().left(), 0.0);
        resize.toolButtons().at(3)->click(); // right
        QCOMPARE(resize.mediaRect().left(), 400.0);

        MediaPage page;
        QVERIFY(writeTestPicture(page.filePath("p.png"), 400, 300));
        page.open({imageNode("a", "{FILE}/p.png", "cap::400x300::")});
        auto* view = page.view<ImageComponent>("a");
        waitForPicture(view);
        view->resizeView()->changeImageAlign(ImageAltText::Align::Right);
        QCOMPARE(mediaNodeOf(page, "a")->altText(), QStringLiteral("cap::400x300::r"));
    }

    // The tool bar: a picture has the viewer entry (180 wide), a video not (150); a web picture
    // offers "Copy Link" and shows as in the cloud whatever the uploaded flag says.
    void toolBarEntries_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("video");
        QTest::addColumn<bool>("uploaded");
        QTest::addColumn<QStringList>("icons");
        QTest::addColumn<QString>("saveTip");
        QTest::addColumn<QString>("cloudTip");
        const QString p = QStringLiteral("assets/images/");
        QTest::newRow("local picture") << "file" << false << false
                                       << QStringList{p + "zoom-out.png", p + "toleft.png", p + "tocenter.png",
                                                      p + "toright.png", p + "download.png", p + "offline.png"}
                                       << "Save as" << "Not uploaded to cloud, click to upload";
        QTest::newRow("uploaded video") << "file" << true << true
                                        << QStringList{p + "toleft.png", p + "tocenter.png", p + "toright.png",
                                                       p + "download.png", p + "cloud-done.png"}
                                        << "Save as" << "Uploaded to cloud";
        QTest::newRow("web picture") << "link" << false << false
                                     << QStringList{p + "zoom-out.png", p + "toleft.png", p + "tocenter.png",
                                                    p + "toright.png", p + "copy.png", p + "cloud-done.png"}
                                     << "Copy Link" << "Uploaded to cloud";
    }
    void toolBarEntries()
    {
        QFETCH(QString, kind);
        QFETCH(bool, video);
        QFETCH(bool, uploaded);
        QFETCH(QStringList, icons);
        QFETCH(QString, saveTip);
        QFETCH(QString, cloudTip);
        ResizeImageInputs in;
        in.width = 400;
        in.height = 300;
        in.sourceKind = kind;
        in.uploaded = uploaded;
        in.toolsHidden = false;
        auto* surface = video ? new VideoSurfaceItem : nullptr;
        MKResizeImage resize(nullptr, in, {}, nullptr, surface);
        QStringList shown;
        for (BlockButton* b : resize.toolButtons())
            shown << b->icon();
        QCOMPARE(shown, icons);
        QCOMPARE(resize.toolButtons().at(icons.size() - 2)->toolTip(), saveTip);
        QCOMPARE(resize.toolButtons().last()->toolTip(), cloudTip);
        QCOMPARE(resize.toolButtons().last()->parentItem()->boundingRect().width(), video ? 150.0 : 180.0);
    }

    // Tools, caption and handle only while selected; "placeholder" shows no caption; the upload
    // bar only while the progress is not 0.
    void toolsCaptionAndProgress()
    {
        ResizeImageInputs in;
        in.width = 400;
        in.height = 300;
        in.caption = QStringLiteral("placeholder");
        in.sourceKind = QStringLiteral("file");
        MKResizeImage resize(nullptr, in, {}, nullptr, nullptr);
        resize.layoutToWidth(800);
        QVERIFY(!resize.toolsShown());
        QVERIFY(!resize.resizeHandle()->isVisible());
        QVERIFY(!resize.progressBar()->isVisible());
        QCOMPARE(resize.shownCaption(), QString());
        in.toolsHidden = false;
        in.caption = QStringLiteral("Harbour at dusk");
        in.progress = 0.4;
        resize.setInputs(in);
        QVERIFY(resize.resizeHandle()->isVisible());
        QCOMPARE(resize.shownCaption(), QStringLiteral("Harbour at dusk"));
        QVERIFY(resize.progressBar()->isVisible());
        QCOMPARE(resize.progressBar()->value(), 0.4);
        QCOMPARE(resize.progressBar()->toolTip(), QStringLiteral("Uploading, please do not switch or close"));
    }

    // A video whose size the player has not reported resizes with 0.75, then with its own ratio.
    void videoRatioBeforeAndAfterThePlayerKnowsIt()
    {
        ResizeImageInputs in;
        in.width = 400;
        in.height = 300;
        in.sourceKind = QStringLiteral("file");
        MKResizeImage resize(nullptr, in, {}, nullptr, new VideoSurfaceItem);
        resize.layoutToWidth(800);
        QCOMPARE(resize.getPerTrue(), 0.75);
        in.aspectRatio = 0.5;
        resize.setInputs(in);
        QCOMPARE(resize.getPerTrue(), 0.5);
        resize.onPanStart(0);
        resize.onPanUpdate(100);
        QCOMPARE(resize.state().displayHeight, 250.0);
    }

    // A picture that cannot be decoded shows the failed box (300 high) and reports once.
    void undecodablePicture()
    {
        MediaPage page;
        QFile bad(page.filePath("bad.png"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("not a picture");
        bad.close();
        page.open({imageNode("a", "{FILE}/bad.png", "::400x400::")});
        auto* view = page.view<ImageComponent>("a");
        QTRY_VERIFY(view->resizeView()->state().loadFailed);
        QCOMPARE(view->sourceKind(), QStringLiteral("file"));
        QTRY_COMPARE(page.layout->componentRect("a")->height(), 300.0);
        QTRY_VERIFY(page.host->measured.contains(QStringLiteral("a")));
    }

    // Where the media comes from. A reference that leaves the file folder is refused and never
    // read; a cloud address counts only when its host is the file host; a cloud-only attachment
    // is fetched into the file folder and then shown.
    void sourcesResolve_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("final");
        QTest::addColumn<QStringList>("fetches");
        const QString host = QStringLiteral("https://files.example.com/u1/");
        QTest::newRow("local") << "{FILE}/p.png" << "file" << "file" << QStringList();
        QTest::newRow("local with size and address") << "{FILE}/p.png||99||" + host + "p.png" << "file" << "file"
                                                     << QStringList();
        QTest::newRow("escapes the folder") << "{FILE}/../secret.png" << "err" << "err" << QStringList();
        QTest::newRow("missing") << "{FILE}/gone.png" << "err" << "err" << QStringList();
        QTest::newRow("cloud only") << "{FILE}/remote.png||" + host + "remote.png" << "oss" << "file"
                                    << QStringList{host + "remote.png -> remote.png"};
        QTest::newRow("cloud fetch fails") << "{FILE}/lost.png||" + host + "lost.png" << "oss" << "err"
                                           << QStringList{host + "lost.png -> lost.png"};
        QTest::newRow("host only in the path") << "{FILE}/x.png||https://evil.test/files.example.com/x.png" << "err"
                                               << "err" << QStringList();
        QTest::newRow("web") << "{Link}/http://127.0.0.1:9/a.png" << "link" << "link" << QStringList();
        QTest::newRow("web, player protocol") << "{Link}/av://lavfi:testsrc=duration=3.mp4" << "err" << "err"
                                              << QStringList();
        QTest::newRow("web, local file") << "{Link}/file:///etc/hosts.png" << "err" << "err" << QStringList();
    }
    void sourcesResolve()
    {
        QFETCH(QString, reference);
        QFETCH(QString, first);
        QFETCH(QString, final);
        QFETCH(QStringList, fetches);
        MediaPage page;
        QVERIFY(writeTestPicture(page.filePath("p.png"), 40, 30));
        QVERIFY(writeTestPicture(page.dir.filePath("secret.png"), 40, 30));
        {
            QImage image(40, 30, QImage::Format_RGB32);
            image.fill(Qt::red);
            QByteArray bytes;
            QBuffer buffer(&bytes);
            image.save(&buffer, "PNG");
            page.host->fakeCloud->remote.insert(QStringLiteral("https://files.example.com/u1/remote.png"), bytes);
        }
        page.open({imageNode("a", reference, "::400x300::")});
        auto* view = page.view<ImageComponent>("a");
        QVERIFY(view);
        QCOMPARE(view->sourceKind(), first);
        QCOMPARE(view->showsMissingBox(), first == QLatin1String("err") || first == QLatin1String("oss"));
        QTRY_COMPARE(view->sourceKind(), final);
        QTRY_VERIFY(!view->isDownloading());
        QCOMPARE(page.host->fakeCloud->fetches, fetches);
        if (final == QLatin1String("file")) {
            QVERIFY(!view->showsMissingBox());
            QTRY_VERIFY(view->picture() && view->picture()->state() == PictureSource::State::Ready);
            QVERIFY(view->resolvedSource().startsWith(page.host->directory + QLatin1Char('/')));
        } else if (final == QLatin1String("err")) {
            QVERIFY(view->showsMissingBox());
            QVERIFY(!view->picture()); // nothing was read
            QCOMPARE(page.layout->componentRect("a")->height(), ImageComponent::missingHeight);
        } else {
            QCOMPARE(view->resolvedSource(), QStringLiteral("http://127.0.0.1:9/a.png"));
        }
    }

    // The grey box picks a replacement: the chosen file is copied in, becomes the media at 880 by
    // 675 with its name up to the first dot as caption (the alignment kept), and is uploaded a
    // moment later.
    void missingBoxPicksAReplacement()
    {
        MediaPage page;
        page.host->fakeCloud->usable = true;
        const QString chosen = page.dir.filePath("My.holiday.photo.png");
        QVERIFY(writeTestPicture(chosen, 64, 48));
        page.host->fakeDialogs->chosenFile = BlockDialogs::ChosenFile{chosen, QStringLiteral("My.holiday.photo.png"), 1};
        page.open({imageNode("a", "{FILE}/gone.png", "old::300x200::r")});
        auto* view = page.view<ImageComponent>("a");
        QVERIFY(view->showsMissingBox());
        view->clickMissingBox();
        const auto node = mediaNodeOf(page, "a");
        QCOMPARE(node->imageUrl(), QStringLiteral("{FILE}/copy1.png||https://files.example.com/u1/copy1.png"));
        QCOMPARE(node->altText(), QStringLiteral("My::880x675::r"));
        QVERIFY(page.changes > 0);
        QVERIFY(page.host->fakeCloud->uploads.isEmpty());
        QTRY_COMPARE(page.host->fakeCloud->uploads,
                     QStringList{QStringLiteral("copy1.png||https://files.example.com/u1/copy1.png png")});
        page.host->fakeCloud->uploadProgress.first()(0.5);
        QCOMPARE(node->progress(), 0.5);
        page.host->fakeCloud->uploadProgress.first()(1);
        QCOMPARE(node->progress(), 0.0);
        page.layout->flush();
        QTRY_COMPARE(view->sourceKind(), QStringLiteral("file"));

        // Nothing chosen changes nothing.
        page.host->fakeDialogs->chosenFile.reset();
        view->clickMissingBox();
        QCOMPARE(node->altText(), QStringLiteral("My::880x675::r"));
    }

    // The chooser: Local opens the file dialog, Network the link dialog; a confirmed address
    // becomes a web image or video "From network" at 880 by 675; an empty one or Cancel changes
    // nothing; the over-layer flag is set while the dialog is open.
    void chooserEntries()
    {
        MediaPage page;
        page.open({imageNode("a", "", "placeholder::::l")});
        auto* empty = page.view<EmptyImageComponent>("a");
        QVERIFY(empty);
        QCOMPARE(page.layout->componentRect("a")->height(), EmptyImageComponent::boxHeight);
        empty->localEntry()->click();
        QCOMPARE(page.host->fakeDialogs->calls, QStringList{QStringLiteral("chooseFile")});

        page.host->fakeDialogs->textAnswer = QString();
        empty->networkEntry()->click();
        QCOMPARE(page.host->fakeDialogs->lastAskTitle, QStringLiteral("Insert network image/video"));
        QCOMPARE(page.host->fakeDialogs->calls.last(), QStringLiteral("askText 1000"));
        QCOMPARE(mediaNodeOf(page, "a")->imageUrl(), QString());
        page.host->fakeDialogs->textAnswer.reset(); // cancelled
        empty->networkEntry()->click();
        QCOMPARE(mediaNodeOf(page, "a")->imageUrl(), QString());
        QCOMPARE(page.host->overlay, (QList<bool>{true, false, true, false}));

        page.host->fakeDialogs->textAnswer = QStringLiteral(" http://127.0.0.1:9/clip.MP4 ");
        empty->networkEntry()->click();
        QCOMPARE(mediaNodeOf(page, "a")->imageUrl(), QStringLiteral("{Link}/http://127.0.0.1:9/clip.MP4"));
        QCOMPARE(mediaNodeOf(page, "a")->altText(), QStringLiteral("From network::880x675::l"));
        page.layout->flush();
        auto* view = page.view<ImageComponent>("a"); // the chooser became the media view
        QVERIFY(view);
        QCOMPARE(view->sourceKind(), QStringLiteral("link"));
        QVERIFY(view->isVideo());
    }

    // A file picked in the chooser is uploaded after the chooser has given way to the picture.
    void chooserPickUploadedAfterItGoes()
    {
        MediaPage page;
        page.host->fakeCloud->usable = true;
        const QString chosen = page.dir.filePath("Trip.png");
        QVERIFY(writeTestPicture(chosen, 64, 48));
        page.host->fakeDialogs->chosenFile = BlockDialogs::ChosenFile{chosen, QStringLiteral("Trip.png"), 1};
        page.open({imageNode("a", "", "placeholder::::l")});
        auto* empty = page.view<EmptyImageComponent>("a");
        QVERIFY(empty);
        empty->localEntry()->click();
        page.layout->flush();
        QVERIFY(page.view<ImageComponent>("a"));
        QTRY_COMPARE(page.host->fakeCloud->uploads.size(), 1);
        QVERIFY(page.host->fakeCloud->uploads.first().endsWith(QLatin1String(".png png")));
    }

    // Upload needs cloud sync; a web picture's save copies its address; save as suggests the date
    // and time and tells how it went.
    void uploadCopyAndSave()
    {
        MediaPage page;
        QVERIFY(writeTestPicture(page.filePath("p.png"), 40, 30));
        page.open({imageNode("a", "{FILE}/p.png", "::400x300::"), imageNode("b", "{Link}/http://127.0.0.1:9/w.png", "")});
        auto* view = page.view<ImageComponent>("a");
        ImageBlockActions& actions = view->actions();
        actions.upLoadImage(QStringLiteral("file"));
        QCOMPARE(page.host->toasts.last().text, QStringLiteral("Please enable cloud sync first"));
        QCOMPARE(page.host->toasts.last().kind, ToastKind::Error);
        actions.upLoadImage(QStringLiteral("oss")); // other kinds do nothing
        QCOMPARE(page.host->toasts.size(), 1);
        page.host->fakeCloud->usable = true;
        actions.upLoadImage(QStringLiteral("file"));
        QCOMPARE(mediaNodeOf(page, "a")->imageUrl(), QStringLiteral("{FILE}/p.png||https://files.example.com/u1/p.png"));
        page.layout->flush();
        QVERIFY(view->resizeView()->inputs().uploaded);

        page.view<ImageComponent>("b")->actions().downLoadImage(QStringLiteral("link"));
        QCOMPARE(page.host->fakeDialogs->copied, QStringList{QStringLiteral("http://127.0.0.1:9/w.png")});
        QCOMPARE(page.host->toasts.last().text, QStringLiteral("Copied to clipboard"));
        QCOMPARE(page.host->toasts.last().ms, 1000);

        Clock::setNow(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9, 500)).toMSecsSinceEpoch());
        page.host->fakeDialogs->exportResult = QStringLiteral("Error: cancelled");
        actions.downLoadImage(QStringLiteral("file"));
        Clock::reset();
        QCOMPARE(page.host->fakeDialogs->lastExportName, QStringLiteral("2024-03-05-07-08-09.png"));
        QCOMPARE(page.host->fakeDialogs->lastExportSource, page.filePath("p.png"));
        QCOMPARE(page.host->toasts.last().text, QStringLiteral("Save failed，cancelled"));
        QCOMPARE(page.host->toasts.last().kind, ToastKind::Error);
        page.host->fakeDialogs->exportResult = QStringLiteral("/home/me/x.png");
        actions.downLoadImage(QStringLiteral("file"));
        QCOMPARE(page.host->toasts.last().text, QStringLiteral("Saved success"));
    }

    // Selected: the selection colour and a blinking caret edge, on the side isRight names.
    void caretEdgeBlinksWhileSelected()
    {
        MediaPage page;
        QVERIFY(writeTestPicture(page.filePath("p.png"), 40, 30));
        auto node = imageNode("a", "{FILE}/p.png", "::400x300::");
        node->setIsRight(false);
        page.open({node, imageNode("b", "", "")});
        auto* view = page.view<ImageComponent>("a");
        QVERIFY(!view->caret()->isBlinking());
        page.select("a");
        QVERIFY(view->caret()->isBlinking());
        QTRY_VERIFY(view->caret()->isOn());
        QCOMPARE(view->caret()->edgeRect().left(), 0.0);
        node->setIsRight(true);
        page.layout->flush();
        QTRY_VERIFY(view->caret()->isOn());
        QCOMPARE(view->caret()->edgeRect().right(), view->size().width());
        page.select("b");
        QVERIFY(!view->caret()->isBlinking());
        QVERIFY(view->caret()->edgeRect().isEmpty());
        QVERIFY(page.view<EmptyImageComponent>("b")->caret()->isBlinking());
    }

    // What the blocks changed is in the note text, and a note read back shows the same blocks:
    // the resized picture (painted at its new size), the video and the file.
    void blocksSurviveAReload()
    {
        MediaPage page;
        QVERIFY(writeTestPicture(page.filePath("p.png"), 1200, 900));
        QVERIFY(writeTestVideo(page.filePath("v.mp4"), 32, 24, 2));
        page.open({imageNode("a", "{FILE}/p.png", "pic::400x400::"), imageNode("v", "{FILE}/v.mp4", "clip::400x400::l"),
                   std::make_shared<FileNode>(QStringLiteral("notes.pdf"), QStringLiteral("f"),
                                              QStringLiteral("{FILE}/notes.pdf||1024"))});
        auto* view = page.view<ImageComponent>("a");
        waitForPicture(view);
        view->resizeView()->onPanStart(0);
        view->resizeView()->onPanUpdate(100);
        view->resizeView()->onPanEnd();
        const QString markdown = serializeDocumentToMarkdown(page.document->nodes());
        QVERIFY2(markdown.contains(QLatin1String("![pic::500x375::]({FILE}/p.png)")), qPrintable(markdown));

        MediaPage again;
        again.host->directory = page.host->directory;
        again.open(deserializeMarkdownToDocument(markdown, false));
        const NodeList& nodes = again.document->nodes();
        QCOMPARE(nodeAs<ImageNode>(nodes.at(0))->altText(), QStringLiteral("pic::500x375::"));
        auto* picture = again.view<ImageComponent>(nodes.at(0)->id());
        waitForPicture(picture);
        QCOMPARE(picture->size().height(), 375.0);
        QVERIFY(again.view<ImageComponent>(nodes.at(1)->id())->isVideo());
        auto* file = again.view<NewFileComponent>(nodes.at(2)->id());
        QVERIFY(file);
        QCOMPARE(file->inputs().src, QStringLiteral("{FILE}/notes.pdf||1024"));
        QCOMPARE(file->title(), QStringLiteral("notes.pdf"));
        // The picture is painted into its box, at the block's scale.
        QImage shot(800, 375, QImage::Format_RGB32);
        shot.fill(Qt::white);
        QPainter painter(&shot);
        picture->resizeView()->paint(&painter, nullptr, nullptr);
        painter.end();
        const QRectF box = picture->resizeView()->mediaRect();
        QVERIFY(shot.pixelColor(box.center().toPoint()) != QColor(Qt::white));
        QCOMPARE(shot.pixelColor(int(box.left()) - 5, 10), QColor(Qt::white));
    }

    // A node change and a selection change in the same turn: the block still learns it is
    // selected (the layout refreshes the selection's shares after content-only changes too).
    void selectionSetRightAfterANodeChange()
    {
        MediaPage page;
        QVERIFY(writeTestPicture(page.filePath("p.png"), 40, 30));
        page.open({imageNode("a", "{FILE}/p.png", "::400x300::"), imageNode("b", "{FILE}/p.png", "::400x300::")});
        mediaNodeOf(page, "a")->setProgress(0.5); // marks the layout's structure for checking
        page.select("b");
        QVERIFY(page.layout->nodeSelectionFor("b").has_value());
        QVERIFY(page.view<ImageComponent>("b")->caret()->isBlinking());
    }

    // A video (an upper-case extension counts) plays its first second and stops on that frame;
    // play resumes it; the frames are painted by the block's item. Without libmpv the block says
    // why and has no play button, and the page around it works.
    void videoPlaysTheFirstSecondThenPauses()
    {
        MediaPage page;
        QVERIFY(writeTestVideo(page.filePath("CLIP.MP4")));
        QVERIFY(writeTestPicture(page.filePath("p.png"), 40, 30));
        page.open({imageNode("v", "{FILE}/CLIP.MP4", "clip::400x400::"), imageNode("p", "{FILE}/p.png", "::40x30::")});
        page.select("v");
        auto* view = page.view<ImageComponent>("v");
        QVERIFY(view->isVideo());
        QVERIFY(view->player());
        VideoSurfaceItem* surface = view->videoSurface();
        QVERIFY(surface && surface->parentItem() == view->resizeView());
        if (expectNoMpv()) {
            QVERIFY(!view->player()->isValid());
            QVERIFY(surface->unavailableText().contains(QLatin1String("not available")));
            QVERIFY(!view->resizeView()->playButton()->isVisible());
            view->play(); // does nothing, breaks nothing
            QTRY_VERIFY(page.view<ImageComponent>("p")->picture()->state() == PictureSource::State::Ready);
            QVERIFY(page.layout->componentRect("v")->height() > 0);
            return;
        }
        QVERIFY2(view->player()->isValid(), qPrintable(view->player()->error()));
        QTRY_VERIFY_WITH_TIMEOUT(!view->player()->frame().isNull(), 10000);
        QVERIFY(view->isFirstPlay());
        QTRY_VERIFY_WITH_TIMEOUT(!view->isFirstPlay(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!view->player()->isPlaying(), 10000);
        QVERIFY(!view->isPlaying());
        QVERIFY(view->resizeView()->playButton()->isVisible());
        const double stoppedAt = view->player()->position();
        QVERIFY2(stoppedAt < 1.6, qPrintable(QString::number(stoppedAt)));
        // The player's size gives the ratio: 160 x 120.
        QTRY_COMPARE(view->resizeView()->getPerTrue(), 0.75);
        view->resizeView()->playButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(view->isPlaying(), 10000);
        QVERIFY(!view->resizeView()->playButton()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(view->player()->position() > stoppedAt + 0.3, 10000);
        // The block's item paints the frame.
        QImage shot(surface->boundingRect().size().toSize(), QImage::Format_RGB32);
        shot.fill(Qt::black);
        QPainter painter(&shot);
        surface->paint(&painter, nullptr, nullptr);
        painter.end();
        const QColor centre = shot.pixelColor(shot.width() / 4, shot.height() / 2);
        QVERIFY2(centre != QColor(Qt::black), "the frame is painted");
    }

    // A video playing on a page stops as soon as the page is left, while its blocks still wait
    // to be freed.
    void leftPageStopsItsVideo()
    {
        if (expectNoMpv())
            QSKIP("no libmpv");
        MediaPage page;
        QVERIFY(writeTestVideo(page.filePath("long.mp4"), 80, 60, 500));
        page.open({imageNode("v", "{FILE}/long.mp4", "clip::400x400::")});
        auto* view = page.view<ImageComponent>("v");
        QVERIFY(view && view->player() && view->player()->isValid());
        QTRY_VERIFY_WITH_TIMEOUT(!view->isFirstPlay(), 10000);
        view->play();
        QTRY_VERIFY_WITH_TIMEOUT(view->player()->isPlaying(), 10000);
        page.scene.retire();
        QTRY_VERIFY(!view->player()->isPlaying());
        QVERIFY(page.view<ImageComponent>("v") == view);
    }
};

QTEST_MAIN(TestMediaBlocks)
#include "tst_media_blocks.moc"
