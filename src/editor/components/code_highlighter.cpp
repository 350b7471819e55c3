#include "editor/components/code_highlighter.h"

#include "editor/components/code_language.h"
#include "editor/components/highlight_engine.h"
#include "editor/components/highlight_view.h"

#include <QMutex>
#include <QSet>
#include <QThread>

#include <deque>
#include <optional>
#include <functional>

// What the UI thread and the worker share, under `mutex`.
struct CodeHighlighterShared
{
    struct Job
    {
        QString blockId;
        quint64 generation = 0;
        QString source;   // as asked (for the answer)
        size_t sourceHash = 0; // qHash(source), made by the worker with the answer
        QString language; // as asked
        HighlightTheme theme;
    };

    QMutex mutex;
    std::deque<Job> queue; // at most one job per block
    QString runningBlock;  // block whose job the worker runs now; empty when idle
    // The running job may be interrupted: its language has been highlighted to the end before.
    // The first highlight of a language builds the grammar's matchers, which an interruption
    // would leave half built (and the language shown plain from then on).
    bool runningInterruptible = false;
    HighlightEngine* engine = nullptr; // set by the worker while it lives
    std::vector<QString> forgotten;    // blocks whose kept lines the worker drops
    std::vector<HighlightSpanPtr> released; // highlights the worker frees
    bool stopping = false;
    // A drain is posted to the worker or running: what is queued meanwhile is taken up by it, so
    // a keystroke wakes the worker only when it is idle.
    bool drainPosted = false;

    // Marks a drain as posted; true when the caller must post it. Call under `mutex`.
    bool needsDrain()
    {
        if (drainPosted)
            return false;
        drainPosted = true;
        return true;
    }

    // Removes the block's waiting job and interrupts its running one. Call under `mutex`.
    void dropBlock(const QString& blockId)
    {
        for (auto it = queue.begin(); it != queue.end(); ++it) {
            if (it->blockId == blockId) {
                queue.erase(it);
                break;
            }
        }
        if (runningBlock == blockId && runningInterruptible && engine)
            engine->interrupt();
    }
};

size_t qHash(const HighlightCacheKey& key, size_t seed) noexcept
{
    return qHashMulti(seed, key.language, key.theme, key.sourceHash);
}

// One cache entry. When it goes and nobody else holds the highlight, the tree is handed to the
// worker to be freed there.
struct CachedHighlight
{
    HighlightSpanPtr span;
    std::weak_ptr<CodeHighlighterShared> shared;
    QHash<qsizetype, int>* lengths = nullptr; // the highlighter's count of cached sources by length
    qsizetype length = 0;

    ~CachedHighlight()
    {
        if (lengths) {
            const auto it = lengths->find(length);
            if (it != lengths->end() && --it.value() <= 0)
                lengths->erase(it);
        }
        const auto keep = shared.lock();
        if (!keep || !span || span.use_count() > 1)
            return;
        QMutexLocker lock(&keep->mutex);
        if (!keep->stopping)
            keep->released.push_back(std::move(span));
    }
};

namespace {

HighlightCacheKey cacheKey(const QString& source, const QString& language, const QString& themeName,
                           std::optional<size_t> sourceHash = std::nullopt)
{
    return HighlightCacheKey{language, themeName, source, sourceHash ? *sourceHash : qHash(source)};
}

using Deliver = std::function<void(CodeHighlighterShared::Job, HighlightSpanPtr)>;

// The worker: owns the engine on its thread and runs jobs until the queue is empty.
class HighlightWorker : public QObject
{
public:
    HighlightWorker(std::shared_ptr<CodeHighlighterShared> shared, QString root, Deliver deliver)
        : m_shared(std::move(shared)), m_root(std::move(root)), m_deliver(std::move(deliver))
    {
    }

    ~HighlightWorker() override
    {
        QMutexLocker lock(&m_shared->mutex);
        m_shared->engine = nullptr;
    }

