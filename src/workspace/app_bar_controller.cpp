/*
 * Builds and paints the app bar: a left group made once for the bar's form, a title that takes the
 * free width, and a right group that follows the state of the note and the editor. Changes of
 * notes, editor, theme or size all end in refresh, which rebuilds the right group when a key made
 * from that state differs. Clicks on the mode buttons and menu entries go to an AppBarActions
 * child, and what they change comes back through the changed signals.
 */
#include "workspace/app_bar_controller.h"

#include "store/app_theme_notifier.h"
#include "editor/page/editor_machine.h"
#include "l10n/s.h"
#include "store/app_theme.h"
#include "store/note_machine.h"
#include "workspace/bar_controller.h"
#include "workspace/center_bar.h"
#include "workspace/cloud_sync_service.h"
#include "workspace/create_controller.h"
#include "workspace/editor_views.h"
#include "workspace/right_bar.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_icons.h"
#include "workspace/workspace_ui.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

namespace {
using Form = AppBarActions::Form;

QColor barIconColor()
{
    const QColor surface = currentAppTheme().palette.surface;
    return surface.isValid() ? surface : QColor(Qt::black);
}

QToolButton *iconButton(const QString &name, WorkspaceIcon icon, QSize box, int iconSize,
                        const QColor &color, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    // A click must not take the focus from the editor: the text tools are shown only while it is
    // focused, and losing it would rebuild the right group.
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(box);
    button->setIconSize(QSize(iconSize, iconSize));
    button->setIcon(workspaceIcon(icon, color, iconSize));
    button->setStyleSheet(QStringLiteral("QToolButton { padding: 0; }"));
    return button;
}

// The grid and favourite icons depend on the present state and are chosen outside the table, which
// is built once, on the first call. A key missing from the table gets the delete icon.
WorkspaceIcon menuIcon(const QString &value, bool gridShown, bool fav)
{
    static const QHash<QString, WorkspaceIcon> icons{
        {QStringLiteral("new"), WorkspaceIcon::Note},       {QStringLiteral("ai"), WorkspaceIcon::Ai},
        {QStringLiteral("record"), WorkspaceIcon::Record},  {QStringLiteral("search"), WorkspaceIcon::Search},
        {QStringLiteral("pdf"), WorkspaceIcon::Pdf},        {QStringLiteral("pdfRemove"), WorkspaceIcon::RemovePdf},
        {QStringLiteral("link"), WorkspaceIcon::Relation},  {QStringLiteral("copy"), WorkspaceIcon::Copy},
        {QStringLiteral("print"), WorkspaceIcon::Printer},  {QStringLiteral("export"), WorkspaceIcon::ExportFile},
        {QStringLiteral("imageTxt"), WorkspaceIcon::Export}, {QStringLiteral("image"), WorkspaceIcon::Export},
        {QStringLiteral("delete"), WorkspaceIcon::Recycle}, {QStringLiteral("info"), WorkspaceIcon::Info},
        {QStringLiteral("recycle"), WorkspaceIcon::Restore}};
    if (value == QLatin1String("bg"))
        return gridShown ? WorkspaceIcon::GridOff : WorkspaceIcon::GridOn;
    if (value == QLatin1String("fav"))
        return fav ? WorkspaceIcon::HeartFilled : WorkspaceIcon::Heart;
    return icons.value(value, WorkspaceIcon::Delete);
}
} // namespace

