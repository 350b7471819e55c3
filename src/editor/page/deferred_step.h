#pragma once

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

private:
    QTimer m_timer;
    Generation m_current;
    std::function<void()> m_action;
    quint64 m_generation = 0;
};
