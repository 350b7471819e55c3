// The touch gesture modes driven like a finger on the note viewer: QTouchEvent sequences from a
// synthesized touch screen (QTest::touchEvent) on the viewer's page view in the Android and iOS
// modes; and the pure rules behind them (toolbar placement, magnifier offset, auto-scroll speed,
// the editing controllers).

#include "layout_fixture.h"

#include "touch_script.h"
#include "viewer_window.h"

#include "document_editor/android_document_touch_editing_controls.h"
#include "document_editor/android_document_touch_interactor.h"
#include "document_editor/android_magnifying_glass.h"
#include "document_editor/android_selection_handle.h"
#include "document_editor/android_text_editing_floating_toolbar.h"
#include "document_editor/blinking_caret.h"
#include "document_editor/default_document_layout.h"
#include "document_editor/document_mouse_interactor.h"
#include "document_editor/drag_handle_auto_scroller.h"
#include "document_editor/fling_scroller.h"
#include "document_editor/following_magnifier.h"
#include "document_editor/handle_drag_detector.h"
#include "document_editor/ios_collapsed_handle.h"
#include "document_editor/ios_document_touch_interactor.h"
#include "document_editor/ios_rounded_rectangle_magnifying_glass.h"
#include "document_editor/ios_selection_handle.h"
#include "document_editor/magnifying_glass.h"
#include "document_editor/toolbar_position_delegate.h"
#include "document_editor/velocity_tracker.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointingDevice>
#include <QTest>

namespace {

// The device is made on the first call and then shared for the life of the process. The press,
// move and release of one gesture are sent by separate calls, so they must all name the same
// device to be one finger's sequence.
QPointingDevice* touchDevice()
{
    static QPointingDevice* device = QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen);
    return device;
}

// Paragraphs of words; the last ones push the page well below a 400-high view.
QString sampleNote(int extraParagraphs = 0)
{
    // The tests address blocks by index: 0 is "alpha beta gamma delta", 1 is "epsilon zeta eta
    // theta", 2 is the rule, 3 is "iota kappa lambda mu" and 4 is the paragraph with the long
    // word. Word offsets in the tests are counted from these strings, for example "beta" is 6 to
    // 10 and "zeta" 8 to 12, so changing the text here breaks their numbers.
    QString markdown = QStringLiteral("alpha beta gamma delta\n\nepsilon zeta eta theta\n\n---\n\niota kappa lambda mu"
                                      "\n\nan extraordinarily long word");
    // Fillers start at node 5, so node 7 is "filler paragraph number 2". They are appended last,
    // which leaves the indexes of the first five blocks alone.
    for (int i = 0; i < extraParagraphs; ++i)
        markdown += QStringLiteral("\n\nfiller paragraph number %1").arg(i);
    return markdown;
}

// The viewer in a gesture mode, shown and focused, with a finger to drive it.
struct TouchViewer {
    std::unique_ptr<ViewerWindow> window;
    // One entry per call of the editor's tap callback: the reported point and its isUp flag. Tests
    // check that it stays empty to prove that a gesture was not also taken for a tap.
    QList<std::pair<QPointF, bool>> taps;

    // Brings the viewer to a settled state before a test sends its first touch: fonts before
    // layout, the mode in the options before the window is built, and exposure and activation
    // before the editor gets focus. Focus matters because the Android overlay appears once the
    // editor has it.
    TouchViewer(DocumentGestureMode mode, const QString& markdown, QSize size = QSize(600, 400))
    {
        loadTestFonts();
        ViewerOptions options;
        options.gesture = mode;
        window = std::make_unique<ViewerWindow>(markdown, options);
        // The lambda captures this, so a TouchViewer has to stay at the address it was built at.
        // The tests keep it as a local variable and do not move it.
        window->editor().setTapCallback([this](const QPointF& p, bool isUp) { taps.append({p, isUp}); });
        // Without a frame the viewport fills the whole view, so the 600 x 400 given to resize() is
        // also the area in which the toolbar limits and the auto-scroll zones are reckoned.
        window->view().setFrameShape(QFrame::NoFrame);
        window->view().resize(size);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(&window->view()));
        window->view().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window->view()));
        window->editor().setFocus();
        // The viewer moves to its start offset 200 ms after showing.
        QTest::qWait(260);
    }

    QWidget* viewport() const { return window->viewport(); }
    BlockEditor& editor() const { return window->editor(); }
    DocumentComposer& composer() const { return window->composer(); }
    DefaultDocumentLayout* layout() const { return window->editor().layout(); }
    QString id(int node) const { return window->document().nodeAt(node)->id(); }
    std::optional<DocumentSelection> selection() const { return composer().selection(); }
    AndroidDocumentTouchInteractor* android() const
    {
        // Gives null when another gesture system is installed, so tests can use the result as a
        // check of the current mode.
        return dynamic_cast<AndroidDocumentTouchInteractor*>(editor().gestureSystem());
    }
    IOSDocumentTouchInteractor* ios() const { return dynamic_cast<IOSDocumentTouchInteractor*>(editor().gestureSystem()); }
    DocumentGestureEditingController& controller() const
    {
        // The static_cast checks nothing, so call this only while the Android or iOS mode is
        // installed; android() and ios() are the checked ways to ask. It goes through the base
        // that both touch interactors share, so one helper serves both modes.
        return static_cast<DocumentTouchInteractor*>(editor().gestureSystem())->editingController();
    }

    // The viewport point of a text position (dy: how far down its caret box).
    QPoint at(int node, int offset, double dy = 0.5) const
    {
        // The optional is dereferenced unchecked, so the node must be a text block that is laid
        // out and the offset must lie in it. For the rule use centreOf() instead.
        const QRectF rect = *layout()->getRectForPosition({id(node), TextNodePosition(offset)});
        // One unit to the right of the caret's edge puts the point on the character after the
        // offset, not on the boundary. A dy of 0 is the top of the caret box and 1 its bottom. The
        // result depends on the current scroll offset, so it has to be asked for again after the
        // page has moved.
        const QPointF scenePoint = layout()->mapToScene(rect.topLeft() + QPointF(1, rect.height() * dy));
        return window->view().mapFromScene(scenePoint);
    }
    // Works from the block's whole box and needs no text position, which is how the tests touch
    // the horizontal rule.
    QPoint centreOf(int node) const
    {
        const QRectF rect = *layout()->componentRect(id(node));
        return window->view().mapFromScene(layout()->mapToScene(rect.center()));
    }

    // touchEvent() returns a temporary sequence that sends its event when it is destroyed at the
    // end of the statement, so each of these helpers delivers one event at once. Touch point id 0
    // throughout makes them the same finger.
    void press(QPoint point) { QTest::touchEvent(viewport(), touchDevice()).press(0, point); }
    void move(QPoint point) { QTest::touchEvent(viewport(), touchDevice()).move(0, point); }
    void release(QPoint point) { QTest::touchEvent(viewport(), touchDevice()).release(0, point); }
    void tap(QPoint point)
    {
        // The 20 ms between press and release stay far below the long-press timeout. Two of these
        // taps with a 60 ms wait between them make a double tap.
        press(point);
        QTest::qWait(20);
        release(point);
    }
    // A press, moves 16 ms apart to `to` in `steps`, a release (unless `hold`).
    void drag(QPoint from, QPoint to, int steps = 8, bool hold = false)
    {
        // The position is worked out from the start each time, so rounding does not add up, and
        // the last step lands exactly on `to`. A drag of 150 in 6 steps moves 25 every 16 ms. With
        // `hold` the finger is still down on return, so the test can look at the state in mid-drag
        // and must call release() itself.
        press(from);
        for (int i = 1; i <= steps; ++i) {
            QTest::qWait(16);
            move(from + (to - from) * i / steps);
        }
        if (!hold)
            release(to);
    }
};

DocumentPosition textAt(const QString& id, int offset) { return {id, TextNodePosition(offset)}; }

