#include "export_fixture.h"

#include "editor/page/editor_machine.h"
#include "export/batch_import.h"
#include "export/export_text.h"
#include "export/markdown_import_reader.h"
#include "export/transfer_pages.h"
#include "l10n/s.h"
#include "store/file_functions.h"
#include "workspace/cloud_sync_service.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_ui.h"

#include <QProgressDialog>
#include <QPushButton>

namespace {

// Records toasts and route changes instead of showing them.
class RecordingUi final : public WorkspaceUi
{
public:
    // Keeps the text alone, so the tests can compare wording, number and order of toasts but not
    // their kind or duration.
    void toast(QWidget *, const QString &text, ToastKind, int, bool) override { toasts.append(text); }
    bool popRoute() override
    {
        // The page tests wait for this count to reach 1, which is their sign that an import has
        // ended.
        ++pops;
        return true;
    }
    QStringList toasts;
    int pops = 0;
};

// A cloud that is signed in or not and answers a full sync the way the real one does.
class SyncCloud final : public CloudSyncService
{
public:
    // Shares the UI recorder with the workspace, so a toast raised by the cloud lands in the same
    // list as those of the page.
    explicit SyncCloud(std::shared_ptr<RecordingUi> ui) : m_ui(std::move(ui)) {}
    bool isLogin(const NoteMachine &) const override { return login; }
    void commonDataInit(NoteMachine &, QWidget *context, std::function<void()> done) override
    {
        // Counted before the login check, so a call made while signed out shows up in the count as
        // well as in the toasts.
        ++syncs;
        if (!login)
            m_ui->toast(context, QStringLiteral("Please log in first"), ToastKind::Error, 3000, false);
        // Called whether signed in or not, so a caller that waits for the callback goes on in both
        // cases.
        done();
    }
    bool login = false;
    int syncs = 0;

private:
    std::shared_ptr<RecordingUi> m_ui;
};

QString lines(int count, const QString &separator)
{
    QStringList out;
    for (int i = 1; i <= count; ++i)
        out.append(QStringLiteral("line %1").arg(i));
    return out.join(separator);
}

} // namespace

// Qt Test finds the private slots by name: init() and cleanup() run around each test and each data
// row, and a slot ending in _data fills the table for the test it is named after. Renaming one of
// a pair breaks the link between them.
class TestImport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void importedNote_data();
    void importedNote();
    void importTitle_data();
    void importTitle();
    void importedLinks_data();
    void importedLinks();
    void folderTree();
    void folderWithoutNote();
    void markdownRead();
    void refusedEntries();
    void importPage();
    void importPageCancelled();
    void importPageSync_data();
    void importPageSync();

private:
    // The folder "in" below the test folder, made fresh.
    QString source(const QString &relative = QString()) const
    {
        // Without an argument this is the folder itself, with one a path inside it:
        // source("Trip/map.png") ends in "in/Trip/map.png". It creates nothing on disk.
        return f.dir->filePath(QStringLiteral("in")) + (relative.isEmpty() ? QString() : QLatin1Char('/') + relative);
    }
    std::shared_ptr<Entity> byTitle(const QString &title) const
    {
        // Stays null when no title matches, which the tests use to show that a note was not made.
        // With several matches the last one visited wins, so a lookup is only clear while the
        // title is unique.
        std::shared_ptr<Entity> found;
        f.m->entityVos.forEach([&](const QString &, const std::shared_ptr<Entity> &e) {
            if (e && e->title == title)
                found = e;
        });
        return found;
    }
    NoteTreeFixture f;
};

void TestImport::init()
{
    // The texts stay loaded for the whole process while init() runs many times, hence the check.
    // The page tests compare toasts with S::current() and need them.
    if (!S::isLoaded())
        S::load(LocaleId{QStringLiteral("en"), QString()});
    // Imports read Markdown as the application does.
    f.importReader = std::make_shared<MarkdownImportReader>();
    QVERIFY(f.setUp());
    QVERIFY(QDir().mkpath(source()));
}

