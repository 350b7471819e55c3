#include "document/markdown/block_syntaxes.h"

#include "document/markdown/block_parser.h"
#include "document/markdown/markdown_text.h"
#include "document/markdown/parse_document.h"

namespace markdown {

namespace {

QRegularExpression compile(const QString& pattern)
{
    QRegularExpression re(pattern);
    re.optimize();
    return re;
}

bool matches(const QRegularExpression& re, const QString& subject)
{
    return re.match(subject).hasMatch();
}

const QRegularExpression& emptyPattern()
{
    static const QRegularExpression re = compile(QStringLiteral("^[ \\t]*\\z"));
    return re;
}

const QRegularExpression& checkboxPattern()
{
    static const QRegularExpression re =
        compile(QStringLiteral("^[ ]{0,24}-\\s?\\[(x?)\\][ ]?([\\s\\S]*)\\z"));
    return re;
}

const QRegularExpression& orderedListPattern()
{
    static const QRegularExpression re = compile(
        QStringLiteral("^([ ]{0,24})(\\d{1,9})([.)])(([ \\t])([ \\t]*)([\\s\\S]*))?\\z"));
    return re;
}

const QRegularExpression& unorderedListPattern()
{
    static const QRegularExpression re =
        compile(QStringLiteral("^([ ]{0,24})()([*+-])(([ \\t])([ \\t]*)([\\s\\S]*))?\\z"));
    return re;
}

const QRegularExpression& blockquotePattern()
{
    static const QRegularExpression re = compile(QStringLiteral("^[ ]{0,24}>[ ]?([\\s\\S]*)\\z"));
    return re;
}

const QRegularExpression& rulePattern()
{
    static const QRegularExpression re =
        compile(QStringLiteral("^ {0,3}([-*_])[ \\t]*\\1[ \\t]*\\1(?:\\1|[ \\t])*\\z"));
    return re;
}

const QRegularExpression& setextUnderlinePattern()
{
    static const QRegularExpression re = compile(QStringLiteral("^[ ]{0,3}(=+|-+)\\s*\\z"));
    return re;
}

const QRegularExpression& indentedCodePattern()
{
    static const QRegularExpression re =
        compile(QStringLiteral("^(?:    | {0,3}\\t)[^\\n\\r\\x{2028}\\x{2029}]*\\z"));
    return re;
}

// Heading: up to three spaces, one to six "#", then a space, tab, vertical tab or form feed.
// Returns the level, 0 when `line` is no heading; `contentStart` is where the text begins.
int headingLevel(const QString& line, qsizetype* contentStart)
{
    qsizetype i = 0;
    while (i < line.size() && i < 3 && line.at(i) == QLatin1Char(' '))
        ++i;
    qsizetype hashes = 0;
    while (i + hashes < line.size() && line.at(i + hashes) == QLatin1Char('#'))
        ++hashes;
    if (hashes < 1 || hashes > 6 || i + hashes >= line.size())
        return 0;
    const char16_t sep = line.at(i + hashes).unicode();
    if (sep != ' ' && sep != '\t' && sep != 0x0b && sep != 0x0c)
        return 0;
    if (contentStart)
        *contentStart = i + hashes + 1;
    return int(hashes);
}

// Fence: optional white space (line ends included), then three or more backticks.
// Returns the fence length, 0 when there is none; `rest` gets the text after the fence.
qsizetype fenceAt(const QString& line, qsizetype* restStart)
{
    qsizetype i = 0;
    while (i < line.size() && isJsSpace(line.at(i)))
        ++i;
    qsizetype ticks = 0;
    while (i + ticks < line.size() && line.at(i + ticks) == QLatin1Char('`'))
        ++ticks;
    if (ticks < 3)
        return 0;
    if (restStart)
        *restStart = i + ticks;
    return ticks;
}

// The first character after at most `maxSpaces` leading spaces, or a null QChar.
QChar afterSpaces(const QString& line, int maxSpaces)
{
    qsizetype i = 0;
    while (i < line.size() && i <= maxSpaces && line.at(i) == QLatin1Char(' '))
        ++i;
    return (i < line.size() && i <= maxSpaces) ? line.at(i) : QChar();
}

// Cheap necessary conditions checked before a block pattern runs.
bool mayBeHtml(const QString& line) { return afterSpaces(line, 3) == QLatin1Char('<'); }
bool mayBeCheckbox(const QString& line) { return afterSpaces(line, 24) == QLatin1Char('-'); }
bool mayBeOrdered(const QString& line) { return isAsciiDigit(afterSpaces(line, 24)); }
bool mayBeUnordered(const QString& line)
{
    const QChar c = afterSpaces(line, 24);
    return c == QLatin1Char('*') || c == QLatin1Char('+') || c == QLatin1Char('-');
}
bool mayBeQuote(const QString& line) { return afterSpaces(line, 24) == QLatin1Char('>'); }
bool mayBeRule(const QString& line)
{
    const QChar c = afterSpaces(line, 3);
    return c == QLatin1Char('-') || c == QLatin1Char('*') || c == QLatin1Char('_');
}
bool isBlank(const QString& line)
{
    for (QChar c : line) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t'))
            return false;
    }
    return true;
}

QString htmlEscape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        default: out += c;
        }
    }
    return out;
}

