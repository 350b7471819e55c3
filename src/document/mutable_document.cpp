/*
 * Keeps an ordered, shared list of nodes, reports changes to it and answers questions of order
 * about positions and selections. Positions name a node by id, so they are resolved to a node and
 * its index first; the index orders different nodes, and the node itself orders two positions
 * inside it. Edits follow one sequence: change the list, move the forwarder, then notify, so
 * listeners see the finished state. Lookups by id go through cached indexes that are checked
 * against the list before use.
 */
#include "document/mutable_document.h"

#include "document/document_exception.h"
#include "document/document_log.h"

#include <QDebug>

// A null list is replaced by an empty one, so m_nodes can be dereferenced everywhere. Nodes passed
// in here get no forwarder yet; their changes reach the document only after addListeners().
MutableDocument::MutableDocument(std::shared_ptr<NodeList> nodes)
    : m_nodes(nodes ? std::move(nodes) : std::make_shared<NodeList>())
    , m_self(std::make_shared<MutableDocument*>(this))
{
}

MutableDocument::MutableDocument(NodeList nodes)
    : MutableDocument(std::make_shared<NodeList>(std::move(nodes)))
{
}

// Reaches just the nodes still in the list. One taken out through the shared list keeps its
// forwarder, which does nothing once m_self is gone.
MutableDocument::~MutableDocument()
{
    for (const DocumentNodePtr& node : *m_nodes)
        if (node)
            node->removeListener(m_forwarderKey);
}

DocumentNodePtr MutableDocument::nodeAt(int index) const
{
    if (index < 0 || index >= m_nodes->size())
        return nullptr;
    return m_nodes->at(index);
}

void MutableDocument::attach(const DocumentNodePtr& node)
{
    // A weak reference is captured because a node may outlive the document; locking it fails after
    // destruction, before the raw pointer inside is touched.
    std::weak_ptr<MutableDocument*> self = m_self;
    node->addListener(m_forwarderKey, [self] {
        const std::shared_ptr<MutableDocument*> alive = self.lock();
        if (!alive)
            return;
        MutableDocument* document = *alive;
        if (document->m_changeCallback)
            document->m_changeCallback();
        document->notifyListeners();
    });
}

void MutableDocument::detach(const DocumentNodePtr& node)
{
    if (node)
        node->removeListener(m_forwarderKey);
}

// Even const lookups may rewrite m_indexHints through here, so they do not count as plain reads
// when threads are involved. An id that is not in the list costs a full rebuild and returns -1.
int MutableDocument::indexHint(const QString& id) const
{
    // Checks the id as well as the range: after an insert at the front, a node hinted at 3 sits at
    // 4, and index 3 is valid but holds another node.
    auto valid = [this, &id](int index) {
        return index >= 0 && index < m_nodes->size() && m_nodes->at(index) && m_nodes->at(index)->id() == id;
    };
    const auto hint = m_indexHints.constFind(id);
    if (hint != m_indexHints.cend() && valid(*hint))
        return *hint;
    // A miss: the list changed since the hints were taken (or the id is unknown).
    m_indexHints.clear();
    m_indexHints.reserve(m_nodes->size());
    // When two nodes share an id, the later index overwrites the earlier one.
    for (int i = 0; i < m_nodes->size(); ++i)
        if (const DocumentNodePtr& node = m_nodes->at(i))
            m_indexHints.insert(node->id(), i);
    const int index = m_indexHints.value(id, -1);
    return valid(index) ? index : -1;
}

DocumentNodePtr MutableDocument::getNodeById(const QString& id) const
{
    const int index = indexHint(id);
    if (index >= 0)
        return m_nodes->at(index);
    for (const DocumentNodePtr& node : *m_nodes)
        if (node && node->id() == id)
            return node;
    return nullptr;
}

