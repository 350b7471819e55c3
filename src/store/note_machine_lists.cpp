// Note list operations of NoteMachine.

#include "store/note_machine.h"

#include <QElapsedTimer>

#include "store/file_functions.h"
#include "store/note_file_writer.h"
#include "store/note_save_queue.h"
#include "store/note_search.h"
#include "store/note_services.h"
#include "store/note_sort.h"
#include "store/path_guard.h"
#include "store/store_log.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QPromise>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <functional>
#include <utility>

// One search in flight (see "Search" below).
struct NoteMachine::SearchRun
{
    QString query;
    bool isTag = false;
    int reruns = 0;                   // times this query was run again because notes changed
    QStringList listed;               // allNoteList when the search started
    QList<SearchCandidate> candidates; // what the worker tests, in the order of allNoteList
    QList<const Entity *> notes;      // the note object each candidate was copied from
    QList<qint64> updateTimes;        // and its update time then
    std::shared_ptr<std::atomic_bool> cancel = std::make_shared<std::atomic_bool>(false);
    QFutureWatcher<SearchOutcome> watcher;
    bool superseded = false;

    ~SearchRun() { cancel->store(true); }
};

// One refresh of the note files' summaries in flight.
struct NoteMachine::ContentIndexRun
{
    std::shared_ptr<std::atomic_bool> cancel = std::make_shared<std::atomic_bool>(false);
    QFutureWatcher<std::shared_ptr<NoteContentIndex>> watcher;

    ~ContentIndexRun() { cancel->store(true); }
};

namespace {

// The same text object, or equal short texts: a changed text is always a new object, and long
// texts are not compared here on the UI thread.
bool sameText(const QString &a, const QString &b)
{
    return a.isSharedWith(b) || (a.size() == b.size() && a.size() <= 256 && a == b);
}

} // namespace

// Rebuilds the rows of the note list from `ids` (all notes, the recycle bin or the favourites),
// newest first. An id without a note, or whose note carries another id, is dropped from the list
// of all notes and the note map a little later.
void NoteMachine::updateSearchList(const QStringList &ids)
{
    setSearchList(listRowsOf(ids, entityVos));
    m_rowsOfAllNotes = &ids == &allNoteList;
}

bool NoteMachine::dropListRows(const QSet<QString> &gone, qsizetype listedBefore)
{
    RowDrop drop{gone, listedBefore, searchList.constData(), searchList.size(), {}, 0};
    return dropListRowsSlice(drop, 0) == RowDropDone::Dropped;
}

NoteMachine::RowDropDone NoteMachine::dropListRowsSlice(RowDrop &drop, qint64 budgetNs)
{
    if (!m_rowsOfAllNotes || searchList.size() != drop.listedBefore)
        return RowDropDone::Refused;
    QElapsedTimer clock;
    clock.start();
    // One pass makes the rows kept, brought up to date with their notes; the list as it was
    // stays whole until then (it is shared with the views), so nothing is copied twice.
    if (drop.next == 0)
        drop.rows.reserve(searchList.size());
    while (drop.next < searchList.size()) {
        const NoteListRow &listed = searchList.at(drop.next++);
        if (drop.gone.contains(listed.id))
            continue;
        const Entity *note = entityVos.peek(listed.id);
        if (!note || note->id != listed.id)
            return RowDropDone::Refused;
        NoteListRow &row = drop.rows.emplaceBack(listed);
        if (!row.title.isSharedWith(note->title))
            row.title = note->title;
        if (!row.summary.isSharedWith(note->summary))
            row.summary = note->summary;
        row.isSecret = note->isSecret;
        row.updateTime = note->updateTime;
        if (budgetNs > 0 && (drop.next & 63) == 0 && drop.next < searchList.size()
            && clock.nsecsElapsed() >= budgetNs)
            return RowDropDone::More;
    }
    sortRowsByUpdateTime(drop.rows);
    searchList = std::move(drop.rows);
    return RowDropDone::Dropped;
}

