// The note toolbar: its menu for live and recycled notes, what each entry and tab does (layer
// switches, requests, store operations), the PDF background flow, and the later subsystems'
// services answering "not available".

#include "../../store/note_tree_fixture.h"
#include "../editor_fixture.h"

#include "editor/screen/later_editor_services.h"
#include "editor/screen/s_editor_state.h"
#include "editor/toolbars/tool_bar.h"
#include "editor/toolbars/tool_bar_host.h"
#include "l10n/s.h"
#include "store/device.h"

#include <QMenu>
#include <QPdfWriter>
#include <QPainter>
#include <QToolButton>
#include <QtTest>

namespace {

// Records what the toolbar asks of the window; the loading delay runs at once.
class ToolbarRecordingHost : public ToolBarHost
{
public:
    using ToolBarHost::ToolBarHost;

    // Keeps the wording and the kind of each message as a pair and drops the parent widget and the
    // number, so tests can check text and severity together, in the order raised.
    void toast(QWidget *, const QString &text, ToastKind kind, int) override { toasts << qMakePair(text, kind); }
    // Answers the question on the spot: the callback runs before this returns when confirmAnswer
    // is true. The question is recorded first, so a declined one still counts in confirms.
    void confirm(QWidget *, const QString &title, const QString &message, std::function<void()> onConfirm) override
    {
        confirms << title + QLatin1Char('|') + message;
        if (confirmAnswer && onConfirm)
            onConfirm();
    }
    QString pickPdfFile(QWidget *) override { return pickedFile; }
    void setClipboardText(const QString &text) override { clipboard = text; }
    // Puts the editor into its init state before running the work, so the work itself has to bring
    // it out again. The isInit() check at the end of storeEntries() relies on this: without it,
    // the flag left by open() would already satisfy the check.
    void afterDelay(std::function<void()> work) override
    {
        editor().setIsInit();
        ++delays;
        work();
    }
    void updateRelation() override { ++relations; }
    QSize windowSize() const override { return window; }

    QList<QPair<QString, ToastKind>> toasts;
    QStringList confirms;
    // Yes by default; deleteAsksForSubnotes() sets it to false to play a user who declines.
    bool confirmAnswer = true;
    QString pickedFile;
    QString clipboard;
    int delays = 0;
    int relations = 0;
    // The same 1200 x 800 that initTestCase() gives to Device and that tabs() passes to
    // grownPage(), so the expected page sizes hold whichever source is read.
    QSize window{1200, 800};
};

// Reduces the entries to their values in menu order, so comparing with a string list checks the
// order as well as the presence of entries.
QStringList valuesOf(const QList<ToolBar::Entry> &entries)
{
    QStringList values;
    for (const ToolBar::Entry &entry : entries)
        values << entry.value;
    return values;
}

} // namespace

class TstNoteToolbar : public QObject
{
    Q_OBJECT

    NoteTreeFixture f;
    std::unique_ptr<EditorMachine> editor;
    std::shared_ptr<ToolbarRecordingHost> host;

    // Opens a note by its fixture title. The switch has to come before reInit(), which is handed
    // the model's curEntity, and the pair setIsInit() and reInitDone() brackets the change so that
    // the test starts with initialisation finished.
    void open(const QString &title)
    {
        editor->setIsInit();
        f.m->switchEntity(f.id(title));
        editor->reInit(f.m->curEntity);
        editor->reInitDone();
    }

    // The bar belongs to the calling test and is gone when that function returns, which is before
    // cleanup() lets go of the host and the editor.
    std::unique_ptr<ToolBar> toolBarFor(const QString &title)
    {
        return std::make_unique<ToolBar>(host, f.id(title), false, false);
    }

private slots:
    void initTestCase()
    {
        // The tests compare English labels and toasts, so the locale is fixed rather than taken
        // from the machine.
        S::load(QLocale(QStringLiteral("en_US")));
        Device::setInfo({{QStringLiteral("width"), 1200.0}, {QStringLiteral("height"), 800.0},
                         {QStringLiteral("type"), QStringLiteral("Pc")}});
    }

    // Runs before every test function and every data row, so each starts with a fresh tree and
    // with the host's counters at zero. The host comes last because it is built on the editor and
    // the model.
    void init()
    {
        QVERIFY(f.setUp());
        f.buildTree();
        editor = std::make_unique<EditorMachine>();
        useFastTimings(*editor);
        host = std::make_shared<ToolbarRecordingHost>(*editor, *f.m);
    }

