// The page tile layer and the PDF page images: which tiles draw what, the top band, transparent
// tiles while exporting, and the image source's identity, cache and failures.

#include "editor/page/editor_machine.h"
#include "l10n/s.h"
#include "store/device.h"
#include "workspace/pdf_page_image_provide.h"
#include "workspace/pdf_page_renderer.h"
#include "workspace/render_list_panel.h"

#include <QGraphicsScene>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPromise>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The future is already finished, so a source built on it has its answer at once and no test needs
// an event loop for it.
PendingPdfPage ready(std::optional<PdfPageImage> page)
{
    return QtFuture::makeReadyFuture(std::move(page));
}

// Encodes a 40 by 60 image of one colour as PNG bytes, so a test can recognise the page by a
// single pixel after decoding.
PdfPageImage pngPage(int page, QColor color = Qt::red)
{
    QImage image(40, 60, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return {bytes, page};
}

// Names are "row-column", counted from 1 and listed row by row: allTiles(2, 1) gives "1-1" and
// "2-1".
QStringList allTiles(int rows, int columns)
{
    QStringList list;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= columns; ++c)
            list.append(QStringLiteral("%1-%2").arg(r).arg(c));
    return list;
}
} // namespace

class TestPageTiles : public QObject
{
    Q_OBJECT

    std::unique_ptr<EditorMachine> editor;

private slots:
    void initTestCase() { S::load(QLocale(QStringLiteral("en_US"))); }
    void init()
    {
        editor = std::make_unique<EditorMachine>();
        // The image cache is static and outlives each test. Two tests use page 2 of "doc-1", so a
        // leftover entry could answer for the wrong one and upset the cacheCount() checks.
        PdfPageImageProvide::clearCache();
    }
    void cleanup() { editor.reset(); }

    void onlyTilesOfTheRenderListAreDrawn()
    {
        editor->setPageTiles({5, 3, {QStringLiteral("1-1"), QStringLiteral("2-2"), QStringLiteral("5-3")}});
        RenderListPanel panel(*editor, false, false);
        // The bounds cover the whole grid, 2640 by 6290, although only three of its fifteen tiles
        // are listed.
        QCOMPARE(panel.boundingRect(), QRectF(0, 0, 3 * 880, 5 * 1258));
        QCOMPARE(panel.tileAt(1, 1), RenderListPanel::Tile::Plain);
        QCOMPARE(panel.tileAt(2, 2), RenderListPanel::Tile::Plain);
        QCOMPARE(panel.tileAt(1, 2), RenderListPanel::Tile::Empty);
        QCOMPARE(panel.tileAt(5, 3), RenderListPanel::Tile::Plain);
        // The arguments are row, then column, both from 1, so tile 2-2 starts one tile width
        // across and one tile height down.
        QCOMPARE(panel.tileRect(2, 2), QRectF(880, 1258, 880, 1258));
    }

    void topBandShiftsTheRows()
    {
        editor->setPageTiles({2, 1, allTiles(2, 1)});
        RenderListPanel panel(*editor, true, false);
        // The band adds its 90 once, above the first row: 90 + 2516 = 2606.
        QCOMPARE(panel.boundingRect().height(), 90 + 2 * 1258.0);
        QCOMPARE(panel.tileRect(1, 1).top(), 90.0);
    }

