/*
 * Places the shared search field in the header of the note list and ties it to the workspace: the
 * field edits the store's search controller, its line edit is published as the context's
 * searchFocus, and the hint is worked out again on each change of the store.
 */
#include "workspace/search_bar_controller.h"

#include "store/app_theme.h"
#include "store/note_machine.h"
#include "workspace/s_app_bar_search.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_layout.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

SearchBarController::SearchBarController(WorkspaceContext &context, bool isPad,
                                         std::function<void(const QString &)> onChanged,
                                         QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("searchBarController"));
    setFixedSize(232, 42);
    auto *row = new QHBoxLayout(this);
    // The fixed size adds up: 20 + 210 + 2 is 232 across, and 1 + 40 + 1 is 42 down.
    row->setContentsMargins(20, 1, 2, 1);
    row->setSpacing(0);
    SAppBarSearch::Options options;
    options.height = 40;
    NoteMachine &notes = context.notes();
    // The options carry no value, so creating the bar empties the store's search text; the field
    // empties it again when it goes.
    m_field = new SAppBarSearch(notes.searchController(),
                                searchHintFor(notes.curFoldType, notes.curTag), isPad,
                                std::move(onChanged), options, this);
    m_field->setFixedWidth(210);
    row->addWidget(m_field);
    context.searchFocus = m_field->input();
    connect(&notes, &NoteMachine::changed, this, &SearchBarController::updateHint);
}

SearchBarController::~SearchBarController()
{
    // Another bar may have registered its own input since, and that entry must stay.
    if (m_context.searchFocus == static_cast<QWidget *>(m_field->input()))
        m_context.searchFocus = nullptr;
}

void SearchBarController::updateHint()
{
    const NoteMachine &notes = m_context.notes();
    m_field->setHintText(searchHintFor(notes.curFoldType, notes.curTag));
}

void SearchBarController::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        updateHint();
}

void SearchBarController::paintEvent(QPaintEvent *)
{
    const ThemePalette &theme = currentAppTheme().palette;
    QPainter p(this);
    p.fillRect(rect(), theme.secondary.isValid() ? theme.secondary : palette().color(QPalette::Window));
    QColor line = theme.divider.isValid() ? theme.divider : QColor(0, 0, 0, 30);
    // At a height of 42 the line covers 41.2 to 42, the bottom edge.
    p.fillRect(QRectF(0, height() - 0.8, width(), 0.8), line);
}

#include "moc_search_bar_controller.cpp"
