#pragma once

#include "document/change_notifier.h"

#include <QList>
#include <functional>

// Runs `rebuild` whenever any observable of its set notifies. Replacing the set moves the one
// subscription: dropped members lose it, new members gain it, shared members keep exactly one.
// The observables must outlive the builder or be removed from its set first.
class MultiListenableBuilder {
public:
    MultiListenableBuilder(QList<ChangeNotifier*> listenables, std::function<void()> rebuild);
    ~MultiListenableBuilder();
    MultiListenableBuilder(const MultiListenableBuilder&) = delete;
    MultiListenableBuilder& operator=(const MultiListenableBuilder&) = delete;

    const QList<ChangeNotifier*>& listenables() const { return m_listenables; }
    void setListenables(const QList<ChangeNotifier*>& listenables);

private:
    void subscribe(ChangeNotifier* listenable);

    QList<ChangeNotifier*> m_listenables;
    std::function<void()> m_rebuild;
    ChangeNotifier::ListenerKey m_key = ChangeNotifier::newListenerKey();
};

// The same for one observable.
class ListenableBuilder {
public:
    ListenableBuilder(ChangeNotifier* listenable, std::function<void()> rebuild)
        : m_builder({listenable}, std::move(rebuild))
    {
    }
    void setListenable(ChangeNotifier* listenable) { m_builder.setListenables({listenable}); }
    ChangeNotifier* listenable() const { return m_builder.listenables().value(0); }

private:
    MultiListenableBuilder m_builder;
};
