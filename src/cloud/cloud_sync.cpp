// Note synchronisation calls of CloudApi: the update checks, the batch exchange, the single-note
// upload, field and block posts, and the note state calls.
#include "cloud/cloud_api.h"
#include "store/status_reply.h"

#include "cloud/cloud_log.h"
#include "cloud/cloud_texts.h"
#include "cloud/encrypt_data.h"
#include "cloud/sync_crypto.h"
#include "l10n/s.h"
#include "store/clock.h"
#include "store/entity.h"
#include "store/note_file_writer.h"
#include "store/note_machine.h"
#include "store/note_save_queue.h"
#include "store/path_guard.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <tuple>

namespace {

// The longest the UI thread copies the index in one turn of the event loop while publishing.
constexpr int kPublishSliceMs = 4;

// Notes created by this release (and later) carry its version; older ones none.
constexpr qint64 kVersionCutOff = 1715779645586;

using StatusReply::error;
using StatusReply::isOk;
using StatusReply::ok;

QString invalidReply(const QString &why)
{
    qCWarning(lcCloud).noquote() << "refused a sync reply:" << why;
    return S::currentOrEnglish().loginTip7() + QStringLiteral(": invalid reply");
}

// The error of a reply of the wrong shape: refused, logged, not shown by the full run.
QVariantMap invalidError(const QString &why)
{
    QVariantMap e = error(invalidReply(why));
    e.insert(QStringLiteral("invalid"), true);
    return e;
}

// Answers `done` later than the call, as the client does.
void later(QObject *context, CloudApi::Done done, QVariantMap result)
{
    QTimer::singleShot(0, context, [done = std::move(done), result = std::move(result)] { done(result); });
}

QString text(const OrderedJson &value)
{
    return textForm(value);
}

bool isNoteId(const OrderedJson &value)
{
    return value.is_string() && isUuidShaped(value.get_ref<const std::string &>());
}

// A parent id as the service sends it: "" or "0" for a root note, else a note id.
bool isParentId(const OrderedJson &value)
{
    if (!value.is_string())
        return false;
    const std::string &s = value.get_ref<const std::string &>();
    return s.empty() || s == "0" || isUuidShaped(s);
}

bool optionalIs(const OrderedJson &record, const char *key, bool (OrderedJson::*test)() const)
{
    const auto it = record.find(key);
    return it == record.end() || it->is_null() || ((*it).*test)();
}

// Whether `list` is an array of objects whose "content" is text (null allowed when `nullable`).
bool isItemList(const OrderedJson &record, const char *key)
{
    const auto it = record.find(key);
    if (it == record.end() || it->is_null())
        return true;
    if (!it->is_array())
        return false;
    for (const OrderedJson &item : *it) {
        if (!item.is_object())
            return false;
        const auto c = item.find("content");
        if (c != item.end() && !c->is_string() && !c->is_null())
            return false;
    }
    return true;
}

bool isTextList(const OrderedJson &record, const char *key, bool ids)
{
    const auto it = record.find(key);
    if (it == record.end() || it->is_null())
        return true;
    if (!it->is_array())
        return false;
    for (const OrderedJson &item : *it) {
        if (ids ? !isNoteId(item) : !item.is_string())
            return false;
    }
    return true;
}

// Checks one returned record before anything of its reply is applied.
bool validRecord(const OrderedJson &record, QString *why)
{
    auto fail = [why](const QString &reason) {
        *why = reason;
        return false;
    };
    if (!record.is_object())
        return fail(QStringLiteral("a record is not an object"));
    const auto docId = record.find("docId");
    if (docId == record.end() || !isNoteId(*docId))
        return fail(QStringLiteral("a record's docId is not a note id"));
    const auto status = record.find("status");
    if (status == record.end() || !status->is_number_integer())
        return fail(QStringLiteral("a record has no status"));
    const auto parent = record.find("parentId");
    if (parent == record.end() || !isParentId(*parent))
        return fail(QStringLiteral("a record's parentId is missing or not a note id"));
    if (parent->get_ref<const std::string &>() == docId->get_ref<const std::string &>())
        return fail(QStringLiteral("a record is its own parent"));
    for (const char *key : {"title", "askParentId", "bgFilePath", "mindMapContent", "flowChartContent", "summary"}) {
        if (!optionalIs(record, key, &OrderedJson::is_string))
            return fail(QStringLiteral("a record's %1 is not text").arg(QLatin1String(key)));
    }
    for (const char *key : {"isFav", "isSecret"}) {
        if (!optionalIs(record, key, &OrderedJson::is_boolean))
            return fail(QStringLiteral("a record's %1 is not a boolean").arg(QLatin1String(key)));
    }
    for (const char *key : {"syncTime", "createTime"}) {
        if (!optionalIs(record, key, &OrderedJson::is_number_integer))
            return fail(QStringLiteral("a record's %1 is not an integer").arg(QLatin1String(key)));
    }
    for (const char *key : {"height", "width"}) {
        const auto it = record.find(key);
        if (it != record.end() && !it->is_null() && !it->is_string() && !it->is_number_integer())
            return fail(QStringLiteral("a record's %1 is not a number").arg(QLatin1String(key)));
    }
    if (!isTextList(record, "tags", false))
        return fail(QStringLiteral("a record's tags are not texts"));
    if (!isTextList(record, "childs", true))
        return fail(QStringLiteral("a record's childs are not note ids"));
    if (!isItemList(record, "contents") || !isItemList(record, "paints"))
        return fail(QStringLiteral("a record's contents or paints are not a list of items"));
    return true;
}

std::optional<QString> optionalText(const OrderedJson &record, const char *key)
{
    const auto it = record.find(key);
    if (it == record.end() || !it->is_string())
        return std::nullopt;
    return text(*it);
}

std::optional<qint64> optionalInteger(const OrderedJson &record, const char *key)
{
    const auto it = record.find(key);
    if (it == record.end() || !it->is_number_integer())
        return std::nullopt;
    return it->get<qint64>();
}

// "height" and "width": decimal text (the empty text and "null" give nothing) or a number.
std::optional<qint64> optionalSize(const OrderedJson &record, const char *key)
{
    const auto it = record.find(key);
    if (it == record.end() || it->is_null())
        return std::nullopt;
    if (it->is_number_integer())
        return it->get<qint64>();
    bool parsed = false;
    const qint64 value = text(*it).toLongLong(&parsed);
    return parsed ? std::optional<qint64>(value) : std::nullopt;
}

QStringList textList(const OrderedJson &list)
{
    QStringList out;
    for (const OrderedJson &item : list)
        out << text(item);
    return out;
}

QStringList itemContents(const OrderedJson &list)
{
    QStringList out;
    for (const OrderedJson &item : list) {
        const auto c = item.find("content");
        out << (c == item.end() || c->is_null() ? QString() : text(*c));
    }
    return out;
}

OrderedJson deletedRecord(const QString &id, bool known)
{
    OrderedJson r = OrderedJson::object();
    r["docId"] = toStd(id);
    r["isExit"] = known ? 1 : 0;
    r["updateTime"] = 0;
    r["status"] = 2;
    return r;
}

// The full form of the note sync record.
OrderedJson fullRecord(const NoteMachine &notes, const Entity &note, bool sizesAsText)
{
    OrderedJson r = OrderedJson::object();
    r["docId"] = toStd(note.id);
    r["status"] = note.status;
    r["parentId"] = toStd(note.parent);
    r["isFav"] = notes.favList.contains(note.id);
    r["title"] = toStd(note.title);
    r["isSecret"] = note.isSecret;
    r["askParentId"] = toStd(note.askParentId);
    r["bgFilePath"] = toStd(note.bgFilePath);
    r["flowChartContent"] = toStd(note.flowChartContent);
    r["mindMapContent"] = toStd(note.mindMapContent);
    r["summary"] = toStd(SyncCrypto::secretSummary(notes, note.summary));
    r["contents"] = SyncCrypto::convertContent(notes, note);
    OrderedJson paints = OrderedJson::array();
    for (size_t i = 0; i < note.paint.size(); ++i)
        paints.push_back(OrderedJson{{"index", qint64(i)}, {"content", note.paint.text(i)}});
    r["paints"] = std::move(paints);
    if (sizesAsText) {
        r["height"] = std::to_string(note.height);
        r["width"] = std::to_string(note.width);
    } else {
        r["height"] = note.height;
        r["width"] = note.width;
    }
    r["createTime"] = note.createTime;
    r["updateTime"] = note.updateTime;
    r["tags"] = jsonList(note.tags);
    return r;
}

// Writes a synchronised note's file on the save queue's thread, so that the UI thread never waits
// for the disk during a synchronisation; reads of that file wait for the queued write.
void queueNoteSave(const Entity &note)
{
    NoteFileWriter::shared().settle(note.id);
    NoteSaveQueue::save({note});
}

// A note file that is there but could not be read is never written over.
bool unreadableFileExists(NoteMachine &notes, const QString &id)
{
    return notes.rawNoteBytes(id, 0).has_value();
}

// Moves `id` from the children of its old parent to those of `parent` (when those notes are in
// the map), so that the tree shows it in one place only.
void reparent(NoteMachine &notes, const QString &id, const QString &oldParent, const QString &parent)
{
    if (oldParent == parent)
        return;
    if (const std::shared_ptr<Entity> old = oldParent.isEmpty() ? nullptr : notes.getEntityById(oldParent);
        old && old->children.contains(id)) {
        Entity::Update u;
        u.children = old->children;
        u.children->removeAll(id);
        u.updateTime = old->updateTime;
        old->update(u);
        queueNoteSave(*old);
    }
    if (const std::shared_ptr<Entity> now = parent.isEmpty() ? nullptr : notes.getEntityById(parent);
        now && !now->children.contains(id)) {
        Entity::Update u;
        u.children = now->children;
        u.children->append(id);
        u.updateTime = now->updateTime;
        now->update(u);
        queueNoteSave(*now);
    }
}

// Whether note `id` is `ancestor` or lies below it, following the parents known here.
bool isBelow(const NoteMachine &notes, QString id, const QString &ancestor)
{
    QSet<QString> seen;
    while (!id.isEmpty() && !seen.contains(id)) {
        if (id == ancestor)
            return true;
        seen.insert(id);
        const std::shared_ptr<Entity> note = notes.getEntityById(id);
        id = note ? note->parent : QString();
    }
    return false;
}

} // namespace

