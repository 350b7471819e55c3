/*
 * Checks attributed text and its spans: inserting, copying, removing and appending text, adding,
 * removing and toggling attributions, queries, the split into styled runs, and error handling.
 * Most tests parse a span description with the fixture, apply one operation and compare the
 * described result. Span ends are inclusive throughout, whereas the end passed to copyText and
 * removeRegion is exclusive. Several tests also check that the markers stay balanced, or that a
 * refused change leaves them as they were.
 */
#include "attributed_text_fixture.h"

#include "document/incompatible_overlapping_attributions_exception.h"

#include <QtTest>

// Qt Test runs each private slot as a test. A slot with a partner ending in _data runs once for
// every row that the partner adds, with QFETCH reading the row's columns by name.
class TestAttributedText : public QObject {
    Q_OBJECT

private slots:
    void insertString_data();
    void insertString();
    void copyText_data();
    void copyText();
    void removeRegion_data();
    void removeRegion();
    void copyAndAppendJoinsAtSeam();
    void addAttribution_data();
    void addAttribution();
    void removeAttribution_data();
    void removeAttribution();
    void toggleAttribution_data();
    void toggleAttribution();
    void linkConflictLeavesSpansUnchanged();
    void sameLinkMerges();
    void startMarkerPrecedesEndAtEqualOffset();
    void rangeChecks();
    void queries();
    void collapseSpans_data();
    void collapseSpans();
    void visitAttributionsOrder();
    void computeTextSpan_data();
    void computeTextSpan();
    void computeTextSpanOfBrokenMarkersIsEmptyRun();
    void errorMessages();
    void unbalancedChangeIsRefusedWhole();
    void equalValuesHashEqual();
    void addAttributionNotifiesClearDoesNot();
    void surrogatePairsStayWhole_data();
    void surrogatePairsStayWhole();
    void textForms();
};

void TestAttributedText::insertString_data()
{
    QTest::addColumn<QString>("spans");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<QStringList>("apply");
    QTest::addColumn<QString>("expectedText");
    QTest::addColumn<QString>("expectedSpans");

    // The inserted letter takes offset 2, so bold keeps 0-1 and its second half, formerly 2-3,
    // moves to 3-4.
    QTest::newRow("middle, no attributions: span cut") << "bold 0-3" << 2 << "x" << QStringList() << "abxcd"
                                                       << "bold 0-1; bold 3-4";
    // With bold on the new letter, the three pieces 0-1, 2-2 and 3-4 touch at both seams and must
    // come out as one span.
    QTest::newRow("middle, with bold: one span") << "bold 0-3" << 2 << "x" << QStringList{"bold"} << "abxcd"
                                                 << "bold 0-4";
    QTest::newRow("at 0, no attributions") << "bold 0-3" << 0 << "x" << QStringList() << "xabcd" << "bold 1-4";
    // An insertion at the end does not inherit bold from the letter before it; the next row shows
    // that it has to be passed in.
    QTest::newRow("at end, no attributions") << "bold 0-3" << 4 << "x" << QStringList() << "abcdx" << "bold 0-3";
    QTest::newRow("at end, with bold joins") << "bold 0-3" << 4 << "x" << QStringList{"bold"} << "abcdx"
                                             << "bold 0-4";
    // Nothing is inserted, yet the text is still cut at offset 2. The two halves must join again
    // instead of leaving bold 0-1 and bold 2-3.
    QTest::newRow("empty string with bold") << "bold 0-3" << 2 << "" << QStringList{"bold"} << "abcd" << "bold 0-3";
    QTest::newRow("at 0 with bold joins") << "bold 0-3" << 0 << "x" << QStringList{"bold"} << "xabcd" << "bold 0-4";
    QTest::newRow("no spans") << "" << 2 << "xy" << QStringList() << "abxycd" << "";
    // The cut falls before the last bold letter: bold keeps 1-2, the new letter takes offset 3 in
    // italics, and the remaining bold letter moves from 3 to 4.
    QTest::newRow("bold across the end, italics at 3") << "bold 1-3" << 3 << "z" << QStringList{"italics"} << "abczd"
                                                       << "bold 1-2; italics 3-3; bold 4-4";
    QTest::newRow("other attribution between") << "bold 0-3" << 2 << "xy" << QStringList{"italics"} << "abxycd"
                                               << "bold 0-1; italics 2-3; bold 4-5";
}

