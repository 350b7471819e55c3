/*
 * Converts note blocks and summaries between the text kept in the store and the text posted to the
 * service, and manages the key for it. On the way out convertContent() splits a note and passes
 * each block of allowed length to encodeBlock(). On the way in a Decoder, holding copies of the
 * keys and the marker, tries the current key, then the previous one, and puts the marker before
 * what stays unreadable. Setting a new password first stores the old key as a credential, so that
 * checkAllNoteDecrypt() can retry the marked blocks with either key.
 */
#include "cloud/sync_crypto.h"

#include "cloud/block_diff.h"
#include "cloud/cloud_log.h"
#include "cloud/encrypt_data.h"
#include "l10n/message_lookup.h"
#include "l10n/s.h"
#include "store/credential_store.h"
#include "store/entity.h"
#include "store/note_machine.h"
#include "store/note_services.h"

#include <algorithm>

namespace {

const QString kSpace = QStringLiteral("{{SPACE}}");
const char16_t *const kCatalogues[] = {u"en", u"zh_CN", u"zh_TW"};

// The name is derived from the index file's name, so writing, reading and removing the previous
// key must all go through here to meet the same entry.
QString previousCredentialName(const NoteMachine &notes)
{
    return NoteMachine::previousSyncKeyCredentialName(notes.indexFileName());
}

// Decrypts with the current key, then with the previous one.
std::optional<QString> decryptWithKeys(const NoteMachine &notes, const QString &cipher, bool *usedPrevious,
                                       QString *error)
{
    if (std::optional<QString> plain = EncryptData::decryptAES(cipher, notes.md5key, error))
        return plain;
    const QString previous = SyncCrypto::previousKey(notes);
    // Without a stored previous key the text is empty and fails isValidKey(); a previous key equal
    // to the current one would only repeat the attempt that just failed.
    if (SyncCrypto::isValidKey(previous) && previous != notes.md5key) {
        if (std::optional<QString> plain = EncryptData::decryptAES(cipher, previous)) {
            if (usedPrevious)
                *usedPrevious = true;
            return plain;
        }
    }
    return std::nullopt;
}

} // namespace

namespace SyncCrypto {

bool isEncryptionActive(const NoteMachine &notes)
{
    return notes.userInfo.value(QStringLiteral("cloudSyncEncryptEnabled")).toBool() && !notes.md5key.isEmpty();
}

bool isEncryptOpen(const NoteMachine &notes)
{
    // The profile holds booleans, or their text form ("true", "false") after a restart.
    if (!notes.userInfo.value(QStringLiteral("cloud")).toBool())
        return false;
    // The encrypted mode being off is enough; being on, it needs a key. With the mode on and
    // md5key empty, both sides are false and sync stays closed.
    return !notes.userInfo.value(QStringLiteral("cloudSyncEncryptEnabled")).toBool() || !notes.md5key.isEmpty();
}

bool isValidKey(const QString &key)
{
    if (key.size() != 32)
        return false;
    return std::all_of(key.begin(), key.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    });
}

QString marker(const NoteMachine &notes)
{
    return notes.texts().secretTip1();
}

