// The note-making buttons ("New note/folder", "Today" and its titles by language), the app bar of
// the tablet and phone layouts and of the note page (its forms, mode buttons, "More" menu and the
// PDF background), and the user label.

#include "workspace_fixture.h"

#include "l10n/s.h"
#include "store/file_functions.h"
#include "workspace/app_bar_actions.h"
#include "workspace/app_bar_controller.h"
#include "workspace/create_controller.h"
#include "workspace/create_today_controller.h"
#include "workspace/today_title.h"
#include "workspace/user_label.h"

#include <QDateTime>
#include <QMenu>
#include <QToolButton>

#include <time.h>

using Form = AppBarActions::Form;

// Each test works on the workspace that init() sets up in the fixture. The buttons and menus act
// on the real store and editor (f.m, f.editor), while f.ui and f.cloud record what was asked of
// them: toasts, questions, routes and uploads. Where an effect arrives later through the event
// loop, the checks wait with QTRY_; a plain QCOMPARE or QVERIFY right after an action also asserts
// that the effect is immediate.
class TestAppBar : public QObject
{
    Q_OBJECT

    WorkspaceFixture f;

    // 13 December 2024, 18:40:05 local time.
    static qint64 fixedNow() { return QDateTime(QDate(2024, 12, 13), QTime(18, 40, 5)).toMSecsSinceEpoch(); }

    // Relies on new root notes being appended to foldList. The list must not be empty, as last()
    // needs an element.
    QString newestRoot() const { return f.m->foldList.last(); }

private slots:
    void initTestCase()
    {
        // Any fixed zone: the titles are local time.
        qputenv("TZ", "Pacific/Auckland");
        // Makes the C library read the changed TZ; without it, a zone it had already loaded could
        // stay in force.
        tzset();
    }
    // QtTest runs this before every test function and again for every data row, so no row sees the
    // notes of another.
    void init() { QVERIFY(f.setUpWorkspace()); }
    void cleanup()
    {
        f.tearDownWorkspace();
        // todayNote() switches the language, and other tests compare with English texts such as
        // "New note/folder".
        S::load(QLocale(QStringLiteral("en_US")));
    }

