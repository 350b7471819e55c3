/*
 * Tracks which component or link of the flowchart has its options open, and switches highlights on
 * and off. Selection changes go through optionComponentId and optionLinkId: the id is changed
 * first, then the affected view is refreshed, and onOptionChange is told last where a callback is
 * wanted. Moving from one selection to another takes two steps, closing now and opening through
 * m_deferred after deferMs. Records are looked up by id at each use, so an id whose component or
 * link has gone is skipped. Tapped link texts are reduced to their target before they reach
 * onLinkTapCb.
 */
#include "flow_editor/policy/my_policy_set.h"

#include "diagram_editor/canvas_context/component_data.h"
#include "diagram_editor/canvas_context/link_data.h"
#include "flow_editor/data/my_component_data.h"

#include <QRegularExpression>

#include <utility>

// Members are built in the order the class declares them, so m_deferred receives a reference to a
// set whose later members do not exist yet.
MyPolicySet::MyPolicySet()
    : menuTypes({QStringLiteral("text"), QStringLiteral("image"), QStringLiteral("rect"),
                 QStringLiteral("round_rect"), QStringLiteral("crystal"), QStringLiteral("oval"),
                 QStringLiteral("bean"), QStringLiteral("document"), QStringLiteral("rhomboid"),
                 QStringLiteral("hexagon_horizontal"), QStringLiteral("hexagon_vertical"),
                 QStringLiteral("bean_left"), QStringLiteral("bean_right"), QStringLiteral("bend_left"),
                 QStringLiteral("bend_right"), QStringLiteral("no_corner_rect")})
    , menuOtherTypes({QStringLiteral("horizontal"), QStringLiteral("horizontal_arrow"),
                      QStringLiteral("horizontal_arrow_left"), QStringLiteral("arrow_round"),
                      QStringLiteral("comment"), QStringLiteral("comment_left"), QStringLiteral("lane"),
                      QStringLiteral("vertical"), QStringLiteral("lane_horizontal"), QStringLiteral("remark"),
                      QStringLiteral("remark_left"), QStringLiteral("lane_life"), QStringLiteral("lane_active"),
                      QStringLiteral("lane_block"), QStringLiteral("lane_user")})
    , m_deferred(*this)
{
}

// Before initialization there is no model to check against, so both ids are left as they are.
void MyPolicySet::dropStaleSelection()
{
    if (!isInitialized())
        return;
    bool changed = false;
    if (optionLinkId && !canvasReader().modelReader.getLink(*optionLinkId)) {
        optionLinkId.reset();
        changed = true;
    }
    if (optionComponentId && !canvasReader().modelReader.getComponent(*optionComponentId)) {
        optionComponentId.reset();
        changed = true;
    }
    // One call covers both resets, so the listener runs once and already finds both stale ids
    // cleared.
    if (changed)
        runOptionChange();
}

// Accepts an empty id and an id that no longer resolves, which lets callers pass the previous
// selection without checking it.
void MyPolicySet::notifyLinkView(const std::optional<QString> &linkId)
{
    if (!linkId || !isInitialized())
        return;
    if (LinkData *link = canvasReader().modelReader.getLink(*linkId))
        link->notifyListeners();
}

MyPolicySet::~MyPolicySet() = default;

void MyPolicySet::initializeDiagramEditor()
{
    canvasWriter().state.setCanvasColor();
}

std::optional<QString> MyPolicySet::serialize()
{
    return canvasReader().modelReader.serializeDiagram();
}

void MyPolicySet::runOptionChange()
{
    if (onOptionChange)
        onOptionChange();
}

// ---- Options ----

void MyPolicySet::hideComponentOption()
{
    // The id is cleared before the redraw, so whatever reads the selection during
    // updateComponent() finds none.
    const std::optional<QString> old = std::exchange(optionComponentId, std::nullopt);
    // Its overlay goes with the selection.
    if (old && isInitialized())
        canvasWriter().model.updateComponent(*old);
    runOptionChange();
}

void MyPolicySet::setOptionComponent(const QString &componentId)
{
    optionComponentId = componentId;
    if (isInitialized())
        canvasWriter().model.updateComponent(componentId);
    runOptionChange();
}

// With nothing selected the options open at once. With A selected and B requested, A closes now
// and B opens after deferMs, and optionComponentId is empty in between. Requesting the component
// that is already selected takes the same close and reopen path.
void MyPolicySet::showComponentOption(const QString &componentId)
{
    if (!optionComponentId) {
        setOptionComponent(componentId);
        return;
    }
    // Close the overlay and open it again for the new component, so it is rebuilt for it. The
    // reopening is dropped when the component has gone in the meantime.
    hideComponentOption();
    m_deferred.schedule({componentId}, [this, componentId] { setOptionComponent(componentId); }, deferMs);
}

// With needCb false the selection is cleared without onOptionChange running, as
// hideAllHighlights() does; the link's own view is told in both cases.
void MyPolicySet::hideLinkOption(bool needCb)
{
    const std::optional<QString> old = std::exchange(optionLinkId, std::nullopt);
    notifyLinkView(old);
    if (needCb)
        runOptionChange();
}

