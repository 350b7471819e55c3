#include "editor/components/media_block_box.h"

#include "document_editor/default_document_layout.h"

bool MediaBlockBox::updateContext(const ComponentContext& context)
{
    return child() && child()->updateContext(context);
}

bool requestBlockRelayout(const QGraphicsItem* item, const QString& nodeId)
{
    for (const QGraphicsItem* p = item ? item->parentItem() : nullptr; p; p = p->parentItem()) {
        if (auto* layout = dynamic_cast<const DefaultDocumentLayout*>(p)) {
            const_cast<DefaultDocumentLayout*>(layout)->relayoutNode(nodeId);
            return true;
        }
    }
    return false;
}