void TestImport::cleanup()
{
    f.tearDown();
}

void TestImport::importedNote_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("content");
    // Qt Test matches column types exactly, which is why the rows wrap their numbers in qint64();
    // a plain int would not fit this column.
    QTest::addColumn<qint64>("height");
    // Imported text ends in ten line feeds, so each expected content carries them.
    const QString tail(10, QLatin1Char('\n'));
    // A single Windows line end becomes two line feeds, yet the pair between b and c also becomes
    // two, not four.
    QTest::newRow("windows line ends") << QByteArray("a\r\nb\r\n\r\nc") << "a\n\nb\n\nc" + tail << qint64(1258);
    // The literal is split before the b because a hex escape takes in all hex digits that follow,
    // and b is one.
    QTest::newRow("zero-width spaces go") << QByteArray("a\xE2\x80\x8B" "b") << "ab" + tail << qint64(1258);
    QTest::newRow("23 lines") << lines(23, "\n").toUtf8() << lines(23, "\n") + tail << qint64(1258);
    // The expected heights follow 40 per line plus 300, with 1258 as the floor. 23 lines would
    // give 1220 and are raised to 1258; 24 lines give 1260, the first value above the floor; 40
    // lines give 1900.
    QTest::newRow("24 lines") << lines(24, "\n").toUtf8() << lines(24, "\n") + tail << qint64(1260);
    QTest::newRow("40 lines") << lines(40, "\n").toUtf8() << lines(40, "\n") + tail << qint64(1900);
    // Doubling the line ends makes 79 lines of content, but the height stays that of the 40 lines
    // in the source file.
    QTest::newRow("40 windows lines") << lines(40, "\r\n").toUtf8() << lines(40, "\n\n") + tail << qint64(1900);
}

void TestImport::importedNote()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, content);
    QFETCH(qint64, height);
    const QString path = source(QStringLiteral("Report.v2.md"));
    QVERIFY(writeBytes(path, bytes));
    const QString id = f.m->importFile(path);
    QVERIFY(!id.isEmpty());
    const std::shared_ptr<Entity> note = f.m->entityVos.value(id);
    QCOMPARE(note->title, QStringLiteral("Report"));
    QCOMPARE(*note->content, content);
    QCOMPARE(note->height, height);
    // A single imported file goes to the end of the top level.
    QCOMPARE(f.m->foldList.last(), id);
    // The separate total has to keep pace with the map of notes.
    QCOMPARE(f.m->totalCount, qint64(f.m->entityVos.size()));
}

void TestImport::importTitle_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    // The title ends at the first dot, not at the extension, so "Report.v2.md" loses ".v2" too.
    QTest::newRow("dots") << "Report.v2.md" << "Report";
    QTest::newRow("plain") << "notes.txt" << "notes";
    // With the first dot at the very start nothing is left, and the title is empty rather than the
    // file name.
    QTest::newRow("leading dot") << ".hidden.md" << "";
}

void TestImport::importTitle()
{
    QFETCH(QString, name);
    QFETCH(QString, title);
    // The leading :: is needed: inside the class the plain name means this test slot, which hides
    // the free function.
    QCOMPARE(::importTitle(name), title);
}

