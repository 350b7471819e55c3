#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

class FocusNode;
class QGraphicsItem;

enum class DiagramKind { flowChart, mindMap };

// What a diagram canvas of the open note is built with (its policy set's slots).
struct DiagramCanvasSetup
{
    DiagramKind kind = DiagramKind::flowChart;
    bool grid = false;
    // Shared by both canvases; their menus and fields give the focus back to it.
    FocusNode *focusNode = nullptr;
    std::function<void()> refresh;
    // A menu or dialog of the canvas opens (true) or closes (false).
    std::function<void(bool)> overLayer;
    // The diagram's extent may have changed (it grew past the page, or shrank).
    std::function<void()> extentChanged;
};

// A diagram layer of the open note (flowchart or mind map) as the note editor drives it. The
// diagram editors install the real canvases (EditorMachine::setDiagramCanvasFactory); until then
// StoredDiagramCanvas holds the stored JSON unchanged.
class DiagramCanvas
{
public:
    virtual ~DiagramCanvas();

    // The canvas as diagram JSON ({"components":[...],"links":[...]}); none when it could not be
    // serialised.
    [[nodiscard]] virtual std::optional<QString> serialize() = 0;
    // Empties the canvas and reads `json` into it.
    virtual void load(const QString &json) = 0;
    // A new context over the same policy set, after a failed serialisation.
    virtual void rebuildContext() = 0;
    virtual void setGrid(bool grid) = 0;
    [[nodiscard]] virtual bool grid() const = 0;
    virtual void hideHighlights() = 0;
    virtual void hideComponentOptions() = 0;
    // Opens a link of a diagram node.
    virtual void setLinkTapCallback(std::function<void(const QString &url)> callback) = 0;
    // The layer's item on the page scene.
    [[nodiscard]] virtual QGraphicsItem *item() = 0;
    // The part of item() the diagram covers; empty when it shows nothing.
    [[nodiscard]] virtual QRectF extent() const { return {}; }
    // The point of item() a view centres the diagram on (the mind map's root); none when the
    // diagram has none.
    [[nodiscard]] virtual std::optional<QPointF> focusPoint() const { return std::nullopt; }
};
