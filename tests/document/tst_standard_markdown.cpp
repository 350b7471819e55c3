/*
 * Checks the conversion of standard Markdown into note text by reading the result back into a
 * document and comparing descriptions of its nodes. Most rows therefore exercise two steps at
 * once, standardMarkdownToNoteText and then the note text reader, and a failure may come from
 * either. The Windows test also compares the converted text directly. The last test feeds note
 * text itself through the conversion and expects the same nodes as reading it without the
 * conversion.
 */
#include "markdown_fixture.h"

#include "document/markdown/markdown_reader.h"
#include "document/markdown/markdown_writer.h"
#include "document/markdown/standard_markdown.h"

#include <QtTest>

// Standard Markdown as other programs write it, read into note text: the nodes that note text
// reads as are what a user sees after an import or an assistant's answer.
class TestStandardMarkdown : public QObject {
    Q_OBJECT

private slots:
    void blocks_data();
    void blocks();
    void windowsLineEnds();
    void noteTextIsAFixedPoint_data();
    void noteTextIsAFixedPoint();
};

namespace {

// Converts and then reads back. The second argument of the reader must match the one used in
// noteTextIsAFixedPoint, or the two sides there would be read under different settings.
QStringList standardNodesOf(const QString& markdown, StandardMarkdownOptions options = {})
{
    return describeNodes(deserializeMarkdownToDocument(standardMarkdownToNoteText(markdown, options), false));
}

} // namespace

void TestStandardMarkdown::blocks_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QStringList>("nodes");
    QTest::newRow("tight list") << "* one\n* two\n- three"
                                << QStringList{R"(LI unordered indent=0 "one")", R"(LI unordered indent=0 "two")",
                                               R"(LI unordered indent=0 "three")"};
    QTest::newRow("tight ordered list after a paragraph")
        << "Steps:\n1. a\n2) b"
        << QStringList{R"(P "Steps:")", "LI ordered indent=0 index=1 \"a\"", "LI ordered indent=0 index=2 \"b\""};
    // An item nests when it starts at or beyond the content column of its parent: two columns
    // after "- ", three after "1. ". Hence f needs three spaces to become level 1.
    QTest::newRow("nested items by their content column")
        << "- a\n  - b\n    - c\n- d\n1. e\n   1. f"
        << QStringList{R"(LI unordered indent=0 "a")", R"(LI unordered indent=1 "b")", R"(LI unordered indent=2 "c")",
                       R"(LI unordered indent=0 "d")", "LI ordered indent=0 index=1 \"e\"",
                       "LI ordered indent=1 index=1 \"f\""};
    // The spaced brackets of standard Markdown become a task here, although the note text parser
    // alone would read them as item text. Style ranges include their last character: "big" is 0-2.
    QTest::newRow("task items") << "- [ ] todo\n- [x] done\n* [X] **big**\n- [ ]"
                                << QStringList{R"(LI checkbox indent=0 unchecked "todo")",
                                               R"(LI checkbox indent=0 checked "done")",
                                               R"(LI checkbox indent=0 checked "big" {bold 0-2})",
                                               R"(LI checkbox indent=0 unchecked "")"};
    // The unindented line continues the item's own text. The paragraph after the blank line
    // becomes a separate node, not part of the item.
    QTest::newRow("lazy line and second paragraph of an item")
        << "- a\nstill a\n\n  more\n- b"
        << QStringList{"LI unordered indent=0 \"a\nstill a\"", R"(P "more")", R"(LI unordered indent=0 "b")"};
    // An empty line separates blocks in note text, so each blank code line is turned into a line
    // with one space. The two blank lines before "end" give two such lines.
    QTest::newRow("code with blank lines") << "```python\nline 1\n\nline 2\n\n\nend\n```\nafter"
                                           << QStringList{"CODE[python] \"line 1\n \nline 2\n \n \nend\"",
                                                          R"(P "after")"};
    QTest::newRow("code that looks like markup") << "~~~\n# not a heading\n- not an item\n\n| a |\n~~~"
                                                 << QStringList{"CODE[] \"# not a heading\n- not an item\n \n| a |\""};
    QTest::newRow("unclosed fence runs to the end") << "```js\nlet a;\n\nlet b;"
                                                    << QStringList{"CODE[js] \"let a;\n \nlet b;\""};
    // The item's three columns of indentation are removed from the code, and the next item keeps
    // its typed number.
    QTest::newRow("code inside a list item") << "1. run:\n\n   ```sh\n   make\n\n   make test\n   ```\n2. done"
                                             << QStringList{"LI ordered indent=0 index=1 \"run:\"",
                                                            "CODE[sh] \"make\n \nmake test\"",
                                                            "LI ordered indent=0 index=2 \"done\""};
    // In this form the closing fence follows the last code line directly, without a line break.
    // The text after it must be a paragraph again, and the second block shows that a leading blank
    // code line survives.
    QTest::newRow("the note text's closing fence, glued to the code")
        << "```js\nlet a;\n \nlet b;```\nafter\n\n```\n\nx```"
        << QStringList{"CODE[js] \"let a;\n \nlet b;\"", R"(P "after")", "CODE[] \" \nx\""};
    // Three backticks do not close a block opened with four, so b still belongs to the code. The
    // glued backticks themselves do not appear in the code text.
    QTest::newRow("longer fences are not closed by it") << "````\na```\nb\n````"
                                                        << QStringList{"CODE[] \"a\nb\""};
    QTest::newRow("long info string") << "```averyveryverylonglanguage x\ncode\n```" << QStringList{R"(CODE[] "code")"};
    QTest::newRow("table") << "| A | B |\n|:---|--:|\n| 1 | 2 |\n|3|4|\n\nafter"
                           << QStringList{"TABLE [A,B|1,2|3,4] header align=left,right width=4,4", R"(P "after")"};
    // Width is the length of the delimiter cell, colons included, but at least 4: ":-:" and "---"
    // both give 4 and "------" gives 6. The missing third cell of the short row is filled with an
    // empty one.
    QTest::newRow("table without outer pipes, short rows")
        << "a | b | c\n:-: | --- | ------\nx | y"
        << QStringList{"TABLE [a,b,c|x,y,] header align=center,left,left width=4,4,6"};
    // A header whose cells are all empty is left out, so the table has only its body row and no
    // header mark.
    QTest::newRow("table with an empty header") << "|  |  |\n| ----- | ----- |\n| 1 | 2 |"
                                                << QStringList{"TABLE [1,2] align=left,left width=5,5"};
    QTest::newRow("escaped pipe stays in its cell") << "| a \\| b | c |\n| --- | --- |"
                                                    << QStringList{"TABLE [a | b,c] header align=left,left width=4,4"};
    QTest::newRow("quote over lines") << "> a\n> b\ncontinued\n\n> c"
                                      << QStringList{"LI blockquote indent=0 \"a\nb\ncontinued\"",
                                                     R"(LI blockquote indent=0 "c")"};
    // Dashes right under a text line make a heading, while spaced stars and dashes standing alone
    // are rules. The note text parser would read the spaced stars as nested lists, so the
    // conversion has to rewrite them.
    QTest::newRow("setext headings and rules") << "Title\n=====\nSub\n---\n\n* * *\n- - -"
                                               << QStringList{R"(P[header1] "Title")", R"(P[header2] "Sub")", "HR",
                                                              "HR"};
    QTest::newRow("paragraph lines stay one paragraph") << "a\nb\n# c" << QStringList{"P \"a\nb\"", R"(P[header1] "c")"};
    QTest::newRow("row prefix look-alike stays text") << "[1|2] x" << QStringList{R"(P "[1|2] x")"};
    // The space in the picture's path is percent-encoded, and the id in the link comes back in
    // upper case.
    QTest::newRow("picture and link") << "![beach](<Day 1/x.gif>)\n\n[site](kavenda://abc-123)"
                                      << QStringList{R"(IMG "beach" "Day%201/x.gif")",
                                                     R"(P "site" {link:ABC-123 0-3})"};
    QTest::newRow("blank lines collapse") << "\n\na\n\n\n\nb\n\n" << QStringList{R"(P "a")", R"(P "b")"};
}

void TestStandardMarkdown::blocks()
{
    QFETCH(QString, markdown);
    QFETCH(QStringList, nodes);
    QCOMPARE(standardNodesOf(markdown), nodes);
}

void TestStandardMarkdown::windowsLineEnds()
{
    // Files with Windows line ends have always been imported line by line; code stays whole.
    StandardMarkdownOptions options;
    // With this option each paragraph line becomes its own block: "a" and "b" on neighbouring
    // lines end up separated by an empty line.
    options.paragraphLinesAsBlocks = true;
    QCOMPARE(standardMarkdownToNoteText(u"a\r\nb\r\n\r\nc", options), QStringLiteral("a\n\nb\n\nc"));
    // Code is exempt from the splitting, and its blank line still becomes one space. The
    // parentheses around the expected list stop the macro from taking its commas as argument
    // separators.
    QCOMPARE(standardNodesOf(QStringLiteral("```\r\nx\r\n\r\ny\r\n```\r\n- a\r\n- b"), options),
             (QStringList{"CODE[] \"x\n \ny\"", R"(LI unordered indent=0 "a")", R"(LI unordered indent=0 "b")"}));
}

void TestStandardMarkdown::noteTextIsAFixedPoint_data()
{
    QTest::addColumn<QString>("noteText");
    // What the note writer writes reads the same through the standard reading (an export of a
    // note, imported back, gives the note).
    QTest::newRow("blocks") << "# Plan\n\nSome **bold** and [a link](https://x.y/z)\n\n* one\n\n  * two\n\n"
                               "1. first\n\n- [] todo\n\n- [x] done\n\n> quote\n\n---\n\n```js\nlet a;\n \nlet b;```";
    // Blank lines part the rows of this table, and both readings must still give the same nodes.
    QTest::newRow("table") << "| A | B |\n\n| :---- | ------: |\n\n| 1 | 2 |";
}

void TestStandardMarkdown::noteTextIsAFixedPoint()
{
    QFETCH(QString, noteText);
    // The expected side is computed, not written out. Only nodes are compared, so the converted
    // text may differ from the source as long as it reads the same.
    QCOMPARE(standardNodesOf(noteText), describeNodes(deserializeMarkdownToDocument(noteText, false)));
}

QTEST_GUILESS_MAIN(TestStandardMarkdown)
#include "tst_standard_markdown.moc"
