#include "document/markdown/inline_parser.h"

#include "document/markdown/inline_syntaxes.h"
#include "document/markdown/markdown_text.h"
#include "document/markdown/parse_document.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <iterator>
#include <map>
#include <optional>

namespace markdown {

struct DelimiterTag {
    QString tag;
    int indicatorLength;
};

namespace {

// The characters of a delimiter run. The short runs of the style characters are shared
// constants, so the usual run costs no string of its own.
QString runText(const QString& s, qsizetype pos, qsizetype length)
{
    static const std::array<QString, 12> shortRuns = {
        QStringLiteral("*"), QStringLiteral("**"), QStringLiteral("_"), QStringLiteral("__"),
        QStringLiteral("~"), QStringLiteral("~~"), QStringLiteral("@"), QStringLiteral("@@"),
        QStringLiteral("%"), QStringLiteral("%%"), QStringLiteral("`"), QStringLiteral("``"),
    };
    if (length <= 2) {
        for (qsizetype k = length - 1; k < qsizetype(shortRuns.size()); k += 2) {
            const QString& run = shortRuns[size_t(k)];
            if (run.at(0) == s.at(pos))
                return run;
        }
    }
    return s.mid(pos, length);
}

} // namespace

// A syntax that pushes delimiter runs of one style character.
class DelimiterSyntax : public InlineSyntax {
public:
    DelimiterSyntax(QChar character, std::vector<DelimiterTag> tags)
        : m_character(character), m_tags(std::move(tags))
    {
        std::sort(m_tags.begin(), m_tags.end(), [](const DelimiterTag& a, const DelimiterTag& b) {
            return a.indicatorLength < b.indicatorLength;
        });
    }

    const std::vector<DelimiterTag>& tags() const { return m_tags; }

    qsizetype matchLength(const QString& s, qsizetype pos) const override
    {
        qsizetype i = pos;
        while (i < s.size() && s.at(i) == m_character)
            ++i;
        return i > pos ? i - pos : -1;
    }

    bool onMatch(InlineParser& parser, qsizetype pos, qsizetype length) const override
    {
        const QString& s = parser.source();
        const QChar before = pos == 0 ? QChar(u'\n') : s.at(pos - 1);
        const QChar after = pos + length >= s.size() ? QChar(u'\n') : s.at(pos + length);
        const bool leftFlanking = !isFlankSpace(after);
        const bool rightFlanking = !isFlankSpace(before);
        if (!leftFlanking && !rightFlanking) {
            parser.setPosition(pos + length);
            return false;
        }
        Delimiter run;
        run.node = std::make_shared<Text>(runText(s, pos, length));
        run.character = m_character;
        run.canOpen = leftFlanking;
        run.canClose = rightFlanking;
        run.isRun = true;
        run.syntax = this;
        parser.addNode(run.node);
        parser.pushDelimiter(std::move(run));
        return true;
    }

private:
    QChar m_character;
    std::vector<DelimiterTag> m_tags;
};

namespace {

// "[" of a link or "![" of an image.
class BracketSyntax : public InlineSyntax {
public:
    explicit BracketSyntax(bool image)
        : InlineSyntax(image ? QChar(u'!') : QChar(u'[')), m_image(image)
    {
    }

    qsizetype matchLength(const QString& s, qsizetype pos) const override
    {
        if (!m_image)
            return 1;
        return (pos + 1 < s.size() && s.at(pos + 1) == QLatin1Char('[')) ? 2 : -1;
    }

    bool onMatch(InlineParser& parser, qsizetype pos, qsizetype length) const override
    {
        Delimiter bracket;
        bracket.node = std::make_shared<Text>(parser.source().mid(pos, length));
        bracket.character = m_image ? QChar(u'!') : QChar(u'[');
        bracket.canOpen = true;
        bracket.endIndex = pos + length;
        parser.addNode(bracket.node);
        parser.pushDelimiter(std::move(bracket));
        return true;
    }

private:
    bool m_image;
};

class EmailAutolinkSyntax : public InlineSyntax {
public:
    EmailAutolinkSyntax() : InlineSyntax(QChar(u'<')) {}

    qsizetype matchLength(const QString& s, qsizetype pos) const override
    {
        static const QRegularExpression re(QStringLiteral(
            "<([a-zA-Z0-9.!#$%&'*+/=?^_`{|}~-]+@[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?"
            "(?:\\.[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?)*)>"));
        const auto m = re.match(s, pos, QRegularExpression::NormalMatch,
                                QRegularExpression::AnchorAtOffsetMatchOption);
        return m.hasMatch() ? m.capturedLength(0) : -1;
    }

