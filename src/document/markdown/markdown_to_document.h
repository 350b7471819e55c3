#pragma once

#include "document/attributed_text.h"
#include "document/document_node.h"
#include "document/list_item_node.h"
#include "document/markdown/markdown_ast.h"

#include <QList>

#include <memory>
#include <vector>

namespace markdown {

// Builds an AttributedText from the inline syntax tree of one text: every styled element's
// attribution covers exactly the characters it contributes. Also notes the image or file link
// it met ("img"), for paragraphs that are one attachment alone.
class InlineMarkdownToDocument : public NodeVisitor {
public:
    InlineMarkdownToDocument();

    bool visitElementBefore(Element& element) override;
    void visitText(Text& text) override;
    void visitElementAfter(Element& element) override;

    // The built text.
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
    struct Range {
        Attribution attribution;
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
};

// Inline-parses `markdown` (with a fresh parse context) and builds its text.
AttributedText parseInlineMarkdown(const QString& markdown, InlineMarkdownToDocument* builder = nullptr);

// Turns the syntax tree of one block into document nodes; the first node made stands for the
// block. Throws DocumentException when a link address does not parse or attributions conflict.
class MarkdownToDocument : public NodeVisitor {
public:
    // With `firstNodeOnly` the visit stops making nodes once the block's node exists (the
    // reader uses nothing else).
    explicit MarkdownToDocument(bool firstNodeOnly = false) : m_firstNodeOnly(firstNodeOnly) {}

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