void TestImport::importedLinks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("encoded");
    QTest::addColumn<QString>("result");
    // A rewritten link is followed by two line feeds, and the text after it keeps its own blank,
    // hence "\n\n y".
    QTest::newRow("picture") << "x ![m](Trip/map.png) y" << "Trip/map.png" << "Trip/map.png"
                             << "x ![m]({FILE}/R)\n\n y";
    QTest::newRow("encoded name") << "![](Trip/my%20map.png)" << "Trip/my map.png" << "Trip/my%20map.png"
                                  << "![]({FILE}/R)\n\n";
    QTest::newRow("no ! for other files") << "[doc](assets/a.pdf)" << "assets/a.pdf" << "assets/a.pdf"
                                          << "[doc]({FILE}/R)\n\n";
    // The rewritten link gains a ! because its target is a picture. The first link is a picture as
    // well but points elsewhere, so it is left without one.
    QTest::newRow("other link on the line stays") << "[a](x/b.png) [c](Trip/map.png)" << "Trip/map.png"
                                                  << "Trip/map.png" << "[a](x/b.png) ![c]({FILE}/R)\n\n";
    // The address ends in "Trip/map.png" but names another folder, so comparing just the end of
    // the address would be wrong. An empty result stands for no match.
    QTest::newRow("no match") << "[a](OtherTrip/map.png)" << "Trip/map.png" << "Trip/map.png" << "";
    // What an export writes for names with blanks and parentheses, and what other programs write.
    QTest::newRow("angle brackets") << "![beach](<Day 1 (a)/x.gif>)" << "Day 1 (a)/x.gif" << "Day%201%20(a)/x.gif"
                                    << "![beach]({FILE}/R)\n\n";
    // Here the address equals neither the plain nor the encoded column, since the latter keeps its
    // parentheses unescaped. It matches only once the address itself is decoded.
    QTest::newRow("percent-encoded blanks and parentheses") << "![b](Day%201%20%28a%29/x.gif)" << "Day 1 (a)/x.gif"
                                                            << "Day%201%20(a)/x.gif" << "![b]({FILE}/R)\n\n";
    // The address has a closing parenthesis inside it, so the link must not be cut at the first
    // one.
    QTest::newRow("parentheses in the address") << "![p](Day%201%20(a)/pic.png)" << "Day 1 (a)/pic.png"
                                                << "Day%201%20(a)/pic.png" << "![p]({FILE}/R)\n\n";
    // The quoted title is dropped along with the old address.
    QTest::newRow("title after the address") << "![b](Trip/map.png \"Map\")" << "Trip/map.png" << "Trip/map.png"
                                             << "![b]({FILE}/R)\n\n";
    QTest::newRow("bare name beside the note") << "![a](map.png) ![b](./map.png)" << "map.png" << "map.png"
                                               << "![a]({FILE}/R)\n\n ![b]({FILE}/R)\n\n";
    QTest::newRow("bare name is not a file further away") << "![a](other/map.png)" << "map.png" << "map.png" << "";
}

void TestImport::importedLinks()
{
    QFETCH(QString, text);
    QFETCH(QString, plain);
    QFETCH(QString, encoded);
    QFETCH(QString, result);
    const std::optional<QString> out = rewriteImportedLinks(text, plain, encoded, QStringLiteral("{FILE}/R"));
    // value_or() turns "nothing rewritten" into an empty string, the form in which the table
    // writes it.
    QCOMPARE(out.value_or(QString()), result);
}

