// The whiteboard on the note page: pointer input through real mouse, touch and tablet events on
// the page view, the layer images and their shared deep cache, the drawing tool bar's presets and
// the settings they keep, and the canvas tool bar (zoom steps, clear, copy).

#include "../editor/editor_fixture.h"

#include "drawing_board/draw_tool.h"
#include "drawing_board/drawing_board_layer.h"
#include "drawing_board/paint_panel_tool.h"
#include "drawing_board/painter.h"
#include "drawing_board/stroke_record.h"
#include "drawing_board/whiteboard_layer_controls.h"
#include "editor/page/note_page_scene.h"
#include "editor/page/note_page_view.h"
#include "l10n/s.h"
#include "store/color_converter.h"
#include "store/preference_store.h"

#include <QAbstractButton>
#include <QGraphicsView>
#include <QPointingDevice>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTabletEvent>
#include <QTemporaryDir>
#include <QtTest>
#include <utility>

namespace {

QPointingDevice *touchScreen()
{
    static QPointingDevice *device = QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen);
    return device;
}

const QPointingDevice *stylus(QPointingDevice::PointerType type)
{
    static QPointingDevice pen(QStringLiteral("test pen"), 4242, QInputDevice::DeviceType::Stylus,
                               QPointingDevice::PointerType::Pen,
                               QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
    static QPointingDevice eraser(QStringLiteral("test pen eraser"), 4242, QInputDevice::DeviceType::Stylus,
                                  QPointingDevice::PointerType::Eraser,
                                  QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
    return type == QPointingDevice::PointerType::Eraser ? &eraser : &pen;
}

void sendTablet(QWidget *viewport, QEvent::Type type, const QPointF &at, double pressure,
                QPointingDevice::PointerType pointer = QPointingDevice::PointerType::Pen)
{
    const Qt::MouseButton button = type == QEvent::TabletMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton;
    QTabletEvent event(type, stylus(pointer), at, viewport->mapToGlobal(at), pressure, 0, 0, 0, 0, 0,
                       Qt::NoModifier, button, buttons);
    QApplication::sendEvent(viewport, &event);
}

// The darkest grey within 3 pixels of `at`.
int darkestNear(const QImage &image, QPoint at)
{
    int darkest = 255;
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx)
            darkest = std::min(darkest, qGray(image.pixel(at + QPoint(dx, dy))));
    return darkest;
}

// `count` level pen strokes as a note file holds them, 20 apart from y = `top` down, from x = 40 to 540.
std::vector<std::string> levelStrokes(int count, double top = 40)
{
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i) {
        StrokeRecord record;
        record.paintType = QStringLiteral("smoothLine");
        record.thickness = 3.0;
        const double y = top + 20 * i;
        RangeBox range;
        for (int x = 40; x <= 540; x += 5) {
            record.path.push_back(PathItem{double(x), y, 0, std::uint8_t(PathItem::Readable)});
            range.grow(x, y);
        }
        record.startPoint = record.path.front().point();
        record.endPoint = record.path.back().point();
        record.bounds = range.box();
        texts.push_back(writeStrokeRecord(record));
    }
    return texts;
}

// Counts the paints a widget gets.
struct PaintCounter : QObject
{
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    int paints = 0;
};

// While it lives, every render-area move makes its strokes on a worker.
struct AsyncDrawables
{
    AsyncDrawables() : threshold(std::exchange(DrawingController::asyncDrawables, 1)) {}
    ~AsyncDrawables() { DrawingController::asyncDrawables = threshold; }
    AsyncDrawables(const AsyncDrawables &) = delete;
    AsyncDrawables &operator=(const AsyncDrawables &) = delete;
    size_t threshold;
};

// An editor with the drawing board, its note not yet opened.
struct BoardEditor
{
    BoardEditor()
        : preferences(dir.filePath(QStringLiteral("prefs.ini")))
        , editor(nullptr, &preferences)
    {
        useFastTimings(editor);
        installDrawingBoard(editor);
    }

    NoteFolder folder;
    QTemporaryDir dir;
    PreferenceStore preferences;
    EditorMachine editor;
};

// An open note whose page is shown in a view, in the whiteboard mode.
struct ViewBoard
{
    explicit ViewBoard(const QString &mode = QStringLiteral("PAINT"))
        : preferences(std::make_unique<PreferenceStore>(dir.filePath(QStringLiteral("prefs.ini"))))
        , editor(nullptr, preferences.get())
    {
        useFastTimings(editor);
        installDrawingBoard(editor);
        note = makeNote(QStringLiteral("text"));
        note->mode = mode;
        editor.reInit(note);
        view = std::make_unique<QGraphicsView>(editor.editorView());
        view->setFixedSize(600, 500);
        view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        view->show();
        (void)QTest::qWaitForWindowExposed(view.get());
        view->horizontalScrollBar()->setValue(0);
        view->verticalScrollBar()->setValue(0);
        view->viewport()->grab(); // the first paint hooks the pen's events
    }

    DrawingBoardLayer &layer() const { return *drawingBoardOf(editor); }
    DrawingController &controller() const { return layer().controller(); }
    Painter &painter() const { return layer().board().painter(); }
    QWidget *viewport() const { return view->viewport(); }
    int strokes() const { return int(controller().getHistoryData().size()); }

