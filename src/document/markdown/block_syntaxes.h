#pragma once

#include "document/markdown/markdown_ast.h"

#include <QRegularExpression>

#include <memory>
#include <vector>

// The block syntaxes of the note-text Markdown parser. Every pattern takes the whole block
// (single line ends included) as its subject: "^" is the start and "\z" the end of the block.
namespace markdown {

class BlockParser;

class BlockSyntax {
public:
    virtual ~BlockSyntax() = default;
    // By default: the syntax's pattern has a match on the current line.
    virtual bool canParse(const BlockParser& parser) const;
    virtual bool canEndBlock(const BlockParser&) const { return true; }
    // Consumes one or more lines; returns an element, a raw `Text`, or nothing.
    virtual NodePtr parse(BlockParser& parser) const = 0;

protected:
    virtual const QRegularExpression* pattern() const { return nullptr; }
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
protected:
    const QRegularExpression* pattern() const override;
};

class BlockTagBlockHtmlSyntax : public BlockSyntax {
public:
    bool canParse(const BlockParser& parser) const override;
    NodePtr parse(BlockParser& parser) const override;
};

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
protected:
    const QRegularExpression* pattern() const override;
};

class ListSyntax : public BlockSyntax {
public:
    bool canEndBlock(const BlockParser& parser) const override;
    NodePtr parse(BlockParser& parser) const override;
protected:
    virtual QString listTag() const = 0;
};

class OrderedListSyntax : public ListSyntax {
public:
    bool canParse(const BlockParser& parser) const override;
protected:
    const QRegularExpression* pattern() const override;
    QString listTag() const override { return QStringLiteral("ol"); }
};

class UnorderedListSyntax : public ListSyntax {
public:
    bool canParse(const BlockParser& parser) const override;
protected:
    const QRegularExpression* pattern() const override;
    QString listTag() const override { return QStringLiteral("ul"); }
};

class BlockquoteSyntax : public BlockSyntax {
public:
    bool canParse(const BlockParser& parser) const override;
    NodePtr parse(BlockParser& parser) const override;
protected:
    const QRegularExpression* pattern() const override;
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
protected:
    const QRegularExpression* pattern() const override;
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

} // namespace markdown
