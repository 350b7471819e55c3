#pragma once

#include <QWidget>

class CloudApi;
class QVBoxLayout;
class WorkspaceContext;

// The account and cloud page of "/quilp": rows for the account, the name, the avatar, the login
// password and the cloud service addresses; they follow the profile. When it opens it reminds
// the user once, a second later, of a missing sign-in, login password or sync password and opens
// the page that fixes it.
class QuilpPage : public QWidget
{
    Q_OBJECT
public:
    QuilpPage(WorkspaceContext &context, CloudApi &api, QWidget *parent = nullptr);
    // Delay of the opening reminder (ms); set before the first show.
    static int reminderDelayMs;

private:
    void rebuild();
    void remind();

    WorkspaceContext &m_context;
    CloudApi &m_api;
    QVBoxLayout *m_rows = nullptr;
    QWidget *m_body = nullptr;
    bool m_reminded = false;
};
