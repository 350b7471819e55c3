/*
 * Turns blocks of note text into structure in two ways that share the same matchers. Along the
 * first way, a BlockParser offers its current line to the syntaxes in list order, and the one that
 * takes it consumes lines with advance() and returns a node; quotes, checkboxes and list items run
 * a nested BlockParser over their stripped lines. Along the second, readBlockElement reads one
 * whole block straight into a flat BlockElement, with nestedText peeling off inner markers. Both
 * ways write link reference definitions into the Document they are given, which nested parsers
 * share. A syntax's parse relies on its canParse having accepted the current line, and its matches
 * are used without a second check.
 */
#include "document/markdown/block_syntaxes.h"

#include "document/markdown/block_parser.h"
#include "document/markdown/block_patterns.h"
#include "document/markdown/markdown_text.h"
#include "document/markdown/parse_document.h"

namespace markdown {

namespace {

// A JavaScript pattern as PCRE2 reads it: "\s" with JavaScript's white space, "." without any
// line end, and "$" at the very end only. Enough for the patterns this parser is given.
QRegularExpression compileJs(const QString& pattern)
{
    // PCRE2's own "\s" covers only ASCII white space unless Unicode properties are switched on, so
    // the class adds the no-break space, the Unicode spaces, the two separators and U+FEFF that
    // JavaScript also counts.
    static const QString space = QStringLiteral(
        "[\\s\\x{a0}\\x{1680}\\x{2000}-\\x{200a}\\x{2028}\\x{2029}\\x{202f}\\x{205f}\\x{3000}\\x{feff}]");
    QString out;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        // An escaped pair is copied as a unit and skipped, so its second character never reaches
        // the "." and "$" branches below: "\?" stays "\?", and an escaped dot stays a literal dot.
        // The scan does not track "[...]", so a pattern passed in must not hold a bare "." or "$"
        // inside a character class.
        if (c == QLatin1Char('\\') && i + 1 < pattern.size()) {
            if (pattern.at(i + 1) == QLatin1Char('s'))
                out += space;
            else
                out += QStringView(pattern).mid(i, 2);
            ++i;
        } else if (c == QLatin1Char('.')) {
            out += QLatin1String("[^\\n\\r\\x{2028}\\x{2029}]");
        } else if (c == QLatin1Char('$')) {
            // In PCRE2 a plain "$" also matches just before a final "\n"; "\z" matches at the very
            // end alone, as JavaScript's "$" does without its multiline flag.
            out += QLatin1String("\\z");
        } else {
            out += c;
        }
    }
    QRegularExpression re(out);
    re.optimize();
    return re;
}

// PCRE2 rejects a subject that is not valid UTF-16, and hasMatch() would then be false even for
// text that fits the pattern, hence the replacement of lone surrogates first.
bool matchesJs(const QRegularExpression& re, const QString& subject)
{
    return re.match(withoutLoneSurrogates(subject)).hasMatch();
}

// "^[ ]{0,3}(=+|-+)\s*$".
bool isSetextUnderline(const QString& line)
{
    // Up to three spaces, one unbroken run of a single character, then white space to the end. "
    // === " passes, while "== =" fails because a "=" is left over after the space, and "=-" fails
    // because the run ends at the "-".
    qsizetype i = 0;
    while (i < line.size() && i < 3 && line.at(i) == QLatin1Char(' '))
        ++i;
    if (i >= line.size() || (line.at(i) != QLatin1Char('=') && line.at(i) != QLatin1Char('-')))
        return false;
    const QChar c = line.at(i);
    while (i < line.size() && line.at(i) == c)
        ++i;
    while (i < line.size() && isJsSpace(line.at(i)))
        ++i;
    return i == line.size();
}

// "^(?:    | {0,3}\t)(.*)$".
bool isIndentedCode(const QString& line)
{
    qsizetype i = 0;
    while (i < line.size() && i < 4 && line.at(i) == QLatin1Char(' '))
        ++i;
    // Fewer than four spaces count only if a tab comes next, so "  \tx" is indented code and "  x"
    // is not. With four spaces the prefix is already complete.
    if (i < 4) {
        if (i >= line.size() || line.at(i) != QLatin1Char('\t'))
            return false;
        ++i;
    }
    // The pattern's "." matches no line end, so one anywhere in the rest makes the whole match
    // fail.
    for (; i < line.size(); ++i) {
        if (line.at(i) == QLatin1Char('\n') || isOtherLineEnd(line.at(i)))
            return false;
    }
    return true;
}

// The first character after at most `maxSpaces` leading spaces, or a null QChar.
QChar afterSpaces(QStringView line, int maxSpaces)
{
    // The loop may step one past the limit, which is how too many spaces are told from just
    // enough. With a limit of 3, "   <" stops at i = 3 and returns "<", while four spaces bring i
    // to 4 and give the null QChar. A line of spaces alone gives null as well.
    qsizetype i = 0;
    while (i < line.size() && i <= maxSpaces && line.at(i) == QLatin1Char(' '))
        ++i;
    return (i < line.size() && i <= maxSpaces) ? line.at(i) : QChar();
}

// Works in one pass over the input, so the "&" of an entity just written is not escaped again.
// Quotes are left as they are, which suits element text but not attribute values.
QString htmlEscape(QStringView text)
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

// `text` without any "```" (taken left to right, without overlap).
QString withoutTripleBackticks(QStringView text)
{
    QString out;
    out.reserve(text.size());
    qsizetype runStart = 0;
    // After a removal the search resumes behind the three backticks, and a lone one only moves it
    // on by one while staying in the current run. For "````x" the first three go, the fourth has
    // no two followers, and the result is "`x".
    for (qsizetype i = text.indexOf(QLatin1Char('`')); i >= 0; i = text.indexOf(QLatin1Char('`'), i)) {
        if (i + 2 < text.size() && text.at(i + 1) == QLatin1Char('`') && text.at(i + 2) == QLatin1Char('`')) {
            out += text.mid(runStart, i - runStart);
            i += 3;
            runStart = i;
        } else {
            ++i;
        }
    }
    out += text.mid(runStart);
    return out;
}

// The code text of a fenced block: the rest after the fence without any "```", HTML-escaped.
QString fencedCodeText(QStringView rest)
{
    return htmlEscape(withoutTripleBackticks(rest));
}

bool isListLine(const BlockText& line)
{
    return matchOrderedList(line) || matchUnorderedList(line);
}

// A line that reads as paragraph text (for the setext heading's look-ahead).
bool isParagraphLine(const QString& line)
{
    const BlockText text(line);
    return !isIndentedCode(line) && matchHeading(text, nullptr, nullptr) == 0 && !matchBlockquote(text)
        && matchFence(text, nullptr) == 0 && !matchCheckbox(text) && !matchesRule(line) && !isListLine(text)
        && !isBlankBlock(line);
}

// Whether the first syntax of the parser that can parse the current line is the paragraph.
bool paragraphTakesCurrent(const BlockParser& parser)
{
    // Only the first syntax that accepts the line counts, so the answer depends on the order of
    // the parser's list. It is false when no syntax accepts the line.
    for (const auto& syntax : parser.blockSyntaxes()) {
        if (syntax->canParse(parser))
            return dynamic_cast<const ParagraphSyntax*>(syntax) != nullptr;
    }
    return false;
}

// Child lines of a quote or checkbox: the content of each line that `own` matches (the start of
// the content, or nothing), plus lazy paragraph continuation lines.
template <typename Own>
QStringList childLines(BlockParser& parser, Own own)
{
    // Each round either consumes a line or stops, so the loop ends. The condition tests whether a
    // match exists and not its value, so an offset of 0 would still count. For a quote over "> a",
    // "b", "- c" the result is "a" and "b": the second line is taken whole as a lazy continuation,
    // and the third stops the loop because a list syntax takes it.
    QStringList lines;
    while (!parser.isDone()) {
        if (const std::optional<qsizetype> contentStart = own(parser.current())) {
            lines.append(parser.current().mid(*contentStart));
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

// Adapts the matcher to the callback childLines expects. The BlockText over the line may be a
// temporary, because the match holds offsets and flags but no view into the text.
std::optional<qsizetype> checkboxContent(const QString& line)
{
    const auto match = matchCheckbox(BlockText(line));
    return match ? std::optional<qsizetype>(match->contentStart) : std::nullopt;
}

std::optional<qsizetype> quoteContent(const QString& line)
{
    return matchBlockquote(BlockText(line));
}

// "[label]: destination 'title'" filling the whole text. On success adds the reference
// (first definition of a label wins) and returns true.
bool parseLinkReferenceDefinition(QStringView text, Document& document)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && i < 3 && text.at(i) == QLatin1Char(' '))
        ++i;
    if (i >= n || text.at(i) != QLatin1Char('['))
        return false;
    ++i;
    const qsizetype labelStart = i;
    // A backslash before "]" skips both characters, so "[a\]b]: /u" has the label "a\]b", with the
    // backslash kept. Running off the end or finding an empty label means this is no definition.
    while (i < n && text.at(i) != QLatin1Char(']')) {
        if (text.at(i) == QLatin1Char('\\') && i + 1 < n && text.at(i + 1) == QLatin1Char(']'))
            ++i;
        ++i;
    }
    if (i >= n || i == labelStart)
        return false;
    const QString label = text.mid(labelStart, i - labelStart).toString();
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
    QString destination = text.mid(destStart, i - destStart).toString();
    // Angle brackets come off only when at least one character stands between them: "<u>" becomes
    // "u". The destination was cut at the first white space, so a bracketed one cannot contain
    // spaces.
    if (destination.size() >= 3 && destination.startsWith(QLatin1Char('<'))
        && destination.endsWith(QLatin1Char('>')))
        destination = destination.mid(1, destination.size() - 2);
    while (i < n && isJsSpace(text.at(i)))
        ++i;
    QString title;
    // Anything left after the destination must be a complete title, or the whole text is rejected.
    // The title ends at the first closing character, with no escapes, and must not be empty. So
    // "[a]: /u 't'" gives the title "t", while "[a]: /u 't' x" fails on the trailing "x" and
    // remains ordinary text.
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
        title = text.mid(titleStart, j - titleStart).toString();
        i = j + 1;
        while (i < n && isJsSpace(text.at(i)))
            ++i;
        if (i < n)
            return false;
    }
    if (trimJs(label).isEmpty())
        return false;
    // Nothing touches the table before this point, so a rejected text leaves the document
    // unchanged. A repeated label still returns true: its text is consumed as a definition, though
    // the earlier entry stays.
    const QString key = normalizeLinkLabel(label);
    if (!document.linkReferences().contains(key))
        document.linkReferences().insert(key, LinkReference{destination, title});
    return true;
}

// A paragraph's text that is a link reference definition as a whole (it then enters the table).
bool isLinkReferenceDefinition(QStringView text, Document& document)
{
    // The look at the first character spares most paragraphs the full scan. Since success writes
    // to the document, callers ask this last, after every other reading of the text has been ruled
    // out.
    return afterSpaces(text, 3) == QLatin1Char('[') && parseLinkReferenceDefinition(text, document);
}

// The blank line that ends the block is not consumed. The lines go into a Text node as they stand,
// unlike headings and paragraphs, which are wrapped in UnparsedContent.
NodePtr rawLinesUpToBlank(BlockParser& parser)
{
    QStringList lines;
    while (!parser.isDone() && !isBlankBlock(parser.current())) {
        lines.append(parser.current());
        parser.advance();
    }
    return std::make_shared<Text>(trimRightJs(lines.join(QLatin1Char('\n'))));
}

// The text content of what the parser makes of the block from `from` on as one line: a nested
// item's or quote's content. Markers met on the way only move the start on, so a block of nested
// markers is read in one pass, whatever its depth.
QString nestedText(const BlockText& block, qsizetype from, Document& document)
{
    while (true) {
        // Matchers report offsets within this suffix, which is why each one is added to `from`.
        // For "- > 1. a" entered at 2, the quote marker moves `from` to 4 and the list marker to
        // 7, where "a" is returned. Every marker is at least one character long, so the loop ends.
        const BlockText text(block, from);
        const QStringView view = text.view();
        qsizetype restStart = 0;
        // The code is HTML-escaped here, whereas readBlockElement keeps a top-level fence
        // unescaped and clears htmlEscaped to say so.
        if (matchFence(text, &restStart) > 0)
            return fencedCodeText(view.mid(restStart));
        if (isBlankBlock(view))
            return QString();
        if (isHtmlBlockStart(view))
            return trimRightJs(view.toString());
        qsizetype contentStart = 0;
        qsizetype contentEnd = 0;
        if (matchHeading(text, &contentStart, &contentEnd) > 0)
            return trimJs(view.mid(contentStart, contentEnd - contentStart).toString());
        // Must come before the list test: "- [x] a" also fits the unordered pattern, which would
        // leave "[x] a" as the item's text.
        if (const auto checkbox = matchCheckbox(text)) {
            from += checkbox->contentStart;
            continue;
        }
        auto list = matchOrderedList(text);
        if (!list)
            list = matchUnorderedList(text);
        if (list) {
            // An item whose text is blank has no line at all.
            if (!list->hasBody || isBlankBlock(view.mid(list->bodyStart)))
                return QString();
            from += list->bodyStart;
            continue;
        }
        if (const auto quote = matchBlockquote(text)) {
            from += *quote;
            continue;
        }
        if (isFormulaBlock(view))
            return view.toString();
        if (matchesRule(view))
            return QString();
        if (isLinkReferenceDefinition(view, document))
            return QString();
        return trimRightJs(view.toString());
    }
}

} // namespace

