/*
 * Joins the flowchart's policy set, its editor context and the host item on the page into one
 * layer that the note editor can load, save and show. The policy set lives as long as the layer,
 * while the context can be replaced; settings and callbacks therefore sit on the policy, and the
 * editor type and change callback are set again on each new context. Saving and reading are passed
 * to the context, with its revision shifted by a base so that the number keeps rising across
 * replacements. The host observes the context, which fixes the order in which they are swapped and
 * destroyed.
 */
#include "flow_editor/flow_diagram_canvas.h"

#include "diagram_editor/canvas_context/diagram_editor_context.h"
#include "diagram_editor/canvas_context/diagram_extent_watch.h"
#include "diagram_editor/diagram_editor.h"
#include "diagram_editor/diagram_editor_canvas.h"
#include "editor/screen/s_editor_state.h"
#include "flow_editor/data/my_component_data.h"
#include "flow_editor/flow_chat.h"
#include "flow_editor/flow_log.h"
#include "flow_editor/policy/my_policy_set.h"

#include <cmath>

namespace {

// Until the page places it, the host is as wide as a default page.
constexpr double kInitialWidth = 1200;
constexpr double kInitialHeight = 1600;

} // namespace

bool isOpenableFlowLink(const QString &address)
{
    return SEditorState::isOpenableAddress(address);
}

FlowDiagramCanvas::FlowDiagramCanvas(const DiagramCanvasSetup &setup, std::function<QSizeF()> pageSize)
    : m_policy(std::make_shared<MyPolicySet>())
{
    m_policy->isShowGrid = setup.grid;
    m_policy->canvasFocusNode = setup.focusNode;
    m_policy->onOptionChange = setup.refresh;
    m_policy->onLinkDialogShowCb = setup.overLayer;
    m_changed = setup.changed;
    m_context = std::make_unique<DiagramEditorContext>(m_policy);
    m_context->canvasState().editorType = kFlowChartEditorType;
    m_context->setChangeCallback(m_changed);
    m_host = std::make_unique<FlowChat>(kInitialWidth, kInitialHeight, *m_policy, *m_context);
    m_host->setPageSizeSource(std::move(pageSize));
    m_extentChanged = setup.extentChanged;
    // Watching starts last because its callback reads extent, which needs both the context and the
    // host.
    m_extentWatch.watch(m_context->canvasModel());
}

QRectF FlowDiagramCanvas::extent() const
{
    const QRectF bounds = m_context->canvasModel().bounds();
    // A chart with no width or no height counts as having no extent. Otherwise the bounds are
    // mapped from the editor's coordinates to the host's, which brings in the editor's offset of 5
    // by 5.
    if (bounds.isEmpty() || !m_host->editor())
        return {};
    return m_host->editor()->mapRectToParent(bounds);
}

FlowDiagramCanvas::~FlowDiagramCanvas()
{
    // The watch calls extent, which uses the host, so it must stop before the host goes.
    m_extentWatch.unwatch();
    // The host's views observe the context: they go first.
    m_host.reset();
    m_policy->deferred().cancelAll();
}

std::optional<QString> FlowDiagramCanvas::serialize()
{
    QString why;
    // When the context gives no text, the empty result is passed on as it is, so a caller can tell
    // it from an empty chart.
    std::optional<QString> json = m_context->diagramForSaving(&why);
    if (!json)
        qCWarning(lcFlow) << "flowchart not written:" << why;
    return json;
}

bool FlowDiagramCanvas::isSerializeReady() const
{
    return m_context->isSavingReady();
}

bool FlowDiagramCanvas::prepareSerialization()
{
    return m_context->prepareSaving();
}

std::optional<DiagramCanvas::PreparedText> FlowDiagramCanvas::preparedSerialization()
{
    std::optional<DiagramEditorContext::Prepared> prepared = m_context->preparedForSaving();
    if (!prepared)
        return std::nullopt;
    // The base is added as in revision(), so the two numbers can be compared to see whether the
    // text is still current.
    return PreparedText{prepared->json, m_revisionBase + prepared->revision};
}

quint64 FlowDiagramCanvas::revision() const
{
    return m_revisionBase + m_context->revision();
}

