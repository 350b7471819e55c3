/*
 * Builds the tablet page and ties its parts together: the bar's menu button opens the drawer, and
 * each change of the store opens or closes the note list.
 */
#include "workspace/pad_view.h"

#include "store/note_machine.h"
#include "workspace/center_side.h"
#include "workspace/app_bar_controller.h"
#include "workspace/right_side.h"
#include "workspace/slide_drawer.h"
#include "workspace/workspace_context.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

PadView::PadView(WorkspaceContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("padView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_appBar = new AppBarController(context, AppBarActions::Form::Pad, QString(), this);
    column->addWidget(m_appBar);
    auto *row = new QHBoxLayout();
    row->setSpacing(0);
    m_center = new CenterSide(context, true, this);
    m_right = new RightSide(context, true, this);
    row->addWidget(m_center);
    row->addWidget(m_right, 1);
    column->addLayout(row, 1);
    // In no layout, so it takes no room from the panes.
    m_drawer = new SlideDrawer(context, 260, 20, this);
    m_appBar->openDrawer = [this] { m_drawer->open(); };
    // The list is open from bar 2 upwards. A duration of 0 applies the state without animation,
    // which the first call below uses so that the page starts in its final shape.
    auto follow = [this](bool animate) {
        m_center->setOpen(m_context.notes().bar > 1, animate ? m_context.delays.paneAnimationMs : 0);
    };
    connect(&context.notes(), &NoteMachine::changed, this, [follow] { follow(true); });
    follow(false);
}

void PadView::setArea(double, double height, double contentWidth)
{
    m_right->setArea(contentWidth, height);
}

#include "moc_pad_view.cpp"