void CloudApi::publish(NoteMachine &notes, bool force)
{
    if (!force && m_runs > 0 && m_lastPublish.isValid() && m_lastPublish.elapsed() < publishIntervalMs) {
        m_publishPending = true;
        return;
    }
    if (m_publishing) {
        m_publishPending = true;
        return;
    }
    m_publishPending = false;
    m_lastPublish.start();
    m_publishing = true;
    // The index once, without touching lastUpdateTime; then the note list and the folder order,
    // each in a turn of its own.
    ++counters.indexSaves;
    QPointer<NoteMachine> machine(&notes);
    notes.saveInSlices(kPublishSliceMs, [this, machine](bool) {
        QTimer::singleShot(0, m_context.get(), [this, machine] {
                        if (machine) {
                // The list shown stays the one open: the recycle bin, the favourites or all notes.
                const QString &shown = machine->curFoldType;
                machine->updateSearchList(shown == QLatin1String("RECYCLE")     ? machine->recycleList
                                          : shown == QLatin1String("FAVOURITE") ? machine->favList
                                                                                : machine->allNoteList);
            }
            QTimer::singleShot(0, m_context.get(), [this, machine] {
                                if (machine) {
                    machine->sortFolderList(machine->foldList);
                    machine->refresh();
                }
                m_publishing = false;
                if (m_afterPublish.empty())
                    return;
                // Batches taken after this one started are published before anyone waiting runs.
                if (machine && m_publishPending)
                    return publish(*machine, true);
                const std::vector<std::function<void()>> waiting = std::exchange(m_afterPublish, {});
                for (const std::function<void()> &then : waiting)
                    then();
            });
        });
    });
}

void CloudApi::afterPublishing(NoteMachine &notes, std::function<void()> then)
{
    if (!m_publishing && !m_publishPending)
        return then();
    m_afterPublish.push_back(std::move(then));
    if (!m_publishing)
        publish(notes, true);
}

QVariantMap CloudApi::verifySync(NoteMachine &notes)
{
    QVariantMap check = verifyCloud(notes);
    if (!isOk(check))
        return check;
    // A sync key that is not an MD5 digest (a damaged entry) encrypts nothing: refused as if missing.
    if (notes.userInfo.value(QStringLiteral("cloudSyncEncryptEnabled")).toBool() && !SyncCrypto::isValidKey(notes.md5key))
        return error(S::currentOrEnglish().secretTip());
    if (SyncCrypto::isEncryptionActive(notes) && notes.md5key == m_refusedKey)
        return error(CloudTexts::syncPasswordDiffers());
    return check;
}

void CloudApi::withFreshProfile(NoteMachine &notes, qint64 maxAgeMs, Done then)
{
    if (maxAgeMs > 0 && m_profileAt.isValid() && m_profileAt.elapsed() < maxAgeMs)
        return then(ok());
    // Signed out, the caller's own check refuses and says why.
    if (getToken(notes).isEmpty())
        return then(ok());
    getUserInfoApi(notes, [then](const QVariantMap &profile) { then(isOk(profile) ? ok() : profile); });
}

namespace {
// Notes whose text the key check looks at, at most, and per request.
constexpr int kKeyProbeNotes = 30;
constexpr int kKeyProbeBatch = 10;
// Texts of one record the key check looks at.
constexpr int kKeyProbeTextsPerRecord = 4;

// How the texts of returned records answer to a key: some decrypt (matched), or cipher texts
// are there and none decrypts (mismatched); texts that are no cipher text at all (plain) weigh
// against a refusal: a note of the general mode may hold some Base64 of its own.
struct KeyEvidence
{
    int matched = 0;
    int mismatched = 0;
    int plain = 0;
    [[nodiscard]] bool refuses() const { return matched == 0 && mismatched > 0 && mismatched >= plain; }
};

KeyEvidence keyEvidence(const OrderedJson &docs, const QString &key, const QString &previous)
{
    KeyEvidence evidence;
    if (!docs.is_array())
        return evidence;
    for (const OrderedJson &record : docs) {
        if (!record.is_object())
            continue;
        const auto status = record.find("status");
        if (status == record.end() || !status->is_number_integer() || (status->get<int>() != 0 && status->get<int>() != 1))
            continue;
        QStringList texts;
        if (const auto contents = record.find("contents"); contents != record.end() && contents->is_array()) {
            for (const OrderedJson &item : *contents) {
                const auto c = item.is_object() ? item.find("content") : item.end();
                if (item.is_object() && c != item.end() && c->is_string())
                    texts << text(*c);
            }
        }
        if (const auto summary = record.find("summary"); summary != record.end() && summary->is_string())
            texts << text(*summary);
        int tried = 0;
        for (const QString &t : std::as_const(texts)) {
            if (t.isEmpty() || t == QLatin1String("{{SPACE}}"))
                continue;
            if (++tried > kKeyProbeTextsPerRecord)
                break;
            if (!EncryptData::looksLikeCipher(t)) {
                ++evidence.plain;
                continue;
            }
            if (EncryptData::decryptAES(t, key)
                || (SyncCrypto::isValidKey(previous) && EncryptData::decryptAES(t, previous))) {
                ++evidence.matched;
                return evidence;
            }
            ++evidence.mismatched;
        }
    }
    return evidence;
}
} // namespace

