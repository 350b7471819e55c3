// The settings page: every preference row writes its key and the value survives a restart, the
// dialogs open on the stored value, rows come and go with the theme mode and the sign-in, the data
// folder moves safely (or not at all), and a downloaded font is checked before it is used.

#include "workspace_fixture.h"

#include "store/data_folder.h"
#include "store/preference_store.h"
#include "workspace/data_folder_move.h"
#include "workspace/font_download.h"
#include "workspace/key_map_page.h"
#include "workspace/setting_form_row.h"
#include "workspace/settings_choices.h"
#include "workspace/settings_page.h"

#include <QFile>
#include <QLabel>
#include <QLockFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A download that writes the bytes the test chose (or fails).
class FakeDownloads final : public DownloadQueue
{
public:
    // Calls done() before it returns, so a caller gets its answer within the same call and no test
    // needs a network. The address is noted even when the download then fails, which lets a test
    // count the requests made.
    void download(const QUrl &url, const QString &target, std::function<void(bool)> done) override
    {
        urls.append(url.toString());
        if (!reply) {
            done(false);
            return;
        }
        // QFile::open() creates the file but not its folders, and the fonts folder may not exist
        // before the first download.
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile file(target);
        // The && keeps write() from running on a file that did not open, and a short write counts
        // as a failed download.
        const bool ok = file.open(QIODevice::WriteOnly) && file.write(*reply) == reply->size();
        // Closing flushes the buffered bytes, so whoever reads the file from within done() finds
        // it whole.
        file.close();
        done(ok);
    }
    // Unset means the download fails and leaves no file. An empty array is something else: a
    // download that succeeds with a file of zero bytes.
    std::optional<QByteArray> reply;
    QStringList urls;
};

// Keeps the order of page.rows(), so that a test can ask which row comes last as well as which
// rows are there.
QStringList rowNames(const SettingsPage &page)
{
    QStringList names;
    for (const SettingFormRow *row : page.rows())
        names << row->objectName();
    return names;
}

// A file that is missing or cannot be opened gives the same empty array as an empty one. Comparing
// the result with non-empty bytes therefore also proves that the file exists.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the missing folders above the file and replaces what the file held. The QFile closes at
// the end of the function, so the bytes are on disk when the caller goes on. A failed open marks
// the test as failed but leaves only this function.
void writeSettingsFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// init() and cleanup() run around every data row, not only around every test function, so a
// preference, folder or font changed by one row is not seen by the next.
class TestSettingsPage : public QObject
{
    Q_OBJECT

    WorkspaceFixture f;
    // The same object is handed to the fixture in init(). This pointer keeps the concrete type,
    // through which the tests set the reply and read the addresses asked for.
    std::shared_ptr<FakeDownloads> downloads;

    // Fixes the platform's answer to light, so that what a page shows under the system theme mode
    // does not depend on the desktop the test runs on.
    std::unique_ptr<SettingsPage> page()
    {
        auto p = std::make_unique<SettingsPage>(*f.context);
        p->platformIsLight = [] { return true; };
        return p;
    }

    // Moves the data folder to `folder` through the page's own action, as a user picks it, and
    // waits for the move to end; null when it does not end.
    std::unique_ptr<SettingsPage> moveThroughPage(const QString &folder)
    {
        // The picker of the test's window interface answers with this folder, so no real dialog
        // opens when getDirectory() asks for one.
        f.ui->pickedFolder = folder;
        auto p = page();
        // The spy must exist before getDirectory() runs; a finish signalled during that call would
        // otherwise be missed and the wait below would run out.
        QSignalSpy finished(p.get(), &SettingsPage::operationFinished);
        p->getDirectory();
        // Runs the event loop while it waits, which the move needs to get on, and gives up after
        // Qt's default of five seconds.
        if (!QTest::qWaitFor([&] { return finished.size() == 1; }))
            return nullptr;
        return p;
    }

private slots:
    void init()
    {
        // A new object for each row, so that neither the reply nor the noted addresses carry over.
        // It is put in the fixture before setUpWorkspace(), which must find it there.
        downloads = std::make_shared<FakeDownloads>();
        f.downloads = downloads;
        QVERIFY(f.setUpWorkspace());
        // The store and the locator name the same folder from the start. The move tests take
        // localPath as the old folder and later compare both with it.
        f.m->localPath = getLocalPath();
    }
    void cleanup() { f.tearDownWorkspace(); }

