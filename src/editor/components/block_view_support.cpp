/*
 * Small helpers that run a document's change callback, announce a changed node, and find the
 * layout above a view by walking up its parents.
 */
#include "editor/components/block_view_support.h"

#include "document/document_node.h"
#include "document/mutable_document.h"
#include "document_editor/default_document_layout.h"

void runDocumentChangeCallback(const MutableDocument* document)
{
    if (document && document->changeCallback())
        document->changeCallback()();
}

void notifyNodeChanged(DocumentNode& node, const MutableDocument* document)
{
    // Read before the listeners run, so nothing they do can alter which path reports this change.
    const bool forwarded = document && document->isForwarding(node);
    node.notifyListeners();
    if (!forwarded)
        runDocumentChangeCallback(document);
}

bool requestBlockRelayout(const QGraphicsItem* view, const QString& nodeId)
{
    for (const QGraphicsItem* item = view; item; item = item->parentItem()) {
        if (auto* layout = dynamic_cast<const DefaultDocumentLayout*>(item)) {
            const_cast<DefaultDocumentLayout*>(layout)->relayoutNode(nodeId);
            return true;
        }
    }
    return false;
}
