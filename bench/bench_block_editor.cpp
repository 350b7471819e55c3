// Interaction latency of the editor view: a keystroke from the key event to the repainted
// page, arrow moves, and drag-selection frames, on notes of 400 and 10,000 blocks; Space and
// Enter in the middle of a 29,500-character paragraph.

#include "bench_support_editor.h"

#include "document/common_editor_operations.h"
#include "document/edit_context.h"
#include "document_editor/block_editor.h"
#include "document_editor/caret_selectable_text.h"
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
        if (event.key() == Qt::Key_Return) { // a new paragraph, as the note page's Enter
            context.operations().insertBlockLevelNewline();
            return ExecutionInstruction::blocked;
        }
        if (event.key() == Qt::Key_Backspace) // joins a paragraph to the one before at its start
            return backspaceToRemoveUpstreamContent(context, event);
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

    explicit Page(int blocks, const QString& middleText = QStringLiteral("type here "), int caret = 0)
    {
        benchApplication();
        document = generatedNote(blocks);
        // Paragraphs only in the middle, so the caret stands in text.
        const int index = blocks / 2;
        middle = QStringLiteral("middle");
        document->insertNodeAt(index, std::make_shared<ParagraphNode>(middle, AttributedText(middleText)));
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
        composer->setSelection(DocumentSelection::collapsed({middle, TextNodePosition(caret)}));
        const QRectF rect = *editor->layout()->getRectForPosition({middle, TextNodePosition(caret)});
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

// Space (0) or Enter (1) in the middle of a 29,500-character paragraph, then Backspace: each key
// from the event to the repainted page (the paragraph's layout and the paragraph split or joined).
// The second argument 1 lays each paragraph out as one piece, for comparison.
void BM_KeyInLongParagraph(benchmark::State& state)
{
    const int pieceLength = CaretSelectableText::layoutPieceLength;
    if (state.range(1) == 1)
        CaretSelectableText::layoutPieceLength = 1 << 30;
    QString text;
    for (int i = 0; text.size() < 29500; ++i)
        text += QStringLiteral("lorem ipsum dolor sit amet%1 consectetur adipiscing elit ").arg(i % 7 ? "" : ".");
    text.truncate(29500);
    const int caret = int(text.indexOf(QLatin1Char(' '), 15000)) + 1;
    Page page(40, text, caret);
    const bool enter = state.range(0) == 1;
    std::vector<double> samples;
    QElapsedTimer timer;
    int keys = 0;
    int splits = 0;
    const int blocks = page.document->nodeCount();
    for (auto _ : state) {
        const bool back = keys++ % 2 == 1;
        const Qt::Key key = back ? Qt::Key_Backspace : enter ? Qt::Key_Return : Qt::Key_Space;
        const QString typed = back ? QString() : enter ? QStringLiteral("\r") : QStringLiteral(" ");
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, typed);
        timer.start();
        page.deliver(press);
        samples.push_back(timer.nsecsElapsed() / 1e6);
        splits += page.document->nodeCount() - blocks;
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, typed);
        QCoreApplication::sendEvent(page.view.viewport(), &release);
    }
    const Percentiles p = percentiles(samples);
    state.counters["p50_ms"] = p.p50;
    state.counters["p99_ms"] = p.p99;
    state.counters["goal_ms"] = 8;
    state.counters["ratio_to_goal"] = p.p99 / 8;
    state.counters["paragraph_splits"] = splits; // Enter split the paragraph each time
    CaretSelectableText::layoutPieceLength = pieceLength;
}
BENCHMARK(BM_KeyInLongParagraph)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1})->Iterations(200)->Unit(benchmark::kMillisecond);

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
