#pragma once

#include "cloud/account_frame.h"

class CloudApi;
class QLineEdit;
class VerifyCodeBtn;

// The page of "/account": moves the sign-in to a new phone number or e-mail address, proven by a
// code sent to the new account and the login password. On success the user is signed out and
// the page and the one beneath it close a second later.
class AccountPage : public AccountFrame
{
    Q_OBJECT
public:
    AccountPage(WorkspaceContext &context, CloudApi &api, QWidget *parent = nullptr);
    void submit();
    // Delay between the success toast and the sign-out (ms).
    int closeDelayMs = 1000;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refill();
    CloudApi &m_api;
    QLineEdit *m_old = nullptr;
    QLineEdit *m_new = nullptr;
    QLineEdit *m_code = nullptr;
    QLineEdit *m_password = nullptr;
};

// The page of "/password": sets or replaces the login password, proven by a code sent to the
// signed-in account; the new password is typed twice.
class PasswordPage : public AccountFrame
{
    Q_OBJECT
public:
    PasswordPage(WorkspaceContext &context, CloudApi &api, QWidget *parent = nullptr);
    void submit();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refill();
    CloudApi &m_api;
    QLineEdit *m_account = nullptr;
    QLineEdit *m_code = nullptr;
    QLineEdit *m_password = nullptr;
    QLineEdit *m_confirm = nullptr;
};

// The page of "/info": changes the nickname. The field follows the stored name whenever the
// store notifies.
class UserInfoPage : public AccountFrame
{
    Q_OBJECT
public:
    UserInfoPage(WorkspaceContext &context, CloudApi &api, QWidget *parent = nullptr);
    void submit();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refill();
    CloudApi &m_api;
    QLineEdit *m_name = nullptr;
};
