#pragma once

#include "document/markdown/markdown_ast.h"

#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace markdown {

class BlockSyntax;
class Document;

// Turns lines of Markdown into top-level syntax-tree nodes, one line being a whole block of note
// text (single line ends included). Nested list, task and quote markers each make a nested
// parser, so the tree is as deep as the markers: the note-text reader does not build it but
// reads the same syntaxes in one pass (`readBlockElement`); the tree serves tests and tools.
class BlockParser {
public:
    BlockParser(QStringList lines, Document& document);

    // The top-level nodes of the lines, in order.
    NodeList parseLines();

    const QStringList& lines() const { return m_lines; }
    Document& document() { return m_document; }
    // The document's syntaxes followed by the standard ones.
    const std::vector<const BlockSyntax*>& blockSyntaxes() const { return m_syntaxes; }

    int index() const { return m_index; }
    bool isDone() const { return m_index >= m_lines.size(); }
    const QString& current() const { return m_lines.at(m_index); }
    void advance() { ++m_index; }
    // The line `linesAhead` places after the current one, or nothing past the last line.
    // Throws std::invalid_argument for a negative distance.
    std::optional<QString> peek(int linesAhead) const;

    bool encounteredBlankLine() const { return m_encounteredBlankLine; }
    void setEncounteredBlankLine(bool value) { m_encounteredBlankLine = value; }

private:
    QStringList m_lines;
    Document& m_document;
    std::vector<const BlockSyntax*> m_syntaxes;
    int m_index = 0;
    bool m_encounteredBlankLine = false;
};

} // namespace markdown
