/*
 * Hosts one mind map for the note editor: a policy set that lives as long as the canvas, a context
 * that holds the diagram, and the view that shows it. A load replaces the diagram inside the
 * context, while rebuildContext replaces the context itself and keeps policy and view. Saving
 * calls go to the context, with its revision offset so that numbers keep rising across rebuilds.
 * The extent watch and the view both refer to the context, so it may only be exchanged or
 * destroyed after they have let go of it.
 */
#include "mind_editor/mind_diagram_canvas.h"

#include "diagram_editor/canvas_context/diagram_editor_context.h"
#include "diagram_editor/canvas_context/diagram_extent_watch.h"
#include "diagram_editor/diagram_editor.h"
#include "diagram_editor/diagram_editor_canvas.h"
#include "mind_editor/mind_component_data.h"
#include "mind_editor/mind_editor_log.h"
#include "mind_editor/mind_map.h"
#include "mind_editor/mind_policy_set.h"
#include "mind_editor/mind_topic_ids.h"

#include <cmath>

MindDiagramCanvas::MindDiagramCanvas(const DiagramCanvasSetup &setup, Confirm confirm)
    : m_policy(std::make_shared<MindPolicySet>())
{
    m_policy->isGridShow = setup.grid;
    m_policy->canvasFocusNode = setup.focusNode;
    m_policy->onOptionChanged = setup.refresh;
    m_policy->onLinkDialog = setup.overLayer;
    m_policy->confirm = std::move(confirm);
    // Kept as well as handed to the context, because rebuildContext has to give the same callback
    // to each new context.
    m_changed = setup.changed;
    m_extentChanged = setup.extentChanged;
    m_context = std::make_unique<DiagramEditorContext>(m_policy);
    m_context->canvasState().editorType = kMindMapEditorType;
    m_context->setChangeCallback(m_changed);
    m_view = std::make_unique<MindMap>(*m_context, *m_policy);
    // Started last, because the watch calls extent(), which needs m_view.
    m_extentWatch.watch(m_context->canvasModel());
}

MindDiagramCanvas::~MindDiagramCanvas()
{
    // The watch goes first, since extent() uses the view that is reset below. Deferred calls are
    // cancelled while the view and the context still exist.
    m_extentWatch.unwatch();
    m_policy->deferred().cancelAll();
    m_view.reset();
}

QRectF MindDiagramCanvas::extent() const
{
    if (!m_view->editor())
        return {};
    const QRectF bounds = m_context->canvasModel().bounds();
    // Empty bounds give a null rectangle, not a mapped one, so a map without size has no position
    // either. Other bounds are mapped from the editor's coordinates to those of its parent.
    return bounds.isEmpty() ? QRectF() : m_view->editor()->mapRectToParent(bounds);
}

std::optional<QPointF> MindDiagramCanvas::focusPoint() const
{
    const ComponentData *root = m_context->canvasModel().getComponent(kRootTopicId);
    if (!root || !m_view->editor())
        return std::nullopt;
    return m_view->editor()->mapToParent(root->center());
}

std::optional<QString> MindDiagramCanvas::serialize()
{
    QString error;
    std::optional<QString> json = m_context->diagramForSaving(&error);
    if (!json)
        qCWarning(lcMind) << "mind map not written:" << error;
    return json;
}

bool MindDiagramCanvas::isSerializeReady() const
{
    return m_context->isSavingReady();
}

bool MindDiagramCanvas::prepareSerialization()
{
    return m_context->prepareSaving();
}

std::optional<DiagramCanvas::PreparedText> MindDiagramCanvas::preparedSerialization()
{
    std::optional<DiagramEditorContext::Prepared> prepared = m_context->preparedForSaving();
    if (!prepared)
        return std::nullopt;
    // The context counts from its own start, so the base is added to match revision(). With a base
    // of 8 and a context revision of 3, the text is marked 11.
    return PreparedText{prepared->json, m_revisionBase + prepared->revision};
}

quint64 MindDiagramCanvas::revision() const
{
    return m_revisionBase + m_context->revision();
}

DiagramCanvas::Reading MindDiagramCanvas::reading() const
{
    switch (m_context->reading()) {
    case DiagramEditorContext::Reading::read: return Reading::read;
    case DiagramEditorContext::Reading::partly: return Reading::partly;
    case DiagramEditorContext::Reading::unreadable: break;
    }
    return Reading::unreadable;
}

