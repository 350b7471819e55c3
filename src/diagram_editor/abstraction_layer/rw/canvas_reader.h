#pragma once

#include "diagram_editor/canvas_context/canvas_model.h"
#include "diagram_editor/canvas_context/canvas_state.h"

#include <optional>

// Reads the model of a canvas. Lookups of an id that names no record give null.
class CanvasModelReader
{
public:
    CanvasModelReader(CanvasModel *model, CanvasState *state)
        : m_model(model)
        , m_state(state)
    {
    }

    [[nodiscard]] ComponentData *getComponent(const QString &id) const { return m_model->getComponent(id); }
    // The model's map itself, not a copy.
    [[nodiscard]] CanvasModel::ComponentMap &getAllComponents() const { return m_model->components(); }
    [[nodiscard]] LinkData *getLink(const QString &id) const { return m_model->getLink(id); }
    [[nodiscard]] CanvasModel::LinkMap &getAllLinks() const { return m_model->links(); }
    // The diagram JSON of the whole canvas; none when it holds a number JSON cannot hold.
    [[nodiscard]] std::optional<QString> serializeDiagram(QString *error = nullptr) const;
    // 1 when `point` lies on the straight line between the link's ends, none otherwise.
    [[nodiscard]] std::optional<int> determineLinkSegmentIndex(const QString &linkId, QPointF point) const;
    // The model itself, for an editor's own passes over the whole canvas (the mind map's layout).
    [[nodiscard]] CanvasModel &canvasModel() const { return *m_model; }

private:
    CanvasModel *m_model;
    CanvasState *m_state;
};

// Reads the view state of a canvas.
class CanvasStateReader
{
public:
    explicit CanvasStateReader(CanvasState *state)
        : m_state(state)
    {
    }

    [[nodiscard]] QPointF position() const { return m_state->position; }
    [[nodiscard]] double scale() const { return 1; }
    [[nodiscard]] QColor color() const { return m_state->color; }
    [[nodiscard]] QString editorType() const { return m_state->editorType; }
    [[nodiscard]] bool isCtrlPress() const { return m_state->isCtrlPress; }
    // The corners of the flowchart's rubber band; both (0, 0) while there is none.
    [[nodiscard]] QPointF startPosition() const { return m_state->startPosition; }
    [[nodiscard]] QPointF endPosition() const { return m_state->endPosition; }
    // point × scale + position.
    [[nodiscard]] QPointF toCanvasCoordinates(QPointF point) const;
    // (point − position) / scale.
    [[nodiscard]] QPointF fromCanvasCoordinates(QPointF point) const;

private:
    CanvasState *m_state;
};

// The reading facade a policy set gets.
struct CanvasReader
{
    CanvasModelReader modelReader;
    CanvasStateReader state;
};