// A syntax that accepts the line is not enough, it must also agree to end a block. The whole list
// is searched, so a later syntax can end the block even when an earlier one accepts the line but
// declines to interrupt.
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
    return indentCountOf(line);
}

// Reads a block without a BlockParser and keeps only its outermost kind; inner markers are peeled
// off by nestedText. Blank blocks, HTML and link reference definitions give nullopt, the last
// after entering the document's table. The tests run in the same order as in nestedText, so a
// change of order in one belongs in the other too.
std::optional<BlockElement> readBlockElement(const QString& block, Document& document)
{
    // Most blocks start with a character that starts no block syntax (every syntax allows only
    // spaces, tabs or JavaScript white space before its marker): a paragraph.
    if (!block.isEmpty()) {
        const QChar first = block.at(0);
        switch (first.unicode()) {
        case '`': case '<': case '#': case '-': case '*': case '+': case '>': case '$': case '\\':
        case '!': case '_': case '[':
            break;
        default:
            if (!isJsSpace(first) && !first.isDigit()) {
                BlockElement element;
                element.kind = BlockElement::paragraph;
                element.text = trimRightJs(block);
                return element;
            }
        }
    }
    const BlockText text(block);
    const QStringView view = text.view();
    BlockElement element;
    qsizetype restStart = 0;
    if (matchFence(text, &restStart) > 0) {
        element.kind = BlockElement::code;
        // The code as it stands: its HTML form would only be undone again.
        element.text = withoutTripleBackticks(view.mid(restStart));
        element.htmlEscaped = false;
        return element;
    }
    if (isBlankBlock(view) || isHtmlBlockStart(view))
        return std::nullopt;
    qsizetype contentStart = 0;
    qsizetype contentEnd = 0;
    if (const int level = matchHeading(text, &contentStart, &contentEnd)) {
        element.kind = BlockElement::heading;
        element.level = level;
        element.text = trimJs(view.mid(contentStart, contentEnd - contentStart).toString());
        return element;
    }
    if (const auto checkbox = matchCheckbox(text)) {
        element.kind = BlockElement::checkbox;
        element.indentNum = indentCountOf(view);
        element.isCheck = checkbox->checked;
        element.text = nestedText(text, checkbox->contentStart, document);
        return element;
    }
    const auto ordered = matchOrderedList(text);
    const auto list = ordered ? ordered : matchUnorderedList(text);
    if (list) {
        element.kind = ordered ? BlockElement::ordered : BlockElement::unordered;
        element.indentNum = indentCountOf(view);
        // Only the dotted form carries its number: "12. a" sets indexNum to 12, while "12) a"
        // leaves the default. The matcher allows at most nine digits, so the value always fits an
        // int.
        if (ordered && list->marker == QLatin1Char('.'))
            element.indexNum = view.mid(list->digitsStart, list->digitsLength).toInt();
        if (list->hasBody && !isBlankBlock(view.mid(list->bodyStart)))
            element.text = nestedText(text, list->bodyStart, document);
        return element;
    }
    if (const auto quote = matchBlockquote(text)) {
        element.kind = BlockElement::blockquote;
        element.indentNum = indentCountOf(view);
        element.text = nestedText(text, *quote, document);
        return element;
    }
    if (isFormulaBlock(view)) {
        element.kind = BlockElement::latex;
        element.text = block;
        return element;
    }
    if (matchesRule(view)) {
        element.kind = BlockElement::rule;
        return element;
    }
    if (isLinkReferenceDefinition(view, document))
        return std::nullopt;
    element.kind = BlockElement::paragraph;
    element.text = trimRightJs(block);
    return element;
}

