/*
 * Checks a note dialect of Markdown in both directions: text read into document nodes, nodes
 * written as text, and whether repeated saves settle on one fixed text. Small builders make the
 * nodes, and most comparisons go through describeNodes, which turns nodes into short strings free
 * of ids, so a failed check shows readable differences. Table-driven tests take their rows from
 * the slot with the same name plus "_data". The later tests go through saveCycle, which chains
 * preparing, reading, writing and merging as one editor save. The message shown for over-long
 * blocks is state shared by the whole process, so the test that swaps it installs the English one
 * again before its first check.
 */
#include "markdown_fixture.h"

#include "document/markdown/editor_text_transforms.h"
#include "document/markdown/markdown_reader.h"
#include "document/markdown/markdown_writer.h"
#include "document/markdown/table_cell_text.h"

#include <QRandomGenerator>
#include <QThread>
#include <QtTest>

namespace {

using Nodes = QList<DocumentNodePtr>;

// Each call gives a fresh random id. Ids are not part of the written text, so a node read back has
// a different one; comparisons therefore use descriptions instead of ids.
QString id() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// The ind and wid values are what the writer turns into the "[ind|wid]" prefix: 3 and 2 give
// "[3|2]abc". The defaults 0 and 1 give no prefix.
DocumentNodePtr dialectPara(const AttributedText& text, const QString& blockType = QString(), int ind = 0,
                     int wid = 1)
{
    auto node = std::make_shared<ParagraphNode>(id(), text);
    // Without a block type the node keeps whatever its constructor set, instead of having it
    // overwritten by an empty string.
    if (!blockType.isEmpty())
        node->setBlockType(blockType);
    node->setInd(ind);
    node->setWid(wid);
    return node;
}
// The second string here means spans such as "bold 0-1; link:A 0-1", with both ends inclusive.
// Rows that need a block type must wrap their text in AttributedText to reach the other overload;
// a bare literal followed by "header1" would be taken as a span list.
DocumentNodePtr dialectPara(const QString& text, const QString& spans = QString())
{
    return dialectPara(textFrom(text, spans));
}
// The indent is a level, not a count of spaces: level 2 is written as four spaces. The index
// matters to ordered items and the checked flag to checkboxes, so both come last with defaults.
DocumentNodePtr item(ListItemType type, int indent, const QString& text, const QString& spans = QString(),
                     int index = 0, bool checked = false)
{
    return std::make_shared<ListItemNode>(id(), type, indent, textFrom(text, spans), index, checked);
}
// Language comes first here although the node's constructor takes the text first; this matches the
// order in which a fence shows them.
DocumentNodePtr code(const QString& language, const QString& text)
{
    return std::make_shared<CodeNode>(id(), AttributedText(text), language);
}
// Alignment and widths are separate options because the writer fills in a missing one differently:
// widths alone give centred columns, alignment alone gives four dashes per column.
DocumentNodePtr dialectTable(QList<QStringList> rows, std::optional<QStringList> align,
                      std::optional<QList<int>> width, bool header)
{
    return std::make_shared<TableNode>(id(), rows, align, width, header);
}

// Reading the written text; the separator after the last block reads as one more (empty)
// paragraph, which is dropped.
Nodes readBack(const QString& written)
{
    Nodes nodes = deserializeMarkdownToDocument(written, false);
    // The comparison uses the whole description, so an empty paragraph that carries a prefix,
    // described as P "" @3|2, is not dropped. One node at most goes; a note that really ends in
    // empty paragraphs loses just the one added by the last separator.
    if (!nodes.isEmpty() && describeNode(nodes.last()) == QLatin1String(R"(P "")"))
        nodes.removeLast();
    return nodes;
}

// Shares its name with a test slot. Inside the class the plain name finds the slot, so the slot
// has to call this one as ::roundTrip.
QStringList roundTrip(const Nodes& nodes)
{
    return describeNodes(readBack(serializeDocumentToMarkdown(nodes)));
}

// The sorted attribution names of each character (spans that meet count as one).
QStringList styleByCharacter(const AttributedText& text)
{
    // Holds one entry per character, in text order, so an index into the text is also an index
    // into this list. An unstyled character gives an empty string.
    QStringList out;
    for (int i = 0; i < text.length(); ++i) {
        QStringList names;
        for (const Attribution& attribution : text.getAllAttributionsAt(i))
            names << attributionName(attribution);
        // The attributions come from a set whose order carries no meaning. Sorting makes equal
        // sets give equal strings, for example "bold,code" whichever was added first.
        names.sort();
        out << names.join(QLatin1Char(','));
    }
    return out;
}

} // namespace

// Qt Test runs each private slot as a test and first calls the matching "_data" slot, if there is
// one, to fill the rows. A new test therefore needs its declaration here, and its data slot must
// keep the exact name plus "_data".
class TestMarkdownDialect : public QObject {
    Q_OBJECT

private slots:
    void reading_data();
    void reading();
    void writing_data();
    void writing();
    void roundTrip_data();
    void roundTrip();
    void randomStyledTextsRoundTrip();
    void blockLengthLimit();
    void tooLongMessageShowsLineBreaks_data();
    void tooLongMessageShowsLineBreaks();
    void bigNoteBlocksShareTheNoteText();
    void noteTextReadsAsPrepared_data();
    void noteTextReadsAsPrepared();
    void failedBlockKeepsItsText();
    void blocksWithoutNodeKeepTheirText();
    void listDepthCorrection();
    void tableHelpers();
    void tableCellsRoundTrip_data();
    void tableCellsRoundTrip();
    void olderTableRowsReadUnchanged_data();
    void olderTableRowsReadUnchanged();
    void storedTablesWrittenAsBefore();
    void editorTextTransforms_data();
    void editorTextTransforms();
    void realMarkdownReachesFixedPoint_data();
    void realMarkdownReachesFixedPoint();
    void hostileBlocks_data();
    void hostileBlocks();
    void deepNestingOnWorkerStack();
    void linkAddressesKeptExactly_data();
    void linkAddressesKeptExactly();
    void keptBlocksStableAfterFirstSave_data();
    void keptBlocksStableAfterFirstSave();
    void linkAddressBackslashesKept_data();
    void linkAddressBackslashesKept();
    void linkAddressQuoteReadsAsPercentForm();
    void fuzzFindingsAreFixedPoints_data();
    void fuzzFindingsAreFixedPoints();
};

