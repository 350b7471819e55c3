#include "store/credential_cache.h"

#include "store/store_log.h"

#include <QHash>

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

} // namespace

struct CredentialCache::State
{
    QHash<QString, Entry> entries;
    QHash<QString, std::vector<std::shared_ptr<Waiter>>> waiting;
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
};

CredentialCache::CredentialCache(std::shared_ptr<CredentialStore> store)
    : m_store(std::move(store))
    , m_state(std::make_shared<State>())
{
    m_state->owner = this;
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
    e.value = value;
    e.known = true;
    e.settled = false;
    const quint64 generation = ++e.generation;
    if (m_state->refused) {
        if (done)
            done(false);
        return;
    }
    std::weak_ptr<State> weak = m_state;
    m_store->writeAsync(key, value, [weak, key, generation, done](bool ok) {
        const std::shared_ptr<State> state = weak.lock();
        if (state) {
            Entry &e = state->entries[key];
            if (ok && e.generation == generation) {
                e.settled = true;
                e.inStore = InStore::Yes;
            }
            if (!ok)
                state->storeRefused();
        }
        if (done)
            done(ok);
    });
}

bool CredentialCache::remove(const QString &key)
{
    Entry &e = m_state->entries[key];
    if (e.known && !e.value && e.settled)
        return true;
    const bool wasThere = e.inStore != InStore::No;
    e.value.reset();
    e.known = true;
    e.settled = !wasThere;
    const quint64 generation = ++e.generation;
    if (!wasThere)
        return true;
    std::weak_ptr<State> weak = m_state;
    m_store->removeAsync(key, [weak, key, generation](bool ok) {
        const std::shared_ptr<State> state = weak.lock();
        if (!state || !ok)
            return;
        Entry &e = state->entries[key];
        if (e.generation == generation) {
            e.settled = true;
            e.inStore = InStore::No;
        }
    });
    return true;
}

bool CredentialCache::isSessionOnly() const
{
    return m_state->refused;
}
