/*
 * Implements three account forms that follow one pattern: the constructor builds the fields,
 * refill copies stored user data into them, and submit sends the input through CloudApi. Each page
 * also connects refill to NoteMachine::changed, so data that arrives after the page opened still
 * shows up. The replies come back as a map whose "status" decides between a success and an error
 * toast. Callbacks hold the page through a QPointer, because it may be closed before the answer
 * arrives, but hold the context as a plain pointer that must outlive the request.
 */
#include "cloud/account_pages.h"

#include "cloud/cloud_api.h"
#include "cloud/verify_code_btn.h"
#include "l10n/s.h"
#include "store/note_machine.h"
#include "workspace/small_outline_btn.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_ui.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QAbstractButton *confirmButton(QWidget *parent)
{
    SmallOutlineBtn::Style style;
    style.fontSize = 14;
    style.textColor = Qt::white;
    style.borderColor = parent->palette().color(QPalette::Highlight);
    // Fill and border share the highlight colour, so the outline button looks solid and its white
    // text stays on that colour.
    style.fillColor = style.borderColor;
    auto *button = new SmallOutlineBtn(160, 40, S::currentOrEnglish().confirm(), style, parent);
    button->setObjectName(QStringLiteral("confirmButton"));
    return button;
}

bool accountLooksValid(const QString &account)
{
    // A rough check on shape only: "a@b" passes for its "@", and any text of exactly 11 characters
    // passes as a phone number, while one of 10 without "@" fails.
    return account.contains(QLatin1Char('@')) || account.size() == 11;
}

QString phoneOf(const WorkspaceContext &context)
{
    // A missing "phone" entry comes back as an empty string, which the refill methods take as
    // nothing to show.
    return context.notes().userInfo.value(QStringLiteral("phone")).toString();
}

// Tab/Down moves to `next`, Up to `previous`; a moved key is consumed.
bool moveFocus(QEvent *event, QWidget *previous, QWidget *next)
{
    // Both neighbours may be null. A key that has no neighbour to go to returns false, so the
    // caller passes it on to the base class and the usual handling applies.
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    if ((key == Qt::Key_Tab || key == Qt::Key_Down) && next) {
        next->setFocus(Qt::TabFocusReason);
        return true;
    }
    if (key == Qt::Key_Up && previous) {
        previous->setFocus(Qt::BacktabFocusReason);
        return true;
    }
    return false;
}

} // namespace

// ---- AccountPage ----

AccountPage::AccountPage(WorkspaceContext &context, CloudApi &api, QWidget *parent)
    : AccountFrame(context, S::currentOrEnglish().accountTip(), parent)
    , m_api(api)
{
    setObjectName(QStringLiteral("accountPage"));
    const S &s = S::currentOrEnglish();
    m_old = addField(QStringLiteral("oldAccount"), s.accountTip2(), QString());
    // Read-only and without focus, this field gets its text only from refill. It is therefore left
    // out of the event filter and of the arrow-key chain below.
    m_old->setReadOnly(true);
    m_old->setFocusPolicy(Qt::NoFocus);
    m_new = addField(QStringLiteral("newAccount"), s.accountTip3(), s.accountTip4());
    QLineEdit *newField = m_new;
    // The lambda reads the field each time it is called, so the button gets the account as typed
    // at that moment and not the empty text present at construction.
    auto *codeButton = new VerifyCodeBtn(context, api, [newField] { return newField->text(); }, this);
    m_code = addField(QStringLiteral("code"), s.verification(), s.verificationTip(), false, codeButton);
    m_password = addField(QStringLiteral("password"), s.password6(), s.password7(), true);
    QAbstractButton *confirm = confirmButton(this);
    form()->addWidget(confirm, 0, Qt::AlignHCenter);
    form()->addStretch(1);
    connect(confirm, &QAbstractButton::clicked, this, &AccountPage::submit);
    for (QLineEdit *edit : {m_new, m_code, m_password})
        edit->installEventFilter(this);
    // The connection covers later changes only, so the direct call to refill after it supplies the
    // initial value.
    connect(&context.notes(), &NoteMachine::changed, this, &AccountPage::refill);
    refill();
    m_new->setFocus();
}

