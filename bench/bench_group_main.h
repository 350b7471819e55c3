#pragma once
// The program's moc collection file (empty: no benchmark has a Q_OBJECT class) is compiled with
// KAVENDA_NOT_A_BENCH_SOURCE, so it does not parse Google Benchmark for nothing.
#ifndef KAVENDA_NOT_A_BENCH_SOURCE
// The benchmarks that measure one library are linked into one program, benches_<group>, and each
// benchmark's name in build/bench/ is a link to that program; the program runs the benchmark it is
// called by (see bench_group_runner.cpp). This header is included ahead of every benchmark source,
// so the sources keep Google Benchmark's usual macros:
// - every case they register (BENCHMARK, BENCHMARK_CAPTURE, BENCHMARK_F, ...) is held back with
//   the name of its source file, and only the cases of the chosen benchmark's files are registered;
// - BENCHMARK_MAIN() and KAVENDA_BENCH_MAIN (which stands where a source would write its own
//   `int main`) register the source's main function instead of defining the program's main.
#include <benchmark/benchmark.h>

namespace kavenda::bench {
using BenchMain = int (*)(int argc, char **argv);
// A benchmark of the program: its name and the file names of its sources, separated by spaces.
struct BenchEntry
{
    const char *name;
    const char *files;
};
// The program's benchmarks, in a source CMake writes for each program (see kavenda_add_bench).
extern const BenchEntry programBenches[];
extern const int programBenchCount;
// Adds the main function of a benchmark source; returns a dummy so it can initialise a static.
int registerMain(const char *file, BenchMain main);
} // namespace kavenda::bench

namespace benchmark::internal {
// Keeps a case that `file` registers until the program knows which benchmark it runs. Returns the
// case itself, so that the calls chained after the registration (->Arg(...)->Unit(...)) set it up.
Benchmark *kavendaHoldBenchmark(Benchmark *bench, const char *file);
} // namespace benchmark::internal

// Every registration macro of Google Benchmark ends in this call; __FILE__ is the benchmark source
// that uses the macro (also inside a unity unit, which includes the sources by their paths).
#define RegisterBenchmarkInternal(bench) kavendaHoldBenchmark(bench, __FILE__)

#define KAVENDA_BENCH_CAT_(a, b) a##b
#define KAVENDA_BENCH_CAT(a, b) KAVENDA_BENCH_CAT_(a, b)
// `KAVENDA_BENCH_MAIN(int argc, char **argv) { ... }` in place of `int main(int argc, char **argv)`.
#define KAVENDA_BENCH_MAIN KAVENDA_BENCH_MAIN_(KAVENDA_BENCH_CAT(kavendaBenchMain, __COUNTER__))
#define KAVENDA_BENCH_MAIN_(function)                                                              \
    static int function(int, char **);                                                             \
    [[maybe_unused]] static const int KAVENDA_BENCH_CAT(function, Registered) =                    \
        ::kavenda::bench::registerMain(__FILE__, &function);                                       \
    static int function

// Google Benchmark's own main, as a registered one.
#undef BENCHMARK_MAIN
#define BENCHMARK_MAIN()                                                                           \
    KAVENDA_BENCH_MAIN(int argc, char **argv)                                                      \
    {                                                                                              \
        ::benchmark::Initialize(&argc, argv);                                                      \
        if (::benchmark::ReportUnrecognizedArguments(argc, argv))                                  \
            return 1;                                                                              \
        ::benchmark::RunSpecifiedBenchmarks();                                                     \
        ::benchmark::Shutdown();                                                                   \
        return 0;                                                                                  \
    }                                                                                              \
    static_assert(true)
#endif // KAVENDA_NOT_A_BENCH_SOURCE
