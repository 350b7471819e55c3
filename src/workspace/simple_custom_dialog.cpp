#include "workspace/simple_custom_dialog.h"

#include "l10n/s.h"

#include <QVBoxLayout>

SimpleCustomDialog::SimpleCustomDialog(const QString &title, QWidget *body, QWidget *parent)
    : ChoiceDialog(parent, title, QMargins(6, 20, 6, 20))
{
    setObjectName(QStringLiteral("simpleCustomDialog"));
    if (body) {
        body->setParent(this);
        content()->addWidget(body);
    }
    addCloseButton(S::current().close());
}

SimpleCustomDialog *SimpleCustomDialog::ask(QWidget *anchor, const QString &title, QWidget *body)
{
    auto *dialog = new SimpleCustomDialog(title, body, anchor ? anchor->window() : nullptr);
    dialog->showOver(anchor);
    return dialog;
}

#include "moc_simple_custom_dialog.cpp"
