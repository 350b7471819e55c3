#pragma once

#include "workspace/choice_dialog.h"

class QLineEdit;

// Asks for the text of one tag: the title "Enter tag", a one-line field (focused when the dialog
// opens), Cancel and Save. Save or Enter submits the text as typed (neither trimmed nor checked:
// the opener decides); Cancel or Esc cancels; any other close counts as cancel. Each opening
// starts empty.
class TagDialog : public ChoiceDialog
{
    Q_OBJECT
public:
    TagDialog(std::function<void(const QString &)> onSubmit, std::function<void()> onCancel,
              QWidget *parent = nullptr);

    static TagDialog *ask(QWidget *anchor, std::function<void(const QString &)> onSubmit,
                          std::function<void()> onCancel);

    [[nodiscard]] QLineEdit *field() const { return m_field; }

protected:
    void runSubmit() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    std::function<void(const QString &)> m_onSubmit;
    QLineEdit *m_field = nullptr;
};