void TestAttributedText::insertString()
{
    QFETCH(QString, spans);
    QFETCH(int, offset);
    QFETCH(QString, inserted);
    QFETCH(QStringList, apply);
    QFETCH(QString, expectedText);
    QFETCH(QString, expectedSpans);

    const AttributedText text = textFrom(QStringLiteral("abcd"), spans);
    AttributionSet attributions;
    for (const QString& name : apply)
        attributions.insert(attributionFromName(name));
    const AttributedText result = text.insertString(inserted, offset, attributions);
    QCOMPARE(result.text(), expectedText);
    QCOMPARE(describe(result), expectedSpans);
    QCOMPARE(describe(text), spans); // receiver unchanged
    // The same as cutting the text and appending the pieces one by one.
    AttributedText piece(inserted);
    // Span ends are inclusive, so an empty piece would need the range 0 to -1. It is appended
    // without attributions instead.
    if (!inserted.isEmpty()) {
        for (const Attribution& a : attributions)
            piece.spans().addAttribution(a, 0, int(inserted.size()) - 1);
    }
    // copyText with one argument runs to the end of the text, so the two copies together cover it
    // without overlap.
    const AttributedText pieces = text.copyText(0, offset).copyAndAppend(piece).copyAndAppend(text.copyText(offset));
    QCOMPARE(result.text(), pieces.text());
    QCOMPARE(describe(result), describe(pieces));
}

void TestAttributedText::copyText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("spans");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end"); // -1: absent
    QTest::addColumn<QString>("expectedText");
    QTest::addColumn<QString>("expectedSpans");

    // The end is exclusive for the text, so offsets 1 and 2 are copied, and the bold over them is
    // renumbered to 0-1.
    QTest::newRow("1 up to 3") << "abcd" << "bold 0-3" << 1 << 3 << "bc" << "bold 0-1";
    // The copied text is empty, but the expected spans still hold a one-character bold at 0.
    // collapseSpans has a row with the same combination, and there it yields no runs.
    QTest::newRow("0 up to 0") << "abcd" << "bold 0-3" << 0 << 0 << "" << "bold 0-0";
    QTest::newRow("from 0 of empty text") << "" << "" << 0 << -1 << "" << "";
    // Offsets shift down by the start, 2: bold keeps 2-3 and becomes 0-1, italics 4-5 becomes 2-3.
    QTest::newRow("from 2 to the end") << "abcdef" << "bold 1-3; italics 4-5" << 2 << -1 << "cdef"
                                       << "bold 0-1; italics 2-3";
    QTest::newRow("inside a span") << "abcdef" << "bold 0-5" << 2 << 4 << "cd" << "bold 0-1";
}

void TestAttributedText::copyText()
{
    QFETCH(QString, text);
    QFETCH(QString, spans);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, expectedText);
    QFETCH(QString, expectedSpans);

    const AttributedText source = textFrom(text, spans);
    // -1 selects the overload without an end; it is not passed on as an offset.
    const AttributedText copy = end < 0 ? source.copyText(start) : source.copyText(start, end);
    QCOMPARE(copy.text(), expectedText);
    QCOMPARE(describe(copy), expectedSpans);
}

void TestAttributedText::removeRegion_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("spans");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("expectedSpans");

    QTest::newRow("whole span removed") << 8 << "bold 2-5" << 2 << 6 << "";
    // Offsets 4 to 6 go, since the end 7 is exclusive, and bold keeps 2-3.
    QTest::newRow("tail cut") << 8 << "bold 2-5" << 4 << 7 << "bold 2-3";
    QTest::newRow("head cut") << 8 << "bold 2-5" << 0 << 4 << "bold 0-1";
    // Offsets 3 and 4 go from inside the span. What is left, the old 2 and 5, becomes one span
    // 2-3.
    QTest::newRow("middle cut") << 8 << "bold 2-5" << 3 << 5 << "bold 2-3";
    // Just the plain letters 2 and 3 go. The spans now touch, but both keep their own markers and
    // are not joined.
    QTest::newRow("exact gap: back to back") << 7 << "bold 0-1; bold 4-6" << 2 << 4 << "bold 0-1; bold 2-4";
    // Here the cut also takes the end of the first span and the start of the second, offsets 2 and
    // 4. The remainders 0-1 and 5-8 become the single span 0-5.
    QTest::newRow("gap and edges: joined") << 9 << "bold 0-2; bold 4-8" << 2 << 5 << "bold 0-5";
    // Offset 3 holds both bold's end and italics' start, and both lie in the removed part. Bold
    // must close at 1, and italics reopens at 2 for the old letters 4-6.
    QTest::newRow("ends and starts of two attributions") << 8 << "bold 0-3; italics 3-6" << 2 << 4
                                                         << "bold 0-1; italics 2-4";
    QTest::newRow("nothing removed") << 8 << "bold 2-5" << 3 << 3 << "bold 2-5";
}

