/*
 * Tests code blocks at three levels: highlight runs as plain data, the CodeText item that lays out
 * and paints lines, and the CodeComponent inside an editor. The first two use span trees and runs
 * made by hand, so their results don't depend on the highlighting engine. The component tests
 * share one engine, set up before the first case and taken away after the last. Highlighting
 * arrives later than the text, so they poll until shownRuns() is exact, and they flush the layout
 * where a change of caret, text or palette must show at once.
 */
#include "block_fixture.h"

#include "document/code_node.h"
#include "editor/components/code_component.h"
#include "editor/components/code_highlighter.h"
#include "editor/components/code_runs.h"
#include "editor/components/code_text.h"
#include "editor/components/highlight_view.h"
#include "editor/components/icon_button_item.h"
#include "editor/components/searchable_dropdown.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

using blocks::CodeComponent;

namespace {

// Without a colour the span's style stays unset, which is not the same as an empty style: it marks
// text that has no styling of its own.
HighlightSpan leaf(const QString& text, std::optional<QColor> color = std::nullopt)
{
    HighlightSpan span;
    span.text = text;
    if (color) {
        span.style = HighlightStyle();
        span.style->color = color;
    }
    return span;
}

// "int x" highlighted as a keyword and plain text, in the light theme.
CodeRuns sampleRuns(const QString& keyword, const QString& rest)
{
    // The spans' texts joined together equal the source passed along. That has to hold, since a
    // tree that doesn't match its source gives plain runs.
    HighlightSpan root;
    root.style = highlightBaseStyle(HighlightTheme::atomOneLight());
    root.children = {leaf(keyword, QColor(Qt::red)), leaf(rest)};
    return codeRunsOf(root, keyword + rest, HighlightTheme::atomOneLight());
}

// The style index of each character.
QList<int> stylesPerChar(const CodeRuns& runs)
{
    // Characters that no run covers keep index 0. Runs must stay within the text, as the loop
    // writes by position.
    QList<int> out(runs.text.size(), 0);
    for (const CodeRun& run : runs.runs)
        for (int i = run.start; i < run.start + run.length; ++i)
            out[i] = run.style;
    return out;
}

// Puts the block between two paragraphs, which makes it node 1 of three; the component tests rely
// on that index. No line break is added after the code, so the closing fence follows its last
// character directly.
QString codeNote(const QString& language, const QString& code)
{
    return QStringLiteral("before\n\n```") + language + QLatin1Char('\n') + code + QStringLiteral("```\n\nafter");
}

// Runs as a small highlighter would make them: words, numbers and "/* */" comments (which reach
// across lines) in styles 1, 2 and 3, the rest in the base style; `plain` gives the base style only.
std::vector<CodeRun> toyRuns(const QString& text, bool plain = false)
{
    std::vector<CodeRun> runs;
    bool comment = false;
    for (int i = 0; i < text.size(); ++i) {
        int style = 0;
        if (!plain) {
            if (!comment && text.mid(i, 2) == QLatin1String("/*"))
                comment = true;
            if (comment)
                style = 3;
            else if (text.at(i).isLetter())
                style = 1;
            else if (text.at(i).isDigit())
                style = 2;
            // Checked after the style is chosen, so the closing slash still counts as part of the
            // comment and the next character is the first outside it.
            if (comment && i > 0 && text.mid(i - 1, 2) == QLatin1String("*/"))
                comment = false;
        }
        // Neighbours of the same style are merged, so the runs cover the text in order, without
        // gaps, and two adjacent runs always differ in style.
        if (!runs.empty() && runs.back().style == style && runs.back().start + runs.back().length == i)
            ++runs.back().length;
        else
            runs.push_back({i, 1, style});
    }
    return runs;
}

// The index is the style number that toyRuns() gives, with 0 left as the base format. Weight and
// slant vary besides the colour, so a line painted with an outdated style differs in shape as
// well.
std::vector<QTextCharFormat> toyFormats()
{
    std::vector<QTextCharFormat> formats(4);
    formats[1].setForeground(QColor(Qt::blue));
    formats[2].setForeground(QColor(Qt::red));
    formats[2].setFontWeight(QFont::Bold);
    formats[3].setForeground(QColor(Qt::darkGreen));
    formats[3].setFontItalic(true);
    return formats;
}

// Both items compared in a test must get the same font from here, or their pictures would differ
// for reasons other than the edit.
void setCodeFont(CodeText& code)
{
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(16);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    code.setFont(font, 28.8);
}

// Paints the item directly, without a scene, so two items can be compared pixel by pixel.
QImage renderedCode(CodeText& code)
{
    const QRectF box = code.boundingRect();
    // The size is rounded to whole pixels, and the extra pixel keeps a fractional edge: a width of
    // 100.4 rounds to 100 and gets 101.
    QImage image(box.size().toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Moves the top left corner of the item's box to the image's origin, since the box need not
    // start at zero.
    painter.translate(-box.topLeft());
    QStyleOptionGraphicsItem option;
    // The whole box is declared exposed, so that an item painting just the exposed part still
    // draws each of its lines.
    option.exposedRect = box;
    code.paint(&painter, &option, nullptr);
    painter.end();
    return image;
}

} // namespace

class TestCodeBlock : public QObject
{
    Q_OBJECT
    std::unique_ptr<CodeHighlighter> m_highlighter;

private slots:
    void initTestCase()
    {
        // One engine for all cases (loading highlight.js takes a while).
        m_highlighter = std::make_unique<CodeHighlighter>();
        // Warmed up before the pointer is published, so that the waits in the cases don't have to
        // include the engine's loading.
        m_highlighter->warmUp();
        RecordingHost::sharedHighlighter = m_highlighter.get();
    }
    void cleanupTestCase()
    {
        // The shared pointer is cleared before the engine is destroyed, so nothing can reach it
        // through the host afterwards.
        RecordingHost::sharedHighlighter = nullptr;
        m_highlighter.reset();
    }

