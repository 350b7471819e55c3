#include "cloud/change_timer.h"

#include "cloud/block_diff.h"
#include "cloud/cloud_api.h"
#include "editor/page/diagram_canvas.h"
#include "editor/page/diagram_defaults.h"
#include "editor/page/editor_machine.h"
#include "store/entity.h"
#include "store/note_file_writer.h"
#include "store/note_machine.h"

#include <utility>

LayerChangeCheck::~LayerChangeCheck() = default;

namespace {

// The flowchart or the mind map of the open note: what its canvas shows is stored in the note,
// added to that layer's undo history and posted, whenever it differs from what was seen last.
class DiagramLayerCheck final : public LayerChangeCheck
{
public:
    explicit DiagramLayerCheck(bool flow)
        : m_flow(flow)
    {
    }

    void watch(NoteMachine &, EditorMachine &, Entity &note) override
    {
        m_last = m_flow ? note.flowChartContent : note.mindMapContent;
        m_seen.reset();
    }

    void compare(NoteMachine &notes, EditorMachine &editor, Entity &note, CloudApi &api, bool usable) override
    {
        // Nothing on the canvas changed since the last comparison: nothing to write out or compare.
        const DiagramCanvas *canvas = m_flow ? editor.flowCanvas() : editor.mindCanvas();
        if (!canvas)
            return;
        if (m_seen == Seen{editor.generation(), canvas->revision()})
            return;
        if (!canvas->isSerializeReady())
            return; // the next tick
        // Written out on a worker thread where the canvas does that: the text of an earlier state
        // while the canvas keeps changing, and the next tick looks again.
        const EditorMachine::PreparedDiagramData prepared =
            editor.preparedDiagramData(m_flow ? DiagramKind::flowChart : DiagramKind::mindMap);
        if (prepared.pending)
            return; // the next tick
        const Seen seen{editor.generation(), prepared.revision};
        if (m_seen == seen)
            return;
        m_seen = seen;
        const std::optional<QString> &data = prepared.data;
        if (!data)
            return;
        // A big diagram's text is megabytes long: the same text held twice is not compared.
        const auto differs = [](const QString &text, const QString &other) {
            return !text.isSharedWith(other) && text != other;
        };
        const bool changed = m_flow ? (!m_last.isEmpty() && data->isEmpty())
                                          || (!data->isEmpty() && !editor.isFlowDataDefault(*data) && differs(*data, m_last))
                                    : !data->isEmpty() && *data != emptyFlowChartJson()
                                          && !editor.isMindDataDefault(*data) && differs(*data, m_last);
        if (!changed)
            return;
        // Stored by the editor already, as a rule (it stores a change within a second).
        if (differs(*data, m_flow ? note.flowChartContent : note.mindMapContent)) {
            Entity::Update update;
            if (m_flow)
                update.flowChartContent = *data;
            else
                update.mindMapContent = *data;
            note.update(update);
            NoteFileWriter::shared().write(note);
        }
        m_last = *data;
        if (m_flow)
            editor.flowHistoryAdd(*data);
        else
            editor.mindHistoryAdd(*data);
        if (usable && !notes.isUpdating)
            api.updateExtraApi(notes, note.id, m_flow ? QStringLiteral("flowChartContent") : QStringLiteral("mindMapContent"),
                               *data);
    }

private:
    // The canvas as last compared: the editor's note generation and the canvas's revision.
    using Seen = std::pair<quint64, quint64>;

    bool m_flow;
    QString m_last;
    std::optional<Seen> m_seen;
};

} // namespace

ChangeTimer::ChangeTimer(CloudApi &api, QObject *parent)
    : QObject(parent)
    , m_api(api)
{
    connect(&m_timer, &QTimer::timeout, this, &ChangeTimer::tick);
    installLayerCheck(QStringLiteral("FLOW"), std::make_shared<DiagramLayerCheck>(true));
    installLayerCheck(QStringLiteral("MIND"), std::make_shared<DiagramLayerCheck>(false));
}

ChangeTimer::~ChangeTimer() = default;

void ChangeTimer::start(NoteMachine &notes, EditorMachine &editor)
{
    m_notes = &notes;
    m_editor = &editor;
    if (m_timer.isActive())
        return;
    m_timer.start(intervalMs);
}

void ChangeTimer::stop()
{
    m_timer.stop();
    forget();
}

void ChangeTimer::forget()
{
    m_watchedId.clear();
    ++m_watchGeneration;
    m_lastTitle.clear();
    m_lastPosition.clear();
    m_lastBlocks.clear();
    m_blocksTaken = false;
    m_confirmedBlocks.clear();
    m_confirmedTitle.clear();
}

