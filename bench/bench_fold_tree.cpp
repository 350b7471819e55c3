// Note tree benchmarks over a tree of 10,000 notes: 1,500 root notes, 16 of which hold chains of
// 50 notes (ten chains each, twenty for the last, so fifteen of these roots carry a subtree of 500
// notes and one a subtree of 1,000). The home page is shown (the tree in its pane, the note list
// and the editor); each figure is the UI thread's time as the user waits for it.
//   - expanding all: every note's expanded flag set and one notification of the store; the UI
//     thread's time until the tree's rows are laid out and painted, and the time back to all
//     collapsed; the first expand (which makes the rows below the root notes) also on its own;
//   - a drag-move of a 500-note subtree: the drop confirmed, so NoteMachine::moveEntity of a
//     loaded root with its 500 descendants to the end of another root's children, until the tree
//     shows it, then the renumbering of the receiving list;
//   - the index save that follows: taking the index text (UI thread) and writing it;
//   - "Change the sorting?" confirmed after a note is dropped on its own parent: the longest pass
//     of the UI thread from the confirmation until the tree shows it and the index is written
//     (goal 16 ms);
//   - deleting the 1,000-note subtree from the tree's menu, confirmed, while the editor shows a
//     note: the longest pass of the UI thread from the confirmation until the tree shows it and the
//     notes and the index are written (goal 16 ms).
// Goal elsewhere: no step stalls the UI thread over 50 ms. Runs on the offscreen platform unless
// QT_QPA_PLATFORM says otherwise; the notes are written to a temporary folder.

#include "bench_ui_stall.h"
#include "editor/page/editor_machine.h"
#include "l10n/s.h"
#include "store/credential_store.h"
#include "store/data_folder.h"
#include "store/device.h"
#include "store/entity.h"
#include "store/file_functions.h"
#include "store/note_machine.h"
#include "store/note_save_queue.h"
#include "store/preference_store.h"
#include "workspace/confirm_dialog.h"
#include "workspace/fold_actions.h"
#include "workspace/fold_list.h"
#include "workspace/fold_machine.h"
#include "workspace/home_page.h"
#include "workspace/fold_tree_model.h"
#include "workspace/workspace_context.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace {

constexpr int kRoots = 1500;
constexpr int kDeepRoots = 16;
constexpr int kChainsPerRoot = 10;
// The last deep root holds twice as many chains: a subtree of 1,000 notes.
constexpr int kChainsOfLastDeepRoot = 20;
constexpr int kChainLength = 50;

QString treeNoteId(int i)
{
    return QStringLiteral("%1-0000-4000-8000-00000000f01d").arg(i, 8, 16, QLatin1Char('0'));
}

