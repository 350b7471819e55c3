#pragma once

#include <QtGlobal>
#include <functional>
#include <vector>

// A small listener list for the observable model objects (text, nodes, document, composer).
// Copying a notifier never copies its listeners, and a notification copies none either.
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
    bool hasListeners() const;
    int listenerCount() const;

    // Calls every listener in the order added. A listener removed by an earlier one is skipped; one
    // added meanwhile is first called by the next notification (a nested one included). A listener
    // may destroy the notifier: the remaining ones are then not called.
    void notifyListeners();
    // Drops every listener.
    void disposeListeners();

private:
    struct Entry {
        ListenerKey key;
        Callback callback;
        bool removed = false;
    };
    // One running notification; nested ones link to the one they run inside.
    struct Round;

    void settle(Round &outermost);
    Round *outermostRound() const;

    std::vector<Entry> m_listeners;
    Round *m_round = nullptr;
};
