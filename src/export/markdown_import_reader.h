#pragma once

#include "store/note_services.h"

// How the application turns imported Markdown and text files into note text: the file is read as
// standard Markdown (tight lists, task items, fenced code with blank lines, tables) and written
// in the note's own forms. Files with Windows line ends keep a block per line of text, as they
// always have.
class MarkdownImportReader final : public ImportedTextReader
{
public:
    [[nodiscard]] QByteArray noteText(QByteArray fileText) const override;
};
