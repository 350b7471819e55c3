#pragma once

#include "store/json_util.h"

#include <QString>
#include <QStringList>

class Entity;
class NoteMachine;

// The encrypted sync mode: the sync key and its storage, the conversion between a note's text and
// the "contents" of a note sync record, and the marker of blocks that could not be decrypted.
//
// Encryption is active when the profile's "cloudSyncEncryptEnabled" is true and a sync key is set.
// Then every non-empty text block and every summary travels encrypted (EncryptData); titles,
// tags, tree places, strokes, diagrams, attachments and times travel as in the general mode.
// "{{SPACE}}" stands for an empty block in both modes and is never encrypted.
namespace SyncCrypto {

// Blocks longer than this (UTF-16 units) travel as the "too long" notice.
inline constexpr qsizetype kMaxBlockLength = 30000;

[[nodiscard]] bool isEncryptionActive(const NoteMachine &notes);
// Cloud sync can run as far as the mode is concerned: the profile's "cloud" is true, and the
// encrypted mode is off, or on with a sync key.
[[nodiscard]] bool isEncryptOpen(const NoteMachine &notes);
// Whether `key` can serve as a sync key: 32 hexadecimal digits.
[[nodiscard]] bool isValidKey(const QString &key);

// The marker put in front of a block that could not be decrypted (the current language's).
[[nodiscard]] QString marker(const NoteMachine &notes);
// The marker in every interface language (and the store's own), longest first.
[[nodiscard]] QStringList allMarkers(const NoteMachine &notes);
[[nodiscard]] bool hasMarker(const NoteMachine &notes, const QString &block);
[[nodiscard]] QString withoutMarkers(const NoteMachine &notes, QString block);

// The notice sent in place of a block longer than kMaxBlockLength (current language).
[[nodiscard]] QString tooLongNotice(const QString &block);
// Whether `received` is the notice of `local` in any interface language.
[[nodiscard]] bool isTooLongNoticeOf(const QString &received, const QString &local);

// One block as it is posted (empty: "{{SPACE}}"; encrypted when active; a marked block goes back
// as its cipher text without the marker, in either mode). No length rule.
[[nodiscard]] QString encodeBlock(const NoteMachine &notes, const QString &block);
// The "contents" array of a note sync record ([] for a note whose text is not loaded).
[[nodiscard]] OrderedJson convertContent(const NoteMachine &notes, const Entity &note);
// A summary as it is sent.
[[nodiscard]] QString secretSummary(const NoteMachine &notes, const QString &summary);

// How decoding went, for the caller that stores the result.
struct DecodeReport
{
    bool usedPreviousKey = false; // some text was readable only with the key before the last change
    bool failed = false;          // some text could not be decrypted and carries the marker
    bool encryptedElsewhere = false; // cipher text came while this device does not encrypt
};
// What decoding received text needs of the store, taken on the UI thread, so that a big text can
// be decoded on a worker thread (decode() touches nothing else).
struct Decoder
{
    bool active = false; // encryption is active
    QString key;
    QString previousKey;
    QString marker;
    // The start of the "too long" notice in every interface language: such a block is left for
    // the UI thread, which compares it with the local block.
    QStringList noticeStarts;

    [[nodiscard]] static Decoder of(const NoteMachine &notes);
    // convertToSting() with these values. `local`: the block this one replaces, when known; a
    // text that is this very block is never taken for another device's cipher text.
    [[nodiscard]] QString decode(const QString &text, DecodeReport *report = nullptr, const QString *local = nullptr) const;
    // Whether decoding `received` needs the local block it replaces: it may be the "too long"
    // notice of it, or cipher text that is the local block itself.
    [[nodiscard]] bool needsLocal(const QString &received) const;
};

// One received block or summary, decoded: decrypted when active (the marker in front of the
// received text when that fails), "{{SPACE}}" as the empty text. When not active, cipher text
// (EncryptData::looksLikeCipher) also gets the marker: it is never taken as plain text.
[[nodiscard]] QString convertToSting(const NoteMachine &notes, const QString &text, DecodeReport *report = nullptr);
// The received blocks decoded. A block that is the "too long" notice of the local block at the
// same place keeps the local block, so an echo never shortens a note.
[[nodiscard]] QStringList convertBlocks(const NoteMachine &notes, const QStringList &received,
                                        const QStringList &local, DecodeReport *report = nullptr);

// Stores the MD5 of a new sync password as the sync key (and saves the index when it changed).
// The key it replaces is kept as the previous key until forgetPreviousKey(), so that what the
// service still holds under it can be read and sent again under the new one.
void setMd5key(NoteMachine &notes, const QString &password);
// Whether `password` is the sync password (false when there is no sync key).
[[nodiscard]] bool verifyMd5key(const NoteMachine &notes, const QString &password);
// Empties the sync key (and the previous one) and saves the index.
void clearMd5key(NoteMachine &notes);
// The key before the last password change, or empty.
[[nodiscard]] QString previousKey(const NoteMachine &notes);
void forgetPreviousKey(NoteMachine &notes);

// The repair pass after the password changed: every marked block of every live note is
// decrypted with the current key (or the previous one); notes that had marked blocks are saved.
// Then the first note (the last when the first is current) is made current and listeners are
// notified. Returns the number of notes changed.
int checkAllNoteDecrypt(NoteMachine &notes);

} // namespace SyncCrypto
