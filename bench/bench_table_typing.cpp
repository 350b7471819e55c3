// Typing in a cell of a table of 1,000 rows by 6 columns on the note page: from the key event in
// the cell editor to the repainted page, with the page's change callback (autosave scheduling,
// the kept Markdown of the changed block) as in the app. Goal: p99 under 2 ms; only the edited
// cell is set again ("cells_set_per_key"). The repaint is the view's own (what the keystroke
// changed, as the window repaints it); the whole page painted again is reported beside it.

#include "bench_support_editor.h"

#include "document/document_composer.h"
#include "document/mutable_document.h"
#include "document/table_node.h"
#include "document_editor/default_document_layout.h"
#include "editor/components/editable/cell_editor.h"
#include "editor/components/editable/editable.h"
#include "editor/components/editable/row_builder.h"
#include "editor/components/editor_block_host.h"
#include "editor/components/special_block_builders.h"
#include "editor/components/table_component.h"
#include "editor/page/editor_machine.h"
#include "editor/page/note_auto_save.h"
#include "editor/page/note_page_scene.h"
#include "editor/screen/s_editor_state.h"
#include "store/data_folder.h"
#include "store/entity.h"
#include "store/file_functions.h"

#include <QElapsedTimer>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

constexpr double kCellGoalMs = 2.0;

// A paragraph, then a table of `rows` rows (a header and an alignment row first) by 6 columns.
QString tableNote(int rows)
{
    QString out = QStringLiteral("A table of measurements\n\n");
    out += QStringLiteral("| id | name | kind | size | place | remark |\n\n");
    out += QStringLiteral("| :---- | :---- | :---- | :---- | :---- | :---- |\n\n");
    for (int i = 1; i < rows; ++i)
        out += QStringLiteral("| %1 | item %1 | kind %2 | %3 | shelf %4 | checked on day %5 |\n\n")
                   .arg(i)
                   .arg(i % 7)
                   .arg(i * 13 % 1000)
                   .arg(i % 40)
                   .arg(i % 31);
    return out + QStringLiteral("after the table\n\n");
}

void BM_TypingInTableCell(benchmark::State &state)
{
    benchApplication();
    RowBuilder::focusDelayMs = 0;
    QTemporaryDir dir;
    setDocumentsFolder(dir.path());
    (void)checkDir(QStringLiteral("entity"));
    const int rows = int(state.range(0));
    {
        EditorMachine editor;
        TextLayerLook look;
        look.styles = benchStyle;
        installSpecialBlockBuilders(look, std::make_shared<EditorBlockHost>(editor));
        editor.setTextLayerLook(look);
        auto note = std::make_shared<Entity>(QStringLiteral("3.5.6"), Entity::NewOptions{});
        note->content = tableNote(rows);
        editor.reInit(note);
        while (!editor.isFullyMeasured())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        // The rows around the edited cell in view.
        const QRectF shown(0, 60 + 36.0 * (rows / 2) - 300, 1160, 720);
        editor.editorView()->setViewportRect(shown);
        SEditorState page(editor, nullptr);
        page.attachDocument();
        // Saves wait for a pause in the typing, as in the app.
        editor.autoSave().delayMs = 1000;
        auto *layout = dynamic_cast<DefaultDocumentLayout *>(editor.documentLayout());
        const DocumentNodePtr tableNode = editor.document()->nodeAt(1);
        blocks::TableComponent *table = nullptr;
        for (int wait = 0; wait < 400 && !table; ++wait) {
            layout->flush();
            table = dynamic_cast<blocks::TableComponent *>(layout->viewForNode(tableNode->id()));
            if (!table)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        if (!table || table->grid().rowCount() != rows) {
            fprintf(stderr, "nodes %d table node %d view %p rows %d\n", editor.document()->nodeCount(),
                    int(bool(nodeAs<TableNode>(tableNode))), (void *)table, table ? table->grid().rowCount() : -1);
            setDocumentsFolder({});
            return state.SkipWithError("the table was not laid out");
        }
        RowBuilder *cell = table->grid().cell(rows / 2, 5);
        cell->editNow();
        CellEditor *cellEditor = cell->editor();
        if (!cellEditor) {
            setDocumentsFolder({});
            return state.SkipWithError("no cell editor");
        }
        // The page in a view as the window shows it, over the rows around the edited cell.
        QGraphicsView view(editor.editorView());
        view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setFrameShape(QFrame::NoFrame);
        view.resize(1160, 720);
        view.setSceneRect(shown);
        view.show();
        QCoreApplication::processEvents();
        // Where a keystroke's time goes, up to the end of: the key event, the layout's flush,
        // the posted events (the rest is the paint).
        KeyTimes times;
        std::vector<double> wholePage;
        int typed = 0;
        for (auto _ : state) {
            const QChar c = QLatin1Char("abcdefgh "[typed++ % 9]);
            const KeyPhases key = typeTimedKey(cellEditor, c, *layout);
            times.add(key);
            // And the whole page painted again on top, for comparison (no window does that).
            QElapsedTimer whole;
            whole.start();
            view.viewport()->repaint();
            wholePage.push_back(key.painted + double(whole.nsecsElapsed()) / 1e6);
            releaseKey(cellEditor, c);
        }
        const auto tableNow = nodeAs<TableNode>(editor.document()->getNodeById(tableNode->id()));
        if (!tableNow || !tableNow->rows().at(rows / 2).at(5).endsWith(cellEditor->toPlainText().right(3)))
            state.SkipWithError("the typed text did not reach the table");
        const double p99 = percentileOf(times.painted, 0.99);
        state.counters["p50_ms"] = percentileOf(times.painted, 0.5);
        state.counters["key_p50_ms"] = percentileOf(times.handled, 0.5);
        state.counters["to_flush_p50_ms"] = percentileOf(times.flushed, 0.5);
        state.counters["to_events_p50_ms"] = percentileOf(times.posted, 0.5);
        state.counters["p99_ms"] = p99;
        state.counters["whole_page_p99_ms"] = percentileOf(wholePage, 0.99);
        state.counters["goal_ms"] = kCellGoalMs;
        state.counters["ratio_to_goal"] = p99 / kCellGoalMs;
        double load = 0;
        if (FILE *f = fopen("/proc/loadavg", "r")) {
            if (fscanf(f, "%lf", &load) != 1)
                load = 0;
            fclose(f);
        }
        state.counters["load"] = load;
        state.SetLabel(QStringLiteral("keystroke p99 %1 ms, goal < %2 ms (%3x); with the whole page repainted %4 ms; load %5")
                           .arg(p99, 0, 'f', 2)
                           .arg(kCellGoalMs, 0, 'f', 0)
                           .arg(p99 / kCellGoalMs, 0, 'f', 2)
                           .arg(percentileOf(wholePage, 0.99), 0, 'f', 2)
                           .arg(load, 0, 'f', 1)
                           .toStdString());
        editor.autoSave().waitForWrites();
    }
    setDocumentsFolder({});
}
BENCHMARK(BM_TypingInTableCell)->Arg(1000)->Iterations(300)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
