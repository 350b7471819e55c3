/*
 * A tool button that flips the note-list pane through the store and draws its own state back from
 * it. refresh() runs on store changes for the tooltip and icon, and on theme changes because the
 * icon is painted in a theme-dependent colour.
 */
#include "workspace/center_bar.h"

#include "store/app_theme_notifier.h"
#include "editor/page/editor_machine.h"
#include "l10n/s.h"
#include "store/note_machine.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_icons.h"

CenterBar::CenterBar(WorkspaceContext &context, QWidget *parent)
    : QToolButton(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("centerBar"));
    setAutoRaise(true);
    setFixedSize(30, 30);
    setIconSize(QSize(24, 24));
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QToolButton::clicked, this, &CenterBar::press);
    connect(&context.notes(), &NoteMachine::changed, this, &CenterBar::refresh);
    connect(&AppThemeNotifier::instance(), &AppThemeNotifier::changed, this, &CenterBar::refresh);
    refresh();
}

void CenterBar::press()
{
    m_context.notes().switchBar();
    // The editor is involved only on a tablet whose search bar is showing; otherwise a press
    // changes the list pane alone.
    if (m_context.isPad() && m_context.editor().isSearchBarShow())
        m_context.editor().setIsNeedSearchBarShow(true);
}

void CenterBar::refresh()
{
    const S &s = S::current();
    // A bar value of 1 means the list is hidden, so the tooltip then offers to show it.
    const bool hidden = m_context.notes().bar == 1;
    setToolTip((hidden ? s.showGlobalSearch() : s.hideGlobalSearch()) + QStringLiteral("(Ctrl+Q)"));
    setIcon(workspaceIcon(hidden ? WorkspaceIcon::ListHidden : WorkspaceIcon::ListShown,
                          workspaceIconColor(*this)));
}

#include "moc_center_bar.cpp"
