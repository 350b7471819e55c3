#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class DiagramTextRead;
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
    // Something on the canvas changed (called once per turn of the event loop at most).
    std::function<void()> changed;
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
    // serialised. While the canvas holds what it was loaded with, that JSON itself, byte for byte.
    [[nodiscard]] virtual std::optional<QString> serialize() = 0;
    // Whether serialize() answers at once (it may wait for the loaded JSON's reading otherwise).
    [[nodiscard]] virtual bool isSerializeReady() const { return true; }
    // Writing the canvas out on a worker thread, for a save while the canvas keeps changing:
    // prepareSerialization() starts it for the canvas as it is now unless one runs already; false
    // when the canvas does not (serialize() answers then). preparedSerialization() gives the text
    // the last finished one wrote as serialize() would, with the revision() it shows (earlier than
    // now when the canvas changed since); none before one finished.
    struct PreparedText
    {
        QString json;
        quint64 revision = 0;
    };
    virtual bool prepareSerialization() { return false; }
    [[nodiscard]] virtual std::optional<PreparedText> preparedSerialization() { return std::nullopt; }
    // Empties the canvas and reads `json` into it.
    virtual void load(const QString &json) = 0;
    // The same with what was read of `json` ahead of the load (with the note file), when this
    // canvas's editor read it; otherwise as load(json).
    virtual void loadReadAhead(const QString &json, std::shared_ptr<DiagramTextRead> readAhead)
    {
        Q_UNUSED(readAhead);
        load(json);
    }
    // A number that moves whenever something on the canvas changes: while it stays the same,
    // serialize() gives the same text.
    [[nodiscard]] virtual quint64 revision() const = 0;
    // How much of the JSON of the last load could be read: all, a part (the rest is kept as it
    // was stored until the canvas changes), or nothing (the canvas is never saved over it).
    enum class Reading { read, partly, unreadable };
    [[nodiscard]] virtual Reading reading() const { return Reading::read; }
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
    // Makes every item of the layer now: a big diagram gets its items for the part out of view a
    // little later, and the page is about to be drawn somewhere other than its view.
    virtual void completeItems() {}
    // The part of item() the diagram covers; empty when it shows nothing.
    [[nodiscard]] virtual QRectF extent() const { return {}; }
    // The point of item() a view centres the diagram on (the mind map's root); none when the
    // diagram has none.
    [[nodiscard]] virtual std::optional<QPointF> focusPoint() const { return std::nullopt; }
};
