#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The ciphers of the encrypted sync mode and of the object-storage form, over OpenSSL's EVP.
//
// Text blocks and summaries travel as Base64 of AES-256 in counter mode (one 128-bit big-endian
// counter, a fixed initial counter block, PKCS#7 padding applied even in counter mode) of the
// text's UTF-8 bytes; the key is the 32 characters of the sync key (an MD5 hex digest) taken as
// bytes. Every client uses the same counter block, so they all read each other's data.
namespace EncryptData {

// The fixed initial counter block shared by every text, note and device.
[[nodiscard]] QByteArray initialCounter();

// AES-256-CTR of `data` under `key` (32 bytes) from the counter block `iv` (16 bytes); the same
// call encrypts and decrypts. None when the key or counter has the wrong length.
[[nodiscard]] std::optional<QByteArray> aesCtr(const QByteArray &key, const QByteArray &iv,
                                               const QByteArray &data);

// The Base64 cipher text of `text` under the key text `key`; empty when the key's UTF-8 is not
// 32 bytes long (a sync key is always 32 hexadecimal digits).
[[nodiscard]] QString encryptAES(const QString &text, const QString &key);

// The plain text of a Base64 cipher text, or none when the Base64, the key, the padding or the
// UTF-8 of the result is bad; `error` then says which. A wrong key is caught by the padding and
// the UTF-8 check, so garbage is never taken for a note's text.
[[nodiscard]] std::optional<QString> decryptAES(const QString &cipherText, const QString &key,
                                                QString *error = nullptr);

// Whether `text` has the form of a cipher text of encryptAES(): strict Base64 of at least one
// 16-byte block whose bytes are not UTF-8 text. Base64 that a user wrote of some text decodes to
// UTF-8 and is not taken for cipher text; cipher bytes are UTF-8 by chance only for the shortest
// blocks, and rarely.
[[nodiscard]] bool looksLikeCipher(const QString &text);

// The 32 lower-case hexadecimal digits of the MD5 digest of the text's UTF-8 bytes.
[[nodiscard]] QString generateMD5(const QString &text);

// HMAC-SHA1 of `data` keyed with `key`.
[[nodiscard]] QByteArray hmacSha1(const QByteArray &key, const QByteArray &data);

// The object-storage form signature: Base64 of HMAC-SHA1 of the Base64 policy text's UTF-8
// bytes, keyed with the access key secret's UTF-8 bytes.
[[nodiscard]] QString getSignature(const QString &policy64, const QString &accessKeySecret);

} // namespace EncryptData
