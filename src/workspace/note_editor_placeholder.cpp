#include "workspace/note_editor_placeholder.h"

#include "editor/page/editor_machine.h"
#include "l10n/s.h"
#include "store/note_machine.h"
#include "workspace/not_available_view.h"
#include "workspace/spinner.h"
#include "workspace/workspace_context.h"

#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

NoteEditorPlaceholder::NoteEditorPlaceholder(WorkspaceContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("dEditor"));
    m_stack = new QStackedLayout(this);

    auto *waiting = new QWidget(this);
    auto *column = new QVBoxLayout(waiting);
    column->addStretch(1);
    column->addWidget(new Spinner(40, waiting), 0, Qt::AlignHCenter);
    m_spinnerText = new QLabel(waiting);
    m_spinnerText->setTextFormat(Qt::PlainText);
    m_spinnerText->setObjectName(QStringLiteral("editorSpinnerText"));
    m_spinnerText->setAlignment(Qt::AlignCenter);
    m_spinnerText->setWordWrap(true);
    column->addWidget(m_spinnerText);
    column->addStretch(1);
    m_stack->addWidget(waiting);

    m_note = new NotAvailableView(QStringLiteral("editorStandIn"), QString(), this);
    m_stack->addWidget(m_note);

    connect(&context.notes(), &NoteMachine::changed, this, &NoteEditorPlaceholder::refresh);
    connect(&context.editor(), &EditorMachine::changed, this, &NoteEditorPlaceholder::refresh);
    refresh();
}

bool NoteEditorPlaceholder::isShowingSpinner() const
{
    return m_stack->currentIndex() == 0;
}

// Keeps the last note's title while the spinner shows; empty until a loaded note has been shown.
QString NoteEditorPlaceholder::shownTitle() const
{
    return m_note->title();
}

QString NoteEditorPlaceholder::spinnerText() const
{
    return m_spinnerText->text();
}

void NoteEditorPlaceholder::refresh()
{
    const NoteMachine &notes = m_context.notes();
    const EditorMachine &editor = m_context.editor();
    // The null check comes first because there may be no current note; past the early return
    // below, curEntity can be used unchecked.
    const bool loaded = notes.curEntity && notes.curEntity->isLoaded();
    if (editor.isInit() || !loaded) {
        // An error text replaces the loading caption, but the page shown is still the spinner.
        m_spinnerText->setText(!notes.errorTxt.isEmpty()
                                   ? notes.errorTxt
                                   : QStringLiteral("  ") + S::current().loading());
        m_stack->setCurrentIndex(0);
        return;
    }
    const QString title = notes.curEntity->title;
    m_note->setTitle(title.isEmpty() ? S::current().untitled() : title);
    m_stack->setCurrentIndex(1);
}

#include "moc_note_editor_placeholder.cpp"
