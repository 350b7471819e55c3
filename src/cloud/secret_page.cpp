/*
 * Lets the user choose general or encrypted sync and carries out what confirming that choice
 * involves. The mode selected on the page, the mode in the profile and the presence of a key
 * together give a Case, which sets the button's label and the steps of confirm(). Those steps form
 * a chain of callbacks: an exchange under the old key, then the profile change, then the new key,
 * the resending of notes and a full synchronisation. The chain works on copies and guarded
 * pointers instead of the page's members, so it can go on after the page is closed.
 */
#include "cloud/secret_page.h"

#include "cloud/cloud_api.h"
#include "cloud/sync_crypto.h"
#include "l10n/s.h"
#include "store/note_machine.h"
#include "workspace/cloud_sync_service.h"
#include "workspace/small_outline_btn.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_ui.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kToastMs = 3000;

// The password field ignores Enter: confirming is the button's job only.
class SyncPasswordField final : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;

protected:
    // Accepting the event stops it from travelling on to the parent widgets, and returning before
    // the base class keeps returnPressed from being emitted.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
};

// Deletes the widgets at once. It does not descend into nested layouts, so it suits a layout that
// holds only widgets, such as the tips.
void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

} // namespace

SecretPage::SecretPage(WorkspaceContext &context, CloudApi &api, QWidget *parent)
    : AccountFrame(context, S::currentOrEnglish().couldSetting(), parent)
    , m_api(api)
{
    setObjectName(QStringLiteral("secretPage"));
    const S &s = S::currentOrEnglish();
    const QVariantMap &info = context.notes().userInfo;
    // The page opens on the mode in use. A profile with general sync therefore starts at
    // Case::None, with no confirm button until the other mode is picked.
    m_selected = info.value(QStringLiteral("cloudSyncEncryptEnabled")).toBool() ? 1 : 0;
    // Read once here; confirm() uses it to decide whether sync itself must also be switched on.
    m_cloudWasOn = info.value(QStringLiteral("cloud")).toBool();

    auto *modeRow = new QHBoxLayout();
    modeRow->setContentsMargins(0, 0, 0, 0);
    modeRow->addWidget(new QLabel(s.syncMode() + QStringLiteral("："), this));
    m_general = new QRadioButton(s.syncMode1(), this);
    m_general->setObjectName(QStringLiteral("mode0"));
    m_encrypted = new QRadioButton(s.syncMode2(), this);
    m_encrypted->setObjectName(QStringLiteral("mode1"));
    auto *group = new QButtonGroup(this);
    group->addButton(m_general, 0);
    group->addButton(m_encrypted, 1);
    modeRow->addWidget(m_general);
    modeRow->addWidget(m_encrypted);
    modeRow->addStretch(1);
    form()->addLayout(modeRow);
    // idClicked comes from user clicks only, so the setChecked() calls in rebuild() do not lead
    // back into setSelectedMode().
    connect(group, &QButtonGroup::idClicked, this, &SecretPage::setSelectedMode);

    auto *tips = new QWidget(this);
    tips->setObjectName(QStringLiteral("tips"));
    m_tips = new QVBoxLayout(tips);
    m_tips->setContentsMargins(0, 4, 0, 4);
    form()->addWidget(tips);

    m_passwordLabel = new QLabel(s.syncTips4(), this);
    form()->addWidget(m_passwordLabel);
    m_passwordRow = new QWidget(this);
    auto *row = new QHBoxLayout(m_passwordRow);
    row->setContentsMargins(0, 0, 0, 0);
    m_eye = new QToolButton(m_passwordRow);
    m_eye->setObjectName(QStringLiteral("eyeButton"));
    // The same eye as on the login page.
    m_eye->setText(QStringLiteral("👁"));
    m_eye->setAutoRaise(true);
    m_eye->setFixedWidth(32);
    m_eye->setAccessibleName(s.syncTips4());
    m_password = new SyncPasswordField(m_passwordRow);
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setPlaceholderText(s.syncTips5());
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setMinimumHeight(36);
    row->addWidget(m_eye);
    row->addWidget(m_password, 1);
    form()->addWidget(m_passwordRow);
    connect(m_eye, &QToolButton::clicked, this, [this] {
        m_hidden = !m_hidden;
        m_password->setEchoMode(m_hidden ? QLineEdit::Password : QLineEdit::Normal);
    });

    SmallOutlineBtn::Style style;
    style.fontSize = 14;
    style.textColor = Qt::white;
    style.borderColor = palette().color(QPalette::Highlight);
    style.fillColor = style.borderColor;
    auto *button = new SmallOutlineBtn(320, 40, s.confirm(), style, this);
    button->setObjectName(QStringLiteral("confirmButton"));
    m_confirm = button;
    form()->addSpacing(12);
    form()->addWidget(m_confirm, 0, Qt::AlignHCenter);
    form()->addStretch(1);
    connect(m_confirm, &QAbstractButton::clicked, this, &SecretPage::confirm);
    // Key and profile both enter into currentCase(), so a change in the store may call for another
    // label on the button.
    connect(&context.notes(), &NoteMachine::changed, this, &SecretPage::rebuild);
    rebuild();
}

