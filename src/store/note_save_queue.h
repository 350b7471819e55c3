#pragma once

#include "store/entity.h"

#include <QList>
#include <QString>

#include <functional>

// Note saves taken off the calling thread, written one after another in the order given. The
// notes are copied when queued, so later changes to the live notes do not reach the queued saves.
//
// Reads, writes and removals of a note file through the file functions and the stored-JSON
// reader wait for that file's queued save first, so nothing reads an older copy of a queued note
// and no older copy lands after a newer one.
namespace NoteSaveQueue {

// Queues saves of copies of `notes`, in this order.
void save(const QList<Entity> &notes);
void save(QList<Entity> &&notes); // the same, taking the copies given
// Queues another write of the file at `absolutePath` after the saves queued so far (the index
// after the notes it lists): `write` runs on the worker, returns whether it succeeded and sets
// `error` when not.
void write(const QString &absolutePath, std::function<bool(QString *error)> write);
// Waits until no save of the file at `absolutePath` is queued; returns at once on the worker.
void waitFor(const QString &absolutePath);
// True when no save is queued or being written.
[[nodiscard]] bool isIdle();
// Waits until every queued save is written; false when one of them failed since the last call.
bool waitForAll();

} // namespace NoteSaveQueue
