// The multi-selection: adding and removing members, the rubber band, select all, duplicate and
// remove.
#include "flow_editor/policy/my_policy_set.h"

#include "diagram_editor/canvas_context/canvas_model.h"
#include "diagram_editor/canvas_context/component_data.h"
#include "diagram_editor/canvas_context/link_data.h"
#include "flow_editor/data/my_component_data.h"

#include <QHash>

#include <algorithm>

void MyPolicySet::addComponentToMultipleSelection(const QString &componentId)
{
    // Skipping a listed id keeps the list free of duplicates, so callers such as
    // onComponentScaleStart can add a component without checking whether it is a member.
    if (!multipleComponentIds.contains(componentId))
        multipleComponentIds << componentId;
}

void MyPolicySet::addLinkToMultipleSelection(const QString &linkId)
{
    if (!multipleLinkIds.contains(linkId))
        multipleLinkIds << linkId;
}

void MyPolicySet::removeComponentFromMultipleSelection(const QString &componentId)
{
    multipleComponentIds.removeAll(componentId);
}

void MyPolicySet::removeLinkFromMultipleSelection(const QString &linkId)
{
    multipleLinkIds.removeAll(linkId);
}

// Leaves connect mode, because a component tap is handled differently there. A component whose
// options are open becomes a member before hideComponentOption runs, while optionComponentId still
// holds its id.
void MyPolicySet::turnOnMultipleSelection()
{
    isMultipleSelection = true;
    isConnecting = false;
    if (optionComponentId) {
        addComponentToMultipleSelection(*optionComponentId);
        hideComponentOption();
    }
}

void MyPolicySet::turnOffMultipleSelection()
{
    isMultipleSelection = false;
    multipleComponentIds.clear();
    multipleLinkIds.clear();
    hideAllHighlights();
}

// Returns the id of the new component. Type, sizes and payload carry over, but connections and
// z-order do not, which is why duplicateSelected rebuilds links and stacking itself.
QString MyPolicySet::duplicate(const ComponentData &component, bool isLane, bool isVertical)
{
    QPointF offset(30, 30);
    // A lane's copy goes beside the original with an overlap of 0.3: a lane 200 wide at x 100
    // gives a copy at x 299.7. Other components shift by 30 in both directions.
    if (isLane)
        offset = isVertical ? QPointF(0, component.size.height() - 0.3) : QPointF(component.size.width() - 0.3, 0);
    const MyComponentData *data = flowDataOf(component);
    std::unique_ptr<ComponentPayload> payload;
    // A component without flow data is still copied, with a null payload.
    if (data)
        payload = data->copy();
    ComponentData::Options options;
    options.position = component.position + offset;
    auto copy = std::make_shared<ComponentData>(std::move(payload), component.minSize, component.size, component.type,
                                                options);
    return canvasWriter().model.addComponent(std::move(copy));
}

QString MyPolicySet::duplicateLink(const LinkData &link)
{
    // Points shift by the same 30 as ordinary components, so free links and shapes copied together
    // keep their arrangement.
    QList<QPointF> points;
    points.reserve(link.linkPoints.size());
    for (const QPointF &point : link.linkPoints)
        points << point + QPointF(30, 30);
    LinkStyle style;
    style.lineType = link.linkStyle.lineType;
    style.arrowType = link.linkStyle.arrowType;
    style.backArrowType = link.linkStyle.backArrowType;
    style.lineWidth = link.linkStyle.lineWidth;
    style.labelText = link.linkStyle.labelText;
    style.color = link.linkStyle.color;
    // Both arrow sizes become 5 whatever the original has, and style fields not assigned here keep
    // the LinkStyle defaults.
    style.arrowSize = 5;
    style.backArrowSize = 5;
    return canvasWriter().model.addFreeLink(points, style);
}

void MyPolicySet::placeCopy(const ComponentData &copy)
{
    const QString type = copy.type.value_or(QString());
    // The substring test also catches "lane_horizontal". Lanes go to the back so that they do not
    // cover the shapes standing on them, while "lane_active" and components without a type go to
    // the front.
    if (type.contains(QLatin1String("lane")) && type != QLatin1String("lane_active"))
        canvasWriter().model.moveComponentToTheBack(copy.id);
    else
        canvasWriter().model.moveComponentToTheFront(copy.id);
}

