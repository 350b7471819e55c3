// The flowchart in the real main window: the layer tab, the palettes, dropping, selecting,
// connecting, copying with the keys, and the chart kept in the note across closing it.

#include "../app/main_window_fixture.h"

#include "diagram_editor/canvas_context/component_data.h"
#include "diagram_editor/canvas_context/diagram_editor_context.h"
#include "diagram_editor/canvas_context/link_data.h"
#include "flow_editor/data/palette_defaults.h"
#include "flow_editor/draggable_menu.h"
#include "flow_editor/flow_diagram_canvas.h"
#include "flow_editor/image/flow_image_services.h"
#include "flow_editor/overlay/component_text.h"
#include "flow_editor/overlay/link_text.h"
#include "flow_editor/overlay/overlay_button.h"
#include "flow_editor/overlay/overlay_items.h"
#include "flow_editor/data/my_component_data.h"
#include "flow_editor/policy/my_policy_set.h"
#include "workspace/note_opener.h"
#include "workspace/workspace_context.h"

#include <QComboBox>
#include <QDragEnterEvent>
#include <QTemporaryDir>
#include <QMimeData>
#include <QToolButton>
#include <QWheelEvent>

namespace {

FlowDiagramCanvas *flowCanvas(MainWindowFixture &app)
{
    return dynamic_cast<FlowDiagramCanvas *>(app.editor().flowCanvas());
}

// Drops the palette entry of `type` with the shape's top-left corner at page point `at`, the
// way the drag's drop reaches the page view.
bool dropEntry(MainWindowFixture &app, const QString &type, QPointF at)
{
    auto *entry = app.window().findChild<DraggableComponent *>(QStringLiteral("paletteEntry_") + type);
    if (!entry || !entry->isVisible())
        return false;
    const QPointF grab(entry->width() / 2.0, entry->height() / 2.0);
    const QByteArray payload = entry->dragPayload(grab);
    std::optional<PaletteDrag> drag = decodePaletteDrag(payload);
    QMimeData mime;
    mime.setData(kFlowComponentMime, payload);
    QWidget *viewport = app.pageView()->viewport();
    const QPoint point = app.viewPoint(at + drag->grab);
    QDragEnterEvent enter(point, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(point, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &move);
    QDropEvent drop(point, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &drop);
    QCoreApplication::processEvents();
    return drop.isAccepted();
}

// The page point of a canvas point.
QPointF pagePoint(MainWindowFixture &app, QPointF canvasPoint)
{
    FlowDiagramCanvas *canvas = flowCanvas(app);
    return canvas->item()->mapToScene(QPointF(5, 5) + canvasPoint);
}

// The components of the canvas by ascending x, then y.
QList<ComponentData *> components(MainWindowFixture &app)
{
    QList<ComponentData *> list;
    for (const auto &c : flowCanvas(app)->context().canvasModel().components())
        list << c.get();
    std::sort(list.begin(), list.end(), [](ComponentData *a, ComponentData *b) {
        return std::pair(a->position.x(), a->position.y()) < std::pair(b->position.x(), b->position.y());
    });
    return list;
}

QStringList sortedIds(QStringList list)
{
    list.sort();
    return list;
}

// Holds (or lets go of) a Ctrl key, as a user does around Ctrl-clicks.
void holdCtrl(MainWindowFixture &app, bool down)
{
    QKeyEvent event(down ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_Control,
                    down ? Qt::ControlModifier : Qt::NoModifier);
    QApplication::sendEvent(app.keyTarget(), &event);
    QCoreApplication::processEvents();
}

// Adds a shape of `type` filled with pure red, without text, at canvas point `at`.
QString addRedShape(MainWindowFixture &app, QPointF at)
{
    std::shared_ptr<ComponentData> shape = getComponentData(QStringLiteral("rect"));
    flowDataOf(*shape)->color = QColor(255, 0, 0);
    flowDataOf(*shape)->text.clear();
    shape->position = at;
    return flowCanvas(app)->policySet().canvasWriter().model.addComponent(shape);
}

// Whether the page view shows the middle of component `id` red, as its fill is.
bool showsRed(MainWindowFixture &app, const QString &id)
{
    const ComponentData *shape = flowCanvas(app)->context().canvasModel().getComponent(id);
    if (!shape)
        return false;
    const QPoint at = app.viewPoint(pagePoint(app, shape->center()));
    QWidget *viewport = app.pageView()->viewport();
    if (!viewport->rect().contains(at))
        return false;
    const QColor seen = viewport->grab().toImage().pixelColor(at * viewport->devicePixelRatioF());
    return seen.red() > 200 && seen.green() < 60 && seen.blue() < 60;
}

} // namespace

class TestFlowApp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { MyPolicySet::deferMs = 1; }

