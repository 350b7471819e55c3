/*
 * Builds a fixed-height row with a back arrow, a centred title and a spacer, all owned by the bar
 * through Qt parenting. Colours are kept apart from construction: applyLook() runs once at the end
 * of the constructor and again on each theme change. It finds the arrow by its object name, so
 * that name must stay the same in both places.
 */
#include "workspace/back_title_bar.h"

#include "store/app_theme.h"
#include "store/app_theme_notifier.h"
#include "workspace/workspace_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

BackTitleBar::BackTitleBar(const QString &title, std::function<void()> onBack, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("backTitleBar"));
    setFixedHeight(50);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    auto *back = new QToolButton(this);
    back->setObjectName(QStringLiteral("backButton"));
    back->setAutoRaise(true);
    back->setIconSize(QSize(24, 24));
    back->setFixedSize(40, 40);
    connect(back, &QToolButton::clicked, this, [onBack = std::move(onBack)] {
        // An empty handler is allowed; calling an empty std::function would throw
        // std::bad_function_call.
        if (onBack)
            onBack();
    });
    row->addWidget(back);
    m_title = new QLabel(title, this);
    // Plain text shows a title such as "<b>x</b>" literally, where a label left to itself would
    // detect markup.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(QStringLiteral("pageTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    QFont font = m_title->font();
    font.setPixelSize(18);
    font.setBold(true);
    m_title->setFont(font);
    row->addWidget(m_title, 1);
    row->addSpacing(40); // keeps the title centred against the back arrow
    // Needs the arrow and m_title in place, as applyLook() uses m_title without a null check.
    applyLook();
    connect(&AppThemeNotifier::instance(), &AppThemeNotifier::changed, this, &BackTitleBar::applyLook);
}

void BackTitleBar::applyLook()
{
    // The arrow in the theme's text colour, so that it stands out on a dark page too.
    const QColor text = currentAppTheme().palette.textColor.isValid() ? currentAppTheme().palette.textColor
                                                                      : palette().color(QPalette::WindowText);
    if (auto *back = findChild<QToolButton *>(QStringLiteral("backButton")))
        back->setIcon(workspaceIcon(WorkspaceIcon::Back, text, 24));
    QPalette p = m_title->palette();
    p.setColor(QPalette::WindowText, text);
    m_title->setPalette(p);
}

void BackTitleBar::setTitle(const QString &title)
{
    m_title->setText(title);
}

QString BackTitleBar::title() const
{
    return m_title->text();
}

#include "moc_back_title_bar.cpp"
