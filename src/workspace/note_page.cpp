/*
 * Stacks the app bar's note form above the note body in one column without margins or gaps; the
 * body's stretch factor of 1 gives it the height the bar leaves.
 */
#include "workspace/note_page.h"

#include "workspace/note_body.h"
#include "workspace/app_bar_controller.h"
#include "workspace/workspace_context.h"

#include <QVBoxLayout>

NotePage::NotePage(WorkspaceContext &context, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("notePage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new AppBarController(context, AppBarActions::Form::Note, QString(), this));
    m_body = new NoteBody(context, this);
    column->addWidget(m_body, 1);
}

#include "moc_note_page.cpp"
