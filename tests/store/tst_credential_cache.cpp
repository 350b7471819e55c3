// The secrets of a run over the credential store: loaded without waiting for the store, asked at
// most once after a refusal, written only when they change.

#include "store/credential_cache.h"
#include "store/data_folder.h"
#include "store/note_machine.h"
#include "store/preference_store.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// A credential store that counts what it is asked, answers later like the desktop's secret
// service (`delayMs`), and can refuse to keep anything (no keyring, a prompt cancelled).
class ScriptedStore final : public CredentialStore
{
public:
    QHash<QString, QString> values;
    bool refuseWrites = false;
    int delayMs = 30;
    int reads = 0;
    int writes = 0;
    int removes = 0;
    int waitingReads = 0; // reads that held the caller until the store answered

    std::optional<QString> read(const QString &key) override
    {
        ++reads;
        ++waitingReads;
        return lookUp(key);
    }
    bool write(const QString &key, const QString &value) override
    {
        ++writes;
        if (refuseWrites)
            return false;
        values.insert(key, value);
        return true;
    }
    bool remove(const QString &key) override
    {
        ++removes;
        values.remove(key);
        return true;
    }
    void readAsync(const QString &key, ReadDone done) override
    {
        ++reads;
        later([this, key, done] { done(lookUp(key)); });
    }
    void writeAsync(const QString &key, const QString &value, WriteDone done) override
    {
        ++writes;
        later([this, key, value, done] {
            if (!refuseWrites)
                values.insert(key, value);
            if (done)
                done(!refuseWrites);
        });
    }
    void removeAsync(const QString &key, WriteDone done) override
    {
        ++removes;
        later([this, key, done] {
            values.remove(key);
            if (done)
                done(true);
        });
    }

private:
    std::optional<QString> lookUp(const QString &key) const
    {
        const auto it = values.constFind(key);
        return it == values.constEnd() ? std::nullopt : std::optional<QString>(*it);
    }
    void later(std::function<void()> f)
    {
        if (delayMs < 0)
            f();
        else
            QTimer::singleShot(delayMs, &m_context, std::move(f));
    }
    QObject m_context; // answers are dropped once the store is gone
};

const QString kTokenKey = QStringLiteral("user_token");
} // namespace

