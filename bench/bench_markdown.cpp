// Reading and writing generated notes in the note-text dialect, beside cmark's parse + HTML
// render of the same text as a reference. Notes of 100 KB, 1 MB and 5 MB, 5,000 blocks each.

#include "document/markdown/markdown_reader.h"
#include "document/markdown/markdown_writer.h"

#include <benchmark/benchmark.h>
#include <cmark.h>

#include <QRandomGenerator>
#include <QStringList>

#include <cstdlib>
#include <malloc.h>
#include <map>
#include <utility>
#include <vector>

namespace {

// Times parsing and serializing on two kinds of input. Generated notes are built once per size,
// kept, and shared by the read, write, round-trip and cmark cases, so their throughputs refer to
// the same text. Marker runs are single blocks of repeated syntax that show how the cost grows
// with nesting or unclosed openers. Input is prepared before each timed loop, and the main
// function tunes the allocator before any case runs.
constexpr int kBlocks = 5000;

// Joins random words with spaces until the text has at least `bytes` UTF-16 units, so the last
// word can overshoot. The count is in units, not UTF-8 bytes: a two-character Chinese word counts
// as 2 here but takes 6 bytes in UTF-8.
QString words(QRandomGenerator& random, int bytes)
{
    static const QStringList vocabulary = {
        QStringLiteral("note"),   QStringLiteral("block"),  QStringLiteral("text"),    QStringLiteral("editor"),
        QStringLiteral("meeting"), QStringLiteral("plan"),  QStringLiteral("review"),  QStringLiteral("draft"),
        QStringLiteral("release"), QStringLiteral("the"),   QStringLiteral("and"),     QStringLiteral("with"),
        QStringLiteral("笔记"),    QStringLiteral("内容"),  QStringLiteral("a,"),      QStringLiteral("b."),
    };
    // arg() replaces only the %1 place marker and leaves other percent signs alone, so "%%%1%%"
    // with "note" becomes "%%note%%".
    static const QStringList styles = {QStringLiteral("**%1**"), QStringLiteral("__%1__"), QStringLiteral("~%1~"),
                                       QStringLiteral("~~%1~~"), QStringLiteral("`%1`"),   QStringLiteral("@@%1@@"),
                                       QStringLiteral("%%%1%%"), QStringLiteral("[%1](https://example.com/p)")};
    QString out;
    while (out.size() < bytes) {
        if (!out.isEmpty())
            out += QLatin1Char(' ');
        QString word = vocabulary.at(random.bounded(vocabulary.size()));
        // About one word in eight gets inline markup.
        if (random.bounded(8) == 0)
            word = styles.at(random.bounded(styles.size())).arg(word);
        out += word;
    }
    return out;
}

// A note of about `bytes` UTF-8 bytes in 5,000 blocks of mixed kinds.
QString generateNote(int bytes)
{
    // The fixed seed yields the same note on every run, which keeps results comparable.
    QRandomGenerator random(42);
    // For 100 KB this is 102400 / 5000 = 20, which leaves size = 14 below; for 1 MB it is 209 and
    // 203. The 6 taken off roughly covers the block's prefix and the blank line after it.
    const int perBlock = qMax(8, bytes / kBlocks);
    QString note;
    for (int i = 0; i < kBlocks; ++i) {
        // Kinds 0 to 10 come up once in twenty each; the remaining nine values give plain
        // paragraphs.
        const int kind = int(random.bounded(20));
        const int size = qMax(4, perBlock - 6);
        switch (kind) {
        case 0: note += QStringLiteral("## ") + words(random, qMin(size, 60)); break;
        case 1: note += QStringLiteral("* ") + words(random, size); break;
        case 2: note += QStringLiteral("  1. ") + words(random, size); break;
        case 3: note += QStringLiteral("- [x] ") + words(random, size); break;
        case 4: note += QStringLiteral("> ") + words(random, size); break;
        // The code line is 15 characters long with its newline, so size 203 gives 13 lines; qMax
        // keeps one line when size is below 15, as in the 100 KB note.
        case 5: note += QStringLiteral("```js\n") + QStringLiteral("let a = b < c;\n").repeated(qMax(1, size / 15)) + QStringLiteral("```"); break;
        case 6: note += QStringLiteral("$$x^2 + y^2$$"); break;
        case 7: note += QStringLiteral("![cap::400x300::l]({FILE}/photo.png)"); break;
        case 8: note += QStringLiteral("| A | B |\n\n| :---- | ----: |\n\n| 1 | 2 |"); break;
        case 9: note += QStringLiteral("---"); break;
        case 10: note += QStringLiteral("[1|2]") + words(random, size); break;
        default: note += words(random, size); break;
        }
        note += QStringLiteral("\n\n");
    }
    return note;
}

// Generates the note for a size on first use and returns the stored one afterwards. The reference
// stays valid when other sizes are added, because std::map does not move its elements.
const QString& note(int bytes)
{
    static std::map<int, QString> notes;
    auto it = notes.find(bytes);
    if (it == notes.end())
        it = notes.emplace(bytes, generateNote(bytes)).first;
    return it->second;
}

void BM_ReadWrite(benchmark::State& state)
{
    const QString& text = note(int(state.range(0)));
    for (auto _ : state) {
        const auto nodes = deserializeMarkdownToDocument(text, false);
        benchmark::DoNotOptimize(serializeDocumentToMarkdown(nodes));
    }
    // Throughput counts UTF-8 bytes, as in the cmark case, although the reader takes UTF-16 text.
    // The conversion runs after the timed loop.
    state.SetBytesProcessed(state.iterations() * text.toUtf8().size());
    state.counters["nodes"] = double(deserializeMarkdownToDocument(text, false).size());
}

void BM_Read(benchmark::State& state)
{
    const QString& text = note(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(deserializeMarkdownToDocument(text, false));
    state.SetBytesProcessed(state.iterations() * text.toUtf8().size());
}

void BM_Write(benchmark::State& state)
{
    const QString& text = note(int(state.range(0)));
    // Parsed once outside the loop, so that only serialization is timed; the throughput still
    // refers to the source text's size.
    const auto nodes = deserializeMarkdownToDocument(text, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(serializeDocumentToMarkdown(nodes));
    state.SetBytesProcessed(state.iterations() * text.toUtf8().size());
}

// Reference: cmark parses the same text and renders it as HTML.
void BM_CmarkParseRender(benchmark::State& state)
{
    // cmark takes UTF-8, so the conversion is done before timing starts.
    const QByteArray utf8 = note(int(state.range(0))).toUtf8();
    for (auto _ : state) {
        cmark_node* document = cmark_parse_document(utf8.constData(), size_t(utf8.size()), CMARK_OPT_DEFAULT);
        char* html = cmark_render_html(document, CMARK_OPT_DEFAULT);
        benchmark::DoNotOptimize(html);
        // The caller owns both the HTML buffer and the node tree; releasing them is part of the
        // timed iteration.
        std::free(html);
        cmark_node_free(document);
    }
    state.SetBytesProcessed(state.iterations() * utf8.size());
}

// One block of a marker run repeated up to `units` UTF-16 units (the last one "x"): nested list,
// quote, ordered, task markers, link and image openers, "<" runs, marker pairs. Time per unit
// must stay flat from 1,000 to 30,000 units (the longest block that is parsed).
const std::vector<std::pair<const char*, QString>>& markerRuns()
{
    static const std::vector<std::pair<const char*, QString>> runs = {
        {"list", QStringLiteral("- ")},       {"list+quote", QStringLiteral("- > ")},
        {"ordered", QStringLiteral("1. ")},   {"quote", QStringLiteral("> ")},
        {"task", QStringLiteral("- [x] ")},   {"link", QStringLiteral("[a](")},
        {"lt", QStringLiteral("<")},          {"tag", QStringLiteral("<a ")},
        {"autolink", QStringLiteral("<a:")},  {"image", QStringLiteral("![a](")},
        {"title", QStringLiteral("[a](b (")}, {"bold-open", QStringLiteral("**a ")},
        {"brackets", QStringLiteral("[")},    {"stars", QStringLiteral("*a")},
    };
    return runs;
}

// The first argument is an index into markerRuns(), the second the block's length in UTF-16 units.
void BM_MarkerRun(benchmark::State& state)
{
    const auto& [name, run] = markerRuns().at(size_t(state.range(0)));
    const int units = int(state.range(1));
    // One extra copy makes up for the rounding down of the division. For "1. " and 1,000 units,
    // 334 copies give 1,002 characters, cut to 999 plus the "x". The cut may fall inside a marker.
    const QString block = run.repeated(units / run.size() + 1).left(units - 1) + QLatin1Char('x');
    for (auto _ : state) {
        const auto nodes = deserializeMarkdownToDocument(block, false);
        benchmark::DoNotOptimize(serializeDocumentToMarkdown(nodes));
    }
    state.SetLabel(name);
    // The rate divides by the elapsed seconds and the inversion turns it into time per unit: 1,000
    // units over 2,000 iterations in 0.1 s give 0.002 / 0.1 = 0.02, inverted to 50 ns.
    state.counters["ns_per_unit"] = benchmark::Counter(double(units) * double(state.iterations()) / 1e9,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Registers each run at all four lengths. The index range follows the table's size, so a run added
// there is measured without a change here.
void markerRunArgs(benchmark::internal::Benchmark* bench)
{
    for (int kind = 0; kind < int(markerRuns().size()); ++kind) {
        for (int units : {1000, 3000, 10000, 30000})
            bench->Args({kind, units});
    }
}

} // namespace

BENCHMARK(BM_MarkerRun)->Apply(markerRunArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadWrite)->Arg(100 * 1024)->Arg(1024 * 1024)->Arg(5 * 1024 * 1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CmarkParseRender)->Arg(100 * 1024)->Arg(1024 * 1024)->Arg(5 * 1024 * 1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read)->Arg(100 * 1024)->Arg(1024 * 1024)->Arg(5 * 1024 * 1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write)->Arg(100 * 1024)->Arg(1024 * 1024)->Arg(5 * 1024 * 1024)->Unit(benchmark::kMillisecond);

// Freed memory stays with the process (as in the long-running application) instead of going back
// to the system after every iteration: otherwise large notes time the virtual machine's page
// faults, for both readers alike, more than the reading.
KAVENDA_BENCH_MAIN(int argc, char** argv)
{
    // Blocks below 32 MB come from the heap instead of their own mappings, which would be unmapped
    // on every free. Both settings must precede the allocations of the benchmarks.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    // The top of the heap is given back only once more than 1 GB of it is free.
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
