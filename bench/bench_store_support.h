#pragma once

// Helpers the note store benchmarks share: the services of a note store on a data folder, and the
// longest time the UI thread was busy.

#include "store/credential_store.h"
#include "store/note_machine.h"
#include "store/preference_store.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <memory>

// A note store's services on `folder`: its own preferences, credentials in memory, started by hand,
// no background analysis.
inline NoteMachine::Services servicesFor(const QString &folder)
{
    NoteMachine::Services s;
    s.preferences = std::make_shared<PreferenceStore>(folder + QStringLiteral("/prefs.ini"));
    s.credentials = std::make_shared<MemoryCredentialStore>();
    s.autoInit = false;
    s.analysisDelayMs = 3600000;
    return s;
}

// The longest gap between the ticks of a 1 ms timer: the longest time the UI thread was busy.
class StallMeter
{
public:
    StallMeter()
    {
        m_ticker.setTimerType(Qt::PreciseTimer);
        m_ticker.setInterval(1);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] { tick(); });
    }
    void start()
    {
        m_clock.start();
        m_last = 0;
        m_worst = 0;
        m_ticker.start();
    }
    double stopMs()
    {
        tick();
        m_ticker.stop();
        return m_worst / 1e6;
    }

private:
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_worst = qMax(m_worst, now - m_last);
        m_last = now;
    }
    QTimer m_ticker;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_worst = 0;
};