class TestCredentialCache : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The store answers after the note store has loaded: nothing waits for it, and the token and
    // the sync key come in when it answers, with a notification.
    void loadedWithoutWaiting()
    {
        QTemporaryDir dir;
        setDocumentsFolder(dir.path());
        auto store = std::make_shared<ScriptedStore>();
        store->values.insert(kTokenKey, QStringLiteral("tok"));
        store->values.insert(NoteMachine::syncKeyCredentialName(QStringLiteral("db.json")), QStringLiteral("key"));
        NoteMachine::Services s;
        s.preferences = std::make_shared<PreferenceStore>(dir.filePath(QStringLiteral("prefs.ini")));
        s.credentials = store;
        s.autoInit = false;
        s.analysisDelayMs = 60000;
        s.preloadedCredentials = {QStringLiteral("ai_api_key")};
        NoteMachine m(s);
        QVERIFY(m.init());
        QVERIFY(!m.areCredentialsLoaded());
        QVERIFY(m.userInfo.value(QStringLiteral("token")).toString().isEmpty());
        bool ran = false;
        m.whenCredentialsLoaded([&] { ran = true; });
        QSignalSpy loaded(&m, &NoteMachine::credentialsLoaded);
        QTRY_VERIFY(m.areCredentialsLoaded());
        QVERIFY(ran);
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(m.userInfo.value(QStringLiteral("token")).toString(), QStringLiteral("tok"));
        QCOMPARE(m.md5key, QStringLiteral("key"));
        // Nothing was read while the UI thread waited, also not the preloaded AI key later on.
        QVERIFY(!m.credentials().read(QStringLiteral("ai_api_key")));
        QCOMPARE(store->waitingReads, 0);
        setDocumentsFolder(QString());
    }

    // Every notification refreshes the whole tree and list: loading tells once, and the store's
    // later answer tells again only when it brings a token or a sync key (a signed-out user's
    // store has neither). Those who wait for the answer itself hear of it in any case.
    void answerNotifiesOnlyWhatChanged_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("syncKey");
        QTest::addColumn<int>("notifications");
        QTest::newRow("nothing stored") << QString() << QString() << 0;
        QTest::newRow("a token") << QStringLiteral("tok") << QString() << 1;
        QTest::newRow("a sync key") << QString() << QStringLiteral("key") << 1;
        QTest::newRow("both") << QStringLiteral("tok") << QStringLiteral("key") << 1;
    }

    void answerNotifiesOnlyWhatChanged()
    {
        QFETCH(QString, token);
        QFETCH(QString, syncKey);
        QFETCH(int, notifications);
        QTemporaryDir dir;
        setDocumentsFolder(dir.path());
        auto store = std::make_shared<ScriptedStore>();
        if (!token.isEmpty())
            store->values.insert(kTokenKey, token);
        if (!syncKey.isEmpty())
            store->values.insert(NoteMachine::syncKeyCredentialName(QStringLiteral("db.json")), syncKey);
        NoteMachine::Services s;
        s.preferences = std::make_shared<PreferenceStore>(dir.filePath(QStringLiteral("prefs.ini")));
        s.credentials = store;
        s.autoInit = false;
        s.analysisDelayMs = 60000;
        s.contentIndexDelayMs = -1;
        NoteMachine m(s);
        QSignalSpy changed(&m, &NoteMachine::changed);
        QSignalSpy loaded(&m, &NoteMachine::credentialsLoaded);
        QVERIFY(m.init());
        QCOMPARE(changed.count(), 1);
        QVERIFY(!m.areCredentialsLoaded());
        changed.clear();
        QTRY_COMPARE(loaded.count(), 1);
        QTest::qWait(2 * store->delayMs);
        QCOMPARE(changed.count(), notifications);
        QCOMPARE(m.userInfo.value(QStringLiteral("token")).toString(), token);
        QCOMPARE(m.md5key, syncKey);
        setDocumentsFolder(QString());
    }

    // A store that refuses (no keyring): the first secret is asked for once, every later one is
    // held in memory without asking again, also those written while the store had not answered
    // yet (a sign-in stores the token, the profile and the sync key at once), and the refusal is
    // told once.
    void refusedStoreIsAskedOnce()
    {
        auto store = std::make_shared<ScriptedStore>();
        store->refuseWrites = true;
        CredentialCache cache(store);
        int told = 0;
        cache.refused = [&] { ++told; };
        cache.load({kTokenKey}, [] {});
        QTRY_VERIFY(cache.isKnown(kTokenKey));
        QVERIFY(cache.write(kTokenKey, QStringLiteral("tok-1")));
        QVERIFY(cache.write(kTokenKey, QStringLiteral("tok-1")));
        QVERIFY(cache.write(QStringLiteral("md5key/account-db.json"), QStringLiteral("key-0")));
        QTRY_VERIFY(cache.isSessionOnly());
        QVERIFY(cache.write(kTokenKey, QStringLiteral("tok-1")));
        QVERIFY(cache.write(kTokenKey, QStringLiteral("tok-2")));
        QVERIFY(cache.write(QStringLiteral("md5key/db.json"), QStringLiteral("key")));
        QVERIFY(cache.write(QStringLiteral("ai_api_key"), QStringLiteral("ai")));
        QTest::qWait(100);
        QCOMPARE(store->writes, 1);
        QCOMPARE(told, 1);
        QCOMPARE(cache.read(kTokenKey), std::optional<QString>(QStringLiteral("tok-2")));
        QCOMPARE(cache.read(QStringLiteral("ai_api_key")), std::optional<QString>(QStringLiteral("ai")));
        bool kept = true;
        cache.store(QStringLiteral("md5key/a"), QStringLiteral("k"), [&](bool stored) { kept = stored; });
        QVERIFY(!kept);
    }

    // The profile is stored again on every profile change; the token goes to the store only when
    // it changes, and a sign-out removes it there.
    void tokenWrittenWhenItChanges()
    {
        QTemporaryDir dir;
        setDocumentsFolder(dir.path());
        auto store = std::make_shared<ScriptedStore>();
        store->delayMs = -1;
        NoteMachine::Services s;
        s.preferences = std::make_shared<PreferenceStore>(dir.filePath(QStringLiteral("prefs.ini")));
        s.credentials = store;
        s.autoInit = false;
        NoteMachine m(s);
        QVERIFY(m.init());
        QVariantMap info = m.userInfo;
        info.insert(QStringLiteral("token"), QStringLiteral("tok"));
        for (const char *name : {"Ann", "Bo", "Cy"}) {
            info.insert(QStringLiteral("name"), QString::fromLatin1(name));
            m.setUserInfo(info);
        }
        QCOMPARE(store->writes, 1);
        info.insert(QStringLiteral("token"), QString());
        m.setUserInfo(info);
        QVERIFY(!store->values.contains(kTokenKey));
        QCOMPARE(store->removes, 1);
        setDocumentsFolder(QString());
    }
};

QTEST_GUILESS_MAIN(TestCredentialCache)
#include "tst_credential_cache.moc"