// In the expected strings P is a paragraph with its block type in brackets, LI a list item, and
// {bold 0-3} a span whose two ends are both included. "@3|2" stands for the values of a row
// prefix. The legacy column is handed to the reader as it is.
void TestMarkdownDialect::reading_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("legacy");
    QTest::addColumn<QStringList>("nodes");
    QTest::newRow("empty text") << "" << false << QStringList{R"(P "")"};
    // Blocks are separated by two line feeds, so four in a row hold two separators with an empty
    // block between them: "a", "" and "b".
    QTest::newRow("extra blank lines") << "a\n\n\n\nb" << false << QStringList{R"(P "a")", R"(P "")", R"(P "b")"};
    // Ten line feeds are five separators, which gives "a" and five empty paragraphs. Ten is also
    // the number that preparing a note puts at its end, so this is what the editor sees after the
    // last real block.
    QTest::newRow("ten line ends") << "a" + QString(10, QLatin1Char('\n')) << false
                                   << QStringList{R"(P "a")", R"(P "")", R"(P "")", R"(P "")", R"(P "")", R"(P "")"};
    QTest::newRow("row prefix") << "[3|2]abc" << false << QStringList{R"(P "abc" @3|2)"};
    QTest::newRow("prefix alone") << "[3|2]" << false << QStringList{R"(P "" @3|2)"};
    QTest::newRow("no prefix") << "[3|x]abc" << false << QStringList{R"(P "[3|x]abc")"};
    // The number does not fit an integer. The whole prefix then stays as text instead of wrapping
    // round to some other row.
    QTest::newRow("overflowing prefix is text") << "[99999999999999999999|1]x" << false
                                                << QStringList{R"(P "[99999999999999999999|1]x")"};
    // The row prefix is taken off first, then "[-]" switches styling off for the block. The "[-]"
    // itself stays in the text, so writing the node gives the same block again.
    QTest::newRow("disable markdown") << "[2|1][-] **x**" << false << QStringList{R"(P "[-] **x**" @2|1)"};
    QTest::newRow("heading") << "## Plan" << false << QStringList{R"(P[header2] "Plan")"};
    // A closing run of hashes is dropped even without a space before it. The writer has to guard
    // headings that really end in "#", as the writing rows show.
    QTest::newRow("heading closing hashes") << "# C#" << false << QStringList{R"(P[header1] "C")"};
    QTest::newRow("styled heading") << "## **B**" << false << QStringList{R"(P[header2] "B" {bold 0-0})"};
    QTest::newRow("quote") << "> quote" << false << QStringList{R"(LI blockquote indent=0 "quote")"};
    // Two leading spaces make one level. An unchecked task is "[]" with nothing between the
    // brackets, which is also the form the writer produces.
    QTest::newRow("tasks") << "  - [x] **done**\n\n- [] todo" << false
                           << QStringList{R"(LI checkbox indent=1 checked "done" {bold 0-3})",
                                          R"(LI checkbox indent=0 unchecked "todo")"};
    // Four spaces give level 2. The number is taken from "3." but not from "3)", which still makes
    // an ordered item, with index 0.
    QTest::newRow("ordered") << "    3. x\n\n3) y\n\n* z" << false
                             << QStringList{"LI ordered indent=2 index=3 \"x\"", "LI ordered indent=0 index=0 \"y\"",
                                            R"(LI unordered indent=0 "z")"};
    // With a space between the brackets this is a plain bullet whose text starts with "[ ]",
    // unlike "[]" above.
    QTest::newRow("spaced task brackets") << "- [ ] x" << false << QStringList{R"(LI unordered indent=0 "[ ] x")"};
    // An item holds text, not other blocks, so a marker directly after the first one is dropped
    // and the outer marker decides the kind of item.
    QTest::newRow("nested list marker dropped") << "- # Title" << false
                                                << QStringList{R"(LI unordered indent=0 "Title")"};
    // "* * *" starts like a bullet, and the remaining stars are nested markers that get dropped,
    // which leaves an empty item. Without spaces "***" is a rule.
    QTest::newRow("spaced stars vs rule") << "* * *\n\n***" << false
                                          << QStringList{R"(LI unordered indent=0 "")", "HR"};
    QTest::newRow("code with language") << "```js\nlet a;```" << false << QStringList{R"(CODE[js] "let a;")"};
    // When nothing follows the first line of the fence, that line is taken as the code and the
    // language stays empty.
    QTest::newRow("language without code") << "```js\n```" << false << QStringList{R"(CODE[] "js")"};
    QTest::newRow("code html") << "```json\na < b && c```" << false << QStringList{R"(CODE[json] "a < b && c")"};
    QTest::newRow("formulas") << "\\(x\\)\n\n$$x$$\n\n\\[a\\]\n\n![f](latex://x)" << false
                              << QStringList{"LATEX[\\(] \"x\"", "LATEX[$$] \"x\"", "LATEX[\\[] \"a\"",
                                             "LATEX[$$] \"x\""};
    // A formula has to fill its whole block. Otherwise the block is a paragraph: "$$" stays as
    // plain characters, while "\(" is an ordinary escape and loses its backslash.
    QTest::newRow("text around formula") << "$$a$$ b\n\nsee \\(x\\) here" << false
                                         << QStringList{R"(P "$$a$$ b")", R"(P "see (x) here")"};
    // Of these four blocks just the second, with a size after "||", becomes a file node. An
    // address such as "clip.mp4" or "gifts.txt" still gives an image node.
    QTest::newRow("image and file") << "![cap::400x300::l]({FILE}/a.png)\n\n![report.pdf]({FILE}/b.pdf||2048)\n\n"
                                       "![v](clip.mp4)\n\n![x](gifts.txt)"
                                    << false
                                    << QStringList{R"(IMG "cap::400x300::l" "{FILE}/a.png")",
                                                   R"(FILE "report.pdf" "{FILE}/b.pdf||2048")",
                                                   R"(IMG "v" "clip.mp4")", R"(IMG "x" "gifts.txt")"};
    QTest::newRow("image inside text dropped") << "see ![a](b.png)" << false << QStringList{R"(P "see ")"};
    QTest::newRow("rule") << "---" << false << QStringList{"HR"};
    // A table is spread over several blocks: header, alignment and body row are each separated by
    // a blank line and are joined into one node. A column's width is its number of dashes, so
    // ":----" gives 4 and "------:" gives 6.
    QTest::newRow("dialectTable") << "| A | B |\n\n| :---- | ------: |\n\n| 1 | 2 |" << false
                           << QStringList{"TABLE [A,B|1,2] header align=left,right width=4,6"};
    // The prefix does not stop the first block from counting as a table row; the description is
    // the same as without it.
    QTest::newRow("dialectTable ignores prefix") << "[7|2]| A | B |\n\n| :---- | ------: |\n\n| 1 | 2 |" << false
                                          << QStringList{"TABLE [A,B|1,2] header align=left,right width=4,6"};
    QTest::newRow("dialectTable then text") << "| a |\n\nx" << false << QStringList{"TABLE [a]", R"(P "x")"};
    // Dashes inside a cell must not make the row look like an alignment row, or the header would
    // be lost.
    QTest::newRow("header row holding dashes kept") << "| a--b |\n\n| :--- |\n\n| 1 |" << false
                                                    << QStringList{"TABLE [a--b|1] header align=left width=3"};
    // A change in the number of cells ends the table. The counts here are 1, 2 and 1, so there are
    // three tables although the blocks touch.
    QTest::newRow("three tables") << "| a |\n\n| b | c |\n\n| d |" << false
                                  << QStringList{"TABLE [a]", "TABLE [b,c]", "TABLE [d]"};
    // The same markers mean other things in legacy text: "__" is a label, "_" is tt and "*" is
    // italics. In the next row, read as current text, "__" is italics and the single characters
    // are plain. Passing the wrong flag changes styles without any error.
    QTest::newRow("legacy markers") << "__a__ _b_ *c*" << true
                                    << QStringList{R"(P "a b c" {label 0-0; tt 2-2; italics 4-4})"};
    QTest::newRow("current markers") << "__a__ _b_ *c*" << false
                                     << QStringList{R"(P "a _b_ *c*" {italics 0-0})"};
    // The upper case belongs to the description alone. The address itself keeps its spelling, as
    // the tests on link addresses show.
    QTest::newRow("link") << "[site](kavenda://abc-123)" << false
                          << QStringList{R"(P "site" {link:ABC-123 0-3})"};
    QTest::newRow("space placeholder") << "{{SPACE}}" << false << QStringList{R"(P "")"};
    // The two spaces of the first break stay in the text, while the backslash of the second is
    // consumed as part of the break.
    QTest::newRow("hard break keeps its text") << "a  \nb\\\nc" << false << QStringList{"P \"a  \nb\nc\""};
}

// The reader gets the row's text directly, without the preparation a stored note goes through, so
// no line feeds are added at the end and the expected nodes match the text block for block.
void TestMarkdownDialect::reading()
{
    QFETCH(QString, text);
    QFETCH(bool, legacy);
    QFETCH(QStringList, nodes);
    QCOMPARE(describeNodes(deserializeMarkdownToDocument(text, legacy)), nodes);
}