// Only components whose highlight is showing are updated; those without flow data are passed over.
void MyPolicySet::clearComponentHighlights()
{
    for (const std::shared_ptr<ComponentData> &component : canvasReader().modelReader.getAllComponents()) {
        MyComponentData *data = flowDataOf(*component);
        if (data && data->isHighlightVisible) {
            data->hideHighlight();
            canvasWriter().model.updateComponent(component->id);
        }
    }
}

// Works in two steps like showComponentOption(), but also clears component highlights when the new
// link is selected. It leaves optionComponentId alone, so a caller that wants the component
// options closed must do that itself.
void MyPolicySet::showLinkOption(const QString &linkId)
{
    if (!optionLinkId) {
        optionLinkId = linkId;
        clearComponentHighlights();
        notifyLinkView(linkId);
        runOptionChange();
        return;
    }
    const std::optional<QString> old = std::exchange(optionLinkId, std::nullopt);
    notifyLinkView(old);
    runOptionChange();
    // Dropped when the link has gone in the meantime.
    m_deferred.schedule({linkId}, [this, linkId] {
        optionLinkId = linkId;
        clearComponentHighlights();
        notifyLinkView(linkId);
        runOptionChange();
    }, deferMs);
}

// Clears joints, the link selection and the highlights of components and links. The component
// selection stays, and onOptionChange is not called.
void MyPolicySet::hideAllHighlights()
{
    CanvasModelWriter &writer = canvasWriter().model;
    writer.hideAllLinkJoints();
    hideLinkOption(false);
    clearComponentHighlights();
    // Collect first: updating a link notifies listeners that may touch the map.
    QStringList lit;
    for (const std::shared_ptr<LinkData> &link : canvasReader().modelReader.getAllLinks()) {
        if (link->isHighlightVisible)
            lit << link->id;
    }
    // Going by id and looking each link up again means that one removed by an earlier listener is
    // skipped, with no pointer left dangling.
    for (const QString &id : std::as_const(lit)) {
        if (LinkData *link = canvasReader().modelReader.getLink(id)) {
            link->hideHighlight();
            writer.updateLink(id);
            link->notifyListeners();
        }
    }
}

// Does nothing for an unknown id or a component that carries no flow data;
// hideComponentHighlight() has the same conditions.
void MyPolicySet::highlightComponent(const QString &componentId)
{
    ComponentData *component = canvasReader().modelReader.getComponent(componentId);
    MyComponentData *data = component ? flowDataOf(*component) : nullptr;
    if (!data)
        return;
    data->showHighlight();
    component->notifyListeners();
}

void MyPolicySet::hideComponentHighlight(const QString &componentId)
{
    ComponentData *component = canvasReader().modelReader.getComponent(componentId);
    MyComponentData *data = component ? flowDataOf(*component) : nullptr;
    if (!data)
        return;
    data->hideHighlight();
    component->notifyListeners();
}

void MyPolicySet::highlightLink(const QString &linkId)
{
    if (LinkData *link = canvasReader().modelReader.getLink(linkId)) {
        link->showHighlight();
        link->notifyListeners();
    }
}

void MyPolicySet::hideLinkHighlight(const QString &linkId)
{
    if (LinkData *link = canvasReader().modelReader.getLink(linkId)) {
        link->hideHighlight();
        link->notifyListeners();
    }
}

// ---- Links of components ----

void MyPolicySet::setOnLinkTapCb(std::function<void(const QString &)> callback)
{
    if (!onLinkTapCb)
        onLinkTapCb = std::move(callback);
}

// For example, "see [a](x) or [b](y)" gives "y", and "plain" comes back unchanged. Targets cannot
// contain parentheses: "[a](b(c))" does not match, so the whole text is returned.
QString MyPolicySet::linkTarget(const QString &linkText)
{
    // A Markdown link anywhere in the text: its target is the capture, never a guess made by
    // cutting characters off the ends. The last such link wins, as a trailing one would.
    static const QRegularExpression markdownLink(QStringLiteral("\\[[^\\]\\n\\r]*\\]\\(([^()\\n\\r]*)\\)"));
    QString target;
    // Kept apart from target because a capture may be empty: "[a]()" is a match and gives an empty
    // target, not the original text.
    bool found = false;
    for (QRegularExpressionMatchIterator it = markdownLink.globalMatch(linkText); it.hasNext();) {
        target = it.next().captured(1);
        found = true;
    }
    return found ? target : linkText;
}

// A component with an empty link is ignored before the callback is reached. The emptiness test is
// on the stored text, not on the extracted target.
void MyPolicySet::onTapLink(const QString &componentId)
{
    if (!onLinkTapCb)
        return;
    ComponentData *component = canvasReader().modelReader.getComponent(componentId);
    const MyComponentData *data = component ? flowDataOf(*component) : nullptr;
    if (!data || data->link.isEmpty())
        return;
    onLinkTapCb(linkTarget(data->link));
}

void MyPolicySet::onLinkDialogShow(bool shown)
{
    if (onLinkDialogShowCb)
        onLinkDialogShowCb(shown);
}
