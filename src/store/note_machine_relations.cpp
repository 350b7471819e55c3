// Note relations of NoteMachine: the relation graph of the current note and the link picker's
// search.

#include "store/note_machine.h"

#include "store/file_functions.h"
#include "store/note_search.h"
#include "store/note_services.h"
#include "store/note_sort.h"
#include "store/store_log.h"

#include <QFutureWatcher>
#include <QPromise>
#include <QSet>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <utility>

namespace {

constexpr int kEmptyQueryRows = 20;

int workerThreads()
{
    return qMax(1, QThread::idealThreadCount() - 1);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Rebuild (updateRelation)
//
// Every note of the map is handed to the link scan (loaded notes with their texts, as they stand
// in memory; the others by file), which runs on worker threads and tells for each note whether
// it can be read and which links it holds. The graph is then built on the worker too, from the
// scan and a copy of the note map (titles, summaries, parents and children) taken when the build
// began, so the UI thread neither reads note files nor walks thousands of notes. When the store
// changed while the files were read (or the current note's text did), the graph is built again
// here from the scan and the note map as it is then.
// ---------------------------------------------------------------------------------------------

namespace {

struct RelationOutcome
{
    QList<ScannedNote> scanned;
    // The graph built on the worker (absent when the scan was cancelled).
    std::optional<QList<RelationVertex>> vertexes;
    QList<RelationEdge> edges;
};

// The builder's input from the scan: only unreadable notes and notes holding links are handed
// over, with the current note's own links (`current`) when it is loaded.
QHash<QString, ScannedNote> scannedInput(const QList<LinkScanCandidate> &candidates, const QList<ScannedNote> &scanned)
{
    QHash<QString, ScannedNote> out;
    for (qsizetype i = 0; i < scanned.size() && i < candidates.size(); ++i) {
        const ScannedNote &s = scanned.at(i);
        if (!s.readable || !s.links.tails.isEmpty() || !s.links.linksOut.isEmpty())
            out.insert(candidates.at(i).id, s);
    }
    return out;
}

} // namespace

struct NoteMachine::RelationRun
{
    QString currentId;
    QList<LinkScanCandidate> candidates;
    // The current note's text when the build began (absent when not loaded): the graph made on
    // the worker holds its links as they were then. Kept as a copy, so the text it shares stays
    // alive and an edit is told by the note no longer sharing it.
    std::optional<QString> currentText;
    bool storeChanged = false;
    QMetaObject::Connection watchStore;
    std::shared_ptr<std::atomic_bool> cancel = std::make_shared<std::atomic_bool>(false);
    QFutureWatcher<RelationOutcome> watcher;

    ~RelationRun()
    {
        cancel->store(true);
        QObject::disconnect(watchStore);
    }
};

void NoteMachine::updateRelation()
{
    if (isRelationLoading || curEntityId.isEmpty())
        return;
    isRelationLoading = true;
    relationEdges.clear();
    relationVertexes.clear();

    auto run = std::make_shared<RelationRun>();
    run->currentId = curEntityId;
    run->candidates.reserve(entityVos.size());
    RelationGraphBuilder::Input input;
    // The notes' places in the tree, in the order of the candidates (the worker makes the map).
    QList<RelationNoteInfo> infos;
    infos.reserve(entityVos.size());
    entityVos.forEach([&run, &infos](const QString &id, const std::shared_ptr<Entity> &note) {
        if (!note)
            return;
        LinkScanCandidate c{id, note->content, {}, {}};
        if (note->isLoaded()) {
            c.mindMapContent = note->mindMapContent;
            c.flowChartContent = note->flowChartContent;
        }
        run->candidates.append(std::move(c));
        infos.append(RelationNoteInfo{note->title, note->summary, note->parent, note->children});
    });
    input.liveNotes = allNoteList;
    input.showFather = showFather;
    const StoreTexts &t = texts();
    input.names = {t.relationEdgeParent(), t.relationEdgeSubNote(), t.relationEdgeParentChild(),
                   t.relationEdgeLinkTo(), t.relationEdgeLink()};
    std::optional<ScannedNote> current;
    if (const std::shared_ptr<Entity> note = entityVos.value(curEntityId); note && note->isLoaded()) {
        current = ScannedNote{true, extractNoteLinks(*note->content, note->mindMapContent, note->flowChartContent)};
        run->currentText = *note->content;
    }
    m_relationRun = run;
    run->watchStore = connect(this, &NoteMachine::changed, this, [run = std::weak_ptr<RelationRun>(run)] {
        if (const std::shared_ptr<RelationRun> r = run.lock())
            r->storeChanged = true;
    });
    emit relationChanged();

    const QString folder = localFile(QStringLiteral("entity")).value_or(QString());
    auto promise = std::make_shared<QPromise<RelationOutcome>>();
    connect(&run->watcher, &QFutureWatcherBase::finished, this, [this] { finishRelation(); });
    run->watcher.setFuture(promise->future());
    QThreadPool::globalInstance()->start([promise, candidates = run->candidates, folder, cancel = run->cancel,
                                          threads = workerThreads(), input = std::move(input), current,
                                          infos = std::move(infos), currentId = run->currentId]() mutable {
        promise->start();
        input.notes.reserve(infos.size());
        for (qsizetype i = 0; i < infos.size() && i < candidates.size(); ++i)
            input.notes.insert(candidates.at(i).id, std::move(infos[i]));
        RelationOutcome outcome;
        outcome.scanned = scanNoteLinks(candidates, folder, cancel.get(), threads);
        if (!cancel->load()) {
            input.scanned = scannedInput(candidates, outcome.scanned);
            if (current)
                input.scanned.insert(currentId, *current);
            RelationGraphBuilder builder(std::move(input));
            builder.build(currentId);
            outcome.vertexes = builder.vertexes();
            outcome.edges = builder.edges();
        }
        promise->addResult(std::move(outcome));
        promise->finish();
    });
}

void NoteMachine::finishRelation()
{
    const std::shared_ptr<RelationRun> run = std::exchange(m_relationRun, nullptr);
    if (!run)
        return;
    QObject::disconnect(run->watchStore);
    // This runs inside the watcher's finished() signal: keep it alive until control is back in
    // the event loop.
    QTimer::singleShot(0, this, [run] {});
    const QFuture<RelationOutcome> future = run->watcher.future();
    RelationOutcome outcome = future.resultCount() > 0 ? future.result() : RelationOutcome{};

    const std::shared_ptr<Entity> current = entityVos.value(run->currentId);
    const bool currentSame = current && current->isLoaded()
        ? run->currentText && current->content->isSharedWith(*run->currentText)
        : !run->currentText;
    if (outcome.vertexes && !run->storeChanged && currentSame) {
        relationVertexes = std::move(*outcome.vertexes);
        relationEdges = std::move(outcome.edges);
    } else {
        RelationGraphBuilder::Input input;
        // The visit looks notes up as it meets them; only unreadable notes and notes holding links
        // are handed over from the scan.
        input.noteOf = [this](const QString &id) -> std::optional<RelationNoteInfo> {
            const std::shared_ptr<Entity> note = entityVos.value(id);
            if (!note)
                return std::nullopt;
            return RelationNoteInfo{note->title, note->summary, note->parent, note->children};
        };
        input.liveNotes = allNoteList;
        input.scanned = scannedInput(run->candidates, outcome.scanned);
        // The current note as it is now (it may have been edited while the files were read).
        if (current && current->isLoaded())
            input.scanned.insert(run->currentId, {true, extractNoteLinks(*current->content, current->mindMapContent,
                                                                         current->flowChartContent)});
        input.showFather = showFather;
        const StoreTexts &t = texts();
        input.names = {t.relationEdgeParent(), t.relationEdgeSubNote(), t.relationEdgeParentChild(),
                       t.relationEdgeLinkTo(), t.relationEdgeLink()};
        RelationGraphBuilder builder(std::move(input));
        builder.build(run->currentId);
        relationVertexes = builder.vertexes();
        relationEdges = builder.edges();
    }
    isRelationLoading = false;

    m_relationUnloadTimer.setSingleShot(true);
    m_relationUnloadTimer.setInterval(relationUnloadDelayMs);
    disconnect(&m_relationUnloadTimer, nullptr, this, nullptr);
    connect(&m_relationUnloadTimer, &QTimer::timeout, this, [this] { unloadAllButCurrent(); });
    m_relationUnloadTimer.start();

    emit relationChanged();
    emit changed();
}

void NoteMachine::unloadAllButCurrent()
{
    entityVos.forEach([this](const QString &id, const std::shared_ptr<Entity> &note) {
        if (note && note != curEntity && id != curEntityId && note->isLoaded())
            note->clearContent();
    });
}

void NoteMachine::setShowFather(bool value)
{
    if (showFather == value)
        return;
    showFather = value;
    save();
}

// ---------------------------------------------------------------------------------------------
// Link picker search (searchRelation)
//
// The same rules and the same worker-thread scan as the note search (matchCandidates), with a
// memory of its own so that typing a word letter by letter reads fewer files each time. Each
// query replaces the one before: the older scan is cancelled and its results are dropped.
// ---------------------------------------------------------------------------------------------

struct NoteMachine::RelationSearchRun
{
    QList<SearchCandidate> candidates;
    std::shared_ptr<std::atomic_bool> cancel = std::make_shared<std::atomic_bool>(false);
    QFutureWatcher<SearchOutcome> watcher;

    ~RelationSearchRun() { cancel->store(true); }
};

void NoteMachine::searchRelation(const QString &query)
{
    // A newer query: the older scan is cancelled and its rows never show (the worker holds
    // nothing of the run; dropping the run disconnects its watcher).
    m_relationSearchRun.reset();

    if (query.isEmpty()) {
        relationSearchList = searchList.mid(0, kEmptyQueryRows);
        emit relationChanged();
        return;
    }

    auto run = std::make_shared<RelationSearchRun>();
    run->candidates.reserve(allNoteList.size());
    for (const QString &id : std::as_const(allNoteList)) {
        std::shared_ptr<Entity> note = entityVos.value(id);
        if (!note)
            note = getEntityDetailById(id);
        if (!note)
            continue;
        SearchCandidate c{id, note->tags, note->title, note->summary, note->content, {}, {}};
        if (note->isLoaded()) {
            c.mindMapContent = note->mindMapContent;
            c.flowChartContent = note->flowChartContent;
        }
        run->candidates.append(std::move(c));
    }
    m_relationSearchRun = run;

    SearchOptions options;
    options.lowerQuery = query.toLower();
    options.entityFolder = localFile(QStringLiteral("entity")).value_or(QString());
    options.threads = workerThreads();
    options.previous = m_relationSearchMemory;
    options.index = m_contentIndex;

    auto promise = std::make_shared<QPromise<SearchOutcome>>();
    connect(&run->watcher, &QFutureWatcherBase::finished, this, [this] { finishRelationSearch(); });
    run->watcher.setFuture(promise->future());
    QThreadPool::globalInstance()->start([promise, candidates = run->candidates, options, cancel = run->cancel] {
        promise->start();
        promise->addResult(matchCandidates(candidates, options, cancel.get()));
        promise->finish();
    });
}

void NoteMachine::finishRelationSearch()
{
    const std::shared_ptr<RelationSearchRun> run = std::exchange(m_relationSearchRun, nullptr);
    if (!run)
        return;
    QTimer::singleShot(0, this, [run] {});
    const QFuture<SearchOutcome> future = run->watcher.future();
    const SearchOutcome outcome = future.resultCount() > 0 ? future.result() : SearchOutcome{};
    if (outcome.memory)
        m_relationSearchMemory = outcome.memory;
    if (outcome.skippedFiles > 0)
        qCWarning(lcStore) << outcome.skippedFiles << "note files could not be read by the link picker's search";

    QSet<QString> matched;
    for (qsizetype i = 0; i < outcome.matched.size() && i < run->candidates.size(); ++i) {
        if (outcome.matched.at(i))
            matched.insert(run->candidates.at(i).id);
    }
    QList<NoteListRow> rows;
    for (const QString &id : std::as_const(allNoteList)) {
        const std::shared_ptr<Entity> note = entityVos.value(id);
        if (!note)
            continue;
        if (matched.contains(id))
            rows.append({note->id, note->title, note->summary, note->isSecret, note->updateTime});
        if (id != curEntityId && note != curEntity && note->isLoaded())
            note->clearContent();
    }
    sortRowsByUpdateTime(rows);
    relationSearchList = std::move(rows);
    emit relationChanged();
}