void CloudApi::ensureKeyVerified(NoteMachine &notes, const QStringList &candidates, Done done)
{
    if (!SyncCrypto::isEncryptionActive(notes) || notes.md5key == m_verifiedKey)
        return done(ok());
    if (notes.md5key == m_refusedKey)
        return done(error(CloudTexts::syncPasswordDiffers()));
    const bool running = !m_keyWaiters.empty();
    m_keyWaiters.push_back(std::move(done));
    if (running)
        return;
    QStringList ids;
    for (const QStringList *list : std::initializer_list<const QStringList *>{&candidates, &notes.allNoteList, &notes.recycleList}) {
        for (const QString &id : *list) {
            if (ids.size() >= kKeyProbeNotes)
                break;
            if (isUuidShaped(id) && !ids.contains(id))
                ids << id;
        }
    }
    probeKey(notes, ids, 0);
}

void CloudApi::probeKey(NoteMachine &notes, QStringList ids, int probes)
{
    const QString key = notes.md5key;
    if (ids.isEmpty()) {
        // Nothing the service holds shows another key.
        m_verifiedKey = key;
        return finishKeyCheck(ok());
    }
    // The notes are asked for as not held here, so that the service sends its copies and keeps
    // them as they are.
    OrderedJson records = OrderedJson::array();
    for (const QString &id : ids.mid(0, kKeyProbeBatch))
        records.push_back(deletedRecord(id, false));
    ids = ids.mid(kKeyProbeBatch);
    OrderedJson body = OrderedJson::object();
    body["docs"] = std::move(records);
    ++counters.keyProbes;
    QPointer<NoteMachine> machine(&notes);
    m_client->post(QStringLiteral("/doc/list/v2"), body, [this, machine, key, ids, probes](const ApiReply &reply) mutable {
        if (!machine)
            return finishKeyCheck(error(reply.message));
        if (!reply.ok)
            return finishKeyCheck(handleLoginError(*machine, reply));
        if (machine->md5key != key) {
            // The password changed meanwhile: the new key is checked from the start.
            if (!SyncCrypto::isEncryptionActive(*machine) || machine->md5key == m_verifiedKey)
                return finishKeyCheck(ok());
            return probeKey(*machine, machine->allNoteList.mid(0, kKeyProbeNotes), 0);
        }
        static const OrderedJson kNone = OrderedJson::array();
        const auto docs = reply.data.is_object() ? reply.data.find("docs") : reply.data.end();
        const KeyEvidence evidence =
            keyEvidence(reply.data.is_object() && docs != reply.data.end() ? *docs : kNone, key, SyncCrypto::previousKey(*machine));
        if (evidence.matched > 0) {
            m_verifiedKey = key;
            return finishKeyCheck(ok());
        }
        if (evidence.refuses()) {
            qCWarning(lcCloud) << "the sync key does not decrypt the service's notes: nothing is uploaded under it";
            m_refusedKey = key;
            return finishKeyCheck(error(CloudTexts::syncPasswordDiffers()));
        }
        if (probes + 1 >= kKeyProbeNotes / kKeyProbeBatch)
            ids.clear();
        probeKey(*machine, ids, probes + 1);
    });
}

void CloudApi::finishKeyCheck(const QVariantMap &result)
{
    const std::vector<Done> waiting = std::exchange(m_keyWaiters, {});
    for (const Done &done : waiting)
        done(result);
}

void CloudApi::setIsUpdating(NoteMachine &notes, bool updating)
{
    if (notes.isUpdating == updating)
        return;
    notes.isUpdating = updating;
    notes.refresh();
}

void CloudApi::dealWithTag(NoteMachine &notes, const QStringList &tags)
{
    for (const QString &tag : tags) {
        if (!notes.tagList.contains(tag))
            notes.tagList.append(tag);
    }
}

void CloudApi::dealWithStatus(NoteMachine &notes, int status, const QString &id, const QString &parentId)
{
    const bool root = parentId.isEmpty();
    if (status == 0) {
        if (!notes.allNoteList.contains(id))
            notes.allNoteList.append(id);
        notes.recycleList.removeAll(id);
        notes.deletedList.removeAll(id);
        if (root && !notes.foldList.contains(id))
            notes.foldList.append(id);
        // A note below another is not a root note any more.
        if (!root)
            notes.foldList.removeAll(id);
        return;
    }
    notes.allNoteList.removeAll(id);
    if (status == 1) {
        if (!notes.recycleList.contains(id))
            notes.recycleList.append(id);
        notes.deletedList.removeAll(id);
    } else {
        notes.recycleList.removeAll(id);
        if (!notes.deletedList.contains(id))
            notes.deletedList.append(id);
    }
    if (root)
        notes.foldList.removeAll(id);
    notes.favList.removeAll(id);
}

void CloudApi::checkUpdateApi(NoteMachine &notes, Done done)
{
    const QVariantMap check = verifySync(notes);
    if (!isOk(check)) {
        later(m_context.get(), std::move(done), check);
        return;
    }
    OrderedJson body = OrderedJson::object();
    body["updateTime"] = lastSyncTime;
    ++counters.requests;
    QPointer<NoteMachine> machine(&notes);
    m_client->post(QStringLiteral("/doc/check-user"), body, [this, machine, done](const ApiReply &reply) {
        if (!machine)
            return done(error(reply.message));
        if (!reply.ok)
            return done(handleLoginError(*machine, reply));
        if (!reply.data.is_object())
            return done(invalidError(QStringLiteral("check-user data is not an object")));
        const auto need = reply.data.find("needSync");
        done(ok({{QStringLiteral("isNeedUpdate"), need != reply.data.end() && need->is_boolean() && need->get<bool>()}}));
    });
}

