#include "workspace/tag_dialog.h"

#include "l10n/s.h"
#include "workspace/input_field_style.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

TagDialog::TagDialog(std::function<void(const QString &)> onSubmit, std::function<void()> onCancel,
                     QWidget *parent)
    : ChoiceDialog(parent, S::current().typTag(), QMargins(6, 10, 6, 10))
    , m_onSubmit(std::move(onSubmit))
{
    setObjectName(QStringLiteral("tagDialog"));
    setCancelHandler(std::move(onCancel));
    auto *box = new QWidget(this);
    box->setFixedSize(280, 80);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(20, 0, 20, 10);
    column->addStretch(1);
    m_field = new QLineEdit(box);
    m_field->setObjectName(QStringLiteral("tagField"));
    m_field->setPlaceholderText(S::current().inputTagText());
    styleDialogInputField(m_field);
    column->addWidget(m_field);
    content()->addWidget(box);
    addButtons(S::current().save());
    m_field->installEventFilter(this);
    connect(m_field, &QLineEdit::returnPressed, this, &ChoiceDialog::submit);
}

TagDialog *TagDialog::ask(QWidget *anchor, std::function<void(const QString &)> onSubmit,
                          std::function<void()> onCancel)
{
    auto *dialog = new TagDialog(std::move(onSubmit), std::move(onCancel),
                                 anchor ? anchor->window() : nullptr);
    dialog->showOver(anchor);
    return dialog;
}

void TagDialog::showEvent(QShowEvent *event)
{
    ChoiceDialog::showEvent(event);
    m_field->setFocus(Qt::PopupFocusReason);
}

bool TagDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        cancel();
        return true;
    }
    return ChoiceDialog::eventFilter(watched, event);
}

void TagDialog::runSubmit()
{
    if (auto handler = std::exchange(m_onSubmit, nullptr))
        handler(m_field->text());
}

#include "moc_tag_dialog.cpp"
