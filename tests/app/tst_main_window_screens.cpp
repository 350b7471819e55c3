// The main window as a new user sees it: theme and language changes reach every visible pane at
// once, the desktop's own light/dark setting is followed under the "system" theme, the tree and
// the note list open their menus on a right click, and the settings page names the real folder.

#include "main_window_fixture.h"

#include "app/router.h"
#include "document_editor/default_document_layout.h"
#include "document_editor/emoji_sequences.h"
#include "editor/screen/editor_board.h"
#include "editor/page/editor_machine.h"
#include "editor/screen/empty_note_tips.h"
#include "editor/page/note_page_scene.h"
#include "editor/screen/s_editor.h"
#include "editor/toolbars/tool_bar.h"
#include "export/export_content_state.h"
#include "export/export_dialogs.h"
#include "export/export_pdf_page.h"
#include "export/transfer_pages.h"
#include "workspace/radio_select_list.h"
#include "l10n/s.h"
#include "store/app_theme.h"
#include "store/credential_store.h"
#include "store/data_folder.h"
#include "store/device.h"
#include "store/note_machine.h"
#include "store/preference_store.h"
#include "workspace/back_title_bar.h"
#include "workspace/fold_list.h"
#include "workspace/fold_tree_model.h"
#include "workspace/s_app_bar_search.h"
#include "workspace/search_bar_controller.h"
#include "workspace/setting_form_row.h"
#include "workspace/settings_page.h"

#include "document/code_node.h"
#include "document/horizontal_rule_node.h"
#include "document/image_node.h"
#include "document/list_item_node.h"
#include "document/markdown/markdown_reader.h"
#include "document/mutable_document.h"
#include "document/paragraph_node.h"
#include "document/table_node.h"
#include "workspace/note_opener.h"
#include "workspace/workspace_context.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardPaths>
#include <QUrl>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QTemporaryDir>
#include <QPrinter>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "workspace/pc_view.h"
#include "workspace/left_side.h"

namespace {

// From the first to the last column of `area` in `image` that holds a pixel differing clearly
// from the area's top-left pixel (its background); 0 when none does.
int inkWidth(const QImage &image, const QRect &area)
{
    const QRect box = area & image.rect();
    if (box.isEmpty())
        return 0;
    const QColor background = image.pixelColor(box.topLeft());
    int first = -1;
    int last = -1;
    for (int x = box.left(); x <= box.right(); ++x) {
        for (int y = box.top(); y <= box.bottom(); ++y) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - background.red()) + qAbs(c.green() - background.green())
                    + qAbs(c.blue() - background.blue()) > 90) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

// Counts the paint events of the widgets it filters.
struct PaintCount : QObject
{
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

} // namespace

class TestMainWindowScreens : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainWindowFixture> m_app;

    // The window as the program assembles it, on a fresh data folder, in English, under `mode`.
    bool start(ThemeMode mode = ThemeMode::Light)
    {
        m_app = std::make_unique<MainWindowFixture>();
        if (!m_app->start())
            return false;
        notes().setThemeLanguage(QStringLiteral("en"), QStringLiteral("US"));
        notes().setThemeMode(mode);
        return true;
    }

    NoteMachine &notes() const { return m_app->notes(); }
    AppLifecycleReactor &shell() const { return m_app->root().shell(); }
    MainWindow *window() const { return &m_app->window(); }

    template <typename T>
    T *find(const QString &name) const
    {
        T *found = window()->findChild<T *>(name);
        if (!found)
            qWarning() << "not found:" << name;
        return found;
    }

    static QColor textColourOf(const QLabel *label) { return label->palette().color(QPalette::WindowText); }

    // Answers the file dialogs of export and import with fixed paths.
    struct FixedDialogs final : ExportPlatform
    {
        QString chooseSavePath(QWidget *, const QString &, const QString &, const QString &) override { return save; }
        QStringList chooseImportFiles(QWidget *) override { return files; }
        QString chooseImportFolder(QWidget *) override { return folder; }
        bool askPrint(QPrinter &printer, QWidget *) override
        {
            ++printAsked;
            if (printTo.isEmpty())
                return false;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(printTo);
            return true;
        }
        int printAsked = 0;
        QString printTo;
        QString save;
        QStringList files;
        QString folder;
    };

    // Each block of `nodes` as kind and plain text (pictures by their caption, tables by rows).
    static QStringList blockSummary(const QList<DocumentNodePtr> &nodes)
    {
        QStringList out;
        for (const DocumentNodePtr &node : nodes) {
            if (auto *table = dynamic_cast<const TableNode *>(node.get())) {
                QStringList rows;
                for (const QStringList &row : table->rows())
                    rows.append(row.join(QLatin1Char(',')));
                out.append(QStringLiteral("TABLE ") + rows.join(QLatin1Char('|')));
            } else if (auto *image = dynamic_cast<const ImageNode *>(node.get())) {
                out.append(QStringLiteral("IMG ") + image->altText());
            } else if (auto *code = dynamic_cast<const CodeNode *>(node.get())) {
                out.append(QStringLiteral("CODE ") + code->plainText());
            } else if (auto *item = dynamic_cast<const ListItemNode *>(node.get())) {
                const QString kind = item->type() == ListItemType::checkbox ? QStringLiteral("TODO%1").arg(item->isCheck())
                                     : item->type() == ListItemType::ordered ? QStringLiteral("OL")
                                     : item->type() == ListItemType::unordered ? QStringLiteral("UL")
                                                                              : QStringLiteral("QUOTE");
                out.append(kind + QString::number(item->indent()) + QLatin1Char(' ') + item->plainText());
            } else if (auto *paragraph = dynamic_cast<const ParagraphNode *>(node.get())) {
                if (paragraph->plainText().isEmpty())
                    continue; // the empty paragraphs that end a note
                const QString type = paragraph->blockType();
                out.append((type.isEmpty() ? QStringLiteral("P") : QStringLiteral("P[") + type + QLatin1Char(']'))
                           + QLatin1Char(' ') + paragraph->plainText());
            } else if (dynamic_cast<const HorizontalRuleNode *>(node.get())) {
                out.append(QStringLiteral("HR"));
            }
        }
        return out;
    }

