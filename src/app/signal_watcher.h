#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM (what a desktop session sends at logout), SIGINT and SIGHUP into a Qt signal on
// the UI thread, so that the program ends through its normal close (pending saves written, the
// data-folder lock released) instead of dying where it stands.
//
// The handler only writes the signal's number to a socket pair; a socket notifier reads it in the
// event loop. One watcher at a time; the previous handlers come back when it goes.
class SignalWatcher : public QObject
{
    Q_OBJECT
public:
    explicit SignalWatcher(QObject *parent = nullptr);
    ~SignalWatcher() override;

    // Whether a signal has arrived since the watcher was made.
    [[nodiscard]] bool terminationRequested() const { return m_requested; }

signals:
    void termination(int signalNumber);

private:
    void readSignal();

    QSocketNotifier *m_notifier = nullptr;
    bool m_requested = false;
};
