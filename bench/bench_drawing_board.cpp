// The whiteboard with many strokes: opening a note with a big board as the user waits for it,
// loading strokes, undo, recording and showing the deep layer, one live frame, smoothing and the
// lasso.
//
// Strokes are pen records with widths of 100 to 500 points each, spread over a
// board of 5 by 5 pages (4400 x 6290); 10,000 of them make a note file of about 110 MB. Goals:
//   - opening the note of 10,000 strokes (BM_OpenNote: a new process reads the note file, builds
//     the board and paints the board's part of the default window until every stroke in view is
//     drawn) in under 1 s, the strokes in view within 300 ms of the first paint (counters
//     "open_ms", "first_paint_ms", "strokes_shown_ms"), and the process's peak memory over a
//     process that opened an empty note under 50 MiB, so that the whole program stays under
//     150 MiB ("board_MiB": peak resident size of the whole open, strokes, their texts and the
//     images included, less the same for an empty board);
//   - saving the board after a stroke costs the UI thread the same at any N (BM_SaveStroke);
//   - loading 10,000 strokes under 300 ms (BM_Load);
//   - undo under 16 ms (BM_Undo);
//   - a live frame under 4 ms at any N (BM_LiveFrame).
// Run with QT_QPA_PLATFORM=offscreen.

#include "bench_child_run.h"
#include "bench_resident_size.h"

#include "drawing_board/drawing_board_layer.h"
#include "drawing_board/drawing_controller.h"
#include "drawing_board/stroke_history.h"
#include "drawing_board/stroke_painter.h"
#include "drawing_board/stroke_numbers.h"
#include "drawing_board/stroke_record.h"
#include "drawing_board/utils/stroke_optimizer.h"

#include <benchmark/benchmark.h>

#include "store/data_folder.h"
#include "store/entity.h"
#include "store/file_functions.h"
#include "store/note_file_writer.h"
#include "store/note_machine.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <random>
#include <unistd.h>

namespace {

constexpr double kBoardWidth = 4400;
constexpr double kBoardHeight = 6290;

// The kinds of stroke a board is made of (the second argument of the load cases).
enum class BoardKind { pen = 0, pencil = 1, highlighter = 2 };

// N stored records of one kind, made once per N and kind: pen strokes carry a width per
// item, pencil and highlighter strokes plain "x-y" items.
const std::vector<std::string> &strokeTexts(int n, BoardKind kind = BoardKind::pen)
{
    static std::map<std::pair<int, BoardKind>, std::vector<std::string>> cache;
    auto &texts = cache[{n, kind}];
    if (!texts.empty())
        return texts;
    std::mt19937 random(42);
    std::uniform_real_distribution<double> startX(50, kBoardWidth - 50);
    std::uniform_real_distribution<double> startY(50, kBoardHeight - 50);
    std::uniform_int_distribution<int> length(100, 500);
    std::uniform_real_distribution<double> step(-4, 4);
    std::uniform_real_distribution<double> width(1.6, 3.5);
    texts.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        StrokeRecord record;
        switch (kind) {
        case BoardKind::pen:
            record.paintType = QStringLiteral("smoothLine");
            record.thickness = 2.0;
            record.widthType = 1;
            break;
        case BoardKind::pencil:
            record.paintType = QStringLiteral("simpleLine");
            record.thickness = 2.0;
            break;
        case BoardKind::highlighter:
            record.paintType = QStringLiteral("lightPen");
            record.color = QColor::fromRgba(0x99EAFF00u);
            record.thickness = 12.0;
            break;
        }
        double x = startX(random);
        double y = startY(random);
        RangeBox range;
        const int points = length(random);
        double w = 2.0;
        for (int k = 0; k < points; ++k) {
            x = roundTo2(std::clamp(x + step(random) + 1.5, 0.0, kBoardWidth));
            y = roundTo2(std::clamp(y + step(random), 0.0, kBoardHeight));
            // Smoothed pen strokes carry one width for the five samples of a segment.
            if (k % 5 == 0)
                w = roundTo2(width(random));
            const bool widths = kind == BoardKind::pen;
            PathItem item{x, y, widths ? w : 0.0, std::uint8_t(widths ? PathItem::Readable | PathItem::HasWidth : PathItem::Readable)};
            record.path.push_back(item);
            range.grow(x, y);
        }
        record.startPoint = record.path.front().point();
        record.endPoint = record.path.back().point();
        record.bounds = range.box();
        texts.push_back(writeStrokeRecord(record));
    }
    return texts;
}

