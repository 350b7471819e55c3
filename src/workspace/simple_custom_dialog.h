#pragma once

#include "workspace/choice_dialog.h"

// The message dialog: the title, a body view that sets its own size, and one "Close" button of
// 290 px that closes the dialog and calls nothing.
class SimpleCustomDialog : public ChoiceDialog
{
    Q_OBJECT
public:
    SimpleCustomDialog(const QString &title, QWidget *body, QWidget *parent = nullptr);

    static SimpleCustomDialog *ask(QWidget *anchor, const QString &title, QWidget *body);

protected:
    void runSubmit() override {}
};
