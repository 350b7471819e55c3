// A diagram canvas of 2,000 components and 2,000 links: reading and writing its JSON, loading it
// into a shown canvas and painting it once, one drag step of a component with 10 links, and a
// link hit test.
//
// Goals: a drag step under 2 ms; serialising and deserialising under 20 ms each; first paint
// under 100 ms.

#include "diagram_editor/canvas_context/diagram_editor_context.h"
#include "diagram_editor/diagram_editor.h"
#include "diagram_editor/diagram_editor_canvas.h"
#include "diagram_editor/utils/painter/link_painter.h"
#include "store/stored_json.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

// Keeps the payload as the JSON map it was built from, so `toJson` hands back a copy of that map
// with nothing converted. The payload's own share of reading and writing is therefore just map
// copies.
class BenchPayload : public ComponentPayload
{
public:
    explicit BenchPayload(OrderedJson map)
        : m_map(std::move(map))
    {
    }
    [[nodiscard]] OrderedJson toJson() const override { return m_map; }

private:
    OrderedJson m_map;
};

PayloadDecoder decoder()
{
    return [](const OrderedJson &map) { return std::make_unique<BenchPayload>(map); };
}

class BenchBody : public QGraphicsItem
{
public:
    explicit BenchBody(QSizeF size)
        : m_size(size)
    {
        // With no accepted buttons, a mouse press on the body goes on to the items beneath it
        // instead of stopping here.
        setAcceptedMouseButtons(Qt::NoButton);
    }
    [[nodiscard]] QRectF boundingRect() const override { return QRectF(QPointF(), m_size); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        painter->setPen(Qt::black);
        painter->setBrush(QColor(0xE3, 0xF2, 0xFD));
        painter->drawRect(boundingRect());
    }

private:
    QSizeF m_size;
};

class BenchPolicySet : public PolicySet
{
public:
    // The body copies the size when it is made, so a later change of `c.size` does not reach it.
    std::unique_ptr<QGraphicsItem> showComponentBody(ComponentData &c) override
    {
        return std::make_unique<BenchBody>(c.size);
    }
};

LinkStyle style()
{
    LinkStyle s;
    s.arrowType = ArrowType::pointedArrow;
    s.color = Qt::black;
    return s;
}

// Component 0 is linked to components 1..10; components 11..1999 form a ring; with one more
// link, 2,000 links in all.
QString bigDiagram()
{
    DiagramEditorContext context(std::make_shared<BenchPolicySet>());
    CanvasModelWriter &w = context.policySet().canvasWriter().model;
    QStringList ids;
    for (int i = 0; i < 2000; ++i) {
        OrderedJson payload = OrderedJson::object();
        payload["text"] = "Step " + std::to_string(i);
        payload["color"] = "4294967295";
        ComponentData::Options options;
        // Rows of 50: component 57 is in column 7 of row 1, at (1120.5, 100.25). The last column
        // ends at 7940.5 and the last row at 3950.25, so the whole diagram fits the 8000 x 4000
        // canvas set below. The added fractions keep the coordinates from being whole numbers.
        options.position = QPointF((i % 50) * 160.0 + 0.5, (i / 50) * 100.0 + 0.25);
        auto c = std::make_shared<ComponentData>(std::make_unique<BenchPayload>(payload), QSizeF(100, 50),
                                                 QSizeF(120, 60), QStringLiteral("rect"), options);
        // The id of component i is at index i, which lets `connect` take plain numbers.
        ids.append(w.addComponent(c));
    }
    const auto connect = [&](int a, int b) {
        CanvasModel::ConnectOptions options;
        options.sourceComponentId = ids[a];
        options.targetComponentId = ids[b];
        options.linkStyle = style();
        w.connectTwoComponents(options);
    };
    for (int i = 1; i <= 10; ++i)
        connect(0, i);
    // The ring has 1,989 links, the last one going from 1999 back to 11. No component but 0 ends
    // up with more than two links, and the drag benchmark relies on this to find its hub.
    for (int i = 11; i < 2000; ++i)
        connect(i, i == 1999 ? 11 : i + 1);
    connect(1, 2);
    return context.policySet().canvasReader().modelReader.serializeDiagram().value_or(QString());
}

// Built on the first call and kept for the rest of the run, so the benchmarks all read the same
// text.
const QString &diagramText()
{
    static const QString text = bigDiagram();
    return text;
}

void BM_DiagramDeserialize(benchmark::State &state)
{
    // Fetched before the loop so that building the diagram is not part of a measured pass.
    const QString &text = diagramText();
    for (auto _ : state) {
        // A new context for each pass makes every load start from an empty model. Making and
        // destroying it falls outside the clock, which covers `loadDiagram` alone.
        DiagramEditorContext context(std::make_shared<BenchPolicySet>());
        QElapsedTimer clock;
        clock.start();
        const bool ok = context.loadDiagram(kFlowChartEditorType, text, decoder());
        // Manual time is given in seconds: 12,000,000 ns becomes 0.012 and is reported as 12 ms.
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        if (!ok || context.canvasModel().components().size() != 2000)
            state.SkipWithError("not read");
    }
}
BENCHMARK(BM_DiagramDeserialize)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// The share of reading that is the store's JSON parser alone.
void BM_DiagramParseOnly(benchmark::State &state)
{
    const QString &text = diagramText();
    for (auto _ : state) {
        // The document goes out of scope at the end of each pass, so freeing it is timed along
        // with the parsing.
        std::optional<OrderedJson> document = parseStoredJson(text);
        benchmark::DoNotOptimize(document);
    }
}
BENCHMARK(BM_DiagramParseOnly)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_DiagramSerialize(benchmark::State &state)
{
    DiagramEditorContext context(std::make_shared<BenchPolicySet>());
    (void)context.loadDiagram(kFlowChartEditorType, diagramText(), decoder());
    for (auto _ : state) {
        std::optional<QString> text = context.diagramForSaving();
        benchmark::DoNotOptimize(text);
        // The model is not changed after loading, so the text written must be as long as the text
        // read. Only the lengths are compared, not the characters.
        if (!text || text->size() != diagramText().size())
            state.SkipWithError("not written");
    }
}
BENCHMARK(BM_DiagramSerialize)->Iterations(10)->Unit(benchmark::kMillisecond);

