/*
 * Feeds Markdown to the two parsing stages separately and compares a text dump of the resulting
 * tree with an expected string. The block tests run BlockParser alone, so their trees hold inline
 * source still unparsed as U(...), while the inline tests run InlineParser alone and end in T(...)
 * text. Each data slot fills a table and the slot of the same name runs once per row with a new
 * Document, so no row sees link definitions from another. The remaining slots cover the reference
 * table, the bounds of peek and very long input.
 */
#include "markdown_fixture.h"

#include "document/markdown/block_parser.h"
#include "document/markdown/inline_parser.h"
#include "document/markdown/parse_document.h"

#include <QtTest>

using namespace markdown;

// Qt Test finds these slots through the meta-object and ties a slot to its rows by name: blocks
// takes its rows from blocks_data. Renaming one without the other leaves QFETCH without data.
class TestMarkdownParser : public QObject {
    Q_OBJECT

private slots:
    void blocks_data();
    void blocks();
    void linkReferenceDefinitionEntersTable();
    void peekRejectsNegativeDistance();
    void inlineNodes_data();
    void inlineNodes();
    void longLinesStayLinear();
};

// Each row is one block handed over as a single list entry, even where it contains line breaks.
// Note text differs from CommonMark in several rows, so an expected tree must not be corrected
// from the CommonMark rules.
void TestMarkdownParser::blocks_data()
{
    QTest::addColumn<QString>("block");
    QTest::addColumn<QString>("tree");
    QTest::newRow("checked task") << "- [x] done"
                                  << R"(<checkbox indentNum="0" isCheck="true"><p>U(done)</p></checkbox>)";
    // Two leading spaces make one level; the rows with one, two and four spaces give 0, 1 and 2,
    // which is half the spaces rounded down. Only brackets right after the dash mark a task, so
    // the later [x] stays text.
    QTest::newRow("unchecked task, one level") << "  - [] todo [x]"
                                               << R"(<checkbox indentNum="1" isCheck="false"><p>U(todo [x])</p></checkbox>)";
    // With a space between the brackets this is an ordinary item whose text starts with the
    // brackets. An unchecked task in note text is written with empty brackets.
    QTest::newRow("spaced brackets are a list item") << "- [ ] todo"
                                                     << R"(<ul start="null" indentNum="0" indexNum="0"><li>U([ ] todo)</li></ul>)";
    QTest::newRow("ordered, four spaces") << "    1. four"
                                          << R"(<ol start="1" indentNum="2" indexNum="1"><li>U(four)</li></ol>)";
    // The typed number goes into start only: 12 gives start 12 while indexNum stays 0.
    QTest::newRow("ordered with paren") << "12) x" << R"(<ol start="12" indentNum="0" indexNum="0"><li>U(x)</li></ol>)";
    QTest::newRow("unordered") << "* x" << R"(<ul start="null" indentNum="0" indexNum="0"><li>U(x)</li></ul>)";
    // CommonMark allows at most nine digits in an ordered marker, so ten digits leave a paragraph.
    QTest::newRow("ten digits") << "1234567890. x" << "<p>U(1234567890. x)</p>";
    QTest::newRow("one space indent") << " - x" << R"(<ul start="null" indentNum="0" indexNum="0"><li>U(x)</li></ul>)";
    // Indented this far, the dash no longer opens a list, and the leading spaces stay in the
    // paragraph text, unlike trailing ones.
    QTest::newRow("25 spaces") << QString(25, QLatin1Char(' ')) + "- x"
                               << "<p>U(" + QString(25, QLatin1Char(' ')) + "- x)</p>";
    QTest::newRow("lone dash") << "-" << R"(<ul start="null" indentNum="0" indexNum="0"><li></li></ul>)";
    QTest::newRow("heading in item") << "- # Title"
                                     << R"(<ul start="null" indentNum="0" indexNum="0"><li><h1>U(Title)</h1></li></ul>)";
    // An item's content is parsed as a block again: the first star leaves "* *", that leaves "*",
    // and the last star opens an empty item. This gives three nested lists and no rule.
    QTest::newRow("spaced stars are a list") << "* * *"
                                             << R"(<ul start="null" indentNum="0" indexNum="0"><li><ul start="null" indentNum="0" indexNum="0"><li><ul start="null" indentNum="0" indexNum="0"><li></li></ul></li></ul></li></ul>)";
    QTest::newRow("three stars are a rule") << "***" << "<hr/>";
    QTest::newRow("rule of dashes") << "---" << "<hr/>";
    QTest::newRow("hash without space") << "#tag" << "<p>U(#tag)</p>";
    // The closing hash is cut even without a space before it, so C# loses its last character.
    QTest::newRow("closing hashes") << "# C#" << "<h1>U(C)</h1>";
    // Here a space follows the hash, so the hash is not at the end and stays; the trailing space
    // is dropped afterwards.
    QTest::newRow("closing hashes need the end") << "# C# " << "<h1>U(C#)</h1>";
    QTest::newRow("level six") << "###### x" << "<h6>U(x)</h6>";
    QTest::newRow("level seven") << "####### x" << "<p>U(####### x)</p>";
    QTest::newRow("formula") << "$$a$$" << "<latex>U($$a$$)</latex>";
    QTest::newRow("text after formula") << "$$a$$ b" << "<p>U($$a$$ b)</p>";
    QTest::newRow("formula inside text") << "see \\(x\\) here" << "<p>U(see \\(x\\) here)</p>";
    // An image with a latex address is a formula block too, and it keeps its whole source as text.
    QTest::newRow("image formula") << "![f](latex://x)" << "<latex>U(![f](latex://x))</latex>";
    QTest::newRow("quote") << "> quote" << R"(<blockquote indentNum="0"><p>U(quote)</p></blockquote>)";
    QTest::newRow("empty quote") << ">" << R"(<blockquote indentNum="0"></blockquote>)";
    QTest::newRow("heading in quote") << "> # Title" << R"(<blockquote indentNum="0"><h1>U(Title)</h1></blockquote>)";
    QTest::newRow("html block") << "<div>x</div>" << "T(<div>x</div>)";
    QTest::newRow("html comment") << "<!-- note -->" << "T(<!-- note -->)";
    QTest::newRow("blank") << "   " << "";
    // The definition leaves an empty text node behind, whereas a blank block leaves nothing.
    QTest::newRow("reference definition") << "[a]: /target" << "T()";
    QTest::newRow("setext never on one block") << "Title\n===" << "<p>U(Title\n===)</p>";
    // The opening fence takes all four backticks but the closing one takes only three, so one
    // backtick remains in the code. The line break after the opener belongs to the text as well.
    QTest::newRow("four backticks") << "````\ncode````" << "<code><code>T(\ncode`)</code></code>";
    QTest::newRow("fence escapes html") << "```\na < b && c" << "<code><code>T(\na &lt; b &amp;&amp; c)</code></code>";
    QTest::newRow("trailing space dropped") << "text  \t" << "<p>U(text)</p>";
    // JavaScript's ".": no "\r", U+2028 or U+2029; its "\s": the Unicode spaces too.
    QTest::newRow("heading with carriage return") << "# a\rb" << "<p>U(# a\rb)</p>";
    QTest::newRow("fence with carriage return") << "```js\r\nx```" << "<p>U(```js\r\nx```)</p>";
    QTest::newRow("quote with line separator") << QString("> a") + QChar(0x2028) + "b"
                                               << QString("<p>U(> a") + QChar(0x2028) + "b)</p>";
    // The no-break space counts as white space and ends the tag name, so the block is still read
    // as HTML.
    QTest::newRow("tag before no-break space") << QString("<div") + QChar(0xa0) + "x" << QString("T(<div") + QChar(0xa0) + "x)";
    QTest::newRow("list with lone surrogate") << QString("- a") + QChar(0xd800)
                                              << QString(R"(<ul start="null" indentNum="0" indexNum="0"><li>U(a)") + QChar(0xd800) + ")</li></ul>";
}