    // The text before the edit is "int x". In the rows, typed text takes the style of the
    // character before it, or at the very start that of the keyword following it; text that
    // replaces everything takes the first style.
    void runsAreCarriedOverAnEdit_data()
    {
        QTest::addColumn<QString>("newText");
        QTest::addColumn<QList<int>>("styles"); // 1: the keyword's style, 0: base
        QTest::newRow("typed after the keyword") << "intt x" << QList<int>{1, 1, 1, 1, 0, 0};
        QTest::newRow("typed at the start") << "aint x" << QList<int>{1, 1, 1, 1, 0, 0};
        QTest::newRow("typed at the end") << "int xy" << QList<int>{1, 1, 1, 0, 0, 0};
        QTest::newRow("deleted in the keyword") << "it x" << QList<int>{1, 1, 0, 0};
        QTest::newRow("everything replaced") << "ab" << QList<int>{1, 1};
        QTest::newRow("emptied") << "" << QList<int>{};
    }
    void runsAreCarriedOverAnEdit()
    {
        QFETCH(QString, newText);
        QFETCH(QList<int>, styles);
        const CodeRuns before = sampleRuns("int", " x");
        QVERIFY(before.exact);
        const CodeRuns after = carryCodeRuns(before, newText);
        QCOMPARE(after.text, newText);
        QVERIFY(!after.exact);
        QList<int> got = stylesPerChar(after);
        // Style numbers are whatever codeRunsOf() handed out, so they are reduced to 1 for the
        // keyword's style and 0 for others before they are compared.
        for (int& s : got)
            s = s == stylesPerChar(before).at(0) ? 1 : 0;
        QCOMPARE(got, styles);
    }