// Each written block ends with two line feeds, the last one too. That is why an empty paragraph is
// written as "\n\n" and no nodes at all as an empty string.
void TestMarkdownDialect::writing_data()
{
    QTest::addColumn<Nodes>("nodes");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing") << Nodes{} << "";
    QTest::newRow("empty paragraph") << Nodes{dialectPara("")} << "\n\n";
    QTest::newRow("row prefix") << Nodes{dialectPara(AttributedText("abc"), {}, 3, 2)} << "[3|2]abc\n\n";
    // Row 0 means the block stands alone in its line, so no prefix is written and the width of 5
    // is not carried by the text.
    QTest::newRow("no prefix for row 0") << Nodes{dialectPara(AttributedText("abc"), {}, 0, 5)} << "abc\n\n";
    QTest::newRow("heading") << Nodes{dialectPara(AttributedText("Plan"), "header3")} << "### Plan\n\n";
    // The space after "#" keeps the hash: "# C#" would read back as "C".
    QTest::newRow("heading ending in hash") << Nodes{dialectPara(AttributedText("C#"), "header1")} << "# C# \n\n";
    QTest::newRow("quote paragraph") << Nodes{dialectPara(AttributedText("x"), "blockquote")} << "> x\n\n";
    // A paragraph of type "code" gets a line feed before its closing fence, while a code node
    // closes directly after its last character. Both this and the quote paragraph would read back
    // as other node types, so they are checked for writing alone.
    QTest::newRow("code paragraph") << Nodes{dialectPara(AttributedText("x"), "code")} << "```\nx\n```\n\n";
    QTest::newRow("ordered") << Nodes{item(ListItemType::ordered, 2, "x", {}, 3)} << "    3. x\n\n";
    QTest::newRow("tasks") << Nodes{item(ListItemType::checkbox, 1, "done", {}, 0, true),
                                    item(ListItemType::checkbox, 0, "todo")}
                           << "  - [x] done\n\n- [] todo\n\n";
    // A negative level is written like level 0.
    QTest::newRow("negative indent") << Nodes{item(ListItemType::blockquote, -1, "q")} << "> q\n\n";
    QTest::newRow("unordered") << Nodes{item(ListItemType::unordered, 1, "u")} << "  * u\n\n";
    QTest::newRow("code") << Nodes{code("js", "a;"), code("", "a;")} << "```js\na;```\n\n```\na;```\n\n";
    // An empty line inside code would be taken for the end of the block, so the writer puts one
    // space in it. "a\n\n\nb" holds two empty lines and becomes "a", " ", " ", "b".
    QTest::newRow("code keeps blank lines in one block") << Nodes{code("py", "a\n\n\nb")} << "```py\na\n \n \nb```\n\n";
    QTest::newRow("code opening with blank lines") << Nodes{code("py", "\n\nb")} << "```py\n \n \nb```\n\n";
    // The text ends in two line feeds. The first empty line needs the space; the second is where
    // the closing fence goes, so it already has content and gets none.
    QTest::newRow("code ending in line feeds") << Nodes{code("", "a\n\n")} << "```\na\n \n```\n\n";
    // The middle node has a delimiter, "l", that is none of the known ones, and is written with
    // "$$".
    QTest::newRow("formulas") << Nodes{std::make_shared<LatexNode>("\\[", id(), "x^2"),
                                       std::make_shared<LatexNode>("l", id(), "x^2"),
                                       std::make_shared<LatexNode>("\\(", id(), "y")}
                              << "\\[x^2\\]\n\n$$x^2$$\n\n\\(y\\)\n\n";
    QTest::newRow("image and file") << Nodes{std::make_shared<ImageNode>("c::1x2::l", id(), "{FILE}/a.png"),
                                             std::make_shared<FileNode>("r.pdf", id(), "{FILE}/r.pdf||12")}
                                    << "![c::1x2::l]({FILE}/a.png)\n\n![r.pdf]({FILE}/r.pdf||12)\n\n";
    QTest::newRow("rule") << Nodes{std::make_shared<HorizontalRuleNode>(id())} << "---\n\n";
    QTest::newRow("dialectTable") << Nodes{dialectTable({{"A", "B"}, {"1", "2"}}, QStringList{"left", "right"}, QList<int>{4, 6}, true)}
                           << "| A | B |\n\n| :---- | ------: |\n\n| 1 | 2 |\n\n";
    QTest::newRow("dialectTable default widths")
        << Nodes{dialectTable({{"A", "B"}, {"1", "2"}}, QStringList{"left", "right"}, std::nullopt, true)}
        << "| A | B |\n\n| :---- | ----: |\n\n| 1 | 2 |\n\n";
    // Without a header the alignment row comes first, ahead of the body. Given a width but no
    // alignment, the column is written centred with three dashes.
    QTest::newRow("dialectTable from widths") << Nodes{dialectTable({{"x"}}, std::nullopt, QList<int>{3}, false)}
                                       << "| :---: |\n\n| x |\n\n";
    // A header needs an alignment row after it to be read as a header, so one is generated:
    // left-aligned, four dashes. The table without a header further down gets no such row.
    QTest::newRow("dialectTable generated alignment")
        << Nodes{dialectTable({{"A"}, {"1"}}, std::nullopt, std::nullopt, true)} << "| A |\n\n| :---- |\n\n| 1 |\n\n";
    {
        // The prefix values are set after construction because the builder has no arguments for
        // them.
        auto prefixed = dialectTable({{"a"}}, std::nullopt, std::nullopt, false);
        prefixed->setInd(7);
        prefixed->setWid(2);
        QTest::newRow("dialectTable prefix on first row") << Nodes{prefixed, dialectPara("x")} << "[7|2]| a |\n\nx\n\n";
    }
    // The link goes outside the styles that cover the same text, so the bold markers end up within
    // the brackets.
    QTest::newRow("styled link") << Nodes{dialectPara("ab", "bold 0-1; link:A 0-1")} << "[**ab**](https://a.example)\n\n";
    // Underline is one tilde and strikethrough is two, so both on one character give three on each
    // side.
    QTest::newRow("underline and strike") << Nodes{dialectPara("x", "underline 0-0; strikethrough 0-0")} << "~~~x~~~\n\n";
    QTest::newRow("code and tt") << Nodes{dialectPara("x", "code 0-0; tt 0-0")} << "`%%x%%`\n\n";
    // Two spans of one style that touch are written as one run. Written separately they would
    // leave "****" in the middle.
    QTest::newRow("back-to-back spans join") << Nodes{dialectPara("ab", "bold 0-0; bold 1-1")} << "**ab**\n\n";
    // The italics lie wholly inside the bold run, so their markers open and close within it and
    // the bold markers need not be closed for them.
    QTest::newRow("meeting runs stay nested") << Nodes{dialectPara("ab", "bold 0-1; italics 1-1")} << "**a__b__**\n\n";
    // The span 0-5 includes the space after "hello". The closing marker moves in front of that
    // space, since a marker next to white space would not close the run.
    QTest::newRow("white space outside markers") << Nodes{dialectPara("hello you", "bold 0-5")} << "**hello** you\n\n";
    // Escapes are put where the reader would find a marker. Once the square brackets are escaped,
    // the parentheses after them have no meaning and stay bare.
    QTest::newRow("marker characters escaped") << Nodes{dialectPara("**x** ~y~ `z` [a](b)")}
                                               << "\\*\\*x\\*\\* \\~y\\~ \\`z\\` \\[a\\](b)\n\n";
    QTest::newRow("lone markers in plain text stay") << Nodes{dialectPara("a*b 50% snake_case")} << "a*b 50% snake_case\n\n";
    // One backslash is enough to stop a block from being read as another kind, and it goes where
    // the marker would be recognised: before the dot in "1.", or after the leading spaces in "
    // $$x$$".
    QTest::newRow("block starts escaped") << Nodes{dialectPara("# x"), dialectPara("1. x"), dialectPara("- x"), dialectPara("> x"), dialectPara("|a|"),
                                                   dialectPara("  $$x$$"), dialectPara("<div>")}
                                          << "\\# x\n\n1\\. x\n\n\\- x\n\n\\> x\n\n\\|a|\n\n  \\$$x$$\n\n\\<div>\n\n";
    // Text that looks like a row prefix is escaped, but the bracket that opens a real link at the
    // start of a block is not.
    QTest::newRow("prefix-like start") << Nodes{dialectPara("[1|2]x"), dialectPara("a", "link:A 0-0")}
                                       << "\\[1|2\\]x\n\n[a](https://a.example)\n\n";
    // A backslash before a letter is already literal and stays single. Before "*" or at the end it
    // would act as an escape or a break, so it is doubled there.
    QTest::newRow("backslashes") << Nodes{dialectPara("C:\\dir\\*.txt\\")} << "C:\\dir\\\\*.txt\\\\\n\n";
    QTest::newRow("disable markdown written as is") << Nodes{dialectPara("[-] **x**")} << "[-] **x**\n\n";
}

void TestMarkdownDialect::writing()
{
    QFETCH(Nodes, nodes);
    QFETCH(QString, text);
    // Node by node (the whole-document writer may deepen lists, see listDepthCorrection).
    QString written;
    // The writer appends to the string it is given, so the loop collects the nodes in order.
    for (const auto& node : nodes)
        nodeToMarkdown(*node, written);
    QCOMPARE(written, text);
}

// Each row has to come back with an identical description, so the rows hold just what the text can
// carry. Forms that are normalised when written belong in the writing rows.
void TestMarkdownDialect::roundTrip_data()
{
    QTest::addColumn<Nodes>("nodes");
    // Some items stand at level 0, so the whole-document writer has no reason to deepen the list.
    // The empty paragraph is not the last node, because the read-back helper would drop it there.
    QTest::newRow("every block kind") << Nodes{
        dialectPara("Plain text"),
        dialectPara(textFrom("Title", "bold 0-4"), "header1"),
        dialectPara(AttributedText("Six"), "header6"),
        item(ListItemType::ordered, 0, "one", {}, 1),
        item(ListItemType::ordered, 3, "deep", {}, 42),
        item(ListItemType::unordered, 1, "bullet"),
        item(ListItemType::checkbox, 0, "done", {}, 0, true),
        item(ListItemType::checkbox, 2, "todo"),
        item(ListItemType::blockquote, 1, "quoted"),
        code("cpp", "int a = 1 < 2 && 3 > 2;\nreturn a;"),
        code("", "no language"),
        std::make_shared<HorizontalRuleNode>(id()),
        std::make_shared<LatexNode>("$$", id(), "E = mc^2"),
        std::make_shared<LatexNode>("\\(", id(), "a\nb"),
        std::make_shared<LatexNode>("\\[", id(), "\\frac{1}{2}"),
        std::make_shared<ImageNode>("cap::400x300::l", id(), "{FILE}/a.png"),
        std::make_shared<ImageNode>("web", id(), "{Link}/https://x.example/p"),
        std::make_shared<FileNode>("report.pdf", id(), "{FILE}/r.pdf||2048||https://x.example/r.pdf"),
        dialectTable({{"A", "B", "C"}, {"1", "", "3"}}, QStringList{"left", "center", "right"}, QList<int>{3, 5, 2}, true),
        dialectTable({{"x", "y"}}, QStringList{"right", "left"}, QList<int>{4, 4}, false),
        dialectPara(""),
        dialectPara(AttributedText("side"), {}, 2, 3),
        dialectPara(AttributedText("by side"), {}, 2, 1),
    };
    // Span ends are inclusive: "bold" is 0-3, the space is 4, and "italics" starts at 5. The
    // second row puts seven styles on the same characters to test one fixed nesting order.
    QTest::newRow("every inline marker") << Nodes{
        dialectPara("bold italics underline strike code label tt",
             "bold 0-3; italics 5-11; underline 13-21; strikethrough 23-28; code 30-33; label 35-39; tt 41-42"),
        dialectPara("all at once", "bold 0-10; italics 0-10; underline 0-10; strikethrough 0-10; code 0-10; label 0-10; tt 0-10"),
        dialectPara("link and note link", "link:A 0-3; link:B 9-17"),
        dialectPara("styled link text", "link:A 0-15; bold 7-10"),
    };
    // In "abc" with bold 0-1 and italics 1-2 neither run contains the other, so their markers
    // cannot simply be nested, yet the same two spans must come back. In "xyz" underline and
    // strikethrough meet, which puts tildes of both kinds side by side.
    QTest::newRow("runs that meet") << Nodes{
        dialectPara("ab", "bold 0-1; italics 1-1"),
        dialectPara("abc", "bold 0-1; italics 1-2"),
        dialectPara("abcd", "underline 0-2; strikethrough 1-3"),
        dialectPara("abcd", "strikethrough 0-1; underline 1-3"),
        dialectPara("xyz", "underline 0-0; strikethrough 1-1; underline 2-2"),
        dialectPara("a b", "code 0-0; bold 0-2"),
        dialectPara("ab", "link:A 0-0; link:B 1-1"),
    };
    // These texts contain the dialect's own syntax as plain characters. Without escapes they would
    // lose text or change kind: "- nested marker" inside an item would lose its dash, and the
    // heading its final "#".
    QTest::newRow("characters the dialect uses") << Nodes{
        dialectPara("``` fences ``` and | pipes | and [1|2] and [-]"),
        dialectPara("[1|2] at the start"),
        dialectPara("** __ ~ ~~ ` @@ %% * _ @ %"),
        dialectPara("back\\slash \\* \\\\ end\\"),
        dialectPara("<b>tag</b> <http://x.example> <a@b.co> &amp; &lt;"),
        dialectPara("[text](url) ![alt](img.png) ]("),
        dialectPara("# not a heading"),
        dialectPara("   indented"),
        dialectPara("{{SPACE}} inside"),
        dialectPara("line\nbreak  \nand spaces"),
        dialectPara("$$ not a formula", "bold 0-1"),
        dialectPara("\\(x\\)"),
        item(ListItemType::unordered, 0, "- nested marker"),
        item(ListItemType::blockquote, 0, "> quote in quote"),
        item(ListItemType::checkbox, 0, "[x] brackets"),
        dialectPara(AttributedText("ends with #"), "header2"),
        dialectPara("**styled** markers", "italics 0-7"),
        dialectPara("a*b*c", "bold 1-3"),
    };
}