void TestAttributedText::removeRegion()
{
    QFETCH(int, length);
    QFETCH(QString, spans);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, expectedSpans);

    // There are sixteen letters, so a row's length must not go beyond 16 or the text would be
    // shorter than stated.
    const QString letters = QStringLiteral("abcdefghijklmnop").left(length);
    const AttributedText source = textFrom(letters, spans);
    const AttributedText result = source.removeRegion(start, end);
    QCOMPARE(result.text(), letters.left(start) + letters.mid(end));
    QCOMPARE(describe(result), expectedSpans);
    QVERIFY(result.spans().isBalanced());
    // The list stays sorted by offset.
    const QList<SpanMarker>& markers = result.spans().markers();
    // Equal neighbours are allowed, because a one-character span has its start and its end at the
    // same offset.
    for (int i = 1; i < markers.size(); ++i)
        QVERIFY(markers.at(i - 1).offset() <= markers.at(i).offset());
}

void TestAttributedText::copyAndAppendJoinsAtSeam()
{
    const AttributedText left = textFrom(QStringLiteral("ab"), QStringLiteral("bold 0-1"));
    const AttributedText right = textFrom(QStringLiteral("cd"), QStringLiteral("bold 0-0"));
    const AttributedText joined = left.copyAndAppend(right);
    QCOMPARE(joined.text(), QStringLiteral("abcd"));
    // The right text's bold 0-0 shifts by the left length to 2-2 and touches the end at 1, so the
    // two become 0-2.
    QCOMPARE(describe(joined), QStringLiteral("bold 0-2"));
    // Two markers instead of four show that the inner end and start are gone, not merely hidden by
    // the description.
    QCOMPARE(joined.spans().markers().size(), 2);

    // Another attribution at the seam stays apart.
    const AttributedText other = textFrom(QStringLiteral("cd"), QStringLiteral("italics 0-0"));
    QCOMPARE(describe(left.copyAndAppend(other)), QStringLiteral("bold 0-1; italics 2-2"));
    // Appending to or from an empty text keeps the other side's spans.
    QCOMPARE(describe(AttributedText().copyAndAppend(right)), QStringLiteral("bold 0-0"));
    QCOMPARE(describe(left.copyAndAppend(AttributedText())), QStringLiteral("bold 0-1"));
}

void TestAttributedText::addAttribution_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("expected");

    // Offsets 2 and 3 are bold already. The existing start marker at 2 has to give way to the new
    // one at 0, while the end at 5 stays.
    QTest::newRow("extends to the left") << "bold 2-5" << 0 << 3 << "bold 0-5";
    QTest::newRow("extends to the right") << "bold 2-5" << 4 << 8 << "bold 2-8";
    QTest::newRow("absorbs two inside") << "bold 2-3; bold 6-7" << 0 << 9 << "bold 0-9";
    // The span 2-3 lies wholly inside the range and disappears into it. The span 6-9 runs past the
    // end, so its own end marker at 9 closes the result.
    QTest::newRow("absorbs one, joins one running on") << "bold 2-3; bold 6-9" << 0 << 7 << "bold 0-9";
    // Adding at 4 next to a span that ends at 3 does not merge them, unlike the seam in
    // copyAndAppend. A shared offset is needed, as the row with start 3 shows.
    QTest::newRow("touching stays apart") << "bold 0-3" << 4 << 6 << "bold 0-3; bold 4-6";
    QTest::newRow("2-6 over 0-3") << "bold 0-3" << 2 << 6 << "bold 0-6";
    QTest::newRow("start on a span's end marker") << "bold 0-3" << 3 << 5 << "bold 0-5";
    QTest::newRow("range wholly inside a span") << "bold 0-9" << 3 << 5 << "bold 0-9";
    QTest::newRow("one character") << "" << 4 << 4 << "bold 4-4";
    // A reversed or negative range is ignored here, whereas removeAttribution throws for one, as
    // rangeChecks shows.
    QTest::newRow("start after end: nothing") << "bold 0-3" << 5 << 4 << "bold 0-3";
    QTest::newRow("negative start: nothing") << "bold 0-3" << -1 << 4 << "bold 0-3";
}

void TestAttributedText::addAttribution()
{
    QFETCH(QString, before);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, expected);

    AttributedSpans spans = spansFrom(before);
    spans.addAttribution(Attributions::bold(), start, end);
    QCOMPARE(describe(spans), expected);
    QVERIFY(spans.isBalanced());
}

void TestAttributedText::removeAttribution_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("expected");

    QTest::newRow("head of a span") << "bold 0-9" << 0 << 3 << "bold 4-9";
    // The remaining letter needs a start and an end marker at the same offset, 4, with the start
    // first.
    QTest::newRow("leaves one character") << "bold 0-4" << 0 << 3 << "bold 4-4";
    // Both bounds are inclusive: 3, 4 and 5 lose bold, so the parts end at 2 and begin at 6.
    QTest::newRow("splits") << "bold 0-9" << 3 << 5 << "bold 0-2; bold 6-9";
    // The range begins in one span and ends in another. Each keeps its outer part, and the plain
    // letters 4 and 5 between them change nothing.
    QTest::newRow("cuts two spans back") << "bold 0-3; bold 6-9" << 2 << 7 << "bold 0-1; bold 8-9";
    QTest::newRow("absent: nothing") << "italics 0-9" << 2 << 3 << "italics 0-9";
}

