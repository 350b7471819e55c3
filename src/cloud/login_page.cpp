/*
 * Builds the sign-in page with a password tab and a code tab, and carries a sign-in through to the
 * loaded profile. The two tabs mirror their account text and agreement box, so submit() reads one
 * copy whichever tab is open. submit() checks the input, sends the request and sets m_busy; a good
 * reply goes on to afterSignIn(), which fetches the profile, reloads the NoteMachine, closes the
 * page and may start a sync. The callbacks guard the page with QPointer, as it can be closed while
 * a request runs.
 */
#include "cloud/login_page.h"
#include "editor/toolbars/custom_text_selection_toolbar.h"

#include "cloud/cloud_address_dialog.h"
#include "cloud/cloud_api.h"
#include "cloud/cloud_texts.h"
#include "cloud/verify_code_btn.h"
#include "l10n/s.h"
#include "store/note_machine.h"
#include "workspace/back_title_bar.h"
#include "workspace/cloud_sync_service.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_ui.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

// The agreement's text; its two links open the site's terms and privacy pages (plain text while
// no site address is set).
QString agreementText(const QString &site)
{
    const S &s = S::currentOrEnglish();
    const bool english = s.lan().startsWith(QLatin1String("en"));
    // An interface language starting with "en" puts "/en" before the page path, giving "/en/user/"
    // after the site address; other languages use "/user/" directly.
    const QString prefix = site + (english ? QStringLiteral("/en") : QString());
    // Both address and text are escaped because the result is shown as rich text, where a stray
    // "<" or quote would break the markup.
    auto link = [&](const QString &page, const QString &text) {
        if (site.isEmpty())
            return text.toHtmlEscaped();
        return QStringLiteral("<a href=\"%1\">%2</a>").arg((prefix + page).toHtmlEscaped(), text.toHtmlEscaped());
    };
    return s.quilpTips13().toHtmlEscaped() + QStringLiteral(" ") + link(QStringLiteral("/user/"), s.quilpTips25())
           + QStringLiteral("<br>") + s.and2().toHtmlEscaped() + QStringLiteral(" ")
           + link(QStringLiteral("/privacy/"), s.quilpTips26());
}

// Returns the row and hands the new check box out through `box`. The row owns it, so the caller
// must not delete it.
QWidget *agreement(QCheckBox **box, const QString &site, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    *box = new QCheckBox(row);
    (*box)->setObjectName(QStringLiteral("agreement"));
    layout->addWidget(*box, 0, Qt::AlignTop);
    auto *text = new QLabel(agreementText(site), row);
    text->setObjectName(QStringLiteral("agreementText"));
    text->setWordWrap(true);
    text->setTextFormat(Qt::RichText);
    // Keeps the label from opening the browser itself; it emits linkActivated instead, which the
    // constructor routes to the workspace's openUrl().
    text->setOpenExternalLinks(false);
    layout->addWidget(text, 1);
    return row;
}

// Adds a title and an edit to `form` and returns the edit. A trailing widget shares the edit's
// line, with the edit taking the spare width.
QLineEdit *field(QVBoxLayout *form, const QString &name, const QString &label, const QString &hint, QWidget *parent,
                 QWidget *trailing = nullptr)
{
    auto *title = new QLabel(label, parent);
    form->addWidget(title);
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setPlaceholderText(hint);
    edit->setMinimumHeight(36);
    CustomTextSelectionToolbar::install(edit);
    if (!trailing) {
        form->addWidget(edit);
        return edit;
    }
    auto *row = new QHBoxLayout();
    row->addWidget(edit, 1);
    row->addWidget(trailing);
    form->addLayout(row);
    return edit;
}

} // namespace

