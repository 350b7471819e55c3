// Typing in a highlighted 2,000-line code block: from the key event to the repainted page
// (the goal: never waiting for the highlighter, only the changed line laid out, p99 under 5 ms;
// the UI thread's own processor time beside it), with a keystroke every 30 ms while
// the highlighter works on its worker thread; how long after the last keystroke its highlight
// shows; a repaint; and the UI thread's pieces of a keystroke and of an arrived highlight.

#include "bench_support_editor.h"

#include "document/code_node.h"
#include "document_editor/block_editor.h"
#include "document_editor/default_component_builders.h"
#include "document_editor/graphics_view_scroll_controller.h"
#include "editor/components/block_host.h"
#include "editor/components/code_component.h"
#include "editor/components/code_highlighter.h"
#include "editor/components/code_runs.h"
#include "editor/components/code_text.h"
#include "editor/components/special_block_builders.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <benchmark/benchmark.h>

namespace {

// 2,000 lines of this program's own C++.
QString cppSource()
{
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
}

void runEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A shown 900 x 800 page whose code block holds the caret in its middle line.
struct CodePage {
    bool applicationReady = (benchApplication(), true);
    std::shared_ptr<MutableDocument> document;
    QGraphicsScene scene;
    QGraphicsView view{&scene};
    BlockEditor* editor;
    std::unique_ptr<GraphicsViewScrollController> scroll;
    std::shared_ptr<BlockHost> host = std::make_shared<BlockHost>();
    std::shared_ptr<CodeNode> code;

    CodePage()
    {
        NodeList nodes;
        nodes.append(std::make_shared<ParagraphNode>(QStringLiteral("p0"), AttributedText(QStringLiteral("before"))));
        code = std::make_shared<CodeNode>(QStringLiteral("code"), AttributedText(cppSource()), QStringLiteral("cpp"));
        nodes.append(code);
        nodes.append(std::make_shared<ParagraphNode>(QStringLiteral("p1"), AttributedText(QStringLiteral("after"))));
        document = std::make_shared<MutableDocument>(nodes);
        auto documentEditor = std::make_shared<DocumentEditor>(document);
        auto composer = std::make_shared<DocumentComposer>();
        editor = new BlockEditor(documentEditor, composer);
        editor->setTextStyleBuilder(benchStyle);
        editor->setSelectionStyle(SelectionStyle(Qt::black, QColor(0xFFACCEF7)));
        editor->setComponentBuilders(defaultComponentBuilders(specialBlockBuilders(host)));
        scene.addItem(editor);
        view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        view.resize(900, 800);
        view.show();
        scroll = std::make_unique<GraphicsViewScrollController>(&view);
        editor->setScrollController(scroll.get());
        editor->setWidth(view.viewport()->width());
        QObject::connect(editor->layout(), &DefaultDocumentLayout::sizeChanged,
                         [this] { scene.setSceneRect(QRectF(QPointF(), editor->layout()->size())); });
        editor->layout()->ensureLaidOut();
        scene.setSceneRect(QRectF(QPointF(), editor->layout()->size()));
        editor->setFocus();
        const QString& text = code->plainText();
        const int middle = int(text.indexOf(QLatin1Char('\n'), text.size() / 2));
        composer->setSelection(DocumentSelection::collapsed({code->id(), TextNodePosition(middle)}));
        const QRectF rect = *editor->layout()->getRectForPosition({code->id(), TextNodePosition(middle)});
        scroll->jumpTo(rect.top() - 300);
        editor->setViewportRect(editor->mapRectFromScene(view.mapToScene(view.viewport()->rect()).boundingRect()));
        waitForHighlight(60000);
    }
    blocks::CodeComponent* component() const
    {
        return dynamic_cast<blocks::CodeComponent*>(editor->layout()->viewForNode(code->id()));
    }
    bool highlighted() const
    {
        blocks::CodeComponent* view = component();
        return view && view->shownRuns().exact && view->shownRuns().text == code->plainText();
    }
    // Runs events until the block shows the highlight of its current text; the time waited (ms).
    double waitForHighlight(int limitMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (!highlighted() && timer.elapsed() < limitMs)
            runEventsFor(5);
        return timer.nsecsElapsed() / 1e6;
    }
    // Each keystroke's phases (ms): the key event (input method and edit), the layout flush (the
    // block's update), the events it posted (a deferred paint among them) and the repaint.
    std::vector<double> tKey, tFlush, tEvents, tPaint;
    void type(QChar c)
    {
        QElapsedTimer t;
        t.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(view.viewport(), &press);
        tKey.push_back(t.nsecsElapsed() / 1e6);
        t.start();
        editor->layout()->flush();
        tFlush.push_back(t.nsecsElapsed() / 1e6);
        t.start();
        QCoreApplication::processEvents();
        tEvents.push_back(t.nsecsElapsed() / 1e6);
        t.start();
        view.viewport()->repaint();
        tPaint.push_back(t.nsecsElapsed() / 1e6);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(view.viewport(), &release);
    }
};

// The calling thread's processor time (ms): what a keystroke costs the UI thread itself, apart
// from the waits a loaded machine adds to the wall clock.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double percentile(std::vector<double> samples, double q)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    return samples[std::min(samples.size() - 1, size_t(q * double(samples.size())))];
}

