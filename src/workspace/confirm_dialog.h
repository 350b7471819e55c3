#pragma once

#include <QDialog>

#include <functional>

// The one confirm dialog: a title, a message and the buttons "Cancel" and "Confirm". Exactly one
// of the two handlers runs, once, however the dialog is closed.
class ConfirmDialog : public QDialog
{
    Q_OBJECT
public:
    // Opens the dialog over the window of `anchor` without blocking.
    static ConfirmDialog *ask(QWidget *anchor, const QString &title, const QString &message,
                              std::function<void()> onConfirm, std::function<void()> onCancel);

private:
    ConfirmDialog(QWidget *parent, const QString &title, const QString &message);
    std::function<void()> m_onConfirm;
    std::function<void()> m_onCancel;
};