    bool onMatch(InlineParser& parser, qsizetype pos, qsizetype length) const override
    {
        const QString address = parser.source().mid(pos + 1, length - 2);
        auto anchor = Element::withText(QStringLiteral("a"), address);
        anchor->setAttribute(QStringLiteral("href"),
                             QStringLiteral("mailto:") + encodeFullUri(address));
        parser.addNode(anchor);
        return true;
    }
};

class AutolinkSyntax : public InlineSyntax {
public:
    AutolinkSyntax() : InlineSyntax(QChar(u'<')) {}

    qsizetype matchLength(const QString& s, qsizetype pos) const override
    {
        const qsizetype n = s.size();
        if (s.at(pos) != QLatin1Char('<'))
            return -1;
        qsizetype i = pos + 1;
        if (i >= n || !isAsciiLetter(s.at(i)))
            return -1;
        ++i;
        const qsizetype schemeRest = i;
        while (i < n
               && (isAsciiLetter(s.at(i)) || s.at(i) == QLatin1Char('-')
                   || s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('.')))
            ++i;
        if (i == schemeRest || i >= n || s.at(i) != QLatin1Char(':'))
            return -1;
        ++i;
        while (i < n && s.at(i) != QLatin1Char('>') && !isJsSpace(s.at(i)))
            ++i;
        if (i >= n || s.at(i) != QLatin1Char('>'))
            return -1;
        return i + 1 - pos;
    }

    bool onMatch(InlineParser& parser, qsizetype pos, qsizetype length) const override
    {
        const QString uri = parser.source().mid(pos + 1, length - 2);
        auto anchor = Element::withText(QStringLiteral("a"), uri);
        anchor->setAttribute(QStringLiteral("href"), encodeFullUri(uri));
        parser.addNode(anchor);
        return true;
    }
};

// "(?:\\|  +)\n": a hard line break. The element keeps the spaces it stood for in "raw".
class LineBreakSyntax : public InlineSyntax {
public:
    qsizetype matchLength(const QString& s, qsizetype pos) const override
    {
        const qsizetype n = s.size();
        if (s.at(pos) == QLatin1Char('\\'))
            return (pos + 1 < n && s.at(pos + 1) == QLatin1Char('\n')) ? 2 : -1;
        qsizetype i = pos;
        while (i < n && s.at(i) == QLatin1Char(' '))
            ++i;
        if (i - pos >= 2 && i < n && s.at(i) == QLatin1Char('\n'))
            return i + 1 - pos;
        return -1;
    }

    bool onMatch(InlineParser& parser, qsizetype pos, qsizetype length) const override
    {
        auto br = Element::empty(QStringLiteral("br"));
        br->setAttribute(QStringLiteral("raw"), parser.source().mid(pos, length));
        parser.addNode(br);
        return true;
    }
};

// A backslash before an ASCII punctuation character gives that character.
class EscapeSyntax : public InlineSyntax {
public:
    EscapeSyntax() : InlineSyntax(QChar(u'\\')) {}

    qsizetype matchLength(const QString& s, qsizetype pos) const override
    {
        return (s.at(pos) == QLatin1Char('\\') && pos + 1 < s.size()
                && isAsciiPunctuation(s.at(pos + 1)))
            ? 2
            : -1;
    }