    void chartIsDrawnConnectedCopiedAndKept()
    {
        MainWindowFixture app;
        QVERIFY(app.start());
        auto *tab = app.window().findChild<QToolButton *>(QStringLiteral("modeTabFLOW"));
        QVERIFY(tab);
        QTest::mouseClick(tab, Qt::LeftButton);
        QTRY_COMPARE(app.editor().mode(), QStringLiteral("FLOW"));
        QVERIFY(flowCanvas(app));
        QTRY_VERIFY(app.window().findChild<DraggableComponent *>(QStringLiteral("paletteEntry_oval"))->isVisible());

        // Three shapes from the palette: a start, a process box and a decision.
        QVERIFY(dropEntry(app, QStringLiteral("oval"), pagePoint(app, QPointF(60, 60))));
        QVERIFY(dropEntry(app, QStringLiteral("rect"), pagePoint(app, QPointF(60, 200))));
        QVERIFY(dropEntry(app, QStringLiteral("crystal"), pagePoint(app, QPointF(60, 340))));
        QList<ComponentData *> shapes = components(app);
        QCOMPARE(shapes.size(), 3);
        QCOMPARE(shapes[0]->type, std::optional<QString>(QStringLiteral("oval")));
        QCOMPARE(shapes[0]->position, QPointF(60, 60));
        QCOMPARE(shapes[2]->size, QSizeF(100, 60));
        // A line-like entry becomes a free link.
        QVERIFY(dropEntry(app, QStringLiteral("horizontal_arrow"), pagePoint(app, QPointF(300, 60))));
        QCOMPARE(flowCanvas(app)->context().canvasModel().links().size(), 1);
        QCOMPARE(components(app).size(), 3);

        // Select the start shape, press its bottom handle, tap the process box: they are linked.
        MyPolicySet &policy = flowCanvas(app)->policySet();
        QVERIFY(app.clickAt(pagePoint(app, QPointF(110, 90))));
        QTRY_COMPARE(policy.optionComponentId, std::optional<QString>(shapes[0]->id));
        QVERIFY(app.clickAt(pagePoint(app, QPointF(110, 120)))); // the handle on the shape's lower edge
        QVERIFY(policy.isConnecting);
        QCOMPARE(policy.connectStartPoint, QStringLiteral("bottom"));
        QVERIFY(app.clickAt(pagePoint(app, QPointF(110, 205))));
        QCOMPARE(shapes[0]->connections.size(), std::size_t(1));
        QCOMPARE(shapes[1]->connections.size(), std::size_t(1));
        // Process to decision the same way.
        QVERIFY(app.clickAt(pagePoint(app, QPointF(110, 230))));
        QTRY_COMPARE(policy.optionComponentId, std::optional<QString>(shapes[1]->id));
        QVERIFY(app.clickAt(pagePoint(app, QPointF(110, 260))));
        QVERIFY(app.clickAt(pagePoint(app, QPointF(110, 345))));
        QCOMPARE(shapes[2]->connections.size(), std::size_t(1));

        // Dragging the decision moves it; the link follows.
        app.dragOnPage(pagePoint(app, QPointF(110, 370)), pagePoint(app, QPointF(150, 390)));
        QCOMPARE(shapes[2]->position, QPointF(100, 360));

        // Ctrl-click two shapes and copy them with Ctrl+D: the copies come linked.
        holdCtrl(app, true);
        QVERIFY(app.clickAt(pagePoint(app, QPointF(110, 230)), Qt::LeftButton, Qt::ControlModifier));
        QVERIFY(policy.isMultipleSelection);
        QVERIFY(app.clickAt(pagePoint(app, QPointF(150, 390)), Qt::LeftButton, Qt::ControlModifier));
        holdCtrl(app, false);
        QVERIFY(policy.isMultipleSelection);
        QCOMPARE(policy.multipleComponentIds.size(), 2);
        app.chord(QLatin1Char('D'), Qt::ControlModifier);
        QCOMPARE(components(app).size(), 5);
        QCOMPARE(flowCanvas(app)->context().canvasModel().links().size(), 4);
        app.keys(Qt::Key_Escape);
        QVERIFY(!policy.isMultipleSelection);

        // Close the note (another one opens) and open it again: the same chart.
        const QString id = app.notes().curEntity->id;
        const std::optional<QString> before = flowCanvas(app)->serialize();
        QVERIFY(before);
        QString other;
        for (const QString &noteId : std::as_const(app.notes().allNoteList)) {
            if (noteId != id) {
                other = noteId;
                break;
            }
        }
        QVERIFY(!other.isEmpty());
        NoteOpener::Options options;
        options.check = false;
        app.root().workspace().opener().open(other, options);
        QTRY_COMPARE(app.notes().curEntity->id, other);
        QTRY_VERIFY(!app.editor().isInit() && app.editor().flowCanvas());
        app.root().workspace().opener().open(id, options);
        QTRY_COMPARE(app.notes().curEntity->id, id);
        QTRY_VERIFY(!app.editor().isInit() && app.editor().flowCanvas());
        QTRY_VERIFY(flowCanvas(app));
        QCOMPARE(flowCanvas(app)->serialize(), before);
        QCOMPARE(app.editor().mode(), QStringLiteral("FLOW"));
        // The note file holds it.
        const QJsonObject stored = app.storedNote();
        QCOMPARE(stored.value(QStringLiteral("flowChartContent")).toString(), *before);
    }

