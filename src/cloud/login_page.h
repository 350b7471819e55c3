#pragma once

#include <QWidget>

class CloudApi;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class VerifyCodeBtn;
class WorkspaceContext;

// The page of "/login": sign-in by password (tab 0) or by verification code (tab 1, which also
// signs a new user up). Both tabs share the account text and the agreement checkbox. After a
// sign-in it fetches the profile, hands the note store to the account, closes and, when the
// user's cloud sync is on, starts the full synchronisation. Without a configured cloud service it
// says so and offers the service settings.
class LoginPage : public QWidget
{
    Q_OBJECT
public:
    LoginPage(WorkspaceContext &context, CloudApi &api, QWidget *parent = nullptr);

    // Runs the checks in order and, when all pass, signs in the way of the tab shown.
    void submit();
    [[nodiscard]] int currentTab() const;
    void setCurrentTab(int index);
    [[nodiscard]] bool isBusy() const { return m_busy; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void afterSignIn(bool noAccountBefore);
    void refreshService();
    void setAccountText(const QString &text, QLineEdit *from);

    WorkspaceContext &m_context;
    CloudApi &m_api;
    QLabel *m_notice = nullptr;
    QTabBar *m_tabs = nullptr;
    QStackedWidget *m_panes = nullptr;
    QLineEdit *m_account0 = nullptr;
    QLineEdit *m_account1 = nullptr;
    QLineEdit *m_password = nullptr;
    QLineEdit *m_code = nullptr;
    QCheckBox *m_agree0 = nullptr;
    QCheckBox *m_agree1 = nullptr;
    VerifyCodeBtn *m_codeButton = nullptr;
    bool m_isSelected = false;
    bool m_busy = false;
};