void CloudApi::checkNotesUpdateApi(NoteMachine &notes, Done done)
{
    const QVariantMap check = verifySync(notes);
    if (!isOk(check)) {
        later(m_context.get(), std::move(done), check);
        return;
    }
    OrderedJson docs = OrderedJson::array();
    auto entry = [&docs](const QString &id, OrderedJson updateTime, int status) {
        docs.push_back(OrderedJson{{"docId", toStd(id)}, {"updateTime", std::move(updateTime)}, {"status", status}});
    };
    for (const QString &id : std::as_const(notes.allNoteList)) {
        const std::shared_ptr<Entity> note = notes.getEntityById(id);
        entry(id, note ? OrderedJson(note->updateTime) : OrderedJson(), 0);
    }
    for (const QString &id : std::as_const(notes.recycleList)) {
        const std::shared_ptr<Entity> note = notes.getEntityById(id);
        entry(id, note ? OrderedJson(note->updateTime) : OrderedJson(), 1);
    }
    for (const QString &id : std::as_const(notes.deletedList))
        entry(id, 0, 2);
    OrderedJson body = OrderedJson::object();
    body["docs"] = std::move(docs);
    ++counters.requests;
    QPointer<NoteMachine> machine(&notes);
    m_client->post(QStringLiteral("/doc/check-all"), body, [this, machine, done](const ApiReply &reply) {
        if (!machine)
            return done(error(reply.message));
        if (!reply.ok)
            return done(handleLoginError(*machine, reply));
        if (!reply.data.is_array())
            return done(invalidError(QStringLiteral("check-all data is not a list")));
        // An entry that names no note id is left out; the others are exchanged.
        QStringList ids;
        int skipped = 0;
        for (const OrderedJson &item : reply.data) {
            const auto id = item.is_object() ? item.find("id") : item.end();
            if (!item.is_object() || id == item.end() || !isNoteId(*id)) {
                ++skipped;
                continue;
            }
            if (!ids.contains(text(*id)))
                ids << text(*id);
        }
        if (skipped > 0) {
            invalidReply(QStringLiteral("check-all named %1 thing(s) that are not note ids; left out").arg(skipped));
            counters.skippedRecords += skipped;
        }
        done(ok({{QStringLiteral("docs"), ids}, {QStringLiteral("skipped"), skipped}}));
    });
}

void CloudApi::getNotesNewApi(NoteMachine &notes, const QStringList &ids, Done done)
{
    const QVariantMap check = verifySync(notes);
    if (!isOk(check)) {
        later(m_context.get(), std::move(done), check);
        return;
    }
    OrderedJson records = OrderedJson::array();
    QHash<QString, qint64> sentTimes;
    for (const QString &id : ids) {
        if (!isUuidShaped(id))
            continue;
        if (notes.deletedList.contains(id)) {
            records.push_back(deletedRecord(id, true));
            continue;
        }
        const bool known = notes.getEntityById(id) != nullptr || notes.rawNoteBytes(id, 0).has_value();
        const std::shared_ptr<Entity> note = known ? notes.getEntityDetailById(id) : nullptr;
        if (!note) {
            // A file that is there but unreadable is neither sent nor replaced.
            if (!known)
                records.push_back(deletedRecord(id, false));
            continue;
        }
        if (note->status == 2) {
            records.push_back(deletedRecord(id, true));
        } else {
            records.push_back(fullRecord(notes, *note, true));
            sentTimes.insert(id, note->updateTime);
            ++counters.notesSent;
        }
        if (id != notes.curEntityId)
            note->clearContent();
    }
    OrderedJson body = OrderedJson::object();
    body["docs"] = std::move(records);
    ++counters.requests;
    QPointer<NoteMachine> machine(&notes);
    m_client->post(QStringLiteral("/doc/list/v2"), body, [this, machine, done, sentTimes](ApiReply &reply) {
        if (!machine)
            return done(error(reply.message));
        if (!reply.ok)
            return done(handleLoginError(*machine, reply));
        if (!reply.data.is_object())
            return done(invalidError(QStringLiteral("list data is not an object")));
        const auto docsAt = reply.data.find("docs");
        // The records are moved, not copied: a big text is handed to a worker thread as it came.
        auto docs = std::make_shared<OrderedJson>(docsAt == reply.data.end() || docsAt->is_null() ? OrderedJson::array()
                                                                                                  : std::move(*docsAt));
        if (!docs->is_array())
            return done(invalidError(QStringLiteral("list docs is not a list")));
        const auto syncAt = reply.data.find("syncTime");
        if (syncAt != reply.data.end() && !syncAt->is_null() && !syncAt->is_number_integer())
            return done(invalidError(QStringLiteral("list syncTime is not an integer")));
        const std::optional<qint64> syncTime =
            syncAt != reply.data.end() && syncAt->is_number_integer() ? std::optional<qint64>(syncAt->get<qint64>()) : std::nullopt;
        // Every record is checked before it is written; one that cannot be used is left out and
        // the others are taken.
        QList<bool> usable;
        int skipped = 0;
        for (const OrderedJson &record : *docs) {
            QString why;
            usable << validRecord(record, &why);
            if (!usable.constLast()) {
                invalidReply(why + QStringLiteral("; the record is left out"));
                ++skipped;
            }
        }
        decodeBigRecords(*machine, docs, usable, [this, machine, done, sentTimes, docs, usable, skipped, syncTime](const DecodedTexts &decoded) {
            if (!machine)
                return done(error(QString()));
            NoteMachine &notes = *machine;
            for (qsizetype i = 0; i < usable.size(); ++i) {
                if (usable.at(i))
                    applyRecord(notes, docs->at(size_t(i)), false, sentTimes, decoded.value(i).get());
            }
            counters.skippedRecords += skipped;
            for (auto it = sentTimes.cbegin(); it != sentTimes.cend(); ++it)
                m_resend.remove(it.key());
            if (syncTime)
                notes.lastUpdateTime = *syncTime;
            notes.totalCount = notes.entityVos.size();
            publish(notes, false);
            QVariantMap result = ok({{QStringLiteral("isCurrentUpdate"), false}});
            if (syncTime)
                result.insert(QStringLiteral("syncTime"), *syncTime);
            done(result);
        });
    });
}

struct DecodedRecordText
{
    QStringList blocks;       // decoded; one whose decoding needs the local block is left as it came
    QList<qsizetype> notices; // those blocks (Decoder::needsLocal)
    QString text;             // the blocks joined, when there is no such block
    SyncCrypto::DecodeReport report;
};

namespace {

// Records whose blocks hold at least this many bytes have them decoded on a worker thread.
constexpr size_t kDecodeOnWorkerBytes = 1 << 20;

size_t contentBytes(const OrderedJson &record)
{
    size_t bytes = 0;
    const auto contents = record.is_object() ? record.find("contents") : record.end();
    if (!record.is_object() || contents == record.end() || !contents->is_array())
        return 0;
    for (const OrderedJson &item : *contents) {
        const auto c = item.is_object() ? item.find("content") : item.end();
        if (item.is_object() && c != item.end() && c->is_string())
            bytes += c->get_ref<const std::string &>().size();
    }
    return bytes;
}

// The blocks of a record's "contents", decoded (on any thread: it touches only its arguments).
DecodedRecordText decodeContents(const OrderedJson &contents, const SyncCrypto::Decoder &decoder)
{
    DecodedRecordText out;
    out.blocks.reserve(qsizetype(contents.size()));
    for (const OrderedJson &item : contents) {
        const auto c = item.find("content");
        const QString received = c == item.end() || c->is_null() ? QString() : text(*c);
        if (decoder.needsLocal(received)) {
            out.notices << out.blocks.size();
            out.blocks << received;
            continue;
        }
        out.blocks << decoder.decode(received, &out.report);
    }
    if (out.notices.isEmpty())
        out.text = joinBlocks(out.blocks);
    return out;
}

} // namespace

void CloudApi::decodeBigRecords(NoteMachine &notes, std::shared_ptr<const OrderedJson> records, const QList<bool> &usable,
                                std::function<void(const DecodedTexts &)> then)
{
    QList<qsizetype> big;
    for (qsizetype i = 0; i < usable.size(); ++i) {
        if (usable.at(i) && contentBytes(records->at(size_t(i))) >= kDecodeOnWorkerBytes)
            big << i;
    }
    if (big.isEmpty())
        return then({});
    const SyncCrypto::Decoder decoder = SyncCrypto::Decoder::of(notes);
    auto *watcher = new QFutureWatcher<DecodedTexts>(m_context.get());
    QObject::connect(watcher, &QFutureWatcher<DecodedTexts>::finished, m_context.get(), [watcher, then] {
        watcher->deleteLater();
        then(watcher->future().result());
    });
    watcher->setFuture(QtConcurrent::run([records, big, decoder] {
        DecodedTexts decoded;
        for (const qsizetype i : big) {
            const OrderedJson &record = records->at(size_t(i));
            decoded.insert(i, std::make_shared<const DecodedRecordText>(decodeContents(record["contents"], decoder)));
        }
        return decoded;
    }));
}

