#pragma once

#include "document/attributed_text.h"
#include "document/document_node.h"
#include "document/list_item_node.h"
#include "document/markdown/block_syntaxes.h"
#include "document/markdown/inline_parser.h"
#include "document/markdown/markdown_ast.h"

#include <QList>

#include <optional>
#include <memory>
#include <vector>

namespace markdown {

// Builds an AttributedText from the inline parse of one text (its flat pieces, or its syntax
// tree as a visitor): every styled element's attribution covers exactly the characters it
// contributes. Also notes the image or file link it met ("img"), for paragraphs that are one
// attachment alone.
class InlineMarkdownToDocument : public NodeVisitor {
public:
    InlineMarkdownToDocument();

    // Takes in the pieces of a flat parse, in order.
    void build(const InlineResult& result);

    bool visitElementBefore(Element& element) override;
    void visitText(Text& text) override;
    void visitElementAfter(Element& element) override;

    // The built text. Throws DocumentException when two different links cover one character.
    AttributedText text() const;
    void reserveText(qsizetype size) { m_text.reserve(size); }
    const QString& imageSource() const { return m_imageSource; }
    const QString& fileSource() const { return m_fileSource; }
    bool hasImage() const { return m_hasImage; }
    bool hasFile() const { return m_hasFile; }
    const QString& altText() const { return m_altText; }

    // Whether an attachment address shows as an image (or video): it names an image or video
    // type, or it is a "{Link}/" web link. Otherwise it is a file.
    static bool isImage(const QString& source);

private:
    // An element starts or ends at offset `at` of the text.
    void openElement(const QString& linkTarget, bool isLink, int at);
    void closeElement(std::optional<InlineTag> tag, int at);
    void noteImage(const QString& source, const QString& alt);

    // An element's characters: its tag, and for a link the index of its address.
    struct Range {
        InlineTag tag;
        int link;
        int start;
        int end; // included
    };
    // The characters so far, the start offsets of the open elements, and the attributed ranges
    // (an element's attribution covers exactly the characters it contributed).
    QString m_text;
    std::vector<int> m_openStarts;
    std::vector<Range> m_ranges;
    QString m_imageSource;
    QString m_fileSource;
    bool m_hasImage = false;
    bool m_hasFile = false;
    QString m_altText;
    QString m_linkTarget;
    std::vector<QString> m_linkTargets;
};

// Inline-parses `markdown` (with a fresh parse context) and builds its text.
AttributedText parseInlineMarkdown(const QString& markdown, InlineMarkdownToDocument* builder = nullptr);

// Turns the syntax tree of one block into document nodes; the first node made stands for the
// block. Throws DocumentException when two different links cover one character.
class MarkdownToDocument : public NodeVisitor {
public:
    // With `firstNodeOnly` the visit stops making nodes once the block's node exists (the
    // reader uses nothing else).
    explicit MarkdownToDocument(bool firstNodeOnly = false) : m_firstNodeOnly(firstNodeOnly) {}

    // The node of a block read as a whole (what the visit makes first for its top element).
    static DocumentNodePtr makeNode(const BlockElement& element);

    bool visitElementBefore(Element& element) override;
    void visitText(Text&) override {}
    void visitElementAfter(Element& element) override;

    const QList<DocumentNodePtr>& content() const { return m_content; }

private:
    bool m_firstNodeOnly;
    QList<DocumentNodePtr> m_content;
    std::vector<ListItemType> m_listTypes;
};

} // namespace markdown