    // Every text block of the open note shows ink in `shot` (the page area from its top-left
    // corner), and the picture its blue.
    void checkBlocksDrawn(const QImage &shot) const
    {
        DefaultDocumentLayout *layout = m_app->scene()->textLayout();
        QVERIFY(layout);
        const double ratio = double(shot.width()) / m_app->editor().pageWidth();
        const QColor background = shot.pixelColor(shot.width() - 2, 2);
        for (const DocumentNodePtr &node : m_app->document().nodes()) {
            const auto *text = dynamic_cast<const TextNode *>(node.get());
            const bool picture = dynamic_cast<const ImageNode *>(node.get()) != nullptr;
            if ((!text || text->plainText().trimmed().isEmpty()) && !picture)
                continue;
            const std::optional<QRectF> caret =
                layout->getRectForPosition(DocumentPosition(node->id(), node->beginningPosition()));
            QVERIFY(caret);
            const QRectF band = layout->mapRectToScene(*caret);
            int ink = 0;
            int blue = 0;
            const int top = int(band.top() * ratio);
            const int bottom = qMin(shot.height() - 1, int(band.bottom() * ratio) + int(60 * ratio));
            for (int y = top; y <= bottom; y += 2) {
                for (int x = 0; x < shot.width(); x += 2) {
                    const QColor c = shot.pixelColor(x, y);
                    ink += qAbs(c.lightness() - background.lightness()) > 80;
                    blue += c.blue() > 200 && c.red() < 60 && c.green() < 60;
                }
            }
            const QString what = text ? text->plainText().left(20) : QStringLiteral("picture");
            QVERIFY2(ink > 0, qPrintable(what));
            if (picture)
                QVERIFY2(blue > 20, qPrintable(what));
        }
    }

private slots:
    void cleanup() { m_app.reset(); }

    // The window's first frame is the home page as it stays: the caption bar of the other pages is
    // gone before it is drawn, and the keyboard focus the home page takes when the window becomes
    // active repaints none of it.
    void firstFrameIsNotPaintedTwice()
    {
        m_app = std::make_unique<MainWindowFixture>();
        m_app->build();
        QWidget *caption = m_app->window().findChild<QWidget *>(QStringLiteral("windowCaption"));
        QVERIFY(caption);
        m_app->window().show();
        QVERIFY(caption->isHidden());
        QVERIFY(m_app->show());
        auto *home = m_app->window().findChild<PcView *>();
        QVERIFY(home);

        PaintCount count;
        QWidget *pane = home->leftSide();
        pane->installEventFilter(&count);
        QVERIFY(home->isVisible());
        auto *other = new QLineEdit(&m_app->window());
        other->setGeometry(0, 0, 1, 1);
        other->show();
        for (QWidget *to : {static_cast<QWidget *>(other), static_cast<QWidget *>(home)}) {
            to->setFocus(Qt::OtherFocusReason);
            QTRY_VERIFY(to->hasFocus());
        }
        QTest::qWait(50);
        QCOMPARE(count.paints, 0);
        pane->removeEventFilter(&count);
        delete other;
    }
    // The window becoming active or inactive (as it does just after its first frame) repaints no row
    // of the home page's lists while their colours are the same either way, as the themes give
    // them; a list whose colours do differ then is repainted.
    void activationRepaintsListsOnlyForOtherColours_data()
    {
        QTest::addColumn<bool>("otherInactiveColours");
        QTest::newRow("theme colours") << false;
        QTest::newRow("other inactive selection") << true;
    }
    void activationRepaintsListsOnlyForOtherColours()
    {
        QFETCH(bool, otherInactiveColours);
        m_app = std::make_unique<MainWindowFixture>();
        QVERIFY(m_app->start());
        QList<QAbstractItemView *> lists;
        for (QAbstractItemView *view : m_app->window().findChildren<QAbstractItemView *>()) {
            if (view->isVisible() && view->window() == &m_app->window())
                lists.append(view);
        }
        QVERIFY(!lists.isEmpty());
        QVERIFY(m_app->window().findChild<FoldList *>()->isVisible());
        if (otherInactiveColours) {
            for (QAbstractItemView *view : lists) {
                QPalette palette = view->palette();
                palette.setColor(QPalette::Inactive, QPalette::Highlight, QColor(0xC0, 0x20, 0x20));
                view->setPalette(palette);
            }
        }
        QTest::qWait(50);

        PaintCount count;
        for (QAbstractItemView *view : lists)
            view->viewport()->installEventFilter(&count);
        for (QEvent::Type type : {QEvent::WindowDeactivate, QEvent::WindowActivate}) {
            QEvent change(type);
            QCoreApplication::sendEvent(&m_app->window(), &change);
            QTest::qWait(30);
        }
        if (otherInactiveColours)
            QVERIFY(count.paints >= lists.size());
        else
            QCOMPARE(count.paints, 0);
        for (QAbstractItemView *view : lists)
            view->viewport()->removeEventFilter(&count);
    }