// Copies everything while the old selection is still intact, then makes the copies the new
// selection, and connects them last, when both ends of every link to be rebuilt have their copies.
void MyPolicySet::duplicateSelected()
{
    const CanvasModelReader &reader = canvasReader().modelReader;
    CanvasModelWriter &writer = canvasWriter().model;
    // The copies, their stacking and their links reach the canvas view at once, at the end.
    const CanvasModel::Hold hold(reader.canvasModel());
    if (multipleComponentIds.isEmpty() && multipleLinkIds.isEmpty()) {
        // Without a multi-selection, the component or free link whose options are open is copied
        // instead. Both id lists are empty in that case, so the loops further down have nothing to
        // do.
        if (optionComponentId) {
            const QString sourceId = *optionComponentId;
            if (const ComponentData *source = reader.getComponent(sourceId)) {
                const QString copyId = duplicate(*source);
                if (const ComponentData *copy = reader.getComponent(copyId))
                    placeCopy(*copy);
            }
            hideComponentHighlight(sourceId);
            hideComponentOption();
        } else if (optionLinkId) {
            const QString sourceId = *optionLinkId;
            const LinkData *source = reader.getLink(sourceId);
            if (!source || !source->isFree())
                return;
            duplicateLink(*source);
            hideLinkHighlight(sourceId);
            hideLinkOption(true);
        } else {
            return;
        }
    }
    hideAllHighlights();

    // Components by ascending z-order (ties by id, so a repeat gives the same order).
    std::vector<const ComponentData *> selected;
    for (const QString &id : std::as_const(multipleComponentIds)) {
        if (const ComponentData *component = reader.getComponent(id))
            selected.push_back(component);
    }
    // Ordinary copies are later brought to the front one by one in this order, so the copy of the
    // topmost original ends up on top.
    std::stable_sort(selected.begin(), selected.end(), [](const ComponentData *a, const ComponentData *b) {
        return a->zOrder < b->zOrder;
    });
    QHash<QString, QString> copyOf;
    QStringList copies;
    struct Inner
    {
        QString linkId;
        QString sourceId;
        QString targetId;
    };
    std::vector<Inner> inner;
    for (const ComponentData *component : selected) {
        const QString copyId = duplicate(*component);
        copyOf.insert(component->id, copyId);
        copies << copyId;
        // Looking at outgoing connections alone takes a link once, from its source. With A and B
        // selected out of A→B→C, A→B is noted for copying, while B→C is dropped because C is not a
        // member.
        for (const Connection &connection : component->connections) {
            if (connection.isOut() && multipleComponentIds.contains(connection.otherComponentId))
                inner.push_back({connection.connectionId, component->id, connection.otherComponentId});
        }
    }
    QStringList linkCopies;
    for (const QString &id : std::as_const(multipleLinkIds)) {
        if (const LinkData *link = reader.getLink(id); link && link->isFree())
            linkCopies << duplicateLink(*link);
    }
    // The selection passes from the originals to the copies, so duplicating again shifts by
    // another 30 instead of piling new copies onto the first ones.
    multipleComponentIds.clear();
    multipleLinkIds.clear();
    for (const QString &copyId : std::as_const(copies)) {
        addComponentToMultipleSelection(copyId);
        highlightComponent(copyId);
        if (const ComponentData *copy = reader.getComponent(copyId))
            placeCopy(*copy);
    }
    for (const QString &copyId : std::as_const(linkCopies)) {
        addLinkToMultipleSelection(copyId);
        highlightLink(copyId);
    }
    // The ids of the originals are translated through copyOf. The port names and the full style
    // are taken over, but not the link's points, unlike in duplicateLink.
    for (const Inner &link : inner) {
        const LinkData *original = reader.getLink(link.linkId);
        if (!original)
            continue;
        CanvasModel::ConnectOptions options;
        options.sourceComponentId = copyOf.value(link.sourceId);
        options.targetComponentId = copyOf.value(link.targetId);
        options.linkStyle = original->linkStyle;
        options.startPoint = original->startPoint;
        options.endPoint = original->endPoint;
        writer.connectTwoComponents(options);
    }
}

// Adds to whatever is already selected and leaves isMultipleSelection as it is. Ids are sorted so
// that the order of the members does not depend on the container's order. Links attached to
// components are left out.
void MyPolicySet::selectAll()
{
    const CanvasModelReader &reader = canvasReader().modelReader;
    QStringList components = reader.getAllComponents().keys();
    components.sort();
    for (const QString &id : std::as_const(components)) {
        addComponentToMultipleSelection(id);
        highlightComponent(id);
    }
    QStringList links;
    for (const std::shared_ptr<LinkData> &link : reader.getAllLinks()) {
        if (link->isFree())
            links << link->id;
    }
    links.sort();
    for (const QString &id : std::as_const(links)) {
        addLinkToMultipleSelection(id);
        highlightLink(id);
    }
}

