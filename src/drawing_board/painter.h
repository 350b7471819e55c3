#pragma once

#include "drawing_board/drawing_controller.h"

#include <QGraphicsObject>
#include <QImage>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>

class QGraphicsView;
class QTabletEvent;
class QTouchEvent;
class QWidget;

// The whiteboard's view on the note page: an item of the controller's viewport size (its local
// coordinates are the controller's board coordinates) that paints the four layers of the
// DrawingController and feeds it pointer input.
//
// Layers, bottom to top: deep (the committed strokes inside the viewport), center (strokes
// finished since the last merge), live (the stroke being drawn) and select (the lasso's strokes).
// Each is a QImage (ARGB32_Premultiplied) covering only the part of the board that the view shows,
// at the view's zoom, so memory follows the window and not the board. A layer is drawn again only
// when its controller signal fires or the visible part changes; a stroke in progress repaints only
// the live layer inside the stroke's bounds.
//
// The deep layer's image is shared by every Painter of the process (one board is shown at a time)
// and keyed by the controller's render generation: the same generation with more strokes draws
// only the new ones onto the image; a pan at the same zoom moves the image and draws only the strips
// that came into view; anything else draws the visible strokes again. Parts with many strokes are
// drawn on a worker thread: until they arrive the image from before the change (scaled after a
// zoom) stands in, so a frame never waits for thousands of strokes.
//
// Input: the mouse (synthesised mouse events are left to their source), the pen through tablet
// events (pressure; the eraser end is a one-shot eraser of width 30, the previous tool returns on
// lift) and fingers through touch events. A second pointer down during a stroke cancels the
// stroke; drawing resumes once every pointer is up, or after `resetDelayMs` without one. In "PEN"
// mode only the pen draws. While strokes are selected a drag moves them and a tap commits them.
// An inactive board ignores everything.
class Painter : public QGraphicsObject
{
    Q_OBJECT
public:
    // (changed, needRefresh): the history changed / the editor should rebuild its tools.
    using Callback = std::function<void(bool changed, bool needRefresh)>;

    enum class Device { mouse, stylus, stylusEraser, touch };
    // One pointer event in board coordinates; pressure 0 when the device reports none.
    struct Pointer
    {
        int id = 0;
        Device device = Device::mouse;
        QPointF position;
        double pressure = 0;
    };

    Painter(DrawingController &controller, Callback callback, QGraphicsItem *parent = nullptr);
    ~Painter() override;

    // Follows the controller's viewport: `offset` in the parent's coordinates (the board's
    // canvas), `size` in board units. A viewport moved by part of its size keeps the item where it
    // is while the item's span still holds it (board coordinates then lie shifted in the item):
    // moving the item would repaint everything it covers on the page although nothing in view
    // moves. Then only what changed in view is repainted, if anything.
    void setViewport(const QPointF &offset, const QSizeF &size);
    // The item's span: the viewport at the last move of the item and as much again on each side.
    [[nodiscard]] QRectF boundingRect() const override;
    // Only an active board is hit by the pointer (an inactive one lets the page have it).
    [[nodiscard]] QPainterPath shape() const override;
    [[nodiscard]] bool contains(const QPointF &point) const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    // Starts what `view` is about to show of the board, as its first paint would, ahead of that
    // paint: a board just opened is drawn on the worker while the rest of the page is being set up.
    void prepareView(const QGraphicsView &view);

    // The routing of pointer input (what the Qt event handlers call).
    void pointerDown(const Pointer &pointer);
    void pointerMove(const Pointer &pointer);
    void pointerUp(const Pointer &pointer);

    [[nodiscard]] int pointerCount() const { return m_pointerCount; }
    [[nodiscard]] std::optional<int> activePointer() const { return m_activePointer; }
    // After a lift that leaves pointers down, the count goes back to 0 after this delay (ms).
    int resetDelayMs = 1000;

    // The margin the deep image holds around the visible part, as shares of its width and height
    // on each side.
    static constexpr double kDeepMarginX = 0.25;
    static constexpr double kDeepMarginY = 0.5;

    // Parts of the deep image whose strokes hold more points than this are drawn on a worker thread
    // (what the image showed before stands in meanwhile); smaller ones at once.
    static inline qint64 syncDeepPoints = 2000;

    // What the deep layer did at its paints since the process started (for tests and the
    // benchmark): drawn from scratch, strokes appended, moved for a pan.
    struct DeepStats
    {
        int recorded = 0;
        int appended = 0;
        int panned = 0;
    };
    [[nodiscard]] static DeepStats deepStats();
    // Whether the deep layer of this board shows every stroke of the part last painted (nothing
    // left to the worker there).
    [[nodiscard]] bool isDeepShown() const;
    // Bytes held by the layer images of this painter and the shared deep image.
    [[nodiscard]] qint64 bufferBytes() const;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    bool sceneEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // One buffered layer: its image, the part of the board it covers in device pixels and the
    // scale it was drawn at.
    struct Buffer
    {
        QImage image;
        QRect rect;
        double scale = 0;
        bool dirty = true;
    };

