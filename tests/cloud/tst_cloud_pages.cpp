// The account pages as a user drives them, against the test server.

#include "cloud_fixture.h"

#include "cloud/account_pages.h"
#include "cloud/avatar_page.h"
#include "cloud/avatar_view.h"
#include "cloud/login_page.h"
#include "cloud/quilp_page.h"
#include "cloud/encrypt_data.h"
#include "cloud/secret_page.h"
#include "cloud/sync_crypto.h"
#include "cloud/block_diff.h"
#include "cloud/square_cropper.h"
#include "cloud/verify_code_btn.h"
#include "cloud/workspace_cloud.h"
#include "editor/page/editor_machine.h"
#include "store/clock.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_ui.h"

#include <QBuffer>
#include <QDir>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QJsonArray>
#include <QJsonObject>

using Fault = CloudTestServer::Fault;

// Toasts and routes, recorded; the file picker answers `pickedFile`.
class PagesUi final : public WorkspaceUi
{
public:
    // Keeps the text alone, so a test can't tell two toasts apart by their kind, duration or flag.
    void toast(QWidget *, const QString &text, ToastKind, int, bool) override { toasts << text; }
    bool pushNamed(const QString &name) override
    {
        // Only the name is noted and no page is built, so the page under test stays alone on the
        // screen. Returning true tells the caller that the route was opened.
        routes << name;
        return true;
    }
    bool popRoute() override
    {
        // A pop goes into the same list as the pushed names, so a test sees the order of both. The
        // page isn't closed: it lives until the test's own pointer lets it go.
        routes << QStringLiteral("pop");
        return true;
    }
    // An empty string until a test sets `pickedFile`. The path is returned unchecked, so a test
    // can also hand out a file that doesn't exist.
    QString pickFile(QWidget *) override { return pickedFile; }
    bool openUrl(const QString &address) override
    {
        urls << address;
        return true;
    }
    QStringList toasts;
    QStringList routes;
    QStringList urls;
    QString pickedFile;
};

// Adds to the cloud fixture what a page needs to be built: an editor, the recording UI and the
// context that ties them to the note machine. Call setUpPages() and check its result before
// page(), because page() dereferences `context` and `cloud`.
class PagesFixture : public CloudFixture
{
public:
    std::unique_ptr<EditorMachine> editor;
    // Shared with the context's services, so what a page reports through the context can be read
    // here by the test.
    std::shared_ptr<PagesUi> ui;
    std::unique_ptr<WorkspaceContext> context;

    bool setUpPages()
    {
        // Must come first: `prefs`, `cloud` and `m`, used below, come from the base fixture.
        if (!setUp())
            return false;
        editor = std::make_unique<EditorMachine>(nullptr, prefs.get());
        ui = std::make_shared<PagesUi>();
        WorkspaceContext::Services services;
        services.cloud = std::make_shared<WorkspaceCloud>(cloud);
        services.ui = ui;
        context = std::make_unique<WorkspaceContext>(*m, *editor, services);
        return true;
    }
    ~PagesFixture()
    {
        // The context was built on *editor and *m, so it goes before the editor. Both go here,
        // before the base class destructor takes its own members down.
        context.reset();
        editor.reset();
    }
    // Builds the page by its route, as the factory does, and hands ownership to the test. The page
    // refers to this fixture's context and cloud, so declare it after the fixture: locals are
    // destroyed in reverse order and the page then goes first.
    template<class Page>
    std::unique_ptr<Page> page()
    {
        // The cast is unchecked. It holds only while routeOf() names the route for which
        // createCloudPage() builds exactly this type.
        std::unique_ptr<Page> made(static_cast<Page *>(createCloudPage(routeOf<Page>(), *context, *cloud)));
        made->resize(600, 700);
        // Shown for real, because isVisible() on a child is false while its window is hidden, and
        // key focus needs a window too.
        made->show();
        return made;
    }
    // Maps a page type to its route at compile time. A type without a branch of its own falls
    // through to "/info", the route used for UserInfoPage, so a new page type needs its branch
    // here or page() casts the wrong object.
    template<class Page>
    static QString routeOf()
    {
        if constexpr (std::is_same_v<Page, LoginPage>)
            return QStringLiteral("/login");
        else if constexpr (std::is_same_v<Page, QuilpPage>)
            return QStringLiteral("/quilp");
        else if constexpr (std::is_same_v<Page, AccountPage>)
            return QStringLiteral("/account");
        else if constexpr (std::is_same_v<Page, PasswordPage>)
            return QStringLiteral("/password");
        else if constexpr (std::is_same_v<Page, AvatarPage>)
            return QStringLiteral("/avatar");
        else if constexpr (std::is_same_v<Page, SecretPage>)
            return QStringLiteral("/secret");
        else
            return QStringLiteral("/info");
    }
    // Signed in with the profile fetched.
    bool signedIn(const QString &account)
    {
        // The second request runs only if the sign-in answered OK. Tests that read `userInfo`,
        // such as its "id" or "phone", rely on this fetch having filled it.
        return signInByCode(account).value("status") == QStringLiteral("OK")
               && wait([&](CloudApi::Done d) { cloud->getUserInfoApi(*m, d); }).value("status") == QStringLiteral("OK");
    }
};

// Finds a descendant by type and object name, so the names set in the pages are part of what these
// tests depend on. A miss returns null after the warning. The tests use the result without a
// check, so the warning is what tells which name was missing.
template<class T>
T *child(QWidget *page, const char *name)
{
    T *found = page->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qWarning() << "no child" << name;
    return found;
}