    // Tears down in the reverse order of init(). Pending saves are flushed while the fixture's
    // store still exists, so tearDown() has to come last. The editor is null when init() returned
    // early at its QVERIFY, hence the test before the flush.
    void cleanup()
    {
        host.reset();
        if (editor)
            editor->flushPendingSaves();
        editor.reset();
        f.tearDown();
    }

    // The full menu of a live note, "Remove PDF file" only with a background, the labels that
    // follow the grid and the favourites; a recycled note shows only "More" with two entries.
    void menuEntries()
    {
        open(QStringLiteral("B"));
        auto bar = toolBarFor(QStringLiteral("B"));
        QCOMPARE(valuesOf(bar->menuEntries()),
                 QStringList({"new", "ai", "record", "bg", "fav", "pdf", "link", "copy", "print", "export", "imageTxt",
                              "image", "delete", "info"}));
        // The label names the action, not the state: while the grid is shown the entry offers to
        // hide it. Index 3 is "bg" in the list above, 4 is "fav" and 13 is "info".
        QCOMPARE(bar->menuEntries().at(3).label, editor->isShowBg() ? QStringLiteral("Hide grid") : QStringLiteral("Show grid"));
        QCOMPARE(bar->menuEntries().at(4).label, QStringLiteral("Favorites"));
        QCOMPARE(bar->menuEntries().at(13).label, QStringLiteral("Details(Time/Word Count)"));

        // The test creates no file at this path; having the reference set is enough for the extra
        // entry. The bar was built before this change, so the entries must be worked out anew on
        // each call.
        f.note(QStringLiteral("B"))->bgFilePath = QStringLiteral("{FILE}/x.pdf");
        f.m->toggleFav(f.id(QStringLiteral("B")));
        const QList<ToolBar::Entry> withPdf = bar->menuEntries();
        // The new entry lands right after "pdf" at index 5 and pushes "link" and the rest down by
        // one, which gives the 15 actions expected of the built menu: 14 plus 1.
        QCOMPARE(withPdf.at(6).value, QStringLiteral("pdfRemove"));
        QCOMPARE(withPdf.at(6).label, QStringLiteral("Remove PDF file"));
        QCOMPARE(withPdf.at(4).label, QStringLiteral("Unfavorite"));
        QCOMPARE(withPdf.at(4).icon, QStringLiteral("assets/images/fav-fill.png"));
        // Built without a parent, so the unique_ptr is the sole owner. Each action carries its
        // entry's value as data, which is checked on the first one.
        std::unique_ptr<QMenu> menu(bar->buildMenu(nullptr));
        QCOMPARE(menu->actions().size(), 15);
        QCOMPARE(menu->actions().at(0)->data().toString(), QStringLiteral("new"));

        for (const QString &mode : ToolBar::tabModes())
            QVERIFY(bar->tab(mode));
        // The same bar is kept while its note is recycled: it has to change form by itself,
        // dropping its tabs, so tab("TEXT") turns null.
        f.m->deleteEntity(f.id(QStringLiteral("B")));
        f.m->refresh();
        QVERIFY(bar->isRecycledForm());
        QCOMPARE(valuesOf(bar->menuEntries()), QStringList({"recycle", "delete"}));
        QCOMPARE(bar->menuEntries().at(0).label, QStringLiteral("Restore file"));
        QCOMPARE(bar->menuEntries().at(1).label, QStringLiteral("Delete Permanently"));
        QVERIFY(!bar->tab(QStringLiteral("TEXT")));
        QCOMPARE(bar->width(), 47);
    }