void TestMarkdownDialect::roundTrip()
{
    QFETCH(Nodes, nodes);
    const QStringList expected = describeNodes(nodes);
    QCOMPARE(::roundTrip(nodes), expected);
    const QString once = serializeDocumentToMarkdown(nodes);
    // Equal descriptions do not prove equal text, so writing what was read must also give the very
    // same string.
    QCOMPARE(serializeDocumentToMarkdown(readBack(once)), once);
}

void TestMarkdownDialect::randomStyledTextsRoundTrip()
{
    // Texts made of the characters the dialect gives meaning to, with styles whose runs start and
    // end on a visible character (styles on white space at a run's edge are not carried).
    static const QString alphabet = QStringLiteral("ab*_~`@%[]!\\<>#|$-+1.:&(){} ");
    static const QStringList styles = {"bold", "italics", "underline", "strikethrough", "code", "label", "tt", "link:A",
                                       "link:B"};
    // With SEED unset the value added is 0, so each run repeats the same sequence and a failure
    // can be reproduced. Set SEED to another number to try other texts.
    QRandomGenerator random(qEnvironmentVariableIntValue("SEED") + 20260512);
    for (int round = 0; round < 5000; ++round) {
        const int length = 1 + int(random.bounded(12));
        QString text;
        for (int i = 0; i < length; ++i)
            text += alphabet.at(random.bounded(alphabet.size()));
        // A paragraph starting "[-]" is a disable-Markdown block: written as plain text.
        if (text.trimmed().isEmpty() || text.trimmed().startsWith(QLatin1String("[-]")))
            continue;
        // White space at the ends of a block is not part of what must survive, so it is removed
        // here. The text can then be shorter than the length drawn, and the code below uses its
        // real size.
        text = text.trimmed();
        AttributedText attributed(text);
        const int spanCount = int(random.bounded(4));
        for (int s = 0; s < spanCount; ++s) {
            int start = int(random.bounded(text.size()));
            // The end never passes the last character: with a size of 5 and a start of 3, the draw
            // gives 0 or 1, so the end is 3 or 4.
            int end = start + int(random.bounded(text.size() - start));
            // Both loops pull the run in to visible characters and test the bounds before they
            // look at the text. A run made of spaces alone ends with start beyond end and is
            // skipped.
            while (start <= end && text.at(start) == QLatin1Char(' '))
                ++start;
            while (end >= start && text.at(end) == QLatin1Char(' '))
                --end;
            if (start > end)
                continue;
            const Attribution attribution = attributionFromName(styles.at(random.bounded(styles.size())));
            try {
                attributed.spans().addAttribution(attribution, start, end);
            } catch (const DocumentException&) {
                // Two different links on one character: not a valid text.
            }
        }
        // One run of a style that holds a space inside is split there when written only if it
        // had to close and reopen around it; compare the written form's reading instead.
        // The same text as a paragraph, a heading, or one of the list items.
        DocumentNodePtr node;
        // The same text meets different rules depending on its block: a final "#" matters in a
        // heading, a leading "[" after a task's brackets. Each of the six forms is equally likely.
        switch (random.bounded(6)) {
        case 0: node = dialectPara(attributed, QStringLiteral("header2")); break;
        case 1: node = std::make_shared<ListItemNode>(id(), ListItemType::unordered, 0, attributed); break;
        case 2: node = std::make_shared<ListItemNode>(id(), ListItemType::ordered, 0, attributed, 7); break;
        case 3: node = std::make_shared<ListItemNode>(id(), ListItemType::checkbox, 0, attributed, 0, true); break;
        case 4: node = std::make_shared<ListItemNode>(id(), ListItemType::blockquote, 0, attributed); break;
        default: node = dialectPara(attributed); break;
        }
        const Nodes nodes{node};
        const QString written = serializeDocumentToMarkdown(nodes);
        const Nodes read = readBack(written);
        // A single node must come back. More than one would mean that some character in the text
        // had split the block or been read as a block of its own.
        QCOMPARE(read.size(), 1);
        QCOMPARE(read.first()->typeName(), node->typeName());
        // Paragraphs, headings and list items are read here through their common text type, so one
        // set of checks serves each of them.
        const auto paragraph = nodeAs<TextNode>(read.first());
        QVERIFY2(paragraph, qPrintable(written));
        QVERIFY2(paragraph->plainText() == text, qPrintable(written + " -> " + paragraph->plainText()));
        QCOMPARE(serializeDocumentToMarkdown(read), written);
        // Every visible character keeps its styles; a space may only lose a style (one that
        // would have put a marker next to white space).
        const QStringList got = styleByCharacter(*paragraph->text());
        const QStringList want = styleByCharacter(attributed);
        for (int i = 0; i < text.size(); ++i) {
            const bool same = got.at(i) == want.at(i);
            const QStringList gotNames = got.at(i).split(QLatin1Char(','), Qt::SkipEmptyParts);
            const QStringList wantNames = want.at(i).split(QLatin1Char(','), Qt::SkipEmptyParts);
            // A space may have fewer styles than asked for, but no new one. If "bold,code" was
            // wanted, then "bold" or nothing passes and "bold,tt" fails. An empty list passes
            // because all_of is true for it.
            const bool spaceLost = text.at(i) == QLatin1Char(' ')
                && std::all_of(gotNames.cbegin(), gotNames.cend(),
                               [&](const QString& name) { return wantNames.contains(name); });
            QVERIFY2(same || spaceLost, qPrintable(written + " got " + describe(*paragraph->text()) + " want "
                                                   + describe(attributed)));
        }
    }
}

void TestMarkdownDialect::blockLengthLimit()
{
    // The limit is inclusive: 30000 characters are still read as a normal paragraph, and one more
    // gives the message instead.
    const QString limit(30000, QLatin1Char('a'));
    const Nodes atLimit = deserializeMarkdownToDocument(limit, false);
    QCOMPARE(describeNodes(atLimit), QStringList{"P \"" + limit + "\""});

    // The long block has a prefix to show that its row survives on the message node, and a
    // neighbour to show that the rest of the note is read as usual.
    const QString over = QStringLiteral("[2|3]") + QString(30001, QLatin1Char('b'));
    const Nodes tooLong = deserializeMarkdownToDocument(over + "\n\nnext", false);
    QCOMPARE(tooLong.size(), 2);
    const auto message = nodeAs<ListItemNode>(tooLong.first());
    QVERIFY(message);
    QVERIFY(message->type() == ListItemType::blockquote);
    // The message quotes the first 100 characters of the block, so a run of 100 must be there and
    // a run of 101 must not.
    QVERIFY(message->plainText().contains(QString(100, QLatin1Char('b'))));
    QVERIFY(!message->plainText().contains(QString(101, QLatin1Char('b'))));
    QVERIFY(message->text()->getAllAttributionsAt(0).contains(Attributions::label()));
    QCOMPARE(message->ind(), 2);
    // Saving writes the block itself back, not the message.
    QCOMPARE(serializeDocumentToMarkdown(tooLong), over + "\n\nnext\n\n");
}

void TestMarkdownDialect::tooLongMessageShowsLineBreaks_data()
{
    // An empty catalogue value stands for the English default, which the test body supplies.
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<QString>("blockStart");
    QTest::addColumn<QString>("firstLine");
    // The message as the catalogue has it: its line breaks written as a backslash and an "n"
    // (so it is stored and sent), which the shown message turns into real ones.
    const QString zh = QStringLiteral("> @@单[模块|行]内容过长无法展示（>30000字）@@\\n建议分割为多个[模块|行]或以文件的形式插入"
                                      "\\n内容：\\n{content}\\n.......");
    QTest::newRow("default") << QString() << QStringLiteral("b") << QStringLiteral("The content of a single");
    QTest::newRow("catalogue zh_CN") << zh << QStringLiteral("b") << QStringLiteral("单[模块|行]内容过长无法展示");
    // The block itself starts with a backslash and an "n". Line breaks must be made in the message
    // before the block's start is put in, or this pair would turn into a break as well.
    QTest::newRow("a backslash-n of the block stays") << zh << QStringLiteral("x\\ny") << QStringLiteral("单[模块|行]");
}