    void mouseStroke(QPoint from, QPoint to)
    {
        QTest::mousePress(viewport(), Qt::LeftButton, {}, from);
        for (int i = 1; i <= 10; ++i)
            QTest::mouseMove(viewport(), from + (to - from) * i / 10);
        QTest::mouseRelease(viewport(), Qt::LeftButton, {}, to);
    }

    NoteFolder folder;
    QTemporaryDir dir;
    std::unique_ptr<PreferenceStore> preferences;
    EditorMachine editor;
    std::shared_ptr<Entity> note;
    std::unique_ptr<QGraphicsView> view;
};

} // namespace

class TestWhiteboardView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void mouseStrokeIsDrawnAndSaved();
    void penModeIgnoresMouseAndTouch();
    void inactiveBoardIgnoresEverything();
    void secondFingerCancelsTheStroke();
    void tabletPressureAndEraserEnd();
    void deepLayerKeepsAppendsAndRecords();
    void deepLayerFollowsViewportMove();
    void viewportWorkerStartsAfterTheFrame();
    void viewportMoveRepaintsWhatChanged_data();
    void viewportMoveRepaintsWhatChanged();
    void selectionDragMovesAndTapCommits();
    void zoomSteps_data();
    void zoomSteps();
    void clearAsksFirst();
    void flowCopyNamesTheFlowchart();
    void toolPresets();
    void colourAndThicknessPersist();
    void toolBarIsMadeAgainOnlyForAChange();
    void shortcutHooksReachTheBoard();
    void wheelScrollsThePage_data();
    void wheelScrollsThePage();
    void pageViewStartsTheStrokesBeforeItsFirstPaint();
    void bigBoardMakesTheRestAfterItsFirstView();
};

void TestWhiteboardView::initTestCase()
{
    S::load(QLocale(QLocale::English));
}

void TestWhiteboardView::mouseStrokeIsDrawnAndSaved()
{
    ViewBoard board;
    QVERIFY(board.layer().isActive());
    QVERIFY(darkestNear(board.viewport()->grab().toImage(), {200, 150}) > 200);
    board.mouseStroke({100, 100}, {300, 200});
    QCOMPARE(board.strokes(), 1);
    QVERIFY(!board.controller().isDrawing());
    // The stroke shows: the center layer holds it until it is merged.
    const QImage shot = board.viewport()->grab().toImage();
    QVERIFY(darkestNear(shot, {200, 150}) < 128);
    // A stroke in progress shows whole while it grows (the live image takes only the new tail).
    QTest::mousePress(board.viewport(), Qt::LeftButton, {}, {100, 300});
    for (int i = 1; i <= 10; ++i) {
        QTest::mouseMove(board.viewport(), {100 + 20 * i, 300});
        board.viewport()->grab();
    }
    const QImage growing = board.viewport()->grab().toImage();
    QVERIFY(darkestNear(growing, {115, 300}) < 128);
    QVERIFY(darkestNear(growing, {290, 300}) < 128);
    QTest::mouseRelease(board.viewport(), Qt::LeftButton, {}, {300, 300});
    QCOMPARE(board.strokes(), 2);
    // It reaches the note through the editor's save.
    QTRY_COMPARE(board.note->paint.size(), size_t(2));
    // The note writer writes the file on its own thread.
    const auto stored = [&board] { return tryReadFile(*Entity::fileNameFor(board.note->id)).value_or(QString()); };
    QTRY_VERIFY(stored().contains(QStringLiteral("smoothLine")));
}

void TestWhiteboardView::penModeIgnoresMouseAndTouch()
{
    ViewBoard board;
    board.controller().setModeType(QStringLiteral("PEN"));
    board.mouseStroke({100, 100}, {300, 200});
    QTest::touchEvent(board.viewport(), touchScreen()).press(0, {100, 300});
    QTest::touchEvent(board.viewport(), touchScreen()).move(0, {200, 320});
    QTest::touchEvent(board.viewport(), touchScreen()).release(0, {200, 320});
    QCOMPARE(board.strokes(), 0);
    QCOMPARE(board.painter().pointerCount(), 0);
    // The pen still draws.
    sendTablet(board.viewport(), QEvent::TabletPress, {100, 100}, 0.5);
    sendTablet(board.viewport(), QEvent::TabletMove, {200, 150}, 0.5);
    sendTablet(board.viewport(), QEvent::TabletMove, {260, 180}, 0.5);
    sendTablet(board.viewport(), QEvent::TabletRelease, {260, 180}, 0);
    QCOMPARE(board.strokes(), 1);
}