QStringList allMarkers(const NoteMachine &notes)
{
    QStringList markers{marker(notes)};
    for (const char16_t *name : kCatalogues) {
        if (const MessageLookup *catalogue = findExactCatalogue(QStringView(name))) {
            if (const std::optional<QString> text = catalogue->message(u"secretTip1"); text && !text->isEmpty())
                markers << *text;
        }
    }
    // An empty marker must go: every text contains the empty string, so hasMarker() would report
    // each block as marked and encodeBlock() would send it unencrypted.
    markers.removeAll(QString());
    markers.removeDuplicates();
    // Longest first, so that a marker holding another is removed whole.
    std::stable_sort(markers.begin(), markers.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    return markers;
}

bool hasMarker(const NoteMachine &notes, const QString &block)
{
    const QStringList markers = allMarkers(notes);
    return std::any_of(markers.begin(), markers.end(), [&](const QString &m) { return block.contains(m); });
}

QString withoutMarkers(const NoteMachine &notes, QString block)
{
    for (const QString &m : allMarkers(notes))
        block.remove(m);
    return block;
}

QString tooLongNotice(const QString &block)
{
    // Only the first 100 UTF-16 units go into the notice, which is why isTooLongNoticeOf()
    // rebuilds it from the same cut of the local block.
    return S::currentOrEnglish().errorToLong(block.left(100));
}

bool isTooLongNoticeOf(const QString &received, const QString &local)
{
    // A notice can only stand for a block over the limit, and must be shorter than it. A local
    // block of exactly 30000 units is sent in full, so nothing received counts as its notice.
    if (local.size() <= kMaxBlockLength || received.size() >= local.size())
        return false;
    const QVariantList args{local.left(100)};
    for (const char16_t *name : kCatalogues) {
        if (const MessageLookup *catalogue = findExactCatalogue(QStringView(name))) {
            if (catalogue->message(u"errorToLong", args) == received)
                return true;
        }
    }
    return received == tooLongNotice(local);
}

QString encodeBlock(const NoteMachine &notes, const QString &block)
{
    // The order of the cases matters: the empty one comes before encryption so that {{SPACE}}
    // travels readable, and the marked one does too, since encrypting a marked block would wrap
    // cipher text a second time.
    if (block.isEmpty())
        return kSpace;
    // A marked block is cipher text that could not be read here: it goes back as it came, in
    // either mode, so that the device that wrote it can still read it.
    if (hasMarker(notes, block))
        return withoutMarkers(notes, block);
    if (!isEncryptionActive(notes))
        return block;
    return EncryptData::encryptAES(block, notes.md5key);
}

OrderedJson convertContent(const NoteMachine &notes, const Entity &note)
{
    OrderedJson contents = OrderedJson::array();
    if (!note.content)
        return contents;
    const QStringList blocks = splitBlocks(*note.content);
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const QString &block = blocks.at(i);
        QString sent;
        // The length is measured before encryption: a block of 30000 units goes through
        // encodeBlock(), one of 30001 becomes the notice, which skips it.
        if (block.size() > kMaxBlockLength)
            sent = tooLongNotice(block);
        else
            sent = encodeBlock(notes, block);
        contents.push_back(OrderedJson{{"index", i}, {"content", toStd(sent)}});
    }
    return contents;
}

QString secretSummary(const NoteMachine &notes, const QString &summary)
{
    if (!isEncryptionActive(notes) || summary.isEmpty())
        return summary;
    return EncryptData::encryptAES(summary, notes.md5key);
}

Decoder Decoder::of(const NoteMachine &notes)
{
    Decoder d;
    d.active = isEncryptionActive(notes);
    d.key = notes.md5key;
    d.previousKey = SyncCrypto::previousKey(notes);
    d.marker = SyncCrypto::marker(notes);
    // The notice with an argument no text holds, cut before it.
    const QString sentinel = QStringLiteral("\u0001\u0002");
    const QVariantList args{sentinel};
    for (const char16_t *name : kCatalogues) {
        if (const MessageLookup *catalogue = findExactCatalogue(QStringView(name))) {
            if (const std::optional<QString> notice = catalogue->message(u"errorToLong", args)) {
                const qsizetype at = notice->indexOf(sentinel);
                // With a notice of the form "Too long: X" the argument sits at index 10 and the
                // ten characters before it become the start. A notice that begins with its
                // argument would give an empty start, which startsWith() accepts for every text,
                // so it is left out.
                if (at > 0)
                    d.noticeStarts << notice->left(at);
            }
        }
    }
    const QString current = tooLongNotice(sentinel);
    if (current.indexOf(sentinel) > 0)
        d.noticeStarts << current.left(current.indexOf(sentinel));
    d.noticeStarts.removeDuplicates();
    return d;
}

bool Decoder::needsLocal(const QString &received) const
{
    if (!active && EncryptData::looksLikeCipher(received))
        return true;
    return std::any_of(noticeStarts.cbegin(), noticeStarts.cend(),
                       [&](const QString &start) { return received.startsWith(start); });
}

QString Decoder::decode(const QString &text, DecodeReport *report, const QString *local) const
{
    // When active, anything but an empty or {{SPACE}} text has to decrypt: a text that neither key
    // opens comes back with the marker, even if it was never encrypted.
    if (active && !text.isEmpty() && text != kSpace) {
        if (std::optional<QString> plain = EncryptData::decryptAES(text, key))
            return *plain;
        if (isValidKey(previousKey) && previousKey != key) {
            if (std::optional<QString> plain = EncryptData::decryptAES(text, previousKey)) {
                if (report)
                    report->usedPreviousKey = true;
                return *plain;
            }
        }
        if (report)
            report->failed = true;
        // The received text is kept whole behind the marker, so withoutMarkers() can recover it
        // for a later attempt or for sending it back.
        return marker + text;
    }
    // Cipher text while this device does not encrypt: another device encrypts under a sync
    // password not set here. It is never taken for the note's text; the marker shows it, and
    // setting the password repairs it.
    if (!text.isEmpty() && text != kSpace && (!local || *local != text) && EncryptData::looksLikeCipher(text)) {
        if (report) {
            report->failed = true;
            report->encryptedElsewhere = true;
        }
        return marker + text;
    }
    return text == kSpace ? QString() : text;
}

