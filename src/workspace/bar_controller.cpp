/*
 * A tool button whose click either runs the page's openDrawer callback or switches the menu in the
 * note store, depending on the flag given at construction. The click leaves the tooltip alone;
 * refresh() rereads showMenu whenever the store reports a change.
 */
#include "workspace/bar_controller.h"

#include "store/app_theme_notifier.h"
#include "l10n/s.h"
#include "store/note_machine.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_icons.h"

BarController::BarController(WorkspaceContext &context, bool drawer, QWidget *parent)
    : QToolButton(parent)
    , m_context(context)
    , m_drawer(drawer)
{
    setObjectName(QStringLiteral("barController"));
    setAutoRaise(true);
    setFixedSize(30, 30);
    setIconSize(QSize(24, 24));
    // Without focus on click, the keyboard stays with the widget being typed in.
    setFocusPolicy(Qt::NoFocus);
    auto applyLook = [this] { setIcon(workspaceIcon(WorkspaceIcon::Menu, workspaceIconColor(*this))); };
    applyLook();
    connect(&AppThemeNotifier::instance(), &AppThemeNotifier::changed, this, applyLook);
    connect(this, &QToolButton::clicked, this, [this] {
        if (m_drawer) {
            // Read at click time, so the owner may set openDrawer after construction; while it is
            // empty, a click does nothing.
            if (openDrawer)
                openDrawer();
            return;
        }
        m_context.notes().switchMenu();
    });
    connect(&context.notes(), &NoteMachine::changed, this, &BarController::refresh);
    refresh();
}

void BarController::refresh()
{
    const S &s = S::current();
    setToolTip((m_context.notes().showMenu ? s.menuHide() : s.menuShow())
               + QStringLiteral("(Ctrl+Tab)"));
}

#include "moc_bar_controller.cpp"
