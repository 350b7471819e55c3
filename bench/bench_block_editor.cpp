// Interaction latency of the editor view: a keystroke from the key event to the repainted
// page, arrow moves, and drag-selection frames, on notes of 400 and 10,000 blocks.

#include "bench_support_editor.h"

#include "document/common_editor_operations.h"
#include "document_editor/block_editor.h"
#include "document_editor/document_keyboard_actions.h"
#include "document_editor/graphics_view_scroll_controller.h"

#include <QElapsedTimer>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

KeyboardAction benchKeyHandler()
{
    return [](EditContext& context, QKeyEvent& event) {
        if (event.key() == Qt::Key_Left || event.key() == Qt::Key_Right || event.key() == Qt::Key_Up
            || event.key() == Qt::Key_Down) {
            moveUpDownLeftAndRightWithArrowKeys(context, event);
            return ExecutionInstruction::blocked;
        }
        return ExecutionInstruction::continueExecution;
    };
}

// A shown 900 x 800 page with the caret at the start of the middle block.
struct Page {
    bool applicationReady = (benchApplication(), true); // before any widget
    std::shared_ptr<MutableDocument> document;
    QGraphicsScene scene;
    QGraphicsView view{&scene};
    BlockEditor* editor;
    std::unique_ptr<GraphicsViewScrollController> scroll;
    QString middle;

    explicit Page(int blocks)
    {
        benchApplication();
        document = generatedNote(blocks);
        // Paragraphs only in the middle, so the caret stands in text.
        const int index = blocks / 2;
        middle = QStringLiteral("middle");
        document->insertNodeAt(index, std::make_shared<ParagraphNode>(middle, AttributedText(QStringLiteral("type here "))));
        auto documentEditor = std::make_shared<DocumentEditor>(document);
        auto composer = std::make_shared<DocumentComposer>();
        editor = new BlockEditor(documentEditor, composer);
        editor->setTextStyleBuilder(benchStyle);
        editor->setSelectionStyle(SelectionStyle(Qt::black, QColor(0xFFACCEF7)));
        editor->setKeyboardActions({benchKeyHandler()});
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
        composer->setSelection(DocumentSelection::collapsed({middle, TextNodePosition(0)}));
        const QRectF rect = *editor->layout()->getRectForPosition({middle, TextNodePosition(0)});
        scroll->jumpTo(rect.top() - 200);
        updateViewport();
        settle();
    }
    void updateViewport()
    {
        editor->setViewportRect(editor->mapRectFromScene(view.mapToScene(view.viewport()->rect()).boundingRect()));
    }
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // Delivers the event and lets the page update and repaint.
    void deliver(QEvent& event)
    {
        QCoreApplication::sendEvent(view.viewport(), &event);
        editor->layout()->flush();
        QCoreApplication::processEvents();
        view.viewport()->repaint();
    }
};

// One key press: event -> input method -> editing operation -> layout of that block -> repaint.
void BM_Keystroke(benchmark::State& state)
{
    Page page(int(state.range(0)));
    std::vector<double> samples;
    QElapsedTimer timer;
    int typed = 0;
    for (auto _ : state) {
        const QChar c = QLatin1Char("abcdefgh "[typed++ % 9]);
        QKeyEvent press(QEvent::KeyPress, c == QLatin1Char(' ') ? Qt::Key_Space : Qt::Key_A, Qt::NoModifier,
                        QString(c));
        timer.start();
        page.deliver(press);
        samples.push_back(timer.nsecsElapsed() / 1e6);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(page.view.viewport(), &release);
    }
    const Percentiles p = percentiles(samples);
    state.counters["p50_ms"] = p.p50;
    state.counters["p99_ms"] = p.p99;
    state.counters["typed_chars"] = typed;
}
BENCHMARK(BM_Keystroke)->Arg(400)->Arg(10000)->Iterations(1500)->Unit(benchmark::kMillisecond);

// 1,000 arrow presses (Right, then Down through the blocks below), each with its repaint.
void BM_ThousandArrowMoves(benchmark::State& state)
{
    Page page(int(state.range(0)));
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            QKeyEvent press(QEvent::KeyPress, i % 2 ? Qt::Key_Right : Qt::Key_Down, Qt::NoModifier);
            page.deliver(press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier);
            QCoreApplication::sendEvent(page.view.viewport(), &release);
            page.updateViewport();
        }
        state.PauseTiming();
        page.editor->composer().setSelection(DocumentSelection::collapsed({page.middle, TextNodePosition(0)}));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ThousandArrowMoves)->Arg(400)->Arg(10000)->Iterations(3)->Unit(benchmark::kMillisecond);

// A mouse drag over the visible page: one frame per pointer move (selection update and repaint).
void BM_DragSelectFrame(benchmark::State& state)
{
    Page page(int(state.range(0)));
    std::vector<double> samples;
    QElapsedTimer timer;
    for (auto _ : state) {
        const QPointF start(120, 150);
        QMouseEvent press(QEvent::MouseButtonPress, start, page.view.viewport()->mapToGlobal(start), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        page.deliver(press);
        for (int step = 1; step <= 60; ++step) {
            const QPointF at(120 + step * 5, 150 + step * 7);
            QMouseEvent move(QEvent::MouseMove, at, page.view.viewport()->mapToGlobal(at), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            timer.start();
            page.deliver(move);
            samples.push_back(timer.nsecsElapsed() / 1e6);
        }
        const QPointF end(420, 570);
        QMouseEvent release(QEvent::MouseButtonRelease, end, page.view.viewport()->mapToGlobal(end), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        page.deliver(release);
    }
    const Percentiles p = percentiles(samples);
    state.counters["frame_p50_ms"] = p.p50;
    state.counters["frame_p99_ms"] = p.p99;
}
BENCHMARK(BM_DragSelectFrame)->Arg(400)->Arg(10000)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
