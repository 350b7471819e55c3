#include "export/markdown_import_reader.h"

#include "document/markdown/standard_markdown.h"

QString MarkdownImportReader::noteText(const QString &fileText) const
{
    StandardMarkdownOptions options;
    options.paragraphLinesAsBlocks = fileText.contains(QLatin1String("\r\n"));
    return standardMarkdownToNoteText(fileText, options);
}