// A line that reads as paragraph text (for the setext heading's look-ahead).
bool isParagraphLine(const QString& line)
{
    return !matches(indentedCodePattern(), line) && headingLevel(line, nullptr) == 0
        && !(mayBeQuote(line) && matches(blockquotePattern(), line)) && fenceAt(line, nullptr) == 0
        && !(mayBeCheckbox(line) && matches(checkboxPattern(), line))
        && !(mayBeRule(line) && matches(rulePattern(), line))
        && !(mayBeOrdered(line) && matches(orderedListPattern(), line))
        && !(mayBeUnordered(line) && matches(unorderedListPattern(), line)) && !isBlank(line);
}

// Whether the first syntax of the parser that can parse the current line is the paragraph.
bool paragraphTakesCurrent(const BlockParser& parser)
{
    for (const auto& syntax : parser.blockSyntaxes()) {
        if (syntax->canParse(parser))
            return dynamic_cast<const ParagraphSyntax*>(syntax) != nullptr;
    }
    return false;
}

// Child lines of a quote or checkbox: group 1 of each line matching `own`, plus lazy
// paragraph continuation lines.
QStringList childLines(BlockParser& parser, const QRegularExpression& own, int contentGroup)
{
    QStringList lines;
    while (!parser.isDone()) {
        const auto match = own.match(parser.current());
        if (match.hasMatch()) {
            lines.append(match.captured(contentGroup));
            parser.advance();
        } else if (paragraphTakesCurrent(parser)) {
            lines.append(parser.current());
            parser.advance();
        } else {
            break;
        }
    }
    return lines;
}

// "[label]: destination 'title'" filling the whole text. On success adds the reference
// (first definition of a label wins) and returns true.
bool parseLinkReferenceDefinition(const QString& text, Document& document)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && i < 3 && text.at(i) == QLatin1Char(' '))
        ++i;
    if (i >= n || text.at(i) != QLatin1Char('['))
        return false;
    ++i;
    const qsizetype labelStart = i;
    while (i < n && text.at(i) != QLatin1Char(']')) {
        if (text.at(i) == QLatin1Char('\\') && i + 1 < n && text.at(i + 1) == QLatin1Char(']'))
            ++i;
        ++i;
    }
    if (i >= n || i == labelStart)
        return false;
    const QString label = text.mid(labelStart, i - labelStart);
    ++i; // ']'
    if (i >= n || text.at(i) != QLatin1Char(':'))
        return false;
    ++i;
    while (i < n && isJsSpace(text.at(i)))
        ++i;
    const qsizetype destStart = i;
    while (i < n && !isJsSpace(text.at(i)))
        ++i;
    if (i == destStart)
        return false;
    QString destination = text.mid(destStart, i - destStart);
    if (destination.size() >= 3 && destination.startsWith(QLatin1Char('<'))
        && destination.endsWith(QLatin1Char('>')))
        destination = destination.mid(1, destination.size() - 2);
    while (i < n && isJsSpace(text.at(i)))
        ++i;
    QString title;
    if (i < n) {
        const QChar open = text.at(i);
        QChar close;
        if (open == QLatin1Char('"') || open == QLatin1Char('\''))
            close = open;
        else if (open == QLatin1Char('('))
            close = QLatin1Char(')');
        else
            return false;
        const qsizetype titleStart = i + 1;
        qsizetype j = titleStart;
        while (j < n && text.at(j) != close)
            ++j;
        if (j >= n || j == titleStart)
            return false;
        title = text.mid(titleStart, j - titleStart);
        i = j + 1;
        while (i < n && isJsSpace(text.at(i)))
            ++i;
        if (i < n)
            return false;
    }
    if (trimJs(label).isEmpty())
        return false;
    const QString key = normalizeLinkLabel(label);
    if (!document.linkReferences().contains(key))
        document.linkReferences().insert(key, LinkReference{destination, title});
    return true;
}

