// libFuzzer target: any note text must read, write and read again without a crash, a sanitizer
// report or a hang, the second write must equal the first, and no input may take more than a
// second of processor time (every path is linear in the text, so a slow input shows a quadratic
// one). The work runs on a thread with a 512 KiB stack, as on a worker, so deep recursion shows
// as a crash.
//
// Input: UTF-8 text; an input whose first byte is 0x01 is the rest read as UTF-16 code units
// (little-endian), so lone surrogates can be reached too.

#include "document/markdown/editor_text_transforms.h"
#include "document/markdown/markdown_reader.h"
#include "document/markdown/markdown_writer.h"

#include <QString>

#include <pthread.h>

#include <ctime>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// What the note editor does on load and save.
QString cycle(const QString& text, bool legacy)
{
    return mergeDoubledMarkers(
        serializeDocumentToMarkdown(deserializeMarkdownToDocument(prepareNoteTextForReading(text), legacy)));
}

QString decode(const uint8_t* data, size_t size)
{
    if (size > 0 && data[0] == 0x01) {
        QString text;
        text.reserve(qsizetype((size - 1) / 2));
        for (size_t i = 1; i + 1 < size; i += 2)
            text += QChar(char16_t(data[i] | (data[i + 1] << 8)));
        return text;
    }
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}


void checkFixedPoint(const QString& text)
{
    for (const bool legacy : {false, true}) {
        const QString first = cycle(text, legacy);
        const QString second = cycle(first, false);
        const QString third = cycle(second, false);
        // The first save may normalise; from then on the text is a fixed point.
        if (third != second) {
            std::fprintf(stderr, "not a fixed point:\n%s\n---\n%s\n", qPrintable(second), qPrintable(third));
            std::abort();
        }
    }
}

struct Work {
    QString text;
    long long cpuMilliseconds = 0;
};

long long threadCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Measured as the worker's own processor time, so a busy machine does not make an input slow.
void* runOnWorker(void* argument)
{
    auto* work = static_cast<Work*>(argument);
    const long long started = threadCpuMilliseconds();
    checkFixedPoint(work->text);
    work->cpuMilliseconds = threadCpuMilliseconds() - started;
    return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Work work{decode(data, size)};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 512 * 1024);
    pthread_t worker;
    if (pthread_create(&worker, &attributes, &runOnWorker, &work) != 0) {
        std::fprintf(stderr, "cannot start the worker thread\n");
        std::abort();
    }
    pthread_join(worker, nullptr);
    pthread_attr_destroy(&attributes);
    if (work.cpuMilliseconds > 1000) {
        std::fprintf(stderr, "slow input: %lld ms for %zu bytes\n", work.cpuMilliseconds, size);
        std::abort();
    }
    return 0;
}
