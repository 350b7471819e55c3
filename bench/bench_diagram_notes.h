#pragma once

// The big diagrams of the diagram benchmarks, and a data folder holding one as a note, so that the
// same chart or map is timed in process (bench_flow_editor, bench_mind_editor, bench_diagram_app)
// and in the running program (the latency meters, on a home written by bench_diagram_app).
//
// - flowChartJson(n): n shapes in rows of 40 (160 apart, rows 100 apart, the first at
//   (20, kFlowTop)), each with a text; each
//   shape linked to the next one in its row, and the first shapes of the rows linked downwards.
// - mindMapJson(n): n topics; ten main topics under the root, then four subtopics for each topic of
//   the level above, level by level; laid out the way the editor lays a map out.
// - writeDiagramHome(home, mode, flow, mind): HOME/Documents/kavenda with one note in that mode.

#include "diagram_editor/canvas_context/component_data.h"
#include "diagram_editor/canvas_context/diagram_editor_context.h"
#include "editor/page/diagram_defaults.h"
#include "flow_editor/data/my_component_data.h"
#include "flow_editor/data/palette_defaults.h"
#include "flow_editor/policy/my_policy_set.h"
#include "mind_editor/mind_component_data.h"
#include "mind_editor/mind_policy_set.h"
#include "store/entity.h"
#include "store/json_util.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSaveFile>

namespace DiagramBenchNotes {

inline const QString kRootTopic = QStringLiteral("111111");
inline const QString kNoteId = QStringLiteral("0d1a9a2c-5d1e-4b57-9a43-6b1f0c6d2e11");
// The first row of a chart, below the note's title and first line.
constexpr double kFlowTop = 220;

inline QString flowChartJson(int count)
{
    static QHash<int, QString> made;
    if (made.contains(count))
        return made.value(count);
    static const QStringList types = {QStringLiteral("rect"), QStringLiteral("oval"), QStringLiteral("crystal"),
                                      QStringLiteral("round_rect"), QStringLiteral("document")};
    auto policy = std::make_shared<MyPolicySet>();
    DiagramEditorContext context(policy);
    CanvasModelWriter &w = policy->canvasWriter().model;
    QStringList ids;
    for (int i = 0; i < count; ++i) {
        std::shared_ptr<ComponentData> c = getComponentData(types[i % types.size()]);
        flowDataOf(*c)->text = QStringLiteral("Step %1").arg(i);
        c->position = QPointF(20 + (i % 40) * 160.0, kFlowTop + (i / 40) * 100.0);
        ids << w.addComponent(c);
    }
    const auto connect = [&](int a, int b, const QString &end, const QString &start) {
        (void)policy->connectComponents(ids[a], ids[b], Qt::black, end, start);
    };
    for (int i = 0; i + 1 < count; ++i) {
        if (i % 40 != 39)
            connect(i, i + 1, QStringLiteral("left"), QStringLiteral("right"));
        if (i % 40 == 0 && i + 40 < count)
            connect(i, i + 40, QStringLiteral("top"), QStringLiteral("bottom"));
    }
    const QString text = policy->serialize().value_or(QString());
    made.insert(count, text);
    return text;
}

inline QString mindMapJson(int count)
{
    static QHash<int, QString> made;
    if (made.contains(count))
        return made.value(count);
    auto policy = std::make_shared<MindPolicySet>();
    DiagramEditorContext context(policy);
    context.loadDiagram(kMindMapEditorType, defaultMindMapJson(QStringLiteral("Central Topic"), QStringLiteral("Main Topic")),
                        MindComponentData::decoder());
    QStringList mains{QStringLiteral("222222")};
    while (mains.size() < 10 && mains.size() + 1 < count)
        mains << *policy->addChildComponent(kRootTopic);
    QStringList parents = mains;
    int topics = 1 + int(mains.size());
    int i = 0;
    QStringList next;
    while (topics < count) {
        next << *policy->addChildComponent(parents[i % parents.size()]);
        ++topics;
        ++i;
        if (next.size() >= parents.size() * 4) { // four children each, then one level down
            parents = next;
            next.clear();
            i = 0;
        }
    }
    policy->updateChildPosition();
    const QString text = context.diagramForSaving().value_or(QString());
    made.insert(count, text);
    return text;
}

// HOME/Documents/kavenda with one note in `mode` ("TEXT", "FLOW" or "MIND") holding the two
// diagrams; the note is the current one. False when a file could not be written.
inline bool writeDiagramHome(const QString &home, const QString &mode, const QString &flow, const QString &mind)
{
    const QString folder = home + QStringLiteral("/Documents/kavenda");
    QDir(folder).removeRecursively();
    if (!QDir().mkpath(folder + QStringLiteral("/entity")))
        return false;
    Entity::NewOptions options;
    options.id = kNoteId;
    options.title = mode == QLatin1String("TEXT") ? QStringLiteral("empty") : QStringLiteral("diagram");
    Entity note(QStringLiteral("3.5.6"), options);
    Entity::Update update;
    update.mode = mode;
    update.content = QStringLiteral("A note with a diagram.");
    update.flowChartContent = flow;
    update.mindMapContent = mind;
    update.createTime = 1765700000000;
    update.updateTime = 1765700000000;
    note.update(update);
    const auto write = [](const QString &path, const OrderedJson &json) {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(QByteArray::fromStdString(json.dump()));
        return file.commit();
    };
    OrderedJson vos = OrderedJson::object();
    vos[note.id.toStdString()] = note.toSubJson();
    OrderedJson db = OrderedJson::object();
    db["entityVos"] = vos;
    db["allNoteList"] = OrderedJson::array({note.id.toStdString()});
    db["foldList"] = OrderedJson::array({note.id.toStdString()});
    db["curEntity"] = note.id.toStdString();
    db["isFirstLaunch"] = false;
    OrderedJson base = OrderedJson::object();
    base["basePath"] = "";
    base["dbFile"] = "db.json";
    return write(folder + QStringLiteral("/entity/") + note.id + QStringLiteral(".json"), note.toJson())
        && write(folder + QStringLiteral("/db.json"), db) && write(folder + QStringLiteral("/base_data.json"), base);
}

} // namespace DiagramBenchNotes