void TestAttributedText::removeAttribution()
{
    QFETCH(QString, before);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, expected);

    AttributedSpans spans = spansFrom(before);
    spans.removeAttribution(Attributions::bold(), start, end);
    QCOMPARE(describe(spans), expected);
    QVERIFY(spans.isBalanced());
}

void TestAttributedText::toggleAttribution_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("expected");

    // A toggle removes when the whole range already has the attribution, and adds otherwise.
    QTest::newRow("inside: splits") << "bold 0-9" << 3 << 5 << "bold 0-2; bold 6-9";
    // Offsets 5 to 7 are not bold, so the toggle adds, and the overlap at 3 and 4 merges with the
    // old span.
    QTest::newRow("partly covered: extends") << "bold 0-4" << 3 << 7 << "bold 0-7";
    QTest::newRow("not covered: adds") << "" << 1 << 2 << "bold 1-2";
    QTest::newRow("exactly covered: removes") << "bold 1-2" << 1 << 2 << "";
    QTest::newRow("one-character span removed") << "bold 4-4" << 4 << 4 << "";
    // Letters 2 and 3 are plain, so the range is not fully covered. Adding over 0-6 fills the gap
    // and leaves one span.
    QTest::newRow("gap between spans: joins") << "bold 0-1; bold 4-6" << 0 << 6 << "bold 0-6";
}

void TestAttributedText::toggleAttribution()
{
    QFETCH(QString, before);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, expected);

    AttributedSpans spans = spansFrom(before);
    spans.toggleAttribution(Attributions::bold(), start, end);
    QCOMPARE(describe(spans), expected);
    QVERIFY(spans.isBalanced());
}

void TestAttributedText::linkConflictLeavesSpansUnchanged()
{
    // Bold covers the same letters as the link, so the test also shows that a different kind of
    // attribution is no conflict.
    AttributedSpans spans = spansFrom(QStringLiteral("link:A 4-5; bold 0-9"));
    const AttributedSpans before = spans;
    const Attribution linkB = attributionFromName(QStringLiteral("link:B"));
    try {
        spans.addAttribution(linkB, 2, 6);
        QFAIL("expected a conflict");
    } catch (const IncompatibleOverlappingAttributionsException& e) {
        // The new range starts at 2, but the first letter that already has another link is 4, and
        // that offset is reported.
        QCOMPARE(e.conflictStart(), 4);
        QCOMPARE(e.existingAttribution(), attributionFromName(QStringLiteral("link:A")));
        QCOMPARE(e.newAttribution(), linkB);
        QCOMPARE(e.message(), QStringLiteral("Tried to insert attribution ([LinkAttribution]: https://b.example) over "
                                             "a conflicting existing attribution ([LinkAttribution]: "
                                             "https://a.example). The overlap began at index 4"));
    }
    // Letters 2 and 3 were free, so a partial add would show up here as extra markers.
    QCOMPARE(spans.markers(), before.markers());

    // A range that starts inside the other link reports its own start.
    try {
        spans.addAttribution(linkB, 5, 8);
        QFAIL("expected a conflict");
    } catch (const IncompatibleOverlappingAttributionsException& e) {
        // The existing link began at 4, outside the new range. The conflict is reported where the
        // two first overlap, which is 5.
        QCOMPARE(e.conflictStart(), 5);
    }
}

void TestAttributedText::sameLinkMerges()
{
    AttributedSpans spans = spansFrom(QStringLiteral("link:A 4-5"));
    spans.addAttribution(attributionFromName(QStringLiteral("link:A")), 2, 6);
    // Equal addresses merge like any other attribution: 4-5 together with 2-6 gives 2-6.
    QCOMPARE(describe(spans), QStringLiteral("link:A 2-6"));
    // Links to other addresses next to each other are fine.
    spans.addAttribution(attributionFromName(QStringLiteral("link:B")), 7, 8);
    QCOMPARE(describe(spans), QStringLiteral("link:A 2-6; link:B 7-8"));
}

