// The home page and its panes: layout by device type, the editor area handed to the editor, the
// start-up steps, the back rule, the editor pane's bar and body, the caption buttons, the phone
// layout and the note page.

#include "workspace_fixture.h"

#include "workspace/bar_controller.h"
#include "workspace/center_bar.h"
#include "workspace/center_side.h"
#include "workspace/confirm_dialog.h"
#include "workspace/small_btn.h"
#include "workspace/editor_pane_bar.h"
#include "workspace/file_center_notice.h"
#include "workspace/home_page.h"
#include "workspace/note_body.h"
#include "editor/screen/d_editor.h"
#include "workspace/note_page.h"
#include "workspace/pad_view.h"
#include "workspace/pc_view.h"
#include "workspace/phone_view.h"
#include "workspace/right_bar.h"
#include "workspace/right_side.h"
#include "workspace/unreadable_note_view.h"
#include "workspace/user_label.h"
#include "workspace/window_buttons.h"

#include "store/entity.h"
#include "store/file_functions.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

// Records the font downloads; each completes at once.
class RecordingDownloads final : public DownloadQueue
{
public:
    // Completes inside the call itself: done runs before download returns, so a caller that starts
    // the next fetch from done re-enters this method.
    void download(const QUrl &url, const QString &target, std::function<void(bool)> done) override
    {
        // Only the path is kept, so the expected lists don't depend on the host name.
        urls.append(url.path());
        // A real font: a downloaded file is used only when it loads as one.
        QFile::remove(target);
        // QFile::copy refuses to overwrite an existing file, which is why the target is removed
        // first. done receives false if the copy fails, for instance where this font is not
        // installed.
        done(QFile::copy(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"), target));
    }
    QStringList urls;
};

// Qt Test runs the private slots in order and calls init and cleanup around each one, and around
// each row of a _data method. Every case therefore starts from a workspace that was just set up,
// and changes to f.m, f.editor, f.sync or f.ui are meant to last for one case only.
class TestHomePage : public QObject
{
    Q_OBJECT

    WorkspaceFixture f;

    // Replaces the device info as a whole. Call it before building a page, because the page picks
    // its layout from the type while it is constructed.
    void setType(const QString &type, double width = 1200, double height = 800)
    {
        Device::setInfo({{QStringLiteral("dpr"), 1.0}, {QStringLiteral("width"), width},
                         {QStringLiteral("height"), height}, {QStringLiteral("type"), type}});
    }

private slots:
    // A failed QVERIFY in init makes Qt Test skip the test function, so no case runs on a
    // half-built workspace.
    void init() { QVERIFY(f.setUpWorkspace()); }
    void cleanup() { f.tearDownWorkspace(); }

    void layoutFollowsTheDeviceType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("desktop") << "Pc";
        QTest::newRow("tablet") << "Pad";
        QTest::newRow("phone") << "Phone";
        // An empty type matches none of the three names, so the page is expected to build no view
        // at all.
        QTest::newRow("unknown yet") << "";
    }

    void layoutFollowsTheDeviceType()
    {
        QFETCH(QString, type);
        setType(type);
        HomePage page(*f.context);
        // Each check compares two booleans, so it fails both when the wanted view is missing and
        // when an unwanted one was built as well.
        QCOMPARE(page.pcView() != nullptr, type == QLatin1String("Pc"));
        QCOMPARE(page.padView() != nullptr, type == QLatin1String("Pad"));
        QCOMPARE(page.phoneView() != nullptr, type == QLatin1String("Phone"));
    }

    // At 1200 wide the editor gets 767, so both panes and the borders take 433. Hiding the list
    // gives back 232 (999) and hiding the menu another 200 (1199), which leaves 1 pixel. The
    // height loses 44: 800 becomes 756.
    void editorAreaFollowsWindowAndPanes()
    {
        // There is no setType here: the case relies on the fixture's own device info selecting the
        // desktop, as page.pcView() is used below without a null check.
        HomePage page(*f.context);
        page.resize(1200, 800);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(f.editor->contentWidth(), 767.0);
        QCOMPARE(f.editor->contentHeight(), 756.0);
        QCOMPARE(f.editor->pageWidth(), 880.0); // the desktop leaves the page size alone
        QVERIFY(f.editor->bgColor().has_value());
        f.m->switchBar();
        QCOMPARE(f.editor->contentWidth(), 999.0);
        f.m->switchMenu();
        QCOMPARE(f.editor->contentWidth(), 1199.0);

        // 1000 by 900 with both panes: 567 wide, narrow, small and portrait.
        f.m->switchBar();
        f.m->switchMenu();
        page.resize(1000, 900);
        // The same deductions as at 1200 by 800: 1000 - 433 = 567 and 900 - 44 = 856.
        QCOMPARE(f.editor->contentWidth(), 567.0);
        QCOMPARE(f.editor->contentHeight(), 856.0);
        QCOMPARE(page.pcView()->rightSide()->flags(), (EditorPaneFlags{true, true, true}));
    }

    // On a tablet the editor is given the page size as well as its own area. The width is 1200 -
    // 233 = 967, against 767 on the desktop at the same window size, and the editor pane has no
    // bar of its own.
    void tabletHandsOverThePageSize()
    {
        setType(QStringLiteral("Pad"));
        HomePage page(*f.context);
        page.resize(1200, 800);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(f.editor->contentWidth(), 967.0);
        QCOMPARE(f.editor->pageWidth(), 1200.0);
        QCOMPARE(f.editor->pageHeight(), 800.0);
        QVERIFY(!page.padView()->rightSide()->bar());
    }

    // Each row gives the stored token, the reply the fake cloud will send, the calls expected in
    // order, and the error toasts.
    void signInAtStartUp_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QVariantMap>("profile");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("toasts");
        const QVariantMap cloudOn{{"status", "OK"}, {"cloud", true}};
        const QVariantMap cloudOff{{"status", "OK"}, {"cloud", false}};
        const QVariantMap failed{{"status", "ERROR"}, {"msg", "Token expired"}};
        // The reply would allow a sync, so an empty call list shows that the missing token alone
        // stops the sign-in.
        QTest::newRow("no token: no call") << "" << cloudOn << QStringList{} << QStringList{};
        QTest::newRow("cloud on: full sync") << "t0k" << cloudOn << QStringList{"getUserInfoApi", "commonDataInit"} << QStringList{};
        QTest::newRow("cloud off: no sync") << "t0k" << cloudOff << QStringList{"getUserInfoApi"} << QStringList{};
        QTest::newRow("failure: its message") << "t0k" << failed << QStringList{"getUserInfoApi"} << QStringList{"Token expired"};
    }

