#pragma once

#include <QDialog>

#include <functional>

class CloudApi;
class QLabel;
class QLineEdit;
class WorkspaceContext;

// The cloud service settings: the site, API, object-storage and file-host addresses, the
// service domain, and the AI assistant's service address and key (the key goes to the credential
// store and is never shown again). Nothing is built in; addresses must be https (plain http only for this
// computer). Saving applies them to the client at once.
class CloudAddressDialog : public QDialog
{
    Q_OBJECT
public:
    CloudAddressDialog(WorkspaceContext &context, CloudApi &api, QWidget *parent = nullptr);

    // Opens the dialog over `anchor`; `saved` runs after a save.
    static CloudAddressDialog *open(WorkspaceContext &context, CloudApi &api, QWidget *anchor,
                                    std::function<void()> saved = {});

    [[nodiscard]] QLineEdit *siteField() const { return m_site; }
    // Checks and stores the typed addresses; false (with the reason shown) when one is refused.
    bool save();

private:
    WorkspaceContext &m_context;
    CloudApi &m_api;
    QLineEdit *m_site = nullptr;
    QLineEdit *m_apiBase = nullptr;
    QLineEdit *m_storage = nullptr;
    QLineEdit *m_fileHost = nullptr;
    QLineEdit *m_domain = nullptr;
    QLineEdit *m_aiAddress = nullptr;
    QLineEdit *m_aiKey = nullptr;
    QLabel *m_error = nullptr;
};
