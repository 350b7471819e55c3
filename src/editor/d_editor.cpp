/*
 * Switches between two stacked pages, a waiting page and the note screen. The changed signals of
 * both machines lead to refresh(), which alone picks the page from their current state. On the way
 * to the note screen it also has the editor built if there is none.
 */
#include "editor/d_editor.h"

#include "editor/editor_board.h"
#include "editor/editor_machine.h"
#include "editor/s_editor.h"
#include "editor/text_controller.h"
#include "l10n/s.h"
#include "store/entity.h"
#include "store/note_machine.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QStackedLayout>
#include <QVBoxLayout>

DEditor::DEditor(EditorMachine &editor, NoteMachine &notes, QWidget *parent)
    : QWidget(parent)
    , m_editor(editor)
    , m_notes(notes)
{
    setObjectName(QStringLiteral("dEditor"));
    m_stack = new QStackedLayout(this);

    auto *waiting = new QWidget(this);
    auto *column = new QVBoxLayout(waiting);
    column->addStretch(1);
    auto *box = new QWidget(waiting);
    box->setFixedSize(300, 140);
    auto *boxColumn = new QVBoxLayout(box);
    auto *spinner = new QProgressBar(box);
    spinner->setObjectName(QStringLiteral("editorSpinner"));
    // An empty range from 0 to 0 puts the progress bar in its busy state, with no amount shown.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedHeight(6);
    boxColumn->addWidget(spinner);
    boxColumn->addSpacing(20);
    m_spinnerText = new QLabel(box);
    m_spinnerText->setTextFormat(Qt::PlainText);
    m_spinnerText->setObjectName(QStringLiteral("editorSpinnerText"));
    m_spinnerText->setAlignment(Qt::AlignCenter);
    m_spinnerText->setWordWrap(true);
    boxColumn->addWidget(m_spinnerText);
    column->addWidget(box, 0, Qt::AlignHCenter);
    column->addStretch(1);
    // Added first, so this page has index 0 and the note screen index 1; isShowingSpinner() and
    // refresh() rely on that order.
    m_stack->addWidget(waiting);

    m_screen = new SEditor(editor, &notes, this);
    m_stack->addWidget(m_screen);

    connect(&notes, &NoteMachine::changed, this, &DEditor::refresh);
    connect(&editor, &EditorMachine::changed, this, &DEditor::refresh);
    // Picks the first page now, since no signal may come until something changes.
    refresh();
}

bool DEditor::isShowingSpinner() const
{
    return m_stack->currentIndex() == 0;
}

QString DEditor::spinnerText() const
{
    return m_spinnerText->text();
}

QString DEditor::shownTitle() const
{
    const TextController *controller = m_editor.titleController();
    return controller ? controller->text() : QString();
}

void DEditor::refresh()
{
    // No current note and a note whose content is still unread both count as waiting.
    const bool loaded = m_notes.curEntity && m_notes.curEntity->isLoaded();
    if (m_editor.isInit() || !loaded) {
        m_spinnerText->setText(!m_notes.errorTxt.isEmpty() ? m_notes.errorTxt : QStringLiteral("  ") + S().loading());
        m_stack->setCurrentIndex(0);
        return;
    }
    // The error belongs to the waiting page; dropping it here lets the next wait start with the
    // loading text.
    m_notes.errorTxt.clear();
    // The editor of the current note, built when there is none yet.
    if (!m_editor.editorView()) {
        m_editor.entityToEditor(m_notes.curEntity);
        // The note came up in its stored layer without a notification: everything that follows
        // the layer (this screen, the canvas tool bar, the pane's tools) is told now.
        m_editor.refresh();
    }
    m_stack->setCurrentIndex(1);
}

#include "moc_d_editor.cpp"
