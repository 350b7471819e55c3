/*
 * Builds the menu pane and keeps its rows in step with the app's state. The constructor makes the
 * tree and the three bottom rows, which are placed by hand in place() on each resize instead of by
 * a layout. Taps go out to the file centre service or the page navigation; the selection comes
 * back through NoteMachine's changed signal and refresh(). Theme and language changes rewrite the
 * labels and icons in place, finding them by the object names given when the rows were built.
 */
#include "workspace/menu_drawer.h"

#include "l10n/s.h"
#include "store/app_theme_notifier.h"
#include "store/note_machine.h"
#include "workspace/file_center_service.h"
#include "workspace/fold_actions.h"
#include "workspace/fold_list.h"
#include "workspace/fold_machine.h"
#include "workspace/fold_rules.h"
#include "workspace/menu_item.h"
#include "workspace/recycle_item.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_icons.h"
#include "workspace/workspace_ui.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace {
// A menu row's content: a 22 by 20 icon button (icon 17) and the text; both run `tap`.
QWidget *rowContent(WorkspaceIcon icon, const QString &text, const QString &name,
                    const std::function<void()> &tap)
{
    // Made without a parent; the MenuItem that receives it takes it over.
    auto *content = new QWidget();
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(4, 0, 0, 0);
    row->setSpacing(6);
    auto *button = new QToolButton(content);
    button->setObjectName(name + QStringLiteral("Icon"));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(22, 20);
    button->setIconSize(QSize(17, 17));
    button->setIcon(workspaceIcon(icon, MenuItem::textColor(), 17));
    // The button handles its own clicks, so it needs the callback. A click on the label is passed
    // up to the MenuItem, which runs its own onTap.
    QObject::connect(button, &QToolButton::clicked, content, [tap] { tap(); });
    row->addWidget(button);
    auto *label = new QLabel(text, content);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(name + QStringLiteral("Text"));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, MenuItem::textColor());
    label->setPalette(p);
    row->addWidget(label, 1);
    return content;
}
} // namespace

MenuDrawer::MenuDrawer(WorkspaceContext &context, int width, bool isPhone, bool isPad,
                       QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_isPhone(isPhone)
    , m_isPad(isPad)
{
    setObjectName(QStringLiteral("menuDrawer"));
    setFixedWidth(width);
    const bool touch = isPhone || isPad;
    // The machine has to exist before the tree, which is given a reference to it.
    m_fold = new FoldMachine(this);
    m_tree = new FoldList(context, *m_fold, width, touch, this);
    const S &s = S::current();
    // No trailing widget is passed, and -1 selects the default trailing width, so the column stays
    // reserved.
    m_fileCenter = new MenuItem(context.notes().isFileCenter,
                                rowContent(WorkspaceIcon::FileCenter, s.files(), QStringLiteral("fileCenter"),
                                           [this] { toggleFileCenter(); }),
                                nullptr, width, -1, [this] { toggleFileCenter(); }, touch, this);
    m_fileCenter->setObjectName(QStringLiteral("fileCenterRow"));
    m_recycle = new RecycleItem(context, width, this);
    m_settings = new MenuItem(false,
                              rowContent(WorkspaceIcon::Settings, s.setting(), QStringLiteral("settings"),
                                         [this] { openSettings(); }),
                              nullptr, width, -1, [this] { openSettings(); }, touch, this);
    m_settings->setObjectName(QStringLiteral("settingsRow"));
    connect(&context.notes(), &NoteMachine::changed, this, &MenuDrawer::refresh);
    connect(&AppThemeNotifier::instance(), &AppThemeNotifier::changed, this, &MenuDrawer::applyLook);
}

// Icons and palettes hold the colour they were built with, so a new theme needs them made again.
// The names here have to match the prefixes passed to rowContent(), or the lookup finds nothing
// and the row keeps its old look.
void MenuDrawer::applyLook()
{
    const QColor text = MenuItem::textColor();
    const std::pair<const char *, WorkspaceIcon> rows[] = {{"fileCenter", WorkspaceIcon::FileCenter},
                                                           {"settings", WorkspaceIcon::Settings}};
    for (const auto &[name, icon] : rows) {
        if (auto *button = findChild<QToolButton *>(QLatin1String(name) + QStringLiteral("Icon")))
            button->setIcon(workspaceIcon(icon, text, 17));
        if (auto *label = findChild<QLabel *>(QLatin1String(name) + QStringLiteral("Text"))) {
            QPalette p = label->palette();
            p.setColor(QPalette::WindowText, text);
            label->setPalette(p);
        }
    }
    update();
}

void MenuDrawer::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange)
        return;
    // The labels hold copies of the strings, so they are set again from the current language.
    if (auto *label = findChild<QLabel *>(QStringLiteral("fileCenterText")))
        label->setText(S::current().files());
    if (auto *label = findChild<QLabel *>(QStringLiteral("settingsText")))
        label->setText(S::current().setting());
}

void MenuDrawer::setCloseDrawer(std::function<void()> closeDrawer)
{
    // Copies first and moves afterwards; in the other order the tree's actions would get a
    // moved-from function.
    m_tree->actions()->closeDrawer = closeDrawer;
    m_recycle->closeDrawer = std::move(closeDrawer);
}

// Leaves the row's selection alone: refresh() reads it from the notes when they signal a change.
void MenuDrawer::toggleFileCenter()
{
    m_context.fileCenter().setIsFileCenter(m_context.notes());
}

void MenuDrawer::openSettings()
{
    m_context.ui().pushNamed(QStringLiteral("/settings"));
}

void MenuDrawer::refresh()
{
    m_fileCenter->setSelected(m_context.notes().isFileCenter);
}

void MenuDrawer::place()
{
    const int top = (m_isPhone || m_isPad) ? 54 : 8;
    // The tree's height follows the window, not the pane, while the rows below are measured from
    // the pane's own bottom.
    const double windowHeight = window() ? window()->height() : height();
    m_tree->setGeometry(0, top, width(), qMax(0, foldListHeight(windowHeight, m_isPhone, m_isPad)));
    // The offsets are measured to each row's bottom edge: in a pane 700 high the rows end at 620,
    // 656 and 692, whatever their height.
    m_fileCenter->move(0, height() - 80 - m_fileCenter->height());
    m_recycle->move(0, height() - 44 - m_recycle->height());
    m_settings->move(0, height() - 8 - m_settings->height());
}

void MenuDrawer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void MenuDrawer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The same colour that MenuItem paints beneath its tint, so the rows blend into the pane.
    p.fillRect(rect(), MenuItem::menuColor());
}

#include "moc_menu_drawer.cpp"
