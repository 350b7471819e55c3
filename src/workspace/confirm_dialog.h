#pragma once

#include "workspace/choice_dialog.h"

#include <functional>

class QLabel;

// The one confirm dialog: a title, a message and the buttons "Cancel" and "Confirm", in the frame
// every dialog shares (ChoiceDialog). Exactly one of the two handlers runs, once, however the
// dialog is closed; a tap outside it cancels.
class ConfirmDialog : public ChoiceDialog
{
    Q_OBJECT
public:
    // Opens the dialog over the window of `anchor` without blocking.
    static ConfirmDialog *ask(QWidget *anchor, const QString &title, const QString &message,
                              std::function<void()> onConfirm, std::function<void()> onCancel);

    // Asks over the window of `anchor` and waits for the answer: true only for the confirm button
    // (`confirmText`). For questions whose confirm button loses something: Enter does not
    // confirm, and Esc, a tap outside and `cancelText` all keep things as they are.
    static bool askAndWait(QWidget *anchor, const QString &title, const QString &message,
                           const QString &confirmText, const QString &cancelText);

    [[nodiscard]] QLabel *message() const { return m_message; }

private:
    ConfirmDialog(QWidget *parent, const QString &title, const QString &message, const QString &confirmText,
                  const QString &cancelText);
    void runSubmit() override;

    QLabel *m_message = nullptr;
    std::function<void()> m_onConfirm;
};
