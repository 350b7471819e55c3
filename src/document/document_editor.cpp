#include "document/document_editor.h"

#include <QRandomGenerator>

#include <array>
#include <random>

void DocumentEditor::executeCommand(EditorCommand& command)
{
    if (m_refuses && m_refuses())
        return;
    DocumentEditorTransaction transaction(*m_document);
    command.execute(*m_document, transaction);
}

void DocumentEditor::executeCommand(const std::shared_ptr<EditorCommand>& command)
{
    if (command)
        executeCommand(*command);
}

QString DocumentEditor::createNodeId()
{
    // A version-4 UUID in its usual text form ("xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx", lower
    // case). Reading a note makes one per block, so the random bits come from a generator of
    // this thread seeded once from the system's entropy rather than from a system call each.
    thread_local std::mt19937_64 generator = [] {
        std::array<quint32, 8> seed;
        QRandomGenerator::system()->fillRange(seed.data(), seed.size());
        std::seed_seq sequence(seed.begin(), seed.end());
        return std::mt19937_64(sequence);
    }();
    quint64 high = generator();
    quint64 low = generator();
    high = (high & ~quint64(0xf000)) | quint64(0x4000);                       // version 4
    low = (low & ~(quint64(0xc) << 60)) | (quint64(0x8) << 60);             // variant 10xx
    static const char hex[] = "0123456789abcdef";
    QString id(36, Qt::Uninitialized);
    QChar* out = id.data();
    int at = 0;
    auto put = [&](quint64 bits, int nibbles) {
        for (int shift = (nibbles - 1) * 4; shift >= 0; shift -= 4)
            out[at++] = QLatin1Char(hex[(bits >> shift) & 0xf]);
    };
    put(high >> 32, 8);
    out[at++] = QLatin1Char('-');
    put(high >> 16, 4);
    out[at++] = QLatin1Char('-');
    put(high, 4);
    out[at++] = QLatin1Char('-');
    put(low >> 48, 4);
    out[at++] = QLatin1Char('-');
    put(low, 12);
    return id;
}
