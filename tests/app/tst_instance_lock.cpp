// The single-instance lock moving with the data folder: the new lock is taken before the old one
// goes, and a new folder held by another copy leaves the old lock in place.

#include "app/instance_lock.h"

#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <QtTest>

class TestInstanceLock : public QObject
{
    Q_OBJECT

private slots:
    void movesWithTheDataFolder()
    {
        QTemporaryDir oldFolder;
        QTemporaryDir newFolder;
        InstanceLock lock(oldFolder.path());
        QVERIFY(lock.tryLock());
        QVERIFY(lock.moveTo(newFolder.path()));
        QCOMPARE(lock.folder(), newFolder.path());
        QVERIFY(lock.isLocked());
        // The old folder is free again, the new one is held.
        QLockFile oldProbe(oldFolder.path() + QStringLiteral("/.kavenda.lock"));
        QVERIFY(oldProbe.tryLock(0));
        QLockFile newProbe(newFolder.path() + QStringLiteral("/.kavenda.lock"));
        QVERIFY(!newProbe.tryLock(0));
    }

    // A crashed run's lock whose process number now belongs to a running copy that holds another
    // folder is taken over; a lock of a copy that holds this very folder is not.
    void lockOfAReusedProcessNumberIsTakenOver()
    {
        QTemporaryDir otherFolder;
        QTemporaryDir folder;
        InstanceLock other(otherFolder.path()); // the running copy: this process
        QVERIFY(other.tryLock());
        // The crashed run's lock names this process (alive, with this program's name).
        QFile held(other.lockFilePath());
        QVERIFY(held.open(QIODevice::ReadOnly));
        const QByteArray info = held.readAll();
        QFile left(folder.path() + QStringLiteral("/.kavenda.lock"));
        QVERIFY(left.open(QIODevice::WriteOnly));
        left.write(info);
        left.close();

        InstanceLock lock(folder.path());
        QVERIFY(lock.tryLock());
        QVERIFY(lock.isLocked());
        QVERIFY(other.isLocked());
        // The folder is held now: yet another start is refused.
        InstanceLock third(folder.path());
        QVERIFY(!third.tryLock());
        QCOMPARE(third.error(), QLockFile::LockFailedError);
    }

    void heldNewFolderKeepsTheOldLock()
    {
        QTemporaryDir oldFolder;
        QTemporaryDir newFolder;
        InstanceLock lock(oldFolder.path());
        QVERIFY(lock.tryLock());
        InstanceLock other(newFolder.path());
        QVERIFY(other.tryLock());
        QString error;
        QVERIFY(!lock.moveTo(newFolder.path(), &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(lock.folder(), oldFolder.path());
        QLockFile oldProbe(oldFolder.path() + QStringLiteral("/.kavenda.lock"));
        QVERIFY(!oldProbe.tryLock(0));
    }

    void currentLock()
    {
        QTemporaryDir folder;
        {
            InstanceLock lock(folder.path());
            InstanceLock::setCurrent(&lock);
            QCOMPARE(InstanceLock::current(), &lock);
        }
        QCOMPARE(InstanceLock::current(), nullptr);
    }
};

QTEST_MAIN(TestInstanceLock)
#include "tst_instance_lock.moc"
