#include "workspace/pc_view.h"

#include "editor/page/editor_machine.h"
#include "store/note_machine.h"
#include "workspace/center_side.h"
#include "workspace/left_side.h"
#include "workspace/right_side.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_key_listener.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QTimer>

PcView::PcView(WorkspaceContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("pcView"));
    setFocusPolicy(Qt::StrongFocus);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_left = new LeftSide(context, this);
    m_center = new CenterSide(context, false, this);
    m_right = new RightSide(context, false, this);
    row->addWidget(m_left);
    row->addWidget(m_center);
    row->addWidget(m_right, 1);
    m_keys = new WorkspaceKeyListener(context, this);

    connect(&context.notes(), &NoteMachine::changed, this, [this] { followStore(true); });
    followStore(false);
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *, QWidget *now) { onFocusChange(now); });
    QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
}

PcView::~PcView()
{
    // Focus moves while the children go; this view no longer follows it.
    disconnect(qApp, nullptr, this, nullptr);
}

// This view draws nothing of its own, so gaining or losing the focus changes no pixel of it. The
// focus comes with the window's activation, just after the window's first frame: repainting the
// whole view then painted that frame a second time.
void PcView::focusInEvent(QFocusEvent *event)
{
    event->accept();
}

void PcView::focusOutEvent(QFocusEvent *event)
{
    event->accept();
}

void PcView::setArea(double width, double height, double contentWidth)
{
    Q_UNUSED(width)
    m_right->setArea(contentWidth, height);
}

void PcView::followStore(bool animate)
{
    const NoteMachine &notes = m_context.notes();
    const int ms = animate ? m_context.delays.paneAnimationMs : 0;
    m_left->setOpen(notes.showMenu, ms);
    m_center->setOpen(notes.bar > 1, ms);
}

void PcView::onFocusChange(QWidget *now)
{
    if (now && (now == this || isAncestorOf(now)))
        return;
    // Focus that went to another window (a dialog, a menu) stays there; so does focus that left
    // with the window (another application came to the front): the window's own focus widget
    // takes it back when the window is active again.
    if (now && now->window() != window())
        return;
    if (!now && !window()->isActiveWindow())
        return;
    if (m_context.editor().isOverLayer() || m_context.notes().mainPage != QLatin1String("/")
        || !isVisible())
        return;
    QTimer::singleShot(0, this, [this] {
        QWidget *focus = QApplication::focusWidget();
        if (!focus && !window()->isActiveWindow())
            return;
        if (!focus || (focus->window() == window() && focus != this && !isAncestorOf(focus)))
            setFocus(Qt::OtherFocusReason);
    });
}

#include "moc_pc_view.cpp"
