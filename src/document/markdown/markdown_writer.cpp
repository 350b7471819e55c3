#include "document/markdown/markdown_writer.h"

#include "document/code_node.h"
#include "document/document_exception.h"
#include "document/file_node.h"
#include "document/horizontal_rule_node.h"
#include "document/image_node.h"
#include "document/latex_node.h"
#include "document/list_item_node.h"
#include "document/markdown/markdown_reader.h"
#include "document/markdown/markdown_text.h"
#include "document/multi_attribution_span.h"
#include "document/paragraph_node.h"
#include "document/span_marker.h"
#include "document/table_node.h"


#include <algorithm>
#include <array>
#include <vector>

using markdown::isAsciiDigit;
using markdown::isAsciiPunctuation;
using markdown::isFlankSpace;

namespace {

// Styles in their writing order; the link is outermost.
enum Style : int { Link = 0, Code, Bold, Underline, Italics, Strike, Label, Tt, StyleCount };

const std::array<QLatin1String, StyleCount> kMarkers = {
    QLatin1String(""),  QLatin1String("`"),  QLatin1String("**"), QLatin1String("~"),
    QLatin1String("__"), QLatin1String("~~"), QLatin1String("@@"), QLatin1String("%%"),
};

int styleOf(const Attribution& attribution)
{
    if (attribution.isLink())
        return Link;
    const QString& id = attribution.id();
    if (id == Attributions::codeId)
        return Code;
    if (id == Attributions::boldId)
        return Bold;
    if (id == Attributions::underlineId)
        return Underline;
    if (id == Attributions::italicsId)
        return Italics;
    if (id == Attributions::strikethroughId)
        return Strike;
    if (id == Attributions::labelId)
        return Label;
    if (id == Attributions::ttId)
        return Tt;
    return -1;
}

// Per-character styles: a bit per marker style and the index of the link (or -1).
struct CharStyle {
    unsigned mask = 0;
    int link = -1;
    friend bool operator==(const CharStyle& a, const CharStyle& b)
    {
        return a.mask == b.mask && a.link == b.link;
    }
};

// A link address as the reader takes it back exactly: "(", ")" and "\\" behind a backslash, a
// first "<" too (it would start the bracketed form). White space that would end the address
// (space, line ends, form feed), and white space at its start, is percent-encoded.
void appendLinkAddress(QString& out, const QString& address)
{
    for (qsizetype i = 0; i < address.size(); ++i) {
        const QChar c = address.at(i);
        const char16_t u = c.unicode();
        if (u == '(' || u == ')' || u == '\\' || (i == 0 && u == '<')) {
            out += QLatin1Char('\\');
            out += c;
        } else if (u == ' ' || u == '\n' || u == '\r' || u == 0x0c || (i == 0 && u >= 9 && u <= 13)) {
            out += QLatin1Char('%');
            out += QLatin1Char("0123456789ABCDEF"[u >> 4]);
            out += QLatin1Char("0123456789ABCDEF"[u & 15]);
        } else {
            out += c;
        }
    }
}

// The character of the plain text that the block level would read as a block marker when it
// starts the block: the first non-blank character when it can start a block kind, a table row
// or a formula, or the "." / ")" after a leading number.
qsizetype blockMarkerIndex(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t')))
        ++i;
    if (i >= text.size())
        return -1;
    switch (text.at(i).unicode()) {
    case '#': case '>': case '-': case '*': case '+': case '`': case '$': case '\\': case '[':
    case '!': case '<': case '|': case '_': case '~':
        return i;
    default:
        break;
    }
    qsizetype d = i;
    while (d < text.size() && isAsciiDigit(text.at(d)))
        ++d;
    if (d > i && d < text.size() && (text.at(d) == QLatin1Char('.') || text.at(d) == QLatin1Char(')')))
        return d;
    return -1;
}

bool isRunMarker(QChar c)
{
    const char16_t u = c.unicode();
    return u == '*' || u == '_' || u == '@' || u == '%';
}

// Appends text[from, to) escaped. `styled`: some style or link is open around these characters.
void appendEscaped(QString& out, const QString& text, qsizetype from, qsizetype to, bool styled,
                   qsizetype blockMarker)
{
    // Characters go out in runs between the escapes, not one by one. Only these ASCII
    // characters may need a backslash; any other character only when it is the block marker.
    static constexpr auto mayEscape = [] {
        std::array<bool, 128> table{};
        for (char c : {'\\', '`', '~', '[', ']', '*', '_', '@', '%', '!', '<'})
            table[size_t(c)] = true;
        return table;
    }();
    qsizetype runStart = from;
    for (qsizetype i = from; i < to; ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (i != blockMarker && (u >= 128 || !mayEscape[u]))
            continue;
        const bool first = i == from;
        const bool last = i + 1 == to;
        bool escape = false;
        if (i == blockMarker) {
            escape = true;
        } else if (u == '\\') {
            escape = last || isAsciiPunctuation(text.at(i + 1)) || text.at(i + 1) == QLatin1Char('\n');
        } else if (u == '`' || u == '~' || u == '[' || u == ']') {
            escape = true;
        } else if (isRunMarker(c)) {
            escape = styled || first || last || text.at(i - 1) == c || text.at(i + 1) == c;
        } else if (u == '!') {
            escape = last;
        } else if (u == '<') {
            // Could start an HTML tag or an autolink with whatever follows.
            escape = last || !markdown::isJsSpace(text.at(i + 1));
        }
        if (escape) {
            out += QStringView(text).mid(runStart, i - runStart);
            out += QLatin1Char('\\');
            runStart = i;
        }
    }
    out += QStringView(text).mid(runStart, to - runStart);
}

void clearStyle(CharStyle& style, int kind)
{
    if (kind == Link)
        style.link = -1;
    else
        style.mask &= ~(1u << kind);
}

bool hasStyle(const CharStyle& style, int kind, int link)
{
    return kind == Link ? (style.link >= 0 && style.link == link) : (style.mask & (1u << kind)) != 0;
}

// Writes the text with markers, keeping open styles on a stack; at each change the styles that
// end are closed (with those above them) and the new ones opened, the longest-lasting first so
// that it encloses the others. Records each style's emitted runs as character ranges.
void emitStyled(QString& out, const QString& text, const std::vector<CharStyle>& styles,
                const std::vector<QString>& links, qsizetype blockMarker,
                std::vector<std::pair<qsizetype, qsizetype>>* runs)
{
    const qsizetype n = text.size();
    struct Open {
        int kind;
        qsizetype from;
    };
    std::vector<Open> open;
    int openLink = -1;
    auto closeFrom = [&](size_t k, qsizetype at) {
        while (open.size() > k) {
            const Open top = open.back();
            open.pop_back();
            runs[top.kind].push_back({top.from, at});
            if (top.kind == Link) {
                out += QLatin1String("](");
                appendLinkAddress(out, links[size_t(openLink)]);
                out += QLatin1Char(')');
                openLink = -1;
            } else {
                out += kMarkers[size_t(top.kind)];
            }
        }
    };
    std::vector<std::pair<qsizetype, int>> opening;
    qsizetype i = 0;
    while (i < n) {
        const CharStyle style = styles[size_t(i)];
        qsizetype end = i + 1;
        while (end < n && styles[size_t(end)] == style)
            ++end;
        size_t keep = 0;
        while (keep < open.size() && hasStyle(style, open[keep].kind, openLink))
            ++keep;
        closeFrom(keep, i);
        // Styles to open, by how far they last from here (longest first), then link, then rank.
        opening.clear();
        for (int kind = 0; kind < StyleCount; ++kind) {
            if (!hasStyle(style, kind, style.link))
                continue;
            if (std::any_of(open.begin(), open.end(), [kind](const Open& o) { return o.kind == kind; }))
                continue;
            qsizetype last = end;
            while (last < n && hasStyle(styles[size_t(last)], kind, style.link))
                ++last;
            opening.push_back({last, kind});
        }
        std::stable_sort(opening.begin(), opening.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        for (const auto& [last, kind] : opening) {
            if (kind == Link) {
                out += QLatin1Char('[');
                openLink = style.link;
            } else {
                out += kMarkers[size_t(kind)];
            }
            open.push_back({kind, i});
        }
        appendEscaped(out, text, i, end, !open.empty(), blockMarker);
        i = end;
    }
    closeFrom(0, n);
}

// The styles of each character from the text's markers: each attribution's start marker pairs
// with its next end marker. A link gets the index of its address, a new one whenever the address
// differs from the one before (in offset order). Returns false when the markers do not pair.
bool stylesFromMarkers(const QList<SpanMarker>& markers, qsizetype n, std::vector<CharStyle>& styles,
                       std::vector<QString>& links, bool& anyStyle)
{
    struct Open {
        const Attribution* attribution;
        int offset;
    };
    struct LinkRange {
        int start;
        int end;
        const QString* address;
    };
    std::vector<Open> open;
    std::vector<LinkRange> linkRanges;
    const int last = int(n) - 1;
    for (const SpanMarker& marker : markers) {
        if (marker.isStart()) {
            open.push_back({&marker.attribution(), marker.offset()});
            continue;
        }
        auto it = open.rbegin();
        while (it != open.rend() && !(*it->attribution == marker.attribution()))
            ++it;
        if (it == open.rend())
            return false;
        const Attribution& attribution = *it->attribution;
        const int start = std::max(0, it->offset);
        const int end = std::min(last, marker.offset());
        open.erase(std::next(it).base());
        const int kind = styleOf(attribution);
        if (kind < 0 || start > end)
            continue;
        if (kind == Link) {
            linkRanges.push_back({start, end, &attribution.address()});
            continue;
        }
        for (int i = start; i <= end; ++i)
            styles[size_t(i)].mask |= 1u << kind;
        anyStyle = true;
    }
    if (!open.empty())
        return false;
    std::stable_sort(linkRanges.begin(), linkRanges.end(),
                     [](const LinkRange& a, const LinkRange& b) { return a.start < b.start; });
    for (const LinkRange& range : linkRanges) {
        if (links.empty() || links.back() != *range.address)
            links.push_back(*range.address);
        const int index = int(links.size()) - 1;
        for (int i = range.start; i <= range.end; ++i) {
            if (styles[size_t(i)].link < 0)
                styles[size_t(i)].link = index;
        }
        anyStyle = true;
    }
    return true;
}

// Appends the written form of `attributed` to `out`, after what `out` already holds.
void appendInlineForm(QString& out, const AttributedText& attributed)
{
    const QString& text = attributed.text();
    const qsizetype n = text.size();
    if (n == 0)
        return;
    const qsizetype base = out.size();
    const qsizetype blockMarker = blockMarkerIndex(text);

    std::vector<CharStyle> styles;
    std::vector<QString> links;
    bool anyStyle = false;
    // Without markers every character is plain.
    if (!attributed.spans().isEmpty()) {
        styles.assign(size_t(n), CharStyle{});
        if (!stylesFromMarkers(attributed.spans().markers(), n, styles, links, anyStyle)) {
            // Markers that do not pair: the text is written plain.
            styles.assign(size_t(n), CharStyle());
            links.clear();
            anyStyle = false;
        }
    }

    if (!anyStyle) {
        appendEscaped(out, text, 0, n, false, blockMarker);
    } else {
        // A marker run next to white space can neither open nor close, so no style may open
        // before or close after white space: such characters are written outside the markers
        // (they lose the style, never their text). Emitting can force a style to close and open
        // again where spans cross; repeat until every emitted run is clean.
        std::vector<std::pair<qsizetype, qsizetype>> runs[StyleCount];
        for (int round = 0; round <= n; ++round) {
            out.truncate(base);
            for (auto& kindRuns : runs)
                kindRuns.clear();
            emitStyled(out, text, styles, links, blockMarker, runs);
            bool changed = false;
            // Links have no flanking rule; only the marker styles are trimmed.
            for (int kind = Code; kind < StyleCount; ++kind) {
                for (const auto& [from, to] : runs[kind]) {
                    qsizetype a = from;
                    while (a < to && isFlankSpace(text.at(a))) {
                        clearStyle(styles[size_t(a++)], kind);
                        changed = true;
                    }
                    qsizetype b = to;
                    while (b > a && isFlankSpace(text.at(b - 1))) {
                        clearStyle(styles[size_t(--b)], kind);
                        changed = true;
                    }
                }
            }
            if (!changed)
                break;
        }
    }

    // "\[" … "\]" as a whole block reads as a formula: leave the first bracket bare. A bare
    // "[" stays text: every "]" of the text is escaped, so only a link of ours could close it,
    // and a link's own "[" stands nearer.
    const QStringView written = QStringView(out).mid(base);
    if (written.size() >= 4 && written.startsWith(QLatin1String("\\["))
        && written.endsWith(QLatin1String("\\]")))
        out.remove(base, 1);
    // A written start that reads as a row prefix or as a disable-Markdown block.
    if (QStringView(out).mid(base).startsWith(QLatin1String("[-]"))) {
        out.insert(base + 1, QLatin1Char('\\'));
    } else if (QStringView(out).mid(base).startsWith(QLatin1Char('['))) {
        qsizetype d = base + 1;
        while (d < out.size() && isAsciiDigit(out.at(d)))
            ++d;
        if (d > base + 1 && d < out.size() && out.at(d) == QLatin1Char('|'))
            out.insert(d, QLatin1Char('\\'));
    }
}

// Text blocks end without a line end: the reader drops it anyway, and a final line end would
// join the separator and move into the next block.
void appendTextBlock(QString& buffer, const TextNode& node)
{
    const qsizetype base = buffer.size();
    appendInlineForm(buffer, *node.text());
    qsizetype end = buffer.size();
    while (end > base && buffer.at(end - 1) == QLatin1Char('\n'))
        --end;
    buffer.truncate(end);
}

// "![alt](address)" of an image or file node, written as it stands except that a backslash in
// the address is doubled: the reader takes "\\\\" for one, so an address holding one would
// lose half its backslashes on every save.
void appendAttachment(QString& buffer, const QString& alt, const QString& address)
{
    buffer += QLatin1String("![");
    buffer += alt;
    buffer += QLatin1String("](");
    if (address.contains(QLatin1Char('\\'))) {
        QString doubled = address;
        doubled.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        buffer += doubled;
    } else {
        buffer += address;
    }
    buffer += QLatin1Char(')');
}

// A block written as it stands (kept as read, or a disable-Markdown paragraph). A final line end
// would join the separator and start the next block with it, so it is left out, as for text
// blocks: the text then reads back the same from the first save on.
void appendVerbatim(QString& buffer, const QString& block)
{
    qsizetype end = block.size();
    while (end > 0 && block.at(end - 1) == QLatin1Char('\n'))
        --end;
    buffer += QStringView(block).left(end);
}

// A blank line always ends a block, so a code or formula block keeps its blank lines as lines
// holding one space: the block stays whole (the reader would otherwise cut it there and read
// the rest as Markdown).
QString withoutBlankLines(QString block)
{
    while (block.contains(QLatin1String("\n\n")))
        block.replace(QLatin1String("\n\n"), QLatin1String("\n \n"));
    return block;
}

void appendTable(const TableNode& table, QString& buffer)
{
    auto appendRow = [&buffer](const QStringList& cells) {
        QString row;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            row += QLatin1String("| ") + cells.at(i) + QLatin1Char(' ');
            if (i + 1 == cells.size())
                row += QLatin1Char('|');
        }
        buffer += row;
        buffer += QLatin1String("\n\n");
    };
    const QList<QStringList>& rows = table.rows();
    const auto& colAlign = table.colAlign();
    const auto& colWidth = table.colWidth();
    auto dashes = [&colWidth](qsizetype i) {
        if (!colWidth)
            return QString(4, QLatin1Char('-'));
        return QString(i < colWidth->size() ? qMax(0, colWidth->at(i)) : 4, QLatin1Char('-'));
    };
    if (table.hasHeader() && !rows.isEmpty())
        appendRow(rows.first());
    if (colAlign && !colAlign->isEmpty()) {
        QStringList cells;
        for (qsizetype i = 0; i < colAlign->size(); ++i) {
            const QString& align = colAlign->at(i);
            const QString d = dashes(i);
            if (align == QLatin1String("right"))
                cells.append(d + QLatin1Char(':'));
            else if (align == QLatin1String("center"))
                cells.append(QLatin1Char(':') + d + QLatin1Char(':'));
            else
                cells.append(QLatin1Char(':') + d);
        }
        appendRow(cells);
    } else if (!colAlign && table.hasHeader() && !rows.isEmpty()) {
        QStringList cells;
        for (qsizetype i = 0; i < rows.first().size(); ++i)
            cells.append(QLatin1Char(':') + dashes(i));
        appendRow(cells);
    } else if (!colAlign && !table.hasHeader() && colWidth && !colWidth->isEmpty()) {
        QStringList cells;
        for (qsizetype i = 0; i < colWidth->size(); ++i)
            cells.append(QLatin1Char(':') + QString(qMax(0, colWidth->at(i)), QLatin1Char('-'))
                         + QLatin1Char(':'));
        appendRow(cells);
    }
    for (qsizetype r = table.hasHeader() ? 1 : 0; r < rows.size(); ++r)
        appendRow(rows.at(r));
}

} // namespace