void TestMarkdownParser::blocks()
{
    QFETCH(QString, block);
    QFETCH(QString, tree);
    Document document;
    // The braces build a list with one entry, so the parser has no second line to look at.
    BlockParser parser({block}, document);
    QCOMPARE(dumpTree(parser.parseLines()), tree);
}

// Labels are matched in lower case with runs of white space reduced to one space, so both
// definitions share the key "foo bar". The first one wins: the size stays 1 and /second is not
// stored. The angle brackets and quotes are not part of the stored values.
void TestMarkdownParser::linkReferenceDefinitionEntersTable()
{
    Document document;
    BlockParser({QStringLiteral("[Foo  Bar]: <http://x> \"T\"")}, document).parseLines();
    BlockParser({QStringLiteral("[foo bar]: /second")}, document).parseLines();
    QCOMPARE(document.linkReferences().size(), 1);
    QCOMPARE(document.linkReferences().value(QStringLiteral("foo bar")).destination, QStringLiteral("http://x"));
    QCOMPARE(document.linkReferences().value(QStringLiteral("foo bar")).title, QStringLiteral("T"));
    // A label of white space only is no definition.
    QCOMPARE(dumpTree(BlockParser({QStringLiteral("[ ]: /x")}, document).parseLines()), QStringLiteral("<p>U([ ]: /x)</p>"));
}