void TestWhiteboardView::inactiveBoardIgnoresEverything()
{
    ViewBoard board(QStringLiteral("TEXT"));
    QVERIFY(!board.layer().isActive());
    board.controller().setLastPen(); // a remembered pen is not restored by ignored input either
    const PaintType remembered = board.controller().lastPen();
    // The whiteboard is not the top layer in the text mode: events go elsewhere. Even when they
    // reach the painter itself, it does nothing.
    board.mouseStroke({100, 100}, {300, 200});
    board.painter().pointerDown({7, Painter::Device::touch, {100, 100}, 0});
    board.painter().pointerMove({7, Painter::Device::touch, {150, 150}, 0});
    board.painter().pointerUp({7, Painter::Device::touch, {150, 150}, 0});
    sendTablet(board.viewport(), QEvent::TabletPress, {100, 100}, 0.5);
    sendTablet(board.viewport(), QEvent::TabletRelease, {200, 100}, 0);
    QCOMPARE(board.strokes(), 0);
    QCOMPARE(board.painter().pointerCount(), 0);
    QCOMPARE(board.controller().modeType(), QStringLiteral("TOUCH"));
    QCOMPARE(board.controller().lastPen(), remembered);
}

void TestWhiteboardView::secondFingerCancelsTheStroke()
{
    ViewBoard board;
    board.painter().resetDelayMs = 300;
    QTest::touchEvent(board.viewport(), touchScreen()).press(0, {100, 100});
    QTest::touchEvent(board.viewport(), touchScreen()).move(0, {150, 120});
    QVERIFY(board.controller().isDrawing());
    QTest::touchEvent(board.viewport(), touchScreen()).stationary(0).press(1, {300, 300});
    // Nothing of the stroke is left half drawn, and nothing holds up a save.
    QVERIFY(!board.controller().isDrawing());
    QVERIFY(!board.controller().currentContent());
    QTest::touchEvent(board.viewport(), touchScreen()).move(0, {200, 150}).move(1, {320, 320});
    QVERIFY(!board.controller().isDrawing());
    QTest::touchEvent(board.viewport(), touchScreen()).release(0, {200, 150}).stationary(1);
    QCOMPARE(board.painter().pointerCount(), 1);
    QTest::touchEvent(board.viewport(), touchScreen()).release(1, {320, 320});
    QCOMPARE(board.painter().pointerCount(), 0);
    QCOMPARE(board.strokes(), 0);

    // The next single finger draws, and its stroke is saved.
    QTest::touchEvent(board.viewport(), touchScreen()).press(2, {100, 200});
    QTest::touchEvent(board.viewport(), touchScreen()).move(2, {200, 220});
    QTest::touchEvent(board.viewport(), touchScreen()).move(2, {250, 240});
    QTest::touchEvent(board.viewport(), touchScreen()).release(2, {250, 240});
    QCOMPARE(board.strokes(), 1);
    QTRY_COMPARE(board.note->paint.size(), size_t(1));

    // A lift that leaves a finger down (its lift lost) comes back to no pointers after the reset.
    board.painter().pointerDown({5, Painter::Device::touch, {10, 10}, 0});
    board.painter().pointerDown({6, Painter::Device::touch, {20, 20}, 0});
    board.painter().pointerUp({5, Painter::Device::touch, {10, 10}, 0});
    QCOMPARE(board.painter().pointerCount(), 1);
    QTRY_COMPARE(board.painter().pointerCount(), 0);
    QVERIFY(!board.painter().activePointer());
}

void TestWhiteboardView::tabletPressureAndEraserEnd()
{
    ViewBoard board;
    QCOMPARE(board.controller().modeType(), QStringLiteral("TOUCH"));
    sendTablet(board.viewport(), QEvent::TabletPress, {100, 100}, 0.9);
    for (int i = 1; i <= 20; ++i)
        sendTablet(board.viewport(), QEvent::TabletMove, {100.0 + i * 8, 100.0 + i * 3}, 0.9);
    sendTablet(board.viewport(), QEvent::TabletRelease, {260, 160}, 0);
    QCOMPARE(board.strokes(), 1);
    // The pen switched the board to pen input and its pressure gave the stroke widths.
    QCOMPARE(board.controller().modeType(), QStringLiteral("PEN"));
    QCOMPARE(board.controller().historyRecords().front().widthType, 1);

    // The eraser end: a one-shot eraser of width 30; the pen returns on lift.
    DrawConfig &config = board.layer().config();
    const double thickness = config.thickness();
    sendTablet(board.viewport(), QEvent::TabletPress, {100, 100}, 0.5, QPointingDevice::PointerType::Eraser);
    QCOMPARE(config.paintType(), PaintType::eraser);
    QCOMPARE(config.thickness(), 30.0);
    sendTablet(board.viewport(), QEvent::TabletMove, {200, 140}, 0.5, QPointingDevice::PointerType::Eraser);
    sendTablet(board.viewport(), QEvent::TabletRelease, {200, 140}, 0, QPointingDevice::PointerType::Eraser);
    QCOMPARE(board.strokes(), 2);
    QCOMPARE(board.controller().historyRecords().back().paintType, QStringLiteral("eraser"));
    QCOMPARE(config.paintType(), PaintType::smoothLine);
    QCOMPARE(config.thickness(), thickness);
    QCOMPARE(board.controller().lastPen(), PaintType::defaultPen);
}

