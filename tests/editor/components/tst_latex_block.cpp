/*
 * Drives the formula block inside a whole editor: selecting it, editing its source, confirming or
 * leaving, aligning, and drawing the result. Each test but the key filter's builds a BlockFixture
 * from markdown and takes the formula's view and node from it by block index. Edits go from the
 * source editor to the node on confirming, and the view follows once the layout is flushed, so
 * tests flush before they look at the view. Focus, blinking and rendering change through the event
 * loop and are waited for.
 */
#include "block_fixture.h"

#include "document/latex_node.h"
#include "editor/components/icon_button_item.h"
#include "editor/components/latex_component.h"
#include "editor/components/latex_formula.h"
#include "editor/components/latex_source_editor.h"

#include <QInputMethodEvent>
#include <QPushButton>

using blocks::LatexComponent;

namespace {

// A formula (node 1) between two paragraphs.
QString formulaNote(const QString& formula) { return "before\n\n" + formula + "\n\nafter"; }

} // namespace

class TestLatexBlock : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the tests. The blink time is static, so the short value holds for every
    // block made here and the caret test need not wait long for a change.
    void initTestCase() { LatexComponent::blinkMs = 40; }

    void aNewEmptyFormulaOpensTheSourceEditorWhenSelected()
    {
        BlockFixture f("before\n\nafter");
        auto formula = std::make_shared<LatexNode>(QString(), "f1", QString());
        f.document->insertNodeAt(1, formula);
        auto* latex = f.view<LatexComponent>(1);
        QVERIFY(latex);
        QCOMPARE(latex->shown(), LatexComponent::Shown::Placeholder);
        QVERIFY(!latex->isEditing());
        // Selecting is enough to open the editor only because the formula is empty; a block that
        // has a formula stays closed until edit() is called.
        f.selectBlock(1);
        QVERIFY(latex->isEditing());
        LatexSourceEditor* editor = latex->sourceEditor();
        QVERIFY(editor);
        QVERIFY(editor->edit()->placeholderText().startsWith("Please enter TeX formula, e.g. f(x)=\\sum"));
        QVERIFY(editor->edit()->placeholderText().contains(" or\n\\begin{bmatrix}"));
        QVERIFY(f.waitFor([&] { return editor->edit()->hasFocus(); }, 2000));
        // Comparing the whole list also shows that the host was told once, with no repeated or
        // opposite notice.
        QCOMPARE(f.host->latexFocus, QList<bool>{true});
        // The source editor's focus keeps the block selected and stops the caret's blink.
        QVERIFY(latex->isSelected());
        QVERIFY(!latex->isBlinking());
        QVERIFY(latex->size().height() > LatexComponent::minHeight - 1);
    }

    void confirmingStoresBodyAndDelimiterKind_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("kind");
        QTest::newRow("bare") << "x^2" << "x^2" << "$$";
        QTest::newRow("inline") << "\\(a+b\\)" << "a+b" << "\\(";
        QTest::newRow("display") << "\\[a\\]" << "a" << "\\[";
        QTest::newRow("dollar") << "$y$" << "y" << "$$";
    }
    void confirmingStoresBodyAndDelimiterKind()
    {
        QFETCH(QString, source);
        QFETCH(QString, body);
        QFETCH(QString, kind);
        BlockFixture f(formulaNote("$$z$$"));
        auto* latex = f.view<LatexComponent>(1);
        f.selectBlock(1);
        latex->edit();
        // The editor is given the body alone; the dollars around "z" are not offered for editing.
        QCOMPARE(latex->sourceEditor()->edit()->toPlainText(), QStringLiteral("z"));
        latex->sourceEditor()->edit()->setPlainText(source);
        int saves = 0;
        // Set after the text was typed, so the count covers only what confirming does to the
        // document.
        f.document->setChangeCallback([&] { ++saves; });
        latex->sourceEditor()->confirmButton()->click();
        QVERIFY(!latex->isEditing());
        QCOMPARE(f.node<LatexNode>(1)->text(), body);
        QCOMPARE(f.node<LatexNode>(1)->altText(), kind);
        QVERIFY(saves >= 1);
        // The node changes at once, but the view takes over the new formula when the layout is
        // brought up to date.
        f.blockEditor->layout()->flush();
        QCOMPARE(latex->formula(), body);
    }

    // Aligning writes the block's alignment, never the delimiter kind.
    void aligningKeepsTheDelimiterKind()
    {
        BlockFixture f(formulaNote("\\(a+b\\)"));
        auto* latex = f.view<LatexComponent>(1);
        QCOMPARE(f.node<LatexNode>(1)->altText(), QStringLiteral("\\("));
        f.selectBlock(1);
        QCOMPARE(latex->toolButtons().size(), 4);
        QVERIFY(latex->toolButtons().at(3)->isVisible());
        latex->toolButtons().at(3)->click(); // right
        f.blockEditor->layout()->flush();
        QCOMPARE(f.node<LatexNode>(1)->alignment(), QStringLiteral("r"));
        QCOMPARE(f.node<LatexNode>(1)->altText(), QStringLiteral("\\("));
        // The saved markdown keeps the \( \) pair, so aligning must not rewrite the user's
        // delimiters.
        QVERIFY(f.markdown().contains(QStringLiteral("\\(a+b\\)")));
        // Kept by value for the comparison below, since the next click moves the drawing.
        const QRectF right = latex->contentRect();
        latex->toolButtons().at(1)->click(); // left
        f.blockEditor->layout()->flush();
        QVERIFY(latex->contentRect().left() < right.left());
        QCOMPARE(f.node<LatexNode>(1)->altText(), QStringLiteral("\\("));
    }

    void emptySourceKeepsTheEditorOpen()
    {
        BlockFixture f(formulaNote("$$z$$"));
        auto* latex = f.view<LatexComponent>(1);
        f.selectBlock(1);
        latex->edit();
        latex->sourceEditor()->edit()->clear();
        // Confirming blank source does write the empty text to the node, but the block then shows
        // its placeholder and leaves the editor open for another try.
        latex->confirm();
        f.blockEditor->layout()->flush();
        QCOMPARE(f.node<LatexNode>(1)->text(), QString());
        QCOMPARE(latex->shown(), LatexComponent::Shown::Placeholder);
        QVERIFY(latex->isEditing());
    }

    void editDropsDollarsAndLeavingDiscards()
    {
        BlockFixture f(formulaNote("$$\\frac{a}{b}$$"));
        auto* latex = f.view<LatexComponent>(1);
        f.selectBlock(1);
        QVERIFY(!latex->isEditing());
        latex->edit();
        QCOMPARE(latex->sourceEditor()->edit()->toPlainText(), QStringLiteral("\\frac{a}{b}"));
        latex->sourceEditor()->edit()->setPlainText("\\frac{c}{d}");
        // Losing the selection closes the editor without confirming, so the typed \frac{c}{d} is
        // dropped and the node keeps its old text.
        f.clearSelection();
        QVERIFY(!latex->isEditing());
        QCOMPARE(f.node<LatexNode>(1)->text(), QStringLiteral("\\frac{a}{b}"));
        // One line break means that the hint is two lines long.
        QCOMPARE(LatexSourceEditor::hintText().count('\n'), 1);
        QCOMPARE(latexEditText("$a$+b"), QStringLiteral("a+b"));
    }

    void theKeyFilterSwallowsEnterDownAndTab_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("swallowed");
        QTest::newRow("enter") << int(Qt::Key_Return) << 0 << true;
        QTest::newRow("keypad enter") << int(Qt::Key_Enter) << 0 << true;
        QTest::newRow("down") << int(Qt::Key_Down) << 0 << true;
        QTest::newRow("tab") << int(Qt::Key_Tab) << 0 << true;
        // The same key passes once Ctrl is held, so the filter has to look at the modifiers as
        // well as the key.
        QTest::newRow("ctrl+tab") << int(Qt::Key_Tab) << int(Qt::ControlModifier) << false;
        QTest::newRow("up") << int(Qt::Key_Up) << 0 << false;
        QTest::newRow("letter") << int(Qt::Key_A) << 0 << false;
    }
    void theKeyFilterSwallowsEnterDownAndTab()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, swallowed);
        LatexSourceEdit edit;
        QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(edit.swallows(event), swallowed);
        // During a composition every key passes.
        QInputMethodEvent compose(QStringLiteral("x"), {});
        // Uncommitted text from an input method starts a composition. Enter or Down may then be
        // meant for choosing a candidate, so the very key judged above has to pass now.
        QCoreApplication::sendEvent(&edit, &compose);
        QVERIFY(edit.isComposing());
        QVERIFY(!edit.swallows(event));
        // Enter adds no line.
        LatexSourceEdit plain;
        // A fresh editor is needed because the first one is still composing and would let Enter
        // through.
        plain.setPlainText("a");
        QTest::keyClick(&plain, Qt::Key_Return);
        QCOMPARE(plain.toPlainText(), QStringLiteral("a"));
    }

    void theFormulaRendersOrShowsItsError()
    {
        // The paragraphs take indexes 0 and 2, so the formulas are blocks 1 and 3. The second
        // cannot be mended by closing its brace: \frac{a} still lacks a denominator, so it ends as
        // an error.
        BlockFixture f(formulaNote("$$x^2+\\frac{1}{2}$$") + "\n\n$$\\frac{a$$");
        auto* good = f.view<LatexComponent>(1);
        auto* bad = f.view<LatexComponent>(3);
        QVERIFY(good && bad);
        // Either state is right at this point: the source shows while the render is under way, and
        // the drawing shows if it is already there.
        QVERIFY(good->shown() == LatexComponent::Shown::Source || good->shown() == LatexComponent::Shown::Drawing);
        QVERIFY(f.waitFor([&] { return good->shown() == LatexComponent::Shown::Drawing; }, 30000));
        QVERIFY(good->contentRect().width() > 10);
        QVERIFY(f.waitFor([&] { return bad->shown() == LatexComponent::Shown::Error; }, 30000));
        QVERIFY(!bad->error().isEmpty());
        // The block is at least 86 high and grows with the drawing.
        QVERIFY(good->size().height() >= LatexComponent::minHeight);
    }

    void theBlockCaretBlinksOnItsSide()
    {
        BlockFixture f(formulaNote("$$x$$"));
        auto* latex = f.view<LatexComponent>(1);
        QVERIFY(!latex->isBlinking());
        f.selectBlock(1);
        QVERIFY(latex->isBlinking());
        // The caret may be in either phase now, so the test waits for a change and not for a given
        // state.
        const bool phase = latex->caretVisible();
        QVERIFY(f.waitFor([&] { return latex->caretVisible() != phase; }, 2000));
        latex->edit();
        // Blinking stops when the source editor gets the focus, which may come only after the
        // event loop has run, hence the wait.
        QVERIFY(f.waitFor([&] { return !latex->isBlinking(); }, 2000));
        f.clearSelection();
        QVERIFY(!latex->isBlinking());
        // Leaving the block must also tell the host that the formula no longer has the focus.
        QCOMPARE(f.host->latexFocus.last(), false);
    }
};

QTEST_MAIN(TestLatexBlock)
#include "tst_latex_block.moc"
