#pragma once

#include <QTimer>
#include <QWidget>

#include <functional>

class CloudApi;
class QPushButton;
class WorkspaceContext;

// The "Send code" button beside a verification-code field. A press reads the page's account
// field, checks it (not empty; "@" in it or exactly 11 characters), asks the service to send a
// code and counts down 60 seconds ("Resend(59)" ... "Resend(1)") before it takes presses again.
// The countdown runs to its end whatever the request's outcome.
class VerifyCodeBtn : public QWidget
{
    Q_OBJECT
public:
    VerifyCodeBtn(WorkspaceContext &context, CloudApi &api, std::function<QString()> accountText,
                  QWidget *parent = nullptr);

    [[nodiscard]] bool sendEnabled() const { return m_sendEnabled; }
    [[nodiscard]] QString label() const;
    [[nodiscard]] int secondsLeft() const { return m_seconds; }
    [[nodiscard]] QPushButton *button() const { return m_button; }
    // One second of the countdown (the timer calls it; tests drive it as a clock).
    void tick();
    // The countdown's tick interval in ms (tests shorten or stop it: 0 stops the timer).
    void setTickInterval(int ms);

private:
    void press();
    void setLabel(const QString &text);

    WorkspaceContext &m_context;
    CloudApi &m_api;
    std::function<QString()> m_accountText;
    QPushButton *m_button = nullptr;
    QTimer m_timer;
    int m_tickMs = 1000;
    bool m_sendEnabled = true;
    int m_seconds = 60;
};
