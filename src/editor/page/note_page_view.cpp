#include "editor/page/note_page_view.h"

#include "editor/page/editor_machine.h"
#include "editor/page/note_page_scene.h"
#include "editor/page/page_scroll_bar.h"
#include "editor/page/page_scroll_behaviour.h"
#include "editor/page/page_scroll_controller.h"
#include "editor/page/whiteboard_layer.h"
#include "store/device.h"

#include <QCoreApplication>
#include <QPointingDevice>
#include <QScrollBar>
#include <QTouchEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QWheelEvent>

namespace {

QString deviceType()
{
    return Device::info().value(QStringLiteral("type")).toString();
}

bool isDesktopDevice()
{
    const QString type = deviceType();
    return type != QLatin1String("Pad") && type != QLatin1String("Phone");
}

PageGestureTracker::PointerKind pointerKindOf(const QPointingDevice *device)
{
    using Kind = PageGestureTracker::PointerKind;
    if (!device)
        return Kind::unknown;
    if (device->pointerType() == QPointingDevice::PointerType::Eraser)
        return Kind::invertedStylus;
    switch (device->type()) {
    case QInputDevice::DeviceType::TouchScreen: return Kind::touch;
    case QInputDevice::DeviceType::TouchPad: return Kind::trackpad;
    case QInputDevice::DeviceType::Stylus:
    case QInputDevice::DeviceType::Airbrush: return Kind::stylus;
    case QInputDevice::DeviceType::Mouse: return Kind::mouse;
    default: return Kind::unknown;
    }
}

} // namespace

NotePageView::NotePageView(EditorMachine &editor, QWidget *parent)
    : QGraphicsView(parent)
    , m_editor(editor)
    , m_gestures(editor, isDesktopDevice())
{
    setVerticalScrollBar(new PageScrollBar(Qt::Vertical, this));
    setHorizontalScrollBar(new PageScrollBar(Qt::Horizontal, this));
    viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
    for (QTimer *timer : {&m_verticalEnd, &m_horizontalEnd})
        timer->setSingleShot(true);
    connect(&m_verticalEnd, &QTimer::timeout, this, [this] { scrollMayHaveEnded(Qt::Vertical); });
    connect(&m_horizontalEnd, &QTimer::timeout, this, [this] { scrollMayHaveEnded(Qt::Horizontal); });
    // A page held sideways (the scroll bar's handle) is not snapped back under the pointer.
    connect(horizontalScrollBar(), &QScrollBar::sliderPressed, this, [this] { m_editor.setHorizontalHeld(true); });
    connect(horizontalScrollBar(), &QScrollBar::sliderReleased, this, [this] { m_editor.setHorizontalHeld(false); });
    setObjectName(QStringLiteral("notePageView"));
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    setFrameShape(QFrame::NoFrame);
    // Always-visible scroll bars on the desktop.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTransformationAnchor(QGraphicsView::NoAnchor);
}

NotePageScene *NotePageView::pageScene() const
{
    return m_shown;
}

void NotePageView::follow(bool hidden)
{
    NotePageScene *wanted = hidden ? nullptr : m_editor.editorView();
    m_following = true;
    if (scene() != wanted || m_shown != wanted) {
        setScene(wanted);
        m_shown = wanted;
        if (wanted) {
            horizontalScrollBar()->setValue(int(m_editor.positionX()));
            verticalScrollBar()->setValue(int(m_editor.position()));
        }
    }
    if (transform() != m_editor.matrix())
        setTransform(m_editor.matrix());
    if (PageScrollController *scroll = m_editor.scrollController())
        scroll->setJumpHandler([this](double y) { verticalScrollBar()->setValue(int(y)); });
    if (PageScrollController *scroll = m_editor.horizontalScrollController())
        scroll->setJumpHandler([this](double x) { horizontalScrollBar()->setValue(int(x)); });
    m_following = false;
    updateViewport();
    // The strokes in view are drawn on the worker from here on, not from the first paint.
    if (m_shown) {
        if (WhiteboardLayer *board = m_editor.drawingController())
            board->prepareView(*this);
    }
}