struct LoadedBoard {
    explicit LoadedBoard(int n)
        : controller(config)
    {
        controller.setRenderHistory({}, kBoardWidth, kBoardHeight, strokeTexts(n));
    }
    DrawConfig config;
    DrawingController controller;
};

// ---- Opening a note with a big board, in a new process

constexpr const char *kOpenFolderVar = "KAVENDA_BENCH_BOARD_OPEN_FOLDER";
constexpr const char *kOpenNoteVar = "KAVENDA_BENCH_BOARD_OPEN_NOTE";
const QString kBoardNoteId = QStringLiteral("6b0c3f5e-8d2a-4c1e-9f47-0a1b2c3d4e5f");

// A data folder (under the temporary folder) with one note of `n` strokes, written once.
QString boardNoteFolder(int n)
{
    const QString documents = QDir::temp().filePath(QStringLiteral("kavenda-bench-board-%1").arg(n));
    const QString file = documents + QStringLiteral("/kavenda/entity/") + kBoardNoteId + QStringLiteral(".json");
    if (QFileInfo::exists(file))
        return documents;
    setDocumentsFolder(documents);
    (void)checkDir(QStringLiteral("entity"));
    Entity note(QStringLiteral("3.5.6"), Entity::NewOptions{.id = kBoardNoteId, .title = QStringLiteral("Big board")});
    Entity::Update update;
    update.content = QStringLiteral("Line 1 of a note with a big whiteboard.\n\nLine 2.");
    update.paint = StrokeList(strokeTexts(n));
    update.mode = QStringLiteral("PAINT");
    note.update(update);
    QString error;
    if (!note.writeRecord(&error))
        qWarning("board note not written: %s", qPrintable(error));
    setDocumentsFolder({});
    return documents;
}

struct OpenRun
{
    bool ok = false;
    double openMs = 0;
    double readMs = 0;
    double firstPaintMs = 0;
    double peakMiB = 0;
};

// The child's part: read the note file, build the board, paint the board's part of the default
// window until every stroke in view is drawn; prints "read first done peak".
int openBoardChild()
{
    const double before = procStatusMiB("VmRSS");
    QElapsedTimer timer;
    timer.start();
    setDocumentsFolder(qEnvironmentVariable(kOpenFolderVar));
    installStrokeListBuilder();
    std::optional<Entity> note = NoteMachine::readNoteForOpening(qEnvironmentVariable(kOpenNoteVar));
    if (!note)
        return 1;
    const double read = double(timer.nsecsElapsed()) / 1e6;
    DrawingBoardLayer layer(WhiteboardSetup(), nullptr);
    layer.setRenderHistory({}, kBoardWidth, kBoardHeight, note->paint);
    layer.setActive(true);
    QGraphicsScene scene;
    scene.addItem(layer.item());
    scene.setSceneRect(0, 0, kBoardWidth, kBoardHeight);
    QGraphicsView view(&scene);
    // The board's part of the default window (1160 x 720, the panes shown).
    view.setFixedSize(712, 650);
    view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    view.show();
    QCoreApplication::processEvents();
    view.viewport()->repaint();
    const double first = double(timer.nsecsElapsed()) / 1e6;
    Painter &painter = layer.board().painter();
    while (!painter.isDeepShown() && timer.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    view.viewport()->repaint();
    const double done = double(timer.nsecsElapsed()) / 1e6;
    scene.removeItem(layer.item());
    std::printf("%.3f %.3f %.3f %.3f\n", read, first, done, procStatusMiB("VmHWM") - before);
    return 0;
}

OpenRun openInChild(const QString &documents, const QString &noteId)
{
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QStringLiteral("bench_drawing_board")});
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kOpenFolderVar), documents);
    env.insert(QString::fromLatin1(kOpenNoteVar), noteId);
    child.setProcessEnvironment(env);
    child.start();
    OpenRun run;
    if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return run;
    const QList<QByteArray> values = child.readAllStandardOutput().trimmed().split('\n').last().split(' ');
    if (values.size() != 4)
        return run;
    run.ok = true;
    run.readMs = values[0].toDouble();
    run.firstPaintMs = values[1].toDouble();
    run.openMs = values[2].toDouble();
    run.peakMiB = values[3].toDouble();
    return run;
}

