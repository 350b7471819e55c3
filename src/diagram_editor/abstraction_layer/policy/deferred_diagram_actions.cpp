/*
 * Runs actions later through single-shot timers bound to a context object; when one fires, it
 * lowers the pending count, checks the named ids against the owner's model and only then calls the
 * action.
 */
#include "diagram_editor/abstraction_layer/policy/deferred_diagram_actions.h"

#include "diagram_editor/abstraction_layer/policy/base_policy_set.h"

#include <QTimer>

DeferredDiagramActions::DeferredDiagramActions(BasePolicySet &owner)
    : m_owner(owner)
    , m_context(std::make_unique<QObject>())
{
}

DeferredDiagramActions::~DeferredDiagramActions() = default;

void DeferredDiagramActions::schedule(const QStringList &targetIds, std::function<void()> action, int ms)
{
    ++m_pending;
    QTimer::singleShot(ms < 0 ? defaultDelayMs : ms, m_context.get(),
                       [this, targetIds, action = std::move(action)] {
                           --m_pending;
                           if (targetsExist(targetIds))
                               action();
                       });
}

void DeferredDiagramActions::cancelAll()
{
    // Replacing the context destroys the old one and drops its timers; their callbacks can no
    // longer lower the count, so it is reset here.
    m_context = std::make_unique<QObject>();
    m_pending = 0;
}

bool DeferredDiagramActions::targetsExist(const QStringList &ids)
{
    // Before initialisation only an action naming no ids may run, since asking for the reader
    // would stop the program.
    if (!m_owner.isInitialized())
        return ids.isEmpty();
    const CanvasModelReader &reader = m_owner.canvasReader().modelReader;
    for (const QString &id : ids) {
        if (!reader.getComponent(id) && !reader.getLink(id))
            return false;
    }
    return true;
}
