/*
 * Times parsing a small JSON object and dumping it again with key order kept.
 */
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

static void BM_OrderedJsonRoundTrip(benchmark::State& state) {
    const std::string text = R"({"id":"11111111-1111-4111-8111-111111111111","width":880.0,"height":1258.0})";
    for (auto _ : state) {
        auto doc = nlohmann::ordered_json::parse(text);
        // Keeps the compiler from discarding the unused string.
        benchmark::DoNotOptimize(doc.dump());
    }
}
BENCHMARK(BM_OrderedJsonRoundTrip);

BENCHMARK_MAIN();