void TestWhiteboardView::deepLayerKeepsAppendsAndRecords()
{
    ViewBoard board;
    board.mouseStroke({100, 100}, {300, 120});
    board.controller().updateHistoryFromCenter();
    board.viewport()->grab();
    const Painter::DeepStats first = Painter::deepStats();
    // Painting again without a change keeps the image.
    board.viewport()->grab();
    QCOMPARE(Painter::deepStats().recorded, first.recorded);
    QCOMPARE(Painter::deepStats().appended, first.appended);
    // A merged stroke is drawn onto it.
    board.mouseStroke({100, 200}, {300, 220});
    board.controller().updateHistoryFromCenter();
    QImage shot = board.viewport()->grab().toImage();
    QCOMPARE(Painter::deepStats().appended, first.appended + 1);
    QCOMPARE(Painter::deepStats().recorded, first.recorded);
    QVERIFY(darkestNear(shot, {200, 110}) < 128);
    QVERIFY(darkestNear(shot, {200, 210}) < 128);
    // Undo rebuilds the list: drawn afresh, without the undone stroke.
    board.controller().undo();
    shot = board.viewport()->grab().toImage();
    QCOMPARE(Painter::deepStats().recorded, first.recorded + 1);
    QVERIFY(darkestNear(shot, {200, 110}) < 128);
    QVERIFY(darkestNear(shot, {200, 210}) > 200);
    // A scroll within the margin the image holds around the view draws nothing; one beyond it
    // moves the image and keeps what it holds.
    board.mouseStroke({100, 420}, {300, 440});
    board.controller().updateHistoryFromCenter();
    board.viewport()->grab();
    const Painter::DeepStats drawn = Painter::deepStats();
    board.view->verticalScrollBar()->setValue(40);
    shot = board.viewport()->grab().toImage();
    QCOMPARE(Painter::deepStats().panned, drawn.panned);
    QCOMPARE(Painter::deepStats().recorded, drawn.recorded);
    QVERIFY(darkestNear(shot, {200, 70}) < 128);
    board.view->verticalScrollBar()->setValue(0);
    board.viewport()->grab();
    board.view->verticalScrollBar()->setValue(300);
    shot = board.viewport()->grab().toImage();
    QCOMPARE(Painter::deepStats().panned, drawn.panned + 1);
    QCOMPARE(Painter::deepStats().recorded, drawn.recorded);
    QVERIFY(darkestNear(shot, {200, 130}) < 128);
    QVERIFY(darkestNear(shot, {200, 60}) > 200);
    QVERIFY(darkestNear(shot, {200, 200}) > 200);
    // The images cover the window and a margin around it, not the board.
    QVERIFY(board.painter().bufferBytes() < qint64(8) * 4 * 600 * 500);
}

void TestWhiteboardView::deepLayerFollowsViewportMove()
{
    // The render area moving by part of a page (its strokes made on a worker) keeps the deep image,
    // moved to the new viewport, instead of drawing it again.
    const AsyncDrawables async;
    ViewBoard board;
    board.mouseStroke({100, 300}, {300, 320});
    board.mouseStroke({100, 400}, {300, 420});
    board.controller().updateHistoryFromCenter();
    QVERIFY(darkestNear(board.viewport()->grab().toImage(), {200, 310}) < 128);
    const Painter::DeepStats before = Painter::deepStats();
    DrawingController &controller = board.controller();
    controller.setRenderHistory({0, 100}, controller.viewWidth(), controller.viewHeight());
    QVERIFY(controller.isViewportPending());
    QTRY_VERIFY(!controller.isViewportPending());
    QCOMPARE(controller.viewOffset(), QPointF(0, 100));
    const QImage shot = board.viewport()->grab().toImage();
    QCOMPARE(Painter::deepStats().recorded, before.recorded);
    QVERIFY(darkestNear(shot, {200, 310}) < 128);
    QVERIFY(darkestNear(shot, {200, 410}) < 128);
    QVERIFY(darkestNear(shot, {200, 210}) > 200);
    QVERIFY(darkestNear(shot, {200, 360}) > 200);
}

void TestWhiteboardView::viewportWorkerStartsAfterTheFrame()
{
    // The scroll step that moves the render area paints its frame before the worker making the
    // new viewport's strokes takes processors; without a frame it starts a moment later.
    const AsyncDrawables async;
    ViewBoard board;
    board.mouseStroke({100, 300}, {300, 320});
    board.mouseStroke({100, 400}, {300, 420});
    board.controller().updateHistoryFromCenter();
    (void)board.viewport()->grab();
    DrawingController &controller = board.controller();

    controller.setRenderHistory({0, 100}, controller.viewWidth(), controller.viewHeight());
    QVERIFY(controller.isViewportPending());
    QVERIFY(controller.isViewportWorkerWaiting());
    (void)board.viewport()->grab(); // the frame
    QVERIFY(controller.isViewportWorkerWaiting());
    QCoreApplication::sendPostedEvents(&controller, QEvent::MetaCall);
    QVERIFY(!controller.isViewportWorkerWaiting());
    QTRY_VERIFY(!controller.isViewportPending());
    QCOMPARE(controller.viewOffset(), QPointF(0, 100));

    controller.setRenderHistory({0, 200}, controller.viewWidth(), controller.viewHeight());
    QVERIFY(controller.isViewportWorkerWaiting());
    QTRY_VERIFY(!controller.isViewportPending()); // no frame: started by its timer
    QCOMPARE(controller.viewOffset(), QPointF(0, 200));
}

