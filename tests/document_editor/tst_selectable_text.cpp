// Selectable text and caret, the text helpers, and the editor infrastructure.

#include "layout_fixture.h"

#include "document/commands/character_bounds.h"
#include "document/document_exception.h"
#include "document/logger.h"
#include "document_editor/blinking_caret.h"
#include "document_editor/caret_blink_controller.h"
#include "document_editor/caret_selectable_text.h"
#include "document_editor/emoji_sequences.h"
#include "document_editor/multi_listenable_builder.h"
#include "document_editor/outer_box_shadow.h"
#include "document_editor/paragraph_text.h"

#include <QGlyphRun>
#include <QRawFont>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QTest>
#include <QTextBoundaryFinder>

namespace {

// Tests the text item that lays out, hit-tests, selects and paints a paragraph, along with the
// character, paragraph, emoji, caret blink, listener, logging and shadow helpers around it. The
// span builders at the top feed setTextSpan(), and layoutToWidth() has to follow before positions
// or boxes mean anything, except where the answers before layout are the subject. The layout and
// painting tests build a second item as a reference and compare sizes, caret places and pixels
// with it. Piece length and glyph budget are static and shared by the items, so a test that
// changes them puts them back through a scope guard.
TextSpan span(const QString& text)
{
    TextSpan s;
    s.text = text;
    s.style = testTextStyle({});
    return s;
}

// The text with [from, to) in bold.
TextSpan spanWithBold(const QString& text, int from, int to)
{
    // The parent span has no text of its own; its three children cover [0, from), [from, to) and
    // [to, size) and together spell the whole text. With 200 and 260 in a text of 900 characters
    // they are 200, 60 and 640 long. A part may be empty and is still added, so there are three
    // children in every case.
    TextSpan s = span(QString());
    for (const auto& [start, end, attributions] :
         {std::tuple(0, from, AttributionSet{}), std::tuple(from, to, AttributionSet{Attributions::bold()}),
          std::tuple(to, int(text.size()), AttributionSet{})}) {
        TextSpan child;
        child.text = text.mid(start, end - start);
        child.style = testTextStyle(attributions);
        s.children.push_back(child);
    }
    return s;
}

// Where two laid-out texts differ: their size, a caret's place (either affinity), or a pixel.
QString layoutDifference(const CaretSelectableText& got, const CaretSelectableText& expected)
{
    // The checks go from cheap to costly and stop at the first difference. An empty result means
    // that the two texts agree, which is what the callers test with isEmpty().
    if (got.size() != expected.size() || got.lineCount() != expected.lineCount())
        return QStringLiteral("%1 lines, expected %2").arg(got.lineCount()).arg(expected.lineCount());
    // The end of the text is a caret place too, hence <=. Both affinities are asked because an
    // offset at a soft wrap has two places, the end of one line and the start of the next.
    for (int offset = 0; offset <= expected.plainText().size(); ++offset) {
        for (TextAffinity affinity : {TextAffinity::downstream, TextAffinity::upstream}) {
            const TextNodePosition position(offset, affinity);
            if (got.getOffsetAtPosition(position) != expected.getOffsetAtPosition(position))
                return QStringLiteral("the caret at %1 differs").arg(offset);
        }
    }
    auto image = [](const CaretSelectableText& text) {
        // The text's own area (an edited text's item may reach further down).
        const QRectF area(0, -2, text.size().width() + 5, text.size().height() + 4);
        // The sizes were found equal above, so both images get the same dimensions and can be
        // compared as a whole. A text of 300 by 57.6 gives an area of 305 by 61.6, which toSize()
        // rounds to 305 by 62.
        QImage out(area.size().toSize(), QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::white);
        QPainter painter(&out);
        painter.translate(-area.topLeft());
        // paint() is not const, while the comparison takes its texts as const; the cast bridges
        // that. Without a style option the whole text is painted and not just an exposed part.
        const_cast<CaretSelectableText&>(text).paint(&painter, nullptr, nullptr);
        return out;
    };
    if (image(got) != image(expected))
        return QStringLiteral("the painted text differs");
    return {};
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, after initTestCase(). A slot
// ending in _data is not a test itself: it fills the rows for the slot of the same name, which
// then runs once for each row.
class TestSelectableText : public QObject {
    Q_OBJECT

private slots:
    // The expected sizes below, such as a line height of 16 * 1.8, rest on the test fonts. When
    // this fails, Qt Test runs none of the other slots.
    void initTestCase() { QVERIFY(loadTestFonts()); }

    void graphemeBounds_data();
    void graphemeBounds();
    void graphemeBoundsInLongText_data();
    void graphemeBoundsInLongText();
    void paragraphDirection_data();
    void paragraphDirection();
    void paragraphRange_data();
    void paragraphRange();

    void beforeLayoutAnswersDefaults();
    void emptyTextCaretAtOrigin();
    void caretAndHitTestAgree();
    void lineNavigationUsesRealLines();
    void hitTestNeverSplitsClusters();
    void characterBoxSkipsBoxlessCharacters();
    void wordSelection();
    void selectionBoxes();
    void fillWidthAlignment();
    void editedLinesWrapAsWholeLayout_data();
    void editedLinesWrapAsWholeLayout();
    void splitAndJoinedParagraphsWrapAsWholeLayout();
    void keptGlyphsPaintAsShapedAnew();
    void nothingExposedPaintsNothing();
    void emojiSequencesFound_data();
    void emojiSequencesFound();
    void emojiSequencesDrawnWhole();

    void caretBlinks();
    void caretHiddenWhenNotShown();
    void caretKeptAcrossTyping();
    void multiListenableBuilderMovesSubscriptions();
    void loggerLine();
    void outerShadowStaysOutside();
};

// Offsets count UTF-16 units. The end is the first cluster boundary after the offset, or the text
// length when there is none; the start is the last boundary before it, or 0. In the two flags,
// offset 4 gives 8 and 0, and offset 8 gives 8 and 4. An offset inside a cluster gives that
// cluster's own two edges.
void TestSelectableText::graphemeBounds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("start");
    const QString thumbs = QString::fromUtf8("👍🏽"); // 4 units, one cluster
    const QString flags = QString::fromUtf8("🇫🇷🇯🇵");  // two clusters of 4 units
    const QString combining = QStringLiteral("e\u0301x");   // e + acute, then x
    QTest::newRow("emoji at 0") << QString::fromUtf8("😀a") << 0 << 2 << 0;
    QTest::newRow("emoji end") << QString::fromUtf8("😀a") << 2 << 3 << 0;
    QTest::newRow("inside pair") << QString::fromUtf8("😀a") << 1 << 2 << 0;
    QTest::newRow("skin tone") << thumbs + QStringLiteral("b") << 0 << 4 << 0;
    QTest::newRow("skin tone inside") << thumbs + QStringLiteral("b") << 2 << 4 << 0;
    QTest::newRow("flag 1") << flags << 0 << 4 << 0;
    QTest::newRow("flag 2") << flags << 4 << 8 << 0;
    QTest::newRow("flag 2 end") << flags << 8 << 8 << 4;
    QTest::newRow("combining") << combining << 0 << 2 << 0;
    QTest::newRow("after combining") << combining << 2 << 3 << 0;
    QTest::newRow("text end") << QStringLiteral("ab") << 2 << 2 << 1;
    QTest::newRow("zero") << QStringLiteral("ab") << 0 << 1 << 0;
}

void TestSelectableText::graphemeBounds()
{
    QFETCH(QString, text);
    QFETCH(int, offset);
    QCOMPARE(getCharacterEndBounds(text, offset), fetch<int>("end"));
    QCOMPARE(getCharacterStartBounds(text, offset), fetch<int>("start"));
}

void TestSelectableText::graphemeBoundsInLongText_data()
{
    QTest::addColumn<QString>("text");
    const QString family = QString::fromUtf8("👨‍👩‍👧");
    const QString flag = QString::fromUtf8("🇫");
    QTest::newRow("clusters far into latin text")
        << QStringLiteral("ab ").repeated(400) + QString::fromUtf8("👍🏽") + QStringLiteral("e\u0301\u0302x").repeated(3)
               + family + QStringLiteral("z").repeated(300);
    // Regional indicators pair up into flags from the start of their run, so whether a boundary
    // follows one of them depends on how many came before it. The run of 301 makes 150 flags and
    // one left over; the z ends it, and the three after the z count anew as one flag and one
    // single.
    QTest::newRow("regional indicators beyond the reach")
        << QStringLiteral("abc ") + flag.repeated(301) + QStringLiteral("z") + flag.repeated(3);
    // Covers three more joining rules: a carriage return and line feed form one cluster, a
    // combining mark after a line feed cannot join it and stands alone, and a Hangul syllable
    // takes the final consonant that follows it.
    QTest::newRow("ideographs, marks and line ends")
        << QStringLiteral("\u6F22\u5B57").repeated(300) + QStringLiteral("a\u0301\r\nb\n\u0301c") + QStringLiteral("\uAC00\u11A8").repeated(5);
    QTest::newRow("joined emoji between words") << (QStringLiteral("hello ") + family + QStringLiteral(" world")).repeated(60);
}

// A step over a long text gives what a look at the whole text gives, at every offset.
void TestSelectableText::graphemeBoundsInLongText()
{
    QFETCH(QString, text);
    const int length = int(text.size());
    QList<int> boundaries;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // The loop records position 0 first, and toNextBoundary() returns -1 once the end has been
    // passed, which stops it. The list therefore begins with 0 and ends with the text length.
    for (qsizetype at = 0; at >= 0; at = finder.toNextBoundary())
        boundaries.append(int(at));
    for (int offset = 0; offset <= length; ++offset) {
        // With boundaries 0 and 4 and offset 2, both searches find 4: next and up are 4, previous
        // and down are 0. On a boundary they part, as upper_bound skips the offset itself and
        // lower_bound keeps it. Only upper_bound can run off the list, at the very end of the
        // text; lower_bound always finds the length at the latest, so it is dereferenced
        // unchecked.
        const auto after = std::upper_bound(boundaries.cbegin(), boundaries.cend(), offset);
        const auto atOrAfter = std::lower_bound(boundaries.cbegin(), boundaries.cend(), offset);
        const int next = after == boundaries.cend() ? length : *after;
        const int previous = offset == 0 ? 0 : *(atOrAfter - 1);
        const int up = *atOrAfter;
        const int down = *atOrAfter == offset ? offset : *(atOrAfter - 1);
        if (getCharacterEndBounds(text, offset) != next || getCharacterStartBounds(text, offset) != previous
            || snapToCharacterBoundary(text, offset, true) != up || snapToCharacterBoundary(text, offset, false) != down)
            QFAIL(qPrintable(QStringLiteral("offset %1: end %2 (want %3), start %4 (want %5), snap %6/%7 (want %8/%9)")
                                 .arg(offset)
                                 .arg(getCharacterEndBounds(text, offset))
                                 .arg(next)
                                 .arg(getCharacterStartBounds(text, offset))
                                 .arg(previous)
                                 .arg(snapToCharacterBoundary(text, offset, true))
                                 .arg(snapToCharacterBoundary(text, offset, false))
                                 .arg(up)
                                 .arg(down)));
    }
}

// The first character with a direction of its own decides for the whole paragraph, so Latin before
// Hebrew stays left to right. Blanks and line breaks are passed over, and a text with nothing else
// counts as left to right.
void TestSelectableText::paragraphDirection_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("rtl");
    QTest::newRow("latin") << QStringLiteral("hello") << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("blank") << QStringLiteral("   ") << false;
    QTest::newRow("hebrew after blanks") << QStringLiteral("  \u05E9\u05DC\u05D5\u05DD") << true;
    QTest::newRow("arabic") << QStringLiteral("\u0645\u0631\u062D\u0628\u0627") << true;
    QTest::newRow("latin then hebrew") << QStringLiteral("a \u05E9") << false;
    QTest::newRow("line break then hebrew") << QStringLiteral("\n\u05E9 a") << true;
    QTest::newRow("arabic presentation form") << QStringLiteral("\uFEFC") << true;
    // This row and the next pin the edges of the right-to-left range from outside: U+0590 and
    // U+FEFD do not count, while U+FEFC in the row above still does.
    QTest::newRow("before the hebrew points") << QStringLiteral("\u0590") << false;
    QTest::newRow("after the presentation forms") << QStringLiteral("\uFEFD") << false;
}

