#pragma once

#include "document/change_notifier.h"
#include "document/document_node.h"
#include "document/document_range.h"
#include "document/document_selection.h"

#include <QHash>
#include <QList>
#include <functional>
#include <memory>

using NodeList = QList<DocumentNodePtr>;

// The text page of a note: an ordered list of nodes.
//
// Change forwarding: the document owns one forwarding listener. It is attached to a node at most
// once; when an attached node notifies, the forwarder runs `changeCallback` and then notifies the
// document's listeners. Structural changes (insert, delete, replace) notify the document's
// listeners but do not run the change callback.
//
// The document works on the list it is given (shared), not a copy, so whoever built the list
// sees every change made through the document.
class MutableDocument : public ChangeNotifier {
public:
    explicit MutableDocument(std::shared_ptr<NodeList> nodes);
    explicit MutableDocument(NodeList nodes = NodeList());
    MutableDocument(const MutableDocument&) = delete;
    MutableDocument& operator=(const MutableDocument&) = delete;
    // Detaches the forwarder from the nodes it holds.
    ~MutableDocument() override;

    const NodeList& nodes() const { return *m_nodes; }
    const std::shared_ptr<NodeList>& nodeList() const { return m_nodes; }
    int nodeCount() const { return int(m_nodes->size()); }
    // The node at the index, or nullptr outside 0 .. count - 1.
    DocumentNodePtr nodeAt(int index) const;

    const std::function<void()>& changeCallback() const { return m_changeCallback; }
    void setChangeCallback(std::function<void()> callback) { m_changeCallback = std::move(callback); }

    DocumentNodePtr getNodeById(const QString& id) const;
    DocumentNodePtr getNode(const DocumentPosition& position) const { return getNodeById(position.nodeId); }
    // Index of the node (the same object, else the first equal node), or -1.
    int getNodeIndex(const DocumentNode& node) const;
    int getNodeIndex(const DocumentNodePtr& node) const { return node ? getNodeIndex(*node) : -1; }
    DocumentNodePtr getNodeAfter(const DocumentNodePtr& node) const;
    DocumentNodePtr getNodeBefore(const DocumentNodePtr& node) const;

    // Inserts right after / before the existing node, attaches the forwarder, notifies. Does
    // nothing when the existing node is not in the document.
    void insertNodeAfter(const DocumentNodePtr& newNode, const DocumentNodePtr& existingNode);
    void insertNodeBefore(const DocumentNodePtr& newNode, const DocumentNodePtr& existingNode);
    // Inserts at 0 .. count (count appends); a larger or negative index does nothing.
    void insertNodeAt(int index, const DocumentNodePtr& node);
    // Inserts `nodes` in their order right after the existing node, with one notification (a long
    // paste). Does nothing when the existing node is not in the document.
    void insertNodesAfter(const NodeList& nodes, const DocumentNodePtr& existingNode);
    // Out of range prints "Could not delete node. Index out of range: n" and changes nothing.
    void deleteNodeAt(int index);
    // Detaches and removes the node; notifies even when nothing was removed.
    bool deleteNode(const DocumentNodePtr& node);
    // The new node takes oldNode's place; notifies once. Throws DocumentException
    // "Could not find oldNode: <id>" when oldNode is not in the document.
    void replaceNode(const DocumentNodePtr& oldNode, const DocumentNodePtr& newNode);

    // A range from the position whose node comes first to the other; in one node, start is
    // position2 and end position1. Throws "No such position in document: ..." for a missing node.
    DocumentRange getRangeBetween(const DocumentPosition& position1, const DocumentPosition& position2) const;
    // The nodes from position1's node to position2's node, in document order. Same error.
    NodeList getNodesInside(const DocumentPosition& position1, const DocumentPosition& position2) const;

    // Attaches the forwarder to every node that does not carry it yet.
    void addListeners();
    // Whether the node carries this document's forwarder.
    bool isForwarding(const DocumentNode& node) const { return node.hasListener(m_forwarderKey); }

    // Ordering across the document. Every position's node must be in the document (else
    // DocumentException "No such position in document: ...").
    DocumentPosition selectUpstreamPosition(const DocumentPosition& position1, const DocumentPosition& position2) const;
    DocumentPosition selectDownstreamPosition(const DocumentPosition& position1,
                                              const DocumentPosition& position2) const;
    NodeList getNodesInContentOrder(const DocumentSelection& selection) const;
    bool doesSelectionContainPosition(const DocumentSelection& selection, const DocumentPosition& position) const;
    TextAffinity getAffinityForSelection(const DocumentSelection& selection) const;
    TextAffinity getAffinityBetween(const DocumentPosition& base, const DocumentPosition& extent) const;
    // In one node: downstream when the node's selectUpstreamPosition(base, extent) is base.
    static TextAffinity getAffinityBetween(const DocumentNode& node, const NodePosition& base,
                                           const NodePosition& extent);

    // The node at the position, or DocumentException "No such position in document: ...".
    DocumentNodePtr requireNode(const DocumentPosition& position) const;
    int requireNodeIndex(const DocumentPosition& position) const;

    // Node lists equal element by element, in order.
    bool equals(const MutableDocument& other) const;
    size_t hashCode() const;

private:
    void attach(const DocumentNodePtr& node);
    void detach(const DocumentNodePtr& node);

    // The index a node id was last found at: a hint checked on every use (the node list may be
    // changed by whoever shares it), rebuilt when it misses.
    int indexHint(const QString& id) const;

    std::shared_ptr<NodeList> m_nodes;
    mutable QHash<QString, int> m_indexHints;
    std::function<void()> m_changeCallback;
    ChangeNotifier::ListenerKey m_forwarderKey = ChangeNotifier::newListenerKey();
    // Lets a forwarder left on a node outlive the document harmlessly.
    std::shared_ptr<MutableDocument*> m_self;
};

inline bool operator==(const MutableDocument& a, const MutableDocument& b) { return a.equals(b); }
inline size_t qHash(const MutableDocument& document, size_t seed = 0) noexcept { return document.hashCode() ^ seed; }
