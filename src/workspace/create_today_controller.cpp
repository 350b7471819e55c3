#include "workspace/create_today_controller.h"

#include "store/app_theme_notifier.h"
#include "l10n/s.h"
#include "store/clock.h"
#include "store/note_machine.h"
#include "workspace/note_opener.h"
#include "workspace/today_title.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_icons.h"
#include "workspace/workspace_ui.h"

#include <QLocale>

CreateTodayController::CreateTodayController(WorkspaceContext &context, QWidget *parent)
    : QToolButton(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("createTodayController"));
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(30, 30);
    setIconSize(QSize(24, 24));
    auto applyLook = [this] { setIcon(workspaceIcon(WorkspaceIcon::Today, workspaceIconColor(*this))); };
    applyLook();
    connect(&AppThemeNotifier::instance(), &AppThemeNotifier::changed, this, applyLook);
    setToolTip(S::current().today());
    // A new interface language comes with the store's notification.
    connect(&context.notes(), &NoteMachine::changed, this, [this] { setToolTip(S::current().today()); });
    connect(this, &QToolButton::clicked, this, [this] { create(m_context); });
}

void CreateTodayController::create(WorkspaceContext &context)
{
    NoteMachine &notes = context.notes();
    if (notes.curFoldType == QLatin1String("RECYCLE"))
        notes.setCurFoldType(QStringLiteral("ALL"));
    context.opener().afterDelay([&context] {
        // The language in force when the note is made names it and its tag.
        const QString title = todayTitle(QLocale(), Clock::now());
        const QString tag = S::current().shorthand();
        NoteMachine &notes = context.notes();
        notes.addEntity(-1, QString(), tag, title);
        notes.addTag(tag);
        // addTag leaves the index alone; without this a restart right away would lose the tag row.
        notes.save();
        context.opener().rebuildEditor();
        if (context.isPhone())
            context.ui().pushNamed(QStringLiteral("/note"));
    });
}

#include "moc_create_today_controller.cpp"