double msSince(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

// Lays out and paints what is pending.
void settle(QWidget *view)
{
    QApplication::processEvents();
    view->repaint();
    QApplication::processEvents();
}

struct Tree
{
    QTemporaryDir dir;
    std::unique_ptr<NoteMachine> notes;
    std::unique_ptr<EditorMachine> editor;
    std::unique_ptr<WorkspaceContext> context;
    std::unique_ptr<HomePage> page;
    FoldList *view = nullptr;
    bool ok = false;

    Tree()
    {
        setDocumentsFolder(dir.path());
        (void)checkDir(QStringLiteral("entity"));
        NoteMachine::Services services;
        services.autoInit = false;
        services.analysisDelayMs = 1 << 30;
        services.credentials = std::make_shared<MemoryCredentialStore>();
        services.preferences = std::make_shared<PreferenceStore>(dir.path() + QStringLiteral("/prefs.ini"));
        {
            NoteMachine writer(services);
            int next = 0;
            auto make = [&](const QString &parent, int position) -> std::shared_ptr<Entity> {
                Entity::NewOptions o;
                o.id = treeNoteId(next);
                o.title = QStringLiteral("Note %1").arg(next);
                o.parent = parent;
                ++next;
                auto note = std::make_shared<Entity>(QStringLiteral("3.5.6"), o);
                Entity::Update u;
                u.content = QStringLiteral("text of ") + o.title;
                u.askParentId = QString::number(position);
                note->update(u);
                writer.entityVos.insert(note->id, note);
                writer.allNoteList.append(note->id);
                return note;
            };
            for (int r = 0; r < kRoots; ++r) {
                const std::shared_ptr<Entity> root = make(QString(), r);
                writer.foldList.append(root->id);
                if (r >= kDeepRoots)
                    continue;
                const int chains = r == kDeepRoots - 1 ? kChainsOfLastDeepRoot : kChainsPerRoot;
                for (int c = 0; c < chains; ++c) {
                    std::shared_ptr<Entity> parent = root;
                    for (int d = 0; d < kChainLength; ++d) {
                        const std::shared_ptr<Entity> child = make(parent->id, int(parent->children.size()));
                        parent->children.append(child->id);
                        parent = child;
                    }
                }
            }
            bool written = true;
            writer.entityVos.forEach([&written](const QString &, const std::shared_ptr<Entity> &note) {
                written = note->save() && written;
                note->clearContent();
            });
            if (!written)
                return;
            writer.totalCount = writer.entityVos.size();
            writer.save();
            if (!writer.flushPendingSaves())
                return;
        }
        services.saveDelayMs = 0;
        notes = std::make_unique<NoteMachine>(services);
        if (!notes->init())
            return;
        notes->treeDelays.upload = 0;
        notes->treeDelays.renumber = 0;
        editor = std::make_unique<EditorMachine>();
        context = std::make_unique<WorkspaceContext>(*notes, *editor);
        // The whole window's content: the tree in its pane, the note list and the editor beside it.
        page = std::make_unique<HomePage>(*context);
        page->resize(1160, 720);
        page->show();
        view = page->findChild<FoldList *>();
        if (!view)
            return;
        settle(page.get());
        ok = notes->entityVos.size()
            == kRoots + ((kDeepRoots - 1) * kChainsPerRoot + kChainsOfLastDeepRoot) * kChainLength;
    }

    ~Tree()
    {
        page.reset();
        context.reset();
        editor.reset();
        notes.reset();
        setDocumentsFolder(QString());
    }

    void setAllExpanded(bool expanded)
    {
        notes->entityVos.forEach([expanded](const QString &, const std::shared_ptr<Entity> &note) {
            note->isExpanded = expanded;
        });
    }
};

Tree &tree()
{
    static Tree t;
    return t;
}

void BM_ExpandAll(benchmark::State &state)
{
    Tree &t = tree();
    if (!t.ok) {
        state.SkipWithError("the note tree cannot be written");
        return;
    }
    double worstExpand = 0;
    double worstCollapse = 0;
    double worstExpandCpu = 0;
    double worstCollapseCpu = 0;
    // The first expand makes the rows below the root notes; the later ones find them made.
    double firstExpand = -1;
    double worstLaterExpand = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        double cpu = uiThreadCpuMs();
        t.setAllExpanded(true);
        t.notes->refresh();
        settle(t.page.get());
        const double expand = msSince(clock);
        worstExpandCpu = qMax(worstExpandCpu, uiThreadCpuMs() - cpu);
        state.SetIterationTime(expand / 1000.0);
        worstExpand = qMax(worstExpand, expand);
        if (firstExpand < 0)
            firstExpand = expand;
        else
            worstLaterExpand = qMax(worstLaterExpand, expand);
        if (t.view->model()->rowCount(t.view->treeModel()->allNotesIndex()) != kRoots) {
            state.SkipWithError("the root rows are missing");
            return;
        }
        clock.restart();
        cpu = uiThreadCpuMs();
        t.setAllExpanded(false);
        t.notes->refresh();
        settle(t.page.get());
        worstCollapse = qMax(worstCollapse, msSince(clock));
        worstCollapseCpu = qMax(worstCollapseCpu, uiThreadCpuMs() - cpu);
    }
    state.counters["worst_expand_ms"] = worstExpand;
    state.counters["worst_collapse_ms"] = worstCollapse;
    state.counters["first_expand_ms"] = firstExpand;
    state.counters["worst_later_expand_ms"] = worstLaterExpand;
    // The UI thread's own CPU time (on a loaded machine the wall time also holds waiting for a core).
    state.counters["worst_expand_cpu_ms"] = worstExpandCpu;
    state.counters["worst_collapse_cpu_ms"] = worstCollapseCpu;
    state.counters["goal_ms"] = 16;
    // At or below 1 meets the goal.
    state.counters["expand_ratio_to_goal"] = worstExpand / 16;
    state.counters["collapse_ratio_to_goal"] = worstCollapse / 16;
}
BENCHMARK(BM_ExpandAll)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_MoveSubtreeOf500(benchmark::State &state)
{
    Tree &t = tree();
    if (!t.ok) {
        state.SkipWithError("the note tree cannot be written");
        return;
    }
    // The tree is shown expanded, as a user dragging between folders sees it.
    t.setAllExpanded(true);
    t.notes->refresh();
    settle(t.page.get());
    double worstMove = 0;
    double worstRenumber = 0;
    double worstIndexText = 0;
    double worstIndexWrite = 0;
    int round = 0;
    for (auto _ : state) {
        // Alternates the first two roots, so every round moves 500 notes into the other.
        const QString first = treeNoteId(0);
        const QString second = treeNoteId(kChainsPerRoot * kChainLength + 1);
        const QString moved = round % 2 == 0 ? first : second;
        const QString to = round % 2 == 0 ? second : first;
        ++round;
        t.notes->flushPendingSaves();
        QElapsedTimer clock;
        clock.start();
        if (!t.notes->moveEntity(moved, to, true)) {
            state.SkipWithError("the move was refused");
            return;
        }
        settle(t.page.get());
        const double move = msSince(clock);
        state.SetIterationTime(move / 1000.0);
        worstMove = qMax(worstMove, move);
        // The renumbering of the receiving list (its timer is 0 here) and the index save.
        clock.restart();
        QApplication::processEvents();
        QApplication::processEvents();
        worstRenumber = qMax(worstRenumber, msSince(clock));
        clock.restart();
        t.notes->save();
        worstIndexText = qMax(worstIndexText, msSince(clock));
        clock.restart();
        if (!t.notes->flushPendingSaves()) {
            state.SkipWithError("the index was not written");
            return;
        }
        worstIndexWrite = qMax(worstIndexWrite, msSince(clock));
        // Back to the root list, so the next round starts from the same shape.
        t.notes->moveEntity(moved);
        settle(t.page.get());
        QApplication::processEvents();
    }
    state.counters["worst_move_ms"] = worstMove;
    state.counters["worst_renumber_ms"] = worstRenumber;
    state.counters["worst_index_text_ms"] = worstIndexText;
    state.counters["worst_index_write_ms"] = worstIndexWrite;
}
BENCHMARK(BM_MoveSubtreeOf500)->UseManualTime()->Iterations(6)->Unit(benchmark::kMillisecond);