    bool onMatch(InlineParser& parser, qsizetype pos, qsizetype) const override
    {
        parser.addNode(std::make_shared<Text>(QString(parser.source().at(pos + 1))));
        return true;
    }
};

// "[ \tA-Za-z0-9]*[A-Za-z0-9](?=\s)": passes plain words over in one step.
qsizetype matchWordRun(const QString& s, qsizetype pos)
{
    // One pass: the match ends after the run's last letter or digit followed by white space.
    const qsizetype n = s.size();
    qsizetype matchEnd = -1;
    for (qsizetype k = pos; k < n; ++k) {
        const QChar c = s.at(k);
        if (isAsciiAlnum(c)) {
            if (k + 1 < n && isJsSpace(s.at(k + 1)))
                matchEnd = k + 1;
        } else if (c != QLatin1Char(' ') && c != QLatin1Char('\t')) {
            break;
        }
    }
    return matchEnd < 0 ? -1 : matchEnd - pos;
}

qsizetype matchSpaced(const QString& s, qsizetype pos, char16_t marker)
{
    return (pos + 2 < s.size() && s.at(pos) == QLatin1Char(' ') && s.at(pos + 1).unicode() == marker
            && s.at(pos + 2) == QLatin1Char(' '))
        ? 3
        : -1;
}
qsizetype matchSpacedStar(const QString& s, qsizetype pos) { return matchSpaced(s, pos, '*'); }
qsizetype matchSpacedUnderscore(const QString& s, qsizetype pos) { return matchSpaced(s, pos, '_'); }
qsizetype matchSpacedTilde(const QString& s, qsizetype pos) { return matchSpaced(s, pos, '~'); }

qsizetype matchEntity(const QString& s, qsizetype pos)
{
    qsizetype i = pos + 1;
    while (i < s.size()
           && (isAsciiAlnum(s.at(i)) || s.at(i) == QLatin1Char('#')))
        ++i;
    return (i < s.size() && s.at(i) == QLatin1Char(';')) ? i + 1 - pos : -1;
}

struct SharedSyntaxes {
    std::shared_ptr<const InlineSyntax> wordRun =
        std::make_shared<TextSyntax>(&matchWordRun, QChar());
    std::shared_ptr<const InlineSyntax> lineBreak = std::make_shared<LineBreakSyntax>();
    std::vector<std::shared_ptr<const InlineSyntax>> defaults = {
        std::make_shared<EmailAutolinkSyntax>(),
        std::make_shared<AutolinkSyntax>(),
        lineBreak,
        std::make_shared<EscapeSyntax>(),
        std::make_shared<TextSyntax>(&matchSpacedStar, QChar(u' ')),
        std::make_shared<TextSyntax>(&matchSpacedUnderscore, QChar(u' ')),
        std::make_shared<DelimiterSyntax>(QChar(u'@'),
                                          std::vector<DelimiterTag>{{QStringLiteral("label"), 2}}),
        std::make_shared<DelimiterSyntax>(QChar(u'%'),
                                          std::vector<DelimiterTag>{{QStringLiteral("tt"), 2}}),
        std::make_shared<DelimiterSyntax>(QChar(u'*'),
                                          std::vector<DelimiterTag>{{QStringLiteral("strong"), 2}}),
        std::make_shared<DelimiterSyntax>(QChar(u'_'),
                                          std::vector<DelimiterTag>{{QStringLiteral("em"), 2}}),
        std::make_shared<TextSyntax>(&matchSpacedTilde, QChar(u' ')),
        std::make_shared<DelimiterSyntax>(
            QChar(u'~'),
            std::vector<DelimiterTag>{{QStringLiteral("u"), 1}, {QStringLiteral("del"), 2}}),
        std::make_shared<DelimiterSyntax>(QChar(u'`'),
                                          std::vector<DelimiterTag>{{QStringLiteral("code"), 1}}),
    };
    std::shared_ptr<const InlineSyntax> entity =
        std::make_shared<TextSyntax>(&matchEntity, QChar(u'&'));
    std::shared_ptr<const InlineSyntax> link = std::make_shared<BracketSyntax>(false);
    std::shared_ptr<const InlineSyntax> image = std::make_shared<BracketSyntax>(true);

    static const SharedSyntaxes& get()
    {
        static const SharedSyntaxes shared;
        return shared;
    }
};

bool isLinkSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || (u >= 9 && u <= 13);
}

struct InlineLink {
    QString destination;
    QString title;
    qsizetype end = 0; // index just past the link's final character
};

// A cursor over the source for the link-destination grammar.
class LinkScanner {
public:
    LinkScanner(const QString& s, qsizetype pos) : m_s(s), m_pos(pos) {}

    std::optional<InlineLink> parseInlineLink()
    {
        skipWhitespace();
        if (done())
            return std::nullopt;
        if (ch() == QLatin1Char('<'))
            return parseBracketed();
        return parseBare();
    }

    // At "[": reads the reference label up to the next unescaped "]".
    std::optional<QString> parseReferenceLabel()
    {
        ++m_pos;
        if (done())
            return std::nullopt;
        QString buffer;
        while (true) {
            const QChar c = ch();
            if (c == QLatin1Char('\\')) {
                ++m_pos;
                if (done())
                    return std::nullopt;
                const QChar next = ch();
                if (next != QLatin1Char('\\') && next != QLatin1Char(']'))
                    buffer += c;
                buffer += next;
            } else if (c == QLatin1Char('[')) {
                return std::nullopt;
            } else if (c == QLatin1Char(']')) {
                break;
            } else {
                buffer += c;
            }
            ++m_pos;
            if (done())
                return std::nullopt;
        }
        if (trimJs(buffer).isEmpty())
            return std::nullopt;
        return buffer;
    }