void TestSelectableText::paragraphDirection()
{
    QFETCH(QString, text);
    QFETCH(bool, rtl);
    QCOMPARE(getParagraphDirection(text), rtl ? Qt::RightToLeft : Qt::LeftToRight);
}

void TestSelectableText::paragraphRange_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("base");
    QTest::addColumn<int>("extent");
    // The range of a later line begins on the line break before it: offset 4 gives 2 to 5, which
    // is the break and "cd". An offset on the break itself gives a collapsed range there, an
    // offset past the end is treated like the last line, and an empty text gives -1 for both ends.
    QTest::newRow("second line") << QStringLiteral("ab\ncd") << 4 << 2 << 5;
    QTest::newRow("first line") << QStringLiteral("ab\ncd") << 1 << 0 << 2;
    QTest::newRow("on the break") << QStringLiteral("ab\ncd") << 2 << 2 << 2;
    QTest::newRow("past end") << QStringLiteral("ab\ncd") << 9 << 2 << 5;
    QTest::newRow("empty") << QString() << 0 << -1 << -1;
}

void TestSelectableText::paragraphRange()
{
    QFETCH(QString, text);
    QFETCH(int, offset);
    const TextNodeSelection range = expandPositionToParagraph(text, TextNodePosition(offset));
    QCOMPARE(range.baseOffset, fetch<int>("base"));
    QCOMPARE(range.extentOffset, fetch<int>("extent"));
}