void TestImport::folderTree()
{
    QVERIFY(writeBytes(source("Trip.md"), "![](Trip/map.png)\n\n![](assets/logo.png)"));
    QVERIFY(writeBytes(source("Trip/map.png"), "MAP"));
    QVERIFY(writeBytes(source("Trip/Day 1.md"), "day"));
    QVERIFY(writeBytes(source("Trip/Day 2.md"), "day two"));
    QVERIFY(writeBytes(source("assets/logo.png"), "LOGO"));
    QVERIFY(writeBytes(source("notes.txt"), "n"));
    QVERIFY(writeBytes(source("loose.png"), "L"));
    // The top level may already hold notes, so the checks look at what comes after this length.
    const QStringList before = f.m->foldList;
    // The gate's lambda holds a share of the counter, so the map lives as long as the gate does.
    auto writes = std::make_shared<QHash<QString, int>>();
    setFileWriteGate([writes](const QString &path) -> std::optional<QString> {
        ++(*writes)[QFileInfo(path).fileName()];
        return std::nullopt;
    });

    BatchImport import(*f.m);
    QVERIFY(import.importFolder(source()));
    import.runToEnd();
    // Flushed while the gate is still set, so that saves still waiting are part of the write count
    // checked below.
    QVERIFY(f.m->flushPendingSaves());
    setFileWriteGate({});
    QCOMPARE(import.report().notes, 4);
    // The three files are map.png, logo.png and loose.png; the last one counts although no note
    // links to it.
    QCOMPARE(import.report().files, 3);

    const std::shared_ptr<Entity> trip = byTitle(QStringLiteral("Trip"));
    const std::shared_ptr<Entity> day = byTitle(QStringLiteral("Day 1"));
    const std::shared_ptr<Entity> day2 = byTitle(QStringLiteral("Day 2"));
    const std::shared_ptr<Entity> notes = byTitle(QStringLiteral("notes"));
    QVERIFY(trip && day && day2 && notes);
    // Day 1 and Day 2 must be missing here, as they belong below Trip and not at the top level.
    QCOMPARE(f.m->foldList.mid(before.size()), (QStringList{trip->id, notes->id}));
    QCOMPARE(trip->children, (QStringList{day->id, day2->id}));
    QCOMPARE(day->parent, trip->id);
    // Both links point at stored copies that hold the right bytes.
    static const QRegularExpression link(QStringLiteral("!\\[\\]\\(\\{FILE\\}/([^)]+)\\)\\n\\n"));
    QStringList stored;
    for (auto it = link.globalMatch(*trip->content); it.hasNext();)
        stored.append(it.next().captured(1));
    // The pattern also asks for the two line feeds after each link, so a link rewritten without
    // them would be missed and the count would fall short.
    QCOMPARE(stored.size(), 2);
    QCOMPARE(readBytes(getLocalPath() + "/file/" + stored.at(0)), QByteArray("MAP"));
    QCOMPARE(readBytes(getLocalPath() + "/file/" + stored.at(1)), QByteArray("LOGO"));
    // The index was saved at the end and lists the new notes.
    QVERIFY(f.m->flushPendingSaves());
    // The index has to name nested notes as well; Day 1 is a child of Trip and not in the
    // top-level list.
    QVERIFY(tryReadFile(QStringLiteral("db.json")).value_or(QString()).contains(day->id));
    // The tree and the links are in the note files too: Trip's file lists its child and holds
    // both rewritten links, written twice: imported, then once at the end with both children
    // and both links.
    const QString tripFile = tryReadFile("entity/" + trip->id + ".json").value_or(QString());
    QVERIFY(tripFile.contains(day->id));
    QVERIFY(tripFile.contains(day2->id));
    QVERIFY(tripFile.contains("![]({FILE}/" + stored.at(0) + ")"));
    QVERIFY(tripFile.contains("![]({FILE}/" + stored.at(1) + ")"));
    QCOMPARE(writes->value(trip->id + ".json"), 2);

    // A second import makes a second, independent set.
    BatchImport again(*f.m);
    again.importFolder(source());
    again.runToEnd();
    // Each run adds two top-level notes, Trip and notes, so two runs add four. The title lookups
    // come before the second run because titles are no longer unique after it.
    QCOMPARE(f.m->foldList.size(), before.size() + 4);
}