    qsizetype pos() const { return m_pos; }

private:
    bool done() const { return m_pos >= m_s.size(); }
    QChar ch() const { return m_s.at(m_pos); }
    void skipWhitespace()
    {
        while (!done() && isLinkSpace(ch()))
            ++m_pos;
    }

    std::optional<InlineLink> parseBracketed()
    {
        ++m_pos; // '<'
        if (done())
            return std::nullopt;
        QString buffer;
        while (true) {
            const QChar c = ch();
            if (c == QLatin1Char('\\')) {
                ++m_pos;
                if (done())
                    return std::nullopt;
                const QChar next = ch();
                if (next != QLatin1Char('\\') && next != QLatin1Char('>'))
                    buffer += c;
                buffer += next;
            } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x0c)) {
                return std::nullopt;
            } else if (c == QLatin1Char(' ')) {
                buffer += QLatin1String("%20");
            } else if (c == QLatin1Char('>')) {
                break;
            } else {
                buffer += c;
            }
            ++m_pos;
            if (done())
                return std::nullopt;
        }
        ++m_pos; // '>'
        if (done())
            return std::nullopt;
        const QChar c = ch();
        if (c == QLatin1Char(' ') || c == QLatin1Char('\n') || c == QLatin1Char('\r')
            || c == QChar(0x0c)) {
            const auto title = parseTitle();
            if (!title && (done() || ch() != QLatin1Char(')')))
                return std::nullopt;
            return InlineLink{buffer, title.value_or(QString()), m_pos + 1};
        }
        if (c == QLatin1Char(')'))
            return InlineLink{buffer, QString(), m_pos + 1};
        return std::nullopt;
    }

    std::optional<InlineLink> parseBare()
    {
        int parenCount = 1;
        QString buffer;
        while (true) {
            const QChar c = ch();
            const char16_t u = c.unicode();
            if (u == '\\') {
                ++m_pos;
                if (done())
                    return std::nullopt;
                const QChar next = ch();
                if (next != QLatin1Char('\\') && next != QLatin1Char('(') && next != QLatin1Char(')'))
                    buffer += c;
                buffer += next;
            } else if (u == ' ' || u == '\n' || u == '\r' || u == 0x0c) {
                const auto title = parseTitle();
                if (!title && (done() || ch() != QLatin1Char(')')))
                    return std::nullopt;
                --parenCount;
                if (parenCount == 0)
                    return InlineLink{buffer, title.value_or(QString()), m_pos + 1};
            } else if (u == '(') {
                ++parenCount;
                buffer += c;
            } else if (u == ')') {
                --parenCount;
                if (parenCount == 0)
                    return InlineLink{buffer, QString(), m_pos + 1};
                buffer += c;
            } else {
                buffer += c;
            }
            ++m_pos;
            if (done())
                return std::nullopt;
        }
    }

    std::optional<QString> parseTitle()
    {
        skipWhitespace();
        if (done())
            return std::nullopt;
        const QChar open = ch();
        if (open != QLatin1Char('\'') && open != QLatin1Char('"') && open != QLatin1Char('('))
            return std::nullopt;
        const QChar close = open == QLatin1Char('(') ? QChar(u')') : open;
        ++m_pos;
        if (done())
            return std::nullopt;
        QString buffer;
        while (true) {
            const QChar c = ch();
            if (c == QLatin1Char('\\')) {
                ++m_pos;
                if (done())
                    return std::nullopt;
                const QChar next = ch();
                if (next != QLatin1Char('\\') && next != close)
                    buffer += c;
                buffer += next;
            } else if (c == close) {
                break;
            } else {
                buffer += c;
            }
            ++m_pos;
            if (done())
                return std::nullopt;
        }
        ++m_pos;
        if (done())
            return std::nullopt;
        skipWhitespace();
        if (done() || ch() != QLatin1Char(')'))
            return std::nullopt;
        return buffer;
    }

    const QString& m_s;
    qsizetype m_pos;
};

