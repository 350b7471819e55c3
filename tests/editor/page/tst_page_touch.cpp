// The note page under fingers and at the ends of its scroll range: which pointers drag the page
// (by device and layer mode), a finger drag and a tap, two-finger pan and pinch, and a scroll that
// ends at an edge growing the page (saved, and sent to the cloud).

#include "../../store/note_tree_fixture.h"
#include "../editor_fixture.h"

#include "editor/page/layer_modes.h"
#include "editor/page/note_auto_save.h"
#include "editor/page/note_page_view.h"
#include "editor/page/page_scroll_behaviour.h"
#include "editor/screen/s_editor.h"
#include "l10n/s.h"
#include "store/device.h"
#include "store/note_file_writer.h"
#include "store/stored_json.h"

#include <QPointingDevice>
#include <QScrollBar>
#include <QSignalSpy>
#include <QThread>
#include <QWheelEvent>
#include <QtTest>

Q_DECLARE_METATYPE(PageScrollBehaviour)

namespace {

void setDeviceType(const QString &type)
{
    Device::setInfo({{QStringLiteral("width"), 1100.0}, {QStringLiteral("height"), 700.0},
                     {QStringLiteral("type"), type}});
}

// The stored field of note file `id` ("height", "width"), read from disk.
qint64 storedNumber(const QString &id, const char *field)
{
    QFile file(*localFile(*Entity::fileNameFor(id)));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const std::optional<OrderedJson> json = parseStoredJson(QString::fromUtf8(file.readAll()));
    if (!json || !json->contains(field))
        return -1;
    return (*json)[field].get<qint64>();
}

} // namespace

class TstPageTouch : public QObject
{
    Q_OBJECT

    NoteTreeFixture f;
    std::unique_ptr<EditorMachine> editor;
    std::unique_ptr<SEditor> screen;
    QPointingDevice *touchScreen = nullptr;

    void openScreen(const QString &deviceType, const QString &mode = QStringLiteral("TEXT"))
    {
        setDeviceType(deviceType);
        editor = std::make_unique<EditorMachine>();
        useFastTimings(*editor);
        editor->autoSave().delayMs = 20;
        screen = std::make_unique<SEditor>(*editor, f.m.get());
        screen->passDelayMs = 1;
        screen->resize(1100, 700);
        screen->pageView()->scrollEndDelayMs = 5;
        editor->setIsInit();
        f.m->switchEntity(f.id(QStringLiteral("A")));
        editor->reInit(f.m->curEntity.get());
        editor->reInitDone();
        if (mode != QLatin1String("TEXT"))
            editor->switchMode(mode);
        screen->build();
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
    }

    [[nodiscard]] QWidget *page() const { return screen->pageView()->viewport(); }

    // One finger from `from` to `to` in `steps` moves, then lifted.
    void drag(QPoint from, QPoint to, int steps = 5)
    {
        QTest::touchEvent(page(), touchScreen).press(0, from, page());
        for (int i = 1; i <= steps; ++i)
            QTest::touchEvent(page(), touchScreen).move(0, from + (to - from) * i / steps, page());
        QTest::touchEvent(page(), touchScreen).release(0, to, page());
    }

private slots:
    void initTestCase()
    {
        S::load(QLocale(QStringLiteral("en_US")));
        touchScreen = QTest::createTouchDevice();
    }

    void cleanupTestCase()
    {
        delete touchScreen; // the test owns the device it made
        touchScreen = nullptr;
    }

    void init()
    {
        QVERIFY(f.setUp());
        f.buildTree();
    }

    void cleanup()
    {
        if (editor)
            editor->flushPendingSaves();
        screen.reset();
        editor.reset();
        f.tearDown();
        setDeviceType(QStringLiteral("Pc"));
    }

