// main() of the grouped benchmark programs. build/bench/<benchmark> is a link to its program,
// benches_<group>, which runs the benchmark named by the link it is started through:
//   build/bench/bench_ui_stalls [Google Benchmark options]
// The program can also be given the benchmark's name first:
//   build/bench/benches_workspace bench_ui_stalls [Google Benchmark options]
// It registers the cases of that benchmark's source files and calls the main function they define,
// with the benchmark's path as the program name.
#include "bench_group_main.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// In a unity unit these names sit beside the benchmark sources: they live in a namespace of their own.
namespace kavenda::bench::runner {

struct HeldCase
{
    std::string file;
    benchmark::internal::Benchmark *bench;
};

std::vector<HeldCase> &heldCases()
{
    static std::vector<HeldCase> cases;
    return cases;
}

std::vector<std::pair<std::string, kavenda::bench::BenchMain>> &mains()
{
    static std::vector<std::pair<std::string, kavenda::bench::BenchMain>> registered;
    return registered;
}

std::string fileName(const char *path)
{
    const char *slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

const kavenda::bench::BenchEntry *findBench(const std::string &name)
{
    for (int i = 0; i < kavenda::bench::programBenchCount; ++i) {
        if (name == kavenda::bench::programBenches[i].name)
            return &kavenda::bench::programBenches[i];
    }
    return nullptr;
}

std::vector<std::string> filesOf(const kavenda::bench::BenchEntry &entry)
{
    std::vector<std::string> files;
    std::istringstream in(entry.files);
    for (std::string file; in >> file;)
        files.push_back(file);
    return files;
}

bool contains(const std::vector<std::string> &files, const std::string &file)
{
    for (const std::string &f : files) {
        if (f == file)
            return true;
    }
    return false;
}

} // namespace kavenda::bench::runner

namespace benchmark::internal {
Benchmark *kavendaHoldBenchmark(Benchmark *bench, const char *file)
{
    kavenda::bench::runner::heldCases().push_back({kavenda::bench::runner::fileName(file), bench});
    return bench;
}
} // namespace benchmark::internal

namespace kavenda::bench {
int registerMain(const char *file, BenchMain main)
{
    runner::mains().emplace_back(runner::fileName(file), main);
    return 0;
}
} // namespace kavenda::bench

int main(int argc, char **argv)
{
    namespace runner = kavenda::bench::runner;
    std::string program = argv[0];
    const std::string::size_type slash = program.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : program.substr(0, slash + 1);

    // Started through a benchmark's link, or given the benchmark's name first.
    std::vector<char *> args(argv, argv + argc);
    const kavenda::bench::BenchEntry *entry = runner::findBench(runner::fileName(argv[0]));
    if (!entry && argc >= 2 && (entry = runner::findBench(argv[1]))) {
        program = folder + argv[1];
        args.erase(args.begin() + 1);
        args[0] = program.data();
    }
    if (!entry) {
        std::fprintf(stderr, "usage: %s <benchmark> [Google Benchmark options]\nbenchmarks:\n", argv[0]);
        for (int i = 0; i < kavenda::bench::programBenchCount; ++i)
            std::fprintf(stderr, "  %s\n", kavenda::bench::programBenches[i].name);
        return 2;
    }

    // The chosen benchmark's cases are registered in the order its sources define them; the others
    // are dropped. The registration's name is in parentheses: the real one, not the macro that holds
    // a case back.
    const std::vector<std::string> files = runner::filesOf(*entry);
    for (const runner::HeldCase &held : runner::heldCases()) {
        if (runner::contains(files, held.file))
            (benchmark::internal::RegisterBenchmarkInternal)(held.bench);
        else
            delete held.bench;
    }
    runner::heldCases().clear();

    kavenda::bench::BenchMain chosen = nullptr;
    for (const auto &[file, function] : runner::mains()) {
        if (runner::contains(files, file)) {
            if (chosen) {
                std::fprintf(stderr, "%s: more than one of its sources defines a main function\n", entry->name);
                return 2;
            }
            chosen = function;
        }
    }
    if (!chosen) {
        std::fprintf(stderr, "%s: none of its sources defines a main function\n", entry->name);
        return 2;
    }
    args.push_back(nullptr);
    return chosen(int(args.size()) - 1, args.data());
}
