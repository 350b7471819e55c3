// The preference store: what is set is read back at once and after a restart; the file is
// written on the store's own thread, in order, and holds every change once the store is gone.

#include "store/preference_store.h"

#include <QFile>
#include <QLockFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// A kind other than "string", "int" or "double" falls through to setBool(), so a misspelt kind in
// a data row would test a bool without complaint.
void set(PreferenceStore &store, const QString &kind, const QString &key, const QVariant &value)
{
    if (kind == QLatin1String("string"))
        store.setString(key, value.toString());
    else if (kind == QLatin1String("int"))
        store.setInt(key, value.toLongLong());
    else if (kind == QLatin1String("double"))
        store.setDouble(key, value.toDouble());
    else
        store.setBool(key, value.toBool());
}

// What the getter of that kind answers (invalid for none).
QVariant get(const PreferenceStore &store, const QString &kind, const QString &key)
{
    // Each getter returns an optional and is called twice, once to see whether there is a value
    // and once to read it. That holds only while nobody changes the key between the two calls.
    if (kind == QLatin1String("string"))
        return store.getString(key) ? QVariant(*store.getString(key)) : QVariant();
    if (kind == QLatin1String("int"))
        return store.getInt(key) ? QVariant(*store.getInt(key)) : QVariant();
    if (kind == QLatin1String("double"))
        return store.getDouble(key) ? QVariant(*store.getDouble(key)) : QVariant();
    return store.getBool(key) ? QVariant(*store.getBool(key)) : QVariant();
}

// A file that can't be opened gives the same empty bytes as an empty file, so a contains() check
// on a file not yet written just fails and can be tried again.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Holds the lock that QSettings takes to write `path`, from a thread of its own, until released,
// as a busy disk holds a write. A writer that waits for it on the caller's thread gets it after
// ten seconds instead of never.
class HeldWriteLock
{
public:
    // Returns only once the thread has tried for the lock, so isHeld() has its final answer as
    // soon as the object exists.
    explicit HeldWriteLock(const QString &path)
        : m_thread([this, path] {
            // Lives on the thread's stack, so the lock is given up when the lambda returns, on
            // release or after the ten seconds.
            QLockFile lock(path + QStringLiteral(".lock"));
            const bool held = lock.tryLock(0);
            std::unique_lock guard(m_mutex);
            m_held = held;
            m_ready = true;
            m_changed.notify_all();
            // The wait lets go of m_mutex, which lets the constructor, isHeld() and release() take
            // it. The predicate also covers a release() that came before the wait began.
            m_changed.wait_for(guard, std::chrono::seconds(10), [this] { return m_released; });
        })
    {
        std::unique_lock guard(m_mutex);
        m_changed.wait(guard, [this] { return m_ready; });
    }
    ~HeldWriteLock()
    {
        // Must come before join(), which would otherwise sit out the rest of the ten seconds. The
        // join itself can't be left out: destroying a joinable std::thread ends the program.
        release();
        m_thread.join();
    }
    [[nodiscard]] bool isHeld()
    {
        std::lock_guard guard(m_mutex);
        return m_held;
    }
    // May be called more than once: the test calls it and the destructor calls it again. It
    // returns before the lock file is really unlocked, so a writer can still wait a moment
    // afterwards.
    void release()
    {
        std::lock_guard guard(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    // Guards the three flags below, which both threads use.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_ready = false;
    bool m_held = false;
    bool m_released = false;
    // Declared last because members are built in this order: the thread starts in the initializer
    // list and uses the mutex, the condition and the flags at once.
    std::thread m_thread;
};

} // namespace

class TestPreferenceStore : public QObject
{
    Q_OBJECT

private slots:
    void valuesReadBackAtOnceAndAfterARestart_data();
    void valuesReadBackAtOnceAndAfterARestart();
    void removeTakesTheKeysBelow_data();
    void removeTakesTheKeysBelow();
    void burstEndsWithTheLastValues();
    void destroyedRightAfterAChangeKeepsIt_data();
    void destroyedRightAfterAChangeKeepsIt();
    void changesNotSyncedAreWrittenFromTheEventLoop();
    void aWriteHeldAtTheDiskHoldsUpNoCaller();
    void storesOnOneFileShareTheirValues();
    void unwritableFileReportsFailureAndKeepsTheValues();

private:
    QTemporaryDir m_dir;
    // Counted up before use, so the first file is prefs1.ini. Each test run gets a file of its own
    // and finds no keys from an earlier one.
    int m_files = 0;
    QString nextPath() { return m_dir.filePath(QStringLiteral("prefs%1.ini").arg(++m_files)); }
};

void TestPreferenceStore::valuesReadBackAtOnceAndAfterARestart_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text"); // what getString answers