// The message shown for a block too long to show breaks its lines where its texts say so: no
// backslash of those texts is left in what is shown, and the block's own start is shown as it is.
void TestMarkdownDialect::tooLongMessageShowsLineBreaks()
{
    QFETCH(QString, catalogue);
    QFETCH(QString, blockStart);
    QFETCH(QString, firstLine);
    const QString english = QStringLiteral("> @@The content of a single [module|line] is too long to be displayed.(>30000 "
                                           "words)@@\\n It is recommended to split into multiple [modules|lines] or "
                                           "insert them as files.\\n Content\uFF1A\\n {content}\\n.......");
    const QString message = catalogue.isEmpty() ? english : catalogue;
    // This setting outlives the call and affects each later read. The message is captured by value
    // because the installed function must not depend on the local string.
    setTooLongMessage([message](const QString& start) { return QString(message).replace("{content}", start); });
    const QString block = blockStart + QString(30001, QLatin1Char('b'));
    const Nodes nodes = readNoteTextToDocument(QStringLiteral("a\n\n") + block + QStringLiteral("\n\nz"), false);
    // Put back directly after the read and before any check: a failed QCOMPARE or QVERIFY leaves
    // the slot at once, and the tests after it would otherwise run with this row's catalogue.
    setTooLongMessage([english](const QString& start) { return QString(english).replace("{content}", start); });
    QCOMPARE(nodes.size(), 3);
    const auto shown = nodeAs<TextNode>(nodes.at(1));
    QVERIFY(shown);
    const QString text = shown->plainText();
    const QStringList lines = text.split(QLatin1Char('\n'));
    // The four written breaks split the message into five lines: the sentence, the advice, the
    // content heading, the quoted start and the dots.
    QVERIFY2(lines.size() == 5, qPrintable(text));
    QVERIFY2(lines.first().startsWith(firstLine), qPrintable(text));
    // Each backslash still shown must come from the block: one for "x\ny", none for "b".
    QCOMPARE(text.count(QLatin1Char('\\')), blockStart.count(QLatin1Char('\\')));
    // Trimmed because the English text has a space in front of the quoted start and the catalogue
    // text has none.
    QVERIFY2(lines.at(3).trimmed().startsWith(blockStart + QStringLiteral("bbb")), qPrintable(text));
    QCOMPARE(lines.last(), QStringLiteral("......."));
    // The label still covers the first sentence; the note keeps the block itself.
    QVERIFY(shown->text()->getAllAttributionsAt(0).contains(Attributions::label()));
    QCOMPARE(serializeDocumentToMarkdown(nodes), QStringLiteral("a\n\n") + block + QStringLiteral("\n\nz\n\n"));
}

// A big note's plain paragraphs share the note's text instead of copying it, so the open note
// holds its text once; the shared text stays valid after the note's own string has gone, and
// changing a block never changes the note's text.
void TestMarkdownDialect::bigNoteBlocksShareTheNoteText()
{
    QString text;
    const QString words = QStringLiteral("lorem ipsum dolor sit amet ");
    QStringList blocks;
    // Each block is at least 500 characters long, so reaching 300 * 1024 takes about 590 of them.
    // One in seven starts with bold text and one in seven has a row prefix, which covers shared
    // and unshared texts in one note.
    for (int i = 0; text.size() < 300 * 1024; ++i) {
        QString block = QStringLiteral("p%1 ").arg(i);
        while (block.size() < 500)
            block += words; // ends with a space, which the paragraph drops
        if (i % 7 == 3)
            block = QStringLiteral("**bold** ") + block;
        else if (i % 7 == 5)
            block = QStringLiteral("[1|2]") + block;
        blocks << block;
        text += block + QStringLiteral("\n\n");
    }
    QString original = text;
    // The expected result takes the other route, through a prepared copy of the text, so both ways
    // of reading are held to the same output.
    const QString prepared = serializeDocumentToMarkdown(deserializeMarkdownToDocument(prepareNoteTextForReading(text), false));
    Nodes nodes = readNoteTextToDocument(text, false);
    QCOMPARE(serializeDocumentToMarkdown(nodes), prepared);
    // The address range of the note's buffer. constData is needed: a non-const access would detach
    // this string, which shares its data with the copy made above, and the addresses would no
    // longer be those the blocks point into.
    const QChar* begin = text.constData();
    const QChar* end = begin + text.size();
    int shared = 0;
    for (int i = 0; i < blocks.size(); ++i) {
        const auto paragraph = nodeAs<ParagraphNode>(nodes.at(i));
        QVERIFY(paragraph);
        const QChar* at = paragraph->plainText().constData();
        const bool inside = at >= begin && at < end;
        // A prefixed block is shared too, since its text is simply a later part of the same
        // buffer. A block with bold markers is not, because its text without the markers does not
        // occur as one piece in the note.
        QCOMPARE(inside, i % 7 != 3); // the bold one is not the block's own text
        shared += inside ? 1 : 0;
    }
    // About 590 blocks less one in seven leaves slightly more than 500, so changing the block
    // length or the note size above also moves this number.
    QVERIFY(shared > 500);

    // The note's string goes; the blocks keep the text they show.
    text = QString();
    QCOMPARE(serializeDocumentToMarkdown(nodes), prepared);
    // Typing into a block changes that block only.
    const auto first = nodeAs<ParagraphNode>(nodes.at(0));
    // The copy refers to the same characters as the block. Appending to it has to make its own
    // buffer first, because right behind those characters stands the rest of the note.
    QString typed = first->plainText();
    typed.append(QStringLiteral("X"));
    first->setText(first->text()->insertString(QStringLiteral("Y"), 0));
    QVERIFY(first->plainText().startsWith(QStringLiteral("Yp0 ")));
    QVERIFY(typed.endsWith(QStringLiteral("ametX")));
    // The next block and the saved copy of the note are checked because a write in place would
    // damage them first: their characters follow those of the first block in the buffer.
    QVERIFY(nodeAs<ParagraphNode>(nodes.at(1))->plainText().startsWith(QStringLiteral("p1 lorem")));
    QCOMPARE(original, blocks.join(QStringLiteral("\n\n")) + QStringLiteral("\n\n"));
    // A block left as the last holder of the note's text may grow in place.
    QString last = nodeAs<ParagraphNode>(nodes.at(1))->plainText();
    // Built before the owners are released, as a separate string, so that it stays a reliable
    // value to compare with.
    const QString expected = last + QStringLiteral("!!");
    nodes.clear();
    original = QString();
    last.append(QStringLiteral("!!"));
    QCOMPARE(last, expected);
}

void TestMarkdownDialect::noteTextReadsAsPrepared_data()
{
    // The rows vary what preparing a note changes: the line feeds at its end and placeholder
    // images. They also put tables and over-long lines at or near the end, where the two ways of
    // reading could most easily differ.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("legacy");
    const QString longLine(30001, QLatin1Char('w'));
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("one line feed") << QStringLiteral("\n") << false;
    QTest::newRow("line feeds only") << QString(7, QLatin1Char('\n')) << false;
    QTest::newRow("no trailing line feed") << QStringLiteral("a\n\nb") << false;
    QTest::newRow("odd line feeds") << QStringLiteral("a\nb\n\n\nc\n\n\n") << false;
    QTest::newRow("dialectTable at the end") << QStringLiteral("| a | b |\n\n| - | - |\n\n| 1 | 2 |\n") << false;
    QTest::newRow("dialectTable without end") << QStringLiteral("x\n\n| a | b |") << false;
    QTest::newRow("placeholder image") << QStringLiteral("a![placeholder::::l]()b\n\n\n") << false;
    QTest::newRow("long line") << longLine + QStringLiteral("\n\n") << false;
    QTest::newRow("long line in the middle") << QStringLiteral("[1|2]a\n\n[2|1]") + longLine + QStringLiteral("\n\nz")
                                             << false;
    QTest::newRow("legacy long line") << QStringLiteral("__x__\n\n") + longLine + QStringLiteral("_y_\n") << true;
}

// Reading a stored note text without preparing a copy of it reads what the prepared text reads,
// writes back the same, and a block too long to show keeps its text inside the note's own text.
void TestMarkdownDialect::noteTextReadsAsPrepared()
{
    QFETCH(QString, text);
    QFETCH(bool, legacy);
    const Nodes prepared = deserializeMarkdownToDocument(prepareNoteTextForReading(text), legacy);
    const Nodes read = readNoteTextToDocument(text, legacy);
    QCOMPARE(describeNodes(read), describeNodes(prepared));
    QCOMPARE(serializeDocumentToMarkdown(read), serializeDocumentToMarkdown(prepared));
    for (const DocumentNodePtr& node : read) {
        // Other nodes hold no source text, so the checks below apply to blocks that are kept
        // whole.
        if (!isKeptWhole(node.get()))
            continue;
        const QVariant kept = nodeAs<TextNode>(node)->metadata().value(markdownSourceKey);
        QVERIFY(keptBlockText(kept).size() > 30000);
        // The kept text can be had as a string or as a view, and both must give the same
        // characters.
        QCOMPARE(kept.toString(), keptBlockText(kept).toString());
        // For legacy text the contents alone are compared. Otherwise the view must point into the
        // note's own buffer, which proves that the long block was not copied.
        if (!legacy) {
            const QChar* begin = text.constData();
            const QChar* at = keptBlockText(kept).data();
            QVERIFY2(at >= begin && at < begin + text.size(), "the kept block is a copy");
        }
    }
}

void TestMarkdownDialect::failedBlockKeepsItsText()
{
    // Two different links over one character cannot be built.
    const QString block = QStringLiteral("[1|1]see [<http://a> <http://b>](c) **b**");
    const Nodes nodes = deserializeMarkdownToDocument(block, false);
    QCOMPARE(nodes.size(), 1);
    const auto paragraph = nodeAs<ParagraphNode>(nodes.first());
    QVERIFY(paragraph);
    // This lead-in is for display alone. As long as the text is untouched, saving writes the
    // source block, row prefix included, without it.
    QVERIFY(paragraph->plainText().startsWith(QStringLiteral("解析失败： ")));
    QCOMPARE(serializeDocumentToMarkdown(nodes), block + "\n\n");
    // Once the user changes the text, the new text is written.
    paragraph->setText(AttributedText(QStringLiteral("fixed")));
    // Setting a text replaces the kept source, so the node is written like any other. The "[1|1]"
    // now comes from the node's own row values, which reading had set from the prefix.
    QCOMPARE(serializeDocumentToMarkdown(nodes), QStringLiteral("[1|1]fixed\n\n"));
}