    void touchEvent(QTouchEvent *event);
    bool tabletEvent(QTabletEvent *event, QWidget *viewport);
    void watchViewport(QWidget *viewport);
    void restoreLastPen();
    void resetPointers();
    [[nodiscard]] bool selectionShown() const;
    void liveChanged();
    void updateLive(const QRect &rect, double scale);
    [[nodiscard]] QRectF liveBounds() const;
    // The viewport in board coordinates.
    [[nodiscard]] QRectF boardArea() const { return QRectF(QPointF(), m_size); }
    // After the viewport moved within the item's span with nothing but the viewport changed
    // (DrawingController::viewportMove()): moves the deep image along and tells whether what the
    // view showed stays as it was.
    [[nodiscard]] bool keepsPixelsForMove();

    void paintDeep(QPainter &painter, const QRect &rect, double scale, const QRectF &target);
    // What paintDeep() does before it draws: the deep image set up for the visible part `rect`
    // (device pixels at `scale`), what it lacks there drawn or started on the worker. False when
    // the board shows no strokes.
    bool prepareDeep(const QRect &rect, double scale);
    // The size the deep image has room for, for the cover `cover` of the visible part.
    [[nodiscard]] QSize deepRoom(const QRect &cover) const;
    // After the viewport only moved (DrawingController::viewportMove()), keeps the deep image for
    // the new one instead of drawing it again.
    void keepDeepForMove(quint64 generation, double scale);
    // After a partial deep list was completed (DrawingController::renderCompletion()), keeps what the
    // deep image holds inside the part where the list was complete.
    void keepDeepForCompletion(quint64 generation, double scale);
    // The part of the board (device pixels at `scale`) inside which a partial deep list lacks no
    // stroke; none when the list is whole.
    [[nodiscard]] std::optional<QRect> partialRect(double scale) const;
    // The part of the board the deep image covers for the visible part `rect` (device pixels):
    // `share` of the margins around it.
    [[nodiscard]] QRect deepCover(const QRect &rect, double share) const;
    // Starts drawing the next part of the margin the deep image does not hold yet (when the worker
    // is free and the image still shows this board as last painted).
    void fillDeepMargin();
    void paintBuffer(Buffer &buffer, QPainter &painter, const QRect &rect, double scale, const QRectF &target,
                     const std::function<void(QPainter &)> &draw);
    void drawDeepStrokes(QImage &image, const QRect &rect, double scale, size_t from, size_t to, const QRegion &clip,
                         bool clear) const;
    // Points of the strokes that may touch `region` (device pixels at `scale`).
    [[nodiscard]] qint64 deepWork(const QRegion &region, double scale) const;
    // deepWork() of the part the deep image still needs, counted again only when the part or the
    // image changed: while the worker is busy with an older image, frames ask the same each time.
    [[nodiscard]] qint64 neededDeepWork(const QRegion &region, double scale);
    void startDeepJob(const QRegion &region);
    // The strokes, with the board rectangle each may reach, clipped to `region` (device pixels), drawn
    // on a worker into an image of the part `frame` of the board (which holds the region).
    [[nodiscard]] static QImage drawDeepPart(const std::vector<std::pair<PaintContentPtr, std::optional<QRectF>>> &strokes,
                                             const QRegion &region, const QRect &frame, double scale);
    // The board rectangle a committed stroke may touch (none: draw it always).
    [[nodiscard]] std::optional<QRectF> strokeBounds(const PaintContent &stroke) const;
    // strokeBounds() of every stroke of the render list, in its order, made once per list.
    [[nodiscard]] const std::vector<std::optional<QRectF>> &renderBounds() const;

    DrawingController &m_controller;
    Callback m_callback;
    QSizeF m_size;
    // Item coordinates are board coordinates plus m_shift (see setViewport()).
    QPointF m_shift;
    QRectF m_span;

    int m_pointerCount = 0;
    std::optional<int> m_activePointer;
    QTimer m_resetTimer;
    // Dragging the selection: where the drag started, and whether it moved (else it is a tap).
    std::optional<QPointF> m_dragOrigin;
    bool m_dragMoved = false;
    int m_dragPointer = 0;

    Buffer m_center;
    Buffer m_live;
    Buffer m_select;
    QRectF m_liveBounds;
    // The stroke the live image holds and how many of its path elements are drawn there.
    const PaintContent *m_liveStroke = nullptr;
    int m_liveDrawn = 0;
    // The stroke and its element count at the last repaint request.
    const PaintContent *m_updatedStroke = nullptr;
    int m_updatedCount = 0;
    QPointer<QWidget> m_viewport;
    // The last neededDeepWork() answer and what it was asked for (forgotten when the image is new).
    struct DeepWorkAnswer
    {
        quint64 generation = 0;
        double scale = 0;
        size_t count = 0;
        QRegion region;
        qint64 points = -1;
    };
    DeepWorkAnswer m_deepWorkAnswer;
    // The visible part of the deep image at its last paint (device pixels) and its scale.
    QRect m_deepVisible;
    double m_deepScale = 0;
    // The size of the window the board was last painted in (device pixels).
    QSize m_viewportPixels;
    mutable std::vector<std::optional<QRectF>> m_renderBounds;
    mutable quint64 m_renderBoundsGeneration = 0;
};
