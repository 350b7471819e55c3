// The mind map's whole-map restyles, topic links, copies and the drag that re-parents topics.

#include "diagram_editor/canvas_context/component_data.h"
#include "diagram_editor/canvas_context/link_data.h"
#include "mind_editor/mind_component_data.h"
#include "mind_editor/mind_policy_set.h"
#include "mind_editor/mind_styles.h"
#include "mind_editor/mind_topic_ids.h"

#include <QRegularExpression>
#include <QSet>

#include <limits>

namespace {

// "[text](address)" at the end of a text.
const QRegularExpression &linkFormPattern()
{
    static const QRegularExpression pattern(QStringLiteral("\\[.*\\]\\(.*\\)$"));
    return pattern;
}

// Splits the stored link form into its text and address.
std::pair<QString, QString> splitLinkForm(const QString &form)
{
    // "[Docs](page)" loses its outer characters to become "Docs](page", which splits into "Docs"
    // and "page". With more than one "](" inside, the first and the last piece are used.
    const QStringList pieces = form.mid(1, form.size() - 2).split(QStringLiteral("]("));
    return {pieces.first(), pieces.last()};
}

QColor rootColor(const QString &theme)
{
    if (theme == QLatin1String("blue"))
        return QColor::fromRgba(0xFF092180);
    if (theme == QLatin1String("dark"))
        return QColor::fromRgba(0xFF303030);
    return QColor::fromRgba(0xFF000228);
}

} // namespace

// Outgoing links get the width and colour passed in. Incoming links are touched on request, and
// then with the width for level 1, because updateCompData asks for them just for children of the
// root, whose incoming link starts there.
void MindPolicySet::restyleLinksFrom(ComponentData &c, double width, const QColor &color, bool includeIncoming)
{
    for (const Connection &connection : c.connections) {
        if (!connection.isOut() && !includeIncoming)
            continue;
        if (LinkData *link = canvasReader().modelReader.getLink(connection.connectionId))
            link->updateLinkStyle(treeLinkStyle(connection.isOut() ? width : treeLinkWidth(1), color));
    }
}

// Copies one topic without its subtree. The layout comes last, because duplicate gives the copy a
// provisional place.
void MindPolicySet::copyTopic(const QString &id)
{
    const std::optional<QString> copy = duplicate(id);
    if (!copy)
        return;
    canvasWriter().model.moveComponentToTheFront(*copy);
    hideComponentHighlight(id);
    showComponentOption(*copy);
    highlightComponent(*copy);
    updateChildPosition();
}

// ---- Map theme and layout direction ----

void MindPolicySet::updateTheme(const QString &theme)
{
    ComponentData *root = topic(kRootTopicId);
    MindComponentData *old = record(kRootTopicId);
    if (!root || !old)
        return;
    // The theme goes on the root first: updateCompData reads it from each parent and hands it
    // down.
    root->theme = theme;
    auto data = std::make_unique<MindComponentData>();
    data->color = data->borderColor = rootColor(theme);
    data->textColor = QColor::fromRgba(0xFFFFFFFF);
    data->borderWidth = 3.0;
    data->textBold = true;
    data->childrenOpen = true;
    data->textAlignment = TopicAlignment::center;
    data->textSize = 18.0;
    data->theme = QStringLiteral("color");
    data->text = old->text;
    data->link = old->link;
    data->isHighlightVisible = old->isHighlightVisible;
    // Text, link and highlight have to be taken from `old` before this line, which replaces the
    // record it points to.
    root->data = std::move(data);
    updateCompData(kRootTopicId);
    root->notifyListeners();
}