void TestSelectableText::beforeLayoutAnswersDefaults()
{
    CaretSelectableText text;
    text.setTextSpan(span(QStringLiteral("hello")));
    // Before the first layout there are two kinds of answer. Hit tests, line steps and word
    // selection return a harmless default, such as offset -1 or no value, whereas the calls for a
    // caret's place or height throw.
    QCOMPARE(text.getPositionAtOffset(QPointF(5, 5)).offset, -1);
    QCOMPARE(text.getPositionAtStartOfLine(TextNodePosition(2)).offset, -1);
    QCOMPARE(text.getPositionInLastLineAtX(3).offset, -1);
    QVERIFY(!text.getPositionOneLineUp(TextNodePosition(2)));
    QVERIFY(!text.getPositionOneLineDown(TextNodePosition(2)));
    QCOMPARE(text.getWordSelectionAt(TextNodePosition(1)), TextNodeSelection::collapsed(-1));
    QCOMPARE(text.getCharacterBox(TextNodePosition(1)).rect, QRectF(0, 0, 0, 0));
    QVERIFY(!text.isTextAtOffset(QPointF(1, 1)));
    // Written out as a try block because the message is compared as well; the macro used further
    // down checks only the type of the exception.
    try {
        (void)text.getOffsetAtPosition(TextNodePosition(1));
        QFAIL("no exception");
    } catch (const DocumentException& e) {
        QCOMPARE(e.message(),
                 QStringLiteral("SelectableText does not yet have a RenderParagraph. Can't getOffsetForPosition()."));
    }
    QVERIFY_THROWS_EXCEPTION(DocumentException, text.getLineHeightAtPosition(TextNodePosition(1)));
    QVERIFY_THROWS_EXCEPTION(DocumentException, text.getHeightForCaret(TextNodePosition(1)));
    // A caret position alone builds no caret before layout.
    text.setTextSelection(TextNodeSelection::collapsed(1));
    QVERIFY(!text.caret());
}

void TestSelectableText::emptyTextCaretAtOrigin()
{
    CaretSelectableText text;
    text.setTextSpan(span(QString()));
    text.setTextSelection(TextNodeSelection::collapsed(0));
    // An empty text still takes one line: its height is 16 * 1.8 = 28.8, its width the full 300 it
    // was given, and the caret stands at the origin as tall as that line.
    text.layoutToWidth(300);
    QVERIFY(text.caret());
    QCOMPARE(text.getOffsetAtPosition(TextNodePosition(0)), QPointF(0, 0));
    QCOMPARE(text.caret()->caretOffset(), QPointF(0, 0));
    QCOMPARE(text.caret()->caretHeight(), 16 * 1.8);
    const TextBox box = text.getCharacterBox(TextNodePosition(0));
    QCOMPARE(box.rect, QRectF(0, 0, 0, 16 * 1.8));
    QCOMPARE(text.size(), QSizeF(300, 16 * 1.8));
    // The caret offset -1 removes the caret.
    text.setTextSelection(TextNodeSelection::collapsed(-1));
    QVERIFY(!text.caret());
}

void TestSelectableText::caretAndHitTestAgree()
{
    CaretSelectableText text;
    const QString plain = QStringLiteral("hello world, a line of text");
    text.setTextSpan(span(plain));
    // The width of 1000 keeps the text on one line, so each offset has a single caret place and y
    // is 0 throughout.
    text.layoutToWidth(1000);
    QCOMPARE(text.lineCount(), 1);
    for (int offset = 0; offset <= plain.size(); ++offset) {
        const QPointF caret = text.getOffsetAtPosition(TextNodePosition(offset));
        QCOMPARE(caret.y(), 0.0);
        // A point 0.2 px right of a caret is still nearer to that caret than to the next one, so
        // the hit test must lead back to the same offset. The 10 px down fall inside the 28.8 px
        // line.
        QCOMPARE(text.getPositionAtOffset(caret + QPointF(0.2, 10)).offset, offset);
    }
    // Points above and below the text map to its first and last line.
    QCOMPARE(text.getPositionAtOffset(QPointF(-20, -50)).offset, 0);
    QCOMPARE(text.getPositionAtOffset(QPointF(5000, 500)).offset, int(plain.size()));
}

void TestSelectableText::lineNavigationUsesRealLines()
{
    CaretSelectableText text;
    // Three hard lines, the middle one long enough to wrap at 150 px.
    const QString plain = QStringLiteral("first\nsecond line that wraps around\nlast");
    text.setTextSpan(span(plain));
    text.layoutToWidth(150);
    const int lines = text.lineCount();
    // Two hard breaks make three lines, so a fourth shows that the middle one has wrapped. Without
    // a soft wrap the walk below would only test hard lines.
    QVERIFY2(lines >= 4, qPrintable(QString::number(lines)));
    // Walking down from offset 0 visits every line once and then stops.
    TextNodePosition position(0);
    int steps = 0;
    // Each step has to land strictly lower, which also means the walk cannot circle. Starting on
    // the first line, it takes one step fewer than there are lines, for example three steps for
    // four lines.
    while (const auto down = text.getPositionOneLineDown(position)) {
        QVERIFY(text.getOffsetAtPosition(*down).y() > text.getOffsetAtPosition(position).y());
        position = *down;
        ++steps;
    }
    QCOMPARE(steps, lines - 1);
    QVERIFY(!text.getPositionOneLineDown(TextNodePosition(int(plain.size()))));
    QVERIFY(!text.getPositionOneLineUp(TextNodePosition(2)));
    // Line ends: the hard break is not part of the first line's end; the last line ends the text.
    QCOMPARE(text.getPositionAtEndOfLine(TextNodePosition(1)).offset, 5);
    QCOMPARE(text.getPositionAtStartOfLine(TextNodePosition(3)).offset, 0);
    QCOMPARE(text.getPositionAtEndOfLine(TextNodePosition(int(plain.size()) - 1)).offset, int(plain.size()));
    // An x left of the text gives the start of the last line, four characters before the end since
    // that line is "last". An x far to the right on the first line gives 5, the place before the
    // break and not after it.
    QCOMPARE(text.getPositionInLastLineAtX(-5).offset, int(plain.size()) - 4);
    QCOMPARE(text.getPositionInFirstLineAtX(1000).offset, 5);
}