    // The highlighter sees a tab as four spaces; its runs are mapped back onto the tab.
    void runsMapBackOntoTabs()
    {
        // The spans hold 9 characters and the source 6. Mapped back, index 0 is the tab, 1 to 3
        // are "int" and 4 is the space, so the tab must share its style with the space and not
        // with the keyword.
        HighlightSpan root;
        root.style = highlightBaseStyle(HighlightTheme::atomOneLight());
        root.children = {leaf("    "), leaf("int", QColor(Qt::red)), leaf(" x")};
        const CodeRuns runs = codeRunsOf(root, "\tint x", HighlightTheme::atomOneLight());
        QCOMPARE(runs.text, QStringLiteral("\tint x"));
        const QList<int> styles = stylesPerChar(runs);
        QCOMPARE(styles.size(), 6);
        QCOMPARE(styles.at(0), styles.at(4));
        QVERIFY(styles.at(1) != styles.at(0));
        QCOMPARE(styles.at(1), styles.at(3));
        // A span that does not match the source falls back to plain runs.
        QCOMPARE(codeRunsOf(root, "other", HighlightTheme::atomOneLight()).runs.size(), size_t(1));
    }

    // Pins the cost of an edit by counting the lines laid out again. One run in a single format
    // covers the text, so changes of highlight play no part in the counts.
    void aKeystrokeLaysOutOneLineAgain()
    {
        QStringList lines;
        for (int i = 0; i < 2000; ++i)
            lines << QStringLiteral("line %1 of the block").arg(i);
        QString text = lines.join('\n');
        auto key = std::make_shared<ComponentKey>("c");
        CodeText code(key);
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setPixelSize(16);
        code.setFont(font, 28.8);
        const std::vector<QTextCharFormat> formats{QTextCharFormat()};
        code.setContent(text, {{0, int(text.size()), 0}}, formats);
        QCOMPARE(code.lineCount(), 2000);
        QCOMPARE(code.lastRelaidLines(), 2000);

        // Lands inside the word, giving "lineX 1000", so the number of lines stays the same and
        // one line differs.
        text.insert(text.indexOf("line 1000") + 4, 'X');
        code.setContent(text, {{0, int(text.size()), 0}}, formats);
        QCOMPARE(code.lastRelaidLines(), 1);
        text.insert(text.indexOf("line 1500"), "new line\n");
        code.setContent(text, {{0, int(text.size()), 0}}, formats);
        QCOMPARE(code.lineCount(), 2001);
        QCOMPARE(code.lastRelaidLines(), 2); // the new line and the one it was typed into
        // The same content set again must cost nothing.
        code.setContent(text, {{0, int(text.size()), 0}}, formats);
        QCOMPARE(code.lastRelaidLines(), 0);

        // Positions and points agree, also after the edit.
        const int offset = int(text.indexOf("line 1700")) + 3;
        const QPointF point = *code.getOffsetForPosition(TextNodePosition(offset));
        QCOMPARE(point.y(), 1701 * 28.8);
        // Half a unit right and 5 down stays near the left edge of the same character on the same
        // line, so the way back must give the same offset.
        QCOMPARE(code.getPositionAtOffset(point + QPointF(0.5, 5))->asText()->offset, offset);
        const auto up = code.getPositionOneLineUp(TextNodePosition(offset));
        QCOMPARE(up->asText()->offset, int(text.indexOf("line 1699")) + 3);
        // Offset 2 is on the first line and the end of the text on the last, so there is no line
        // to move to and no position comes back.
        QVERIFY(!code.getPositionOneLineUp(TextNodePosition(2)));
        QVERIFY(!code.getPositionOneLineDown(TextNodePosition(int(text.size()))));
    }

