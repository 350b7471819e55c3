#pragma once

#include "diagram_editor/diagram_gesture_recognizer.h"
#include "diagram_editor/canvas_context/link_style.h"
#include "document/change_notifier.h"

#include <QGraphicsObject>
#include <QList>
#include <QPainterPath>
#include <QPointF>

#include <memory>
#include <vector>

class ComponentData;
class DiagramEditor;
class LinkData;
class LinkPainter;
class LinkSmoothPainter;

// The view of one link: a LinkPainter over its points (a LinkSmoothPainter for the three-point
// links of a two-sided mind-map root), with the policy set's items for it stacked above. A pointer
// hits it within line width + 5 of a segment (or on those items); elsewhere input passes through.
// A normal link whose source or target is hidden shows nothing and takes no input.
class Link : public QGraphicsObject, private DiagramGestureTarget
{
    Q_OBJECT
public:
    Link(DiagramEditor &editor, std::shared_ptr<LinkData> data, QGraphicsItem *parent);
    ~Link() override;

    [[nodiscard]] const std::shared_ptr<LinkData> &data() const { return m_data; }
    void rebuild();
    // Whether the record's points or the ends' visibility differ from what was last built.
    [[nodiscard]] bool isStale() const;
    [[nodiscard]] bool isSmooth() const { return m_smooth; }
    [[nodiscard]] int builds() const { return m_builds; }
    // Membership in the canvas's list of links whose redraw waits (kept by the canvas).
    bool lateListed = false;

    [[nodiscard]] QRectF boundingRect() const override { return m_bounds; }
    // The band a pointer hits, built when first asked for after the link changed.
    [[nodiscard]] QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    // How far the bounds of a long curve reach beyond it (see rebuildContent()).
    static constexpr double kCurveRoom = 512;

    void rebuildContent();
    // Repaints the parts of a long curve, as it was and as it is, that the views show.
    void repaintNearViews(const LinkSmoothPainter &before, const LinkSmoothPainter &now);
    void gestureTapUp(const TapUpDetails &details) override;
    void gestureScaleStart(const ScaleStartDetails &details) override;
    void gestureScaleUpdate(const ScaleUpdateDetails &details) override;
    void gestureScaleEnd(const ScaleEndDetails &details) override;
    void gestureLongPressStart(const LongPressDetails &details) override;
    void gestureLongPressMoveUpdate(const LongPressDetails &details) override;

    // Whether both ends are shown (a free link's always are); `source` gets the source record.
    [[nodiscard]] bool endsShown(const ComponentData **source = nullptr) const;

    DiagramEditor &m_editor;
    QGraphicsItem *m_layer;
    std::shared_ptr<LinkData> m_data;
    ChangeNotifier::ListenerKey m_key;
    std::unique_ptr<LinkPainter> m_painter;
    std::vector<std::unique_ptr<QGraphicsItem>> m_widgets;
    QList<QPointF> m_builtPoints;
    // What the painter was made from.
    QList<QPointF> m_paintedPoints;
    LinkStyle m_paintedStyle;
    bool m_builtShown = true;
    bool m_smooth = false;
    QRectF m_bounds;
    mutable QPainterPath m_band;
    mutable bool m_bandBuilt = true;
    DiagramGestureRecognizer m_gestures;
    int m_builds = 0;
};