bool SecretPage::encryptedNow() const
{
    return m_context.notes().userInfo.value(QStringLiteral("cloudSyncEncryptEnabled")).toBool();
}

void SecretPage::setSelectedMode(int mode)
{
    if (mode == m_selected)
        return;
    m_selected = mode;
    rebuild();
}

// Compares the stored mode with the selected one. With encryption on in the profile and mode 1
// selected, an empty key gives FirstPassword and an existing key ChangePassword; selecting mode 0
// gives SwitchOff. With encryption off, mode 1 gives SwitchOn and mode 0 leaves nothing to do.
SecretPage::Case SecretPage::currentCase() const
{
    const bool hasKey = !m_context.notes().md5key.isEmpty();
    if (encryptedNow())
        return m_selected == 1 ? (hasKey ? Case::ChangePassword : Case::FirstPassword) : Case::SwitchOff;
    return m_selected == 1 ? Case::SwitchOn : Case::None;
}

void SecretPage::rebuild()
{
    const S &s = S::currentOrEnglish();
    m_general->setChecked(m_selected == 0);
    m_encrypted->setChecked(m_selected == 1);
    clearLayout(m_tips);
    const QStringList tips = m_selected == 0
        ? QStringList{s.syncTips6(), s.syncTips7(), s.syncTips8(), s.syncTips14()}
        : QStringList{s.syncTips9(), s.syncTips10(), s.syncTips11(), s.syncTips12(), s.syncTips13(), s.syncTips15()};
    for (qsizetype i = 0; i < tips.size(); ++i) {
        auto *tip = new QLabel(QString::number(i + 1) + QStringLiteral(".") + tips.at(i), m_tips->parentWidget());
        tip->setWordWrap(true);
        m_tips->addWidget(tip);
    }
    // Taken before setVisible() below. The field gets the focus only when its row goes from hidden
    // to shown, so a rebuild caused by the store does not pull the focus back to it.
    const bool wasShown = !m_passwordRow->isHidden();
    m_passwordLabel->setVisible(m_selected == 1);
    m_passwordRow->setVisible(m_selected == 1);
    if (m_selected == 1 && !wasShown)
        m_password->setFocus();
    QString suffix;
    switch (currentCase()) {
    case Case::ChangePassword: suffix = s.syncTips2(); break;
    case Case::SwitchOff: suffix = s.syncTips1(); break;
    case Case::SwitchOn: suffix = s.syncTips3(); break;
    case Case::FirstPassword:
    case Case::None: break;
    }
    m_confirm->setText(s.confirm() + suffix);
    m_confirm->setVisible(currentCase() != Case::None);
}

