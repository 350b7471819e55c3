// The credential store of the application against a real Secret Service. Run through
// with_keyring.sh, which starts a private D-Bus session and keyring; skipped without one.

#include "app/keychain_credential_store.h"

#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <QtTest>

// Runs write, read and remove on the credential store, first as blocking calls and then through
// callbacks, and repeats them where no session bus can be reached. The first two tests need the
// KAVENDA_TEST_KEYRING variable and are skipped without it. The last one needs no keyring: it
// changes the environment of the process and puts it back at the end.
class TestKeychainCredentialStore : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip()
    {
        if (qEnvironmentVariableIsEmpty("KAVENDA_TEST_KEYRING"))
            QSKIP("no private keyring (run through with_keyring.sh)");
        // The random part gives each run its own service name, so entries left by an earlier run
        // do not disturb the first read.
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

    // Without waiting: each answer comes on the asking thread, through its event loop.
    void asyncRoundTrip()
    {
        if (qEnvironmentVariableIsEmpty("KAVENDA_TEST_KEYRING"))
            QSKIP("no private keyring (run through with_keyring.sh)");
        KeychainCredentialStore store(QStringLiteral("kavenda-test-")
                                      + QUuid::createUuid().toString(QUuid::WithoutBraces));
        const QString key = QStringLiteral("user_token");
        QThread *const asking = QThread::currentThread();
        std::optional<bool> written;
        store.writeAsync(key, QStringLiteral("tok"), [&](bool ok) {
            QCOMPARE(QThread::currentThread(), asking);
            written = ok;
        });
        // The callback must not run inside writeAsync, so written is still empty here; QTRY_VERIFY
        // then runs the event loop until the answer arrives.
        QVERIFY(!written); // never at once
        QTRY_VERIFY(written);
        QVERIFY(*written);
        // The outer optional tells whether the callback has run, the inner one whether a value was
        // found. With a single one, an empty answer would look like no answer yet.
        std::optional<std::optional<QString>> read;
        store.readAsync(key, [&](std::optional<QString> value) { read.emplace(value); });
        QTRY_VERIFY(read);
        QCOMPARE(*read, std::optional<QString>(QStringLiteral("tok")));
        std::optional<bool> removed;
        store.removeAsync(key, [&](bool ok) { removed = ok; });
        QTRY_VERIFY(removed && *removed);
        QVERIFY(!store.read(key));
    }

    // No session bus and no way to start one: every call answers as a failure, none as a success.
    void noSessionBus()
    {
        // An empty folder as both runtime directory and PATH leaves no bus socket to find and no
        // program to start a bus with.
        QTemporaryDir empty;
        QVERIFY(empty.isValid());
        const QByteArray saved[] = {qgetenv("DBUS_SESSION_BUS_ADDRESS"), qgetenv("XDG_RUNTIME_DIR"), qgetenv("PATH")};
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("XDG_RUNTIME_DIR", empty.path().toUtf8());
        qputenv("PATH", empty.path().toUtf8());
        KeychainCredentialStore store(QStringLiteral("kavenda-test-none"));
        const QString key = QStringLiteral("user_token");
        QVERIFY(!store.write(key, QStringLiteral("tok")));
        QVERIFY(!store.read(key));
        // In roundTrip, removing a missing entry returns true, so false here shows that an
        // unreachable service is told apart from a missing entry.
        QVERIFY(!store.remove(key));
        std::optional<std::optional<QString>> read;
        store.readAsync(key, [&](std::optional<QString> value) { read.emplace(value); });
        QTRY_VERIFY(read);
        QVERIFY(!*read);
        std::optional<bool> written;
        store.writeAsync(key, QStringLiteral("tok"), [&](bool ok) { written = ok; });
        QTRY_VERIFY(written);
        QVERIFY(!*written);
        qputenv("DBUS_SESSION_BUS_ADDRESS", saved[0]);
        qputenv("XDG_RUNTIME_DIR", saved[1]);
        qputenv("PATH", saved[2]);
        // qgetenv gives an empty array for an unset variable, and putting that back would leave it
        // set but empty, so it is unset again.
        if (saved[0].isEmpty())
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
};

QTEST_GUILESS_MAIN(TestKeychainCredentialStore)
#include "tst_keychain_credential_store.moc"
