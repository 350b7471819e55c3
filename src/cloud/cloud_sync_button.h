#pragma once

#include <QToolButton>
#include <QWidget>

class CloudApi;
class QCheckBox;
class QLabel;
class QVBoxLayout;
class WorkspaceContext;

// The cloud sync button of the user label and the app bar. Its picture says whether cloud sync
// can run and whether a synchronisation runs (then with the notes done / total); pressing it
// starts a synchronisation and reloads the open note, or leads to the login page or the account
// and cloud page.
class CloudSyncButton final : public QToolButton
{
    Q_OBJECT
public:
    CloudSyncButton(WorkspaceContext &context, CloudApi &api, QWidget *parent = nullptr);

    enum class State { Offline, Idle, Busy };
    [[nodiscard]] State state() const;
    // The progress text while busy ("10/25"), else empty.
    [[nodiscard]] QString progressText() const;
    // How long after a press without sign-in the login warning shows (ms).
    static int loginToastDelayMs;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void press();

    WorkspaceContext &m_context;
    CloudApi &m_api;
    QTimer *m_spin = nullptr;
    int m_angle = 0;
};

// The cloud sync section of the account and cloud page: the cloud sync switch and the row of the
// sync password.
class CloudSyncSettings final : public QWidget
{
    Q_OBJECT
public:
    CloudSyncSettings(WorkspaceContext &context, CloudApi &api, QWidget *parent = nullptr);

    [[nodiscard]] QCheckBox *cloudSwitch() const { return m_switch; }
    // Presses the sync password row.
    void pressPasswordRow();

private:
    void rebuild();
    void toggled(bool on);

    WorkspaceContext &m_context;
    CloudApi &m_api;
    QCheckBox *m_switch = nullptr;
    QLabel *m_switchSubtitle = nullptr;
    QVBoxLayout *m_rows = nullptr;
};

// Uploads the pending attachments of every live note, keeping only the open note loaded.
void allFileSync(WorkspaceContext &context, CloudApi &api);
