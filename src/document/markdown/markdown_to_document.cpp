#include "document/markdown/markdown_to_document.h"

#include "document/attribution.h"
#include "document/code_node.h"
#include "document/document_editor.h"
#include "document/document_exception.h"
#include "document/file_node.h"
#include "document/horizontal_rule_node.h"
#include "document/image_node.h"
#include "document/latex_node.h"
#include "document/markdown/inline_parser.h"
#include "document/markdown/parse_document.h"
#include "document/paragraph_node.h"
#include "document/span_marker.h"

#include <algorithm>

#include <QRegularExpression>
#include <QUrl>

namespace markdown {

namespace {

std::optional<Attribution> attributionForTag(const QString& tag, const QString& linkTarget)
{
    if (tag == QLatin1String("strong"))
        return Attributions::bold();
    if (tag == QLatin1String("em"))
        return Attributions::italics();
    if (tag == QLatin1String("del"))
        return Attributions::strikethrough();
    if (tag == QLatin1String("u"))
        return Attributions::underline();
    if (tag == QLatin1String("label"))
        return Attributions::label();
    if (tag == QLatin1String("tt"))
        return Attributions::tt();
    if (tag == QLatin1String("code"))
        return Attributions::code();
    if (tag == QLatin1String("a")) {
        QUrl url(linkTarget, QUrl::TolerantMode);
        if (!linkTarget.isEmpty() && !url.isValid())
            throw DocumentException(QStringLiteral("Invalid link address: ") + linkTarget);
        return LinkAttribution(url);
    }
    return std::nullopt;
}

int intAttribute(const Element& element, const QString& name)
{
    bool ok = false;
    const int value = element.attribute(name).toInt(&ok);
    return ok ? value : 0;
}

// Undoes the code fence's HTML escaping in one left-to-right pass.
QString htmlUnescape(const QString& text)
{
    if (!text.contains(QLatin1Char('&')))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&')) {
            const QStringView rest = QStringView(text).mid(i);
            if (rest.startsWith(QLatin1String("&lt;"))) {
                out += QLatin1Char('<');
                i += 3;
                continue;
            }
            if (rest.startsWith(QLatin1String("&gt;"))) {
                out += QLatin1Char('>');
                i += 3;
                continue;
            }
            if (rest.startsWith(QLatin1String("&amp;"))) {
                out += QLatin1Char('&');
                i += 4;
                continue;
            }
        }
        out += text.at(i);
    }
    return out;
}

DocumentNodePtr makeLatexNode(const QString& content)
{
    QString kind = QStringLiteral("$$");
    QString body;
    const qsizetype latex = content.indexOf(QLatin1String("latex://"));
    if (latex >= 0) {
        // "![…](latex://body)" on one line: the body runs to the last ")" of that line.
        qsizetype lineStart = 0;
        qsizetype from = 0;
        bool found = false;
        while (true) {
            const qsizetype at = content.indexOf(QLatin1String("](latex://"), from);
            if (at < 0)
                break;
            lineStart = content.lastIndexOf(QLatin1Char('\n'), at) + 1;
            const qsizetype bang = content.indexOf(QLatin1String("!["), lineStart);
            if (bang >= 0 && bang < at) {
                qsizetype lineEnd = content.indexOf(QLatin1Char('\n'), at);
                if (lineEnd < 0)
                    lineEnd = content.size();
                const qsizetype bodyStart = at + 10;
                const qsizetype close = content.lastIndexOf(QLatin1Char(')'), lineEnd - 1);
                if (close >= bodyStart) {
                    body = content.mid(bodyStart, close - bodyStart);
                    found = true;
                }
                break;
            }
            from = at + 1;
        }
        if (!found)
            body.clear();
    } else {
        if (content.startsWith(QLatin1String("\\[")))
            kind = QStringLiteral("\\[");
        else if (content.startsWith(QLatin1String("\\(")))
            kind = QStringLiteral("\\(");
        body = content.size() >= 4 ? content.mid(2, content.size() - 4) : QString();
    }
    return std::make_shared<LatexNode>(kind, DocumentEditor::createNodeId(), body);
}

DocumentNodePtr makeCodeNode(const QString& content)
{
    const QString restored = htmlUnescape(content);
    const qsizetype lineEnd = restored.indexOf(QLatin1Char('\n'));
    QString language;
    QString code;
    if (lineEnd >= 0 && lineEnd <= 14 && lineEnd != restored.size() - 1) {
        language = restored.left(lineEnd);
        code = restored.mid(lineEnd + 1);
    } else if (lineEnd < 0) {
        code = restored;
    } else {
        code = restored;
        code.remove(lineEnd, 1);
    }
    return std::make_shared<CodeNode>(DocumentEditor::createNodeId(), AttributedText(code), language);
}

} // namespace

// --- inline ----------------------------------------------------------------------------------