AppBarController::AppBarController(WorkspaceContext &context, AppBarActions::Form form,
                                   const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_form(form)
{
    setObjectName(QStringLiteral("appBarController"));
    setFixedHeight(40);
    // Must exist before buildLeft, which connects buttons to it. The row is filled in call order:
    // left group, title, then the right group that refresh adds at the end.
    m_actions = new AppBarActions(context, form, this);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    buildLeft();
    m_title = new QLabel(title, this);
    // Without this QLabel would guess the format and could show a title with tags in it as rich
    // text.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(QStringLiteral("appBarTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    QFont f = m_title->font();
    f.setPixelSize(16);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    m_title->setFont(f);
    m_row->addWidget(m_title, 1);
    connect(&context.notes(), &NoteMachine::changed, this, &AppBarController::refresh);
    connect(&context.editor(), &EditorMachine::changed, this, &AppBarController::refresh);
    connect(&AppThemeNotifier::instance(), &AppThemeNotifier::changed, this, [this] {
        // The theme is not part of the key, so a new theme alone would look like no change. A
        // built key holds seven separators and is never empty, so the cleared one always differs.
        m_key.clear();
        refresh();
    });
    refresh();
}

void AppBarController::setTitle(const QString &title)
{
    m_title->setText(title);
}

QString AppBarController::title() const
{
    return m_title->text();
}

// The limit itself is not narrow: a window 599 wide is, one 600 wide is not.
bool AppBarController::isNarrow() const
{
    const QWidget *w = window();
    return w && w->width() < 600;
}

bool AppBarController::isPortrait() const
{
    const QWidget *w = window();
    return w && w->width() < w->height();
}

void AppBarController::buildLeft()
{
    m_left = new QWidget(this);
    m_left->setObjectName(QStringLiteral("appBarLeading"));
    auto *row = new QHBoxLayout(m_left);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const QColor color = barIconColor();
    switch (m_form) {
    case Form::Pad: {
        m_left->setFixedWidth(206);
        const bool narrow = isNarrow();
        const int box = narrow ? 26 : 30;
        // Gaps before the five items, and one after the last. With boxes of 30 the wide form uses
        // 150 + 30 = 180 of the 206 pixels, with boxes of 26 the narrow one 130 + 18 = 148; the
        // stretch at the end takes the rest.
        const int gaps[] = {narrow ? 6 : 8, narrow ? 4 : 6, narrow ? 2 : 4, narrow ? 2 : 4,
                            narrow ? 2 : 4, narrow ? 2 : 4};
        auto *menu = new BarController(m_context, true, m_left);
        // The bar's own openDrawer is looked up when the menu button calls this, so it can be set
        // after construction or not at all.
        menu->openDrawer = [this] {
            if (openDrawer)
                openDrawer();
        };
        auto *today = iconButton(QStringLiteral("todayButton"), WorkspaceIcon::Today, QSize(box, box), 24,
                                 color, m_left);
        connect(today, &QToolButton::clicked, m_actions, &AppBarActions::today);
        QWidget *items[] = {menu, new CenterBar(m_context, m_left), today,
                            new CreateController(m_context, m_left), new RightBar(m_context, m_left)};
        for (int i = 0; i < 5; ++i) {
            row->addSpacing(gaps[i]);
            items[i]->setFixedSize(box, box);
            row->addWidget(items[i]);
        }
        row->addSpacing(gaps[5]);
        row->addStretch(1);
        break;
    }
    case Form::Phone: {
        m_left->setFixedWidth(130);
        // Taken off the boxes and the icons: 32 becomes 28 and 26 becomes 22. Three boxes with
        // their gaps need 12 + 28 + 8 + 28 + 6 + 28 = 110 of the 130 pixels.
        constexpr int a = 4;
        const QSize box(32 - a, 32 - a);
        row->addSpacing(12);
        auto *menu = new BarController(m_context, true, m_left);
        menu->setFixedSize(box);
        menu->openDrawer = [this] {
            if (openDrawer)
                openDrawer();
        };
        row->addWidget(menu);
        row->addSpacing(8);
        auto *today = iconButton(QStringLiteral("todayButton"), WorkspaceIcon::Today, box, 26 - a, color, m_left);
        connect(today, &QToolButton::clicked, m_actions, &AppBarActions::today);
        row->addWidget(today);
        row->addSpacing(6);
        auto *record = iconButton(QStringLiteral("recordButton"), WorkspaceIcon::Record, box, 26 - a, color,
                                  m_left);
        connect(record, &QToolButton::clicked, m_actions, &AppBarActions::recording);
        row->addWidget(record);
        row->addStretch(1);
        break;
    }
    case Form::Note: {
        m_left->setFixedWidth(40);
        auto *back = iconButton(QStringLiteral("backButton"), WorkspaceIcon::Back, QSize(40, 40), 24, color,
                                m_left);
        connect(back, &QToolButton::clicked, this, [this] { m_context.ui().popRoute(); });
        row->addWidget(back);
        break;
    }
    }
    m_row->addWidget(m_left);
}

// Apart from the theme, state that rebuildRight uses to choose or colour its widgets has to be in
// here, or a change of it would not show. A note "n1" in focused text mode, with no other mark
// set, gives "n1|||TEXT|focus|||". The grid and favourite states are left out because buildMenu
// reads them anew for each menu.
QString AppBarController::stateKey() const
{
    const NoteMachine &notes = m_context.notes();
    const EditorMachine &editor = m_context.editor();
    const QString id = notes.curEntity ? notes.curEntity->id : QString();
    QStringList key{id,
                    notes.isFileCenter ? QStringLiteral("fc") : QString(),
                    notes.recycleList.contains(id) ? QStringLiteral("rec") : QString(),
                    editor.mode(),
                    editor.isEditorFocused() ? QStringLiteral("focus") : QString(),
                    isNarrow() ? QStringLiteral("narrow") : QString(),
                    isPortrait() ? QStringLiteral("portrait") : QString(),
                    m_context.cloud().isEncryptOpen(notes) ? QStringLiteral("cloud") : QString()};
    return key.join(QLatin1Char('|'));
}

// Runs on each change signal and resize, so it returns early when the key is the same; without a
// right group it builds one whatever the key says.
void AppBarController::refresh()
{
    const QString key = stateKey();
    if (m_right && key == m_key)
        return;
    m_key = key;
    rebuildRight();
}

// The phone gets the sync button alone, a bar without a note or in the file center gets nothing,
// and a recycled note gets just the menu. The group joins the row before these early returns, so
// refresh can skip the next rebuild even when it is empty.
void AppBarController::rebuildRight()
{
    delete m_right;
    m_right = new QWidget(this);
    m_right->setObjectName(QStringLiteral("appBarActions"));
    auto *row = new QHBoxLayout(m_right);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_row->addWidget(m_right);

    NoteMachine &notes = m_context.notes();
    EditorMachine &editor = m_context.editor();
    CloudSyncService &cloud = m_context.cloud();
    if (m_form == Form::Phone) {
        row->addWidget(cloud.createCloudSyncButton(m_context, m_right));
        return;
    }
    const std::shared_ptr<Entity> note = notes.curEntity;
    if (notes.isFileCenter || !note)
        return;

    auto addMore = [this, row] {
        auto *more = iconButton(QStringLiteral("moreButton"), WorkspaceIcon::More, QSize(50, 30), 24,
                                barIconColor(), m_right);
        more->setToolTip(S::current().more());
        more->setStyleSheet(QStringLiteral("QToolButton { padding: 0 10px 0 4px; }"));
        connect(more, &QToolButton::clicked, this, [this, more] {
            // Built at each click, so texts and icons fit the present state. The parent is the
            // bar, not the button, because the right group can be rebuilt while the menu is open;
            // WA_DeleteOnClose frees the menu afterwards.
            QMenu *menu = buildMenu(this);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            connect(menu, &QMenu::triggered, this, [this](QAction *action) {
                m_actions->runMenu(action->data().toString(), this);
            });
            menu->popup(more->mapToGlobal(QPoint(0, 50)));
        });
        row->addWidget(more);
    };

    if (notes.recycleList.contains(note->id)) {
        addMore();
        return;
    }
    const bool narrow = isNarrow();
    const bool portrait = isPortrait();
    const int a = m_form == Form::Note ? 6 : 4;
    if (m_form == Form::Pad) {
        // Stays null in the other modes, for unfocused text, or when the factory returns null; the
        // group then starts with the sync button.
        QWidget *lead = nullptr;
        if (editor.mode() == QLatin1String("PAINT")) {
            lead = m_context.editorViews().createDrawTool(m_context, narrow, portrait, m_right);
            if (lead)
                lead->setObjectName(QStringLiteral("drawTool"));
        } else if (editor.mode() == QLatin1String("TEXT") && editor.isEditorFocused()) {
            lead = m_context.editorViews().createToolPanelPad(m_context, portrait, narrow, m_right);
            if (lead)
                lead->setObjectName(QStringLiteral("toolPanelPad"));
        }
        if (lead)
            row->addWidget(lead);
        row->addWidget(cloud.createCloudSyncButton(m_context, m_right));
    }
    // The order here is the order of the buttons, and the names are the ones switchMode compares
    // with.
    const struct
    {
        const char *mode;
        WorkspaceIcon icon;
        QSize box;
        int iconSize;
    } modes[] = {{"TEXT", WorkspaceIcon::Keyboard, QSize(42, 30), 26 - a},
                 {"PAINT", WorkspaceIcon::Pen, QSize(30, 30), 26 - a},
                 {"MIND", WorkspaceIcon::MindMap, QSize(30, 30), 28 - a},
                 {"FLOW", WorkspaceIcon::FlowChart, QSize(30, 30), 26 - a},
                 {"RELATION", WorkspaceIcon::Relation, QSize(30, 30), 26 - a}};
    for (const auto &m : modes) {
        const QString mode = QString::fromLatin1(m.mode);
        const QColor color = editor.mode() == mode ? QColor::fromRgba(kPresentModeColor) : barIconColor();
        auto *button = iconButton(QStringLiteral("mode_") + mode, m.icon, m.box, m.iconSize, color, m_right);
        connect(button, &QToolButton::clicked, m_actions, [this, mode] { m_actions->switchMode(mode); });
        row->addWidget(button);
    }
    addMore();
}

QStringList AppBarController::rightItems() const
{
    QStringList names;
    if (!m_right)
        return names;
    // The children also include the layout, which the cast to QWidget drops. They come in the
    // order of creation, which matches the row.
    for (QObject *child : m_right->children()) {
        if (auto *w = qobject_cast<QWidget *>(child))
            names.append(w->objectName());
    }
    return names;
}

// Finds the button by the name rebuildRight gave it, "mode_PAINT" for "PAINT". Null when the group
// has no mode buttons; the pointer does not outlive the next rebuild.
QToolButton *AppBarController::modeButton(const QString &mode) const
{
    return m_right ? m_right->findChild<QToolButton *>(QStringLiteral("mode_") + mode) : nullptr;
}

QMenu *AppBarController::buildMenu(QWidget *parent) const
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("appBarMenu"));
    menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: 48px; font-size: 14px;"
                                       " padding: 0 16px 0 8px; }"));
    const NoteMachine &notes = m_context.notes();
    const bool gridShown = m_context.editor().isShowBg();
    const bool fav = notes.curEntity && notes.favList.contains(notes.curEntity->id);
    const QColor text = menu->palette().color(QPalette::WindowText);
    for (const QString &value : m_actions->menuValues()) {
        // Qt reads a single & in an action's text as a shortcut mark, so it is doubled: "A & B"
        // becomes " A && B" and is shown with one &.
        QAction *action = menu->addAction(workspaceIcon(menuIcon(value, gridShown, fav), text, 24),
                                          QLatin1Char(' ') + QString(m_actions->menuLabel(value)).replace(QLatin1Char('&'), QStringLiteral("&&")));
        // The untranslated key travels with the action, so runMenu does not depend on the text
        // shown.
        action->setData(value);
    }
    return menu;
}

// The size reaches the key only as narrow and portrait: a window 500 high going from 900 to 700
// wide rebuilds nothing, going on to 550 does.
void AppBarController::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    refresh();
}

void AppBarController::paintEvent(QPaintEvent *)
{
    const ThemePalette &theme = currentAppTheme().palette;
    QPainter p(this);
    p.fillRect(rect(), theme.appBarBackground.isValid() ? theme.appBarBackground
                                                        : palette().color(QPalette::Window));
}

#include "moc_app_bar_controller.cpp"