// Whether some built-in inline syntax can match at a position holding `c` (the word run starts
// with a letter, digit, space or tab).
bool mayStartSyntax(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= 0x80)
        return false;
    if (isAsciiAlnum(c))
        return true;
    switch (u) {
    case ' ': case '\t': case '<': case '[': case '!': case '\\': case '@': case '%': case '*':
    case '_': case '~': case '`': case '&':
        return true;
    default:
        return false;
    }
}

bool canFormEmphasis(const Delimiter& opener, const Delimiter& closer)
{
    const bool openerBoth = opener.canOpen && opener.canClose;
    const bool closerBoth = closer.canOpen && closer.canClose;
    if (!openerBoth && !closerBoth)
        return true;
    const qsizetype a = opener.length();
    const qsizetype b = closer.length();
    return (a + b) % 3 != 0 || (a % 3 == 0 && b % 3 == 0);
}

void combineAdjacentText(NodeList& nodes)
{
    bool adjacent = false;
    for (size_t i = 1; i < nodes.size() && !adjacent; ++i)
        adjacent = dynamic_cast<Text*>(nodes[i].get()) && dynamic_cast<Text*>(nodes[i - 1].get());
    if (!adjacent) {
        for (const auto& node : nodes) {
            if (auto* element = dynamic_cast<Element*>(node.get()); element && !element->isEmpty())
                combineAdjacentText(element->children());
        }
        return;
    }
    NodeList out;
    out.reserve(nodes.size());
    size_t i = 0;
    while (i < nodes.size()) {
        auto* text = dynamic_cast<Text*>(nodes[i].get());
        if (!text) {
            if (auto* element = dynamic_cast<Element*>(nodes[i].get()); element && !element->isEmpty())
                combineAdjacentText(element->children());
            out.push_back(nodes[i++]);
            continue;
        }
        size_t end = i + 1;
        while (end < nodes.size() && dynamic_cast<Text*>(nodes[end].get()))
            ++end;
        if (end == i + 1) {
            out.push_back(nodes[i++]);
            continue;
        }
        // A fresh node: delimiter texts may still be referenced from elsewhere.
        QString joined;
        for (size_t k = i; k < end; ++k)
            joined += static_cast<Text*>(nodes[k].get())->text();
        out.push_back(std::make_shared<Text>(std::move(joined)));
        i = end;
    }
    nodes = std::move(out);
}

} // namespace

