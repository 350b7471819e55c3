#pragma once

#include <QDeadlineTimer>
#include <QTimer>
#include <QtGlobal>

#include <functional>

// A one-shot step of the editor that belongs to one opened note.
//
// The step remembers the note generation at start; when it fires after the generation moved on
// (another note was opened, or the same note was loaded again), it does nothing. Starting it
// again replaces the pending action.
class DeferredStep
{
public:
    using Generation = std::function<quint64()>;

    explicit DeferredStep(Generation generation);
    DeferredStep(const DeferredStep &) = delete;
    DeferredStep &operator=(const DeferredStep &) = delete;

    // (Re)starts the step: `action` runs once after `ms` unless stopped or restarted first.
    void start(int ms, std::function<void()> action);
    // Starts only when no action is pending.
    void startIfIdle(int ms, std::function<void()> action);
    void stop();
    [[nodiscard]] bool isActive() const { return m_timer.isActive(); }
    // Runs the pending action at once when its time has come but the timer has not fired yet (a
    // timer may fire some milliseconds late, or after input that came after its time); true when
    // it ran.
    bool runIfDue();

private:
    void fire();

    QTimer m_timer;
    QDeadlineTimer m_due;
    Generation m_current;
    std::function<void()> m_action;
    quint64 m_generation = 0;
};