// The id of the last deep root (the one with 1,000 descendants): the ids count up in the order
// the notes were made, each deep root after the 500 descendants of the one before.
QString lastDeepRootId()
{
    return treeNoteId((kDeepRoots - 1) * (kChainsPerRoot * kChainLength + 1));
}

// The longest pass of the UI thread from `work` until the tree has shown it and the store has
// written the notes and the index.
double longestPassUntilWritten(Tree &t, const std::function<void()> &work, double *cpu = nullptr,
                               const std::function<bool()> &started = nullptr, int thenMs = 0)
{
    UiStallMeter meter;
    meter.call(work);
    // Work deferred to a timer has first to start (and to reach the store).
    if (started)
        meter.pumpUntil(started, 60000);
    meter.pumpUntil([&t] { return !t.notes->hasPendingSaves() && NoteSaveQueue::isIdle(); }, 60000);
    meter.call([&t] { settle(t.page.get()); });
    // And what follows in the background (a page laid out again, say).
    meter.pumpFor(thenMs);
    if (cpu)
        *cpu = meter.longestCpuMs();
    return meter.longestMs();
}

// "Change the sorting?" confirmed: a note dropped on its own parent becomes its first child.
void BM_ChangeSortingAfterDrop(benchmark::State &state)
{
    Tree &t = tree();
    if (!t.ok) {
        state.SkipWithError("the note tree cannot be written");
        return;
    }
    t.setAllExpanded(true);
    t.notes->refresh();
    settle(t.page.get());
    const std::shared_ptr<Entity> parent = t.notes->entityVos.value(lastDeepRootId());
    double worst = 0;
    double worstCpu = 0;
    for (auto _ : state) {
        t.notes->flushPendingSaves();
        // The last child, dropped on its parent.
        const QString moved = parent->children.constLast();
        double cpu = 0;
        const double ms = longestPassUntilWritten(t, [&] { t.notes->moveEntity(moved, parent->id); }, &cpu);
        if (parent->children.constFirst() != moved) {
            state.SkipWithError("the note did not move first");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
        worst = qMax(worst, ms);
        worstCpu = qMax(worstCpu, cpu);
    }
    state.counters["ui_ms"] = worst;
    state.counters["ui_cpu_ms"] = worstCpu;
    state.counters["goal_ms"] = 16;
    state.counters["ratio_to_goal"] = worst / 16;
    state.counters["load"] = loadAverage();
}
BENCHMARK(BM_ChangeSortingAfterDrop)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// Deleting the 1,000-note subtree (the last benchmark: the tree keeps it in the recycle bin), as the
// user does it: "Delete" in the subtree root's menu in the tree, then "Confirm", while the editor
// shows another note; until the tree and the list show the subtree gone and the notes and the index
// are written.
void BM_DeleteSubtreeOf1000(benchmark::State &state)
{
    Tree &t = tree();
    if (!t.ok) {
        state.SkipWithError("the note tree cannot be written");
        return;
    }
    t.setAllExpanded(true);
    t.notes->refresh();
    // The note open in the editor, as after a start: a root note outside the subtree, with a page
    // of 2,000 short paragraphs.
    const QString open = treeNoteId(kRoots + 20);
    if (const std::shared_ptr<Entity> note = t.notes->getEntityDetailById(open)) {
        QStringList paragraphs;
        for (int i = 0; i < 2000; ++i)
            paragraphs.append(QStringLiteral("paragraph %1 of the open note, with **bold** and `code` words").arg(i));
        Entity::Update u;
        u.content = paragraphs.join(QStringLiteral("\n\n"));
        note->update(u);
        (void)note->save();
    }
    t.notes->switchEntity(open);
    t.editor->reInit(t.notes->curEntity);
    t.editor->reInitDone();
    settle(t.page.get());
    t.notes->flushPendingSaves();
    const QString root = lastDeepRootId();
    double worst = 0;
    double worstCpu = 0;
    for (auto _ : state) {
        t.view->actions()->runMenu(QStringLiteral("delete"), root, t.view);
        settle(t.page.get());
        ConfirmDialog *asked = nullptr;
        for (QWidget *shown : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<ConfirmDialog *>(shown); dialog && dialog->isVisible())
                asked = dialog;
        }
        if (!asked) {
            state.SkipWithError("no confirmation was asked");
            return;
        }
        const double ms = longestPassUntilWritten(t, [asked] { asked->submit(); }, &worstCpu,
                                                  [&t] { return t.notes->recycleList.size() == 1001; }, 1000);
        if (t.notes->recycleList.size() != 1001) {
            state.SkipWithError("the subtree did not reach the recycle bin");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
        worst = ms;
    }
    state.counters["ui_ms"] = worst;
    state.counters["ui_cpu_ms"] = worstCpu;
    state.counters["goal_ms"] = 16;
    state.counters["ratio_to_goal"] = worst / 16;
    state.counters["load"] = loadAverage();
}
BENCHMARK(BM_DeleteSubtreeOf1000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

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