void AccountPage::refill()
{
    const QString phone = phoneOf(m_context);
    // An empty phone leaves the field as it is, so a notification without user data does not wipe
    // an account already shown.
    if (!phone.isEmpty())
        m_old->setText(phone);
}

bool AccountPage::eventFilter(QObject *watched, QEvent *event)
{
    // The first field passes null for the one above, since the old account takes no focus.
    // Returning true stops the event, so the line edit does not also act on the key.
    if (watched == m_new && moveFocus(event, nullptr, m_code))
        return true;
    if (watched == m_code && moveFocus(event, m_new, m_password))
        return true;
    if (watched == m_password && moveFocus(event, m_code, nullptr))
        return true;
    return AccountFrame::eventFilter(watched, event);
}

void AccountPage::submit()
{
    const S &s = S::currentOrEnglish();
    // The checks run from top to bottom and stop at the first failure, so the user sees one toast
    // at a time and nothing is sent until all of them pass.
    if (m_new->text().isEmpty())
        return toastError(s.signTip10());
    if (!accountLooksValid(m_new->text()))
        return toastError(s.signTip11());
    if (m_code->text().isEmpty())
        return toastError(s.verificationTip2());
    if (m_password->text().isEmpty())
        return toastError(s.signTip4());
    QPointer<AccountPage> self(this);
    WorkspaceContext *context = &m_context;
    CloudApi *api = &m_api;
    m_api.modifyLogeInfoApi(m_context.notes(), m_old->text(), m_code->text(), m_new->text(),
                            generateMD5(m_password->text()), [self, context, api](const QVariantMap &result) {
                                if (!self)
                                    return;
                                // Anything but "OK", a missing status included, counts as failure.
                                // The page then stays open with its input, so the user can correct
                                // it and submit again.
                                if (result.value(QStringLiteral("status")).toString() != QLatin1String("OK")) {
                                    self->toastError(result.value(QStringLiteral("msg")).toString());
                                    return;
                                }
                                self->toastSuccess(S::currentOrEnglish().modifyAccountSuccess());
                                NoteMachine *notes = &context->notes();
                                // The timer is bound to the store, not to the page, and its lambda
                                // does not use self, so the sign-out still happens if the page is
                                // destroyed during the delay. If the store goes first, the timer
                                // is dropped.
                                QTimer::singleShot(self->closeDelayMs, notes, [context, api, notes] {
                                    api->logout(*notes, false, false);
                                    context->ui().popRoute();
                                    context->ui().popRoute();
                                });
                            });
}

// ---- PasswordPage ----

PasswordPage::PasswordPage(WorkspaceContext &context, CloudApi &api, QWidget *parent)
    : AccountFrame(context, S::currentOrEnglish().signTip3(), parent)
    , m_api(api)
{
    setObjectName(QStringLiteral("passwordPage"));
    const S &s = S::currentOrEnglish();
    m_account = addField(QStringLiteral("account"), s.account(), QString());
    m_account->setReadOnly(true);
    m_account->setFocusPolicy(Qt::NoFocus);
    QLineEdit *accountField = m_account;
    // The code is requested for the account shown, which refill keeps in step with the store, as
    // the user cannot edit it.
    auto *codeButton = new VerifyCodeBtn(context, api, [accountField] { return accountField->text(); }, this);
    m_code = addField(QStringLiteral("code"), s.verification(), s.verificationTip(), false, codeButton);
    m_password = addField(QStringLiteral("newPassword"), s.signTip6(), s.signTip7(), true);
    m_confirm = addField(QStringLiteral("confirmPassword"), s.signTip8(), s.signTip9(), true);
    QAbstractButton *confirm = confirmButton(this);
    form()->addWidget(confirm, 0, Qt::AlignHCenter);
    form()->addStretch(1);
    connect(confirm, &QAbstractButton::clicked, this, &PasswordPage::submit);
    for (QLineEdit *edit : {m_code, m_password, m_confirm})
        edit->installEventFilter(this);
    connect(&context.notes(), &NoteMachine::changed, this, &PasswordPage::refill);
    refill();
    m_password->setFocus();
}

