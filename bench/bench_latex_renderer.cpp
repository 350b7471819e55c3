// A display formula rendered by latex + dvisvgm the first time, and again from the disk cache.
#include "editor/components/latex_renderer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Times the same formula with a cold and a warm disk cache: one case gives every iteration an
// empty cache directory, the other fills a directory once before timing and keeps using it. Both
// wait for the result through renderAndWait, so a timed iteration covers the whole request up to
// its callback.
const QString kFormula = QStringLiteral("f(x)=\\sum_{i=0}^{n}\\frac{a_i}{1+x}");

// Blocks on the callback-based render by running a local event loop; returns false if the render
// fails or 60 seconds pass first.
bool renderAndWait(LatexRenderer& renderer, const QString& formula)
{
    QEventLoop loop;
    bool ok = false;
    renderer.render(formula, &loop, [&](const LatexRenderResult& r) {
        ok = r.ok;
        loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    return ok;
}

void BM_LatexFirstRender(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir cache;
        LatexRenderer renderer({cache.path()});
        state.ResumeTiming();
        if (!renderAndWait(renderer, kFormula))
            state.SkipWithError("render failed");
    }
}
BENCHMARK(BM_LatexFirstRender)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LatexCachedRender(benchmark::State& state)
{
    QTemporaryDir cache;
    LatexRenderer renderer({cache.path()});
    // This untimed render fills the cache that the loop below reads.
    if (!renderAndWait(renderer, kFormula))
        state.SkipWithError("render failed");
    for (auto _ : state)
        renderAndWait(renderer, kFormula);
}
BENCHMARK(BM_LatexCachedRender)->Unit(benchmark::kMicrosecond);

} // namespace

KAVENDA_BENCH_MAIN(int argc, char** argv)
{
    // The event loops and timers in renderAndWait need an application object.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