void TestAttributedText::startMarkerPrecedesEndAtEqualOffset()
{
    const NamedAttribution bold = Attributions::bold();
    // Given end-first, the constructor still puts a one-character span's start first.
    const AttributedSpans spans({SpanMarker(bold, 4, SpanMarkerType::end), SpanMarker(bold, 4, SpanMarkerType::start),
                                 SpanMarker(bold, 0, SpanMarkerType::start), SpanMarker(bold, 3, SpanMarkerType::end)});
    // Sorted, the markers are start 0, end 3, start 4, end 4, so indexes 2 and 3 hold the
    // one-character span. With the end first, a scan would meet a close before its open.
    QVERIFY(spans.markers().at(2).isStart());
    QVERIFY(spans.markers().at(3).isEnd());
    QVERIFY(spans.isBalanced());
    QVERIFY(spans.hasAttributionAt(4, bold));

    // The caps of a removal and a one-character add keep that order, so toggling finds the span.
    AttributedSpans removed = spansFrom(QStringLiteral("bold 0-4"));
    removed.removeAttribution(bold, 0, 3);
    QCOMPARE(removed.markers().at(0), SpanMarker(bold, 4, SpanMarkerType::start));
    QCOMPARE(removed.markers().at(1), SpanMarker(bold, 4, SpanMarkerType::end));
    removed.toggleAttribution(bold, 4, 4);
    // The toggle has to recognise 4-4 as covered to remove it. Had it missed the span, it would
    // have added bold and left markers behind.
    QVERIFY(removed.isEmpty());
}

void TestAttributedText::rangeChecks()
{
    AttributedSpans spans = spansFrom(QStringLiteral("bold 0-3"));
    // An empty set of attributions counts as not found, and so does the reversed range on the next
    // line.
    QVERIFY(!spans.hasAttributionsWithin(AttributionSet(), 0, 3));
    QVERIFY(!spans.hasAttributionsWithin({Attributions::bold()}, 3, 1));
    // One shared letter is enough: the range 3-9 meets bold at 3 alone.
    QVERIFY(spans.hasAttributionsWithin({Attributions::bold()}, 3, 9));
    // All the attributions asked for must be present. Bold is there, italics is not, so the answer
    // is false.
    QVERIFY(!spans.hasAttributionsWithin({Attributions::bold(), Attributions::italics()}, 0, 9));
    QVERIFY_THROWS_EXCEPTION(DocumentException, spans.removeAttribution(Attributions::bold(), 3, 1));
    try {
        spans.removeAttribution(Attributions::bold(), -1, 2);
    } catch (const DocumentException& e) {
        QCOMPARE(e.message(),
                 QStringLiteral("removeAttribution() did not satisfy start < 0 and start > end, start: -1, end: 2"));
    }
    // Neither refused call has changed the spans.
    QCOMPARE(describe(spans), QStringLiteral("bold 0-3"));
}

void TestAttributedText::queries()
{
    const AttributedText text = textFrom(QStringLiteral("abcdefghij"),
                                         QStringLiteral("bold 0-1; italics 1-5; bold 4-6; link:A 8-9"));
    // Offset 1 is the last bold letter and the first italic one. Both are reported, since start
    // and end count as inside.
    QCOMPARE(text.getAllAttributionsAt(1), AttributionSet({Attributions::bold(), Attributions::italics()}));
    QCOMPARE(text.getAllAttributionsAt(7), AttributionSet());
    // Insertion order: the attribution whose first marker comes first.
    QCOMPARE(text.getAllAttributionsAt(4).at(0), Attribution(Attributions::bold()));

    // Between two bold spans: the first span's start and the second's end.
    const QList<SpanMarker> around = text.getSpanMakersAt(3, Attributions::bold());
    QCOMPARE(around.size(), 2);
    QCOMPARE(around.at(0), SpanMarker(Attributions::bold(), 0, SpanMarkerType::start));
    QCOMPARE(around.at(1), SpanMarker(Attributions::bold(), 6, SpanMarkerType::end));

    // A range touching only the last character of a link gives the whole link.
    const QList<AttributionSpan> spans = text.getAttributionSpansInRange({9, 9});
    QCOMPARE(spans.size(), 1);
    QCOMPARE(spans.at(0), (AttributionSpan{attributionFromName(QStringLiteral("link:A")), 8, 9}));
    // Bold 0-1, italics 1-5 and bold 4-6 all count, so both ends of the range are inclusive: the
    // second bold span meets it at 4 alone.
    QCOMPARE(text.getAttributionSpansInRange({1, 4}).size(), 3);

    const AttributionSpan expanded = text.spans().expandAttributionToSpan(Attributions::italics(), 3);
    // From offset 3 the search runs both ways to the enclosing italic markers. The bold markers at
    // 1 and 4 on the way must not stop it.
    QCOMPARE(expanded.start, 1);
    QCOMPARE(expanded.end, 5);

    // Matching by id finds a link to another address too.
    QCOMPARE(text.spans().getMatchingAttributionsWithin({attributionFromName(QStringLiteral("link:B"))}, 0, 9).size(),
             1);
}

