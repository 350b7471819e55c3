/*
 * A click only passes a request to the editor; the look follows later, when the editor's change
 * signal runs refresh and the state is read back. Theme changes take the same route, so refresh is
 * the one place that sets tooltip and icon.
 */
#include "workspace/right_bar.h"

#include "store/app_theme_notifier.h"
#include "editor/page/editor_machine.h"
#include "l10n/s.h"
#include "store/note_machine.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_icons.h"

RightBar::RightBar(WorkspaceContext &context, QWidget *parent)
    : QToolButton(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("rightBar"));
    setAutoRaise(true);
    setFixedSize(30, 30);
    setIconSize(QSize(24, 24));
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QToolButton::clicked, this, &RightBar::press);
    connect(&context.editor(), &EditorMachine::changed, this, &RightBar::refresh);
    connect(&AppThemeNotifier::instance(), &AppThemeNotifier::changed, this, &RightBar::refresh);
    refresh();
}

void RightBar::press()
{
    m_context.editor().setIsNeedSearchBarShow(true);
    if (m_context.isPad() && m_context.notes().bar == 2)
        m_context.notes().switchBar();
}

void RightBar::refresh()
{
    const S &s = S::current();
    const bool shown = m_context.editor().isSearchBarShow();
    const QString tip = (shown ? s.hideContentSearch() : s.showContentSearch()) + QStringLiteral("(Ctrl+F)");
    const QColor color = workspaceIconColor(*this);
    // Compared apart from the icon, because a new language changes the text while state and colour
    // stay the same.
    if (tip != m_tip) {
        m_tip = tip;
        setToolTip(tip);
    }
    // m_shown starts empty and equals neither true nor false, so the first call gets past this
    // test and sets the icon.
    if (m_shown == shown && color == m_color)
        return;
    m_shown = shown;
    m_color = color;
    setIcon(workspaceIcon(shown ? WorkspaceIcon::OutlineShown : WorkspaceIcon::OutlineHidden, color));
}

#include "moc_right_bar.cpp"
