/*
 * Supplies the parser's starting state: one shared set of extension syntaxes that each new parse
 * context copies, and the folding that makes link labels comparable as keys.
 */
#include "document/markdown/parse_document.h"

#include "document/markdown/block_syntaxes.h"
#include "document/markdown/inline_syntaxes.h"
#include "document/markdown/markdown_text.h"

namespace markdown {

const ExtensionSet& ExtensionSet::commonMark()
{
    static const ExtensionSet set{
        {std::make_shared<FencedCodeBlockSyntax>()},
        {inlineHtmlSyntax()},
    };
    return set;
}

// Copying the lists copies only shared pointers, so all documents use the same const syntax
// objects.
Document::Document()
    : m_blockSyntaxes(ExtensionSet::commonMark().blockSyntaxes),
      m_inlineSyntaxes(ExtensionSet::commonMark().inlineSyntaxes)
{
}

QString normalizeLinkLabel(const QString& label)
{
    const QString trimmed = trimJs(label);
    QString out;
    out.reserve(trimmed.size());
    bool inSpace = false;
    for (QChar c : trimmed) {
        const char16_t u = c.unicode();
        if (u == ' ' || u == '\n' || u == '\r' || u == '\t') {
            // Only the first character of a white-space run writes a space: "Foo \n Bar" ends as
            // "foo bar".
            if (!inSpace)
                out += QLatin1Char(' ');
            inSpace = true;
        } else {
            out += c;
            inSpace = false;
        }
    }
    return out.toLower();
}

} // namespace markdown