// Gives -1 for a position that is not in text, so a comparison with an expected offset fails
// instead of reading through null: for an expected 12 the distance is 13, well over the allowed 1.
int touchOffsetOf(const DocumentPosition& position)
{
    return position.nodePosition.asText() ? position.nodePosition.asText()->offset : -1;
}

} // namespace

// Qt Test calls the private slots itself: initTestCase() first, then the others in the order
// declared, with a slot named like a test plus _data supplying that test's rows. Each test that
// needs a viewer builds its own TouchViewer, so selection, scroll offset and overlays start
// afresh, while the touch device and the clipboard are shared.
class TestTouchInteraction : public QObject {
    Q_OBJECT

private slots:
    // If this check fails, Qt Test runs none of the other tests. That is wanted here, because the
    // expected pixel positions come from text laid out with these fonts.
    void initTestCase() { QVERIFY(loadTestFonts()); }

    // Pure rules.
    void toolbarPlacement_data();
    void toolbarPlacement();
    void toolbarAnchors_data();
    void toolbarAnchors();
    void magnifierOffset_data();
    void magnifierOffset();
    void autoScrollFractions_data();
    void autoScrollFractions();
    void editingControllers();
    void collapsedHandleAutoHide();
    void handleShapes();
    void flingAndVelocity();
    void tapAndLongPressRecognizer_data();
    void tapAndLongPressRecognizer();

    // The viewer's option and script.
    void viewerPicksGestureMode();
    void touchScriptReachesTheMode();

    // Android.
    void androidTapPlacesCaretAndTogglesToolbar();
    void androidDoubleTapSelectsWord();
    void androidLongPressSelectsAndShowsToolbar();
    void androidToolbarButtons();
    void androidHandleDragCrossesBlocks();
    void androidAutoScrollIsBoundedAndStops();
    void androidDragScrollsPage();
    void androidToolbarFollowsScroll();

    // iOS.
    void iosTapsSelectAndToggleToolbar();
    void iosHandleDragWithMagnifier();
    void iosPanScrollsAndFlings();
};

// --- Pure rules ----------------------------------------------------------------------------

void TestTouchInteraction::toolbarPlacement_data()
{
    QTest::addColumn<QPointF>("top");
    QTest::addColumn<QPointF>("bottom");
    QTest::addColumn<QSizeF>("toolbar");
    QTest::addColumn<QPointF>("expected");
    // The toolbar is centred on the anchor and its lower edge rests on the top anchor: in the
    // first row x is 300 - 200 / 2 = 200 and y is 150 - 50 = 100.
    const QSizeF toolbar(200, 50);
    // Available space: 600 x 400.
    QTest::newRow("room above") << QPointF(300, 150) << QPointF(300, 230) << toolbar << QPointF(200, 100);
    // This row and the next pin the switch between above and below. A top anchor at 101 still
    // gives 101 - 50 = 51, while at exactly 100 the toolbar takes the bottom anchor's y, 180, as
    // its upper edge.
    QTest::newRow("top at 101 goes above") << QPointF(300, 101) << QPointF(300, 180) << toolbar << QPointF(200, 51);
    QTest::newRow("top at 100 goes below") << QPointF(300, 100) << QPointF(300, 180) << toolbar << QPointF(200, 180);
    // Centring would give 40 - 100 = -60, which is raised to 0.
    QTest::newRow("pushed right to 0") << QPointF(40, 150) << QPointF(40, 230) << toolbar << QPointF(0, 100);
    // Centring would give 480 and a right edge at 680, so the toolbar is moved back to 600 - 200 =
    // 400.
    QTest::newRow("pushed left off the right edge") << QPointF(580, 150) << QPointF(580, 230) << toolbar
                                                    << QPointF(400, 100);
    // When both limits cannot be met the right edge wins over the left: centring gives 300 - 350 =
    // -50, and the result is 600 - 700 = -100, not 0.
    QTest::newRow("wider than the space ends at the right edge")
        << QPointF(300, 150) << QPointF(300, 230) << QSizeF(700, 50) << QPointF(-100, 100);
}

void TestTouchInteraction::toolbarPlacement()
{
    QFETCH(QPointF, top);
    QFETCH(QPointF, bottom);
    QFETCH(QSizeF, toolbar);
    QFETCH(QPointF, expected);
    const ToolbarPositionDelegate delegate(QPointF(), top, bottom);
    QCOMPARE(delegate.getPositionForChild(QSizeF(600, 400), toolbar), expected);
}

void TestTouchInteraction::toolbarAnchors_data()
{
    // Both anchors sit at the selection's horizontal middle, 24 clear of it. In the first row x is
    // 100 + 80 / 2 = 140, the top anchor is 200 - 24 = 176 and the bottom anchor is 220 + 24 =
    // 244.
    QTest::addColumn<QRectF>("selection");
    QTest::addColumn<QPointF>("top");
    QTest::addColumn<QPointF>("bottom");
    // The interactor (viewport) is 400 high: the top anchor stays within 24..376.
    QTest::newRow("middle") << QRectF(100, 200, 80, 20) << QPointF(140, 176) << QPointF(140, 244);
    // The top anchor would be 10 - 24 = -14 and is raised to 24. The bottom anchor follows the
    // selection as usual: 30 + 24 = 54.
    QTest::newRow("near the top") << QRectF(100, 10, 80, 20) << QPointF(140, 24) << QPointF(140, 54);
    // Only the top anchor is limited. The bottom one may leave the viewport with the selection,
    // here -280 + 24 = -256, and 920 + 24 = 944 in the next row.
    QTest::newRow("scrolled above the top") << QRectF(100, -300, 80, 20) << QPointF(140, 24) << QPointF(140, -256);
    QTest::newRow("below the bottom") << QRectF(100, 900, 0, 20) << QPointF(100, 376) << QPointF(100, 944);
}

void TestTouchInteraction::toolbarAnchors()
{
    QFETCH(QRectF, selection);
    QFETCH(QPointF, top);
    QFETCH(QPointF, bottom);
    const DocumentTouchInteractor::ToolbarAnchors anchors = DocumentTouchInteractor::toolbarAnchorsFor(selection, 400);
    QCOMPARE(anchors.top, top);
    QCOMPARE(anchors.bottom, bottom);
}

void TestTouchInteraction::magnifierOffset_data()
{
    // The source rectangle is the glass size divided by the scale, centred on the glass centre
    // minus the offset. For Android that centre is (200, 228) and minus the offset it is the focal
    // point (200, 300) again; the width is 92 / 1.5, so the left edge lies half of that, 92 / 3,
    // left of 200.
    QTest::addColumn<QPointF>("offset");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QPointF>("focal");
    QTest::addColumn<QRectF>("source");
    // A following glass is centred 72 above the focal point and shows the focal point at its centre.
    QTest::newRow("android") << AndroidMagnifyingGlass::offsetFromFocalPoint << AndroidMagnifyingGlass::glassSize
                             << AndroidMagnifyingGlass::magnificationScale << QPointF(200, 300)
                             << QRectF(200 - 92 / 3.0, 300 - 16, 92 / 1.5, 32);
    // Here the 72 x 48 source is centred on the focal point: 14 + 36 = 50 and 56 + 24 = 80.
    QTest::newRow("ios") << FollowingMagnifier::followOffset << IOSRoundedRectangleMagnifyingGlass::glassSize
                         << IOSRoundedRectangleMagnifyingGlass::magnificationScale << QPointF(50, 80)
                         << QRectF(14, 56, 72, 48);
    // With no offset the glass shows what lies right under it. Its centre is (0, -72), and 100 x
    // 40 at scale 2 covers 50 x 20, so the rectangle starts at (-25, -82).
    QTest::newRow("no offset, doubled") << QPointF() << QSizeF(100, 40) << 2.0 << QPointF(0, 0)
                                        << QRectF(-25, -82, 50, 20);
}

