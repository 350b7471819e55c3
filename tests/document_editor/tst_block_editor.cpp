// The editor view driven like a user: keys, mouse and input-method events, asserting on the
// document's note text; and the pure pieces behind them (the edit diff, the paste rules, the
// click counter).

#include "editor_fixture.h"

#include "document_editor/auto_scroller.h"
#include "document_editor/document_ime_serializer.h"
#include "document_editor/document_mouse_interactor.h"
#include "document_editor/ime_edit_description.h"
#include "document_editor/tap_sequence_gesture_recognizer.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QPaintEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace {

// Both selection ends are set to `caret`, so the value has a collapsed selection. The default -1,
// -1 stands for no composing range, and a row with a real selection has to build its
// TextEditingValue directly.
TextEditingValue value(const QString& text, int caret, int composeStart = -1, int composeEnd = -1)
{
    return TextEditingValue{text, caret, caret, composeStart, composeEnd};
}

// A null `commit` sends a pure pre-edit step, while a given one ends the composition, usually with
// an empty `preedit`. Each call carries the whole pre-edit text so far, not the letters added
// since the last call.
void sendPreedit(QGraphicsItem* item, QGraphicsScene& scene, const QString& preedit, const QString& commit = QString())
{
    QInputMethodEvent event(preedit, {});
    if (!commit.isNull())
        event.setCommitString(commit);
    // scene.sendEvent() hands the event straight to the item, focused or not, so the helper checks
    // that a real input method would have reached the same item. A failed QVERIFY returns from
    // this helper only, and the calling test runs on.
    QGraphicsItem* focus = scene.focusItem();
    QVERIFY(focus == item);
    scene.sendEvent(item, &event);
}

} // namespace

// QTest runs the private slots in the order they are declared. A slot whose name ends in _data
// fills the table for the slot named without that ending, which then runs once for each row.
class TestBlockEditor : public QObject {
    Q_OBJECT

private slots:
    // Runs before the other tests, and when it fails QTest skips them all. The tests that turn
    // text offsets into points and rects depend on the fonts being there.
    void initTestCase() { QVERIFY(loadTestFonts()); }

    void diff_data();
    void diff();
    void serializer();
    void pasteNormalization_data();
    void pasteNormalization();
    void tapSequences();
    void autoScroller();

    void clickAndType();
    void longParagraphEditRepaintsFromTheChangeDown_data();
    void longParagraphEditRepaintsFromTheChangeDown();
    void scrollToWhereThePageIsRunsNoAnimation();
    void typeOverSelection();
    void backspaceAndDelete();
    void backspaceOnHeadingDropsItsType();
    void arrowKeys();
    void keyRepeatFilter();
    void inputMethodComposition();
    void kanaComposition();
    void outOfStepValueResynchronises();
    void typedTextKeepsTheValueInStep_data();
    void typedTextKeepsTheValueInStep();
    void blockSelectedIgnoresTyping();
    void copyCutPaste();
    void copyKeepsBracketsOfTheText();
    void pasteSplitsParagraph();
    void pasteManyIntoListItemFails();
    void cutTableKeepsMarkdown();
    void convertToHeaderKeepsStylesAndId();
    void typingStylesFollowCaret();
    void doubleAndTripleClick();
    void dragSelects();
    void clickBelowLastBlockGoesToLineEnd();
    void keepsExtentVisible();
    void focusLossClearsSelection();
    void heldArrowDoesNotScrollThePage();
    void windowSwitchKeepsSelection();
    void clickEndsComposition_data();
    void clickEndsComposition();
    void newEditorClearsSelection();
    void shrunkEditorLeavesNoStaleIndexEntry_data();
    void shrunkEditorLeavesNoStaleIndexEntry();
};

// `start` and `end` are a half-open range in the text before the edit, and `text` is what takes
// its place. An insertion therefore has start equal to end, and a deletion has an empty `text`.
void TestBlockEditor::diff_data()
{
    QTest::addColumn<TextEditingValue>("before");
    QTest::addColumn<TextEditingValue>("after");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("text");
    QTest::newRow("end insert") << value("abc", 3) << value("abcd", 4) << "EndInsert" << 3 << 3 << "d";
    QTest::newRow("front insert") << value("abc", 0) << value("xabc", 1) << "FrondInsert" << 0 << 0 << "x";
    QTest::newRow("mid insert") << value("abc", 2) << value("abxc", 3) << "MidInsert" << 2 << 2 << "x";
    // The texts alone can't tell which "a" is new, as "aa" to "aaa" fits an insertion at 0, 1 or
    // 2. The caret going from 1 to 2 settles it on offset 1.
    QTest::newRow("repeated letter") << value("aa", 1) << value("aaa", 2) << "MidInsert" << 1 << 1 << "a";
    QTest::newRow("pinyin n") << value("abc", 3) << value("abcn", 4, 3, 4) << "EndInsert" << 3 << 3 << "n";
    // A growing composition is a plain insertion of the new letter: the diff gives "i" at 4, not a
    // replacement of the whole composing range 3 to 5.
    QTest::newRow("pinyin ni") << value("abcn", 4, 3, 4) << value("abcni", 5, 3, 5) << "EndInsert" << 4 << 4 << "i";
    // The commit swaps the two composed letters for one ideograph, so the range 3 to 5 of the old
    // text is replaced and "abc" in front of it stays out of the edit.
    QTest::newRow("pinyin commit") << value("abcni", 5, 3, 5) << value("abc\u4F60", 4) << "Replace" << 3 << 5
                                   << "\u4F60";
    // The selection runs from 0 to 5, which value() can't express. Those five letters are the
    // replaced range, and " world" is untouched.
    QTest::newRow("type over hello") << TextEditingValue{"hello world", 0, 5, -1, -1} << value("x world", 1)
                                     << "Replace" << 0 << 5 << "x";
    QTest::newRow("kana commit") << value("ni", 2, 0, 2) << value("\u306B", 1) << "Replace" << 0 << 2 << "\u306B";
    QTest::newRow("delete one") << value("abc", 3) << value("ab", 2) << "Delete" << 2 << 3 << "";
    // The caret falls from 5 to 2, so "cde" at 2 to 5 goes and the "f" behind the caret stays.
    QTest::newRow("delete several") << value("abcdef", 5) << value("abf", 2) << "Delete" << 2 << 5 << "";
    // A moved caret over unchanged text is no edit. The zeros are fillers, since diff() doesn't
    // compare the range of a Null result.
    QTest::newRow("same") << value("abc", 1) << value("abc", 2) << "Null" << 0 << 0 << "";
}

