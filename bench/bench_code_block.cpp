// Typing in a highlighted 2,000-line code block on the note page, as the window does it: the
// key event, the page's change callback (autosave scheduling), the layout's flush and the view's
// own repaint of what the keystroke changed. Goal: never waiting for the highlighter, only the
// changed line laid out, p99 under 5 ms (the UI thread's own processor time beside it), with a
// keystroke every 30 ms while the highlighter works on its worker thread. Also: how long after
// the last keystroke its highlight shows; a repaint; and the UI thread's pieces of a keystroke
// and of an arrived highlight.

#include "bench_support_editor.h"
#include "bench_resident_size.h"
#include "bench_ui_stall.h"

#include "document/code_node.h"
#include "document_editor/block_editor.h"
#include "document_editor/default_component_builders.h"
#include "document_editor/graphics_view_scroll_controller.h"
#include "editor/components/block_host.h"
#include "editor/components/code_component.h"
#include "editor/components/code_highlighter.h"
#include "editor/components/code_runs.h"
#include "editor/components/code_text.h"
#include "editor/components/editor_block_host.h"
#include "editor/components/special_block_builders.h"
#include "editor/page/editor_machine.h"
#include "editor/page/note_auto_save.h"
#include "editor/page/note_content.h"
#include "editor/screen/note_page_parts.h"
#include "editor/page/note_page_scene.h"
#include "editor/page/note_page_view.h"
#include "editor/page/page_scroll_controller.h"
#include "editor/screen/s_editor.h"
#include "editor/page/text_layer_look.h"
#include "l10n/s.h"
#include "store/data_folder.h"
#include "store/device.h"
#include "store/entity.h"
#include "store/file_functions.h"

#include <QDateTime>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

constexpr double kGoalMs = 5.0;

// The UI thread's page faults (fresh memory touched) and its switches away: waiting for another
// thread (voluntary) or for a core (involuntary).
struct KeyThreadUsage {
    long faults = 0;
    long waits = 0;
    long preemptions = 0;
    static KeyThreadUsage now()
    {
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        return {usage.ru_minflt, usage.ru_nvcsw, usage.ru_nivcsw};
    }
};

// 2,000 lines of this program's own C++.
QString codeBlockSource()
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
        code = std::make_shared<CodeNode>(QStringLiteral("code"), AttributedText(codeBlockSource()), QStringLiteral("cpp"));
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
};

// The note screen as the window shows it (SEditor: the page view, the text layer with the page's
// key handler and block builders, the autosave), over a note of a paragraph, the 2,000-line code
// block and a paragraph, with the caret in the block's middle line and that line in view.
struct NoteScreen {
    bool applicationReady = (benchApplication(), true);
    QTemporaryDir dir;
    EditorMachine editor;
    std::unique_ptr<SEditor> screen;
    std::shared_ptr<CodeNode> code;
    QString error;

