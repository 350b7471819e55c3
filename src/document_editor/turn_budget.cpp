#include "document_editor/turn_budget.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>

namespace {

struct Turns
{
    QPointer<QAbstractEventDispatcher> dispatcher;
    quint64 turn = 0;     // counts the event loop's turns
    quint64 counted = 0;  // the turn the budget below is for
    QElapsedTimer clock;
    qint64 firstSlice = 0; // when the counted turn's first slice started
};

Turns &turns()
{
    static Turns t;
    return t;
}

// Follows the turns of the UI thread's event loop; false when there is none to follow.
bool following()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return false;
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher)
        return false;
    Turns &t = turns();
    if (t.dispatcher != dispatcher) {
        t.dispatcher = dispatcher;
        const auto next = [] { ++turns().turn; };
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, next);
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, dispatcher, next);
        ++t.turn;
    }
    if (!t.clock.isValid())
        t.clock.start();
    return true;
}

} // namespace

qint64 TurnBudget::sliceNs(qint64 wanted)
{
    if (!following())
        return wanted;
    Turns &t = turns();
    const qint64 now = t.clock.nsecsElapsed();
    if (t.counted != t.turn) {
        t.counted = t.turn;
        t.firstSlice = now;
    }
    const qint64 left = turnNs - (now - t.firstSlice);
    return qMin(wanted, qMax(leastNs, left));
}