// Each test builds its own fixture and server, so none depends on the notes or accounts of
// another. What they do share is static: the loaded language, the reminder delay and the clock. A
// test that changes one of these has to put it back.
class TestCloudPages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Sends QStandardPaths to test locations, so nothing is read from or written to the user's
        // real settings and data folders.
        QStandardPaths::setTestModeEnabled(true);
        // QTest runs this slot before the data functions, so the texts they put in their rows are
        // already English. Several tests also compare with literal English labels.
        S::load(LocaleId{QStringLiteral("en"), QStringLiteral("US")});
        // With no delay the reminder comes at the next turns of the event loop, so quilpReminder()
        // can wait just 50 ms for it. The member is static and holds for all pages made later.
        QuilpPage::reminderDelayMs = 0;
    }

    // The checks run in order; the first failure is shown and nothing is sent.
    void loginChecks_data()
    {
        // Tab 0 signs in by password and tab 1 by code, so `secret` is a password or a code
        // depending on the tab. Each row breaks one rule and fills in the other fields, so the
        // expected toast can come from that one check.
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<bool>("agree");
        QTest::addColumn<QString>("toast");
        const S &s = S::currentOrEnglish();
        QTest::newRow("empty account") << 0 << "" << "pw" << true << s.signTip10();
        // This row and the next bracket the accepted length of a phone number: 10 and 12 digits
        // are refused with the same tip, while the rows with 11 digits get past this check and
        // fail on a later one.
        QTest::newRow("10 characters") << 0 << "1380000000" << "pw" << true << s.signTip11();
        QTest::newRow("12 characters") << 1 << "138000000000" << "1" << true << s.signTip11();
        QTest::newRow("agreement unticked") << 0 << "13800000000" << "pw" << false << s.loginTip1();
        // "a@b" is only 3 characters long and still gets past the length check, so an account with
        // an @ is treated as an e-mail address and not measured as a phone number.
        QTest::newRow("agreement unticked, e-mail") << 1 << "a@b" << "123456" << false << s.loginTip1();
        QTest::newRow("no password") << 0 << "a@b" << "" << true << s.signTip4();
        QTest::newRow("no code") << 1 << "13800000000" << "" << true << s.verificationTip2();
    }

    void loginChecks()
    {
        QFETCH(int, tab);
        QFETCH(QString, account);
        QFETCH(QString, secret);
        QFETCH(bool, agree);
        QFETCH(QString, toast);
        PagesFixture f;
        QVERIFY(f.setUpPages());
        auto page = f.page<LoginPage>();
        page->setCurrentTab(tab);
        QLineEdit *accountField = child<QLineEdit>(page.get(), tab == 0 ? "account0" : "account1");
        accountField->setText(account);
        // setText() emits textChanged but not textEdited, which Qt keeps for changes made by the
        // user. Emitting it by hand makes the page react as it does to typing.
        emit accountField->textEdited(account);
        child<QLineEdit>(page.get(), tab == 0 ? "password" : "code")->setText(secret);
        // Each tab has its own check box under the same object name, so the one wanted is picked
        // by position.
        page->findChildren<QCheckBox *>(QStringLiteral("agreement")).at(tab)->setChecked(agree);
        page->submit();
        // Compared without waiting: the checks give their toast inside submit(). Comparing the
        // whole list also proves that there was just one.
        QCOMPARE(f.ui->toasts, QStringList{toast});
        // A request sent by mistake would reach the server only through the event loop, so it gets
        // 50 ms to arrive before the list is found empty.
        QTest::qWait(50);
        QVERIFY(f.server->requests.isEmpty());
    }

    // Every text field of the account pages offers the application's own selection menu.
    void fieldsUseTheSelectionMenu()
    {
        PagesFixture f;
        QVERIFY(f.setUpPages());
        // A failing QVERIFY in here returns from the lambda only. The test is still marked as
        // failed, but the remaining pages are checked as well.
        const auto check = [](QWidget *page) {
            const auto fields = page->findChildren<QLineEdit *>();
            // Without this a page with no fields would pass, because the loop below would have
            // nothing to check.
            QVERIFY(!fields.isEmpty());
            for (QLineEdit *field : fields) {
                // The line edit inside a spin box belongs to that widget and not to the page, so
                // it isn't held to the rule.
                if (field->parentWidget() && field->parentWidget()->inherits("QAbstractSpinBox"))
                    continue;
                QVERIFY2(field->contextMenuPolicy() == Qt::CustomContextMenu, qPrintable(field->objectName()));
            }
        };
        // The temporary page lives until the end of the statement, so the raw pointer stays valid
        // for the whole check.
        check(f.page<LoginPage>().get());
        check(f.page<PasswordPage>().get());
        check(f.page<UserInfoPage>().get());
    }

    // The first sign-in by code hands the device's notes to the account and closes the page.
    void loginByCode()
    {
        PagesFixture f;
        QVERIFY(f.setUpPages());
        // Counted before the sign-in, to show below that moving to the account's index neither
        // loses a note nor adds one.
        const int notes = f.m->allNoteList.size();
        auto page = f.page<LoginPage>();
        page->setCurrentTab(0);
        child<QPushButton>(page.get(), "toCodeLink")->click();
        QCOMPARE(page->currentTab(), 1);
        QLineEdit *account = child<QLineEdit>(page.get(), "account1");
        // Typed key by key, so that textEdited fires and the other tab's field is filled from it.
        QTest::keyClicks(account, QStringLiteral("13800000000"));
        // Both tabs share the account.
        QCOMPARE(child<QLineEdit>(page.get(), "account0")->text(), QStringLiteral("13800000000"));
        page->findChildren<QCheckBox *>(QStringLiteral("agreement")).at(1)->setChecked(true);
        QLineEdit *code = child<QLineEdit>(page.get(), "code");
        QTest::keyClicks(code, f.server->code);
        // Return in the code field submits the form; the page's submit() isn't called directly
        // here.
        QTest::keyClick(code, Qt::Key_Return);
        // The sign-in takes replies from the server, so the pop is polled for. The state checked
        // after it must be complete by the time the page asks to close.
        QTRY_COMPARE(f.ui->routes, QStringList{QStringLiteral("pop")});
        QCOMPARE(f.ui->toasts, QStringList());
        QCOMPARE(f.m->userInfo.value("phone").toString(), QStringLiteral("13800000000"));
        // Each account has an index file of its own, and the machine must now be using the one for
        // this phone number.
        QCOMPARE(f.m->indexFileName(), NoteMachine::accountIndexFileName(QStringLiteral("13800000000")));
        QCOMPARE(f.m->allNoteList.size(), notes);
        QCOMPARE(f.m->isFirstLaunch, false);
    }

    // Enter in the password field signs in by password; a wrong password leaves the page open.
    void loginByPassword()
    {
        PagesFixture f;
        QVERIFY(f.setUpPages());
        // Put straight into the server's table, since signing in by password needs an account that
        // already has one. The server holds the MD5 digest, not the password.
        CloudTestServer::Account known;
        known.account = QStringLiteral("me@example.org");
        known.userId = QStringLiteral("5");
        known.passwordDigest = generateMD5(QStringLiteral("right"));
        f.server->accounts.insert(known.account, known);
        auto page = f.page<LoginPage>();
        QTest::keyClicks(child<QLineEdit>(page.get(), "account0"), known.account);
        page->findChildren<QCheckBox *>(QStringLiteral("agreement")).at(0)->setChecked(true);
        QLineEdit *password = child<QLineEdit>(page.get(), "password");
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QTest::keyClicks(password, QStringLiteral("wrong"));
        QTest::keyClick(password, Qt::Key_Return);
        QTRY_COMPARE(f.ui->toasts, QStringList{QStringLiteral("Wrong account or password")});
        QVERIFY(f.ui->routes.isEmpty());
        // Typed keys are added to what is there, so without this the second attempt would send
        // "wrongright".
        password->clear();
        QTest::keyClicks(password, QStringLiteral("right"));
        // Key_Enter is the keypad's key and Key_Return the main one. Qt reports them as different
        // keys, so each is tried once in this test.
        QTest::keyClick(password, Qt::Key_Enter);
        QTRY_COMPARE(f.ui->routes, QStringList{QStringLiteral("pop")});
        QVERIFY(!f.cloud->getToken(*f.m).isEmpty());
    }

    // Tab and Down move on, Up moves back, Enter in an account field sends nothing; the
    // agreement's links open the site's English pages.
    void loginKeysAndLinks()
    {
        PagesFixture f;
        QVERIFY(f.setUpPages());
        auto page = f.page<LoginPage>();
        // Keyboard focus goes only to a widget in the active window, so the page has to be on
        // screen and activated before hasFocus() can become true.
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        page->activateWindow();
        QLineEdit *account = child<QLineEdit>(page.get(), "account0");
        QLineEdit *password = child<QLineEdit>(page.get(), "password");
        account->setFocus();
        // If Return did submit, the checks would give a toast at once, for the empty account. An
        // empty list right after the key therefore shows that nothing was submitted.
        QTest::keyClick(account, Qt::Key_Return);
        QVERIFY(f.ui->toasts.isEmpty());
        QTest::keyClick(account, Qt::Key_Tab);
        QTRY_VERIFY(password->hasFocus());
        QTest::keyClick(password, Qt::Key_Up);
        QTRY_VERIFY(account->hasFocus());
        QLabel *text = page->findChildren<QLabel *>(QStringLiteral("agreementText")).first();
        QVERIFY(text->text().contains(f.server->siteAddress() + QStringLiteral("/en/user/")));
        // The signal stands in for a click on the link, whose place in the label depends on font
        // and layout. The address ends up in the UI's `urls`, and no browser opens.
        emit text->linkActivated(f.server->siteAddress() + QStringLiteral("/en/privacy/"));
        QCOMPARE(f.ui->urls, QStringList{f.server->siteAddress() + QStringLiteral("/en/privacy/")});
    }

    // The code button: checks, one request per countdown, "Resend(n)" and back to "Send code".
    void codeButtonCountdown()
    {
        PagesFixture f;
        QVERIFY(f.setUpPages());
        QString account;
        // The button asks for the account through this callback at each click, so changing the
        // local variable is enough to change what the next click checks and sends.
        VerifyCodeBtn button(*f.context, *f.cloud, [&] { return account; });
        button.setTickInterval(0); // the test is the clock
        const S &s = S::currentOrEnglish();
        button.button()->click();
        QCOMPARE(f.ui->toasts, QStringList{s.signTip10()});
        account = QStringLiteral("1234567890");
        button.button()->click();
        QCOMPARE(f.ui->toasts.last(), s.signTip11());
        // A click that fails a check starts no countdown, so the user can correct the account and
        // press again at once.
        QVERIFY(button.sendEnabled());

        account = QStringLiteral("a@b");
        button.button()->click();
        // The button blocks itself at the click, without waiting for the reply. The label stays
        // "Send code" until the first tick, so the blocked state can't be read from the text.
        QVERIFY(!button.sendEnabled());
        QCOMPARE(button.label(), s.sendCode());
        button.button()->click(); // ignored within the first second
        QTRY_COMPARE(f.ui->toasts.last(), s.sendTip1());   // an e-mail address: check the spam
        // Two clicks, one request: the second fell into the countdown started by the first.
        QCOMPARE(f.server->requestsTo("/no-auth/captcha/get").size(), 1);
        button.tick();
        QCOMPARE(button.label(), QStringLiteral("Resend(59)"));
        // The countdown starts at 60. The first tick showed 59, these 58 bring it to 1, and the
        // one after that, the 60th, restores the label and enables the button.
        for (int i = 0; i < 58; ++i)
            button.tick();
        QCOMPARE(button.label(), QStringLiteral("Resend(1)"));
        QVERIFY(!button.sendEnabled());
        button.tick();
        QCOMPARE(button.label(), s.sendCode());
        QVERIFY(button.sendEnabled());

        // A phone number sent shows no toast; an error reply shows its message and still counts down.
        const int toasts = f.ui->toasts.size();
        account = QStringLiteral("13800000000");
        button.button()->click();
        QTRY_COMPARE(f.server->requestsTo("/no-auth/captcha/get").size(), 2);
        // Time for an unwanted toast to show up, since there is no event to wait for when nothing
        // should happen.
        QTest::qWait(100);
        QCOMPARE(f.ui->toasts.size(), toasts);
        // A full countdown of 60 ticks, so that the button accepts the next click.
        for (int i = 0; i < 60; ++i)
            button.tick();
        f.server->setFault(QStringLiteral("/no-auth/captcha/get"), Fault::Code7);
        button.button()->click();
        QTRY_COMPARE(f.ui->toasts.last(), QStringLiteral("code:7"));
        QVERIFY(!button.sendEnabled());
    }

    // A saved name has to reach three places: the account on the server, the profile in memory and
    // the "user_name" preference. The page closes only after the save has worked, so all three can
    // be read once the pop is seen.
    void userInfoPage()
    {
        PagesFixture f;
        QVERIFY(f.setUpPages());
        QVERIFY(f.signedIn(QStringLiteral("13800000000")));
        auto page = f.page<UserInfoPage>();
        QLineEdit *name = child<QLineEdit>(page.get(), "name");
        name->setText(QStringLiteral("Ann"));
        page->submit();
        QTRY_COMPARE(f.ui->routes, QStringList{QStringLiteral("pop")});
        QCOMPARE(f.ui->toasts, QStringList{S::currentOrEnglish().setSuccess()});
        QCOMPARE(f.server->accounts.value(QStringLiteral("13800000000")).name, QStringLiteral("Ann"));
        QCOMPARE(f.m->userInfo.value("name").toString(), QStringLiteral("Ann"));
        QCOMPARE(f.prefs->getString("user_name").value_or(QString()), QStringLiteral("Ann"));
    }

    // An expired login on a page signs out locally and opens the login page.
    void expiredLoginOnAPage()
    {
        PagesFixture f;
        QVERIFY(f.setUpPages());
        QVERIFY(f.signedIn(QStringLiteral("13800000000")));
        // Done after the sign-in, so the client still holds a token and sends the request. It
        // learns from the reply that the token is no longer accepted.
        f.server->expireTokens();
        auto page = f.page<UserInfoPage>();
        page->submit();
        // This is the cloud fixture's own `routes`, not the list in `ui`: the login page is opened
        // from the cloud side and not by the page.
        QTRY_VERIFY(f.routes.contains(QStringLiteral("/login")));
        QCOMPARE(f.ui->toasts.last(), QStringLiteral("登录过期"));
        QVERIFY(CloudApi::getToken(*f.m).isEmpty());
        // The token has to go from the stored credentials as well as from memory, or the next
        // start would find the expired one again.
        QVERIFY(!f.credentials->read("user_token"));
    }

    void passwordPage_data()
    {
        // The first three rows are stopped on the page. The last two reach the server, which is
        // the one to judge the code. "Abc" against "abc" shows that the comparison respects case,
        // and the last row that one character is long enough here.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("toast");
        const S &s = S::currentOrEnglish();
        QTest::newRow("no code") << "" << "a" << "a" << s.verificationTip2();
        QTest::newRow("no password") << "123456" << "" << "" << s.signTip4();
        QTest::newRow("case differs") << "123456" << "Abc" << "abc" << s.signTip5();
        QTest::newRow("wrong code") << "000000" << "a" << "a" << "Wrong verification code";
        QTest::newRow("one character") << "123456" << "a" << "a" << s.setSuccess();
    }

    void passwordPage()
    {
        QFETCH(QString, code);
        QFETCH(QString, password);
        QFETCH(QString, confirm);
        QFETCH(QString, toast);
        PagesFixture f;
        QVERIFY(f.setUpPages());
        QVERIFY(f.signedIn(QStringLiteral("13800000000")));
        // Counted after the sign-in, whose own requests are in the list too.
        const int before = f.server->requests.size();
        auto page = f.page<PasswordPage>();
        QCOMPARE(child<QLineEdit>(page.get(), "account")->text(), QStringLiteral("13800000000"));
        child<QLineEdit>(page.get(), "code")->setText(code);
        child<QLineEdit>(page.get(), "newPassword")->setText(password);
        child<QLineEdit>(page.get(), "confirmPassword")->setText(confirm);
        page->submit();
        QTRY_COMPARE(f.ui->toasts, QStringList{toast});
        const bool sent = toast == QLatin1String("Wrong verification code") || toast == S::currentOrEnglish().setSuccess();
        QTest::qWait(50);
        // The toast tells which rows get as far as the server. Those send exactly one request,
        // whether it is accepted or refused, and the others send none.
        QCOMPARE(f.server->requests.size(), before + (sent ? 1 : 0));
        if (toast == S::currentOrEnglish().setSuccess()) {
            QCOMPARE(f.server->accounts.value("13800000000").passwordDigest, generateMD5(password));
            QCOMPARE(f.m->userInfo.value("hasPassword").toBool(), true);
            QCOMPARE(f.ui->routes, QStringList{QStringLiteral("pop")});
        }
    }

    // Moving the sign-in to a new account signs out and closes two pages.
    void accountPage()
    {
        PagesFixture f;
        QVERIFY(f.setUpPages());
        QVERIFY(f.signedIn(QStringLiteral("13800000000")));
        // Given to the server's account after the sign-in by code, because the page asks for the
        // current password and the server must have a digest to compare it with.
        f.server->accounts[QStringLiteral("13800000000")].passwordDigest = generateMD5(QStringLiteral("pw"));
        auto page = f.page<AccountPage>();
        // Set before submit(), so that the closing follows the success toast without its usual
        // delay.
        page->closeDelayMs = 0;
        QCOMPARE(child<QLineEdit>(page.get(), "oldAccount")->text(), QStringLiteral("13800000000"));
        child<QLineEdit>(page.get(), "newAccount")->setText(QStringLiteral("new@example.org"));
        child<QLineEdit>(page.get(), "code")->setText(f.server->code);
        child<QLineEdit>(page.get(), "password")->setText(QStringLiteral("pw"));
        page->submit();
        QTRY_COMPARE(f.ui->routes, (QStringList{QStringLiteral("pop"), QStringLiteral("pop")}));
        QCOMPARE(f.ui->toasts, QStringList{S::currentOrEnglish().modifyAccountSuccess()});
        QVERIFY(f.server->accounts.contains(QStringLiteral("new@example.org")));
        // Signing out goes on after the pages were closed, so the empty token and the quit request
        // are polled for and not read at once.
        QTRY_VERIFY(CloudApi::getToken(*f.m).isEmpty());
        QTRY_COMPARE(f.server->requestsTo("/user/quit").size(), 1);
    }

    void quilpReminder_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<bool>("hasPassword");
        // For a phone account without a password, 1 minute is too early for a reminder and 6
        // minutes is late enough, so the limit lies between them. An e-mail account is reminded
        // even after 1 minute, and an account with a password isn't reminded.
        QTest::addColumn<qint64>("minutesSinceSignIn");
        QTest::addColumn<QString>("route");
        QTest::newRow("signed out") << "" << false << qint64(0) << "/login";
        QTest::newRow("phone, just signed in") << "13800000000" << false << qint64(1) << "";
        QTest::newRow("phone, signed in long ago") << "13800000000" << false << qint64(6) << "/password";
        QTest::newRow("e-mail, just signed in") << "me@example.org" << false << qint64(1) << "/password";
        QTest::newRow("password set") << "me@example.org" << true << qint64(1) << "";
    }

    void quilpReminder()
    {
        QFETCH(QString, account);
        QFETCH(bool, hasPassword);
        QFETCH(qint64, minutesSinceSignIn);
        QFETCH(QString, route);
        PagesFixture f;
        QVERIFY(f.setUpPages());
        // Fixed before the sign-in so that its moment is known exactly. The later setNow() adds
        // the row's minutes: 6 minutes are 6 * 60000 = 360000 ms.
        Clock::setNow(1760000000000);
        if (!account.isEmpty()) {
            QVERIFY(f.signedIn(account));
            // Replaces the value just fetched, so the row decides whether there is a password,
            // whatever the server's account says.
            f.m->userInfo.insert("hasPassword", hasPassword);
        }
        Clock::setNow(1760000000000 + minutesSinceSignIn * 60000);
        auto page = f.page<QuilpPage>();
        QTest::qWait(50);
        // Put back before the comparison, because a failing QCOMPARE leaves the function and would
        // leave the fixed time to the tests that follow. It comes after the wait, since the
        // reminder needs the row's time when it fires.
        Clock::reset();
        QCOMPARE(f.ui->routes, route.isEmpty() ? QStringList() : QStringList{route});
        // Rebuilds do not remind again.
        f.m->refresh();
        QTest::qWait(20);
        QCOMPARE(f.ui->routes.size(), route.isEmpty() ? 0 : 1);
    }

    // Pick, crop, upload and save the avatar; the profile and the view follow.
    void avatarPage()
    {
        PagesFixture f;
        QVERIFY(f.setUpPages());
        QVERIFY(f.signedIn(QStringLiteral("13800000000")));
        QImage image(200, 100, QImage::Format_ARGB32);
        image.fill(Qt::red);
        const QString picked = f.dir->filePath(QStringLiteral("picked.png"));
        QVERIFY(image.save(picked));
        auto page = f.page<AvatarPage>();
        // A file that can't be read must leave the page as it was, with a toast and no crop face.
        f.ui->pickedFile = f.dir->filePath(QStringLiteral("missing.png"));
        page->pick();
        QVERIFY(!page->isCropping());
        QVERIFY(f.ui->toasts.last().startsWith(S::currentOrEnglish().failed()));
        f.ui->pickedFile = picked;
        page->pick();
        QVERIFY(page->isCropping());
        // The first frame is a centred square with 90% of the shorter side. For 200 x 100 that is
        // 90, placed at x = (200 - 90) / 2 = 55 and y = (100 - 90) / 2 = 5.
        QCOMPARE(page->cropper()->cropRect(), QRectF(55, 5, 90, 90));
        page->cancel();
        QVERIFY(!page->isCropping());
        QVERIFY(f.server->requests.size() > 0);
        const int before = f.server->requests.size();
        // Picking again after cancel() starts from the same first frame, which is why a 90 x 90
        // picture is expected on the server.
        page->pick();
        page->submit();
        page->submit(); // busy: nothing
        QTRY_COMPARE(f.ui->routes, QStringList{QStringLiteral("pop")});
        QCOMPARE(f.ui->toasts.last(), S::currentOrEnglish().setSuccess());
        const QString userId = f.m->userInfo.value("id").toString();
        // The stored name is built from the user's id and is the same for any picked file;
        // "picked.png" doesn't appear in it.
        const QByteArray stored = f.server->files.value(userId + QStringLiteral("/avatar.png"));
        QImage uploaded;
        QVERIFY(uploaded.loadFromData(stored));
        QCOMPARE(uploaded.size(), QSize(90, 90));
        QCOMPARE(f.m->userInfo.value("avatar").toString(),
                 f.server->siteAddress() + QStringLiteral("/files/") + userId + QStringLiteral("/avatar.png"));
        // A single save shows that the second submit() was ignored while the first was under way.
        // The limit of three requests below covers the whole run, upload included.
        QCOMPARE(f.server->requestsTo("/user/info/save").size(), 1);
        QVERIFY(f.server->requests.size() <= before + 3);
    }

    // The data folder moves: a stored avatar is read from the new folder.
    void avatarFollowsAMovedDataFolder()
    {
        PagesFixture f;
        QVERIFY(f.setUpPages());
        QImage image(20, 20, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        // The place that {FILE} stands for: the "file" folder under the machine's data path.
        const QString oldFile = f.m->localPath + QStringLiteral("/file/avatar.png");
        QVERIFY(QDir().mkpath(f.m->localPath + QStringLiteral("/file")));
        QVERIFY(image.save(oldFile));
        AvatarView view(*f.m, QStringLiteral("{FILE}/avatar.png"), 40, true);
        QCOMPARE(view.kind(), QStringLiteral("file"));
        QCOMPARE(view.location(), oldFile);

        QTemporaryDir moved;
        const QString newFolder = moved.path() + QStringLiteral("/kavenda");
        QVERIFY(QDir().mkpath(newFolder + QStringLiteral("/file")));
        QVERIFY(QFile::copy(oldFile, newFolder + QStringLiteral("/file/avatar.png")));
        // With the old file gone, the view can succeed only by working the path out again from the
        // new folder.
        QVERIFY(QFile::remove(oldFile));
        f.m->setLocalPath(newFolder);
        // Nothing is called on the view between the move and this check, so it has to follow the
        // folder without being told by its owner.
        QCOMPARE(view.kind(), QStringLiteral("file"));
        QCOMPARE(view.location(), newFolder + QStringLiteral("/file/avatar.png"));
    }

    // The frame moves and resizes by mouse, stays square and inside the picture; the result is
    // the picture under it at the picture's resolution.
    void cropper()
    {
        QImage image(200, 100, QImage::Format_ARGB32);
        image.fill(Qt::green);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        SquareCropper cropper;
        cropper.resize(400, 200); // two screen pixels per picture pixel
        cropper.show();
        QVERIFY(QTest::qWaitForWindowExposed(&cropper));
        // Data that can't be decoded is refused with false, and the cropper still accepts a proper
        // picture afterwards.
        QVERIFY(!cropper.setImageData("not a picture"));
        QVERIFY(cropper.setImageData(png));
        // cropRect() is in picture pixels, not screen pixels, so the values are those of the 200 x
        // 100 picture although the widget is twice as large.
        QCOMPARE(cropper.cropRect(), QRectF(55, 5, 90, 90));
        // Dragged far to the right it stops at the edge.
        QTest::mousePress(&cropper, Qt::LeftButton, {}, QPoint(200, 100));
        // The mouse moves 200 screen pixels, which are 100 in the picture. That would put the
        // frame at x = 155, but a frame 90 wide can go no further than 200 - 90 = 110. The height
        // of the mouse is unchanged, so y stays 5.
        QTest::mouseMove(&cropper, QPoint(400, 100));
        QTest::mouseRelease(&cropper, Qt::LeftButton, {}, QPoint(400, 100));
        QCOMPARE(cropper.cropRect(), QRectF(110, 5, 90, 90));
        // The bottom-right corner pulled in shrinks the square around the top-left corner.
        QTest::mousePress(&cropper, Qt::LeftButton, {}, QPoint(399, 190));
        // The corner was at (200, 95) in the picture, which is (400, 190) on screen, so the press
        // one pixel beside it still catches it. The new point is (150, 50) in the picture, 40
        // across and 45 down from the fixed corner; either way the side ends up below 60.
        QTest::mouseMove(&cropper, QPoint(300, 100));
        QTest::mouseRelease(&cropper, Qt::LeftButton, {}, QPoint(300, 100));
        QCOMPARE(cropper.cropRect().width(), cropper.cropRect().height());
        QCOMPARE(cropper.cropRect().topLeft(), QPointF(110, 5));
        QVERIFY(cropper.cropRect().width() < 60);
        QImage result;
        QVERIFY(result.loadFromData(cropper.croppedPng()));
        QCOMPARE(result.width(), result.height());
        QCOMPARE(result.pixelColor(0, 0), QColor(Qt::green));
    }

    // A failed upload sends no profile request and keeps the crop face.
    void avatarUploadFails()
    {
        PagesFixture f;
        QVERIFY(f.setUpPages());
        QVERIFY(f.signedIn(QStringLiteral("13800000000")));
        QImage image(50, 50, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        f.ui->pickedFile = f.dir->filePath(QStringLiteral("p.png"));
        QVERIFY(image.save(f.ui->pickedFile));
        // Only the upload address fails. The profile request would work if it were sent, so its
        // absence below is the page's doing.
        f.server->setFault(QStringLiteral("/oss"), Fault::Status500);
        auto page = f.page<AvatarPage>();
        page->pick();
        page->submit();
        QTRY_VERIFY(!f.ui->toasts.isEmpty());
        QCOMPARE(f.ui->toasts.last(), S::currentOrEnglish().failed());
        // The crop face stays and the page is no longer busy, so the user can press again without
        // picking the picture a second time.
        QVERIFY(page->isCropping());
        QVERIFY(!page->isBusy());
        QVERIFY(f.server->requestsTo("/user/info/save").isEmpty());
    }

    // The encrypted mode's notes say what is protected and what is not, and why the password
    // should be long; none claims that nobody can see the notes. In every interface language.
    void secretPageTellsWhatIsProtected_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QStringList>("claims"); // what must not be said
        QTest::addColumn<QStringList>("said");   // what must be said: titles are not encrypted, a long password
        // The forbidden phrases are matched without regard to case, the required ones exactly as
        // written.
        QTest::newRow("English") << "en" << "US" << QStringList{"nobody can see", "no body can see", "fully encrypted"}
                                 << QStringList{"titles", "long password"};
        QTest::newRow("simplified Chinese") << "zh" << "CN" << QStringList{"任何人都无法查看", "全程加密"}
                                            << QStringList{"标题", "较长"};
        QTest::newRow("traditional Chinese") << "zh" << "TW" << QStringList{"任何人都無法查看", "全程加密"}
                                             << QStringList{"標題", "較長"};
    }
    void secretPageTellsWhatIsProtected()
    {
        QFETCH(QString, language);
        QFETCH(QString, country);
        QFETCH(QStringList, claims);
        QFETCH(QStringList, said);
        PagesFixture f;
        QVERIFY(f.setUpPages());
        // Loaded before the page is made, so that its labels are built in the row's language.
        S::load(LocaleId{language, country});
        auto page = f.page<SecretPage>();
        // The notes depend on the selected mode, so the encrypted one has to be chosen before the
        // labels are collected.
        child<QRadioButton>(page.get(), "mode1")->click();
        QString shown;
        for (const QLabel *label : page->findChildren<QLabel *>())
            shown += label->text() + QLatin1Char('\n');
        const QString row = S::current().password10(); // the cloud sync section's row in that mode
        // English comes back before the checks, because a failing QVERIFY2 leaves the function and
        // the tests after this one expect English texts. The row's text and the labels were copied
        // out while the other language was still loaded.
        S::load(LocaleId{QStringLiteral("en"), QStringLiteral("US")});
        for (const QString &claim : claims) {
            QVERIFY2(!shown.contains(claim, Qt::CaseInsensitive), qPrintable(claim));
            QVERIFY2(!row.contains(claim, Qt::CaseInsensitive), qPrintable(row));
        }
        for (const QString &text : said)
            QVERIFY2(shown.contains(text), qPrintable(text + QStringLiteral(" in ") + shown));
    }

    // The confirm button's label follows the current mode, the selected mode and the sync key.
    void secretPageButton_data()
    {
        // `encrypted` is the mode in force and `selected` the radio button then clicked. Choosing
        // the general mode while it is already in force leaves nothing to confirm, so that row has
        // no button.
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("hasKey");
        QTest::addColumn<QString>("label"); // empty: no button
        QTest::addColumn<bool>("passwordShown");
        QTest::newRow("encrypted, 1, no key") << true << 1 << false << "Confirm" << true;
        QTest::newRow("encrypted, 1, key") << true << 1 << true << "Confirm(Change password)" << true;
        QTest::newRow("encrypted, 0") << true << 0 << true << "Confirm(No use encrypted sync)" << false;
        QTest::newRow("general, 1") << false << 1 << false << "Confirm(Use encrypted sync)" << true;
        QTest::newRow("general, 0") << false << 0 << false << "" << false;
    }
    void secretPageButton()
    {
        QFETCH(bool, encrypted);
        QFETCH(int, selected);
        QFETCH(bool, hasKey);
        QFETCH(QString, label);
        QFETCH(bool, passwordShown);
        PagesFixture f;
        QVERIFY(f.setUpPages());
        // Written straight into the local profile, with no sign-in: the label is worked out from
        // local state alone.
        f.m->userInfo.insert("cloud", true);
        f.m->userInfo.insert("cloudSyncEncryptEnabled", encrypted);
        if (hasKey)
            SyncCrypto::setMd5key(*f.m, QStringLiteral("secret1"));
        auto page = f.page<SecretPage>();
        // The page opens on the mode in force, so in the rows where that is also the selected
        // mode, the click below changes nothing.
        QCOMPARE(page->selectedMode(), encrypted ? 1 : 0);
        child<QRadioButton>(page.get(), selected == 0 ? "mode0" : "mode1")->click();
        QCOMPARE(page->selectedMode(), selected);
        auto *confirm = child<QAbstractButton>(page.get(), "confirmButton");
        QCOMPARE(confirm->isVisible(), !label.isEmpty());
        if (!label.isEmpty())
            QCOMPARE(confirm->text(), label);
        QCOMPARE(child<QLineEdit>(page.get(), "password")->isVisible(), passwordShown);
        // Counts the labels in the notes: the encrypted mode shows two more than the general one.
        QCOMPARE(page->findChild<QWidget *>("tips")->findChildren<QLabel *>().size(), selected == 0 ? 4 : 6);
    }

    void secretPagePasswordLength_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("accepted");
        // The rows sit on both sides of each limit: 6 to 13 characters are accepted, 5 and 14 are
        // not.
        QTest::newRow("5") << 5 << false;
        QTest::newRow("6") << 6 << true;
        QTest::newRow("13") << 13 << true;
        QTest::newRow("14") << 14 << false;
    }
    void secretPagePasswordLength()
    {
        QFETCH(int, length);
        QFETCH(bool, accepted);
        PagesFixture f;
        QVERIFY(f.setUpPages());
        QVERIFY(f.signedIn("secret@example.com"));
        auto page = f.page<SecretPage>();
        child<QRadioButton>(page.get(), "mode1")->click();
        auto *field = child<QLineEdit>(page.get(), "password");
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        child<QToolButton>(page.get(), "eyeButton")->click();
        QCOMPARE(field->echoMode(), QLineEdit::Normal);
        const QString password(length, QLatin1Char('p'));
        QTest::keyClicks(field, password);
        QTest::keyClick(field, Qt::Key_Return); // does nothing
        QVERIFY(f.ui->routes.isEmpty());
        child<QAbstractButton>(page.get(), "confirmButton")->click();
        // The page closes for a refused length too. That case gives a toast and sets no key, while
        // the account is switched to the encrypted mode all the same.
        QVERIFY(QTest::qWaitFor([&] { return f.ui->routes.contains("pop"); }, 5000));
        QCOMPARE(f.m->md5key, accepted ? EncryptData::generateMD5(password) : QString());
        QCOMPARE(f.ui->toasts.contains("Password length does not meet the requirement"), !accepted);
        // Cloud sync was off: confirming switched it on, with the encrypted mode.
        QCOMPARE(f.server->accounts["secret@example.com"].encrypt, true);
        QCOMPARE(f.server->accounts["secret@example.com"].openSync, true);
        // The password itself must not be left in any file the fixture searches; what the machine
        // keeps is its MD5 key.
        QVERIFY(f.filesHolding(password).isEmpty());
        // The synchronisation started by confirming goes on after the page has closed. The
        // server's notes are complete only when it is over.
        QVERIFY(QTest::qWaitFor([&] { return !f.m->isUpdating; }, 10000));
        if (accepted) {
            // The service holds the example notes' text encrypted only.
            QVERIFY(!f.server->notes["secret@example.com"].isEmpty());
            for (const auto &note : f.server->notes["secret@example.com"]) {
                for (const QJsonValue &item : note.record.value("contents").toArray()) {
                    const QString content = item.toObject().value("content").toString();
                    // The "{{SPACE}}" marker is sent in plain. Any other content has to decrypt
                    // with the key, and decryptAES() gives an empty result if it doesn't.
                    QVERIFY2(content == "{{SPACE}}" || EncryptData::decryptAES(content, f.m->md5key), qPrintable(content));
                }
            }
        }
    }

    // General to encrypted: what the service holds of the text is cipher text only; another
    // device's encrypted change comes back readable; a new password re-encrypts everything.
    void secretPageEncryptedExchange()
    {
        PagesFixture f;
        QVERIFY(f.setUpPages());
        const QString account = QStringLiteral("crypt@example.com");
        QVERIFY(f.signedIn(account));
        // Removes the notes that come with a new machine, so the one added below is the note the
        // test follows by its id.
        f.m->clearAll();
        // No pause before uploading, so the waits below cover the transfer only.
        f.m->treeDelays.upload = 0;
        f.m->addEntity(-1);
        const QString id = f.m->curEntityId;
        {
            Entity::Update u;
            // The blank line splits the text into two blocks, which the service stores as two
            // entries in "contents". One is plain ASCII and the other Chinese, so both are seen to
            // be encrypted.
            u.content = QStringLiteral("top secret plan\n\n中文内容");
            f.m->curEntity->update(u);
            QVERIFY(f.m->curEntity->save());
        }
        // A synchronisation in the general mode first: the switch must send every note again.
        f.m->userInfo.insert("cloud", true);
        // Sync is switched on at both ends: in the local profile, which the client reads, and in
        // the server's account.
        f.server->accounts[account].openSync = true;
        {
            bool synced = false;
            f.cloud->commonDataInit(*f.m, {}, [&] { synced = true; });
            QVERIFY(QTest::qWaitFor([&] { return synced; }, 15000));
            QVERIFY(f.server->notes[account].contains(id));
        }
        // Goes through the page as a user does, with a new page each time. A failing check in here
        // returns from the lambda only, so the test goes on, already marked as failed.
        auto confirmWith = [&](const QString &password) {
            auto page = f.page<SecretPage>();
            child<QRadioButton>(page.get(), "mode1")->click();
            QTest::keyClicks(child<QLineEdit>(page.get(), "password"), password);
            // Cleared before the click, or the "pop" left by an earlier call would end the wait
            // below at once.
            f.ui->routes.clear();
            child<QAbstractButton>(page.get(), "confirmButton")->click();
            QVERIFY(QTest::qWaitFor([&] { return f.ui->routes.contains("pop"); }, 5000));
            // The pop comes before the notes are sent, so this second wait is the one that makes
            // the server's copy ready to read.
            QVERIFY(QTest::qWaitFor([&] { return !f.m->isUpdating && f.server->notes[account].contains(id); }, 15000));
        };
        confirmWith(QStringLiteral("secret1"));
        const QString key1 = EncryptData::generateMD5(QStringLiteral("secret1"));
        // Reads the server's record anew at each call. `held` is a copy and has to be fetched
        // again after each exchange.
        auto serverBlocks = [&] {
            QStringList blocks;
            for (const QJsonValue &item : f.server->notes[account][id].record.value("contents").toArray())
                blocks << item.toObject().value("content").toString();
            return blocks;
        };
        QStringList held = serverBlocks();
        QCOMPARE(held.size(), 2);
        // "secret" is both a word of the note and the start of the password, so neither may appear
        // in what the service holds.
        QVERIFY(!held.join(' ').contains("secret"));
        QVERIFY(!held.join(' ').contains(QStringLiteral("中文")));
        QCOMPARE(EncryptData::decryptAES(held.at(0), key1).value_or(QString()), QStringLiteral("top secret plan"));

        // Another device writes the note under the same password.
        QJsonArray contents{QJsonObject{{"index", 0}, {"content", EncryptData::encryptAES("from the other device", key1)}}};
        f.server->notes[account][id].record.insert("contents", contents);
        // Advances the server's clock for this note, so that it counts as changed since the client
        // last synchronised and is fetched.
        f.server->notes[account][id].syncTime = f.server->tick();
        bool done = false;
        f.cloud->commonDataInit(*f.m, {}, [&] { done = true; });
        QVERIFY(QTest::qWaitFor([&] { return done; }, 15000));
        QCOMPARE(*f.m->getEntityDetailById(id)->content, QStringLiteral("from the other device"));

        // A new password: the service's copy is encrypted again under it, none left under the old.
        confirmWith(QStringLiteral("secret2"));
        const QString key2 = EncryptData::generateMD5(QStringLiteral("secret2"));
        held = serverBlocks();
        QCOMPARE(EncryptData::decryptAES(held.at(0), key2).value_or(QString()), QStringLiteral("from the other device"));
        // The old key must fail on the new copy. Together with the line above it shows that the
        // block was encrypted again and not just sent again.
        QVERIFY(!EncryptData::decryptAES(held.at(0), key1));
        // The previous key is kept while notes under it may still turn up, and has to be gone once
        // the change of password is complete.
        QVERIFY(SyncCrypto::previousKey(*f.m).isEmpty());
    }

    // Encrypted to general: the service's newer copies are taken first, under the key; then the
    // key goes before the service is told, and every note is sent again.
    void secretPageSwitchOff()
    {
        PagesFixture f;
        QVERIFY(f.setUpPages());
        const QString account = QStringLiteral("off@example.com");
        QVERIFY(f.signedIn(account));
        // The mode is set on the server and in the local profile alike, so the page starts from a
        // state in which both sides agree.
        f.server->accounts[account].openSync = true;
        f.server->accounts[account].encrypt = true;
        f.m->userInfo.insert("cloud", true);
        f.m->userInfo.insert("cloudSyncEncryptEnabled", true);
        SyncCrypto::setMd5key(*f.m, QStringLiteral("secret1"));
        auto page = f.page<SecretPage>();
        // Encrypted, still selected and with a key present: confirming now would change the
        // password. Selecting the general mode turns the same button into the switch-off.
        QCOMPARE(page->currentCase(), SecretPage::Case::ChangePassword);
        child<QRadioButton>(page.get(), "mode0")->click();
        QCOMPARE(page->currentCase(), SecretPage::Case::SwitchOff);
        // Only the requests caused by confirming may count for the order checked below; those of
        // the sign-in would blur it.
        f.server->requests.clear();
        child<QAbstractButton>(page.get(), "confirmButton")->click();
        // Still open right after the click, because this case first has to fetch from the service.
        // Closing at once would mean that the fetch was skipped or not waited for.
        QVERIFY(!f.ui->routes.contains("pop"));
        QVERIFY(QTest::qWaitFor([&] { return f.ui->routes.contains("pop"); }, 5000));
        QVERIFY(f.m->md5key.isEmpty());
        QStringList paths;
        for (const CloudTestServer::Request &r : f.server->requests)
            paths << r.path;
        QVERIFY(paths.contains("/doc/check-user"));
        // indexOf() finds the first occurrence and gives -1 for a missing path, which would be
        // smaller than any position. The contains() check above rules that out for the left side.
        QVERIFY2(paths.indexOf("/doc/check-user") < paths.indexOf("/user/info/save"), qPrintable(paths.join(' ')));
        QCOMPARE(f.server->accounts[account].encrypt, false);
        QCOMPARE(f.m->userInfo.value("cloudSyncEncryptEnabled").toBool(), false);
        QVERIFY(f.ui->toasts.contains("Setup success"));
        // Sending the notes again goes on after the page has closed. Waiting for it here keeps the
        // fixture from being taken down in the middle of a synchronisation.
        QVERIFY(QTest::qWaitFor([&] { return !f.m->isUpdating; }, 10000));
    }
};

// Runs the slots under a QApplication, which has to exist before any widget is made.
QTEST_MAIN(TestCloudPages)
#include "tst_cloud_pages.moc"