    void newUserWritesStylesLabelsLanesAndAPicture()
    {
        MainWindowFixture app;
        QVERIFY(app.start());
        QTest::mouseClick(app.window().findChild<QToolButton *>(QStringLiteral("modeTabFLOW")), Qt::LeftButton);
        QTRY_COMPARE(app.editor().mode(), QStringLiteral("FLOW"));
        QTRY_VERIFY(app.window().findChild<DraggableComponent *>(QStringLiteral("paletteEntry_rect"))->isVisible());
        QVERIFY(dropEntry(app, QStringLiteral("rect"), pagePoint(app, QPointF(60, 60))));
        QVERIFY(dropEntry(app, QStringLiteral("rect"), pagePoint(app, QPointF(300, 60))));
        MyPolicySet &policy = flowCanvas(app)->policySet();
        ComponentData *box = components(app)[0];
        ComponentData *other = components(app)[1];

        // Text typed into a selected shape lands in it.
        QVERIFY(app.clickAt(pagePoint(app, QPointF(110, 90))));
        QTRY_COMPARE(policy.optionComponentId, std::optional<QString>(box->id));
        QTRY_VERIFY(policy.componentText() && policy.componentText()->hasFocus());
        app.type(QStringLiteral("Hi"));
        QTRY_COMPARE(flowDataOf(*box)->text, QStringLiteral("Hi"));
        // Bold from the style bar.
        QToolButton *bold = nullptr;
        QTRY_VERIFY((bold = app.window().findChild<QToolButton *>(QStringLiteral("flowBold"))) && bold->isVisible());
        QTest::mouseClick(bold, Qt::LeftButton);
        QVERIFY(flowDataOf(*box)->textBold);

        // Link the two shapes from the right handle, select the link, label and dash it.
        QVERIFY(app.clickAt(pagePoint(app, QPointF(159, 90))));
        QVERIFY(policy.isConnecting);
        QVERIFY(app.clickAt(pagePoint(app, QPointF(350, 90))));
        QCOMPARE(other->connections.size(), std::size_t(1));
        const QString linkId = other->connections.front().connectionId;
        LinkData *link = flowCanvas(app)->context().canvasModel().getLink(linkId);
        const QPointF mid = (link->linkPoints.first() + link->linkPoints.last()) / 2;
        QVERIFY(app.clickAt(pagePoint(app, mid)));
        QTRY_COMPARE(policy.optionLinkId, std::optional<QString>(linkId));
        QTRY_VERIFY(policy.linkText() && policy.linkText()->hasFocus());
        app.type(QStringLiteral("yes"));
        QTRY_COMPARE(link->linkStyle.labelText, QStringLiteral("yes"));
        QComboBox *lineType = nullptr;
        QTRY_VERIFY((lineType = app.window().findChild<QComboBox *>(QStringLiteral("flowLineType"))) && lineType->isVisible());
        emit lineType->activated(1);
        QCOMPARE(link->linkStyle.lineType, LineType::dashed);

        // Two lanes added to a horizontal lane, then the first one made larger.
        QVERIFY(dropEntry(app, QStringLiteral("lane_horizontal"), pagePoint(app, QPointF(60, 260))));
        ComponentData *lane = nullptr;
        for (ComponentData *c : components(app)) {
            if (c->type == QLatin1String("lane_horizontal"))
                lane = c;
        }
        QVERIFY(lane);
        for (int added = 0; added < 2; ++added) {
            QVERIFY(app.clickAt(pagePoint(app, QPointF(200, 300))));
            QTRY_COMPARE(policy.optionComponentId, std::optional<QString>(lane->id));
            QTRY_VERIFY(flowDataOf(*lane)->isHighlightVisible);
            QVERIFY(app.clickAt(pagePoint(app, QPointF(65, 237)))); // the add-lane button
            const auto laneCount = [&app] {
                const QList<ComponentData *> all = components(app);
                return int(std::count_if(all.begin(), all.end(), [](ComponentData *c) {
                    return c->type == QLatin1String("lane_horizontal");
                }));
            };
            QTRY_COMPARE(laneCount(), 2 + added);
        }
        QVERIFY(app.clickAt(pagePoint(app, QPointF(200, 300))));
        QTRY_VERIFY(flowDataOf(*lane)->isHighlightVisible && policy.optionComponentId == lane->id);
        app.dragOnPage(pagePoint(app, QPointF(460, 420)), pagePoint(app, QPointF(500, 440)));
        QCOMPARE(lane->size, QSizeF(440, 180));
        QList<ComponentData *> lanes;
        for (ComponentData *c : components(app)) {
            if (c->type == QLatin1String("lane_horizontal"))
                lanes << c;
        }
        QCOMPARE(lanes.size(), 3);
        QCOMPARE(lanes[1]->size, QSizeF(440, 160));
        QTRY_COMPARE(lanes[1]->position, QPointF(60, 440)); // packed below the larger lane
        QCOMPARE(lanes[2]->position, QPointF(60, 600));

        // A picture from a file.
        QTemporaryDir pictures;
        const QString picture = pictures.path() + QStringLiteral("/photo.png");
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(picture));
        FlowImageServices::filePicker = [picture](QWidget *) { return std::optional<QString>(picture); };
        QVERIFY(dropEntry(app, QStringLiteral("image"), pagePoint(app, QPointF(500, 60))));
        ComponentData *photo = nullptr;
        for (ComponentData *c : components(app)) {
            if (c->type == QLatin1String("image"))
                photo = c;
        }
        QVERIFY(photo);
        QVERIFY(app.clickAt(pagePoint(app, QPointF(550, 90))));
        QTRY_COMPARE(policy.optionComponentId, std::optional<QString>(photo->id));
        QVERIFY(app.clickAt(pagePoint(app, QPointF(535, 155)))); // the local-picture button
        QTRY_VERIFY(flowDataOf(*photo)->text.startsWith(QStringLiteral("{FILE}/")));
        FlowImageServices::filePicker = {};
        const QString stored = flowDataOf(*photo)->text.mid(7);
        QVERIFY(QFile::exists(app.dataFolder() + QStringLiteral("/file/") + stored));

