// Undo histories of the note editor: the text history's merge window, bound, redo tail and shared
// snapshots; the diagram histories; undo and redo through EditorMachine.

#include "editor/page/diagram_history.h"
#include "editor/page/text_history.h"
#include "../editor_fixture.h"

#include "document/document_composer.h"
#include "document/document_editor.h"
#include "document/markdown/markdown_reader.h"
#include "document/markdown/markdown_writer.h"
#include "document/mutable_document.h"
#include "document/paragraph_node.h"
#include "editor/page/note_auto_save.h"
#include "editor/page/note_content.h"
#include "store/clock.h"

#include <QtTest>

namespace {
constexpr int kMerge = 3000;

QStringList contents(const TextHistory &history)
{
    QStringList list;
    for (int i = 0; i < history.size(); ++i)
        list.append(history.contAt(i));
    return list;
}

// Each node's block of note text: what tells two readings of a text apart.
QStringList blocksOf(const QList<DocumentNodePtr> &nodes)
{
    QStringList blocks;
    for (const DocumentNodePtr &node : nodes) {
        QString block;
        nodeToMarkdown(*node, block);
        blocks.append(mergeTouchingRuns(block));
    }
    return blocks;
}
} // namespace

class TestEditorHistories : public QObject
{
    Q_OBJECT

private slots:
    void textAdds_data();
    void textAdds();
    void textBoundDropsOldest();
    void undoThenTypingDropsRedoTail();
    void undoRedoAtTheEnds();
    void snapshotsShareTheirBlocks();
    void diagramAdds_data();
    void diagramAdds();
    void diagramBoundAndRedoTail();
    void undoRestoresTextAndCaret();
    void undoAfterEditsInSeveralBlocks_data();
    void undoAfterEditsInSeveralBlocks();
    void diagramUndoAppliesSnapshot();
};

// Each row: a script of steps "add TEXT@TIME", "undo@TIME", "redo@TIME"; then the expected
// entries, index and stamp.
void TestEditorHistories::textAdds_data()
{
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("index");
    QTest::addColumn<qint64>("stamp");

    QTest::newRow("first add appends and stamps") << QStringList{"add A@10000"} << QStringList{"A"} << 0 << qint64(10000);
    QTest::newRow("adds 1 s apart replace the current entry")
        << QStringList{"add A@10000", "add B@11000", "add C@12000", "add D@12999"} << QStringList{"D"} << 0
        << qint64(10000);
    QTest::newRow("2999 ms is inside the window, 3000 outside")
        << QStringList{"add A@10000", "add B@12999", "add C@13000"} << QStringList{"B", "C"} << 1 << qint64(13000);
    QTest::newRow("same text inside the window still replaces (new posi)")
        << QStringList{"add A@10000", "add A@11000"} << QStringList{"A"} << 0 << qint64(10000);
    QTest::newRow("A,B,C,D with index on B, then E after the window -> A,B,E")
        << QStringList{"add A@10000", "add B@20000", "add C@30000", "add D@40000", "undo@41000", "undo@42000",
                       "add E@46000"}
        << QStringList{"A", "B", "E"} << 2 << qint64(46000);
    QTest::newRow("text equal to the last entry after the cut adds nothing, index moves")
        << QStringList{"add A@10000", "add B@20000", "add C@30000", "undo@31000", "add B@40000"}
        << QStringList{"A", "B"} << 1 << qint64(31000);
    QTest::newRow("same text as the last entry after the window adds nothing")
        << QStringList{"add A@10000", "add A@20000"} << QStringList{"A"} << 0 << qint64(10000);
}

void TestEditorHistories::textAdds()
{
    QFETCH(QStringList, script);
    TextHistory history;
    for (const QString &step : std::as_const(script)) {
        const QStringList parts = step.split(QLatin1Char('@'));
        const qint64 at = parts.at(1).toLongLong();
        if (parts.at(0).startsWith(QLatin1String("add ")))
            history.add(parts.at(0).mid(4), QStringLiteral("0-0-%1.0").arg(at), at, kMerge);
        else if (parts.at(0) == QLatin1String("undo"))
            history.undo(at);
        else
            history.redo(at);
    }
    QTEST(contents(history), "expected");
    QTEST(history.index(), "index");
    QTEST(history.stamp(), "stamp");
}