    void start()
    {
        m_engine = std::make_unique<HighlightEngine>(m_root);
        {
            QMutexLocker lock(&m_shared->mutex);
            m_shared->engine = m_engine.get();
        }
        m_engine->load();
        drain();
    }

    void drain()
    {
        if (!m_engine)
            return; // start() drains once the engine is there
        for (;;) {
            CodeHighlighterShared::Job job;
            std::vector<QString> forgotten;
            std::vector<HighlightSpanPtr> released;
            {
                QMutexLocker lock(&m_shared->mutex);
                forgotten.swap(m_shared->forgotten);
                released.swap(m_shared->released);
            }
            released.clear(); // the trees are freed here, off the UI thread
            for (const QString& blockId : forgotten)
                m_engine->forgetBlock(blockId);
            {
                QMutexLocker lock(&m_shared->mutex);
                if (m_shared->stopping) {
                    m_shared->drainPosted = false;
                    return;
                }
                if (m_shared->queue.empty()) {
                    if (!m_shared->forgotten.empty() || !m_shared->released.empty())
                        continue; // arrived meanwhile: taken up at the top of the loop
                    m_shared->drainPosted = false;
                    return;
                }
                job = std::move(m_shared->queue.front());
                m_shared->queue.pop_front();
                m_shared->runningBlock = job.blockId;
                m_shared->runningInterruptible = m_finishedLanguages.contains(highlightLanguageId(job.language));
                m_engine->clearInterrupt();
            }
            const QString language = highlightLanguageId(job.language);
            std::optional<std::vector<HighlightNode>> nodes =
                m_engine->parseBlock(job.blockId, highlightSourceText(job.source), language);
            if (nodes)
                m_finishedLanguages.insert(language);
            {
                QMutexLocker lock(&m_shared->mutex);
                m_shared->runningBlock.clear();
            }
            if (!nodes) // interrupted: superseded or stopping
                continue;
            auto span = std::make_shared<const HighlightSpan>(highlightView(*nodes, job.theme));
            job.sourceHash = qHash(job.source);
            m_deliver(std::move(job), std::move(span));
        }
    }

private:
    std::shared_ptr<CodeHighlighterShared> m_shared;
    QString m_root;
    Deliver m_deliver;
    std::unique_ptr<HighlightEngine> m_engine;
    QSet<QString> m_finishedLanguages; // highlighted to the end at least once
};

} // namespace

CodeHighlighter::CodeHighlighter(QObject* parent) : CodeHighlighter(Options(), parent) {}

CodeHighlighter::CodeHighlighter(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_shared(std::make_shared<CodeHighlighterShared>())
{
    qRegisterMetaType<HighlightSpanPtr>();
    m_cache.setMaxCost(m_options.cacheUnits);
}

CodeHighlighter::~CodeHighlighter()
{
    if (!m_thread)
        return;
    {
        QMutexLocker lock(&m_shared->mutex);
        m_shared->stopping = true;
        m_shared->queue.clear();
        if (m_shared->engine)
            m_shared->engine->interrupt();
    }
    m_thread->quit();
    m_thread->wait();
    delete m_thread; // the worker was deleted when the thread finished
}

void CodeHighlighter::ensureWorker()
{
    if (m_thread)
        return;
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("code highlighter"));
    // The grammars' regular expressions recurse deeply on long sources.
    m_thread->setStackSize(16 * 1024 * 1024);
    auto* worker = new HighlightWorker(m_shared, m_options.highlightJsRoot,
                                       [this](CodeHighlighterShared::Job job, HighlightSpanPtr span) {
                                           // On the worker: hand the answer to the UI thread. This
                                           // object outlives the worker (its destructor waits for
                                           // the thread).
                                           QMetaObject::invokeMethod(
                                               this,
                                               [this, job = std::move(job), span = std::move(span)] {
                                                   deliver(job.blockId, job.generation, job.source,
                                                           job.sourceHash, job.language, job.theme.name(),
                                                           span);
                                               },
                                               Qt::QueuedConnection);
                                       });
    worker->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, worker, &QObject::deleteLater);
    m_worker = worker;
    m_thread->start();
    QMetaObject::invokeMethod(worker, [worker] { worker->start(); }, Qt::QueuedConnection);
}