// Opening the note of N strokes as the user waits for it (see openBoardChild), in a new process
// each time; the peak memory is the growth of the child's peak resident size from before the file
// was read (the file's texts, the strokes and the images), beside an empty note's.
void BM_OpenNote(benchmark::State &state)
{
    const QString documents = boardNoteFolder(int(state.range(0)));
    const QString empty = boardNoteFolder(0);
    std::vector<OpenRun> runs;
    for (auto _ : state) {
        const OpenRun run = openInChild(documents, kBoardNoteId);
        if (!run.ok) {
            state.SkipWithError("the child did not open the note");
            return;
        }
        state.SetIterationTime(run.openMs / 1000.0);
        runs.push_back(run);
    }
    const OpenRun none = openInChild(empty, kBoardNoteId);
    std::sort(runs.begin(), runs.end(), [](const OpenRun &a, const OpenRun &b) { return a.openMs < b.openMs; });
    const OpenRun &median = runs[runs.size() / 2];
    state.counters["open_ms"] = median.openMs;
    state.counters["read_ms"] = median.readMs;
    state.counters["first_paint_ms"] = median.firstPaintMs;
    state.counters["strokes_shown_ms"] = median.openMs - median.firstPaintMs;
    state.counters["board_MiB"] = median.peakMiB - (none.ok ? none.peakMiB : 0);
    state.counters["file_MiB"] = double(QFileInfo(documents + QStringLiteral("/kavenda/entity/") + kBoardNoteId
                                                  + QStringLiteral(".json"))
                                            .size())
        / (1024.0 * 1024.0);
}
BENCHMARK(BM_OpenNote)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Saving the board after a stroke, on the UI thread: the note takes the board's strokes and hands
// them to the note writer (the file is written on the writer's thread, measured as "write_ms").
void BM_SaveStroke(benchmark::State &state)
{
    const QString documents = boardNoteFolder(int(state.range(0)));
    setDocumentsFolder(documents);
    installStrokeListBuilder();
    std::optional<Entity> read = NoteMachine::readNoteForOpening(kBoardNoteId);
    if (!read) {
        state.SkipWithError("the note could not be read");
        return;
    }
    Entity note = std::move(*read);
    DrawConfig config;
    DrawingController controller(config);
    controller.setRenderHistory({}, kBoardWidth, kBoardHeight, note.paint);
    double writeMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        controller.startDraw({100, 100}, 0.5);
        for (int i = 1; i < 40; ++i)
            controller.drawing({100.0 + i * 3, 100.0 + std::sin(i / 5.0) * 20}, 0.5);
        controller.endDraw({220, 100});
        state.ResumeTiming();
        Entity::Update update;
        update.paint = controller.strokeList();
        note.update(update);
        NoteFileWriter::shared().write(note);
        state.PauseTiming();
        NoteFileWriter::shared().waitForWrites();
        writeMs = NoteFileWriter::shared().lastWriteMs();
        state.ResumeTiming();
    }
    state.counters["write_ms"] = writeMs;
    setStrokeListBuilder({});
    setDocumentsFolder({});
}
BENCHMARK(BM_SaveStroke)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->Iterations(10);