void PasswordPage::refill()
{
    const QString phone = phoneOf(m_context);
    // As on the account page, an empty phone keeps the text shown, and submit refuses an account
    // that was never filled in.
    if (!phone.isEmpty())
        m_account->setText(phone);
}

bool PasswordPage::eventFilter(QObject *watched, QEvent *event)
{
    // Arrow Up in the code field does nothing: the account above it is read-only.
    if (watched == m_code && moveFocus(event, nullptr, m_password))
        return true;
    if (watched == m_password && moveFocus(event, m_code, m_confirm))
        return true;
    if (watched == m_confirm && moveFocus(event, m_password, nullptr))
        return true;
    return AccountFrame::eventFilter(watched, event);
}

void PasswordPage::submit()
{
    const S &s = S::currentOrEnglish();
    if (m_account->text().isEmpty())
        return toastError(s.signTip10());
    if (!accountLooksValid(m_account->text()))
        return toastError(s.signTip11());
    if (m_code->text().isEmpty())
        return toastError(s.verificationTip2());
    if (m_password->text().isEmpty())
        return toastError(s.signTip4());
    // Two empty fields would be equal, so this comparison relies on the check for an empty
    // password above it.
    if (m_confirm->text() != m_password->text())
        return toastError(s.signTip5());
    QPointer<PasswordPage> self(this);
    WorkspaceContext *context = &m_context;
    // std::nullopt takes the place where AccountPage passes the new account, so this request names
    // no replacement for it.
    m_api.modifyLogeInfoApi(m_context.notes(), m_account->text(), m_code->text(), std::nullopt,
                            generateMD5(m_password->text()), [self, context](const QVariantMap &result) {
                                if (!self)
                                    return;
                                if (result.value(QStringLiteral("status")).toString() != QLatin1String("OK")) {
                                    self->toastError(result.value(QStringLiteral("msg")).toString());
                                    return;
                                }
                                self->toastSuccess(S::currentOrEnglish().setSuccess());
                                // Only this page closes, and the user stays signed in, unlike
                                // after a change of account.
                                context->ui().popRoute();
                            });
}

// ---- UserInfoPage ----

UserInfoPage::UserInfoPage(WorkspaceContext &context, CloudApi &api, QWidget *parent)
    : AccountFrame(context, S::currentOrEnglish().nameTip2(), parent)
    , m_api(api)
{
    setObjectName(QStringLiteral("userInfoPage"));
    const S &s = S::currentOrEnglish();
    m_name = addField(QStringLiteral("name"), s.name(), s.nameTip());
    auto *confirm = new QPushButton(s.confirm(), this);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    confirm->setMinimumHeight(40);
    form()->addWidget(confirm);
    form()->addStretch(1);
    connect(confirm, &QPushButton::clicked, this, &UserInfoPage::submit);
    connect(&context.notes(), &NoteMachine::changed, this, &UserInfoPage::refill);
    refill();
    m_name->setFocus();
}

void UserInfoPage::refill()
{
    // Here an absent name does clear the field, whereas the other two pages keep their text when
    // the phone is empty.
    m_name->setText(m_context.notes().userInfo.value(QStringLiteral("name")).toString());
}

void UserInfoPage::resizeEvent(QResizeEvent *event)
{
    AccountFrame::resizeEvent(event);
    refill();
}

void UserInfoPage::submit()
{
    QPointer<UserInfoPage> self(this);
    WorkspaceContext *context = &m_context;
    // Only newName is assigned, and the other members of the change keep their defaults. The name
    // is sent as typed, without a check for an empty one.
    CloudApi::ProfileChange change;
    change.newName = m_name->text();
    m_api.modifyUserInfoApi(m_context.notes(), change, [self, context](const QVariantMap &result) {
        if (!self)
            return;
        if (result.value(QStringLiteral("status")).toString() == QLatin1String("OK"))
            self->toastSuccess(S::currentOrEnglish().setSuccess());
        else
            self->toastError(result.value(QStringLiteral("msg")).toString());
        // This runs after a failure as well as after a success, so unlike the other two forms the
        // page does not stay open for another try.
        context->ui().popRoute();
    });
}

#include "moc_account_pages.cpp"