    // Each row names the layer before and after, the one request flag that must be raised, the
    // export type and the remembered layer. An empty last column means nothing is remembered, and
    // "ALL" is also the expected type for rows that export nothing.
    void requestEntries_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("startMode");
        QTest::addColumn<QString>("endMode");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("exportType");
        QTest::addColumn<QString>("remembered");
        QTest::newRow("ai from the flowchart") << "ai" << "FLOW" << "TEXT" << "ai" << "ALL" << "";
        QTest::newRow("record in the text") << "record" << "TEXT" << "TEXT" << "record" << "ALL" << "";
        QTest::newRow("details from the mind map") << "info" << "MIND" << "TEXT" << "info" << "ALL" << "";
        // Worked through: from FLOW, "print" moves to TEXT, raises the file request with type
        // PRINT and remembers FLOW. The "ai" row makes the same move but remembers nothing, since
        // it is no export, and "export" started in TEXT has no layer to give back.
        QTest::newRow("print from the flowchart") << "print" << "FLOW" << "TEXT" << "file" << "PRINT" << "FLOW";
        QTest::newRow("text export in the text") << "export" << "TEXT" << "TEXT" << "file" << "TEXT" << "";
        QTest::newRow("text image from the whiteboard") << "imageTxt" << "PAINT" << "TEXT" << "image" << "TEXT" << "PAINT";
        QTest::newRow("whole image in the whiteboard") << "image" << "PAINT" << "PAINT" << "image" << "ALL" << "";
        QTest::newRow("whole image from the text") << "image" << "TEXT" << "PAINT" << "image" << "ALL" << "TEXT";
    }

    // Entries that hand over to the note page raise their request and make sure of their layer,
    // remembering the layer left where an export gives it back.
    void requestEntries()
    {
        QFETCH(QString, value);
        QFETCH(QString, startMode);
        QFETCH(QString, endMode);
        QFETCH(QString, request);
        QFETCH(QString, exportType);
        QFETCH(QString, remembered);
        open(QStringLiteral("A"));
        editor->switchMode(startMode);
        auto bar = toolBarFor(QStringLiteral("A"));
        bar->runMenu(value);
        QCOMPARE(editor->mode(), endMode);
        // Each of the five flags is compared with the row's request, so the test also fails when
        // an entry raises a second flag besides its own.
        QCOMPARE(editor->isNeedOpenAi(), request == QLatin1String("ai"));
        QCOMPARE(editor->isNeedRecord(), request == QLatin1String("record"));
        QCOMPARE(editor->isNeedShowInfo(), request == QLatin1String("info"));
        QCOMPARE(editor->isNeedExportFile(), request == QLatin1String("file"));
        QCOMPARE(editor->isNeedExport(), request == QLatin1String("image"));
        QCOMPARE(editor->needExportType(), exportType);
        QCOMPARE(editor->rememberedMode().value_or(QString()), remembered);
    }

    // Store entries: favourite, grid, note address, copy, new subnote.
    void storeEntries()
    {
        open(QStringLiteral("A"));
        const QString a = f.id(QStringLiteral("A"));
        auto bar = toolBarFor(QStringLiteral("A"));

        // The same entry adds and then removes the favourite, depending on the state it finds.
        bar->runMenu(QStringLiteral("fav"));
        QVERIFY(f.m->favList.contains(a));
        bar->runMenu(QStringLiteral("fav"));
        QVERIFY(!f.m->favList.contains(a));

        const bool grid = editor->isShowBg();
        bar->runMenu(QStringLiteral("bg"));
        // The switch must reach both the editor's view and the note itself, so both are checked.
        QCOMPARE(editor->isShowBg(), !grid);
        QCOMPARE(f.note(QStringLiteral("A"))->isShowBg, !grid);

        // The title goes in unchanged, brackets and all.
        Entity::Update rename;
        // The note is renamed after the bar was built, so the address must use the title as it is
        // when the entry runs.
        rename.title = QStringLiteral("Plan [draft]");
        f.note(QStringLiteral("A"))->update(rename);
        bar->runMenu(QStringLiteral("link"));
        QCOMPARE(host->clipboard, QStringLiteral("[Plan [draft]](kavenda://") + a + QStringLiteral(")"));
        QCOMPARE(host->toasts.size(), 1);
        QCOMPARE(host->toasts.first().first, QStringLiteral("Copied to clipboard"));
        QCOMPARE(host->toasts.first().second, ToolBarHost::ToastKind::Success);

        // A has sub-notes, yet entityVos must grow by exactly one. The copy then becomes the open
        // note, which is why A is opened again before "new" is tried.
        const int notesBefore = int(f.m->entityVos.size());
        bar->runMenu(QStringLiteral("copy"));
        QCOMPARE(int(f.m->entityVos.size()), notesBefore + 1);
        QVERIFY(editor->entity() && editor->entity()->id != a);

        open(QStringLiteral("A"));
        const int children = int(f.note(QStringLiteral("A"))->children.size());
        bar->runMenu(QStringLiteral("new"));
        // The counter covers the whole test, so one delay here also means that the favourite,
        // grid, link and copy entries went without any.
        QCOMPARE(host->delays, 1);
        QCOMPARE(int(f.note(QStringLiteral("A"))->children.size()), children + 1);
        QCOMPARE(f.m->curEntity->parent, a);
        QCOMPARE(editor->entity(), f.m->curEntity.get());
        QVERIFY(!editor->isInit());
    }

    // Deleting asks first only when the note has sub-notes; they go to the recycle bin with it.
    void deleteAsksForSubnotes()
    {
        open(QStringLiteral("A"));
        host->confirmAnswer = false;
        toolBarFor(QStringLiteral("A"))->runMenu(QStringLiteral("delete"));
        QCOMPARE(host->confirms.size(), 1);
        QVERIFY(host->confirms.first().startsWith(QStringLiteral("Delete confirm|This note contains sub-notes")));
        QVERIFY(!f.m->recycleList.contains(f.id(QStringLiteral("A"))));

        host->confirmAnswer = true;
        toolBarFor(QStringLiteral("A"))->runMenu(QStringLiteral("delete"));
        QVERIFY(f.m->recycleList.contains(f.id(QStringLiteral("A"))));
        QVERIFY(f.m->recycleList.contains(f.id(QStringLiteral("A1a"))));

        open(QStringLiteral("B"));
        toolBarFor(QStringLiteral("B"))->runMenu(QStringLiteral("delete"));
        // Still the two questions asked about A, one declined and one accepted: B has no sub-notes
        // and is deleted without asking.
        QCOMPARE(host->confirms.size(), 2);
        QVERIFY(f.m->recycleList.contains(f.id(QStringLiteral("B"))));

        // The recycle-bin menu restores.
        auto bar = toolBarFor(QStringLiteral("B"));
        // This bar is built for a note that is already recycled, unlike the one in menuEntries(),
        // which sees its note recycled during its life.
        bar->runMenu(QStringLiteral("recycle"));
        QVERIFY(!f.m->recycleList.contains(f.id(QStringLiteral("B"))));
    }

    // The tabs switch layers; the canvases hide the side panes; the whiteboard grows the page to
    // the window (1200 x 800: 880 x 1258 becomes 1084 x 1258).
    void tabs()
    {
        open(QStringLiteral("A"));
        const std::shared_ptr<Entity> a = f.note(QStringLiteral("A"));
        Entity::Update size;
        size.width = 880;
        size.height = 1258;
        a->update(size);
        auto bar = toolBarFor(QStringLiteral("A"));
        // A real click checks that the button is wired to its action; the later tabs call
        // pressTab() directly.
        QTest::mouseClick(bar->tab(QStringLiteral("PAINT")), Qt::LeftButton);
        QCOMPARE(editor->mode(), QStringLiteral("PAINT"));
        QCOMPARE(a->width, 1084);
        QCOMPARE(a->height, 1258);
        QCOMPARE(f.m->bar, 1);
        QVERIFY(!f.m->showMenu);
        QCOMPARE(bar->tab(QStringLiteral("PAINT"))->property("current").toBool(), true);
        QCOMPARE(bar->tab(QStringLiteral("TEXT"))->property("current").toBool(), false);

        bar->pressTab(QStringLiteral("FLOW"));
        QCOMPARE(editor->mode(), QStringLiteral("FLOW"));
        bar->pressTab(QStringLiteral("RELATION"));
        QCOMPARE(editor->mode(), QStringLiteral("RELATION"));
        // PAINT and FLOW were pressed earlier, so a count of one shows that only the RELATION tab
        // asked for the relation update.
        QCOMPARE(host->relations, 1);
        bar->pressTab(QStringLiteral("TEXT"));
        QCOMPARE(editor->mode(), QStringLiteral("TEXT"));

        // Both sides grow here: 500 to 1084 and 300 to 744. With the note above, the height of
        // 1258 already exceeded 744 and was kept, so a page is enlarged but not shrunk.
        const ToolBar::PageGrowth small = ToolBar::grownPage(500, 300, 1200, 800);
        QCOMPARE(small.width, 1084);
        QCOMPARE(small.height, 744);
    }

    // A PDF becomes the background (copied among the attachments, note saved and opened again);
    // anything else, or a cancelled dialog, changes nothing; removing it clears the reference.
    void pdfBackground()
    {
        open(QStringLiteral("A"));
        const std::shared_ptr<Entity> a = f.note(QStringLiteral("A"));
        auto bar = toolBarFor(QStringLiteral("A"));

        // An empty path stands for a cancelled dialog. No delay afterwards means that the note was
        // not opened again.
        host->pickedFile.clear();
        bar->runMenu(QStringLiteral("pdf"));
        QVERIFY(a->bgFilePath.isEmpty());
        QCOMPARE(host->delays, 0);

        QTemporaryDir outside;
        const QString text = outside.filePath(QStringLiteral("notes.txt"));
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("hello");
        file.close();
        host->pickedFile = text;
        bar->runMenu(QStringLiteral("pdf"));
        QVERIFY(a->bgFilePath.isEmpty());
        QCOMPARE(host->toasts.last().first, QStringLiteral("Please select PDF format"));

        const QString pdf = outside.filePath(QStringLiteral("paper.pdf"));
        {
            // The inner block matters: the painter and then the writer are destroyed at its end,
            // which completes the PDF on disk before the toolbar reads it.
            QPdfWriter writer(pdf);
            QPainter painter(&writer);
            painter.drawText(100, 100, QStringLiteral("page"));
        }
        host->pickedFile = pdf;
        // Taken after the rejected text file, whose toast is still in the list; the later check
        // asks that the import adds none.
        const int toasts = int(host->toasts.size());
        bar->runMenu(QStringLiteral("pdf"));
        // The stored reference starts with the {FILE} placeholder instead of the path of the
        // temporary folder the file was picked from.
        QVERIFY(a->bgFilePath.startsWith(QStringLiteral("{FILE}/")));
        QVERIFY(a->bgFilePath.contains(QStringLiteral(".pdf")));
        QCOMPARE(host->delays, 1);
        QCOMPARE(editor->entity(), a.get());
        // Extras are recorded as id, field and value joined by bars; removing the background
        // further down must record the same field with an empty value.
        QVERIFY(f.cloud->extras.last().startsWith(a->id + QStringLiteral("|bgFilePath|{FILE}/")));
        // Cloud sync is not usable here: nothing is uploaded and nothing said.
        QTest::qWait(20);
        QVERIFY(f.cloud->fileUploads.isEmpty());
        QCOMPARE(int(host->toasts.size()), toasts);
        QCOMPARE(valuesOf(bar->menuEntries()).at(6), QStringLiteral("pdfRemove"));

        bar->runMenu(QStringLiteral("pdfRemove"));
        QVERIFY(a->bgFilePath.isEmpty());
        QCOMPARE(f.cloud->extras.last(), a->id + QStringLiteral("|bgFilePath|"));
        QVERIFY(editor->pdfPageImages().isEmpty());
    }

    // The page's requests for the AI panel and the exports reach the later subsystems' services,
    // which say "not available" until installed; an image export gives back the layer it left.
    void laterServicesNotAvailable()
    {
        open(QStringLiteral("A"));
        SEditorState state(*editor, f.m.get());
        QStringList toasts;
        // Marks an error toast with a trailing "!", so the expected "not available!" checks the
        // kind along with the text.
        state.toast = [&toasts](const QString &text, PageToastKind kind) {
            toasts << text + (kind == PageToastKind::error ? QStringLiteral("!") : QString());
        };
        auto bar = toolBarFor(QStringLiteral("A"));
        editor->switchMode(QStringLiteral("FLOW"));
        bar->runMenu(QStringLiteral("imageTxt"));
        QCOMPARE(editor->mode(), QStringLiteral("TEXT"));
        // The toolbar only raises the request; this pass serves it. The layer therefore stays TEXT
        // until here, and afterwards FLOW is back and the remembered layer is cleared.
        state.requestPass();
        QCOMPARE(toasts, QStringList({"not available!"}));
        QCOMPARE(editor->mode(), QStringLiteral("FLOW"));
        QVERIFY(!editor->rememberedMode());

        bar->runMenu(QStringLiteral("print"));
        state.requestPass();
        bar->runMenu(QStringLiteral("export"));
        state.requestPass();
        bar->runMenu(QStringLiteral("ai"));
        // The AI request is served by this pass, whereas the exports go through requestPass().
        state.restorePass(false);
        // One toast for each of "imageTxt", "print", "export" and "ai".
        QCOMPARE(toasts.size(), 4);
        QVERIFY(!editor->isNeedExportFile());
        QVERIFY(!editor->isNeedOpenAi());

        // An installed service takes over.
        struct Recording : LaterEditorServices
        {
            int exports = 0;
            void showExportDialog(SEditorState &) override { ++exports; }
        };
        // Shared with the installed service, so the test can still read the counter after the
        // pass.
        auto recording = std::make_shared<Recording>();
        LaterEditorServices::install(recording);
        bar->runMenu(QStringLiteral("image"));
        state.requestPass();
        QCOMPARE(recording->exports, 1);
        // The installed service is static state that outlives this test, so it is taken out again
        // to keep the recorder from serving others.
        LaterEditorServices::install(nullptr);
    }
};

// Provides main() with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TstNoteToolbar)
#include "tst_note_toolbar.moc"
