// The workspace actions in a row on a copy of the 10,000-note benchmark folder, as a user would do
// them one after another in one window, each with the longest time it held the UI thread (a call
// made on it, or one pass of the event loop until its work was done) next to its goal:
//   start-up to a filled list (its time next to the empty-folder start, as a user starts the program
//   and as a second window in this process), the first letter of a
//   search, expanding and collapsing all of the tree, dropping a root note on "All notes" (every
//   root renumbered), deleting a tag, setting password access on a note with 300 sub-notes,
//   deleting that note with its sub-notes, the relation graph of 3,000 vertices with tree
//   relations laying out, moving the data folder (to the store following the new folder).
// The figures are printed as one table and as the benchmark's counters ("<action>_ms").
// Each run generates its notes into a temporary folder of its own (the move step takes them away),
// so runs neither share nor spoil a folder, and nothing of one run is left for the next.
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise. With
// KAVENDA_BENCH_START_UP_ONLY=1 only the start-up row is run (for profiling the start).

#include "bench_notes_folder.h"
#include "bench_process_start.h"
#include "bench_ui_stall.h"

#include "editor/page/editor_machine.h"
#include "l10n/s.h"
#include "store/device.h"
#include "store/note_save_queue.h"
#include "workspace/center_side.h"
#include "workspace/data_folder_move.h"
#include "workspace/fold_list.h"
#include "workspace/home_page.h"
#include "workspace/list_drawer.h"
#include "workspace/note_list_model.h"
#include "workspace/pc_view.h"
#include "workspace/relation_graph_view.h"
#include "workspace/search_bar_controller.h"
#include "workspace/s_app_bar_search.h"
#include "workspace/workspace_context.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDirIterator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <vector>
#include <optional>
#include <algorithm>
#include <memory>

namespace {

using BenchNotes::ensureNotes;
using BenchNotes::kNotes;
using BenchNotes::noteId;

struct Window
{
    std::unique_ptr<NoteMachine> notes;
    std::unique_ptr<EditorMachine> editor;
    std::unique_ptr<WorkspaceContext> context;
    std::unique_ptr<HomePage> page;

