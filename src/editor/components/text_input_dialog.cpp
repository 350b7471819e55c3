/*
 * Builds a modal one-line prompt whose two buttons end it through QDialog's accept and reject, so
 * the caller learns the outcome from the dialog result and reads the input with text(), which
 * still returns the typed text after a cancel.
 */
#include "editor/components/text_input_dialog.h"

#include "editor/page/dialog_frame.h"
#include "l10n/s.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TextInputDialog::TextInputDialog(const QString& title, const QString& hint, int maxLength, QWidget* parent)
    : QDialog(parent), m_field(new QLineEdit(this))
{
    setWindowTitle(title);
    setModal(true);
    frameDialog(this);
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(title, this);
    // Plain text keeps a title that contains markup characters from being rendered as rich text.
    heading->setTextFormat(Qt::PlainText);
    QFont font = heading->font();
    font.setPointSizeF(font.pointSizeF() * 1.15);
    font.setBold(true);
    heading->setFont(font);
    layout->addWidget(heading);
    m_field->setPlaceholderText(hint);
    // The field itself stops longer input, so a caller of text() needs no length check.
    m_field->setMaxLength(maxLength);
    m_field->setMinimumWidth(360);
    layout->addWidget(m_field);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(S::current().cancel(), this);
    auto* confirm = new QPushButton(S::current().confirm(), this);
    confirm->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
}

QString TextInputDialog::text() const
{
    return m_field->text();
}

#include "moc_text_input_dialog.cpp"