void TestTouchInteraction::magnifierOffset()
{
    QFETCH(QPointF, offset);
    QFETCH(QSizeF, size);
    QFETCH(double, scale);
    QFETCH(QPointF, focal);
    QFETCH(QRectF, source);
    // The centre depends on the focal point alone and not on the row's offset, which is why the
    // row without an offset also expects a glass 72 above.
    const QPointF centre = FollowingMagnifier::glassCentreFor(focal);
    QCOMPARE(centre, focal + QPointF(0, -72));
    const QRectF shown = MagnifyingGlass::sourceRect(centre, size, offset, scale);
    QCOMPARE(shown, source);
    // The glass's own centre shows the content point `-offset` away from it.
    QCOMPARE(centre + MagnifyingGlass::contentPointAt(QPointF(), offset, scale), centre - offset);
}

void TestTouchInteraction::autoScrollFractions_data()
{
    QTest::addColumn<double>("y");
    QTest::addColumn<QVariant>("up");
    QTest::addColumn<QVariant>("down");
    // An invalid QVariant stands for an empty optional. The test compares isValid() with
    // has_value(), so "no scrolling" is kept apart from a fraction of 0.
    const QVariant none;
    // A viewport 400 high, zones 54 deep.
    QTest::newRow("middle") << 200.0 << none << none;
    // The inner edge does not belong to the zone: at exactly 54 there is no upward fraction at
    // all.
    QTest::newRow("zone's inner edge") << 54.0 << none << none;
    // The fraction grows with the depth into the zone: (54 - 27) / 54 = 0.5. It reaches 1 at the
    // viewport's edge and is held there however far the finger goes.
    QTest::newRow("half way up") << 27.0 << QVariant(0.5) << none;
    QTest::newRow("top edge") << 0.0 << QVariant(1.0) << none;
    QTest::newRow("far above: still 1") << -500.0 << QVariant(1.0) << none;
    // The lower zone mirrors the upper one. It starts at 400 - 54 = 346, so 373 is 27 deep and
    // gives 27 / 54 = 0.5.
    QTest::newRow("half way down") << 373.0 << none << QVariant(0.5);
    QTest::newRow("far below: still 1") << 2000.0 << none << QVariant(1.0);
}

void TestTouchInteraction::autoScrollFractions()
{
    QFETCH(double, y);
    QFETCH(QVariant, up);
    QFETCH(QVariant, down);
    const DragHandleAutoScroller::Fractions fractions = DragHandleAutoScroller::fractionsAt(y, 400);
    QCOMPARE(fractions.up.has_value(), up.isValid());
    QCOMPARE(fractions.down.has_value(), down.isValid());
    if (fractions.up)
        QCOMPARE(*fractions.up, up.toDouble());
    if (fractions.down)
        QCOMPARE(*fractions.down, down.toDouble());
}

void TestTouchInteraction::editingControllers()
{
    // The links are declared before the controller that is built on them, so they are destroyed
    // after it.
    LayerLink document;
    LayerLink focal;
    IosDocumentGestureEditingController controller(document, focal);
    int notes = 0;
    // Counting notifications checks the rule that most setters share: a call that changes nothing
    // must be silent, so that listeners are not run for nothing.
    controller.addListener([&] { ++notes; });

    controller.positionToolbar({10, 20}, {10, 60});
    QCOMPARE(notes, 1);
    controller.positionToolbar({10, 20}, {10, 60}); // the anchors already stored
    QCOMPARE(notes, 1);

    // The toolbar and the magnifier exclude each other, and showing either one hides the other
    // without a separate call. The drag tests rely on this when they expect the toolbar back in
    // place of the magnifier.
    controller.showToolbar();
    QVERIFY(controller.toolbarVisible());
    controller.showMagnifier(); // hides the toolbar
    QVERIFY(controller.magnifierVisible());
    QVERIFY(!controller.toolbarVisible());
    controller.showToolbar(); // hides the magnifier
    QVERIFY(controller.toolbarVisible());
    QVERIFY(!controller.magnifierVisible());
    controller.toggleToolbar();
    QVERIFY(!controller.toolbarVisible());
    // Both are hidden at this point, so hiding them again must not notify.
    notes = 0;
    controller.hideToolbar();
    controller.hideMagnifier();
    QCOMPARE(notes, 0);

    controller.setUpstreamHandleOffset(QPointF(1, 2));
    controller.setUpstreamHandleOffset(QPointF(1, 2));
    controller.setUpstreamCaretHeight(18.0);
    controller.setUpstreamCaretHeight(18.0);
    // Four calls but two changes: the offset once and the caret height once.
    QCOMPARE(notes, 2);
    controller.removeCaret(); // there is none
    QCOMPARE(notes, 2);
    // updateCaret() is the exception to the silent repeat. Two identical calls raise the count
    // from 2 to 4, and the removal below makes it 5.
    controller.updateCaret({3, 4}, 20);
    controller.updateCaret({3, 4}, 20); // always notifies
    QCOMPARE(notes, 4);
    controller.removeCaret();
    QCOMPARE(notes, 5);
    QVERIFY(!controller.hasCaret());
}

void TestTouchInteraction::collapsedHandleAutoHide()
{
    LayerLink document;
    LayerLink focal;
    // A delay of 120 ms in place of the default 4000 keeps the test short. The waits below are
    // chosen around it.
    AndroidDocumentGestureEditingController controller(document, focal, 120);
    QCOMPARE(AndroidDocumentGestureEditingController::defaultAutoHideDelayMs, 4000);
    controller.startCollapsedHandleAutoHideCountdown();
    // The first countdown would end at 120 ms. Restarting it at 80 moves the end to about 200, so
    // the handle must still be shown after the second wait, at about 160.
    QTest::qWait(80);
    controller.startCollapsedHandleAutoHideCountdown(); // restarts
    QTest::qWait(80);
    QVERIFY(!controller.collapsedHandleHidden());
    QTRY_VERIFY_WITH_TIMEOUT(controller.collapsedHandleHidden(), 1000);
    controller.unHideCollapsedHandle();
    QVERIFY(!controller.collapsedHandleHidden());
    controller.startCollapsedHandleAutoHideCountdown();
    // The 200 ms wait that follows is longer than the 120 ms delay, so a countdown that had
    // survived the cancel would have hidden the handle by then.
    controller.cancelCollapsedHandleAutoHideCountdown();
    QTest::qWait(200);
    QVERIFY(!controller.collapsedHandleHidden());
}

void TestTouchInteraction::handleShapes()
{
    // The square corner of each Android handle points at its anchor.
    const AndroidSelectionHandle upstream(HandleType::upstream, Qt::blue);
    const AndroidSelectionHandle downstream(HandleType::downstream, Qt::blue);
    const AndroidSelectionHandle collapsed(HandleType::collapsed, Qt::blue);
    // The points lie half a unit inside the corners of a 20 x 20 box. Upstream has its square
    // corner at the top right and is rounded off at the top left; downstream is the mirror image.
    QVERIFY(upstream.outline().contains(QPointF(19.5, 0.5)));
    QVERIFY(!upstream.outline().contains(QPointF(0.5, 0.5)));
    QVERIFY(downstream.outline().contains(QPointF(0.5, 0.5)));
    QVERIFY(!downstream.outline().contains(QPointF(19.5, 0.5)));
    // Turned by 45 degrees the square corner points straight up, 10 x sqrt(2) above the centre.
    QVERIFY(collapsed.outline().contains(QPointF(10, 10 - 10 * std::sqrt(2.0) + 0.5)));
    // The probe point is at y = 10 - 14.14 + 0.5, about -3.6, above the 20 x 20 box. The turned
    // collapsed handle reaches it and an unturned one cannot.
    QVERIFY(!upstream.outline().contains(QPointF(10, 10 - 10 * std::sqrt(2.0) + 0.5)));

    const IOSSelectionHandle top(Qt::red, 20, 4, HandleType::upstream);
    // With a caret height of 20 and a ball radius of 4, the ball spans -4 to 4 and the bar runs
    // from 4 to 28, which is the caret height plus one radius. The 2 wide bar starts at 3 so that
    // it is centred under the 8 wide ball.
    QCOMPARE(top.ballRect(), QRectF(0, -4, 8, 8));
    QCOMPARE(top.barRect(), QRectF(3, 4, 2, 24));
    const IOSSelectionHandle bottom(Qt::red, 20, 4, HandleType::downstream);
    QCOMPARE(bottom.barRect(), QRectF(3, 4, 2, 24));
    // The downstream handle keeps the same bar and hangs the ball on its lower end, at 4 + 24 =
    // 28.
    QCOMPARE(bottom.ballRect(), QRectF(0, 28, 8, 8));
    // The ball goes on top for upstream and at the bottom for downstream, and a collapsed type is
    // refused with an exception.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, IOSSelectionHandle(Qt::red, 20, 4, HandleType::collapsed));

    // The iOS touch area of a selection end: 49 x 49 around (left - 1, vertical centre).
    QCOMPARE(IOSDocumentTouchInteractor::handleTouchArea(QRectF(100, 40, 0, 20)), QRectF(75, 26, 49, 49));
}