void TestWhiteboardView::viewportMoveRepaintsWhatChanged_data()
{
    QTest::addColumn<bool>("strokeWaits");
    // Only the viewport moves: the view shows the same pixels and is not painted again.
    QTest::newRow("only the viewport moved") << false;
    // A stroke still waits in the center layer: it is merged with the move, and painted again.
    QTest::newRow("stroke merged with the move") << true;
}

void TestWhiteboardView::viewportMoveRepaintsWhatChanged()
{
    QFETCH(bool, strokeWaits);
    const AsyncDrawables async;
    ViewBoard board;
    DrawingController &controller = board.controller();
    board.mouseStroke({100, 300}, {300, 320});
    board.mouseStroke({100, 400}, {300, 420});
    // As the page sets it: a far jump (taken at once) puts the view well inside the render area,
    // then a nearby move keeps it there.
    DrawingBoardLayer &layer = board.layer();
    layer.setRenderHistory({0, -2000}, controller.viewWidth(), controller.viewHeight(), std::nullopt);
    QVERIFY(!controller.isViewportPending());
    if (strokeWaits)
        board.mouseStroke({100, 150}, {300, 170});
    const QImage before = board.viewport()->grab().toImage();
    QTest::qWait(30); // updates still posted are done
    PaintCounter counter(board.viewport());
    layer.setRenderHistory({0, -1900}, controller.viewWidth(), controller.viewHeight(), std::nullopt);
    QVERIFY(controller.isViewportPending());
    QTRY_VERIFY(!controller.isViewportPending());
    QTest::qWait(30);
    QCOMPARE(controller.viewOffset(), QPointF(0, -1900));
    QCOMPARE(counter.paints > 0, strokeWaits);
    QCOMPARE(board.viewport()->grab().toImage(), before);

    // The pointer draws where it is, in the moved viewport's coordinates.
    const StrokeBox first = controller.historyRecords()[0].bounds;
    board.mouseStroke({100, 250}, {300, 270});
    QCOMPARE(board.strokes(), strokeWaits ? 4 : 3);
    const StrokeBox drawn = controller.historyRecords().back().bounds;
    QCOMPARE(drawn.top, first.top - 50);
    QCOMPARE(drawn.left, first.left);
    const QImage after = board.viewport()->grab().toImage();
    QVERIFY(darkestNear(after, {200, 260}) < 128);
    QVERIFY(darkestNear(after, {200, 310}) < 128);
    QVERIFY(darkestNear(after, {200, 360}) > 200);
}

void TestWhiteboardView::selectionDragMovesAndTapCommits()
{
    ViewBoard board;
    board.mouseStroke({100, 100}, {200, 100});
    board.controller().updateHistoryFromCenter();
    const double before = board.controller().historyRecords().front().bounds.left;
    DrawConfig::Change lasso;
    lasso.paintType = PaintType::selectPenNew;
    board.layer().config().set(lasso);
    const QList<QPoint> corners = {{60, 60}, {240, 60}, {240, 140}, {60, 140}, {60, 60}};
    QTest::mousePress(board.viewport(), Qt::LeftButton, {}, corners.front());
    for (int c = 1; c < corners.size(); ++c)
        for (int k = 1; k <= 6; ++k)
            QTest::mouseMove(board.viewport(), corners[c - 1] + (corners[c] - corners[c - 1]) * k / 6);
    QTest::mouseRelease(board.viewport(), Qt::LeftButton, {}, corners.back());
    QVERIFY(!board.controller().selection().empty());
    // A drag moves the selection by its offset; a tap then commits it.
    QTest::mousePress(board.viewport(), Qt::LeftButton, {}, {150, 100});
    QTest::mouseMove(board.viewport(), {170, 100});
    QTest::mouseMove(board.viewport(), {190, 130});
    QTest::mouseRelease(board.viewport(), Qt::LeftButton, {}, {190, 130});
    QVERIFY(!board.controller().selection().empty());
    QTest::mouseClick(board.viewport(), Qt::LeftButton, {}, {400, 400});
    QVERIFY(board.controller().selection().empty());
    QCOMPARE(board.strokes(), 1);
    QCOMPARE(board.controller().historyRecords().front().bounds.left, before + 40);
}

void TestWhiteboardView::zoomSteps_data()
{
    QTest::addColumn<bool>("in");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::newRow("in 0.6") << true << 0.6 << 0.8;
    QTest::newRow("in 0.8") << true << 0.8 << 1.0;
    QTest::newRow("in 1.0") << true << 1.0 << 1.5;
    QTest::newRow("in 1.5") << true << 1.5 << 2.0;
    QTest::newRow("in 2.0 stays") << true << 2.0 << 2.0;
    QTest::newRow("out 1.0") << false << 1.0 << 0.8;
    QTest::newRow("out 0.8") << false << 0.8 << 0.6;
    QTest::newRow("out 0.6") << false << 0.6 << 0.4;
    QTest::newRow("out 0.4 stays") << false << 0.4 << 0.4;
    QTest::newRow("out 2.0") << false << 2.0 << 1.5;
    QTest::newRow("out 1.5") << false << 1.5 << 1.0;
}