    void signInAtStartUp()
    {
        QFETCH(QString, token);
        QFETCH(QVariantMap, profile);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, toasts);
        // Token and reply must be in place before the page exists, since the start-up steps begin
        // with its construction.
        f.m->userInfo.insert(QStringLiteral("token"), token);
        f.sync->profile = profile;
        HomePage page(*f.context);
        f.settle();
        // The fake records other calls too, such as the update check, so the list is narrowed to
        // the two sign-in calls. filter keeps their order, so this also checks that the profile is
        // asked for before the sync.
        QCOMPARE(f.sync->calls.filter(QRegularExpression(QStringLiteral("^(getUserInfoApi|commonDataInit)"))), calls);
        QCOMPARE(f.ui->toasts, toasts);
        if (!toasts.isEmpty())
            QCOMPARE(f.ui->kinds.first(), ToastKind::Error);
    }

    // A file named on the command line becomes a note titled by its base name: plan.md gives
    // "plan". It must end up as the current note, be loaded in the editor and stand first in the
    // list.
    void commandLineFileOpensOnce()
    {
        const QString path = f.dir->filePath(QStringLiteral("plan.md"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("# Plan\n\nship it");
        file.close();
        Clock::setNow(NoteTreeFixture::kStart + 1000);
        // Sets the whole info by hand rather than through setType, because openFile has to be
        // there when the page is built.
        Device::setInfo({{QStringLiteral("dpr"), 1.0}, {QStringLiteral("width"), 1200.0},
                         {QStringLiteral("height"), 800.0}, {QStringLiteral("type"), QStringLiteral("Pc")},
                         {QStringLiteral("openFile"), path}});
        HomePage page(*f.context);
        // The file is opened after the constructor returns, so the title is polled. The
        // conditional covers the time when there may be no current note.
        QTRY_COMPARE(f.m->curEntity ? f.m->curEntity->title : QString(), QStringLiteral("plan"));
        QCOMPARE(f.editor->noteId(), f.m->curEntityId);
        QVERIFY(!f.editor->isInit());
        QCOMPARE(f.m->searchList.first().id, f.m->curEntityId);
        // The path is cleared once used, so a home page built later would not open the file again.
        // The next check shows that the other device values survive the clearing.
        QTRY_COMPARE(Device::info().value(QStringLiteral("openFile")).toString(), QString());
        QCOMPARE(Device::info().value(QStringLiteral("type")).toString(), QStringLiteral("Pc"));
        QVERIFY(f.ui->routes.isEmpty()); // the note page is for phones
    }

    // Uses a machine of its own, because the download queue is handed over when the machine is
    // constructed.
    void missingFontsAreFetchedOneAfterAnother()
    {
        NoteMachine::Services s;
        s.preferences = f.prefs;
        s.credentials = f.credentials;
        s.cloud = f.cloud;
        // With autoInit off, init is called explicitly below and its result can be checked.
        s.autoInit = false;
        // The test keeps its own shared pointer so that it can read the recorded paths after
        // handing the queue to the machine.
        auto downloads = std::make_shared<RecordingDownloads>();
        s.downloads = downloads;
        NoteMachine machine(s);
        QVERIFY(machine.init());
        machine.fileHostUrl = QStringLiteral("https://files.example");
        // Machine and editor are declared before the context and the pages that use them, so C++
        // destroys them last.
        EditorMachine editor;
        WorkspaceContext::Services services;
        services.ui = f.ui;
        services.cloud = f.sync;
        WorkspaceContext context(machine, editor, services);
        {
            // The inner scope ends the first page before the second is built; only the font files
            // left on disk link the two.
            HomePage page(context);
            QTRY_COMPARE(downloads->urls.size(), 3);
            QCOMPARE(downloads->urls, (QStringList{"/static/fonts/simfang.ttf", "/static/fonts/simfang-Bold.ttf",
                                                   "/static/fonts/notoColorEmoji.ttf"}));
        }
        // All three present: nothing is fetched the next time.
        HomePage again(context);
        // Gives a wrongly started fetch time to show up; without the wait the count below would
        // pass too early.
        f.settle(30);
        QCOMPARE(downloads->urls.size(), 3);
    }

    // The first request is refused with a hint, and a second one within 1000 ms closes the app.
    // The gap of exactly 1000 still counts, while 6001 - 5000 = 1001 does not. A refused request
    // starts a new window.
    void backRequestOnTablet()
    {
        setType(QStringLiteral("Pad"));
        Clock::setNow(1000000);
        HomePage page(*f.context);
        QVERIFY(!page.handleBackRequest());
        QCOMPARE(f.ui->toasts, QStringList{QStringLiteral("Return again in one second to exit")});
        Clock::setNow(1000000 + 1000);
        QVERIFY(page.handleBackRequest());
        QCOMPARE(f.ui->closed, 1);
        Clock::setNow(1000000 + 5000);
        QVERIFY(!page.handleBackRequest());
        Clock::setNow(1000000 + 6001);
        QVERIFY(!page.handleBackRequest()); // a moment too late: refused, and the window restarts
        // The page was built for a tablet, but the hint follows the device type at the time of the
        // request, so the next toast has the extra phone line.
        setType(QStringLiteral("Phone"));
        // Three refusals so far, at 0, 5000 and 6001; the accepted request at 1000 showed no
        // toast.
        QVERIFY(f.ui->toasts.size() == 3);
        Clock::setNow(1000000 + 9000);
        page.handleBackRequest();
        QCOMPARE(f.ui->toasts.last(), QStringLiteral("Return again in one second to exit\nSwipe right on the left half to open menu"));
    }

    // Walks one pane through its body states by changing the machine and calling refresh. The
    // order matters: a missing note wins over the file centre, and within the file centre the
    // login is checked before the cloud sync.
    void editorPaneBody()
    {
        f.buildTree();
        RightSide pane(*f.context, false);
        // The same area the home page gives the editor in a 1200 by 800 window with both panes
        // open.
        pane.setArea(767, 756);
        QCOMPARE(pane.bodyState(), QStringLiteral("editor"));
        auto *host = qobject_cast<DEditor *>(pane.editorHost());
        QVERIFY(host);
        // Marks the editor as re-initialising; the host shows its spinner until rebuildEditor ends
        // that state.
        f.editor->setIsInit();
        QVERIFY(host->isShowingSpinner());
        QCOMPARE(host->spinnerText(), QStringLiteral("  Loading..."));
        f.context->opener().rebuildEditor();
        QVERIFY(!host->isShowingSpinner());
        QCOMPARE(host->shownTitle(), f.m->curEntity->title);

        // The file centre: a notice for a signed-out user, without the note's toolbar.
        f.m->isFileCenter = true;
        f.m->refresh();
        QCOMPARE(pane.bodyState(), QStringLiteral("fileCenterNotice"));
        QCOMPARE(pane.notice()->titleText(), QStringLiteral("Link local folder, all files sync with cloud"));
        QCOMPARE(pane.notice()->messageText(), QStringLiteral("This feature requires account linking, please log in first"));
        // Signed in but without encryptOpen the notice stays and only its message changes; both
        // are needed for the file centre itself.
        f.sync->login = true;
        f.m->refresh();
        QCOMPARE(pane.notice()->messageText(), QStringLiteral("This feature requires cloud sync to be enabled first"));
        f.sync->encryptOpen = true;
        f.m->refresh();
        QCOMPARE(pane.bodyState(), QStringLiteral("fileCenter"));

        // No current note: the new-note view, even with the file centre on.
        f.m->curEntity.reset();
        f.m->curEntityId.clear();
        f.m->refresh();
        QCOMPARE(pane.bodyState(), QStringLiteral("newNote"));
        QVERIFY(pane.bar()->pathIds().isEmpty());
        // Switched off before the note is made, so the final state depends on the new note alone.
        f.m->isFileCenter = false;
        const qsizetype notes = f.m->allNoteList.size();
        pane.createNote();
        QCOMPARE(f.m->allNoteList.size(), notes + 1);
        QCOMPARE(f.editor->noteId(), f.m->curEntityId);
        QCOMPARE(pane.bodyState(), QStringLiteral("editor"));
    }

    // The user name is shown as typed, in the label and in its tool tip.
    void userNameIsPlainText()
    {
        f.m->userInfo.insert(QStringLiteral("name"), QStringLiteral("<u>Ann</u>"));
        f.m->userInfo.insert(QStringLiteral("token"), QStringLiteral("signed-in"));
        UserLabel label(*f.context);
        auto *text = label.findChild<QLabel *>(QStringLiteral("userLabelText"));
        QVERIFY(text);
        // Only the start is compared, since a narrow label may cut the end of the name.
        QVERIFY2(text->text().startsWith(QStringLiteral("<u>")), qPrintable(text->text())); // kept, maybe elided
        QCOMPARE(text->textFormat(), Qt::PlainText);
        // Qt tool tips render text that looks like markup as rich text, so the name has to be
        // escaped there, while the label gets by with the PlainText format.
        QVERIFY(text->toolTip().contains(QStringLiteral("&lt;u&gt;Ann&lt;/u&gt;")));
    }

    // A note whose file is there but cannot be read is named as such, with why in the interface
    // language and its raw text on request, and its file stays as it was; the editor never waits
    // for it.
    void unreadableNoteIsNamed_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown"); // in the raw text window
        QTest::addColumn<QString>("reasonKey"); // the catalogue's key for why
        QTest::addColumn<QString>("detail");    // its argument ("ID": the note's id)
        // The detail is a position counted from 1. With a 36-character id the content starts after
        // 7 + 36 + 24 = 67 bytes; "half a sen" adds 10, so the text ends at 77 and the error is at
        // 78, just past the end.
        QTest::newRow("torn") << QByteArray("{\"id\":\"ID\",\"status\":0,\"content\":\"half a sen")
                              << QStringLiteral("half a sen") << QStringLiteral("noteFileNotJsonAt") << QStringLiteral("78");
        // The length 38 is given because a QByteArray built from a plain C string stops at the
        // first NUL. The NUL follows 67 bytes and the "a", so it is byte 69. The raw window shows
        // it as the visible symbol U+2400.
        QTest::newRow("NUL byte") << QByteArray("{\"id\":\"ID\",\"status\":0,\"content\":\"a\0b\"}", 38)
                                  << QStringLiteral("a\u2400b") << QStringLiteral("noteFileNotJsonAt") << QStringLiteral("69");
        // The doubled backslash puts the six-character JSON escape in the file, not a surrogate
        // itself. "x" is byte 68 and the escape covers 69 to 74, so the error is reported at 75.
        // The raw text keeps the escape as written.
        QTest::newRow("lone surrogate") << QByteArray("{\"id\":\"ID\",\"status\":0,\"content\":\"x\\ud800y\"}")
                                        << QStringLiteral("x\\ud800y") << QStringLiteral("noteFileNotJsonAt")
                                        << QStringLiteral("75");
        // Neither byte can occur in UTF-8, and each is shown as one replacement character. This
        // reason carries no position.
        QTest::newRow("not UTF-8") << QByteArray("{\"id\":\"ID\",\"status\":0,\"content\":\"\xff\xfe z\"}")
                                   << QStringLiteral("\ufffd\ufffd z") << QStringLiteral("noteFileNotUtf8") << QString();
        // Valid JSON, but an array at the top level, so it fails on its shape and not on its
        // syntax.
        QTest::newRow("not an object") << QByteArray("[\"ID\"]") << QStringLiteral("[\"") << QStringLiteral("noteFileNotObject")
                                       << QString();
        QTest::newRow("no status") << QByteArray("{\"id\":\"ID\",\"content\":\"t\"}") << QStringLiteral("\"t\"")
                                   << QStringLiteral("noteFileNoIdOrStatus") << QString();
        // Holds no "ID" to replace, so the file keeps a well-formed id that differs from the one
        // its name stands for; that foreign id is the detail.
        QTest::newRow("another note's id")
            << QByteArray("{\"id\":\"00000000-0000-4000-8000-000000000000\",\"status\":0,\"content\":\"t\"}")
            << QStringLiteral("\"t\"") << QStringLiteral("noteFileOtherId") << QStringLiteral("00000000-0000-4000-8000-000000000000");
        // The syntax and the id are fine here; one field of the wrong type is enough to refuse the
        // note, and the detail names that field.
        QTest::newRow("wrong field type") << QByteArray("{\"id\":\"ID\",\"status\":0,\"createTime\":[5],\"content\":\"t\"}")
                                          << QStringLiteral("\"t\"") << QStringLiteral("noteFileWrongField")
                                          << QStringLiteral("createTime");
    }
    void unreadableNoteIsNamed()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QFETCH(QString, reasonKey);
        QFETCH(QString, detail);
        const QString id = f.add(QStringLiteral("Damaged"));
        const QString other = f.ids.value(QStringLiteral("R"));
        // The note must be unloaded and pending saves written before its file is damaged. A save
        // that came later would replace the damaged bytes, and opening the note would not have to
        // read the file.
        f.m->switchEntity(other); // unloads the note
        QVERIFY(f.m->flushPendingSaves());
        const QString path = *localFile(*Entity::fileNameFor(id));
        // Puts the real id into the fetched copy; the same bytes are compared with the file at the
        // end.
        bytes.replace("ID", id.toUtf8());
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(file.write(bytes), bytes.size());
        }
        RightSide pane(*f.context, false);
        pane.setArea(767, 756);
        f.context->opener().open(id, {});
        // Opening finishes later, so the state is polled.
        QTRY_COMPARE(pane.bodyState(), QStringLiteral("unreadableNote"));
        QVERIFY(!f.editor->isInit());
        auto *message = pane.unreadableView()->findChild<QLabel *>(QStringLiteral("unreadableNoteMessage"));
        QVERIFY(message);
        QVERIFY2(message->text().startsWith(QStringLiteral("This note cannot be read: ")), qPrintable(message->text()));
        QVERIFY(message->text().endsWith(QStringLiteral("Its file is kept as it is.")));
        // Why, from the catalogue in each language.
        for (const char *language : {"en_US", "zh_CN", "zh_TW", "en_US"}) {
            S::load(QLocale(QString::fromLatin1(language)));
            QEvent change(QEvent::LanguageChange);
            // Loading a catalogue is followed by an explicit event, which tells the view to set
            // its texts again. sendEvent runs the handler before it returns, so the label can be
            // compared at once.
            QCoreApplication::sendEvent(pane.unreadableView(), &change);
            const S &s = S::current();
            // A reason without an argument gets an invalid QVariant instead of an empty string.
            const QString reason = s.byKey(reasonKey, detail.isEmpty() ? QVariant() : QVariant(detail == "ID" ? id : detail));
            // Catches a missing catalogue entry, which the comparison below might not notice if
            // both sides were built from the same empty reason.
            QVERIFY2(!reason.isEmpty(), qPrintable(reasonKey));
            QCOMPARE(message->text(), s.unreadableNote(reason));
        }

        auto *button = pane.unreadableView()->findChild<QPushButton *>(QStringLiteral("showRawTextButton"));
        QVERIFY(button);
        button->click();
        QPlainTextEdit *raw = nullptr;
        // The assignment sits inside the polled condition, so the search is repeated until the
        // window exists and raw then points to its text box.
        QTRY_VERIFY((raw = pane.window()->findChild<QPlainTextEdit *>(QStringLiteral("rawNoteText"))));
        QVERIFY(raw->isReadOnly());
        QVERIFY2(raw->toPlainText().contains(shown), qPrintable(raw->toPlainText()));
        raw->window()->close();

        // Another note opens as usual; the damaged file was never written.
        f.context->opener().open(other, {});
        QTRY_COMPARE(pane.bodyState(), QStringLiteral("editor"));
        // Forces out any save still waiting, so a wrong write to the damaged file would be on disk
        // before it is compared.
        f.m->flushPendingSaves();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
    }

    // The unreadable-note page and its raw-text window speak the interface language and change
    // with it while they are shown; a file longer than what is shown says so apart from its text.
    void unreadableNoteFollowsTheLanguage()
    {
        const QString id = f.add(QStringLiteral("Damaged"));
        const QString other = f.ids.value(QStringLiteral("R"));
        f.m->switchEntity(other);
        QVERIFY(f.m->flushPendingSaves());
        // The header is valid up to the open content string. The loop then adds 100 bytes a round
        // until the file is at least 1000 bytes over the limit.
        QByteArray bytes = "{\"id\":\"" + id.toUtf8() + "\",\"status\":0,\"content\":\"";
        // Damaged (a raw line feed inside the text, no end), and longer than what is shown.
        while (bytes.size() < UnreadableNoteView::kRawTextLimit + 1000)
            bytes += QByteArray(99, 'x') + '\n';
        {
            QFile file(*localFile(*Entity::fileNameFor(id)));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(file.write(bytes), bytes.size());
        }
        RightSide pane(*f.context, false);
        pane.setArea(767, 756);
        f.context->opener().open(id, {});
        QTRY_COMPARE(pane.bodyState(), QStringLiteral("unreadableNote"));
        auto *message = pane.unreadableView()->findChild<QLabel *>(QStringLiteral("unreadableNoteMessage"));
        auto *button = pane.unreadableView()->findChild<QPushButton *>(QStringLiteral("showRawTextButton"));
        QVERIFY(message && button);
        QCOMPARE(button->text(), QStringLiteral("Show raw text"));
        button->click();
        QDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = pane.window()->findChild<QDialog *>(QStringLiteral("rawNoteDialog"))));
        auto *cut = dialog->findChild<QLabel *>(QStringLiteral("rawNoteCut"));
        auto *raw = dialog->findChild<QPlainTextEdit *>(QStringLiteral("rawNoteText"));
        QVERIFY(cut && raw);
        QCOMPARE(cut->text(), QStringLiteral("(Only the first 4.00 MiB of the file are shown.)"));
        // The content is plain ASCII, so bytes in the file and characters in the box count the
        // same. An exact match shows that the notice about the cut is not part of the text.
        QCOMPARE(raw->toPlainText().size(), UnreadableNoteView::kRawTextLimit); // the file's text only

        // Sends the event to the top-level windows only; Qt's widgets pass a language change on to
        // their children, so the pane's view and the dialog are both reached.
        const auto announce = [](const QLocale &locale) {
            S::load(locale);
            for (QWidget *window : QApplication::topLevelWidgets()) {
                QEvent change(QEvent::LanguageChange);
                QCoreApplication::sendEvent(window, &change);
            }
        };
        announce(QLocale(QStringLiteral("zh_CN")));
        QVERIFY2(message->text().startsWith(QStringLiteral("无法读取此笔记：")), qPrintable(message->text()));
        // The machine holds the reason as data and not as a finished sentence, which is what lets
        // the open page state it again in another language.
        QCOMPARE(message->text(), S::current().unreadableNote(noteReadProblemText(f.m->unreadableReason, S::current())));
        QCOMPARE(button->text(), QStringLiteral("显示原始文本"));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("显示原始文本"));
        QVERIFY2(cut->text().startsWith(QStringLiteral("（仅显示文件的前 ")), qPrintable(cut->text()));
        announce(QLocale(QStringLiteral("zh_TW")));
        QCOMPARE(button->text(), QStringLiteral("顯示原始文字"));
        // Also puts English back for the cases that follow, which compare English texts.
        announce(QLocale(QStringLiteral("en_US")));
        QVERIFY(message->text().startsWith(QStringLiteral("This note cannot be read: ")));
        dialog->close();
    }

    // The update check starts with the pane and stops in its destructor, so the inner scopes
    // matter: the closing call appears only after the brace. The note page must give the same
    // single pair, with no second start from the pane inside it.
    void changeTimerRunsWhileThePaneExists()
    {
        {
            RightSide pane(*f.context, false);
            f.settle();
            QCOMPARE(f.sync->calls, QStringList{QStringLiteral("initCurrentEntityUpdateCheck")});
        }
        QCOMPARE(f.sync->calls.last(), QStringLiteral("closeUpdateCheck"));
        f.sync->calls.clear();
        {
            NotePage page(*f.context);
            f.settle();
            QVERIFY(page.body()->isShowingEditor());
        }
        QCOMPARE(f.sync->calls, (QStringList{"initCurrentEntityUpdateCheck", "closeUpdateCheck"}));
    }

    void notePageWaitsForTheStore()
    {
        // A count of zero stands for a store that is not loaded yet, and it has to be set before
        // the page is built.
        f.m->totalCount = 0;
        NotePage page(*f.context);
        QVERIFY(!page.body()->isShowingEditor());
        f.m->totalCount = f.m->entityVos.size();
        // The page looks at the count again on refresh, and can then show the editor.
        f.m->refresh();
        QVERIFY(page.body()->isShowingEditor());
    }

    void ancestorPathOpensAnAncestor()
    {
        f.buildTree();
        f.m->switchEntityOnly(f.id(QStringLiteral("A1a")));
        RightSide pane(*f.context, false);
        pane.setArea(767, 756);
        // The path runs from the root down to the parent and leaves out the note itself: for A1a
        // it is A, then A1.
        QCOMPARE(pane.bar()->pathIds(), (QStringList{f.id("A"), f.id("A1")}));
        // The folder symbol lies outside the basic plane and takes two UTF-16 units, so with the
        // slash the prefix is three units long.
        QCOMPARE(pane.bar()->pathLinks().first()->text().left(3), QStringLiteral("/\U0001F4C2"));
        // Nothing while the editor re-initialises.
        f.editor->setIsInit();
        pane.bar()->pathLinks().first()->click();
        // Lets a wrongly accepted click take effect before the note is checked.
        f.settle();
        QCOMPARE(f.m->curEntityId, f.id(QStringLiteral("A1a")));
        f.context->opener().rebuildEditor();
        pane.bar()->pathLinks().first()->click();
        QTRY_COMPARE(f.m->curEntityId, f.id(QStringLiteral("A")));
        QCOMPARE(f.editor->noteId(), f.id(QStringLiteral("A")));
        QVERIFY(pane.bar()->pathIds().isEmpty()); // a root note shows no path
    }

    // The three buttons share one machine and one editor. A bar value of 1 means the list is
    // hidden, and each tool tip names what the next click would do.
    void paneButtonsToggleAndExplain()
    {
        CenterBar list(*f.context);
        RightBar outline(*f.context);
        BarController menu(*f.context, false);
        QCOMPARE(list.toolTip(), QStringLiteral("Hide global search(Ctrl+Q)"));
        QCOMPARE(menu.toolTip(), QStringLiteral("Hide menu(Ctrl+Tab)"));
        QCOMPARE(outline.toolTip(), QStringLiteral("Show outline & search(Ctrl+F)"));
        list.click();
        QCOMPARE(f.m->bar, qint64(1));
        QCOMPARE(list.toolTip(), QStringLiteral("Show global search(Ctrl+Q)"));
        menu.click();
        QVERIFY(!f.m->showMenu);
        QCOMPARE(menu.toolTip(), QStringLiteral("Show menu(Ctrl+Tab)"));
        // On the desktop the outline button leaves the list alone.
        outline.click();
        QVERIFY(f.editor->isNeedSearchBarShow());
        QCOMPARE(f.m->bar, qint64(1));
    }

    void tabletOutlineButtonHidesTheList()
    {
        // The type is set before the button is built. Here one click does two things: it hides the
        // list and asks the editor for its search bar.
        setType(QStringLiteral("Pad"));
        RightBar outline(*f.context);
        outline.click();
        QCOMPARE(f.m->bar, qint64(1));
        QVERIFY(f.editor->isNeedSearchBarShow());
    }

    void captionButtons()
    {
        QWidget window;
        // Created with the window as parent, which owns it and is also the window the buttons act
        // on.
        auto *buttons = new WindowButtons(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(buttons->width(), 138);
        buttons->maximiseButton()->click();
        // The window system may apply the change later, so the state is polled. The same button
        // maximises and restores.
        QTRY_VERIFY(window.isMaximized());
        buttons->maximiseButton()->click();
        QTRY_VERIFY(!window.isMaximized());
        buttons->closeButton()->click();
        QTRY_VERIFY(!window.isVisible());
    }

    // Exactly one handler of the confirm dialog runs, once, however it closes.
    void confirmDialogRunsOneHandlerOnce()
    {
        int confirmed = 0;
        int cancelled = 0;
        // The handlers capture the counters by reference, so each dialog must be gone before this
        // function returns; waiting for the guard ensures it.
        ConfirmDialog *dialog = ConfirmDialog::ask(nullptr, QStringLiteral("Delete confirm"), QStringLiteral("Sure?"),
                                                   [&] { ++confirmed; }, [&] { ++cancelled; });
        QPointer<ConfirmDialog> guard(dialog);
        // Closing the window without choosing counts as cancelling.
        dialog->close();
        // The dialog deletes itself after closing, perhaps only in a later event loop round. The
        // QPointer turns null at that moment.
        QTRY_VERIFY(!guard);
        QCOMPARE(cancelled, 1);
        QCOMPARE(confirmed, 0);
        dialog = ConfirmDialog::ask(nullptr, QStringLiteral("Delete confirm"), QStringLiteral("Sure?"),
                                    [&] { ++confirmed; }, [&] { ++cancelled; });
        guard = dialog;
        dialog->submitButton()->click();
        QTRY_VERIFY(!guard);
        QCOMPARE(confirmed, 1);
        // Still 1 from the first dialog, so submitting did not also run the cancel handler while
        // the dialog closed.
        QCOMPARE(cancelled, 1);
    }

    void replacedCurrentNoteIsReloaded()
    {
        // Nothing is read from the pane; it is there to react to the refresh below, and has to
        // exist before it.
        CenterSide pane(*f.context, false);
        const QString cur = f.m->curEntityId;
        f.m->changeCurRefresh = true;
        f.m->refresh();
        // The flag is cleared when the request has been taken up. The editor must then hold the
        // same note and be out of its initialising state.
        QTRY_VERIFY(!f.m->changeCurRefresh);
        QTRY_COMPARE(f.editor->noteId(), cur);
        QVERIFY(!f.editor->isInit());
    }

    void phoneLayout()
    {
        setType(QStringLiteral("Phone"), 400, 800);
        // With no notes counted, the view shows the tip for adding one in place of a list.
        f.m->totalCount = 0;
        PhoneView view(*f.context);
        QCOMPARE(view.bodyState(), QStringLiteral("addTip"));
        f.m->totalCount = f.m->entityVos.size();
        // Starts from the recycle folder to show that addNote moves the list back to ALL.
        f.m->setCurFoldType(QStringLiteral("RECYCLE"));
        QCOMPARE(view.bodyState(), QStringLiteral("list"));
        const qsizetype notes = f.m->allNoteList.size();
        view.addNote();
        QCOMPARE(f.m->curFoldType, QStringLiteral("ALL"));
        // The editor is already marked as initialising when addNote returns, while the route to
        // the note page follows later and is polled.
        QVERIFY(f.editor->isInit());
        QTRY_COMPARE(f.ui->routes, QStringList{QStringLiteral("/note")});
        QCOMPARE(f.m->allNoteList.size(), notes + 1);
        QCOMPARE(f.editor->noteId(), f.m->curEntityId);
        f.m->isFileCenter = true;
        f.m->refresh();
        // Nobody is signed in here, so the phone shows the notice in place of the file centre.
        QCOMPARE(view.bodyState(), QStringLiteral("fileCenterNotice"));
    }
};

// Creates the QApplication the widgets need and runs the slots. The moc output is included after
// it because the Q_OBJECT class is defined in a .cpp and not in a header.
QTEST_MAIN(TestHomePage)
#include "tst_home_page.moc"