void TestSelectableText::hitTestNeverSplitsClusters()
{
    CaretSelectableText text;
    const QString plain = QString::fromUtf8("a👍🏽b🇫🇷c e\u0301");
    text.setTextSpan(span(plain));
    text.layoutToWidth(800);
    const double width = text.getOffsetAtPosition(TextNodePosition(int(plain.size()))).x();
    // Sweeps the line in half-pixel steps from just before the text to just past it, so that
    // points in each part of a glyph are tried, not only those near a caret.
    for (double x = -2; x < width + 4; x += 0.5) {
        const int offset = text.getPositionAtOffset(QPointF(x, 5)).offset;
        // Snapping down leaves an offset alone only when it is already a cluster boundary. The
        // thumb with its skin tone covers units 1 to 5; a hit at 3 would snap to 1 and fail here.
        QCOMPARE(snapToCharacterBoundary(plain, offset, false), offset);
    }
}

void TestSelectableText::characterBoxSkipsBoxlessCharacters()
{
    CaretSelectableText text;
    text.setTextSpan(span(QStringLiteral("ab\u200Bc"))); // a zero-width space at 2
    text.layoutToWidth(800);
    const TextBox b = text.getCharacterBox(TextNodePosition(1));
    // The box of "b" must have a real width, or the comparison for the zero-width space on the
    // next line would prove nothing.
    QVERIFY(b.rect.width() > 0);
    QCOMPARE(text.getCharacterBox(TextNodePosition(2)).rect, b.rect); // the nearest earlier one
    const TextBox last = text.getCharacterBox(TextNodePosition(3));
    QCOMPARE(text.getCharacterBox(TextNodePosition(9)).rect, last.rect); // past the end: the last one
    QCOMPARE(text.getLineHeightAtPosition(TextNodePosition(1)), b.rect.height());
}

void TestSelectableText::wordSelection()
{
    CaretSelectableText text;
    text.setTextSpan(span(QStringLiteral("hello world")));
    text.layoutToWidth(800);
    QCOMPARE(text.getWordSelectionAt(TextNodePosition(2)), TextNodeSelection(0, 5));
    QCOMPARE(text.getWordSelectionAt(TextNodePosition(6)), TextNodeSelection(6, 11));
    // At the end of the text no character follows the offset, and the last word is taken. An
    // offset on the space between the words selects just that space, 5 to 6.
    QCOMPARE(text.getWordSelectionAt(TextNodePosition(11)), TextNodeSelection(6, 11));
    QCOMPARE(text.getWordSelectionAt(TextNodePosition(5)), TextNodeSelection(5, 6));
}

void TestSelectableText::selectionBoxes()
{
    CaretSelectableText text;
    text.setTextSpan(span(QStringLiteral("ab\n\ncd")));
    text.layoutToWidth(800);
    const double lh = 16 * 1.8;
    text.setTextSelection(TextNodeSelection(-1, -1));
    QVERIFY(text.selectionBoxes().isEmpty());
    text.setTextSelection(TextNodeSelection(0, 2));
    QList<QRectF> boxes = text.selectionBoxes();
    QCOMPARE(boxes.size(), 1);
    // A selection box reaches 2 px above and 2 px below its line, so the first one starts at -2
    // and is 28.8 + 4 = 32.8 high.
    QCOMPARE(boxes[0].top(), -2.0);
    QCOMPARE(boxes[0].height(), lh + 4);
    // "ab" and its line break, the empty line (its break), and "c".
    text.setTextSelection(TextNodeSelection(1, 5));
    boxes = text.selectionBoxes();
    // The range [1, 5) holds "b", its break, the break of the empty line and "c", and each gets a
    // box of its own. The tops follow the lines less 2 px: -2 for the first two, then 26.8 and
    // 55.6.
    QCOMPARE(boxes.size(), 4);
    QCOMPARE(boxes[1].width(), 5.0);               // the selected line break after "b"
    QCOMPARE(boxes[1].left(), boxes[0].right());
    QCOMPARE(boxes[2].width(), 5.0);               // the empty line
    QCOMPARE(boxes[2].top(), lh - 2);
    QCOMPARE(boxes[3].top(), 2 * lh - 2);
}

void TestSelectableText::fillWidthAlignment()
{
    CaretSelectableText text;
    TextSpan s = span(QStringLiteral("centre"));
    text.setTextSpan(s);
    text.setTextAlignment(Qt::AlignHCenter);
    text.layoutToWidth(400);
    QCOMPARE(text.size().width(), 400.0);
    const double left = text.getOffsetAtPosition(TextNodePosition(0)).x();
    const double right = text.getOffsetAtPosition(TextNodePosition(6)).x();
    QVERIFY(qAbs((left + right) / 2 - 200) < 1);
    // Unbounded: as wide as the text.
    text.setTextAlignment(Qt::AlignLeft);
    text.layoutToWidth(CaretSelectableText::unbounded);
    // left and right were read in the centred layout. Their distance is the width of the text
    // itself, which does not depend on the alignment, so it can serve as the expected width here.
    QVERIFY(qAbs(text.size().width() - (right - left)) < 1);
}

