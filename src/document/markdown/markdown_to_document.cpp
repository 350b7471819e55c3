/*
 * Turns parsed Markdown into document nodes: a block's kind chooses the node class, and its inline
 * content becomes plain text with attributed ranges. Blocks arrive either whole, through makeNode,
 * or as a syntax tree, whose visitor fills a BlockElement and hands it to the same makeNode.
 * Inline content likewise comes as flat pieces or as a tree, and both ways share openElement,
 * closeElement and noteImage, which collect offsets while the text grows. Only afterwards does
 * text() merge those ranges, reject conflicting links and produce the ordered span markers, so it
 * must be called once all the input has been taken in.
 */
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

#include <QHash>
#include <QRegularExpression>

namespace markdown {

namespace {

// text() dereferences the result without a check, so each tag that can reach a range needs a case
// here. The link target matters only for the a tag.
std::optional<Attribution> attributionForTag(InlineTag tag, const QString& linkTarget)
{
    switch (tag) {
    case InlineTag::strong: return Attributions::bold();
    case InlineTag::em: return Attributions::italics();
    case InlineTag::del: return Attributions::strikethrough();
    case InlineTag::u: return Attributions::underline();
    case InlineTag::label: return Attributions::label();
    case InlineTag::tt: return Attributions::tt();
    case InlineTag::code: return Attributions::code();
    // The address is kept as written; it is parsed only where the link is opened.
    case InlineTag::a: return LinkAttribution(linkTarget);
    }
    return std::nullopt;
}

// An element name outside the table gives no tag. closeElement then still pops the element's start
// but records no range, so its characters stay in the text without a style.
std::optional<InlineTag> inlineTagOf(const QString& tag)
{
    static const std::pair<QLatin1String, InlineTag> tags[] = {
        {QLatin1String("strong"), InlineTag::strong}, {QLatin1String("em"), InlineTag::em},
        {QLatin1String("del"), InlineTag::del},       {QLatin1String("u"), InlineTag::u},
        {QLatin1String("label"), InlineTag::label},   {QLatin1String("tt"), InlineTag::tt},
        {QLatin1String("code"), InlineTag::code},     {QLatin1String("a"), InlineTag::a},
    };
    for (const auto& [name, value] : tags) {
        if (tag == name)
            return value;
    }
    return std::nullopt;
}

// A value that does not parse as a whole number, such as "2x", counts as 0.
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
    // An entity's output is never looked at again, so "&amp;lt;" becomes "&lt;" and not "<". Each
    // skip is one less than the entity's length because the loop's own step takes the last
    // character.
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
            // On the first line lastIndexOf gives -1, and adding 1 makes the line start at 0.
            lineStart = content.lastIndexOf(QLatin1Char('\n'), at) + 1;
            const qsizetype bang = content.indexOf(QLatin1String("!["), lineStart);
            if (bang >= 0 && bang < at) {
                qsizetype lineEnd = content.indexOf(QLatin1Char('\n'), at);
                if (lineEnd < 0)
                    lineEnd = content.size();
                const qsizetype bodyStart = at + 10;
                // Searching backwards from the line's end lets the body hold parentheses of its
                // own, as in f(x). On a line without a closing one the result lies before
                // bodyStart, and the check below leaves the body empty.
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
        // Drops two characters at each end: "\[x\]" has five, so mid(2, 1) gives "x". Shorter
        // content than the two delimiters must not reach mid, which reads a length of -1 as the
        // whole rest.
        body = content.size() >= 4 ? content.mid(2, content.size() - 4) : QString();
    }
    return std::make_shared<LatexNode>(kind, DocumentEditor::createNodeId(), body);
}

// The node's own text object, made from a built text without copying it.
std::shared_ptr<AttributedText> shared(AttributedText text)
{
    return std::make_shared<AttributedText>(std::move(text));
}

DocumentNodePtr makeCodeNode(const QString& content, bool htmlEscaped)
{
    // Unescaping comes before the search for the first line end, so the length limit on the
    // language line counts the restored characters.
    const QString restored = htmlEscaped ? htmlUnescape(content) : content;
    const qsizetype lineEnd = restored.indexOf(QLatin1Char('\n'));
    QString language;
    QString code;
    // A first line of up to 14 characters with something after it is the language: "cpp\nint x;\n"
    // gives "cpp" and "int x;\n". An empty first line gives an empty language by the same branch.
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
    // "(jpg|jpeg|png|bmp|webp|gif|tif|tiff|apng)" and "\.(mp4|wmv|…|flv)" anywhere in the
    // lower-cased address: plain searches, so any character (a lone surrogate too) is ordinary.
    static const QLatin1String imageTypes[] = {
        QLatin1String("jpg"), QLatin1String("jpeg"), QLatin1String("png"), QLatin1String("bmp"),
        QLatin1String("webp"), QLatin1String("gif"), QLatin1String("tif"), QLatin1String("apng"),
    };
    // The video types include their dot and the image types do not, so "gifs/list.txt" counts as
    // an image while "mp4/list.txt" does not. "tiff" needs no entry of its own, since "tif"
    // already matches it.
    static const QLatin1String videoTypes[] = {
        QLatin1String(".mp4"), QLatin1String(".wmv"), QLatin1String(".asf"), QLatin1String(".asx"),
        QLatin1String(".rm"), QLatin1String(".3gp"), QLatin1String(".mov"), QLatin1String(".avi"),
        QLatin1String(".m4v"), QLatin1String(".mkv"), QLatin1String(".flv"),
    };
    // Tested on the address as written, before lower-casing, so the capital L is required.
    if (source.contains(QLatin1String("{Link}/")))
        return true;
    const QString lower = source.toLower();
    for (QLatin1String type : imageTypes) {
        if (lower.contains(type))
            return true;
    }
    for (QLatin1String type : videoTypes) {
        if (lower.contains(type))
            return true;
    }
    return false;
}

// Adds no characters to the text, which is how makeNode can tell a paragraph that is one
// attachment alone. Image and file addresses are kept apart, but the alternative text is shared:
// it belongs to whichever attachment was noted last.
void InlineMarkdownToDocument::noteImage(const QString& source, const QString& alt)
{
    if (isImage(source)) {
        m_imageSource = source;
        m_hasImage = true;
    } else {
        m_fileSource = source;
        m_hasFile = true;
    }
    m_altText = alt;
}

void InlineMarkdownToDocument::openElement(const QString& linkTarget, bool isLink, int at)
{
    // A single slot and not a stack, so links are expected not to nest: closeElement uses whatever
    // address was stored last.
    if (isLink)
        m_linkTarget = linkTarget;
    m_openStarts.push_back(at);
}

void InlineMarkdownToDocument::closeElement(std::optional<InlineTag> tag, int at)
{
    if (m_openStarts.empty())
        return;
    const int start = m_openStarts.back();
    // Popped before the checks below, so that an empty or unstyled element still keeps the stack
    // in step with the nesting.
    m_openStarts.pop_back();
    // The range includes its last character: an element opened at 2 and closed at 5 covers 2 to 4.
    // An element without characters gets an end before its start and is dropped.
    const int end = at - 1;
    if (end < start || !tag)
        return;
    int link = -1;
    if (*tag == InlineTag::a) {
        // Only the latest address is compared, so links to A, B and A again store A twice under
        // different indexes. That is why text() compares the addresses as well as the indexes.
        if (m_linkTargets.empty() || m_linkTargets.back() != m_linkTarget)
            m_linkTargets.push_back(m_linkTarget);
        link = int(m_linkTargets.size()) - 1;
    }
    m_ranges.push_back({*tag, link, start, end});
}

// Images and line breaks return before openElement pushes a start, so they must not be matched by
// a closeElement; every other element pushes one for visitElementAfter to pop.
bool InlineMarkdownToDocument::visitElementBefore(Element& element)
{
    const QString& tag = element.tag();
    if (tag == QLatin1String("img")) {
        noteImage(element.attribute(QStringLiteral("src")), element.attribute(QStringLiteral("alt")));
        return false;
    }
    if (tag == QLatin1String("br")) {
        // A hard line break keeps its line end, and the spaces before it when it was made of
        // spaces, so the text reads as it was typed.
        const QString raw = element.attribute(QStringLiteral("raw"), QStringLiteral("\n"));
        m_text += raw.startsWith(QLatin1Char('\\')) ? QStringLiteral("\n") : raw;
        return false;
    }
    openElement(element.attribute(QStringLiteral("href")), tag == QLatin1String("a"), int(m_text.size()));
    return true;
}

void InlineMarkdownToDocument::visitText(Text& text)
{
    m_text += text.text();
}

void InlineMarkdownToDocument::visitElementAfter(Element& element)
{
    closeElement(inlineTagOf(element.tag()), int(m_text.size()));
}

void InlineMarkdownToDocument::build(const InlineResult& result)
{
    // The characters are copied straight into the text, which is sized for the whole source up
    // front: the built text is never longer than its Markdown (every piece is a part of it, and
    // line breaks keep at most what they stood for).
    const QChar* source = result.source.constData();
    // From here on the text is longer than what has been written, so the offsets handed to
    // openElement and closeElement must come from this counter and not from m_text.size().
    qsizetype at = m_text.size();
    m_text.resize(at + result.source.size());
    QChar* out = m_text.data();
    auto put = [&](const QChar* from, qsizetype length) {
        // Growing can move the buffer, so the output pointer has to be fetched again.
        if (at + length > m_text.size()) {
            m_text.resize(at + length);
            out = m_text.data();
        }
        std::copy_n(from, length, out + at);
        at += length;
    };
    // The pieces form a list linked by index, which gives their order in the text; their order in
    // the vector is not used. A negative index ends it.
    for (qint32 k = result.head; k >= 0; k = result.pieces[size_t(k)].next) {
        const InlinePiece& piece = result.pieces[size_t(k)];
        switch (piece.kind) {
        case InlinePiece::text:
            put(source + piece.start, piece.length);
            break;
        case InlinePiece::open:
            if (piece.tag == InlineTag::a)
                openElement(result.links[size_t(piece.extra)].href, true, int(at));
            else
                openElement(QString(), false, int(at));
            break;
        case InlinePiece::close:
            closeElement(piece.tag, int(at));
            break;
        case InlinePiece::image: {
            const InlineImageInfo& image = result.images[size_t(piece.extra)];
            noteImage(image.src, image.alt);
            break;
        }
        case InlinePiece::lineBreak: {
            // As in the visitor: the line end, with the spaces before it.
            if (source[piece.start] == QLatin1Char('\\')) {
                const QChar lineEnd(u'\n');
                put(&lineEnd, 1);
            } else {
                put(source + piece.start, piece.length);
            }
            break;
        }
        case InlinePiece::removed:
            break;
        }
    }
    // Markup characters were never copied, so the unused tail of the buffer is cut off here.
    m_text.truncate(at);
}

namespace {

// Sorts stably: by insertion while short (no buffer to allocate), else std::stable_sort.
template <typename T, typename Less>
void sortStable(std::vector<T>& items, Less less)
{
    if (items.size() > 32) {
        std::stable_sort(items.begin(), items.end(), less);
        return;
    }
    for (size_t i = 1; i < items.size(); ++i) {
        T item = std::move(items[i]);
        size_t at = i;
        // Only a strictly smaller item moves left, so equal items keep their order.
        for (; at > 0 && less(item, items[at - 1]); --at)
            items[at] = std::move(items[at - 1]);
        items[at] = std::move(item);
    }
}

} // namespace

// Works on copies of the recorded ranges in four steps: sort by start, join per attribution, check
// links for conflicts, then turn each span into a start and an end marker. The builder itself is
// left unchanged.
AttributedText InlineMarkdownToDocument::text() const
{
    if (m_ranges.empty())
        return AttributedText(m_text);
    auto attributionOf = [this](const Range& range) -> Attribution {
        return *attributionForTag(range.tag, range.link >= 0 ? m_linkTargets[size_t(range.link)] : QString());
    };
    // Equal indexes settle it quickly, but different ones can still hold the same address, so the
    // strings decide then.
    auto sameAttribution = [this](const Range& a, const Range& b) {
        return a.tag == b.tag
            && (a.tag != InlineTag::a || a.link == b.link
                || m_linkTargets[size_t(a.link)] == m_linkTargets[size_t(b.link)]);
    };
    // Ranges of one attribution that overlap or meet become one span. In start order, a range
    // can only join the latest span of its own attribution.
    thread_local std::vector<Range> ranges;
    // The buffers keep their memory from one call to the next on a thread, so each must be
    // refilled or cleared before use.
    thread_local std::vector<Range> merged;
    ranges.assign(m_ranges.begin(), m_ranges.end());
    // Ranges are recorded as elements close, inner before outer. The stable sort keeps the inner
    // one first where both start at the same character, and that order carries through to the
    // markers.
    sortStable(ranges, [](const Range& a, const Range& b) { return a.start < b.start; });
    merged.clear();
    // The latest span of each named style; of links, looked up by address (few).
    std::array<int, 8> latestNamed;
    // Indexed by the tag's numeric value, so named tags must stay below 8; -1 means no span of
    // that style yet.
    latestNamed.fill(-1);
    std::vector<size_t> links;
    QHash<QString, size_t> linksByAddress; // once there are many
    auto addressOf = [this](const Range& range) -> const QString& { return m_linkTargets[size_t(range.link)]; };
    auto latestOf = [&](const Range& range) -> std::optional<size_t> {
        if (range.tag != InlineTag::a) {
            const int index = latestNamed[size_t(range.tag)];
            return index < 0 ? std::nullopt : std::optional<size_t>(size_t(index));
        }
        // Once filled, the hash alone is consulted; the links vector is no longer kept up to date.
        if (!linksByAddress.isEmpty()) {
            const auto it = linksByAddress.constFind(addressOf(range));
            return it == linksByAddress.constEnd() ? std::nullopt : std::optional<size_t>(*it);
        }
        for (auto it = links.rbegin(); it != links.rend(); ++it) {
            if (sameAttribution(merged[*it], range))
                return *it;
        }
        return std::nullopt;
    };
    auto setLatest = [&](const Range& range, size_t index) {
        if (range.tag != InlineTag::a) {
            latestNamed[size_t(range.tag)] = int(index);
            return;
        }
        // Each address enters once: a later span of it is found and joined, or replaces it.
        if (!linksByAddress.isEmpty()) {
            linksByAddress.insert(addressOf(range), index);
            return;
        }
        for (size_t& link : links) {
            if (sameAttribution(merged[link], range)) {
                link = index;
                return;
            }
        }
        links.push_back(index);
        // The 33rd different address moves all of them into the hash, so a text with many links
        // does not scan the whole vector for each one.
        if (links.size() > 32) {
            for (size_t link : links)
                linksByAddress.insert(addressOf(merged[link]), link);
        }
    };
    for (const Range& range : ranges) {
        const std::optional<size_t> latest = latestOf(range);
        // Ends are included, hence the + 1: bold over 0 to 3 and over 4 to 6 meet and become 0 to
        // 6, while a second range starting at 5 would leave character 4 plain and begin a new
        // span. The maximum keeps the longer end when a range lies inside the span, as 2 to 4 does
        // in 0 to 9.
        if (latest && range.start <= merged[*latest].end + 1) {
            merged[*latest].end = std::max(merged[*latest].end, range.end);
            continue;
        }
        // Appended before setLatest is called, because that may read the new span back from merged
        // when it fills the hash.
        merged.push_back(range);
        setLatest(range, merged.size() - 1);
    }
    // Only links can conflict: two different addresses over one character. Spans of one
    // address never overlap after the merge, so any overlap of two links is a conflict.
    const Range* furthest = nullptr;
    // The merged spans are still in start order, so comparing with the link that reaches furthest
    // right is enough. Links over 0 to 5 and 3 to 8 conflict, while 0 to 5 and 6 to 8 only touch
    // and are accepted.
    for (const Range& range : merged) {
        if (range.tag != InlineTag::a)
            continue;
        if (furthest && range.start <= furthest->end) {
            throw DocumentException(QStringLiteral("Tried to insert attribution (")
                                    + attributionOf(*furthest).toString()
                                    + QStringLiteral(") over a conflicting existing attribution (")
                                    + attributionOf(range).toString() + QStringLiteral(")."));
        }
        if (!furthest || range.end > furthest->end)
            furthest = &range;
    }
    // The markers in the spans' own order (by offset, starts before ends, else as made), so the
    // spans take the list as it is.
    struct MarkerKey {
        int offset;
        // 0 for a start and 1 for an end, so that a span of a single character, whose markers
        // share one offset, still starts before it ends.
        int isEnd;
        // Span i gives 2i to its start and 2i + 1 to its end, so halving finds the span again: 6
        // and 7 both lead to span 3. No two keys are equal, which makes the result of the unstable
        // std::sort definite.
        int order;
    };
    thread_local std::vector<MarkerKey> keys;
    keys.clear();
    for (size_t i = 0; i < merged.size(); ++i) {
        keys.push_back({merged[i].start, 0, int(2 * i)});
        keys.push_back({merged[i].end, 1, int(2 * i + 1)});
    }
    std::sort(keys.begin(), keys.end(), [](const MarkerKey& a, const MarkerKey& b) {
        if (a.offset != b.offset)
            return a.offset < b.offset;
        if (a.isEnd != b.isEnd)
            return a.isEnd < b.isEnd;
        return a.order < b.order;
    });
    // Runs parallel to merged, so that each attribution is built once and serves both markers of
    // its span.
    thread_local std::vector<Attribution> attributions;
    attributions.clear();
    for (const Range& range : merged)
        attributions.push_back(attributionOf(range));
    QList<SpanMarker> markers;
    markers.reserve(qsizetype(keys.size()));
    for (const MarkerKey& key : keys)
        markers.append(SpanMarker(attributions[size_t(key.order / 2)], key.offset,
                                  key.isEnd ? SpanMarkerType::end : SpanMarkerType::start));
    return AttributedText(m_text, AttributedSpans(markers));
}

namespace {

// Text in which no inline syntax can change anything: none of the characters that start markup
// and no hard line break. The parser would give it back as one plain run.
bool isPlainInline(const QString& markdown)
{
    // The list must hold a character from each inline syntax the parser knows, since text that
    // passes never reaches the parser. A false answer costs only time: a lone "*" is simply
    // parsed.
    const char16_t* data = reinterpret_cast<const char16_t*>(markdown.constData());
    const qsizetype n = markdown.size();
    for (qsizetype i = 0; i < n; ++i) {
        switch (data[i]) {
        case '<': case '[': case ']': case '!': case '\\': case '@': case '%': case '*': case '_':
        case '~': case '`': case '&':
            return false;
        case '\n':
            // Two spaces before the line end make a hard break; a single one does not. The form
            // with a backslash is already caught above.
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
    // Plain text returns before the builder is touched, so a builder passed in keeps its image and
    // file flags as they were and gets no text.
    if (isPlainInline(markdown))
        return AttributedText(markdown);
    // Inline parsing only reads its context, and a fresh context is always the same (empty
    // reference table, the common extensions), so one per thread serves every parse.
    thread_local Document document;
    // The parser is constructed with this document and reused, so the document has to be declared
    // first: thread-local objects are destroyed in reverse order, and it then outlives the parser.
    thread_local InlineParser parser(QString(), document);
    thread_local InlineResult result;
    parser.reset(markdown);
    parser.parseInto(result);
    InlineMarkdownToDocument local;
    InlineMarkdownToDocument& visitor = builder ? *builder : local;
    visitor.build(result);
    return visitor.text();
}

// --- blocks ----------------------------------------------------------------------------------

DocumentNodePtr MarkdownToDocument::makeNode(const BlockElement& element)
{
    switch (element.kind) {
    case BlockElement::heading: {
        QVariantMap metadata;
        // Level 2 gives "header2". The writer recognises headings by this form, with one digit
        // from 1 to 6.
        metadata.insert(ParagraphNode::blockTypeKey,
                        blockTypeValue(QStringLiteral("header") + QString::number(element.level)));
        return std::make_shared<ParagraphNode>(DocumentEditor::createNodeId(), shared(parseInlineMarkdown(element.text)),
                                               metadata);
    }
    case BlockElement::paragraph: {
        // A builder of its own, because the attachment it noted is needed after the text is built.
        InlineMarkdownToDocument builder;
        AttributedText text = parseInlineMarkdown(element.text, &builder);
        // An attachment becomes a node of its own only when the paragraph has no text besides it.
        // With both an image and a file and no text, the image wins.
        if (builder.hasImage() && text.length() == 0)
            return std::make_shared<ImageNode>(builder.altText(), DocumentEditor::createNodeId(),
                                               builder.imageSource());
        if (builder.hasFile() && text.length() == 0)
            return std::make_shared<FileNode>(builder.altText(), DocumentEditor::createNodeId(),
                                              builder.fileSource());
        // This placeholder stands for an empty paragraph, which blank lines alone could not
        // express.
        if (text.text() == QLatin1String("{{SPACE}}"))
            return std::make_shared<ParagraphNode>(DocumentEditor::createNodeId(), AttributedText());
        return std::make_shared<ParagraphNode>(DocumentEditor::createNodeId(), shared(std::move(text)));
    }
    case BlockElement::blockquote:
        return std::make_shared<ListItemNode>(DocumentEditor::createNodeId(), ListItemType::blockquote,
                                              element.indentNum, shared(parseInlineMarkdown(element.text)));
    case BlockElement::checkbox:
        return std::make_shared<ListItemNode>(DocumentEditor::createNodeId(), ListItemType::checkbox,
                                              element.indentNum, shared(parseInlineMarkdown(element.text)), 0,
                                              element.isCheck);
    case BlockElement::unordered:
        return std::make_shared<ListItemNode>(DocumentEditor::createNodeId(), ListItemType::unordered,
                                              element.indentNum, shared(parseInlineMarkdown(element.text)), 0);
    case BlockElement::ordered:
        return std::make_shared<ListItemNode>(DocumentEditor::createNodeId(), ListItemType::ordered,
                                              element.indentNum, shared(parseInlineMarkdown(element.text)),
                                              element.indexNum);
    // Code and formula content goes on as raw text: inline parsing would take its stars and
    // backslashes for markup.
    case BlockElement::code:
        return makeCodeNode(element.text, element.htmlEscaped);
    case BlockElement::latex:
        return makeLatexNode(element.text);
    case BlockElement::rule:
        return std::make_shared<HorizontalRuleNode>(DocumentEditor::createNodeId());
    }
    return nullptr;
}

bool MarkdownToDocument::visitElementBefore(Element& element)
{
    // Counts nodes and not elements, so wrappers that make no node are still entered until the
    // first node exists.
    if (m_firstNodeOnly && !m_content.isEmpty())
        return false;
    const QString& tag = element.tag();
    if (tag == QLatin1String("li")) {
        // An item's type comes only from the list around it, so an li outside a ul or ol cannot be
        // placed.
        if (m_listTypes.empty()) {
            throw DocumentException(
                QStringLiteral("Tried to parse a markdown list item but the list item type was null"));
        }
        // Depth is the number of open lists less one: an item in a list inside another list gets
        // indent 1.
        m_content.append(std::make_shared<ListItemNode>(
            DocumentEditor::createNodeId(), m_listTypes.back(), int(m_listTypes.size()) - 1,
            parseInlineMarkdown(element.textContent()), intAttribute(element, QStringLiteral("indexNum"))));
        return true;
    }
    BlockElement block;
    if (tag.size() == 2 && tag.at(0) == QLatin1Char('h') && tag.at(1) >= QLatin1Char('1')
        && tag.at(1) <= QLatin1Char('6')) {
        block.kind = BlockElement::heading;
        block.level = tag.at(1).unicode() - '0';
    } else if (tag == QLatin1String("p")) {
        block.kind = BlockElement::paragraph;
    } else if (tag == QLatin1String("blockquote")) {
        block.kind = BlockElement::blockquote;
    } else if (tag == QLatin1String("checkbox")) {
        block.kind = BlockElement::checkbox;
        block.isCheck = element.attribute(QStringLiteral("isCheck")) == QLatin1String("true");
    } else if (tag == QLatin1String("ul") || tag == QLatin1String("ol")) {
        const bool ordered = tag == QLatin1String("ol");
        block.kind = ordered ? BlockElement::ordered : BlockElement::unordered;
        block.indexNum = ordered ? intAttribute(element, QStringLiteral("indexNum")) : 0;
        // The list makes a node itself and also leaves its type for the items below it;
        // visitElementAfter removes the type again.
        m_listTypes.push_back(ordered ? ListItemType::ordered : ListItemType::unordered);
    } else if (tag == QLatin1String("code")) {
        block.kind = BlockElement::code;
    } else if (tag == QLatin1String("latex")) {
        block.kind = BlockElement::latex;
    } else if (tag == QLatin1String("hr")) {
        block.kind = BlockElement::rule;
    } else {
        // Other elements make no node, but their children are visited.
        return true;
    }
    // Read for each kind, though makeNode uses it only for quotes, tasks and list items.
    block.indentNum = intAttribute(element, QStringLiteral("indentNum"));
    block.text = element.textContent();
    // Shares makeNode with blocks that are read whole, so a change to a node kind there reaches
    // both routes.
    m_content.append(makeNode(block));
    // Quote and task items take the text of everything below them.
    return block.kind != BlockElement::blockquote && block.kind != BlockElement::checkbox;
}

// Undoes the push made on entering the list, so that items after a nested list get the outer type
// and depth again. The empty check matters because pop_back on an empty vector is undefined.
void MarkdownToDocument::visitElementAfter(Element& element)
{
    if ((element.tag() == QLatin1String("ul") || element.tag() == QLatin1String("ol"))
        && !m_listTypes.empty())
        m_listTypes.pop_back();
}

} // namespace markdown