        // Closed and opened again: all of it is there.
        QVERIFY(app.clickAt(pagePoint(app, QPointF(700, 500)))); // the empty canvas ends the selection
        const QString id = app.notes().curEntity->id;
        const std::optional<QString> before = flowCanvas(app)->serialize();
        QVERIFY(before);
        QString otherNote;
        for (const QString &noteId : std::as_const(app.notes().allNoteList)) {
            if (noteId != id)
                otherNote = noteId;
        }
        NoteOpener::Options options;
        options.check = false;
        app.root().workspace().opener().open(otherNote, options);
        QTRY_COMPARE(app.notes().curEntity->id, otherNote);
        app.root().workspace().opener().open(id, options);
        QTRY_COMPARE(app.notes().curEntity->id, id);
        QTRY_VERIFY(!app.editor().isInit() && flowCanvas(app));
        QCOMPARE(flowCanvas(app)->serialize(), before);
        QVERIFY(before->contains(QStringLiteral("\"labelText\":\"yes\"")));
        QVERIFY(before->contains(QStringLiteral("\"text\":\"Hi\"")));
    }

    void selectAllTwiceAndDelete()
    {
        MainWindowFixture app;
        QVERIFY(app.start());
        QTest::mouseClick(app.window().findChild<QToolButton *>(QStringLiteral("modeTabFLOW")), Qt::LeftButton);
        QTRY_COMPARE(app.editor().mode(), QStringLiteral("FLOW"));
        QTRY_VERIFY(app.window().findChild<DraggableComponent *>(QStringLiteral("paletteEntry_rect"))->isVisible());
        QVERIFY(dropEntry(app, QStringLiteral("rect"), pagePoint(app, QPointF(40, 40))));
        QVERIFY(dropEntry(app, QStringLiteral("rect"), pagePoint(app, QPointF(240, 40))));
        MyPolicySet &policy = flowCanvas(app)->policySet();
        // The wheel still scrolls the page over the flowchart.
        QWidget *viewport = app.pageView()->viewport();
        const QPoint at = app.viewPoint(pagePoint(app, QPointF(90, 70)));
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
        QTRY_VERIFY(app.pageView()->verticalScrollBar()->value() > 0 || app.editor().position() > 0);
        app.chord(QLatin1Char('A'), Qt::ControlModifier);
        QCOMPARE(policy.multipleComponentIds.size(), 2);
        app.chord(QLatin1Char('A'), Qt::ControlModifier);
        QVERIFY(policy.multipleComponentIds.isEmpty());
        app.chord(QLatin1Char('A'), Qt::ControlModifier);
        app.keys(Qt::Key_Delete);
        QVERIFY(components(app).isEmpty());
        QVERIFY(!policy.isMultipleSelection);
        // Leaving the layer stores the (now empty) chart.
        QTest::mouseClick(app.window().findChild<QToolButton *>(QStringLiteral("modeTabTEXT")), Qt::LeftButton);
        QTRY_COMPARE(app.editor().mode(), QStringLiteral("TEXT"));
        QCOMPARE(app.storedNote().value(QStringLiteral("flowChartContent")).toString(), QString());
    }

    // A rubber band switches multi-selection on before it highlights what it caught: every caught
    // shape shows the blue frame only (no bar, handles or text editor), and typing afterwards
    // changes no shape and keeps the app running.
    void rubberBandSelectsWithTheMultiSelectionLookAndTypingIsSafe()
    {
        MainWindowFixture app;
        QVERIFY(app.start());
        QTest::mouseClick(app.window().findChild<QToolButton *>(QStringLiteral("modeTabFLOW")), Qt::LeftButton);
        QTRY_COMPARE(app.editor().mode(), QStringLiteral("FLOW"));
        QTRY_VERIFY(app.window().findChild<DraggableComponent *>(QStringLiteral("paletteEntry_rect"))->isVisible());
        QVERIFY(dropEntry(app, QStringLiteral("rect"), pagePoint(app, QPointF(60, 60))));
        QVERIFY(dropEntry(app, QStringLiteral("rect"), pagePoint(app, QPointF(300, 60))));
        QVERIFY(dropEntry(app, QStringLiteral("rect"), pagePoint(app, QPointF(60, 300))));
        MyPolicySet &policy = flowCanvas(app)->policySet();
        const QList<ComponentData *> shapes = components(app); // by x, then y
        ComponentData *first = shapes[0];
        ComponentData *below = shapes[1];
        ComponentData *right = shapes[2];
        const auto shownButtons = [&app] {
            int count = 0;
            for (QGraphicsItem *item : app.scene()->items()) {
                if (dynamic_cast<FlowOverlayButton *>(item) && item->isVisible())
                    ++count;
            }
            return count;
        };
        const auto frameColours = [&app] {
            QList<QRgb> colours;
            for (QGraphicsItem *item : app.scene()->items()) {
                if (auto *frame = dynamic_cast<FlowHighlightFrame *>(item); frame && frame->isVisible())
                    colours << frame->color().rgba();
            }
            return colours;
        };

        // A band around one shape, then a letter.
        app.dragOnPage(pagePoint(app, QPointF(30, 30)), pagePoint(app, QPointF(200, 150)));
        QTest::qWait(20); // a moment later, as a user types
        app.type(QStringLiteral("x"));
        QTest::qWait(20);
        QCOMPARE(flowDataOf(*first)->text, QString());
        QVERIFY(policy.isMultipleSelection);
        QCOMPARE(policy.multipleComponentIds, QStringList{first->id});
        QVERIFY(!policy.componentText());
        QCOMPARE(shownButtons(), 0);
        QCOMPARE(frameColours(), QList<QRgb>{0xFF448AFF});

        // A shape being edited, then a band around another: the edited one joins the selection and
        // its editor goes; the next letter reaches no shape.
        app.keys(Qt::Key_Escape);
        QVERIFY(!policy.isMultipleSelection);
        QVERIFY(app.clickAt(pagePoint(app, QPointF(110, 90))));
        QTRY_VERIFY(policy.componentText() && policy.componentText()->hasFocus());
        app.type(QStringLiteral("a"));
        QTRY_COMPARE(flowDataOf(*first)->text, QStringLiteral("a"));
        app.dragOnPage(pagePoint(app, QPointF(280, 30)), pagePoint(app, QPointF(420, 150)));
        QTest::qWait(20);
        app.type(QStringLiteral("x"));
        QTest::qWait(20);
        QCOMPARE(flowDataOf(*first)->text, QStringLiteral("a"));
        QCOMPARE(flowDataOf(*right)->text, QString());
        QVERIFY(policy.isMultipleSelection);
        QCOMPARE(sortedIds(policy.multipleComponentIds), sortedIds({first->id, right->id}));
        QVERIFY(!policy.componentText());
        QCOMPARE(shownButtons(), 0);
        QCOMPARE(frameColours(), (QList<QRgb>{0xFF448AFF, 0xFF448AFF}));
        QCOMPARE(flowDataOf(*below)->text, QString());
        QVERIFY(!flowDataOf(*below)->isHighlightVisible);
    }

    // The style bar of a selected shape covers neither the mode's title field nor the palettes,
    // and the palettes hold two entries a row, the widest of them whole.
    void styleBarAndPalettesLeaveRoom()
    {
        MainWindowFixture app;
        QVERIFY(app.start());
        QTest::mouseClick(app.window().findChild<QToolButton *>(QStringLiteral("modeTabFLOW")), Qt::LeftButton);
        QTRY_COMPARE(app.editor().mode(), QStringLiteral("FLOW"));
        auto *rect = app.window().findChild<DraggableComponent *>(QStringLiteral("paletteEntry_rect"));
        QTRY_VERIFY(rect->isVisible());
        auto *image = app.window().findChild<DraggableComponent *>(QStringLiteral("paletteEntry_image"));
        auto *text = app.window().findChild<DraggableComponent *>(QStringLiteral("paletteEntry_text"));
        QCOMPARE(text->y(), image->y()); // two a row
        auto *lanes = app.window().findChild<DraggableComponent *>(QStringLiteral("paletteEntry_lane_horizontal"));
        QWidget *bar = app.window().findChild<QWidget *>(QStringLiteral("flowComponentBar"));
        QVERIFY(lanes && bar);
        const QRect laneOnBar(lanes->mapTo(bar, QPoint(0, 0)), lanes->size());
        QVERIFY2(laneOnBar.left() >= 0 && laneOnBar.right() < bar->width(), "the widest entry stands whole");

        QVERIFY(dropEntry(app, QStringLiteral("rect"), pagePoint(app, QPointF(60, 240))));
        QVERIFY(app.clickAt(pagePoint(app, QPointF(110, 270))));
        MyPolicySet &policy = flowCanvas(app)->policySet();
        QTRY_VERIFY(policy.optionComponentId);
        QWidget *tool = nullptr;
        QTRY_VERIFY((tool = app.window().findChild<QWidget *>(QStringLiteral("flowComponentTool"))) && tool->isVisible());
        QWidget *title = app.window().findChild<QWidget *>(QStringLiteral("canvasTitleField"));
        QVERIFY(title && title->isVisible());
        QWidget *window = &app.window();
        const QRect toolRect(tool->mapTo(window, QPoint(0, 0)), tool->size());
        QVERIFY2(!toolRect.intersects(QRect(title->mapTo(window, QPoint(0, 0)), title->size())),
                 "the title field stays whole");
        QVERIFY2(!toolRect.intersects(QRect(bar->mapTo(window, QPoint(0, 0)), bar->size())),
                 "the palettes stay whole");
    }

    // Dragging from a connect handle draws a line and links the shape it is let go over.
    void dragFromAHandleLinks()
    {
        MainWindowFixture app;
        QVERIFY(app.start());
        QTest::mouseClick(app.window().findChild<QToolButton *>(QStringLiteral("modeTabFLOW")), Qt::LeftButton);
        QTRY_COMPARE(app.editor().mode(), QStringLiteral("FLOW"));
        QTRY_VERIFY(app.window().findChild<DraggableComponent *>(QStringLiteral("paletteEntry_rect"))->isVisible());
        QVERIFY(dropEntry(app, QStringLiteral("rect"), pagePoint(app, QPointF(60, 240))));
        QVERIFY(dropEntry(app, QStringLiteral("rect"), pagePoint(app, QPointF(300, 240))));
        const QList<ComponentData *> shapes = components(app);
        QCOMPARE(shapes.size(), 2);
        const QRectF first(shapes[0]->position, shapes[0]->size);
        const QRectF second(shapes[1]->position, shapes[1]->size);
        MyPolicySet &policy = flowCanvas(app)->policySet();
        QVERIFY(app.clickAt(pagePoint(app, first.center())));
        QTRY_COMPARE(policy.optionComponentId, std::optional<QString>(shapes[0]->id));
        // From the handle on the right edge to the middle of the other shape.
        app.dragOnPage(pagePoint(app, QPointF(first.right() - 1, first.center().y())), pagePoint(app, second.center()));
        QTRY_COMPARE(flowCanvas(app)->context().canvasModel().links().size(), 1);
        QCOMPARE(shapes[0]->connections.size(), std::size_t(1));
        QCOMPARE(shapes[1]->connections.size(), std::size_t(1));
        QVERIFY(!policy.isConnecting);
        QCOMPARE(shapes[1]->position, second.topLeft()); // nothing moved
    }

    // A palette entry let go over the floating canvas tool bar lands on the page under it (the
    // bar takes no drops: the drag reaches the note screen, as Qt hands it there).
    void shapeDroppedOverTheCanvasBarLandsOnThePage()
    {
        MainWindowFixture app;
        QVERIFY(app.start());
        QTest::mouseClick(app.window().findChild<QToolButton *>(QStringLiteral("modeTabFLOW")), Qt::LeftButton);
        QTRY_COMPARE(app.editor().mode(), QStringLiteral("FLOW"));
        auto *entry = app.window().findChild<DraggableComponent *>(QStringLiteral("paletteEntry_rect"));
        QTRY_VERIFY(entry->isVisible());
        QToolButton *locate = nullptr;
        QTRY_VERIFY((locate = app.window().findChild<QToolButton *>(QStringLiteral("canvasZoomReset")))
                    && locate->isVisible());
        SEditor &screen = app.screen();
        const QPoint over = locate->mapTo(&screen, locate->rect().center());
        const QByteArray payload = entry->dragPayload(QPointF(entry->width() / 2.0, entry->height() / 2.0));
        QMimeData mime;
        mime.setData(kFlowComponentMime, payload);
        QDragEnterEvent enter(over, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(&screen, &enter);
        QVERIFY(enter.isAccepted());
        QDragMoveEvent move(over, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(&screen, &move);
        QDropEvent drop(over, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(&screen, &drop);
        QVERIFY(drop.isAccepted());
        QCOMPARE(components(app).size(), 1);
        // Where it landed lies under the bar.
        const QPointF onPage = app.pageView()->mapToScene(app.pageView()->viewport()->mapFrom(&screen, over));
        const QPointF grab = decodePaletteDrag(payload)->grab;
        const QPointF canvasPoint = flowCanvas(app)->host().editor()->mapFromScene(onPage) - grab;
        QVERIFY((components(app).first()->position - canvasPoint).manhattanLength() < 2);
    }

    // Shapes beyond the part of the page first shown are drawn once the page is scrolled to them,
    // and once it is zoomed out with the canvas bar and scrolled to its far corner.
    void farShapesAreDrawnAfterScrollingAndZoomingOut()
    {
        MainWindowFixture app;
        QVERIFY(app.start());
        QTest::mouseClick(app.window().findChild<QToolButton *>(QStringLiteral("modeTabFLOW")), Qt::LeftButton);
        QTRY_COMPARE(app.editor().mode(), QStringLiteral("FLOW"));
        QVERIFY(flowCanvas(app));
        const QString near = addRedShape(app, QPointF(60, 60));
        const QString right = addRedShape(app, QPointF(2000, 200));
        const QString far = addRedShape(app, QPointF(2600, 2000));
        QTRY_VERIFY(showsRed(app, near));
        // The page grows to hold the chart.
        const auto farOnPage = [&app, &far] {
            const ComponentData *shape = flowCanvas(app)->context().canvasModel().getComponent(far);
            return QRectF(pagePoint(app, shape->position), shape->size);
        };
        QTRY_VERIFY(app.scene()->sceneRect().contains(farOnPage()));

        // At the first zoom, scrolled to the right.
        app.pageView()->ensureVisible(QRectF(pagePoint(app, QPointF(2000, 200)), QSizeF(100, 60)));
        QTRY_VERIFY(showsRed(app, right));

        // Zoomed out with the canvas bar's button, then scrolled to the far corner.
        QToolButton *zoomOut = nullptr;
        QTRY_VERIFY((zoomOut = app.window().findChild<QToolButton *>(QStringLiteral("canvasZoomOut")))
                    && zoomOut->isVisible());
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(zoomOut, Qt::LeftButton);
        QTRY_COMPARE(app.editor().scale(), 0.4);
        app.pageView()->ensureVisible(farOnPage());
        QTRY_VERIFY(showsRed(app, far));
        app.pageView()->ensureVisible(QRectF(pagePoint(app, QPointF(2000, 200)), QSizeF(100, 60)));
        QTRY_VERIFY(showsRed(app, right));
    }

    // The canvas reaches across the whole editor area, wider than one page, and follows the window.
    void canvasCoversTheEditorArea()
    {
        MainWindowFixture app;
        QVERIFY(app.start(QSize(1400, 720)));
        QTest::mouseClick(app.window().findChild<QToolButton *>(QStringLiteral("modeTabFLOW")), Qt::LeftButton);
        QTRY_COMPARE(app.editor().mode(), QStringLiteral("FLOW"));
        QTRY_VERIFY(app.window().findChild<DraggableComponent *>(QStringLiteral("paletteEntry_rect"))->isVisible());
        QVERIFY(app.editor().pageWidth() < 1000);
        QTRY_VERIFY(flowCanvas(app)->host().size().width() >= app.editor().getContentWidth() - 20);
        QVERIFY(dropEntry(app, QStringLiteral("rect"), pagePoint(app, QPointF(1000, 60))));
        QCOMPARE(components(app).size(), 1);
        app.window().resize(1800, 720);
        QTRY_VERIFY(flowCanvas(app)->host().size().width() >= app.editor().getContentWidth() - 20);
        QVERIFY(app.editor().getContentWidth() > 1500);
    }
};

QTEST_MAIN(TestFlowApp)
#include "tst_flow_app.moc"