int MutableDocument::getNodeIndex(const DocumentNode& node) const
{
    // The hint is found by id, so it is accepted only if that slot holds this very object; another
    // node may carry the same id.
    const int hinted = indexHint(node.id());
    if (hinted >= 0 && m_nodes->at(hinted).get() == &node)
        return hinted;
    // Identity is searched through the whole list before equality, so that an equal node standing
    // earlier is not taken for this one.
    for (int i = 0; i < m_nodes->size(); ++i)
        if (m_nodes->at(i).get() == &node)
            return i;
    for (int i = 0; i < m_nodes->size(); ++i)
        if (m_nodes->at(i) && m_nodes->at(i)->equals(node))
            return i;
    return -1;
}

DocumentNodePtr MutableDocument::getNodeAfter(const DocumentNodePtr& node) const
{
    const int index = getNodeIndex(node);
    return index >= 0 ? nodeAt(index + 1) : nullptr;
}

DocumentNodePtr MutableDocument::getNodeBefore(const DocumentNodePtr& node) const
{
    const int index = getNodeIndex(node);
    // Index 0 has no predecessor and -1 means not found; both give nullptr.
    return index > 0 ? nodeAt(index - 1) : nullptr;
}

void MutableDocument::insertNodeAfter(const DocumentNodePtr& newNode, const DocumentNodePtr& existingNode)
{
    const int index = getNodeIndex(existingNode);
    if (index < 0 || !newNode)
        return;
    m_nodes->insert(index + 1, newNode);
    attach(newNode);
    notifyListeners();
}

void MutableDocument::insertNodeBefore(const DocumentNodePtr& newNode, const DocumentNodePtr& existingNode)
{
    const int index = getNodeIndex(existingNode);
    if (index < 0 || !newNode)
        return;
    m_nodes->insert(index, newNode);
    attach(newNode);
    notifyListeners();
}

void MutableDocument::insertNodesAfter(const NodeList& nodes, const DocumentNodePtr& existingNode)
{
    const int index = getNodeIndex(existingNode);
    if (index < 0 || nodes.isEmpty())
        return;
    // Nulls are dropped first, so the gap opened below has exactly as many slots as there are
    // nodes to put in it.
    NodeList present;
    present.reserve(nodes.size());
    for (const DocumentNodePtr& node : nodes)
        if (node)
            present.append(node);
    // Opening the gap in one insert moves the following nodes once instead of once per new node.
    // With the existing node at 1 and three new ones, slots 2, 3 and 4 are filled.
    m_nodes->insert(index + 1, present.size(), DocumentNodePtr());
    for (qsizetype i = 0; i < present.size(); ++i) {
        (*m_nodes)[index + 1 + i] = present.at(i);
        attach(present.at(i));
    }
    notifyListeners();
}

void MutableDocument::insertNodeAt(int index, const DocumentNodePtr& node)
{
    if (index < 0 || index > m_nodes->size() || !node)
        return;
    m_nodes->insert(index, node);
    attach(node);
    notifyListeners();
}

void MutableDocument::deleteNodeAt(int index)
{
    if (index < 0 || index >= m_nodes->size()) {
        qCDebug(lcDocument).noquote() << QStringLiteral("Could not delete node. Index out of range: ") + QString::number(index);
        return;
    }
    // The local pointer keeps the node alive after it leaves the list, so it can still be
    // detached.
    const DocumentNodePtr node = m_nodes->takeAt(index);
    detach(node);
    notifyListeners();
}

bool MutableDocument::deleteNode(const DocumentNodePtr& node)
{
    bool removed = false;
    if (node) {
        detach(node);
        const int index = getNodeIndex(node);
        if (index >= 0) {
            detach(m_nodes->at(index)); // an equal node that is not the same object
            m_nodes->removeAt(index);
            removed = true;
        }
    }
    notifyListeners();
    return removed;
}