    explicit Window(const QString &documents)
    {
        setDocumentsFolder(documents);
        NoteMachine::Services services;
        services.analysisDelayMs = 1 << 30;
        services.credentials = std::make_shared<MemoryCredentialStore>();
        services.preferences = std::make_shared<PreferenceStore>(documents + QStringLiteral("/prefs.ini"));
        notes = std::make_unique<NoteMachine>(services);
        editor = std::make_unique<EditorMachine>();
        context = std::make_unique<WorkspaceContext>(*notes, *editor);
        page = std::make_unique<HomePage>(*context);
        page->resize(1160, 720);
        page->show();
    }
    ~Window()
    {
        page.reset();
        context.reset();
        editor.reset();
        notes.reset();
    }
    [[nodiscard]] ListDrawer *list() const
    {
        return page->pcView() ? page->pcView()->centerSide()->list() : nullptr;
    }
    [[nodiscard]] bool filled(int rows) const { return list() && list()->model()->rowCount() >= rows; }
    // Everything queued for the disk is written.
    [[nodiscard]] bool written() const { return !notes->hasPendingSaves() && NoteSaveQueue::isIdle(); }
};

struct Row
{
    const char *name;
    double stallMs = 0;
    double goalMs = 0;
    QString note;
    double cpuMs = 0;
};

double startUp(const QString &documents, int rows, UiStallMeter &meter)
{
    QElapsedTimer clock;
    clock.start();
    auto window = meter.call([&] { return std::make_unique<Window>(documents); });
    meter.pumpUntil([&] { return window->filled(rows); }, 120000);
    window->list()->view()->viewport()->repaint();
    return double(clock.nsecsElapsed()) / 1e6;
}

QList<RelationGraphView::Vertex> graphVertexes(int n)
{
    QList<RelationGraphView::Vertex> vertexes;
    for (int i = 0; i < n; ++i)
        vertexes.append({QStringLiteral("v%1").arg(i), QStringLiteral("Note %1").arg(i), QString(),
                         QStringLiteral("tag%1").arg(i % 7), {}});
    return vertexes;
}

QList<RelationGraphView::Edge> graphEdges(int n)
{
    QList<RelationGraphView::Edge> edges;
    for (int i = 1; i < n; ++i)
        edges.append({QStringLiteral("v%1").arg((i - 1) / 3), QStringLiteral("v%1").arg(i), QStringLiteral("parent"), 0});
    return edges;
}

void BM_WholeListInARow(benchmark::State &state)
{
    QList<Row> rows;
    for (auto _ : state) {
        rows.clear();
        QTemporaryDir scratch;
        QTemporaryDir empty;
        QTemporaryDir target;
        state.PauseTiming();
        const bool generated = scratch.isValid() && ensureNotes(scratch.path());
        setDocumentsFolder(QString());
        state.ResumeTiming();
        if (!generated) {
            state.SkipWithError("the note folder cannot be written");
            return;
        }

        // Start-up, next to the start on an empty folder, as a user starts the program: a new
        // process, launched in turns on an empty folder and on the notes (the medians of five).
        std::vector<double> emptyStarts;
        std::vector<double> notesStarts;
        for (int i = 0; i < 5; ++i) {
            QTemporaryDir fresh;
            const std::optional<double> e = BenchProcessStart::startUpMs(fresh.path());
            const std::optional<double> f = BenchProcessStart::startUpMs(scratch.path());
            if (!e || !f) {
                state.SkipWithError("the started program did not show its list");
                return;
            }
            emptyStarts.push_back(*e);
            notesStarts.push_back(*f);
        }
        const auto median = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        const double processEmptyMs = median(emptyStarts);
        const double processNotesMs = median(notesStarts);
        // The same within this process. Its first window also pays for what every later one finds
        // ready (fonts, styles): a first empty start warms up, the second is the one compared.
        UiStallMeter meter;
        QTemporaryDir warmUp;
        (void)startUp(warmUp.path(), 1, meter);
        const double emptyMs = startUp(empty.path(), 1, meter); // a new folder shows the example notes
        meter.reset();
        QElapsedTimer clock;
        clock.start();
        auto w = meter.call([&] { return std::make_unique<Window>(scratch.path()); });
        meter.pumpUntil([&] { return w->filled(kNotes); }, 120000);
        if (!w->filled(kNotes) || !w->notes->entityVos.value(noteId(0))) {
            state.SkipWithError("the notes did not load");
            return;
        }
        w->list()->view()->viewport()->repaint();
        const double fullMs = double(clock.nsecsElapsed()) / 1e6;
        rows.append({"start_up", meter.longestMs(), 0,
                     QStringLiteral("program started: %1 ms, empty folder %2 ms: %3x (goal 1.5x); "
                                    "second window: %4 ms, empty folder %5 ms: %6x")
                         .arg(processNotesMs, 0, 'f', 0)
                         .arg(processEmptyMs, 0, 'f', 0)
                         .arg(processNotesMs / processEmptyMs, 0, 'f', 2)
                         .arg(fullMs, 0, 'f', 0)
                         .arg(emptyMs, 0, 'f', 0)
                         .arg(fullMs / emptyMs, 0, 'f', 2), meter.longestCpuMs()});
        state.counters["start_up_ratio"] = processNotesMs / processEmptyMs;
        meter.pumpFor(500);
        // KAVENDA_BENCH_START_UP_ONLY=1: only the start-up row (for profiling the start).
        if (qEnvironmentVariableIntValue("KAVENDA_BENCH_START_UP_ONLY") == 1) {
            w.reset();
            setDocumentsFolder(QString());
            continue;
        }

        // The note files are summarised in the background after start-up; the letter is typed
        // once they are (the time they took is printed with it).
        meter.pumpUntil([&] { return w->notes->contentIndex() && !w->notes->isIndexingContent(); }, 60000);
        const double summarisedMs = double(clock.nsecsElapsed()) / 1e6;

        // The first letter of a search.
        SearchBarController *header = w->page->pcView()->centerSide()->header();
        QLineEdit *input = header->field()->input();
        meter.reset();
        clock.restart();
        meter.call([&] {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, QStringLiteral("q"));
            QCoreApplication::sendEvent(input, &press);
        });
        meter.pumpUntil([&] { return !w->notes->isSearching && w->notes->searchList.size() < kNotes
                                    && w->list()->model()->rowCount() == w->notes->searchList.size(); },
                        60000);
        rows.append({"first_letter", meter.longestMs(), 100,
                     QStringLiteral("results after %1 ms (goal 100 ms); notes summarised %2 ms after start-up")
                         .arg(double(clock.nsecsElapsed()) / 1e6, 0, 'f', 1)
                         .arg(summarisedMs, 0, 'f', 0), meter.longestCpuMs()});
        input->clear();
        meter.pumpFor(500);

        // A tree: the first root holds 300 sub-notes (ten branches of 29 notes), every 21st note a tag.
        NoteMachine &m = *w->notes;
        const QString rootId = noteId(0);
        for (int i = 0; i < kNotes; ++i) {
            if (!m.entityVos.value(noteId(i))) {
                state.SkipWithError(qPrintable(QStringLiteral("note %1 went missing").arg(i)));
                return;
            }
        }
        {

            std::shared_ptr<Entity> root = m.entityVos.value(rootId);
            std::shared_ptr<Entity> branch;
            for (int i = 1; i <= 300; ++i) {
                std::shared_ptr<Entity> note = m.entityVos.value(noteId(i));
                const std::shared_ptr<Entity> owner = (i % 30 == 1) ? root : branch;
                note->parent = owner->id;
                owner->children.append(note->id);
                m.foldList.removeAll(note->id);
                if (i % 30 == 1)
                    branch = note;
            }
            QList<Entity> copies;
            for (int i = 0; i < kNotes; i += 21) {
                std::shared_ptr<Entity> note = m.entityVos.value(noteId(i));
                Entity::Update u;
                u.tags = QStringList{QStringLiteral("tag0")};
                note->update(u);
            }
            m.tagList.append(QStringLiteral("tag0"));
            for (int i = 0; i <= 300; ++i)
                copies.append(*m.entityVos.value(noteId(i)));
            NoteSaveQueue::save(copies);
            m.save();
            (void)m.flushPendingSaves();
            m.refresh();
            meter.pumpFor(300);
        }

        // Expanding and collapsing all of the tree.
        FoldList *tree = w->page->findChild<FoldList *>();
        for (const bool expanded : {true, false}) {
            meter.reset();
            meter.call([&] {
                m.entityVos.forEach([expanded](const QString &, const std::shared_ptr<Entity> &note) {
                    note->isExpanded = expanded;
                });
                m.refresh();
            });
            if (tree)
                meter.call([&] { tree->viewport()->repaint(); });
            meter.pumpFor(200);
            rows.append({expanded ? "expand_all" : "collapse_all", meter.longestMs(), 16, QString(), meter.longestCpuMs()});
        }

        // Dropping the last root on "All notes": every root renumbered.
        m.treeDelays.renumber = 0;
        meter.reset();
        meter.call([&] { m.moveEntity(m.foldList.constLast()); });
        meter.pumpUntil([&] { return w->written(); }, 120000);
        rows.append({"renumber_roots", meter.longestMs(), 50,
                     QStringLiteral("%1 roots").arg(m.foldList.size()), meter.longestCpuMs()});

        // Deleting a tag, setting password access on the subtree.
        meter.reset();
        meter.call([&] { m.removeCurTag(QStringLiteral("tag0")); });
        meter.pumpUntil([&] { return w->written(); }, 120000);
        rows.append({"delete_tag", meter.longestMs(), 16, QString(), meter.longestCpuMs()});
        meter.reset();
        meter.call([&] { m.setToSecret(rootId, true); });
        meter.pumpUntil([&] { return w->written(); }, 120000);
        rows.append({"password_access", meter.longestMs(), 16, QString(), meter.longestCpuMs()});

        // Deleting the note with its 300 sub-notes.
        meter.reset();
        meter.call([&] { m.deleteEntity(rootId, true); });
        meter.pumpUntil([&] { return w->written(); }, 120000);
        rows.append({"delete_300_subnotes", meter.longestMs(), 100,
                     QStringLiteral("%1 in the bin").arg(m.recycleList.size()), meter.longestCpuMs()});

        // The relation graph of 3,000 vertices laying out for three seconds.
        {
            RelationGraphView graph;
            graph.resize(1160, 720);
            graph.show();
            meter.reset();
            meter.call([&] { graph.setGraph(graphVertexes(3000), graphEdges(3000)); });
            meter.pumpFor(3000);
            rows.append({"relation_graph_3000", meter.longestMs(), 16, QString(), meter.longestCpuMs()});
        }

        // Moving the data folder.
        {
            DataFolderMover mover;
            // The store following the new folder (every view refreshed), also on its own, and the
            // longest stall of the move before that.
            UiStallMeter follow;
            double beforeEndMs = 0;
            bool done = false;
            DataFolderMove::Result result;
            qsizetype reports = 0;
            QObject::connect(&mover, &DataFolderMover::progress, [&](qsizetype, qsizetype) { ++reports; });
            // As the settings page does when the move ends: the store follows the new folder.
            QObject::connect(&mover, &DataFolderMover::finished, [&](const DataFolderMove::Result &r) {
                result = r;
                beforeEndMs = meter.longestMs();
                if (r.ok)
                    follow.call([&] { m.setLocalPath(r.dataFolder); });
                done = true;
            });
            (void)m.flushPendingSaves();
            meter.reset();
            clock.restart();
            meter.call([&] { mover.start(m.localPath, target.path(), {}, [&] { (void)m.flushPendingSaves(); }); });
            meter.pumpUntil([&] { return done; }, 600000);
            rows.append({"move_data_folder", meter.longestMs(), 16,
                         QStringLiteral("%1 in %2 ms, %3 progress reports, longest stall before the end %4 ms, the store followed in %5 ms%6")
                             .arg(result.ok ? "moved" : "failed")
                             .arg(double(clock.nsecsElapsed()) / 1e6, 0, 'f', 0)
                             .arg(reports)
                             .arg(beforeEndMs, 0, 'f', 1)
                             .arg(follow.longestMs(), 0, 'f', 1)
                             .arg(result.ok ? QString() : QStringLiteral(": ") + result.error), meter.longestCpuMs()});
        }
        w.reset();
        setDocumentsFolder(QString());
    }
    // The ratio is the stall over its goal: at or below 1 meets it.
    std::fprintf(stderr, "\n%-22s %12s %10s %9s %7s  %s\n", "action", "stall (ms)", "cpu (ms)", "goal", "ratio", "");
    for (const Row &row : rows) {
        std::fprintf(stderr, "%-22s %12.1f %10.1f %9s %7s  %s\n", row.name, row.stallMs, row.cpuMs,
                     row.goalMs > 0 ? qPrintable(QString::number(row.goalMs)) : "-",
                     row.goalMs > 0 ? qPrintable(QString::number(row.stallMs / row.goalMs, 'f', 2)) : "-",
                     qPrintable(row.note));
        state.counters[std::string(row.name) + "_ms"] = row.stallMs;
    }
}
BENCHMARK(BM_WholeListInARow)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

KAVENDA_BENCH_MAIN(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    S::load(QLocale(QStringLiteral("en_US")));
    Device::setInfo({{QStringLiteral("dpr"), 1.0}, {QStringLiteral("width"), 1160.0},
                     {QStringLiteral("height"), 720.0}, {QStringLiteral("type"), QStringLiteral("Pc")}});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