std::shared_ptr<Entity> CloudApi::applyRecord(NoteMachine &notes, const OrderedJson &record, bool keepLoaded,
                                              const QHash<QString, qint64> &sentTimes, const DecodedRecordText *decodedText)
{
    const QString id = text(record["docId"]);
    const int status = record["status"].get<int>();
    QString parentId = text(record["parentId"]);
    if (parentId == QLatin1String("0"))
        parentId.clear();
    std::shared_ptr<Entity> note;
    if (status == 0 || status == 1) {
        // The open note with edits not saved yet keeps them; the next exchange sends them.
        const bool current = id == notes.curEntityId;
        if (current) {
            const std::shared_ptr<Entity> open = notes.curEntity ? notes.curEntity : notes.getEntityById(id);
            const bool changedSince = open && sentTimes.contains(id) && open->updateTime != sentTimes.value(id);
            if (changedSince || (mayReplaceCurrent && !mayReplaceCurrent(id))) {
                qCInfo(lcCloud) << "kept the open note's unsaved edits over a record from the service";
                return nullptr;
            }
        }
        const bool known = notes.getEntityById(id) != nullptr;
        note = known || unreadableFileExists(notes, id) ? notes.getEntityDetailById(id) : nullptr;
        if (!note && (known || unreadableFileExists(notes, id))) {
            qCWarning(lcCloud) << "a note file that cannot be read was not replaced by a record from the service";
            return nullptr;
        }
        const bool created = !note;
        if (created) {
            const qint64 createTime = optionalInteger(record, "createTime").value_or(0);
            Entity::NewOptions options;
            options.id = id;
            options.parent = parentId;
            note = std::make_shared<Entity>(createTime >= kVersionCutOff ? notes.version : QString(), options);
        }
        const QString oldParent = created ? QString() : note->parent;
        // What the editor shows of the open note, to tell whether it must show it again.
        auto shown = [](const Entity &n) {
            return std::make_tuple(n.content, n.title, n.paint, n.flowChartContent, n.mindMapContent);
        };
        const auto before = shown(*note);
        std::optional<QStringList> tags;
        if (status == 0) {
            if (record.contains("tags") && record["tags"].is_array())
                tags = textList(record["tags"]);
            const auto fav = record.find("isFav");
            const bool isFav = fav != record.end() && fav->is_boolean() && fav->get<bool>();
            if (isFav && !notes.favList.contains(id))
                notes.favList.append(id);
            else if (!isFav)
                notes.favList.removeAll(id);
        }
        Entity::Update u;
        u.title = optionalText(record, "title");
        u.status = status;
        if (const auto secret = record.find("isSecret"); secret != record.end() && secret->is_boolean())
            u.isSecret = secret->get<bool>();
        u.askParentId = optionalText(record, "askParentId");
        u.bgFilePath = optionalText(record, "bgFilePath");
        u.mindMapContent = optionalText(record, "mindMapContent");
        u.flowChartContent = optionalText(record, "flowChartContent");
        SyncCrypto::DecodeReport decoded;
        if (decodedText) {
            // Decoded on a worker thread; a block that may be the notice of a local block is
            // compared with it here.
            decoded = decodedText->report;
            if (decodedText->notices.isEmpty()) {
                u.content = decodedText->text;
            } else {
                QStringList blocks = decodedText->blocks;
                const QStringList local = note->content ? splitBlocks(*note->content) : QStringList();
                const SyncCrypto::Decoder decoder = SyncCrypto::Decoder::of(notes);
                for (const qsizetype i : decodedText->notices) {
                    if (i < local.size() && SyncCrypto::isTooLongNoticeOf(blocks.at(i), local.at(i)))
                        blocks[i] = local.at(i);
                    else
                        blocks[i] = decoder.decode(blocks.at(i), &decoded, i < local.size() ? &local.at(i) : nullptr);
                }
                u.content = joinBlocks(blocks);
            }
        } else if (record.contains("contents") && record["contents"].is_array()) {
            const QStringList local = note->content ? splitBlocks(*note->content) : QStringList();
            u.content = joinBlocks(SyncCrypto::convertBlocks(notes, itemContents(record["contents"]), local, &decoded));
        }
        if (const std::optional<QString> summary = optionalText(record, "summary"))
            u.summary = SyncCrypto::convertToSting(notes, *summary, &decoded);
        if (record.contains("paints") && record["paints"].is_array()) {
            std::vector<std::string> paint;
            for (const QString &stroke : itemContents(record["paints"]))
                paint.push_back(toStd(stroke));
            u.paint = StrokeList(std::move(paint));
        }
        // A parent below this note would make a loop in the tree: the note goes to the root.
        if (!parentId.isEmpty() && isBelow(notes, parentId, id)) {
            qCWarning(lcCloud) << "a record would put a note below itself; it stays a root note";
            parentId.clear();
        }
        u.parent = parentId;
        u.height = optionalSize(record, "height");
        u.width = optionalSize(record, "width");
        // Without the service's time the note keeps its own: never 0, never "now".
        u.updateTime = optionalInteger(record, "syncTime").value_or(note->updateTime);
        rememberServerTime(id, record);
        // Text the service still holds under the key before the last password change: taken, and
        // stamped as changed here so that the next exchange sends it under the current key.
        if (decoded.usedPreviousKey) {
            u.updateTime = std::max(*u.updateTime + 1, Clock::now());
            ++counters.previousKeyReads;
        }
        if (decoded.encryptedElsewhere)
            ++counters.encryptedElsewhere;
        u.createTime = optionalInteger(record, "createTime");
        u.tags = tags;
        if (record.contains("childs") && record["childs"].is_array()) {
            QStringList childs = textList(record["childs"]);
            childs.removeAll(id);
            childs.removeIf([&](const QString &child) { return isBelow(notes, id, child); });
            if (!childs.isEmpty())
                notes.sortFolderList(childs);
            u.children = childs;
        }
        note->update(u);
        if (tags)
            dealWithTag(notes, *tags);
        notes.entityVos.insert(id, note);
        // Written on the save queue's thread, the open note too: a big text never holds the
        // window, and the editor's own later saves of it land after this one.
        queueNoteSave(*note);
        if (status == 0)
            reparent(notes, id, oldParent, parentId);
        ++counters.notesApplied;
        if (current) {
            const bool same = notes.curEntity == note && shown(*note) == before;
            notes.curEntity = note;
            if (currentReplaced && !same)
                currentReplaced(note);
        } else if (!keepLoaded) {
            note->clearContent();
        }
    } else if (status == 2) {
        const bool current = id == notes.curEntityId;
        if (notes.entityVos.contains(id))
            notes.deleteEntityForever(id, false, false);
        if (current && currentReplaced)
            currentReplaced(nullptr);
    }
    dealWithStatus(notes, status, id, parentId);
    return note;
}

