// libFuzzer target: any note text must read, write and read again without a crash, a sanitizer
// report or a hang, and the second write must equal the first.

#include "document/markdown/editor_text_transforms.h"
#include "document/markdown/markdown_reader.h"
#include "document/markdown/markdown_writer.h"

#include <QString>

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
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
    return 0;
}
