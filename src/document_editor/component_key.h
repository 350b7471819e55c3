#pragma once

#include <QString>
#include <memory>

class DocumentComponent;
class QGraphicsItem;

// The key the layout keeps for one node id across rebuilds. The view built for the node hands it
// to the object that answers the node's geometry questions: that object binds itself (its
// `DocumentComponent` and the item whose box is the component's box). A view that answers nothing
// binds only its item, so the layout can still report the block's box.
class ComponentKey {
public:
    explicit ComponentKey(QString nodeId) : m_nodeId(std::move(nodeId)) {}

    const QString& nodeId() const { return m_nodeId; }
    DocumentComponent* component() const { return m_component; }
    QGraphicsItem* item() const { return m_item; }

    void bind(DocumentComponent* component, QGraphicsItem* item)
    {
        m_component = component;
        m_item = item;
    }
    // Forgets the binding when it is still the given item's.
    void unbind(const QGraphicsItem* item)
    {
        if (m_item == item) {
            m_item = nullptr;
            m_component = nullptr;
        }
    }

private:
    QString m_nodeId;
    DocumentComponent* m_component = nullptr;
    QGraphicsItem* m_item = nullptr;
};

using ComponentKeyPtr = std::shared_ptr<ComponentKey>;