void TestWhiteboardView::zoomSteps()
{
    QFETCH(bool, in);
    QFETCH(double, from);
    QFETCH(double, to);
    EditorMachine editor;
    editor.timings.zoomScroll = 0;
    editor.setScale(from);
    QWidget parent;
    PaintPanelTool bar(editor, nullptr, false, false, {}, &parent);
    auto *button = bar.findChild<QAbstractButton *>(in ? QStringLiteral("canvasZoomIn") : QStringLiteral("canvasZoomOut"));
    QVERIFY(button);
    button->click();
    QCOMPARE(editor.scale(), to);
}

void TestWhiteboardView::clearAsksFirst()
{
    ViewBoard board;
    board.mouseStroke({100, 100}, {300, 200});
    QWidget parent;
    bool answer = false;
    QString asked;
    PaintPanelTool::Hooks hooks;
    hooks.confirm = [&](const QString &title, const QString &message, std::function<void()> onConfirm) {
        asked = title + QLatin1Char('|') + message;
        if (answer)
            onConfirm();
    };
    PaintPanelTool bar(board.editor, nullptr, false, false, hooks, &parent);
    auto clearButton = [&] { return bar.findChild<QAbstractButton *>(QStringLiteral("canvasClear")); };
    QVERIFY(clearButton());
    QCOMPARE(clearButton()->toolTip(), S::current().clearPaper());
    clearButton()->click();
    QCOMPARE(asked, S::current().clearConfirm() + QLatin1Char('|') + S::current().clearTips());
    QCOMPARE(board.strokes(), 1); // cancelled
    answer = true;
    clearButton()->click();
    QCOMPARE(board.strokes(), 0);
    QTRY_VERIFY(board.note->paint.empty());

    // The text layer has nothing to clear.
    board.editor.switchMode(QStringLiteral("TEXT"));
    QVERIFY(!clearButton() || !clearButton()->isVisibleTo(&bar));
}

void TestWhiteboardView::flowCopyNamesTheFlowchart()
{
    ViewBoard board(QStringLiteral("FLOW"));
    QWidget parent;
    QString toast;
    PaintPanelTool::Hooks hooks;
    hooks.toast = [&](const QString &text) { toast = text; };
    PaintPanelTool bar(board.editor, nullptr, false, false, hooks, &parent);
    auto *copy = bar.findChild<QAbstractButton *>(QStringLiteral("canvasCopy"));
    QVERIFY(copy);
    QCOMPARE(copy->toolTip(), S::current().copyFlow() + QStringLiteral("(Ctrl+C)"));
    copy->click();
    QCOMPARE(toast, S::current().copyToPasteSec() + QStringLiteral("(Ctrl+V)"));
    QVERIFY(toast.contains(QStringLiteral("Flowchart")));
}

void TestWhiteboardView::toolPresets()
{
    ViewBoard board;
    QWidget parent;
    DrawTool tool(board.editor, {}, &parent);
    DrawConfig &config = board.layer().config();
    const auto click = [&](const char *name) {
        auto *button = tool.findChild<QAbstractButton *>(QString::fromLatin1(name));
        QVERIFY2(button, name);
        button->click();
    };
    const QStringList order = [&] {
        QStringList names;
        for (QAbstractButton *button : tool.findChildren<QAbstractButton *>())
            if (button->isVisibleTo(&tool))
                names << button->objectName();
        return names;
    }();
    QCOMPARE(order, QStringList({"drawPen", "drawBrush", "drawHighlighter", "drawSelect", "drawShapes", "drawColor",
                                 "drawThickness", "drawEraser", "drawEraserOnce"}));

    // The highlighter from the pen: its own colour and thickness 12.
    click("drawHighlighter");
    QCOMPARE(config.paintType(), PaintType::lightPen);
    QCOMPARE(config.thickness(), 12.0);
    QCOMPARE(config.color().rgba(), 0x99EAFF00u);
    click("drawSelect");
    QCOMPARE(config.paintType(), PaintType::selectPenNew);
    QCOMPARE(config.color().rgba(), 0x823F6BFAu);
    QCOMPARE(config.thickness(), 2.0);
    // From the eraser the highlighter keeps the colour the configuration had.
    click("drawEraser");
    QCOMPARE(config.paintType(), PaintType::eraser);
    QCOMPARE(config.thickness(), 30.0);
    click("drawHighlighter");
    QCOMPARE(config.thickness(), 12.0);
    QCOMPARE(config.color().rgba(), 0x823F6BFAu);
    // A shape keeps the colour and gets thickness 4; choosing it closes the pop-up.
    click("drawShapes");
    QVERIFY(board.editor.isPenPickerShow());
    ShapeTool shapes(board.editor, false, &parent);
    auto *circle = shapes.findChild<QAbstractButton *>(QStringLiteral("shapeCircle"));
    QVERIFY(circle);
    circle->click();
    QCOMPARE(config.paintType(), PaintType::circle);
    QCOMPARE(config.thickness(), 4.0);
    QCOMPARE(config.color().rgba(), 0x823F6BFAu);
    QVERIFY(!board.editor.isPenPickerShow());
    // Eraser once remembers the tool; a stroke with it brings the tool back on lift.
    click("drawEraserOnce");
    QCOMPARE(config.paintType(), PaintType::eraser);
    QCOMPARE(board.controller().lastPen(), PaintType::circle);
    board.mouseStroke({100, 100}, {200, 100});
    QCOMPARE(config.paintType(), PaintType::circle);
    QCOMPARE(config.thickness(), 4.0);
}