void CloudApi::getGlobalTagsApi(NoteMachine &notes, Done done)
{
    const QVariantMap check = verifySync(notes);
    if (!isOk(check)) {
        later(m_context.get(), std::move(done), check);
        return;
    }
    ++counters.requests;
    QPointer<NoteMachine> machine(&notes);
    m_client->post(QStringLiteral("/doc/tags"), OrderedJson(), [this, machine, done](const ApiReply &reply) {
        if (!machine)
            return done(error(reply.message));
        if (!reply.ok)
            return done(handleLoginError(*machine, reply));
        if (!reply.data.is_object())
            return done(invalidError(QStringLiteral("tags data is not an object")));
        const auto tags = reply.data.find("tags");
        if (tags != reply.data.end() && !tags->is_null()) {
            if (!isTextList(reply.data, "tags", false))
                return done(invalidError(QStringLiteral("tags are not texts")));
            machine->tagList.clear();
            dealWithTag(*machine, textList(*tags));
        }
        done(ok());
    });
}

void CloudApi::beforeUpload(NoteMachine &notes, const QStringList &candidates, Done then)
{
    const QVariantMap check = verifySync(notes);
    if (!isOk(check)) {
        later(m_context.get(), std::move(then), check);
        return;
    }
    QPointer<NoteMachine> machine(&notes);
    withFreshProfile(notes, profileMaxAgeMs, [this, machine, candidates, then](const QVariantMap &profile) {
        if (!machine)
            return then(error(QString()));
        if (!isOk(profile))
            return then(profile);
        // The profile may have just said that the account encrypts now.
        const QVariantMap again = verifySync(*machine);
        if (!isOk(again))
            return then(again);
        ensureKeyVerified(*machine, candidates, then);
    });
}

void CloudApi::getDockNewApi(NoteMachine &notes, const QString &id, FetchDone done)
{
    if (!isUuidShaped(id)) {
        const QVariantMap check = error(S::currentOrEnglish().serviceError());
        QTimer::singleShot(0, m_context.get(), [done, check] { done(check, nullptr); });
        return;
    }
    QPointer<NoteMachine> machine(&notes);
    beforeUpload(notes, {id}, [this, machine, id, done](const QVariantMap &check) {
        if (!isOk(check) || !machine)
            return done(check, nullptr);
        uploadNote(*machine, id, done);
    });
}

void CloudApi::uploadNote(NoteMachine &notes, const QString &id, FetchDone done)
{
    OrderedJson record;
    qint64 sent = 0;
    const bool known = notes.getEntityById(id) != nullptr || notes.rawNoteBytes(id, 0).has_value();
    const std::shared_ptr<Entity> note = known ? notes.getEntityDetailById(id) : nullptr;
    if (!note && known) {
        QTimer::singleShot(0, m_context.get(), [done] { done(error(S::currentOrEnglish().serviceError()), nullptr); });
        return;
    }
    if (!note)
        record = deletedRecord(id, false);
    else if (note->status == 2)
        record = deletedRecord(id, true);
    else {
        record = fullRecord(notes, *note, false);
        sent = note->updateTime;
    }
    ++counters.requests;
    QPointer<NoteMachine> machine(&notes);
    m_client->post(QStringLiteral("/doc/save"), record, [this, machine, id, sent, done](ApiReply &reply) {
        if (!machine)
            return done(error(reply.message), nullptr);
        if (!reply.ok)
            return done(handleLoginError(*machine, reply), nullptr);
        if (!reply.data.is_object() || !reply.data.contains("status"))
            return done(error(S::currentOrEnglish().serviceError()), nullptr);
        QString why;
        if (!validRecord(reply.data, &why) || text(reply.data["docId"]) != id) {
            invalidReply(why.isEmpty() ? QStringLiteral("a record for another note") : why);
            return done(error(S::currentOrEnglish().serviceError()), nullptr);
        }
        QHash<QString, qint64> sentTimes;
        if (sent)
            sentTimes.insert(id, sent);
        auto records = std::make_shared<OrderedJson>(OrderedJson::array());
        records->push_back(std::move(reply.data));
        decodeBigRecords(*machine, records, {true}, [this, machine, id, sentTimes, records, done](const DecodedTexts &decoded) {
            if (!machine)
                return done(error(QString()), nullptr);
            std::shared_ptr<Entity> applied = applyRecord(*machine, records->at(0), true, sentTimes, decoded.value(0).get());
            machine->save(QString(), false);
            done(ok({{QStringLiteral("entity"), QVariant()}}), applied ? applied : machine->getEntityById(id));
        });
    });
}

void CloudApi::checkDockApi(NoteMachine &notes, const QString &id, qint64 updateTime, Done done)
{
    const QVariantMap check = verifySync(notes);
    if (!isOk(check)) {
        later(m_context.get(), std::move(done), check);
        return;
    }
    OrderedJson body = OrderedJson::object();
    body["docId"] = toStd(id);
    body["updateTime"] = updateTime;
    QPointer<NoteMachine> machine(&notes);
    m_client->post(QStringLiteral("/doc/check"), body, [this, machine, done](const ApiReply &reply) {
        if (!machine)
            return done(error(reply.message));
        if (!reply.ok)
            return done(handleLoginError(*machine, reply));
        const auto need = reply.data.is_object() ? reply.data.find("needSync") : reply.data.end();
        done(ok({{QStringLiteral("isNeedUpdate"), reply.data.is_object() && need != reply.data.end()
                                                       && need->is_boolean() && need->get<bool>()}}));
    });
}

namespace {
// Takes the service's time of a change as the note's update time (a missing or zero time changes
// nothing).
// Takes the service's time of a post as the note's update time, so that the next exchange sees
// it in step. A note changed here since the post went out (its time is no longer `sentAt`), or
// one that must be sent whole again (`resend`), stays ahead of the service instead: taking the
// time would hide that change from the next exchange.
void takeSyncTime(NoteMachine &notes, const QString &id, const OrderedJson &data, qint64 sentAt, bool resend)
{
    const auto at = data.is_object() ? data.find("syncTime") : data.end();
    if (!data.is_object() || at == data.end() || !at->is_number_integer() || at->get<qint64>() <= 0)
        return;
    const std::shared_ptr<Entity> note = notes.getEntityById(id);
    if (!note)
        return;
    const qint64 syncTime = at->get<qint64>();
    Entity::Update u;
    if (resend || note->updateTime != sentAt)
        u.updateTime = std::max(note->updateTime, syncTime + 1);
    else
        u.updateTime = syncTime;
    note->update(u);
    note->save();
}

qint64 updateTimeOf(const NoteMachine &notes, const QString &id)
{
    const std::shared_ptr<Entity> note = notes.getEntityById(id);
    return note ? note->updateTime : -1;
}
} // namespace