void TestSelectableText::editedLinesWrapAsWholeLayout_data()
{
    // Negative numbers are codes that the test resolves. An `at` of -1 means the end of the text,
    // and a `removed` of -1 means everything from `at` to the end. Only with a `removed` of -2 is
    // `at` a line number, counted from 0, and not an offset.
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("bold");
    // Characters are typed one at a time; the bold row puts [at, at + removed) in bold instead. A
    // negative `removed` shortens the first word of line `at` to its first letter: it may then
    // fit on the line before.
    QTest::newRow("insert at start") << 300.0 << 0 << 0 << QStringLiteral("Some words ") << false;
    QTest::newRow("insert in the middle") << 300.0 << 300 << 0 << QStringLiteral(" typed here,  and") << false;
    QTest::newRow("insert at end") << 300.0 << -1 << 0 << QStringLiteral(" the end") << false;
    QTest::newRow("long word in the middle") << 300.0 << 301 << 0 << QString(70, QLatin1Char('w')) << false;
    QTest::newRow("delete across a line break") << 300.0 << 180 << 60 << QString() << false;
    QTest::newRow("delete a hard break") << 300.0 << 399 << 1 << QString() << false;
    QTest::newRow("hard break typed") << 300.0 << 250 << 0 << QStringLiteral("\n") << false;
    QTest::newRow("Enter in the middle, first half") << 300.0 << 310 << -1 << QString() << false;
    QTest::newRow("Enter in the middle, second half") << 300.0 << 0 << 310 << QString() << false;
    QTest::newRow("replace all") << 300.0 << 0 << -1 << QStringLiteral("new") << false;
    for (int line = 4; line < 8; ++line)
        QTest::addRow("first word of line %d shortened", line) << 300.0 << line << -2 << QString() << false;
    QTest::newRow("bold in the middle") << 300.0 << 200 << 40 << QString() << true;
    QTest::newRow("unbounded, insert") << CaretSelectableText::unbounded << 300 << 0 << QStringLiteral("ab\ncd")
                                       << false;
}

// A paragraph is laid out in small pieces, edited, and shows the same lines, carets and pixels
// as one layout of the edited text, after each typed character.
void TestSelectableText::editedLinesWrapAsWholeLayout()
{
    QFETCH(double, width);
    QFETCH(int, at);
    QFETCH(int, removed);
    QFETCH(QString, typed);
    QFETCH(bool, bold);
    QString plain;
    // The numbers run 0, 37, 74, 10, 47 and so on, so the words differ in width and the lines do
    // not all break at the same spot of a repeating pattern.
    for (int i = 0; plain.size() < 600; ++i)
        plain += QStringLiteral("word%1 and some more text, ").arg(i * 37 % 101);
    plain[150] = QLatin1Char('\n');
    plain[400] = QLatin1Char('\n');
    if (at < 0)
        at = int(plain.size());
    // Has to come after `at` is resolved, as the count runs from the real offset. For the row that
    // replaces all, `at` is 0 and the whole text goes.
    if (removed == -1)
        removed = int(plain.size()) - at;

    const int pieceLength = CaretSelectableText::layoutPieceLength;
    // The piece length is static and would leak into later tests. The guard puts it back on each
    // way out, also when a failing check returns early.
    auto restore = qScopeGuard([pieceLength] { CaretSelectableText::layoutPieceLength = pieceLength; });
    CaretSelectableText edited;
    CaretSelectableText::layoutPieceLength = 40;
    edited.setTextSpan(span(plain));
    edited.layoutToWidth(width);
    // With an unbounded width only the two hard breaks put in above divide the text. That gives
    // three lines, the least this check accepts.
    QVERIFY(edited.lineCount() > 2);
    if (removed == -2) {
        const double middle = edited.lineHeight() * (at + 0.5);
        // One is added to keep the first letter, and the rest goes up to the next space. If the
        // line starts at 120 with "some ", `at` becomes 121, the space is at 124, and 3 characters
        // are removed.
        at = edited.getPositionAtOffset(QPointF(-10, middle)).offset + 1;
        removed = int(plain.indexOf(QLatin1Char(' '), at)) - at;
    }

    // Lays the span out three ways: in the long-lived item, which still holds its lines from the
    // step before; in a new item with the same small pieces; and, as the reference, in an item
    // with one huge piece. A check that fails in here leaves only the lambda, so the code outside
    // asks currentTestFailed() before it goes on.
    auto check = [&](const TextSpan& expectedSpan) {
        // Needed on each call, as the call before left the piece length at 1 << 30 for its
        // reference.
        CaretSelectableText::layoutPieceLength = 40;
        edited.setTextSpan(expectedSpan);
        edited.layoutToWidth(width);
        CaretSelectableText fresh;
        fresh.setTextSpan(expectedSpan);
        fresh.layoutToWidth(width);
        CaretSelectableText::layoutPieceLength = 1 << 30;
        CaretSelectableText whole;
        whole.setTextSpan(expectedSpan);
        whole.layoutToWidth(width);
        const QString editedDifference = layoutDifference(edited, whole);
        QVERIFY2(editedDifference.isEmpty(), qPrintable(editedDifference));
        const QString freshDifference = layoutDifference(fresh, whole);
        QVERIFY2(freshDifference.isEmpty(), qPrintable(freshDifference));
    };
    if (bold) {
        // Going to bold and back leaves the characters as they are, so only the change of style
        // can tell the item that lines must be laid out again.
        check(spanWithBold(plain, at, at + removed));
        QVERIFY(!QTest::currentTestFailed());
        check(span(plain));
        return;
    }
    // For the rows that only insert, `removed` is 0, and the first check then runs on the text as
    // it was.
    plain.remove(at, removed);
    check(span(plain));
    for (QChar c : typed) {
        if (QTest::currentTestFailed())
            return;
        // `at` moves on with each character, so the text grows in typing order, and the item is
        // edited and compared once per character instead of once for the whole string.
        plain.insert(at++, c);
        check(span(plain));
    }
}