void MindDiagramCanvas::load(const QString &json)
{
    loadReadAhead(json, nullptr);
}

void MindDiagramCanvas::loadReadAhead(const QString &json, std::shared_ptr<DiagramTextRead> readAhead)
{
    // Queued calls and the selection belong to the map that is about to be replaced, so both are
    // cleared before the load.
    m_policy->deferred().cancelAll();
    m_policy->resetSelection();
    QString error;
    // The cast gives null for a null pointer or another kind of read. In that case, or when the
    // text was read for another editor type, json is parsed here. A matching read is moved into
    // the context, so readAhead is used up by this call.
    auto *read = dynamic_cast<ReadDiagramText *>(readAhead.get());
    if (read && read->editorType == kMindMapEditorType)
        m_loaded = m_context->loadDiagram(kMindMapEditorType, json, MindComponentData::decoder(), std::move(read->read),
                                          &error);
    else
        m_loaded = m_context->loadDiagram(kMindMapEditorType, json, MindComponentData::decoder(), &error);
    if (!m_loaded)
        qCWarning(lcMind) << "mind map not read, it is kept as stored:" << error;
    // Runs after a failed load too, so that the view follows whatever the context now holds.
    m_view->refresh();
}

std::shared_ptr<DiagramTextRead> readMindMapText(std::string_view utf8)
{
    // Uses the same editor type and decoder as the load, which is what lets loadReadAhead accept
    // the result.
    return readDiagramText(kMindMapEditorType, utf8, MindComponentData::decoder());
}

void MindDiagramCanvas::rebuildContext()
{
    m_policy->deferred().cancelAll();
    // Taken while m_context is still the old one, which revision() reads. With base 0 and the old
    // context at 7, the base becomes 8 and the new context first reports 8.
    m_revisionBase = revision() + 1; // the new context counts from 0: the number never goes back
    auto fresh = std::make_unique<DiagramEditorContext>(m_policy);
    fresh->canvasState().editorType = kMindMapEditorType;
    fresh->setChangeCallback(m_changed);
    m_extentWatch.unwatch();
    // The view moves to the new context before the assignment below destroys the old one; the
    // watch was taken off the old model for the same reason and starts again on the new one.
    m_view->setContext(*fresh);
    m_context = std::move(fresh);
    m_extentWatch.watch(m_context->canvasModel());
}

void MindDiagramCanvas::setGrid(bool grid)
{
    // An unchanged value returns early, so listeners are not notified for nothing.
    if (m_policy->isGridShow == grid)
        return;
    m_policy->isGridShow = grid;
    m_context->canvasState().notifyListeners();
}

bool MindDiagramCanvas::grid() const
{
    return m_policy->isGridShow;
}

void MindDiagramCanvas::hideHighlights()
{
    m_policy->hideAllHighlights();
}

void MindDiagramCanvas::hideComponentOptions()
{
    m_policy->hideComponentOption();
}

void MindDiagramCanvas::setLinkTapCallback(std::function<void(const QString &)> callback)
{
    m_policy->setOnLinkTapCb(std::move(callback));
}

void MindDiagramCanvas::completeItems()
{
    // The editor can be null, and then there are no items to build.
    if (DiagramEditor *editor = m_view->editor())
        editor->canvas().buildAllItems();
}

QGraphicsItem *MindDiagramCanvas::item()
{
    return m_view.get();
}

std::function<std::unique_ptr<DiagramCanvas>(const DiagramCanvasSetup &)>
withMindMapCanvas(std::function<std::unique_ptr<DiagramCanvas>(const DiagramCanvasSetup &)> previous,
                  MindDiagramCanvas::Confirm confirm)
{
    // The factory may be called many times, so each canvas gets its own copy of confirm. An empty
    // previous gives null for the other kinds.
    return [previous = std::move(previous), confirm = std::move(confirm)](
               const DiagramCanvasSetup &setup) -> std::unique_ptr<DiagramCanvas> {
        if (setup.kind == DiagramKind::mindMap)
            return std::make_unique<MindDiagramCanvas>(setup, confirm);
        return previous ? previous(setup) : nullptr;
    };
}
