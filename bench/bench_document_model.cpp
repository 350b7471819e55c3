// Attribution changes on a long text block: 30,000 characters holding 1,000 spans.

#include "document/attributed_text.h"

#include <benchmark/benchmark.h>

namespace {

// Times attribution edits and queries on one styled text block. The block is built once and shared
// read-only; the cases that edit in place take a fresh copy in each iteration, so every pass
// starts from the same spans and the copy is part of the measured time. The remaining cases call
// const operations on the shared block directly.
constexpr int kLength = 30000;
constexpr int kSpans = 1000;

// 1,000 spans of 10 characters every 30 characters, cycling through four inline styles.
AttributedText makeBlock()
{
    static const QList<Attribution> styles{Attributions::bold(), Attributions::italics(), Attributions::underline(),
                                           Attributions::label()};
    AttributedText text(QString(kLength, QLatin1Char('x')));
    // Span ends are inclusive: i = 999 covers 29970 to 29979, so the last span still fits in
    // kLength. Raising kSpans alone would run past the text.
    for (int i = 0; i < kSpans; ++i)
        text.spans().addAttribution(styles.at(i % styles.size()), i * 30, i * 30 + 9);
    return text;
}

// Built on the first call, which falls inside the timed loop of whichever case runs first.
const AttributedText& block()
{
    static const AttributedText text = makeBlock();
    return text;
}

void BM_ToggleBoldWholeBlock(benchmark::State& state)
{
    for (auto _ : state) {
        AttributedText text = block();
        // The pair doesn't restore the block: the original bold spans are gone afterwards, hence
        // the new copy per iteration.
        text.spans().toggleAttribution(Attributions::bold(), 0, kLength - 1); // joins 250 bold spans
        text.spans().toggleAttribution(Attributions::bold(), 0, kLength - 1); // and removes the result
        benchmark::DoNotOptimize(text.spans().markers().size());
    }
}
BENCHMARK(BM_ToggleBoldWholeBlock)->Unit(benchmark::kMicrosecond);

void BM_ToggleBoldMiddleRange(benchmark::State& state)
{
    for (auto _ : state) {
        AttributedText text = block();
        // Neither end cuts a bold span: those inside run from 10080 to 19929.
        text.spans().toggleAttribution(Attributions::bold(), 10000, 19999);
        benchmark::DoNotOptimize(text.spans().markers().size());
    }
}
BENCHMARK(BM_ToggleBoldMiddleRange)->Unit(benchmark::kMicrosecond);

void BM_ClearAttributionsWholeBlock(benchmark::State& state)
{
    for (auto _ : state) {
        AttributedText text = block();
        text.clearAttributions({0, kLength - 1});
        benchmark::DoNotOptimize(text.spans().isEmpty());
    }
}
BENCHMARK(BM_ClearAttributionsWholeBlock)->Unit(benchmark::kMicrosecond);

void BM_ClearAttributionsShortRange(benchmark::State& state)
{
    for (auto _ : state) {
        AttributedText text = block();
        // Covers four whole spans, one per style, from 15000 to 15099; 15100 lies in the gap after
        // them.
        text.clearAttributions({15000, 15100});
        benchmark::DoNotOptimize(text.spans().markers().size());
    }
}
BENCHMARK(BM_ClearAttributionsShortRange)->Unit(benchmark::kMicrosecond);

void BM_HasAttributionsWithinWholeBlock(benchmark::State& state)
{
    const AttributionSet wanted{Attributions::bold(), Attributions::code()}; // code is absent: whole scan
    for (auto _ : state)
        benchmark::DoNotOptimize(block().hasAttributionsWithin(wanted, {0, kLength - 1}));
}
BENCHMARK(BM_HasAttributionsWithinWholeBlock)->Unit(benchmark::kMicrosecond);

void BM_InsertCharacterMiddle(benchmark::State& state)
{
    for (auto _ : state) {
        // Position 15005 is inside the bold span 15000 to 15009, so the inserted character has the
        // style of its neighbours.
        AttributedText text = block().insertString(QStringLiteral("y"), 15005, {Attributions::bold()});
        benchmark::DoNotOptimize(text.length());
    }
}
BENCHMARK(BM_InsertCharacterMiddle)->Unit(benchmark::kMicrosecond);

void BM_CollapseSpans(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(block().spans().collapseSpans(kLength).size());
}
BENCHMARK(BM_CollapseSpans)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