// collapseSpans divides the offsets from 0 to length - 1 into consecutive runs, each with the set
// of attributions that holds throughout it. A segment is written "first-last names".
void TestAttributedText::collapseSpans_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("spans");
    QTest::addColumn<QStringList>("segments");

    // Touching spans of the same attribution stay two runs, because the markers at 3 and 4 are
    // both boundaries. The plain letter 7 forms a run with an empty set.
    QTest::newRow("two bold spans and a plain tail") << 8 << "bold 0-3; bold 4-6"
                                                     << QStringList{"0-3 bold", "4-6 bold", "7-7 "};
    QTest::newRow("no markers") << 3 << "" << QStringList{"0-2 "};
    QTest::newRow("empty text") << 0 << "bold 0-0" << QStringList();
    // Boundaries come from either attribution: italics starts at 2 and bold ends after 3, which
    // gives 0-1, 2-3 and 4-5.
    QTest::newRow("overlap gives three runs") << 6 << "bold 0-3; italics 2-5"
                                              << QStringList{"0-1 bold", "2-3 bold,italics", "4-5 italics"};
    // The text ends at offset 3, so the bold run stops there although its end marker is at 9.
    QTest::newRow("markers beyond the text ignored") << 4 << "bold 2-9" << QStringList{"0-1 ", "2-3 bold"};
}

void TestAttributedText::collapseSpans()
{
    QFETCH(int, length);
    QFETCH(QString, spans);
    QFETCH(QStringList, segments);

    QStringList actual;
    for (const MultiAttributionSpan& s : spansFrom(spans).collapseSpans(length)) {
        QStringList names;
        for (const Attribution& a : s.attributions)
            names << attributionName(a);
        // The space is written even when there are no names, so a plain run reads "7-7 " with a
        // trailing space, as in the rows.
        actual << QString::number(s.start) + QLatin1Char('-') + QString::number(s.end) + QLatin1Char(' ')
                + names.join(QLatin1Char(','));
    }
    QCOMPARE(actual, segments);
}

void TestAttributedText::visitAttributionsOrder()
{
    const AttributedText text = textFrom(QStringLiteral("abcdef"), QStringLiteral("bold 0-3; italics 2-5"));
    QStringList calls;
    text.visitAttributions([&](const AttributedText& t, int offset, const AttributionSet& set,
                               AttributionVisitEvent event) {
        // Compares addresses: the visitor gets the visited object itself, not a copy.
        QCOMPARE(&t, &text);
        calls << QString::number(offset) + (event == AttributionVisitEvent::start ? QStringLiteral("s")
                                                                                  : QStringLiteral("e"))
                + QString::number(set.size());
    });
    // Each run gives a start call at its first offset and an end call at its last one. The final
    // digit is the number of attributions: 2 in the overlap 2-3, otherwise 1.
    QCOMPARE(calls, (QStringList{"0s1", "1e1", "2s2", "3e2", "4s1", "5e1"}));

    int count = 0;
    AttributedText().visitAttributions([&](auto&&...) { ++count; });
    QCOMPARE(count, 0);
}

void TestAttributedText::computeTextSpan_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("spans");
    QTest::addColumn<QString>("rootText");
    QTest::addColumn<QStringList>("children");

    // A single run needs no children, so its text sits in the root itself.
    QTest::newRow("no attributions: one run") << "plain" << "" << "plain" << QStringList();
    // With more than one run the root text is empty and the children hold the pieces. The plain
    // "b" gets the style of the empty set, here an empty string.
    QTest::newRow("bold first character") << "ab" << "bold 0-0" << "" << QStringList{"a:bold", "b:"};
    QTest::newRow("three runs") << "abcdef" << "bold 0-3; italics 2-5" << ""
                                << QStringList{"ab:bold", "cd:bold+italics", "ef:italics"};
    QTest::newRow("empty text") << "" << "" << "" << QStringList();
}

void TestAttributedText::computeTextSpan()
{
    QFETCH(QString, text);
    QFETCH(QString, spans);
    QFETCH(QString, rootText);
    QFETCH(QStringList, children);

    auto style = [](const AttributionSet& set) {
        QStringList names;
        for (const Attribution& a : set)
            names << a.id();
        return names.join(QLatin1Char('+'));
    };
    // The style type follows from what the callback returns: a QString here, the size of the set
    // in the test for broken markers.
    const auto span = textFrom(text, spans).computeTextSpan(style);
    QCOMPARE(span.text, rootText);
    QStringList actual;
    for (const auto& child : span.children)
        actual << child.text + QLatin1Char(':') + child.style;
    QCOMPARE(actual, children);
    if (!children.isEmpty())
        QCOMPARE(span.style, QString()); // parent styled for the empty set
}

void TestAttributedText::computeTextSpanOfBrokenMarkersIsEmptyRun()
{
    const NamedAttribution bold = Attributions::bold();
    // An end marker before the text makes collapseSpans' point counts differ.
    const AttributedText broken(QStringLiteral("abcdef"),
                                AttributedSpans({SpanMarker(bold, -1, SpanMarkerType::end),
                                                 SpanMarker(bold, 2, SpanMarkerType::start),
                                                 SpanMarker(bold, 3, SpanMarkerType::end)}));
    // The low-level call reports the broken markers by throwing.
    QVERIFY_THROWS_EXCEPTION(DocumentException, (void)broken.spans().collapseSpans(6));
    const auto span = broken.computeTextSpan([](const AttributionSet& set) { return set.size(); });
    // computeTextSpan lets no exception out for the same markers and returns an empty run, so the
    // whole text is missing from the result rather than shown with wrong styles.
    QVERIFY(span.text.isEmpty());
    QVERIFY(span.children.empty());
    QCOMPARE(span.style, 0);
}