void BM_Load(benchmark::State &state)
{
    const auto &texts = strokeTexts(int(state.range(0)));
    double grown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const double before = residentMiB();
        state.ResumeTiming();
        auto config = std::make_unique<DrawConfig>();
        auto controller = std::make_unique<DrawingController>(*config);
        controller->setRenderHistory({}, kBoardWidth, kBoardHeight, texts);
        benchmark::DoNotOptimize(controller->historyRender().size());
        state.PauseTiming();
        grown = std::max(grown, residentMiB() - before);
        controller.reset();
        config.reset();
        state.ResumeTiming();
    }
    size_t bytes = 0;
    size_t points = 0;
    for (const auto &text : texts)
        bytes += text.size();
    for (const auto &text : texts)
        points += readStrokeRecord(text).path.size();
    state.counters["controller_MiB"] = grown;
    state.counters["texts_MiB"] = double(bytes) / (1024.0 * 1024.0);
    state.counters["points"] = double(points);
}
BENCHMARK(BM_Load)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same load for boards of pencil (kind 1) and highlighter (kind 2) strokes.
void BM_LoadKind(benchmark::State &state)
{
    const auto &texts = strokeTexts(int(state.range(0)), BoardKind(state.range(1)));
    double grown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const double before = residentMiB();
        state.ResumeTiming();
        auto config = std::make_unique<DrawConfig>();
        auto controller = std::make_unique<DrawingController>(*config);
        controller->setRenderHistory({}, kBoardWidth, kBoardHeight, texts);
        benchmark::DoNotOptimize(controller->historyRender().size());
        state.PauseTiming();
        grown = std::max(grown, residentMiB() - before);
        controller.reset();
        config.reset();
        state.ResumeTiming();
    }
    size_t bytes = 0;
    for (const auto &text : texts)
        bytes += text.size();
    state.counters["controller_MiB"] = grown;
    state.counters["texts_MiB"] = double(bytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_LoadKind)
    ->Args({10000, int(BoardKind::pencil)})
    ->Args({10000, int(BoardKind::highlighter)})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The deep layer of a pencil or highlighter board drawn into a window of it.
void BM_DeepDrawKind(benchmark::State &state)
{
    DrawConfig config;
    DrawingController controller(config);
    controller.setRenderHistory({}, kBoardWidth, kBoardHeight, strokeTexts(int(state.range(0)), BoardKind(state.range(1))));
    QImage window(1200, 800, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        window.fill(Qt::transparent);
        QPainter painter(&window);
        painter.translate(-1600, -2400);
        painter.setClipRect(QRectF(1600, 2400, 1200, 800));
        drawStrokes(painter, controller.historyRender(), StrokeLayer::deep);
    }
}
BENCHMARK(BM_DeepDrawKind)
    ->Args({10000, int(BoardKind::pencil)})
    ->Args({10000, int(BoardKind::highlighter)})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The records alone read on one thread (the controller spreads this over threads).