QString encodeMarkdownStyle(const Attribution& attribution)
{
    const int kind = styleOf(attribution);
    return kind > 0 ? QString(kMarkers[size_t(kind)]) : QString();
}

QString attributedTextToMarkdown(const AttributedText& text)
{
    QString out;
    out.reserve(text.length() + 16);
    appendInlineForm(out, text);
    return out;
}

namespace {

void writeNode(const DocumentNode& node, QString& buffer, int indentShift);

} // namespace

void nodeToMarkdown(const DocumentNode& node, QString& buffer)
{
    writeNode(node, buffer, 0);
}

namespace {

void writeNode(const DocumentNode& node, QString& buffer, int indentShift)
{
    if (node.ind() != 0) {
        buffer += QLatin1Char('[') + QString::number(node.ind()) + QLatin1Char('|')
            + QString::number(node.wid()) + QLatin1Char(']');
    }
    static const QString separator = QStringLiteral("\n\n");

    if (const auto* textNode = dynamic_cast<const TextNode*>(&node)) {
        // A block kept as it was read is written back unchanged while the node still shows it.
        const QVariantMap& metadata = textNode->metadata();
        const auto source = metadata.constFind(markdownSourceKey);
        if (source != metadata.constEnd()
            && metadata.value(markdownShownKey).toString() == textNode->plainText()) {
            appendVerbatim(buffer, source->toString());
            buffer += separator;
            return;
        }
    }

    if (const auto* paragraph = dynamic_cast<const ParagraphNode*>(&node)) {
        const QString blockType = paragraph->blockType();
        if (blockType.startsWith(QLatin1String("header")) && blockType.size() == 7
            && blockType.at(6) >= QLatin1Char('1') && blockType.at(6) <= QLatin1Char('6')) {
            buffer += QString(blockType.at(6).unicode() - '0', QLatin1Char('#')) + QLatin1Char(' ');
            const qsizetype contentStart = buffer.size();
            appendTextBlock(buffer, *paragraph);
            // A final "#" would be taken for the heading's closing sequence.
            if (buffer.size() > contentStart && buffer.endsWith(QLatin1Char('#')))
                buffer += QLatin1Char(' ');
        } else if (blockType == Attributions::blockquoteId) {
            buffer += QLatin1String("> ");
            appendTextBlock(buffer, *paragraph);
        } else if (blockType == Attributions::codeId) {
            buffer += withoutBlankLines(QLatin1String("```\n") + paragraph->plainText()
                                        + QLatin1String("\n```"));
        } else if (paragraph->plainText().startsWith(QLatin1String("[-]"))) {
            appendVerbatim(buffer, paragraph->plainText());
        } else {
            appendTextBlock(buffer, *paragraph);
        }
        buffer += separator;
        return;
    }
    if (const auto* item = dynamic_cast<const ListItemNode*>(&node)) {
        buffer += QString((qMax(0, item->indent()) + indentShift) * 2, QLatin1Char(' '));
        switch (item->type()) {
        case ListItemType::ordered:
            buffer += QString::number(item->index()) + QLatin1String(". ");
            break;
        case ListItemType::unordered:
            buffer += QLatin1String("* ");
            break;
        case ListItemType::checkbox:
            buffer += item->isCheck() ? QLatin1String("- [x] ") : QLatin1String("- [] ");
            break;
        case ListItemType::blockquote:
            buffer += QLatin1String("> ");
            break;
        }
        appendTextBlock(buffer, *item);
        buffer += separator;
        return;
    }
    if (const auto* code = dynamic_cast<const CodeNode*>(&node)) {
        buffer += withoutBlankLines(QLatin1String("```") + code->altText() + QLatin1Char('\n')
                                    + code->plainText() + QLatin1String("```"));
        buffer += separator;
        return;
    }
    if (dynamic_cast<const HorizontalRuleNode*>(&node)) {
        buffer += QLatin1String("---");
        buffer += separator;
        return;
    }
    if (const auto* latex = dynamic_cast<const LatexNode*>(&node)) {
        if (latex->altText() == QLatin1String("\\("))
            buffer += withoutBlankLines(QLatin1String("\\(") + latex->text() + QLatin1String("\\)"));
        else if (latex->altText() == QLatin1String("\\["))
            buffer += withoutBlankLines(QLatin1String("\\[") + latex->text() + QLatin1String("\\]"));
        else
            buffer += withoutBlankLines(QLatin1String("$$") + latex->text() + QLatin1String("$$"));
        buffer += separator;
        return;
    }
    if (const auto* image = dynamic_cast<const ImageNode*>(&node)) {
        appendAttachment(buffer, image->altText(), image->imageUrl());
        buffer += separator;
        return;
    }
    if (const auto* file = dynamic_cast<const FileNode*>(&node)) {
        appendAttachment(buffer, file->altText(), file->src());
        buffer += separator;
        return;
    }
    if (const auto* table = dynamic_cast<const TableNode*>(&node)) {
        appendTable(*table, buffer);
        return;
    }
}

} // namespace

QString serializeDocumentToMarkdown(const QList<DocumentNodePtr>& nodes)
{
    // The reader takes a note none of whose list items stands at depth 0 one level shallower;
    // such a note is written one level deeper so that it reads back at its own depths (and a
    // save never moves the items).
    bool anyItem = false;
    bool topLevelItem = false;
    // Room for the whole note up front, so the buffer is not copied over and over as it grows.
    qsizetype estimate = 0;
    for (const auto& node : nodes) {
        if (const auto item = nodeAs<ListItemNode>(node)) {
            anyItem = true;
            if (item->indent() <= 0)
                topLevelItem = true;
        }
        const auto* textNode = dynamic_cast<const TextNode*>(node.get());
        estimate += (textNode ? textNode->plainText().size() : 0) + 32;
    }
    const int indentShift = anyItem && !topLevelItem ? 1 : 0;
    QString buffer;
    buffer.reserve(estimate + estimate / 8);
    for (const auto& node : nodes) {
        if (node)
            writeNode(*node, buffer, indentShift);
    }
    return buffer;
}