void TestAttributedText::errorMessages()
{
    const NamedAttribution bold = Attributions::bold();
    // Two starts come before offset 3 and no end, so bold is open twice where the region begins.
    const AttributedSpans unbalanced({SpanMarker(bold, 0, SpanMarkerType::start),
                                      SpanMarker(bold, 1, SpanMarkerType::start),
                                      SpanMarker(bold, 8, SpanMarkerType::end)});
    try {
        (void)unbalanced.copyAttributionRegion(3, 4);
        QFAIL("expected an error");
    } catch (const DocumentException& e) {
        // Just the beginning is compared; after the bracket the message goes on with more detail.
        QVERIFY(e.message().startsWith(
            QStringLiteral("Found an unbalanced number of `start` and `end` markers before offset: 3 - [")));
    }

    AttributedSpans spans = spansFrom(QStringLiteral("bold 0-5"));
    try {
        // The final marker is at 5, so appending at 5 is refused even though the appended spans
        // are empty. The position has to lie after that marker.
        spans.addAt(5, AttributedSpans());
        QFAIL("expected an error");
    } catch (const DocumentException& e) {
        QCOMPARE(e.message(), QStringLiteral("Another AttributedSpans can only be appended after the final marker in "
                                             "this AttributedSpans. Final marker: [SpanMarker] - attribution: "
                                             "[NamedAttribution]: bold, offset: 5, type: SpanMarkerType.end"));
    }
    try {
        (void)spans.expandAttributionToSpan(Attributions::italics(), 2);
        QFAIL("expected an error");
    } catch (const DocumentException& e) {
        QCOMPARE(e.message(), QStringLiteral("Tried to expand attribution ([NamedAttribution]: italics) at offset "
                                             "\"2\" but the given attribution does not exist at that offset."));
    }
}

void TestAttributedText::unbalancedChangeIsRefusedWhole()
{
    const NamedAttribution bold = Attributions::bold();
    // A stray end marker without its start: any change of bold would keep it.
    AttributedSpans spans({SpanMarker(bold, 2, SpanMarkerType::end), SpanMarker(Attributions::italics(), 0,
                                                                                 SpanMarkerType::start),
                           SpanMarker(Attributions::italics(), 3, SpanMarkerType::end)});
    const QList<SpanMarker> before = spans.markers();
    // The range 4-6 does not touch the stray marker at 2, yet the change is refused. The italic
    // markers are in order and play no part.
    QVERIFY_THROWS_EXCEPTION(DocumentException, spans.addAttribution(bold, 4, 6));
    // The exception must leave the marker list exactly as it was, without a half-made change.
    QCOMPARE(spans.markers(), before);
    QVERIFY_THROWS_EXCEPTION(DocumentException, spans.toggleAttribution(bold, 0, 1));
    QCOMPARE(spans.markers(), before);
}

void TestAttributedText::equalValuesHashEqual()
{
    // Same markers built in different orders.
    const AttributedSpans a = spansFrom(QStringLiteral("bold 0-3; italics 3-5"));
    const AttributedSpans b = spansFrom(QStringLiteral("italics 3-5; bold 0-3"));
    // At offset 3 one attribution ends and the other starts, so this is where the order of adding
    // could show. Equality must not depend on it.
    QCOMPARE(a, b);
    // Equal values need equal hashes, or lookups in QHash and QSet would miss them.
    QCOMPARE(qHash(a), qHash(b));

    const AttributedText t1(QStringLiteral("abcdef"), a);
    const AttributedText t2(QStringLiteral("abcdef"), b);
    QCOMPARE(t1, t2);
    QCOMPARE(qHash(t1), qHash(t2));
    // The same letters without spans are a different value, so the spans take part in the
    // comparison.
    QVERIFY(t1 != AttributedText(QStringLiteral("abcdef")));

    const NamedAttribution bold1(QStringLiteral("bold"));
    const NamedAttribution bold2(QStringLiteral("bold"));
    QCOMPARE(Attribution(bold1), Attribution(bold2));
    QCOMPARE(qHash(Attribution(bold1)), qHash(Attribution(bold2)));
    QVERIFY(bold1.canMergeWith(bold2));
    // The "code" block type and the inline "code" attribution are one value.
    QCOMPARE(Attribution(Attributions::code()), Attribution(NamedAttribution(QStringLiteral("code"))));
    // A named attribution called "link" is not equal to a link with an address; the kind of
    // attribution counts, not just a name.
    QVERIFY(Attribution(LinkAttribution(QUrl(QStringLiteral("https://a.example"))))
            != Attribution(NamedAttribution(QStringLiteral("link"))));

    const SpanMarker m1(bold1, 3, SpanMarkerType::start);
    const SpanMarker m2(bold2, 3, SpanMarkerType::start);
    QCOMPARE(m1, m2);
    QCOMPARE(qHash(m1), qHash(m2));
    // Offsets decide first: 3 - 1 = 2, although one marker is a start and the other an end.
    QCOMPARE(m1.compareTo(SpanMarker(bold1, 1, SpanMarkerType::end)), 2);
}