void NotePageView::scrollContentsBy(int dx, int dy)
{
    QGraphicsView::scrollContentsBy(dx, dy);
    if (!m_following && m_shown) {
        if (dy != 0) {
            scrolled(Qt::Vertical);
            m_editor.setPositionY(verticalScrollBar()->value());
        }
        if (dx != 0) {
            scrolled(Qt::Horizontal);
            m_editor.setPositionX(horizontalScrollBar()->value());
        }
    }
    updateViewport();
}

void NotePageView::scrolled(Qt::Orientation orientation)
{
    const bool vertical = orientation == Qt::Vertical;
    bool &running = vertical ? m_verticalScrolling : m_horizontalScrolling;
    if (!running) {
        running = true;
        m_editor.setPageScrolling(true);
        if (vertical)
            m_gestures.setVerticalScrolling(true);
        else
            m_gestures.setHorizontalScrolling(true);
    }
    (vertical ? m_verticalEnd : m_horizontalEnd).start(scrollEndDelayMs);
}

void NotePageView::scrollMayHaveEnded(Qt::Orientation orientation)
{
    const bool vertical = orientation == Qt::Vertical;
    QScrollBar *bar = vertical ? verticalScrollBar() : horizontalScrollBar();
    // A held scroll bar or a finger still dragging this axis keeps the scroll running.
    if (bar->isSliderDown() || (m_dragId >= 0 && m_dragAxis == orientation)) {
        (vertical ? m_verticalEnd : m_horizontalEnd).start(scrollEndDelayMs);
        return;
    }
    (vertical ? m_verticalScrolling : m_horizontalScrolling) = false;
    m_editor.setPageScrolling(m_verticalScrolling || m_horizontalScrolling);
    if (vertical)
        m_gestures.setVerticalScrolling(false);
    else
        m_gestures.setHorizontalScrolling(false);
    if (m_shown && (bar->value() <= bar->minimum() || bar->value() >= bar->maximum()))
        emit scrollEndedAtEdge(orientation);
}

bool NotePageView::viewportEvent(QEvent *event)
{
    if (m_editor.isReadingRest()) {
        // The note shows its first blocks while the rest is read: it can be scrolled, nothing
        // else. A click or a drop is answered with a notice.
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Drop:
            m_editor.refuseWhileReading();
            event->accept();
            return true;
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::ContextMenu:
            event->accept();
            return true;
        default:
            break;
        }
    }
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        if (touchEvent(static_cast<QTouchEvent *>(event)))
            return true;
        break;
    default:
        break;
    }
    return QGraphicsView::viewportEvent(event);
}

bool NotePageView::touchEvent(QTouchEvent *event)
{
    const PageGestureTracker::PointerKind kind = pointerKindOf(event->pointingDevice());
    const std::optional<PageInputModel> model = pageInputModel(
        deviceType(), m_editor.mode(),
        m_editor.drawingController() ? m_editor.drawingController()->modeType() : QString());
    const bool drags = m_shown && model && dragsPage(pageScrollBehaviour(isDesktopDevice(), *model), kind);
    if (!m_shown || (!m_gestures.accepts(kind) && !drags))
        return false;
    const bool cancelled = event->type() == QEvent::TouchCancel;
    for (const QEventPoint &point : event->points()) {
        if (cancelled || point.state() == QEventPoint::Released)
            m_gestures.pointerUp(point.id(), kind);
        else if (point.state() == QEventPoint::Pressed)
            m_gestures.pointerDown(point.id(), kind, point.position());
        else if (point.state() == QEventPoint::Updated)
            m_gestures.pointerMove(point.id(), kind, point.position());
    }
    if (drags && !cancelled) {
        fingerDrag(event, kind);
    } else {
        endFingerDrag();
        // Fingers that do not drag the page still reach the layers that take touch themselves.
        QGraphicsView::viewportEvent(event);
    }
    event->accept();
    return true;
}

