// Highlighting a 2,000-line C++ block: the first highlight (new highlighter: worker, engine and
// grammars included; and on a warm engine), a cached one, and a keystroke in the middle of the
// block (from the request to the answer). Also the UI thread's own cost of asking while the
// worker is busy, per simulated keystroke.
#include "editor/components/code_highlighter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <algorithm>

namespace {

// 2,000 lines of this program's own C++.
const QString& cppSource()
{
    static const QString text = [] {
        QStringList lines;
        QDirIterator it(QStringLiteral(KAVENDA_SOURCE_DIR "/src"), {QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        QStringList files;
        while (it.hasNext())
            files << it.next();
        files.sort();
        for (const QString& path : files) {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            lines += QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
            if (lines.size() >= 2000)
                break;
        }
        return lines.mid(0, 2000).join(QLatin1Char('\n'));
    }();
    return text;
}

// Asks and runs the event loop until the answer for `block` arrives.
void highlightAndWait(CodeHighlighter& h, const QString& block, const QString& text)
{
    QEventLoop loop;
    auto c = QObject::connect(&h, &CodeHighlighter::highlighted, &loop, [&](const QString& id) {
        if (id == block)
            loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    h.request(block, text, QStringLiteral("cpp"), HighlightTheme::atomOneDark());
    loop.exec();
    QObject::disconnect(c);
}

void BM_Highlight2000LinesColdNewHighlighter(benchmark::State& state)
{
    for (auto _ : state) {
        CodeHighlighter h;
        highlightAndWait(h, QStringLiteral("b"), cppSource());
    }
}
BENCHMARK(BM_Highlight2000LinesColdNewHighlighter)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Highlight2000LinesColdWarmEngine(benchmark::State& state)
{
    CodeHighlighter h;
    highlightAndWait(h, QStringLiteral("warm"), QStringLiteral("int x;"));
    int n = 0;
    for (auto _ : state) // a new block each time: nothing kept to reuse, nothing cached
        highlightAndWait(h, QStringLiteral("b%1").arg(n++), cppSource() + QString(n, QLatin1Char(' ')));
}
BENCHMARK(BM_Highlight2000LinesColdWarmEngine)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Highlight2000LinesCached(benchmark::State& state)
{
    CodeHighlighter h;
    highlightAndWait(h, QStringLiteral("b"), cppSource());
    for (auto _ : state)
        highlightAndWait(h, QStringLiteral("b"), cppSource());
}
BENCHMARK(BM_Highlight2000LinesCached)->Unit(benchmark::kMicrosecond);

// A character typed in the middle of the block: from the request to the new highlight.
void BM_Keystroke2000LinesToHighlight(benchmark::State& state)
{
    CodeHighlighter h;
    QString text = cppSource();
    highlightAndWait(h, QStringLiteral("b"), text);
    const qsizetype middle = text.indexOf(QLatin1Char('\n'), text.size() / 2);
    int n = 0;
    for (auto _ : state) {
        text.insert(middle, QChar(QLatin1Char('a' + (n++ % 26))));
        highlightAndWait(h, QStringLiteral("b"), text);
    }
}
BENCHMARK(BM_Keystroke2000LinesToHighlight)->Unit(benchmark::kMillisecond);

// Typing fast (a keystroke every 30 ms) in a 2,000-line block whose first highlight is still
// running: what the UI thread spends per keystroke in request(), and when the last keystroke's
// highlight arrives after it.
void BM_TypingWhileHighlighting(benchmark::State& state)
{
    for (auto _ : state) {
        CodeHighlighter h;
        QString text = cppSource();
        const qsizetype middle = text.indexOf(QLatin1Char('\n'), text.size() / 2);
        std::vector<double> costs;
        QEventLoop loop;
        QElapsedTimer sinceLast;
        double arrival = 0;
        QObject::connect(&h, &CodeHighlighter::highlighted, &loop, [&](const QString&, const QString& source) {
            if (source == text) {
                arrival = sinceLast.nsecsElapsed() / 1e6;
                loop.quit();
            }
        });
        int typed = 0;
        QTimer typing;
        QObject::connect(&typing, &QTimer::timeout, &loop, [&] {
            if (typed == 40) {
                typing.stop();
                return;
            }
            text.insert(middle + typed, QLatin1Char('x'));
            ++typed;
            QElapsedTimer t;
            t.start();
            h.request(QStringLiteral("b"), text, QStringLiteral("cpp"), HighlightTheme::atomOneDark());
            costs.push_back(t.nsecsElapsed() / 1e6);
            sinceLast.start();
        });
        typing.start(30);
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        loop.exec();
        std::sort(costs.begin(), costs.end());
        state.counters["request_p99_ms"] = costs.empty() ? 0 : costs[size_t(0.99 * (costs.size() - 1))];
        state.counters["request_max_ms"] = costs.empty() ? 0 : costs.back();
        state.counters["last_key_to_highlight_ms"] = arrival;
    }
}
BENCHMARK(BM_TypingWhileHighlighting)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

KAVENDA_BENCH_MAIN(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
