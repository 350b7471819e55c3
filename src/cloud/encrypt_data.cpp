/*
 * Turns text into Base64 cipher text and back, and computes the digests and signatures used beside
 * it. Encryption and decryption share aesCtrInPlace(), since counter mode XORs the same key stream
 * both ways; encryptAES() adds padding before it, and decryptAES() checks and removes that padding
 * after it. Failure is reported by return value: an empty string or byte array, false, or nullopt
 * with an optional reason.
 */
#include "cloud/encrypt_data.h"

#include <QStringDecoder>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <memory>

namespace {

// Serves as counter length, padding unit and the divisor in the length checks.
constexpr int kAesBlock = 16;

// Lets unique_ptr free the OpenSSL context on every early return.
struct CipherCtxFree
{
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

struct DigestCtxFree
{
    void operator()(EVP_MD_CTX *ctx) const { EVP_MD_CTX_free(ctx); }
};

void setError(QString *error, const char *why)
{
    if (error)
        *error = QString::fromLatin1(why);
}

} // namespace

namespace EncryptData {

QByteArray initialCounter()
{
    // Sixteen zero bytes: the value every client starts its counter from.
    return QByteArray(kAesBlock, '\0');
}

// AES-256-CTR over `data` in place (EVP allows the output to be the input).
bool aesCtrInPlace(const QByteArray &key, const QByteArray &iv, QByteArray &data)
{
    // EVP takes bare pointers without lengths and would read past the end of a shorter key or
    // counter.
    if (key.size() != 32 || iv.size() != kAesBlock)
        return false;
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        return false;
    const auto *k = reinterpret_cast<const unsigned char *>(key.constData());
    const auto *v = reinterpret_cast<const unsigned char *>(iv.constData());
    if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_ctr(), nullptr, k, v) != 1)
        return false;
    // The non-const data() detaches a shared QByteArray first. That is why aesCtr() can pass a
    // plain copy and leave its caller's bytes unchanged.
    auto *bytes = reinterpret_cast<unsigned char *>(data.data());
    // EVP lengths are ints: feed large inputs in slices.
    constexpr qsizetype kSlice = 1 << 30;
    // The context carries the counter on from slice to slice, so the result equals one single
    // pass. An input of 2.5 GiB goes in as 1, 1 and 0.5 GiB.
    for (qsizetype at = 0; at < data.size(); at += kSlice) {
        const int n = int(std::min(kSlice, data.size() - at));
        int len = 0;
        if (EVP_EncryptUpdate(ctx.get(), bytes + at, &len, bytes + at, n) != 1)
            return false;
    }
    // Counter mode holds no bytes back, so nothing from tail is appended; the call only supplies
    // the final status.
    unsigned char tail[kAesBlock];
    int tailLength = 0;
    return EVP_EncryptFinal_ex(ctx.get(), tail, &tailLength) == 1;
}

std::optional<QByteArray> aesCtr(const QByteArray &key, const QByteArray &iv, const QByteArray &data)
{
    QByteArray out = data;
    if (!aesCtrInPlace(key, iv, out))
        return std::nullopt;
    return out;
}

QString encryptAES(const QString &text, const QString &key)
{
    QByteArray bytes = text.toUtf8();
    // Always adds 1 to 16 bytes: 5 bytes of text get 11, and 16 bytes get a whole further block of
    // 16. The last byte therefore always tells the padding length, even for an empty text.
    const int pad = kAesBlock - int(bytes.size() % kAesBlock);
    bytes.append(pad, char(pad));
    if (!aesCtrInPlace(key.toUtf8(), initialCounter(), bytes))
        return QString();
    return QString::fromLatin1(bytes.toBase64());
}

std::optional<QString> decryptAES(const QString &cipherText, const QString &key, QString *error)
{
    // Decoded in place.
    auto decoded = QByteArray::fromBase64Encoding(cipherText.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // An empty string decodes without an error, so it is refused separately.
    if (!decoded || cipherText.isEmpty()) {
        setError(error, "bad Base64");
        return std::nullopt;
    }
    QByteArray *plain = &decoded.decoded;
    // Also guarantees that back() below has a byte to read.
    if (plain->isEmpty() || plain->size() % kAesBlock != 0) {
        setError(error, "cipher text is not a whole number of blocks");
        return std::nullopt;
    }
    if (!aesCtrInPlace(key.toUtf8(), initialCounter(), *plain)) {
        setError(error, "bad key");
        return std::nullopt;
    }
    // The cast matters where char is signed: a byte of 0x80 or more would otherwise turn negative.
    const int pad = static_cast<unsigned char>(plain->back());
    if (pad < 1 || pad > kAesBlock) {
        setError(error, "bad padding");
        return std::nullopt;
    }
    for (qsizetype i = plain->size() - pad; i < plain->size(); ++i) {
        if (static_cast<unsigned char>(plain->at(i)) != pad) {
            setError(error, "bad padding");
            return std::nullopt;
        }
    }
    plain->chop(pad);
    // Stateless makes a sequence cut off at the end count as an error instead of being kept for a
    // later call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString result = utf8.decode(*plain);
    if (utf8.hasError()) {
        setError(error, "not UTF-8");
        return std::nullopt;
    }
    return result;
}

bool looksLikeCipher(const QString &text)
{
    const qsizetype n = text.size();
    // The shortest cipher text is one 16-byte block, which is 24 Base64 characters.
    if (n < 24 || n % 4 != 0)
        return false;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        const bool base64 = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+'
                            || c == u'/';
        // Padding only at the end, at most two.
        if (!base64 && !(c == u'=' && i >= n - 2 && (i == n - 1 || text.at(n - 1) == u'=')))
            return false;
    }
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Rules out well-formed Base64 of other lengths: 24 characters without padding decode to 18
    // bytes, not a whole number of blocks.
    if (!decoded || decoded.decoded.isEmpty() || decoded.decoded.size() % kAesBlock != 0)
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString asText = utf8(decoded.decoded);
    // Bytes that are valid UTF-8 but contain a NUL count as cipher text too, since written text
    // does not normally hold one.
    return utf8.hasError() || asText.contains(QChar(0));
}

QString generateMD5(const QString &text)
{
    const QByteArray data = text.toUtf8();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    std::unique_ptr<EVP_MD_CTX, DigestCtxFree> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1
        || EVP_DigestUpdate(ctx.get(), data.constData(), size_t(data.size())) != 1
        || EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1)
        return QString();
    // The 16 digest bytes become 32 characters, the key length aesCtrInPlace() demands.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex());
}

QByteArray hmacSha1(const QByteArray &key, const QByteArray &data)
{
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha1(), key.constData(), int(key.size()), reinterpret_cast<const unsigned char *>(data.constData()),
              size_t(data.size()), mac, &length))
        return QByteArray();
    return QByteArray(reinterpret_cast<const char *>(mac), int(length));
}

QString getSignature(const QString &policy64, const QString &accessKeySecret)
{
    // A 20-byte MAC gives 28 characters; if the HMAC fails, the result is an empty string.
    return QString::fromLatin1(hmacSha1(accessKeySecret.toUtf8(), policy64.toUtf8()).toBase64());
}

} // namespace EncryptData