void TestWhiteboardView::colourAndThicknessPersist()
{
    ViewBoard board;
    QWidget parent;
    DrawTool tool(board.editor, {}, &parent);
    DrawConfig &config = board.layer().config();
    std::optional<QColor> answer = QColor(Qt::red);
    int asked = 0;
    tool.pickColor = [&](const QColor &, QWidget *) {
        ++asked;
        return answer;
    };
    // The pen: opaque red, kept as the pen colour and in "draw_color".
    tool.pen();
    tool.chooseColor();
    QCOMPARE(asked, 1);
    QCOMPARE(config.color(), QColor(Qt::red));
    QCOMPARE(config.penColor(), QColor(Qt::red));
    QCOMPARE(board.preferences->getString(QStringLiteral("draw_color")), colorToString(QColor(Qt::red)));
    // The same colour again changes nothing.
    QSignalSpy changed(&board.editor, &EditorMachine::changed);
    tool.chooseColor();
    QCOMPARE(changed.count(), 0);
    // The highlighter: half opacity, the pen's setting untouched.
    tool.highlighter();
    answer = QColor(Qt::blue);
    tool.chooseColor();
    QCOMPARE(config.color(), QColor(0, 0, 255, 128));
    QCOMPARE(board.preferences->getString(QStringLiteral("draw_color")), colorToString(QColor(Qt::red)));

    // The thickness slider: the whole part of the value; the setting only for the pens.
    LinePicker picker(board.editor, false, &parent);
    QCOMPARE(picker.slider()->value(), 20); // opens at the last value dragged (2 at first)
    picker.release(12.7);
    QCOMPARE(config.thickness(), 12.0);
    QVERIFY(board.preferences->getDouble(QStringLiteral("draw_thickness")) != 12.0);
    tool.pen();
    picker.release(7.2);
    QCOMPARE(config.thickness(), 7.0);
    QCOMPARE(config.penThickness(), 7.0);
    QCOMPARE(board.preferences->getDouble(QStringLiteral("draw_thickness")), 7.0);
    QCOMPARE(board.editor.drawColor(), colorToString(QColor(Qt::red)));
}

// The editor says it changed on every scroll across a page: the tool bar keeps its buttons then,
// and shows a new tool or colour.
void TestWhiteboardView::toolBarIsMadeAgainOnlyForAChange()
{
    ViewBoard board;
    QWidget parent;
    DrawTool tool(board.editor, {}, &parent);
    tool.pickColor = [](const QColor &, QWidget *) { return std::optional<QColor>(QColor(Qt::red)); };
    const auto shown = [&](const char *name) -> QWidget * {
        for (QWidget *widget : tool.findChildren<QWidget *>(QString::fromLatin1(name)))
            if (widget->isVisibleTo(&tool))
                return widget;
        return nullptr;
    };
    QWidget *pen = shown("drawPen");
    QVERIFY(pen);
    board.editor.refresh();
    QCOMPARE(shown("drawPen"), pen);

    tool.brush();
    QWidget *brush = shown("drawPen");
    QVERIFY(brush && brush != pen);
    const QString bar = shown("drawColorBar")->styleSheet();
    tool.chooseColor();
    QVERIFY(shown("drawPen") != brush);
    QVERIFY(shown("drawColorBar")->styleSheet() != bar);
}

// What the workspace's "E", Ctrl+Z and Ctrl+Shift+Z call.
void TestWhiteboardView::shortcutHooksReachTheBoard()
{
    ViewBoard board;
    WhiteboardLayerControls controls(board.editor);
    QVERIFY(controls.hasDrawingController());
    QCOMPARE(controls.paintType(), QStringLiteral("smoothLine"));
    QCOMPARE(controls.lastPen().paintType, QStringLiteral("defaultPen"));
    // "E" held: the eraser at 30, the pen remembered; released: the pen back.
    controls.setLastPen();
    controls.setDrawTool(QStringLiteral("eraser"), 30);
    QCOMPARE(board.layer().config().paintType(), PaintType::eraser);
    QCOMPARE(board.layer().config().thickness(), 30.0);
    const LayerControls::Pen pen = controls.lastPen();
    QCOMPARE(pen.paintType, QStringLiteral("smoothLine"));
    controls.setDrawTool(pen.paintType, pen.thickness);
    controls.removeLastPen();
    QCOMPARE(board.layer().config().paintType(), PaintType::smoothLine);
    QCOMPARE(controls.lastPen().paintType, QStringLiteral("defaultPen"));
    // Undo and redo.
    board.mouseStroke({100, 100}, {300, 200});
    QCOMPARE(board.strokes(), 1);
    controls.drawUndo();
    QCOMPARE(board.strokes(), 0);
    controls.drawRedo();
    QCOMPARE(board.strokes(), 1);
    QTRY_COMPARE(board.note->paint.size(), size_t(1));
    // Without a note there is no board to drive.
    EditorMachine empty;
    QVERIFY(!WhiteboardLayerControls(empty).hasDrawingController());
}