// The order is part of the grammar, since the first syntax to accept a line takes it. The checkbox
// stands before the unordered list, whose pattern also fits "- [x] a", and the paragraph comes
// last to receive what the others leave. In the tag patterns, "(?:\s|>|$)" keeps "<pre" from
// matching a longer name such as "<prefix>". The list is built on first use and its const objects
// are shared by all callers.
const std::vector<std::shared_ptr<const BlockSyntax>>& standardBlockSyntaxes()
{
    static const std::vector<std::shared_ptr<const BlockSyntax>> syntaxes = {
        std::make_shared<EmptyBlockSyntax>(),
        std::make_shared<BlockTagBlockHtmlSyntax>(),
        std::make_shared<LongBlockHtmlSyntax>(QStringLiteral("^ {0,3}<pre(?:\\s|>|$)"),
                                              QStringLiteral("</pre>")),
        std::make_shared<LongBlockHtmlSyntax>(QStringLiteral("^ {0,3}<script(?:\\s|>|$)"),
                                              QStringLiteral("</script>")),
        std::make_shared<LongBlockHtmlSyntax>(QStringLiteral("^ {0,3}<style(?:\\s|>|$)"),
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

bool EmptyBlockSyntax::canParse(const BlockParser& parser) const
{
    return isBlankBlock(parser.current());
}

NodePtr EmptyBlockSyntax::parse(BlockParser& parser) const
{
    // ListSyntax::parse reads this flag from the nested parser to decide whether a list is loose.
    // The null result stands for a line that yields no node.
    parser.setEncounteredBlankLine(true);
    parser.advance();
    return nullptr;
}

// --- HTML ------------------------------------------------------------------------------------

bool BlockTagBlockHtmlSyntax::canParse(const BlockParser& parser) const
{
    return matchesBlockTagHtml(parser.current());
}

NodePtr BlockTagBlockHtmlSyntax::parse(BlockParser& parser) const
{
    return rawLinesUpToBlank(parser);
}

LongBlockHtmlSyntax::LongBlockHtmlSyntax(const QString& startPattern, const QString& endPattern)
    : m_start(compileJs(startPattern)), m_end(compileJs(endPattern))
{
}

bool LongBlockHtmlSyntax::canParse(const BlockParser& parser) const
{
    // The cheap character test saves running the regular expression on most lines. It assumes that
    // every start pattern allows up to three spaces and then requires "<"; a pattern that starts
    // otherwise would never get its turn.
    return afterSpaces(parser.current(), 3) == QLatin1Char('<') && matchesJs(m_start, parser.current());
}

NodePtr LongBlockHtmlSyntax::parse(BlockParser& parser) const
{
    QStringList lines;
    while (!parser.isDone()) {
        lines.append(parser.current());
        // The opening line is tested too, so "<!-- a -->" is a complete block of one line. The
        // result is taken before advance(), which changes the current line. If no line matches the
        // end pattern, the block runs to the last line.
        const bool ended = matchesJs(m_end, parser.current());
        parser.advance();
        if (ended)
            break;
    }
    return std::make_shared<Text>(trimRightJs(lines.join(QLatin1Char('\n'))));
}

bool OtherTagBlockHtmlSyntax::canParse(const BlockParser& parser) const
{
    return matchesOtherTagHtml(parser.current());
}

NodePtr OtherTagBlockHtmlSyntax::parse(BlockParser& parser) const
{
    return rawLinesUpToBlank(parser);
}

// --- headings ---------------------------------------------------------------------------------

bool SetextHeaderSyntax::canParse(const BlockParser& parser) const
{
    // A setext heading needs at least one text line and an underline below it, so the last line
    // can never start one.
    if (!parser.peek(1))
        return false;
    if (!isParagraphLine(parser.current()))
        return false;
    for (int i = 1;; ++i) {
        const auto line = parser.peek(i);
        if (!line)
            return false;
        // The underline is tested first because "---" is also a rule and "-" also a list marker;
        // isParagraphLine would reject both and end the search too early.
        if (isSetextUnderline(*line))
            return true;
        if (!isParagraphLine(*line))
            return false;
    }
}

NodePtr SetextHeaderSyntax::parse(BlockParser& parser) const
{
    // The lines "a", "b", "---" become an h2 holding "a\nb". canParse has already found an
    // underline ahead, with nothing but paragraph lines before it.
    QStringList lines;
    QString tag = QStringLiteral("h2");
    while (!parser.isDone()) {
        const QString& line = parser.current();
        if (isSetextUnderline(line)) {
            if (afterSpaces(line, 3) == QLatin1Char('='))
                tag = QStringLiteral("h1");
            parser.advance();
            break;
        }
        lines.append(line);
        parser.advance();
    }
    return std::make_shared<Element>(
        tag, NodeList{std::make_shared<UnparsedContent>(trimRightJs(lines.join(QLatin1Char('\n'))))});
}

bool HeaderSyntax::canParse(const BlockParser& parser) const
{
    return matchHeading(BlockText(parser.current()), nullptr, nullptr) > 0;
}

NodePtr HeaderSyntax::parse(BlockParser& parser) const
{
    const QString& line = parser.current();
    qsizetype start = 0;
    qsizetype end = 0;
    const int level = matchHeading(BlockText(line), &start, &end);
    // For "## a ##" the match gives level 2, start 3 and end 5, so "a " is cut out and trimmed to
    // "a". The content is copied before advance() because `line` is a reference to the parser's
    // current line.
    const QString content = trimJs(line.mid(start, end - start));
    parser.advance();
    return std::make_shared<Element>(QStringLiteral("h") + QString::number(level),
                                     NodeList{std::make_shared<UnparsedContent>(content)});
}

// --- checkbox, lists, quote ------------------------------------------------------------------

bool CheckboxSyntax::canParse(const BlockParser& parser) const
{
    return matchCheckbox(BlockText(parser.current())).has_value();
}

NodePtr CheckboxSyntax::parse(BlockParser& parser) const
{
    // Copied, because childLines moves the parser on while the indent is still needed afterwards.
    // Following checkbox lines join this same element, and its check state and indent come from
    // the first line alone.
    const QString first = parser.current();
    const bool checked = matchCheckbox(BlockText(first))->checked;
    const QStringList lines = childLines(parser, &checkboxContent);
    BlockParser nested(lines, parser.document());
    auto element = std::make_shared<Element>(QStringLiteral("checkbox"), nested.parseLines());
    element->setAttribute(QStringLiteral("indentNum"), QString::number(indentCount(first)));
    element->setAttribute(QStringLiteral("isCheck"),
                          checked ? QStringLiteral("true") : QStringLiteral("false"));
    return element;
}

bool ListSyntax::canParse(const BlockParser& parser) const
{
    return match(parser.current()).has_value();
}

// A marker without text cannot interrupt a paragraph: after "a", a line "1." or "1. " stays
// paragraph text, while "1. b" starts a list. With "1. " the body exists, but textStart is 3,
// equal to the line's size.
bool ListSyntax::canEndBlock(const BlockParser& parser) const
{
    const auto found = match(parser.current());
    return found && found->hasBody && found->textStart < parser.current().size();
}

// Each matching line becomes one item of its own, and the first line that does not match ends the
// list without being consumed. Number, marker and indent of the list come from its first line.
NodePtr ListSyntax::parse(BlockParser& parser) const
{
    const QString first = parser.current();
    const auto firstMatch = match(first);
    NodeList items;
    bool loose = false;
    while (!parser.isDone()) {
        const QString line = parser.current();
        const auto found = match(line);
        if (!found)
            break;
        parser.advance();
        QStringList lines;
        // A blank body is left out instead of passed on as an empty line, which EmptyBlockSyntax
        // would report as a blank line and so make the list loose.
        if (found->hasBody && !isBlankBlock(QStringView(line).mid(found->bodyStart)))
            lines.append(line.mid(found->bodyStart));
        BlockParser nested(lines, parser.document());
        auto item = std::make_shared<Element>(QStringLiteral("li"), nested.parseLines());
        if (nested.encounteredBlankLine())
            loose = true;
        items.push_back(item);
        // A rule line ends the list.
        if (!parser.isDone() && matchesRule(parser.current()))
            break;
    }
    // In a tight list each paragraph inside an item is replaced by its children, so the item holds
    // its text directly; other children stay in place and order. The cast is valid because every
    // item was created above as an Element.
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
    const QStringView digits = QStringView(first).mid(firstMatch->digitsStart, firstMatch->digitsLength);
    // "3. a" gives start 3 and indexNum 3, "3) a" gives start 3 and indexNum 0, and an unordered
    // list gives start "null" and indexNum 0.
    list->setAttribute(QStringLiteral("start"),
                       digits.isEmpty() ? QStringLiteral("null") : QString::number(digits.toInt()));
    list->setAttribute(QStringLiteral("indentNum"), QString::number(indentCount(first)));
    const bool dotted = !digits.isEmpty() && firstMatch->marker == QLatin1Char('.');
    list->setAttribute(QStringLiteral("indexNum"), QString::number(dotted ? digits.toInt() : 0));
    return list;
}

std::optional<ListMatch> OrderedListSyntax::match(const QString& line) const
{
    return matchOrderedList(BlockText(line));
}

std::optional<ListMatch> UnorderedListSyntax::match(const QString& line) const
{
    return matchUnorderedList(BlockText(line));
}

bool BlockquoteSyntax::canParse(const BlockParser& parser) const
{
    return matchBlockquote(BlockText(parser.current())).has_value();
}

NodePtr BlockquoteSyntax::parse(BlockParser& parser) const
{
    const QString first = parser.current();
    const QStringList lines = childLines(parser, &quoteContent);
    BlockParser nested(lines, parser.document());
    auto element = std::make_shared<Element>(QStringLiteral("blockquote"), nested.parseLines());
    element->setAttribute(QStringLiteral("indentNum"), QString::number(indentCount(first)));
    return element;
}

// --- formula, rule, code, paragraph ----------------------------------------------------------

bool LatexSyntax::isFormulaBlock(const QString& block)
{
    // The qualifier selects the namespace's function; inside the class the bare name would find
    // this member instead.
    return markdown::isFormulaBlock(QStringView(block));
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

bool HorizontalRuleSyntax::canParse(const BlockParser& parser) const
{
    return matchesRule(parser.current());
}

NodePtr HorizontalRuleSyntax::parse(BlockParser& parser) const
{
    parser.advance();
    return Element::empty(QStringLiteral("hr"));
}

bool FencedCodeBlockSyntax::canParse(const BlockParser& parser) const
{
    return matchFence(BlockText(parser.current()), nullptr) > 0;
}

NodePtr FencedCodeBlockSyntax::parse(BlockParser& parser) const
{
    const QString first = parser.current();
    qsizetype restStart = 0;
    // The opening length decides what can close the block: a fence of four is not closed by "```",
    // since 3 < 4. Ordinary lines return 0 and so never close it. Without a closing fence the code
    // runs to the last line.
    const qsizetype fenceLength = matchFence(BlockText(first), &restStart);
    QString code = removeAll(first.mid(restStart), QStringLiteral("```"));
    parser.advance();
    // Further lines (never given by the note-text reader) run up to a closing fence.
    while (!parser.isDone()) {
        const QString line = parser.current();
        parser.advance();
        if (matchFence(BlockText(line), nullptr) >= fenceLength)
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
    // The test sees the joined lines, so a definition may span several: "[a]:" followed by "/u"
    // works because the line end counts as white space. A definition leaves an empty Text node in
    // place of a paragraph.
    if (isLinkReferenceDefinition(joined, parser.document()))
        return std::make_shared<Text>(QString());
    return std::make_shared<Element>(
        QStringLiteral("p"), NodeList{std::make_shared<UnparsedContent>(trimRightJs(joined))});
}

} // namespace markdown
