/*
 * Puts a working diagram canvas together from the framework's parts. TestCanvas creates the policy
 * set and the context, fills the model through the writers with one of two samples, and only then
 * creates the editor and places it in its scene. From then on gestures reach the policy set, which
 * changes the model through the same writers. The selected id links taps to drawing: a tap stores
 * it, and the overlay callback compares each component with it.
 */
#pragma once

// The small test canvas: a policy set that draws plain boxes, drags them, selects them and shows a
// grid, and a sample flowchart and mind map built through the writers. The test canvas program
// and tst_diagram_canvas use the same assembly.

#include "diagram_fixture.h"

#include "diagram_editor/diagram_editor.h"
#include "diagram_editor/utils/painter/component_highlight_painter.h"
#include "diagram_editor/utils/painter/grid_painter.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QPainter>

#include <memory>

// A rounded box (an ellipse for "oval") with the payload's "text" and "color".
class TestBody : public QGraphicsItem
{
public:
    // Size, type, text and colour are taken here once and no reference to the component is kept,
    // so a later change of its payload needs a new body.
    TestBody(const ComponentData &c)
        : m_size(c.size)
        , m_oval(c.type == QLatin1String("oval"))
    {
        // With no accepted buttons, Qt passes a press on to the item beneath, so the body never
        // takes a click from the component item that holds it.
        setAcceptedMouseButtons(Qt::NoButton);
        // A component without a payload becomes an empty object, so both lookups below fall back
        // to their defaults: no text and a light blue fill.
        const OrderedJson map = c.data ? c.data->toJson() : OrderedJson::object();
        m_text = map.contains("text") && map["text"].is_string() ? fromStd(map["text"].get<std::string>()) : QString();
        m_fill = map.contains("color") && map["color"].is_string()
                     ? QColor::fromString(fromStd(map["color"].get<std::string>()))
                     : QColor(0xE3, 0xF2, 0xFD);
    }
    // The 1.5 wide pen is centred on the outline and reaches 0.75 outside it, so one pixel is
    // added on each side. A 120 by 50 box gets bounds from (-1, -1) to (121, 51).
    [[nodiscard]] QRectF boundingRect() const override { return QRectF(QPointF(), m_size).adjusted(-1, -1, 1, 1); }
    // Qt uses this outline for hit tests and paint() draws the same one, so the empty corners
    // around an oval do not count as part of it.
    [[nodiscard]] QPainterPath shape() const override
    {
        QPainterPath path;
        if (m_oval)
            path.addEllipse(QRectF(QPointF(), m_size));
        else
            path.addRoundedRect(QRectF(QPointF(), m_size), 6, 6);
        return path;
    }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(QColor(0x42, 0x42, 0x42), 1.5));
        painter->setBrush(m_fill);
        painter->drawPath(shape());
        painter->setPen(Qt::black);
        painter->drawText(QRectF(QPointF(), m_size), Qt::AlignCenter, m_text);
    }

private:
    QSizeF m_size;
    bool m_oval;
    QString m_text;
    QColor m_fill;
};

// Paints one painter object of the framework at a position.
template<class Painter>
class PainterItem : public QGraphicsItem
{
public:
    PainterItem(Painter painter, QRectF bounds)
        : m_painter(std::move(painter))
        , m_bounds(bounds)
    {
        setAcceptedMouseButtons(Qt::NoButton);
    }
    [[nodiscard]] QRectF boundingRect() const override { return m_bounds; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        // The painter object receives only the size, not the top left of the bounds. It draws from
        // the item's own origin, and bounds that start at a negative offset merely leave room for
        // strokes outside it.
        m_painter.paint(*painter, m_bounds.size());
    }

private:
    Painter m_painter;
    QRectF m_bounds;
};

// Overrides that handle events call the recording base first and act afterwards, so the call log
// the tests compare stays complete.
class TestCanvasPolicySet : public RecordingPolicySet
{
public:
    explicit TestCanvasPolicySet(bool mind)
        : m_mind(mind)
    {
    }

    // Empty when nothing is selected. Change it through select(), which also refreshes the
    // components concerned.
    QString selected;