void MutableDocument::replaceNode(const DocumentNodePtr& oldNode, const DocumentNodePtr& newNode)
{
    // A null oldNode is treated as not found and throws with an empty id. This check comes before
    // the one for newNode, so a missing oldNode throws even when newNode is null.
    const int index = oldNode ? getNodeIndex(oldNode) : -1;
    if (index < 0)
        throw DocumentException(QStringLiteral("Could not find oldNode: ") + (oldNode ? oldNode->id() : QString()));
    if (!newNode)
        return;
    // Detaches the node in the slot, which may be an equal object and not oldNode itself. Doing
    // this before attach() also lets a node replace itself and still end up with the forwarder.
    detach(m_nodes->at(index));
    (*m_nodes)[index] = newNode;
    attach(newNode);
    notifyListeners();
}

DocumentNodePtr MutableDocument::requireNode(const DocumentPosition& position) const
{
    DocumentNodePtr node = getNode(position);
    if (!node)
        throw DocumentException(QStringLiteral("No such position in document: ") + position.toString());
    return node;
}

int MutableDocument::requireNodeIndex(const DocumentPosition& position) const
{
    return getNodeIndex(requireNode(position));
}

DocumentRange MutableDocument::getRangeBetween(const DocumentPosition& position1,
                                               const DocumentPosition& position2) const
{
    // Just the node indexes are compared here; for the order of two positions inside one node use
    // selectUpstreamPosition.
    const int index1 = requireNodeIndex(position1);
    const int index2 = requireNodeIndex(position2);
    if (index1 < index2)
        return {position1, position2};
    if (index1 > index2)
        return {position2, position1};
    return {position2, position1};
}

NodeList MutableDocument::getNodesInside(const DocumentPosition& position1, const DocumentPosition& position2) const
{
    const int index1 = requireNodeIndex(position1);
    const int index2 = requireNodeIndex(position2);
    const int from = qMin(index1, index2);
    const int to = qMax(index1, index2);
    // Both ends are included, hence the + 1: indexes 4 and 2 give three nodes starting at 2.
    return m_nodes->mid(from, to - from + 1);
}

void MutableDocument::addListeners()
{
    for (const DocumentNodePtr& node : *m_nodes)
        if (node)
            attach(node);
}

DocumentPosition MutableDocument::selectUpstreamPosition(const DocumentPosition& position1,
                                                         const DocumentPosition& position2) const
{
    const DocumentNodePtr node1 = requireNode(position1);
    const DocumentNodePtr node2 = requireNode(position2);
    const int index1 = getNodeIndex(node1);
    const int index2 = getNodeIndex(node2);
    if (index1 < index2)
        return position1;
    if (index1 > index2)
        return position2;
    // In one node the node decides. Its answer is a bare node position, so it is matched back to
    // the document position it came from; if both are equal, position1 is returned.
    const NodePosition upstream = node1->selectUpstreamPosition(position1.nodePosition, position2.nodePosition);
    return upstream == position1.nodePosition ? position1 : position2;
}

DocumentPosition MutableDocument::selectDownstreamPosition(const DocumentPosition& position1,
                                                           const DocumentPosition& position2) const
{
    // Derived from the upstream choice so that the two methods never return the same argument for
    // a pair of different positions.
    const DocumentPosition upstream = selectUpstreamPosition(position1, position2);
    return upstream == position1 ? position2 : position1;
}

NodeList MutableDocument::getNodesInContentOrder(const DocumentSelection& selection) const
{
    // A selection may run backwards, with its extent before its base, so its ends are ordered
    // before the slice is taken.
    const DocumentPosition up = selectUpstreamPosition(selection.base, selection.extent);
    const DocumentPosition down = selectDownstreamPosition(selection.base, selection.extent);
    const int from = requireNodeIndex(up);
    const int to = requireNodeIndex(down);
    return m_nodes->mid(from, to - from + 1);
}