void CloudApi::updateExtraApi(NoteMachine &notes, const QString &id, const QString &field, const QString &value, Done done)
{
    const QVariantMap check = verifySync(notes);
    if (!isOk(check)) {
        later(m_context.get(), std::move(done), check);
        return;
    }
    OrderedJson body = OrderedJson::object();
    body["docId"] = toStd(id);
    body["status"] = 0;
    // Never older than the service's last stamp of the note known here (a block post's answer,
    // say): a service that keeps the newer copy would refuse it, also when this computer's clock
    // is behind the service's.
    body["updateTime"] = std::max({Clock::now(), updateTimeOf(notes, id) + 1, m_serverTimes.value(id) + 1});
    const QString key = field == QLatin1String("parent") ? QStringLiteral("parentId") : field;
    if (key == QLatin1String("height") || key == QLatin1String("width"))
        body[toStd(key)] = value.toLongLong();
    else
        body[toStd(key)] = toStd(value);
    QPointer<NoteMachine> machine(&notes);
    const qint64 sentAt = updateTimeOf(notes, id);
    m_client->post(QStringLiteral("/doc/extra-save/v2"), body, [this, machine, id, sentAt, done](const ApiReply &reply) {
        if (!machine)
            return done(error(reply.message));
        if (!reply.ok)
            return done(handleLoginError(*machine, reply));
        // Without a time of its own the service did not take the field (it holds a newer copy,
        // or not the note): that is not sent, and the caller may send it again.
        const auto at = reply.data.is_object() ? reply.data.find("syncTime") : reply.data.end();
        if (!reply.data.is_object() || at == reply.data.end() || !at->is_number_integer() || at->get<qint64>() <= 0) {
            qCInfo(lcCloud) << "the service did not take a field post";
            return done(error(CloudTexts::fieldRefused()));
        }
        rememberServerTime(id, reply.data);
        takeSyncTime(*machine, id, reply.data, sentAt, m_resend.contains(id));
        done(ok());
    });
}

void CloudApi::rememberServerTime(const QString &id, const OrderedJson &data)
{
    const auto at = data.is_object() ? data.find("syncTime") : data.end();
    if (!data.is_object() || at == data.end() || !at->is_number_integer() || at->get<qint64>() <= 0)
        return;
    qint64 &known = m_serverTimes[id];
    known = std::max(known, at->get<qint64>());
}

void CloudApi::updateExtraApi(NoteMachine &notes, const QString &id, const QString &field, const QString &value)
{
    updateExtraApi(notes, id, field, value, [](const QVariantMap &) {});
}

void CloudApi::updateDockLineApi(NoteMachine &notes, const QString &id, const QList<ChangeEntry> &changes, bool paints,
                                 Done done)
{
    const QVariantMap check = verifySync(notes);
    if (!isOk(check)) {
        later(m_context.get(), std::move(done), check);
        return;
    }
    if (paints)
        return postBlocks(notes, id, changes, paints, std::move(done));
    // Text: never in the clear to an account that encrypts, never under a key not its own.
    QPointer<NoteMachine> machine(&notes);
    beforeUpload(notes, {id}, [this, machine, id, changes, done](const QVariantMap &ready) {
        if (!isOk(ready) || !machine)
            return done(ready);
        postBlocks(*machine, id, changes, false, done);
    });
}

void CloudApi::postBlocks(NoteMachine &notes, const QString &id, const QList<ChangeEntry> &changes, bool paints, Done done)
{
    OrderedJson body = OrderedJson::object();
    body["docId"] = toStd(id);
    OrderedJson entries = OrderedJson::array();
    for (const ChangeEntry &change : changes) {
        OrderedJson content;
        if (paints)
            content = change.content ? OrderedJson(toStd(*change.content)) : OrderedJson();
        else if (!change.content)
            content = "";
        else
            content = toStd(SyncCrypto::encodeBlock(notes, *change.content));
        entries.push_back(OrderedJson{{"index", change.index}, {"content", std::move(content)}});
    }
    body[paints ? "paints" : "contents"] = std::move(entries);
    QPointer<NoteMachine> machine(&notes);
    const qint64 sentAt = updateTimeOf(notes, id);
    m_client->post(QStringLiteral("/doc/line/save/v2"), body, [this, machine, id, sentAt, done](const ApiReply &reply) {
        if (!machine)
            return done(error(reply.message));
        if (!reply.ok)
            return done(handleLoginError(*machine, reply));
        rememberServerTime(id, reply.data);
        takeSyncTime(*machine, id, reply.data, sentAt, m_resend.contains(id));
        done(ok());
    });
}

void CloudApi::updateAllNoteEditTime(NoteMachine &notes)
{
    const QStringList ids = notes.allNoteList;
    for (const QString &id : ids) {
        const std::shared_ptr<Entity> note = notes.getEntityDetailById(id);
        if (!note)
            continue;
        if (note->isLoaded()) {
            Entity::Update u;
            u.updateTime = Clock::now();
            note->update(u);
            note->save();
        }
        if (id != notes.curEntityId)
            note->clearContent();
    }
    // The index's update time tells the next synchronisation that there are local changes.
    notes.save();
}

void CloudApi::resendAllNotes(NoteMachine &notes)
{
    updateAllNoteEditTime(notes);
    for (const QString &id : notes.allNoteList)
        m_resend.insert(id);
}

// ---- note state calls ----

void CloudApi::postStateCall(NoteMachine &notes, const QString &path, const OrderedJson &body, const QString &id,
                             bool stamp, Done done)
{
    const QVariantMap check = verifySync(notes);
    if (!isOk(check)) {
        later(m_context.get(), std::move(done), check);
        return;
    }
    QPointer<NoteMachine> machine(&notes);
    const qint64 sentAt = updateTimeOf(notes, id);
    m_client->post(path, body, [this, machine, id, stamp, sentAt, done](const ApiReply &reply) {
        if (!machine)
            return done(error(reply.message));
        if (!reply.ok)
            return done(handleLoginError(*machine, reply));
        if (stamp) {
            rememberServerTime(id, reply.data);
            takeSyncTime(*machine, id, reply.data, sentAt, m_resend.contains(id));
        }
        done(ok());
    });
}

void CloudApi::deleteDocApi(NoteMachine &notes, const QString &id, bool recycled, Done done)
{
    OrderedJson body = OrderedJson::object();
    body["docId"] = toStd(id);
    body["status"] = recycled ? 1 : 2;
    postStateCall(notes, QStringLiteral("/doc/recycle/save"), body, id, true, std::move(done));
}

void CloudApi::favDocApi(NoteMachine &notes, const QString &id, bool isFav, Done done)
{
    OrderedJson body = OrderedJson::object();
    body["docId"] = toStd(id);
    body["status"] = isFav ? 1 : 2;
    postStateCall(notes, QStringLiteral("/doc/like/save"), body, id, true, std::move(done));
}

void CloudApi::docTagApi(NoteMachine &notes, const QString &id, const QString &tag, int status, Done done)
{
    OrderedJson body = OrderedJson::object();
    body["docId"] = toStd(id);
    body["tagName"] = toStd(tag);
    body["status"] = status;
    postStateCall(notes, QStringLiteral("/tag/save"), body, id, false, std::move(done));
}

void CloudApi::deleteForeverDocApi(NoteMachine &notes, const QStringList &ids, Done done)
{
    OrderedJson body = OrderedJson::object();
    body["docIds"] = jsonList(ids);
    postStateCall(notes, QStringLiteral("/doc/delete"), body, QString(), false, std::move(done));
}

void CloudApi::getDockNewApi(NoteMachine &notes, const QString &id)
{
    getDockNewApi(notes, id, [](const QVariantMap &, std::shared_ptr<Entity>) {});
}

void CloudApi::deleteDocApi(NoteMachine &notes, const QString &id, bool recycled)
{
    // Nobody waits for this answer: when no sync could send the call, nothing is queued (a
    // deleted subtree is a call per note).
    if (!isOk(verifySync(notes)))
        return;
    deleteDocApi(notes, id, recycled, [](const QVariantMap &) {});
}

void CloudApi::deleteForeverDocApi(NoteMachine &notes, const QStringList &ids)
{
    deleteForeverDocApi(notes, ids, [](const QVariantMap &) {});
}

