#include "editor/page/let_go.h"

#include "document_editor/turn_budget.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <cstdlib>
#include <deque>

namespace {

// A slice of letting go takes about this long.
constexpr qint64 kLetGoSliceNs = 2'000'000;
// What is let go while nothing else is being freed waits this long for its first slice: what the
// same click opened (the next note) shows first.
constexpr int kLetGoStartMs = 200;
// An allocation too big for the heap's per-size caches and small bins, yet served from the heap
// itself (not mapped apart).
constexpr std::size_t kSettleBytes = 4096;

class SlicedRelease : public QObject
{
public:
    explicit SlicedRelease(QObject *parent)
        : QObject(parent)
    {
        m_timer.setSingleShot(true);
        m_timer.callOnTimeout(this, [this] { slice(); });
    }

    void add(std::function<bool()> step)
    {
        m_steps.push_back(std::move(step));
        if (!m_timer.isActive())
            m_timer.start(kLetGoStartMs);
    }

private:
    void slice()
    {
        QElapsedTimer clock;
        clock.start();
        const qint64 budget = TurnBudget::sliceNs(kLetGoSliceNs);
        while (!m_steps.empty() && clock.nsecsElapsed() < budget) {
            if (!m_steps.front()())
                m_steps.pop_front();
            settleFreedMemory();
        }
        if (!m_steps.empty())
            m_timer.start(0);
    }

    std::deque<std::function<bool()>> m_steps;
    QTimer m_timer;
};

} // namespace

void settleFreedMemory()
{
    // Kept by the volatile store: the pair must not be optimised away.
    void *volatile probe = std::malloc(kSettleBytes);
    std::free(probe);
}

void letGoInSlices(std::function<bool()> step)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        while (step()) {
        }
        return;
    }
    // One per application, going with it.
    static QPointer<SlicedRelease> release;
    if (!release)
        release = new SlicedRelease(app);
    release->add(std::move(step));
}
