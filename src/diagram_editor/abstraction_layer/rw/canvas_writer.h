#pragma once

#include "diagram_editor/canvas_context/canvas_model.h"
#include "diagram_editor/canvas_context/canvas_state.h"

#include <optional>

// The model writer is built in layers: base operations, component operations, link operations,
// connection operations. Every operation that looks an id up fails (false, none) and changes
// nothing when the id names no record; moveLink and resizeLink then simply do nothing.

// Adding, removing and loading records.
class ModelWriter
{
public:
    ModelWriter(CanvasModel *model, CanvasState *state)
        : m_model(model)
        , m_state(state)
    {
    }

    QString addComponent(std::shared_ptr<ComponentData> component) { return m_model->addComponent(std::move(component)); }
    // Detaches the component from its parent and its children, then removes it with its links.
    bool removeComponent(const QString &componentId);
    // Removes a whole mind-map branch, children before their parent, each with its links.
    bool removeComponentAndChildren(const QString &componentId);
    void removeAllComponents() { m_model->removeAllComponents(); }
    QString addFreeLink(const QList<QPointF> &points, const LinkStyle &style)
    {
        return m_model->addFreeLink(points, style);
    }
    bool removeLink(const QString &linkId) { return m_model->removeLink(linkId); }
    bool moveLink(const QString &linkId, QPointF delta) { return m_model->moveLink(linkId, delta, m_state->scale); }
    bool resizeLink(const QString &linkId, QPointF delta, bool fourPoints, bool vertical)
    {
        return m_model->resizeLink(linkId, delta, fourPoints, vertical, m_state->scale);
    }
    // Reads a diagram JSON text and adds every record. Nothing enters the model unless the whole
    // text could be read; `error` says why not.
    bool deserializeDiagram(const QString &json, const PayloadDecoder &decoder, QString *error = nullptr);

protected:
    bool detachParent(const QString &componentId);
    bool detachChildren(const QString &componentId);

    CanvasModel *m_model;
    CanvasState *m_state;
};

class ComponentWriter : public ModelWriter
{
public:
    using ModelWriter::ModelWriter;

    struct MoveOptions
    {
        bool isMindMap = false;  // leave the links alone (the mind map routes after its layout)
        bool isNeedAuto = false; // ignore the delta and snap to a linked neighbour less than 8 px off
    };

    // Notifies the component's own listeners.
    bool updateComponent(const QString &componentId);
    bool moveComponent(const QString &componentId, QPointF delta, const MoveOptions &options);
    bool moveComponent(const QString &componentId, QPointF delta) { return moveComponent(componentId, delta, {}); }
    bool resizeComponent(const QString &componentId, QPointF delta);
    bool resizeYComponent(const QString &componentId, QPointF delta);
    bool updateComponentLinks(const QString &componentId, bool isMindMap = false,
                              const std::optional<LinkStyle> &linkSty = std::nullopt)
    {
        return m_model->updateLinks(componentId, isMindMap, linkSty);
    }
    bool removeComponentConnections(const QString &componentId)
    {
        return m_model->removeComponentConnections(componentId);
    }
    bool removeComponentParent(const QString &componentId) { return detachParent(componentId); }
    bool _removeParentFromChildren(const QString &componentId) { return detachChildren(componentId); }
    std::optional<int> moveComponentToTheFront(const QString &componentId)
    {
        return m_model->moveComponentToTheFront(componentId);
    }
    std::optional<int> moveComponentToTheBack(const QString &componentId)
    {
        return m_model->moveComponentToTheBack(componentId);
    }
    // To the front, with every descendant d levels down at the front value + d.
    std::optional<int> moveComponentToTheFrontWithChildren(const QString &componentId);
    bool setComponentZOrder(const QString &componentId, int zOrder)
    {
        return m_model->setComponentZOrder(componentId, zOrder);
    }
};

class LinkWriter : public ComponentWriter
{
public:
    using ComponentWriter::ComponentWriter;

    // Re-routes a normal link at both ends with the flowchart router; a free link stays.
    bool updateLink(const QString &linkId);
    // Notifies the model's listeners without routing anything.
    void updateLinkSimple() { m_model->notifyListeners(); }
    // Notifies every link's own listeners so that their views redraw.
    void hideAllLinkJoints();
    bool showLinkJoints(const QString &linkId);
};

class ConnectionWriter : public LinkWriter
{
public:
    using LinkWriter::LinkWriter;

    std::optional<QString> connectTwoComponents(const CanvasModel::ConnectOptions &options)
    {
        return m_model->connectTwoComponents(options);
    }
    std::optional<QString> connectMindComponents(const LinkStyle &linkStyle, const QString &sourceComponentId,
                                                 const QString &targetComponentId)
    {
        return m_model->connectMindComponents(linkStyle, sourceComponentId, targetComponentId);
    }
};

// Every change of a canvas model goes through this writer.
class CanvasModelWriter : public ConnectionWriter
{
public:
    using ConnectionWriter::ConnectionWriter;
};

// Changes the view state of a canvas; only updateCanvas() notifies.
class CanvasStateWriter
{
public:
    explicit CanvasStateWriter(CanvasState *state)
        : m_state(state)
    {
    }

    void setEditorType(const QString &type) { m_state->editorType = type; }
    void setIsCtrlPress(bool pressed) { m_state->isCtrlPress = pressed; }
    void setStartPosition(QPointF point) { m_state->startPosition = point; }
    void setEndPosition(QPointF point) { m_state->endPosition = point; }
    // White.
    void setCanvasColor() { m_state->setColor(Qt::white); }
    void updateCanvas() { m_state->notifyListeners(); }

private:
    CanvasState *m_state;
};

// The writing facade a policy set gets.
struct CanvasWriter
{
    CanvasModelWriter model;
    CanvasStateWriter state;
};
