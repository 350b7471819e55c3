/*
 * Fills one row according to the form: a back arrow or menu button first, then the title, and on
 * the tablet two more button groups. The parts act through the context, except the menu button,
 * which calls the owner's openDrawer.
 */
#include "workspace/page_app_bar.h"

#include "store/app_theme.h"
#include "workspace/bar_controller.h"
#include "workspace/center_bar.h"
#include "workspace/right_bar.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_ui.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

PageAppBar::PageAppBar(WorkspaceContext &context, Form form, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pageAppBar"));
    setFixedHeight(56);
    setAutoFillBackground(true);
    QPalette p = palette();
    // A theme without a valid bar colour keeps the inherited window colour. The colour shows only
    // because the widget fills its own background.
    p.setColor(QPalette::Window, currentAppTheme().palette.appBarBackground.isValid()
                                     ? currentAppTheme().palette.appBarBackground
                                     : p.color(QPalette::Window));
    setPalette(p);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(4);
    if (form == Form::Note) {
        auto *back = new QToolButton(this);
        back->setObjectName(QStringLiteral("backButton"));
        back->setAutoRaise(true);
        back->setText(QStringLiteral("\u2190"));
        back->setFixedSize(40, 40);
        row->addWidget(back);
        connect(back, &QToolButton::clicked, this, [&context] { context.ui().popRoute(); });
    } else {
        auto *menu = new BarController(context, true, this);
        // The owner sets openDrawer after construction, so it is looked up on each click; while it
        // is empty, a click does nothing.
        menu->openDrawer = [this] {
            if (openDrawer)
                openDrawer();
        };
        row->addWidget(menu);
    }
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("appBarTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    // The stretch gives the title all the width the buttons leave.
    row->addWidget(m_title, 1);
    if (form == Form::Pad) {
        row->addWidget(new CenterBar(context, this));
        row->addWidget(new RightBar(context, this));
    }
}

void PageAppBar::setTitle(const QString &title)
{
    m_title->setText(title);
}

QString PageAppBar::title() const
{
    return m_title->text();
}