void TestEditorHistories::textBoundDropsOldest()
{
    TextHistory history;
    for (int i = 0; i < 51; ++i)
        history.add(QStringLiteral("T%1").arg(i), QStringLiteral("0-0-0"), 10000 + i * 5000, kMerge);
    QCOMPARE(history.size(), 50);
    QCOMPARE(history.contAt(0), QStringLiteral("T1"));
    QCOMPARE(history.contAt(49), QStringLiteral("T50"));
    QCOMPARE(history.index(), 49);
}

void TestEditorHistories::undoThenTypingDropsRedoTail()
{
    // Undo, then type within the merge window: the new text must not be replaced by a redo.
    TextHistory history;
    history.add(QStringLiteral("A"), QStringLiteral("0-0-0"), 10000, kMerge);
    history.add(QStringLiteral("AB"), QStringLiteral("0-2-0"), 20000, kMerge);
    history.add(QStringLiteral("ABC"), QStringLiteral("0-3-0"), 30000, kMerge);
    QVERIFY(history.undo(31000)); // shows "AB"
    history.add(QStringLiteral("ABX"), QStringLiteral("0-3-0"), 32000, kMerge);
    QCOMPARE(contents(history), (QStringList{"A", "AB", "ABX"}));
    QCOMPARE(history.index(), 2);
    QVERIFY(!history.redo(33000));
    // The state undo showed is still a step back.
    QVERIFY(history.undo(34000));
    QCOMPARE(history.contAt(history.index()), QStringLiteral("AB"));

    // Undo twice, then type after the window: the undone entries go, redo does nothing.
    TextHistory later;
    for (const QString &text : {QStringLiteral("1"), QStringLiteral("12"), QStringLiteral("123")})
        later.add(text, QStringLiteral("0-0-0"), 10000 + later.size() * 10000, kMerge);
    later.undo(40000);
    later.undo(41000);
    later.add(QStringLiteral("1x"), QStringLiteral("0-2-0"), 45000, kMerge);
    QCOMPARE(contents(later), (QStringList{"1", "1x"}));
    QVERIFY(!later.redo(46000));
}

void TestEditorHistories::undoRedoAtTheEnds()
{
    TextHistory history;
    history.add(QStringLiteral("A"), QStringLiteral("0-0-0"), 10000, kMerge);
    QVERIFY(!history.undo(20000));
    QVERIFY(!history.redo(20000));
    QCOMPARE(history.stamp(), qint64(10000));
}

