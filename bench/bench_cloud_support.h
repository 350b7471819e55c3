#pragma once

// Helpers the benchmarks against the test cloud service share: the account they sign in with, a call
// on the service's thread, and a wait that keeps the UI thread's events going.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <functional>

const QString kAccount = QStringLiteral("bench@example.com");

// Runs `f` on the thread of `target` and waits for it.
template<class F>
void onThread(QObject *target, F f)
{
    QMetaObject::invokeMethod(target, f, Qt::BlockingQueuedConnection);
}

// Handles events until `done` holds or `ms` passed; whether it holds.
inline bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}