// Distance 0 is the current line, and a distance past the last line gives no value instead of an
// error. Only a negative distance throws.
void TestMarkdownParser::peekRejectsNegativeDistance()
{
    Document document;
    BlockParser parser({QStringLiteral("a")}, document);
    QCOMPARE(parser.peek(0), std::optional<QString>(QStringLiteral("a")));
    QCOMPARE(parser.peek(1), std::nullopt);
    try {
        (void)parser.peek(-1);
        // Reached only if peek returns normally. The handler below then checks the whole message,
        // including the rejected number.
        QFAIL("no error");
    } catch (const std::invalid_argument& error) {
        QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("Invalid linesAhead: -1; must be >= 0."));
    }
}

// Star, underscore, at sign and percent need doubled markers, while tilde and backtick also work
// singly. Double underscores give em here, not strong as in CommonMark.
void TestMarkdownParser::inlineNodes_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("tree");
    QTest::newRow("bold") << "**bold**" << "<strong>T(bold)</strong>";
    QTest::newRow("italics") << "__it__" << "<em>T(it)</em>";
    QTest::newRow("underline") << "~u~" << "<u>T(u)</u>";
    QTest::newRow("strike") << "~~s~~" << "<del>T(s)</del>";
    QTest::newRow("label") << "@@tag@@" << "<label>T(tag)</label>";
    QTest::newRow("tt") << "%%mono%%" << "<tt>T(mono)</tt>";
    QTest::newRow("code") << "`x`" << "<code>T(x)</code>";
    QTest::newRow("single markers stay") << "*x* _x_ @x@ %x%" << "T(*x* _x_ @x@ %x%)";
    // Three tildes split into one plus two: the single one gives the outer underline and the pair
    // gives the inner strike. A single star has no meaning, so in the next row the third star
    // stays text on both sides.
    QTest::newRow("three tildes") << "~~~x~~~" << "<u><del>T(x)</del></u>";
    QTest::newRow("three stars") << "***x***" << "T(*)<strong>T(x)</strong>T(*)";
    QTest::newRow("inside a word") << "a**b**c" << "T(a)<strong>T(b)</strong>T(c)";
    QTest::newRow("space after opener") << "** a**" << "T(** a**)";
    QTest::newRow("spaced markers") << "a * b _ c ~ d" << "T(a * b _ c ~ d)";
    // Two backticks are two nested code spans, not one span with a longer delimiter.
    QTest::newRow("double backtick") << "``a``" << "<code><code>T(a)</code></code>";
    QTest::newRow("styles inside code") << "`a **b** c`" << "<code>T(a )<strong>T(b)</strong>T( c)</code>";
    // The four stars in the middle neither close nor reopen the style, so one strong node spans
    // the whole text.
    QTest::newRow("doubled markers") << "**a****b**" << "<strong>T(a****b)</strong>";
    QTest::newRow("link with title") << "[t](/p (T))" << R"(<a href="/p" title="T">T(t)</a>)";
    QTest::newRow("bracketed destination") << "[t](<a b>)" << R"(<a href="a%20b">T(t)</a>)";
    // Once the inner link is complete, the outer brackets can no longer form a link and fall back
    // to text.
    QTest::newRow("links do not nest") << "[a [b](/u) c](/v)" << R"(T([a )<a href="/u">T(b)</a>T( c](/v)))";
    QTest::newRow("image") << "![cap](pic.png)" << R"(<img src="pic.png" alt="cap"/>)";
    QTest::newRow("image alt loses markers") << "![**b**](x.png)" << R"(<img src="x.png" alt="b"/>)";
    // The document of this row holds no definitions, so both forms stay as typed.
    QTest::newRow("reference links") << "[t][r] [t]" << "T([t][r] [t])";
    QTest::newRow("lone bracket") << "]" << "T(])";
    QTest::newRow("escapes") << "\\*x\\* \\< \\\\" << "T(*x* < \\)";
    QTest::newRow("hard break") << "a  \nb" << "T(a)<br/>T(b)";
    QTest::newRow("inline html stays") << "<b>x</b>" << "T(<b>x</b>)";
    QTest::newRow("entity stays") << "&amp; &#123;" << "T(&amp; &#123;)";
    QTest::newRow("autolink") << "<http://a.b/c d?>" << "T(<http://a.b/c d?>)";
    // Only the address is percent-encoded, as UTF-8 bytes: ü becomes C3 BC. The visible text keeps
    // the character.
    QTest::newRow("autolink encoded") << "<http://a.b/ü>" << R"(<a href="http://a.b/%C3%BC">T(http://a.b/ü)</a>)";
    QTest::newRow("mail autolink") << "<a@b.co>" << R"(<a href="mailto:a@b.co">T(a@b.co)</a>)";
    QTest::newRow("parenthesised destination") << "[x](a(b)c)" << R"(<a href="a(b)c">T(x)</a>)";
    QTest::newRow("unclosed link") << "[x](a b" << "T([x](a b)";
    QTest::newRow("autolink with lone surrogate") << QString("<http://a") + QChar(0xd800) + "b>"
                                                  << QString(R"(<a href="http://a)") + QChar(0xd800) + R"(b">T(http://a)" + QChar(0xd800) + "b)</a>";
    // After the title, the first closing parenthesis pairs with the inner opening one, so the link
    // runs on to the last. The b is joined to "a(", giving "a(b" without that inner closing
    // parenthesis.
    QTest::newRow("title continues a destination") << "[x](a( 't')b)" << R"(<a href="a(b">T(x)</a>)";
    // The first destination opens an angle bracket that is never closed. Its text is kept and the
    // later brackets still form a link.
    QTest::newRow("link after failed openers") << "[a](<[b](c)" << R"(T([a](<)<a href="c">T(b)</a>)";
}

void TestMarkdownParser::inlineNodes()
{
    QFETCH(QString, source);
    QFETCH(QString, tree);
    Document document;
    InlineParser parser(source, document);
    QCOMPARE(dumpTree(parser.parse()), tree);
}

void TestMarkdownParser::longLinesStayLinear()
{
    // Shapes that backtrack badly in naive patterns. A pattern that backtracks
    // catastrophically never finishes here, and the test runner's time-out reports it.
    const QStringList blocks = {
        QStringLiteral("# ") + QString(30000, QLatin1Char('#')) + QStringLiteral("x"),
        QStringLiteral("<a") + QString(30000, QLatin1Char(' ')),
        QString(30000, QLatin1Char('a')) + QStringLiteral(","),
        QStringLiteral("![") + QString(30000, QLatin1Char('x')) + QStringLiteral("](latex://"),
        QString(15000, QLatin1Char('*')) + QString(15000, QLatin1Char('a')),
        QStringLiteral("*a").repeated(10000),
    };
    for (const QString& block : blocks) {
        Document document;
        // Each shape goes through both parsers. The inline result is discarded, since only
        // finishing matters there.
        const NodeList nodes = BlockParser({block}, document).parseLines();
        QVERIFY(!nodes.empty());
        InlineParser(block, document).parse();
    }
}

// Runs without a GUI application object. The moc include below is needed because the Q_OBJECT
// class is defined in a source file.
QTEST_GUILESS_MAIN(TestMarkdownParser)
#include "tst_markdown_parser.moc"
