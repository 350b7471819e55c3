#pragma once

#include <QThreadPool>

#include <functional>
#include <memory>
#include <utility>

// Lets go of `value` on a worker thread: what a long note leaves behind (tens of thousands of
// blocks) is freed there instead of in the UI thread's time. Only for what the UI thread no
// longer reaches: the worker only drops it.
//
// Meant for what workers made (a note's blocks are read on one). Small pieces the UI thread
// allocated belong to its own heap: freed on a worker they pile up there, and the UI thread's
// next larger allocation has to sort them all out at once. Those go with letGoInSlices().
template<typename T>
void letGoOnWorker(T &&value)
{
    auto held = std::make_shared<std::decay_t<T>>(std::forward<T>(value));
    QThreadPool::globalInstance()->start([held = std::move(held)]() mutable { held.reset(); });
}

// Lets go of something the UI thread made, on the UI thread, a part per turn of its event loop:
// `step` frees a part (a few hundred small pieces) and returns whether anything is left. Steps
// share the turn's budget for background slices. The first slice waits a moment (200 ms) unless
// slices are already under way, so what the same turn opened (the next note) is shown first.
// Called off the UI thread, or without an application, the steps run at once. What is left when
// the application goes is freed then.
void letGoInSlices(std::function<bool()> step);

// Has the heap take in what the calling thread has just freed. glibc leaves freed small blocks
// unsorted until an allocation it cannot serve from its per-size caches, which then sorts them
// all: after a slice that freed thousands of blocks, that would be some later turn's allocation.
// Called at the end of such a slice, the slice pays for its own freeing.
void settleFreedMemory();
