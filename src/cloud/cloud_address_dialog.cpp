/*
 * Builds a settings form from the stored service addresses and writes the typed values back. The
 * constructor fills the fields from CloudApi and the AI settings and routes the confirm button
 * through save(), so the dialog closes as accepted only when save() returns true. save() checks
 * the URL fields first, then hands the addresses to CloudApi, then writes the AI address and key;
 * a failure shows its reason in the form's error label and leaves the dialog open. A caller of
 * open() therefore gets its callback only after a complete save.
 */
#include "cloud/cloud_address_dialog.h"
#include "editor/toolbars/custom_text_selection_toolbar.h"

#include "cloud/cloud_api.h"
#include "cloud/cloud_texts.h"
#include "editor/page/dialog_frame.h"
#include "editor/ai/ai_chat.h"
#include "l10n/s.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_ui.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CloudAddressDialog::CloudAddressDialog(WorkspaceContext &context, CloudApi &api, QWidget *parent)
    : QDialog(parent)
    , m_context(context)
    , m_api(api)
{
    setObjectName(QStringLiteral("cloudAddressDialog"));
    setWindowTitle(CloudTexts::service());
    frameDialog(this);
    setMinimumWidth(460);
    auto *column = new QVBoxLayout(this);
    auto *form = new QFormLayout();
    // These are the raw settings, not the derived roots: an API address that was never set shows
    // as an empty field with the derived hint, instead of a computed address that would be stored
    // as an explicit one on the next save.
    const CloudAddresses &a = api.addresses();
    // Builds one labelled row and returns its edit, so the members can be assigned in form order.
    // The hint is only a placeholder and never becomes part of text(), so an untouched empty field
    // is saved as empty.
    auto add = [&](const char *name, const QString &label, const QString &value, const QString &hint) {
        auto *edit = new QLineEdit(value, this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setPlaceholderText(hint);
        CustomTextSelectionToolbar::install(edit);
        form->addRow(label, edit);
        return edit;
    };
    m_site = add("siteAddress", CloudTexts::siteAddress(), a.site, QStringLiteral("https://…"));
    m_apiBase = add("apiAddress", CloudTexts::apiAddress(), a.apiBase, CloudTexts::derivedHint());
    m_storage = add("storageAddress", CloudTexts::storageAddress(), a.objectStorage, CloudTexts::derivedHint());
    m_fileHost = add("fileHostAddress", CloudTexts::fileHostAddress(), a.fileHost, CloudTexts::derivedHint());
    m_domain = add("serviceDomain", CloudTexts::serviceDomain(), a.serviceDomain, QString());
    const ai::ServiceSettings assistant = ai::ServiceSettings::read(context.notes());
    m_aiAddress = add("aiAddress", S().aiAddress(), assistant.baseAddress, QStringLiteral("https://…"));
    // A key the keyring did not keep is held until the program closes: the hint says so.
    const QString keyHint = assistant.apiKey.isEmpty()                          ? QString()
                            : context.notes().credentials().isSessionOnly() ? CloudTexts::aiKeyForSessionOnly()
                                                                             : S().aiKeyKept();
    // The value passed is empty even when a key is stored; only the placeholder tells that one
    // exists. The field's text is thus always something typed in this dialog.
    m_aiKey = add("aiKey", S().aiKey(), QString(), keyHint);
    m_aiKey->setEchoMode(QLineEdit::Password);
    column->addLayout(form);
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("addressError"));
    m_error->setStyleSheet(QStringLiteral("color: #d32f2f;"));
    m_error->setWordWrap(true);
    // Hidden until save() has something to report, so the empty label takes no room in the layout.
    m_error->hide();
    column->addWidget(m_error);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(S::currentOrEnglish().cancel(), QDialogButtonBox::RejectRole);
    QPushButton *confirm = buttons->addButton(S::currentOrEnglish().confirm(), QDialogButtonBox::AcceptRole);
    confirm->setObjectName(QStringLiteral("saveAddresses"));
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Not connected straight to accept(): a refused address or a failed write must keep the dialog
    // and the typed text on screen.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (save())
            accept();
    });
}

// Returns at once, since the dialog is window-modal and runs no event loop of its own. The dialog
// deletes itself when closed, so a caller that keeps the returned pointer beyond that needs a
// QPointer. A null anchor gives a dialog without a parent.
CloudAddressDialog *CloudAddressDialog::open(WorkspaceContext &context, CloudApi &api, QWidget *anchor,
                                             std::function<void()> saved)
{
    auto *dialog = new CloudAddressDialog(context, api, anchor ? anchor->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // An empty std::function must not be connected, because calling it on accept would throw.
    if (saved)
        connect(dialog, &QDialog::accepted, dialog, saved);
    // The qualified name is needed: the static open() of this class hides QDialog::open().
    dialog->QDialog::open();
    return dialog;
}

bool CloudAddressDialog::save()
{
    for (QLineEdit *edit : {m_site, m_apiBase, m_storage, m_fileHost, m_aiAddress}) {
        if (!isAllowedServiceAddress(edit->text())) {
            m_error->setText(CloudTexts::insecureAddress());
            m_error->show();
            edit->setFocus();
            return false;
        }
    }
    CloudAddresses a;
    a.site = m_site->text();
    a.apiBase = m_apiBase->text();
    a.objectStorage = m_storage->text();
    a.fileHost = m_fileHost->text();
    a.serviceDomain = m_domain->text();
    // Stores the addresses and reconfigures the client in one call, so requests made after this
    // use the new roots.
    m_api.setAddresses(m_context.notes(), a);
    // Taken now because the field is cleared below, before the toast condition needs the answer. A
    // key of blanks counts as not given.
    const bool keyGiven = !m_aiKey->text().trimmed().isEmpty();
    if (!ai::ServiceSettings::write(m_context.notes(), m_aiAddress->text(), m_aiKey->text())) {
        m_error->setText(S().saveFailed());
        m_error->show();
        return false;
    }
    // Reached only after a successful write; on failure the typed key stays in the field for
    // another try.
    m_aiKey->clear();
    // Taken, but not kept past this session: said at once when the keyring refused before (the
    // first refusal is told by the workspace when the keyring answers).
    if (keyGiven && m_context.notes().credentials().isSessionOnly() && m_context.toastAnchor)
        m_context.ui().toast(m_context.toastAnchor, CloudTexts::aiKeyForSessionOnly(), ToastKind::Warning, 5000);
    return true;
}

#include "moc_cloud_address_dialog.cpp"