void TestEditorHistories::snapshotsShareTheirBlocks()
{
    // 50 snapshots of a 2,000-block note, each changing one block, cost about one copy of it.
    QStringList blocks;
    for (int i = 0; i < 2000; ++i)
        blocks.append(QStringLiteral("Block number %1 with some text to make it longer").arg(i));
    TextHistory history;
    qint64 at = 10000;
    for (int edit = 0; edit < 200; ++edit) {
        blocks[(edit * 37) % blocks.size()] += QLatin1Char('!');
        history.add(blocks.join(QStringLiteral("\n\n")) + QStringLiteral("\n\n"), QStringLiteral("0-0-0"), at, kMerge);
        at += 5000;
    }
    QCOMPARE(history.size(), 50);
    const QString last = blocks.join(QStringLiteral("\n\n")) + QStringLiteral("\n\n");
    QCOMPARE(history.contAt(49), last);
    const qsizetype oneCopy = last.size() * qsizetype(sizeof(QChar));
    QVERIFY2(history.memoryBytes() < 3 * oneCopy,
             qPrintable(QStringLiteral("%1 bytes for a %2-byte note").arg(history.memoryBytes()).arg(oneCopy)));

    // A note of one block (a huge line, say) is one chunk: the snapshot is the note's own string.
    const QString line = QString(100000, QLatin1Char('x')) + QStringLiteral("\n\n");
    TextHistory single;
    single.add(line, QStringLiteral("0-0-0"), 10000, kMerge);
    QCOMPARE(single.contAt(0).constData(), line.constData());

    // The first snapshot of a big note of many blocks (the note as it was opened) is made of parts
    // of the note's own text, not of copies; the snapshots after it still read back whole.
    QString opened;
    for (int i = 0; i < 30000; ++i)
        opened += QStringLiteral("Paragraph %1 of an opened note\n\n").arg(i);
    opened.squeeze();
    TextHistory first;
    first.add(opened, QStringLiteral("0-0-0"), 10000, kMerge);
    QVERIFY(!opened.isDetached());
    QCOMPARE(first.memoryBytes() / qsizetype(sizeof(QChar)) < opened.size() + opened.size() / 10, true);
    QString edited = opened;
    edited.insert(edited.size() / 2, QStringLiteral("typed "));
    first.add(edited, QStringLiteral("0-1-0"), 20000, kMerge);
    QCOMPARE(first.contAt(0), opened);
    QCOMPARE(first.contAt(1), edited);
    QVERIFY(first.memoryBytes() < 2 * opened.size() * qsizetype(sizeof(QChar)));

    // Chunk ends worked out ahead (on a worker, while the note is read) give the same snapshots;
    // ends worked out for another text are not used.
    TextHistory ahead;
    ahead.add(opened, QStringLiteral("0-0-0"), 10000, kMerge, TextHistory::chunkEndsOf(opened));
    QCOMPARE(ahead.contAt(0).size(), opened.size());
    QVERIFY(ahead.contAt(0) == opened);
    ahead.add(edited, QStringLiteral("0-1-0"), 20000, kMerge, TextHistory::chunkEndsOf(opened));
    QVERIFY(ahead.contAt(1) == edited);
    QCOMPARE(ahead.memoryBytes(), first.memoryBytes());
}

void TestEditorHistories::diagramAdds_data()
{
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("index");

    QTest::newRow("opening seeds without stamping") << QStringList{"init S@0", "add X@10000"} << QStringList{"S", "X"} << 1;
    QTest::newRow("empty text ignored") << QStringList{"init S@0", "add @10000"} << QStringList{"S"} << 0;
    QTest::newRow("equal to the current entry ignored at once")
        << QStringList{"init S@0", "add X@10000", "add X@11000"} << QStringList{"S", "X"} << 1;
    QTest::newRow("within 3 s the current entry is replaced")
        << QStringList{"init S@0", "add X@10000", "add Y@12999"} << QStringList{"S", "Y"} << 1;
    QTest::newRow("after undo and 3 s the tail goes")
        << QStringList{"init S@0", "add X@10000", "add Y@20000", "undo@21000", "add Z@30000"}
        << QStringList{"S", "X", "Z"} << 2;
    QTest::newRow("after undo within 3 s the tail goes too")
        << QStringList{"init S@0", "add X@10000", "add Y@20000", "undo@21000", "add Z@22000"}
        << QStringList{"S", "X", "Z"} << 2;
}

void TestEditorHistories::diagramAdds()
{
    QFETCH(QStringList, script);
    DiagramHistory history;
    for (const QString &step : std::as_const(script)) {
        const QStringList parts = step.split(QLatin1Char('@'));
        const qint64 at = parts.at(1).toLongLong();
        const QString op = parts.at(0);
        if (op.startsWith(QLatin1String("init ")))
            history.add(op.mid(5), at, kMerge, true);
        else if (op.startsWith(QLatin1String("add ")))
            history.add(op.mid(4), at, kMerge);
        else if (op == QLatin1String("undo"))
            history.undo(at);
    }
    QTEST(history.entries(), "expected");
    QTEST(history.index(), "index");
}

void TestEditorHistories::diagramBoundAndRedoTail()
{
    DiagramHistory history;
    for (int i = 0; i < 21; ++i)
        history.add(QStringLiteral("{%1}").arg(i), 10000 + i * 5000, kMerge);
    QCOMPARE(history.size(), 20);
    QCOMPARE(history.entries().constFirst(), QStringLiteral("{1}"));
    QCOMPARE(history.current(), QStringLiteral("{20}"));
}

