#pragma once

#include <QString>
#include <QStringView>

// Reading standard Markdown (CommonMark with GitHub's tables and task lists), as other programs
// write it, into note text (the in-house dialect): imported files and the assistant's answers.
//
// The block structure is read the standard way and written in the dialect's block forms, one
// block per node: fenced code blocks stay whole whatever they hold (blank lines included), every
// item of a list is a block of its own (tight lists too) at its nesting depth, "- [ ]" and
// "- [x]" task items become to-dos, "> " quotes lose the markers of their continuation lines,
// tables keep their rows together with their header and alignment, Setext headings become "#"
// headings. The text inside each block (styles, links, pictures) is kept as it stands: the
// dialect reads the same inline marks.
//
// Stored notes are never read through this: their text is the dialect already.

struct StandardMarkdownOptions
{
    // Every line of a paragraph becomes a block of its own (how text files with Windows line ends
    // have always been imported).
    bool paragraphLinesAsBlocks = false;
    // Text put before the first block: at the start of it when it is a paragraph, else as a
    // paragraph of its own before it (a label in front of an answer, say).
    QString lead;
};

// The note text of `markdown`: its blocks joined by blank lines, without a trailing one. Line
// ends may be "\n" or "\r\n".
[[nodiscard]] QString standardMarkdownToNoteText(QStringView markdown, StandardMarkdownOptions options = {});

// The same from UTF-8 to UTF-8, read in pieces of about a megabyte cut where no block goes on (a
// blank line outside a code fence before a line that starts at its left edge), so that a big file
// is held once as it came and once as note text, never as a whole in between.
[[nodiscard]] QByteArray standardMarkdownToNoteTextUtf8(QByteArrayView markdown, StandardMarkdownOptions options = {});
