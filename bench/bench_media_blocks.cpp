// The note page with media blocks: a keystroke in a paragraph between pictures, files and audio
// blocks (key event to repainted page), one frame of a picture's resize drag, and the first
// layout and paint of such a note, on notes of 400 and 4,000 blocks (every fifth a media block).

#include "bench_support_editor.h"

#include "document/file_node.h"
#include "document/image_node.h"
#include "document_editor/block_editor.h"
#include "document_editor/default_component_builders.h"
#include "document_editor/graphics_view_scroll_controller.h"
#include "editor/components/media_block_box.h"
#include "editor/components/image_component.h"
#include "editor/components/media_block_builders.h"
#include "editor/components/mk_resize_image.h"
#include "l10n/s.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <benchmark/benchmark.h>

namespace {

// The notes name their attachments as {FILE}/..., and this host gives the media block builders the
// folder that holds those files.
class BenchHost : public MediaBlockHost
{
public:
    explicit BenchHost(QString dir) : m_dir(std::move(dir)) {}
    QString fileDirectory() const override { return m_dir; }

private:
    QString m_dir;
};

// The attachments every note shares: two pictures, a PDF and an audio file.
const QString& attachmentFolder()
{
    // Being static, the folder outlives each benchmark's page and is removed when the program
    // exits.
    static QTemporaryDir dir;
    // The initialiser of a static local runs once, on the first call, so later notes reuse the
    // files and pay nothing for drawing them.
    static const bool made = [] {
        const QString files = dir.path() + QStringLiteral("/file");
        QDir().mkpath(files);
        // The proportions match the sizes written in mediaNote(): 1600 x 900 is shown as 480 x
        // 270, and 900 x 1200 as 300 x 400.
        for (const auto& [name, width, height] : {std::tuple{"wide.png", 1600, 900}, std::tuple{"tall.png", 900, 1200}}) {
            QImage image(width, height, QImage::Format_RGB32);
            QPainter p(&image);
            QLinearGradient gradient(0, 0, width, height);
            gradient.setColorAt(0, QColor(0xFF4FC3F7));
            gradient.setColorAt(1, QColor(0xFF7E57C2));
            p.fillRect(image.rect(), gradient);
            p.end();
            image.save(files + QLatin1Char('/') + QLatin1String(name));
        }
        QFile pdf(files + QStringLiteral("/report.pdf"));
        // The bytes are filler, not a real PDF. Their number is the 4096 that mediaNote() writes
        // after "||", so change both together; the same holds for the audio file.
        if (pdf.open(QIODevice::WriteOnly))
            pdf.write(QByteArray(4096, 'x'));
        QFile audio(files + QStringLiteral("/memo.m4a"));
        if (audio.open(QIODevice::WriteOnly))
            audio.write(QByteArray(4096, 'x'));
        return true;
    }();
    (void)made;
    static const QString files = dir.path() + QStringLiteral("/file");
    return files;
}

// `count` blocks: the generated note with every fifth block a picture, a PDF or an audio block.
std::shared_ptr<MutableDocument> mediaNote(int count)
{
    auto generated = generatedNote(count);
    NodeList nodes = generated->nodes();
    // The indexes run 2, 7, 12, 17, 22, and i / 5 gives 0, 1, 2, 3, 4, so the kinds take turns:
    // wide picture, PDF, tall picture, audio, then wide again. A list of 400 nodes gets 80 media
    // blocks, 20 of each kind.
    for (int i = 2; i < nodes.size(); i += 5) {
        // The index keeps the ids distinct (m2, m7, ...), which matters because the layout looks
        // blocks up by id.
        const QString id = QStringLiteral("m%1").arg(i);
        switch ((i / 5) % 4) {
        case 0:
            nodes[i] = std::make_shared<ImageNode>(QStringLiteral("Wide::480x270::"), id, QStringLiteral("{FILE}/wide.png"));
            break;
        case 1:
            nodes[i] = std::make_shared<FileNode>(QStringLiteral("Report.pdf"), id, QStringLiteral("{FILE}/report.pdf||4096"));
            break;
        case 2:
            nodes[i] = std::make_shared<ImageNode>(QStringLiteral("Tall::300x400::l"), id, QStringLiteral("{FILE}/tall.png"));
            break;
        default:
            nodes[i] = std::make_shared<FileNode>(QStringLiteral("Memo 0:00:03"), id, QStringLiteral("{FILE}/memo.m4a||4096"));
        }
    }
    auto document = std::make_shared<MutableDocument>(nodes);
    document->addListeners();
    return document;
}

void waitForPictures(int ms)
{
    // Runs the event loop for the whole time given and does not check whether a picture is
    // finished, so the time must be generous enough for the decoding.
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// A shown 1000 x 800 page of the note, the caret in a paragraph among media blocks in view.
struct MediaPage {
    // Members are initialised in the order they are declared, so this one must stay above the
    // scene and the view: a QWidget needs the application object to exist.
    bool applicationReady = (benchApplication(), true); // before any widget
    std::shared_ptr<MutableDocument> document;
    QGraphicsScene scene;
    QGraphicsView view{&scene};
    // The scene owns the editor from addItem() on and deletes it, so the page must not.
    BlockEditor* editor;
    std::unique_ptr<GraphicsViewScrollController> scroll;
    QString middle = QStringLiteral("middle");

    explicit MediaPage(int blocks)
    {
        if (!S::isLoaded())
            S::load(LocaleId{QStringLiteral("en"), QStringLiteral("US")});
        document = mediaNote(blocks);
        // With 400 blocks the paragraph goes in at index 200. The nearest media blocks are the
        // audio block at 197 above it and the wide picture below it, moved from 202 to 203 by the
        // insertion.
        document->insertNodeAt(blocks / 2, std::make_shared<ParagraphNode>(middle, AttributedText(QStringLiteral("type here "))));
        auto composer = std::make_shared<DocumentComposer>();
        editor = new BlockEditor(std::make_shared<DocumentEditor>(document), composer);
        editor->setTextStyleBuilder(benchStyle);
        editor->setSelectionStyle(SelectionStyle(Qt::black, QColor(0xFFACCEF7)));
        editor->setComponentBuilders(defaultComponentBuilders(
            mediaBlockBuilders(std::make_shared<BenchHost>(attachmentFolder()))));
        scene.addItem(editor);
        // A graphics view centres a scene smaller than itself unless told otherwise; this keeps
        // the page at the top left.
        view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        view.resize(1000, 800);
        view.show();
        scroll = std::make_unique<GraphicsViewScrollController>(&view);
        editor->setScrollController(scroll.get());
        editor->setWidth(view.viewport()->width());
        QObject::connect(editor->layout(), &DefaultDocumentLayout::sizeChanged,
                         [this] { scene.setSceneRect(QRectF(QPointF(), editor->layout()->size())); });
        editor->layout()->ensureLaidOut();
        // The view's scroll range comes from the scene rect, so the full height must be set before
        // jumpTo() below.
        scene.setSceneRect(QRectF(QPointF(), editor->layout()->size()));
        editor->setFocus();
        composer->setSelection(DocumentSelection::collapsed({middle, TextNodePosition(0)}));
        const QRectF rect = *editor->layout()->getRectForPosition({middle, TextNodePosition(0)});
        // Leaves 300 of the 800 pixels above the caret's paragraph, so that blocks on both sides
        // of it are in view.
        scroll->jumpTo(rect.top() - 300);
        updateViewport();
        // The pictures in view decode off the UI thread; the measured blocks settle.
        waitForPictures(1500);
        editor->layout()->flush();
        // Blocks above may have changed height while the pictures arrived, so the paragraph's
        // place is asked for again instead of reusing rect.
        scroll->jumpTo(editor->layout()->getRectForPosition({middle, TextNodePosition(0)})->top() - 300);
        updateViewport();
        waitForPictures(200);
    }
    void updateViewport()
    {
        // Goes from viewport pixels to the scene and then to the editor's own coordinates. The
        // constructor calls this after each jump, to tell the editor which part is now shown.
        editor->setViewportRect(editor->mapRectFromScene(view.mapToScene(view.viewport()->rect()).boundingRect()));
    }
    void deliver(QEvent& event)
    {
        // The viewport widget ignores key events, so Qt passes them on to the view, which hands
        // them to the scene's focus item. That is why the constructor gives the editor the focus.
        QCoreApplication::sendEvent(view.viewport(), &event);
        editor->layout()->flush();
        QCoreApplication::processEvents();
        // repaint() paints before it returns, whereas update() would only queue the paint and
        // could leave it out of the caller's timing.
        view.viewport()->repaint();
    }
    // Selects the first picture block in view and gives its resize handle in scene coordinates.
    MKResizeImage* selectPictureInView(QPointF* grip)
    {
        const QRectF shown = view.mapToScene(view.viewport()->rect()).boundingRect();
        for (const DocumentNodePtr& node : document->nodes()) {
            if (!nodeAs<ImageNode>(node))
                continue;
            const std::optional<QRectF> rect = editor->layout()->componentRect(node->id());
            if (!rect || !shown.intersects(editor->layout()->mapRectToScene(*rect)))
                continue;
            // The selection comes before the handle is looked up, because the check below accepts
            // only a visible handle. It also moves the caret out of the paragraph, and a picture
            // that is then passed over stays selected until the next one is tried.
            editor->composer().setSelection(
                DocumentSelection::collapsed(DocumentPosition(node->id(), BinaryNodePosition::included())));
            editor->layout()->flush();
            auto* box = dynamic_cast<MediaBlockBox*>(editor->layout()->viewForNode(node->id()));
            auto* image = box ? dynamic_cast<ImageComponent*>(box->child()) : nullptr;
            if (!image || !image->resizeView() || !image->resizeView()->resizeHandle()->isVisible())
                continue;
            QGraphicsItem* handle = image->resizeView()->resizeHandle();
            *grip = handle->mapToScene(handle->boundingRect().center());
            // A picture can be partly in view with its handle outside. By then grip has already
            // been written, so callers may use it only when the result is not null.
            if (shown.contains(*grip))
                return image->resizeView();
        }
        return nullptr;
    }
};

// One key press in a paragraph with pictures, files and audio blocks on screen around it.
void BM_KeystrokeAmongMedia(benchmark::State& state)
{
    MediaPage page(int(state.range(0)));
    std::vector<double> samples;
    QElapsedTimer timer;
    int typed = 0;
    for (auto _ : state) {
        // The string has nine characters, so typed % 9 picks a to h and then a space: the text
        // grows in words of eight letters.
        const QChar c = QLatin1Char("abcdefgh "[typed++ % 9]);
        QKeyEvent press(QEvent::KeyPress, c == QLatin1Char(' ') ? Qt::Key_Space : Qt::Key_A, Qt::NoModifier, QString(c));
        timer.start();
        page.deliver(press);
        // Only the press, up to the finished repaint, goes into the samples, in milliseconds; the
        // release below is left out of them.
        samples.push_back(timer.nsecsElapsed() / 1e6);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(page.view.viewport(), &release);
    }
    const Percentiles p = percentiles(samples);
    state.counters["p50_ms"] = p.p50;
    state.counters["p99_ms"] = p.p99;
}
// The fixed count gives both note sizes 1,000 samples and the same amount of typed text.
BENCHMARK(BM_KeystrokeAmongMedia)->Arg(400)->Arg(4000)->Iterations(1000)->Unit(benchmark::kMillisecond);

// A resize drag of a picture in view: each pointer move resizes the picture, lays its block and
// the blocks below out again and repaints the page.
void BM_ResizeDragFrame(benchmark::State& state)
{
    MediaPage page(int(state.range(0)));
    QPointF handle;
    MKResizeImage* image = page.selectPictureInView(&handle);
    if (!image) {
        state.SkipWithError("no picture in view");
        return;
    }
    std::vector<double> samples;
    QElapsedTimer timer;
    // Sends the event straight to the scene, then lays out and repaints as MediaPage::deliver()
    // does. It captures handle by reference, so each new drag uses the position found after the
    // last one.
    auto send = [&](QEvent::Type type, const QPointF& at, Qt::MouseButtons buttons) {
        QGraphicsSceneMouseEvent event(type);
        event.setScenePos(at);
        event.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : Qt::LeftButton);
        event.setButtons(buttons);
        event.setButtonDownScenePos(Qt::LeftButton, handle);
        event.setLastScenePos(at);
        QCoreApplication::sendEvent(&page.scene, &event);
        page.editor->layout()->flush();
        QCoreApplication::processEvents();
        page.view.viewport()->repaint();
    };
    for (auto _ : state) {
        send(QEvent::GraphicsSceneMousePress, handle, Qt::LeftButton);
        for (int step = 1; step <= 40; ++step) {
            // The pointer moves 3 pixels a step: steps 1 to 10 go from -3 to -30, steps 11 to 20
            // come back from -27 to 0, and steps 21 to 40 repeat this. The drag therefore ends
            // where it began, at the point of the release.
            const QPointF at = handle + QPointF(step % 20 < 10 ? -3 * (step % 10) : -30 + 3 * (step % 10), 0);
            timer.start();
            send(QEvent::GraphicsSceneMouseMove, at, Qt::LeftButton);
            samples.push_back(timer.nsecsElapsed() / 1e6);
        }
        send(QEvent::GraphicsSceneMouseRelease, handle, Qt::NoButton);
        state.PauseTiming();
        // The layout may have moved the picture during the drag, so picture and handle are looked
        // up again, outside the timing.
        image = page.selectPictureInView(&handle);
        state.ResumeTiming();
        if (!image)
            break;
    }
    const Percentiles p = percentiles(samples);
    state.counters["frame_p50_ms"] = p.p50;
    state.counters["frame_p99_ms"] = p.p99;
    // Goal: every frame of the drag within 16 ms (the picture is scaled once per drag).
    state.counters["goal_ms"] = 16;
    // A value above 1 means that the 99th percentile missed the goal.
    state.counters["ratio_to_goal"] = p.p99 / 16;
    double load = 0;
    // The first number is the system's load average over one minute, which helps to judge a slow
    // run. It stays 0 where the file cannot be read.
    if (FILE* f = fopen("/proc/loadavg", "r")) {
        if (fscanf(f, "%lf", &load) != 1)
            load = 0;
        fclose(f);
    }
    state.counters["load"] = load;
}
// 25 drags of 40 moves give 1,000 frame samples.
BENCHMARK(BM_ResizeDragFrame)->Arg(400)->Arg(4000)->Iterations(25)->Unit(benchmark::kMillisecond);

// A note of media blocks laid out and painted the first time (pictures still decoding).
void BM_FirstLayoutAndPaint(benchmark::State& state)
{
    benchApplication();
    if (!S::isLoaded())
        S::load(LocaleId{QStringLiteral("en"), QStringLiteral("US")});
    // Made before the loop, so that writing the attachments is not timed.
    const MediaBlockHostPtr host = std::make_shared<BenchHost>(attachmentFolder());
    QImage target(1000, 800, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        state.PauseTiming();
        auto document = mediaNote(int(state.range(0)));
        auto* editor = new BlockEditor(std::make_shared<DocumentEditor>(document), std::make_shared<DocumentComposer>());
        editor->setTextStyleBuilder(benchStyle);
        editor->setComponentBuilders(defaultComponentBuilders(mediaBlockBuilders(host)));
        // Takes ownership of the editor and deletes it at the end of each iteration, so every pass
        // starts with a new one.
        QGraphicsScene scene;
        scene.addItem(editor);
        state.ResumeTiming();
        editor->setWidth(1000);
        editor->setViewportRect(QRectF(0, 0, 1000, 800));
        editor->layout()->ensureLaidOut();
        QPainter painter(&target);
        // Source and target have the same size, so the page is painted unscaled.
        scene.render(&painter, QRectF(0, 0, 1000, 800), QRectF(0, 0, 1000, 800));
        painter.end();
        state.PauseTiming();
        waitForPictures(50);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstLayoutAndPaint)->Arg(400)->Arg(4000)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

// The generated main() creates no QApplication; the benchmarks get theirs through
// benchApplication().
BENCHMARK_MAIN();