// How it works: the rows kept are made a slice at a time; each next slice goes before any other
// step, so the views that follow find the rows dropped. A note changed between two slices is
// taken as it is when its row is made, and a list made again between them (its rows no longer
// the same) is the list shown: the drop ends there.
void NoteMachine::dropListRowsInTurns(const std::shared_ptr<RowDrop> &drop)
{
    if (searchList.constData() != drop->of || searchList.size() != drop->ofSize)
        return;
    switch (dropListRowsSlice(*drop, qMax(1, treeDelays.rowDropSliceUs) * qint64(1000))) {
    case RowDropDone::Dropped:
        return;
    case RowDropDone::More:
        m_viewSteps.push_front([this, drop] { dropListRowsInTurns(drop); });
        if (!m_stepTimer.isActive())
            m_stepTimer.start(kStepGapMs);
        return;
    case RowDropDone::Refused:
        updateSearchList(allNoteList);
        return;
    }
}

NoteMachine::ListRows NoteMachine::listRowsOf(const QStringList &ids, const EntityMap &notes)
{
    ListRows made;
    if (ids.isEmpty())
        return made;
    made.rows.reserve(ids.size());
    for (const QString &id : ids) {
        const Entity *note = notes.peek(id);
        if (!note) {
            made.stale.append(id);
            continue;
        }
        if (note->id != id)
            made.stale.append(id);
        made.rows.append({note->id, note->title, note->summary, note->isSecret, note->updateTime});
    }
    sortRowsByUpdateTime(made.rows);
    return made;
}

void NoteMachine::setSearchList(ListRows made)
{
    searchList = std::move(made.rows);
    for (const QString &id : std::as_const(made.stale))
        scheduleStaleRowRemoval(id);
}

void NoteMachine::sortSearchList()
{
    sortRowsByUpdateTime(searchList);
}

void NoteMachine::scheduleStaleRowRemoval(const QString &id)
{
    QTimer::singleShot(m_services.staleRowDelayMs, this, [this, id] {
        allNoteList.removeAll(id);
        entityVos.remove(id);
    });
}

// ---------------------------------------------------------------------------------------------
// Filters and captions
// ---------------------------------------------------------------------------------------------

void NoteMachine::updateSearchListAfterChange(const QString &id)
{
    if (searchList.isEmpty())
        return;
    if (searchList.first().id != id) {
        updateSearchList(allNoteList);
        emit changed();
        return;
    }
    // Still the first row: a new title (or password mark) is shown at once.
    const Entity *note = entityVos.peek(id);
    if (!note || note->id != id)
        return;
    NoteListRow &row = searchList.first();
    if (row.title == note->title && row.isSecret == note->isSecret)
        return;
    row = {note->id, note->title, note->summary, note->isSecret, note->updateTime};
    emit changed();
}

void NoteMachine::updateSearchListWithoutChange()
{
    bool retitled = false;
    for (NoteListRow &row : searchList) {
        if (const std::shared_ptr<Entity> note = entityVos.value(row.id)) {
            retitled = retitled || row.title != note->title;
            row.title = note->title;
            row.summary = note->summary;
            continue;
        }
        const QString id = row.id;
        QTimer::singleShot(m_services.staleRowDelayMs, this, [this, id] {
            searchList.removeIf([&id](const NoteListRow &r) { return r.id == id; });
        });
    }
    // A new title is shown at once; the summaries follow with the next notification.
    if (retitled)
        emit changed();
}

void NoteMachine::setCurFoldType(const QString &type)
{
    if (type == curFoldType || !foldTypes.contains(type))
        return;
    curFoldType = type;
    // The new filter's rows replace whatever a running or waiting search would show.
    m_pendingSearch.reset();
    if (m_searchRun) {
        m_searchRun->superseded = true;
        m_searchRun->cancel->store(true);
    }
    if (type == QLatin1String("ALL"))
        updateSearchList(allNoteList);
    else if (type == QLatin1String("RECYCLE"))
        updateSearchList(recycleList);
    else if (type == QLatin1String("FAVOURITE"))
        updateSearchList(favList);
    emit changed();
}

QString NoteMachine::curFoldText() const
{
    if (curFoldType == QLatin1String("TAG") && !curTag.isEmpty())
        return QLatin1Char('#') + curTag;
    if (curFoldType == QLatin1String("FAVOURITE"))
        return texts().fav();
    if (curFoldType == QLatin1String("RECYCLE"))
        return texts().recycle();
    return texts().all();
}

// ---------------------------------------------------------------------------------------------
// Sorting the tree
// ---------------------------------------------------------------------------------------------