InlineMarkdownToDocument::InlineMarkdownToDocument() = default;

bool InlineMarkdownToDocument::isImage(const QString& source)
{
    static const QRegularExpression imageType(
        QStringLiteral("(jpg|jpeg|png|bmp|webp|gif|tif|tiff|apng)"));
    static const QRegularExpression videoType(
        QStringLiteral("\\.(mp4|wmv|asf|asx|rm|rmvb|3gp|mov|avi|m4v|mkv|flv)"));
    const QString lower = source.toLower();
    return imageType.match(lower).hasMatch() || videoType.match(lower).hasMatch()
        || source.contains(QLatin1String("{Link}/"));
}

bool InlineMarkdownToDocument::visitElementBefore(Element& element)
{
    const QString& tag = element.tag();
    if (tag == QLatin1String("img")) {
        const QString source = element.attribute(QStringLiteral("src"));
        if (isImage(source)) {
            m_imageSource = source;
            m_hasImage = true;
        } else {
            m_fileSource = source;
            m_hasFile = true;
        }
        m_altText = element.attribute(QStringLiteral("alt"));
        return false;
    }
    if (tag == QLatin1String("br")) {
        // A hard line break keeps its line end, and the spaces before it when it was made of
        // spaces, so the text reads as it was typed.
        const QString raw = element.attribute(QStringLiteral("raw"), QStringLiteral("\n"));
        m_text += raw.startsWith(QLatin1Char('\\')) ? QStringLiteral("\n") : raw;
        return false;
    }
    if (tag == QLatin1String("a"))
        m_linkTarget = element.attribute(QStringLiteral("href"));
    m_openStarts.push_back(int(m_text.size()));
    return true;
}

void InlineMarkdownToDocument::visitText(Text& text)
{
    m_text += text.text();
}

void InlineMarkdownToDocument::visitElementAfter(Element& element)
{
    if (m_openStarts.empty())
        return;
    const int start = m_openStarts.back();
    m_openStarts.pop_back();
    const int end = int(m_text.size()) - 1;
    if (end < start)
        return;
    if (const auto attribution = attributionForTag(element.tag(), m_linkTarget))
        m_ranges.push_back({*attribution, start, end});
}

AttributedText InlineMarkdownToDocument::text() const
{
    if (m_ranges.empty())
        return AttributedText(m_text);
    // Ranges of one attribution that overlap or meet become one span.
    std::vector<Range> ranges = m_ranges;
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const Range& a, const Range& b) { return a.start < b.start; });
    std::vector<Range> merged;
    for (const Range& range : ranges) {
        bool joined = false;
        for (Range& existing : merged) {
            if (range.start <= existing.end + 1 && existing.attribution == range.attribution) {
                existing.end = std::max(existing.end, range.end);
                joined = true;
                break;
            }
        }
        if (!joined)
            merged.push_back(range);
    }
    QList<SpanMarker> markers;
    markers.reserve(qsizetype(merged.size()) * 2);
    for (const Range& range : merged) {
        for (const Range& other : merged) {
            // Only links can conflict: two different addresses over one character.
            if (!range.attribution.isLink())
                break;
            if (&other != &range && other.attribution.isLink()
                && other.attribution != range.attribution && other.start <= range.end
                && range.start <= other.end) {
                throw DocumentException(QStringLiteral("Tried to insert attribution (")
                                        + range.attribution.toString()
                                        + QStringLiteral(") over a conflicting existing attribution (")
                                        + other.attribution.toString() + QStringLiteral(")."));
            }
        }
        markers.append(SpanMarker(range.attribution, range.start, SpanMarkerType::start));
        markers.append(SpanMarker(range.attribution, range.end, SpanMarkerType::end));
    }
    return AttributedText(m_text, AttributedSpans(markers));
}

namespace {

// Text in which no inline syntax can change anything: none of the characters that start markup
// and no hard line break. The parser would give it back as one plain run.
bool isPlainInline(const QString& markdown)
{
    const char16_t* data = reinterpret_cast<const char16_t*>(markdown.constData());
    const qsizetype n = markdown.size();
    for (qsizetype i = 0; i < n; ++i) {
        switch (data[i]) {
        case '<': case '[': case ']': case '!': case '\\': case '@': case '%': case '*': case '_':
        case '~': case '`': case '&':
            return false;
        case '\n':
            if (i >= 2 && data[i - 1] == ' ' && data[i - 2] == ' ')
                return false;
            break;
        default:
            break;
        }
    }
    return true;
}

} // namespace

