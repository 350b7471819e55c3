/*
 * Offers the current line to each syntax in turn and gathers the nodes they return.
 */
#include "document/markdown/block_parser.h"

#include "document/markdown/block_syntaxes.h"
#include "document/markdown/parse_document.h"

#include <stdexcept>

namespace markdown {

BlockParser::BlockParser(QStringList lines, Document& document)
    : m_lines(std::move(lines)), m_document(document)
{
    const auto& standard = standardBlockSyntaxes();
    m_syntaxes.reserve(document.blockSyntaxes().size() + standard.size());
    // The document's own syntaxes go first, so they win over standard ones that accept the same
    // line. The pointers are borrowed from their owners.
    for (const auto& syntax : document.blockSyntaxes())
        m_syntaxes.push_back(syntax.get());
    for (const auto& syntax : standard)
        m_syntaxes.push_back(syntax.get());
}

std::optional<QString> BlockParser::peek(int linesAhead) const
{
    if (linesAhead < 0) {
        throw std::invalid_argument(
            ("Invalid linesAhead: " + std::to_string(linesAhead) + "; must be >= 0.").c_str());
    }
    const qsizetype at = qsizetype(m_index) + linesAhead;
    if (at >= m_lines.size())
        return std::nullopt;
    return m_lines.at(at);
}

NodeList BlockParser::parseLines()
{
    NodeList blocks;
    // The loop never advances by itself: some syntax must accept every line, and its parse must
    // move the index.
    while (!isDone()) {
        for (const auto& syntax : m_syntaxes) {
            if (syntax->canParse(*this)) {
                // A null block means lines were consumed without producing a node.
                if (NodePtr block = syntax->parse(*this))
                    blocks.push_back(std::move(block));
                break;
            }
        }
    }
    return blocks;
}

} // namespace markdown
