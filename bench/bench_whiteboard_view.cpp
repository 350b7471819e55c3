// The whiteboard on screen with many strokes: the UI thread's time from a pointer move to the
// repainted frame while a stroke is drawn, one frame of a pan and one of a zoom (part of
// bench_drawing_board, whose main() runs them).
//
// Strokes are pen records with widths of 100 to 500 points each over a board of 5 by 5 pages
// (4400 x 6290), shown in a 1200 x 800 view. Goals:
//   - p99 under 4 ms per move at any N, also with 2,000 points in the stroke being drawn
//     (BM_MoveFrame, counter "p99_ms");
//   - pan and zoom frames under 16 ms p99 (BM_PanFrame, BM_ZoomFrame);
//   - under 100 MiB for the board of 10,000 strokes with its layer images (counter "board_MiB").
// Run with QT_QPA_PLATFORM=offscreen.

#include "bench_resident_size.h"

#include "drawing_board/board_workers.h"
#include "drawing_board/drawing_board_layer.h"
#include "drawing_board/stroke_numbers.h"
#include "drawing_board/stroke_record.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QScrollBar>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <random>
#include <unistd.h>

namespace {

constexpr double kWidth = 4400;
constexpr double kHeight = 6290;

// Until the whiteboard's jobs and the rest of the process's are done.
void waitForWorkers()
{
    boardWorkers().waitForDone();
    QThreadPool::globalInstance()->waitForDone();
}

const OrderedJson &strokeList(int n)
{
    static std::map<int, OrderedJson> cache;
    OrderedJson &list = cache[n];
    if (!list.is_null())
        return list;
    list = OrderedJson::array();
    std::mt19937 random(11);
    std::uniform_real_distribution<double> startX(50, kWidth - 50);
    std::uniform_real_distribution<double> startY(50, kHeight - 50);
    std::uniform_int_distribution<int> length(100, 500);
    std::uniform_real_distribution<double> step(-4, 4);
    std::uniform_real_distribution<double> width(1.6, 3.5);
    for (int i = 0; i < n; ++i) {
        StrokeRecord record;
        record.paintType = QStringLiteral("smoothLine");
        record.thickness = 2.0;
        record.widthType = 1;
        double x = startX(random);
        double y = startY(random);
        RangeBox range;
        const int points = length(random);
        double w = 2.0;
        for (int k = 0; k < points; ++k) {
            x = roundTo2(std::clamp(x + step(random) + 1.5, 0.0, kWidth));
            y = roundTo2(std::clamp(y + step(random), 0.0, kHeight));
            if (k % 5 == 0)
                w = roundTo2(width(random));
            record.path.push_back(PathItem{x, y, w, std::uint8_t(PathItem::Readable | PathItem::HasWidth)});
            range.grow(x, y);
        }
        record.startPoint = record.path.front().point();
        record.endPoint = record.path.back().point();
        record.bounds = range.box();
        list.push_back(writeStrokeRecord(record));
    }
    return list;
}

// A board of n strokes shown in a view at the middle of the board.
struct ShownBoard
{
    explicit ShownBoard(int n)
        : layer(WhiteboardSetup(), nullptr)
    {
        const OrderedJson &strokes = strokeList(n); // the note's texts are not the board's memory
        const double before = residentMiB();
        layer.setRenderHistory({}, kWidth, kHeight, StrokeList::fromJsonList(strokes));
        layer.setActive(true);
        scene.addItem(layer.item());
        scene.setSceneRect(0, 0, kWidth, kHeight);
        view.setScene(&scene);
        view.setFixedSize(1200, 800);
        view.show();
        view.horizontalScrollBar()->setValue(1600);
        view.verticalScrollBar()->setValue(2400);
        QApplication::processEvents();
        view.viewport()->repaint();
        mib = residentMiB() - before;
    }
    ~ShownBoard() { scene.removeItem(layer.item()); } // the layer owns its item

    // Runs the event loop until the pending repaint is done.
    void settle()
    {
        QApplication::processEvents();
        QApplication::processEvents();
    }

    DrawingBoardLayer layer;
    QGraphicsScene scene;
    QGraphicsView view;
    double mib = 0;
};

void reportPercentiles(benchmark::State &state, std::vector<double> &ms)
{
    if (ms.empty())
        return;
    std::sort(ms.begin(), ms.end());
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, size_t(std::ceil(ms.size() * 0.99)) - 1)];
    state.counters["max_ms"] = ms.back();
}

