#include "store/note_search.h"

#include "store/path_guard.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <thread>
#include <vector>

IndexMatch matchIndexFields(const QStringList &tags, const QString &title, const QString &summary,
                            const QString &lowerQuery, bool isTag)
{
    for (const QString &tag : tags) {
        if (tag.toLower() == lowerQuery)
            return IndexMatch::Match;
    }
    if (isTag)
        return IndexMatch::NoMatch;
    if (title.toLower().contains(lowerQuery) || summary.toLower().contains(lowerQuery))
        return IndexMatch::Match;
    return IndexMatch::NeedContent;
}

bool matchContentFields(const QString &content, const QString &mindMapContent,
                        const QString &flowChartContent, const QString &lowerQuery)
{
    return content.toLower().contains(lowerQuery) || mindMapContent.toLower().contains(lowerQuery)
        || flowChartContent.toLower().contains(lowerQuery);
}

namespace {

// The text form of a stored value: strings as they are, anything else (a
// number, for example) printed; null and missing give the empty text.
QString textOf(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isNull() || v.isUndefined())
        return QString();
    return v.toVariant().toString();
}

} // namespace

bool noteFileContentMatches(const QString &path, const QString &lowerQuery)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isObject())
        return false;
    const QJsonObject obj = doc.object();
    return matchContentFields(textOf(obj.value(QLatin1String("content"))),
                              textOf(obj.value(QLatin1String("mindMapContent"))),
                              textOf(obj.value(QLatin1String("flowChartContent"))), lowerQuery);
}

namespace {

// Runs `test(i)` for i in [0, n) over `threads` threads; one flag per index.
QList<bool> parallelFlags(qsizetype n, int threads, const std::atomic_bool *cancel,
                          const std::function<bool(qsizetype)> &test)
{
    std::vector<char> hits(size_t(n), 0);
    std::atomic<qsizetype> next{0};
    auto work = [&] {
        for (;;) {
            if (cancel && cancel->load(std::memory_order_relaxed))
                return;
            const qsizetype i = next.fetch_add(1);
            if (i >= n)
                return;
            hits[size_t(i)] = test(i) ? 1 : 0;
        }
    };
    int count = threads > 0 ? threads : QThread::idealThreadCount();
    count = int(qBound<qsizetype>(1, qsizetype(count), qMax<qsizetype>(1, n)));
    std::vector<std::thread> pool;
    for (int t = 1; t < count; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread &t : pool)
        t.join();

    QList<bool> out;
    out.reserve(n);
    for (char h : hits)
        out.append(h != 0);
    return out;
}

} // namespace

QList<bool> scanNoteFiles(const QStringList &paths, const QString &lowerQuery,
                          const std::atomic_bool *cancel, int threads, const QString &confineTo)
{
    return parallelFlags(paths.size(), threads, cancel, [&](qsizetype i) {
        const QString &path = paths.at(i);
        if (!confineTo.isEmpty() && !isSameOrInside(path, confineTo))
            return false;
        return noteFileContentMatches(path, lowerQuery);
    });
}

QList<bool> matchCandidates(const QList<SearchCandidate> &candidates, const SearchOptions &options,
                            const std::atomic_bool *cancel)
{
    return parallelFlags(candidates.size(), options.threads, cancel, [&](qsizetype i) {
        const SearchCandidate &c = candidates.at(i);
        switch (matchIndexFields(c.tags, c.title, c.summary, options.lowerQuery, options.isTag)) {
        case IndexMatch::Match:
            return true;
        case IndexMatch::NoMatch:
            return false;
        case IndexMatch::NeedContent:
            break;
        }
        if (c.content)
            return matchContentFields(*c.content, c.mindMapContent, c.flowChartContent, options.lowerQuery);
        if (options.entityFolder.isEmpty() || !isUuidShaped(c.id))
            return false;
        const QString path = options.entityFolder + QLatin1Char('/') + c.id + QStringLiteral(".json");
        if (!isSameOrInside(path, options.entityFolder))
            return false;
        return noteFileContentMatches(path, options.lowerQuery);
    });
}
