#include "document/change_notifier.h"

#include <atomic>

ChangeNotifier::~ChangeNotifier() = default;

ChangeNotifier::ListenerKey ChangeNotifier::newListenerKey()
{
    static std::atomic<ListenerKey> next{1};
    return next++;
}

ChangeNotifier::ListenerKey ChangeNotifier::addListener(Callback callback)
{
    const ListenerKey key = newListenerKey();
    m_listeners.push_back({key, std::move(callback)});
    return key;
}

void ChangeNotifier::addListener(ListenerKey key, Callback callback)
{
    if (hasListener(key))
        return;
    m_listeners.push_back({key, std::move(callback)});
}

void ChangeNotifier::removeListener(ListenerKey key)
{
    for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it) {
        if (it->key == key) {
            m_listeners.erase(it);
            return;
        }
    }
}

bool ChangeNotifier::hasListener(ListenerKey key) const
{
    for (const Entry& e : m_listeners)
        if (e.key == key)
            return true;
    return false;
}

void ChangeNotifier::notifyListeners()
{
    // Listeners may add or remove listeners (or drop this object's last owner) while we run.
    std::vector<Entry> snapshot = m_listeners;
    for (const Entry& e : snapshot) {
        if (!hasListener(e.key))
            continue;
        if (e.callback)
            e.callback();
    }
}