void TestWhiteboardView::wheelScrollsThePage_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("text") << QStringLiteral("TEXT");
}

// The board below the top layer never keeps the wheel from the page.
void TestWhiteboardView::wheelScrollsThePage()
{
    QFETCH(QString, mode);
    ViewBoard board(mode);
    QScrollBar *bar = board.view->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    const QPoint at = board.viewport()->rect().center();
    QWheelEvent wheel(at, board.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(board.viewport(), &wheel);
    QVERIFY(bar->value() > 0);
}

void TestWhiteboardView::pageViewStartsTheStrokesBeforeItsFirstPaint()
{
    // Strokes too many to be drawn within a frame: the page's view starts drawing those it shows
    // on the worker as it takes the page, before its first paint, and that paint keeps the image
    // they are drawn into (it is not set up again).
    // every part of the deep image is drawn on the worker
    const QScopedValueRollback onWorker(Painter::syncDeepPoints, qint64(0));
    BoardEditor board;
    EditorMachine &editor = board.editor;
    std::shared_ptr<Entity> note = makeNote(QStringLiteral("text"));
    note->mode = QStringLiteral("PAINT");
    Entity::Update update;
    update.paint = StrokeList(levelStrokes(20));
    note->update(update);
    editor.reInit(note);
    NotePageView view(editor);
    view.setFixedSize(600, 500);
    view.follow(true); // no page yet
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(view.scene(), nullptr);
    const Painter::DeepStats before = Painter::deepStats();
    view.follow(false);
    QCOMPARE(Painter::deepStats().recorded, before.recorded + 1);
    Painter &painter = drawingBoardOf(editor)->board().painter();
    QTRY_VERIFY(painter.isDeepShown());
    const QImage shot = view.viewport()->grab().toImage();
    QCOMPARE(Painter::deepStats().recorded, before.recorded + 1);
    const QPoint first = view.mapFromScene(painter.mapToScene(QPointF(300, 40)));
    QVERIFY(shot.rect().adjusted(3, 3, -3, -13).contains(first));
    QVERIFY(darkestNear(shot, first) < 128);
    QVERIFY(darkestNear(shot, first + QPoint(0, 10)) > 200);
}

void TestWhiteboardView::bigBoardMakesTheRestAfterItsFirstView()
{
    // A big board just opened makes only the strokes near the part the page shows first before
    // that part is painted; the rest follow on a worker once it is, without drawing the part
    // again, and are painted when the page is scrolled to them.
    const AsyncDrawables big;
    // every part of the deep image is drawn on the worker
    const QScopedValueRollback onWorker(Painter::syncDeepPoints, qint64(0));
    BoardEditor board;
    EditorMachine &editor = board.editor;
    editor.setContentWidth(600);
    editor.setContentHeight(500);
    std::shared_ptr<Entity> note = makeNote(QStringLiteral("text"));
    note->mode = QStringLiteral("PAINT");
    std::vector<std::string> strokes = levelStrokes(20);
    for (std::string &far : levelStrokes(5, 1000))
        strokes.push_back(std::move(far));
    Entity::Update update;
    update.paint = StrokeList(strokes);
    note->update(update);
    editor.reInit(note);
    DrawingController &controller = drawingBoardOf(editor)->controller();
    QVERIFY(controller.partialBox());
    QCOMPARE(int(controller.historyRender().size()), 20);

    NotePageView view(editor);
    view.setFixedSize(600, 500);
    view.follow(true);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const Painter::DeepStats before = Painter::deepStats();
    view.follow(false);
    Painter &painter = drawingBoardOf(editor)->board().painter();
    QTRY_VERIFY(painter.isDeepShown());
    const QImage first = view.viewport()->grab().toImage(); // (a paint that starts the rest)
    QTRY_VERIFY(!controller.partialBox());
    QCOMPARE(int(controller.historyRender().size()), 25);
    QCOMPARE(view.viewport()->grab().toImage(), first);
    QVERIFY(painter.isDeepShown());
    QCOMPARE(Painter::deepStats().recorded, before.recorded + 1); // the image set up at the start
    QCOMPARE(controller.getHistoryData(), strokes);

    QScrollBar *bar = view.verticalScrollBar();
    QVERIFY(bar->maximum() >= 800);
    bar->setValue(800);
    const QPoint far = view.mapFromScene(painter.mapToScene(QPointF(300, 1000)));
    QVERIFY(view.viewport()->rect().adjusted(3, 3, -3, -13).contains(far));
    QTRY_VERIFY(darkestNear(view.viewport()->grab().toImage(), far) < 128);
    QVERIFY(darkestNear(view.viewport()->grab().toImage(), far - QPoint(0, 10)) > 200);
}

QTEST_MAIN(TestWhiteboardView)
#include "tst_whiteboard_view.moc"
