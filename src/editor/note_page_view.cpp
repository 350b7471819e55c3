/*
 * Keeps the graphics view and the editor state in step in both directions. follow takes the scene,
 * zoom and scroll position from the editor, while scrollContentsBy reports scrolling back to it.
 * m_following is set while follow runs, so that scroll bar moves it causes are not reported as new
 * positions. Both end by telling the scene which part of it is visible, as a resize does.
 */
#include "editor/note_page_view.h"

#include "editor/editor_machine.h"
#include "editor/note_page_scene.h"
#include "editor/page_scroll_controller.h"

#include <QScrollBar>
#include <QWheelEvent>

NotePageView::NotePageView(EditorMachine &editor, QWidget *parent)
    : QGraphicsView(parent)
    , m_editor(editor)
{
    setObjectName(QStringLiteral("notePageView"));
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    setFrameShape(QFrame::NoFrame);
    // Always-visible scroll bars on the desktop.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // With NoAnchor, Qt does not scroll to hold a point in place when follow sets a new zoom.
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
    // The stored position is applied only when the scene changes; for a scene already shown the
    // bars keep their values.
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
    // Set on every call, so that a controller the editor has exchanged since the last one also
    // moves this view. A jump made outside follow is reported back through scrollContentsBy.
    if (PageScrollController *scroll = m_editor.scrollController())
        scroll->setJumpHandler([this](double y) { verticalScrollBar()->setValue(int(y)); });
    if (PageScrollController *scroll = m_editor.horizontalScrollController())
        scroll->setJumpHandler([this](double x) { horizontalScrollBar()->setValue(int(x)); });
    m_following = false;
    updateViewport();
}

void NotePageView::scrollContentsBy(int dx, int dy)
{
    QGraphicsView::scrollContentsBy(dx, dy);
    if (!m_following && m_shown) {
        // The deltas only tell which axis moved; the bars already hold the new values, and those
        // are reported.
        if (dy != 0)
            m_editor.setPositionY(verticalScrollBar()->value());
        if (dx != 0)
            m_editor.setPositionX(horizontalScrollBar()->value());
    }
    updateViewport();
}

void NotePageView::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    if (m_reportsSize) {
        // This is the size of the whole widget, scroll bars included, not of the viewport.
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
        // One usual notch forward gives an angle of 120, so wheelZoom gets -120; a device without
        // a vertical angle falls back to its pixel delta.
        m_editor.wheelZoom(-delta);
        event->accept();
        return;
    }
    QGraphicsView::wheelEvent(event);
}

void NotePageView::updateViewport()
{
    // mapToScene returns a polygon, so its bounding rectangle is what the scene gets.
    if (m_shown)
        m_shown->setViewportRect(mapToScene(viewport()->rect()).boundingRect());
}