QString Delimiter::toString() const
{
    return QStringLiteral("<char: %1, length: %2, canOpen: %3, canClose: %4>")
        .arg(character.unicode())
        .arg(length())
        .arg(canOpen ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(canClose ? QStringLiteral("true") : QStringLiteral("false"));
}

QString encodeFullUri(const QString& uri)
{
    static const QByteArray keep = QByteArrayLiteral("!#$&'()*+,-./:;=?@_~");
    QString out;
    const QByteArray utf8 = uri.toUtf8();
    for (char byte : utf8) {
        const unsigned char b = static_cast<unsigned char>(byte);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9')
            || keep.contains(byte)) {
            out += QLatin1Char(byte);
        } else {
            out += QStringLiteral("%%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
        }
    }
    return out;
}

QString escapeAttribute(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == QLatin1Char('"')) {
            out += QLatin1String("%22");
        } else if (c == QLatin1Char('\\') && i + 1 < value.size()) {
            const QChar next = value.at(i + 1);
            if (next == QLatin1Char('"'))
                out += QLatin1String("&quot;");
            else if (isAsciiPunctuation(next))
                out += next;
            else
                out += QLatin1String("%5C") + next;
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

// The syntaxes of one parse context in the order they are tried, and for every ASCII character
// those of them that can start there (the ones with that start character or with none).
struct SyntaxOrder {
    std::vector<const InlineSyntax*> all;
    std::array<std::vector<const InlineSyntax*>, 128> byCharacter;
    // Positions where no built-in syntax can start are passed over; off when a document syntax
    // has no start character.
    bool prefilter = true;

    explicit SyntaxOrder(const std::vector<std::shared_ptr<const InlineSyntax>>& documentSyntaxes)
    {
        const SharedSyntaxes& shared = SharedSyntaxes::get();
        all.reserve(documentSyntaxes.size() + shared.defaults.size() + 4);
        // A document syntax without a start character could start anywhere and turns the
        // shortcut off.
        for (const auto& syntax : documentSyntaxes) {
            all.push_back(syntax.get());
            if (syntax->startCharacter().isNull())
                prefilter = false;
        }
        all.push_back(shared.wordRun.get());
        all.push_back(shared.link.get());
        all.push_back(shared.image.get());
        for (const auto& syntax : shared.defaults)
            all.push_back(syntax.get());
        all.push_back(shared.entity.get());
        for (char16_t c = 0; c < 128; ++c) {
            for (const InlineSyntax* syntax : all) {
                if (syntax->startCharacter().isNull() || syntax->startCharacter() == QChar(c))
                    byCharacter[c].push_back(syntax);
            }
        }
    }

    static std::shared_ptr<const SyntaxOrder> of(const Document& document)
    {
        static const std::shared_ptr<const SyntaxOrder> common =
            std::make_shared<SyntaxOrder>(ExtensionSet::commonMark().inlineSyntaxes);
        if (document.inlineSyntaxes() == ExtensionSet::commonMark().inlineSyntaxes)
            return common;
        return std::make_shared<SyntaxOrder>(document.inlineSyntaxes());
    }
};

InlineParser::InlineParser(QString source, Document& document)
    : m_source(std::move(source)), m_document(document), m_order(SyntaxOrder::of(document))
{
    m_tree.reserve(32);
    m_stack.reserve(16);
}

NodeList InlineParser::parse()
{
    const qsizetype n = m_source.size();
    const InlineSyntax* wordRun = SharedSyntaxes::get().wordRun.get();
    const InlineSyntax* lineBreak = SharedSyntaxes::get().lineBreak.get();
    while (m_pos < n) {
        if (m_source.at(m_pos) == QLatin1Char(']')) {
            writeText();
            linkOrImage();
            continue;
        }
        if (m_order->prefilter) {
            const QChar c = m_source.at(m_pos);
            if (!mayStartSyntax(c)) {
                ++m_pos;
                continue;
            }
            // Of the built-in syntaxes only the word run starts at a letter or digit.
            if (isAsciiAlnum(c)) {
                const qsizetype length = m_pos < m_wordRunFailUntil ? -1 : matchWordRun(m_source, m_pos);
                if (length > 0) {
                    m_pos += length; // plain text stays pending
                } else {
                    while (m_pos < n && isAsciiAlnum(m_source.at(m_pos)))
                        ++m_pos;
                }
                continue;
            }
        }
        // Only the syntaxes that can start at this character are tried (with the prefilter on,
        // the character is ASCII).
        const std::vector<const InlineSyntax*>& candidates = m_order->prefilter
            ? m_order->byCharacter[m_source.at(m_pos).unicode()]
            : m_order->all;
        bool matched = false;
        for (const InlineSyntax* syntax : candidates) {
            if (syntax == wordRun) {
                // A failed word run also fails at every later position inside the same run.
                if (m_pos < m_wordRunFailUntil)
                    continue;
                const qsizetype length = matchWordRun(m_source, m_pos);
                if (length < 0) {
                    qsizetype end = m_pos;
                    while (end < n
                           && (isAsciiAlnum(m_source.at(end)) || m_source.at(end) == QLatin1Char(' ')
                               || m_source.at(end) == QLatin1Char('\t')))
                        ++end;
                    m_wordRunFailUntil = end;
                    continue;
                }
                m_pos += length; // plain text stays pending
                matched = true;
                break;
            }
            if (syntax == lineBreak && m_pos < m_lineBreakFailUntil)
                continue;
            if (tryMatch(*syntax)) {
                matched = true;
                break;
            }
            if (syntax == lineBreak && m_source.at(m_pos) == QLatin1Char(' ')) {
                // Spaces make a break only when at least two of them end the line: a run that
                // fails here fails at each of its later spaces too.
                qsizetype end = m_pos;
                while (end < n && m_source.at(end) == QLatin1Char(' '))
                    ++end;
                m_lineBreakFailUntil = end;
            }
        }
        if (!matched)
            ++m_pos;
    }
    writeText();
    processEmphasis(-1);
    combineAdjacentText(m_tree);
    return m_tree;
}

bool InlineParser::tryMatch(const InlineSyntax& syntax)
{
    const QChar start = syntax.startCharacter();
    if (!start.isNull() && m_source.at(m_pos) != start)
        return false;
    const qsizetype length = syntax.matchLength(m_source, m_pos);
    if (length < 0)
        return false;
    writeText();
    const qsizetype at = m_pos;
    if (syntax.onMatch(*this, at, length)) {
        m_pos = at + length;
        m_start = m_pos;
    }
    return true;
}

void InlineParser::writeText()
{
    if (m_start < m_pos) {
        m_tree.push_back(std::make_shared<Text>(m_source.mid(m_start, m_pos - m_start)));
        m_start = m_pos;
    }
}

qsizetype InlineParser::treeIndexOf(const Node* node) const
{
    for (qsizetype i = qsizetype(m_tree.size()) - 1; i >= 0; --i) {
        if (m_tree[size_t(i)].get() == node)
            return i;
    }
    return -1;
}

void InlineParser::processEmphasis(qsizetype bottom)
{
    // Opener floors per character and closer length modulo 3, as delimiter sequence numbers.
    const qint64 bottomSeq = bottom >= 0 ? m_stack[size_t(bottom)].seq : -1;
    std::map<std::pair<char16_t, int>, qint64> floors;
    // Every entry above `bottom` leaves the stack at the end. Until then a used-up delimiter is
    // only unlinked from its neighbours, so no removal shifts the rest of the stack.
    const qsizetype size = qsizetype(m_stack.size());
    m_prev.resize(size_t(std::max<qsizetype>(size, 0)));
    m_next.resize(size_t(std::max<qsizetype>(size, 0)));
    for (qsizetype k = bottom + 1; k < size; ++k) {
        m_prev[size_t(k)] = k - 1;
        m_next[size_t(k)] = k + 1;
    }
    auto unlink = [&](qsizetype k) {
        const qsizetype before = m_prev[size_t(k)];
        const qsizetype after = m_next[size_t(k)];
        if (after < size)
            m_prev[size_t(after)] = before;
        if (before > bottom)
            m_next[size_t(before)] = after;
    };
    qsizetype i = bottom + 1;
    while (i < size) {
        Delimiter& closer = m_stack[size_t(i)];
        if (!closer.canClose || !closer.isRun) {
            i = m_next[size_t(i)];
            continue;
        }
        const auto key = std::make_pair(closer.character.unicode(), int(closer.length() % 3));
        const auto floorIt = floors.find(key);
        const qint64 floorSeq = floorIt == floors.end() ? bottomSeq : floorIt->second;
        qsizetype openerIndex = -1;
        for (qsizetype j = m_prev[size_t(i)]; j > bottom && m_stack[size_t(j)].seq > floorSeq;
             j = m_prev[size_t(j)]) {
            const Delimiter& candidate = m_stack[size_t(j)];
            if (candidate.isRun && candidate.character == closer.character && candidate.canOpen
                && canFormEmphasis(candidate, closer)) {
                openerIndex = j;
                break;
            }
        }
        if (openerIndex < 0) {
            const qsizetype before = m_prev[size_t(i)];
            floors[key] = before > bottom ? m_stack[size_t(before)].seq : bottomSeq;
            const qsizetype after = m_next[size_t(i)];
            if (!closer.canOpen)
                unlink(i);
            i = after;
            continue;
        }
        Delimiter& opener = m_stack[size_t(openerIndex)];
        const DelimiterTag* tag = nullptr;
        for (const DelimiterTag& candidate : opener.syntax->tags()) {
            if (candidate.indicatorLength <= opener.length()
                && candidate.indicatorLength <= closer.length())
                tag = &candidate;
        }
        if (!tag) {
            i = m_next[size_t(i)];
            continue;
        }
        const int used = tag->indicatorLength;
        // The nodes between the opener's and the closer's text become the element's children;
        // the tree then reads opener, element, closer.
        const qsizetype openerNode = treeIndexOf(opener.node.get());
        const qsizetype closerNode = treeIndexOf(closer.node.get());
        NodeList children(std::make_move_iterator(m_tree.begin() + openerNode + 1),
                          std::make_move_iterator(m_tree.begin() + closerNode));
        auto element = std::make_shared<Element>(tag->tag, std::move(children));
        if (closerNode > openerNode + 1) {
            m_tree[size_t(openerNode + 1)] = std::move(element);
            m_tree.erase(m_tree.begin() + openerNode + 2, m_tree.begin() + closerNode);
        } else {
            m_tree.insert(m_tree.begin() + openerNode + 1, std::move(element));
        }
        qsizetype closerAt = openerNode + 2;

        // The delimiters between the two are used up.
        m_next[size_t(openerIndex)] = i;
        m_prev[size_t(i)] = openerIndex;

        if (opener.length() == used) {
            m_tree.erase(m_tree.begin() + openerNode);
            unlink(openerIndex);
            --closerAt;
        } else {
            opener.node = std::make_shared<Text>(opener.node->text().mid(used));
            m_tree[size_t(openerNode)] = opener.node;
        }
        if (closer.length() == used) {
            m_tree.erase(m_tree.begin() + closerAt);
            const qsizetype after = m_next[size_t(i)];
            unlink(i);
            i = after;
        } else {
            closer.node = std::make_shared<Text>(closer.node->text().mid(used));
            m_tree[size_t(closerAt)] = closer.node;
        }
    }
    if (qsizetype(m_stack.size()) > bottom + 1)
        m_stack.erase(m_stack.begin() + (bottom + 1), m_stack.end());
}

void InlineParser::linkOrImage()
{
    qsizetype index = -1;
    for (qsizetype j = qsizetype(m_stack.size()) - 1; j >= 0; --j) {
        if (!m_stack[size_t(j)].isRun) {
            index = j;
            break;
        }
    }
    auto literalBracket = [this] {
        m_tree.push_back(std::make_shared<Text>(QStringLiteral("]")));
        ++m_pos;
        m_start = m_pos;
    };
    if (index < 0) {
        literalBracket();
        return;
    }
    if (!m_stack[size_t(index)].active) {
        m_stack.erase(m_stack.begin() + index);
        literalBracket();
        return;
    }
    const Delimiter bracket = m_stack[size_t(index)];
    const bool isImage = bracket.character == QLatin1Char('!');
    const QString labelText = m_source.mid(bracket.endIndex, m_pos - bracket.endIndex);

    std::optional<InlineLink> link;
    auto lookup = [this](const QString& label, qsizetype end) -> std::optional<InlineLink> {
        const auto it = m_document.linkReferences().constFind(normalizeLinkLabel(label));
        if (it == m_document.linkReferences().constEnd())
            return std::nullopt;
        return InlineLink{it->destination, it->title, end};
    };
    const qsizetype after = m_pos + 1;
    if (after < m_source.size() && m_source.at(after) == QLatin1Char('(')) {
        LinkScanner scanner(m_source, after + 1);
        link = scanner.parseInlineLink();
        if (!link)
            link = lookup(labelText, after);
    } else if (after < m_source.size() && m_source.at(after) == QLatin1Char('[')) {
        if (after + 1 < m_source.size() && m_source.at(after + 1) == QLatin1Char(']')) {
            link = lookup(labelText, after + 2);
        } else {
            LinkScanner scanner(m_source, after);
            if (const auto label = scanner.parseReferenceLabel())
                link = lookup(*label, scanner.pos() + 1);
        }
    } else {
        link = lookup(labelText, after);
    }

    if (!link) {
        m_stack.erase(m_stack.begin() + index);
        m_pos = m_start + 1;
        return;
    }

    processEmphasis(index);
    const qsizetype nodeIndex = treeIndexOf(bracket.node.get());
    NodeList children(m_tree.begin() + nodeIndex + 1, m_tree.end());
    m_tree.erase(m_tree.begin() + nodeIndex + 1, m_tree.end());
    std::shared_ptr<Element> element;
    if (isImage) {
        element = Element::empty(QStringLiteral("img"));
        element->setAttribute(QStringLiteral("src"), link->destination);
        element->setAttribute(QStringLiteral("alt"), textContentOf(children));
        if (!link->title.isEmpty()) {
            QString title = link->title;
            title.replace(QLatin1Char('&'), QLatin1String("&amp;"));
            element->setAttribute(QStringLiteral("title"), escapeAttribute(title));
        }
    } else {
        element = std::make_shared<Element>(QStringLiteral("a"), std::move(children));
        element->setAttribute(QStringLiteral("href"), escapeAttribute(link->destination));
        if (!link->title.isEmpty())
            element->setAttribute(QStringLiteral("title"), escapeAttribute(link->title));
    }
    m_stack.erase(m_stack.begin() + index);
    if (!isImage) {
        for (qsizetype j = 0; j < index; ++j) {
            if (m_stack[size_t(j)].character == QLatin1Char('['))
                m_stack[size_t(j)].active = false;
        }
    }
    m_tree[size_t(nodeIndex)] = element;
    m_pos = link->end;
    m_start = m_pos;
}

} // namespace markdown