void TestTouchInteraction::flingAndVelocity()
{
    // Eleven samples 10 ms apart, each 8 further on, make 8 / 0.010 = 800 per second. Asked for
    // later than assumeStoppedMs after the last sample, the tracker reports no speed, so a finger
    // that rests before it lifts does not fling.
    VelocityTracker tracker;
    for (int i = 0; i <= 10; ++i)
        tracker.addPosition(1000 + i * 10, QPointF(0, i * 8.0)); // 800 per second
    QCOMPARE(tracker.velocity(1100).y(), 800.0);
    QCOMPARE(tracker.velocity(1100 + VelocityTracker::assumeStoppedMs + 1), QPointF()); // rested before lifting

    QCOMPARE(FlingScroller::distanceAt(1000, 0), 0.0);
    QVERIFY(FlingScroller::distanceAt(1000, 1) > 400);
    // A speed that decays as friction to the power of t covers v / -ln(friction) in all. Even
    // after 100 seconds the distance may not pass that limit; the extra 1 is slack for rounding.
    QVERIFY(FlingScroller::distanceAt(1000, 100) < 1000 / -std::log(FlingScroller::friction) + 1);
    QVERIFY(FlingScroller::velocityAt(1000, 1) < 140);

    // jumpTo() stores what it is given without limiting it, so when the position ends at exactly
    // 300 it is the scroller that kept to maxScrollExtent().
    struct Fake : ScrollController {
        double position = 100;
        double offset() const override { return position; }
        double maxScrollExtent() const override { return 300; }
        double viewportHeight() const override { return 200; }
        void jumpTo(double offset) override { position = offset; }
    } scroll;
    FlingScroller fling;
    // The scroller reads this variable as its clock and tick() is called by hand. No event loop
    // runs in this test, so time passes only where `now` is set and the result does not depend on
    // the machine's speed.
    qint64 now = 0;
    fling.setClock([&] { return now; });
    fling.fling(&scroll, 30); // too slow to fling
    QVERIFY(!fling.isRunning());
    fling.fling(&scroll, 500);
    QVERIFY(fling.isRunning());
    now = 200;
    fling.tick();
    QVERIFY(scroll.position > 100 && scroll.position < 300);
    now = 5000;
    fling.tick(); // clamped at the end, and stopped
    QCOMPARE(scroll.position, 300.0);
    QVERIFY(!fling.isRunning());
}

void TestTouchInteraction::tapAndLongPressRecognizer_data()
{
    // The waits run in real time so that the recognizer's timers can fire: 380 outlasts the window
    // for a second tap and 620 the long-press timeout. In the first row the tap is reported at the
    // release point (12,10), not where the finger went down.
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");
    // Steps: down/move/up X Y, wait MS, mark (writes "|" into the log, to show when a callback came).
    QTest::newRow("a tap is reported once no second tap can come")
        << "down 10 10; up 12 10; mark; wait 380" << "|tap(12,10)";
    // The mark right after the second press shows that the double tap does not wait for the
    // release, and nothing after the mark shows that the release adds no tap.
    QTest::newRow("double tap at the second press, no tap")
        << "down 10 10; up 10 10; wait 60; down 20 12; mark; up 20 12; wait 380" << "double(20,12)|";
    // Without a pause the second press comes before the shortest gap a double tap allows, so both
    // contacts count as separate taps.
    QTest::newRow("a second press too soon is a new tap")
        << "down 10 10; up 10 10; down 10 10; up 10 10; wait 380" << "tap(10,10)tap(10,10)";
    // The second press, 190 away, settles the first tap at once: its entry stands before the mark,
    // without waiting for the timeout.
    QTest::newRow("a second press too far away ends the first tap")
        << "down 10 10; up 10 10; wait 60; down 200 10; mark; up 200 10; wait 380" << "tap(10,10)|tap(200,10)";
    QTest::newRow("a second press after the timeout is a new tap")
        << "down 10 10; up 10 10; wait 380; down 10 10; up 10 10; wait 380" << "tap(10,10)tap(10,10)";
    QTest::newRow("long press while still down, then no tap")
        << "down 10 10; wait 620; mark; up 10 10; wait 380" << "long(10,10)|";
    QTest::newRow("a double tap held long is no long press")
        << "down 10 10; up 10 10; wait 60; down 10 10; wait 620; up 10 10; wait 380" << "double(10,10)";
    // Moving 30 goes beyond the slop and ends both the tap and the long press. The next row moves
    // 15 and is still a tap, so the two rows bracket the slop.
    QTest::newRow("a drag gives nothing") << "down 10 10; move 40 10; up 40 10; wait 620" << "";
    QTest::newRow("a move within the slop is still a tap") << "down 10 10; move 25 10; up 25 10; wait 380"
                                                           << "tap(25,10)";
    // The double tap uses up the first two taps. The third press begins a new sequence instead of
    // pairing with the second, and ends as a single tap.
    QTest::newRow("a third quick tap starts over")
        << "down 10 10; up 10 10; wait 60; down 10 10; up 10 10; wait 60; down 10 10; up 10 10; wait 380"
        << "double(10,10)tap(10,10)";
}

void TestTouchInteraction::tapAndLongPressRecognizer()
{
    QFETCH(QString, script);
    QFETCH(QString, expected);
    TapAndLongPressRecognizer recognizer;
    QString log;
    // Makes one logging callback per name. The inner lambda refers to `log` itself, not to
    // anything local to this call, so it stays valid after note() has returned; `log` is declared
    // after the recognizer but lives to the end of the test body.
    auto note = [&log](const char* name) {
        return [&log, name](const QPointF& p) { log += QStringLiteral("%1(%2,%3)").arg(name).arg(p.x()).arg(p.y()); };
    };
    recognizer.onTapUp = note("tap");
    recognizer.onDoubleTapDown = note("double");
    recognizer.onLongPressStart = note("long");
    for (const QString& step : script.split(QLatin1Char(';'))) {
        // simplified() drops the blank left after each semicolon. A step of three words carries a
        // point; "wait 380" and "mark" do not, and leave `point` at the origin, unused.
        const QStringList words = step.simplified().split(QLatin1Char(' '));
        const QPointF point = words.size() == 3 ? QPointF(words[1].toDouble(), words[2].toDouble()) : QPointF();
        if (words[0] == QLatin1String("down"))
            recognizer.pointerDown(point, point);
        else if (words[0] == QLatin1String("move"))
            recognizer.pointerMove(point);
        else if (words[0] == QLatin1String("up"))
            recognizer.pointerUp(point);
        else if (words[0] == QLatin1String("wait"))
            QTest::qWait(words[1].toInt());
        else if (words[0] == QLatin1String("mark"))
            log += QLatin1Char('|');
        else
            QFAIL(qPrintable(step));
    }
    QCOMPARE(log, expected);
    // Nothing may be left half done when a row ends, which is why the scripts finish with a wait
    // long enough to settle their last contact.
    QVERIFY(!recognizer.hasPendingTap());
    QVERIFY(!recognizer.isTracking());
}

// --- The viewer's option and script --------------------------------------------------------

