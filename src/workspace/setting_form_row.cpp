/*
 * Builds one settings row and turns clicks on it into calls of its handler. The constructor lays
 * out the title, the subtitle when there is one, and then either a fixed text or an action button.
 * Clicks on the button and left clicks elsewhere on the row both end in tap(), which checks
 * isTappable() before it calls onTap. The options do not change after construction, so new texts
 * or a new state need a new row.
 */
#include "workspace/setting_form_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

SettingFormRow::SettingFormRow(Options options, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 8);
    auto *texts = new QVBoxLayout();
    texts->setSpacing(2);
    m_title = new QLabel(m_options.title, this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(QStringLiteral("rowTitle"));
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(14);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    texts->addWidget(m_title);
    if (!m_options.subtitle.isEmpty()) {
        m_subtitle = new QLabel(m_options.subtitle, this);
        m_subtitle->setTextFormat(Qt::PlainText);
        m_subtitle->setObjectName(QStringLiteral("rowSubtitle"));
        m_subtitle->setWordWrap(true);
        QFont subFont = m_subtitle->font();
        subFont.setPixelSize(12);
        m_subtitle->setFont(subFont);
        QPalette p = m_subtitle->palette();
        p.setColor(QPalette::WindowText, p.color(QPalette::PlaceholderText));
        m_subtitle->setPalette(p);
        texts->addWidget(m_subtitle);
    }
    row->addLayout(texts, 1);
    if (!m_options.rightText.isEmpty()) {
        auto *right = new QLabel(m_options.rightText, this);
        right->setTextFormat(Qt::PlainText);
        right->setObjectName(QStringLiteral("rowRightText"));
        row->addWidget(right);
        // A row with a fixed text ends here, so m_action stays null and actionButton() returns
        // null for it.
        return;
    }
    QString label = m_options.actionText;
    // With the action text "Edit" the button reads "Edit  ›"; without one it reads just "›".
    if (m_options.showArrow)
        label += (label.isEmpty() ? QString() : QStringLiteral("  ")) + QStringLiteral("\u203A");
    m_action = new QPushButton(label, this);
    m_action->setObjectName(QStringLiteral("rowAction"));
    m_action->setFlat(true);
    m_action->setMinimumWidth(72); // the arrows line up whether or not an action text stands before them
    m_action->setCursor(Qt::PointingHandCursor);
    m_action->setEnabled(m_options.enabled);
    connect(m_action, &QPushButton::clicked, this, [this] { tap(); });
    row->addWidget(m_action);
    if (isTappable())
        setCursor(Qt::PointingHandCursor);
}

void SettingFormRow::mousePressEvent(QMouseEvent *event)
{
    // Accepting the press makes this widget receive the matching release, where the tap is
    // decided.
    if (isTappable() && event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void SettingFormRow::mouseReleaseEvent(QMouseEvent *event)
{
    // Letting go outside the row cancels the tap: on a row 500 px wide, a release at x = 510 runs
    // nothing.
    if (isTappable() && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        tap();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

QString SettingFormRow::title() const
{
    return m_options.title;
}

QString SettingFormRow::subtitle() const
{
    return m_options.subtitle;
}

QString SettingFormRow::actionText() const
{
    return m_options.actionText;
}

void SettingFormRow::tap()
{
    // The button stays enabled when only the handler is missing, so the check is needed here too:
    // calling an empty std::function would throw.
    if (isTappable())
        m_options.onTap();
}

#include "moc_setting_form_row.cpp"