    void scrollBehaviour_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("pen");
        QTest::addColumn<PageScrollBehaviour>("behaviour");
        QTest::addColumn<QString>("draggers"); // t touch, s stylus, i inverted stylus, p trackpad, u unknown, m mouse
        QTest::newRow("desktop text") << "Pc" << "TEXT" << "TOUCH" << PageScrollBehaviour::pcTouch << "tsipu";
        QTest::newRow("desktop whiteboard") << "Pc" << "PAINT" << "PEN" << PageScrollBehaviour::pc << "pu";
        QTest::newRow("desktop flowchart") << "Pc" << "FLOW" << "TOUCH" << PageScrollBehaviour::pc << "pu";
        QTest::newRow("tablet text") << "Pad" << "TEXT" << "PEN" << PageScrollBehaviour::mobileFull << "tsipu";
        QTest::newRow("tablet whiteboard, pen draws") << "Pad" << "PAINT" << "PEN" << PageScrollBehaviour::mobileTouch
                                                      << "tpu";
        QTest::newRow("tablet whiteboard, fingers draw") << "Pad" << "PAINT" << "TOUCH" << PageScrollBehaviour::mobileNo
                                                         << "tsipu";
        QTest::newRow("phone mind map") << "Phone" << "MIND" << "TOUCH" << PageScrollBehaviour::mobileNo << "tsipu";
        QTest::newRow("phone text") << "Phone" << "TEXT" << "TOUCH" << PageScrollBehaviour::mobileFull << "tsipu";
    }

    void scrollBehaviour()
    {
        QFETCH(QString, device);
        QFETCH(QString, mode);
        QFETCH(QString, pen);
        QFETCH(PageScrollBehaviour, behaviour);
        QFETCH(QString, draggers);
        const std::optional<PageInputModel> model = pageInputModel(device, mode, pen);
        QVERIFY(model);
        QCOMPARE(pageScrollBehaviour(device == QLatin1String("Pc"), *model), behaviour);
        using Kind = PageGestureTracker::PointerKind;
        const QList<std::pair<QChar, Kind>> kinds = {{u't', Kind::touch},    {u's', Kind::stylus},
                                                     {u'i', Kind::invertedStylus}, {u'p', Kind::trackpad},
                                                     {u'u', Kind::unknown},  {u'm', Kind::mouse}};
        for (const auto &[letter, kind] : kinds)
            QVERIFY2(dragsPage(behaviour, kind) == draggers.contains(letter), qPrintable(QString(letter)));
        // The relation graph has no page: the model stays as it was.
        QVERIFY(!pageInputModel(device, QStringLiteral("RELATION"), pen));
    }

    // A finger drags the text page on the desktop, not a canvas; on a tablet it drags every layer.
    void fingerDragScrollsThePage_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("desktop text") << "Pc" << "TEXT" << true;
        QTest::newRow("desktop flowchart") << "Pc" << "FLOW" << false;
        QTest::newRow("desktop whiteboard") << "Pc" << "PAINT" << false;
        QTest::newRow("tablet flowchart") << "Pad" << "FLOW" << true;
    }

    void fingerDragScrollsThePage()
    {
        QFETCH(QString, device);
        QFETCH(QString, mode);
        QFETCH(bool, scrolls);
        openScreen(device, mode);
        QCOMPARE(editor->position(), 0.0);
        drag(QPoint(500, 500), QPoint(500, 380));
        QCOMPARE(editor->position(), scrolls ? 120.0 : 0.0);
        QCOMPARE(screen->pageView()->verticalScrollBar()->value(), scrolls ? 120 : 0);
        QTest::qWait(30); // the vertical scroll ends
        // Sideways the same finger scrolls the other axis.
        drag(QPoint(500, 500), QPoint(440, 500));
        QCOMPARE(editor->positionX(), scrolls ? 60.0 : 0.0);
    }

    void tapIsAClick()
    {
        openScreen(QStringLiteral("Pc"));
        int presses = 0;
        struct Counter : QObject {
            int *count;
            explicit Counter(int *c) : count(c) {}
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::MouseButtonPress)
                    ++*count;
                return false;
            }
        } counter(&presses);
        page()->installEventFilter(&counter);
        // A finger that hardly moves taps; one that drags does not.
        drag(QPoint(300, 300), QPoint(303, 302), 2);
        QCOMPARE(presses, 1);
        drag(QPoint(300, 400), QPoint(300, 300));
        QCOMPARE(presses, 1);
        page()->removeEventFilter(&counter);
    }

    void twoFingersPanAndPinch()
    {
        openScreen(QStringLiteral("Pc"));
        editor->setPositionY(400, true);
        QCOMPARE(editor->scale(), 1.0);
        // Apart by 100 px in small steps with a still midpoint: zoom in.
        QTest::touchEvent(page(), touchScreen).press(0, QPoint(400, 300), page()).press(1, QPoint(600, 300), page());
        for (int i = 1; i <= 5; ++i)
            QTest::touchEvent(page(), touchScreen)
                .move(0, QPoint(400 - 10 * i, 300), page())
                .move(1, QPoint(600 + 10 * i, 300), page());
        QVERIFY2(editor->scale() > 1.4 && editor->scale() < 1.6, qPrintable(QString::number(editor->scale())));
        const double zoomed = editor->scale();
        QTest::qWait(30); // the zoom keeps the view's place a moment later
        const double before = editor->position();
        // Both fingers up by 30 px, a step at a time: the page follows.
        for (int i = 1; i <= 3; ++i)
            QTest::touchEvent(page(), touchScreen)
                .move(0, QPoint(350, 300 - 10 * i), page())
                .move(1, QPoint(650, 300 - 10 * i), page());
        QTest::touchEvent(page(), touchScreen).release(0, QPoint(350, 270), page()).release(1, QPoint(650, 270), page());
        QCOMPARE(editor->scale(), zoomed);
        QTRY_COMPARE(editor->position(), before + 30);
    }

    // On a phone the side bar lies over the page's right edge; elsewhere it stands beside the
    // page, which shrinks to make room.
    void sideBarPlacement_data()
    {
        QTest::addColumn<QString>("device");
        QTest::newRow("desktop") << "Pc";
        QTest::newRow("phone") << "Phone";
    }
    void sideBarPlacement()
    {
        QFETCH(QString, device);
        openScreen(device);
        screen->resizeAnimationMs = 20;
        const int pageWidth = screen->outerStack()->width();
        editor->setIsSearchBarShow(true);
        screen->build();
        QWidget *bar = screen->sideBar();
        QTRY_COMPARE(bar->width(), 233);
        QVERIFY(bar->isVisible());
        if (device == QLatin1String("Phone")) {
            QCOMPARE(bar->parentWidget(), screen->outerStack());
            QCOMPARE(bar->geometry().right(), screen->outerStack()->width() - 1);
            QCOMPARE(screen->outerStack()->width(), pageWidth);
        } else {
            QCOMPARE(bar->parentWidget(), screen.get());
            QTRY_COMPARE(screen->outerStack()->width(), pageWidth - 233);
        }
        editor->setIsSearchBarShow(false);
        screen->build();
        QTRY_VERIFY(!bar->isVisible());
        QTRY_COMPARE(screen->outerStack()->width(), pageWidth);
    }

    // While an image export sizes the page, the page takes the export's background colour.
    void exportSizingColours()
    {
        openScreen(QStringLiteral("Pc"));
        const QColor normal = screen->pageView()->backgroundBrush().color();
        editor->setBgColor(QColor(0x12, 0x34, 0x56));
        editor->setExportSize(QSizeF(1000, 2000));
        screen->build();
        QCOMPARE(screen->pageView()->backgroundBrush().color(), QColor(0x12, 0x34, 0x56));
        QCOMPARE(screen->outerStack()->palette().color(QPalette::Window), QColor(0x12, 0x34, 0x56));
        editor->setExportSize(std::nullopt);
        screen->build();
        QCOMPARE(screen->pageView()->backgroundBrush().color(), normal);
    }

    // A scroll that ends at the bottom or right edge grows the page a step, saves the note and
    // tells the cloud; one that ends inside the range changes nothing.
    void scrollEndAtEdgeGrowsThePage()
    {
        openScreen(QStringLiteral("Pc"));
        const QString id = f.id(QStringLiteral("A"));
        Entity *note = editor->entity();
        const qint64 height = note->height;
        const qint64 width = note->width;
        QScrollBar *vertical = screen->pageView()->verticalScrollBar();
        QScrollBar *horizontal = screen->pageView()->horizontalScrollBar();
        QVERIFY(vertical->maximum() > 500);

        vertical->setValue(300);
        QTest::qWait(60);
        QCOMPARE(note->height, height);
        QVERIFY(f.cloud->extras.isEmpty());

        vertical->setValue(vertical->maximum());
        const qint64 taller = qMax<qint64>(height + qMax<qint64>(editor->contentHeight(), 1258), 6 * 1258);
        QTRY_COMPARE(note->height, taller);
        QTRY_COMPARE(storedNumber(id, "height"), taller);
        QCOMPARE(f.cloud->extras, QStringList{id + "|height|" + QString::number(taller)});
        // The page area follows.
        QTRY_VERIFY(vertical->maximum() > taller * 0.9 - 700);

        horizontal->setValue(horizontal->maximum());
        const qint64 wider = qMax<qint64>(qMax<qint64>(width + qMax<qint64>(editor->contentWidth(), 880), 6 * 880), 1000);
        QTRY_COMPARE(note->width, wider);
        QTRY_COMPARE(storedNumber(id, "width"), wider);
        QCOMPARE(f.cloud->extras.last(), id + "|width|" + QString::number(wider));
    }

    void growthWaitsWhileThePageScrolls_data()
    {
        QTest::addColumn<Qt::Orientation>("axis");
        QTest::newRow("height") << Qt::Vertical;
        QTest::newRow("width") << Qt::Horizontal;
    }

    // A growth that falls due while the page is being scrolled again is applied once that scroll
    // has ended (it would repaint the page in the middle of a scroll step).
    void growthWaitsWhileThePageScrolls()
    {
        QFETCH(Qt::Orientation, axis);
        openScreen(QStringLiteral("Pc"));
        editor->timings.pageHeightGrowth = 100;
        editor->timings.pageWidthGrowth = 100;
        Entity *note = editor->entity();
        const bool vertical = axis == Qt::Vertical;
        const qint64 before = vertical ? note->height : note->width;
        NotePageView *view = screen->pageView();
        QScrollBar *bar = vertical ? view->verticalScrollBar() : view->horizontalScrollBar();
        QSignalSpy atEdge(view, &NotePageView::scrollEndedAtEdge);

        bar->setValue(bar->maximum());
        QVERIFY(atEdge.wait(1000)); // the growth is due 100 ms from now
        view->scrollEndDelayMs = 60000; // the next scroll goes on until it is ended below
        bar->setValue(bar->maximum() - 50);
        QTest::qWait(250);
        QCOMPARE(vertical ? note->height : note->width, before);

        view->scrollEndDelayMs = 1;
        bar->setValue(bar->maximum() - 60); // ends inside the range: nothing more to grow
        QTRY_VERIFY((vertical ? note->height : note->width) > before);
        QCOMPARE(atEdge.count(), 1);
    }

    // A wheel step taken once the growth is due scrolls into the grown page, also when the
    // growth's timer has not fired yet (a timer may fire some milliseconds late).
    void wheelStepAfterTheGrowthIsDueScrolls()
    {
        openScreen(QStringLiteral("Pc"), LayerModes::kPaint);
        editor->timings.pageHeightGrowth = 50;
        Entity *note = editor->entity();
        NotePageView *view = screen->pageView();
        QScrollBar *bar = view->verticalScrollBar();
        QSignalSpy atEdge(view, &NotePageView::scrollEndedAtEdge);
        bar->setValue(bar->maximum());
        const int end = bar->value();
        QVERIFY(atEdge.wait(1000)); // the growth is due 50 ms from now
        const qint64 before = note->height;
        QThread::msleep(80); // due now; no event is handled meanwhile, so its timer has not run

        const QPointF at(300, 300);
        QWheelEvent step(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view->viewport(), &step);
        QVERIFY(note->height > before);
        QVERIFY(bar->value() > end);
    }

    void pageGrownInAWheelStepIsSavedLater_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("once the page rests") << QStringLiteral("rest");
        QTest::newRow("when another note opens") << QStringLiteral("switch");
        QTest::newRow("when the window closes") << QStringLiteral("close");
    }

    // The page grown by a wheel step is the note's at once; the note is written (and the size
    // sent to the cloud) once the scroll has ended, not inside the step, and at the latest when
    // the note leaves the editor or the window closes.
    void pageGrownInAWheelStepIsSavedLater()
    {
        QFETCH(QString, then);
        openScreen(QStringLiteral("Pc"), LayerModes::kPaint);
        editor->timings.pageHeightGrowth = 50;
        editor->timings.grownPageSave = 20;
        const QString id = f.id(QStringLiteral("A"));
        Entity *note = editor->entity();
        NotePageView *view = screen->pageView();
        QScrollBar *bar = view->verticalScrollBar();
        QSignalSpy atEdge(view, &NotePageView::scrollEndedAtEdge);
        bar->setValue(bar->maximum());
        QVERIFY(atEdge.wait(1000));
        NoteFileWriter::shared().waitForWrites();
        const qint64 before = storedNumber(id, "height");
        QCOMPARE(note->height, before);
        QThread::msleep(80); // the growth is due

        view->scrollEndDelayMs = 1000; // the scroll the step starts goes on for a second
        const QPointF at(300, 300);
        QWheelEvent step(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view->viewport(), &step);
        const qint64 grown = note->height;
        QVERIFY(grown > before);
        QVERIFY(!NoteFileWriter::shared().isWriting(id));
        QVERIFY(f.cloud->extras.isEmpty());

        if (then == QLatin1String("rest")) {
            QTest::qWait(200);
            QCOMPARE(storedNumber(id, "height"), before);
            QTRY_COMPARE_WITH_TIMEOUT(storedNumber(id, "height"), grown, 5000);
        } else if (then == QLatin1String("switch")) {
            editor->setIsInit();
            f.m->switchEntity(f.id(QStringLiteral("B")));
            editor->reInit(f.m->curEntity.get());
            editor->reInitDone();
            NoteFileWriter::shared().waitForWrites();
            QCOMPARE(storedNumber(id, "height"), grown);
        } else {
            editor->flushPendingSaves();
            NoteFileWriter::shared().waitForWrites();
            QCOMPARE(storedNumber(id, "height"), grown);
        }
        QCOMPARE(f.cloud->extras, QStringList{id + "|height|" + QString::number(grown)});
    }
};

QTEST_MAIN(TstPageTouch)
#include "tst_page_touch.moc"