void TestTouchInteraction::viewerPicksGestureMode()
{
    QString error;
    // The option is accepted alone or after a file name, and without it the mode is mouse. An
    // unknown mode fails with an error that names the bad word, and so does an option with its
    // value missing, though there the text is not checked.
    QCOMPARE(parseViewerOptions({QStringLiteral("--gesture"), QStringLiteral("ios")})->gesture, DocumentGestureMode::ios);
    QCOMPARE(parseViewerOptions({QStringLiteral("a.md"), QStringLiteral("--gesture"), QStringLiteral("android")})->gesture,
             DocumentGestureMode::android);
    QCOMPARE(parseViewerOptions({})->gesture, DocumentGestureMode::mouse);
    QVERIFY(!parseViewerOptions({QStringLiteral("--gesture"), QStringLiteral("pen")}, &error));
    QVERIFY(error.contains(QStringLiteral("pen")));
    QVERIFY(!parseViewerOptions({QStringLiteral("--gesture")}, &error));

    TouchViewer v(DocumentGestureMode::android, sampleNote());
    QVERIFY(v.android());
    QVERIFY(v.editor().acceptTouchEvents());
    QVERIFY(v.viewport()->testAttribute(Qt::WA_AcceptTouchEvents));
    QTRY_VERIFY(v.android()->overlay()); // once focused, after its short delay
    // Switching the mode replaces the gesture system, so pointers taken from android() or ios()
    // earlier must be fetched again. The editor already has focus here, and the iOS overlay is
    // expected at once where the Android one was waited for.
    v.editor().setGestureMode(DocumentGestureMode::ios);
    QVERIFY(v.ios());
    QVERIFY(v.ios()->overlay());
    v.editor().setGestureMode(DocumentGestureMode::mouse);
    QVERIFY(dynamic_cast<DocumentMouseInteractor*>(v.editor().gestureSystem()));
    QVERIFY(!v.editor().acceptTouchEvents());
}

void TestTouchInteraction::touchScriptReachesTheMode()
{
    QString error;
    // A step with too few coordinates and an unknown verb are both refused, the second with an
    // error that names the verb.
    QVERIFY(!parseTouchScript(QStringLiteral("tap 1"), &error));
    QVERIFY(!parseTouchScript(QStringLiteral("pinch 1 2"), &error));
    QVERIFY(error.contains(QStringLiteral("pinch")));
    // The blanks around the semicolons are uneven on purpose, and all five steps must still be
    // read. The drag carries two points, so its end is (3, 4).
    const auto steps = parseTouchScript(QStringLiteral("press 1 2; move 3 4 ;release 3 4; wait 10; drag 1 2 3 4"));
    QVERIFY(steps);
    QCOMPARE(steps->size(), 5);
    QCOMPARE(steps->at(4).kind, TouchStep::Kind::drag);
    QCOMPARE(steps->at(4).to, QPointF(3, 4));

    TouchViewer v(DocumentGestureMode::android, sampleNote());
    const QPoint word = v.at(1, 10); // in "zeta"
    // The script takes viewport coordinates, the same as at() returns. The selection is compared
    // right after the call without waiting, so playing has to be finished, long press included,
    // when the function returns.
    playTouchScript(v.viewport(), *parseTouchScript(QStringLiteral("longpress %1 %2").arg(word.x()).arg(word.y())));
    QCOMPARE(v.selection(), DocumentSelection(textAt(v.id(1), 8), textAt(v.id(1), 12)));
    QVERIFY(v.controller().toolbarVisible());
}

// --- Android -------------------------------------------------------------------------------

void TestTouchInteraction::androidTapPlacesCaretAndTogglesToolbar()
{
    // The view is 700 high so that there is empty space below the last paragraph for the tap on no
    // text at the end.
    TouchViewer v(DocumentGestureMode::android, sampleNote(), QSize(600, 700));
    AndroidDocumentTouchInteractor* android = v.android();
    QVERIFY(android);
    QTRY_VERIFY(android->androidOverlay());
    AndroidDocumentTouchEditingControls* overlay = android->androidOverlay();
    // Shortens the countdown for the collapsed handle, so that its fading can be seen within the 2
    // second limit below.
    android->editingController().setCollapsedHandleAutoHideDelayMs(400);

    const QPoint point = v.at(0, 8);
    v.tap(point);
    // A single tap is one once no second tap can follow.
    QVERIFY(!v.selection());
    QTRY_COMPARE(v.selection(), DocumentSelection::collapsed(textAt(v.id(0), 8)));
    QCOMPARE(v.taps.size(), 1);
    QCOMPARE(v.taps.first().second, false);
    // A caret selection shows the caret and the one collapsed handle but no toolbar; the toolbar
    // needs a second tap on the same place.
    QTRY_VERIFY(overlay->caret()->isVisible());
    QVERIFY(overlay->isHandleShown(HandleType::collapsed));
    QVERIFY(!overlay->isHandleShown(HandleType::upstream));
    QVERIFY(!v.controller().toolbarVisible());
    // The caret's handle hangs centred below the caret.
    const QRectF caret = *v.layout()->getRectForPosition(textAt(v.id(0), 8));
    const QRectF handle = overlay->handleGlobalRect(HandleType::collapsed);
    const QPointF caretBottom = v.window->view().mapFromScene(v.layout()->mapToScene(caret.bottomLeft()));
    QVERIFY(qAbs(handle.center().x() - caretBottom.x()) < 1);
    QVERIFY(handle.top() > caretBottom.y());

    // Tapping the caret again toggles the toolbar, next to the caret (below it this near the top).
    QTest::qWait(350);
    // The 350 ms wait before this tap, and before the later ones, keeps it from pairing with the
    // previous tap as a double tap, which would select the word instead.
    v.tap(point);
    QTRY_VERIFY(v.controller().toolbarVisible());
    QTRY_VERIFY(overlay->toolbarGlobalRect());
    QVERIFY(overlay->toolbarGlobalRect()->top() >= caretBottom.y());
    QVERIFY(qAbs(overlay->toolbarGlobalRect()->center().x() - caretBottom.x()) <= 1);
    QTest::qWait(350);
    v.tap(point);
    QTRY_VERIFY(!v.controller().toolbarVisible());

    // The collapsed handle fades out after the countdown.
    QTRY_VERIFY_WITH_TIMEOUT(android->editingController().collapsedHandleHidden(), 2000);
    QCOMPARE(overlay->handleTargetOpacity(HandleType::collapsed), 0.0);

    // Tapping elsewhere moves the caret and shows its handle again; a tap on no text clears.
    QTest::qWait(350);
    v.tap(v.at(3, 2));
    QTRY_COMPARE(v.selection(), DocumentSelection::collapsed(textAt(v.id(3), 2)));
    QTRY_VERIFY(!android->editingController().collapsedHandleHidden());
    QCOMPARE(overlay->handleTargetOpacity(HandleType::collapsed), 1.0);
    QTest::qWait(350);
    const QPoint belowEverything(300, v.window->view().mapFromScene(v.layout()->mapToScene(
                                          QPointF(0, v.layout()->size().height() - 20))).y());
    // Makes sure that the point, 20 above the layout's lower end, is really inside the viewport,
    // since otherwise the tap would not test an empty area of the page.
    QVERIFY(belowEverything.y() < v.viewport()->height());
    v.tap(belowEverything);
    QTRY_VERIFY(!v.selection());
    QTRY_VERIFY(!overlay->isHandleShown(HandleType::collapsed));
    QVERIFY(!overlay->caret()->isVisible());
}