// Loading into a canvas that is on a scene, then painting the visible window once.
void BM_DiagramLoadAndFirstPaint(benchmark::State &state)
{
    for (auto _ : state) {
        DiagramEditorContext context(std::make_shared<BenchPolicySet>());
        QGraphicsScene scene;
        QImage image(1600, 1000, QImage::Format_ARGB32_Premultiplied);
        QElapsedTimer clock;
        clock.start();
        auto *editor = new DiagramEditor(context);
        editor->setCanvasSize(QSizeF(8000, 4000));
        // The editor joins the scene before the load, so the time includes whatever the canvas
        // does to follow the model while it is shown.
        scene.addItem(editor);
        (void)context.loadDiagram(kFlowChartEditorType, diagramText(), decoder());
        image.fill(Qt::white);
        QPainter painter(&image);
        // Source and target are the same size, so the scene is drawn unscaled. The window reaches
        // columns 0 to 9 and rows 0 to 9, about 100 of the 2,000 components; column 10 starts at
        // 1600.5 and row 10 at 1000.25.
        scene.render(&painter, QRectF(0, 0, 1600, 1000), QRectF(0, 0, 1600, 1000));
        painter.end();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        // Deleted after the clock is read, so teardown is not counted, and while the scene and
        // context it uses still exist.
        delete editor;
    }
}
BENCHMARK(BM_DiagramLoadAndFirstPaint)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// One pointer step of dragging the component with 10 links on a shown canvas: the move, the
// re-routing, and the items that follow.
void BM_DiagramDragStep(benchmark::State &state)
{
    DiagramEditorContext context(std::make_shared<BenchPolicySet>());
    QGraphicsScene scene;
    auto *editor = new DiagramEditor(context);
    editor->setCanvasSize(QSizeF(8000, 4000));
    scene.addItem(editor);
    (void)context.loadDiagram(kFlowChartEditorType, diagramText(), decoder());
    QString hub;
    // Ids are not known here, so the hub is recognised by its ten connections.
    for (const auto &c : std::as_const(context.canvasModel().components()))
        if (c->connections.size() == 10)
            hub = c->id;
    CanvasModelWriter &w = context.policySet().canvasWriter().model;
    double step = 1;
    for (auto _ : state) {
        w.moveComponent(hub, QPointF(step, step));
        // Alternating between 1 and -1 keeps the hub near one place however many passes run, while
        // each pass still gets a different value from the one before.
        step = -step;
    }
    // Looks at the last step only: exactly the hub's ten links must have been updated.
    if (editor->canvas().lastSyncUpdates() != 10)
        state.SkipWithError("more than the hub's links were touched");
    delete editor;
}
BENCHMARK(BM_DiagramDragStep)->Unit(benchmark::kMicrosecond);

// Whether a point hits a link, through the scene's index, as a click asks it.
void BM_DiagramLinkHitTest(benchmark::State &state)
{
    DiagramEditorContext context(std::make_shared<BenchPolicySet>());
    QGraphicsScene scene;
    auto *editor = new DiagramEditor(context);
    editor->setCanvasSize(QSizeF(8000, 4000));
    scene.addItem(editor);
    (void)context.loadDiagram(kFlowChartEditorType, diagramText(), decoder());
    const LinkData *link = context.canvasModel().links().cbegin()->get();
    // The midpoint of the first two points lies on the link's first segment: (100, 0) and (100,
    // 80) would give (100, 40).
    const QPointF onLink = (link->linkPoints[0] + link->linkPoints[1]) / 2;
    for (auto _ : state) {
        QList<QGraphicsItem *> hits = scene.items(onLink);
        benchmark::DoNotOptimize(hits);
    }
    delete editor;
}
BENCHMARK(BM_DiagramLinkHitTest)->Unit(benchmark::kMicrosecond);

// The link's own test (the band of line width + 5 around its segments), as a link view asks it.
void BM_LinkPainterHitTest(benchmark::State &state)
{
    const LinkPainter painter({{0, 0}, {100, 0}, {100, 80}, {200, 80}}, 1, style());
    bool hit = false;
    for (auto _ : state) {
        // This point is 5 to the right of the vertical segment at x = 100 and halfway down it, so
        // it tests the band beside the line and not the line itself.
        hit = painter.hitTest(QPointF(100 + 5, 40));
        benchmark::DoNotOptimize(hit);
    }
    if (!hit)
        state.SkipWithError("missed");
}
BENCHMARK(BM_LinkPainterHitTest)->Unit(benchmark::kMicrosecond);

} // namespace

KAVENDA_BENCH_MAIN(int argc, char **argv)
{
    // Qt picks its platform plugin when the application object is constructed, so this must come
    // first. A value already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Must exist before any benchmark builds graphics items. It also takes Qt's own options out of
    // `argv` before the benchmark library parses the rest.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
