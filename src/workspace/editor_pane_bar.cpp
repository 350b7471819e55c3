#include "workspace/editor_pane_bar.h"

#include "editor/page/editor_machine.h"
#include "editor/toolbars/tool_bar.h"
#include "store/app_theme.h"
#include "store/note_machine.h"
#include "workspace/bar_controller.h"
#include "workspace/center_bar.h"
#include "workspace/create_controller.h"
#include "workspace/create_today_controller.h"
#include "workspace/editor_views.h"
#include "workspace/note_opener.h"
#include "workspace/right_bar.h"
#include "workspace/window_buttons.h"
#include "workspace/workspace_context.h"

#include "store/app_theme_notifier.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

#include <algorithm>

EditorPaneBar::EditorPaneBar(WorkspaceContext &context, QWidget *parent)
    : CaptionDragArea(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("editorPaneBar"));
    setFixedHeight(kRowHeight);

    m_buttons = new QWidget(this);
    auto *row = new QHBoxLayout(m_buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_leftButtons = {new BarController(context, false, m_buttons), new CenterBar(context, m_buttons),
                     new CreateTodayController(context, m_buttons), new CreateController(context, m_buttons),
                     new RightBar(context, m_buttons)};
    for (QWidget *button : m_leftButtons)
        row->addWidget(button);
    m_buttons->adjustSize();

    m_path = new QWidget(this);
    m_path->setObjectName(QStringLiteral("ancestorPath"));
    new QHBoxLayout(m_path);
    m_path->layout()->setContentsMargins(0, 0, 0, 0);
    m_path->layout()->setSpacing(0);

    m_windowButtons = new WindowButtons(this);
    // The note's tools are drawn in the theme's colours: a new theme builds them anew.
    connect(&AppThemeNotifier::instance(), &AppThemeNotifier::changed, this, [this] {
        if (!m_built)
            return;
        m_built = false;
        refresh(m_flags);
    });
}

QStringList EditorPaneBar::pathIds() const
{
    QStringList ids;
    for (const QToolButton *link : m_pathLinks)
        ids.append(link->property("noteId").toString());
    return ids;
}

void EditorPaneBar::refresh(const EditorPaneFlags &flags)
{
    const NoteMachine &notes = m_context.notes();
    const QString noteId = notes.curEntity ? notes.curEntity->id : QString();
    const QString mode = m_context.editor().mode();
    const bool fileCenter = notes.isFileCenter;
    bool changed = !m_built || flags != m_flags || noteId != m_noteId || mode != m_mode
        || fileCenter != m_fileCenter;
    // Another note in the same mode keeps the tool bar, which then serves that note: its tabs and
    // menu are the same for every note (a whiteboard's drawing tools are made for their note).
    auto *bar = qobject_cast<ToolBar *>(m_toolBar.data());
    if (changed && m_built && bar && flags == m_flags && mode == m_mode && fileCenter == m_fileCenter
        && !m_noteId.isEmpty() && !noteId.isEmpty() && mode != QLatin1String("PAINT")) {
        bar->setNoteId(noteId);
        m_noteId = noteId;
        changed = false;
    }

    // The path follows titles too, so it is rebuilt whenever its texts differ.
    const QList<QVariantMap> ancestors = noteId.isEmpty() ? QList<QVariantMap>() : notes.getEntityPath();
    QStringList texts;
    for (const QVariantMap &a : ancestors)
        texts.append(a.value(QStringLiteral("id")).toString() + a.value(QStringLiteral("title")).toString());
    QStringList shown;
    for (const QToolButton *link : std::as_const(m_pathLinks))
        shown.append(link->property("noteId").toString() + link->property("title").toString());
    if (texts != shown) {
        qDeleteAll(m_pathLinks);
        m_pathLinks.clear();
        QFont f = font();
        f.setPixelSize(14);
        const QFontMetrics fm(f);
        for (const QVariantMap &a : ancestors) {
            const QString id = a.value(QStringLiteral("id")).toString();
            const QString title = a.value(QStringLiteral("title")).toString();
            auto *link = new QToolButton(m_path);
            link->setAutoRaise(true);
            link->setFocusPolicy(Qt::NoFocus);
            link->setFont(f);
            link->setFixedHeight(26);
            link->setProperty("noteId", id);
            link->setProperty("title", title);
            const QString text = QStringLiteral("/\U0001F4C2") + title + QLatin1Char(' ');
            link->setText(fm.elidedText(text, Qt::ElideRight, 100 - 8));
            link->setToolTip(QStringLiteral("<qt>") + title.toHtmlEscaped() + QStringLiteral("</qt>"));  // shown as typed, never as markup
            link->setMaximumWidth(100);
            WorkspaceContext &context = m_context;
            connect(link, &QToolButton::clicked, this,
                    [&context, id] { context.opener().openFromPath(id); });
            m_path->layout()->addWidget(link);
            m_pathLinks.append(link);
        }
        m_path->adjustSize();
    }
    m_path->setVisible(!noteId.isEmpty());

    if (changed) {
        m_flags = flags;
        m_noteId = noteId;
        m_mode = mode;
        m_fileCenter = fileCenter;
        m_built = true;
        // The change can come from a click on the old bar itself: it goes once that click is done.
        for (QWidget *old : {m_toolBar.data(), m_drawTool.data()}) {
            if (old) {
                old->hide();
                old->deleteLater();
            }
        }
        m_toolBar = nullptr;
        m_drawTool = nullptr;
        if (notes.curEntity && !fileCenter)
            m_toolBar = m_context.editorViews().createToolBar(m_context, *notes.curEntity,
                                                              flags.narrow, flags.portrait, this);
        if (mode == QLatin1String("PAINT") && notes.curEntity)
            makeDrawTool(compactDrawToolWanted());
        if (m_toolBar)
            m_toolBar->show();
    }
    place();
}