void TestBlockEditor::diff()
{
    QFETCH(TextEditingValue, before);
    QFETCH(TextEditingValue, after);
    const ImeEditDescription d = diffEditingValues(before, after, false);
    QCOMPARE(toString(d.type), fetch<QString>("type"));
    // A Null edit has no range worth checking, but its text is still compared below and must be
    // empty.
    if (d.type != ImeEditDescription::Type::Null) {
        QCOMPARE(d.start, fetch<int>("start"));
        QCOMPARE(d.end, fetch<int>("end"));
    }
    QCOMPARE(d.text, fetch<QString>("text"));
}

void TestBlockEditor::serializer()
{
    MutableDocument document(NodeList{p("one two")("a"), img()("b"), p("three")("c"), p("four")("d")});
    // From the middle of the first paragraph to the middle of the third: the image gives nothing.
    DocumentImeSerializer s(document, DocumentSelection({"a", TextNodePosition(4)}, {"c", TextNodePosition(2)}));
    // Blocks are joined by one line break, and the image adds neither text nor a break. "one two"
    // takes offsets 0 to 6, the break is at 7 and "three" starts at 8.
    QCOMPARE(s.imeText(), QStringLiteral("one two\nthree"));
    const TextEditingValue v = s.toTextEditingValue();
    QCOMPARE(v.selectionBase, 4);
    // Offset 2 in "three" plus its start at 8 gives 10. The base lies in the first block and keeps
    // its own offset, 4.
    QCOMPARE(v.selectionExtent, 10);
    // The way back subtracts the same start: 9 - 8 is offset 1 in node "c".
    QCOMPARE(*s.imeToDocumentPosition(9), DocumentPosition("c", TextNodePosition(1)));
    // A selection on the image alone: "*" with the caret at 1.
    DocumentImeSerializer image(document, DocumentSelection::collapsed({"b", BinaryNodePosition()}));
    QCOMPARE(image.toTextEditingValue(), (TextEditingValue{QStringLiteral("*"), 1, 1, -1, -1}));
    // From a paragraph to the image after it: the extent moves to the end of the paragraph.
    DocumentImeSerializer toImage(document, DocumentSelection({"a", TextNodePosition(1)}, {"b", BinaryNodePosition()}));
    // 7 is the length of "one two", the last place in the text that can stand for a position on
    // the image.
    QCOMPARE(toImage.toTextEditingValue().selectionExtent, 7);
    // Node "d" lies outside the selection the serializer was built from, so it has no place in the
    // text and asking for it throws.
    QVERIFY_THROWS_EXCEPTION(DocumentException, s.documentToImePosition({"d", TextNodePosition(0)}));
}

// `code` says whether the paste goes into a code block. Outside one, a line break turns into a
// paragraph break, and inside one, breaks stay single.
void TestBlockEditor::pasteNormalization_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("code");
    QTest::addColumn<QString>("expected");
    QTest::newRow("breaks become paragraphs") << "a\nb\r\nc" << false << "a\n\nb\n\nc";
    QTest::newRow("runs of breaks") << "a\n\n\nb" << false << "a\n\nb";
    // The C++ escapes make this a real backslash followed by a letter, not a control character, so
    // nothing in it counts as a line break.
    QTest::newRow("literal backslashes stay") << "a\\r\\nb" << false << "a\\r\\nb";
    // Inside code a whole run of breaks, whether \r\n or \n, shrinks to one \n instead of growing
    // to two.
    QTest::newRow("into code") << "a\r\n\n\nb" << true << "a\nb";
    // Breaks between the fence lines stay single while those around the block are doubled, so the
    // code isn't torn into paragraphs.
    QTest::newRow("fenced") << "x\n```\nc1\nc2\n```\ny" << false << "x\n\n```\nc1\nc2\n```\n\ny";
    // Four backticks open the block and five close it, so the closing fence may be longer than the
    // opening one. The blank line inside the fence is dropped.
    QTest::newRow("longer fences") << "x\n````\nc1\n\nc2\n`````\ny" << false << "x\n\n````\nc1\nc2\n`````\n\ny";
    QTest::newRow("two backticks are no fence") << "a\n``\nb\n``" << false << "a\n\n``\n\nb\n\n``";
    // Text that already has paragraph breaks comes out unchanged, the trailing pair included.
    QTest::newRow("paragraphs already") << "a\n\nb\n\n" << false << "a\n\nb\n\n";
    // The run "\r\r\n\n" counts as one break and becomes a single pair. The lone \r between b and
    // c has no \n after it and is kept as a character.
    QTest::newRow("carriage returns") << "a\r\r\n\nb\rc\r\n" << false << "a\n\nb\rc\n\n";
    // JSON with a "components" list is turned into empty text rather than passed on as typed
    // content.
    QTest::newRow("diagram") << "{\"components\":[{\"id\":1}]}" << false << "";
}

void TestBlockEditor::pasteNormalization()
{
    QFETCH(QString, text);
    QFETCH(bool, code);
    QCOMPARE(normalizePastedText(text, code), fetch<QString>("expected"));
}

void TestBlockEditor::tapSequences()
{
    TapSequenceGestureRecognizer r;
    qint64 now = 1000;
    // The recognizer reads `now` through the reference, so adding to `now` moves its clock without
    // any real waiting.
    r.setClock([&] { return now; });
    QStringList calls;
    r.onTapDown = [&](const QPointF&) { calls << "down"; };
    r.onTapUp = [&](const QPointF&) { calls << "up"; };
    r.onDoubleTapDown = [&](const QPointF&) { calls << "double"; };
    r.onTripleTapDown = [&](const QPointF&) { calls << "triple"; };
    // `after` is the time since the previous press, as the clock doesn't move between the press
    // and release of one click.
    auto click = [&](QPointF at, qint64 after, Qt::MouseButtons buttons = Qt::LeftButton) {
        now += after;
        r.pointerDown(at, at, buttons, true);
        r.pointerUp(at);
    };
    click({10, 10}, 0);
    click({12, 10}, 100);
    click({12, 12}, 100);
    click({12, 12}, 100); // a fourth press starts again
    // The second and third presses report "double" and "triple" with neither a down nor an up.
    // After the triple the count starts over, so the fourth press is a plain down and up.
    QCOMPARE(calls, QStringList({"down", "up", "double", "triple", "down", "up"}));
    r.reset();
    calls.clear();
    click({10, 10}, 0);
    click({10, 10}, 30); // less than 40 ms after the first press: a new sequence, no down
    QCOMPARE(calls, QStringList({"down", "up", "up"}));
    r.reset();
    calls.clear();
    click({10, 10}, 0);
    click({200, 10}, 100); // too far away: ignored altogether
    // The far press gives nothing at all, not even an up for its release.
    QCOMPARE(calls, QStringList({"down", "up"}));
    r.reset();
    calls.clear();
    // Moving more than 18 before the release gives a down but no up.
    now += 500;
    r.pointerDown({0, 0}, {0, 0}, Qt::LeftButton, true);
    r.pointerMove({30, 0});
    r.pointerUp({30, 0});
    QCOMPARE(calls, QStringList({"down"}));
    // A second press after the 300 ms window starts a new sequence.
    r.reset();
    calls.clear();
    click({10, 10}, 0);
    // Both kinds of time have to pass: the real wait runs the event loop past the timeout so that
    // a timer can fire, and the next click adds 400 ms to the fake clock.
    QTest::qWait(TapSequenceGestureRecognizer::doubleTapTimeoutMs + 80);
    click({10, 10}, 400);
    QCOMPARE(calls, QStringList({"down", "up", "down", "up"}));
}