// Enter in a long paragraph: its first half stays, a new paragraph shows the second half (taking
// the lines laid out before); Backspace joins them again. Each shows what one layout shows.
void TestSelectableText::splitAndJoinedParagraphsWrapAsWholeLayout()
{
    QString plain;
    for (int i = 0; plain.size() < 800; ++i)
        plain += QStringLiteral("word%1 and more, ").arg(i * 37 % 101);
    const int pieceLength = CaretSelectableText::layoutPieceLength;
    auto restore = qScopeGuard([pieceLength] { CaretSelectableText::layoutPieceLength = pieceLength; });
    auto wholeLayout = [](const QString& text) {
        CaretSelectableText::layoutPieceLength = 1 << 30;
        auto whole = std::make_unique<CaretSelectableText>();
        whole->setTextSpan(span(text));
        whole->layoutToWidth(300);
        // Goes back to 40 at once, because the loop lays out its own items right after asking for
        // a reference and they must use small pieces.
        CaretSelectableText::layoutPieceLength = 40;
        return whole;
    };
    CaretSelectableText::layoutPieceLength = 40;
    // Twice at each place: the second time the lines left by the first split and join are there.
    for (int at : {0, 1, 9, 10, 11, 333, 333, 799, 799}) {
        CaretSelectableText first;
        first.setTextSpan(span(plain));
        first.layoutToWidth(300);
        // The places include the extremes. At 0 the first half is empty and the second is the
        // whole text; at 799 the second still has at least one character, since the text is 800 or
        // longer.
        first.setTextSpan(span(plain.left(at)));
        first.layoutToWidth(300);
        auto second = std::make_unique<CaretSelectableText>();
        second->setTextSpan(span(plain.mid(at)));
        second->layoutToWidth(300);
        QString difference = layoutDifference(first, *wholeLayout(plain.left(at)));
        QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("split at %1, first half: ").arg(at) + difference));
        difference = layoutDifference(*second, *wholeLayout(plain.mid(at)));
        QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("split at %1, second half: ").arg(at) + difference));

        // The second paragraph is destroyed before the join, so the first one has to show the
        // whole text again with the other item already gone.
        second.reset();
        first.setTextSpan(span(plain));
        first.layoutToWidth(300);
        difference = layoutDifference(first, *wholeLayout(plain));
        QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("joined at %1: ").arg(at) + difference));
    }
}

namespace {

// The text painted on white; with `exposed`, as the scene paints the part it gives.
QImage paintedText(CaretSelectableText& text, const std::optional<QRectF>& exposed = std::nullopt)
{
    QImage out(text.boundingRect().size().toSize(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::white);
    QPainter painter(&out);
    // Moves the item's top left corner to pixel (0, 0), since the bounding rectangle need not
    // start at the item's origin and the image is just as large as that rectangle.
    painter.translate(-text.boundingRect().topLeft());
    QStyleOptionGraphicsItem option;
    // An empty rectangle still counts as given: QRectF() makes an option that exposes nothing,
    // while a missing value passes no option and the whole text is painted.
    if (exposed)
        option.exposedRect = *exposed;
    text.paint(&painter, exposed ? &option : nullptr, nullptr);
    return out;
}

} // namespace

// The glyphs a long paragraph keeps between paints draw the same pixels as glyphs shaped anew for
// each paint: painted again, after an edit (the lines laid out again keep theirs from the layout)
// and with a budget too small for all of them, which they then stay within.
void TestSelectableText::keptGlyphsPaintAsShapedAnew()
{
    QString plain;
    for (int i = 0; plain.size() < 900; ++i)
        plain += QStringLiteral("word%1 and some more text, ").arg(i * 37 % 101);
    const int pieceLength = CaretSelectableText::layoutPieceLength;
    const qsizetype budget = CaretSelectableText::glyphBudget;
    auto restore = qScopeGuard([=] {
        CaretSelectableText::layoutPieceLength = pieceLength;
        CaretSelectableText::glyphBudget = budget;
    });
    CaretSelectableText::layoutPieceLength = 40;
    auto shapedAnew = [](const TextSpan& textSpan) {
        // With a budget of 0 no glyphs may be kept, so the image made here comes from shaping
        // alone and can serve as the reference.
        CaretSelectableText::glyphBudget = 0;
        CaretSelectableText text;
        text.setTextSpan(textSpan);
        text.layoutToWidth(300);
        QImage image = paintedText(text);
        paintedText(text);
        // The count is shared by all items, so 0 also requires that the glyphs kept by the text
        // outside this lambda are given up. The check sits in a lambda of its own because a
        // failing QCOMPARE returns without a value, which a function returning an image does not
        // allow.
        [&] { QCOMPARE(CaretSelectableText::keptGlyphCharacters(), qsizetype(0)); }();
        // The large budget is set whatever it was before the call, so a caller that wants a small
        // one has to set it again afterwards.
        CaretSelectableText::glyphBudget = 1 << 20;
        return image;
    };

    CaretSelectableText::glyphBudget = 1 << 20;
    CaretSelectableText text;
    text.setTextSpan(spanWithBold(plain, 200, 260));
    text.layoutToWidth(300);
    QVERIFY(text.lineCount() > 20);
    const QImage first = paintedText(text);
    QVERIFY(CaretSelectableText::keptGlyphCharacters() >= plain.size());
    QCOMPARE(paintedText(text), first);
    QCOMPARE(first, shapedAnew(spanWithBold(plain, 200, 260)));

    // The insertion at 450 lies behind the bold range, so 200 to 260 still covers the same
    // characters and only the lines from the edit on can differ.
    plain.insert(450, QStringLiteral("typed words "));
    text.setTextSpan(spanWithBold(plain, 200, 260));
    text.layoutToWidth(300);
    QCOMPARE(paintedText(text), shapedAnew(spanWithBold(plain, 200, 260)));

    // The text is more than 900 characters long, so with 200 some of its glyphs have to be shaped
    // again on each paint, and the pixels must stay the same.
    CaretSelectableText::glyphBudget = 200;
    QCOMPARE(paintedText(text), shapedAnew(spanWithBold(plain, 200, 260)));
    // Set once more because building the reference left the budget at 1 << 20. The paint that
    // follows has to bring the kept count down to the limit.
    CaretSelectableText::glyphBudget = 200;
    paintedText(text);
    QVERIFY(CaretSelectableText::keptGlyphCharacters() <= 200);
}

// The scene asks a text to paint when a neighbour needs painting, with nothing of the text
// exposed: none of it is drawn (a long paragraph would be shaped whole for nothing).
void TestSelectableText::nothingExposedPaintsNothing()
{
    QString plain;
    for (int i = 0; plain.size() < 400; ++i)
        plain += QStringLiteral("word%1 and some more text, ").arg(i);
    CaretSelectableText text;
    text.setTextSpan(span(plain));
    text.layoutToWidth(300);
    QImage blank(text.boundingRect().size().toSize(), QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::white);
    QCOMPARE(paintedText(text, QRectF()), blank);
    // Guards the check above: if painting drew nothing at all, an empty exposed area would pass
    // without meaning anything.
    QVERIFY(paintedText(text, text.boundingRect()) != blank);
    QCOMPARE(paintedText(text, text.boundingRect()), paintedText(text));
}

void TestSelectableText::emojiSequencesFound_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("found"); // start, length, start, length, ...
    // A keycap is a digit, # or *, then an optional selector U+FE0F, then the enclosing U+20E3, so
    // it is 3 or 2 units long. The rows below show that the digit with its selector is not enough,
    // nor are the selector and the key without a digit.
    const QString keycap = QStringLiteral("1\uFE0F\u20E3");
    QTest::newRow("keycap") << keycap << QList<int>{0, 3};
    QTest::newRow("keycap without selector") << QStringLiteral("3\u20E3") << QList<int>{0, 2};
    QTest::newRow("hash and star keycaps") << QStringLiteral("#\uFE0F\u20E3*\u20E3") << QList<int>{0, 3, 3, 2};
    QTest::newRow("in a sentence") << QStringLiteral("ab ") + keycap + QStringLiteral(" cd") << QList<int>{3, 3};
    QTest::newRow("digits alone") << QStringLiteral("2024 12") << QList<int>{};
    QTest::newRow("digit with selector only") << QStringLiteral("1\uFE0F") << QList<int>{};
    QTest::newRow("selector first") << QStringLiteral("\uFE0F\u20E3") << QList<int>{};
    QTest::newRow("cut keycap at the end") << QStringLiteral("a1\uFE0F") << QList<int>{};
    QTest::newRow("heart asking for emoji") << QStringLiteral("x\u2764\uFE0Fy") << QList<int>{1, 2};
    QTest::newRow("heart as text") << QStringLiteral("\u2764y") << QList<int>{};
    // The joiner U+200D ties the heart to the fire emoji, and the two are found as one sequence:
    // heart, selector and joiner take one unit each and the fire takes two, 5 in all. The
    // exclamation mark stays out.
    QTest::newRow("joined heart") << QStringLiteral("\u2764\uFE0F\u200D") + QString::fromUtf8("🔥") + QStringLiteral("!")
                                  << QList<int>{0, 5};
    QTest::newRow("ascii with selector") << QStringLiteral("a\uFE0F") << QList<int>{};
    QTest::newRow("empty") << QString() << QList<int>{};
}

