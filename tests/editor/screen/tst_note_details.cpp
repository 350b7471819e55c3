// The note's details (word count, dates by locale skeleton) and the jump to a search match.

#include "../editor_fixture.h"

#include "document/code_node.h"
#include "document/document_selection.h"
#include "document/mutable_document.h"
#include "document/text_node_position.h"
#include "editor/screen/note_details.h"
#include "l10n/date_skeleton.h"
#include "store/device.h"

#include <QtTest>

// Tests the word count and the date texts as plain functions, and countWords() and goToSearch() on
// notes loaded into a real EditorMachine. The editor tests make a temporary note folder and switch
// to fast timings before loading a note. In the search tests the request is set on the editor
// first and must be gone after the jump, whether or not a match was found.
class TestNoteDetails : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void wordCount_data();
    void wordCount();
    void onlyTextBlocksCount();
    void dateSkeletons();
    void message();
    void searchSelectsFirstMatchAndClearsRequest();
    void searchWithoutMatchStillClears();
};

void TestNoteDetails::initTestCase()
{
    Device::setInfo({{QStringLiteral("width"), 1160}, {QStringLiteral("height"), 720},
                     {QStringLiteral("type"), QStringLiteral("Pc")}});
}

// The rows pin a rule: a run of plain letters counts once if no digit or underscore touches it,
// any other character counts singly, and spaces count nothing.
void TestNoteDetails::wordCount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::newRow("two words") << QStringLiteral("Hello world") << 2;
    QTest::newRow("chinese and a word") << QStringLiteral("你好 world") << 3;
    // The digits touch the letters, so all six characters count singly.
    QTest::newRow("letters run into digits") << QStringLiteral("abc123") << 6;
    QTest::newRow("hyphenated") << QStringLiteral("a-b") << 3;
    QTest::newRow("underscore joins") << QStringLiteral("file_name") << 9;
    // "caf" is one word and the accented letter counts as one more, giving 2.
    QTest::newRow("accented letter breaks the word") << QStringLiteral("café") << 2;
    // Three letters, one tab and one line break: only the space character is free.
    QTest::newRow("tab and line break count") << QStringLiteral("a\tb\nc") << 5;
    QTest::newRow("blanks only") << QStringLiteral("   ") << 0;
    // Counting goes by UTF-16 units, and this emoji is a surrogate pair.
    QTest::newRow("emoji is two units") << QString::fromUtf8("\xF0\x9F\x98\x80") << 2;
    QTest::newRow("empty") << QString() << 0;
}

void TestNoteDetails::wordCount()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QCOMPARE(note_details::countTextWords(text), count);
}

void TestNoteDetails::onlyTextBlocksCount()
{
    NoteFolder folder;
    EditorMachine editor;
    useFastTimings(editor);
    // Tables and rules add nothing, although their cells hold letters.
    editor.reInit(makeNote(QStringLiteral("| a | b |\n\n| --- | --- |\n\n| c | d |\n\n---\n\n")));
    QVERIFY(editor.document());
    // Only the trailing empty paragraphs are text blocks here.
    QCOMPARE(note_details::countWords(*editor.document()), 0);

    editor.reInit(makeNote(QStringLiteral("# Plan ahead\n\n- one two\n\n```\nx = 1\n```\n\n")));
    // "Plan ahead" 2, "one two" 2, "x = 1": x, =, 1 → 3, and the code block's line breaks.
    int breaks = 0;
    // How many line breaks the loaded code block holds is read from the document, since each adds
    // one to the count.
    for (const DocumentNodePtr &node : editor.document()->nodes()) {
        if (const auto *code = dynamic_cast<const CodeNode *>(node.get()))
            breaks += int(code->plainText().count(QLatin1Char('\n')));
    }
    QCOMPARE(note_details::countWords(*editor.document()), 7 + breaks);
}

void TestNoteDetails::dateSkeletons()
{
    // One-digit parts show the padding: the date skeleton leaves 3 and 4 bare, while the time
    // skeleton gives 05:06:07.
    const QDateTime time(QDate(2026, 3, 4), QTime(5, 6, 7));
    QCOMPARE(formatDateSkeleton(time, QStringLiteral("yMd"), QLocale(QStringLiteral("en_US"))),
             QStringLiteral("3/4/2026"));
    QCOMPARE(formatDateSkeleton(time, QStringLiteral("Hms"), QLocale(QStringLiteral("en_US"))),
             QStringLiteral("05:06:07"));
    QCOMPARE(formatDateSkeleton(time, QStringLiteral("yMd"), QLocale(QStringLiteral("de_DE"))),
             QStringLiteral("4.3.2026"));
    QCOMPARE(formatDateSkeleton(time, QStringLiteral("yMd"), QLocale(QStringLiteral("zh_CN"))),
             QStringLiteral("2026/3/4"));
}

void TestNoteDetails::message()
{
    // Both times are built in local time and expected back in local time, so the text does not
    // depend on the machine's time zone.
    const qint64 created = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)).toMSecsSinceEpoch();
    const qint64 edited = QDateTime(QDate(2026, 12, 14), QTime(22, 0, 1)).toMSecsSinceEpoch();
    // The spaces before the line breaks and the double space before the count belong to the
    // message.
    QCOMPARE(note_details::detailsMessage(created, edited, 42, QLocale(QStringLiteral("en_US"))),
             QStringLiteral("\nCreation: 1/2/2026 03:04:05 \n\nLast edit: 12/14/2026 22:00:01 \n\nWord count:  42 words"));
}

void TestNoteDetails::searchSelectsFirstMatchAndClearsRequest()
{
    NoteFolder folder;
    EditorMachine editor;
    useFastTimings(editor);
    // The word occurs first in a table and then in a paragraph, to show which one the search
    // takes.
    editor.reInit(makeNote(QStringLiteral("first\n\n| plan | x |\n\n| --- | --- |\n\n| a | b |\n\nthe plan\n\n")));
    // The capital letter differs from the note's "plan", so the match has to ignore case.
    editor.setNeedSearch(QStringLiteral("Plan"));
    QVERIFY(note_details::goToSearch(editor, editor.needSearch()));
    QVERIFY(editor.needSearch().isEmpty());
    const std::optional<DocumentSelection> selection = editor.composer()->selection();
    QVERIFY(selection);
    const auto *base = selection->base.nodePosition.asText();
    const auto *extent = selection->extent.nodePosition.asText();
    // asText() gives a pointer that is null for a position outside text, so both are checked
    // before use.
    QVERIFY(base && extent);
    // The table's "plan" is skipped; "the plan" gets its last four characters selected.
    QCOMPARE(base->offset, 4);
    QCOMPARE(extent->offset, 8);
    // A match near the top scrolls to 0.
    QCOMPARE(editor.position(), 0.0);
}

void TestNoteDetails::searchWithoutMatchStillClears()
{
    NoteFolder folder;
    EditorMachine editor;
    useFastTimings(editor);
    editor.reInit(makeNote(QStringLiteral("nothing here\n\n")));
    editor.setNeedSearch(QStringLiteral("absent"));
    QVERIFY(!note_details::goToSearch(editor, editor.needSearch()));
    // A failed search also uses up the request; otherwise it would stay set and could run again.
    QVERIFY(editor.needSearch().isEmpty());
    QVERIFY(!editor.composer()->selection());
}

QTEST_MAIN(TestNoteDetails)
#include "tst_note_details.moc"
