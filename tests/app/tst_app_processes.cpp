// The built program, started as a user would, on a temporary home (offscreen): one running copy
// per data folder, a stale lock taken over, SIGTERM ending it through its normal close, and
// damaged stored JSON that must not crash it.

#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// One running copy of the program, its error output kept as it arrives.
struct App
{
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    QByteArray log;

    void start(const QProcessEnvironment &env)
    {
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::SeparateChannels);
        QObject::connect(process.get(), &QProcess::readyReadStandardError,
                         [this] { log += process->readAllStandardError(); });
        process->start(QStringLiteral(KAVENDA_EXECUTABLE), {});
    }
    bool logHas(const char *text) const { return log.contains(text); }
    void signal(int number) const { ::kill(pid_t(process->processId()), number); }
    bool running() const { return process->state() == QProcess::Running; }
};

} // namespace

class TestAppProcesses : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_home;

    QString dataFolder() const { return m_home->path() + QStringLiteral("/Documents/kavenda"); }
    QString lockFile() const { return dataFolder() + QStringLiteral("/.kavenda.lock"); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR", "LANGUAGE"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("HOME"), m_home->path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home->path() + QStringLiteral("/run"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=false"));
        // No session bus: the credential store answers "not available" at once.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
        return env;
    }

    // Every file of the data folder with its bytes.
    QMap<QString, QByteArray> snapshot() const
    {
        QMap<QString, QByteArray> files;
        QDirIterator it(dataFolder(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files.insert(path, readBytes(path));
        }
        return files;
    }

    // Starts the program and waits until its store has loaded (the fonts are asked for then).
    void startLoaded(App &app)
    {
        app.start(environment());
        QVERIFY(app.process->waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(app.logHas("notoColorEmoji"), 30000);
        QVERIFY(QFileInfo::exists(lockFile()));
        // Writes that follow the load (a new folder's index) come after the first frame: wait
        // until the folder has settled, so later snapshots compare only what other starts did.
        QMap<QString, QByteArray> last = snapshot();
        for (int i = 0; i < 40; ++i) {
            QTest::qWait(250);
            QMap<QString, QByteArray> now = snapshot();
            if (now == last)
                break;
            last = std::move(now);
        }
    }

    // Ends the program with SIGTERM and checks that it closed normally and let go of the lock.
    void terminate(App &app)
    {
        app.signal(SIGTERM);
        QVERIFY(app.process->waitForFinished(30000));
        QCOMPARE(app.process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.process->exitCode(), 0);
        QVERIFY2(app.logHas("signal 15 received"), app.log.constData());
    }

private slots:
    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid());
        QVERIFY(QDir().mkpath(m_home->path() + QStringLiteral("/run")));
        QFile::setPermissions(m_home->path() + QStringLiteral("/run"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void secondStartOnTheSameFolderIsRefused()
    {
        App first;
        startLoaded(first);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(dataFolder() + QStringLiteral("/db.json")), 30000);
        const QMap<QString, QByteArray> before = snapshot();
        QVERIFY(before.contains(dataFolder() + QStringLiteral("/db.json")));

        App second;
        second.start(environment());
        QTRY_VERIFY_WITH_TIMEOUT(second.logHas("is already open in another Kavenda window"), 30000);
        QVERIFY2(second.log.contains(dataFolder().toUtf8()), second.log.constData());
        // The first copy was asked to come to the front.
        QTRY_VERIFY_WITH_TIMEOUT(first.logHas("another start asked for this window"), 10000);
        // The message waits for the user; the session ending closes it.
        QVERIFY(second.running());
        terminate(second);

        // The second start wrote nothing; the first runs on, holding the lock.
        QCOMPARE(snapshot(), before);
        QVERIFY(first.running());
        terminate(first);
        QVERIFY(!QFileInfo::exists(lockFile()));
    }

    void staleLockIsTakenOver()
    {
        App crashed;
        startLoaded(crashed);
        crashed.signal(SIGKILL);
        QVERIFY(crashed.process->waitForFinished(10000));
        QVERIFY(QFileInfo::exists(lockFile()));

        App next;
        startLoaded(next);
        QVERIFY(!next.logHas("already open"));
        QVERIFY(readBytes(lockFile()).startsWith(QByteArray::number(next.process->processId()) + '\n'));
        terminate(next);
    }

    // The program is linked from the libraries' code: it must hold their resources too, or every
    // tool bar shows stand-in glyphs instead of its icons.
    void programHoldsEveryIcon()
    {
        const QByteArray program = readBytes(QStringLiteral(KAVENDA_EXECUTABLE));
        QVERIFY(!program.isEmpty());
        QFile map(QStringLiteral(KAVENDA_ICON_MAP));
        QVERIFY(map.open(QIODevice::ReadOnly | QIODevice::Text));
        int names = 0;
        while (!map.atEnd()) {
            const QString line = QString::fromUtf8(map.readLine()).trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            // A resource's name is stored as UTF-16, high byte first.
            const QString file = line.section(QLatin1Char(' '), 0, 0).section(QLatin1Char('\t'), 0, 0) + QStringLiteral(".png");
            QByteArray stored;
            for (const QChar c : file)
                stored.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xff));
            QVERIFY2(program.contains(stored), qPrintable(file));
            ++names;
        }
        QVERIFY(names > 10);
    }

    // Arrays nested 50,000 deep in the index and in the current note once crashed every start.
    void deeplyNestedJsonDoesNotCrash()
    {
        const QString noteId = QStringLiteral("aaaaaaaa-0000-4000-8000-000000000001");
        const QByteArray deep = QByteArray(50000, '[') + QByteArray(50000, ']');
        writeBytes(dataFolder() + QStringLiteral("/db.json"),
                   "{\"curEntity\":\"" + noteId.toUtf8() + "\",\"tagList\":" + deep + "}");
        const QByteArray note = "{\"id\":\"" + noteId.toUtf8() + "\",\"status\":0,\"tags\":" + deep + "}";
        writeBytes(dataFolder() + QStringLiteral("/entity/") + noteId + QStringLiteral(".json"), note);

        App app;
        startLoaded(app);
        QTRY_VERIFY_WITH_TIMEOUT(app.logHas("db.json is damaged"), 10000);
        QVERIFY2(app.logHas("nested deeper than"), app.log.constData());
        QVERIFY(app.running());
        terminate(app);
        QCOMPARE(readBytes(dataFolder() + QStringLiteral("/entity/") + noteId + QStringLiteral(".json")), note);
    }
};

QTEST_GUILESS_MAIN(TestAppProcesses)
#include "tst_app_processes.moc"