NodePtr rawLinesUpToBlank(BlockParser& parser)
{
    QStringList lines;
    while (!parser.isDone() && !matches(emptyPattern(), parser.current())) {
        lines.append(parser.current());
        parser.advance();
    }
    return std::make_shared<Text>(trimRightJs(lines.join(QLatin1Char('\n'))));
}

} // namespace

bool BlockSyntax::canParse(const BlockParser& parser) const
{
    const QRegularExpression* re = pattern();
    return re && matches(*re, parser.current());
}

bool isAtBlockEnd(const BlockParser& parser)
{
    if (parser.isDone())
        return true;
    for (const auto& syntax : parser.blockSyntaxes()) {
        if (syntax->canParse(parser) && syntax->canEndBlock(parser))
            return true;
    }
    return false;
}

int indentCount(const QString& line)
{
    qsizetype n = 0;
    while (n < line.size() && isJsSpace(line.at(n)))
        ++n;
    return n >= 2 ? int(n / 2) : 0;
}

const std::vector<std::shared_ptr<const BlockSyntax>>& standardBlockSyntaxes()
{
    static const std::vector<std::shared_ptr<const BlockSyntax>> syntaxes = {
        std::make_shared<EmptyBlockSyntax>(),
        std::make_shared<BlockTagBlockHtmlSyntax>(),
        std::make_shared<LongBlockHtmlSyntax>(QStringLiteral("^ {0,3}<pre(?:\\s|>|\\z)"),
                                              QStringLiteral("</pre>")),
        std::make_shared<LongBlockHtmlSyntax>(QStringLiteral("^ {0,3}<script(?:\\s|>|\\z)"),
                                              QStringLiteral("</script>")),
        std::make_shared<LongBlockHtmlSyntax>(QStringLiteral("^ {0,3}<style(?:\\s|>|\\z)"),
                                              QStringLiteral("</style>")),
        std::make_shared<LongBlockHtmlSyntax>(QStringLiteral("^ {0,3}<!--"),
                                              QStringLiteral("-->")),
        std::make_shared<LongBlockHtmlSyntax>(QStringLiteral("^ {0,3}<\\?"),
                                              QStringLiteral("\\?>")),
        std::make_shared<LongBlockHtmlSyntax>(QStringLiteral("^ {0,3}<![A-Z]"),
                                              QStringLiteral(">")),
        std::make_shared<LongBlockHtmlSyntax>(QStringLiteral("^ {0,3}<!\\[CDATA\\["),
                                              QStringLiteral("\\]\\]>")),
        std::make_shared<OtherTagBlockHtmlSyntax>(),
        std::make_shared<SetextHeaderSyntax>(),
        std::make_shared<HeaderSyntax>(),
        std::make_shared<CheckboxSyntax>(),
        std::make_shared<OrderedListSyntax>(),
        std::make_shared<UnorderedListSyntax>(),
        std::make_shared<BlockquoteSyntax>(),
        std::make_shared<LatexSyntax>(),
        std::make_shared<HorizontalRuleSyntax>(),
        std::make_shared<FencedCodeBlockSyntax>(),
        std::make_shared<ParagraphSyntax>(),
    };
    return syntaxes;
}

// --- empty -----------------------------------------------------------------------------------

const QRegularExpression* EmptyBlockSyntax::pattern() const
{
    return &emptyPattern();
}

bool EmptyBlockSyntax::canParse(const BlockParser& parser) const
{
    return isBlank(parser.current());
}

