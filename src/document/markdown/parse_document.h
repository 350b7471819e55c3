#pragma once

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

namespace markdown {

class BlockSyntax;
class InlineSyntax;

struct LinkReference {
    QString destination;
    QString title;
};

// The fixed extension lists: block syntaxes [FencedCodeBlockSyntax], inline syntaxes
// [InlineHtmlSyntax]. Built once, never changed.
struct ExtensionSet {
    std::vector<std::shared_ptr<const BlockSyntax>> blockSyntaxes;
    std::vector<std::shared_ptr<const InlineSyntax>> inlineSyntaxes;

    static const ExtensionSet& commonMark();
};

// The parse context of the Markdown parser (not the block document of the editor): the link
// reference table and the extra syntaxes tried before the standard ones.
class Document {
public:
    Document();

    QHash<QString, LinkReference>& linkReferences() { return m_linkReferences; }
    const QHash<QString, LinkReference>& linkReferences() const { return m_linkReferences; }
    const std::vector<std::shared_ptr<const BlockSyntax>>& blockSyntaxes() const
    {
        return m_blockSyntaxes;
    }
    const std::vector<std::shared_ptr<const InlineSyntax>>& inlineSyntaxes() const
    {
        return m_inlineSyntaxes;
    }

private:
    QHash<QString, LinkReference> m_linkReferences;
    std::vector<std::shared_ptr<const BlockSyntax>> m_blockSyntaxes;
    std::vector<std::shared_ptr<const InlineSyntax>> m_inlineSyntaxes;
};

// A link label made comparable: trimmed, runs of space/tab/line ends made one space, lower-cased.
QString normalizeLinkLabel(const QString& label);

} // namespace markdown
