// The one-time icon and shortcut copy of an app-store installation, on temporary folders.

#include "app/app_store_shortcuts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Checks which of the icon, the desktop shortcut and the Start Menu shortcut moveLnkFileToDesktop
// copies for a given starting state. Each row of copies_data names an executable folder, the files
// already present and the expected flags; copies builds that state below a fresh temporary folder
// and calls the function once. m_root must be set before p is used, since the paths handed to the
// function are built on it. A second test gives a source folder that does not exist.
class TestAppStoreShortcuts : public QObject
{
    Q_OBJECT

    QString m_root;
    ShortcutPaths m_paths;

    static void touch(const QString &path, const QByteArray &bytes = "x")
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QString p(const QString &rel) const { return m_root + QLatin1Char('/') + rel; }

private slots:
    void copies_data()
    {
        QTest::addColumn<QString>("exeDir");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<bool>("icon");
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<bool>("startMenu");
        const QString store = QStringLiteral("Program Files/WindowsApps/Kavenda_3.5.6");
        QTest::newRow("not an app-store install") << "Program Files/Kavenda" << QStringList{} << false
                                                  << false << false;
        QTest::newRow("first run") << store << QStringList{} << true << true << true;
        // The icon marks the copy as already done: with it in place neither shortcut is copied
        // although both are missing, so one that was deleted later does not come back.
        QTest::newRow("icon already there: nothing restored")
            << store << QStringList{"profile/Documents/kavenda/256x256.ico"} << false << false << false;
        // A shortcut on the public desktop counts for the user's own desktop too, so only the icon
        // and the Start Menu entry are copied.
        QTest::newRow("shortcut on the public desktop")
            << store << QStringList{"public/Kavenda.lnk"} << true << false << true;
        QTest::newRow("start-menu shortcut present")
            << store << QStringList{"data/Microsoft/Windows/Start Menu/Programs/Kavenda.lnk"} << true
            << true << false;
    }

    void copies()
    {
        QFETCH(QString, exeDir);
        QFETCH(QStringList, present);
        QFETCH(bool, icon);
        QFETCH(bool, desktop);
        QFETCH(bool, startMenu);
        QTemporaryDir dir;
        m_root = dir.path();
        m_paths.executableDir = p(exeDir);
        m_paths.assetDir = p(exeDir + QStringLiteral("/assets"));
        m_paths.userProfile = p(QStringLiteral("profile"));
        m_paths.programData = p(QStringLiteral("data"));
        m_paths.publicDesktop = p(QStringLiteral("public"));
        touch(m_paths.assetDir + QStringLiteral("/Kavenda.lnk"), "lnk");
        touch(m_paths.assetDir + QStringLiteral("/256x256.ico"), "ico");
        // The folders for both shortcuts exist beforehand, but profile/Documents/kavenda does not,
        // so in the first-run row the icon copy has to make its own folder.
        QDir().mkpath(p(QStringLiteral("profile/desktop")));
        QDir().mkpath(p(QStringLiteral("data/Microsoft/Windows/Start Menu/Programs")));
        // Files already present hold "old" while the sources hold "lnk" and "ico", so the contents
        // tell a copy from a leftover.
        for (const QString &rel : present)
            touch(p(rel), "old");

        const ShortcutCopyResult r = moveLnkFileToDesktop(m_paths);
        QCOMPARE(r.applies, exeDir.contains(QStringLiteral("WindowsApps")));
        QCOMPARE(r.iconCopied, icon);
        QCOMPARE(r.desktopCopied, desktop);
        QCOMPARE(r.startMenuCopied, startMenu);
        if (icon) {
            QFile f(p(QStringLiteral("profile/Documents/kavenda/256x256.ico")));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("ico"));
        }
        QCOMPARE(QFileInfo::exists(p(QStringLiteral("profile/desktop/Kavenda.lnk"))),
                 desktop || present.contains(QStringLiteral("profile/desktop/Kavenda.lnk")));
    }

    void missingSourceEndsSilently()
    {
        QTemporaryDir dir;
        m_root = dir.path();
        ShortcutPaths paths;
        paths.executableDir = p(QStringLiteral("WindowsApps/k"));
        paths.assetDir = p(QStringLiteral("nowhere"));
        paths.userProfile = p(QStringLiteral("profile"));
        paths.programData = p(QStringLiteral("data"));
        paths.publicDesktop = p(QStringLiteral("public"));
        // The path contains WindowsApps, so applies is true, yet with no files to copy from the
        // three flags stay false.
        const ShortcutCopyResult r = moveLnkFileToDesktop(paths);
        QVERIFY(r.applies);
        QVERIFY(!r.iconCopied && !r.desktopCopied && !r.startMenuCopied);
    }
};

QTEST_GUILESS_MAIN(TestAppStoreShortcuts)
#include "tst_app_store_shortcuts.moc"