void MyPolicySet::removeSelected()
{
    CanvasModelWriter &writer = canvasWriter().model;
    const CanvasModel::Hold hold(canvasReader().modelReader.canvasModel());
    // The loop walks a copy, so a change to the member list during a removal cannot disturb it.
    const QStringList components = multipleComponentIds;
    for (const QString &id : components)
        writer.removeComponent(id);
    multipleComponentIds = QStringList();
    const QStringList links = multipleLinkIds;
    for (const QString &id : links)
        writer.removeLink(id);
    multipleLinkIds = QStringList();
    dropStaleSelection();
}

bool MyPolicySet::isPointInRange(QPointF point, double minX, double maxX, double minY, double maxY)
{
    // The comparison is strict, so a point on the border is outside and a band without width or
    // height catches nothing.
    return minX < point.x() && point.x() < maxX && minY < point.y() && point.y() < maxY;
}

void MyPolicySet::onCanvasScaleStart(const ScaleStartDetails &details)
{
    if (details.pointerCount >= 2) {
        // The flag outlasts the second pointer: if one finger lifts first, the remaining one must
        // not start drawing a rubber band from an old start position.
        m_twoPointerBand = true;
        scaleStartFocalPoint = details.focalPoint;
        return;
    }
    m_twoPointerBand = false;
    canvasWriter().state.setStartPosition(details.localFocalPoint);
    canvasWriter().state.setEndPosition(details.localFocalPoint);
}

void MyPolicySet::onCanvasScaleUpdate(const ScaleUpdateDetails &details)
{
    if (details.pointerCount != 1 || m_twoPointerBand)
        return;
    canvasWriter().state.setEndPosition(details.localFocalPoint);
    canvasWriter().state.updateCanvas();
}

void MyPolicySet::onCanvasScaleEnd(const ScaleEndDetails &details)
{
    // The canvas reports the pointers of the gesture at its end; a two-pointer gesture ends one
    // pointer at a time, and only the end of a one-pointer drag selects.
    if (m_twoPointerBand) {
        // A report of two or more pointers keeps the flag set, and one or none clears it. Either
        // way nothing gets selected by this call.
        if (details.pointerCount <= 1) {
            scaleStartFocalPoint = QPointF();
            m_twoPointerBand = false;
        }
        return;
    }
    CanvasStateWriter &stateWriter = canvasWriter().state;
    const QPointF start = canvasReader().state.startPosition();
    const QPointF end = canvasReader().state.endPosition();
    // The drag may run in any direction: from (80, 60) to (20, 90) the ranges become x 20 to 80
    // and y 60 to 90.
    const double minX = std::min(start.x(), end.x());
    const double maxX = std::max(start.x(), end.x());
    const double minY = std::min(start.y(), end.y());
    const double maxY = std::max(start.y(), end.y());
    // The band replaces the former members instead of extending them, even when it catches
    // nothing.
    multipleComponentIds.clear();
    multipleLinkIds.clear();
    const CanvasModelReader &reader = canvasReader().modelReader;
    QStringList caught;
    for (const std::shared_ptr<ComponentData> &component : reader.getAllComponents()) {
        const QPointF topLeft = component->position;
        const QPointF bottomRight = topLeft + QPointF(component->size.width(), component->size.height());
        // One of these two corners inside is enough. A 100 × 50 component at (0, 0) is caught by a
        // band from (-10, -10) to (20, 20), but not by one from (40, 10) to (60, 30), which lies
        // wholly within it.
        if (isPointInRange(topLeft, minX, maxX, minY, maxY) || isPointInRange(bottomRight, minX, maxX, minY, maxY))
            caught << component->id;
    }
    caught.sort();
    QStringList caughtLinks;
    for (const std::shared_ptr<LinkData> &link : reader.getAllLinks()) {
        if (!link->isFree())
            continue;
        // One point of the link inside the band is enough, but a segment that merely crosses the
        // band between two outside points does not count.
        const bool inside = std::any_of(link->linkPoints.cbegin(), link->linkPoints.cend(), [&](QPointF point) {
            return isPointInRange(point, minX, maxX, minY, maxY);
        });
        if (inside)
            caughtLinks << link->id;
    }
    caughtLinks.sort();
    // Multi-selection first: each caught shape then shows the multi-selection look at once, never
    // the single selection's bar, handles and text editor.
    if (!caught.isEmpty() || !caughtLinks.isEmpty())
        turnOnMultipleSelection();
    for (const QString &id : std::as_const(caught)) {
        addComponentToMultipleSelection(id);
        highlightComponent(id);
    }
    for (const QString &id : std::as_const(caughtLinks)) {
        addLinkToMultipleSelection(id);
        highlightLink(id);
    }
    // A null start position is the mark for "no band" in showSelectWidgetsOnCanvasForeground, so
    // it has to be set before the canvas is updated.
    stateWriter.setStartPosition(QPointF());
    stateWriter.setEndPosition(QPointF());
    stateWriter.updateCanvas();
}
