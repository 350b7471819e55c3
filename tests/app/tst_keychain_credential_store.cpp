// The credential store of the application against a real Secret Service. Run through
// with_keyring.sh, which starts a private D-Bus session and keyring; skipped without one.

#include "app/keychain_credential_store.h"

#include <QUuid>
#include <QtTest>

class TestKeychainCredentialStore : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip()
    {
        if (qEnvironmentVariableIsEmpty("KAVENDA_TEST_KEYRING"))
            QSKIP("no private keyring (run through with_keyring.sh)");
        KeychainCredentialStore store(QStringLiteral("kavenda-test-")
                                      + QUuid::createUuid().toString(QUuid::WithoutBraces));
        const QString key = QStringLiteral("md5key/db.json");
        QVERIFY(!store.read(key));
        QVERIFY(store.write(key, QStringLiteral("sync-key-1")));
        QCOMPARE(store.read(key), std::optional<QString>(QStringLiteral("sync-key-1")));
        QVERIFY(store.write(key, QStringLiteral("sync-key-2")));
        QCOMPARE(store.read(key), std::optional<QString>(QStringLiteral("sync-key-2")));
        QVERIFY(store.remove(key));
        QVERIFY(!store.read(key));
        QVERIFY(store.remove(key)); // a missing entry is no error
    }
};

QTEST_GUILESS_MAIN(TestKeychainCredentialStore)
#include "tst_keychain_credential_store.moc"
