#include "store/credential_cache.h"

#include "store/store_log.h"

#include <QHash>

#include <deque>
#include <vector>

namespace {

enum class InStore { Unknown, Yes, No };

struct Entry
{
    std::optional<QString> value;
    bool known = false;
    bool loading = false;
    // The store holds `value` (or, when it is empty, holds nothing under the key).
    bool settled = false;
    InStore inStore = InStore::Unknown;
    // Counts the changes made here, so that an answer to an older request changes nothing.
    quint64 generation = 0;
};

// A load() call waiting for its keys.
struct Waiter
{
    int remaining = 0;
    std::function<void()> done;
};

// A change for the store: a value to keep, or none to remove the key.
struct Change
{
    QString key;
    std::optional<QString> value;
    quint64 generation = 0;
    std::vector<CredentialStore::WriteDone> done;
};

} // namespace

// The store is given one change at a time, in the order they were made: a keyring that asks the
// user (to unlock, to make a collection) asks once, and once it has refused, no further secret is
// offered to it in this run.
struct CredentialCache::State : std::enable_shared_from_this<CredentialCache::State>
{
    std::shared_ptr<CredentialStore> store;
    QHash<QString, Entry> entries;
    QHash<QString, std::vector<std::shared_ptr<Waiter>>> waiting;
    std::deque<Change> changes; // waiting for the one in flight
    std::optional<Change> inFlight;
    bool refused = false;
    CredentialCache *owner = nullptr;

    void answered(const QString &key)
    {
        const std::vector<std::shared_ptr<Waiter>> waiters = waiting.take(key);
        for (const std::shared_ptr<Waiter> &w : waiters) {
            if (--w->remaining == 0 && w->done)
                w->done();
        }
    }

    void storeRefused()
    {
        if (refused)
            return;
        refused = true;
        qCWarning(lcStore) << "the credential store refused a secret: secrets are held for this session only";
        if (owner && owner->refused)
            owner->refused();
    }

    // Queues a change; a change of the same key still waiting is replaced by it.
    void queue(Change change)
    {
        for (Change &waitingChange : changes) {
            if (waitingChange.key == change.key) {
                waitingChange.value = std::move(change.value);
                waitingChange.generation = change.generation;
                for (CredentialStore::WriteDone &d : change.done)
                    waitingChange.done.push_back(std::move(d));
                return;
            }
        }
        changes.push_back(std::move(change));
        next();
    }

    void next()
    {
        while (!inFlight && !changes.empty()) {
            Change change = std::move(changes.front());
            changes.pop_front();
            if (change.value && refused) {
                for (const CredentialStore::WriteDone &d : change.done) {
                    if (d)
                        d(false);
                }
                continue;
            }
            inFlight = std::move(change);
            std::weak_ptr<State> weak = weak_from_this();
            auto answer = [weak](bool ok) {
                const std::shared_ptr<State> self = weak.lock();
                if (!self || !self->inFlight)
                    return;
                Change done = std::move(*self->inFlight);
                self->inFlight.reset();
                Entry &e = self->entries[done.key];
                if (ok && e.generation == done.generation) {
                    e.settled = true;
                    e.inStore = done.value ? InStore::Yes : InStore::No;
                }
                if (!ok && done.value)
                    self->storeRefused();
                for (const CredentialStore::WriteDone &d : done.done) {
                    if (d)
                        d(ok);
                }
                self->next();
            };
            if (inFlight->value)
                store->writeAsync(inFlight->key, *inFlight->value, answer);
            else
                store->removeAsync(inFlight->key, answer);
        }
    }
};

CredentialCache::CredentialCache(std::shared_ptr<CredentialStore> store)
    : m_store(std::move(store))
    , m_state(std::make_shared<State>())
{
    m_state->owner = this;
    m_state->store = m_store;
}

CredentialCache::~CredentialCache()
{
    m_state->owner = nullptr;
}

void CredentialCache::load(const QStringList &keys, std::function<void()> done)
{
    auto waiter = std::make_shared<Waiter>();
    waiter->done = std::move(done);
    // Holds the count above zero until every request has gone out: an answer given at once must
    // not finish the wait early.
    waiter->remaining = 1;
    for (const QString &key : keys) {
        Entry &e = m_state->entries[key];
        if (e.known)
            continue;
        ++waiter->remaining;
        m_state->waiting[key].push_back(waiter);
        if (e.loading)
            continue;
        e.loading = true;
        const quint64 generation = e.generation;
        std::weak_ptr<State> weak = m_state;
        m_store->readAsync(key, [weak, key, generation](std::optional<QString> value) {
            const std::shared_ptr<State> state = weak.lock();
            if (!state)
                return;
            Entry &e = state->entries[key];
            e.loading = false;
            if (e.generation == generation && !e.known) {
                e.value = std::move(value);
                e.known = true;
                e.settled = true;
                e.inStore = e.value ? InStore::Yes : InStore::No;
            }
            state->answered(key);
        });
    }
    if (--waiter->remaining == 0 && waiter->done)
        waiter->done();
}

bool CredentialCache::isKnown(const QString &key) const
{
    const auto it = m_state->entries.constFind(key);
    return it != m_state->entries.constEnd() && it->known;
}

std::optional<QString> CredentialCache::read(const QString &key)
{
    Entry &e = m_state->entries[key];
    if (!e.known) {
        qCDebug(lcStore) << "reading" << key << "from the credential store before it was loaded";
        e.value = m_store->read(key);
        e.known = true;
        e.settled = true;
        e.inStore = e.value ? InStore::Yes : InStore::No;
        ++e.generation;
    }
    return e.value;
}

bool CredentialCache::write(const QString &key, const QString &value)
{
    store(key, value, {});
    return true;
}

void CredentialCache::store(const QString &key, const QString &value, WriteDone done)
{
    Entry &e = m_state->entries[key];
    if (e.known && e.value == value && e.settled) {
        if (done)
            done(e.inStore == InStore::Yes);
        return;
    }
    // The same value on its way already: its answer is this one's too.
    if (e.known && e.value == value && m_state->inFlight && m_state->inFlight->key == key
        && m_state->inFlight->value == value && m_state->inFlight->generation == e.generation) {
        m_state->inFlight->done.push_back(std::move(done));
        return;
    }
    e.value = value;
    e.known = true;
    e.settled = false;
    const quint64 generation = ++e.generation;
    if (m_state->refused) {
        if (done)
            done(false);
        return;
    }
    m_state->queue(Change{key, value, generation, {std::move(done)}});
}

bool CredentialCache::remove(const QString &key)
{
    Entry &e = m_state->entries[key];
    if (e.known && !e.value && e.settled)
        return true;
    const bool wasThere = e.inStore != InStore::No || (m_state->inFlight && m_state->inFlight->key == key);
    e.value.reset();
    e.known = true;
    e.settled = !wasThere;
    const quint64 generation = ++e.generation;
    // Nothing to take back: a change of the key still waiting is dropped.
    if (!wasThere) {
        std::erase_if(m_state->changes, [&](const Change &c) { return c.key == key; });
        return true;
    }
    m_state->queue(Change{key, std::nullopt, generation, {}});
    return true;
}

bool CredentialCache::isSessionOnly() const
{
    return m_state->refused;
}