    NoteScreen()
    {
        setDocumentsFolder(dir.path());
        (void)checkDir(QStringLiteral("entity"));
        S::load(QLocale(QStringLiteral("en_US")));
        Device::setInfo({{QStringLiteral("width"), 1160.0},
                         {QStringLiteral("height"), 720.0},
                         {QStringLiteral("type"), QStringLiteral("Pc")}});
        installNotePageParts();
        screen = std::make_unique<SEditor>(editor, nullptr);
        screen->pageView()->setReportsContentSize(true);
        const QString source = codeBlockSource();
        auto note = std::make_shared<Entity>(QStringLiteral("3.5.6"), Entity::NewOptions{});
        // A stored block holds at most 30,000 characters (a longer one opens as a notice): the
        // note holds the block's first line and the rest is pasted into it, as a user would.
        const int firstBreak = int(source.indexOf(QLatin1Char('\n')));
        NodeList blocks;
        blocks.append(std::make_shared<ParagraphNode>(QStringLiteral("p0"), AttributedText(QStringLiteral("before"))));
        blocks.append(std::make_shared<CodeNode>(QStringLiteral("code"), AttributedText(source.left(firstBreak)),
                                                 QStringLiteral("cpp")));
        blocks.append(std::make_shared<ParagraphNode>(QStringLiteral("p1"), AttributedText(QStringLiteral("after"))));
        note->content = noteTextOf(blocks) + QStringLiteral("\n\n");
        note->updateTime = QDateTime::currentMSecsSinceEpoch(); // a note of today's format
        // A page tall enough for the block, as the note holding it was saved: a new note's page
        // grows a screen at a time as it is scrolled, and the middle line would be out of reach.
        note->height = 80000;
        editor.setIsInit();
        editor.reInit(note);
        editor.reInitDone();
        screen->resize(1160, 720);
        screen->show();
        QElapsedTimer wait;
        wait.start();
        while ((!editor.isFullyMeasured() || editor.isInit() || !editor.document()) && wait.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        runEventsFor(300); // the screen's focus and request passes
        for (int i = 0; editor.document() && i < editor.document()->nodeCount(); ++i)
            if (auto found = nodeAs<CodeNode>(editor.document()->nodeAt(i)))
                code = found;
        if (code) {
            editor.composer()->setSelection(
                DocumentSelection::collapsed({code->id(), TextNodePosition(int(code->plainText().size()))}));
            editor.editContext()->operations().insertPlainText(source.mid(firstBreak));
            runEventsFor(50);
        }
        if (!code || code->plainText() != source) {
            error = QStringLiteral("the code block does not hold the pasted code");
            return;
        }
        const QString& text = code->plainText();
        const int middle = int(text.indexOf(QLatin1Char('\n'), text.size() / 2));
        const DocumentPosition caret{code->id(), TextNodePosition(middle)};
        editor.composer()->setSelection(DocumentSelection::collapsed(caret));
        NotePageScene* page = editor.editorView();
        layout()->flush();
        const QRectF rect = page->textEditor()->mapRectToScene(*layout()->getRectForPosition(caret));
        editor.setPositionY(rect.top() - 300, true);
        screen->activateWindow();
        screen->pageView()->setFocus();
        page->setFocusItem(page->textEditor());
        runEventsFor(300);
        if (!waitForHighlight(60000))
            error = QStringLiteral("the block was never highlighted");
        else if (!caretInView())
            error = QStringLiteral("the caret's line is not in view");
    }
    // The caret's line lies within the page view's viewport (else the keystrokes repaint nothing).
    bool caretInView() const
    {
        const DocumentPosition caret = editor.composer()->selection()->extent;
        const std::optional<QRectF> rect = layout()->getRectForPosition(caret);
        if (!rect)
            return false;
        const QRectF inScene = editor.editorView()->textEditor()->mapRectToScene(*rect);
        const QRect shown = screen->pageView()->mapFromScene(inScene).boundingRect();
        return screen->pageView()->viewport()->rect().contains(shown);
    }
    ~NoteScreen()
    {
        editor.flushPendingSaves();
        editor.autoSave().waitForWrites();
        // Hidden first, as the window closes it: its destruction then moves no focus.
        screen->hide();
        QCoreApplication::processEvents();
        screen.reset();
        setDocumentsFolder({});
        Device::resetInfo();
    }
    DefaultDocumentLayout* layout() const { return dynamic_cast<DefaultDocumentLayout*>(editor.documentLayout()); }
    blocks::CodeComponent* component() const
    {
        return dynamic_cast<blocks::CodeComponent*>(layout()->viewForNode(code->id()));
    }
    bool highlighted() const
    {
        blocks::CodeComponent* view = component();
        return view && view->shownRuns().exact && view->shownRuns().text == code->plainText();
    }
    bool waitForHighlight(int limitMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (!highlighted() && timer.elapsed() < limitMs)
            runEventsFor(5);
        return highlighted();
    }
};

// A keystroke every 30 ms in the middle of the block; each measured from the key event to the
// view's own repaint of what it changed, as the window makes it. Between keystrokes the event
// loop runs: the highlighter's answers arrive (the block shows the newest once the typing
// pauses) and the autosave writes once the typing pauses.
void BM_TypingIn2000LineCodeBlock(benchmark::State& state)
{
    NoteScreen note;
    if (!note.error.isEmpty())
        return state.SkipWithError(qPrintable(note.error));
    QWidget* viewport = note.screen->pageView()->viewport();
    DefaultDocumentLayout* layout = note.layout();
    std::vector<double> cpu, wholePage;
    // Where a keystroke's time goes, up to the end of: the key event, the layout's flush, the
    // posted events (the view's repaint of what changed among them; a second turn of the event
    // loop after them finds what is left).
    KeyTimes times;
    int typed = 0;
    QString typedText;
    int faultingKeys = 0;
    const double residentBefore = residentMiB();
    int slowKeys = 0;
    int slowKeysWaiting = 0;
    for (auto _ : state) {
        const QChar c = QLatin1Char("abcdefgh "[typed++ % 9]);
        typedText += c;
        const KeyThreadUsage usageBefore = KeyThreadUsage::now();
        const double cpuBefore = uiThreadCpuMs();
        const KeyPhases key = typeTimedKey(viewport, c, *layout);
        cpu.push_back(uiThreadCpuMs() - cpuBefore);
        const KeyThreadUsage usageAfter = KeyThreadUsage::now();
        times.add(key);
        if (usageAfter.faults > usageBefore.faults)
            ++faultingKeys;
        // Slow keys: what the UI thread did (processor time) against what it waited (switched
        // away for a core or for another thread).
        if (key.painted > kGoalMs) {
            ++slowKeys;
            if (key.painted > 2 * cpu.back() && (usageAfter.preemptions > usageBefore.preemptions
                                                 || usageAfter.waits > usageBefore.waits))
                ++slowKeysWaiting;
        }
        // And the whole page painted again, for comparison (no window does that on a key).
        QElapsedTimer whole;
        whole.start();
        viewport->repaint();
        wholePage.push_back(whole.nsecsElapsed() / 1e6);
        releaseKey(viewport, c);
        runEventsFor(30);
    }
    const QString& text = note.code->plainText();
    if (!text.contains(typedText.right(20)))
        return state.SkipWithError("the typed text did not reach the block");
    const double p99 = percentileOf(times.painted, 0.99);
    const double load = loadAverage();
    state.counters["p50_ms"] = percentileOf(times.painted, 0.5);
    state.counters["p99_ms"] = p99;
    state.counters["max_ms"] = percentileOf(times.painted, 1.0);
    state.counters["cpu_p50_ms"] = percentileOf(cpu, 0.5);
    state.counters["cpu_p99_ms"] = percentileOf(cpu, 0.99);
    state.counters["goal_ms"] = kGoalMs;
    state.counters["ratio_to_goal"] = p99 / kGoalMs;
    state.counters["load"] = load;
    QElapsedTimer settle;
    settle.start();
    note.waitForHighlight(20000);
    state.counters["highlight_after_last_key_ms"] = settle.nsecsElapsed() / 1e6;
    state.counters["key_p50_ms"] = percentileOf(times.handled, 0.5);
    state.counters["to_flush_p50_ms"] = percentileOf(times.flushed, 0.5);
    state.counters["to_events_p50_ms"] = percentileOf(times.posted, 0.5);
    state.counters["whole_page_p99_ms"] = percentileOf(wholePage, 0.99);
    // Keys that touched fresh memory (a page fault each 4 KB); keys over the goal, and those of them
    // that spent most of their time switched away from the processor (the machine, not the key).
    state.counters["faulting_keys"] = faultingKeys;
    // What the process holds more after the typing (the highlighter's memory too).
    state.counters["memory_growth_mb"] = residentMiB() - residentBefore;
    state.counters["slow_keys"] = slowKeys;
    state.counters["slow_keys_waiting"] = slowKeysWaiting;
    // The p99 of each phase on its own: the key event, the flush, the posted events with the
    // repaint, the second turn of the event loop.
    std::vector<double> own[4];
    for (size_t i = 0; i < times.painted.size(); ++i) {
        own[0].push_back(times.handled[i]);
        own[1].push_back(times.flushed[i] - times.handled[i]);
        own[2].push_back(times.posted[i] - times.flushed[i]);
        own[3].push_back(times.painted[i] - times.posted[i]);
    }
    state.counters["key_p99_ms"] = percentileOf(own[0], 0.99);
    state.counters["flush_p99_ms"] = percentileOf(own[1], 0.99);
    state.counters["events_p99_ms"] = percentileOf(own[2], 0.99);
    state.counters["second_turn_p99_ms"] = percentileOf(own[3], 0.99);
    state.SetLabel(QStringLiteral("keystroke p50 %1 / p99 %2 ms (cpu %3 / %4), goal p99 < %5 ms (%6x); load %7")
                       .arg(percentileOf(times.painted, 0.5), 0, 'f', 2)
                       .arg(p99, 0, 'f', 2)
                       .arg(percentileOf(cpu, 0.5), 0, 'f', 2)
                       .arg(percentileOf(cpu, 0.99), 0, 'f', 2)
                       .arg(kGoalMs, 0, 'f', 0)
                       .arg(p99 / kGoalMs, 0, 'f', 2)
                       .arg(load, 0, 'f', 1)
                       .toStdString());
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