bool MutableDocument::doesSelectionContainPosition(const DocumentSelection& selection,
                                                   const DocumentPosition& position) const
{
    // Returns before any lookup, so a collapsed selection does not throw even if its node is
    // missing.
    if (selection.isCollapsed())
        return false;
    const int baseIndex = requireNodeIndex(selection.base);
    const int extentIndex = requireNodeIndex(selection.extent);
    const int p = requireNodeIndex(position);
    const int u = qMin(baseIndex, extentIndex);
    const int d = qMax(baseIndex, extentIndex);
    // A node strictly between the two ends is covered entirely, whatever the position inside it.
    if (u < p && p < d)
        return true;
    const DocumentPosition up = selectUpstreamPosition(selection.base, selection.extent);
    const DocumentPosition down = up == selection.base ? selection.extent : selection.base;
    // Tests from <= position <= to using only the node's own ordering: the later of from and
    // position must equal the earlier of position and to. With offsets 2 to 6, position 4 gives 4
    // and 4 and is inside, while 8 gives 8 and 6 and is not. Both ends count as inside.
    auto inside = [&](const DocumentNodePtr& node, const NodePosition& from, const NodePosition& to) {
        // Text and binary positions have no common order, so a mixed pair is answered here without
        // asking the node.
        if (from.isText() != position.nodePosition.isText())
            return false;
        return node->selectDownstreamPosition(from, position.nodePosition)
            == node->selectUpstreamPosition(position.nodePosition, to);
    };
    if (p == u) {
        const DocumentNodePtr node = nodeAt(u);
        // In the first of several nodes the selection runs to the node's end; in a single node it
        // stops at the downstream position.
        const NodePosition to = u == d ? down.nodePosition : node->endPosition();
        return inside(node, up.nodePosition, to);
    }
    // Reached only when the selection spans several nodes, since a single-node one was handled
    // above; it covers the last node from its beginning.
    if (p == d) {
        const DocumentNodePtr node = nodeAt(d);
        return inside(node, node->beginningPosition(), down.nodePosition);
    }
    return false;
}

TextAffinity MutableDocument::getAffinityForSelection(const DocumentSelection& selection) const
{
    return getAffinityBetween(selection.base, selection.extent);
}

TextAffinity MutableDocument::getAffinityBetween(const DocumentPosition& base, const DocumentPosition& extent) const
{
    const DocumentNodePtr baseNode = requireNode(base);
    const DocumentNodePtr extentNode = requireNode(extent);
    const int baseIndex = getNodeIndex(baseNode);
    const int extentIndex = getNodeIndex(extentNode);
    if (baseIndex < extentIndex)
        return TextAffinity::downstream;
    if (baseIndex > extentIndex)
        return TextAffinity::upstream;
    return getAffinityBetween(*baseNode, base.nodePosition, extent.nodePosition);
}

TextAffinity MutableDocument::getAffinityBetween(const DocumentNode& node, const NodePosition& base,
                                                 const NodePosition& extent)
{
    // Equal positions give downstream, as whichever one is chosen equals base.
    return node.selectUpstreamPosition(base, extent) == base ? TextAffinity::downstream : TextAffinity::upstream;
}

bool MutableDocument::equals(const MutableDocument& other) const
{
    if (m_nodes->size() != other.m_nodes->size())
        return false;
    for (int i = 0; i < m_nodes->size(); ++i) {
        const DocumentNodePtr& a = m_nodes->at(i);
        const DocumentNodePtr& b = other.m_nodes->at(i);
        // The same object, or null on both sides, needs no deeper comparison.
        if (a == b)
            continue;
        if (!a || !b || !a->equals(*b))
            return false;
    }
    return true;
}

size_t MutableDocument::hashCode() const
{
    size_t h = 17;
    // Order counts, and a null adds 0 but still multiplies, so [null] hashes to 527 and an empty
    // list to 17. The value follows the nodes' content, so it can change while the document is
    // edited.
    for (const DocumentNodePtr& node : *m_nodes)
        h = h * 31 + (node ? node->hashCode() : 0);
    return h;
}