void TestMarkdownDialect::blocksWithoutNodeKeepTheirText()
{
    // A comment, a link definition, white space and an HTML element: none of them gives a node of
    // its own, so each is shown as a paragraph with its source and written back unchanged, the tab
    // and the inner markers too.
    const QString text = QStringLiteral("<!-- comment -->\n\n[ref]: http://x.example\n\n  \t\n\n<div>\n**x**\n</div>");
    const Nodes nodes = deserializeMarkdownToDocument(text, false);
    // The extra parentheses are needed because the preprocessor does not treat braces as grouping;
    // the commas in the list would otherwise split it into several macro arguments.
    QCOMPARE(describeNodes(nodes), (QStringList{R"(P "<!-- comment -->")", R"(P "[ref]: http://x.example")",
                                                "P \"  \t\"", "P \"<div>\n**x**\n</div>\""}));
    QCOMPARE(serializeDocumentToMarkdown(nodes), text + "\n\n");
}

void TestMarkdownDialect::listDepthCorrection()
{
    // The spaces give levels 1, 2 and 1. As no item stands at level 0, reading takes one level off
    // each, which leaves 0, 1 and 0.
    QCOMPARE(describeNodes(deserializeMarkdownToDocument("  * a\n\n    * b\n\n  1. c", false)),
             (QStringList{R"(LI unordered indent=0 "a")", R"(LI unordered indent=1 "b")",
                          "LI ordered indent=0 index=1 \"c\""}));
    // Here one item stands at level 0, so nothing is shifted and the four spaces stay level 2.
    QCOMPARE(describeNodes(deserializeMarkdownToDocument("* a\n\n    * b", false)),
             (QStringList{R"(LI unordered indent=0 "a")", R"(LI unordered indent=2 "b")"}));

    // A note whose items all stand deeper is written one level deeper, so saves never move them.
    const Nodes deep{item(ListItemType::unordered, 1, "a"), item(ListItemType::ordered, 2, "b", {}, 1)};
    // Reading would take one level off these items, so the writer adds one in advance: levels 1
    // and 2 are written as four and six spaces and come back as 1 and 2.
    const QString written = serializeDocumentToMarkdown(deep);
    QCOMPARE(written, QStringLiteral("    * a\n\n      1. b\n\n"));
    QCOMPARE(describeNodes(readBack(written)), describeNodes(deep));
    // A single node (copy to the clipboard) is written at its own depth.
    QString single;
    nodeToMarkdown(*deep.first(), single);
    QCOMPARE(single, QStringLiteral("  * a\n\n"));
}

void TestMarkdownDialect::tableHelpers()
{
    // Anything that is not centred or right-aligned counts as left, even a cell that is no
    // alignment mark at all.
    QCOMPARE(tabAlignTrans({":---:", "---:", ":---", "---", "x"}),
             (QStringList{"center", "right", "left", "left", "left"}));
    // The width is the number of dashes; a cell without any gets 4, the same as the writer's
    // default.
    QCOMPARE(tabWidthTrans({":---:", "--:", "x", ":-"}), (QList<int>{3, 2, 4, 1}));
    const QRegularExpression pattern(QStringLiteral("a+"));
    // The text is replaced inside each match, not instead of the match: "aa" matches as a whole
    // and becomes "xx". Replacing whole matches would give "x x b x".
    QCOMPARE(replaceOld(QStringLiteral("a aa b aa"), pattern, QStringLiteral("a"), QStringLiteral("x")),
             QStringLiteral("x xx b xx"));
}

void TestMarkdownDialect::tableCellsRoundTrip_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("written"); // the cell as it stands in the row
    QTest::newRow("pipe") << "a|b" << "a\\|b";
    QTest::newRow("pipes at the ends") << "|x|" << "\\|x\\|";
    QTest::newRow("line break") << "a\nb" << "a<br>b";
    QTest::newRow("blank line") << "a\n\nb" << "a<br><br>b";
    QTest::newRow("line break at the end") << "a\n" << "a<br>";
    QTest::newRow("the break's own text") << "x<br>y" << "x\\<br>y";
    // The backslash is doubled first and the pipe then gets its own, which makes three. With
    // fewer, reading could not tell a backslash in front of a pipe from an escaped pipe.
    QTest::newRow("backslash before a pipe") << "a\\|b" << "a\\\\\\|b";
    QTest::newRow("backslash before a line break") << "a\\\nb" << "a\\\\<br>b";
    // Backslashes are doubled just where they stand directly before a pipe, a break or the text
    // "<br>". Elsewhere they stay single, so rows that were stored earlier keep their form.
    QTest::newRow("backslash at the end") << "a\\" << "a\\";
    QTest::newRow("backslashes elsewhere") << "C:\\dir\\ \\\\server" << "C:\\dir\\ \\\\server";
    QTest::newRow("spaces around") << "  x  " << "  x  ";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("space and pipe") << "a| b |" << "a\\| b \\|";
}

// Cells holding "|" and line breaks are written so that they read back as they were.
void TestMarkdownDialect::tableCellsRoundTrip()
{
    QFETCH(QString, cell);
    QFETCH(QString, written);
    QCOMPARE(escapeTableCell(cell), written);
    // The cell stands last in the header and first in the body, so it is tested against both outer
    // pipes as well as the inner one.
    const Nodes nodes{dialectTable({{"h", cell}, {cell, "z"}}, QStringList{"left", "right"}, QList<int>{4, 6}, true)};
    const QString text = serializeDocumentToMarkdown(nodes);
    // Header, alignment and body row: three blocks, whatever the cell holds.
    QVERIFY2(text.count(QStringLiteral("\n\n")) == 3, qPrintable(text));
    const Nodes back = readBack(text);
    QCOMPARE(back.size(), 1);
    const auto read = nodeAs<TableNode>(back.first());
    QVERIFY2(read, qPrintable(text));
    QCOMPARE(read->rows(), (QList<QStringList>{{"h", cell}, {cell, "z"}}));
    QCOMPARE(read->colAlign(), (std::optional<QStringList>(QStringList{"left", "right"})));
    QCOMPARE(read->colWidth(), (std::optional<QList<int>>(QList<int>{4, 6})));
    // Saving again changes nothing.
    QCOMPARE(serializeDocumentToMarkdown(back), text);
}

void TestMarkdownDialect::olderTableRowsReadUnchanged_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QStringList>("cells");
    QTest::newRow("plain") << "| a | b |" << QStringList{"a", "b"};
    QTest::newRow("no spaces") << "|a|b|" << QStringList{"a", "b"};
    // One space is removed from each side of a cell, if there is one, and further spaces belong to
    // the cell: "  a   " gives " a  " and "b  " gives "b ".
    QTest::newRow("extra spaces") << "|  a   |b  |" << QStringList{" a  ", "b "};
    QTest::newRow("empty cells") << "|  | |" << QStringList{"", ""};
    QTest::newRow("backslashes") << "| C:\\x\\ | \\\\srv |" << QStringList{"C:\\x\\", "\\\\srv"};
    QTest::newRow("markup as text") << "| **b** | `c` |" << QStringList{"**b**", "`c`"};
}

// Rows written before cells could hold "|" or line breaks read as they always did.
void TestMarkdownDialect::olderTableRowsReadUnchanged()
{
    QFETCH(QString, row);
    QFETCH(QStringList, cells);
    QCOMPARE(splitTableRow(row), cells);
    // A row has one more separator than it has cells: "| a | b |" has two cells and three pipes.
    QCOMPARE(tableRowSeparators(row), cells.size() + 1);
    const auto back = deserializeMarkdownToDocument(row + "\n\n" + row, false);
    QCOMPARE(back.size(), 1);
    QCOMPARE(nodeAs<TableNode>(back.first())->rows(), (QList<QStringList>{cells, cells}));
}

// A stored note whose cells hold no "|", line break or "<br>" is written back byte for byte.
void TestMarkdownDialect::storedTablesWrittenAsBefore()
{
    // The dashes give widths 4, 6 and 2 and the cells include an empty one, one with outer spaces
    // and several with backslashes, so normalising any of them would show as a difference.
    const QString stored = QStringLiteral(
        "| Name | Path | Note |\n\n| :---- | :------: | --: |\n\n"
        "| C:\\dir\\ | \\\\srv\\x | **b** `c` <i> |\n\n"
        "|  | \u4e2d\u6587 |  two  spaces  |\n\n"
        "text between\n\n"
        "| a\\ b | c |\n\n");
    QCOMPARE(serializeDocumentToMarkdown(readBack(stored)), stored);
}

void TestMarkdownDialect::editorTextTransforms_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::newRow("placeholder removed") << "read" << "a![placeholder::::l]()b" << "ab";
    // Any run of line feeds at the end becomes exactly ten, whatever its length. A note that does
    // not end in one is left alone.
    QTest::newRow("trailing line ends made ten") << "read" << "a\n\n\n" << "a" + QString(10, QLatin1Char('\n'));
    QTest::newRow("no trailing line end") << "read" << "a\n\nb" << "a\n\nb";
    // The "****" is one run closing and the next one opening. Removing it joins the two without
    // changing any character's style.
    QTest::newRow("doubled bold merged") << "merge" << "**a****b** c" << "**ab** c";
    QTest::newRow("doubled label merged") << "merge" << "@@ab@@@@cd@@" << "@@abcd@@";
    // Two tildes here are an end and a start of underline, while in the next row it takes four for
    // strikethrough. The lengths of the outer markers decide which case applies.
    QTest::newRow("underline merged") << "merge" << "~a~~b~" << "~ab~";
    QTest::newRow("strike merged") << "merge" << "~~a~~~~b~~" << "~~ab~~";
    // A run opened by three stars, or a space next to the doubled marker, rules the merge out,
    // because the four stars can then not be taken for a plain end and start.
    QTest::newRow("longer runs left") << "merge" << "***a****b**" << "***a****b**";
    QTest::newRow("non-word between") << "merge" << "**a ****b**" << "**a ****b**";
}