void TestEditorHistories::undoRestoresTextAndCaret()
{
    // Type a word, wait 3 s, type another, undo: the text before the second word and the caret
    // after the first come back, and the note file holds the restored text.
    NoteFolder folder;
    Clock::setNow(1'800'000'000'000);
    EditorMachine editor;
    useFastTimings(editor);
    auto note = makeNote(QStringLiteral("Hello\n\n"), QStringLiteral("T"));
    editor.reInit(note);
    Clock::setNow(1'800'000'004'000);
    editor.historyAdd(QStringLiteral("Hello world\n\n"), QStringLiteral("0-11-0.0"));
    Clock::setNow(1'800'000'008'000);
    editor.historyAdd(QStringLiteral("Hello world again\n\n"), QStringLiteral("0-17-0.0"));
    QCOMPARE(editor.history().size(), 3);

    editor.historyUndo();
    QCOMPARE(editor.history().index(), 1);
    QCOMPARE(*note->content, QStringLiteral("Hello world\n\n"));
    const auto first = nodeAs<ParagraphNode>(editor.document()->nodeAt(0));
    QVERIFY(first);
    QCOMPARE(first->plainText(), QStringLiteral("Hello world"));
    QTRY_VERIFY(editor.historySelection().has_value());
    QCOMPARE(editor.historySelection()->extent.nodeId, first->id());
    QCOMPARE(editor.historySelection()->extent.nodePosition.asText()->offset, 11);
    // The note file is written on the writer thread.
    QTRY_VERIFY(tryReadFile(*Entity::fileNameFor(note->id)).value_or(QString()).contains(QStringLiteral("Hello world")));

    editor.historyRedo();
    QCOMPARE(*note->content, QStringLiteral("Hello world again\n\n"));
    Clock::reset();
}

void TestEditorHistories::undoAfterEditsInSeveralBlocks_data()
{
    QTest::addColumn<int>("paragraphs");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<bool>("keepsPage");
    QTest::newRow("texts of several blocks") << 0 << QStringLiteral("texts") << true;
    QTest::newRow("blocks added and deleted") << 0 << QStringLiteral("structure") << true;
    QTest::newRow("a table row typed beside a table") << 0 << QStringLiteral("table") << true;
    QTest::newRow("a list's top item made a paragraph") << 0 << QStringLiteral("list") << false;
    QTest::newRow("long note, in the shown part") << 1000 << QStringLiteral("texts") << true;
    QTest::newRow("long note, blocks added and deleted") << 1000 << QStringLiteral("structure") << true;
    QTest::newRow("long note, beyond the shown part") << 1000 << QStringLiteral("far") << false;
}