void TestBlockEditor::autoScroller()
{
    struct Fake : ScrollController {
        double position = 50;
        double offset() const override { return position; }
        double maxScrollExtent() const override { return 100; }
        double viewportHeight() const override { return 300; }
        void jumpTo(double offset) override { position = offset; }
    } scroll;
    AutoScroller scroller;
    scroller.tick(); // nothing attached: a warning, no move
    scroller.attach(&scroll);
    scroller.startScrollingDown(0.5);
    scroller.tick();
    // One tick at speed 0.5 moves the page by 2.5, from 50 to 52.5.
    QCOMPARE(scroll.position, 52.5);
    scroller.stopScrollingDown();
    QVERIFY(!scroller.isScrollingDown());
    scroller.startScrollingUp(1.0);
    // Twenty ticks are more than it takes to get from 52.5 to the top. An overshoot would show as
    // a negative position, because the fake doesn't clamp.
    for (int i = 0; i < 20; ++i)
        scroller.tick();
    QCOMPARE(scroll.position, 0.0); // stops at the top
    scroller.stopScrolling();
    QCOMPARE(AxisOffset({54, 54}).toString(), QStringLiteral("[AxisOffset] - leading: 54, trailing: 54"));
}

void TestBlockEditor::clickAndType()
{
    EditorFixture f(QStringLiteral("hello world\n\nsecond"));
    QTest::mouseClick(f.target(), Qt::LeftButton, {}, f.pointAt(0, 5));
    QCOMPARE(f.caretOffset().value_or(-1), 5);
    QTest::keyClicks(f.target(), QStringLiteral(" there"));
    QCOMPARE(f.text(0), QStringLiteral("hello there world"));
    QTest::keyClick(f.target(), Qt::Key_Return);
    QTest::keyClicks(f.target(), QStringLiteral("new"));
    // After " there" the caret is at 11, so Return leaves "hello there" and moves " world" down.
    // "new" goes in front of that space. The written markdown ends every block with a blank line,
    // hence the trailing breaks.
    QCOMPARE(f.markdown(), QStringLiteral("hello there\n\nnew world\n\nsecond\n\n"));
}

namespace {

// Collects the regions a widget is asked to paint while `on`.
struct PaintSpy : QObject {
    QRegion region;
    // Lets the test leave out paints it causes itself, such as those from grabbing the viewport.
    bool on = false;
    // Returning false lets the event carry on to the widget, so watching the paints doesn't stop
    // them.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (on && event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

} // namespace

void TestBlockEditor::longParagraphEditRepaintsFromTheChangeDown_data()
{
    // Steps are separated by spaces. The ones before the last are setup, and only the repaint
    // caused by the last is measured.
    QTest::addColumn<QString>("edit");
    // The steps before the last one lead up to it (the page grew once already).
    QTest::newRow("new paragraph") << QStringLiteral("return backspace return");
    QTest::newRow("joined again") << QStringLiteral("return backspace");
    // One step with no setup before it. Its name matches neither "return" nor "backspace", so
    // `run` takes the branch that presses Backspace 90 times.
    QTest::newRow("a line's worth deleted") << QStringLiteral("backspace-line");
}

// An edit in a long paragraph repaints the lines from the change down, and every pixel that
// changed lies in what it repainted.
void TestBlockEditor::longParagraphEditRepaintsFromTheChangeDown()
{
    QFETCH(QString, edit);
    QString words;
    for (int i = 0; words.size() < 12000; ++i)
        words += QStringLiteral("word%1 ").arg(i % 17);
    EditorFixture f(QStringLiteral("intro\n\n") + words.trimmed() + QStringLiteral("\n\nlast"));
    // Deep inside the 12000 characters, so there are many lines above the change that must stay
    // unpainted and many below that may move.
    const int offset = 9000;
    f.caret(1, offset);
    QScrollBar* bar = f.view.verticalScrollBar();
    const QRectF caret = *f.blockEditor->layout()->getRectForPosition({f.id(1), TextNodePosition(offset)});
    // Scrolls the caret's line to about 300 pixels below the top of the viewport. That leaves room
    // above it in which an unwanted repaint would be seen.
    bar->setValue(int(f.blockEditor->layout()->mapToScene(caret.topLeft()).y()) - 300);
    QCoreApplication::processEvents();
    const int caretY = f.pointAt(1, offset).y();
    // The later check of the repainted area measures from caretY, so it means nothing unless the
    // scroll really put the caret there.
    QVERIFY(caretY > 250 && caretY < 350);
    const QList<QString> steps = edit.split(QLatin1Char(' '));
    auto run = [&](const QString& step) {
        if (step == QStringLiteral("return"))
            QTest::keyClick(f.target(), Qt::Key_Return);
        else if (step == QStringLiteral("backspace"))
            QTest::keyClick(f.target(), Qt::Key_Backspace);
        else
            for (int i = 0; i < 90; ++i)
                QTest::keyClick(f.target(), Qt::Key_Backspace);
    };
    // Stops one short of the end: the last step is run further down, while the spy is listening.
    for (qsizetype i = 0; i + 1 < steps.size(); ++i) {
        run(steps[i]);
        QCoreApplication::processEvents();
    }
    // Clears repaints still pending from the setup and the scroll, which would otherwise be
    // counted as part of the measured edit.
    QCoreApplication::processEvents();

    PaintSpy spy;
    f.view.viewport()->installEventFilter(&spy);
    const QImage before = f.view.viewport()->grab().toImage();
    // Switched on after the first grab and off before the second, because grabbing paints the
    // whole viewport and would make the region cover everything.
    spy.on = true;
    run(steps.last());
    // A repaint is queued and arrives through the event loop, so it has to be waited for.
    QTRY_VERIFY(!spy.region.isEmpty());
    // Further rounds collect follow-up repaints, so that a change painted in several passes is
    // counted in full.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    spy.on = false;
    const QImage after = f.view.viewport()->grab().toImage();
    // The loops below use the same coordinates in both images, which needs equal sizes.
    QCOMPARE(after.size(), before.size());

    // What lies well above the change was not painted again.
    QVERIFY2(spy.region.boundingRect().top() > caretY - 150, qPrintable(QStringLiteral("repainted from y %1, the caret at %2")
                                                                           .arg(spy.region.boundingRect().top()).arg(caretY)));
    int changed = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y)) {
                ++changed;
                // The other half of the check: painting too little leaves old pixels on the
                // screen, just as painting too much wastes work.
                if (!spy.region.contains(QPoint(x, y)))
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2 changed but was not repainted").arg(x).arg(y)));
            }
    // Without a changed pixel the loop above would pass having compared nothing.
    QVERIFY(changed > 0);
}