NodePtr EmptyBlockSyntax::parse(BlockParser& parser) const
{
    parser.setEncounteredBlankLine(true);
    parser.advance();
    return nullptr;
}

// --- HTML ------------------------------------------------------------------------------------

bool BlockTagBlockHtmlSyntax::canParse(const BlockParser& parser) const
{
    static const QRegularExpression re = compile(QStringLiteral(
        "^ {0,3}</?(?:address|article|aside|base|basefont|blockquote|body|caption|center|col|"
        "colgroup|dd|details|dialog|dir|div|dl|dt|fieldset|figcaption|figure|footer|form|frame|"
        "frameset|h1|head|header|hr|html|iframe|legend|li|link|main|menu|menuitem|meta|nav|"
        "noframes|ol|optgroup|option|p|param|section|source|summary|table|tbody|td|tfoot|th|"
        "thead|title|tr|track|ul)(?:\\s|>|/>|\\z)"));
    const QString& line = parser.current();
    return mayBeHtml(line) && matches(re, line);
}

NodePtr BlockTagBlockHtmlSyntax::parse(BlockParser& parser) const
{
    return rawLinesUpToBlank(parser);
}

LongBlockHtmlSyntax::LongBlockHtmlSyntax(const QString& startPattern, const QString& endPattern)
    : m_start(compile(startPattern)), m_end(compile(endPattern))
{
}

bool LongBlockHtmlSyntax::canParse(const BlockParser& parser) const
{
    return mayBeHtml(parser.current()) && matches(m_start, parser.current());
}

NodePtr LongBlockHtmlSyntax::parse(BlockParser& parser) const
{
    QStringList lines;
    while (!parser.isDone()) {
        lines.append(parser.current());
        const bool ended = matches(m_end, parser.current());
        parser.advance();
        if (ended)
            break;
    }
    return std::make_shared<Text>(trimRightJs(lines.join(QLatin1Char('\n'))));
}

bool OtherTagBlockHtmlSyntax::canParse(const BlockParser& parser) const
{
    // "\s[^>]*>" is the possessive-safe form of "\s+[^>]*>": the same language, no overlap.
    static const QRegularExpression re =
        compile(QStringLiteral("^ {0,3}</?\\w+(?:>|\\s[^>]*>)\\s*\\z"));
    const QString& line = parser.current();
    return mayBeHtml(line) && matches(re, line);
}

NodePtr OtherTagBlockHtmlSyntax::parse(BlockParser& parser) const
{
    return rawLinesUpToBlank(parser);
}

// --- headings ---------------------------------------------------------------------------------

bool SetextHeaderSyntax::canParse(const BlockParser& parser) const
{
    if (!parser.peek(1))
        return false;
    if (!isParagraphLine(parser.current()))
        return false;
    for (int i = 1;; ++i) {
        const auto line = parser.peek(i);
        if (!line)
            return false;
        if (matches(setextUnderlinePattern(), *line))
            return true;
        if (!isParagraphLine(*line))
            return false;
    }
}

NodePtr SetextHeaderSyntax::parse(BlockParser& parser) const
{
    QStringList lines;
    QString tag = QStringLiteral("h2");
    while (!parser.isDone()) {
        const auto match = setextUnderlinePattern().match(parser.current());
        if (match.hasMatch()) {
            if (match.captured(1).startsWith(QLatin1Char('=')))
                tag = QStringLiteral("h1");
            parser.advance();
            break;
        }
        lines.append(parser.current());
        parser.advance();
    }
    return std::make_shared<Element>(
        tag, NodeList{std::make_shared<UnparsedContent>(trimRightJs(lines.join(QLatin1Char('\n'))))});
}

bool HeaderSyntax::canParse(const BlockParser& parser) const
{
    return headingLevel(parser.current(), nullptr) > 0;
}

NodePtr HeaderSyntax::parse(BlockParser& parser) const
{
    const QString& line = parser.current();
    qsizetype start = 0;
    const int level = headingLevel(line, &start);
    qsizetype end = line.size();
    while (end > start && line.at(end - 1) == QLatin1Char('#'))
        --end;
    const QString content = trimJs(line.mid(start, end - start));
    parser.advance();
    return std::make_shared<Element>(QStringLiteral("h") + QString::number(level),
                                     NodeList{std::make_shared<UnparsedContent>(content)});
}

