/*
 * Passes an imported file's bytes to the standard Markdown converter; one CRLF anywhere decides
 * how paragraphs split.
 */
#include "export/markdown_import_reader.h"

#include "document/markdown/standard_markdown.h"

QByteArray MarkdownImportReader::noteText(QByteArray fileText) const
{
    StandardMarkdownOptions options;
    options.paragraphLinesAsBlocks = fileText.contains("\r\n");
    return standardMarkdownToNoteTextUtf8(fileText, options);
}