void TestBlockEditor::scrollToWhereThePageIsRunsNoAnimation()
{
    // Turning every fourth letter into a space makes 1000 short words, so the paragraph can wrap
    // and fill more than the 300 pixel high view.
    EditorFixture f(QStringLiteral("one\n\n") + QString(4000, QLatin1Char('a')).replace(QLatin1String("aaaa"), QLatin1String("aaa ")),
                    QSize(400, 300));
    QScrollBar* bar = f.view.verticalScrollBar();
    QVERIFY(bar->maximum() > 100);
    bar->setValue(bar->maximum());
    f.scroll->animateTo(f.scroll->offset() + 200, 100); // past the end: it stays
    // The target is cut back to the end of the page, where the view already is, so there is no
    // distance to run and no animation starts.
    QVERIFY(!f.scroll->isAnimating());
    QCOMPARE(bar->value(), bar->maximum());
    f.scroll->animateTo(0, 100);
    // A target that really differs does start one, which shows that isAnimating() can report true
    // and gives the check above its worth.
    QVERIFY(f.scroll->isAnimating());
    QTRY_COMPARE(bar->value(), 0);
}

void TestBlockEditor::typeOverSelection()
{
    EditorFixture f(QStringLiteral("hello world"));
    f.composer->setSelection(DocumentSelection({f.id(0), TextNodePosition(0)}, {f.id(0), TextNodePosition(5)}));
    // One key press both removes the selected "hello" and puts the letter in its place, leaving
    // the caret behind it at 1.
    QTest::keyClick(f.target(), Qt::Key_X);
    QCOMPARE(f.text(0), QStringLiteral("x world"));
    QCOMPARE(f.caretOffset().value_or(-1), 1);
}

void TestBlockEditor::backspaceAndDelete()
{
    EditorFixture f(QString::fromUtf8("ab👍🏽c\n\nnext"));
    // The thumb and its skin tone are two code points of two UTF-16 units each, so they fill
    // offsets 2 to 5 and 6 is just behind them. One Backspace has to take all four units, or half
    // a character would remain.
    f.caret(0, 6);
    QTest::keyClick(f.target(), Qt::Key_Backspace);
    QCOMPARE(f.text(0), QStringLiteral("abc"));
    f.caret(0, 3);
    // At the end of a paragraph there is no letter to delete, so the next block is joined on
    // instead.
    QTest::keyClick(f.target(), Qt::Key_Delete);
    QCOMPARE(f.markdown(), QStringLiteral("abcnext\n\n"));
}

void TestBlockEditor::backspaceOnHeadingDropsItsType()
{
    EditorFixture f(QStringLiteral("before\n\n## Title"));
    f.caret(1, 0);
    // A single press has to do both steps, dropping the type and merging.
    QTest::keyClick(f.target(), Qt::Key_Backspace);
    // The block type goes, then the plain paragraph merges into the one before.
    QCOMPARE(f.markdown(), QStringLiteral("beforeTitle\n\n"));
}

