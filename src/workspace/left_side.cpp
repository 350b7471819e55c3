/*
 * Creates the menu pane's widgets in fill() and discards them in empty(), so they exist only
 * between the two calls. m_content is null outside that time, and applyLook() relies on this.
 */
#include "workspace/left_side.h"

#include "l10n/s.h"
#include "store/app_theme.h"
#include "store/app_theme_notifier.h"
#include "workspace/caption_drag_area.h"
#include "workspace/menu_drawer.h"
#include "workspace/user_label.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_layout.h"

#include <QLabel>
#include <QVBoxLayout>

LeftSide::LeftSide(WorkspaceContext &context, QWidget *parent)
    : SlidingPane(kMenuPaneWidth, parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("leftSide"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    connect(&AppThemeNotifier::instance(), &AppThemeNotifier::changed, this, &LeftSide::applyLook);
}

void LeftSide::applyLook()
{
    // The theme can change while the pane is empty; fill() calls this again for the new content.
    if (!m_content)
        return;
    QPalette p = m_content->palette();
    p.setColor(QPalette::Window, currentAppTheme().palette.onPrimary);
    m_content->setPalette(p);
}

void LeftSide::fill()
{
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("menuPane"));
    m_content->setFixedWidth(kMenuPaneWidth - 1);
    m_content->setAutoFillBackground(true);
    // Needs m_content, so it comes after the widget is created.
    applyLook();
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The strip moves the window when dragged on a free spot and holds the user label.
    auto *strip = new CaptionDragArea(m_content);
    strip->setObjectName(QStringLiteral("userLabelStrip"));
    strip->setFixedSize(kMenuPaneWidth - 1, 40);
    auto *stripLayout = new QVBoxLayout(strip);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    stripLayout->addWidget(new UserLabel(m_context, strip));
    column->addWidget(strip);
    // The stretch of 1 gives the drawer all the height that the 40 px strip leaves.
    column->addWidget(new MenuDrawer(m_context, kMenuPaneWidth - 1, false, false, m_content), 1);
    static_cast<QVBoxLayout *>(layout())->addWidget(m_content);
}

void LeftSide::empty()
{
    // deleteLater() acts only once control is back in the event loop, so the widget is hidden at
    // once and the pointer cleared, which keeps applyLook() off a dying widget.
    m_content->hide();
    m_content->deleteLater();
    m_content = nullptr;
}

#include "moc_left_side.cpp"