    void initializeDiagramEditor() override
    {
        RecordingPolicySet::initializeDiagramEditor();
        canvasWriter().state.setCanvasColor();
    }
    std::unique_ptr<QGraphicsItem> showComponentBody(ComponentData &c) override
    {
        return std::make_unique<TestBody>(c);
    }
    void onComponentTap(const QString &id) override
    {
        RecordingPolicySet::onComponentTap(id);
        select(id);
    }
    void onComponentScaleUpdate(const QString &id, const ScaleUpdateDetails &details) override
    {
        RecordingPolicySet::onComponentScaleUpdate(id, details);
        ComponentWriter::MoveOptions options;
        options.isMindMap = m_mind;
        // The delta is an offset added to the position, not a new position.
        canvasWriter().model.moveComponent(id, details.focalPointDelta, options);
        // A flowchart move brings its links along, but a mind map move needs this second call,
        // made after the move so that the routes use the new position.
        if (m_mind)
            routeMindLinks(id);
    }
    void onComponentScaleEnd(const QString &id) override
    {
        RecordingPolicySet::onComponentScaleEnd(id);
        if (m_mind)
            return;
        // The drag has already covered the distance, so this closing move has a zero offset and
        // serves only to pass isNeedAuto.
        ComponentWriter::MoveOptions snap;
        snap.isNeedAuto = true;
        canvasWriter().model.moveComponent(id, QPointF(), snap);
    }
    void onCanvasTap() override
    {
        RecordingPolicySet::onCanvasTap();
        select(QString());
    }
    DiagramItems showCustomWidgetsOnCanvasBackground(DiagramEditor &editor) override
    {
        GridPainter grid;
        grid.color = QColor::fromRgba(0xFFE0E0E0);
        DiagramItems items;
        items.push_back(std::make_unique<PainterItem<GridPainter>>(grid, QRectF(QPointF(), editor.canvasSize())));
        return items;
    }
    std::unique_ptr<QGraphicsItem> showCustomWidgetWithComponentDataOver(DiagramEditor &, ComponentData &c) override
    {
        // Returning null leaves a component without an overlay, so at most the selected one is
        // framed.
        if (c.id != selected)
            return nullptr;
        ComponentHighlightPainter frame;
        frame.width = c.size.width();
        frame.height = c.size.height();
        frame.color = QColor::fromRgba(0xFFF44336);
        // The frame lies slightly outside the box, hence 4 extra pixels on every side: a 120 by 60
        // component gets bounds of 128 by 68 starting at (-4, -4).
        auto item = std::make_unique<PainterItem<ComponentHighlightPainter>>(
            frame, QRectF(-4, -4, c.size.width() + 8, c.size.height() + 8));
        item->setPos(c.position);
        return item;
    }

private:
    void select(const QString &id)
    {
        const QString previous = selected;
        // The new id must be stored before either update, because the overlay callback reads it.
        // Going from f-check to f-step, f-check then no longer matches and loses its frame, while
        // f-step gains one.
        selected = id;
        if (!previous.isEmpty())
            canvasWriter().model.updateComponent(previous);
        if (!id.isEmpty())
            canvasWriter().model.updateComponent(id);
    }
    // A dragged topic's own links, and those of its parent's side.
    void routeMindLinks(const QString &id) { canvasWriter().model.updateComponentLinks(id, true); }

    bool m_mind;
};

inline std::shared_ptr<ComponentData> textBox(const QString &id, QPointF position, QSizeF size, const QString &type,
                                              const QString &text, int leve = 0, const QString &color = QString())
{
    auto box = makeBox(id, position, size, type, leve);
    OrderedJson map = OrderedJson::object();
    map["text"] = toStd(text);
    // Without a colour the key is left out altogether, which makes TestBody use its default fill.
    if (!color.isEmpty())
        map["color"] = toStd(color);
    box->data = std::make_unique<TestPayload>(map);
    return box;
}

// The tests rely on this content: four components, four links (three connections and one free),
// the positions, and empty canvas around (600, 400).
inline void buildSampleFlowChart(DiagramEditorContext &context)
{
    CanvasWriter &w = context.policySet().canvasWriter();
    w.state.setEditorType(kFlowChartEditorType);
    w.model.addComponent(textBox(QStringLiteral("f-start"), QPointF(40, 30), QSizeF(120, 50), QStringLiteral("oval"),
                                 QStringLiteral("Start"), 0, QStringLiteral("#C8E6C9")));
    w.model.addComponent(textBox(QStringLiteral("f-step"), QPointF(40, 180), QSizeF(120, 60), QStringLiteral("rect"),
                                 QStringLiteral("Process 流程")));
    w.model.addComponent(textBox(QStringLiteral("f-check"), QPointF(300, 185), QSizeF(120, 50), QStringLiteral("rect"),
                                 QStringLiteral("Check"), 0, QStringLiteral("#FFF9C4")));
    w.model.addComponent(textBox(QStringLiteral("f-end"), QPointF(300, 320), QSizeF(120, 50), QStringLiteral("oval"),
                                 QStringLiteral("End"), 0, QStringLiteral("#FFCDD2")));
    const auto connect = [&w](const char *from, const char *to, LinkStyle style) {
        CanvasModel::ConnectOptions options;
        options.sourceComponentId = QString::fromLatin1(from);
        options.targetComponentId = QString::fromLatin1(to);
        options.linkStyle = style;
        w.model.connectTwoComponents(options);
    };
    connect("f-start", "f-step", solidStyle());
    // The second argument is the tip at the target end, the third the one at the source end: an
    // arrow at f-check and a centred disc at f-step.
    connect("f-step", "f-check", solidStyle(1.5, ArrowType::arrow, ArrowType::centerCircle));
    LinkStyle dashed = solidStyle(2, ArrowType::semiCircle, ArrowType::none);
    dashed.lineType = LineType::dashed;
    dashed.color = QColor::fromRgba(0xFF1E88E5);
    connect("f-check", "f-end", dashed);
    LinkStyle dotted = solidStyle(2, ArrowType::circle, ArrowType::arrow);
    dotted.lineType = LineType::dotted;
    dotted.color = QColor::fromRgba(0xFF43A047);
    // This link belongs to no component, so it stays visible when components are hidden. A test
    // clicks 5 pixels below its first segment, at (510, 65).
    w.model.addFreeLink({{460, 60}, {560, 60}, {560, 140}}, dotted);
}