void TestBlockEditor::arrowKeys()
{
    EditorFixture f(QStringLiteral("hello world\n\nnext line"));
    f.caret(0, 0);
    // Alt+Right goes to the end of the word, from 0 to 5, and stops before the space.
    QTest::keyClick(f.target(), Qt::Key_Right, Qt::AltModifier);
    QCOMPARE(f.caretOffset().value_or(-1), 5);
    // Control+Right goes to the end of the line at 11. With Shift held the base stays at 5 and
    // only the extent moves.
    QTest::keyClick(f.target(), Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(f.composer->selection()->base.nodePosition, NodePosition(TextNodePosition(5)));
    QCOMPARE(f.caretOffset().value_or(-1), 11);
    QTest::keyClick(f.target(), Qt::Key_Down);
    QCOMPARE(f.composer->selection()->extent.nodeId, f.id(1));
    QTest::keyClick(f.target(), Qt::Key_Up);
    QCOMPARE(f.composer->selection()->extent.nodeId, f.id(0));
}

void TestBlockEditor::keyRepeatFilter()
{
    EditorFixture f(QStringLiteral("0123456789"));
    f.caret(0, 0);
    qint64 now = 1000;
    f.blockEditor->ime().setClock([&] { return now; });
    auto repeat = [&](qint64 after) {
        now += after;
        // The last argument marks the event as an auto-repeat, which is what the filter looks at.
        QKeyEvent event(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(f.target(), &event);
    };
    QTest::keyClick(f.target(), Qt::Key_Right); // the press acts
    QCOMPARE(f.caretOffset().value_or(-1), 1);
    // At 1500 on the fake clock. Though dropped, it sets the time that the next repeats are
    // measured from, which is why the one at 1560 is still too early.
    repeat(500); // the first repeat is dropped
    QCOMPARE(f.caretOffset().value_or(-1), 1);
    repeat(60); // 60 ms after the last accepted one: dropped
    QCOMPARE(f.caretOffset().value_or(-1), 1);
    // At 1621, which is 121 ms after the mark at 1500. It acts and becomes the new mark.
    repeat(61); // 121 ms after it: acts
    QCOMPARE(f.caretOffset().value_or(-1), 2);
    repeat(60);
    QCOMPARE(f.caretOffset().value_or(-1), 2);
    // At 1682, 61 ms after the repeat that acted at 1621. The one at 60 ms was dropped, so the
    // limit lies between the two.
    repeat(1);
    QCOMPARE(f.caretOffset().value_or(-1), 3);
    // Key releases never reach the actions.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(f.target(), &release);
    QCOMPARE(f.caretOffset().value_or(-1), 3);
}

void TestBlockEditor::inputMethodComposition()
{
    EditorFixture f(QStringLiteral("abc"));
    f.caret(0, 3);
    sendPreedit(f.blockEditor, f.scene, QStringLiteral("n"));
    // The new pre-edit replaces the one before it. Were it added instead, the text would read
    // "abcnni".
    sendPreedit(f.blockEditor, f.scene, QStringLiteral("ni"));
    // The composing text stands in the document, underlined.
    QCOMPARE(f.text(0), QStringLiteral("abcni"));
    auto* text = dynamic_cast<TextComponent*>(f.blockEditor->layout()->getComponentByNodeId(f.id(0)));
    QCOMPARE(text->selectableText().composingRange(), qMakePair(3, 5));
    // The candidate window sits at the caret.
    const QRectF cursor = f.blockEditor->inputMethodQuery(Qt::ImCursorRectangle).toRectF();
    const QRectF caret = *f.blockEditor->layout()->getRectForPosition({f.id(0), TextNodePosition(5)});
    QCOMPARE(cursor, f.blockEditor->layout()->mapRectToItem(f.blockEditor, caret));
    // An empty pre-edit with a commit string ends the composition: the letters at 3 to 5 give way
    // to the committed character.
    sendPreedit(f.blockEditor, f.scene, QString(), QStringLiteral("\u4F60"));
    QCOMPARE(f.text(0), QStringLiteral("abc\u4F60"));
    // -1 means that nothing is being composed, so the underline is gone as well.
    QCOMPARE(text->selectableText().composingRange().first, -1);
    QCOMPARE(f.caretOffset().value_or(-1), 4);
    // A syllable-separated composition committed as two ideographs.
    sendPreedit(f.blockEditor, f.scene, QStringLiteral("ni'hao"));
    QCOMPARE(f.text(0), QStringLiteral("abc\u4F60ni'hao"));
    // All six characters "ni'hao", the apostrophe included, are replaced by the two committed
    // ones. The ideograph from the earlier commit in front of them stays.
    sendPreedit(f.blockEditor, f.scene, QString(), QStringLiteral("\u4F60\u597D"));
    QCOMPARE(f.text(0), QStringLiteral("abc\u4F60\u4F60\u597D"));
}

void TestBlockEditor::kanaComposition()
{
    EditorFixture f(QStringLiteral("x"));
    // The paragraph starts out empty, so the composed letters are all the text it has and the
    // commit replaces the whole block's content.
    f.document->insertNodeAt(1, std::make_shared<ParagraphNode>(QStringLiteral("empty"), AttributedText()));
    f.caret(1, 0);
    sendPreedit(f.blockEditor, f.scene, QStringLiteral("n"));
    sendPreedit(f.blockEditor, f.scene, QStringLiteral("ni"));
    sendPreedit(f.blockEditor, f.scene, QString(), QStringLiteral("\u306B"));
    QCOMPARE(f.text(1), QStringLiteral("\u306B"));
    // Replacing everything in the block must neither remove the paragraph nor add another.
    QCOMPARE(f.document->nodeCount(), 2);
}

void TestBlockEditor::typedTextKeepsTheValueInStep_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("after");
    // Adding an "a" to a run of them gives the same text at several offsets, so here it is the
    // caret, expected at 2, that shows where the letter went.
    QTest::newRow("in a run of the same letter") << "aab" << 1 << "a" << "aaab";
    QTest::newRow("at the start") << "ab" << 0 << "x" << "xab";
    QTest::newRow("at the end") << "ab" << 2 << "c" << "abc";
    QTest::newRow("into an empty paragraph") << "" << 0 << "z" << "z";
}

// A typed letter lands at the caret, and the input method's value is the document's own text
// afterwards (shared, not a copy of its own: a long block is not copied on every keystroke).
void TestBlockEditor::typedTextKeepsTheValueInStep()
{
    QFETCH(QString, before);
    QFETCH(int, caret);
    QFETCH(QString, typed);
    QFETCH(QString, after);
    // An empty `before` can't be loaded as a block with text, so the fixture starts from "x" and
    // the node is emptied before the caret is set.
    EditorFixture f(before.isEmpty() ? QStringLiteral("x") : before);
    if (before.isEmpty())
        nodeAs<TextNode>(f.document->nodeAt(0))->setText(AttributedText());
    f.caret(0, caret);
    QTest::keyClicks(f.target(), typed);
    QCOMPARE(f.text(0), after);
    const int at = caret + int(typed.size());
    QCOMPARE(f.caretOffset().value_or(-1), at);
    const TextEditingValue& value = f.blockEditor->ime().currentTextEditingValue();
    QCOMPARE(value.text, after);
    QCOMPARE(value.selectionBase, at);
    QCOMPARE(value.selectionExtent, at);
    QVERIFY(!value.hasComposing());
    // Compares addresses, not characters. QString shares its data between copies, so equal
    // pointers prove that no second buffer was made, which the comparison of `text` above can't
    // tell.
    QCOMPARE(value.text.constData(), nodeAs<TextNode>(f.document->nodeAt(0))->plainText().constData());
}

void TestBlockEditor::outOfStepValueResynchronises()
{
    EditorFixture f(QStringLiteral("abc"));
    f.caret(0, 3);
    // The text changes behind the input method's back (another tool edits the node).
    nodeAs<TextNode>(f.document->nodeAt(0))->setText(AttributedText(QStringLiteral("xyzabc")));
    QTest::keyClick(f.target(), Qt::Key_D);
    // The caret is still at offset 3, which now lies between "xyz" and "abc". An edit worked out
    // from the old value "abc" would have put the letter at the end.
    QCOMPARE(f.text(0), QStringLiteral("xyzdabc"));
    QCOMPARE(f.blockEditor->ime().currentTextEditingValue().text, QStringLiteral("xyzdabc"));
}

void TestBlockEditor::blockSelectedIgnoresTyping()
{
    EditorFixture f(QStringLiteral("a\n\n---\n\nb"));
    f.composer->setSelection(DocumentSelection::collapsed({f.id(1), BinaryNodePosition()}));
    f.blockEditor->ime().syncWithDocument();
    // A block without text is shown to the input method as "*", which gives it one character that
    // can be deleted.
    QCOMPARE(f.blockEditor->ime().currentTextEditingValue().text, QStringLiteral("*"));
    QTest::keyClick(f.target(), Qt::Key_Q);
    QCOMPARE(f.markdown(), QStringLiteral("a\n\n---\n\nb\n\n"));
    // Deleting through the input method removes the block.
    f.blockEditor->ime().updateEditingValue(TextEditingValue{QString(), 0, 0, -1, -1});
    QCOMPARE(f.markdown(), QStringLiteral("a\n\nb\n\n"));
}

void TestBlockEditor::copyCutPaste()
{
    EditorFixture f(QStringLiteral("[3|2]left\n\n[3|1]right\n\ntail"));
    // The system clipboard outlives each test, so a test has to fill it before relying on what it
    // holds.
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Copy with a caret copies the whole block and selects it.
    f.caret(2, 1);
    QTest::keyClick(f.target(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), QStringLiteral("tail"));
    // The base moved from the caret at 1 to the start of the block, which shows the selection that
    // the copy made.
    QCOMPARE(f.composer->selection()->base.nodePosition, NodePosition(TextNodePosition(0)));
    // Whole blocks are copied as note text without their row prefixes.
    QTest::keyClick(f.target(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(f.target(), Qt::Key_C, Qt::ControlModifier);
    QVERIFY(!clipboard->text().contains(QLatin1Char('[')));
    QVERIFY(clipboard->text().startsWith(QStringLiteral("left")));
    // Cut a caret's block, paste it back at the start of another.
    f.caret(2, 0);
    // The caret had to be set again first: the selection from Control+A still covers all the
    // blocks and would have been cut whole.
    QTest::keyClick(f.target(), Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), QStringLiteral("tail"));
    QCOMPARE(f.text(2), QString()); // the last block is emptied rather than removed
    f.caret(0, 0);
    QTest::keyClick(f.target(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(f.text(0), QStringLiteral("tailleft"));
    // The caret ends behind the four pasted letters, not at the end of the block.
    QCOMPARE(f.caretOffset().value_or(-1), 4);
    // The input method's value is rebuilt 100 ms after Control+V.
    QTRY_COMPARE(f.blockEditor->ime().currentTextEditingValue().text, QStringLiteral("tailleft"));
}

void TestBlockEditor::copyKeepsBracketsOfTheText()
{
    // Only the row prefix of a block goes; "[digits|digits]" in the user's text stays, whether
    // the block is copied whole, in part or from a caret.
    EditorFixture f(QStringLiteral("[2|1]cell one\n\nsee [4|5] here"));
    QClipboard* clipboard = QGuiApplication::clipboard();
    QTest::keyClick(f.target(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(f.target(), Qt::Key_C, Qt::ControlModifier);
    QVERIFY2(clipboard->text().startsWith(QStringLiteral("cell one\n\nsee ")), qPrintable(clipboard->text()));
    // In "see [4|5] here" offset 2 is the second "e" and 11 is just behind the "h", so the
    // selection cuts into the words on both sides of the brackets.
    f.composer->setSelection(DocumentSelection({f.id(1), TextNodePosition(2)}, {f.id(1), TextNodePosition(11)}));
    QTest::keyClick(f.target(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), QStringLiteral("e [4|5] h"));
    f.caret(1, 1);
    QTest::keyClick(f.target(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), QStringLiteral("see [4|5] here"));
}

void TestBlockEditor::pasteSplitsParagraph()
{
    EditorFixture f(QStringLiteral("xyz"));
    f.caret(0, 2);
    QGuiApplication::clipboard()->setText(QStringLiteral("a\nb"));
    QTest::keyClick(f.target(), Qt::Key_V, Qt::ControlModifier);
    // The paragraph is split at 2: the first part joins "xy", the last part becomes a block of its
    // own, and the rest, "z", follows in another.
    QCOMPARE(f.markdown(), QStringLiteral("xya\n\nb\n\nz\n\n"));
    // The caret goes behind the pasted "b" in block 1, not to the "z" split off after it.
    QCOMPARE(f.composer->selection()->extent, DocumentPosition(f.id(1), TextNodePosition(1)));
    // At the end of a paragraph nothing is split.
    EditorFixture g(QStringLiteral("xyz"));
    g.caret(0, 3);
    // The clipboard still holds "a\nb" from the first paste. With nothing behind the caret no
    // empty paragraph may be left at the end.
    QTest::keyClick(g.target(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(g.markdown(), QStringLiteral("xyza\n\nb\n\n"));
    // Many paragraphs keep their order, and the caret ends after the last.
    EditorFixture h(QStringLiteral("xyz\n\nnext"));
    h.caret(0, 2);
    QGuiApplication::clipboard()->setText(QStringLiteral("a\nb\nc\nd"));
    QTest::keyClick(h.target(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(h.markdown(), QStringLiteral("xya\n\nb\n\nc\n\nd\n\nz\n\nnext\n\n"));
    // The blocks are "xya", "b", "c" and "d", so the last pasted one has index 3 and the caret
    // stands behind its single letter.
    QCOMPARE(h.composer->selection()->extent, DocumentPosition(h.id(3), TextNodePosition(1)));
}

void TestBlockEditor::pasteManyIntoListItemFails()
{
    EditorFixture f(QStringLiteral("* item"));
    f.caret(0, 2);
    QGuiApplication::clipboard()->setText(QStringLiteral("a\n\nb"));
    QTest::keyClick(f.target(), Qt::Key_V, Qt::ControlModifier);
    // The paste gives two paragraphs, which a list item doesn't take, and the document stays
    // exactly as it was, without even the first part.
    QCOMPARE(f.markdown(), QStringLiteral("* item\n\n"));
    // One part goes in.
    QGuiApplication::clipboard()->setText(QStringLiteral("Z"));
    QTest::keyClick(f.target(), Qt::Key_V, Qt::ControlModifier);
    // No caret is set in between, so this also shows that the refused paste left it at 2.
    QCOMPARE(f.markdown(), QStringLiteral("* itZem\n\n"));
}

void TestBlockEditor::cutTableKeepsMarkdown()
{
    EditorFixture f(QStringLiteral("a\n\n$$E = mc^2$$\n\nb"));
    // A block without text is selected through a BinaryNodePosition, so the cut takes the whole
    // block.
    f.composer->setSelection(DocumentSelection::collapsed({f.id(1), BinaryNodePosition()}));
    QTest::keyClick(f.target(), Qt::Key_X, Qt::ControlModifier);
    // The clipboard gets the block's markdown with its $$ marks, so pasted text still says what
    // kind of block it was.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("$$E = mc^2$$"));
    QCOMPARE(f.markdown(), QStringLiteral("a\n\nb\n\n"));
}

void TestBlockEditor::convertToHeaderKeepsStylesAndId()
{
    EditorFixture f(QStringLiteral("## **bold** tail"));
    const QString id = f.id(0);
    const QString before = f.markdown();
    // Makes sure the bold style was read in the first place, or the checks for keeping it would
    // prove nothing.
    QVERIFY(before.contains(QStringLiteral("**bold**")));
    f.caret(0, 0);
    convertToHeader(f.blockEditor->editContext(), 3, f.document->nodeAt(0), f.text(0));
    // Selections refer to a node by its id, so a converted block with a new id would leave the
    // caret pointing at nothing.
    QCOMPARE(f.id(0), id);
    QCOMPARE(f.markdown(), QStringLiteral("### **bold** tail\n\n"));
    // The caret moves from 0 to the end of "bold tail", which is 9 characters long.
    QCOMPARE(f.caretOffset().value_or(-1), 9);
    // The text after typed "#" marks keeps its styles too.
    convertToHeader(f.blockEditor->editContext(), 1, f.document->nodeAt(0), QStringLiteral("tail"));
    QCOMPARE(f.markdown(), QStringLiteral("# tail\n\n"));
}

void TestBlockEditor::typingStylesFollowCaret()
{
    EditorFixture f(QStringLiteral("a**b**\n\nab__c__\n\n"));
    f.caret(0, 0);
    QVERIFY(f.composer->typingPreferences().typingStyles().contains(Attributions::bold()));
    f.caret(1, 3);
    QVERIFY(f.composer->typingPreferences().typingStyles().contains(Attributions::italics()));
    // The same place as the caret above, but now a selection with its extent before its base. A
    // range offers no typing styles.
    f.composer->setSelection(DocumentSelection({f.id(1), TextNodePosition(3)}, {f.id(1), TextNodePosition(0)}));
    QVERIFY(f.composer->typingPreferences().typingStyles().isEmpty());
    // Bold toggled at a caret applies to what is typed next.
    f.caret(0, 1);
    QTest::keyClick(f.target(), Qt::Key_B, Qt::ControlModifier);
    QTest::keyClicks(f.target(), QStringLiteral("X"));
    QCOMPARE(f.text(0), QStringLiteral("aXb"));
}

void TestBlockEditor::doubleAndTripleClick()
{
    EditorFixture f(QStringLiteral("hello brave world"));
    const QPoint point = f.pointAt(0, 8);
    QTest::mouseClick(f.target(), Qt::LeftButton, {}, point);
    // Waits on the real clock: longer than the 40 ms below which a second press starts anew, and
    // well within the 300 ms window for a double click.
    QTest::qWait(60);
    QTest::mouseClick(f.target(), Qt::LeftButton, {}, point);
    // Offset 8 lies in "brave", which runs from 6 to 11. The third click widens the selection to
    // the whole paragraph, 0 to 17.
    QCOMPARE(f.composer->selection()->base.nodePosition, NodePosition(TextNodePosition(6)));
    QCOMPARE(f.composer->selection()->extent.nodePosition, NodePosition(TextNodePosition(11)));
    QTest::qWait(60);
    QTest::mouseClick(f.target(), Qt::LeftButton, {}, point);
    QCOMPARE(f.composer->selection()->base.nodePosition, NodePosition(TextNodePosition(0)));
    QCOMPARE(f.composer->selection()->extent.nodePosition, NodePosition(TextNodePosition(17)));
}

void TestBlockEditor::dragSelects()
{
    EditorFixture f(QStringLiteral("first block\n\nsecond block"));
    const QPoint from = f.pointAt(0, 2);
    const QPoint to = f.pointAt(1, 4);
    QTest::mousePress(f.target(), Qt::LeftButton, {}, from);
    // A short step comes first, so the drag begins inside the first block before the pointer jumps
    // to the second.
    QTest::mouseMove(f.target(), from + QPoint(10, 0));
    QTest::mouseMove(f.target(), to);
    QTest::mouseRelease(f.target(), Qt::LeftButton, {}, to);
    const DocumentSelection selection = *f.composer->selection();
    // The base is where the button went down, not the point 10 pixels further on that the first
    // move reached.
    QCOMPARE(selection.base, DocumentPosition(f.id(0), TextNodePosition(2)));
    QCOMPARE(selection.extent.nodeId, f.id(1));
    QCOMPARE(selection.extent.nodePosition.asText()->offset, 4);
}

void TestBlockEditor::clickBelowLastBlockGoesToLineEnd()
{
    EditorFixture f(QStringLiteral("only block"));
    f.caret(0, 2);
    // The point is below the only block but straight under offset 2. A caret at 10 shows that the
    // horizontal position isn't used there.
    const QPoint below = f.pointAt(0, 2) + QPoint(0, 120);
    QTest::mouseClick(f.target(), Qt::LeftButton, {}, below);
    QCOMPARE(f.caretOffset().value_or(-1), 10);
}

void TestBlockEditor::keepsExtentVisible()
{
    QString markdown;
    for (int i = 0; i < 60; ++i)
        markdown += QStringLiteral("line %1\n\n").arg(i);
    EditorFixture f(markdown, QSize(600, 300));
    // The caret is set further down while the page is at the top, so any offset above 0 comes from
    // following the caret.
    QCOMPARE(f.scroll->offset(), 0.0);
    f.caret(40, 0);
    QTRY_VERIFY(f.scroll->offset() > 0);
    const QRectF rect = *f.blockEditor->layout()->getRectForPosition({f.id(40), TextNodePosition(0)});
    // The offset can pass 0 before the scroll has finished, so this waits until the caret's lower
    // edge is inside the view.
    QTRY_VERIFY(rect.bottom() <= f.scroll->offset() + f.scroll->viewportHeight());
}

void TestBlockEditor::focusLossClearsSelection()
{
    EditorFixture f(QStringLiteral("abc"));
    f.caret(0, 1);
    QVERIFY(f.blockEditor->ime().isAttachedToIme());
    // Focus is taken from the item itself here, which ends the selection and the input method's
    // connection. A switch of windows is treated differently, see windowSwitchKeepsSelection().
    f.blockEditor->clearFocus();
    QVERIFY(!f.composer->selection());
    QVERIFY(!f.blockEditor->ime().isAttachedToIme());
}

void TestBlockEditor::heldArrowDoesNotScrollThePage()
{
    // The repeats the filter drops still belong to the text: the view never scrolls on them.
    QStringList paragraphs;
    for (int i = 0; i < 80; ++i)
        paragraphs << QStringLiteral("line %1").arg(i);
    EditorFixture f(paragraphs.join(QStringLiteral("\n\n")), QSize(600, 300));
    f.caret(3, 0);
    QScrollBar* bar = f.view.verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    bar->setValue(0);
    qint64 now = 1000;
    f.blockEditor->ime().setClock([&] { return now; });
    for (int i = 0; i < 3; ++i) {
        // The repeats come 10 ms apart, so the filter drops all three: the first for being the
        // first, the others for coming too soon.
        now += 10;
        QKeyEvent event(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(f.target(), &event);
    }
    // QGraphicsView scrolls by itself on an arrow key that nobody accepted, so a dropped repeat
    // still has to be accepted.
    QCOMPARE(bar->value(), 0);
    QCOMPARE(f.caretOffset().value_or(-1), 0);
}

void TestBlockEditor::windowSwitchKeepsSelection()
{
    // Another window coming to the front (Alt+Tab) leaves the caret and the selection alone.
    EditorFixture f(QStringLiteral("abcdef"));
    f.composer->setSelection(DocumentSelection({f.id(0), TextNodePosition(1)}, {f.id(0), TextNodePosition(4)}));
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(&f.view, &out);
    // The item really did lose focus, so the kept selection below isn't just the result of an
    // event that went nowhere.
    QVERIFY(!f.blockEditor->hasFocus());
    QVERIFY(f.composer->selection());
    QCOMPARE(f.composer->selection()->extent.nodePosition, NodePosition(TextNodePosition(4)));
    QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(&f.view, &in);
    QTRY_VERIFY(f.blockEditor->hasFocus());
    QVERIFY(f.composer->selection());
    QTest::keyClicks(f.target(), QStringLiteral("X"));
    // The letter replaces "bcd" at 1 to 4, which shows that the selection and the typing both
    // survived the round trip.
    QCOMPARE(f.text(0), QStringLiteral("aXef"));
}

void TestBlockEditor::clickEndsComposition_data()
{
    QTest::addColumn<QString>("commit"); // what the input method commits when asked (null: nothing)
    QTest::addColumn<QString>("expected");
    QTest::newRow("the input method commits") << QStringLiteral("\u4F60") << QStringLiteral("abc\u4F60");
    // The null string makes the commit request in the test return without sending anything.
    QTest::newRow("nothing committed") << QString() << QStringLiteral("abc");
}

void TestBlockEditor::clickEndsComposition()
{
    // A click elsewhere during a composition: what the input method commits lands where the
    // pre-edit stood, and no pre-edit letters stay behind.
    QFETCH(QString, commit);
    QFETCH(QString, expected);
    EditorFixture f(QStringLiteral("abc\n\ndefg"));
    f.caret(0, 3);
    sendPreedit(f.blockEditor, f.scene, QStringLiteral("ni"));
    QCOMPARE(f.text(0), QStringLiteral("abcni"));
    int asked = 0;
    // Takes the place of the request to the platform's input method. Like an input method that
    // answers at once, it sends the commit while the click is still being handled.
    f.blockEditor->ime().setCommitRequest([&] {
        ++asked;
        if (commit.isNull())
            return;
        QInputMethodEvent event(QString(), {});
        event.setCommitString(commit);
        f.scene.sendEvent(f.blockEditor, &event);
    });
    QTest::mouseClick(f.target(), Qt::LeftButton, {}, f.pointAt(1, 2));
    // One click asks once; a second request could commit the same text twice.
    QCOMPARE(asked, 1);
    QCOMPARE(f.text(0), expected);
    QCOMPARE(f.text(1), QStringLiteral("defg"));
    QTRY_COMPARE(f.composer->selection()->extent.nodeId, f.id(1));
    QTest::keyClicks(f.target(), QStringLiteral("x"));
    QCOMPARE(f.text(0), expected);
    // The letter lands at offset 2 of the clicked block, so the input method's value was moved to
    // that block and nothing of the old composition is left in it.
    QCOMPARE(f.text(1), QStringLiteral("dexfg"));
}

void TestBlockEditor::newEditorClearsSelection()
{
    EditorFixture f(QStringLiteral("abc"));
    f.caret(0, 1);
    auto other = std::make_shared<MutableDocument>(NodeList{p("other text")("o")});
    other->addListeners();
    f.blockEditor->setEditor(std::make_shared<DocumentEditor>(other));
    // The selection names a node of the old document, which the new one doesn't have.
    QVERIFY(!f.composer->selection());
    QVERIFY(f.blockEditor->layout()->getComponentByNodeId(QStringLiteral("o")));
    // The fixture still holds the old document, so f.id(0) is the id of the block that has to be
    // gone from the layout.
    QVERIFY(!f.blockEditor->layout()->getComponentByNodeId(f.id(0)));
    // Typing goes to the new document.
    f.composer->setSelection(DocumentSelection::collapsed({QStringLiteral("o"), TextNodePosition(5)}));
    QTest::keyClicks(f.target(), QStringLiteral("!"));
    QCOMPARE(nodeAs<TextNode>(other->nodeAt(0))->plainText(), QStringLiteral("other! text"));
}

void TestBlockEditor::shrunkEditorLeavesNoStaleIndexEntry_data()
{
    // Each way makes the editor less than half as tall: fewer blocks, a shorter document, or lines
    // that no longer wrap.
    QTest::addColumn<QString>("how");
    QTest::newRow("blocks deleted") << "delete";
    QTest::newRow("another document") << "document";
    QTest::newRow("wider") << "wider";
}

// The scene's index must drop the editor from every place its old, taller rect covered. An entry
// left behind is reached by the next query or paint there, after the editor is gone.
void TestBlockEditor::shrunkEditorLeavesNoStaleIndexEntry()
{
    QFETCH(QString, how);
    QString markdown;
    for (int i = 0; i < 120; ++i)
        markdown += QStringLiteral("paragraph %1 with words enough to wrap at a narrow width\n\n").arg(i);
    auto document = documentFromMarkdown(markdown);
    document->addListeners();
    auto composer = std::make_shared<DocumentComposer>();
    QGraphicsScene scene(QRectF(0, 0, 2000, 40000));
    // A fixed depth splits the scene into many small areas, so the tall editor is listed in a lot
    // of them and a single one left over can be found.
    scene.setBspTreeDepth(8);
    auto* editor = new BlockEditor(std::make_shared<DocumentEditor>(document), composer);
    editor->setTextStyleBuilder(testTextStyle);
    // The narrow width wraps each paragraph over several lines, which the "wider" row later
    // undoes.
    editor->setWidth(300);
    scene.addItem(editor);
    editor->layout()->ensureLaidOut();
    const QRectF tall = editor->sceneBoundingRect();
    QVERIFY(tall.height() > 4000);
    // Shows that the query finds the editor under its tall rect, without which the later checks
    // that it is gone would prove nothing.
    QVERIFY(scene.items(tall).contains(editor));

    if (how == QLatin1String("delete")) {
        // Deletes from the end and keeps one block, so the editor shrinks without becoming empty.
        while (document->nodeCount() > 1)
            document->deleteNodeAt(document->nodeCount() - 1);
    } else if (how == QLatin1String("document")) {
        auto other = std::make_shared<MutableDocument>(NodeList{p("short")("s")});
        other->addListeners();
        editor->setEditor(std::make_shared<DocumentEditor>(other));
    } else {
        editor->setWidth(1900);
    }
    editor->layout()->ensureLaidOut();
    QTRY_VERIFY(editor->sceneBoundingRect().height() < tall.height() / 2);

    // Starts 10 below the shrunken editor and is as high as the old bottom edge, so it covers all
    // the space that was given up.
    const QRectF below(0, editor->sceneBoundingRect().bottom() + 10, 2000, tall.bottom());
    QVERIFY(!scene.items(below).contains(editor));
    // removeItem() hands ownership back to the caller, so the editor has to be deleted here. The
    // scene lives on and is queried afterwards.
    scene.removeItem(editor);
    delete editor;
    // With an entry left behind this reads the freed editor.
    QVERIFY(scene.items(below).isEmpty());
    QVERIFY(scene.items(tall).isEmpty());
}

// Makes the application object and runs the slots. The .moc file has to be included after the
// class, because a Q_OBJECT class declared in a .cpp has its generated code there.
QTEST_MAIN(TestBlockEditor)
#include "tst_block_editor.moc"
