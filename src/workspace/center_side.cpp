#include "workspace/center_side.h"

#include "editor/page/editor_machine.h"
#include "store/note_machine.h"
#include "workspace/caption_drag_area.h"
#include "workspace/list_drawer.h"
#include "workspace/note_opener.h"
#include "workspace/s_app_bar_search.h"
#include "workspace/search_bar_controller.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_layout.h"

#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The query of the search last started from a search field.
QString &lastQuery()
{
    static QString query;
    return query;
}
} // namespace

CenterSide::CenterSide(WorkspaceContext &context, bool isPad, QWidget *parent)
    : SlidingPane(kListPaneWidth, parent)
    , m_context(context)
    , m_isPad(isPad)
{
    setObjectName(QStringLiteral("centerSide"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    connect(&context.notes(), &NoteMachine::changed, this, &CenterSide::checkReload);
    checkReload();
}

void CenterSide::valueChange(WorkspaceContext &context, const QString &text)
{
    NoteMachine &notes = context.notes();
    const bool wasAll = notes.curFoldType == QLatin1String("ALL");
    notes.setCurFoldType(QStringLiteral("ALL"));
    // A caret move while the search for this very text runs would only start it again.
    if (wasAll && notes.isSearching && text == lastQuery())
        return;
    lastQuery() = text;
    notes.search(text);
}

void CenterSide::fill()
{
    m_content = new QWidget(this);
    m_content->setFixedWidth(kListPaneWidth - 1);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    WorkspaceContext &context = m_context;
    auto onChanged = [&context](const QString &text) { valueChange(context, text); };
    if (m_isPad) {
        m_header = new SearchBarController(context, true, onChanged, m_content);
        column->addWidget(m_header);
    } else {
        // On the desktop the header moves the window when dragged.
        auto *drag = new CaptionDragArea(m_content);
        drag->setObjectName(QStringLiteral("listHeaderDragArea"));
        auto *dragLayout = new QVBoxLayout(drag);
        dragLayout->setContentsMargins(0, 0, 0, 0);
        m_header = new SearchBarController(context, false, onChanged, drag);
        dragLayout->addWidget(m_header);
        column->addWidget(drag);
    }
    m_list = new ListDrawer(context, false, window() ? window()->width() : 0, m_content);
    column->addWidget(m_list, 1);
    static_cast<QVBoxLayout *>(layout())->addWidget(m_content);
}

void CenterSide::empty()
{
    // The field lets go of the search text now; the widgets go once the current event is over
    // (the pane may close from a key event of its own field).
    m_header->field()->release();
    if (m_context.searchFocus == m_header->field()->input())
        m_context.searchFocus = nullptr;
    m_header = nullptr;
    m_list = nullptr;
    m_content->hide();
    m_content->deleteLater();
    m_content = nullptr;
}

void CenterSide::checkReload()
{
    if (!m_context.notes().changeCurRefresh || m_reloadPending)
        return;
    m_reloadPending = true;
    QTimer::singleShot(m_context.delays.reloadMs, this, [this] {
        m_reloadPending = false;
        m_context.editor().setIsInit();
        m_context.notes().setChangeCurRefresh();
        QTimer::singleShot(m_context.delays.switchMs, this, [this] {
            m_context.opener().rebuildEditor();
        });
    });
}

#include "moc_center_side.cpp"
