#pragma once

#include <QtGlobal>
#include <functional>
#include <vector>

// A small listener list for the observable model objects (text, nodes, document, composer).
// Copying a notifier never copies its listeners.
class ChangeNotifier {
public:
    using Callback = std::function<void()>;
    using ListenerKey = quint64;

    ChangeNotifier() = default;
    ChangeNotifier(const ChangeNotifier&) {}
    ChangeNotifier& operator=(const ChangeNotifier&) { return *this; }
    virtual ~ChangeNotifier();

    // A fresh key, unique for the life of the process.
    static ListenerKey newListenerKey();

    // Adds an anonymous listener and returns its key.
    ListenerKey addListener(Callback callback);
    // Adds a listener under the given key; does nothing when the key is already present.
    void addListener(ListenerKey key, Callback callback);
    void removeListener(ListenerKey key);
    bool hasListener(ListenerKey key) const;
    bool hasListeners() const { return !m_listeners.empty(); }
    int listenerCount() const { return int(m_listeners.size()); }

    // Calls every listener in the order added. A listener removed by an earlier one is skipped.
    void notifyListeners();
    // Drops every listener.
    void disposeListeners() { m_listeners.clear(); }

private:
    struct Entry {
        ListenerKey key;
        Callback callback;
    };
    std::vector<Entry> m_listeners;
};