// Counts the view's paints (each frame should be one).
struct PaintCounter : QObject
{
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// A pointer move while drawing, up to the repainted frame. Arg 1: points already in the stroke.
void BM_MoveFrame(benchmark::State &state)
{
    ShownBoard board(int(state.range(0)));
    Painter &painter = board.layer.board().painter();
    const QPointF origin(1700, 2600);
    painter.pointerDown({1, Painter::Device::mouse, origin, 0});
    const int already = int(state.range(1));
    double x = origin.x();
    for (int i = 0; i < already; ++i) {
        x += 0.45;
        painter.pointerMove({1, Painter::Device::mouse, {x, origin.y() + 80 * std::sin(i / 40.0)}, 0});
    }
    board.settle();
    PaintCounter counter;
    board.view.viewport()->installEventFilter(&counter);
    std::vector<double> ms;
    int i = already;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        x += 0.45;
        painter.pointerMove({1, Painter::Device::mouse, {x, origin.y() + 80 * std::sin(i++ / 40.0)}, 0});
        board.settle();
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    state.counters["paints_per_move"] = double(counter.paints) / double(std::max<size_t>(1, ms.size()));
    reportPercentiles(state, ms);
    painter.pointerUp({1, Painter::Device::mouse, {x, origin.y()}, 0});
}
BENCHMARK(BM_MoveFrame)
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({10000, 2000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(400);

// One frame of a pan by 40 pixels (alternately down and up).
void BM_PanFrame(benchmark::State &state)
{
    ShownBoard board(int(state.range(0)));
    std::vector<double> ms;
    int direction = 1;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QScrollBar *bar = board.view.verticalScrollBar();
        bar->setValue(bar->value() + 40 * direction);
        direction = -direction;
        board.view.viewport()->repaint();
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    reportPercentiles(state, ms);
    state.counters["board_MiB"] = board.mib;
    state.counters["images_MiB"] = double(board.layer.board().painter().bufferBytes()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_PanFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(100);

// A scroll into the next page row moves the board's render area by a page (and back): the frame of
// that step, and the turn in which the board takes the moved area once its strokes are made on a
// worker, with the repaints that asks for (the worker's time is not counted: the window is free
// meanwhile). Arg 2: 0 makes the
// strokes at the step itself, for comparison.
void BM_PageStepFrame(benchmark::State &state)
{
    const size_t threshold = DrawingController::asyncDrawables;
    if (state.range(1) == 0)
        DrawingController::asyncDrawables = std::numeric_limits<size_t>::max();
    ShownBoard board(int(state.range(0)));
    DrawingController &controller = board.layer.controller();
    std::vector<double> steps;
    std::vector<double> taken;
    int takenPaints = 0;
    bool down = false;
    for (auto _ : state) {
        down = !down;
        QElapsedTimer timer;
        timer.start();
        board.layer.setRenderHistory(QPointF(0, down ? kHeight / 5 : 0), kWidth, kHeight, std::nullopt);
        board.view.viewport()->repaint();
        steps.push_back(timer.nsecsElapsed() / 1e6);
        state.PauseTiming();
        waitForWorkers();
        state.ResumeTiming();
        // Taking the area repaints only what its posted updates ask for (often nothing).
        PaintCounter counter;
        board.view.viewport()->installEventFilter(&counter);
        timer.restart();
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
        board.settle();
        taken.push_back(timer.nsecsElapsed() / 1e6);
        board.view.viewport()->removeEventFilter(&counter);
        takenPaints += counter.paints;
        if (controller.isViewportPending())
            state.SkipWithError("the moved render area was not taken");
        state.PauseTiming();
        waitForWorkers(); // the deep image's margin
        QApplication::processEvents();
        state.ResumeTiming();
    }
    reportPercentiles(state, steps);
    std::sort(taken.begin(), taken.end());
    if (!taken.empty()) {
        state.counters["taken_p50_ms"] = taken[taken.size() / 2];
        state.counters["taken_max_ms"] = taken.back();
        state.counters["taken_paints"] = double(takenPaints) / double(taken.size());
    }
    DrawingController::asyncDrawables = threshold;
}
BENCHMARK(BM_PageStepFrame)->Args({10000, 1})->Args({10000, 0})->Unit(benchmark::kMillisecond)->Iterations(20);

// One frame of a zoom step (alternately 1.0 and 1.25).
void BM_ZoomFrame(benchmark::State &state)
{
    ShownBoard board(int(state.range(0)));
    std::vector<double> ms;
    bool zoomed = false;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        zoomed = !zoomed;
        board.view.setTransform(QTransform::fromScale(zoomed ? 1.25 : 1.0, zoomed ? 1.25 : 1.0));
        board.view.viewport()->repaint();
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    reportPercentiles(state, ms);
}
BENCHMARK(BM_ZoomFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace
