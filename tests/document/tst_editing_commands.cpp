// The editing commands run through DocumentEditor::executeCommand on small documents.

#include "editing_fixture.h"

#include "document/commands/clear_text_attributions_command.h"
#include "document/commands/combine_paragraphs_command.h"
#include "document/commands/convert_list_item_to_paragraph_command.h"
#include "document/commands/delete_selection_command.h"
#include "document/commands/indent_list_item_command.h"
#include "document/commands/insert_text_command.h"
#include "document/commands/split_list_item_command.h"
#include "document/commands/split_paragraph_command.h"
#include "document/commands/toggle_text_attributions_command.h"
#include "document/commands/un_indent_list_item_command.h"
#include "document/document_exception.h"

#include <QtTest>

// The cases share one shape: build a small document, run a command through the editor, then
// compare node descriptions, spans, ids, printed lines or the change count. Qt Test finds the
// private slots by name and runs a test once per row of the slot with the same name plus _data, so
// the two must be renamed together.
class TestEditingCommands : public QObject {
    Q_OBJECT

private slots:
    void insertText_data();
    void insertText();
    void insertTextIntoBlockChangesNothing();
    void splitParagraph_data();
    void splitParagraph();
    void splitListItem_data();
    void splitListItem();
    void splitListItemRefusesOtherNodes();
    void combineParagraphs_data();
    void combineParagraphs();
    void deleteSelection_data();
    void deleteSelection();
    void deleteSelectionPrintsItsSteps();
    void deleteSelectionOfMissingNodeThrows();
    void indentStopsAtSix();
    void unindentAtZeroBecomesParagraph();
    void listCommandsRefuseOtherNodes();
    void toggleAttributions_data();
    void toggleAttributions();
    void clearAttributionsNotifies();
};

// An empty insertOffset means the position's own offset decides, and a given one overrides it. The
// test passes the position 2 for both rows.
void TestEditingCommands::insertText_data()
{
    QTest::addColumn<std::optional<int>>("insertOffset");
    QTest::addColumn<QString>("expectedText");
    QTest::addColumn<QString>("expectedSpans");
    // Two characters go in between "ab" and "cd", so they sit at 2 and 3. Span ends are inclusive
    // in these descriptions, hence "2-3" and not "2-4".
    QTest::newRow("at the position") << std::optional<int>() << "abxycd" << "bold 2-3";
    // The zero beats the position's 2, and a zero offset must not be mistaken for an absent one:
    // "xy" lands in front and bold covers 0-1.
    QTest::newRow("at insertOffset 0") << std::optional<int>(0) << "xyabcd" << "bold 0-1";
}

void TestEditingCommands::insertText()
{
    QFETCH(std::optional<int>, insertOffset);
    auto e = makeEditor({p("abcd")});
    e->editor->executeCommand(
        InsertTextCommand(e->at(0, 2), QStringLiteral("xy"), AttributionSet{Attributions::bold()}, insertOffset));
    QCOMPARE(e->text(0)->plainText(), fetch<QString>("expectedText"));
    QCOMPARE(describeSpans(*e->text(0)->text()), fetch<QString>("expectedSpans"));
    // Inserting text together with its attributions counts as one change, not one for the text and
    // another for the style.
    QCOMPARE(e->changeCallbacks, 1);
}

// Inserting into a node without text is ignored rather than refused with an exception, and it must
// not announce a change either.
void TestEditingCommands::insertTextIntoBlockChangesNothing()
{
    auto e = makeEditor({img()});
    e->editor->executeCommand(InsertTextCommand(e->onBlock(0), QStringLiteral("x"), {}, 0));
    QCOMPARE(e->describe(), QStringList{"img"});
    QCOMPARE(e->changeCallbacks, 0);
}

void TestEditingCommands::splitParagraph_data()
{
    QTest::addColumn<NodeMaker>("node");
    QTest::addColumn<int>("offset");
    QTest::addColumn<bool>("replicate");
    QTest::addColumn<QStringList>("expected");
    // The offset equals the text length, which is still a valid split point: the second node
    // exists and is empty.
    QTest::newRow("at the end") << p("abcde") << 5 << false << QStringList{"p:abcde", "p:"};
    // With replicate set, the heading level is carried to the second half. The next row clears the
    // flag and gets a plain paragraph instead.
    QTest::newRow("heading in the middle") << h(2, "abcde") << 2 << true
                                           << QStringList{"header2:ab", "header2:cde"};
    QTest::newRow("heading without metadata") << h(2, "abcde") << 2 << false << QStringList{"header2:ab", "p:cde"};
    // This command leaves list items and code blocks whole without throwing, unlike
    // SplitListItemCommand, which throws on a paragraph.
    QTest::newRow("list item is not split") << ul(0, "abc") << 1 << true << QStringList{"ul0:abc"};
    QTest::newRow("code is not split") << code("abc") << 1 << true << QStringList{"code:abc"};
}

void TestEditingCommands::splitParagraph()
{
    QFETCH(NodeMaker, node);
    QFETCH(int, offset);
    QFETCH(bool, replicate);
    auto e = makeEditor({node});
    e->editor->executeCommand(SplitParagraphCommand(e->id(0), TextNodePosition(offset), QStringLiteral("new"), replicate));
    QCOMPARE(e->describe(), fetch<QStringList>("expected"));
    // The rows that decline the split still have one node, so looking at node 1 is limited to the
    // rows that produced it.
    if (e->doc->nodeCount() == 2) {
        QCOMPARE(e->id(1), QStringLiteral("new"));
        // The copies own their metadata: dropping the second heading's type leaves the first.
        nodeAs<ParagraphNode>(e->node(1))->setBlockType(QString());
        // Section 0 of "header2:ab" is "header2", so this compares the type of the first node and
        // leaves its text out.
        QCOMPARE(describeNode(*e->node(0)).section(QLatin1Char(':'), 0, 0),
                 fetch<QStringList>("expected").first().section(QLatin1Char(':'), 0, 0));
    }
}

void TestEditingCommands::splitListItem_data()
{
    QTest::addColumn<NodeMaker>("node");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QStringList>("expected");
    // The first half keeps number 3 and the new item gets the next one, 4. The indent of 1 is
    // copied to both.
    QTest::newRow("ordered numbered 3") << li(ListItemType::ordered, 1, "abcd", 3) << 2
                                        << QStringList{"ol1.3:ab", "ol1.4:cd"};
    // The check mark stays with the first half. The new item starts unchecked, shown by "cb0"
    // without the x.
    QTest::newRow("checked checkbox") << li(ListItemType::checkbox, 0, "abcd", 0, true) << 1
                                      << QStringList{"cb0x:a", "cb0:bcd"};
    QTest::newRow("at the end") << ul(2, "abcd") << 4 << QStringList{"ul2:abcd", "ul2:"};
    // Splitting at 0 leaves an empty item under the old position and moves the whole text into the
    // new one.
    QTest::newRow("quote line") << li(ListItemType::blockquote, 0, "abcd") << 0 << QStringList{"bq0:", "bq0:abcd"};
}

void TestEditingCommands::splitListItem()
{
    QFETCH(NodeMaker, node);
    QFETCH(int, offset);
    auto e = makeEditor({node});
    // Created ahead of the command, so that the lines the command prints can be read afterwards.
    PrintedLines printed;
    e->editor->executeCommand(SplitListItemCommand(e->id(0), TextNodePosition(offset), QStringLiteral("new")));
    QCOMPARE(e->describe(), fetch<QStringList>("expected"));
    QCOMPARE(e->id(1), QStringLiteral("new"));
    QVERIFY(e->text(1)->text()->spans().isEmpty());
    QVERIFY(!printed.lines().isEmpty());
    // The message is compared word for word, so rewording that first log line in the command
    // breaks this test. The later lines are free to change.
    QCOMPARE(printed.lines().first(), QStringLiteral("[list_items] - SplitListItemCommand: Splitting list item:"));
}

void TestEditingCommands::splitListItemRefusesOtherNodes()
{
    auto e = makeEditor({p("abc")});
    // The paragraph is refused with an exception, and the comparison after it shows that the
    // refusal came before any edit.
    QVERIFY_THROWS_EXCEPTION(DocumentException, e->editor->executeCommand(SplitListItemCommand(
                                                    e->id(0), TextNodePosition(1), QStringLiteral("new"))));
    QCOMPARE(e->describe(), QStringList{"p:abc"});
}

void TestEditingCommands::combineParagraphs_data()
{
    QTest::addColumn<QList<NodeMaker>>("nodes");
    QTest::addColumn<QString>("firstId");
    QTest::addColumn<QString>("secondId");
    QTest::addColumn<QStringList>("expected");
    // The ids "n0", "n1" and so on are those the fixture gives to the nodes in list order, which
    // lets a row name nodes before the document exists.
    QTest::newRow("two paragraphs") << QList<NodeMaker>{p("ab"), p("cd")} << "n0" << "n1" << QStringList{"p:abcd"};
    // The upper node decides the type of the result: the list item loses its list type and indent,
    // and only its text moves up.
    QTest::newRow("list item into heading keeps the heading")
        << QList<NodeMaker>{h(1, "ab"), ul(1, "cd")} << "n0" << "n1" << QStringList{"header1:abcd"};
    QTest::newRow("paragraph into list item") << QList<NodeMaker>{ul(1, "ab"), p("cd")} << "n0" << "n1"
                                              << QStringList{"ul1:abcd"};
    // Nothing stands above n0 and "x" names no node. The command then leaves the document as it is
    // and does not throw.
    QTest::newRow("top of document") << QList<NodeMaker>{p("ab"), p("cd")} << "x" << "n0"
                                     << QStringList{"p:ab", "p:cd"};
    // Both ids exist, but n1 lies between them. Joining them would pull "ef" over "cd", so the
    // command demands direct neighbours.
    QTest::newRow("first id not the node before") << QList<NodeMaker>{p("ab"), p("cd"), p("ef")} << "n0" << "n2"
                                                  << QStringList{"p:ab", "p:cd", "p:ef"};
    // A block without text has nothing to join, whether it is the upper node, as here, or the
    // lower one, as in the next row.
    QTest::newRow("block above") << QList<NodeMaker>{img(), p("cd")} << "n0" << "n1" << QStringList{"img", "p:cd"};
    QTest::newRow("block below") << QList<NodeMaker>{p("ab"), hr()} << "n0" << "n1" << QStringList{"p:ab", "hr"};
}

void TestEditingCommands::combineParagraphs()
{
    QFETCH(QList<NodeMaker>, nodes);
    auto e = makeEditor(nodes);
    e->editor->executeCommand(CombineParagraphsCommand(fetch<QString>("firstId"), fetch<QString>("secondId")));
    QCOMPARE(e->describe(), fetch<QStringList>("expected"));
}

void TestEditingCommands::deleteSelection_data()
{
    QTest::addColumn<QList<NodeMaker>>("nodes");
    QTest::addColumn<DocumentSelection>("selection");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("expectedIds");

    // The rows are built before there is an editor to ask for positions, so these two helpers
    // write them by hand from the expected node ids.
    const auto at = [](const char* id, int offset) {
        return DocumentPosition(QString::fromLatin1(id), TextNodePosition(offset));
    };
    const auto block = [](const char* id) { return DocumentPosition(QString::fromLatin1(id), BinaryNodePosition()); };

    // The end offset is exclusive: 1 to 3 removes "b" and "c" and keeps "d".
    QTest::newRow("inside one node") << QList<NodeMaker>{p("abcd")} << DocumentSelection(at("n0", 1), at("n0", 3))
                                     << QStringList{"p:ad"} << QStringList{"n0"};
    // Base and extent may come in either order. The command has to sort them by document position,
    // so the result equals that of the row above.
    QTest::newRow("inside one node, backwards")
        << QList<NodeMaker>{p("abcd")} << DocumentSelection(at("n0", 3), at("n0", 1)) << QStringList{"p:ad"}
        << QStringList{"n0"};
    // n0 keeps "ab", n1 goes entirely, n2 loses "e", and the remaining "fgh" is appended to n0.
    // The id of the upper node survives and that of the lower one disappears.
    QTest::newRow("across blocks joins the ends")
        << QList<NodeMaker>{p("abcd"), p("mid"), p("efgh")} << DocumentSelection(at("n0", 2), at("n2", 1))
        << QStringList{"p:abfgh"} << QStringList{"n0"};
    QTest::newRow("across blocks, backwards")
        << QList<NodeMaker>{p("abcd"), p("mid"), p("efgh")} << DocumentSelection(at("n2", 1), at("n0", 2))
        << QStringList{"p:abfgh"} << QStringList{"n0"};
    // An image at the end of a longer selection is not removed but turned into an empty paragraph
    // under the same id, so two nodes remain and nothing is joined.
    QTest::newRow("paragraph into an image")
        << QList<NodeMaker>{p("abcd"), img()} << DocumentSelection(at("n0", 2), block("n1"))
        << QStringList{"p:ab", "p:"} << QStringList{"n0", "n1"};
    QTest::newRow("image into a paragraph")
        << QList<NodeMaker>{img(), p("abcd")} << DocumentSelection(block("n0"), at("n1", 1))
        << QStringList{"p:", "p:bcd"} << QStringList{"n0", "n1"};
    // With both ends on the same block the node is removed outright, and no paragraph takes its
    // place.
    QTest::newRow("one image alone") << QList<NodeMaker>{p("a"), img(), p("b")}
                                     << DocumentSelection(block("n1"), block("n1")) << QStringList{"p:a", "p:b"}
                                     << QStringList{"n0", "n2"};
}

void TestEditingCommands::deleteSelection()
{
    QFETCH(QList<NodeMaker>, nodes);
    auto e = makeEditor(nodes);
    e->editor->executeCommand(DeleteSelectionCommand(fetch<DocumentSelection>("selection")));
    QCOMPARE(e->describe(), fetch<QStringList>("expected"));
    QStringList ids;
    // The node descriptions carry no ids, so the ids are collected separately to show which node
    // survived the deletion.
    for (const DocumentNodePtr& node : e->doc->nodes())
        ids << node->id();
    QCOMPARE(ids, fetch<QStringList>("expectedIds"));
}

void TestEditingCommands::deleteSelectionPrintsItsSteps()
{
    auto e = makeEditor({p("abcd"), p("mid"), p("efgh")});
    const DocumentSelection selection(e->at(0, 2), e->at(2, 1));
    PrintedLines printed;
    e->editor->executeCommand(DeleteSelectionCommand(selection));
    QVERIFY(printed.lines().size() > 2);
    QCOMPARE(printed.lines().first(), QStringLiteral("[multi_node_editing] - DeleteSelectionCommand: DocumentEditor: "
                                                     "deleting selection: ")
                                          + selection.toString());
    // The number in the message is the index of the node and "n1" is its id. The middle paragraph
    // is the one that lies wholly inside the selection.
    QVERIFY(printed.lines().contains(
        QStringLiteral("[multi_node_editing] - _deleteNodesBetweenFirstAndLast:  - deleting node 1: n1")));
}

void TestEditingCommands::deleteSelectionOfMissingNodeThrows()
{
    auto e = makeEditor({p("abcd")});
    // The base is valid and just the extent names a missing node. The command must notice this
    // before it cuts "bcd" from n0.
    const DocumentSelection selection(e->at(0, 1), DocumentPosition(QStringLiteral("gone"), TextNodePosition(0)));
    QVERIFY_THROWS_EXCEPTION(DocumentException, e->editor->executeCommand(DeleteSelectionCommand(selection)));
    QCOMPARE(e->describe(), QStringList{"p:abcd"});
    // A block position on a text node is stale: refused, the text stays.
    QVERIFY_THROWS_EXCEPTION(DocumentException, e->editor->executeCommand(DeleteSelectionCommand(
                                                    DocumentSelection::collapsed(e->onBlock(0)))));
    QCOMPARE(e->describe(), QStringList{"p:abcd"});
}

void TestEditingCommands::indentStopsAtSix()
{
    auto e = makeEditor({ul(5, "a")});
    e->editor->executeCommand(IndentListItemCommand(e->id(0)));
    QCOMPARE(e->describe(), QStringList{"ul6:a"});
    // Starts after the first indent, so the comparison below sees the output of the second one
    // alone and can demand exactly one line.
    PrintedLines printed;
    // At level 6 a further indent is a warning and not an error: no exception, and the level stays
    // put.
    e->editor->executeCommand(IndentListItemCommand(e->id(0)));
    QCOMPARE(e->describe(), QStringList{"ul6:a"});
    QCOMPARE(printed.lines(),
             QStringList{"[list_items] - IndentListItemCommand: WARNING: Editor does not support an indent level beyond 6."});
}

void TestEditingCommands::unindentAtZeroBecomesParagraph()
{
    auto e = makeEditor({ul(1, "abc")});
    // Kept for the address comparison below: the paragraph must take over the very same text
    // object, not an equal copy.
    const auto text = e->text(0)->text();
    e->editor->executeCommand(UnIndentListItemCommand(e->id(0)));
    QCOMPARE(e->describe(), QStringList{"ul0:abc"});
    // The item is at level 0 by now, so there is no level left to take away and the same command
    // changes the node type. Node id and text object are kept, and the list metadata is gone.
    e->editor->executeCommand(UnIndentListItemCommand(e->id(0)));
    QCOMPARE(e->describe(), QStringList{"p:abc"});
    QCOMPARE(e->id(0), QStringLiteral("n0"));
    QCOMPARE(e->text(0)->text().get(), text.get());
    QVERIFY(e->text(0)->metadata().isEmpty());
}

void TestEditingCommands::listCommandsRefuseOtherNodes()
{
    // One document serves the three refusals in turn, so the single comparison at the end covers
    // each of them.
    auto e = makeEditor({p("abc")});
    QVERIFY_THROWS_EXCEPTION(DocumentException, e->editor->executeCommand(IndentListItemCommand(e->id(0))));
    QVERIFY_THROWS_EXCEPTION(DocumentException, e->editor->executeCommand(UnIndentListItemCommand(e->id(0))));
    QVERIFY_THROWS_EXCEPTION(DocumentException,
                             e->editor->executeCommand(ConvertListItemToParagraphCommand(e->id(0))));
    QCOMPARE(e->describe(), QStringList{"p:abc"});
}

void TestEditingCommands::toggleAttributions_data()
{
    QTest::addColumn<QList<NodeMaker>>("nodes");
    QTest::addColumn<QList<int>>("selection"); // base node, offset, extent node, offset
    QTest::addColumn<QStringList>("expectedSpans");

    AttributedSpans boldB;
    // Both ends are inclusive, so 1 to 1 marks the single character "b".
    boldB.addAttribution(Attributions::bold(), 1, 1);
    AttributedSpans boldAll;
    boldAll.addAttribution(Attributions::bold(), 0, 2);
    AttributedSpans boldFirst;
    boldFirst.addAttribution(Attributions::bold(), 0, 0);

    // One unstyled character in the selection is enough for the toggle to add the style to the
    // whole range 0 to 3, which is the characters 0-2.
    QTest::newRow("partly bold becomes bold") << QList<NodeMaker>{p("abc", boldB)} << QList<int>{0, 0, 0, 3}
                                              << QStringList{"bold 0-2"};
    // The selection runs backwards from 3 to 0 and still counts as fully bold, so bold is removed.
    // No spans are described as an empty string.
    QTest::newRow("wholly bold loses bold") << QList<NodeMaker>{p("abc", boldAll)} << QList<int>{0, 3, 0, 0}
                                            << QStringList{""};
    // The first node is wholly bold and loses it. In the second just "a" of the selected "ab" is
    // bold, so it gains bold on 0-1. One decision for the whole selection would have left the
    // first node bold.
    QTest::newRow("decided per node") << QList<NodeMaker>{p("abc", boldAll), p("abc", boldFirst)}
                                      << QList<int>{0, 0, 1, 2} << QStringList{"", "bold 0-1"};
    // The selection touches both nodes but covers no character in either: 3 is the end of "abc"
    // and 0 the start of "def". Neither may receive a span.
    QTest::newRow("end of one node to start of the next")
        << QList<NodeMaker>{p("abc"), p("def")} << QList<int>{0, 3, 1, 0} << QStringList{"", ""};
    QTest::newRow("blocks are skipped") << QList<NodeMaker>{p("abc"), img(), p("def")} << QList<int>{0, 1, 2, 2}
                                        << QStringList{"bold 1-2", "", "bold 0-1"};
}

void TestEditingCommands::toggleAttributions()
{
    QFETCH(QList<NodeMaker>, nodes);
    QFETCH(QList<int>, selection);
    auto e = makeEditor(nodes);
    e->editor->executeCommand(ToggleTextAttributionsCommand(
        DocumentSelection(e->at(selection[0], selection[1]), e->at(selection[2], selection[3])),
        AttributionSet{Attributions::bold()}));
    QStringList spans;
    // The fixture gives no text node for the image, which is why the pointer is tested. The image
    // then counts as having no spans.
    for (int i = 0; i < e->doc->nodeCount(); ++i)
        spans << (e->text(i) ? describeSpans(*e->text(i)->text()) : QString());
    QCOMPARE(spans, fetch<QStringList>("expectedSpans"));
}

void TestEditingCommands::clearAttributionsNotifies()
{
    AttributedSpans spans;
    spans.addAttribution(Attributions::bold(), 0, 3);
    spans.addAttribution(Attributions::italics(), 2, 3);
    auto e = makeEditor({p("abcd", spans)});
    e->editor->executeCommand(ClearTextAttributionsCommand(DocumentSelection(e->at(0, 1), e->at(0, 3))));
    // Clearing 1 to 3 takes the characters 1 and 2. Bold 0-3 is cut into 0-0 and 3-3, and italics
    // 2-3 shrinks to 3-3.
    QCOMPARE(describeSpans(*e->text(0)->text()), QStringLiteral("bold 0-0; bold 3-3; italics 3-3"));
    // The autosave hangs on the change callback: a clear must reach it like any other edit.
    QCOMPARE(e->changeCallbacks, 1);

    // Nothing to clear: nothing changes, nothing is announced.
    e->editor->executeCommand(ClearTextAttributionsCommand(DocumentSelection(e->at(0, 1), e->at(0, 3))));
    QCOMPARE(e->changeCallbacks, 1);
}

// Runs the tests on a QCoreApplication, without a GUI. The moc file is included below because the
// Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestEditingCommands)
#include "tst_editing_commands.moc"