// Restyles the topics below the given one, level by level, through fresh records that keep text,
// link and highlight. A child's record is replaced before the child is queued, so by its turn as a
// parent it already passes on the new colours. The starting topic itself is left alone, which is
// why updateTheme restyles the root by hand.
void MindPolicySet::updateCompData(const QString &parentId)
{
    // Breadth-first over the subtree; ids read from a file may even form a cycle.
    std::vector<QString> pending{parentId};
    QSet<QString> seen{parentId};
    for (std::size_t i = 0; i < pending.size(); ++i) {
        ComponentData *parent = topic(pending[i]);
        const MindComponentData *parentData = record(pending[i]);
        if (!parent || !parentData)
            continue;
        const QStringList children = parent->childrenIds;
        for (int index = 0; index < children.size(); ++index) {
            const QString &childId = children[index];
            ComponentData *child = topic(childId);
            MindComponentData *old = record(childId);
            if (!child || !old || seen.contains(childId))
                continue;
            seen.insert(childId);
            auto data = std::make_unique<MindComponentData>();
            data->text = old->text;
            data->link = old->link;
            data->isHighlightVisible = old->isHighlightVisible;
            data->childrenOpen = true;
            data->theme = QStringLiteral("color");
            const bool levelTwo = parent->leve == 1;
            if (levelTwo) {
                // Palette entries go by place in the list and repeat after ten: the twelfth child
                // has index 11 and uses entry 1.
                const TopicColors colors = levelTwoColors(parent->theme, index % 10);
                data->color = data->borderColor = colors.fill;
                data->childColor = colors.child;
                data->lineColor = colors.line;
                data->textColor = colors.text;
                data->borderWidth = 2.0;
                data->textBold = false;
                data->textAlignment = TopicAlignment::center;
                data->textSize = 16.0;
            } else {
                data->color = data->borderColor = parentData->effectiveChildColor();
                data->childColor = parentData->effectiveChildColor();
                data->lineColor = parentData->effectiveLineColor();
                data->textColor = old->textColor;
                data->borderWidth = old->borderWidth;
                data->textBold = old->textBold;
                data->textAlignment = old->textAlignment;
                data->textSize = old->textSize;
            }
            // Read before the move, which leaves `data` empty.
            const QColor line = data->effectiveLineColor();
            child->data = std::move(data);
            child->theme = parent->theme;
            // A level 2 topic also restyles its link from the root, as the root itself gets no
            // such call; deeper incoming links were done as the parent's outgoing ones.
            restyleLinksFrom(*child, treeLinkWidth(child->leve), line, levelTwo);
            child->notifyListeners();
            pending.push_back(childId);
        }
    }
}

void MindPolicySet::updateModel(const QString &direction)
{
    ComponentData *root = topic(kRootTopicId);
    if (!root)
        return;
    root->direction = direction;
    root->notifyListeners();
    updateChildPosition();
}

// ---- Links of topics ----

void MindPolicySet::submitTopicLink(const QString &id, QString linkText, QString url)
{
    ComponentData *c = topic(id);
    MindComponentData *data = record(id);
    if (!c || !data)
        return;
    // An address that ends in the stored form brings its own label, which replaces the one passed
    // in.
    if (linkFormPattern().match(url).hasMatch()) {
        const auto [text, address] = splitLinkForm(url);
        linkText = text;
        url = address;
    }
    if (linkText.isEmpty())
        linkText = url;
    QString text = data->text;
    const int at = linkText.isEmpty() ? -1 : int(text.indexOf(linkText));
    if (at >= 0)
        text.remove(at, linkText.size());
    // The label ends up at the end of the text. With text "PlanDocs" and label "Docs", "Docs" is
    // cut out and appended again, so submitting the same link twice leaves the text as it was.
    data->text = text + linkText;
    data->link = QLatin1Char('[') + linkText + QStringLiteral("](") + url + QLatin1Char(')');
    c->notifyListeners();
}

// ---- Drag to re-parent and reorder ----

bool MindPolicySet::isChildContains(const QStringList &ids, const QString &id)
{
    // The starting ids count as well, so the call with {id} in onComponentScaleEnd also rejects a
    // topic dropped on itself.
    std::vector<QString> stack(ids.cbegin(), ids.cend());
    QSet<QString> seen;
    while (!stack.empty()) {
        const QString current = stack.back();
        stack.pop_back();
        if (current == id)
            return true;
        if (seen.contains(current))
            continue;
        seen.insert(current);
        if (const ComponentData *c = topic(current))
            stack.insert(stack.end(), c->childrenIds.cbegin(), c->childrenIds.cend());
    }
    return false;
}

void MindPolicySet::onComponentScaleStart(const QString &id, const ScaleStartDetails &details)
{
    const ComponentData *c = topic(id);
    if (!c)
        return;
    m_dragStart = c->position;
    m_lastDragPoint = details.localFocalPoint;
    m_dropTarget.reset();
    // The topics it can never land on, looked up once for the whole drag.
    m_dragDescendants.clear();
    std::vector<QString> stack(c->childrenIds.cbegin(), c->childrenIds.cend());
    while (!stack.empty()) {
        const QString current = stack.back();
        stack.pop_back();
        if (m_dragDescendants.contains(current))
            continue;
        m_dragDescendants.insert(current);
        if (const ComponentData *d = topic(current))
            stack.insert(stack.end(), d->childrenIds.cbegin(), d->childrenIds.cend());
    }
}

