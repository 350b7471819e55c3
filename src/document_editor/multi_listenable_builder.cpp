/*
 * Ties one rebuild callback to a changing set of notifiers, using a single listener key for them
 * all. Null entries stay in the list but are skipped.
 */
#include "document_editor/multi_listenable_builder.h"

MultiListenableBuilder::MultiListenableBuilder(QList<ChangeNotifier*> listenables, std::function<void()> rebuild)
    : m_rebuild(std::move(rebuild))
{
    setListenables(listenables);
}

MultiListenableBuilder::~MultiListenableBuilder()
{
    // The listeners capture this, so they must be gone before the builder is.
    for (ChangeNotifier* listenable : std::as_const(m_listenables))
        if (listenable)
            listenable->removeListener(m_key);
}

void MultiListenableBuilder::subscribe(ChangeNotifier* listenable)
{
    if (!listenable)
        return;
    listenable->addListener(m_key, [this] {
        if (m_rebuild)
            m_rebuild();
    });
}

void MultiListenableBuilder::setListenables(const QList<ChangeNotifier*>& listenables)
{
    for (ChangeNotifier* old : std::as_const(m_listenables))
        if (old && !listenables.contains(old))
            old->removeListener(m_key);
    // Compares with the old set, so m_listenables is replaced last: going from {A, B} to {B, C}
    // removes A, adds C and leaves B alone.
    for (ChangeNotifier* listenable : listenables)
        if (!m_listenables.contains(listenable))
            subscribe(listenable);
    m_listenables = listenables;
}
