/*
 * Builds and paints the recycle-bin row of the menu. Taps on the icon and on the rest of the row
 * both end in open(), while the clean button has its own path to clean(). The hover state drives
 * the background and, on the desktop, whether the clean button is shown. Theme changes reapply
 * icons and colours, language changes reset the texts, and store changes repaint the row.
 */
#include "workspace/recycle_item.h"

#include "l10n/s.h"
#include "store/app_theme.h"
#include "store/app_theme_notifier.h"
#include "store/note_machine.h"
#include "workspace/menu_item.h"
#include "workspace/note_row_actions.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

RecycleItem::RecycleItem(WorkspaceContext &context, int width, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("recycleItem"));
    setFixedSize(width, 36);
    setAttribute(Qt::WA_Hover);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 8, 0);
    row->setSpacing(8);
    m_icon = new QToolButton(this);
    m_icon->setObjectName(QStringLiteral("recycleIcon"));
    m_icon->setAutoRaise(true);
    m_icon->setIconSize(QSize(18, 18));
    m_icon->setFocusPolicy(Qt::NoFocus);
    row->addWidget(m_icon);
    m_label = new QLabel(S::current().recycle(), this);
    m_label->setObjectName(QStringLiteral("recycleLabel"));
    m_label->setFixedWidth(qMax(0, width - 66));
    row->addWidget(m_label);
    row->addStretch(1);
    m_clean = new QToolButton(this);
    m_clean->setObjectName(QStringLiteral("recycleClean"));
    m_clean->setAutoRaise(true);
    m_clean->setFixedSize(20, 20);
    m_clean->setToolTip(S::current().recycleClean());
    m_clean->setFocusPolicy(Qt::NoFocus);
    m_clean->setIconSize(QSize(14, 14));
    row->addWidget(m_clean);
    applyLook();
    // The colours are baked into the icons, the label's palette and a style sheet, so a repaint
    // alone would not pick up a new theme.
    connect(&AppThemeNotifier::instance(), &AppThemeNotifier::changed, this, &RecycleItem::applyLook);

    connect(m_icon, &QToolButton::clicked, this, &RecycleItem::open);
    connect(m_clean, &QToolButton::clicked, this, &RecycleItem::clean);
    // The background depends on the store's current folder, so a change there must repaint the
    // row. qOverload picks the update() without arguments.
    connect(&context.notes(), &NoteMachine::changed, this, qOverload<>(&QWidget::update));
    updateClean();
}

void RecycleItem::applyLook()
{
    const ThemePalette &theme = currentAppTheme().palette;
    const QColor text = MenuItem::textColor();
    m_icon->setIcon(workspaceIcon(WorkspaceIcon::Recycle, text, 18));
    QPalette p = m_label->palette();
    p.setColor(QPalette::WindowText, text);
    m_label->setPalette(p);
    // A white glyph on a round patch of the theme's accent: visible on a light and a dark menu.
    const QColor patch = theme.primary.isValid() ? theme.primary : QColor(0xFF757575);
    m_clean->setIcon(workspaceIcon(WorkspaceIcon::Clean, Qt::white, 14));
    m_clean->setStyleSheet(QStringLiteral("QToolButton#recycleClean { background: %1; border: none;"
                                          " border-radius: 10px; }")
                               .arg(patch.name()));
    update();
}

void RecycleItem::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        m_label->setText(S::current().recycle());
        m_clean->setToolTip(S::current().recycleClean());
    }
}

void RecycleItem::open()
{
    NoteRowActions actions(m_context);
    // closeDrawer is read at the moment of the tap, so the owner may set it after construction.
    actions.openRecycleBin(closeDrawer);
}

void RecycleItem::clean()
{
    NoteRowActions(m_context).emptyRecycleBin(this);
}

void RecycleItem::setHovered(bool hovered)
{
    // Without a change there is nothing to show or hide and no repaint is needed.
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    updateClean();
    update();
}

void RecycleItem::updateClean()
{
    const bool desktop = m_context.deviceType() == QLatin1String("Pc");
    // Devices other than "Pc" show the button without hovering, since a touch screen has no
    // pointer resting over the row.
    m_clean->setVisible(!desktop || m_hovered);
}

void RecycleItem::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    setHovered(true);
}

void RecycleItem::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setHovered(false);
}

void RecycleItem::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the row cancels the tap. The clean button's area is left out so that a
    // release there cannot open the bin as well. The icon reports through its own clicked signal.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())
        && !m_clean->geometry().contains(event->position().toPoint()))
        open();
    QWidget::mouseReleaseEvent(event);
}

void RecycleItem::paintEvent(QPaintEvent *)
{
    const ThemePalette &theme = currentAppTheme().palette;
    QPainter p(this);
    // An opaque base is needed first, because the hover colour and the light menu's selection
    // colour are translucent and would otherwise mix with whatever lies behind.
    p.fillRect(rect(), theme.onPrimary);
    QColor background = theme.onPrimary;
    // Hover takes precedence over the shade that marks the bin as the current folder.
    if (m_hovered) {
        background = theme.onSurfaceVariant.isValid() ? theme.onSurfaceVariant : theme.onSurface;
        background.setAlphaF(0.3f);
    } else if (m_context.notes().curFoldType == QLatin1String("RECYCLE")) {
        // A menu counts as dark only for these two exact colours. There the selection is a lighter
        // solid grey, since translucent black would hardly show; elsewhere it is black at 31 /
        // 255, about 12 percent.
        const bool darkMenu = theme.onPrimary == QColor(Qt::black)
            || theme.onPrimary.rgba() == 0xFF212121u;
        background = darkMenu ? QColor(0xFF333333) : QColor(0, 0, 0, 31);
    }
    p.fillRect(rect(), background);
}

#include "moc_recycle_item.cpp"