void CodeHighlighter::warmUp()
{
    ensureWorker();
}

HighlightSpanPtr CodeHighlighter::cached(const QString& source, const QString& language,
                                         const HighlightTheme& theme) const
{
    const CachedHighlight* entry = m_cache.object(cacheKey(source, language, theme.name()));
    return entry ? entry->span : HighlightSpanPtr();
}

void CodeHighlighter::request(const QString& blockId, const QString& source, const QString& language,
                              const HighlightTheme& theme)
{
    const quint64 generation = m_nextGeneration++;
    m_latest.insert(blockId, generation);
    // A text of a length no cached source has is not looked up (that hashes the whole block).
    const bool isCached =
        m_cachedLengths.contains(source.size()) && m_cache.contains(cacheKey(source, language, theme.name()));
    ensureWorker();
    bool post = false;
    {
        QMutexLocker lock(&m_shared->mutex);
        m_shared->dropBlock(blockId);
        if (!isCached) {
            m_shared->queue.push_back({blockId, generation, source, 0, language, theme});
            post = m_shared->needsDrain();
        }
    }
    if (isCached) {
        QMetaObject::invokeMethod(
            this,
            [this, blockId, generation, source, language, theme] {
                if (m_latest.value(blockId) != generation)
                    return; // superseded or cancelled meanwhile
                if (HighlightSpanPtr span = cached(source, language, theme)) {
                    m_latest.remove(blockId);
                    emit highlighted(blockId, source, language, span);
                } else { // evicted meanwhile: ask the worker after all
                    request(blockId, source, language, theme);
                }
            },
            Qt::QueuedConnection);
        return;
    }
    if (!post)
        return;
    auto* worker = static_cast<HighlightWorker*>(m_worker);
    QMetaObject::invokeMethod(worker, [worker] { worker->drain(); }, Qt::QueuedConnection);
}

void CodeHighlighter::cancel(const QString& blockId)
{
    m_latest.remove(blockId);
    m_recent.remove(blockId); // its highlights stay cached for the block's next view
    if (!m_thread)
        return;
    bool post = false;
    {
        QMutexLocker lock(&m_shared->mutex);
        m_shared->dropBlock(blockId);
        m_shared->forgotten.push_back(blockId);
        post = m_shared->needsDrain();
    }
    if (!post)
        return;
    auto* worker = static_cast<HighlightWorker*>(m_worker);
    QMetaObject::invokeMethod(worker, [worker] { worker->drain(); }, Qt::QueuedConnection);
}

void CodeHighlighter::deliver(const QString& blockId, quint64 generation, const QString& source, size_t sourceHash,
                              const QString& language, const QString& themeName, const HighlightSpanPtr& span)
{
    const HighlightCacheKey key = cacheKey(source, language, themeName, sourceHash);
    ++m_cachedLengths[source.size()]; // until the entry goes
    m_cache.insert(key, new CachedHighlight{span, m_shared, &m_cachedLengths, source.size()},
                   qMax<qsizetype>(1, source.size()));
    // Of what a block's edits leave behind, only its newest few highlights stay: each keystroke
    // in a long block would otherwise keep a copy of the block's text and highlight until the
    // cache is full (tens of megabytes, and fresh memory for every keystroke meanwhile).
    QList<HighlightCacheKey>& recent = m_recent[blockId];
    recent.removeOne(key);
    recent.append(key);
    while (recent.size() > kKeptPerBlock)
        m_cache.remove(recent.takeFirst());
    if (m_latest.value(blockId) != generation)
        return; // superseded: cached, not shown
    m_latest.remove(blockId);
    emit highlighted(blockId, source, language, span);
}

#include "moc_code_highlighter.cpp"
