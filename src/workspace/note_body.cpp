/*
 * Stacks a spinner and the editor host and picks one by the store's note count on each store or
 * editor change.
 */
#include "workspace/note_body.h"

#include "editor/page/editor_machine.h"
#include "store/note_machine.h"
#include "workspace/cloud_sync_service.h"
#include "workspace/editor_views.h"
#include "workspace/spinner.h"
#include "workspace/workspace_context.h"

#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

NoteBody::NoteBody(WorkspaceContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("noteBody"));
    m_stack = new QStackedLayout(this);
    auto *waiting = new QWidget(this);
    auto *column = new QVBoxLayout(waiting);
    column->addWidget(new Spinner(60, waiting), 0, Qt::AlignCenter);
    m_stack->addWidget(waiting);
    m_stack->addWidget(context.editorViews().createEditorHost(context, this));
    connect(&context.notes(), &NoteMachine::changed, this, &NoteBody::refresh);
    connect(&context.editor(), &EditorMachine::changed, this, &NoteBody::refresh);
    refresh();
    // Runs once control is back in the event loop; if the body is destroyed first, the call is
    // dropped and m_started stays false, so the destructor closes nothing.
    QTimer::singleShot(0, this, [this] {
        m_started = true;
        m_context.cloud().initCurrentEntityUpdateCheck(m_context.notes(), m_context.editor());
    });
}

NoteBody::~NoteBody()
{
    if (m_started)
        m_context.cloud().closeUpdateCheck();
}

bool NoteBody::isShowingEditor() const
{
    return m_stack->currentIndex() == 1;
}

void NoteBody::refresh()
{
    // The indexes follow the order of the addWidget calls: a count of 0 gives the spinner, 1 the
    // editor host.
    m_stack->setCurrentIndex(m_context.notes().totalCount < 1 ? 0 : 1);
}

#include "moc_note_body.cpp"