void SecretPage::confirm()
{
    // Fixed once for the whole chain. Storing a key changes what currentCase() returns:
    // FirstPassword would turn into ChangePassword halfway through, and the notes would then be
    // sent again.
    const Case which = currentCase();
    if (which == Case::None)
        return;
    NoteMachine &notes = m_context.notes();
    WorkspaceContext *context = &m_context;
    CloudApi *api = &m_api;
    QPointer<NoteMachine> machine(&notes);
    QPointer<SecretPage> self(this);
    // Toasts outlive the page: they show over the window it was in.
    QPointer<QWidget> anchor(window());
    // The text is copied before the field is cleared; from here on only the callbacks carry it.
    const QString password = m_password->text();
    m_password->clear();
    const bool cloudWasOn = m_cloudWasOn;
    // Must be asked before the new key is stored, since it concerns the key in use until now.
    const bool oldKeyRefused = which == Case::ChangePassword && m_api.isKeyRefused(notes.md5key);

    auto toast = [context, anchor](const QString &text, ToastKind kind) {
        if (anchor)
            context->ui().toast(anchor, text, kind, kToastMs);
    };
    // A synchronisation that tells only what went wrong.
    auto errorsOnly = [toast](const QString &text, bool success) {
        if (!success)
            toast(text, ToastKind::Error);
    };
    // Steps 3 to 7, after the server call (when there is one).
    auto rest = [=]() {
        if (!machine)
            return;
        const S &s = S::currentOrEnglish();
        if (which != Case::SwitchOff) {
            // Both limits are included: 6 and 13 characters are accepted, while 5 or 14 leave the
            // stored key as it was.
            if (password.size() >= 6 && password.size() <= 13) {
                SyncCrypto::setMd5key(*machine, password);
                toast(s.setSuccess(), ToastKind::Success);
            } else {
                toast(s.passwordLenInvalid(), ToastKind::Warning);
            }
        }
        // Comes after setMd5key(), so that it runs with the new key in place.
        if (which == Case::ChangePassword)
            SyncCrypto::checkAllNoteDecrypt(*machine);
        // popRoute() is not told which page to close, so it is called only while this page still
        // exists.
        if (self)
            context->ui().popRoute();
        toast(s.dataProcessing(), ToastKind::Success);
        // Every note is sent again: encrypted, decrypted or under the new key. Not after a
        // password the service's notes had refused: nothing went up under it.
        if (which != Case::FirstPassword && !oldKeyRefused)
            api->resendAllNotes(*machine);
        context->cloud().commonDataInit(*machine, anchor, {});
    };

    // The server call (when there is one), then the steps above.
    auto change = [=]() {
        if (!machine)
            return;
        if (which == Case::SwitchOff)
            SyncCrypto::clearMd5key(*machine);
        CloudApi::ProfileChange change;
        if (which == Case::SwitchOn || which == Case::SwitchOff)
            change.cloudSyncEncryptEnabled = which == Case::SwitchOn;
        if (!cloudWasOn)
            change.openSync = true;
        // With sync already on, ChangePassword and FirstPassword have nothing to tell the service,
        // so the remaining steps run without a request.
        if (!change.cloudSyncEncryptEnabled && !change.openSync) {
            rest();
            return;
        }
        // The remaining steps start from the reply handler, so the notes are not sent again before
        // the profile request has ended.
        api->modifyUserInfoApi(*machine, change, [toast, rest](const QVariantMap &result) {
            if (result.value(QStringLiteral("status")).toString() == QLatin1String("OK"))
                toast(S::currentOrEnglish().setSuccess(), ToastKind::Success);
            else
                toast(result.value(QStringLiteral("msg")).toString(), ToastKind::Error);
            rest();
        });
    };

    // Every note is stamped and sent again in the new mode, so first the service's newer copies
    // (another device's edits) are taken, in the mode and under the key in use until now:
    // stamped first, a stale copy here would replace them. When that exchange fails, nothing is
    // changed and its message says why.
    if (which == Case::FirstPassword
        || m_api.verifySync(notes).value(QStringLiteral("status")).toString() != QLatin1String("OK")) {
        change();
        return;
    }
    // Keeps a second confirm from starting while the exchange runs. The callback enables the
    // button again whether or not the exchange succeeded.
    m_confirm->setEnabled(false);
    toast(S::currentOrEnglish().dataProcessing(), ToastKind::Success);
    api->commonDataInit(notes, errorsOnly, [self, api, change] {
        if (self)
            self->m_confirm->setEnabled(true);
        if (api->lastSyncOk)
            change();
    });
}

#include "moc_secret_page.cpp"
