#pragma once

#include "diagram_editor/abstraction_layer/policy/gesture_details.h"

#include <QElapsedTimer>
#include <QPointF>
#include <QTimer>

// What a canvas item does with the gestures recognised on it.
class DiagramGestureTarget
{
public:
    virtual ~DiagramGestureTarget() = default;
    virtual void gestureTapUp(const TapUpDetails &) {}
    virtual void gestureTap() {}
    virtual void gestureScaleStart(const ScaleStartDetails &) {}
    virtual void gestureScaleUpdate(const ScaleUpdateDetails &) {}
    virtual void gestureScaleEnd(const ScaleEndDetails &) {}
    virtual void gestureLongPressStart(const LongPressDetails &) {}
    virtual void gestureLongPressMoveUpdate(const LongPressDetails &) {}
};

// Tells taps, drags (one-pointer scale gestures) and long presses apart from the pointer events of
// one item. A press that moves more than `slop` screen pixels before the long-press time starts a
// drag; one held still that long becomes a long press, after which moving starts no drag; a press
// released before either is a tap (tap up, then tap).
class DiagramGestureRecognizer
{
public:
    static inline int longPressMs = 500;
    static inline double slop = 3;

    explicit DiagramGestureRecognizer(DiagramGestureTarget &target);

    // `global` in screen pixels, `scene` in canvas pixels (deltas are taken from it), `local`
    // relative to the item.
    void press(QPointF global, QPointF scene, QPointF local);
    void move(QPointF global, QPointF scene, QPointF local);
    void release(QPointF global, QPointF scene, QPointF local);
    void cancel();

    [[nodiscard]] bool isDragging() const { return m_phase == Phase::scaling; }
    [[nodiscard]] bool isLongPress() const { return m_phase == Phase::longPress; }

private:
    enum class Phase { idle, pressed, scaling, longPress };

    void longPressReached();

    DiagramGestureTarget &m_target;
    QTimer m_longPressTimer;
    Phase m_phase = Phase::idle;
    QPointF m_pressGlobal;
    QPointF m_pressLocal;
    QPointF m_lastScene;
    QPointF m_longPressGlobal;
    QPointF m_velocity;
    QElapsedTimer m_moveClock;
};
