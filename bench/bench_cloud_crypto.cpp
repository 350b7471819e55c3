// Encrypting and decrypting a 5 MB note with the encrypted sync mode's cipher: one 5 MB block
// (the cipher alone, to compare with `openssl enc -aes-256-ctr` on the same bytes) and a note of
// many blocks as a sync record carries it (the block cutting and Base64 included).

#include "cloud/encrypt_data.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

namespace {

// Times AES round trips over generated text and needs no files or network. noteText builds about 5
// MB of mixed ASCII and Chinese text, cut into blocks on request. Two benchmarks pass strings
// through encryptAES and decryptAES, while the third calls aesCtr on raw bytes, so the gap between
// them shows what the string handling costs.
constexpr qsizetype kNoteBytes = 5 * 1024 * 1024;

QString noteText(qsizetype blockLength)
{
    const QString line = QStringLiteral("Kavenda note line with some 中文 text and numbers 0123456789. ");
    const qsizetype lineBytes = line.toUtf8().size();
    QString text;
    qsizetype bytes = 0;
    qsizetype inBlock = 0;
    while (bytes < kNoteBytes) {
        // Counts characters, while the note size counts UTF-8 bytes. The line has 60 characters
        // and 64 bytes, so a limit of 2000 breaks after 34 lines (2040 characters).
        if (inBlock >= blockLength) {
            text += QStringLiteral("\n\n");
            bytes += 2;
            inBlock = 0;
        }
        text += line;
        bytes += lineBytes;
        inBlock += line.size();
    }
    return text;
}

const QString kKey = EncryptData::generateMD5(QStringLiteral("bench-password"));

void BM_EncryptDecrypt5MBBlock(benchmark::State &state)
{
    // The limit of 1 << 30 is beyond the text's length, so no break is ever inserted.
    const QString text = noteText(1 << 30);
    for (auto _ : state) {
        const QString cipher = EncryptData::encryptAES(text, kKey);
        const std::optional<QString> plain = EncryptData::decryptAES(cipher, kKey);
        benchmark::DoNotOptimize(plain);
    }
    state.SetBytesProcessed(state.iterations() * text.toUtf8().size() * 2);
}
BENCHMARK(BM_EncryptDecrypt5MBBlock)->Unit(benchmark::kMillisecond);

void BM_CipherOnly5MB(benchmark::State &state)
{
    const QByteArray bytes = noteText(1 << 30).toUtf8();
    const QByteArray key = kKey.toUtf8();
    for (auto _ : state) {
        const auto cipher = EncryptData::aesCtr(key, EncryptData::initialCounter(), bytes);
        // Counter mode XORs the data with a key stream, so the same call with the same key and
        // counter turns the cipher text back.
        const auto plain = EncryptData::aesCtr(key, EncryptData::initialCounter(), *cipher);
        benchmark::DoNotOptimize(plain);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size() * 2);
}
BENCHMARK(BM_CipherOnly5MB)->Unit(benchmark::kMillisecond);

void BM_EncryptDecrypt5MBNoteOfBlocks(benchmark::State &state)
{
    const QStringList blocks = noteText(2000).split(QStringLiteral("\n\n"));
    for (auto _ : state) {
        qsizetype total = 0;
        for (const QString &block : blocks) {
            const QString cipher = EncryptData::encryptAES(block, kKey);
            // Summing the decrypted lengths keeps each result in use; a failed decryption adds 0.
            total += EncryptData::decryptAES(cipher, kKey).value_or(QString()).size();
        }
        benchmark::DoNotOptimize(total);
    }
    state.counters["blocks"] = double(blocks.size());
}
BENCHMARK(BM_EncryptDecrypt5MBNoteOfBlocks)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