void TestEditorHistories::undoAfterEditsInSeveralBlocks()
{
    // Undo and redo after edits spread over the note: the note's text and its blocks are exactly
    // what reading the entry's text gives (as the note opens, or back into the blocks a save
    // wrote it from), whether the page replaced only the changed blocks or read the whole text
    // again.
    QFETCH(int, paragraphs);
    QFETCH(QString, edit);
    QFETCH(bool, keepsPage);
    NoteFolder folder;
    Clock::setNow(1'800'000'000'000);
    EditorMachine editor;
    useFastTimings(editor);
    QString text = QStringLiteral("# Title\n\nFirst **bold** line\n\n| a | b |\n\n| c | d |\n\n* item\n\n  * deeper\n\n"
                                  "```cpp\nint x = 1;\n```\n\n[2|1]left\n\n[2|1]right\n\nLast line\n\n");
    for (int i = 0; i < paragraphs; ++i)
        text += QStringLiteral("Paragraph %1\n\n").arg(i);
    auto note = makeNote(text + QString(8, QLatin1Char('\n')), QStringLiteral("T"));
    editor.reInit(note);
    QTRY_VERIFY(editor.isFullyMeasured());
    editor.autoSave().prime();
    const std::shared_ptr<MutableDocument> page = editor.document();
    MutableDocument &document = *page;
    const auto setText = [](const DocumentNodePtr &node, const QString &value) {
        const auto textNode = nodeAs<TextNode>(node);
        QVERIFY(textNode);
        textNode->setText(AttributedText(value));
    };
    const auto paragraph = [](const QString &value) {
        return std::make_shared<ParagraphNode>(DocumentEditor::createNodeId(), AttributedText(value));
    };
    if (edit == QLatin1String("texts")) {
        setText(document.nodeAt(1), QStringLiteral("First changed"));
        setText(document.nodeAt(7), QStringLiteral("left changed"));
        setText(document.nodeAt(9), QStringLiteral("Last changed"));
    } else if (edit == QLatin1String("structure")) {
        document.deleteNodeAt(9);
        document.insertNodeAt(1, paragraph(QStringLiteral("inserted")));
        document.insertNodeAt(2, paragraph(QString()));
        setText(document.nodeAt(7), QStringLiteral("left changed"));
    } else if (edit == QLatin1String("table")) {
        // Table rows of the table's width written as text beside it: read again, they join it.
        document.insertNodeAt(3, paragraph(QStringLiteral("| e | f |")));
    } else if (edit == QLatin1String("list")) {
        // With no top-level item left, reading the text takes every depth one step up.
        document.replaceNode(document.nodeAt(3), paragraph(QStringLiteral("item")));
    } else {
        setText(document.nodeAt(1), QStringLiteral("First changed"));
        setText(editor.allNodes().at(900), QStringLiteral("far away"));
    }
    Clock::setNow(1'800'000'004'000);
    editor.historyAdd(editor.getFullContent(), QStringLiteral("1-3-0.0"));
    QCOMPARE(editor.history().size(), 2);

    for (const bool undo : {true, false}) {
        editor.removeHistorySelection();
        Clock::setNow(Clock::now() + 4000);
        if (undo)
            editor.historyUndo();
        else
            editor.historyRedo();
        const QString entry = editor.history().contAt(editor.history().index());
        QCOMPARE(*note->content, entry);
        QTRY_VERIFY(editor.isFullyMeasured());
        // The text as opened is read as the note opens; the step a save took, into the blocks that
        // wrote it (the empty ones at the end as many as there were).
        const QList<DocumentNodePtr> read = undo ? readNoteTextToDocument(entry, false)
                                                 : readWrittenNoteTextToDocument(entry, false);
        QCOMPARE(blocksOf(editor.allNodes()), blocksOf(read));
        QCOMPARE(editor.getFullContent(), noteTextOf(read));
        if (!undo)
            QCOMPARE(editor.getFullContent(), entry);
        QCOMPARE(editor.document() == page, keepsPage);
        // The caret comes back where the entry was taken (the opened note: at its start).
        QTRY_VERIFY(editor.historySelection().has_value());
        QCOMPARE(editor.historySelection()->extent.nodeId, editor.allNodes().at(undo ? 0 : 1)->id());
        QCOMPARE(editor.historySelection()->extent.nodePosition.asText()->offset, undo ? 0 : 3);
        QCOMPARE(editor.history().index(), undo ? 0 : 1);
    }
    Clock::reset();
}

void TestEditorHistories::diagramUndoAppliesSnapshot()
{
    NoteFolder folder;
    Clock::setNow(1'800'000'000'000);
    EditorMachine editor;
    auto note = makeNote(QStringLiteral("x"));
    editor.reInit(note);
    const QString one = QStringLiteral("{\"components\":[{\"id\":\"1\"}],\"links\":[]}");
    Clock::setNow(1'800'000'010'000);
    editor.flowHistoryAdd(one);
    editor.flowHistoryUndo();
    QCOMPARE(note->flowChartContent, QStringLiteral("{\"components\":[],\"links\":[]}"));
    QCOMPARE(*editor.flowCanvas()->serialize(), QStringLiteral("{\"components\":[],\"links\":[]}"));
    editor.flowHistoryRedo();
    QCOMPARE(note->flowChartContent, one);
    // Applying a snapshot adds no entry; the next tick sees the same JSON and adds nothing.
    editor.flowHistoryAdd(*editor.flowCanvas()->serialize());
    QCOMPARE(editor.flowHistory().size(), 2);
    Clock::reset();
}

QTEST_MAIN(TestEditorHistories)
#include "tst_editor_histories.moc"