DiagramCanvas::Reading FlowDiagramCanvas::reading() const
{
    switch (m_context->reading()) {
    case DiagramEditorContext::Reading::read: return Reading::read;
    case DiagramEditorContext::Reading::partly: return Reading::partly;
    case DiagramEditorContext::Reading::unreadable: break;
    }
    return Reading::unreadable;
}

void FlowDiagramCanvas::load(const QString &json)
{
    loadReadAhead(json, nullptr);
}

// Selection and a connection in progress refer to ids of the chart shown until now, so they are
// cleared first, even if the load then fails.
void FlowDiagramCanvas::loadReadAhead(const QString &json, std::shared_ptr<DiagramTextRead> readAhead)
{
    MyPolicySet &policy = *m_policy;
    policy.optionComponentId.reset();
    policy.optionLinkId.reset();
    policy.isMultipleSelection = false;
    policy.isConnecting = false;
    policy.multipleComponentIds.clear();
    policy.multipleLinkIds.clear();
    QString why;
    // The text read ahead is used only if it is of the expected kind and was read for this editor
    // type. A null pointer or another kind falls back to parsing `json` here. Its content is moved
    // out, so it serves one load.
    auto *read = dynamic_cast<ReadDiagramText *>(readAhead.get());
    const bool loaded =
        read && read->editorType == kFlowChartEditorType
            ? m_context->loadDiagram(kFlowChartEditorType, json, flowPayloadDecoder(), std::move(read->read), &why)
            : m_context->loadDiagram(kFlowChartEditorType, json, flowPayloadDecoder(), &why);
    if (!loaded)
        qCWarning(lcFlow) << "stored flowchart not read:" << why;
}

std::shared_ptr<DiagramTextRead> readFlowChartText(std::string_view utf8)
{
    return readDiagramText(kFlowChartEditorType, utf8, flowPayloadDecoder());
}

// If the base is 0 and the old context stands at 7, the base becomes 8. The fresh context then
// reports 8, a number the old one had not reached, so the swap itself shows as a change.
void FlowDiagramCanvas::rebuildContext()
{
    // The old context's views go with it; the new one starts with saving held until a load.
    m_revisionBase = revision() + 1; // the new context counts from 0: the number never goes back
    auto fresh = std::make_unique<DiagramEditorContext>(m_policy);
    fresh->canvasState().editorType = kFlowChartEditorType;
    fresh->setChangeCallback(m_changed);
    // The order matters: the watch lets go of the old model, the host drops the views of the old
    // context while that context still exists, and only the assignment after it destroys the old
    // one.
    m_extentWatch.unwatch();
    m_host->setContext(*fresh);
    m_context = std::move(fresh);
    m_extentWatch.watch(m_context->canvasModel());
}

void FlowDiagramCanvas::setGrid(bool grid)
{
    if (m_policy->isShowGrid == grid)
        return;
    m_policy->isShowGrid = grid;
    // The flag is a plain field that tells nobody of its change, so the canvas state's listeners
    // are notified by hand.
    m_context->canvasState().notifyListeners();
}

bool FlowDiagramCanvas::grid() const
{
    return m_policy->isShowGrid;
}

void FlowDiagramCanvas::hideHighlights()
{
    m_policy->hideAllHighlights();
}

void FlowDiagramCanvas::hideComponentOptions()
{
    m_policy->hideComponentOption();
}

void FlowDiagramCanvas::setLinkTapCallback(std::function<void(const QString &)> callback)
{
    // An empty function leaves the callback set earlier in place.
    if (!callback)
        return;
    // The address is checked at each tap, before the callback sees it, and is handed on without
    // surrounding spaces.
    m_policy->setOnLinkTapCb([callback = std::move(callback)](const QString &address) {
        if (!isOpenableFlowLink(address)) {
            qCWarning(lcFlow) << "refused to open a flowchart link that is not a web or note link";
            return;
        }
        callback(address.trimmed());
    });
}

void FlowDiagramCanvas::completeItems()
{
    if (DiagramEditor *editor = m_host->editor())
        editor->canvas().buildAllItems();
}

QGraphicsItem *FlowDiagramCanvas::item()
{
    return m_host.get();
}
