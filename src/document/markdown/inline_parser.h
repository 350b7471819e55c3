#pragma once

#include "document/markdown/markdown_ast.h"

#include <QString>

#include <memory>
#include <vector>

namespace markdown {

class Document;
class InlineSyntax;
class DelimiterSyntax;
struct SyntaxOrder;

// A delimiter on the parser's stack: a "[" / "![" bracket (simple) or a run of one style
// character. `node` is the tree's `Text` holding the characters; a run's length is that
// text's current length.
struct Delimiter {
    std::shared_ptr<Text> node;
    QChar character;
    bool canOpen = false;
    bool canClose = false;
    bool isRun = false;
    // Simple delimiters.
    bool active = true;
    qsizetype endIndex = 0;
    // Runs.
    const DelimiterSyntax* syntax = nullptr;
    // Push order; set by the parser.
    qint64 seq = 0;

    qsizetype length() const { return node->text().size(); }
    // "<char: 42, length: 2, canOpen: true, canClose: false>"
    QString toString() const;
};

// Parses the inline Markdown of one heading, paragraph or list item into a flat node list:
// `Text` runs and the elements "strong", "em", "u", "del", "label", "tt", "code", "a", "img"
// and "br". Style markers pair as CommonMark delimiter runs, flanking decided by white space
// alone. Never fails: anything unmatched stays text.
class InlineParser {
public:
    InlineParser(QString source, Document& document);

    NodeList parse();

    // Used by the syntaxes.
    const QString& source() const { return m_source; }
    qsizetype position() const { return m_pos; }
    void setPosition(qsizetype pos) { m_pos = pos; }
    void addNode(NodePtr node) { m_tree.push_back(std::move(node)); }
    void pushDelimiter(Delimiter delimiter)
    {
        delimiter.seq = m_nextSeq++;
        m_stack.push_back(std::move(delimiter));
    }

private:
    bool tryMatch(const InlineSyntax& syntax);
    void writeText();
    void linkOrImage();
    void processEmphasis(qsizetype bottom);
    qsizetype treeIndexOf(const Node* node) const;

    QString m_source;
    Document& m_document;
    // The syntaxes in the order they are tried; shared by every parser of the same context.
    std::shared_ptr<const SyntaxOrder> m_order;
    std::vector<Delimiter> m_stack;
    // Neighbour links over the stack while emphasis is processed.
    std::vector<qsizetype> m_prev;
    std::vector<qsizetype> m_next;
    NodeList m_tree;
    qsizetype m_pos = 0;
    qsizetype m_start = 0;
    qsizetype m_wordRunFailUntil = -1;
    qsizetype m_lineBreakFailUntil = -1;
    qint64 m_nextSeq = 0;
};

// Percent-encodes `uri` as a full URI: letters, digits and !#$&'()*+,-./:;=?@_~ stay.
QString encodeFullUri(const QString& uri);
// The attribute escaping of link destinations and titles.
QString escapeAttribute(const QString& value);

} // namespace markdown
