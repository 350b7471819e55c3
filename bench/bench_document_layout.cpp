// The text layer of a long note: first paint, full layout, and geometry queries.

#include "bench_support_editor.h"

#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

// From a loaded document to the visible part painted: the layout is made, lays out what the
// 800 x 900 viewport shows and the scene renders it.
void BM_FirstPaint(benchmark::State& state)
{
    benchApplication();
    const auto document = generatedNote(int(state.range(0)));
    QImage image(800, 900, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QGraphicsScene scene;
        DefaultDocumentLayout* layout = makeLayout(scene, document);
        layout->flush();
        QPainter painter(&image);
        scene.render(&painter, QRectF(0, 0, 800, 900), QRectF(0, 0, 800, 900));
        painter.end();
        state.PauseTiming();
        delete layout;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstPaint)->Arg(400)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Every block laid out (what the background slices finish after the first paint).
void BM_FullLayout(benchmark::State& state)
{
    benchApplication();
    const auto document = generatedNote(int(state.range(0)));
    for (auto _ : state) {
        QGraphicsScene scene;
        DefaultDocumentLayout* layout = makeLayout(scene, document);
        layout->ensureLaidOut();
        benchmark::DoNotOptimize(layout->size());
        state.PauseTiming();
        delete layout;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FullLayout)->Arg(400)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

struct LaidOut {
    QGraphicsScene scene;
    std::shared_ptr<MutableDocument> document;
    DefaultDocumentLayout* layout;
    explicit LaidOut(int count) : document(generatedNote(count)), layout(makeLayout(scene, document))
    {
        layout->ensureLaidOut();
    }
};

// The caret rectangle of a random text position.
void BM_CaretRect(benchmark::State& state)
{
    benchApplication();
    LaidOut page(int(state.range(0)));
    QRandomGenerator random(7);
    const NodeList& nodes = page.document->nodes();
    for (auto _ : state) {
        const DocumentNodePtr& node = nodes.at(random.bounded(int(nodes.size())));
        const NodePosition position = node->beginningPosition().isText() ? NodePosition(TextNodePosition(3))
                                                                          : NodePosition(BinaryNodePosition());
        benchmark::DoNotOptimize(page.layout->getRectForPosition({node->id(), position}));
    }
}
BENCHMARK(BM_CaretRect)->Arg(400)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The document position under a random point of the page.
void BM_HitTest(benchmark::State& state)
{
    benchApplication();
    LaidOut page(int(state.range(0)));
    QRandomGenerator random(9);
    const double height = page.layout->size().height() - 300;
    for (auto _ : state) {
        const QPointF point(60 + random.bounded(600), random.bounded(height));
        benchmark::DoNotOptimize(page.layout->getDocumentPositionAtOffset(point));
    }
}
BENCHMARK(BM_HitTest)->Arg(400)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The same queries within 40 neighbouring blocks in the middle of the note (a user working in one
// place): what the lookup itself costs once the blocks' data is warm.
void BM_CaretRectNearby(benchmark::State& state)
{
    benchApplication();
    LaidOut page(int(state.range(0)));
    QRandomGenerator random(7);
    const NodeList& nodes = page.document->nodes();
    const int first = int(nodes.size()) / 2;
    for (auto _ : state) {
        const DocumentNodePtr& node = nodes.at(first + random.bounded(40));
        const NodePosition position = node->beginningPosition().isText() ? NodePosition(TextNodePosition(3))
                                                                          : NodePosition(BinaryNodePosition());
        benchmark::DoNotOptimize(page.layout->getRectForPosition({node->id(), position}));
    }
}
BENCHMARK(BM_CaretRectNearby)->Arg(400)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_HitTestNearby(benchmark::State& state)
{
    benchApplication();
    LaidOut page(int(state.range(0)));
    QRandomGenerator random(9);
    const NodeList& nodes = page.document->nodes();
    const double top = page.layout->slotRect(nodes.at(int(nodes.size()) / 2)->id())->top();
    for (auto _ : state) {
        const QPointF point(60 + random.bounded(600), top + random.bounded(1200));
        benchmark::DoNotOptimize(page.layout->getDocumentPositionAtOffset(point));
    }
}
BENCHMARK(BM_HitTestNearby)->Arg(400)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
