#include "workspace/left_side.h"

#include "l10n/s.h"
#include "store/app_theme.h"
#include "workspace/caption_drag_area.h"
#include "workspace/recycle_item.h"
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
}

void LeftSide::fill()
{
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("menuPane"));
    m_content->setFixedWidth(kMenuPaneWidth - 1);
    m_content->setAutoFillBackground(true);
    QPalette p = m_content->palette();
    p.setColor(QPalette::Window, currentAppTheme().palette.onPrimary);
    m_content->setPalette(p);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The user label comes with the menu drawer; the strip already moves the window.
    auto *strip = new CaptionDragArea(m_content);
    strip->setObjectName(QStringLiteral("userLabelStrip"));
    strip->setFixedSize(kMenuPaneWidth - 1, 40);
    column->addWidget(strip);
    // The note tree and the menu drawer's entries are not built yet: this space stays plain.
    auto *menu = new QWidget(m_content);
    menu->setObjectName(QStringLiteral("menuDrawer"));
    column->addWidget(menu, 1);
    column->addWidget(new RecycleItem(m_context, kMenuPaneWidth - 1, m_content));
    column->addSpacing(12);
    static_cast<QVBoxLayout *>(layout())->addWidget(m_content);
}

void LeftSide::empty()
{
    m_content->hide();
    m_content->deleteLater();
    m_content = nullptr;
}
