#pragma once

#include "editor/components/highlight_span.h"
#include "editor/components/highlight_theme.h"

#include <QCache>
#include <QHash>
#include <QObject>

#include <memory>
#include <optional>

class QThread;
struct CodeHighlighterShared;
struct CachedHighlight;

// What a cached highlight is found by: the language and theme it was made for and the source.
struct HighlightCacheKey
{
    QString language;
    QString theme;
    QString source;
    // qHash(source), made once per key: the source is a whole block, and a highlight's key is
    // hashed on the worker, not on the UI thread when the answer arrives.
    size_t sourceHash = 0;

    bool operator==(const HighlightCacheKey& other) const
    {
        return sourceHash == other.sourceHash && language == other.language && theme == other.theme
               && source == other.source;
    }
};
size_t qHash(const HighlightCacheKey& key, size_t seed = 0) noexcept;

// A finished highlight, shared between the cache and the blocks that show it.
using HighlightSpanPtr = std::shared_ptr<const HighlightSpan>;
Q_DECLARE_METATYPE(HighlightSpanPtr)

// Highlights code blocks off the UI thread.
//
// One worker thread runs its own highlight.js engine. A block asks with request(); the answer
// comes through highlighted() on the UI thread. A newer request of the same block supersedes an
// older one: a waiting one is replaced, a running one is interrupted, and only the newest
// answer is delivered. Answers are cached by (text, language, theme), so unchanged blocks and
// theme flips back and forth answer from the cache; of each block's answers only the newest few
// are kept. Nothing here ever waits for the worker.
class CodeHighlighter : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        QString highlightJsRoot = defaultHighlightJsRoot();
        // Cache bound, in UTF-16 units of highlighted text.
        qsizetype cacheUnits = 4 * 1024 * 1024;
    };

    explicit CodeHighlighter(QObject* parent = nullptr);
    explicit CodeHighlighter(Options options, QObject* parent = nullptr);
    // Interrupts the worker and waits for it to stop.
    ~CodeHighlighter() override;

    // The cached highlight of `source` (a block's plain text) in `language` (a block's language
    // id: "html" is highlighted with "htmlbars"; an id without grammar gives plain text), or null.
    [[nodiscard]] HighlightSpanPtr cached(const QString& source, const QString& language,
                                                      const HighlightTheme& theme) const;

    // Asks for the highlight of block `blockId`. The answer comes through highlighted(), never
    // during this call (a cached answer is delivered from the event loop).
    void request(const QString& blockId, const QString& source, const QString& language,
                 const HighlightTheme& theme);
    // Drops the block's pending request and what the worker keeps of it; a late answer for it is
    // not delivered. Call when the block goes away.
    void cancel(const QString& blockId);

    // Starts the worker and loads the engine now, so that the first block does not wait for it.
    void warmUp();

signals:
    // The highlight of the block's newest request: `source` and `language` are the ones asked for.
    void highlighted(const QString& blockId, const QString& source, const QString& language,
                     const HighlightSpanPtr& span);

private:
    void ensureWorker();
    void deliver(const QString& blockId, quint64 generation, const QString& source, size_t sourceHash,
                 const QString& language, const QString& themeName, const HighlightSpanPtr& span);

    Options m_options;
    QThread* m_thread = nullptr;
    QObject* m_worker = nullptr; // lives on m_thread
    std::shared_ptr<CodeHighlighterShared> m_shared;
    // How many of a block's own highlights (its latest texts, in either theme) stay cached.
    static constexpr qsizetype kKeptPerBlock = 4;
    QHash<QString, quint64> m_latest; // block -> generation of its newest request
    QHash<QString, QList<HighlightCacheKey>> m_recent; // block -> its delivered highlights, oldest first
    quint64 m_nextGeneration = 1;
    // How many cached highlights there are of sources of each length (declared before the cache,
    // whose entries count themselves out as they go).
    QHash<qsizetype, int> m_cachedLengths;
    // Keyed by the block's text itself (shared, not copied); a highlight that leaves the cache
    // and is not shown anywhere is destroyed on the worker (a large tree takes a while to free).
    mutable QCache<HighlightCacheKey, CachedHighlight> m_cache;
};
