#pragma once

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class BasePolicySet;

// Deferred actions of a policy set (its menu actions run 100 ms after the tap). An action runs
// only while every component or link it names is still on the canvas, and all pending actions
// are cancelled by cancelAll() and when the owner goes away.
class DeferredDiagramActions
{
public:
    // The usual delay; tests shorten it.
    static inline int defaultDelayMs = 100;

    explicit DeferredDiagramActions(BasePolicySet &owner);
    ~DeferredDiagramActions();
    DeferredDiagramActions(const DeferredDiagramActions &) = delete;
    DeferredDiagramActions &operator=(const DeferredDiagramActions &) = delete;

    // Runs `action` after `ms` (defaultDelayMs when negative) if all of `targetIds` still exist.
    void schedule(const QStringList &targetIds, std::function<void()> action, int ms = -1);
    void cancelAll();
    [[nodiscard]] int pendingCount() const { return m_pending; }

private:
    [[nodiscard]] bool targetsExist(const QStringList &ids);

    BasePolicySet &m_owner;
    std::unique_ptr<QObject> m_context; // timers die with it
    int m_pending = 0;
};