int EditorPaneBar::toolsRight() const
{
    const int rightLimit = width() - m_windowButtons->width() - 4;
    return qMin(width() - 130, rightLimit);
}

bool EditorPaneBar::compactDrawToolWanted() const
{
    if (m_flags.portrait)
        return true;
    // The whiteboard's full tool bar only where it fits on one row beside the buttons on the left
    // and the note's toolbar (whose mode tabs must stay in view); else the compact form, on the
    // first row or the second.
    const int buttons = m_buttons->x() + m_buttons->sizeHint().width() + 4;
    const int toolBar = m_toolBar ? m_toolBar->width() + 4 : 0;
    const int fullWidth = 366; // the bar's landscape width
    return toolsRight() - toolBar - buttons < fullWidth;
}

void EditorPaneBar::makeDrawTool(bool compact)
{
    if (m_drawTool) {
        m_drawTool->hide();
        m_drawTool->deleteLater(); // a click on it may be running
    }
    // The compact form is the bar's portrait form (narrower buttons, every tool kept).
    m_drawTool = m_context.editorViews().createDrawTool(m_context, m_flags.small, compact, this);
    m_drawToolCompact = compact;
    if (m_drawTool)
        m_drawTool->show();
}

void EditorPaneBar::place()
{
    m_buttons->move(6, 10);
    m_path->move(186, 10 - 2);
    // The buttons on the left (menu, panes, Today, New note) always show.
    for (QWidget *button : m_leftButtons)
        button->setVisible(true);
    m_buttons->adjustSize();
    if (m_drawTool && m_drawToolCompact != compactDrawToolWanted())
        makeDrawTool(!m_drawToolCompact);
    // Right to left: the caption buttons, the note's toolbar, the whiteboard's tool bar. In a
    // window too narrow for the buttons and the tools side by side on one row, the tools go to a
    // second row below, on the right; they never slide over the buttons nor under the caption
    // buttons, and the path of ancestors gets what room is left on the first row.
    const int rightLimit = width() - m_windowButtons->width() - 4;
    const int oneRowRight = toolsRight();
    const int leftEnd = m_buttons->x() + m_buttons->sizeHint().width() + 4;
    const int toolsWidth = (m_toolBar ? m_toolBar->width() : 0)
        + (m_drawTool ? m_drawTool->width() + (m_toolBar ? 4 : 0) : 0);
    const bool secondRow = toolsWidth > 0 && leftEnd + toolsWidth > oneRowRight;
    setFixedHeight(secondRow ? 2 * kRowHeight : kRowHeight);
    const int top = secondRow ? kRowHeight : 0;
    const int leftLimit = secondRow ? 6 : leftEnd;
    const int right = secondRow ? width() - 8 : oneRowRight;
    int toolsLeft = secondRow ? rightLimit : oneRowRight;
    int rowLeft = right + 4;
    if (m_toolBar) {
        rowLeft = qMax(leftLimit, right - m_toolBar->width());
        m_toolBar->move(rowLeft, top + 10 - 4);
        if (!secondRow)
            toolsLeft = rowLeft;
    }
    if (m_drawTool) {
        // Never over the note's toolbar, whose mode tabs are the way between the layers: where
        // even the second row is too short, the whiteboard's tool bar gives way (its tools keep
        // what was chosen; a wider window brings it back).
        const int left = rowLeft - 4 - m_drawTool->width();
        const bool fits = left >= leftLimit;
        m_drawTool->setVisible(fits);
        if (fits) {
            m_drawTool->move(left, top + 4);
            if (!secondRow)
                toolsLeft = qMin(toolsLeft, left);
        }
    }
    if (m_toolBar)
        m_toolBar->raise();
    m_path->resize(qMax(0, qMin(m_path->sizeHint().width(), toolsLeft - m_path->x() - 4)), m_path->sizeHint().height());
    m_windowButtons->setGeometry(width() - m_windowButtons->width(), 0, m_windowButtons->width(), kRowHeight);
    m_windowButtons->raise();
}

void EditorPaneBar::resizeEvent(QResizeEvent *event)
{
    CaptionDragArea::resizeEvent(event);
    place();
}

void EditorPaneBar::paintEvent(QPaintEvent *)
{
    const ThemePalette &theme = currentAppTheme().palette;
    QPainter p(this);
    p.fillRect(rect(), theme.secondary.isValid() ? theme.secondary : palette().color(QPalette::Window));
    const QColor line = theme.divider.isValid() ? theme.divider : QColor(0, 0, 0, 30);
    p.fillRect(QRectF(0, height() - 0.8, width(), 0.8), line);
}

#include "moc_editor_pane_bar.cpp"