// --- checkbox, lists, quote ------------------------------------------------------------------

const QRegularExpression* CheckboxSyntax::pattern() const
{
    return &checkboxPattern();
}

bool CheckboxSyntax::canParse(const BlockParser& parser) const
{
    return mayBeCheckbox(parser.current()) && BlockSyntax::canParse(parser);
}

NodePtr CheckboxSyntax::parse(BlockParser& parser) const
{
    const QString first = parser.current();
    const bool checked = checkboxPattern().match(first).capturedLength(1) > 0;
    const QStringList lines = childLines(parser, checkboxPattern(), 2);
    BlockParser nested(lines, parser.document());
    auto element = std::make_shared<Element>(QStringLiteral("checkbox"), nested.parseLines());
    element->setAttribute(QStringLiteral("indentNum"), QString::number(indentCount(first)));
    element->setAttribute(QStringLiteral("isCheck"),
                          checked ? QStringLiteral("true") : QStringLiteral("false"));
    return element;
}

bool ListSyntax::canEndBlock(const BlockParser& parser) const
{
    if (!canParse(parser))
        return false;
    const auto match = pattern()->match(parser.current());
    return match.hasMatch() && match.capturedLength(7) > 0;
}

NodePtr ListSyntax::parse(BlockParser& parser) const
{
    const QString first = parser.current();
    const auto firstMatch = pattern()->match(first);
    NodeList items;
    bool loose = false;
    while (!parser.isDone()) {
        const auto match = pattern()->match(parser.current());
        if (!match.hasMatch())
            break;
        parser.advance();
        QStringList lines;
        const QString text = match.captured(6) + match.captured(7);
        if (!matches(emptyPattern(), text))
            lines.append(text);
        BlockParser nested(lines, parser.document());
        auto item = std::make_shared<Element>(QStringLiteral("li"), nested.parseLines());
        if (nested.encounteredBlankLine())
            loose = true;
        items.push_back(item);
        // A rule line ends the list.
        if (!parser.isDone() && matches(rulePattern(), parser.current()))
            break;
    }
    if (!loose) {
        for (const auto& node : items) {
            auto& children = static_cast<Element&>(*node).children();
            NodeList flat;
            for (const auto& child : children) {
                auto* element = dynamic_cast<Element*>(child.get());
                if (element && element->tag() == QLatin1String("p"))
                    flat.insert(flat.end(), element->children().begin(), element->children().end());
                else
                    flat.push_back(child);
            }
            children = std::move(flat);
        }
    }
    auto list = std::make_shared<Element>(listTag(), std::move(items));
    const QString digits = firstMatch.captured(2);
    list->setAttribute(QStringLiteral("start"),
                       digits.isEmpty() ? QStringLiteral("null") : QString::number(digits.toInt()));
    list->setAttribute(QStringLiteral("indentNum"), QString::number(indentCount(first)));
    qsizetype i = 0;
    while (i < first.size() && isJsSpace(first.at(i)))
        ++i;
    qsizetype d = 0;
    while (i + d < first.size() && isAsciiDigit(first.at(i + d)))
        ++d;
    int indexNum = 0;
    if (d >= 1 && d <= 9 && i + d < first.size() && first.at(i + d) == QLatin1Char('.'))
        indexNum = first.mid(i, d).toInt();
    list->setAttribute(QStringLiteral("indexNum"), QString::number(indexNum));
    return list;
}

const QRegularExpression* OrderedListSyntax::pattern() const
{
    return &orderedListPattern();
}

bool OrderedListSyntax::canParse(const BlockParser& parser) const
{
    return mayBeOrdered(parser.current()) && BlockSyntax::canParse(parser);
}

const QRegularExpression* UnorderedListSyntax::pattern() const
{
    return &unorderedListPattern();
}

bool UnorderedListSyntax::canParse(const BlockParser& parser) const
{
    return mayBeUnordered(parser.current()) && BlockSyntax::canParse(parser);
}

const QRegularExpression* BlockquoteSyntax::pattern() const
{
    return &blockquotePattern();
}

bool BlockquoteSyntax::canParse(const BlockParser& parser) const
{
    return mayBeQuote(parser.current()) && BlockSyntax::canParse(parser);
}

