/*
 * Hands file writes to one background thread through a first-in, first-out queue, and lets callers
 * wait for one path or for the whole queue. The free functions at the end forward to a single
 * Queue, whose push methods pair each job with a path and raise that path's pending count under
 * the mutex. The worker runs a job with the mutex released, then lowers the count and wakes the
 * waiters, so a count covers queued and running writes alike.
 */
#include "store/note_save_queue.h"

#include "store/data_folder.h"
#include "store/store_log.h"

#include <QDir>
#include <QHash>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// True only on the worker. A job that waited there for its own path would hang, since its count
// falls only after it returns.
thread_local bool t_onWorker = false;

// One worker thread, started with the first save and joined (after writing what is queued) when
// the program ends.
class Queue
{
public:
    ~Queue()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    using Job = std::function<bool(QString *error)>;

    void push(QList<Entity> notes)
    {
        // The key readers and writers compare: the path the file functions build, without
        // resolving links (the save itself confines its file). A note's file name is a clean
        // relative path ("entity/<id>.json"), so the folder is cleaned once for all of them.
        QString root = QDir::cleanPath(getLocalPath());
        // cleanPath keeps a trailing slash only on the root: "/data/" becomes "/data" and needs
        // one added, "/" does not.
        if (!root.endsWith(QLatin1Char('/')))
            root += QLatin1Char('/');
        QList<std::pair<QString, Job>> jobs;
        jobs.reserve(notes.size());
        for (Entity &note : notes) {
            // Must come before the lambda moves the note, and its id, away. A note without a file
            // name is queued under an empty path, so waitForAll still covers it.
            const auto name = Entity::fileNameFor(note.id);
            jobs.append({name ? root + *name : QString(),
                         [copy = std::move(note)](QString *error) mutable {
                             const bool ok = copy.save(error);
                             if (!ok)
                                 qCWarning(lcStore) << "note" << copy.id << "not written:" << *error;
                             return ok;
                         }});
        }
        pushJobs(std::move(jobs));
    }

    void pushWrite(const QString &path, Job job)
    {
        QList<std::pair<QString, Job>> jobs;
        jobs.append({QDir::cleanPath(path), std::move(job)});
        pushJobs(std::move(jobs));
    }

    void pushJobs(QList<std::pair<QString, Job>> jobs)
    {
        std::lock_guard lock(m_mutex);
        for (auto &job : jobs) {
            // Counted before the move below takes job.first, and under the same lock, so the
            // worker cannot lower a count not yet raised.
            ++m_pending[job.first];
            m_jobs.push_back(std::move(job));
        }
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
        m_wake.notify_all();
    }

    void waitFor(const QString &path)
    {
        if (t_onWorker)
            return;
        std::unique_lock lock(m_mutex);
        if (m_pending.isEmpty())
            return;
        const QString clean = QDir::cleanPath(path);
        m_done.wait(lock, [&] { return !m_pending.contains(clean); });
    }

    bool isIdle()
    {
        std::lock_guard lock(m_mutex);
        return m_pending.isEmpty();
    }

    bool waitForAll()
    {
        if (t_onWorker)
            return true;
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, [&] { return m_pending.isEmpty(); });
        const bool ok = !m_failed;
        m_failed = false;
        return ok;
    }

private:
    void run()
    {
        t_onWorker = true;
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [&] { return m_stopping || !m_jobs.empty(); });
            // Stopping alone does not end the loop: jobs still queued are run first.
            if (m_jobs.empty())
                return;
            auto [path, job] = std::move(m_jobs.front());
            m_jobs.pop_front();
            lock.unlock();
            QString error;
            const bool ok = job(&error);
            job = nullptr; // what it holds goes before the next job
            lock.lock();
            m_failed = m_failed || !ok;
            // With two saves of one file queued, the count goes 2, 1, 0 and waitFor holds until
            // the second is done. The entry must go at zero, because the waits test for its
            // presence, not its value.
            if (--m_pending[path] == 0)
                m_pending.remove(path);
            m_done.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<std::pair<QString, Job>> m_jobs;
    QHash<QString, int> m_pending;
    bool m_failed = false;
    bool m_stopping = false;
    std::thread m_thread;
};

Queue &queue()
{
    static Queue instance;
    return instance;
}

} // namespace

namespace NoteSaveQueue {

void save(const QList<Entity> &notes)
{
    // An empty push would start the worker for nothing.
    if (!notes.isEmpty())
        queue().push(notes);
}

void save(QList<Entity> &&notes)
{
    if (!notes.isEmpty())
        queue().push(std::move(notes));
}

void write(const QString &absolutePath, std::function<bool(QString *error)> write)
{
    queue().pushWrite(absolutePath, std::move(write));
}

void waitFor(const QString &absolutePath)
{
    queue().waitFor(absolutePath);
}

bool isIdle()
{
    return queue().isIdle();
}

bool waitForAll()
{
    return queue().waitForAll();
}

} // namespace NoteSaveQueue