    // A PDF of 3 pages in a grid of 5 rows: rows 1 to 3 of column 1 show the pages (or loading
    // boxes until they arrive), rows 4 and 5 are plain tiles.
    void pdfPagesDownTheFirstColumn()
    {
        editor->setPageTiles({5, 2, allTiles(5, 2)});
        PdfBackground pdf;
        pdf.documentId = QStringLiteral("doc-1");
        pdf.pageCount = 0;
        pdf.pageHeight = 1100;
        editor->setPdfBackground(pdf);
        RenderListPanel panel(*editor, false, true);
        // Before the document is open no loading box shows.
        QCOMPARE(panel.tileAt(1, 1), RenderListPanel::Tile::Plain);
        // The background's page height replaces the usual 1258 even while the page count is still
        // 0.
        QCOMPARE(panel.tileHeight(), 1100.0);

        pdf.pageCount = 3;
        // Left unstarted, the promise keeps page 2 unfinished. That separates a page with an
        // unfinished future (PendingPage) from page 3, which has no entry at all (LoadingBox).
        QPromise<std::optional<PdfPageImage>> pending;
        pdf.pages.insert(1, ready(pngPage(1)));
        pdf.pages.insert(2, pending.future());
        editor->setPdfBackground(pdf);
        QCOMPARE(panel.tileAt(1, 1), RenderListPanel::Tile::PageImage);
        QCOMPARE(panel.tileAt(2, 1), RenderListPanel::Tile::PendingPage);
        QCOMPARE(panel.tileAt(3, 1), RenderListPanel::Tile::LoadingBox);
        QCOMPARE(panel.tileAt(4, 1), RenderListPanel::Tile::Plain);
        QCOMPARE(panel.tileAt(5, 1), RenderListPanel::Tile::Plain);
        QCOMPARE(panel.tileAt(1, 2), RenderListPanel::Tile::Plain);

        // A promise takes results only between start() and finish(). The panel exists already and
        // has to notice the arrival itself, hence the retrying compare.
        pending.start();
        pending.addResult(pngPage(2));
        pending.finish();
        QTRY_COMPARE(panel.tileAt(2, 1), RenderListPanel::Tile::PageImage);

        // Painting draws the page images over the tile colour.
        QGraphicsScene scene;
        scene.addItem(&panel);
        QImage shot(200, 300, QImage::Format_ARGB32);
        shot.fill(Qt::transparent);
        {
            QPainter p(&shot);
            // The aspect ratio is kept, so the scale is the smaller of 200/1760 and 300/3300, that
            // is 1/11. Pixel (50, 50) then shows scene point (550, 550), inside tile 1-1.
            scene.render(&p, QRectF(0, 0, 200, 300), QRectF(0, 0, 2 * 880, 3 * 1100));
        }
        // The scene owns its items and is destroyed before the panel, which lives on the stack;
        // without this it would delete the panel.
        scene.removeItem(&panel);
        QCOMPARE(QColor(shot.pixel(50, 50)), QColor(Qt::red));
        // Pages 1 and 2 were decoded; page 3 never had a future to load from.
        QCOMPARE(PdfPageImageProvide::cacheCount(), 2);
    }

    void exportingMakesTilesTransparent()
    {
        editor->setPageTiles({1, 1, allTiles(1, 1)});
        RenderListPanel panel(*editor, false, false);
        QGraphicsScene scene;
        scene.addItem(&panel);
        auto render = [&] {
            QImage shot(88, 125, QImage::Format_ARGB32);
            // Starting from a transparent image, the alpha read later comes from the panel's
            // painting alone: 255 for an opaque tile, 0 for none.
            shot.fill(Qt::transparent);
            QPainter p(&shot);
            scene.render(&p, QRectF(0, 0, 88, 125), QRectF(0, 0, 880, 1258));
            return shot;
        };
        QCOMPARE(qAlpha(render().pixel(40, 60)), 255);
        // Setting an export size is what switches the same panel to transparent tiles; nothing
        // else changes between the two renders.
        editor->setExportSize(QSizeF(880, 1258));
        QCOMPARE(qAlpha(render().pixel(40, 60)), 0);
        scene.removeItem(&panel);
    }