NodePtr BlockquoteSyntax::parse(BlockParser& parser) const
{
    const QString first = parser.current();
    const QStringList lines = childLines(parser, blockquotePattern(), 1);
    BlockParser nested(lines, parser.document());
    auto element = std::make_shared<Element>(QStringLiteral("blockquote"), nested.parseLines());
    element->setAttribute(QStringLiteral("indentNum"), QString::number(indentCount(first)));
    return element;
}

// --- formula, rule, code, paragraph ----------------------------------------------------------

bool LatexSyntax::isFormulaBlock(const QString& block)
{
    const qsizetype n = block.size();
    if (n >= 4) {
        if (block.startsWith(QLatin1String("$$")) && block.endsWith(QLatin1String("$$")))
            return true;
        if (block.startsWith(QLatin1String("\\(")) && block.endsWith(QLatin1String("\\)")))
            return true;
        if (block.startsWith(QLatin1String("\\[")) && block.endsWith(QLatin1String("\\]")))
            return true;
    }
    if (block.startsWith(QLatin1String("![")) && block.endsWith(QLatin1Char(')'))) {
        qsizetype lineEnd = block.indexOf(QLatin1Char('\n'));
        if (lineEnd < 0)
            lineEnd = n;
        const qsizetype at = block.indexOf(QLatin1String("](latex://"), 2);
        // The "(" must not be the block's final ")" itself.
        return at >= 2 && at < lineEnd && at + 1 < n - 1;
    }
    return false;
}

bool LatexSyntax::canParse(const BlockParser& parser) const
{
    return isFormulaBlock(parser.current());
}

NodePtr LatexSyntax::parse(BlockParser& parser) const
{
    const QString line = parser.current();
    parser.advance();
    return std::make_shared<Element>(QStringLiteral("latex"),
                                     NodeList{std::make_shared<UnparsedContent>(line)});
}

const QRegularExpression* HorizontalRuleSyntax::pattern() const
{
    return &rulePattern();
}

bool HorizontalRuleSyntax::canParse(const BlockParser& parser) const
{
    return mayBeRule(parser.current()) && BlockSyntax::canParse(parser);
}

NodePtr HorizontalRuleSyntax::parse(BlockParser& parser) const
{
    parser.advance();
    return Element::empty(QStringLiteral("hr"));
}

bool FencedCodeBlockSyntax::canParse(const BlockParser& parser) const
{
    return fenceAt(parser.current(), nullptr) > 0;
}

NodePtr FencedCodeBlockSyntax::parse(BlockParser& parser) const
{
    const QString first = parser.current();
    qsizetype restStart = 0;
    const qsizetype fenceLength = fenceAt(first, &restStart);
    QString code = removeAll(first.mid(restStart), QStringLiteral("```"));
    parser.advance();
    // Further lines (never given by the note-text reader) run up to a closing fence.
    while (!parser.isDone()) {
        const QString line = parser.current();
        parser.advance();
        if (fenceAt(line, nullptr) >= fenceLength)
            break;
        code += QLatin1Char('\n') + removeAll(line, QStringLiteral("```"));
    }
    return std::make_shared<Element>(
        QStringLiteral("code"), NodeList{Element::withText(QStringLiteral("code"), htmlEscape(code))});
}

NodePtr ParagraphSyntax::parse(BlockParser& parser) const
{
    QStringList lines;
    // The paragraph was chosen for the current line, so no other syntax takes it: it is
    // always the paragraph's first line.
    if (!parser.isDone()) {
        lines.append(parser.current());
        parser.advance();
    }
    while (!isAtBlockEnd(parser)) {
        lines.append(parser.current());
        parser.advance();
    }
    if (lines.isEmpty())
        return std::make_shared<Text>(QString());
    const QString joined = lines.size() == 1 ? lines.front() : lines.join(QLatin1Char('\n'));
    // A link reference definition starts with "[" after at most three spaces.
    if (afterSpaces(joined, 3) == QLatin1Char('[')
        && parseLinkReferenceDefinition(joined, parser.document()))
        return std::make_shared<Text>(QString());
    return std::make_shared<Element>(
        QStringLiteral("p"), NodeList{std::make_shared<UnparsedContent>(trimRightJs(joined))});
}

} // namespace markdown