void TestSelectableText::emojiSequencesFound()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, found);
    QList<int> got;
    // Flattened into one list of numbers, so that a single comparison covers the places, the
    // lengths, the order and the number of sequences.
    for (const EmojiSequence& sequence : emojiSequences(text))
        got << sequence.start << sequence.length;
    QCOMPARE(got, found);
}

// A keycap with its selector, one without, a heart asking for emoji: the colour emoji font draws
// each as one glyph, also in letter-spaced text, and the text around keeps its own font. On the
// page a whole sequence is as wide as any other colour emoji; a broken one is a digit and a key.
void TestSelectableText::emojiSequencesDrawnWhole()
{
    if (colorEmojiFamily().isEmpty())
        QSKIP("no colour emoji font installed");
    const QString plain = QString::fromUtf8("a1\uFE0F\u20E3b3\u20E3c\u2764\uFE0Fd🚀");
    // The offsets count UTF-16 units in the text above: the keycap with its selector starts at 1,
    // the one without at 5 and the heart at 8. They must be changed together with the text.
    const struct
    {
        int start;
        int length;
    } sequences[] = {{1, 3}, {5, 2}, {8, 2}};

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(16);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
    QTextLayout layout(plain, font);
    // The formats go in before the layout is made, since they take part in choosing the font that
    // each character is shaped with.
    layout.setFormats(withEmojiFont(plain, {}));
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    for (const auto& sequence : sequences) {
        const QList<QGlyphRun> runs = line.glyphRuns(sequence.start, sequence.length);
        // One run with one glyph means that the emoji font joined the whole sequence. Had its
        // characters been divided between fonts, there would be more than one run.
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs.first().rawFont().familyName(), colorEmojiFamily());
        QCOMPARE(runs.first().glyphIndexes().size(), 1);
    }
    const QList<QGlyphRun> letter = line.glyphRuns(0, 1);
    QCOMPARE(letter.size(), 1);
    QCOMPARE(letter.first().rawFont().familyName(), QStringLiteral("DejaVu Sans"));

    CaretSelectableText text;
    TextSpan s = span(plain);
    s.style.letterSpacing = 1.4;
    text.setTextSpan(s);
    text.layoutToWidth(800);
    const auto x = [&text](int offset) { return text.getOffsetAtPosition(TextNodePosition(offset)).x(); };
    // The rocket is the last character and takes two units, so its width is the distance between
    // the carets at 13 and 11. It serves as the measure for the three sequences, hence the check
    // that it is not close to zero.
    const double rocket = x(int(plain.size())) - x(int(plain.size()) - 2);
    QVERIFY(rocket > 10);
    for (const auto& sequence : sequences) {
        const double width = x(sequence.start + sequence.length) - x(sequence.start);
        QVERIFY2(qAbs(width - rocket) <= 2.5, qPrintable(QStringLiteral("%1 at %2, an emoji %3")
                                                             .arg(width).arg(sequence.start).arg(rocket)));
    }
}

void TestSelectableText::caretBlinks()
{
    CaretBlinkController controller(50);
    int notifications = 0;
    controller.addListener([&] { ++notifications; });
    controller.onCaretMoved();
    QVERIFY(controller.isVisible());
    QCOMPARE(notifications, 0);
    // Every notification flips the visibility; the timer keeps running.
    QTRY_VERIFY_WITH_TIMEOUT(notifications >= 1, 2000);
    // The caret starts visible and each notification flips it, so an even count means visible. Put
    // this way, the check also holds if more than one tick passed during the wait.
    QCOMPARE(controller.isVisible(), notifications % 2 == 0);
    QVERIFY(controller.isBlinking());
    // A move shows the caret at once without notifying and restarts the period.
    QTRY_VERIFY_WITH_TIMEOUT(!controller.isVisible(), 2000);
    const int before = notifications;
    controller.onCaretMoved();
    QVERIFY(controller.isVisible());
    QCOMPARE(notifications, before);
    controller.onCaretRemoved();
    QVERIFY(!controller.isBlinking());
    QVERIFY(controller.isVisible());
    // The period of 50 ms used above only keeps the test short; a controller made without one uses
    // 500.
    QCOMPARE(CaretBlinkController().periodMs(), 500);
}

