#pragma once

#include <QWidget>

class QMenu;
class WorkspaceContext;

// The top of the desktop's left pane: "Log in" with the placeholder avatar while nobody is signed
// in (no login token), else the user's avatar and name (the account while the name is not set;
// cut at 86 wide) with a down arrow, which open the account menu ("Account & Cloud", "Logout",
// "Logout and clear local data"); and in both states the cloud sync button at the top right. It
// switches state when the sign-in or the shown name changes.
class UserLabel : public QWidget
{
    Q_OBJECT
public:
    explicit UserLabel(WorkspaceContext &context, QWidget *parent = nullptr);

    [[nodiscard]] bool isSignedIn() const { return !m_name.isEmpty(); }
    [[nodiscard]] QWidget *loginRow() const { return m_login; }
    [[nodiscard]] QWidget *accountRow() const { return m_account; }
    [[nodiscard]] QWidget *cloudSyncButton() const { return m_cloud; }
    // The shown text: "Log in" or the name as cut.
    [[nodiscard]] QString shownText() const;

    // The account menu; each action's data is its value ("user", "logout", "clean").
    [[nodiscard]] QMenu *buildMenu(QWidget *parent) const;
    void runMenu(const QString &value);
    // "Log in".
    void login();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    void place();

    WorkspaceContext &m_context;
    QString m_name;
    bool m_built = false;
    QWidget *m_login = nullptr;
    QWidget *m_account = nullptr;
    QWidget *m_cloud = nullptr;
    class QLabel *m_text = nullptr;
};