inline void buildSampleMindMap(DiagramEditorContext &context)
{
    CanvasWriter &w = context.policySet().canvasWriter();
    CanvasModelReader &r = context.policySet().canvasReader().modelReader;
    w.state.setEditorType(kMindMapEditorType);
    auto root = textBox(QStringLiteral("111111"), QPointF(220, 170), QSizeF(165, 70), QStringLiteral("round_rect"),
                        QStringLiteral("Central topic"), 1, QStringLiteral("#9FA8DA"));
    // With leftRight the root's links have three points and are drawn as smooth curves; with right
    // they have four and are not smooth.
    root->direction = QStringLiteral("leftRight");
    w.model.addComponent(root);
    // Parent first: each topic is linked from its parent, 3 wide from the root, 2 below.
    const auto addTopic = [&](const QString &id, const QString &parent, QPointF position, const QString &direction,
                              const QString &text, int leve, bool shown = true) {
        auto topic = textBox(id, position, QSizeF(110, 45), QStringLiteral("round_rect"), text, leve);
        topic->direction = direction;
        topic->parentId = parent;
        // A hidden topic stays in the model with its link, and neither is drawn.
        topic->isShow = shown ? 1 : 0;
        w.model.addComponent(topic);
        // The parent's record is used at once, so it must already be in the model.
        ComponentData *parentData = r.getComponent(parent);
        // Inserting at the current child count appends, so children keep the order of the calls.
        parentData->insertChild(int(parentData->childrenIds.size()), id);
        LinkStyle branch = solidStyle(leve == 2 ? 3 : 2, ArrowType::none);
        branch.color = QColor::fromRgba(0xFF303F9F);
        w.model.connectMindComponents(branch, parent, id);
    };
    addTopic(QStringLiteral("m-right"), QStringLiteral("111111"), QPointF(470, 60), QStringLiteral("right"),
             QStringLiteral("Right topic"), 2);
    addTopic(QStringLiteral("m-folded"), QStringLiteral("111111"), QPointF(470, 290), QStringLiteral("right"),
             QStringLiteral("Folded"), 2);
    addTopic(QStringLiteral("m-left"), QStringLiteral("111111"), QPointF(40, 300), QStringLiteral("left"),
             QStringLiteral("Left topic"), 2);
    addTopic(QStringLiteral("m-down"), QStringLiteral("m-right"), QPointF(470, 160), QStringLiteral("down"),
             QStringLiteral("Below"), 3);
    // Three hidden children at y = 260, 310 and 360 give the folded topic something to hide.
    for (int i = 0; i < 3; ++i)
        addTopic(QStringLiteral("m-hidden-%1").arg(i), QStringLiteral("m-folded"), QPointF(620, 260 + 50 * i),
                 QStringLiteral("right"), QStringLiteral("Hidden"), 3, false);
    OrderedJson folded = OrderedJson::object();
    // The new payload replaces the whole old one, so the text has to be given again or the label
    // would be lost.
    folded["text"] = "Folded";
    folded["isChildrenOpen"] = false;
    r.getComponent(QStringLiteral("m-folded"))->data = std::make_unique<TestPayload>(folded);
    // Assigning the payload through the pointer notifies nobody, so the change is announced here.
    w.model.updateComponent(QStringLiteral("m-folded"));
}

// One diagram canvas of the test canvas: its context and its layer in a scene of its own.
struct TestCanvas
{
    explicit TestCanvas(bool mind)
        : policy(std::make_shared<TestCanvasPolicySet>(mind))
        , context(policy)
    {
        if (mind)
            buildSampleMindMap(context);
        else
            buildSampleFlowChart(context);
        // Created after the sample, so the editor starts with a filled model and the editor type
        // already set.
        editor = new DiagramEditor(context);
        editor->setCanvasSize(QSizeF(640, 420));
        scene.addItem(editor);
        scene.setSceneRect(QRectF(0, 0, 640, 420));
    }
    ~TestCanvas()
    {
        // Runs before the members are destroyed, so the editor goes while its context and scene
        // still exist. Its destructor takes it out of the scene, which therefore does not delete
        // it again.
        delete editor;
    }

    // Declared before the context, which is constructed from it.
    std::shared_ptr<TestCanvasPolicySet> policy;
    DiagramEditorContext context;
    QGraphicsScene scene;
    DiagramEditor *editor = nullptr;
};
