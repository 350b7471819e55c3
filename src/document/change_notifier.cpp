#include "document/change_notifier.h"

#include <algorithm>
#include <atomic>
#include <utility>

// While a notification runs, m_listeners neither grows nor shrinks, so the callback being called
// stays where it is: a listener removed meanwhile is only marked, one added waits in the outermost
// round, and both are settled when that round ends. A notifier destroyed by one of its listeners
// hands its list to the outermost round, which keeps the running callbacks alive until they return.
struct ChangeNotifier::Round {
    Round(ChangeNotifier &notifier)
        : notifier(notifier)
        , outer(notifier.m_round)
    {
        notifier.m_round = this;
    }
    ~Round()
    {
        if (ended)
            return;
        notifier.m_round = outer;
        if (!outer)
            notifier.settle(*this);
    }
    Round(const Round &) = delete;
    Round &operator=(const Round &) = delete;

    ChangeNotifier &notifier;
    Round *outer;
    // The notifier was destroyed inside this round.
    bool ended = false;
    // Outermost round only: a listener was removed meanwhile.
    bool removed = false;
    // Outermost round only: listeners added meanwhile, or the destroyed notifier's list.
    std::vector<Entry> added;
    std::vector<Entry> kept;
};

ChangeNotifier::~ChangeNotifier()
{
    if (!m_round)
        return;
    Round *outermost = m_round;
    for (Round *round = m_round; round; round = round->outer) {
        round->ended = true;
        outermost = round;
    }
    outermost->kept = std::move(m_listeners);
}

ChangeNotifier::Round *ChangeNotifier::outermostRound() const
{
    Round *round = m_round;
    while (round && round->outer)
        round = round->outer;
    return round;
}

ChangeNotifier::ListenerKey ChangeNotifier::newListenerKey()
{
    static std::atomic<ListenerKey> next{1};
    return next++;
}

ChangeNotifier::ListenerKey ChangeNotifier::addListener(Callback callback)
{
    const ListenerKey key = newListenerKey();
    if (Round *round = outermostRound())
        round->added.push_back({key, std::move(callback)});
    else
        m_listeners.push_back({key, std::move(callback)});
    return key;
}

void ChangeNotifier::addListener(ListenerKey key, Callback callback)
{
    if (hasListener(key))
        return;
    if (Round *round = outermostRound())
        round->added.push_back({key, std::move(callback)});
    else
        m_listeners.push_back({key, std::move(callback)});
}

void ChangeNotifier::removeListener(ListenerKey key)
{
    Round *round = outermostRound();
    for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it) {
        if (it->key != key || it->removed)
            continue;
        if (round) {
            // It may be the callback running now: it goes when the round ends.
            it->removed = true;
            round->removed = true;
        } else {
            m_listeners.erase(it);
            // The last listener gone: the list's memory goes back now, by the thread that took
            // it off, rather than with the notifier, wherever that ends.
            if (m_listeners.empty())
                std::vector<Entry>().swap(m_listeners);
        }
        return;
    }
    if (round) {
        auto &added = round->added;
        for (auto it = added.begin(); it != added.end(); ++it) {
            if (it->key == key) {
                added.erase(it);
                return;
            }
        }
    }
}

bool ChangeNotifier::hasListener(ListenerKey key) const
{
    for (const Entry &e : m_listeners)
        if (e.key == key && !e.removed)
            return true;
    if (const Round *round = outermostRound())
        for (const Entry &e : round->added)
            if (e.key == key)
                return true;
    return false;
}

bool ChangeNotifier::hasListeners() const
{
    return listenerCount() > 0;
}

int ChangeNotifier::listenerCount() const
{
    const Round *round = outermostRound();
    if (!round)
        return int(m_listeners.size());
    const auto live = std::count_if(m_listeners.begin(), m_listeners.end(),
                                    [](const Entry &e) { return !e.removed; });
    return int(live + round->added.size());
}

void ChangeNotifier::disposeListeners()
{
    Round *round = outermostRound();
    if (!round) {
        m_listeners.clear();
        return;
    }
    for (Entry &e : m_listeners)
        e.removed = true;
    round->removed = true;
    round->added.clear();
}

void ChangeNotifier::notifyListeners()
{
    if (m_listeners.empty() && !m_round)
        return;
    Round round(*this);
    // Listeners added from here on wait for the next notification.
    const std::size_t count = m_listeners.size();
    for (std::size_t i = 0; i < count; ++i) {
        const Entry &e = m_listeners[i];
        if (e.removed || !e.callback)
            continue;
        e.callback();
        if (round.ended)
            return;
    }
    // A nested notification also calls those an outer round's listeners added before it started.
    if (round.outer) {
        const std::vector<Entry> added = outermostRound()->added;
        for (const Entry &e : added) {
            if (!hasListener(e.key) || !e.callback)
                continue;
            e.callback();
            if (round.ended)
                return;
        }
    }
}

void ChangeNotifier::settle(Round &outermost)
{
    if (outermost.removed)
        m_listeners.erase(std::remove_if(m_listeners.begin(), m_listeners.end(),
                                         [](const Entry &e) { return e.removed; }),
                          m_listeners.end());
    for (Entry &e : outermost.added)
        m_listeners.push_back(std::move(e));
}