void TestTouchInteraction::androidDoubleTapSelectsWord()
{
    TouchViewer v(DocumentGestureMode::android, sampleNote());
    QTRY_VERIFY(v.android()->androidOverlay());
    AndroidDocumentTouchEditingControls* overlay = v.android()->androidOverlay();
    const QPoint word = v.at(0, 8); // in "beta"
    v.tap(word);
    // The selection is compared without waiting after the second tap because the recognizer
    // reports a double tap at the second press. A single tap would still be pending then.
    QTest::qWait(60);
    v.tap(word);
    QCOMPARE(v.selection(), DocumentSelection(textAt(v.id(0), 6), textAt(v.id(0), 10)));
    QVERIFY(v.controller().toolbarVisible());
    QTRY_VERIFY(overlay->isHandleShown(HandleType::upstream));
    QVERIFY(overlay->isHandleShown(HandleType::downstream));
    QVERIFY(!overlay->isHandleShown(HandleType::collapsed));
    QVERIFY(!overlay->caret()->isVisible());
    // The handles hang left of the word's start and right of its end.
    const QRectF up = overlay->handleGlobalRect(HandleType::upstream);
    const QRectF down = overlay->handleGlobalRect(HandleType::downstream);
    // The 2 pixels allow for at(), which adds 1 to x and rounds to whole pixels.
    QVERIFY(qAbs(up.right() - v.at(0, 6).x()) <= 2);
    QVERIFY(qAbs(down.left() - v.at(0, 10).x()) <= 2);
    // Longer than the time in which a late single tap could still be reported, so an empty list
    // means that there was none.
    QTest::qWait(400);
    QCOMPARE(v.taps.size(), 0); // a double tap is no tap

    // A double tap on a block without text places a caret there: its handle, no toolbar.
    v.tap(v.at(1, 2)); // a tap hides the word's toolbar
    QTRY_VERIFY(!v.controller().toolbarVisible());
    QTest::qWait(350);
    const QPoint rule = v.centreOf(2);
    v.tap(rule);
    QTest::qWait(60);
    v.tap(rule);
    QVERIFY(v.selection() && v.selection()->isCollapsed());
    QCOMPARE(v.selection()->extent.nodeId, v.id(2));
    QVERIFY(!v.controller().toolbarVisible());
    QTRY_VERIFY(overlay->isHandleShown(HandleType::collapsed));
}

void TestTouchInteraction::androidLongPressSelectsAndShowsToolbar()
{
    TouchViewer v(DocumentGestureMode::android, sampleNote());
    QTRY_VERIFY(v.android()->androidOverlay());
    AndroidDocumentTouchEditingControls* overlay = v.android()->androidOverlay();
    const QPoint word = v.at(4, 8); // in "extraordinarily"
    const DocumentSelection selected(textAt(v.id(4), 3), textAt(v.id(4), 18));
    v.press(word);
    // The 100 ms on top of the timeout give the timer room to fire before the selection is
    // checked.
    QTest::qWait(TapAndLongPressRecognizer::longPressTimeoutMs + 100);
    // Selected while the finger is still down.
    QCOMPARE(v.selection(), selected);
    QVERIFY(v.controller().toolbarVisible());
    v.release(word);
    QTest::qWait(400);
    QCOMPARE(v.selection(), selected);
    QVERIFY(v.taps.isEmpty());
    // The toolbar sits centred above the word (there is room: the word's top lies more than
    // 124 down), inside the view.
    QTRY_VERIFY(overlay->toolbarGlobalRect());
    const QRectF toolbar = *overlay->toolbarGlobalRect();
    const QPoint start = v.at(4, 3, 0);
    const QPoint end = v.at(4, 18, 0);
    // 124 is the 24 by which the top anchor stands clear of the selection plus the 100 that the
    // anchor must exceed for the toolbar to go above, as the placement rows show. If the sample
    // text or fonts change, this check fails first and tells why.
    QVERIFY(start.y() > 124);
    QVERIFY(toolbar.bottom() <= start.y());
    QVERIFY(qAbs(toolbar.center().x() - (start.x() + end.x()) / 2.0) <= 2);
    QVERIFY(toolbar.left() >= 0 && toolbar.right() <= v.viewport()->width());

    // A long press on a block without text places a caret there and still shows the toolbar.
    const QPoint rule = v.centreOf(2);
    v.press(rule);
    QTest::qWait(TapAndLongPressRecognizer::longPressTimeoutMs + 100);
    v.release(rule);
    QVERIFY(v.selection() && v.selection()->isCollapsed());
    QCOMPARE(v.selection()->extent.nodeId, v.id(2));
    QVERIFY(v.controller().toolbarVisible());

    // Near the top of the view the toolbar goes below the selection.
    const QPoint first = v.at(0, 2);
    v.press(first);
    QTest::qWait(TapAndLongPressRecognizer::longPressTimeoutMs + 100);
    v.release(first);
    // The optional is tested first in the same condition, so a retry made while the toolbar has no
    // rectangle does not dereference it.
    QTRY_VERIFY(overlay->toolbarGlobalRect() && overlay->toolbarGlobalRect()->top() > v.at(0, 2, 1).y());
}

void TestTouchInteraction::androidToolbarButtons()
{
    TouchViewer v(DocumentGestureMode::android, sampleNote());
    QTRY_VERIFY(v.android()->androidOverlay());
    AndroidDocumentTouchEditingControls* overlay = v.android()->androidOverlay();
    // The order is checked because the taps below pick buttons by index: 1 is copy and 3 is select
    // all.
    QCOMPARE(AndroidTextEditingFloatingToolbar::labels(),
             QStringList({QStringLiteral("剪切"), QStringLiteral("复制"), QStringLiteral("粘贴"), QStringLiteral("全选")}));
    const QPoint word = v.at(3, 7);
    v.press(word);
    QTest::qWait(TapAndLongPressRecognizer::longPressTimeoutMs + 100);
    v.release(word);
    QTRY_VERIFY(overlay->toolbarGlobalRect());
    // Lets the toolbar finish fading in before a button is tapped.
    QTest::qWait(DocumentTouchEditingControls::fadeMs + 50);
    // The button rectangles are relative to the toolbar, so its own position is added. Both are
    // read at each call, since the toolbar may have moved between taps.
    auto button = [&](int index) {
        const QRectF box = overlay->floatingToolbar()->buttonRects().at(index);
        return (overlay->toolbarGlobalRect()->topLeft() + box.center()).toPoint();
    };
    // Copy copies and hides the toolbar.
    QGuiApplication::clipboard()->clear();
    v.tap(button(1));
    // The clipboard was emptied just before, so the word can only have come from the button.
    // Offset 7 of node 3 lies in "kappa", which runs from 5 to 10.
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kappa"));
    QVERIFY(!v.controller().toolbarVisible());
    // Select all selects everything and keeps the toolbar.
    v.press(word);
    QTest::qWait(TapAndLongPressRecognizer::longPressTimeoutMs + 100);
    v.release(word);
    QTRY_VERIFY(overlay->isToolbarShown());
    QTest::qWait(DocumentTouchEditingControls::fadeMs + 50);
    v.tap(button(3));
    QTRY_COMPARE(v.selection()->base, textAt(v.id(0), 0));
    QVERIFY(v.controller().toolbarVisible());
    // Taps on the toolbar must not take the focus away from the editor.
    QVERIFY(v.editor().hasFocus());
}

