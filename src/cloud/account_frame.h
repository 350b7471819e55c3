#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QVBoxLayout;
class WorkspaceContext;

// The frame the account pages share: an app bar with a back arrow and the title, and a form
// 400 wide (the window width on a phone) centred at the top, scrolling when the window is low.
class AccountFrame : public QWidget
{
    Q_OBJECT
public:
    AccountFrame(WorkspaceContext &context, const QString &title, QWidget *parent = nullptr);

    // Where the page puts its rows.
    [[nodiscard]] QVBoxLayout *form() const { return m_form; }
    [[nodiscard]] int formWidth() const;
    [[nodiscard]] WorkspaceContext &context() const { return m_context; }

    // A labelled field row: the label above, the hint inside; `secret` shows "•" per character.
    QLineEdit *addField(const QString &objectName, const QString &label, const QString &hint, bool secret = false,
                        QWidget *trailing = nullptr);
    // An error toast over this page.
    void toastError(const QString &text);
    void toastSuccess(const QString &text);

protected:
    WorkspaceContext &m_context;
    QVBoxLayout *m_form = nullptr;
};
