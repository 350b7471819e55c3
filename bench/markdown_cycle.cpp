// Reads a note text from a file (UTF-8), turns it into document nodes and writes them back, and
// prints the written text on standard output. For timing the reader and writer as a whole process
// beside other Markdown tools, and for comparing the written text before and after a change.
//   markdown_cycle [--legacy] FILE

#include "document/markdown/markdown_reader.h"
#include "document/markdown/markdown_writer.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    bool legacy = false;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--legacy") == 0)
            legacy = true;
        else
            path = argv[i];
    }
    if (!path) {
        std::fprintf(stderr, "usage: markdown_cycle [--legacy] FILE\n");
        return 2;
    }
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "markdown_cycle: cannot read %s\n", path);
        return 1;
    }
    const QString text = QString::fromUtf8(file.readAll());
    const QByteArray written = serializeDocumentToMarkdown(deserializeMarkdownToDocument(text, legacy)).toUtf8();
    std::fwrite(written.constData(), 1, size_t(written.size()), stdout);
    return 0;
}
