#pragma once

#include <QHash>
#include <QPointF>
#include <QTimer>

#include <functional>
#include <optional>

class EditorMachine;

// The note page's own pointer handling: two fingers pan or pinch-zoom the page, a finger moving
// across the axis being scrolled scrolls the other axis, a secondary click reaches the selection
// handler, and the touchpad's pinch (native zoom gesture or QPinchGesture) zooms. On a desktop
// only touch pointers are handled here; mice and pens are left to the scroll views, the editor
// and the canvases. Positions are the page view's local coordinates.
class PageGestureTracker
{
public:
    enum class PointerKind { mouse, touch, stylus, invertedStylus, trackpad, unknown };

    explicit PageGestureTracker(EditorMachine &editor, bool isDesktop = true);

    // A secondary-button press (right click), whatever the pointer kind.
    std::function<void()> onRightClick;
    // Set while a two-finger step is applied (the page turns its scroll physics off meanwhile).
    std::function<void(bool)> onGestureActive;

    void pointerDown(int id, PointerKind kind, const QPointF &position, bool secondaryButton = false);
    void pointerMove(int id, PointerKind kind, const QPointF &position);
    void pointerUp(int id, PointerKind kind);
    // The scroll views report a running scroll of their axis.
    void setVerticalScrolling(bool running) { m_verticalScrolling = running; }
    void setHorizontalScrolling(bool running) { m_horizontalScrolling = running; }

    // Touchpad pinch: a native zoom step (`delta` as QNativeGestureEvent::value() gives it) or
    // a pinch gesture's total scale factor since it started.
    void nativeZoom(double delta);
    void pinchStarted();
    void pinchChanged(double totalScaleFactor);

    // Whether pointers of this kind are handled here.
    [[nodiscard]] bool accepts(PointerKind kind) const;
    [[nodiscard]] int pointerCount() const { return m_count; }
    [[nodiscard]] bool isGestureActive() const { return m_gesture; }
    // Pointers are forgotten this long after the last event that left some counted.
    int resetDelayMs = 600;

private:
    void setGesture(bool active);
    [[nodiscard]] bool twoPositions(QPointF *a, QPointF *b) const;
    void consumeAll();

    EditorMachine &m_editor;
    bool m_isDesktop;
    int m_count = 0;
    // Last position of each pointer down; none marks it consumed until it moves again.
    QHash<int, std::optional<QPointF>> m_pointers;
    QList<int> m_order;
    std::optional<QPointF> m_lastPosition;
    std::optional<QPointF> m_lastMidpoint;
    std::optional<double> m_lastDistance;
    double m_gestureScale = 1;
    double m_pinchStart = 1;
    bool m_verticalScrolling = false;
    bool m_horizontalScrolling = false;
    bool m_gesture = false;
    QTimer m_resetTimer;
};