    // The "Today" title by language: the date as the language writes "yMd", then the time on a
    // 24-hour clock.
    void todayTitles_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("title");
        QTest::newRow("English") << "en_US" << "12/13/2024 18:40:05";
        QTest::newRow("simplified Chinese") << "zh_CN" << "2024/12/13 18:40:05";
        QTest::newRow("traditional Chinese") << "zh_TW" << "2024/12/13 18:40:05";
        QTest::newRow("German") << "de_DE" << "13.12.2024 18:40:05";
    }

    // dateTitle() takes no locale, so its result is the same in every row, while todayTitle()
    // follows the row's language.
    void todayTitles()
    {
        QFETCH(QString, locale);
        QFETCH(QString, title);
        QCOMPARE(todayTitle(QLocale(locale), fixedNow()), title);
        QCOMPARE(dateTitle(fixedNow()), QStringLiteral("2024-12-13"));
        // Just after midnight it is the new local day.
        const qint64 midnight = QDateTime(QDate(2024, 12, 14), QTime(0, 0, 1)).toMSecsSinceEpoch();
        // Catches a title made in UTC: Auckland is 13 hours ahead in December, so 00:00:01 on the
        // 14th there is still 11:00:01 on the 13th in UTC, and the title would hold no "14".
        QVERIFY(todayTitle(QLocale(locale), midnight).contains(QStringLiteral("14")));
        QCOMPARE(dateTitle(midnight), QStringLiteral("2024-12-14"));
    }

    // "Today" on the desktop: the recycle bin gives way to all notes; the note is titled and
    // tagged in the language in force, its tag joins the tag list and the index on disk; two
    // presses within a second make two notes of the same title.
    void todayNote_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("tag");
        QTest::newRow("English") << "en_US" << "12/13/2024 18:40:05" << "Shorthand";
        QTest::newRow("simplified Chinese") << "zh_CN" << "2024/12/13 18:40:05" << QString::fromUtf8("速记");
    }

    // Makes one note through the button and a second through the static create(), with the clock
    // standing still between them, so both get the very same title and have to be told apart by
    // their ids.
    void todayNote()
    {
        QFETCH(QString, locale);
        QFETCH(QString, title);
        QFETCH(QString, tag);
        S::load(QLocale(locale));
        Clock::setNow(fixedNow());
        // Starts from the recycle bin and a sort rule other than the plain order, to show that the
        // button leaves the bin and still appends the note at the end of foldList.
        f.m->setCurFoldType(QStringLiteral("RECYCLE"));
        f.m->setSortRule(2);
        CreateTodayController button(*f.context);
        QCOMPARE(button.toolTip(), S::current().today());
        button.click();
        QCOMPARE(f.m->curFoldType, QStringLiteral("ALL"));
        // The editor must be initialising as soon as the click returns; the next line then lets
        // the event loop run until it is done. Reading the editor's note id before that could give
        // the former note.
        QVERIFY(f.editor->isInit());
        QTRY_VERIFY(!f.editor->isInit());
        const QString first = newestRoot();
        QCOMPARE(f.editor->noteId(), first);
        QCOMPARE(f.m->entityVos.value(first)->title, title);
        QCOMPARE(f.m->entityVos.value(first)->tags, QStringList{tag});
        QCOMPARE(f.m->tagList, QStringList{tag});
        CreateTodayController::create(*f.context);
        // Waits for the last root to change, since comparing the title alone would also pass on
        // the first note.
        QTRY_VERIFY(newestRoot() != first);
        QCOMPARE(f.m->entityVos.value(newestRoot())->title, title);
        // The second note carries the same tag, yet the tag list holds it once.
        QCOMPARE(f.m->tagList, QStringList{tag});

        // The pending saves must be on disk before a second machine reads the same data. Its tag
        // list and its last two roots, the notes just made, are then compared with those in
        // memory.
        QVERIFY(f.m->flushPendingSaves());
        std::unique_ptr<NoteMachine> again = f.makeMachine();
        QVERIFY(again->init());
        QCOMPARE(again->tagList, QStringList{tag});
        QCOMPARE(again->foldList.mid(again->foldList.size() - 2), f.m->foldList.mid(f.m->foldList.size() - 2));
    }

    // "New note/folder": appended at the end of the root list whatever the sort rule.
    void newNote()
    {
        f.m->setSortRule(2);
        f.m->setCurFoldType(QStringLiteral("RECYCLE"));
        CreateController button(*f.context);
        QCOMPARE(button.toolTip(), QStringLiteral("New note/folder"));
        const qsizetype roots = f.m->foldList.size();
        button.click();
        QCOMPARE(f.m->curFoldType, QStringLiteral("ALL"));
        // The click returns before the note is in the list, so the count is waited for; the ids
        // are compared after that.
        QTRY_COMPARE(f.m->foldList.size(), roots + 1);
        QCOMPARE(f.m->curEntityId, newestRoot());
        QTRY_COMPARE(f.editor->noteId(), newestRoot());
        QVERIFY(f.m->entityVos.value(newestRoot())->tags.isEmpty());
    }

    // What the bar shows on its right, by form and state.
    void rightSide()
    {
        // One bar of each form is built on the same note, then the store's state is changed step
        // by step. The bars are not rebuilt: refresh() has to bring their items up to date.
        f.buildTree();
        f.m->switchEntity(f.id("A"));
        f.editor->reInit(f.m->curEntity.get());

        AppBarController phone(*f.context, Form::Phone, QStringLiteral("All notes"));
        QCOMPARE(phone.rightItems(), QStringList{"cloudSyncButton"});
        QCOMPARE(phone.title(), QStringLiteral("All notes"));
        QCOMPARE(phone.height(), 40);

        AppBarController pad(*f.context, Form::Pad, QString());
        const QStringList live{"cloudSyncButton", "mode_TEXT", "mode_PAINT", "mode_MIND", "mode_FLOW",
                               "mode_RELATION", "moreButton"};
        QCOMPARE(pad.rightItems(), live);
        QCOMPARE(pad.modeButton(QStringLiteral("TEXT"))->size(), QSize(42, 30));
        AppBarController note(*f.context, Form::Note, QString());
        // The note page shows what the tablet bar shows less the first item, the cloud button.
        QCOMPARE(note.rightItems(), live.mid(1));
        // An "&" of a menu text is shown, not taken for a shortcut mark.
        {
            // iconText() is derived from the action's text with single "&" marks stripped and "&&"
            // turned into "&". A label whose "&" was not doubled would lose it here and no longer
            // equal the translated text.
            std::unique_ptr<QMenu> more(pad.buildMenu(nullptr));
            QStringList shown;
            for (QAction *a : more->actions())
                shown << a->iconText().trimmed();
            QVERIFY(shown.contains(S::current().showContentSearch()));
        }

        // In the file center the tablet bar empties, while the phone bar keeps its cloud button.
        f.m->isFileCenter = true;
        f.m->refresh();
        QVERIFY(pad.rightItems().isEmpty());
        QCOMPARE(phone.rightItems(), QStringList{"cloudSyncButton"});
        f.m->isFileCenter = false;
        // B is now in the recycle bin, so the mode buttons go and the menu shrinks to two entries;
        // deleting() checks that these are "recycle" and "delete".
        f.m->deleteEntity(f.id("B"));
        f.m->switchEntityOnly(f.id("B"));
        f.m->refresh();
        QCOMPARE(pad.rightItems(), QStringList{"moreButton"});
        std::unique_ptr<QMenu> menu(pad.buildMenu(nullptr));
        QCOMPARE(menu->actions().size(), 2);
        // Both the note and its id are cleared, which leaves the store with no current note at
        // all.
        f.m->curEntity.reset();
        f.m->curEntityId.clear();
        f.m->refresh();
        QVERIFY(pad.rightItems().isEmpty());
    }

    // The mode buttons, and the present mode's colour.
    void modeButtons()
    {
        f.buildTree();
        f.m->switchEntity(f.id("A"));
        f.editor->reInit(f.m->curEntity.get());
        // Counts the calls of the context's relation callback. Three mode buttons are clicked and
        // the count ends at 1, so MIND and TEXT do not trigger it.
        int relations = 0;
        f.context->updateRelation = [&relations] { ++relations; };
        AppBarController pad(*f.context, Form::Pad, QString());
        pad.modeButton(QStringLiteral("MIND"))->click();
        QCOMPARE(f.editor->mode(), QStringLiteral("MIND"));
        QCOMPARE(f.m->bar, 1);
        const QImage mind = pad.modeButton(QStringLiteral("MIND"))->icon().pixmap(20, 20).toImage();
        // Looks for one pixel of exactly the present mode's colour. Smoothed edges blend into
        // other shades, so a single full match anywhere in the icon is enough.
        bool blue = false;
        for (int y = 0; y < mind.height() && !blue; ++y)
            for (int x = 0; x < mind.width() && !blue; ++x)
                blue = mind.pixelColor(x, y).rgb() == QColor::fromRgba(AppBarController::kPresentModeColor).rgb();
        QVERIFY(blue);
        // Sets another bar first, so that the check after the click shows the TEXT button leaving
        // it alone.
        f.m->switchBar(2);
        pad.modeButton(QStringLiteral("TEXT"))->click();
        QCOMPARE(f.editor->mode(), QStringLiteral("TEXT"));
        QCOMPARE(f.m->bar, 2);
        pad.modeButton(QStringLiteral("RELATION"))->click();
        QCOMPARE(f.editor->mode(), QStringLiteral("RELATION"));
        QCOMPARE(relations, 1);
    }

    // The "More" menu's entries and what they ask of the store and the editor.
    void moreMenu()
    {
        // The steps build on each other: the mode and the remembered mode left by one entry are
        // the starting point of the next, so their order matters.
        f.buildTree();
        f.m->switchEntity(f.id("A"));
        f.editor->reInit(f.m->curEntity.get());
        AppBarActions actions(*f.context, Form::Pad);
        const QStringList live{"new",  "ai",    "record", "bg",     "search",   "fav",   "pdf",   "link",
                               "copy", "print", "export", "imageTxt", "image", "delete", "info"};
        QCOMPARE(actions.menuValues(), live);
        Entity::Update u;
        // A stored background adds "pdfRemove" to the menu. Running it clears the path, tells the
        // cloud with an empty value after "bgFilePath|", and brings the menu back to the first
        // list.
        u.bgFilePath = QStringLiteral("{FILE}/a.pdf");
        f.m->curEntity->update(u);
        QVERIFY(actions.menuValues().contains(QStringLiteral("pdfRemove")));
        actions.runMenu(QStringLiteral("pdfRemove"), nullptr);
        QVERIFY(f.m->curEntity->bgFilePath.isEmpty());
        QVERIFY(f.cloud->extras.contains(f.id("A") + "|bgFilePath|"));
        QCOMPARE(actions.menuValues(), live);

        // Exports switch the layer they need, remembering the one to return to.
        f.editor->switchMode(QStringLiteral("MIND"));
        // From MIND, the text image needs the TEXT layer: the mode becomes TEXT and MIND is
        // remembered.
        actions.runMenu(QStringLiteral("imageTxt"), nullptr);
        QVERIFY(f.editor->isNeedExport());
        QCOMPARE(f.editor->needExportType(), QStringLiteral("TEXT"));
        QCOMPARE(f.editor->mode(), QStringLiteral("TEXT"));
        QCOMPARE(f.editor->rememberedMode(), std::optional<QString>(QStringLiteral("MIND")));
        // Forgets MIND, so that the check after "export" shows that entry remembering nothing of
        // its own when the editor is already in TEXT.
        f.editor->setRememberedMode(std::nullopt);
        actions.runMenu(QStringLiteral("export"), nullptr);
        QVERIFY(f.editor->isNeedExportFile());
        QCOMPARE(f.editor->rememberedMode(), std::nullopt);
        // The full image needs PAINT. The editor is in TEXT at this point, so TEXT is what gets
        // remembered this time.
        actions.runMenu(QStringLiteral("image"), nullptr);
        QCOMPARE(f.editor->needExportType(), QStringLiteral("ALL"));
        QCOMPARE(f.editor->mode(), QStringLiteral("PAINT"));
        QCOMPARE(f.editor->rememberedMode(), std::optional<QString>(QStringLiteral("TEXT")));

        // The mode is PAINT from the step before, and "info" takes it back to TEXT.
        actions.runMenu(QStringLiteral("info"), nullptr);
        QVERIFY(f.editor->isNeedShowInfo());
        QCOMPARE(f.editor->mode(), QStringLiteral("TEXT"));
        actions.runMenu(QStringLiteral("ai"), nullptr);
        QVERIFY(f.editor->isNeedOpenAi());
        actions.runMenu(QStringLiteral("bg"), nullptr);
        QVERIFY(f.editor->isShowBg());
        QVERIFY(f.m->curEntity->isShowBg);
        // The label names what the next press does, so it reads "Hide grid" once the grid is on;
        // "Unfavorite" below works the same way.
        QCOMPARE(actions.menuLabel(QStringLiteral("bg")), QStringLiteral("Hide grid"));
        actions.runMenu(QStringLiteral("fav"), nullptr);
        QCOMPARE(f.m->favList, QStringList{f.id("A")});
        QCOMPARE(actions.menuLabel(QStringLiteral("fav")), QStringLiteral("Unfavorite"));
        actions.runMenu(QStringLiteral("print"), nullptr);
        QCOMPARE(f.ui->toasts.last(), QStringLiteral("Please use this feature on the desktop app"));
        QCOMPARE(f.ui->kinds.last(), ToastKind::Warning);
        actions.runMenu(QStringLiteral("link"), nullptr);
        QCOMPARE(f.ui->clipboard, "[A](kavenda://" + f.id("A") + ")");
        QCOMPARE(f.ui->toasts.last(), QStringLiteral("Copied to clipboard"));
        actions.runMenu(QStringLiteral("new"), nullptr);
        // The new note becomes the third and last child of A, not a root, and is then the current
        // note.
        QTRY_COMPARE(f.note("A")->children.size(), 3);
        QCOMPARE(f.m->curEntityId, f.note("A")->children.last());
    }

    // Deleting from the note page: a note with children goes (and the page closes) only once the
    // user confirms; Cancel leaves both. A note in the recycle bin is restored or removed for good.
    void deleting()
    {
        // The fixture's answer stands for the user's reply to a question, and a "pop" route for
        // the page closing.
        f.buildTree();
        f.m->switchEntity(f.id("A"));
        AppBarActions onPage(*f.context, Form::Note);
        f.ui->answer = false;
        onPage.runMenu(QStringLiteral("delete"), nullptr);
        QCOMPARE(f.ui->questions.size(), 1);
        // Lets queued work run before checking that nothing was deleted; otherwise a deletion
        // still on its way would go unnoticed.
        f.settle();
        QVERIFY(f.m->allNoteList.contains(f.id("A")));
        QVERIFY(f.ui->routes.isEmpty());
        f.ui->answer = true;
        onPage.runMenu(QStringLiteral("delete"), nullptr);
        QCOMPARE(f.ui->routes, QStringList{"pop"});
        // A2 goes to the recycle bin along with A.
        QTRY_VERIFY(f.m->recycleList.contains(f.id("A2")));

        f.m->switchEntity(f.id("B"));
        onPage.runMenu(QStringLiteral("delete"), nullptr);
        // Still two questions, both from A: B goes to the bin without being asked about, and the
        // page closes at once.
        QCOMPARE(f.ui->questions.size(), 2);
        QCOMPARE(f.ui->routes, (QStringList{"pop", "pop"}));
        QTRY_VERIFY(f.m->recycleList.contains(f.id("B")));

        // The same page object now works on a note in the bin, so its menu follows the state of
        // the current note, not the one it was created with.
        f.m->switchEntityOnly(f.id("B"));
        QCOMPARE(onPage.menuValues(), (QStringList{"recycle", "delete"}));
        onPage.runMenu(QStringLiteral("recycle"), nullptr);
        QTRY_VERIFY(f.m->allNoteList.contains(f.id("B")));
        // A restored note goes to the end of the root list.
        QCOMPARE(f.m->foldList.last(), f.id("B"));
        f.m->deleteEntity(f.id("B"));
        f.m->switchEntityOnly(f.id("B"));
        onPage.runMenu(QStringLiteral("delete"), nullptr);
        // The second deletion, made from the bin, drops the note from entityVos altogether, and
        // the editor has to move off it as well.
        QTRY_VERIFY(!f.m->entityVos.contains(f.id("B")));
        QTRY_VERIFY(f.editor->noteId() != f.id("B"));
    }

    // The PDF background: only ".pdf" and ".PDF" are taken; a copy that fails stores nothing.
    void pdfBackground_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("toast");
        QTest::newRow("lower case") << "paper.pdf" << true << "";
        QTest::newRow("capitals") << "PAPER.PDF" << true << "";
        QTest::newRow("mixed case") << "paper.Pdf" << true << "Please select PDF format";
        QTest::newRow("another type") << "paper.txt" << true << "Please select PDF format";
        QTest::newRow("cannot be copied") << "gone.pdf" << false << "Cannot access this file";
        QTest::newRow("cancelled") << "" << false << "";
    }

    // A row counts as taken when it has a name and expects no toast. An empty name stands for a
    // cancelled file dialog, which must leave no toast and no background. "gone.pdf" passes the
    // check of the ending but is never created, so the copy fails.
    void pdfBackground()
    {
        QFETCH(QString, name);
        QFETCH(bool, exists);
        QFETCH(QString, toast);
        f.buildTree();
        f.m->switchEntity(f.id("A"));
        f.editor->reInit(f.m->curEntity.get());
        const QString path = name.isEmpty() ? QString() : f.dir->path() + QLatin1Char('/') + name;
        if (exists) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("%PDF-1.4\n");
        }
        f.ui->pickedFile = path;
        AppBarActions actions(*f.context, Form::Pad);
        actions.runMenu(QStringLiteral("pdf"), nullptr);
        QCOMPARE(f.ui->toasts, toast.isEmpty() ? QStringList{} : QStringList{toast});
        const QString background = f.m->curEntity->bgFilePath;
        const bool taken = !name.isEmpty() && toast.isEmpty();
        if (!taken) {
            QVERIFY(background.isEmpty());
            QVERIFY(f.cloud->fileUploads.isEmpty());
            // Runs whatever is queued, then makes sure the editor was not started again for a file
            // that was refused.
            f.settle();
            QVERIFY(!f.editor->isInit());
            return;
        }
        QVERIFY(background.startsWith(QStringLiteral("{FILE}/")));
        // Skips the 7 characters of "{FILE}/" and keeps what stands before the first "||":
        // "{FILE}/x.pdf||y" would give "x.pdf", the name of the copy in the file folder.
        const QString stored = background.mid(7).section(QStringLiteral("||"), 0, 0);
        QVERIFY(QFile::exists(getLocalPath() + QStringLiteral("/file/") + stored));
        QVERIFY(f.cloud->extras.contains(f.id("A") + "|bgFilePath|" + background));
        // The editor is initialising right after the menu call, and is done by the time the upload
        // shows up. The upload is named by all that follows "{FILE}/", including any "||" part.
        QVERIFY(f.editor->isInit());
        QTRY_COMPARE(f.cloud->fileUploads, QStringList{background.mid(7) + "|pdf"});
        QVERIFY(!f.editor->isInit());
    }

    // The phone's Today and Recording buttons.
    void phoneButtons()
    {
        // Both phone buttons title the note with the date alone, "2024-12-13", unlike the desktop
        // button, which adds the time. The tag tells the two notes apart: "Thoughts" for a
        // recording, "Shorthand" for Today.
        Clock::setNow(fixedNow());
        AppBarActions phone(*f.context, Form::Phone);
        phone.recording();
        QCOMPARE(f.m->entityVos.value(newestRoot())->title, QStringLiteral("2024-12-13"));
        QCOMPARE(f.m->entityVos.value(newestRoot())->tags, QStringList{"Thoughts"});
        QVERIFY(f.m->tagList.contains(QStringLiteral("Thoughts")));
        QCOMPARE(f.ui->routes, QStringList{"/note"});
        QCOMPARE(f.editor->noteId(), newestRoot());
        // The note and its page are there at once, but the request to record comes later, through
        // the event loop.
        QTRY_VERIFY(f.editor->isNeedRecord());
        phone.today();
        // The second route marks the new note as made; before it, newestRoot() could still be the
        // recording's note.
        QTRY_COMPARE(f.ui->routes.size(), 2);
        QCOMPARE(f.m->entityVos.value(newestRoot())->tags, QStringList{"Shorthand"});
        QCOMPARE(f.m->entityVos.value(newestRoot())->title, QStringLiteral("2024-12-13"));
    }

    // The user label: "Log in" while nobody is signed in, else the name cut at 86 with the
    // account menu.
    void userLabel()
    {
        UserLabel label(*f.context);
        label.resize(199, 40);
        QVERIFY(!label.isSignedIn());
        QCOMPARE(label.shownText(), QStringLiteral("Log in"));
        QCOMPARE(label.cloudSyncButton()->toolTip(), QStringLiteral("Open cloud sync"));
        label.login();
        QCOMPARE(f.ui->routes, QStringList{"/login"});

        f.m->userInfo.insert(QStringLiteral("name"), QStringLiteral("A rather long user name for the label"));
        f.m->refresh();
        QVERIFY(!label.isSignedIn()); // a profile without a login token is signed out
        f.m->userInfo.insert(QStringLiteral("token"), QStringLiteral("signed-in"));
        f.m->refresh();
        QVERIFY(label.isSignedIn());
        // 0x2026 is the ellipsis character, which shows that the long name was cut to fit.
        QVERIFY(label.shownText().endsWith(QChar(0x2026)));
        QVERIFY(label.findChild<QWidget *>(QStringLiteral("userLabelArrow")));
        std::unique_ptr<QMenu> menu(label.buildMenu(nullptr));
        QStringList values;
        for (QAction *a : menu->actions())
            values.append(a->data().toString());
        QCOMPARE(values, (QStringList{"user", "logout", "clean"}));
        QCOMPARE(menu->actions().first()->iconText(), S::current().quilp()); // "Account & Cloud"
        label.runMenu(QStringLiteral("user"));
        QCOMPARE(f.ui->routes.last(), QStringLiteral("/quilp"));
        // Declining must leave the editor alone. After the same entry is confirmed, the editor is
        // initialising at once and then finishes through the event loop.
        f.ui->answer = false;
        label.runMenu(QStringLiteral("clean"));
        // The fixture records a question as its title and its text joined by "|".
        QCOMPARE(f.ui->questions.last(),
                 QStringLiteral("Clear data confirm|Local data cannot be restored after being cleared (cloud data "
                                "will not be affected). Are you sure you want to continue?"));
        QVERIFY(!f.editor->isInit());
        f.ui->answer = true;
        label.runMenu(QStringLiteral("clean"));
        QVERIFY(f.editor->isInit());
        QTRY_VERIFY(!f.editor->isInit());
    }
};

// The widgets and icons need a QApplication, which QTEST_MAIN sets up and QTEST_GUILESS_MAIN does
// not.
QTEST_MAIN(TestAppBar)
#include "tst_app_bar.moc"