void TestImport::folderWithoutNote()
{
    // A note named with a dot holds the notes of the folder of its name; a folder named like no
    // note gets a note of its name that holds its notes (below "Trip" too); a folder of pictures
    // only gets none, its pictures are linked from the level above; so is the picture beside the
    // top-level notes.
    QVERIFY(writeBytes(source("v1.2.md"), "release"));
    QVERIFY(writeBytes(source("v1.2/changes.md"), "c"));
    QVERIFY(writeBytes(source("Trip.md"), "![](images/a.png)\n\n![beach](<beach 1.png>)"));
    QVERIFY(writeBytes(source("beach 1.png"), "BEACH"));
    QVERIFY(writeBytes(source("images/a.png"), "A"));
    QVERIFY(writeBytes(source("Extra/e.md"), "e"));
    QVERIFY(writeBytes(source("Extra/Deeper/d.md"), "d"));
    QVERIFY(writeBytes(source("Trip/More/m.md"), "m"));
    const QStringList before = f.m->foldList;
    BatchImport import(*f.m);
    import.importFolder(source());
    import.runToEnd();
    QVERIFY(f.m->flushPendingSaves());

    // The title is cut at the first dot, giving "v1", while the folder is matched by the full
    // "v1.2". Matching folders by title would leave changes.md without its parent.
    const std::shared_ptr<Entity> release = byTitle(QStringLiteral("v1"));
    const std::shared_ptr<Entity> changes = byTitle(QStringLiteral("changes"));
    const std::shared_ptr<Entity> trip = byTitle(QStringLiteral("Trip"));
    const std::shared_ptr<Entity> extra = byTitle(QStringLiteral("Extra"));
    const std::shared_ptr<Entity> deeper = byTitle(QStringLiteral("Deeper"));
    const std::shared_ptr<Entity> e = byTitle(QStringLiteral("e"));
    const std::shared_ptr<Entity> d = byTitle(QStringLiteral("d"));
    const std::shared_ptr<Entity> more = byTitle(QStringLiteral("More"));
    const std::shared_ptr<Entity> m = byTitle(QStringLiteral("m"));
    QVERIFY(release && changes && trip && extra && deeper && e && d && more && m);
    QVERIFY(!byTitle(QStringLiteral("images")));
    QCOMPARE(release->children, QStringList{changes->id});
    // Notes read from files come before notes made for folders: e precedes Deeper, and in the
    // top-level check below Extra comes last although its name sorts first.
    QCOMPARE(extra->children, (QStringList{e->id, deeper->id}));
    QCOMPARE(deeper->children, QStringList{d->id});
    QCOMPARE(trip->children, QStringList{more->id});
    QCOMPARE(more->children, QStringList{m->id});
    QCOMPARE(f.m->foldList.mid(before.size()), (QStringList{trip->id, release->id, extra->id}));
    // Six notes come from Markdown files and three are made for the folders Extra, Deeper and
    // More.
    QCOMPARE(import.report().notes, 9);
    // The folder notes are in their files with their children.
    QVERIFY(tryReadFile("entity/" + extra->id + ".json").value_or(QString()).contains(deeper->id));
    // Both pictures are linked to their stored copies.
    static const QRegularExpression link(QStringLiteral("\\(\\{FILE\\}/([^)]+)\\)"));
    QStringList stored;
    for (auto it = link.globalMatch(*trip->content); it.hasNext();)
        stored.append(it.next().captured(1));
    QCOMPARE(stored.size(), 2);
    QCOMPARE(readBytes(getLocalPath() + "/file/" + stored.at(0)), QByteArray("A"));
    QCOMPARE(readBytes(getLocalPath() + "/file/" + stored.at(1)), QByteArray("BEACH"));
    QVERIFY(tryReadFile("entity/" + trip->id + ".json").value_or(QString()).contains(stored.at(1)));
}

void TestImport::markdownRead()
{
    // Standard Markdown reads as what it is: a tight list, to-dos, code with a blank line, a
    // table; a picture link with a blank in its name is found.
    QVERIFY(writeBytes(source("Plan.md"), "# Plan\n\n* one\n* two\n- [ ] todo\n- [x] done\n\n"
                                          "```js\nlet a;\n\nlet b;\n```\n\n| A | B |\n|---|--:|\n| 1 | 2 |\n"));
    const QString id = f.m->importFile(source("Plan.md"));
    QVERIFY(!id.isEmpty());
    const QString content = *f.m->entityVos.value(id)->content;
    // Blocks are parted by two line feeds, so list items and table rows move apart. The blank line
    // inside the code becomes a line with one space, which keeps two line feeds out of the block,
    // and the closing fence follows the last code line directly. An open to-do is written "- []",
    // and the table's rule gets four dashes with its alignment colon kept.
    QCOMPARE(content, QStringLiteral("# Plan\n\n* one\n\n* two\n\n- [] todo\n\n- [x] done\n\n"
                                     "```js\nlet a;\n \nlet b;```\n\n| A | B |\n\n| ---- | ----: |\n\n| 1 | 2 |")
                 + QString(10, QLatin1Char('\n')));
}