void BM_ReadRecords(benchmark::State &state)
{
    const auto &texts = strokeTexts(int(state.range(0)));
    for (auto _ : state) {
        size_t points = 0;
        for (const auto &text : texts)
            points += readStrokeRecord(text).path.size();
        benchmark::DoNotOptimize(points);
    }
}
BENCHMARK(BM_ReadRecords)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CopyTexts(benchmark::State &state)
{
    const auto &texts = strokeTexts(int(state.range(0)));
    for (auto _ : state) {
        std::vector<std::string> copies(texts.begin(), texts.end());
        benchmark::DoNotOptimize(copies.data());
    }
}
BENCHMARK(BM_CopyTexts)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Undo(benchmark::State &state)
{
    LoadedBoard board(int(state.range(0)));
    for (auto _ : state) {
        board.controller.undo();
        state.PauseTiming();
        board.controller.redo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Undo)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The deep layer recorded again into a picture and shown in a window of the board.
void BM_DeepRecordAndBlit(benchmark::State &state)
{
    LoadedBoard board(int(state.range(0)));
    QImage window(1200, 800, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPicture picture;
        {
            QPainter recorder(&picture);
            drawStrokes(recorder, board.controller.historyRender(), StrokeLayer::deep);
        }
        window.fill(Qt::transparent);
        QPainter painter(&window);
        painter.translate(-1600, -2400);
        painter.drawPicture(0, 0, picture);
    }
}
BENCHMARK(BM_DeepRecordAndBlit)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(2);

// One frame while drawing: a move reaches the controller and the live layer,
// which keeps its pixels between frames, gets what the stroke gained.
void BM_LiveFrame(benchmark::State &state)
{
    LoadedBoard board(int(state.range(0)));
    QImage live(1200, 800, QImage::Format_ARGB32_Premultiplied);
    live.fill(Qt::transparent);
    LiveStrokePainter livePainter;
    board.controller.startDraw({10, 400}, 0.6);
    for (int i = 1; i < 2000; ++i)
        board.controller.drawing({10 + i * 0.55, 400 + 100 * std::sin(i / 50.0)}, 0.6);
    {
        QPainter painter(&live);
        livePainter.paint(painter, board.controller.currentContent());
    }
    double x = 10 + 2000 * 0.55;
    for (auto _ : state) {
        x += 0.01;
        board.controller.drawing({x, 400}, 0.6);
        QPainter painter(&live);
        if (!livePainter.canAppend(board.controller.currentContent())) {
            live.fill(Qt::transparent);
            livePainter.reset();
        }
        livePainter.paint(painter, board.controller.currentContent());
    }
}
BENCHMARK(BM_LiveFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same frame with the live layer cleared and the whole stroke drawn again.
void BM_LiveFrameWhole(benchmark::State &state)
{
    LoadedBoard board(int(state.range(0)));
    QImage live(1200, 800, QImage::Format_ARGB32_Premultiplied);
    board.controller.startDraw({10, 400}, 0.6);
    for (int i = 1; i < 2000; ++i)
        board.controller.drawing({10 + i * 0.55, 400 + 100 * std::sin(i / 50.0)}, 0.6);
    double x = 10 + 2000 * 0.55;
    for (auto _ : state) {
        x += 0.01;
        board.controller.drawing({x, 400}, 0.6);
        live.fill(Qt::transparent);
        QPainter painter(&live);
        drawStroke(painter, *board.controller.currentContent(), StrokeLayer::live);
    }
}
BENCHMARK(BM_LiveFrameWhole)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_OptimizeStroke(benchmark::State &state)
{
    std::vector<StrokePoint> points;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> jitter(-0.8, 0.8);
    for (int i = 0; i < 10000; ++i)
        points.push_back({i * 0.7 + jitter(random), 300 + 200 * std::sin(i / 300.0) + jitter(random), 0.6});
    const StrokeOptimizer optimizer;
    for (auto _ : state)
        benchmark::DoNotOptimize(optimizer.optimizeStroke(points));
}
BENCHMARK(BM_OptimizeStroke)->Unit(benchmark::kMillisecond);

// A lasso of 600 x 600 in the middle of the board picks its strokes.
void BM_Lasso(benchmark::State &state)
{
    LoadedBoard board(int(state.range(0)));
    DrawConfig::Change lasso;
    lasso.paintType = PaintType::selectPenNew;
    board.config.set(lasso);
    // Corners of the lasso, walked in moves of 50 (a freehand stroke holds back far jumps).
    const std::vector<QPointF> ends = {{1900, 2800}, {2500, 2800}, {2500, 3400}, {1900, 3400}, {1900, 2800}};
    std::vector<QPointF> corners = {ends.front()};
    for (size_t c = 1; c < ends.size(); ++c) {
        for (int k = 1; k <= 12; ++k)
            corners.push_back(ends[c - 1] + (ends[c] - ends[c - 1]) * (k / 12.0));
    }
    int64_t picked = 0;
    for (auto _ : state) {
        board.controller.startDraw(corners.front(), 0);
        for (size_t i = 1; i < corners.size(); ++i)
            board.controller.drawing(corners[i], 0);
        board.controller.endDraw(corners.back());
        state.PauseTiming();
        picked = int64_t(board.controller.selection().size());
        board.controller.selectSave();
        state.ResumeTiming();
    }
    state.counters["selected"] = double(picked);
}
BENCHMARK(BM_Lasso)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

KAVENDA_BENCH_MAIN(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv); // the whiteboard view's frames need widgets
    if (qEnvironmentVariableIsSet(kOpenFolderVar))
        return openBoardChild();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
