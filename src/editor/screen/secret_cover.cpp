/*
 * Builds a password prompt that paints over its whole area and leaves the checking to others:
 * Enter in the field and a click on the button both emit submitted with the typed text, and only
 * the flag tells them apart.
 */
#include "editor/screen/secret_cover.h"

#include "editor/toolbars/custom_text_selection_toolbar.h"
#include "l10n/s.h"
#include "store/app_theme.h"

#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

SecretCover::SecretCover(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("secretCover"));
    // No automatic fill is needed, since paintEvent covers the whole rectangle itself.
    setAutoFillBackground(false);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 120, 0, 0);
    column->setSpacing(16);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("secretPassword"));
    m_field->setEchoMode(QLineEdit::Password);
    m_field->setPlaceholderText(S().password12());
    m_field->setFixedWidth(280);
    CustomTextSelectionToolbar::install(m_field);
    column->addWidget(m_field, 0, Qt::AlignHCenter);
    m_confirm = new QPushButton(S().confirm(), this);
    m_confirm->setObjectName(QStringLiteral("secretConfirm"));
    column->addWidget(m_confirm, 0, Qt::AlignHCenter);
    column->addStretch(1);
    connect(m_field, &QLineEdit::returnPressed, this, [this] { emit submitted(m_field->text(), true); });
    connect(m_confirm, &QPushButton::clicked, this, [this] { emit submitted(m_field->text(), false); });
    // Focus given to the cover lands in the password field, so a caller need not reach for the
    // field.
    setFocusProxy(m_field);
}

void SecretCover::clear()
{
    m_field->clear();
}

void SecretCover::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Read at every paint, so a repaint picks up the current theme; an invalid colour falls back
    // to white.
    const QColor background = currentAppTheme().palette.pageBackground;
    painter.fillRect(rect(), background.isValid() ? background : QColor(Qt::white));
}

#include "moc_secret_cover.cpp"