void TestImport::refusedEntries()
{
    QVERIFY(writeBytes(source("ok.md"), "fine"));
    QVERIFY(writeBytes(source("README"), "no extension"));
    // These bytes cannot occur in UTF-8 text, so the file has a fitting extension but no content
    // that can be read.
    QVERIFY(writeBytes(source("bad.md"), "\xff\xfe\xfd"));
    // The link points back at the folder that holds it, so following it would lead into the same
    // tree again and again.
    QVERIFY(QFile::link(source(), source("loop")));
    // Folders nested deeper than the limit: the deepest note is not reached.
    QString deep = source("d");
    // Together with the first "d" this nests kMaxDepth + 3 folders below the source, safely past
    // the limit even if the count is off by one.
    for (int i = 0; i < BatchImport::kMaxDepth + 2; ++i)
        deep += QStringLiteral("/d");
    QVERIFY(writeBytes(deep + "/deep.md", "deep"));

    BatchImport import(*f.m);
    import.importFolder(source());
    import.runToEnd();
    // One good file among the refused ones must still come in: a refusal is reported and does not
    // end the run.
    QVERIFY(byTitle(QStringLiteral("ok")));
    QVERIFY(!byTitle(QStringLiteral("bad")));
    QVERIFY(!byTitle(QStringLiteral("deep")));
    const QString skipped = import.report().skipped.join(QLatin1Char('\n'));
    QVERIFY2(skipped.contains(QLatin1String("README: no file extension")), qPrintable(skipped));
    QVERIFY2(skipped.contains(QLatin1String("bad.md: not a readable")), qPrintable(skipped));
    QVERIFY2(skipped.contains(QLatin1String("loop: symbolic link")), qPrintable(skipped));
    QVERIFY2(skipped.contains(QLatin1String("nested too deeply")), qPrintable(skipped));
    // The index is still saved.
    QVERIFY(f.m->flushPendingSaves());
    QVERIFY(tryReadFile(QStringLiteral("db.json")).value_or(QString()).contains(byTitle("ok")->id));
}

void TestImport::importPage()
{
    EditorMachine editor(nullptr, nullptr);
    auto ui = std::make_shared<RecordingUi>();
    WorkspaceContext::Services services;
    services.ui = ui;
    WorkspaceContext workspace(*f.m, editor, services);
    auto platform = std::make_shared<FixedPlatform>();
    QVERIFY(writeBytes(source("one.md"), "1"));
    QVERIFY(writeBytes(source("two.txt"), "2"));
    // No folder is set, so the folder button gets the answer of a cancelled dialog, while the
    // files button gets these two paths.
    platform->files = {source("one.md"), source("two.txt")};

    ImportPage page(workspace, platform);
    // Cancelling the dialog does nothing.
    auto *folder = page.findChild<QPushButton *>(QStringLiteral("importFolder"));
    QVERIFY(folder);
    folder->click();
    // The importer is created only once something has been chosen, so null shows that no import
    // was started.
    QVERIFY(!page.importer());
    page.findChild<QPushButton *>(QStringLiteral("importFiles"))->click();
    // The import goes on after click() returns, so this runs the event loop until the page closes.
    // Checking at once would be too early.
    QTRY_COMPARE(ui->pops, 1);
    QVERIFY(byTitle(QStringLiteral("one")) && byTitle(QStringLiteral("two")));
    // Comparing the whole list also rules out a second toast.
    QCOMPARE(ui->toasts, QStringList{S::current().importCompleted()});
    // The note list shows the imported notes too, not only the tree.
    QStringList listed;
    for (const NoteListRow &row : std::as_const(f.m->searchList))
        listed.append(row.id);
    QVERIFY2(listed.contains(byTitle(QStringLiteral("one"))->id), qPrintable(listed.join(' ')));
    QVERIFY2(listed.contains(byTitle(QStringLiteral("two"))->id), qPrintable(listed.join(' ')));
}