void TestAttributedText::addAttributionNotifiesClearDoesNot()
{
    AttributedText text(QStringLiteral("abcdef"));
    int notified = 0;
    text.addListener([&] { ++notified; });
    text.addAttribution(Attributions::bold(), {0, 2});
    // One call that adds a range gives one notification, not one for each letter or marker.
    QCOMPARE(notified, 1);
    text.addAttribution(Attributions::italics(), {1, 4});
    text.clearAttributions({0, 5});
    // The count is 2 from the two additions. Clearing changed the spans without notifying, so code
    // that relies on listeners does not learn of it.
    QCOMPARE(notified, 2);
    QVERIFY(text.spans().isEmpty());

    AttributedText partly = textFrom(QStringLiteral("abcdef"), QStringLiteral("bold 0-5; italics 1-2"));
    partly.clearAttributions({2, 3});
    // Offsets 2 and 3 are cleared inclusively for every attribution: bold 0-5 splits into 0-1 and
    // 4-5, and italics 1-2 keeps its first letter.
    QCOMPARE(describe(partly), QStringLiteral("bold 0-1; italics 1-1; bold 4-5"));
}

void TestAttributedText::surrogatePairsStayWhole_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("expected");

    // Text: "a" U+1F600 "b" -> offsets: a=0, pair=1..2, b=3.
    QTest::newRow("insert inside a pair goes after it") << "insert 2" << QString::fromUtf8("a😀xb");
    // The region 2 up to 3 names just the low half. It is widened to 1 up to 3, because a lone
    // half would be invalid text.
    QTest::newRow("remove the low half takes the pair") << "remove 2 3" << QStringLiteral("ab");
    QTest::newRow("remove the high half takes the pair") << "remove 1 2" << QStringLiteral("ab");
    // An end of 2 would keep the high half alone, so the end moves on to 3.
    QTest::newRow("copy up to inside a pair takes the pair") << "copy 0 2" << QString::fromUtf8("a😀");
    // A start inside the pair moves forward to 3, so the pair is left out rather than taken.
    QTest::newRow("copy from inside a pair starts after it") << "copy 2 4" << QStringLiteral("b");
}

void TestAttributedText::surrogatePairsStayWhole()
{
    QFETCH(QString, operation);
    QFETCH(QString, expected);

    const AttributedText text(QString::fromUtf8("a😀b"));
    // Lengths and offsets count UTF-16 code units, so three visible characters give 4.
    QCOMPARE(text.length(), 4);
    const QStringList parts = operation.split(QLatin1Char(' '));
    AttributedText result;
    if (parts.at(0) == QLatin1String("insert"))
        result = text.insertString(QStringLiteral("x"), parts.at(1).toInt());
    else if (parts.at(0) == QLatin1String("remove"))
        result = text.removeRegion(parts.at(1).toInt(), parts.at(2).toInt());
    else
        result = text.copyText(parts.at(1).toInt(), parts.at(2).toInt());
    QCOMPARE(result.text(), expected);
}

void TestAttributedText::textForms()
{
    const AttributedText text = textFrom(QStringLiteral("ab"), QStringLiteral("bold 0-0"));
    // The count is of spans, but the list below it shows markers: one bold letter is 1 span and
    // two lines, start before end.
    QCOMPARE(text.toString(), QStringLiteral("[AttributedText] - \"ab\"\n[AttributedSpans] (1 spans):\n - [SpanMarker] "
                                             "- attribution: [NamedAttribution]: bold, offset: 0, type: "
                                             "SpanMarkerType.start\n - [SpanMarker] - attribution: "
                                             "[NamedAttribution]: bold, offset: 0, type: SpanMarkerType.end"));
    QCOMPARE(toString(AttributionVisitEvent::end), QStringLiteral("AttributionVisitEvent.end"));
    QCOMPARE((AttributionSpan{Attributions::bold(), 1, 4}).toString(),
             QStringLiteral("[AttributionSpan] - [NamedAttribution]: bold, 1 -> 4"));
}

// Runs the tests with a core application and without a GUI, so no display is needed. The .moc file
// is included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestAttributedText)
#include "tst_attributed_text.moc"