AttributedText parseInlineMarkdown(const QString& markdown, InlineMarkdownToDocument* builder)
{
    if (isPlainInline(markdown))
        return AttributedText(markdown);
    // Inline parsing only reads its context, and a fresh context is always the same (empty
    // reference table, the common extensions), so one per thread serves every parse.
    thread_local Document document;
    InlineParser parser(markdown, document);
    const NodeList nodes = parser.parse();
    InlineMarkdownToDocument local;
    InlineMarkdownToDocument& visitor = builder ? *builder : local;
    if (!builder && nodes.size() == 1) {
        if (const auto* text = dynamic_cast<const Text*>(nodes.front().get()))
            return AttributedText(text->text());
    }
    // The built text is never longer than its Markdown (line breaks keep what they stood for).
    visitor.reserveText(markdown.size());
    for (const auto& node : nodes)
        node->accept(visitor);
    return visitor.text();
}

// --- blocks ----------------------------------------------------------------------------------

bool MarkdownToDocument::visitElementBefore(Element& element)
{
    if (m_firstNodeOnly && !m_content.isEmpty())
        return false;
    const QString& tag = element.tag();
    auto inlineText = [&element] { return parseInlineMarkdown(element.textContent()); };

    if (tag.size() == 2 && tag.at(0) == QLatin1Char('h') && tag.at(1) >= QLatin1Char('1')
        && tag.at(1) <= QLatin1Char('6')) {
        QVariantMap metadata;
        metadata.insert(ParagraphNode::blockTypeKey,
                        blockTypeValue(QStringLiteral("header") + tag.at(1)));
        m_content.append(
            std::make_shared<ParagraphNode>(DocumentEditor::createNodeId(), inlineText(), metadata));
        return true;
    }
    if (tag == QLatin1String("p")) {
        InlineMarkdownToDocument builder;
        const AttributedText text = parseInlineMarkdown(element.textContent(), &builder);
        if (builder.hasImage() && text.length() == 0) {
            m_content.append(std::make_shared<ImageNode>(builder.altText(),
                                                         DocumentEditor::createNodeId(),
                                                         builder.imageSource()));
        } else if (builder.hasFile() && text.length() == 0) {
            m_content.append(std::make_shared<FileNode>(builder.altText(),
                                                        DocumentEditor::createNodeId(),
                                                        builder.fileSource()));
        } else if (text.text() == QLatin1String("{{SPACE}}")) {
            m_content.append(
                std::make_shared<ParagraphNode>(DocumentEditor::createNodeId(), AttributedText()));
        } else {
            m_content.append(std::make_shared<ParagraphNode>(DocumentEditor::createNodeId(), text));
        }
        return true;
    }
    if (tag == QLatin1String("blockquote")) {
        m_content.append(std::make_shared<ListItemNode>(DocumentEditor::createNodeId(),
                                                        ListItemType::blockquote,
                                                        intAttribute(element, QStringLiteral("indentNum")),
                                                        inlineText()));
        return false;
    }
    if (tag == QLatin1String("checkbox")) {
        m_content.append(std::make_shared<ListItemNode>(
            DocumentEditor::createNodeId(), ListItemType::checkbox,
            intAttribute(element, QStringLiteral("indentNum")), inlineText(), 0,
            element.attribute(QStringLiteral("isCheck")) == QLatin1String("true")));
        return false;
    }
    if (tag == QLatin1String("ul") || tag == QLatin1String("ol")) {
        const bool ordered = tag == QLatin1String("ol");
        m_listTypes.push_back(ordered ? ListItemType::ordered : ListItemType::unordered);
        m_content.append(std::make_shared<ListItemNode>(
            DocumentEditor::createNodeId(), ordered ? ListItemType::ordered : ListItemType::unordered,
            intAttribute(element, QStringLiteral("indentNum")), inlineText(),
            ordered ? intAttribute(element, QStringLiteral("indexNum")) : 0));
        return true;
    }
    if (tag == QLatin1String("li")) {
        if (m_listTypes.empty()) {
            throw DocumentException(
                QStringLiteral("Tried to parse a markdown list item but the list item type was null"));
        }
        m_content.append(std::make_shared<ListItemNode>(
            DocumentEditor::createNodeId(), m_listTypes.back(), int(m_listTypes.size()) - 1,
            inlineText(), intAttribute(element, QStringLiteral("indexNum"))));
        return true;
    }
    if (tag == QLatin1String("code")) {
        m_content.append(makeCodeNode(element.textContent()));
        return true;
    }
    if (tag == QLatin1String("latex")) {
        m_content.append(makeLatexNode(element.textContent()));
        return true;
    }
    if (tag == QLatin1String("hr")) {
        m_content.append(std::make_shared<HorizontalRuleNode>(DocumentEditor::createNodeId()));
        return true;
    }
    return true;
}

void MarkdownToDocument::visitElementAfter(Element& element)
{
    if ((element.tag() == QLatin1String("ul") || element.tag() == QLatin1String("ol"))
        && !m_listTypes.empty())
        m_listTypes.pop_back();
}

} // namespace markdown