void TestImport::importPageCancelled()
{
    // A cancelled import says so, with what it imported before it stopped.
    EditorMachine editor(nullptr, nullptr);
    auto ui = std::make_shared<RecordingUi>();
    WorkspaceContext::Services services;
    services.ui = ui;
    WorkspaceContext workspace(*f.m, editor, services);
    auto platform = std::make_shared<FixedPlatform>();
    for (int i = 0; i < 3; ++i)
        QVERIFY(writeBytes(source(QStringLiteral("n%1.md").arg(i)), "n"));
    // Setting the folder makes the folder button start an import, unlike in importPage().
    platform->folder = source();
    ImportPage page(workspace, platform);
    page.findChild<QPushButton *>(QStringLiteral("importFolder"))->click();
    auto *progress = page.findChild<QProgressDialog *>(QStringLiteral("transferProgress"));
    QVERIFY(progress);
    // Found by type, as the button has no name to look for here.
    auto *cancel = progress->findChild<QPushButton *>();
    QVERIFY(cancel);
    // Pressed before the test gives control back to the event loop, so the import is stopped while
    // it still has notes to read.
    cancel->click();
    QTRY_COMPARE(ui->pops, 1);
    // The number in the toast is compared with the importer's own report, since how far the import
    // got is not fixed.
    QCOMPARE(ui->toasts, QStringList{S::current().importCancelled(page.importer()->report().notes)});
    // Fewer than the three files written shows that the cancel took effect and the toast did not
    // follow a full run.
    QVERIFY(page.importer()->report().notes < 3);
}

void TestImport::importPageSync_data()
{
    QTest::addColumn<bool>("login");
    QTest::addColumn<int>("syncs");
    // A sync started while signed out would add the cloud's login toast, so this row fails on both
    // the count and the toast list if the page skips the login check.
    QTest::newRow("signed out: no sync, only the done toast") << false << 0;
    QTest::newRow("signed in: the full sync runs") << true << 1;
}

void TestImport::importPageSync()
{
    QFETCH(bool, login);
    QFETCH(int, syncs);
    EditorMachine editor(nullptr, nullptr);
    auto ui = std::make_shared<RecordingUi>();
    auto cloud = std::make_shared<SyncCloud>(ui);
    // Set before the page exists, so the page sees the same state however early it asks.
    cloud->login = login;
    WorkspaceContext::Services services;
    services.ui = ui;
    services.cloud = cloud;
    WorkspaceContext workspace(*f.m, editor, services);
    auto platform = std::make_shared<FixedPlatform>();
    QVERIFY(writeBytes(source("one.md"), "1"));
    platform->files = {source("one.md")};

    ImportPage page(workspace, platform);
    page.findChild<QPushButton *>(QStringLiteral("importFiles"))->click();
    QTRY_COMPARE(ui->pops, 1);
    QVERIFY(byTitle(QStringLiteral("one")));
    // Read after the page has closed, when a sync that belongs to the import has already been
    // requested.
    QCOMPARE(cloud->syncs, syncs);
    QCOMPARE(ui->toasts, QStringList{S::current().importCompleted()});
}

// Supplies main() with the application object that the widgets need. The moc file is included
// below it because a Q_OBJECT class declared in a .cpp file needs its generated code in the same
// unit.
QTEST_MAIN(TestImport)
#include "tst_import.moc"