void CloudApi::favDocApi(NoteMachine &notes, const QString &id, bool isFav)
{
    favDocApi(notes, id, isFav, [](const QVariantMap &) {});
}

void CloudApi::docTagApi(NoteMachine &notes, const QString &id, const QString &tag, int status)
{
    docTagApi(notes, id, tag, status, [](const QVariantMap &) {});
}

// ---- the full synchronisation ----

namespace {
// One run of the full synchronisation; deletes itself at the end.
struct SyncRun : std::enable_shared_from_this<SyncRun>
{
    CloudApi *api = nullptr;
    QPointer<NoteMachine> notes;
    CloudApi::Toaster toast;
    std::function<void()> done;
    QStringList ids;
    qsizetype next = 0;
    qint64 syncTime = 0;
    QString message;
    bool exchanged = false;
    bool failed = false;
    int previousKeyReadsAtStart = 0;
    int skippedAtStart = 0;
    int elsewhereAtStart = 0;
    bool sayWhenInStep = false;
};
} // namespace

void CloudApi::commonDataInit(NoteMachine &notes, Toaster toast, std::function<void()> done, bool sayWhenInStep)
{
    auto run = std::make_shared<SyncRun>();
    run->sayWhenInStep = sayWhenInStep;
    run->api = this;
    run->notes = &notes;
    run->previousKeyReadsAtStart = counters.previousKeyReads;
    run->skippedAtStart = counters.skippedRecords;
    run->elsewhereAtStart = counters.encryptedElsewhere;
    run->toast = std::move(toast);
    run->done = std::move(done);
    setIsUpdating(notes, true);
    syncProgress = {};
    ++m_runs;
    m_lastPublish.invalidate();

    // Ends the run: the toast, tags, the file-centre pass, the flag.
    auto finishRun = [this](const std::shared_ptr<SyncRun> &run) {
        const int skipped = counters.skippedRecords - run->skippedAtStart;
        const int elsewhere = counters.encryptedElsewhere - run->elsewhereAtStart;
        QString said;
        bool success = false;
        if (!run->message.isEmpty()) {
            said = run->message;
        } else if (run->notes && !run->failed && (run->exchanged || run->sayWhenInStep)) {
            // What could not be taken is said in words, never passed over.
            if (skipped > 0)
                said = CloudTexts::recordsSkipped(skipped);
            else if (elsewhere > 0)
                said = CloudTexts::encryptedElsewhere();
            else
                said = S::currentOrEnglish().cloudOver();
            success = skipped == 0 && elsewhere == 0;
        }
        if (!said.isEmpty()) {
            lastSyncResult = said;
            if (run->toast)
                run->toast(said, success);
        }
        auto last = [this, run] {
            if (run->notes) {
                NoteMachine &n = *run->notes;
                if (!run->failed && run->message.isEmpty()) {
                    lastSyncTime = std::max(lastSyncTime, run->syncTime);
                    m_savedAtSync = n.lastUpdateTime;
                    // Every note went through under the current key: the previous one is done with.
                    if (run->exchanged && counters.previousKeyReads == run->previousKeyReadsAtStart)
                        SyncCrypto::forgetPreviousKey(n);
                }
                syncProgress = {};
                lastSyncOk = !run->failed && run->message.isEmpty();
                setIsUpdating(n, false);
            }
            if (run->done)
                run->done();
        };
        if (!run->notes)
            return last();
        getGlobalTagsApi(*run->notes, [this, run, last](const QVariantMap &) {
            if (run->notes && fileCenterPass)
                fileCenterPass(*run->notes, last);
            else
                last();
        });
    };

    // Ends the run once the last batch is published.
    auto finish = [this, run, finishRun] {
        if (!run->notes) {
            --m_runs;
            return finishRun(run);
        }
        afterPublishing(*run->notes, [this, run, finishRun] {
            --m_runs;
            finishRun(run);
        });
    };
    // The exchange, one batch after the other.
    // The function holds itself only weakly: the pending request's callback keeps it alive, so a
    // run whose reply never comes (the client went away) leaves nothing behind.
    auto step = std::make_shared<std::function<void()>>();
    *step = [this, run, finish, weakStep = std::weak_ptr<std::function<void()>>(step)] {
        const std::shared_ptr<std::function<void()>> step = weakStep.lock();
        if (!step)
            return;
        if (!run->notes || run->next >= run->ids.size()) {
            // Dropping the function that runs now ends its captures: keep what is needed first.
            const auto end = finish;
            const auto self = step;
            *self = nullptr; // breaks the cycle
            return end();
        }
        const QStringList batch = run->ids.mid(run->next, batchSize);
        getNotesNewApi(*run->notes, batch, [this, run, finish, step, batch](const QVariantMap &result) {
            if (!isOk(result)) {
                run->failed = true;
                run->message = result.value(QStringLiteral("msg")).toString();
                *step = nullptr;
                return finish();
            }
            run->syncTime = std::max(run->syncTime, result.value(QStringLiteral("syncTime")).toLongLong());
            run->next += batch.size();
            syncProgress.done = int(run->next);
            emit m_notifier->progressChanged(syncProgress.done, syncProgress.total);
            // The next batch (its notes read and encoded) in a turn of its own: together with
            // applying this one it would hold the UI thread twice as long.
            QTimer::singleShot(0, m_context.get(), [step] {
                if (*step)
                    (*step)();
            });
        });
    };

    auto check = [this, run, finish, step] {
    if (!run->notes)
        return finish();
    checkUpdateApi(*run->notes, [this, run, finish, step](const QVariantMap &result) {
        if (!isOk(result)) {
            run->message = result.value(QStringLiteral("msg")).toString();
            *step = nullptr;
            return finish();
        }
        if (!run->notes)
            return finish();
        const bool localChanges = !m_savedAtSync || *m_savedAtSync != run->notes->lastUpdateTime;
        if (!result.value(QStringLiteral("isNeedUpdate")).toBool() && !localChanges) {
            *step = nullptr;
            return finish();
        }
        checkNotesUpdateApi(*run->notes, [this, run, finish, step](const QVariantMap &states) {
            if (!isOk(states)) {
                run->failed = true;
                run->message = states.value(QStringLiteral("msg")).toString();
                *step = nullptr;
                return finish();
            }
            run->exchanged = true;
            run->ids = states.value(QStringLiteral("docs")).toStringList();
            syncProgress.total = int(run->ids.size());
            emit m_notifier->progressChanged(syncProgress.done, syncProgress.total);
            if (run->ids.isEmpty() || !run->notes)
                return (*step)();
            // Nothing travels under a sync key that is not the account's.
            ensureKeyVerified(*run->notes, run->ids, [run, finish, step](const QVariantMap &key) {
                if (!isOk(key)) {
                    run->failed = true;
                    run->message = key.value(QStringLiteral("msg")).toString();
                    *step = nullptr;
                    return finish();
                }
                (*step)();
            });
        });
    });
    };

    // The token first (the credential store may answer after start-up), then the profile: the
    // sync mode may have been changed on another device since it was read.
    notes.whenCredentialsLoaded([this, run, check, finish, step] {
        if (!run->notes)
            return finish();
        if (getToken(*run->notes).isEmpty())
            return check(); // refused there, with its message
        getUserInfoApi(*run->notes, [run, check, finish, step](const QVariantMap &profile) {
            if (!isOk(profile)) {
                run->message = profile.value(QStringLiteral("msg")).toString();
                *step = nullptr;
                return finish();
            }
            check();
        });
    });
}
