#pragma once

#include "cloud/account_frame.h"

class CloudApi;
class QAbstractButton;
class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;
class QVBoxLayout;

// The sync password page of "/secret": the choice between general and encrypted sync, the notes
// on each, the sync password field with its eye button, and the confirm button whose label names
// what confirming does. Confirming tells the service the mode, stores the new sync key, decrypts
// what an earlier password could not, marks every note changed and runs a full synchronisation.
class SecretPage : public AccountFrame
{
    Q_OBJECT
public:
    SecretPage(WorkspaceContext &context, CloudApi &api, QWidget *parent = nullptr);

    // What confirming does now.
    enum class Case { None, SwitchOn, FirstPassword, ChangePassword, SwitchOff };
    [[nodiscard]] Case currentCase() const;
    [[nodiscard]] int selectedMode() const { return m_selected; }
    void setSelectedMode(int mode);

    void confirm();

private:
    void rebuild();
    [[nodiscard]] bool encryptedNow() const;

    CloudApi &m_api;
    int m_selected = 0;
    bool m_cloudWasOn = false;
    bool m_hidden = true;
    QRadioButton *m_general = nullptr;
    QRadioButton *m_encrypted = nullptr;
    QVBoxLayout *m_tips = nullptr;
    QWidget *m_passwordRow = nullptr;
    QLabel *m_passwordLabel = nullptr;
    QLineEdit *m_password = nullptr;
    QToolButton *m_eye = nullptr;
    QAbstractButton *m_confirm = nullptr;
};