    // Each row names the dialog to open, the index picked in it, the key to look up and the text
    // expected there. One pick can have several rows: language index 2 must write both the
    // language "zh" and the country "TW".
    void rowsWriteTheirKeys_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::newRow("theme mode dark") << "theme" << 1 << "theme_mode" << "dark";
        QTest::newRow("theme mode system") << "theme" << 2 << "theme_mode" << "system";
        QTest::newRow("style eyes") << "style" << 2 << "theme_style" << "eyes";
        QTest::newRow("style resets the bright colour") << "style" << 2 << "theme_color" << "";
        QTest::newRow("font family system") << "font" << 6 << "theme_font_family" << "system";
        QTest::newRow("font size 20") << "size" << 8 << "theme_font_size" << "20";
        QTest::newRow("language zh_TW") << "language" << 2 << "theme_language" << "zh";
        QTest::newRow("country zh_TW") << "language" << 2 << "theme_country" << "TW";
        QTest::newRow("language system") << "language" << 0 << "theme_language" << "system";
    }
    void rowsWriteTheirKeys()
    {
        QFETCH(QString, operation);
        QFETCH(int, choice);
        QFETCH(QString, key);
        QFETCH(QString, stored);
        // A known start that differs from what the theme and language rows pick, so those values
        // cannot be in the file merely because they were there before.
        f.m->setThemeMode(ThemeMode::Light);
        f.m->setThemeLanguage(QStringLiteral("en"), QStringLiteral("US"));
        auto p = page();
        // Stands in for the user's click: the dialog opened below takes this index as the answer.
        // The preference file is read right after that call, so the value must be on disk by the
        // time the call returns.
        f.ui->choice = choice;
        if (operation == QLatin1String("theme"))
            p->showThemeDialog();
        else if (operation == QLatin1String("style"))
            p->showStyleDialog();
        else if (operation == QLatin1String("font"))
            p->showFontFamilyDialog();
        else if (operation == QLatin1String("size"))
            p->showFontSizeDialog();
        else
            p->showLanguageDialog();
        // A restart reads the preference file again.
        PreferenceStore again(f.dir->path() + QStringLiteral("/prefs.ini"));
        // The size is kept as a number, so it is read and compared as one. A missing key reads as
        // 0 and fails against 20.
        if (key == QLatin1String("theme_font_size")) {
            QCOMPARE(again.getDouble(key).value_or(0), stored.toDouble());
            return;
        }
        // Empty when the key was not written, which fails with the key's name in the message and
        // keeps the code below from reading an empty optional.
        const std::optional<QString> value = again.getString(key);
        QVERIFY2(value, qPrintable(key));
        if (key == QLatin1String("theme_color"))
            QCOMPARE(f.m->themeColor, std::optional<QColor>(QColor::fromRgba(0xFFF5ECD8)));
        else
            QCOMPARE(*value, stored);
    }

    void colourRows()
    {
        // The argument of pickColor() chooses the colour: true sets the dark one, false the light
        // one. The test picks a dark colour first and then cancels a pick of the light one.
        f.m->setThemeMode(ThemeMode::System);
        auto p = page();
        f.ui->pickedColor = QColor(0xFF123456);
        p->pickColor(true);
        QCOMPARE(f.m->themeColorDark, std::optional<QColor>(QColor(0xFF123456)));
        QCOMPARE(f.ui->toasts.last(), S::current().setSuccess());
        QVERIFY(PreferenceStore(f.dir->path() + QStringLiteral("/prefs.ini")).getString(QStringLiteral("theme_color_dark")));
        f.ui->pickedColor.reset(); // cancelled: nothing changes
        // The earlier success message is still in the list, so a cancelled pick is recognised by
        // the count staying the same, not by the last message.
        const int toasts = f.ui->toasts.size();
        p->pickColor(false);
        QCOMPARE(f.ui->toasts.size(), toasts);
        // The light colour may be unset or hold some other value; it must only not have taken the
        // colour picked for the dark mode.
        QVERIFY(!f.m->themeColor || *f.m->themeColor != QColor(0xFF123456));
    }

    // The value is text for every operation: a size is parsed as a number, a language is split at
    // the underscore. A size, style or font that is not in its list gives index 0, the first
    // entry, as "30", "neon" and "comic" show.
    void dialogsOpenOnTheStoredValue_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("index");
        QTest::newRow("size 16.5") << "size" << "16.5" << 4;
        QTest::newRow("size 30") << "size" << "30" << 0;
        QTest::newRow("style unknown") << "style" << "neon" << 0;
        QTest::newRow("style eyes") << "style" << "eyes" << 2;
        QTest::newRow("font unknown") << "font" << "comic" << 0;
        QTest::newRow("font simkai") << "font" << "simkai" << 3;
        QTest::newRow("language en_US") << "language" << "en_US" << 3;
        QTest::newRow("language system") << "language" << "system_TW" << 0;
        QTest::newRow("language zh_CN") << "language" << "zh_CN" << 1;
    }
    void dialogsOpenOnTheStoredValue()
    {
        QFETCH(QString, operation);
        QFETCH(QString, value);
        QFETCH(int, index);
        if (operation == QLatin1String("size")) {
            QCOMPARE(SettingsChoices::fontSizeIndex(value.toDouble()), index);
            f.m->setThemeFontSize(value.toDouble());
        } else if (operation == QLatin1String("style")) {
            QCOMPARE(SettingsChoices::themeStyleIndex(value), index);
        } else if (operation == QLatin1String("font")) {
            QCOMPARE(SettingsChoices::fontFamilyIndex(value), index);
        } else {
            // "zh_CN" becomes "zh" and "CN". For "system_TW" the expected index is 0, the system
            // entry, although a country is given as well.
            const QStringList parts = value.split(QLatin1Char('_'));
            QCOMPARE(SettingsChoices::languageIndex(parts.at(0), parts.at(1)), index);
            f.m->setThemeLanguage(parts.at(0), parts.at(1));
            auto p = page();
            // No entry has the index -1, so nothing is picked and only the way the dialog opened
            // is looked at.
            f.ui->choice = -1;
            p->showLanguageDialog();
            // The recorded selection carries the index that was marked on opening: for en_US the
            // record must end with "|3|196".
            QVERIFY(f.ui->selections.last().endsWith(QStringLiteral("|%1|196").arg(index)));
        }
    }

    void rowsFollowTheModeAndTheSignIn()
    {
        // Set before the page is built, so the first set of rows is already the one for the dark
        // mode: the dark colour row without the style row and the light colour row.
        f.m->setThemeMode(ThemeMode::Dark);
        auto p = page();
        QStringList names = rowNames(*p);
        QVERIFY(!names.contains(QStringLiteral("themeStyleRow")));
        QVERIFY(!names.contains(QStringLiteral("themeColorRow")));
        QVERIFY(names.contains(QStringLiteral("themeColorDarkRow")));
        // Signed out: no account deletion or logout, the version row is the last.
        QVERIFY(!names.contains(QStringLiteral("logoutRow")));
        QCOMPARE(names.last(), QStringLiteral("versionRow"));
        // The version text is spelled out here, so a change of the version shown on the row needs
        // a change of this line too.
        QCOMPARE(p->row(QStringLiteral("versionRow"))->rightText(), QStringLiteral("v3.5.6"));
        QVERIFY(!p->row(QStringLiteral("versionRow"))->isTappable());

        // Goes in before the mode changes, because the rebuild that follows has to see the sign-in
        // and the new mode together.
        f.m->userInfo.insert(QStringLiteral("id"), QStringLiteral("u1"));
        f.m->setThemeMode(ThemeMode::Light); // notifies: the page builds again
        // rowNames() returned a copy, so the list has to be read again after the rebuild.
        names = rowNames(*p);
        QVERIFY(names.contains(QStringLiteral("themeStyleRow")));
        QVERIFY(!names.contains(QStringLiteral("themeColorDarkRow")));
        // Signed in under the light mode the page has 19 rows, with the dark colour row left out.
        // A new settings row changes this number.
        QCOMPARE(names.count(), 20 - 1);
        QCOMPARE(names.last(), QStringLiteral("logoutRow"));
    }

    void accountRowsUseTheCloud()
    {
        auto p = page();
        f.m->userInfo.insert(QStringLiteral("id"), QStringLiteral("u1"));
        p->showDeleteAccountDialog(); // the default cloud is not available here: an error
        // The fixture's cloud keeps the default deleteUserApi.
        QCOMPARE(f.ui->kinds.last(), ToastKind::Error);
        QCOMPARE(f.ui->toasts.last(), QStringLiteral("not available"));
        // The "pop" route is recorded even though the deletion ended in an error.
        QCOMPARE(f.ui->routes.last(), QStringLiteral("pop"));

        // Emptied so that the comparison below sees the whole list of routes from this tap on; an
        // earlier "pop" would make it fail.
        f.ui->routes.clear();
        p->row(QStringLiteral("quilpRow"))->tap(); // signed out: a warning, then the login page
        // The login page does not open within tap() but some time after the warning, so the test
        // waits for it, two seconds at most.
        QTRY_COMPARE_WITH_TIMEOUT(f.ui->routes, QStringList{QStringLiteral("/login")}, 2000);
        QCOMPARE(f.ui->toasts.last(), S::current().loginTip2());
        // This flag is what the row goes by: the user id was already in userInfo at the tap above,
        // which still led to the login page.
        f.sync->login = true;
        p->row(QStringLiteral("quilpRow"))->tap();
        QCOMPARE(f.ui->routes.last(), QStringLiteral("/quilp"));
        p->row(QStringLiteral("shortcutRow"))->tap();
        QCOMPARE(f.ui->routes.last(), QStringLiteral("/keymap"));
    }

    // A row opens from a click anywhere on it, its label included, not only from its arrow.
    void rowsOpenFromTheirLabel()
    {
        auto p = page();
        // The page needs a size and has to be shown before its rows and labels are laid out; the
        // clicks below are aimed by that geometry.
        p->resize(600, 900);
        p->show();
        QVERIFY(QTest::qWaitForWindowExposed(p.get()));
        const QList<QPair<QString, QString>> rows = {{QStringLiteral("importRow"), QStringLiteral("/import")},
                                                     {QStringLiteral("exportRow"), QStringLiteral("/export")}};
        for (const auto &[name, route] : rows) {
            f.ui->routes.clear();
            // Found by object name, so renaming the label in the row breaks this test.
            auto *title = p->row(name)->findChild<QLabel *>(QStringLiteral("rowTitle"));
            QVERIFY(title);
            // Without a position the click lands in the middle of the label. The label has to let
            // it through to the row.
            QTest::mouseClick(title, Qt::LeftButton);
            QCOMPARE(f.ui->routes, QStringList{route});
            f.ui->routes.clear();
            // The point is relative to the row. Comparing the whole route list also shows that one
            // click does not open the page twice.
            QTest::mouseClick(p->row(name), Qt::LeftButton, {}, QPoint(200, 10));
            QCOMPARE(f.ui->routes, QStringList{route});
        }
    }

    void webPagesOnlyOverHttp()
    {
        auto p = page();
        // The address ends in a slash, and the expected result has no double slash where the path
        // is joined on.
        f.m->siteUrl = QStringLiteral("https://kavenda.example/");
        p->openWebPage(QStringLiteral("help"));
        QCOMPARE(f.ui->urls, QStringList{QStringLiteral("https://kavenda.example/en/help/")});
        // With a site address that is not a web address openWebPage() opens nothing, so the list
        // keeps its single entry from the call above.
        f.m->siteUrl = QStringLiteral("file:///etc");
        p->openWebPage(QStringLiteral("help"));
        QCOMPARE(f.ui->urls.size(), 1);
        // With false as the last argument the language part is left out: "/privacy/" follows the
        // host directly, where the help page above had "/en/help/".
        QCOMPARE(SettingsChoices::webPageUrl(QStringLiteral("http://x.example"), QStringLiteral("privacy"), false),
                 QStringLiteral("http://x.example/privacy/"));
        // Asks the real WorkspaceUi, not the test's own, which only records addresses. It must
        // refuse these schemes itself and return false.
        QVERIFY(!WorkspaceUi().openUrl(QStringLiteral("javascript:alert(1)")));
        QVERIFY(!WorkspaceUi().openUrl(QStringLiteral("file:///etc/passwd")));
    }

    void dataLocationText()
    {
        // The real folder, never a Windows-looking path on Linux.
        QCOMPARE(SettingsChoices::dataLocationText(QStringLiteral("/home/me/Documents/kavenda")),
                 QDir::toNativeSeparators(QStringLiteral("/home/me/Documents/kavenda")));
        // Only the slash at the end goes. A folder name that occurs twice in a row is a real path
        // and stays as it is.
        QCOMPARE(SettingsChoices::dataLocationText(QStringLiteral("/home/me/kavenda/kavenda/")),
                 QDir::toNativeSeparators(QStringLiteral("/home/me/kavenda/kavenda")));
#ifndef Q_OS_WIN
        QVERIFY(!SettingsChoices::dataLocationText(QStringLiteral("/home/me/Documents/kavenda")).contains(QLatin1Char('\\')));
#endif
    }

    void dataFolderMoves()
    {
        const QString oldData = f.m->localPath;
        const QString noteFile = oldData + QStringLiteral("/entity/") + f.ids.value(QStringLiteral("R")) + QStringLiteral(".json");
        QVERIFY(QFile::exists(noteFile));
        // Large enough that a copy cut short would show in the size compared after the move.
        writeSettingsFile(oldData + QStringLiteral("/file/picture.png"), QByteArray(100000, 'p'));
        // The file centre is a folder beside the data folder, not inside it, and has to move
        // along: it ends up as "fileCenter" next to "kavenda" in the target.
        writeSettingsFile(fileCenterFolderOf(oldData) + QStringLiteral("/doc.txt"), "centre");
        // Read before the move, because the old file is gone afterwards.
        const QByteArray noteBytes = fileBytes(noteFile);

        QTemporaryDir target;
        // The test holds the lock on the old folder, as a running copy of the program would. A
        // timeout of 0 tries once and does not wait.
        QLockFile oldLock(oldData + QStringLiteral("/.kavenda.lock"));
        QVERIFY(oldLock.tryLock(0));
        std::unique_ptr<QLockFile> held;
        f.context->moveInstanceLock = [&](const QString &folder, QString *) {
            // The new lock is taken before the old one is released. At no moment are both folders
            // unlocked, and when the new lock fails the old one is still held.
            auto lock = std::make_unique<QLockFile>(folder + QStringLiteral("/.kavenda.lock"));
            if (!lock->tryLock(0))
                return false;
            oldLock.unlock();
            // The lock must outlive this call, since a QLockFile releases its lock when it is
            // destroyed.
            held = std::move(lock);
            return true;
        };
        auto p = moveThroughPage(target.path());
        QVERIFY(p);
        QCOMPARE(f.ui->kinds.last(), ToastKind::Success);

        const QString newData = target.path() + QStringLiteral("/kavenda");
        QCOMPARE(f.m->localPath, newData);
        QCOMPARE(getLocalPath(), newData);
        QCOMPARE(fileBytes(newData + QStringLiteral("/entity/") + f.ids.value(QStringLiteral("R")) + QStringLiteral(".json")),
                 noteBytes);
        // The index moved too (a save still pending was written first).
        QVERIFY(fileBytes(newData + QStringLiteral("/db.json")).contains(f.ids.value(QStringLiteral("R")).toUtf8()));
        QCOMPARE(fileBytes(newData + QStringLiteral("/file/picture.png")).size(), 100000);
        QCOMPARE(fileBytes(target.path() + QStringLiteral("/fileCenter/doc.txt")), QByteArray("centre"));
        // The lock moved, the old files went.
        QVERIFY(held && held->isLocked());
        QVERIFY(QFile::exists(newData + QStringLiteral("/.kavenda.lock")));
        QVERIFY(!QFile::exists(noteFile));
        QVERIFY(!QFile::exists(oldData + QStringLiteral("/db.json")));
        // The locator stays where the next start looks for it (here in the old data folder) and
        // names the new place.
        QVERIFY(locatorFile().startsWith(oldData + QLatin1Char('/')));
        // Reads the locator again as a start of the program does, so the path compared next comes
        // from the file and not from memory.
        QVERIFY(updateBasePath());
        QCOMPARE(getLocalPath(), newData);
        QVERIFY(!QFile::exists(newData + QStringLiteral("/base_data.json")));
        // The row shows the new place.
        QCOMPARE(p->row(QStringLiteral("fileLocationRow"))->subtitle(),
                 SettingsChoices::dataLocationText(newData));
    }

    // Changes made after the switch, while the old files are being removed, land in the new
    // folder: a note made and a note moved are in its index (and read back from it), a font
    // fetched then lies in its "fonts" folder, and nothing is left in the old folder.
    void changesAfterSwitchLandInNewFolder()
    {
        // Writes out what buildTree() left pending, so that the old folder is settled before the
        // move begins.
        QVERIFY(f.m->flushPendingSaves());
        const QString oldData = f.m->localPath;
        // Some files, so that the removal takes a while.
        for (int i = 0; i < 200; ++i)
            writeSettingsFile(oldData + QStringLiteral("/file/bulk%1.bin").arg(i), QByteArray(2000, 'b'));
        // Bytes that are easy to recognise are enough here: downloadFontFromUrl() reports success
        // for them although they are no font.
        downloads->reply = QByteArray("a font");
        f.m->fileHostUrl = QStringLiteral("https://files.example");
        QTemporaryDir target;
        const QString newData = target.path() + QStringLiteral("/kavenda");

        QString made;
        const QString moved = f.ids.value(QStringLiteral("S"));
        QString storePathThen;
        bool fontFetched = false;
        // Called at the switch on the window's thread: what it queues runs before the move ends.
        f.context->moveInstanceLock = [&](const QString &, QString *) {
            // A zero timer fires only when the event loop runs again, after this handler has
            // returned true. The changes are therefore made after the switch, which storePathThen
            // confirms. The store as context object puts them on its thread.
            QTimer::singleShot(0, f.m.get(), [&] {
                storePathThen = f.m->localPath;
                f.m->addEntity(-1, QString(), QString(), QStringLiteral("made after the switch"));
                made = f.m->curEntityId;
                QVERIFY(f.m->moveEntity(moved));
                // The index is written now, while the old files go.
                QVERIFY(f.m->flushPendingSaves());
                f.m->downloadFontFromUrl(QStringLiteral("simkai"), [&](bool ok, const QString &) { fontFetched = ok; });
            });
            return true;
        };
        auto p = moveThroughPage(target.path());
        QVERIFY(p);
        QCOMPARE(f.ui->kinds.last(), ToastKind::Success);
        QVERIFY(!made.isEmpty());
        QCOMPARE(storePathThen, newData);
        QVERIFY(fontFetched);
        // The changes above may have left another save pending; without this the index on disk
        // could lag behind the store.
        QVERIFY(f.m->flushPendingSaves());

        QVERIFY(fileBytes(newData + QStringLiteral("/db.json")).contains(made.toUtf8()));
        QVERIFY(QFile::exists(newData + QStringLiteral("/entity/") + made + QStringLiteral(".json")));
        QCOMPARE(fileBytes(newData + QStringLiteral("/fonts/simkai.ttf")), QByteArray("a font"));
        QVERIFY(!QFileInfo::exists(oldData + QStringLiteral("/db.json")));
        for (const char *folder : {"entity", "file", "fonts"})
            QVERIFY2(!QFileInfo::exists(oldData + QLatin1Char('/') + QLatin1String(folder)), folder);

        // The next start reads the tree from the new folder's index.
        const std::unique_ptr<NoteMachine> again = f.makeMachine();
        QVERIFY(again->init());
        QVERIFY(again->allNoteList.contains(made));
        QVERIFY(again->foldList.contains(made));
        QCOMPARE(again->foldList.first(), moved);
    }

    void failedMoveLosesNothing_data()
    {
        QTest::addColumn<QString>("problem");
        QTest::newRow("a file stands where the folder would go") << "blocked";
        QTest::newRow("the new folder is locked by another copy") << "locked";
        QTest::newRow("the target already holds notes") << "occupied";
        QTest::newRow("inside the data folder") << "inside";
    }
    void failedMoveLosesNothing()
    {
        QFETCH(QString, problem);
        const QString oldData = f.m->localPath;
        const QString noteFile = oldData + QStringLiteral("/entity/") + f.ids.value(QStringLiteral("R")) + QStringLiteral(".json");
        const QByteArray noteBytes = fileBytes(noteFile);
        QTemporaryDir target;
        QString base = target.path();
        // Making the object creates no lock file yet. Only the "locked" row calls tryLock(), so
        // the other rows find the target without one.
        QLockFile other(target.path() + QStringLiteral("/kavenda/.kavenda.lock"));
        if (problem == QLatin1String("blocked")) {
            writeSettingsFile(target.path() + QStringLiteral("/file"), "in the way");
            // "file" is a plain file, so no folder "sub" can be created below it and the move
            // fails before it has a place to copy to.
            base = target.path() + QStringLiteral("/file/sub");
        } else if (problem == QLatin1String("locked")) {
            // The folder has to exist before the lock, because QLockFile does not create the
            // folders above its file.
            QDir().mkpath(target.path() + QStringLiteral("/kavenda"));
            QVERIFY(other.tryLock(0));
            f.context->moveInstanceLock = [](const QString &folder, QString *error) {
                QLockFile lock(folder + QStringLiteral("/.kavenda.lock"));
                // The lock held by "other" makes this attempt fail even within the same process,
                // so the handler gives its reason in error and refuses the switch.
                if (lock.tryLock(0))
                    return true;
                *error = folder + QStringLiteral(" is in use");
                return false;
            };
        } else if (problem == QLatin1String("occupied")) {
            // The index of some other store. The move must refuse the folder and leave this file
            // byte for byte as it was, which the last check confirms.
            writeSettingsFile(target.path() + QStringLiteral("/kavenda/db.json"), "{\"other\": true}");
        } else {
            // The new folder would lie inside the one being moved, so the copy would take in its
            // own output and the removal of the old files would take the new ones.
            base = oldData + QStringLiteral("/entity");
        }
        auto p = moveThroughPage(base);
        QVERIFY(p);
        QCOMPARE(f.ui->kinds.last(), ToastKind::Error);
        QVERIFY(!f.ui->toasts.last().isEmpty());
        QCOMPARE(f.m->localPath, oldData);
        QCOMPARE(getLocalPath(), oldData);
        QCOMPARE(fileBytes(noteFile), noteBytes);
        // Nothing of ours is left at the target.
        QVERIFY(!QFile::exists(target.path() + QStringLiteral("/kavenda/entity/") + f.ids.value(QStringLiteral("R"))
                               + QStringLiteral(".json")));
        if (problem == QLatin1String("occupied"))
            QCOMPARE(fileBytes(target.path() + QStringLiteral("/kavenda/db.json")), QByteArray("{\"other\": true}"));
    }

    // The mover copies on a worker: a cancel removes the copies and keeps the old folder in use;
    // files written while the copies were made, or by the saves written just before the switch,
    // reach the new folder (the catch-up runs again, and at last with the switch, while they come).
    void moverCancelsOrCatchesUp_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("cancelled while copying") << "cancel copying";
        QTest::newRow("cancelled while catching up") << "cancel catching up";
        QTest::newRow("written while copying") << "first";
        QTest::newRow("written by the last saves") << "second";
        QTest::newRow("written at every save") << "every";
    }
    void moverCancelsOrCatchesUp()
    {
        QFETCH(QString, when);
        // No save of the store may still be pending: one written during the copy would count as a
        // change and upset the number of saves checked below.
        QVERIFY(f.m->flushPendingSaves());
        const QString oldData = f.m->localPath;
        const QString noteFile = oldData + QStringLiteral("/entity/") + f.ids.value(QStringLiteral("R")) + QStringLiteral(".json");
        const QByteArray noteBytes = fileBytes(noteFile);
        // Copied in the first pass and removed from the old folder later, so the catch-up must
        // also take away copies whose source is gone.
        writeSettingsFile(oldData + QStringLiteral("/file/gone.bin"), "gone soon");
        QTemporaryDir target;
        const QString newData = target.path() + QStringLiteral("/kavenda");

        if (when == QLatin1String("cancel copying")) {
            // Cancelled after the first file: the copies go again.
            std::atomic_bool stop(false);
            // The steps run directly on this thread, without the mover. The progress callback sets
            // the flag once one file is done, so the copy stops at a known point and not by chance
            // of timing.
            const auto plan = DataFolderMove::Steps::copy(oldData, target.path(), stop, [&](qsizetype done, qsizetype) {
                if (done == 1)
                    stop = true;
            });
            // The steps are called one by one here, so the test itself has to clean up before it
            // asks for the result.
            DataFolderMove::Steps::cleanUp(*plan);
            const DataFolderMove::Result result = DataFolderMove::Steps::resultOf(*plan);
            QVERIFY(result.cancelled);
            QVERIFY(!result.ok);
            QCOMPARE(result.dataFolder, QDir::cleanPath(oldData));
            QCOMPARE(fileBytes(noteFile), noteBytes);
            QVERIFY(!QFileInfo::exists(newData));
            QCOMPARE(getLocalPath(), oldData);
            return;
        }
        // A file some folders down moves; a symbolic link is not followed and not moved.
        QVERIFY(QDir().mkpath(oldData + QStringLiteral("/file/a/b")));
        writeSettingsFile(oldData + QStringLiteral("/file/a/b/deep.bin"), "deep");
        QTemporaryDir outside;
        writeSettingsFile(outside.path() + QStringLiteral("/secret.txt"), "outside");
        // One link to a file and one to a folder, both leading out of the data folder. Following
        // them would copy foreign files, and removing through them would delete foreign files.
        QVERIFY(QFile::link(outside.path() + QStringLiteral("/secret.txt"), oldData + QStringLiteral("/file/link.txt")));
        QVERIFY(QFile::link(outside.path(), oldData + QStringLiteral("/file/folder-link")));
        DataFolderMover mover;
        QSignalSpy finished(&mover, &DataFolderMover::finished);
        int saves = 0;
        // The last argument is the function the mover calls to have pending saves written. Here it
        // plays the store: it counts the calls and, depending on the row, changes files in the old
        // folder.
        mover.start(oldData, target.path(), {}, [&] {
            ++saves;
            if (when == QLatin1String("cancel catching up")) {
                // Called from inside the save function, when the copies exist but the switch has
                // not been made.
                mover.cancel();
                return;
            }
            if (when == QLatin1String("first") && saves > 1)
                return;
            if (when == QLatin1String("second") && saves != 2)
                return;
            // Saved while the files were copied: a changed note, a new file (in a new folder), a
            // removed one.
            writeSettingsFile(noteFile, noteBytes + " changed at save " + QByteArray::number(saves));
            writeSettingsFile(oldData + QStringLiteral("/file/new/new.bin"), "new");
            QFile::remove(oldData + QStringLiteral("/file/gone.bin"));
        });
        QTRY_COMPARE(finished.size(), 1);
        const auto result = finished.first().first().value<DataFolderMove::Result>();
        if (when == QLatin1String("cancel catching up")) {
            QVERIFY(result.cancelled);
            QVERIFY(!result.ok);
            QCOMPARE(result.dataFolder, QDir::cleanPath(oldData));
            QCOMPARE(fileBytes(noteFile), noteBytes);
            QCOMPARE(fileBytes(oldData + QStringLiteral("/file/a/b/deep.bin")), QByteArray("deep"));
            QVERIFY(!QFileInfo::exists(newData));
            QCOMPARE(getLocalPath(), oldData);
            return;
        }
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.dataFolder, newData);
        // The number of the last save that wrote something: only save 1 writes in the "first" row,
        // only save 2 in the "second" row, and all four in the "every" row.
        const QByteArray lastSave = when == QLatin1String("first") ? "1" : when == QLatin1String("second") ? "2" : "4";
        QCOMPARE(fileBytes(newData + QStringLiteral("/entity/") + f.ids.value(QStringLiteral("R")) + QStringLiteral(".json")),
                 noteBytes + " changed at save " + lastSave);
        QCOMPARE(fileBytes(newData + QStringLiteral("/file/new/new.bin")), QByteArray("new"));
        QVERIFY(!QFileInfo::exists(newData + QStringLiteral("/file/gone.bin")));
        // Saved once before the catch-up, again before the switch (with a new catch-up after a change).
        QCOMPARE(saves, when == QLatin1String("first") ? 2 : when == QLatin1String("second") ? 3 : 4);
        QCOMPARE(fileBytes(newData + QStringLiteral("/file/a/b/deep.bin")), QByteArray("deep"));
        QVERIFY(!QFileInfo(newData + QStringLiteral("/file/link.txt")).exists());
        // exists() follows a link and is also false for one whose target is missing, so the link
        // itself has to be ruled out separately.
        QVERIFY(!QFileInfo(newData + QStringLiteral("/file/link.txt")).isSymLink());
        QVERIFY(!QFileInfo(newData + QStringLiteral("/file/folder-link")).exists());
        QCOMPARE(fileBytes(outside.path() + QStringLiteral("/secret.txt")), QByteArray("outside"));
        QVERIFY(!QFileInfo::exists(noteFile));
        // This file was not there when the copying began, yet it has to go from the old folder
        // with the others.
        QVERIFY(!QFileInfo::exists(oldData + QStringLiteral("/file/new/new.bin")));
        QCOMPARE(getLocalPath(), newData);
    }

    void pickerCancelledMovesNothing()
    {
        auto p = page();
        // An empty path is how the picker reports a cancel. The warning is there as soon as
        // getDirectory() returns, so there is nothing to wait for.
        f.ui->pickedFolder.clear();
        p->getDirectory();
        QCOMPARE(f.ui->toasts.last(), S::current().getPathFailed());
        QCOMPARE(f.ui->kinds.last(), ToastKind::Warning);
    }

    // The reply is a word that the test turns into bytes. "none" matches no branch and leaves the
    // reply unset, which makes FakeDownloads fail without writing a file.
    void fontDownload_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("stored");
        QTest::newRow("a real font") << "font" << true;
        QTest::newRow("not a font") << "junk" << false;
        QTest::newRow("too long") << "huge" << false;
        QTest::newRow("network failure") << "none" << false;
    }
    void fontDownload()
    {
        QFETCH(QString, reply);
        QFETCH(bool, stored);
        const QString dejavu = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        if (reply == QLatin1String("font")) {
            // Only this row needs a font that can really be loaded, so only this row is skipped on
            // a machine without it.
            if (!QFile::exists(dejavu))
                QSKIP("no DejaVu Sans on this machine");
            downloads->reply = fileBytes(dejavu);
        } else if (reply == QLatin1String("junk")) {
            downloads->reply = QByteArray("#!/bin/sh\nrm -rf /\n");
        } else if (reply == QLatin1String("huge")) {
            QByteArray bytes = fileBytes(dejavu);
            // One byte over the limit, the smallest length that must be refused. Where the real
            // font is installed the data begins with it, so the length is what is wrong with it.
            bytes.resize(FontDownload::kMaxFontBytes + 1);
            downloads->reply = bytes;
        }
        f.m->fileHostUrl = QStringLiteral("https://files.example");
        auto p = page();
        // The same index that the stored name "simkai" opens the dialog on.
        f.ui->choice = 3; // KaiTi: "simkai"
        QSignalSpy finished(p.get(), &SettingsPage::operationFinished);
        p->showFontFamilyDialog();
        QTRY_COMPARE(finished.size(), 1);
        // Comparing the whole list also shows that a failed download is not tried again.
        QCOMPARE(downloads->urls, QStringList{QStringLiteral("https://files.example/static/fonts/simkai.ttf")});
        const QString file = f.m->fontFilePath(QStringLiteral("simkai"));
        if (stored) {
            QCOMPARE(f.m->fontFamily, QStringLiteral("simkai"));
            QVERIFY(QFile::exists(file));
        } else {
            // The family stays at the one set before. For "junk" and "huge" the download itself
            // succeeded and wrote its bytes, so a missing file means that they were removed or
            // never put in place after the check.
            QCOMPARE(f.m->fontFamily, QStringLiteral("msyh"));
            QCOMPARE(f.ui->toasts.last(), S::current().fontTips());
            QVERIFY(!QFile::exists(file));
        }
    }

    void fontAlreadyThereNeedsNoDownload()
    {
        const QString dejavu = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        if (!QFile::exists(dejavu))
            QSKIP("no DejaVu Sans on this machine");
        // QFile::copy() does not create the target folder.
        QDir().mkpath(QFileInfo(f.m->fontFilePath(QStringLiteral("simhei"))).absolutePath());
        QVERIFY(QFile::copy(dejavu, f.m->fontFilePath(QStringLiteral("simhei"))));
        auto p = page();
        f.ui->choice = 1;
        p->showFontFamilyDialog();
        // The family may be set only after the dialog call has returned, so the test waits for it
        // before it looks at the list of downloads.
        QTRY_COMPARE(f.m->fontFamily, QStringLiteral("simhei"));
        QVERIFY(downloads->urls.isEmpty());
    }

    void keyMapRows()
    {
        const QList<QVariantMap> rows = KeyMapPage::rows();
        // The checks below pick rows by position, so a row added or moved in the key map changes
        // these indexes as well as the count.
        QCOMPARE(rows.size(), 41);
        QCOMPARE(rows.at(39).value(QStringLiteral("type")).toString(), QStringLiteral("undo"));
        QCOMPARE(rows.at(40).value(QStringLiteral("key")).toString(), QStringLiteral("Ctrl + Shift + Z"));
        // A row that can also be typed as markup shows both ways, parted by " | ". Row 34 has a
        // key only and shows no bar.
        QCOMPARE(KeyMapPage::chordText(rows.at(28)), QStringLiteral(" : Ctrl + B | **txt** + Space "));
        QCOMPARE(KeyMapPage::chordText(rows.at(34)), QStringLiteral(" : Ctrl + C "));
        QCOMPARE(KeyMapPage::nameOf(QStringLiteral("image")), S::current().image());
        QCOMPARE(KeyMapPage::nameOf(QStringLiteral("relation")), S::current().relation8());
        KeyMapPage page(false, {});
        // There is one line more than there are rows: 42 for 41.
        QCOMPARE(page.findChildren<QFrame *>(QStringLiteral("keyMapLine")).size(), 42);
    }
};

// Supplies main() with the application object that widgets need and runs the private slots. The
// moc output is included below because the class with Q_OBJECT is declared in a .cpp file.
QTEST_MAIN(TestSettingsPage)
#include "tst_settings_page.moc"