namespace {
// A decoder for texts that are never the "too long" notice (no notice starts).
Decoder plainDecoder(const NoteMachine &notes)
{
    Decoder d;
    d.active = isEncryptionActive(notes);
    d.key = notes.md5key;
    // The previous key is read from the credentials only when active, because decode() does not
    // use it otherwise.
    d.previousKey = d.active ? SyncCrypto::previousKey(notes) : QString();
    d.marker = SyncCrypto::marker(notes);
    return d;
}
} // namespace

QString convertToSting(const NoteMachine &notes, const QString &text, DecodeReport *report)
{
    return plainDecoder(notes).decode(text, report);
}

QStringList convertBlocks(const NoteMachine &notes, const QStringList &received, const QStringList &local,
                          DecodeReport *report)
{
    QStringList out;
    out.reserve(received.size());
    const Decoder decoder = plainDecoder(notes);
    for (qsizetype i = 0; i < received.size(); ++i) {
        const QString &item = received.at(i);
        // The notice comes back as it was sent (never encrypted).
        if (i < local.size() && isTooLongNoticeOf(item, local.at(i))) {
            // This has to come before decode(): when active, the readable notice would fail to
            // decrypt and get the marker in place of the local text.
            out << local.at(i);
            continue;
        }
        out << decoder.decode(item, report, i < local.size() ? &local.at(i) : nullptr);
    }
    return out;
}

void setMd5key(NoteMachine &notes, const QString &password)
{
    const QString key = EncryptData::generateMD5(password);
    // The same password gives the same key and returns here; going on would overwrite the stored
    // previous key with the current one.
    if (key == notes.md5key)
        return;
    // The old key has to be written before setMd5key() replaces the md5key it is read from. When a
    // first password is set there is no valid key yet, so nothing is stored.
    if (isValidKey(notes.md5key))
        notes.credentials().write(previousCredentialName(notes), notes.md5key);
    notes.setMd5key(key);
    notes.save();
}

bool verifyMd5key(const NoteMachine &notes, const QString &password)
{
    if (notes.md5key.isEmpty())
        return false;
    return EncryptData::generateMD5(password).compare(notes.md5key, Qt::CaseInsensitive) == 0;
}

void clearMd5key(NoteMachine &notes)
{
    notes.clearMd5key();
    notes.save();
}

QString previousKey(const NoteMachine &notes)
{
    return notes.credentials().read(previousCredentialName(notes)).value_or(QString());
}

void forgetPreviousKey(NoteMachine &notes)
{
    notes.credentials().remove(previousCredentialName(notes));
}

int checkAllNoteDecrypt(NoteMachine &notes)
{
    int changed = 0;
    const QStringList ids = notes.allNoteList;
    for (const QString &id : ids) {
        const std::shared_ptr<Entity> note = notes.getEntityDetailById(id);
        if (!note)
            continue;
        if (note->content) {
            QStringList blocks = splitBlocks(*note->content);
            bool marked = false;
            for (QString &block : blocks) {
                if (!hasMarker(notes, block))
                    continue;
                marked = true;
                const QString cipher = withoutMarkers(notes, block);
                QString error;
                // A block that still cannot be decrypted keeps its marker and cipher text, so a
                // later pass can try again.
                if (std::optional<QString> plain = decryptWithKeys(notes, cipher, nullptr, &error))
                    block = *plain;
                else
                    qCDebug(lcCloud).noquote() << "EncryptData.decryptAES:" << error;
            }
            if (marked) {
                // One marked block is enough to save the note and count it, whether or not its
                // text could be decrypted.
                Entity::Update u;
                u.content = joinBlocks(blocks);
                note->update(u);
                note->save();
                ++changed;
            }
        }
        if (id != notes.curEntityId)
            note->clearContent();
    }
    if (!notes.allNoteList.isEmpty()) {
        const QString first = notes.allNoteList.first();
        // With notes A, B and C and A current, C becomes current; with B or C current, A does. A
        // single note has only itself to choose.
        const QString target = first == notes.curEntityId ? notes.allNoteList.last() : first;
        notes.curEntityId = target;
        notes.curEntity = notes.getEntityDetailById(target);
        notes.changeCurRefresh = true;
        notes.refresh();
    }
    return changed;
}

} // namespace SyncCrypto