void MindPolicySet::onComponentScaleUpdate(const QString &id, const ScaleUpdateDetails &details)
{
    ComponentData *c = topic(id);
    if (!c || !m_lastDragPoint)
        return;
    if (c->leve > 1) {
        const QPointF here = c->position;
        std::optional<QString> best;
        double bestDistance = std::numeric_limits<double>::infinity();
        // The nearest topic wins by squared distance between positions, which sorts like the
        // distance without a square root. The dragged topic competes with the place it started
        // from, so another topic has to be nearer than that place to become a new target.
        for (const auto &candidate : canvasReader().modelReader.getAllComponents()) {
            if (candidate->id != id && m_dragDescendants.contains(candidate->id))
                continue; // never onto its own descendant
            const QPointF point = candidate->id == id ? m_dragStart.value_or(here) : candidate->position;
            const QPointF d = point - here;
            const double distance = d.x() * d.x() + d.y() * d.y();
            if (!best) {
                best = candidate->id;
                // The stored best is cut to a whole number, and a rival must get below that: after
                // 10.7 is kept as 10, a later 10.2 does not replace it.
                bestDistance = std::trunc(distance);
            } else if (distance < bestDistance) {
                best = candidate->id;
                bestDistance = std::trunc(distance);
            }
        }
        if (best && *best != id && best != m_dropTarget) {
            // Set before the highlight, because the overlay built for that topic compares its id
            // with m_dropTarget to show the frame alone.
            m_dropTarget = best;
            hideAllHighlights();
            highlightComponent(*best);
        }
    }
    CanvasModelWriter::MoveOptions options;
    options.isMindMap = true;
    // The pointer's movement on the canvas (the local point is relative to the moving topic).
    canvasWriter().model.moveComponent(id, details.focalPointDelta, options);
    m_lastDragPoint = details.localFocalPoint;
}

void MindPolicySet::onComponentScaleEnd(const QString &id)
{
    const std::optional<QString> target = m_dropTarget;
    m_dragStart.reset();
    m_lastDragPoint.reset();
    m_dropTarget.reset();
    // The landing place keeps its frame only: no options, no text editor to type into.
    if (target && topic(*target))
        m_landedOn = target;
    ComponentData *c = topic(id);
    ComponentData *to = target ? topic(*target) : nullptr;
    // Without a usable target, for the root, or for a target inside the dragged subtree, the tree
    // stays as it is and just the layout runs.
    if (!c || id == kRootTopicId || !to || !c->parentId || isChildContains({id}, to->id)) {
        updateChildPosition();
        return;
    }
    ComponentData *parent = topic(*c->parentId);
    if (to->id == *c->parentId) {
        // Dropped on its own parent: only the layout.
    } else if (parent && to->leve == c->leve && to->parentId == c->parentId) {
        // A sibling: the two exchange places.
        QStringList &list = parent->childrenIds;
        // Children A, B, C with A dropped on C become C, B, A. Links and levels need no change,
        // since the parent is the same.
        const int a = int(list.indexOf(id));
        const int b = int(list.indexOf(to->id));
        if (a >= 0 && b >= 0)
            list.swapItemsAt(a, b);
    } else {
        if (parent)
            parent->removeChild(id);
        // The topic joins its new parent before updateLevel runs, because that counts the parent's
        // children to choose a colour.
        to->insertChild(int(to->childrenIds.size()), id);
        c->parentId = to->id;
        updateLevel(id, to->id);
        updateChildPosition();
        CanvasModelWriter &writer = canvasWriter().model;
        // Gathered first, so that removeLink is not called while the topic's connection list is
        // being walked.
        QStringList incoming;
        for (const Connection &connection : c->connections) {
            if (connection.isIn())
                incoming.push_back(connection.connectionId);
        }
        for (const QString &link : std::as_const(incoming))
            writer.removeLink(link);
        // Looked up this late because updateLevel has replaced the topic's record. Under the root
        // the link takes the topic's own border colour, elsewhere the new parent's line colour.
        const MindComponentData *data = record(id);
        const MindComponentData *toData = record(to->id);
        const QColor color = to->leve == 1 ? (data ? data->borderColor : QColor())
                                           : (toData ? toData->effectiveLineColor() : QColor());
        writer.connectMindComponents(treeLinkStyle(treeLinkWidth(to->leve), color), to->id, id);
    }
    updateChildPosition();
}
