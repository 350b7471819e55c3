#pragma once

#include "editor/page/page_gesture_tracker.h"

#include <QGraphicsView>
#include <QPointer>
#include <QTimer>

#include <optional>

class EditorMachine;
class NotePageScene;
class QTouchEvent;

// The page frame of the note screen: shows the open note's page scene through the editor
// state's zoom transform; its two scroll bars are the page's vertical and horizontal scroll,
// reported to the editor state and moved by it. Ctrl + mouse wheel zooms. The view's size is the
// editor's content size.
//
// Touch: a finger drag scrolls the page along the axis it starts on when the page's scroll
// behaviour lets that pointer kind drag (on a desktop: fingers in the text mode only), and a tap
// reaches the page as a click; two fingers pan or pinch-zoom the page (PageGestureTracker). When
// a scroll of either axis ends with the page at an end of its range, scrollEndedAtEdge tells the
// screen, which grows the page that way.
class NotePageView : public QGraphicsView
{
    Q_OBJECT
public:
    explicit NotePageView(EditorMachine &editor, QWidget *parent = nullptr);

    // Shows the editor's current scene (none while `hidden`, as under the secret-note lock) and
    // follows its zoom and scroll position.
    void follow(bool hidden = false);
    [[nodiscard]] NotePageScene *pageScene() const;
    // The view's size becomes the editor's content size (where no workspace sets it).
    void setReportsContentSize(bool reports) { m_reportsSize = reports; }
    [[nodiscard]] PageGestureTracker &gestures() { return m_gestures; }
    // Set while two fingers pan or zoom: the page's own scrolling stands still meanwhile.
    [[nodiscard]] bool isGestureLocked() const { return m_gestures.isGestureActive(); }
    // A drag event (enter, move, drop or leave, in viewport coordinates) over a widget floating
    // over the page, handled as if over the page itself. It bypasses the application's drag
    // routing, which would send it back to the widget the drag is over.
    void passDrag(QEvent *event) { viewportEvent(event); }
    // Quiet time after the last scroll step that ends a scroll (ms; tests shorten it).
    int scrollEndDelayMs = 200;
    // Distance a finger moves before its drag scrolls (logical pixels).
    static constexpr double kDragSlop = 8;

signals:
    // A scroll (wheel, scroll bar, finger or a jump of the position) ended with the page at
    // either end of that axis.
    void scrollEndedAtEdge(Qt::Orientation orientation);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *event) override;

private:
    void updateViewport();
    void scrolled(Qt::Orientation orientation);
    void scrollMayHaveEnded(Qt::Orientation orientation);
    bool touchEvent(QTouchEvent *event);
    void fingerDrag(QTouchEvent *event, PageGestureTracker::PointerKind kind);
    // The finger drag is over (lifted, cancelled, or taken over by a second finger).
    void endFingerDrag();

    EditorMachine &m_editor;
    QPointer<NotePageScene> m_shown;
    bool m_following = false;
    bool m_reportsSize = false;
    PageGestureTracker m_gestures;
    bool m_verticalScrolling = false;
    bool m_horizontalScrolling = false;
    QTimer m_verticalEnd;
    QTimer m_horizontalEnd;
    // The finger that drags the page, and the axis its drag took (none until it moved far enough).
    int m_dragId = -1;
    QPointF m_dragStart;
    QPointF m_dragLast;
    std::optional<Qt::Orientation> m_dragAxis;
    bool m_multiTouch = false;
};
