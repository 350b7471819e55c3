#include "drawing_board/board_workers.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <memory>

namespace {

// Makes `pool` start all of its threads: short jobs that each hold their thread until all of them
// run, so that no thread takes a second one. A pool busy with other jobs starts fewer; the hold
// ends after a few milliseconds anyway, since a frame of the UI thread may be waiting for a thread
// of the global pool meanwhile. Called on a worker thread, which holds `held` of the pool's threads.
void fillWithThreads(QThreadPool &pool, int held)
{
    constexpr int kHoldMs = 20;
    const int count = pool.maxThreadCount() - held;
    auto arrived = std::make_shared<QSemaphore>();
    auto leave = std::make_shared<QSemaphore>();
    for (int i = 0; i < count; ++i) {
        pool.start([arrived, leave] {
            arrived->release();
            (void)leave->tryAcquire(1, kHoldMs);
        });
    }
    (void)arrived->tryAcquire(count, kHoldMs);
    leave->release(count);
}

} // namespace

QThreadPool &boardWorkers()
{
    // Let go of with the application, which waits for its jobs to end.
    static QThreadPool *const pool = [] {
        auto *made = new QThreadPool(QCoreApplication::instance());
        made->setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 2, 8));
        made->setExpiryTimeout(-1);
        return made;
    }();
    return *pool;
}

void startBoardWorkers()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    QThreadPool *board = &boardWorkers();
    QThreadPool *global = QThreadPool::globalInstance();
    global->setExpiryTimeout(-1);
    // One thread made here; it makes the rest.
    board->start([board, global] {
        fillWithThreads(*board, 1);
        fillWithThreads(*global, 0);
    });
}