void TestSelectableText::caretKeptAcrossTyping()
{
    CaretSelectableText text;
    text.setTextSpan(span(QStringLiteral("abc")));
    text.setTextSelection(TextNodeSelection::collapsed(3));
    text.setShowCaret(true);
    text.layoutToWidth(300);
    // The pointer is kept to check identity later: typing has to reuse this caret object and not
    // build another.
    BlinkingCaret* caret = text.caret();
    QVERIFY(caret);
    QVERIFY(caret->isVisible());
    const QPointF before = caret->caretOffset();
    // The caret is in the dark half of its blink when the next key comes.
    QTRY_VERIFY_WITH_TIMEOUT(!caret->controller().isVisible(), 2000);

    // A typed letter: new text and a new selection before the layout places the caret again.
    text.setTextSpan(span(QStringLiteral("abcd")));
    text.setTextSelection(TextNodeSelection::collapsed(4));
    QCOMPARE(text.caret(), caret);
    QVERIFY(!caret->isVisible()); // not drawn at the old place meanwhile
    text.layoutToWidth(300);
    QCOMPARE(text.caret(), caret);
    QVERIFY(caret->isVisible());
    QVERIFY(caret->controller().isVisible()); // shown at once, as a moved caret is
    // The caret must stand where the new layout puts offset 4, and the next check makes sure that
    // this is further right than before the letter.
    QCOMPARE(caret->caretOffset(), text.getOffsetForCaret(TextNodePosition(4, TextAffinity::downstream)));
    QVERIFY(caret->caretOffset().x() > before.x());

    // The same text laid out again (a new width) shows the same caret at once too.
    text.setTextSpan(span(QStringLiteral("abcde")));
    text.setTextSelection(TextNodeSelection::collapsed(5));
    // The dark phase is awaited between the new selection and the layout, so a visible caret
    // afterwards can only come from the layout showing it again.
    QTRY_VERIFY_WITH_TIMEOUT(!caret->controller().isVisible(), 2000);
    text.layoutToWidth(200);
    QVERIFY(caret->controller().isVisible());

    // An extent below 0 still removes it.
    text.setTextSelection(TextNodeSelection::collapsed(-1));
    QVERIFY(!text.caret());
}

void TestSelectableText::caretHiddenWhenNotShown()
{
    CaretSelectableText text;
    text.setTextSpan(span(QStringLiteral("abc")));
    text.setTextSelection(TextNodeSelection::collapsed(3));
    text.setCaretFactory(TextCaretFactory{QColor(255, 0, 0, 100), 1.2, 0});
    text.layoutToWidth(300);
    BlinkingCaret* caret = text.caret();
    QVERIFY(caret);
    QVERIFY(!caret->showCaret()); // exists, draws nothing
    QImage image(300, 40, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the image is read. The same is done for the
        // second painting.
        QPainter painter(&image);
        caret->paint(&painter, nullptr, nullptr);
    }
    QCOMPARE(image.pixelColor(qRound(caret->caretRect().left()), 10), QColor(Qt::white));
    // The caret from before is painted again without a new layout, so the flag has to reach the
    // existing object.
    text.setShowCaret(true);
    {
        QPainter painter(&image);
        caret->paint(&painter, nullptr, nullptr);
    }
    // Drawn fully opaque in the visible phase.
    QCOMPARE(image.pixelColor(qRound(caret->caretRect().left()), 10), QColor(255, 0, 0));
    QCOMPARE(caret->caretRect().width(), 1.2);
}

void TestSelectableText::multiListenableBuilderMovesSubscriptions()
{
    // Declared ahead of the builder and outside its block, so the notifiers outlive it and their
    // listener counts can still be read after its destruction.
    ChangeNotifier a, b, c;
    int rebuilds = 0;
    {
        MultiListenableBuilder builder({&a, &b}, [&] { ++rebuilds; });
        a.notifyListeners();
        QCOMPARE(rebuilds, 1);
        // b is in the old and the new list and must end with one subscription, not two; a is
        // dropped and c is added.
        builder.setListenables({&b, &c});
        QCOMPARE(a.listenerCount(), 0);
        QCOMPARE(b.listenerCount(), 1);
        QCOMPARE(c.listenerCount(), 1);
        a.notifyListeners();
        b.notifyListeners();
        c.notifyListeners();
        // One rebuild came from before the switch. Of the three notifications after it, only those
        // of b and c count, which makes 3.
        QCOMPARE(rebuilds, 3);
    }
    // Destroying the builder must take its subscriptions away, or the notifiers would go on
    // calling a lambda that belongs to it.
    QCOMPARE(b.listenerCount(), 0);
    QCOMPARE(c.listenerCount(), 0);
}

void TestSelectableText::loggerLine()
{
    const Logger logger(QStringLiteral("list_items"));
    QCOMPARE(logger.format(QStringLiteral("SplitListItemCommand"), QStringLiteral("Splitting list item:")),
             QStringLiteral("[list_items] - SplitListItemCommand: Splitting list item:"));
}

void TestSelectableText::outerShadowStaysOutside()
{
    const OuterBoxShadow blurred{Qt::black, {}, 6, 0};
    const OuterBoxShadow sharp{Qt::black, {}, 0, 0};
    // For a radius of 6 this is 6 * 0.57735 + 0.5 = 3.9641. A radius of 0 has to give 0 and not
    // the 0.5 of the formula, so that a sharp shadow is not blurred.
    QCOMPARE(blurred.blurSigma(), 6 * 0.57735 + 0.5);
    QCOMPARE(sharp.blurSigma(), 0.0);
    QImage image(100, 100, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        const OuterBoxShadow shadow{QColor(0, 0, 0, 0x44), {}, 6, 0};
        shadow.paint(&painter, QRectF(30, 30, 40, 40), 8);
    }
    QCOMPARE(image.pixelColor(50, 50), QColor(Qt::white)); // the box stays clear
    // The box runs from 30 to 70, so x = 28 is 2 px outside its left edge and must be darkened.
    // The corner pixel below is 28 px away in both directions, out of reach of the blur.
    QVERIFY(image.pixelColor(28, 50).lightness() < 255);   // the blur is outside it
    QCOMPARE(image.pixelColor(2, 2), QColor(Qt::white));
}

// Expands to a main() that creates the application object and runs the class. The moc output is
// included after it because a class with Q_OBJECT that is declared in a source file needs its
// generated code in the same file.
QTEST_MAIN(TestSelectableText)
#include "tst_selectable_text.moc"