    void imageSourcesAreEqualByPageAndDocument()
    {
        const PdfPageImageProvide a(ready(pngPage(2)), 2, QStringLiteral("doc-1"), 1.0);
        // Differs from the first source in its future and its last argument, neither of which may
        // count in equality or the hash.
        const PdfPageImageProvide b(ready(std::nullopt), 2, QStringLiteral("doc-1"), 2.0);
        const PdfPageImageProvide c(ready(pngPage(2)), 2, QStringLiteral("doc-2"), 1.0);
        QVERIFY(a == b);
        QCOMPARE(qHash(a), qHash(b));
        QVERIFY(!(a == c));
        // A page decoded once comes from the cache, whatever the other source holds.
        QVERIFY(!a.load().image.isNull());
        // This source's own future holds no page, so the image can only come from the entry that
        // loading the first source left. The order of the two loads matters.
        QVERIFY(!b.load().image.isNull());
    }

    void pagesThatGiveNoImageFail()
    {
        // The expected warning has to be registered before the load that logs it, and the test
        // fails if it never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Page: 3, DocumentId: doc-1")));
        const PdfPageImageProvide nothing(ready(std::nullopt), 3, QStringLiteral("doc-1"));
        const PdfPageImageProvide::Result r1 = nothing.load();
        QVERIFY(r1.image.isNull());
        QVERIFY(r1.error.contains(QStringLiteral("Page: 3, DocumentId: doc-1")));

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^4 page cannot be loaded as an image\\.")));
        // Here the future does deliver a page, but one without bytes, so the failure comes at
        // decoding and has its own message.
        const PdfPageImageProvide empty(ready(PdfPageImage{QByteArray(), 4}), 4, QStringLiteral("doc-1"));
        const PdfPageImageProvide::Result r2 = empty.load();
        QVERIFY(r2.image.isNull());
        QVERIFY(r2.error.startsWith(QStringLiteral("4 page cannot be loaded as an image.")));
        // Neither failure may leave a cache entry.
        QCOMPARE(PdfPageImageProvide::cacheCount(), 0);
    }

    void rendersPagesOfARealPdf()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("three.pdf"));
        {
            // The inner block destroys the painter and then the writer, which completes the file
            // before it is loaded below.
            QPdfWriter writer(path);
            writer.setPageSize(QPageSize(QPageSize::A4));
            QPainter p(&writer);
            for (int page = 0; page < 3; ++page) {
                // The writer starts out on its first page, so a break before page 0 would make
                // four pages.
                if (page > 0)
                    writer.newPage();
                p.fillRect(QRect(0, 0, writer.width(), writer.height()), Qt::blue);
            }
        }
        QPdfDocument document;
        QCOMPARE(document.load(path), QPdfDocument::Error::None);
        QCOMPARE(document.pageCount(), 3);
        // A4 is 595 by 842 points: 880 wide pages are 1245 high (cut, not rounded).
        const QSizeF points = document.pagePointSize(0);
        QCOMPARE(pdfPageHeightFor(document, 880), int(880 * points.height() / points.width()));
        // 880 * 842 / 595 is about 1245.3.
        QCOMPARE(pdfPageHeightFor(document, 880), 1245);
        const PendingPdfPage page2 = renderPdfPage(document, 2, QSize(2 * 880, 2 * 1244));
        // Checked first because result() would block until an unfinished future is done.
        QVERIFY(page2.isFinished());
        QVERIFY(page2.result().has_value());
        QCOMPARE(page2.result()->pageNumber, 2);
        const PdfPageImageProvide source(page2, 2, QStringLiteral("three"));
        const QImage image = source.load().image;
        // The image has exactly the requested size, even though 1244 is not the height computed
        // above.
        QCOMPARE(image.size(), QSize(1760, 2488));
        QCOMPARE(QColor(image.pixel(800, 1200)), QColor(Qt::blue));
        // Page numbers count from 1, so 4 lies past the end of this document and gives a finished
        // future without a page.
        QVERIFY(!renderPdfPage(document, 4, QSize(10, 10)).result().has_value());
    }
};

QTEST_MAIN(TestPageTiles)
#include "tst_page_tiles.moc"