    // Whatever an edit changes (the text, lines coming and going, runs near the edit or far from
    // it, as an arriving highlight of a comment opened or closed does), the block then shows
    // what a block given the new text and runs afresh shows.
    void anEditShowsWhatAFreshBlockShows_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("runs"); // 0: toy highlight, 1: the old runs carried over, 2: plain
        QStringList lines;
        for (int i = 0; i < 60; ++i)
            lines << QStringLiteral("int value%1 = %1; // line %1").arg(i);
        const QString base = lines.join('\n');
        // Points just before "value30", after the "int " of that line; most rows edit in the
        // middle of a line here, with unchanged lines above and below.
        const int mid = int(base.indexOf("value30"));
        QTest::newRow("type in a line") << base << QString(base).insert(mid, "x") << 0;
        QTest::newRow("type, runs carried") << base << QString(base).insert(mid, "x") << 1;
        // A line drawn again into the picture it had: one a little shorter, one much shorter.
        QTest::newRow("delete a character") << base << QString(base).remove(mid, 1) << 0;
        // Twenty characters reach into the word "line" of the trailing comment, which leaves "int
        // e 30".
        QTest::newRow("shorten a line") << base << QString(base).remove(mid, 20) << 0;
        QTest::newRow("split a line") << base << QString(base).insert(mid, "\n") << 0;
        QTest::newRow("split a line, runs carried") << base << QString(base).insert(mid, "\n") << 1;
        QTest::newRow("join two lines") << base << QString(base).remove(base.indexOf("\nint value31"), 1) << 0;
        QTest::newRow("paste lines") << base << QString(base).insert(mid, "a 1\nb 2\n\nc 3\n") << 0;
        QTest::newRow("delete lines") << base << base.left(mid) + base.mid(base.indexOf("value45")) << 0;
        // With no end to the comment, each character from there to the end of the text changes to
        // style 3, although the text differs in one line.
        QTest::newRow("open a comment") << base << QString(base).insert(base.indexOf("value10"), "/* ") << 0;
        QTest::newRow("close it") << QString(base).insert(base.indexOf("value10"), "/* ") << base << 0;
        // Both positions are measured in the unedited text, so the later one is inserted first;
        // the other way round it would be three characters off.
        QTest::newRow("comment closed far below")
            << QString(base).insert(base.indexOf("value10"), "/* ")
            << QString(base).insert(base.indexOf("value50"), "*/ ").insert(base.indexOf("value10"), "/* ") << 0;
        QTest::newRow("type at the start") << base << "x" + base << 0;
        QTest::newRow("type at the end") << base << base + "x" << 0;
        QTest::newRow("break at the end") << base << base + "\n" << 0;
        QTest::newRow("emptied") << base << QString() << 0;
        QTest::newRow("from empty") << QString() << base << 0;
        // The text is the same before and after, and the old runs are plain, so the change lies in
        // the runs alone.
        QTest::newRow("highlight arrives") << base << base << 2;
    }
    void anEditShowsWhatAFreshBlockShows()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, runs);
        const std::vector<QTextCharFormat> formats = toyFormats();
        CodeText edited(std::make_shared<ComponentKey>("a"));
        setCodeFont(edited);
        CodeRuns old;
        old.text = before;
        old.runs = toyRuns(before, runs == 2);
        // One entry for each style number that toyRuns() can give, so the runs refer to styles
        // that exist.
        old.styles.resize(4);
        edited.setContent(before, old.runs, formats);
        (void)renderedCode(edited); // the lines keep pictures of themselves
        // Case 1 carries the old runs over to the new text, as typing does before a new highlight
        // arrives; the other cases compute them afresh.
        const std::vector<CodeRun> newRuns = runs == 1 ? carryCodeRuns(old, after).runs : toyRuns(after);
        edited.setContent(after, newRuns, formats);

        CodeText fresh(std::make_shared<ComponentKey>("b"));
        setCodeFont(fresh);
        // Gets the very runs the edited item got, so a difference can come only from what that
        // item kept from its earlier content.
        fresh.setContent(after, newRuns, formats);
        QCOMPARE(edited.lineCount(), fresh.lineCount());
        QCOMPARE(edited.size(), fresh.size());
        // Samples each seventh position to keep the run short; the comparison of the pictures
        // covers the whole block.
        for (int offset = 0; offset <= after.size(); offset += 7)
            QCOMPARE(edited.getOffsetForPosition(TextNodePosition(offset)),
                     fresh.getOffsetForPosition(TextNodePosition(offset)));
        QCOMPARE(renderedCode(edited), renderedCode(fresh));
    }

    void aTabShowsFourSpacesWide()
    {
        auto key = std::make_shared<ComponentKey>("c");
        CodeText code(key);
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setPixelSize(16);
        // The spacing matters for the tab: over four spaces it adds 2.4, so a tab measured without
        // it would miss the tolerance of 0.5.
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
        code.setFont(font, 28.8);
        code.setContent("\tx\n    x", {}, {QTextCharFormat()});
        // Offset 1 is the x after the tab and offset 7 the x after the four spaces of the second
        // line, so both should stand at the same height of indent.
        const double tabbed = code.getOffsetForPosition(TextNodePosition(1))->x();
        const double spaced = code.getOffsetForPosition(TextNodePosition(7))->x();
        QVERIFY2(qAbs(tabbed - spaced) < 0.5, qPrintable(QStringLiteral("%1 vs %2").arg(tabbed).arg(spaced)));
        QCOMPARE(code.text(), QStringLiteral("\tx\n    x")); // the node's tab is kept
    }

    // Separates three things: the id stored in the node, the language the block reports and the
    // text in its chooser. An unknown id is still reported as it is, while the chooser shows its
    // hint.
    void theShownLanguageFallsBack_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("chooser");
        QTest::newRow("empty: the remembered default") << "" << "dart" << "dart";
        QTest::newRow("html reads html") << "html" << "html" << "html";
        QTest::newRow("unknown id: the hint") << "klingon" << "klingon" << "Language";
        QTest::newRow("known id") << "python" << "python" << "python";
    }
    void theShownLanguageFallsBack()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(QString, chooser);
        BlockFixture f(codeNote(stored, "x = 1"));
        auto* code = f.view<CodeComponent>(1);
        QVERIFY(code);
        QCOMPARE(code->language(), shown);
        // The fallback is for display and must not be written into the node.
        QCOMPARE(f.node<CodeNode>(1)->altText(), stored);
        QVERIFY(!code->chooser());
        // The chooser exists once the caret is in the block; the check above shows there is none
        // before.
        f.caret(1, 0);
        f.blockEditor->layout()->flush();
        QVERIFY(code->chooser());
        QCOMPARE(code->chooser()->fieldText(), chooser);
    }

    void anUnknownLanguageShowsPlainText()
    {
        BlockFixture f(codeNote("klingon", "int x = 1;"));
        auto* code = f.view<CodeComponent>(1);
        // Exact means that the highlight belongs to the shown text, not that there is colour in
        // it: an unknown language ends in a single run.
        QVERIFY(f.waitFor([&] { return code->shownRuns().exact; }));
        QCOMPARE(code->shownRuns().runs.size(), size_t(1));
        // The same text as C++ is highlighted.
        f.node<CodeNode>(1)->setAltText("cpp");
        // The language is part of the condition because the plain runs shown before were exact too
        // and would satisfy it too early.
        QVERIFY(f.waitFor([&] {
            f.blockEditor->layout()->flush();
            return code->shownRuns().exact && code->language() == "cpp";
        }));
        QVERIFY(code->shownRuns().runs.size() > 1);
    }

    void theHintShowsForAnEmptyBlock_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hint");
        QTest::newRow("empty") << "" << true;
        // Text of nothing but spaces counts as empty for the hint.
        QTest::newRow("twenty spaces") << QString(20, ' ') << true;
        QTest::newRow("code") << "x" << false;
    }
    void theHintShowsForAnEmptyBlock()
    {
        QFETCH(QString, text);
        QFETCH(bool, hint);
        BlockFixture f(codeNote("js", "x"));
        f.node<CodeNode>(1)->setText(AttributedText(text));
        auto* code = f.view<CodeComponent>(1);
        QCOMPARE(code->showsHint(), hint);
        // Even without text the block keeps at least 20 units between its insets.
        QVERIFY(code->size().height() >= CodeComponent::insetTop + CodeComponent::insetBottom + 20);
    }

    // A click right of a line's end, anywhere across the block, puts the caret at that line's
    // end; in an empty block, at its start.
    void aClickRightOfALineGoesToItsEnd_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("offset"); // a position on the line clicked
        QTest::addColumn<int>("expected");
        // In "ab\ncdef\ng" the line breaks are at offsets 2 and 7. A click beside the line holding
        // offset 4 must therefore give 7, the place just before the second break.
        QTest::newRow("first line") << "ab\ncdef\ng" << 1 << 2;
        QTest::newRow("middle line") << "ab\ncdef\ng" << 4 << 7;
        QTest::newRow("empty block") << "" << 0 << 0;
    }
    void aClickRightOfALineGoesToItsEnd()
    {
        QFETCH(QString, text);
        QFETCH(int, offset);
        QFETCH(int, expected);
        BlockFixture f(codeNote("js", "x"));
        f.node<CodeNode>(1)->setText(AttributedText(text));
        auto* code = f.view<CodeComponent>(1);
        QVERIFY(code);
        const QPoint onLine = f.pointAt(1, offset);
        const QPointF blockRight = code->mapToScene(QPointF(code->size().width() - CodeComponent::insetRight - 4, 0));
        // Takes the horizontal place from the block's right side and the vertical one from the
        // line. The qualified name is needed to reach the graphics view, since plain view is the
        // fixture's lookup of a block's component.
        const QPoint target(f.EditorFixture::view.mapFromScene(blockRight).x(), onLine.y());
        QTest::mouseClick(f.target(), Qt::LeftButton, {}, target);
        QTRY_COMPARE(f.caretOffset(), std::optional<int>(expected));
        QCOMPARE(f.composer->selection()->extent.nodeId, f.id(1));
    }

    void typingNeverWaitsForTheHighlighter()
    {
        BlockFixture f(codeNote("cpp", "int main()\n{\n    return 0;\n}"));
        auto* code = f.view<CodeComponent>(1);
        QVERIFY(f.waitFor([&] { return code->shownRuns().exact; }));
        const size_t styled = code->shownRuns().styles.size();
        QVERIFY(styled > 1);
        // Offset 3 is the end of "int", so the four letters typed make "integer".
        f.caret(1, 3);
        QTest::keyClicks(f.target(), QStringLiteral("eger"));
        f.blockEditor->layout()->flush();
        // The new text shows at once, in the previous highlight carried over the edit.
        QCOMPARE(code->codeText().text(), QStringLiteral("integer main()\n{\n    return 0;\n}"));
        QCOMPARE(f.node<CodeNode>(1)->plainText(), code->codeText().text());
        QVERIFY(!code->shownRuns().exact);
        // The list of styles is the old one, because carrying runs over moves their ranges and
        // adds no styles.
        QVERIFY(code->shownRuns().styles.size() == styled);
        QVERIFY(f.waitFor([&] { return code->shownRuns().exact; }));
        QCOMPARE(code->shownRuns().text, code->codeText().text());
    }

    void theThemeFollowsTheColourScheme()
    {
        BlockFixture f(codeNote("cpp", "int x;"));
        auto* code = f.view<CodeComponent>(1);
        QVERIFY(f.waitFor([&] { return code->shownRuns().exact; }));
        QCOMPARE(code->shownRuns().themeName, QStringLiteral("atom-one-light"));
        EditorPalette dark;
        dark.dark = true;
        f.blockEditor->setPalette(dark);
        f.blockEditor->layout()->flush();
        // The theme changes with the flush, before the wait for the new highlight, so the block
        // doesn't keep the light colours in the meantime.
        QCOMPARE(code->shownRuns().themeName, QStringLiteral("atom-one-dark"));
        QVERIFY(f.waitFor([&] { return code->shownRuns().exact; }));
    }

    void pickingALanguageStoresItAndClearsTheOverLayerFlag()
    {
        BlockFixture f(codeNote("", "x"));
        auto* code = f.view<CodeComponent>(1);
        f.caret(1, 0);
        f.blockEditor->layout()->flush();
        SearchableDropdown* chooser = code->chooser();
        QVERIFY(chooser);
        chooser->openList();
        // The host records each change of the flag, so the list shows the order too: true on
        // opening and one false after the choice.
        QCOMPARE(f.host->overLayer, QList<bool>{true});
        // "html" is offered as the grammar "htmlbars" and stored as "html".
        chooser->searchField()->setText("htmlbars");
        QVERIFY(f.waitFor([&] { return chooser->listView() && chooser->listView()->count() == 1; }, 2000));
        QCOMPARE(chooser->listView()->item(0)->text(), QStringLiteral("html"));
        int saves = 0;
        // Set just before the pick, so changes made while the block was being prepared are not
        // counted.
        f.document->setChangeCallback([&] { ++saves; });
        // Sends the list's own signal instead of a mouse click, so the test doesn't depend on
        // where the item lies on screen.
        emit chooser->listView()->itemClicked(chooser->listView()->item(0));
        QCOMPARE(f.node<CodeNode>(1)->altText(), QStringLiteral("html"));
        QCOMPARE(f.host->languageChanges, QStringList{"html"});
        QVERIFY(saves >= 1);
        QCOMPARE(f.host->overLayer, (QList<bool>{true, false}));
    }

    void cancellingTheLanguageListClearsTheOverLayerFlag()
    {
        BlockFixture f(codeNote("js", "x"));
        auto* code = f.view<CodeComponent>(1);
        f.caret(1, 0);
        f.blockEditor->layout()->flush();
        code->chooser()->openList();
        QCOMPARE(f.host->overLayer, QList<bool>{true});
        code->chooser()->closeList(); // a click outside or Escape
        // The flag may be cleared some time after closeList() returns, hence the wait for a second
        // entry.
        QVERIFY(f.waitFor([&] { return f.host->overLayer.size() == 2; }, 2000));
        QCOMPARE(f.host->overLayer.last(), false);
        QCOMPARE(f.node<CodeNode>(1)->altText(), QStringLiteral("js"));
        QVERIFY(f.host->languageChanges.isEmpty());
    }

    void copyKeepsTabsAndDeleteRemovesTheBlock()
    {
        BlockFixture f(codeNote("js", "\tx\n\ty"));
        auto* code = f.view<CodeComponent>(1);
        QVERIFY(!code->copyButton()->isVisible());
        f.caret(1, 1);
        f.blockEditor->layout()->flush();
        QVERIFY(code->copyButton()->isVisible());
        code->copyButton()->click();
        // The clipboard must hold the tabs of the node's text, not the four spaces they are shown
        // and highlighted as.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("\tx\n\ty"));
        QCOMPARE(f.host->toasts, QStringList{"Copied to clipboard"});
        code->deleteButton()->click();
        // The removal is waited for, as it need not happen within the click. Two paragraphs
        // remain, and node 1 is then the one that followed the block.
        QVERIFY(f.waitFor([&] { return f.document->nodeCount() == 2; }, 2000));
        QVERIFY(!nodeAs<CodeNode>(f.document->nodeAt(1)));
    }
};

// Supplies main() with an application object, which the widgets and the clipboard need. The moc
// output is included below because the class with Q_OBJECT is defined in a source file.
QTEST_MAIN(TestCodeBlock)
#include "tst_code_block.moc"