QStringList &NoteMachine::sortFolderList(QStringList &ids) const
{
    QList<FolderSortItem> items;
    items.reserve(ids.size());
    for (const QString &id : ids) {
        const Entity *note = entityVos.peek(id);
        if (!note) {
            items.append(FolderSortItem{});
            continue;
        }
        items.append(FolderSortItem{true, note->title, note->askParentId, !note->children.isEmpty(),
                                    note->updateTime, note->createTime});
    }
    sortFolderItems(ids, items, int(sortRule));
    return ids;
}

void NoteMachine::setSortRule(qint64 rule)
{
    sortRule = rule;
    sortFolderList(foldList);
    save();
    emit changed();
}

// ---------------------------------------------------------------------------------------------
// Search
//
// How it works: this thread copies what the rules look at (tags, title, summary, and the text
// and diagram data of loaded notes; the strings are shared, not duplicated) and hands the copies
// to a worker thread. The worker applies the rules, reading the files of unloaded notes, touches
// nothing else, and hands back one flag per note. The rows are then built here, from the note map
// as it is at that moment, in the order of allNoteList and sorted newest first. So the UI thread
// neither waits for the disk nor lower-cases thousands of texts.
//
// One search runs at a time. A search asked for meanwhile waits as the one pending search (a
// newer one replaces it) and cancels the running scan; when the running search ends, its
// results are dropped and the pending one runs. A filter change drops both.
// ---------------------------------------------------------------------------------------------

void NoteMachine::search(const QString &query, bool isTag)
{
    if (m_searchRun) {
        m_pendingSearch = qMakePair(query, isTag);
        m_searchRun->cancel->store(true);
        return;
    }
    if (query.isEmpty()) {
        updateSearchList(allNoteList);
        emit changed();
        return;
    }
    startSearch(query, isTag);
}

void NoteMachine::startSearch(const QString &query, bool isTag, int reruns)
{
    auto run = std::make_shared<SearchRun>();
    run->query = query;
    run->isTag = isTag;
    run->reruns = reruns;
    m_searchRun = run;
    isSearching = true;
    searchList.clear();
    m_rowsOfAllNotes = false;
    emit changed();

    // Copies of what the rules look at; the strings are shared, not duplicated.
    run->listed = allNoteList;
    run->candidates.reserve(allNoteList.size());
    run->notes.reserve(allNoteList.size());
    run->updateTimes.reserve(allNoteList.size());
    for (const QString &id : std::as_const(run->listed)) {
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
        run->notes.append(note.get());
        run->updateTimes.append(note->updateTime);
    }

    SearchOptions options;
    options.lowerQuery = query.toLower();
    options.isTag = isTag;
    options.entityFolder = localFile(QStringLiteral("entity")).value_or(QString());
    options.threads = qMax(1, QThread::idealThreadCount() - 1);
    options.previous = m_searchMemory;
    options.index = m_contentIndex;

    auto promise = std::make_shared<QPromise<SearchOutcome>>();
    connect(&run->watcher, &QFutureWatcherBase::finished, this, [this] { finishSearch(); });
    run->watcher.setFuture(promise->future());
    QThreadPool::globalInstance()->start(
        [promise, candidates = run->candidates, options, cancel = run->cancel] {
            promise->start();
            promise->addResult(matchCandidates(candidates, options, cancel.get()));
            promise->finish();
        });
}

// The summaries are made from the note files alone, on a worker (at a lower priority, a few
// threads), keeping those of unchanged files; the UI thread only swaps the finished index in.
void NoteMachine::updateContentIndex()
{
    m_contentIndexTimer.stop();
    if (m_contentIndexRun) {
        m_contentIndexAgain = true;
        return;
    }
    ContentIndexOptions options;
    options.entityFolder = localFile(QStringLiteral("entity")).value_or(QString());
    if (options.entityFolder.isEmpty())
        return;
    options.threads = qBound(1, QThread::idealThreadCount() / 2, 4);
    // The open note is searched in memory, never through its file: reading (a big one whole) for
    // a summary nobody asks for is left out. Once it is closed, a search that meets its file
    // brings it into the next refresh.
    QStringList ids = allNoteList;
    if (curEntity && curEntity->isLoaded())
        ids.removeOne(curEntity->id);
    auto run = std::make_shared<ContentIndexRun>();
    m_contentIndexRun = run;
    auto promise = std::make_shared<QPromise<std::shared_ptr<NoteContentIndex>>>();
    connect(&run->watcher, &QFutureWatcherBase::finished, this, [this] { finishContentIndex(); });
    run->watcher.setFuture(promise->future());
    QThreadPool::globalInstance()->start(
        [promise, ids = std::move(ids), old = m_contentIndex, options, cancel = run->cancel] {
            promise->start();
            promise->addResult(refreshContentIndex(ids, old, options, cancel.get()));
            promise->finish();
        });
}

