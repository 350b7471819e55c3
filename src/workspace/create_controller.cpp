/*
 * A tool button that adds a note through the shared WorkspaceContext. Its click goes to the static
 * create(), which needs no button instance. That switches the list away from "RECYCLE" at once,
 * but leaves adding the note and then rebuilding the editor to the opener's delayed callback.
 */
#include "workspace/create_controller.h"

#include "store/app_theme_notifier.h"
#include "l10n/s.h"
#include "store/note_machine.h"
#include "workspace/note_opener.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_icons.h"

CreateController::CreateController(WorkspaceContext &context, QWidget *parent)
    : QToolButton(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("createController"));
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(30, 30);
    setIconSize(QSize(24, 24));
    auto applyLook = [this] { setIcon(workspaceIcon(WorkspaceIcon::NewNote, workspaceIconColor(*this))); };
    applyLook();
    connect(&AppThemeNotifier::instance(), &AppThemeNotifier::changed, this, applyLook);
    setToolTip(S::current().newNoteSecond());
    // A new interface language comes with the store's notification.
    connect(&context.notes(), &NoteMachine::changed, this, [this] { setToolTip(S::current().newNoteSecond()); });
    connect(this, &QToolButton::clicked, this, [this] { create(m_context); });
}

void CreateController::create(WorkspaceContext &context)
{
    NoteMachine &notes = context.notes();
    if (notes.curFoldType == QLatin1String("RECYCLE"))
        notes.setCurFoldType(QStringLiteral("ALL"));
    // The callback holds the context by reference, so the context must outlive the delay. The note
    // is added first so that the rebuild already finds it.
    context.opener().afterDelay([&context] {
        context.notes().addEntity(-1);
        context.opener().rebuildEditor();
    });
}

#include "moc_create_controller.cpp"