void ChangeTimer::installLayerCheck(const QString &mode, std::shared_ptr<LayerChangeCheck> check)
{
    m_layers.insert(mode, std::move(check));
}

void ChangeTimer::tick()
{
    if (!m_notes || !m_editor)
        return;
    EditorMachine &editor = *m_editor;
    NoteMachine &notes = *m_notes;
    if (editor.isInit())
        return;
    const std::shared_ptr<Entity> note = notes.curEntity;
    if (!note || !note->isLoaded() || notes.deletedList.contains(note->id) || notes.recycleList.contains(note->id))
        return;
    if (note->id == m_watchedId)
        compare(*note);
    else
        watch(*note);
}

void ChangeTimer::watch(Entity &note)
{
    forget();
    m_watchedId = note.id;
    m_blocksTaken = m_api.verifySync(*m_notes).value(QStringLiteral("status")).toString() == QLatin1String("OK");
    if (m_blocksTaken)
        m_lastBlocks = splitBlocks(note.content.value_or(QString()));
    m_confirmedBlocks = m_lastBlocks;
    m_lastTitle = note.title;
    m_confirmedTitle = note.title;
    m_lastPosition = note.position;
    for (const auto &check : std::as_const(m_layers))
        check->watch(*m_notes, *m_editor, note);
}

void ChangeTimer::compare(Entity &note)
{
    NoteMachine &notes = *m_notes;
    const bool usable = m_api.verifySync(notes).value(QStringLiteral("status")).toString() == QLatin1String("OK");
    const QString id = note.id;
    const quint64 generation = m_watchGeneration;
    QPointer<ChangeTimer> self(this);

    // The title goes after the blocks of the same tick have been answered: posted together, the
    // service could stamp the blocks after the title and then refuse the older title. A title the
    // service did not take is posted again by a later tick.
    std::function<void()> postTitle;
    if (note.title != m_lastTitle && !notes.isUpdating) {
        const QString title = note.title;
        m_lastTitle = title;
        if (usable) {
            QPointer<NoteMachine> machine(&notes);
            postTitle = [self, machine, generation, id, title] {
                if (!self || !machine || self->m_watchGeneration != generation)
                    return;
                self->m_api.updateExtraApi(*machine, id, QStringLiteral("title"), title,
                                           [self, generation, title](const QVariantMap &r) {
                    if (!self || self->m_watchGeneration != generation)
                        return;
                    if (r.value(QStringLiteral("status")).toString() == QLatin1String("OK"))
                        self->m_confirmedTitle = title;
                    else if (self->m_lastTitle == title)
                        self->m_lastTitle = self->m_confirmedTitle; // posted again by a later tick
                });
            };
        }
    }

    const QString mode = m_editor->mode();
    if (mode == QLatin1String("TEXT")) {
        if (usable && note.isLoaded() && !m_blocksTaken) {
            // Sync became usable after the note was watched (a sign-in, whose full sync sends the
            // note): what it holds now is what the service has.
            m_lastBlocks = m_confirmedBlocks = splitBlocks(*note.content);
            m_blocksTaken = true;
        } else if (usable && note.isLoaded()) {
            const QStringList blocks = splitBlocks(*note.content);
            const QList<ChangeEntry> changes = diffItems(m_lastBlocks, blocks);
            // Removed and emptied blocks are posted too, so that the service loses nothing.
            if (!changes.isEmpty() && !notes.isUpdating) {
                m_lastBlocks = blocks;
                m_api.updateDockLineApi(notes, id, changes, false,
                                        [self, generation, blocks, postTitle](const QVariantMap &r) {
                    if (postTitle)
                        postTitle();
                    if (!self || self->m_watchGeneration != generation)
                        return;
                    if (r.value(QStringLiteral("status")).toString() == QLatin1String("OK"))
                        self->m_confirmedBlocks = blocks;
                    else if (self->m_lastBlocks == blocks)
                        self->m_lastBlocks = self->m_confirmedBlocks; // posted again by a later tick
                });
                postTitle = nullptr;
            }
        }
    } else if (const std::shared_ptr<LayerChangeCheck> check = m_layers.value(mode)) {
        check->compare(notes, *m_editor, note, m_api, usable);
    }

    if (postTitle)
        postTitle();

    if (note.position != m_lastPosition && !notes.isUpdating) {
        m_lastPosition = note.position;
        note.save();
    }
}

#include "moc_change_timer.cpp"