void TestTouchInteraction::androidHandleDragCrossesBlocks()
{
    TouchViewer v(DocumentGestureMode::android, sampleNote());
    QTRY_VERIFY(v.android()->androidOverlay());
    AndroidDocumentTouchEditingControls* overlay = v.android()->androidOverlay();
    const QPoint word = v.at(0, 8);
    v.tap(word);
    QTest::qWait(60);
    v.tap(word);
    QTRY_VERIFY(overlay->isHandleShown(HandleType::downstream));
    // Drag the downstream handle from the word "beta" down into the second paragraph.
    const QPoint handle = overlay->handleGlobalRect(HandleType::downstream).center().toPoint();
    // The finger grabs the handle, which hangs below the text, and not the text itself. Moving it
    // by the distance between the two text positions keeps that gap, so the selection end lands
    // near offset 12.
    const QPoint target = handle + (v.at(1, 12) - v.at(0, 10));
    // The finger stays down, so the drag mode, the magnifier and the handle can be checked before
    // release() turns them back.
    v.drag(handle, target, 10, true);
    QCOMPARE(v.android()->draggedEnd(), AndroidDocumentTouchInteractor::SelectionType::extent);
    QVERIFY(v.controller().magnifierVisible());
    QVERIFY(overlay->magnifier());
    QVERIFY(overlay->isDraggingExpandedHandle());
    v.release(target);
    QVERIFY(!v.android()->isDraggingHandle());
    QCOMPARE(v.selection()->base, textAt(v.id(0), 6));
    QCOMPARE(v.selection()->extent.nodeId, v.id(1));
    QVERIFY(qAbs(touchOffsetOf(v.selection()->extent) - 12) <= 1);
    QVERIFY(!v.controller().magnifierVisible());
    QVERIFY(v.controller().toolbarVisible());

    // The upstream handle of a selection whose extent lies before its base moves the extent.
    v.composer().setSelection(DocumentSelection(textAt(v.id(1), 12), textAt(v.id(1), 8)));
    QTRY_VERIFY(overlay->isHandleShown(HandleType::upstream));
    // The handle may be visible already from the earlier selection, so the test also waits for it
    // to arrive at offset 8 before its position is used as the start of the next drag.
    QTRY_VERIFY(qAbs(overlay->handleGlobalRect(HandleType::upstream).right() - v.at(1, 8).x()) <= 2);
    const QPoint up = overlay->handleGlobalRect(HandleType::upstream).center().toPoint();
    v.drag(up, up - (v.at(1, 8) - v.at(0, 2)), 10);
    // The left handle stands for whichever end comes first in the document. Here that is the
    // extent, so the base stays at 12 while the extent goes to the first paragraph.
    QCOMPARE(v.selection()->base, textAt(v.id(1), 12));
    QCOMPARE(v.selection()->extent.nodeId, v.id(0));
}

void TestTouchInteraction::androidAutoScrollIsBoundedAndStops()
{
    TouchViewer v(DocumentGestureMode::android, sampleNote(30));
    QTRY_VERIFY(v.android()->androidOverlay());
    AndroidDocumentTouchEditingControls* overlay = v.android()->androidOverlay();
    GraphicsViewScrollController& scroll = v.window->scroll();
    QVERIFY(scroll.maxScrollExtent() > 300);
    const QPoint word = v.at(3, 7);
    v.tap(word);
    QTest::qWait(60);
    v.tap(word);
    QTRY_VERIFY(overlay->isHandleShown(HandleType::downstream));
    const QPoint handle = overlay->handleGlobalRect(HandleType::downstream).center().toPoint();
    // Hold the handle below the viewport: the page scrolls, at most 5 per frame.
    const QPoint outside(handle.x(), v.viewport()->height() + 200);
    v.drag(handle, outside, 6, true);
    DragHandleAutoScroller& scroller = v.android()->handleAutoScroller();
    QVERIFY(scroller.isScrolling());
    const double before = scroll.offset();
    // The bound is reckoned from the time really spent, because qWait() can overrun 300 ms on a
    // busy machine. Two extra frames cover ticks at either end of the measured span.
    QElapsedTimer clock;
    clock.start();
    QTest::qWait(300);
    const double moved = scroll.offset() - before;
    QVERIFY2(moved > 0, "scrolls down");
    QVERIFY2(moved <= AutoScroller::maxSpeed * (clock.elapsed() / double(AutoScroller::frameMs) + 2), "bounded speed");
    // The selection's extent follows the scroll.
    const DocumentPosition extentWhileScrolling = v.selection()->extent;
    // The finger is not moving now, so the extent can pass node 3, where the drag began, only if
    // the selection is worked out again as the page scrolls beneath it.
    QVERIFY(v.layout()->nodeIndex(extentWhileScrolling.nodeId) > 3);

    // Back inside the viewport the scrolling stops.
    v.move(QPoint(handle.x(), v.viewport()->height() / 2));
    // One move out of the edge zone stops the scrolling at once. The offset is then watched for
    // 100 ms to show that no tick is left over.
    QVERIFY(!scroller.isScrolling());
    const double stopped = scroll.offset();
    QTest::qWait(100);
    QCOMPARE(scroll.offset(), stopped);

    // Out again it runs to the end of the page, where it stops by itself.
    v.move(outside);
    QTRY_COMPARE_WITH_TIMEOUT(scroll.offset(), scroll.maxScrollExtent(), 20000);
    // The finger is still outside the viewport, so it is reaching the end of the page, not the
    // pointer, that stops the ticking.
    QTRY_VERIFY(!scroller.autoScroller().isTicking());
    QCOMPARE(v.selection()->extent.nodeId, v.id(v.window->document().nodeCount() - 1));
    // Lifting the finger ends the drag.
    v.release(outside);
    QVERIFY(!v.android()->isDraggingHandle());
    QVERIFY(!scroller.isScrolling());
    QVERIFY(v.controller().toolbarVisible());
}

void TestTouchInteraction::androidDragScrollsPage()
{
    TouchViewer v(DocumentGestureMode::android, sampleNote(30));
    GraphicsViewScrollController& scroll = v.window->scroll();
    const QPoint from = v.at(3, 2);
    // A slow drag moves the page with the finger, selects nothing and flings nothing.
    v.press(from);
    for (int i = 1; i <= 5; ++i) {
        QTest::qWait(30);
        v.move(from - QPoint(0, i * 20));
    }
    // The finger rests before it lifts, so the release has no speed and no fling follows. Five
    // moves of 20 must give an offset of exactly 100, so the distance spent on recognising the
    // drag is not lost.
    QTest::qWait(120);
    v.release(from - QPoint(0, 100));
    QCOMPARE(scroll.offset(), 100.0);
    // Long enough for both a late tap and a stray fling to show up in the two checks below.
    QTest::qWait(400);
    QVERIFY(!v.selection());
    QCOMPARE(scroll.offset(), 100.0);
    // A flick keeps the page moving after the finger lifts.
    v.drag(from, from - QPoint(0, 120), 6);
    // The offset is read as soon as the finger is up, so the growth awaited below can come only
    // from the fling. The flick moved 20 every 16 ms or so, about 1250 per second at most.
    const double released = scroll.offset();
    QVERIFY(v.android()->flingScroller().isRunning());
    QTRY_VERIFY(scroll.offset() > released + 20);
    // A touch stops the fling.
    v.press(from);
    QVERIFY(!v.android()->flingScroller().isRunning());
    v.release(from);
}

void TestTouchInteraction::androidToolbarFollowsScroll()
{
    TouchViewer v(DocumentGestureMode::android, sampleNote(30));
    QTRY_VERIFY(v.android()->androidOverlay());
    AndroidDocumentTouchEditingControls* overlay = v.android()->androidOverlay();
    GraphicsViewScrollController& scroll = v.window->scroll();
    const QPoint word = v.at(7, 3); // "filler", far enough down to keep the toolbar above it
    v.press(word);
    QTest::qWait(TapAndLongPressRecognizer::longPressTimeoutMs + 100);
    v.release(word);
    QTRY_VERIFY(overlay->toolbarGlobalRect());
    QCOMPARE(v.selection(), DocumentSelection(textAt(v.id(7), 0), textAt(v.id(7), 6)));
    const QRectF before = *overlay->toolbarGlobalRect();
    const QRectF handleBefore = overlay->handleGlobalRect(HandleType::downstream);
    // After a scroll of 40 the toolbar's lower edge must still be beyond 100, the point at which
    // the toolbar would change to the other side of the selection and the comparison below would
    // fail.
    QVERIFY(before.bottom() - 40 > 100); // still room above after the scroll below
    // Scrolling the page carries the toolbar and the handles along with the selection.
    scroll.jumpTo(scroll.offset() + 40);
    // The overlay is given time to follow the scroll. Once the toolbar's top fits, its left edge
    // and the handle are compared directly, as they must have moved together with it.
    QTRY_COMPARE(overlay->toolbarGlobalRect()->top(), before.top() - 40);
    QCOMPARE(overlay->toolbarGlobalRect()->left(), before.left());
    QCOMPARE(overlay->handleGlobalRect(HandleType::downstream), handleBefore.translated(0, -40));
    // Scrolled until the selection is near the top: the toolbar goes below it.
    scroll.jumpTo(scroll.offset() + (v.at(7, 0, 0).y() - 60));
    // The jump puts the selection's top at 60, so the top anchor is 60 - 24 = 36, too near the
    // edge for the toolbar to stay above.
    QTRY_VERIFY(overlay->toolbarGlobalRect()->top() > v.at(7, 0, 1).y());
}

