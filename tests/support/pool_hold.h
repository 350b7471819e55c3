#pragma once

// Paints a widget while every thread of the global pool is held. Qt's raster engine hands big
// fills to that pool and waits for them; a paint that must never wait on a busy pool shows here
// whether it does: the held threads let go only after a long timeout, so a paint that needed one
// finishes after it and is caught.
//
//     QImage painted;
//     QVERIFY(grabsWithoutThePool(widget, &painted));

#include <QImage>
#include <QSemaphore>
#include <QThreadPool>
#include <QWidget>

#include <atomic>

inline bool grabsWithoutThePool(QWidget &widget, QImage *painted = nullptr)
{
    QThreadPool *pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    QSemaphore arrived;
    QSemaphore leave;
    std::atomic<int> left{0};
    for (int i = 0; i < threads; ++i) {
        pool->start([&] {
            arrived.release();
            (void)leave.tryAcquire(1, 5000);
            ++left;
        });
    }
    const bool held = arrived.tryAcquire(threads, 5000);
    const QImage image = held ? widget.grab().toImage() : QImage();
    const int leftWhilePainting = left;
    leave.release(threads);
    // The threads use this frame's semaphores until they are done.
    pool->waitForDone();
    if (painted)
        *painted = image;
    return held && leftWhilePainting == 0;
}
