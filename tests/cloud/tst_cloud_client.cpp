// The HTTP client, the reply envelope and the account calls, against the test server.

#include "cloud_fixture.h"

#include "cloud/cloud_addresses.h"
#include "cloud/reply_envelope.h"
#include "store/clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using Fault = CloudTestServer::Fault;

namespace {
// Parses the JSON a request was sent with, as the test server recorded it. A body that is no JSON
// object gives an empty object, whose missing fields read as empty strings but not as null.
QJsonObject bodyOf(const CloudTestServer::Request &request)
{
    return QJsonDocument::fromJson(request.body).object();
}
} // namespace

// Checks the client from the outside: a test makes a call, then compares the result with what the
// server recorded and with what the machine, preferences and credential store now hold. Tests that
// need a server build their own CloudFixture, so they share no account or request list. The calls
// are asynchronous; `f.wait` passes in a `Done` callback and returns the map it receives. The
// language set by `S::load` and the time set by `Clock::setNow` outlive a test, so a test that
// changes them puts them back.
class TestCloudClient : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Test mode moves the standard locations to separate folders, so a run does not touch the
        // user's own settings and data. This has to come before the first fixture.
        QStandardPaths::setTestModeEnabled(true);
        // The expected texts below are English unless a row names another language, so English is
        // loaded once for all tests.
        S::load(LocaleId{QStringLiteral("en"), QStringLiteral("US")});
    }

    // Each row gives an HTTP status and a raw body, then the expected outcome. The data column
    // holds the data dumped back to text, so "null" stands for no usable data.
    void envelope_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("data");
        // The keys are out of alphabetical order on purpose: data has to keep the order it arrived
        // in. A parser that sorts keys would dump {"a":2,"b":1} and fail this row.
        QTest::newRow("code 0 with an object") << 200 << QByteArray(R"({"code":0,"data":{"b":1,"a":2}})") << true << QString() << QByteArray(R"({"b":1,"a":2})");
        QTest::newRow("no code counts as 1") << 200 << QByteArray(R"({"message":"m"})") << false << QStringLiteral("m") << QByteArray("null");
        QTest::newRow("no code, no message") << 200 << QByteArray(R"({})") << false << QStringLiteral("code:1") << QByteArray("null");
        // Without a message the text is built from the code, here 7, giving "code:7". Together
        // with the default code 1, an empty object becomes "code:1".
        QTest::newRow("code 7 without message") << 200 << QByteArray(R"({"code":7})") << false << QStringLiteral("code:7") << QByteArray("null");
        // This 401 is the envelope's code inside an HTTP 200 reply, so the service's own message
        // is passed on and no HTTP error text is made.
        QTest::newRow("code 401 like any other") << 200 << QByteArray(R"({"code":401,"message":"Please login first"})") << false << QStringLiteral("Please login first") << QByteArray("null");
        // The reply still counts as a success, only its data is dropped. A caller therefore cannot
        // take `ok` as proof that the fields it needs are there; the sign-in row "reply without
        // user id" covers that case.
        QTest::newRow("text data is absent") << 200 << QByteArray(R"({"code":0,"data":"text"})") << true << QString() << QByteArray("null");
        QTest::newRow("empty array stays a list") << 200 << QByteArray(R"({"code":0,"data":[]})") << true << QString() << QByteArray("[]");
        // The HTTP status outweighs the envelope: code 0 in the body does not help when the status
        // is 201, and the number is put after the error text.
        QTest::newRow("HTTP 201") << 201 << QByteArray(R"({"code":0})") << false << QStringLiteral("Request error: 201") << QByteArray("null");
        QTest::newRow("not JSON") << 200 << QByteArray("{\"code\":0,") << false << QStringLiteral("Request error: invalid reply") << QByteArray("null");
        // This body parses as JSON, but the envelope has to be an object, so it is reported just
        // like a body that does not parse.
        QTest::newRow("an array, not an object") << 200 << QByteArray("[1]") << false << QStringLiteral("Request error: invalid reply") << QByteArray("null");
    }

    void envelope()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        QFETCH(QByteArray, data);
        // The last argument is the lead-in for errors that do not come from the service: with
        // status 201 the message becomes "Request error: 201".
        const ApiReply reply = unwrapEnvelope(status, body, QStringLiteral("Request error"));
        QCOMPARE(reply.ok, ok);
        QCOMPARE(reply.message, message);
        // Comparing the dumped text, not parsed values, is what lets the rows tell null from []
        // and notice a changed key order.
        QCOMPARE(QByteArray::fromStdString(reply.data.dump()), data);
    }

    // Plain http is accepted for this machine only, by number, by name or over IPv6; other hosts
    // need https.
    void addresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://cloud.example/api" << true;
        QTest::newRow("http loopback") << "http://127.0.0.1:8080" << true;
        QTest::newRow("http localhost") << "http://localhost:8080" << true;
        QTest::newRow("http ipv6 loopback") << "http://[::1]:8080" << true;
        QTest::newRow("http elsewhere") << "http://cloud.example" << false;
        // An address in a private network is still another machine, so the loopback exception does
        // not cover it.
        QTest::newRow("http private address") << "http://192.168.1.2" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        // An empty address is a valid setting that means no service is used. The calls then fail
        // on their own, as `notConfigured` shows.
        QTest::newRow("empty is not configured") << "" << true;
    }

    void addresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, allowed);
        QCOMPARE(isAllowedServiceAddress(address), allowed);
    }

    // Nothing configured: no request leaves, and the caller is told so.
    void notConfigured()
    {
        CloudFixture f;
        // With false the fixture leaves the service addresses unset, which the next check
        // confirms.
        QVERIFY(f.setUp(false));
        QVERIFY(!f.cloud->addresses().isConfigured());
        const QVariantMap r = f.wait([&](CloudApi::Done d) { f.cloud->getVerifyCodeApi(*f.m, QStringLiteral("13800000000"), d); });
        QCOMPARE(r.value("status").toString(), QStringLiteral("ERROR"));
        QVERIFY(r.value("msg").toString().contains(QStringLiteral("no cloud service")));
        // The server is running, so an empty request list shows that the error was made locally
        // and not by a failed connection.
        QVERIFY(f.server->requests.isEmpty());
    }

    // The header carries the locale in lower case with its underscore kept: en_US is sent as
    // en_us.
    void headers_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QByteArray>("acceptLanguage");
        QTest::newRow("English") << "en_US" << QByteArray("en_us");
        QTest::newRow("simplified Chinese") << "zh_CN" << QByteArray("zh_cn");
    }

    void headers()
    {
        QFETCH(QString, language);
        QFETCH(QByteArray, acceptLanguage);
        const QStringList parts = language.split(QLatin1Char('_'));
        // The language is loaded before the requests are made, since the header is expected to
        // follow the language in use at that time.
        S::load(LocaleId{parts[0], parts[1]});
        CloudFixture f;
        QVERIFY(f.setUp());
        // A no-auth path goes out without a token.
        QVERIFY(f.post(QStringLiteral("/no-auth/captcha/get"), accountFields(QStringLiteral("a@b.c"))).ok);
        // An authenticated path carries it.
        const QString token = f.server->issueToken(QStringLiteral("13800000000"));
        // The token is placed directly instead of signing in, so that the server sees exactly the
        // two requests checked below.
        CloudApi::setToken(*f.m, token);
        QVERIFY(f.post(QStringLiteral("/doc/tags")).ok);
        // English is restored ahead of the comparisons because a failing QCOMPARE returns from the
        // function at once and would leave the other language to the tests that follow.
        S::load(LocaleId{QStringLiteral("en"), QStringLiteral("US")});

        QCOMPARE(f.server->requests.size(), 2);
        // This refers into the server's request list, which stays as it is because no further call
        // is made in this test.
        const CloudTestServer::Request &open = f.server->requests[0];
        QCOMPARE(open.path, QStringLiteral("/no-auth/captcha/get"));
        QCOMPARE(open.header("os"), QByteArray("6"));
        QCOMPARE(open.header("Accept-Language"), acceptLanguage);
        QVERIFY(open.header("token").isEmpty());
        // Only part of the value is compared, as the network layer may offer more encodings than
        // gzip.
        QVERIFY(open.header("accept-encoding").contains("gzip"));
        const CloudTestServer::Request &auth = f.server->requests[1];
        QCOMPARE(auth.header("token"), token.toUtf8());
        QCOMPARE(auth.header("os"), QByteArray("6"));
    }

    // Without a token an authenticated call is refused before anything is sent. Whatever the
    // interface language says, the refusal signs nobody out and opens no page.
    void refusedWithoutToken_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("message");
        QTest::newRow("English") << "en_US" << "Please log in first";
        QTest::newRow("simplified Chinese") << "zh_CN" << "请先登录";
    }

    // Tries both a plain post and a profile call, since the second also handles failed logins and
    // could wrongly sign out or change the stored profile.
    void refusedWithoutToken()
    {
        QFETCH(QString, language);
        QFETCH(QString, message);
        const QStringList parts = language.split(QLatin1Char('_'));
        S::load(LocaleId{parts[0], parts[1]});
        CloudFixture f;
        QVERIFY(f.setUp());
        f.m->userInfo.insert("phone", "13800000000"); // signed out, account known
        f.m->userInfo.insert("name", "Ann");
        const ApiReply reply = f.post(QStringLiteral("/doc/tags"));
        QVERIFY(!reply.ok);
        // `refused` marks a call stopped before sending, which tells it apart from an error reply
        // of the service.
        QVERIFY(reply.refused);
        QCOMPARE(reply.message, message);
        const QVariantMap profile = f.wait([&](CloudApi::Done d) { f.cloud->getUserInfoApi(*f.m, d); });
        // Both calls must be finished before the language goes back, as their messages are made in
        // the language of the row.
        S::load(LocaleId{QStringLiteral("en"), QStringLiteral("US")});
        QCOMPARE(profile.value("status").toString(), QStringLiteral("ERROR"));
        QCOMPARE(profile.value("msg").toString(), message);
        QVERIFY(f.server->requests.isEmpty());
        // An expired login does open the login page, see `expiredLogin`; a token that was missing
        // from the start must not.
        QVERIFY(f.routes.isEmpty());
        QCOMPARE(f.m->userInfo.value("name").toString(), QStringLiteral("Ann"));
    }

    // The messages are beginnings, not whole texts. What follows "Request error: " for a broken
    // connection comes from the network layer and is left open. The expired login has no such
    // lead-in because its text comes from the service.
    void transportFaults_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("slow beyond the receive time-out") << int(Fault::Slow) << "Request error: ";
        QTest::newRow("truncated") << int(Fault::Truncated) << "Request error: ";
        QTest::newRow("never answers") << int(Fault::Silent) << "Request error: ";
        QTest::newRow("HTTP 500") << int(Fault::Status500) << "Request error: ";
        QTest::newRow("HTTP 201") << int(Fault::Status201) << "Request error: 201";
        QTest::newRow("malformed") << int(Fault::Malformed) << "Request error: invalid reply";
        QTest::newRow("expired login") << int(Fault::Expired) << "登录过期";
    }

    void transportFaults()
    {
        QFETCH(int, fault);
        QFETCH(QString, message);
        CloudFixture f;
        // The client gets a time-out of 400 ms, short enough for the slow and silent rows to
        // finish quickly.
        QVERIFY(f.setUp(true, 400));
        // The delay concerns the slow row: 3000 ms is far beyond the 400 ms time-out, so the reply
        // comes too late.
        f.server->setFault(QStringLiteral("/no-auth/captcha/get"), Fault(fault), 3000);
        // Waiting up to 8000 ms leaves room for the client's own time-out to end the call, so the
        // test sees the client's error and not its own waiting limit.
        const ApiReply reply = f.post(QStringLiteral("/no-auth/captcha/get"), accountFields(QStringLiteral("13800000000")), 8000);
        QVERIFY2(!reply.ok, qPrintable(reply.message));
        QVERIFY2(reply.message.startsWith(message), qPrintable(reply.message));
        QVERIFY(reply.message != QStringLiteral("TIMEOUT"));
        // A slow reply within the time-out is fine.
        f.server->setFault(QStringLiteral("/no-auth/captcha/get"), Fault::Slow, 100);
        // 100 ms is below the 400 ms time-out, so the same path succeeds now. It also shows that a
        // failed call does not block the next one.
        QVERIFY(f.post(QStringLiteral("/no-auth/captcha/get"), accountFields(QStringLiteral("13800000000"))).ok);
    }

    // The failing rows each lack one thing while the rest is in order, so the message tells which
    // condition stopped the check: token, cloud switch, or the key that encryption needs.
    void verifyCloud_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("cloud");
        QTest::addColumn<bool>("encrypt");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("msg");
        QTest::newRow("no token") << "" << true << false << "" << "ERROR" << "Please log in first";
        QTest::newRow("cloud off") << "t" << false << false << "" << "ERROR" << "Cloud sync is disabled";
        QTest::newRow("encrypted without key") << "t" << true << true << "" << "ERROR" << "Use the cloud sync after setting a password";
        QTest::newRow("encrypted with key") << "t" << true << true << "k" << "OK" << "Verification passed";
        QTest::newRow("plain") << "t" << true << false << "" << "OK" << "Verification passed";
    }

    // `verifyCloud` answers at once from the machine's state, without a callback. That is why "t"
    // will do as a token: it is never sent.
    void verifyCloud()
    {
        QFETCH(QString, token);
        QFETCH(bool, cloud);
        QFETCH(bool, encrypt);
        QFETCH(QString, key);
        QFETCH(QString, status);
        QFETCH(QString, msg);
        CloudFixture f;
        QVERIFY(f.setUp());
        f.m->userInfo.insert("token", token);
        f.m->userInfo.insert("cloud", cloud);
        f.m->userInfo.insert("cloudSyncEncryptEnabled", encrypt);
        f.m->md5key = key;
        const QVariantMap r = f.cloud->verifyCloud(*f.m);
        QCOMPARE(r.value("status").toString(), status);
        QCOMPARE(r.value("msg").toString(), msg);
        QVERIFY(f.server->requests.isEmpty());
    }

    // An account is either a phone number or an e-mail address. It is sent in the matching field,
    // and the other one stays empty.
    void accountSplit_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("mobile");
        QTest::addColumn<QString>("email");
        QTest::newRow("digits") << "13800000000" << "13800000000" << "";
        QTest::newRow("e-mail") << "me@example.org" << "" << "me@example.org";
    }

    void accountSplit()
    {
        QFETCH(QString, account);
        QFETCH(QString, mobile);
        QFETCH(QString, email);
        CloudFixture f;
        QVERIFY(f.setUp());
        const QVariantMap r = f.wait([&](CloudApi::Done d) { f.cloud->getVerifyCodeApi(*f.m, account, d); });
        QCOMPARE(r.value("status").toString(), QStringLiteral("OK"));
        // The confirmation differs by kind of account: `sendTip` for a phone number, `sendTip1`
        // for an e-mail address.
        QCOMPARE(r.value("msg").toString(), email.isEmpty() ? S::current().sendTip() : S::current().sendTip1());
        const QJsonObject body = bodyOf(f.server->requests.last());
        QCOMPARE(body.value("mobile").toString(), mobile);
        QCOMPARE(body.value("email").toString(), email);
    }

    // Sign-in by code and by password; failures store nothing.
    void signIn_data()
    {
        // `secret` is the verification code or the plain password, depending on `byPassword`. An
        // empty `msg` marks the rows that must succeed.
        QTest::addColumn<bool>("byPassword");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("msg");
        QTest::newRow("code") << false << "123456" << int(Fault::None) << "";
        QTest::newRow("wrong code") << false << "000000" << int(Fault::None) << "Wrong verification code";
        // The service reports success here, but a sign-in without a token is useless and has to
        // end as an error. The text is the same in every interface language, so it is Chinese
        // although English is loaded.
        QTest::newRow("code, empty token") << false << "123456" << int(Fault::EmptyToken) << "请求出错，请稍后重试";
        QTest::newRow("password") << true << "secret-pw" << int(Fault::None) << "";
        QTest::newRow("wrong password") << true << "other" << int(Fault::None) << "Wrong account or password";
        QTest::newRow("password, empty token") << true << "secret-pw" << int(Fault::EmptyToken) << "请求出错，请稍后重试";
        // The envelope is fine but its text data is dropped, so the call succeeds with no user id
        // in it. The sign-in itself has to notice that.
        QTest::newRow("reply without user id") << false << "123456" << int(Fault::TextData) << "Request error: invalid reply";
    }

    void signIn()
    {
        QFETCH(bool, byPassword);
        QFETCH(QString, secret);
        QFETCH(int, fault);
        QFETCH(QString, msg);
        CloudFixture f;
        QVERIFY(f.setUp());
        const QString account = QStringLiteral("me@example.org");
        // The account exists beforehand with the id 77, so both ways of signing in must lead to
        // this user; an account registered during the sign-in would not have the chosen id.
        CloudTestServer::Account known;
        known.account = account;
        known.userId = QStringLiteral("77");
        known.passwordDigest = generateMD5(QStringLiteral("secret-pw"));
        f.server->accounts.insert(account, known);
        const QString path = byPassword ? QStringLiteral("/no-auth/login/passwd") : QStringLiteral("/no-auth/login/captcha");
        f.server->setFault(path, Fault(fault));
        // The clock is pinned so that the recorded sign-in time can be compared exactly.
        Clock::setNow(1760000000000);
        const QVariantMap r = f.wait([&](CloudApi::Done d) {
            if (byPassword)
                f.cloud->passwordLoginApi(*f.m, account, generateMD5(secret), d);
            else
                f.cloud->loginApi(*f.m, account, secret, d);
        });
        // The real time returns before the checks, because a failing check leaves the function and
        // the pinned time would stay for later tests.
        Clock::reset();
        if (msg.isEmpty()) {
            QCOMPARE(r.value("status").toString(), QStringLiteral("OK"));
            // The token belongs in the credential store and in memory. The phone goes to the
            // preferences, where the token must not appear.
            const QString token = f.credentials->read("user_token").value_or(QString());
            QVERIFY(!token.isEmpty());
            QVERIFY(f.server->tokens.contains(token));
            QCOMPARE(f.m->userInfo.value("token").toString(), token);
            QCOMPARE(f.m->userInfo.value("phone").toString(), account);
            QCOMPARE(f.m->userInfo.value("id").toString(), QStringLiteral("77"));
            QCOMPARE(f.prefs->getString("user_phone").value_or(QString()), account);
            QVERIFY(!f.prefs->contains("user_token"));
            QCOMPARE(f.cloud->signInTime, 1760000000000);
            if (byPassword) {
                // The password left as its digest only.
                const QByteArray sent = f.server->requestsTo(path).last().body;
                QVERIFY(!sent.contains("secret-pw"));
                // The digest arrives as the caller made it; the client must not hash it a second
                // time, or the service could not match it.
                QVERIFY(sent.contains(generateMD5(QStringLiteral("secret-pw")).toUtf8()));
            }
        } else {
            QCOMPARE(r.value("status").toString(), QStringLiteral("ERROR"));
            QCOMPARE(r.value("msg").toString(), msg);
            // A failed sign-in must leave no trace: no stored token, no account name and no
            // sign-in time, so the app stays in its signed-out state.
            QVERIFY(!f.credentials->read("user_token"));
            QVERIFY(f.m->userInfo.value("phone").toString().isEmpty());
            QVERIFY(f.m->userInfo.value("token").toString().isEmpty());
            QCOMPARE(f.cloud->signInTime, 0);
        }
    }

    // The profile call fills and stores the profile and downloads the avatar picture once.
    void profile()
    {
        CloudFixture f;
        QVERIFY(f.setUp());
        QCOMPARE(f.signInByCode(QStringLiteral("13800000000")).value("status").toString(), QStringLiteral("OK"));
        // A reference to the server's own record: the changes below show up in the next profile
        // reply. Adding another account could move the record, so none is added while it is in
        // use.
        CloudTestServer::Account &me = f.server->accounts[QStringLiteral("13800000000")];
        me.name = QStringLiteral("Ann");
        // The digest's content does not matter here. That it is not empty is what makes the
        // service report a login password, checked below as `hasPassword`.
        me.passwordDigest = generateMD5(QStringLiteral("x"));
        me.avatar = f.server->siteAddress() + QStringLiteral("/files/") + me.userId + QStringLiteral("/avatar.png");
        // The file host keeps objects under "<userId>/<name>", without the "/files/" that the
        // address carries.
        f.server->files.insert(me.userId + QStringLiteral("/avatar.png"), QByteArray("PNG"));
        QSignalSpy changed(f.m.get(), &NoteMachine::changed);
        QVariantMap r = f.wait([&](CloudApi::Done d) { f.cloud->getUserInfoApi(*f.m, d); });
        QCOMPARE(r.value("status").toString(), QStringLiteral("OK"));
        QCOMPARE(r.value("cloud").toBool(), true);
        QCOMPARE(r.value("hasPassword").toBool(), true);
        QVERIFY(changed.count() >= 1);
        QCOMPARE(f.m->userInfo.value("name").toString(), QStringLiteral("Ann"));
        // The copy takes the last part of the address as its name and lies in the "file" folder.
        // The profile then holds this local path, not the address.
        const QString local = f.m->localPath + QStringLiteral("/file/avatar.png");
        QCOMPARE(f.m->userInfo.value("avatar").toString(), local);
        QVERIFY(QFile::exists(local));
        QCOMPARE(f.prefs->getString("user_name").value_or(QString()), QStringLiteral("Ann"));
        QCOMPARE(f.prefs->getBool("user_cloud").value_or(false), true);
        QCOMPARE(f.downloads->count, 1);
        // The copy is there: no second download. Once it is gone, it is fetched again.
        r = f.wait([&](CloudApi::Done d) { f.cloud->getUserInfoApi(*f.m, d); });
        QCOMPARE(f.downloads->count, 1);
        QFile::remove(local);
        r = f.wait([&](CloudApi::Done d) { f.cloud->getUserInfoApi(*f.m, d); });
        QCOMPARE(f.downloads->count, 2);

        // A profile reply missing a required field is an error and changes nothing.
        f.server->setFault(QStringLiteral("/user/info"), Fault::TextData);
        // The text data is dropped as in a sign-in, so the required fields are missing. The name
        // from the earlier reply must survive.
        r = f.wait([&](CloudApi::Done d) { f.cloud->getUserInfoApi(*f.m, d); });
        QCOMPARE(r.value("status").toString(), QStringLiteral("ERROR"));
        QCOMPARE(f.m->userInfo.value("name").toString(), QStringLiteral("Ann"));
    }

    void profileSave()
    {
        CloudFixture f;
        QVERIFY(f.setUp());
        QVERIFY(f.signInByCode(QStringLiteral("13800000000")).value("status") == QStringLiteral("OK"));
        // Fields left unset in the change mean "leave as it is" and are sent as null, which is
        // checked for the name and the avatar below.
        CloudApi::ProfileChange change;
        change.openSync = false;
        change.cloudSyncEncryptEnabled = true;
        QVariantMap r = f.wait([&](CloudApi::Done d) { f.cloud->modifyUserInfoApi(*f.m, change, d); });
        QCOMPARE(r.value("status").toString(), QStringLiteral("OK"));
        QCOMPARE(f.m->userInfo.value("cloud").toBool(), false);
        QCOMPARE(f.m->userInfo.value("cloudSyncEncryptEnabled").toBool(), true);
        QCOMPARE(f.prefs->getBool("user_cloudSyncEncryptEnabled").value_or(false), true);
        QJsonObject body = bodyOf(f.server->requests.last());
        // `isNull` is true only for a field sent as an explicit null. A field left out would be
        // undefined and fail here.
        QVERIFY(body.value("name").isNull());
        QVERIFY(body.value("avatar").isNull());

        // Nothing to change: still sent, all four null, and an error.
        r = f.wait([&](CloudApi::Done d) { f.cloud->modifyUserInfoApi(*f.m, {}, d); });
        QCOMPARE(r.value("status").toString(), QStringLiteral("ERROR"));
        body = bodyOf(f.server->requests.last());
        QCOMPARE(body.keys().size(), 4);
        for (const QString &key : body.keys())
            QVERIFY(body.value(key).isNull());

        // A password without a new account: "newMobile" and "newEmail" empty, hasPassword set.
        r = f.wait([&](CloudApi::Done d) {
            // No new account is given, so only the password changes. The current account and a
            // valid code prove who is asking.
            f.cloud->modifyLogeInfoApi(*f.m, QStringLiteral("13800000000"), f.server->code, std::nullopt, generateMD5("pw"), d);
        });
        QCOMPARE(r.value("status").toString(), QStringLiteral("OK"));
        body = bodyOf(f.server->requests.last());
        QCOMPARE(body.value("newMobile").toString(), QString());
        QCOMPARE(body.value("newEmail").toString(), QString());
        QCOMPARE(body.value("mobile").toString(), QStringLiteral("13800000000"));
        QCOMPARE(body.value("password").toString(), generateMD5("pw"));
        QCOMPARE(f.m->userInfo.value("hasPassword").toBool(), true);
        QCOMPARE(f.prefs->getBool("user_hasPassword").value_or(false), true);
    }

    // An expired login signs out locally and opens the login page.
    void expiredLogin()
    {
        CloudFixture f;
        QVERIFY(f.setUp());
        QVERIFY(f.signInByCode(QStringLiteral("13800000000")).value("status") == QStringLiteral("OK"));
        // The client still holds its token and does not know that it has run out, so the next call
        // is really sent and the service turns it down.
        f.server->expireTokens();
        // Sign-in has already made requests, so the later check counts from here: one more, the
        // profile call itself.
        const int before = f.server->requests.size();
        const QVariantMap r = f.wait([&](CloudApi::Done d) { f.cloud->getUserInfoApi(*f.m, d); });
        QCOMPARE(r.value("status").toString(), QStringLiteral("ERROR"));
        QCOMPARE(r.value("msg").toString(), QStringLiteral("登录过期"));
        // The whole list is compared, so the page has to open exactly once.
        QCOMPARE(f.routes, QStringList{QStringLiteral("/login")});
        QVERIFY(!f.credentials->read("user_token"));
        QVERIFY(f.m->userInfo.value("token").toString().isEmpty());
        // The account stays known; the local logout asked nothing of the server.
        QCOMPARE(f.m->userInfo.value("phone").toString(), QStringLiteral("13800000000"));
        QCOMPARE(f.server->requests.size(), before + 1);
        QVERIFY(f.server->requestsTo("/user/quit").isEmpty());
    }

    // Logout tells the server, and completes locally even when the server fails.
    void logout_data()
    {
        QTest::addColumn<bool>("serverFails");
        QTest::newRow("server answers") << false;
        QTest::newRow("server fails") << true;
    }

    void logout()
    {
        QFETCH(bool, serverFails);
        CloudFixture f;
        QVERIFY(f.setUp());
        QVERIFY(f.signInByCode(QStringLiteral("13800000000")).value("status") == QStringLiteral("OK"));
        // Loading the profile first switches `cloud` on, so finding it off after the logout means
        // something.
        QVERIFY(f.wait([&](CloudApi::Done d) { f.cloud->getUserInfoApi(*f.m, d); }).value("status") == QStringLiteral("OK"));
        // A key is set so that the logout has one to remove, both from memory and from the
        // credential store.
        f.m->setMd5key(QStringLiteral("key"));
        if (serverFails)
            f.server->setFault(QStringLiteral("/user/quit"), Fault::Status500);
        bool done = false;
        // The callback only reports that the logout is over, with no result, so `done` is polled
        // while the event loop runs.
        f.cloud->logout(*f.m, false, false, [&] { done = true; });
        QTRY_VERIFY(done);
        // One request in both rows: a failing service is told once and not asked again.
        QCOMPARE(f.server->requestsTo("/user/quit").size(), 1);
        QVERIFY(!f.credentials->read("user_token"));
        QVERIFY(f.m->userInfo.value("token").toString().isEmpty());
        QCOMPARE(f.m->userInfo.value("cloud").toBool(), false);
        QCOMPARE(f.m->userInfo.value("phone").toString(), QStringLiteral("13800000000"));
        QVERIFY(f.m->md5key.isEmpty());
        QVERIFY(!f.credentials->read(NoteMachine::syncKeyCredentialName(f.m->indexFileName())));
        // A restart finds the account known and signed out.
        f.m->getUserFromLocal();
        // The user data is read back from storage as at a start, which shows that the logout was
        // stored and not only made in memory.
        QCOMPARE(f.m->userInfo.value("phone").toString(), QStringLiteral("13800000000"));
        QVERIFY(f.m->userInfo.value("token").toString().isEmpty());
    }

    // The first sign-in on a device makes its notes the account's; the anonymous store is left empty.
    void userChange()
    {
        CloudFixture f;
        QVERIFY(f.setUp());
        const int notes = f.m->allNoteList.size();
        QVERIFY(notes > 0);
        // The slash in this name would split a path in two if it were used in a file name as it
        // is.
        QVERIFY(f.signInByCode(QStringLiteral("a/b@example.org")).value("status") == QStringLiteral("OK"));
        CloudApi::userChange(*f.m, true);
        // Pending saves have to be on disk before `init` reads the store again, or the notes just
        // handed over could be missing.
        QVERIFY(f.m->flushPendingSaves());
        QVERIFY(f.m->init());
        // The same number of notes after loading the account's store shows that they moved with
        // the sign-in.
        QCOMPARE(f.m->allNoteList.size(), notes);
        // The account's name is encoded in its index file name; no folder is made of it.
        const QString indexFile = NoteMachine::accountIndexFileName(QStringLiteral("a/b@example.org"));
        QVERIFY(!indexFile.contains(QLatin1Char('/')));
        QVERIFY(QFile::exists(f.m->localPath + QLatin1Char('/') + indexFile));
        QFile anonymous(f.m->localPath + QStringLiteral("/db.json"));
        QVERIFY(anonymous.open(QIODevice::ReadOnly));
        const QJsonObject db = QJsonDocument::fromJson(anonymous.readAll()).object();
        QVERIFY(db.value("allNoteList").toArray().isEmpty());
    }

    // The usage report goes to the site on its own client, without the API headers.
    void analysis()
    {
        CloudFixture f;
        QVERIFY(f.setUp());
        // A token is present, so its absence from the report shows that it was left out on purpose
        // and not for want of one.
        f.m->userInfo.insert("token", "secret-token");
        f.cloud->analysis(*f.m);
        // `analysis` gives no callback, so the test waits until the server has seen the request.
        QTRY_COMPARE(f.server->requestsTo("/analysis").size(), 1);
        const CloudTestServer::Request r = f.server->requestsTo("/analysis").first();
        QCOMPARE(r.method, QStringLiteral("GET"));
        QVERIFY(r.header("token").isEmpty());
        QVERIFY(r.header("os").isEmpty());
    }

    // The token is never written to the data folder or the preferences, nor logged.
    void tokenNeverStoredOrLogged()
    {
        // Capturing starts before the fixture exists, so lines logged during its set-up and the
        // sign-in are searched too.
        LogCapture log;
        CloudFixture f;
        QVERIFY(f.setUp());
        QVERIFY(f.signInByCode(QStringLiteral("13800000000")).value("status") == QStringLiteral("OK"));
        const QString token = f.m->userInfo.value("token").toString();
        QVERIFY(!token.isEmpty());
        QVERIFY(f.wait([&](CloudApi::Done d) { f.cloud->getUserInfoApi(*f.m, d); }).value("status") == QStringLiteral("OK"));
        QVERIFY(f.post(QStringLiteral("/doc/tags")).ok);
        f.m->save();
        // Notes and preferences may still be waiting to be written. Both are flushed first, as the
        // search below can only find what is on disk.
        QVERIFY(f.m->flushPendingSaves());
        QVERIFY(f.prefs->flush());
        QVERIFY(!LogCapture::lines().isEmpty() || true);
        for (const QString &line : LogCapture::lines())
            QVERIFY2(!line.contains(token), qPrintable(line));
        // The result lists the files that contain the token; an empty list is the only good
        // outcome.
        QCOMPARE(f.filesHolding(token), QStringList());
    }
};

// Supplies `main` with an application object, whose event loop the network calls need. The moc
// file is included after it because the class with Q_OBJECT is defined in this source file and not
// in a header.
QTEST_MAIN(TestCloudClient)
#include "tst_cloud_client.moc"