    // Comma, semicolon, equals sign and quotes all have a meaning in an INI file, so this text
    // survives only if it is escaped.
    QTest::newRow("string") << "string" << QVariant(QStringLiteral("a, b = c; #d \"e\"")) << "a, b = c; #d \"e\"";
    // QSettings writes an invalid QVariant as this very text, so a plain string that looks like it
    // must not be read back as no value.
    QTest::newRow("string like a stored type") << "string" << QVariant(QStringLiteral("@Invalid()")) << "@Invalid()";
    QTest::newRow("empty string") << "string" << QVariant(QString()) << "";
    // Above 2147483647, so a store that cut the number to 32 bits would fail here.
    QTest::newRow("int") << "int" << QVariant(qint64(1234567890123)) << "1234567890123";
    QTest::newRow("negative int") << "int" << QVariant(qint64(-7)) << "-7";
    QTest::newRow("double") << "double" << QVariant(15.5) << "15.5";
    QTest::newRow("bool true") << "bool" << QVariant(true) << "true";
    QTest::newRow("bool false") << "bool" << QVariant(false) << "false";
}

void TestPreferenceStore::valuesReadBackAtOnceAndAfterARestart()
{
    QFETCH(QString, kind);
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    const QString path = nextPath();
    const QString key = QStringLiteral("group/key");
    {
        // The block destroys this store before the next one opens, because two live stores on one
        // file share their values and the second would prove nothing about the file.
        PreferenceStore store(path);
        set(store, kind, key, value);
        QCOMPARE(get(store, kind, key), value);
        QCOMPARE(store.getString(key), std::optional<QString>(text));
        QVERIFY(store.sync());
    }
    PreferenceStore again(path);
    // An INI file holds text, so the typed getter has to get the value back from that text, not
    // from a remembered type.
    QCOMPARE(get(again, kind, key), value);
    QCOMPARE(again.getString(key), std::optional<QString>(text));
    QCOMPARE(again.keys(), QStringList{key});
}

void TestPreferenceStore::removeTakesTheKeysBelow_data()
{
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QStringList>("left");

    const QString other = QStringLiteral("other");
    const QString username = QStringLiteral("username");
    // "username" begins with "user" but isn't below "user/", so it stays: removal goes by whole
    // path parts, not by leading letters.
    QTest::newRow("group") << "user" << QStringList{other, username};
    QTest::newRow("group written with slashes") << "/user/" << QStringList{other, username};
    // The lists are in sorted order, and "/" sorts before "n", which puts "user/name" ahead of
    // "username".
    QTest::newRow("inner group") << "user/cloud" << QStringList{other, QStringLiteral("user/name"), username};
    QTest::newRow("one key") << "username" << QStringList{other, QStringLiteral("user/cloud/sync"), QStringLiteral("user/name")};
    QTest::newRow("everything") << "" << QStringList{};
}

void TestPreferenceStore::removeTakesTheKeysBelow()
{
    QFETCH(QString, removed);
    QFETCH(QStringList, left);
    const QString path = nextPath();
    {
        PreferenceStore store(path);
        store.setString(QStringLiteral("user/name"), QStringLiteral("Ann"));
        store.setBool(QStringLiteral("user/cloud/sync"), true);
        store.setString(QStringLiteral("username"), QStringLiteral("ann"));
        store.setInt(QStringLiteral("other"), 1);
        // Syncing first makes the removal a later change of its own, on keys that were already
        // handed over for writing.
        QVERIFY(store.sync());
        store.remove(removed);
        QCOMPARE(store.keys(), left);
        QVERIFY(store.sync());
    }
    QCOMPARE(PreferenceStore(path).keys(), left);
}

void TestPreferenceStore::burstEndsWithTheLastValues()
{
    const QString path = nextPath();
    PreferenceStore store(path);
    for (int i = 0; i < 300; ++i) {
        store.setInt(QStringLiteral("count"), i);
        store.setString(QStringLiteral("recent"), QString::number(i));
        store.setBool(QStringLiteral("gone/flag"), true);
        store.sync();
    }
    // Comes after 300 rounds that each set "gone/flag". If an earlier write landed after this
    // removal, the key would be back in the file.
    store.remove(QStringLiteral("gone"));
    store.sync();
    // The file is read next by a separate QSettings, which knows nothing of the store's memory, so
    // the writes have to be finished first.
    QVERIFY(store.flush());
    const QSettings onDisk(path, QSettings::IniFormat);
    QCOMPARE(onDisk.value(QStringLiteral("count")).toInt(), 299);
    QCOMPARE(onDisk.value(QStringLiteral("recent")).toString(), QStringLiteral("299"));
    QCOMPARE(onDisk.allKeys(), (QStringList{QStringLiteral("count"), QStringLiteral("recent")}));
}

void TestPreferenceStore::destroyedRightAfterAChangeKeepsIt_data()
{
    QTest::addColumn<bool>("synced");
    QTest::newRow("synced") << true;
    QTest::newRow("not synced") << false;
}

void TestPreferenceStore::destroyedRightAfterAChangeKeepsIt()
{
    QFETCH(bool, synced);
    const QString path = nextPath();
    {
        // The store is destroyed at the end of this block with no flush(), so the destructor alone
        // has to see the change into the file.
        PreferenceStore store(path);
        store.setString(QStringLiteral("theme_mode"), QStringLiteral("dark"));
        if (synced)
            store.sync();
    }
    QVERIFY(fileBytes(path).contains("theme_mode=dark"));
}