void NoteMachine::finishContentIndex()
{
    const std::shared_ptr<ContentIndexRun> run = std::exchange(m_contentIndexRun, nullptr);
    if (!run)
        return;
    QTimer::singleShot(0, this, [run] {}); // the watcher outlives its finished() signal
    const QFuture<std::shared_ptr<NoteContentIndex>> future = run->watcher.future();
    if (future.resultCount() > 0 && future.result())
        m_contentIndex = future.result();
    if (std::exchange(m_contentIndexAgain, false)) {
        updateContentIndex();
        return;
    }
    emit contentIndexUpdated();
}

bool NoteMachine::changedDuringSearch(const SearchRun &run) const
{
    if (allNoteList != run.listed)
        return true;
    for (qsizetype i = 0; i < run.candidates.size(); ++i) {
        const SearchCandidate &c = run.candidates.at(i);
        const std::shared_ptr<Entity> note = entityVos.value(c.id);
        if (!note || note.get() != run.notes.at(i) || note->updateTime != run.updateTimes.at(i)
            || note->tags != c.tags || !sameText(note->title, c.title) || !sameText(note->summary, c.summary)
            || note->isLoaded() != c.content.has_value())
            return true;
        if (note->isLoaded()
            && (!sameText(*note->content, *c.content) || !sameText(note->mindMapContent, c.mindMapContent)
                || !sameText(note->flowChartContent, c.flowChartContent)))
            return true;
    }
    return false;
}

void NoteMachine::finishSearch()
{
    const std::shared_ptr<SearchRun> run = std::exchange(m_searchRun, nullptr);
    if (!run)
        return;
    // This runs inside the watcher's finished() signal: keep the watcher alive until control is
    // back in the event loop.
    QTimer::singleShot(0, this, [run] {});
    isSearching = false;

    const QFuture<SearchOutcome> future = run->watcher.future();
    const SearchOutcome outcome = future.resultCount() > 0 ? future.result() : SearchOutcome{};
    // Even a search cut short learnt which files do not hold its query.
    if (outcome.memory)
        m_searchMemory = outcome.memory;
    // Files changed since they were summarised: summarise them again a little later.
    if (outcome.indexMisses > 0 && m_services.contentIndexDelayMs >= 0 && !m_contentIndexTimer.isActive())
        m_contentIndexTimer.start(m_services.contentIndexDelayMs);

    if (m_pendingSearch) {
        const auto [query, isTag] = *std::exchange(m_pendingSearch, std::nullopt);
        search(query, isTag);
        return;
    }
    if (run->superseded) {
        emit changed();
        return;
    }
    // A note changed, was added or went away while the worker read the files: what it found may
    // be out of date, so the same query runs again (a few times at most, should the notes keep
    // changing).
    if (run->reruns < kMaxSearchReruns && changedDuringSearch(*run)) {
        startSearch(run->query, run->isTag, run->reruns + 1);
        return;
    }

    QSet<QString> matched;
    for (qsizetype i = 0; i < outcome.matched.size() && i < run->candidates.size(); ++i) {
        if (outcome.matched.at(i))
            matched.insert(run->candidates.at(i).id);
    }
    m_searchSkippedFiles = outcome.skippedFiles;
    if (outcome.skippedFiles > 0)
        qCWarning(lcStore) << outcome.skippedFiles << "note files could not be read or parsed by the search";

    QList<NoteListRow> rows;
    for (const QString &id : std::as_const(allNoteList)) {
        const std::shared_ptr<Entity> note = entityVos.value(id);
        if (!note)
            continue;
        if (matched.contains(id))
            rows.append({note->id, note->title, note->summary, note->isSecret, note->updateTime});
        // After a search only the current note keeps its content in memory.
        if (id != curEntityId && note != curEntity && note->isLoaded())
            note->clearContent();
    }
    sortRowsByUpdateTime(rows);
    searchList = std::move(rows);
    m_rowsOfAllNotes = false;
    emit changed();
}

SearchFieldController *NoteMachine::searchController()
{
    if (!m_searchController)
        m_searchController = new SearchFieldController(this);
    return m_searchController;
}