// A keystroke every 30 ms in the middle of the block; each measured from the key event to the
// repaint. Between keystrokes the event loop runs and the highlighter's answers arrive; the block
// shows the newest once the typing pauses.
void BM_TypingIn2000LineCodeBlock(benchmark::State& state)
{
    CodePage page;
    std::vector<double> keystrokes;
    std::vector<double> cpu;
    int arrived = 0;
    QElapsedTimer timer;
    int typed = 0;
    QObject::connect(&page.host->highlighter(), &CodeHighlighter::highlighted, &page.view, [&] { ++arrived; });
    for (auto _ : state) {
        const QChar c = QLatin1Char("abcdefgh "[typed++ % 9]);
        timer.start();
        const double cpuBefore = threadCpuMs();
        page.type(c);
        keystrokes.push_back(timer.nsecsElapsed() / 1e6);
        cpu.push_back(threadCpuMs() - cpuBefore);
        timer.start();
        runEventsFor(30);
    }
    state.counters["keystroke_p50_ms"] = percentile(keystrokes, 0.5);
    state.counters["keystroke_p99_ms"] = percentile(keystrokes, 0.99);
    state.counters["keystroke_max_ms"] = percentile(keystrokes, 1.0);
    state.counters["keystroke_cpu_p50_ms"] = percentile(cpu, 0.5);
    state.counters["keystroke_cpu_p99_ms"] = percentile(cpu, 0.99);
    // Goal: p99 under 5 ms from the key to the repainted page.
    state.counters["goal_ms"] = 5;
    state.counters["ratio_to_goal"] = percentile(keystrokes, 0.99) / 5;
    double load = 0;
    if (FILE* f = fopen("/proc/loadavg", "r")) {
        if (fscanf(f, "%lf", &load) != 1)
            load = 0;
        fclose(f);
    }
    state.counters["load"] = load;
    state.counters["highlight_after_last_key_ms"] = page.waitForHighlight(20000);
    state.counters["highlights_arrived"] = arrived;
    state.counters["typed_chars"] = typed;
    state.counters["key_p50_ms"] = percentile(page.tKey, 0.5);
    state.counters["flush_p50_ms"] = percentile(page.tFlush, 0.5);
    state.counters["events_p50_ms"] = percentile(page.tEvents, 0.5);
    state.counters["paint_p50_ms"] = percentile(page.tPaint, 0.5);
    state.counters["paint_p99_ms"] = percentile(page.tPaint, 0.99);
}
BENCHMARK(BM_TypingIn2000LineCodeBlock)->Iterations(200)->Unit(benchmark::kMillisecond);

// What showing an arrived highlight of the whole block costs the UI thread: the span turned into
// runs and the lines whose runs changed laid out again (a theme flip changes every line).
void BM_ApplyHighlight2000Lines(benchmark::State& state)
{
    CodePage page;
    EditorPalette light;
    EditorPalette dark;
    dark.dark = true;
    bool isDark = false;
    // Both themes highlighted once, so each flip answers from the cache.
    page.editor->setPalette(dark);
    page.editor->layout()->flush();
    page.waitForHighlight(60000);
    page.editor->setPalette(light);
    page.editor->layout()->flush();
    for (auto _ : state) {
        isDark = !isDark;
        page.editor->setPalette(isDark ? dark : light);
        page.editor->layout()->flush();
        page.view.viewport()->repaint();
    }
}
BENCHMARK(BM_ApplyHighlight2000Lines)->Iterations(20)->Unit(benchmark::kMillisecond);

// Repainting the page showing the middle of the block (nothing changed).
void BM_RepaintPage(benchmark::State& state)
{
    CodePage page;
    for (auto _ : state)
        page.view.viewport()->repaint();
}
BENCHMARK(BM_RepaintPage)->Unit(benchmark::kMillisecond);

// The UI thread's pieces of one keystroke and of one arrived highlight, on the 2,000-line block.
struct Pieces {
    CodePage page;
    HighlightSpanPtr span;
    CodeRuns runs;
    Pieces()
    {
        span = page.host->highlighter().cached(page.code->plainText(), QStringLiteral("cpp"),
                                               HighlightTheme::atomOneLight());
        runs = codeRunsOf(*span, page.code->plainText(), HighlightTheme::atomOneLight());
    }
};

void BM_CodeRunsOfHighlight(benchmark::State& state)
{
    Pieces p;
    for (auto _ : state)
        benchmark::DoNotOptimize(codeRunsOf(*p.span, p.page.code->plainText(), HighlightTheme::atomOneLight()));
    state.counters["runs"] = double(p.runs.runs.size());
}
BENCHMARK(BM_CodeRunsOfHighlight)->Unit(benchmark::kMillisecond);

void BM_CarryRunsOverAKeystroke(benchmark::State& state)
{
    Pieces p;
    QString text = p.runs.text;
    text.insert(text.size() / 2, QLatin1Char('x'));
    for (auto _ : state)
        benchmark::DoNotOptimize(carryCodeRuns(p.runs, text));
}
BENCHMARK(BM_CarryRunsOverAKeystroke)->Unit(benchmark::kMicrosecond);

void BM_CodeTextKeystroke(benchmark::State& state)
{
    Pieces p;
    CodeText text(std::make_shared<ComponentKey>(QStringLiteral("k")));
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(16);
    text.setFont(font, 28.8);
    std::vector<QTextCharFormat> formats(p.runs.styles.size());
    text.setContent(p.runs.text, p.runs.runs, formats);
    QString current = p.runs.text;
    int n = 0;
    for (auto _ : state) {
        current.insert(current.size() / 2, QLatin1Char('a' + n++ % 26));
        const CodeRuns carried = carryCodeRuns(p.runs, current);
        text.setContent(current, carried.runs, formats);
    }
}
BENCHMARK(BM_CodeTextKeystroke)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