void TestPreferenceStore::changesNotSyncedAreWrittenFromTheEventLoop()
{
    const QString path = nextPath();
    PreferenceStore store(path);
    store.setString(QStringLiteral("draw_color"), QStringLiteral("red"));
    // Runs the event loop between tries until the text appears or the time is up. The store is
    // still alive and nobody calls sync() or flush(), so the write can come only from the loop.
    QTRY_VERIFY(fileBytes(path).contains("draw_color=red"));
}

void TestPreferenceStore::aWriteHeldAtTheDiskHoldsUpNoCaller()
{
    const QString path = nextPath();
    PreferenceStore store(path);
    store.setString(QStringLiteral("theme_mode"), QStringLiteral("light"));
    // Puts "light" on disk as the known old content, and finishes that write before the lock is
    // taken.
    QVERIFY(store.flush());

    // Declared after the store, so it is destroyed first: if a check below fails, the lock is
    // released before the store's destructor needs to write.
    HeldWriteLock held(path);
    // Without the lock nothing would be held up, and the checks below would say nothing.
    QVERIFY(held.isHeld());
    store.setString(QStringLiteral("theme_mode"), QStringLiteral("dark"));
    store.sync();
    store.setString(QStringLiteral("theme_style"), QStringLiteral("eyes"));
    store.sync();
    // The new value is readable at once, although its write can't have reached the file.
    QCOMPARE(store.getString(QStringLiteral("theme_mode")), std::optional<QString>(QStringLiteral("dark")));
    // The write waits for the lock on the writer's thread, not here.
    QVERIFY(fileBytes(path).contains("theme_mode=light"));

    // Has to come before flush(), which waits for the held write and would otherwise stall until
    // the ten seconds ran out.
    held.release();
    QVERIFY(store.flush());
    const QByteArray bytes = fileBytes(path);
    QVERIFY(bytes.contains("theme_mode=dark"));
    QVERIFY(bytes.contains("theme_style=eyes"));
}

void TestPreferenceStore::storesOnOneFileShareTheirValues()
{
    const QString path = nextPath();
    {
        PreferenceStore first(path);
        first.setString(QStringLiteral("kept"), QStringLiteral("1"));
        first.sync();
        // The same file under another spelling, with "/./" in the path, so the stores can't be
        // matched by comparing the path text as given.
        PreferenceStore second(m_dir.path() + QStringLiteral("/./") + QFileInfo(path).fileName());
        QCOMPARE(second.getString(QStringLiteral("kept")), std::optional<QString>(QStringLiteral("1")));
        second.setInt(QStringLiteral("count"), 2);
        second.remove(QStringLiteral("kept"));
        // Nothing is synced between a change in one store and the read in the other, so the values
        // must be shared in memory.
        QVERIFY(!first.contains(QStringLiteral("kept")));
        QCOMPARE(first.getInt(QStringLiteral("count")), std::optional<qint64>(2));
        first.setBool(QStringLiteral("flag"), true);
        QCOMPARE(second.getBool(QStringLiteral("flag")), std::optional<bool>(true));
    }
    PreferenceStore again(path);
    // Holds changes from both stores: "count" from the second, "flag" from the first, and "kept"
    // gone.
    QCOMPARE(again.keys(), (QStringList{QStringLiteral("count"), QStringLiteral("flag")}));
}

void TestPreferenceStore::unwritableFileReportsFailureAndKeepsTheValues()
{
    // The folder the file should be in is a file.
    const QString folder = m_dir.filePath(QStringLiteral("not-a-folder"));
    {
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    // The parent of this path is a plain file, so the settings file can be neither opened nor
    // created.
    const QString path = folder + QStringLiteral("/prefs.ini");
    PreferenceStore store(path);
    store.setString(QStringLiteral("theme_mode"), QStringLiteral("dark"));
    store.setInt(QStringLiteral("window_width"), 900);
    store.sync();
    QVERIFY(!store.flush());
    // The failure is reported again, not only to the first caller that asks.
    QVERIFY(!store.sync());
    QCOMPARE(store.getString(QStringLiteral("theme_mode")), std::optional<QString>(QStringLiteral("dark")));
    QCOMPARE(store.getInt(QStringLiteral("window_width")), std::optional<qint64>(900));

    // Once the file can be written, the next write brings it every change.
    QVERIFY(QFile::remove(folder));
    // Works only after the blocking file is removed, since one name can't be a file and a folder
    // at once.
    QVERIFY(QDir().mkpath(folder));
    // No value was set since the failed writes, so this passes only if the store still counts the
    // old changes as unwritten.
    QVERIFY(store.flush());
    const QSettings onDisk(path, QSettings::IniFormat);
    QCOMPARE(onDisk.value(QStringLiteral("theme_mode")).toString(), QStringLiteral("dark"));
    QCOMPARE(onDisk.value(QStringLiteral("window_width")).toInt(), 900);
}

// Sets up a QCoreApplication without a GUI, which gives the tests the event loop they need.
QTEST_GUILESS_MAIN(TestPreferenceStore)
#include "tst_preference_store.moc"