void TestMarkdownDialect::editorTextTransforms()
{
    QFETCH(QString, kind);
    QFETCH(QString, input);
    QFETCH(QString, output);
    QCOMPARE(kind == "read" ? prepareNoteTextForReading(input) : mergeDoubledMarkers(input), output);
}

void TestMarkdownDialect::realMarkdownReachesFixedPoint_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("sample") << QFINDTESTDATA("data/markdown/sample.md");
    // Every Markdown file of the system's documentation, when there is any.
    QString all;
    // This row depends on the machine: without such files just the sample is tested. Sorting the
    // paths below makes the joined text independent of the order in which the directory is listed.
    QDirIterator it(QStringLiteral("/usr/share/doc"), {QStringLiteral("*.md")}, QDir::Files,
                    QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext())
        files << it.next();
    files.sort();
    if (!files.isEmpty()) {
        // Static, because the test slot opens the file after this function has returned; a local
        // folder would have been deleted by then.
        static QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("all-doc-markdown.md"));
        // Leaving this block closes the file, which flushes what was written before the test reads
        // it.
        QFile out(path);
        if (out.open(QIODevice::WriteOnly)) {
            for (const QString& file : files) {
                QFile in(file);
                if (in.open(QIODevice::ReadOnly))
                    out.write(in.readAll());
            }
            QTest::newRow("/usr/share/doc") << path;
        }
    }
}

void TestMarkdownDialect::realMarkdownReachesFixedPoint()
{
    // read -> write -> read -> write through the editor's own rewrites: the second write equals
    // the first.
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    auto cycle = [](const QString& note) {
        return mergeDoubledMarkers(
            serializeDocumentToMarkdown(deserializeMarkdownToDocument(prepareNoteTextForReading(note), false)));
    };
    const QString first = cycle(text);
    const QString second = cycle(first);
    // The texts are long, so the first differing block is reported instead of both texts. If the
    // common part is equal, the number of blocks must differ, and the last check fails on that.
    if (first != second) {
        const QStringList a = first.split(QStringLiteral("\n\n"));
        const QStringList b = second.split(QStringLiteral("\n\n"));
        for (qsizetype i = 0; i < qMin(a.size(), b.size()); ++i) {
            if (a.at(i) != b.at(i))
                QFAIL(qPrintable(QStringLiteral("block %1 changed:\n%2\n---\n%3").arg(i).arg(a.at(i), b.at(i))));
        }
        QCOMPARE(a.size(), b.size());
    }
}

// What the note editor does on load and save.
QString saveCycle(const QString& text, bool legacy = false)
{
    return mergeDoubledMarkers(
        serializeDocumentToMarkdown(deserializeMarkdownToDocument(prepareNoteTextForReading(text), legacy)));
}

// Gives exactly the asked number of characters, ending in "x". For "- > " and 30000 it repeats
// 7501 times (30004 characters), cuts to 29999 and adds the "x". The cut may fall inside a run.
QString repeatedTo(const QString& run, int units)
{
    return run.repeated(units / run.size() + 1).left(units - 1) + QLatin1Char('x');
}

// Blocks that once crashed the reader, read markers by the wrong line-end rules or lost their
// reading to a lone surrogate: each reads as the sound node, and its second save equals its first.
void TestMarkdownDialect::hostileBlocks_data()
{
    // The nested blocks stay below the 30000-character limit, for example 4999 * 6 + 1 = 29995 for
    // tasks. A longer one would be replaced by the message and never reach the marker code.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("legacy");
    QTest::addColumn<QStringList>("nodes");
    // Nested markers at the depths that overflowed the stack (12,200 list levels, 6,800 list and
    // quote levels) and more.
    QTest::newRow("nested list") << QStringLiteral("- ").repeated(12200) + "x" << false
                                 << QStringList{R"(LI unordered indent=0 "x")"};
    QTest::newRow("nested list and quote") << QStringLiteral("- > ").repeated(6800) + "x" << false
                                           << QStringList{R"(LI unordered indent=0 "x")"};
    QTest::newRow("nested ordered") << QStringLiteral("1. ").repeated(9999) + "x" << false
                                    << QStringList{R"(LI ordered indent=0 index=1 "x")"};
    QTest::newRow("nested quote") << QStringLiteral("> ").repeated(14999) + "x" << false
                                  << QStringList{R"(LI blockquote indent=0 "x")"};
    QTest::newRow("nested task") << QStringLiteral("- [x] ").repeated(4999) + "x" << false
                                 << QStringList{R"(LI checkbox indent=0 checked "x")"};
    // Just the outermost marker sets the kind of item. The quote, number, task and heading marks
    // inside it are all dropped.
    QTest::newRow("mixed nested markers") << "- > 1. - [] # t" << false
                                          << QStringList{R"(LI unordered indent=0 "t")"};
    // "." matches no "\r", U+2028 or U+2029, so a block holding one is no heading, code, list
    // item, task or quote; "\s" before a task's brackets takes them.
    QTest::newRow("heading with carriage return") << "# a\rb" << false << QStringList{"P \"# a\rb\""};
    QTest::newRow("fence with carriage return") << "```js\r\nx" << false << QStringList{"P \"```js\r\nx\""};
    QTest::newRow("list with carriage return") << "- a\rb" << false << QStringList{"P \"- a\rb\""};
    QTest::newRow("ordered with line separator") << QString("1. a") + QChar(0x2028) + "b" << false
                                                 << QStringList{QString("P \"1. a") + QChar(0x2028) + "b\""};
    QTest::newRow("quote with paragraph separator") << QString("> a") + QChar(0x2029) + "b" << false
                                                    << QStringList{QString("P \"> a") + QChar(0x2029) + "b\""};
    QTest::newRow("task with carriage return") << "- [x] a\rb" << false << QStringList{"P \"- [x] a\rb\""};
    QTest::newRow("carriage return before task brackets") << "-\r[x] a" << false
                                                          << QStringList{R"(LI checkbox indent=0 checked "a")"};
    QTest::newRow("formula holds any line end") << "$$a\rb$$" << false << QStringList{"LATEX[$$] \"a\rb\""};
    QTest::newRow("line feed still ends nothing") << "- a\nb" << false
                                                 << QStringList{"LI unordered indent=0 \"a\nb\""};
    // A lone surrogate is one ordinary character.
    const QString lone(QChar(0xd800));
    QTest::newRow("list with lone surrogate") << "- a" + lone << false
                                              << QStringList{"LI unordered indent=0 \"a" + lone + "\""};
    QTest::newRow("quote with lone surrogate") << "> a" + lone << false
                                               << QStringList{"LI blockquote indent=0 \"a" + lone + "\""};
    QTest::newRow("ordered with lone surrogate") << "1. a" + lone << false
                                                 << QStringList{"LI ordered indent=0 index=1 \"a" + lone + "\""};
    QTest::newRow("legacy markers with lone surrogate") << "_a_ " + lone << true
                                                        << QStringList{"P \"a " + lone + "\" {tt 0-0}"};
    // An attachment address with a backslash no longer loses half of them on every save.
    QTest::newRow("attachment address with backslashes") << "![f]({FILE}/a\\\\\\\\b.png)" << false
                                                         << QStringList{R"(IMG "f" "{FILE}/a\\b.png")"};
    QTest::newRow("heading with lone surrogate") << "# a" + QString(QChar(0xdc00)) << false
                                                 << QStringList{"P[header1] \"a" + QString(QChar(0xdc00)) + "\""};
}

void TestMarkdownDialect::hostileBlocks()
{
    QFETCH(QString, text);
    QFETCH(bool, legacy);
    QFETCH(QStringList, nodes);
    QCOMPARE(describeNodes(deserializeMarkdownToDocument(text, legacy)), nodes);
    // The first save reads back as the same nodes (followed by the empty paragraphs of the
    // note's end); from the second save on the text stays as it is.
    const QString first = saveCycle(text, legacy);
    // Preparing the saved text adds line feeds at its end, which read as empty paragraphs; mid
    // cuts the list to the nodes that count. The saved text is no longer legacy, hence the false.
    QCOMPARE(describeNodes(deserializeMarkdownToDocument(prepareNoteTextForReading(first), false)).mid(0, nodes.size()),
             nodes);
    const QString second = saveCycle(first);
    QCOMPARE(saveCycle(second), second);
}

void TestMarkdownDialect::deepNestingOnWorkerStack()
{
    // A worker thread has far less stack than the main thread; reading never recurses per level.
    const QStringList blocks = {repeatedTo(QStringLiteral("- "), 30000), repeatedTo(QStringLiteral("- > "), 30000),
                                repeatedTo(QStringLiteral("- [x] "), 30000), repeatedTo(QStringLiteral("![a]("), 30000),
                                repeatedTo(QStringLiteral("**a "), 15000) + QStringLiteral(" b**").repeated(3750)};
    QStringList written;
    QThread* worker = QThread::create([&] {
        for (const QString& block : blocks)
            written << saveCycle(block);
    });
    // Has to be set before the thread starts. Running out of stack would end the whole test
    // program, not fail one check.
    worker->setStackSize(512 * 1024);
    worker->start();
    // The worker writes to the list that is read below, so nothing may touch the list until the
    // thread has finished. The same goes for deleting the thread object.
    QVERIFY(worker->wait(60000));
    delete worker;
    QCOMPARE(written.size(), blocks.size());
    // Cutting "- " to an odd 29999 characters leaves a lone "-" in front of the "x". Without a
    // space it is text, so the single item reads "-x" and its dash is escaped when written.
    QCOMPARE(written.at(0), QStringLiteral("* \\-x\n\n"));
}