    // "Export to Txt/Markdown" in the note toolbar asks for the type and saves an archive with the
    // note's file; the work folder is gone afterwards.
    void toolbarExportsTheNote()
    {
        auto dialogs = std::make_shared<FixedDialogs>();
        m_app = std::make_unique<MainWindowFixture>();
        m_app->exportPlatform = dialogs;
        dialogs->save = m_app->documentsFolder() + QStringLiteral("/saved");
        QVERIFY(m_app->start());
        auto *toolBar = window()->findChild<ToolBar *>();
        QVERIFY(toolBar);
        toolBar->runMenu(QStringLiteral("export"));
        ExportDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = window()->findChild<ExportDialog *>()) != nullptr);
        dialog->list()->tap(1);
        dialog->submit();
        QTRY_VERIFY(QFileInfo::exists(dialogs->save + QStringLiteral(".zip")));
        QVERIFY(QFileInfo(dialogs->save + QStringLiteral(".zip")).size() > 0);
        // The work folder goes once the archive is in place.
        QTRY_VERIFY(QDir(m_app->dataFolder()).entryList({QStringLiteral("export*")}, QDir::AllEntries).isEmpty());
    }

    // "Export to PDF/Print" in the note toolbar opens "/pdf" with the note's pages; a cancelled
    // print dialog leaves the page as it was, the download icon saves the PDF (no work folder left
    // behind) and closes the page; printing goes through the same pages.
    void pdfPageSavesAndPrints()
    {
        auto dialogs = std::make_shared<FixedDialogs>();
        m_app = std::make_unique<MainWindowFixture>();
        m_app->exportPlatform = dialogs;
        dialogs->save = m_app->documentsFolder() + QStringLiteral("/note");
        QVERIFY(m_app->start());
        auto *toolBar = window()->findChild<ToolBar *>();
        QVERIFY(toolBar);
        toolBar->runMenu(QStringLiteral("print"));
        ExportPdfPage *page = nullptr;
        QTRY_VERIFY((page = qobject_cast<ExportPdfPage *>(shell().router()->topPage())) != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(page->isPreviewShown(), 5000);
        QVERIFY(!page->state().previewPages.isEmpty());
        QCOMPARE(page->state().fileTitle, m_app->editor().pdfExportTitle());

        page->findChild<QToolButton *>(QStringLiteral("pdfPrint"))->click();
        QCOMPARE(dialogs->printAsked, 1);
        QCOMPARE(shell().router()->topPage(), page);

        page->findChild<QToolButton *>(QStringLiteral("pdfSave"))->click();
        const QString pdf = dialogs->save + QStringLiteral(".pdf");
        QTRY_VERIFY(QFileInfo::exists(pdf));
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.read(5) == "%PDF-");
        QVERIFY(QDir(m_app->dataFolder()).entryList({QStringLiteral("export*")}, QDir::AllEntries).isEmpty());
        QTRY_VERIFY(!qobject_cast<ExportPdfPage *>(shell().router()->topPage()));

        dialogs->printTo = m_app->documentsFolder() + QStringLiteral("/printed.pdf");
        toolBar = window()->findChild<ToolBar *>();
        QVERIFY(toolBar);
        toolBar->runMenu(QStringLiteral("print"));
        QTRY_VERIFY((page = qobject_cast<ExportPdfPage *>(shell().router()->topPage())) != nullptr);
        // Pressed before the pages are ready: printed once they are.
        page->findChild<QToolButton *>(QStringLiteral("pdfPrint"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(dialogs->printTo).size() > 0, 5000);
        QCOMPARE(dialogs->printAsked, 2);
    }

    // "Export all content to image" with a transparent background writes a PNG (under a .png name
    // even when another extension was chosen) whose page corner is transparent; cancelling the
    // dialog from the flowchart layer goes back to the flowchart.
    void imageExport()
    {
        auto dialogs = std::make_shared<FixedDialogs>();
        m_app = std::make_unique<MainWindowFixture>();
        m_app->exportPlatform = dialogs;
        dialogs->save = m_app->documentsFolder() + QStringLiteral("/page.jpg");
        QVERIFY(m_app->start());
        auto *toolBar = window()->findChild<ToolBar *>();
        QVERIFY(toolBar);
        toolBar->runMenu(QStringLiteral("image"));
        ExportImgDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = window()->findChild<ExportImgDialog *>()) != nullptr);
        dialog->list()->tap(1);
        dialog->submit();
        const QString png = dialogs->save + QStringLiteral(".png");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(png), 5000);
        const QImage image(png, "PNG");
        QVERIFY(!image.isNull());
        QVERIFY(image.width() >= 880);
        QCOMPARE(qAlpha(image.pixel(image.width() - 1, image.height() - 1)), 0);
        QTRY_VERIFY(!m_app->editor().maxWidth());
        QTRY_COMPARE(m_app->editor().mode(), QStringLiteral("TEXT"));
        QVERIFY(!QFileInfo::exists(dialogs->save));

        QTest::qWait(1100); // the dialog flag clears a second after the dialog
        m_app->editor().switchMode(QStringLiteral("FLOW"));
        QTRY_VERIFY((toolBar = window()->findChild<ToolBar *>()) != nullptr);
        toolBar->runMenu(QStringLiteral("image"));
        ExportImgDialog *second = nullptr;
        QTRY_VERIFY((second = window()->findChild<ExportImgDialog *>()) != nullptr);
        second->cancel();
        QTRY_COMPARE(m_app->editor().mode(), QStringLiteral("FLOW"));
    }

    // "/import" and "/export" are real pages: files chosen on the import page become notes of
    // the tree, and the export page saves an archive.
    void importAndExportPages()
    {
        auto dialogs = std::make_shared<FixedDialogs>();
        m_app = std::make_unique<MainWindowFixture>();
        m_app->exportPlatform = dialogs;
        QVERIFY(m_app->start());
        const QString file = m_app->documentsFolder() + QStringLiteral("/Imported.v2.md");
        {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write("hello\r\nworld");
        }
        dialogs->files = {file};
        QVERIFY(shell().router()->pushNamed(QStringLiteral("/import")));
        auto *importPage = qobject_cast<ImportPage *>(shell().router()->topPage());
        QVERIFY(importPage);
        const qsizetype before = notes().foldList.size();
        importPage->findChild<QPushButton *>(QStringLiteral("importFiles"))->click();
        QTRY_COMPARE(notes().foldList.size(), before + 1);
        const std::shared_ptr<Entity> note = notes().entityVos.value(notes().foldList.last());
        QCOMPARE(note->title, QStringLiteral("Imported"));
        QTRY_VERIFY(shell().router()->topName() != QLatin1String("/import"));

        dialogs->save = m_app->documentsFolder() + QStringLiteral("/all.zip");
        QVERIFY(shell().router()->pushNamed(QStringLiteral("/export")));
        auto *exportPage = qobject_cast<ExportPage *>(shell().router()->topPage());
        QVERIFY(exportPage);
        exportPage->findChild<QPushButton *>(QStringLiteral("exportMarkdown"))->click();
        QTRY_VERIFY(QFileInfo::exists(dialogs->save));
        QTRY_VERIFY(!exportPage->running());
    }

    // A note with every block kind, a picture in the middle, a Chinese paragraph and emoji,
    // imported from a folder through the import page, exports whole: to Markdown that a
    // standard reader reads as tables, to-dos, code and pictures (and that imports back to the
    // same blocks), to a PDF holding every text with its emoji drawn, and to a PNG that shows
    // every block of the page, also after scrolling to the end.
    void everyBlockExportsWhole()
    {
        const QString cmark = QStandardPaths::findExecutable(QStringLiteral("cmark-gfm"));
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
        QVERIFY2(!cmark.isEmpty() && !pdftotext.isEmpty() && !pdftoppm.isEmpty(),
                 "cmark-gfm and poppler-utils (scripts/install-deps)");
        auto dialogs = std::make_shared<FixedDialogs>();
        m_app = std::make_unique<MainWindowFixture>();
        m_app->exportPlatform = dialogs;
        QVERIFY(m_app->start(QSize(1160, 720)));
        const QString docs = m_app->documentsFolder();
        const QString source = docs + QStringLiteral("/in");
        QVERIFY(QDir().mkpath(source + QStringLiteral("/Day 1 (a)")));
        QImage blue(80, 60, QImage::Format_RGB32);
        blue.fill(QColor(0, 0, 255));
        QVERIFY(blue.save(source + QStringLiteral("/Day 1 (a)/pic.png")));
        const QByteArray markdown =
            "# Top heading\n\nPlain **bold** text with a [link](https://example.com/a).\n\n"
            "\xE4\xB8\xAD\xE6\x96\x87\xE6\xAE\xB5\xE8\x90\xBD\xEF\xBC\x8C\xE4\xBD\xA0\xE5\xA5\xBD\xE3\x80\x82\n\n"
            "Emoji line \xF0\x9F\x93\x9D \xE2\x98\x80 end.\n\n"
            "* one\n* two\n  * nested\n1. first\n2. second\n- [ ] open task\n- [x] done task\n\n"
            "> a quote\n\n![pic](Day%201%20(a)/pic.png)\n\n"
            "```js\nlet a = 1;\n\nlet b = 2;\n```\n\n"
            "| Name | Size |\n| :--- | ---: |\n| alpha | 1 |\n| beta | 2 |\n\n---\n\n## End of note\n\nLast words.\n";
        {
            QFile file(source + QStringLiteral("/Day 1 (a).md"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(markdown);
        }
        // Imported through the page, as a user does.
        dialogs->folder = source;
        QVERIFY(shell().router()->pushNamed(QStringLiteral("/import")));
        auto *importPage = qobject_cast<ImportPage *>(shell().router()->topPage());
        QVERIFY(importPage);
        importPage->findChild<QPushButton *>(QStringLiteral("importFolder"))->click();
        QTRY_VERIFY(shell().router()->topName() != QLatin1String("/import"));
        std::shared_ptr<Entity> note;
        notes().entityVos.forEach([&](const QString &, const std::shared_ptr<Entity> &e) {
            if (e && e->title == QLatin1String("Day 1 (a)"))
                note = e;
        });
        QVERIFY(note);
        shell().workspace()->opener().open(note->id, NoteOpener::Options());
        QTRY_VERIFY_WITH_TIMEOUT(m_app->editor().entity() == note.get() && !m_app->editor().isInit()
                                     && m_app->textLayer(),
                                 5000);
        const QStringList blocks = blockSummary(m_app->document().nodes());
        QVERIFY2(blocks.contains(QStringLiteral("IMG pic")), qPrintable(blocks.join('|')));
        QVERIFY2(blocks.contains(QStringLiteral("CODE let a = 1;\n \nlet b = 2;")), qPrintable(blocks.join('|')));
        QVERIFY2(blocks.contains(QStringLiteral("TABLE Name,Size|alpha,1|beta,2")), qPrintable(blocks.join('|')));
        QVERIFY2(blocks.contains(QStringLiteral("TODO10 done task")), qPrintable(blocks.join('|')));

        // Markdown: read by a standard reader, every picture resolves, and it imports back.
        dialogs->save = docs + QStringLiteral("/md");
        auto *toolBar = window()->findChild<ToolBar *>();
        QVERIFY(toolBar);
        toolBar->runMenu(QStringLiteral("export"));
        ExportDialog *typeDialog = nullptr;
        QTRY_VERIFY((typeDialog = window()->findChild<ExportDialog *>()) != nullptr);
        typeDialog->submit();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(dialogs->save + QStringLiteral(".zip")).size() > 0, 5000);
        const QString unpacked = docs + QStringLiteral("/md-out");
        QCOMPARE(QProcess::execute(QStringLiteral("python3"),
                                   {QStringLiteral("-c"),
                                    QStringLiteral("import sys,zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])"),
                                    dialogs->save + QStringLiteral(".zip"), unpacked}),
                 0);
        const QString name = QStringLiteral("Day 1 (a)-") + note->id;
        const QString mdFile = unpacked + QLatin1Char('/') + name + QStringLiteral(".md");
        QProcess reader;
        reader.start(cmark, {QStringLiteral("-e"), QStringLiteral("table"), QStringLiteral("-e"),
                             QStringLiteral("tasklist"), mdFile});
        QVERIFY(reader.waitForFinished(10000));
        const QString html = QString::fromUtf8(reader.readAllStandardOutput());
        for (const QString &expected :
             {QStringLiteral("<table>"), QStringLiteral("<td align=\"left\">alpha</td>"), QStringLiteral("<th align=\"right\">Size</th>"),
              QStringLiteral("type=\"checkbox\" disabled=\"\" /> open task"),
              QStringLiteral("checked=\"\" disabled=\"\" /> done task"),
              QStringLiteral("<pre><code class=\"language-js\">let a = 1;\n \nlet b = 2;\n</code></pre>"),
              QStringLiteral("<li>nested</li>"), QStringLiteral("<h2>End of note</h2>"),
              QString::fromUtf8("\xE4\xB8\xAD\xE6\x96\x87\xE6\xAE\xB5\xE8\x90\xBD"),
              QString::fromUtf8("Emoji line \xF0\x9F\x93\x9D \xE2\x98\x80 end.")}) {
            QVERIFY2(html.contains(expected), qPrintable(expected + QStringLiteral("\n---\n") + html));
        }
        static const QRegularExpression image(QStringLiteral("<img src=\"([^\"]+)\""));
        const QRegularExpressionMatch picture = image.match(html);
        QVERIFY2(picture.hasMatch(), qPrintable(html));
        QVERIFY2(QFileInfo::exists(unpacked + QLatin1Char('/') + QUrl::fromPercentEncoding(picture.captured(1).toUtf8())),
                 qPrintable(picture.captured(1)));
        // Imported back: the same blocks under its title line.
        dialogs->folder = unpacked;
        QVERIFY(shell().router()->pushNamed(QStringLiteral("/import")));
        importPage = qobject_cast<ImportPage *>(shell().router()->topPage());
        QVERIFY(importPage);
        importPage->findChild<QPushButton *>(QStringLiteral("importFolder"))->click();
        QTRY_VERIFY(shell().router()->topName() != QLatin1String("/import"));
        std::shared_ptr<Entity> back;
        notes().entityVos.forEach([&](const QString &, const std::shared_ptr<Entity> &e) {
            if (e && e->title == QStringLiteral("Day 1 (a)-") + note->id.section(QLatin1Char('.'), 0, 0))
                back = e;
        });
        QVERIFY(back);
        const std::shared_ptr<Entity> loaded = notes().getEntityDetailById(back->id);
        QVERIFY(loaded && loaded->content);
        QStringList again = blockSummary(deserializeMarkdownToDocument(*loaded->content, false));
        QCOMPARE(again.takeFirst(), QStringLiteral("P[header1] Day 1 (a)"));
        QCOMPARE(again, blocks);

        // PDF: every text is there, and the emoji are drawn (yellow and orange pixels, which
        // nothing else on the page has).
        dialogs->save = docs + QStringLiteral("/note");
        toolBar = window()->findChild<ToolBar *>();
        toolBar->runMenu(QStringLiteral("print"));
        ExportPdfPage *pdfPage = nullptr;
        QTRY_VERIFY((pdfPage = qobject_cast<ExportPdfPage *>(shell().router()->topPage())) != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(pdfPage->isPreviewShown(), 10000);
        pdfPage->findChild<QToolButton *>(QStringLiteral("pdfSave"))->click();
        const QString pdf = dialogs->save + QStringLiteral(".pdf");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(pdf).size() > 0, 10000);
        QProcess text;
        text.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(10000));
        const QString printed = QString::fromUtf8(text.readAllStandardOutput());
        for (const QString &expected :
             {QStringLiteral("Top heading"), QStringLiteral("open task"), QStringLiteral("let b = 2;"),
              QStringLiteral("alpha"), QStringLiteral("End of note"), QStringLiteral("Last words."),
              QStringLiteral("Emoji line"), QStringLiteral("end."),
              QString::fromUtf8("\xE4\xB8\xAD\xE6\x96\x87\xE6\xAE\xB5\xE8\x90\xBD")})
            QVERIFY2(printed.contains(expected), qPrintable(expected + QStringLiteral("\n---\n") + printed));
        const QString rendered = docs + QStringLiteral("/page");
        QCOMPARE(QProcess::execute(pdftoppm, {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"), pdf,
                                              rendered}),
                 0);
        int warm = 0;
        for (const QString &page : QDir(docs).entryList({QStringLiteral("page*.png")})) {
            const QImage image(docs + QLatin1Char('/') + page);
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    warm += c.red() > 200 && c.green() > 120 && c.blue() < 90;
                }
            }
        }
        QVERIFY2(warm > 20, qPrintable(QString::number(warm)));

        // PNG of the text page: every block shows, the picture in the middle and the blocks
        // below it; then the same after scrolling to the end, the top heading included.
        QTRY_VERIFY(!qobject_cast<ExportPdfPage *>(shell().router()->topPage()));
        QTRY_VERIFY_WITH_TIMEOUT(m_app->editor().entity() && !m_app->editor().isInit() && m_app->textLayer(), 5000);
        for (const bool scrolled : {false, true}) {
            if (scrolled) {
                m_app->pageView()->verticalScrollBar()->setValue(m_app->pageView()->verticalScrollBar()->maximum());
                QTest::qWait(300);
            }
            QTest::qWait(1100); // the dialog flag clears a second after the last dialog
            dialogs->save = docs + (scrolled ? QStringLiteral("/scrolled") : QStringLiteral("/shot"));
            toolBar = window()->findChild<ToolBar *>();
            QVERIFY(toolBar);
            toolBar->runMenu(QStringLiteral("imageTxt"));
            ExportImgDialog *imageDialog = nullptr;
            QTRY_VERIFY((imageDialog = window()->findChild<ExportImgDialog *>()) != nullptr);
            imageDialog->submit();
            const QString png = dialogs->save + QStringLiteral(".png");
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(png), 8000);
            QTRY_VERIFY(!m_app->editor().maxWidth());
            const QImage shot(png, "PNG");
            QVERIFY(!shot.isNull());
            checkBlocksDrawn(shot);
        }
    }

    // Dark and back: the menu pane, its rows, the tree and the note text all change at once.
    void themeReachesEveryPane()
    {
        QVERIFY(start());
        auto *pane = find<QWidget>(QStringLiteral("menuPane"));
        auto *trash = find<QLabel>(QStringLiteral("recycleLabel"));
        auto *files = find<QLabel>(QStringLiteral("fileCenterText"));
        auto *tree = find<FoldList>(QStringLiteral("foldList"));
        QVERIFY(pane && trash && files && tree);
        QVERIFY(pane->palette().color(QPalette::Window).lightness() > 128);
        QVERIFY(textColourOf(files).lightness() < 128);

        notes().setThemeMode(ThemeMode::Dark);
        QVERIFY(shell().usesDarkTheme());
        QCOMPARE(pane->palette().color(QPalette::Window), currentAppTheme().palette.onPrimary);
        QVERIFY(pane->palette().color(QPalette::Window).lightness() < 128);
        QVERIFY(textColourOf(files).lightness() > 128);
        QVERIFY(textColourOf(trash).lightness() > 128);
        QCOMPARE(tree->viewport()->palette().color(QPalette::Base), currentAppTheme().palette.onPrimary);
        // The note text is laid out again in the dark theme's colours.
        QTRY_VERIFY(m_app->scene() && m_app->scene()->textLayout());
        QCOMPARE(m_app->scene()->textLayout()->palette().dark, true);
        QCOMPARE(m_app->scene()->textLayout()->palette().onSurface, currentAppTheme().palette.onSurface);

        notes().setThemeMode(ThemeMode::Light);
        QVERIFY(pane->palette().color(QPalette::Window).lightness() > 128);
        QVERIFY(textColourOf(files).lightness() < 128);
    }

    // Under "system" the desktop's own setting decides, also when it changes while running.
    void systemThemeFollowsTheDesktop()
    {
        QVERIFY(start(ThemeMode::System));
        QPalette desktop = QGuiApplication::palette();
        desktop.setColor(QPalette::Window, Qt::white);
        shell().setDesktopPaletteSource([&desktop] { return desktop; });
        QEvent first(QEvent::ThemeChange);
        QCoreApplication::sendEvent(window(), &first);
        QTRY_VERIFY(!shell().usesDarkTheme());

        desktop.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
        QEvent change(QEvent::ThemeChange);
        QCoreApplication::sendEvent(window(), &change);
        QTRY_VERIFY(shell().usesDarkTheme());
        QCOMPARE(currentAppTheme(), shell().darkTheme());
        QVERIFY(find<QWidget>(QStringLiteral("menuPane"))->palette().color(QPalette::Window).lightness() < 128);

        // A fixed theme ignores the desktop.
        notes().setThemeMode(ThemeMode::Light);
        QVERIFY(!shell().usesDarkTheme());
        QEvent again(QEvent::ThemeChange);
        QCoreApplication::sendEvent(window(), &again);
        QTest::qWait(20);
        QVERIFY(!shell().usesDarkTheme());
    }

    // Chinese and back: the menu rows, the login row and the search hints speak the new language
    // at once.
    void languageReachesEveryPane()
    {
        QVERIFY(start());
        const QString englishFiles = S::current().files();
        notes().setThemeLanguage(QStringLiteral("zh"), QStringLiteral("CN"));
        QTRY_COMPARE(find<QLabel>(QStringLiteral("fileCenterText"))->text(), S::current().files());
        QVERIFY(S::current().files() != englishFiles);
        QCOMPARE(find<QLabel>(QStringLiteral("settingsText"))->text(), S::current().setting());
        QCOMPARE(find<QLabel>(QStringLiteral("recycleLabel"))->text(), S::current().recycle());
        const auto loginShown = [this] {
            const QWidget *row = window()->findChild<QWidget *>(QStringLiteral("loginRow"));
            const QList<QLabel *> texts = row ? row->findChildren<QLabel *>() : QList<QLabel *>();
            return std::any_of(texts.begin(), texts.end(), [](const QLabel *l) { return l->text() == S::current().login(); });
        };
        QTRY_VERIFY(loginShown());
        // The search fields' hints: the note list's and the in-note search bar's.
        auto *listSearch = find<SearchBarController>(QStringLiteral("searchBarController"));
        QVERIFY(listSearch);
        QCOMPARE(listSearch->field()->hintText(), S::current().search());
        auto *noteSearch = find<SAppBarSearch>(QStringLiteral("noteSearchField"));
        QVERIFY(noteSearch);
        QCOMPARE(noteSearch->hintText(), S::current().search2());

        notes().setThemeLanguage(QStringLiteral("en"), QStringLiteral("US"));
        QTRY_COMPARE(find<QLabel>(QStringLiteral("fileCenterText"))->text(), englishFiles);
        QCOMPARE(listSearch->field()->hintText(), QStringLiteral("Search"));
    }

    // A new text size from the settings reaches the panes at once: the rows of the tree and of the
    // note list grow with it, and the tips of an empty note take the height their larger text
    // needs instead of being cut.
    void fontSizeReachesEveryPane()
    {
        QVERIFY(start());
        const QString before = notes().curEntityId;
        auto *create = find<QAbstractButton>(QStringLiteral("createController"));
        QVERIFY(create);
        QTest::mouseClick(create, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(notes().curEntityId != before && m_app->editor().entity()
                                     && m_app->editor().entity()->id == notes().curEntityId && !m_app->editor().isInit(),
                                 10000);
        QTRY_VERIFY(m_app->host() && m_app->screen().tips()->isTipsShown());
        QLabel *tips = m_app->screen().tips()->tipsLabel();
        auto *list = find<QListView>(QStringLiteral("noteList"));
        auto *tree = find<FoldList>(QStringLiteral("foldList"));
        QVERIFY(tips && list && tree);
        // The new note's rows ("Untitled") and the tree's "All notes" row.
        const auto rowOf = [](QAbstractItemView *view, const QString &text) {
            const QModelIndexList hits = view->model()->match(view->model()->index(0, 0), Qt::DisplayRole, text, 1,
                                                              Qt::MatchExactly | Qt::MatchRecursive);
            return hits.isEmpty() ? QRect() : view->visualRect(hits.first());
        };
        const QString untitled = S::current().untitled();
        const auto widths = [&] {
            QRect listRow = rowOf(list, untitled);
            listRow = QRect(listRow.left() + 36, listRow.top() + 8, 150, 22); // the title line
            const QImage treeImage = tree->viewport()->grab().toImage();
            return QList<int>{inkWidth(list->viewport()->grab().toImage(), listRow),
                              inkWidth(treeImage, rowOf(tree, untitled)),
                              inkWidth(treeImage, rowOf(tree, S::current().all()))};
        };
        QTRY_VERIFY(rowOf(list, untitled).isValid() && rowOf(tree, untitled).isValid());
        const QList<int> small = widths();
        const int tipsHeight = tips->height();

        notes().setThemeFontSize(22);
        QTRY_VERIFY2(tips->height() > tipsHeight * 1.2,
                     qPrintable(QStringLiteral("%1 -> %2").arg(tipsHeight).arg(tips->height())));
        QCOMPARE(tips->height(), tips->heightForWidth(tips->width()));
        QTest::qWait(50);
        const QList<int> large = widths();
        for (int i = 0; i < small.size(); ++i)
            QVERIFY2(small.at(i) > 40 && large.at(i) > small.at(i) * 1.2,
                     qPrintable(QStringLiteral("place %1: %2 -> %3").arg(i).arg(small.at(i)).arg(large.at(i))));
    }

    // The settings page: its back arrow stands out on the dark page; the data row names the
    // real folder.
    void settingsPageInTheDark()
    {
        QVERIFY(start());
        notes().setThemeMode(ThemeMode::Dark);
        QVERIFY(shell().router()->pushNamed(QStringLiteral("/settings")));
        auto *page = qobject_cast<SettingsPage *>(shell().router()->topPage());
        QVERIFY(page);
        auto *back = page->findChild<QToolButton *>(QStringLiteral("backButton"));
        QVERIFY(back);
        const QImage arrow = back->icon().pixmap(24, 24).toImage();
        int lit = 0;
        for (int y = 0; y < arrow.height(); ++y)
            for (int x = 0; x < arrow.width(); ++x)
                lit += qAlpha(arrow.pixel(x, y)) > 128 && QColor(arrow.pixel(x, y)).lightness() > 160;
        QVERIFY2(lit > 10, qPrintable(QString::number(lit)));
        if (SettingFormRow *row = page->row(QStringLiteral("fileLocationRow"))) {
            QVERIFY(!row->subtitle().contains(QLatin1Char('\\')));
            QVERIFY(row->subtitle().startsWith(QLatin1Char('/')));
        }
    }

    // A title of keycaps ("1️⃣", a digit, U+FE0F and U+20E3) is drawn whole wherever it shows: in
    // the title field, the note list and the tree each keycap is as wide as any colour emoji,
    // not a digit and an empty key side by side.
    void keycapsAreDrawnWhole()
    {
        if (colorEmojiFamily().isEmpty())
            QSKIP("no colour emoji font installed");
        QVERIFY(start());
        QLineEdit *title = m_app->screen().board()->titleField();
        auto *list = find<QListView>(QStringLiteral("noteList"));
        auto *tree = find<FoldList>(QStringLiteral("foldList"));
        QVERIFY(title && list && tree);
        // The width of what is drawn in the title field, the list row's title line and the tree row
        // of the note called `text`.
        const auto drawnWidths = [&](const QString &text) {
            title->setFocus();
            title->selectAll();
            // Typed through the input method, as emoji are.
            QInputMethodEvent typed;
            typed.setCommitString(text);
            QApplication::sendEvent(title, &typed);
            const auto rowOf = [&text](QAbstractItemView *view) {
                const QModelIndexList hits = view->model()->match(view->model()->index(0, 0), Qt::DisplayRole, text, 1,
                                                                  Qt::MatchExactly | Qt::MatchRecursive);
                return hits.isEmpty() ? QRect() : view->visualRect(hits.first());
            };
            [&] { QTRY_VERIFY(rowOf(list).isValid() && rowOf(tree).isValid()); }();
            QRect listRow = rowOf(list);
            listRow = QRect(listRow.left() + 36, listRow.top() + 8, 120, 22); // the title line
            return QList<int>{inkWidth(title->grab().toImage(), title->rect()),
                              inkWidth(list->viewport()->grab().toImage(), listRow),
                              inkWidth(tree->viewport()->grab().toImage(), rowOf(tree))};
        };
        const QString rocket = QString::fromUtf8("🚀");
        const QList<int> rockets = drawnWidths(rocket.repeated(4));
        const QList<int> keycaps = drawnWidths(QStringLiteral("1\uFE0F\u20E3").repeated(4));
        QCOMPARE(rockets.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QVERIFY2(rockets.at(i) > 20, qPrintable(QString::number(i)));
            // Four digits more (about 30 pixels) when the keycaps are broken.
            QVERIFY2(qAbs(keycaps.at(i) - rockets.at(i)) <= 8,
                     qPrintable(QStringLiteral("place %1: keycaps %2, rockets %3").arg(i).arg(keycaps.at(i)).arg(rockets.at(i))));
        }
    }

    // A right click on a note in the tree and in the note list opens the note's menu.
    void rightClickOpensTheMenus()
    {
        QVERIFY(start());
        auto *tree = find<FoldList>(QStringLiteral("foldList"));
        auto *list = find<QListView>(QStringLiteral("noteList"));
        QVERIFY(tree && list);
        QTRY_VERIFY(list->model()->rowCount() > 0);

        const auto rightClick = [](QAbstractItemView *view, const QModelIndex &index) {
            const QPoint at = view->visualRect(index).center();
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
            QCoreApplication::sendEvent(view->viewport(), &event);
        };
        rightClick(list, list->model()->index(0, 0));
        QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QCOMPARE(menu->objectName(), QStringLiteral("rowMenu"));
        QVERIFY(!menu->actions().isEmpty());
        menu->close();
        QTRY_VERIFY(!QApplication::activePopupWidget());

        // The tree: the first note row shown.
        QModelIndex note;
        const std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
            for (int r = 0; r < tree->model()->rowCount(parent) && !note.isValid(); ++r) {
                const QModelIndex index = tree->model()->index(r, 0, parent);
                if (FoldTreeModel::kindOf(index) == FoldTreeModel::Kind::Note && tree->visualRect(index).height() > 0)
                    note = index;
                else
                    walk(index);
            }
        };
        QTRY_VERIFY((walk(QModelIndex()), note.isValid()));
        rightClick(tree, note);
        QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
        auto *treeMenu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QCOMPARE(treeMenu->objectName(), QStringLiteral("foldItemMenu"));
        QVERIFY(!treeMenu->actions().isEmpty());
        treeMenu->close();
    }
};

QTEST_MAIN(TestMainWindowScreens)
#include "tst_main_window_screens.moc"
