#pragma once

#include "document/markdown/markdown_ast.h"

#include <QRegularExpression>

#include <memory>
#include <optional>
#include <vector>

// The block syntaxes of the note-text Markdown parser. Every syntax takes the whole block (single
// line ends included) as one line; the patterns are the scanners of block_patterns.h.
namespace markdown {

class BlockParser;
class Document;

class BlockSyntax {
public:
    virtual ~BlockSyntax() = default;
    // Whether the syntax's pattern matches the current line.
    virtual bool canParse(const BlockParser& parser) const = 0;
    virtual bool canEndBlock(const BlockParser&) const { return true; }
    // Consumes one or more lines; returns an element, a raw `Text`, or nothing.
    virtual NodePtr parse(BlockParser& parser) const = 0;
};

// True when the parser is done or some syntax can parse and end a block at the current line.
bool isAtBlockEnd(const BlockParser& parser);

// The standard syntaxes in the order they are tried (after the document's own).
const std::vector<std::shared_ptr<const BlockSyntax>>& standardBlockSyntaxes();

// The number that "indentNum" carries: leading white space of `line` halved when at least two.
int indentCount(const QString& line);

class EmptyBlockSyntax : public BlockSyntax {
public:
    bool canParse(const BlockParser& parser) const override;
    NodePtr parse(BlockParser& parser) const override;
};

class BlockTagBlockHtmlSyntax : public BlockSyntax {
public:
    bool canParse(const BlockParser& parser) const override;
    NodePtr parse(BlockParser& parser) const override;
};

// Start and end patterns are written as JavaScript patterns ("\s", "." and "$" keep their
// JavaScript meaning).
class LongBlockHtmlSyntax : public BlockSyntax {
public:
    LongBlockHtmlSyntax(const QString& startPattern, const QString& endPattern);
    bool canParse(const BlockParser& parser) const override;
    NodePtr parse(BlockParser& parser) const override;
private:
    QRegularExpression m_start;
    QRegularExpression m_end;
};

class OtherTagBlockHtmlSyntax : public BlockSyntax {
public:
    bool canParse(const BlockParser& parser) const override;
    NodePtr parse(BlockParser& parser) const override;
};

class SetextHeaderSyntax : public BlockSyntax {
public:
    bool canParse(const BlockParser& parser) const override;
    NodePtr parse(BlockParser& parser) const override;
};

class HeaderSyntax : public BlockSyntax {
public:
    bool canParse(const BlockParser& parser) const override;
    NodePtr parse(BlockParser& parser) const override;
};

class CheckboxSyntax : public BlockSyntax {
public:
    bool canParse(const BlockParser& parser) const override;
    NodePtr parse(BlockParser& parser) const override;
};

struct ListMatch;

class ListSyntax : public BlockSyntax {
public:
    bool canParse(const BlockParser& parser) const override;
    bool canEndBlock(const BlockParser& parser) const override;
    NodePtr parse(BlockParser& parser) const override;
protected:
    virtual QString listTag() const = 0;
    virtual std::optional<ListMatch> match(const QString& line) const = 0;
};

class OrderedListSyntax : public ListSyntax {
protected:
    QString listTag() const override { return QStringLiteral("ol"); }
    std::optional<ListMatch> match(const QString& line) const override;
};

class UnorderedListSyntax : public ListSyntax {
protected:
    QString listTag() const override { return QStringLiteral("ul"); }
    std::optional<ListMatch> match(const QString& line) const override;
};

class BlockquoteSyntax : public BlockSyntax {
public:
    bool canParse(const BlockParser& parser) const override;
    NodePtr parse(BlockParser& parser) const override;
};

// A block that is one formula as a whole: "$$…$$", "\(…\)", "\[…\]" or "![…](latex://…)".
class LatexSyntax : public BlockSyntax {
public:
    bool canParse(const BlockParser& parser) const override;
    NodePtr parse(BlockParser& parser) const override;
    static bool isFormulaBlock(const QString& block);
};

class HorizontalRuleSyntax : public BlockSyntax {
public:
    bool canParse(const BlockParser& parser) const override;
    NodePtr parse(BlockParser& parser) const override;
};

class FencedCodeBlockSyntax : public BlockSyntax {
public:
    bool canParse(const BlockParser& parser) const override;
    NodePtr parse(BlockParser& parser) const override;
};

class ParagraphSyntax : public BlockSyntax {
public:
    bool canParse(const BlockParser&) const override { return true; }
    bool canEndBlock(const BlockParser&) const override { return false; }
    NodePtr parse(BlockParser& parser) const override;
};

// What the block parser makes of one whole block of note text, as the reader needs it: the kind
// of the first top-level element, its attributes and its text content. Read in one pass over
// the block, without building the tree, so nested markers cost neither stack nor time per level.
struct BlockElement {
    // "h1".."h6" (heading), "p", "blockquote", "checkbox", "ul", "ol", "code", "latex", "hr".
    enum Kind { heading, paragraph, blockquote, checkbox, unordered, ordered, code, latex, rule } kind = paragraph;
    int level = 0;
    int indentNum = 0;
    int indexNum = 0;
    bool isCheck = false;
    QString text;
    // Code: the text is in its HTML form ("&", "<" and ">" as entities), as the tree holds it.
    bool htmlEscaped = true;
};

// The element the parser's first top-level node stands for; nothing for a blank block, an HTML
// block and a paragraph that is a link reference definition (which enters `document`).
std::optional<BlockElement> readBlockElement(const QString& block, Document& document);

} // namespace markdown
