#pragma once

#include <QThreadPool>

#include <memory>
#include <utility>

// Lets go of `value` on a worker thread: what a long note leaves behind (tens of thousands of
// blocks) is freed there instead of in the UI thread's time. Only for what the UI thread no
// longer reaches: the worker only drops it.
template<typename T>
void letGoOnWorker(T &&value)
{
    auto held = std::make_shared<std::decay_t<T>>(std::forward<T>(value));
    QThreadPool::globalInstance()->start([held = std::move(held)]() mutable { held.reset(); });
}
