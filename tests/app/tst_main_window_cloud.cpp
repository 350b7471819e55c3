// The real main window with a cloud account against the test service: the start-up sign-in and
// synchronisation, the signed-in state the window shows, and secrets the keyring does not keep.

#include "main_window_fixture.h"

#include "cloud_test_server.h"

#include "app/router.h"
#include "cloud/cloud_address_dialog.h"
#include "cloud/cloud_api.h"
#include "cloud/cloud_sync_button.h"
#include "cloud/cloud_texts.h"
#include "editor/ai/ai_chat.h"
#include "workspace/cloud_sync_service.h"
#include "workspace/toast.h"
#include "workspace/user_label.h"
#include "workspace/workspace_context.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QUuid>

namespace {

// A keyring like the desktop's: every answer takes a while. A read waited for runs the event loop
// meanwhile, as a keyring job waited for on the UI thread does; the other calls answer later.
class SlowKeyring final : public CredentialStore
{
public:
    QHash<QString, QString> values;
    bool refuseWrites = false;
    int delayMs = 80;

    std::optional<QString> read(const QString &key) override
    {
        spin();
        return lookUp(key);
    }
    bool write(const QString &key, const QString &value) override
    {
        spin();
        if (refuseWrites)
            return false;
        values.insert(key, value);
        return true;
    }
    bool remove(const QString &key) override
    {
        spin();
        values.remove(key);
        return true;
    }
    void readAsync(const QString &key, ReadDone done) override
    {
        QTimer::singleShot(delayMs, &m_context, [this, key, done] { done(lookUp(key)); });
    }
    void writeAsync(const QString &key, const QString &value, WriteDone done) override
    {
        QTimer::singleShot(delayMs, &m_context, [this, key, value, done] {
            if (!refuseWrites)
                values.insert(key, value);
            if (done)
                done(!refuseWrites);
        });
    }
    void removeAsync(const QString &key, WriteDone done) override
    {
        QTimer::singleShot(delayMs, &m_context, [this, key, done] {
            values.remove(key);
            if (done)
                done(true);
        });
    }

private:
    QObject m_context; // answers are dropped once the keyring is gone
    void spin() const
    {
        QEventLoop loop;
        QTimer::singleShot(delayMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    std::optional<QString> lookUp(const QString &key) const
    {
        const auto it = values.constFind(key);
        return it == values.constEnd() ? std::nullopt : std::optional<QString>(*it);
    }
};

QStringList shownToasts(const MainWindowFixture &app)
{
    QStringList texts;
    for (const Toast *toast : app.window().findChildren<Toast *>()) {
        if (toast->isVisible())
            texts << toast->text();
    }
    return texts;
}

// The profile a signed-in run leaves in the preferences (the token is in the keyring only).
void storeSignedInProfile(MainWindowFixture &app, const QString &account, const QString &name)
{
    PreferenceStore &prefs = app.preferences();
    prefs.setString(QStringLiteral("user_phone"), account);
    prefs.setString(QStringLiteral("user_name"), name);
    prefs.setString(QStringLiteral("user_id"), QStringLiteral("77"));
    prefs.setBool(QStringLiteral("user_cloud"), true);
    prefs.setBool(QStringLiteral("user_cloudSyncEncryptEnabled"), false);
    prefs.sync();
}

QJsonObject cloudNote(const QString &id, const QString &title, const QString &text)
{
    return QJsonObject{{QStringLiteral("docId"), id},
                       {QStringLiteral("status"), 0},
                       {QStringLiteral("parentId"), QStringLiteral("0")},
                       {QStringLiteral("isFav"), false},
                       {QStringLiteral("title"), title},
                       {QStringLiteral("isSecret"), false},
                       {QStringLiteral("askParentId"), QStringLiteral("0")},
                       {QStringLiteral("contents"),
                        QJsonArray{QJsonObject{{QStringLiteral("index"), 0}, {QStringLiteral("content"), text}}}},
                       {QStringLiteral("paints"), QJsonArray()},
                       {QStringLiteral("height"), QStringLiteral("1258")},
                       {QStringLiteral("width"), QStringLiteral("880")},
                       {QStringLiteral("createTime"), qint64(1715779645586)},
                       {QStringLiteral("tags"), QJsonArray()}};
}

UserLabel *windowUserLabel(const MainWindowFixture &app)
{
    return app.window().findChild<UserLabel *>();
}
} // namespace

class TestMainWindowCloud : public QObject
{
    Q_OBJECT
private slots:
    // A restart with a stored login: the window is up before the keyring answers; once it has,
    // the profile is read and the notes are synchronised, as at every start.
    void startUpSyncsOnceTheKeyringAnswers()
    {
        CloudTestServer server;
        QVERIFY(server.start() != 0);
        const QString account = QStringLiteral("13800000021");
        const QString token = server.issueToken(account);
        server.accounts[account].name = QStringLiteral("Ann");
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        server.notes[account].insert(id, CloudTestServer::ServerNote{cloudNote(id, QStringLiteral("From the cloud"),
                                                                              QStringLiteral("written elsewhere")),
                                                                   server.tick()});
        auto keyring = std::make_shared<SlowKeyring>();
        keyring->values.insert(QStringLiteral("user_token"), token);
        MainWindowFixture app;
        app.credentialStore = keyring;
        app.preferences().setString(QStringLiteral("site_url"), server.siteAddress());
        storeSignedInProfile(app, account, QStringLiteral("Ann"));
        QVERIFY(app.start());
        QTRY_VERIFY_WITH_TIMEOUT(!server.requestsTo(QStringLiteral("/user/info")).isEmpty(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(app.notes().allNoteList.contains(id), 10000);
        QVERIFY(!server.requestsTo(QStringLiteral("/doc/check-user")).isEmpty());
        QVERIFY(windowUserLabel(app)->isSignedIn());
    }

    // The keyring lost the login (none kept it): once it has answered, after the window is up,
    // the window shows the signed-out state, not the account, and nothing local asks for a
    // sign-in.
    void profileWithoutTokenIsSignedOut()
    {
        MainWindowFixture app;
        app.credentialStore = std::make_shared<SlowKeyring>();
        storeSignedInProfile(app, QStringLiteral("13800000022"), QStringLiteral("Ann"));
        QVERIFY(app.start());
        QTRY_VERIFY(app.notes().areCredentialsLoaded());
        QTRY_VERIFY(!windowUserLabel(app)->isSignedIn());
        QVERIFY(app.window().findChild<QWidget *>(QStringLiteral("loginRow")));
        QCOMPARE(windowUserLabel(app)->shownText(), S::current().login());
        QVERIFY(!app.root().workspace().cloud().isLogin(app.notes()));
        for (CloudSyncButton *button : app.window().findChildren<CloudSyncButton *>())
            QCOMPARE(button->state(), CloudSyncButton::State::Offline);
    }

    // Right after signing up (a new account has no name yet) the label shows the account, and
    // its row opens the account menu, not the login page.
    void signUpShowsTheAccount()
    {
        CloudTestServer server;
        QVERIFY(server.start() != 0);
        MainWindowFixture app;
        app.preferences().setString(QStringLiteral("site_url"), server.siteAddress());
        QVERIFY(app.start());
        auto *login = app.window().findChild<QWidget *>(QStringLiteral("loginRow"));
        QVERIFY(login);
        QTest::mouseClick(login, Qt::LeftButton, {}, login->rect().center());
        Router *router = app.window().findChild<Router *>();
        QTRY_COMPARE(router->topName(), QStringLiteral("/login"));
        QWidget *page = router->currentWidget();
        page->findChild<QTabBar *>(QStringLiteral("loginTabs"))->setCurrentIndex(1);
        const QString account = QStringLiteral("13800000023");
        QTest::keyClicks(page->findChild<QLineEdit *>(QStringLiteral("account1")), account);
        page->findChildren<QCheckBox *>(QStringLiteral("agreement")).at(1)->click();
        auto *code = page->findChild<QLineEdit *>(QStringLiteral("code"));
        QTest::keyClicks(code, server.code);
        QTest::keyClick(code, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(router->topName(), QStringLiteral("/"), 5000);
        QVERIFY(server.accounts.value(account).name.isEmpty());
        QTRY_VERIFY(windowUserLabel(app)->isSignedIn());
        auto *shown = windowUserLabel(app)->findChild<QLabel *>(QStringLiteral("userLabelText"));
        QVERIFY(shown);
        QVERIFY2(shown->toolTip().contains(account), qPrintable(shown->toolTip())); // the text is cut
        QVERIFY(!app.window().findChild<QWidget *>(QStringLiteral("loginRow")));
    }

    // The sync button starts a synchronisation and tells how it ended, in a toast over the page
    // and on the button, also when everything was in step already.
    void syncButtonTellsTheOutcome()
    {
        CloudTestServer server;
        QVERIFY(server.start() != 0);
        const QString account = QStringLiteral("13800000024");
        const QString token = server.issueToken(account);
        server.accounts[account].name = QStringLiteral("Bo");
        MainWindowFixture app;
        app.credentials().write(QStringLiteral("user_token"), token);
        app.preferences().setString(QStringLiteral("site_url"), server.siteAddress());
        storeSignedInProfile(app, account, QStringLiteral("Bo"));
        QVERIFY(app.start());
        // The start-up synchronisation first.
        QTRY_VERIFY_WITH_TIMEOUT(!server.requestsTo(QStringLiteral("/doc/tags")).isEmpty() && !app.notes().isUpdating,
                                 10000);
        auto press = [&app] {
            CloudSyncButton *button = nullptr;
            for (CloudSyncButton *candidate : app.window().findChildren<CloudSyncButton *>()) {
                if (candidate->isVisible())
                    button = candidate;
            }
            QVERIFY(button);
            QCOMPARE(button->state(), CloudSyncButton::State::Idle);
            QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        };
        QTRY_VERIFY_WITH_TIMEOUT(shownToasts(app).isEmpty(), 5000);
        press();
        QTRY_VERIFY_WITH_TIMEOUT(shownToasts(app).contains(S::current().cloudOver()), 10000);

        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        server.notes[account].insert(id, CloudTestServer::ServerNote{cloudNote(id, QStringLiteral("New"), QStringLiteral("t")),
                                                                   server.tick()});
        QTRY_VERIFY_WITH_TIMEOUT(shownToasts(app).isEmpty() && !app.notes().isUpdating, 5000);
        press();
        QTRY_VERIFY_WITH_TIMEOUT(shownToasts(app).contains(S::current().cloudOver()), 10000);
        QVERIFY(app.notes().allNoteList.contains(id));
        QTRY_VERIFY(!app.notes().isUpdating);
        for (CloudSyncButton *shown : app.window().findChildren<CloudSyncButton *>())
            QVERIFY2(shown->toolTip().startsWith(S::current().cloudOver()), qPrintable(shown->toolTip()));
    }

    // No keyring keeps secrets: the AI key is taken all the same and held for this session, as
    // the login is, and the window says so.
    void aiKeyHeldWithoutKeyring()
    {
        auto keyring = std::make_shared<SlowKeyring>();
        keyring->refuseWrites = true;
        keyring->delayMs = 10;
        MainWindowFixture app;
        app.credentialStore = keyring;
        QVERIFY(app.start());
        auto &api = dynamic_cast<CloudApi &>(app.notes().cloud());
        QPointer<CloudAddressDialog> dialog = CloudAddressDialog::open(app.root().workspace(), api, &app.window());
        dialog->findChild<QLineEdit *>(QStringLiteral("aiAddress"))->setText(QStringLiteral("https://ai.example.com"));
        dialog->findChild<QLineEdit *>(QStringLiteral("aiKey"))->setText(QStringLiteral("sk-test-key"));
        dialog->findChild<QPushButton *>(QStringLiteral("saveAddresses"))->click();
        QTRY_VERIFY(!dialog || !dialog->isVisible());
        QCOMPARE(ai::ServiceSettings::read(app.notes()).apiKey, QStringLiteral("sk-test-key"));
        QTRY_VERIFY(shownToasts(app).contains(CloudTexts::credentialsForSessionOnly()));
        QVERIFY(keyring->values.isEmpty());
        // Saved again once the keyring is known to refuse: said at once, nothing asked of it.
        dialog = CloudAddressDialog::open(app.root().workspace(), api, &app.window());
        QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("aiKey"))->placeholderText(), CloudTexts::aiKeyForSessionOnly());
        dialog->findChild<QLineEdit *>(QStringLiteral("aiKey"))->setText(QStringLiteral("sk-second-key"));
        dialog->findChild<QPushButton *>(QStringLiteral("saveAddresses"))->click();
        QTRY_VERIFY(shownToasts(app).contains(CloudTexts::aiKeyForSessionOnly()));
        QCOMPARE(ai::ServiceSettings::read(app.notes()).apiKey, QStringLiteral("sk-second-key"));
    }
};

QTEST_MAIN(TestMainWindowCloud)
#include "tst_main_window_cloud.moc"