// --- iOS -----------------------------------------------------------------------------------

void TestTouchInteraction::iosTapsSelectAndToggleToolbar()
{
    TouchViewer v(DocumentGestureMode::ios, sampleNote());
    IOSDocumentTouchInteractor* ios = v.ios();
    QVERIFY(ios);
    QVERIFY(ios->iosOverlay());
    IosDocumentTouchEditingControls* overlay = ios->iosOverlay();

    // A touch tap reaches the tap-sequence recogniser: the caret goes there at once.
    v.tap(v.at(1, 3));
    // Compared without waiting: unlike the Android mode, iOS places the caret without holding the
    // tap back in case a second one follows.
    QCOMPARE(v.selection(), DocumentSelection::collapsed(textAt(v.id(1), 3)));
    QVERIFY(overlay->collapsedHandle()->isVisible());
    QVERIFY(!overlay->upstreamHandle()->isVisible());

    // A double tap selects the word and shows the (empty) toolbar.
    QTest::qWait(400);
    const QPoint word = v.at(0, 13); // in "gamma"
    v.tap(word);
    QTest::qWait(60);
    v.tap(word);
    QCOMPARE(v.selection(), DocumentSelection(textAt(v.id(0), 11), textAt(v.id(0), 16)));
    QVERIFY(v.controller().toolbarVisible());
    QVERIFY(overlay->upstreamHandle()->isVisible());
    QVERIFY(overlay->downstreamHandle()->isVisible());
    QVERIFY(!overlay->collapsedHandle()->isVisible());

    // A tap on a handle's touch area does nothing.
    QTest::qWait(400);
    // The touch area of a selection end reaches about 24 to each side of the caret box's centre.
    // This point is 7 right of the caret's left edge and 14 below its middle, so it hits the
    // handle and must leave both the selection and the toolbar alone.
    v.tap(v.at(0, 16) + QPoint(6, 14));
    QCOMPARE(v.selection(), DocumentSelection(textAt(v.id(0), 11), textAt(v.id(0), 16)));
    QVERIFY(v.controller().toolbarVisible());

    // A tap inside a selection (away from its handles) toggles the toolbar and keeps the selection.
    QTest::qWait(400);
    const QPoint longWord = v.at(4, 8); // in "extraordinarily"
    v.tap(longWord);
    QTest::qWait(60);
    v.tap(longWord);
    const DocumentSelection word2(textAt(v.id(4), 3), textAt(v.id(4), 18));
    QCOMPARE(v.selection(), word2);
    QVERIFY(v.controller().toolbarVisible());
    QTest::qWait(400);
    // Offset 10 lies near the middle of the word, which runs from 3 to 18, and so outside the
    // touch areas of both handles. This is why the sample note has such a long word.
    v.tap(v.at(4, 10));
    QVERIFY(!v.controller().toolbarVisible());
    QCOMPARE(v.selection(), word2);
    QTest::qWait(400);
    v.tap(v.at(4, 10));
    QVERIFY(v.controller().toolbarVisible());
    QCOMPARE(v.selection(), word2);
    // A tap outside collapses the selection there.
    QTest::qWait(400);
    v.tap(v.at(3, 2));
    QCOMPARE(v.selection(), DocumentSelection::collapsed(textAt(v.id(3), 2)));
    QVERIFY(!v.controller().toolbarVisible());

    // A triple tap selects the paragraph (the third tap away from the word's handles).
    QTest::qWait(400);
    const QPoint paragraph = v.at(4, 10);
    // The three taps are 60 ms apart, so they count as one sequence. The second selects the word
    // and the third widens that to the whole paragraph, all 28 characters.
    for (int i = 0; i < 3; ++i) {
        v.tap(paragraph);
        QTest::qWait(60);
    }
    QCOMPARE(v.selection(), DocumentSelection(textAt(v.id(4), 0), textAt(v.id(4), 28)));
    QVERIFY(v.controller().toolbarVisible());
    // Neither mode's tap callback nor pan notifier is used by iOS.
    QVERIFY(v.taps.isEmpty());
}

void TestTouchInteraction::iosHandleDragWithMagnifier()
{
    TouchViewer v(DocumentGestureMode::ios, sampleNote());
    IosDocumentTouchEditingControls* overlay = v.ios()->iosOverlay();
    const QPoint word = v.at(0, 8);
    v.tap(word);
    QTest::qWait(60);
    v.tap(word);
    QCOMPARE(v.selection(), DocumentSelection(textAt(v.id(0), 6), textAt(v.id(0), 10)));
    // Pan from the extent's handle into the next paragraph.
    const QPoint start = v.at(0, 10);
    // The iOS drag starts on the caret line of the selection's end, which lies inside that end's
    // touch area, so the handle needs no offset as in the Android test.
    const QPoint target = v.at(1, 15);
    v.drag(start, target, 10, true);
    QCOMPARE(v.ios()->dragMode(), IOSDocumentTouchInteractor::DragMode::extent);
    QVERIFY(v.controller().magnifierVisible());
    QVERIFY(overlay->magnifier());
    // The magnifier is aimed at the finger itself, not at the text position nearest to it.
    QCOMPARE(overlay->focalPoint(), QPointF(target));
    QVERIFY(!v.controller().toolbarVisible());
    v.release(target);
    QVERIFY(!v.ios()->isDraggingHandle());
    QVERIFY(!v.controller().magnifierVisible());
    QVERIFY(v.controller().toolbarVisible());
    QCOMPARE(v.selection()->base, textAt(v.id(0), 6));
    QCOMPARE(v.selection()->extent.nodeId, v.id(1));
    QVERIFY(qAbs(touchOffsetOf(v.selection()->extent) - 15) <= 1);

    // Dragging the base past the extent keeps moving the base; the anchors swap.
    const QPoint base = v.at(0, 6);
    v.drag(base, v.at(3, 4), 10);
    QCOMPARE(v.selection()->extent.nodeId, v.id(1));
    QCOMPARE(v.selection()->base.nodeId, v.id(3));
    // The base is now in node 3, so the extent in node 1 is the earlier end and must supply the
    // upstream handle's anchor, although the finger dragged the base.
    const QRectF extentRect = *v.layout()->getRectForPosition(v.selection()->extent);
    QCOMPARE(*v.controller().upstreamHandleOffset(), extentRect.bottomRight());
}

void TestTouchInteraction::iosPanScrollsAndFlings()
{
    TouchViewer v(DocumentGestureMode::ios, sampleNote(30));
    GraphicsViewScrollController& scroll = v.window->scroll();
    // The release velocity comes from the real clock: on a loaded machine the release can land
    // after the pointer counts as rested, so a flick is tried a few times before it must fling.
    bool flung = false;
    for (int attempt = 0; attempt < 3 && !flung; ++attempt) {
        // Each attempt starts from the top of the page, and the starting point is worked out after
        // the jump because at() depends on the scroll offset.
        scroll.jumpTo(0);
        const QPoint from = v.at(3, 2);
        v.drag(from, from - QPoint(0, 150), 6);
        const double released = scroll.offset();
        // At least 150 and not exactly 150, since the fling may already have moved the page when
        // the offset is read.
        QVERIFY(released >= 150);
        QVERIFY(!v.selection());
        // A fling counts once the page has gone 20 further with no finger down. If that does not
        // happen within 2 seconds the loop tries again, three attempts at most.
        flung = QTest::qWaitFor([&] { return scroll.offset() > released + 20; }, 2000);
    }
    QVERIFY(flung);
}

// Supplies main(). The generated moc file is included after it because the class with Q_OBJECT is
// declared in this source file and not in a header.
QTEST_MAIN(TestTouchInteraction)
#include "tst_touch_interaction.moc"