void TestMarkdownDialect::linkAddressesKeptExactly_data()
{
    // The address is given as it stands in the Markdown source, so the rows with parentheses and
    // the angle bracket include their escapes.
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("written");
    // Held as text: no host, number, case or escape normalisation.
    QTest::newRow("number host") << "kavenda://123" << "kavenda://123";
    QTest::newRow("hex host") << "kavenda://0x10" << "kavenda://0x10";
    QTest::newRow("upper-case host") << "kavenda://ABC-Def" << "kavenda://ABC-Def";
    QTest::newRow("escaped letter") << "?q=%41" << "?q=%41";
    QTest::newRow("bad escape") << "%zz" << "%zz";
    QTest::newRow("note link") << "kavenda://3f2a9c1e-0b7d-4e55-9a51-2c6e8f0d4b17"
                               << "kavenda://3f2a9c1e-0b7d-4e55-9a51-2c6e8f0d4b17";
    QTest::newRow("fragment with hash") << "https://matrix.to/#/#room:x.y" << "https://matrix.to/#/#room:x.y";
    QTest::newRow("non-ASCII") << QString("http://例子.测试/ü") << QString("http://例子.测试/ü");
    QTest::newRow("parentheses") << "a\\(b\\)" << "a\\(b\\)";
    QTest::newRow("leading angle bracket") << "\\<x" << "\\<x";
    QTest::newRow("empty") << "" << "";
}

void TestMarkdownDialect::linkAddressesKeptExactly()
{
    QFETCH(QString, address);
    QFETCH(QString, written);
    const QString text = "see [the note](" + address + ")";
    const Nodes nodes = deserializeMarkdownToDocument(text, false);
    QCOMPARE(nodes.size(), 1);
    const auto paragraph = nodeAs<ParagraphNode>(nodes.first());
    QVERIFY(paragraph);
    QCOMPARE(paragraph->plainText(), QStringLiteral("see the note"));
    // Index 4 is the first character of the link text in "see the note". Exactly one attribution
    // is expected there, so a link with an empty address must still exist.
    const AttributionSet attributions = paragraph->text()->getAllAttributionsAt(4);
    QCOMPARE(attributions.size(), 1);
    const Attribution link = *attributions.begin();
    QVERIFY(link.isLink());
    QCOMPARE(serializeDocumentToMarkdown(nodes), "see [the note](" + written + ")\n\n");
    const QString second = saveCycle(saveCycle(text));
    QCOMPARE(saveCycle(second), second);
    // The address is parsed only to be opened.
    if (address == QLatin1String("kavenda://123"))
        QCOMPARE(link.address(), address);
}

void TestMarkdownDialect::keptBlocksStableAfterFirstSave_data()
{
    // These blocks are written back from their source, and each has an odd number of line feeds
    // after it. A separator takes two, so one is left over, and saving must not move it or add to
    // it again and again.
    QTest::addColumn<QString>("text");
    QTest::newRow("disable markdown ending in a line end") << "[-] a\n\n\nb";
    QTest::newRow("html block ending in a line end") << "<div>\n\n\nb";
    QTest::newRow("over-long block ending in a line end") << QString(30001, QLatin1Char('a')) + "\n\n\nb";
    QTest::newRow("kept block at the end") << "x\n\n[-] a\n";
}

void TestMarkdownDialect::keptBlocksStableAfterFirstSave()
{
    QFETCH(QString, text);
    const QString second = saveCycle(saveCycle(text));
    QCOMPARE(saveCycle(second), second);
    QCOMPARE(saveCycle(saveCycle(second)), second);
}

// A link address holding a run of backslashes (a Windows path, a share "\\\\server\\share") is
// written so that reading gives back exactly that address, and no save changes it again.
void TestMarkdownDialect::linkAddressBackslashesKept_data()
{
    QTest::addColumn<QString>("address");
    // What a backslash means depends on the character after it, so each run is tried before a
    // letter, a digit, various punctuation marks and nothing. In the last case the link's own
    // closing parenthesis follows directly.
    const QList<std::pair<const char*, QString>> after = {
        {"letter", QStringLiteral("E")},  {"digit", QStringLiteral("0")},     {"underscore", QStringLiteral("_")},
        {"asterisk", QStringLiteral("*")}, {"bracket", QStringLiteral("]")},  {"angle", QStringLiteral("<x")},
        {"percent", QStringLiteral("%")},  {"opening parenthesis", QStringLiteral("(")},
        {"closing parenthesis", QStringLiteral(")")}, {"end", QString()},
    };
    // Odd and even lengths matter, because escapes consume backslashes in pairs. Eight lengths,
    // ten followers and two positions give 160 rows.
    for (int n = 1; n <= 8; ++n) {
        for (const auto& [name, tail] : after) {
            const QString run(n, QLatin1Char('\\'));
            QTest::addRow("%d before %s", n, name) << "C:" + run + tail;
            QTest::addRow("%d first, before %s", n, name) << run + tail;
        }
    }
    QTest::newRow("share") << QStringLiteral("\\\\server\\share\\file.txt");
    QTest::newRow("share in parentheses") << QStringLiteral("(\\\\server\\share)");
    QTest::newRow("line end after backslashes") << QStringLiteral("a\\\\\\%0Ab");
}

void TestMarkdownDialect::linkAddressBackslashesKept()
{
    QFETCH(QString, address);
    AttributedText text(QStringLiteral("see it"));
    // The span covers the two characters of "it"; both ends are inclusive.
    text.addAttribution(LinkAttribution(address), SpanRange{4, 5});
    const QString written = serializeDocumentToMarkdown({dialectPara(text)});
    const Nodes nodes = readBack(written);
    QCOMPARE(nodes.size(), 1);
    const auto paragraph = nodeAs<ParagraphNode>(nodes.first());
    QVERIFY(paragraph);
    QCOMPARE(paragraph->plainText(), QStringLiteral("see it"));
    const AttributionSet attributions = paragraph->text()->getAllAttributionsAt(5);
    QCOMPARE(attributions.size(), 1);
    QCOMPARE(attributions.begin()->address(), address);
    // The space before the link must stay free, which shows that the link starts where it was set.
    QVERIFY(paragraph->text()->getAllAttributionsAt(3).isEmpty());
    // Read and written again: the same text, on every later save too.
    const QString saved = saveCycle(written);
    // The cycle adds empty paragraphs at the end of the note, so just the leading part can equal
    // the text written first.
    QCOMPARE(saved.left(written.size()), written);
    QCOMPARE(saveCycle(saved), saved);
}

void TestMarkdownDialect::linkAddressQuoteReadsAsPercentForm()
{
    // Reading turns a quotation mark in an address into "%22" whatever escapes stand before it,
    // so the writer stores that form at once and the address is stable from the first save on.
    AttributedText text(QStringLiteral("x"));
    text.addAttribution(LinkAttribution(QStringLiteral("a\"b\\\"")), SpanRange{0, 0});
    const QString written = serializeDocumentToMarkdown({dialectPara(text)});
    const Nodes nodes = readBack(written);
    QCOMPARE(nodes.size(), 1);
    const auto paragraph = nodeAs<ParagraphNode>(nodes.first());
    QVERIFY(paragraph);
    // Both quotation marks become "%22", while the backslash in front of the second one stays in
    // the address.
    QCOMPARE(paragraph->text()->getAllAttributionsAt(0).begin()->address(), QStringLiteral("a%22b\\%22"));
    QCOMPARE(serializeDocumentToMarkdown(nodes), written);
}

// The inputs the fuzzer once found not to be fixed points, kept in its corpus.
void TestMarkdownDialect::fuzzFindingsAreFixedPoints_data()
{
    QTest::addColumn<QString>("name");
    for (int i = 1; i <= 4; ++i) {
        QTest::addRow("finding %d", i) << QStringLiteral("regression-link-backslashes-%1").arg(i);
        QTest::addRow("short finding %d", i) << QStringLiteral("regression-link-backslashes-short-%1").arg(i);
    }
}

void TestMarkdownDialect::fuzzFindingsAreFixedPoints()
{
    QFETCH(QString, name);
    const QString path = QFINDTESTDATA("../../fuzz/corpus/" + name);
    // QFINDTESTDATA gives an empty string when it finds no such file, so this check names the
    // missing input instead of failing on open.
    QVERIFY2(!path.isEmpty(), qPrintable(name));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // Each input is tried as legacy and as current text, but just for the first save: its output
    // is current dialect either way.
    for (const bool legacy : {false, true}) {
        // The first save may normalise; from then on the text stays as it is (the second save
        // only settles the empty paragraphs at the note's end).
        const QString first = saveCycle(text, legacy);
        const QString second = saveCycle(first);
        // Works on its own copy of the note, so the strings compared in full afterwards keep their
        // line feeds.
        auto blocks = [](QString note) {
            while (note.endsWith(QLatin1Char('\n')))
                note.chop(1);
            return note;
        };
        QCOMPARE(blocks(second), blocks(first));
        QCOMPARE(saveCycle(second), second);
    }
}

// Runs without a GUI, as documents and text need none. The generated file included after it is
// required because the class with Q_OBJECT is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(TestMarkdownDialect)
#include "tst_markdown_dialect.moc"
