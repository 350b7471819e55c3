#include "workspace/confirm_dialog.h"

#include "l10n/s.h"
#include "workspace/choice_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ConfirmDialog::ConfirmDialog(QWidget *parent, const QString &title, const QString &message)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("confirmDialog"));
    setWindowTitle(title);
    setModal(true);
    setFixedWidth(320);
    auto *column = new QVBoxLayout(this);
    auto *heading = new QLabel(title, this);
    heading->setTextFormat(Qt::PlainText);
    heading->setObjectName(QStringLiteral("confirmTitle"));
    QFont f = heading->font();
    f.setBold(true);
    heading->setFont(f);
    heading->setWordWrap(true);
    column->addWidget(heading);
    auto *text = new QLabel(message, this);
    text->setTextFormat(Qt::PlainText);
    text->setObjectName(QStringLiteral("confirmMessage"));
    text->setWordWrap(true);
    column->addWidget(text);
    auto *row = new QHBoxLayout();
    row->addStretch(1);
    auto *cancel = new QPushButton(S::current().cancel(), this);
    cancel->setObjectName(QStringLiteral("confirmCancel"));
    auto *confirm = new QPushButton(S::current().confirm(), this);
    confirm->setObjectName(QStringLiteral("confirmConfirm"));
    confirm->setDefault(true);
    row->addWidget(cancel);
    row->addWidget(confirm);
    column->addLayout(row);
    // Wrapped labels ask for height by width, which a dialog's layout does not do by itself: give
    // each the height its text needs at the dialog's width, so nothing is cut.
    const QMargins margins = column->contentsMargins();
    const int textWidth = 320 - margins.left() - margins.right();
    for (QLabel *label : {heading, text})
        label->setMinimumHeight(label->heightForWidth(textWidth));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    connect(this, &QDialog::finished, this, [this](int result) {
        auto handler = result == QDialog::Accepted ? std::exchange(m_onConfirm, nullptr)
                                                   : std::exchange(m_onCancel, nullptr);
        m_onConfirm = nullptr;
        m_onCancel = nullptr;
        if (handler)
            handler();
    });
}

ConfirmDialog::~ConfirmDialog()
{
    m_onConfirm = nullptr;
    if (auto handler = std::exchange(m_onCancel, nullptr))
        handler();
}

ConfirmDialog *ConfirmDialog::ask(QWidget *anchor, const QString &title, const QString &message,
                                  std::function<void()> onConfirm, std::function<void()> onCancel)
{
    auto *dialog = new ConfirmDialog(anchor ? anchor->window() : nullptr, title, message);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->m_onConfirm = std::move(onConfirm);
    dialog->m_onCancel = std::move(onCancel);
    ChoiceDialog::dimWindowWhileShown(dialog, anchor ? anchor->window() : nullptr);
    dialog->open();
    return dialog;
}

#include "moc_confirm_dialog.cpp"