void NoteMachine::clearSearch()
{
    searchController()->clear();
}

// ---------------------------------------------------------------------------------------------
// Tags, favourites, password access
// ---------------------------------------------------------------------------------------------

void NoteMachine::setCurTag(const QString &tag)
{
    curTag = tag;
    search(tag, true);
}

void NoteMachine::addTag(const QString &tag)
{
    if (!tagList.contains(tag))
        tagList.append(tag);
    emit changed();
}

void NoteMachine::removeTag(const QString &tag)
{
    if (!tagList.contains(tag))
        return;
    const bool carried = std::any_of(allNoteList.cbegin(), allNoteList.cend(), [&](const QString &id) {
        const std::shared_ptr<Entity> note = entityVos.value(id);
        return note && note->tags.contains(tag);
    });
    if (!carried)
        tagList.removeAll(tag);
    emit changed();
}

void NoteMachine::removeCurTag(const QString &tag)
{
    // The notes that carried the tag are written as one batch on the save queue's thread.
    const QStringList ids = allNoteList;
    QList<Entity> copies;
    for (const QString &id : ids) {
        const std::shared_ptr<Entity> note = entityVos.value(id);
        if (!note || !note->tags.contains(tag))
            continue;
        NoteFileWriter::shared().settle(id);
        Entity::Update u;
        u.tags = note->tags;
        u.tags->removeOne(tag);
        note->update(u);
        copies.append(*note);
        cloud().docTagApi(*this, id, tag, 2);
    }
    NoteSaveQueue::save(copies);
    tagList.removeAll(tag);
    save();
    emit changed();
}

void NoteMachine::toggleFav(const QString &id)
{
    const bool isFav = !favList.contains(id);
    if (isFav)
        favList.prepend(id);
    else
        favList.removeAll(id);
    cloud().favDocApi(*this, id, isFav);
    if (curFoldType == QLatin1String("FAVOURITE"))
        updateSearchList(favList);
    emit changed();
    save();
}

void NoteMachine::setToSecret(const QString &id, bool value)
{
    // Children first, then the note; a damaged tree that loops is walked once. The notes are
    // written as one batch on the save queue's thread.
    QSet<QString> seen;
    QList<Entity> copies;
    std::function<void(const QString &)> apply = [&](const QString &noteId) {
        const std::shared_ptr<Entity> note = entityVos.value(noteId);
        if (!note || seen.contains(noteId))
            return;
        seen.insert(noteId);
        const QStringList children = note->children;
        for (const QString &child : children)
            apply(child);
        NoteFileWriter::shared().settle(noteId);
        Entity::Update u;
        u.isSecret = value;
        note->update(u);
        copies.append(*note);
    };
    apply(id);
    NoteSaveQueue::save(copies);
    // The list rows carry the flag too: a note just set to password access must not keep showing
    // its summary in the list until the rows happen to be rebuilt.
    for (NoteListRow &row : searchList) {
        if (seen.contains(row.id))
            row.isSecret = value;
    }
}

void NoteMachine::setChangeCurRefresh()
{
    changeCurRefresh = false;
}

// ---------------------------------------------------------------------------------------------
// Pane switches
// ---------------------------------------------------------------------------------------------

void NoteMachine::switchMenu(std::optional<bool> isShow)
{
    showMenu = isShow.value_or(!showMenu);
    emit changed();
    save();
}

void NoteMachine::switchBar(std::optional<qint64> newBar)
{
    if (newBar)
        bar = *newBar;
    else
        bar = bar == 2 ? 1 : 2;
    emit changed();
    save();
}

void NoteMachine::hidePanesForCanvas()
{
    if (!barBeforeCanvas)
        barBeforeCanvas = bar;
    if (!menuBeforeCanvas)
        menuBeforeCanvas = showMenu;
    switchBar(1);
    switchMenu(false);
}

void NoteMachine::restorePanesAfterCanvas()
{
    const std::optional<qint64> wantedBar = std::exchange(barBeforeCanvas, std::nullopt);
    const std::optional<bool> wantedMenu = std::exchange(menuBeforeCanvas, std::nullopt);
    if (wantedBar && *wantedBar != 1 && bar == 1)
        switchBar(*wantedBar);
    if (wantedMenu && *wantedMenu && !showMenu)
        switchMenu(true);
}

void NoteMachine::switchToolMenu()
{
    toolMenu = !toolMenu;
    emit changed();
    save();
}