void NotePageView::fingerDrag(QTouchEvent *event, PageGestureTracker::PointerKind)
{
    if (event->pointCount() > 1) {
        // Two fingers pan and zoom through the gesture tracker; no drag, no tap.
        m_multiTouch = true;
        endFingerDrag();
        return;
    }
    const QEventPoint &point = event->points().constFirst();
    switch (point.state()) {
    case QEventPoint::Pressed:
        m_dragId = point.id();
        m_dragStart = m_dragLast = point.position();
        m_dragAxis.reset();
        m_multiTouch = false;
        break;
    case QEventPoint::Updated: {
        if (point.id() != m_dragId || m_multiTouch)
            break;
        const QPointF position = point.position();
        if (!m_dragAxis) {
            const QPointF moved = position - m_dragStart;
            if (qAbs(moved.x()) < kDragSlop && qAbs(moved.y()) < kDragSlop)
                break;
            m_dragAxis = qAbs(moved.x()) > qAbs(moved.y()) ? Qt::Horizontal : Qt::Vertical;
            if (*m_dragAxis == Qt::Horizontal)
                m_editor.setHorizontalHeld(true);
        }
        const QPointF delta = position - m_dragLast;
        m_dragLast = position;
        if (isGestureLocked())
            break;
        QScrollBar *bar = *m_dragAxis == Qt::Vertical ? verticalScrollBar() : horizontalScrollBar();
        bar->setValue(bar->value() - qRound(*m_dragAxis == Qt::Vertical ? delta.y() : delta.x()));
        break;
    }
    case QEventPoint::Released:
        if (point.id() == m_dragId && !m_dragAxis && !m_multiTouch) {
            // A tap: the page takes it as a click (places the caret, presses a block's button).
            const QPointF at = point.position();
            const QPointF global = viewport()->mapToGlobal(at);
            QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(viewport(), &press);
            QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(viewport(), &release);
        }
        endFingerDrag();
        break;
    default:
        break;
    }
}

void NotePageView::endFingerDrag()
{
    if (m_dragId >= 0 && m_dragAxis == Qt::Horizontal)
        m_editor.setHorizontalHeld(false);
    m_dragId = -1;
}

void NotePageView::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    if (m_reportsSize) {
        m_editor.setContentWidth(width());
        m_editor.setContentHeight(height());
    }
    updateViewport();
}

void NotePageView::wheelEvent(QWheelEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        m_editor.setCtrlPress(true);
        // The editor counts a scroll downwards as positive; a wheel turned forward (away from
        // the user) reports a positive angle and zooms in.
        const int delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->pixelDelta().y();
        m_editor.wheelZoom(-delta);
        event->accept();
        return;
    }
    // A step at the end of the page while the page's growth is due (its timer is a few
    // milliseconds late) scrolls into the grown page.
    if (m_editor.applyDueGrowth()) {
        // The new scroll range lays the bars out again through a queued call, which would come
        // after this step's frame and paint them in a second one: taken now, one frame shows all.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    }
    QGraphicsView::wheelEvent(event);
}

void NotePageView::keyPressEvent(QKeyEvent *event)
{
    if (m_editor.isReadingRest()) {
        // Read-only while the rest of the note is read: moving about only.
        switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_Meta:
            break;
        default:
            if (!(event->modifiers() & Qt::ControlModifier) || event->key() != Qt::Key_C) {
                m_editor.refuseWhileReading();
                event->accept();
                return;
            }
        }
    }
    QGraphicsView::keyPressEvent(event);
}

void NotePageView::inputMethodEvent(QInputMethodEvent *event)
{
    if (m_editor.isReadingRest()) {
        m_editor.refuseWhileReading();
        event->accept();
        return;
    }
    QGraphicsView::inputMethodEvent(event);
}

void NotePageView::keyReleaseEvent(QKeyEvent *event)
{
    QGraphicsView::keyReleaseEvent(event);
    // A text field on the page takes every key it is given, its modifiers' releases too; those
    // still go on to the window's key listeners, which keep the Ctrl and Shift state of the
    // canvases (a Ctrl never let go would turn every tap into a Ctrl-tap).
    switch (event->key()) {
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
        event->ignore();
        break;
    default:
        break;
    }
}

void NotePageView::updateViewport()
{
    // While the view lets go of a scene (scene() already changed) the old one may be on its way out.
    if (m_shown && scene() == m_shown)
        m_shown->setViewportRect(mapToScene(viewport()->rect()).boundingRect());
}

#include "moc_note_page_view.cpp"
