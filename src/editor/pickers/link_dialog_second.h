#pragma once

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;

// The address-only dialog (the flowchart asks with it for the address of a network image): a
// title, one address field focused on open, Cancel and Confirm. Enter confirms, Escape cancels;
// exactly one of the two callbacks runs, once, however the dialog goes away.
class LinkDialogSecond : public QDialog
{
    Q_OBJECT
public:
    LinkDialogSecond(const QString &title, const QString &url, std::function<void(const QString &)> onSubmit,
                     std::function<void()> onCancel, QWidget *parent = nullptr);
    ~LinkDialogSecond() override;

    // Opens the dialog over `parent`'s window without blocking; it deletes itself when closed.
    static LinkDialogSecond *ask(QWidget *parent, const QString &title, const QString &url,
                                 std::function<void(const QString &)> onSubmit, std::function<void()> onCancel);

    [[nodiscard]] QLineEdit *urlField() const { return m_url; }
    [[nodiscard]] QPushButton *confirmButton() const { return m_confirm; }
    [[nodiscard]] QPushButton *cancelButton() const { return m_cancelButton; }

    void submit();
    void cancel();

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    std::function<void(const QString &)> m_onSubmit;
    std::function<void()> m_onCancel;
    bool m_done = false;
    QLineEdit *m_url = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_confirm = nullptr;
};