LoginPage::LoginPage(WorkspaceContext &context, CloudApi &api, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_api(api)
{
    setObjectName(QStringLiteral("loginPage"));
    const S &s = S::currentOrEnglish();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    WorkspaceContext *ctx = &context;
    column->addWidget(new BackTitleBar(QString(), [ctx] { ctx->ui().popRoute(); }, this));

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *outer = new QWidget(scroll);
    auto *center = new QHBoxLayout(outer);
    auto *body = new QWidget(outer);
    // On a phone the form takes the window's width but at least 200: a window of 360 gives 360,
    // one of 150 gives 200. The width is read once, here; without a phone or a parent it is 400.
    body->setFixedWidth(context.isPhone() && parent ? qMax(200, parent->window()->width()) : 400);
    auto *form = new QVBoxLayout(body);
    center->addStretch(1);
    center->addWidget(body, 0, Qt::AlignTop);
    center->addStretch(1);
    scroll->setWidget(outer);
    column->addWidget(scroll, 1);

    // The service these pages talk to, or a plain word that there is none.
    auto *serviceRow = new QHBoxLayout();
    m_notice = new QLabel(body);
    m_notice->setObjectName(QStringLiteral("serviceNotice"));
    m_notice->setWordWrap(true);
    serviceRow->addWidget(m_notice, 1);
    auto *serviceButton = new QPushButton(CloudTexts::service(), body);
    serviceButton->setObjectName(QStringLiteral("serviceButton"));
    serviceRow->addWidget(serviceButton);
    form->addLayout(serviceRow);
    // The dialog receives refreshService() as its callback, through which the notice and the
    // agreement links pick up a changed address.
    connect(serviceButton, &QPushButton::clicked, this, [this] {
        CloudAddressDialog::open(m_context, m_api, this, [this] { refreshService(); });
    });

    m_tabs = new QTabBar(body);
    m_tabs->setObjectName(QStringLiteral("loginTabs"));
    m_tabs->addTab(s.login());
    m_tabs->addTab(s.sign());
    form->addWidget(m_tabs);
    m_panes = new QStackedWidget(body);
    form->addWidget(m_panes);
    // Tab and pane are matched by index alone, so panes must be added in the order of the tabs.
    // submit() also relies on index 1 being the code tab.
    connect(m_tabs, &QTabBar::currentChanged, m_panes, &QStackedWidget::setCurrentIndex);

    const QString site = m_api.addresses().site;

    // Tab 0: password.
    auto *pane0 = new QWidget(m_panes);
    auto *form0 = new QVBoxLayout(pane0);
    m_account0 = field(form0, QStringLiteral("account0"), s.account(), s.accountTip4(), pane0);
    m_password = new QLineEdit(pane0);
    CustomTextSelectionToolbar::install(m_password);
    {
        auto *title = new QLabel(s.password6(), pane0);
        form0->addWidget(title);
        m_password->setObjectName(QStringLiteral("password"));
        m_password->setPlaceholderText(s.password7());
        m_password->setEchoMode(QLineEdit::Password);
        m_password->setMinimumHeight(36);
        auto *row = new QHBoxLayout();
        row->addWidget(m_password, 1);
        auto *eye = new QPushButton(QStringLiteral("👁"), pane0);
        eye->setObjectName(QStringLiteral("passwordEye"));
        eye->setFlat(true);
        eye->setFixedWidth(32);
        // Switches between hidden and readable text; the field starts hidden.
        connect(eye, &QPushButton::clicked, m_password, [this] {
            m_password->setEchoMode(m_password->echoMode() == QLineEdit::Password ? QLineEdit::Normal
                                                                                  : QLineEdit::Password);
        });
        row->addWidget(eye);
        form0->addLayout(row);
    }
    auto *login0 = new QPushButton(s.login(), pane0);
    login0->setObjectName(QStringLiteral("loginButton0"));
    login0->setMinimumHeight(40);
    form0->addWidget(login0);
    form0->addWidget(agreement(&m_agree0, site, pane0));
    auto *toCode = new QPushButton(s.signTip2() + QStringLiteral(" >"), pane0);
    toCode->setObjectName(QStringLiteral("toCodeLink"));
    toCode->setFlat(true);
    form0->addWidget(toCode);
    form0->addStretch(1);
    m_panes->addWidget(pane0);

    // Tab 1: verification code.
    auto *pane1 = new QWidget(m_panes);
    auto *form1 = new QVBoxLayout(pane1);
    m_account1 = field(form1, QStringLiteral("account1"), s.account(), s.accountTip4(), pane1);
    QLineEdit *accountField = m_account1;
    // The button gets a function rather than a string, so it reads the account as typed at that
    // moment. The order counts: the account field must exist before the button, and the button
    // before the code field that takes it as its trailing widget.
    m_codeButton = new VerifyCodeBtn(context, api, [accountField] { return accountField->text(); }, pane1);
    m_code = field(form1, QStringLiteral("code"), s.verification(), s.verificationTip(), pane1, m_codeButton);
    auto *login1 = new QPushButton(s.sign() + QStringLiteral("/") + s.login(), pane1);
    login1->setObjectName(QStringLiteral("loginButton1"));
    login1->setMinimumHeight(40);
    form1->addWidget(login1);
    form1->addWidget(agreement(&m_agree1, site, pane1));
    auto *note = new QLabel(s.signTip(), pane1);
    note->setWordWrap(true);
    form1->addWidget(note);
    form1->addStretch(1);
    m_panes->addWidget(pane1);

    // Either box sets m_isSelected and brings the other into line, so agreeing on one tab holds on
    // both.
    for (QCheckBox *box : {m_agree0, m_agree1}) {
        connect(box, &QCheckBox::toggled, this, [this](bool on) {
            m_isSelected = on;
            for (QCheckBox *other : {m_agree0, m_agree1}) {
                // Without the blocker, setting the other box would emit toggled() and enter this
                // handler again.
                QSignalBlocker block(other);
                other->setChecked(on);
            }
        });
    }
    // Finds the labels of both panes by object name, so it must run after both have been built.
    for (QLabel *text : findChildren<QLabel *>(QStringLiteral("agreementText"))) {
        connect(text, &QLabel::linkActivated, this, [this](const QString &url) { m_context.ui().openUrl(url); });
    }
    // textEdited() reports typing only, not setText(), so mirroring the text does not bounce back
    // and forth between the fields.
    connect(m_account0, &QLineEdit::textEdited, this, [this](const QString &t) { setAccountText(t, m_account0); });
    connect(m_account1, &QLineEdit::textEdited, this, [this](const QString &t) { setAccountText(t, m_account1); });
    connect(login0, &QPushButton::clicked, this, &LoginPage::submit);
    connect(login1, &QPushButton::clicked, this, &LoginPage::submit);
    connect(toCode, &QPushButton::clicked, this, [this] { setCurrentTab(1); });
    for (QLineEdit *edit : {m_account0, m_account1, m_password, m_code})
        edit->installEventFilter(this);

    // An account already in the profile is filled in beforehand; nullptr as the source means
    // neither field is left out.
    const QString known = context.notes().userInfo.value(QStringLiteral("phone")).toString();
    if (!known.isEmpty())
        setAccountText(known, nullptr);
    refreshService();
    m_account0->setFocus();
}

void LoginPage::refreshService()
{
    const CloudAddresses &a = m_api.addresses();
    m_notice->setText(a.isConfigured() ? CloudTexts::service() + QStringLiteral(": ") + a.apiRoot()
                                       : CloudTexts::notConfigured());
    // The links hold the site address inside their markup, so a new address means setting the
    // whole text again.
    for (QLabel *text : findChildren<QLabel *>(QStringLiteral("agreementText")))
        text->setText(agreementText(a.site));
}

// Leaves out the field being typed in, because setText() would move its cursor to the end. A field
// that already shows the text is left alone as well.
void LoginPage::setAccountText(const QString &text, QLineEdit *from)
{
    for (QLineEdit *edit : {m_account0, m_account1}) {
        if (edit != from && edit->text() != text)
            edit->setText(text);
    }
}

int LoginPage::currentTab() const
{
    return m_tabs->currentIndex();
}

void LoginPage::setCurrentTab(int index)
{
    // The pane follows through the tab bar's currentChanged signal.
    m_tabs->setCurrentIndex(index);
}

// Moves the focus between the account field and the secret field of the same tab, and submits on
// Enter. Returning true consumes the key, so the edit and Qt's own focus chain do not act on it as
// well.
bool LoginPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    // Tab would otherwise follow the normal focus order; here it goes straight to the field below,
    // as Down does.
    if ((watched == m_account0 || watched == m_account1) && (key == Qt::Key_Tab || key == Qt::Key_Down)) {
        (watched == m_account0 ? m_password : m_code)->setFocus(Qt::TabFocusReason);
        return true;
    }
    if (watched == m_password || watched == m_code) {
        if (key == Qt::Key_Up) {
            (watched == m_password ? m_account0 : m_account1)->setFocus(Qt::BacktabFocusReason);
            return true;
        }
        // Key_Return is the main key and Key_Enter the one on the number pad. Only the password
        // and code fields submit this way.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            submit();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Runs the checks in a fixed order and reports just the first that fails, so the user sees one
// message at a time.
void LoginPage::submit()
{
    const S &s = S::currentOrEnglish();
    auto fail = [this](const QString &text) { m_context.ui().toast(this, text, ToastKind::Error, 3000); };
    // Either account field would do, as setAccountText() keeps them equal.
    const QString account = m_account0->text();
    const bool byCode = currentTab() == 1;
    if (account.isEmpty())
        return fail(s.signTip10());
    // An account with "@" passes at any length; without one it must have exactly 11 characters, so
    // 10 digits are refused.
    if (!account.contains(QLatin1Char('@')) && account.size() != 11)
        return fail(s.signTip11());
    if (!m_isSelected)
        return fail(s.loginTip1());
    if (!byCode && m_password->text().isEmpty())
        return fail(s.signTip4());
    if (byCode && m_code->text().isEmpty())
        return fail(s.verificationTip2());
    // Stands after the input checks, so those still answer during a request, while a second
    // request is not sent.
    if (m_busy)
        return;
    NoteMachine &notes = m_context.notes();
    // Taken before the request, so it describes the state before this sign-in whatever the login
    // call then writes to userInfo.
    const bool noAccountBefore = notes.userInfo.value(QStringLiteral("phone")).toString().isEmpty();
    m_busy = true;
    QPointer<LoginPage> self(this);
    auto done = [self, noAccountBefore](const QVariantMap &result) {
        if (!self)
            return;
        if (result.value(QStringLiteral("status")).toString() != QLatin1String("OK")) {
            // The flag has to be cleared on every path that ends the attempt: here on a refusal,
            // and in afterSignIn() once the profile reply is in. Otherwise the page would take no
            // further attempt.
            self->m_busy = false;
            self->m_context.ui().toast(self, result.value(QStringLiteral("msg")).toString(), ToastKind::Error, 3000);
            return;
        }
        self->afterSignIn(noAccountBefore);
    };
    if (byCode)
        m_api.loginApi(notes, account, m_code->text(), done);
    else
        m_api.passwordLoginApi(notes, account, generateMD5(m_password->text()), done);
}

void LoginPage::afterSignIn(bool noAccountBefore)
{
    NoteMachine &notes = m_context.notes();
    notes.setIsFirstLaunch();
    WorkspaceContext *context = &m_context;
    QPointer<LoginPage> self(this);
    // The machine is guarded separately from the page: if the page is closed while the profile is
    // on its way, the reply is still applied to the notes.
    QPointer<NoteMachine> machine(&notes);
    m_api.getUserInfoApi(notes, [self, context, machine, noAccountBefore](const QVariantMap &result) {
        const bool ok = result.value(QStringLiteral("status")).toString() == QLatin1String("OK");
        if (ok && machine) {
            // Reloading reads the token from the credential store; when that could not keep it
            // (no secret service), the sign-in still holds for this run.
            const QString token = CloudApi::getToken(*machine);
            // Runs before init() and receives the earlier state, which can no longer be told from
            // userInfo once the new profile is there.
            CloudApi::userChange(*machine, noAccountBefore);
            machine->init();
            if (CloudApi::getToken(*machine).isEmpty() && !token.isEmpty())
                machine->userInfo.insert(QStringLiteral("token"), token);
        }
        // Pops the route only while this page exists; otherwise the call would close whatever page
        // is on top. The flag is cleared first, since popping may destroy the page.
        if (self) {
            self->m_busy = false;
            context->ui().popRoute();
        }
        // Reads the cloud setting from the reply itself. This first sync does not depend on the
        // page: it passes no anchor widget and an empty callback.
        if (ok && machine && result.value(QStringLiteral("cloud")).toBool())
            context->cloud().commonDataInit(*machine, nullptr, [] {});
    });
}

#include "moc_login_page.cpp"
