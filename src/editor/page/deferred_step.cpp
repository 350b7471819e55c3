/*
 * Runs one delayed action, tied to the generation read in start(). The timer's timeout and
 * runIfDue() both end in fire(), which compares that number with the present one.
 */
#include "editor/page/deferred_step.h"

DeferredStep::DeferredStep(Generation generation)
    : m_current(std::move(generation))
{
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { fire(); });
}

void DeferredStep::fire()
{
    // The action may start this step again: take it out first.
    std::function<void()> action = std::move(m_action);
    // A moved-from std::function has an unspecified value, so it is emptied here, before action()
    // may store a new one.
    m_action = nullptr;
    if (action && (!m_current || m_current() == m_generation))
        action();
}

void DeferredStep::start(int ms, std::function<void()> action)
{
    m_action = std::move(action);
    m_generation = m_current ? m_current() : 0;
    m_due = QDeadlineTimer(qMax(0, ms));
    m_timer.start(qMax(0, ms));
}

void DeferredStep::startIfIdle(int ms, std::function<void()> action)
{
    if (!m_timer.isActive())
        start(ms, std::move(action));
}

bool DeferredStep::runIfDue()
{
    if (!m_timer.isActive() || !m_due.hasExpired())
        return false;
    // Stopping after fire() would cancel a start() made by the action itself.
    m_timer.stop();
    fire();
    return true;
}

void DeferredStep::stop()
{
    m_timer.stop();
    m_action = nullptr;
}
