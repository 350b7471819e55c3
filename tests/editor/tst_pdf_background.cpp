// The PDF background of a note: a PDF written by the test is found, opened and rendered behind
// the page (page height from the first page, the first pages cached as PNG images rendered off
// the UI thread, the page area grown for every page); a missing file is waited for, a damaged
// one reported, and neither changes the note.

#include "editor_fixture.h"

#include "editor/page/pdf_background_document.h"
#include "editor/screen/pdf_background_poll.h"
#include "l10n/s.h"
#include "store/device.h"

#include <QFile>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QThread>
#include <QtTest>

namespace {

// A PDF of `pages` pages of `size`, each with its number written on it.
void writePdf(const QString &path, int pages, const QPageSize &size = QPageSize(QPageSize::A4))
{
    QPdfWriter writer(path);
    writer.setPageSize(size);
    writer.setResolution(72);
    QPainter painter(&writer);
    for (int page = 1; page <= pages; ++page) {
        if (page > 1)
            writer.newPage();
        QFont font = painter.font();
        font.setPixelSize(80);
        painter.setFont(font);
        painter.drawText(QRect(0, 0, 400, 200), Qt::AlignCenter, QString::number(page));
        painter.fillRect(QRect(50, 300, 200, 200), Qt::black);
    }
}

} // namespace

class TstPdfBackground : public QObject
{
    Q_OBJECT

    std::unique_ptr<NoteFolder> folder;
    std::unique_ptr<QTemporaryDir> files;
    std::unique_ptr<EditorMachine> editor;
    std::unique_ptr<PdfBackgroundPoll> poll;
    QStringList errors;

    // Opens a note whose background is `path` (through the poll's path resolution).
    std::shared_ptr<Entity> openWithBackground(const QString &path)
    {
        auto note = makeNote(QStringLiteral("text\n\n"), QStringLiteral("pdf note"));
        note->bgFilePath = QStringLiteral("{FILE}/") + QFileInfo(path).fileName();
        editor->reInit(note);
        editor->reInitDone();
        poll = std::make_unique<PdfBackgroundPoll>(*editor, nullptr);
        poll->resolvePath = [path](const QString &) { return path; };
        poll->onError = [this](const QString &error) { errors << error; };
        return note;
    }

private slots:
    void initTestCase()
    {
        S::load(QLocale(QStringLiteral("en_US")));
        Device::setInfo({{QStringLiteral("width"), 1100.0}, {QStringLiteral("height"), 700.0},
                         {QStringLiteral("type"), QStringLiteral("Pc")}});
    }

    void init()
    {
        folder = std::make_unique<NoteFolder>();
        files = std::make_unique<QTemporaryDir>();
        editor = std::make_unique<EditorMachine>();
        useFastTimings(*editor);
        editor->timings.pdfPoll = 5;
        editor->timings.pdfSquare = 1;
        errors.clear();
    }

    void cleanup()
    {
        poll.reset();
        editor.reset();
        files.reset();
        folder.reset();
    }

    // Three A4 pages: the page height from page 1, pages 1 to 3 rendered at twice the page size
    // and cached, the page area grown for all three pages.
    void rendersFirstPages()
    {
        const QString path = files->filePath(QStringLiteral("three.pdf"));
        writePdf(path, 3);
        const std::shared_ptr<Entity> note = openWithBackground(path);
        poll->start();
        QVERIFY(poll->isPolling());
        QTRY_COMPARE(poll->status(), PdfBackgroundPoll::Status::Ready);
        QVERIFY(!poll->isPolling());

        const std::shared_ptr<PdfBackgroundDocument> document = editor->pdfDocument();
        QVERIFY(document);
        // Opened off the UI thread, the document belongs to it afterwards.
        QCOMPARE(editor->pageCount(), 3);
        const QSizeF first = document->pageSize(1);
        const int height = int(editor->pageWidth() * first.height() / first.width());
        QVERIFY(qAbs(height - 1245) <= 1); // A4 on a page 880 wide
        QCOMPARE(int(editor->pdfPageHeight()), height);
        QCOMPARE(int(editor->pageHeight()), height);
        QCOMPARE(*poll->totalPdfHeight(), 3.0 * height);

        const QMap<int, PendingPdfPage> pages = editor->pdfPageImages();
        QCOMPARE(pages.keys(), QList<int>({1, 2, 3}));
        for (auto it = pages.cbegin(); it != pages.cend(); ++it) {
            PendingPdfPage pending = *it;
            QTRY_VERIFY(pending.isFinished());
            const std::optional<PdfPageImage> image = pending.result();
            QVERIFY(image);
            QCOMPARE(image->pageNumber, it.key());
            const QImage decoded = QImage::fromData(image->bytes, "PNG");
            QCOMPARE(decoded.size(), QSize(int(2 * editor->pageWidth()), 2 * height));
        }
        // The note's page grows to hold every PDF page.
        QTRY_VERIFY(note->height >= 3 * height);
        QVERIFY(errors.isEmpty());
    }

    // Rendering never runs on the thread that asks for it.
    void rendersOffTheCallingThread()
    {
        const QString path = files->filePath(QStringLiteral("one.pdf"));
        writePdf(path, 1);
        const std::shared_ptr<PdfBackgroundDocument> document = PdfBackgroundDocument::open(path);
        QVERIFY(document);
        QThread *renderThread = nullptr;
        PendingPdfPage pending = document->renderPage(1, QSize(200, 280));
        // The future's continuation runs where the render ran.
        QFuture<void> probe = pending.then([&renderThread](const std::optional<PdfPageImage> &) {
            renderThread = QThread::currentThread();
        });
        QTRY_VERIFY(probe.isFinished());
        QVERIFY(renderThread);
        QVERIFY(renderThread != QThread::currentThread());
        QVERIFY(pending.result().has_value());
    }

    // Later pages of another size keep the height of page 1; only five pages render at first.
    void heightFromFirstPageOnly()
    {
        const QString path = files->filePath(QStringLiteral("seven.pdf"));
        {
            QPdfWriter writer(path);
            writer.setPageSize(QPageSize(QPageSize::A4));
            writer.setResolution(72);
            QPainter painter(&writer);
            for (int page = 1; page < 7; ++page) {
                writer.setPageSize(QPageSize(page % 2 ? QPageSize::A5 : QPageSize::Letter));
                writer.newPage();
            }
        }
        openWithBackground(path);
        poll->start();
        QTRY_COMPARE(poll->status(), PdfBackgroundPoll::Status::Ready);
        const QSizeF first = editor->pdfDocument()->pageSize(1);
        QCOMPARE(int(editor->pdfPageHeight()), int(editor->pageWidth() * first.height() / first.width()));
        QCOMPARE(editor->pageCount(), 7);
        QCOMPARE(editor->pdfPageImages().keys(), QList<int>({1, 2, 3, 4, 5}));
    }

    // A file that is not there yet is waited for; once it arrives, it is shown.
    void missingFileIsWaitedFor()
    {
        const QString path = files->filePath(QStringLiteral("later.pdf"));
        const std::shared_ptr<Entity> note = openWithBackground(path);
        poll->start();
        QTRY_VERIFY(poll->lastError().contains(QStringLiteral("not found")));
        QVERIFY(poll->isPolling());
        QCOMPARE(poll->status(), PdfBackgroundPoll::Status::Waiting);
        QVERIFY(errors.isEmpty());
        writePdf(path, 1);
        QTRY_COMPARE(poll->status(), PdfBackgroundPoll::Status::Ready);
        QVERIFY(poll->lastError().isEmpty());
    }

    // A damaged file stops the poll with an error; the note keeps its reference and text, the
    // page its normal size, and no page is drawn.
    void damagedFileReportsAndKeepsNote()
    {
        const QString path = files->filePath(QStringLiteral("broken.pdf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("this is not a PDF file at all\n");
        file.close();
        const std::shared_ptr<Entity> note = openWithBackground(path);
        const QString reference = note->bgFilePath;
        const double pageHeight = editor->pageHeight();
        poll->start();
        QTRY_COMPARE(poll->status(), PdfBackgroundPoll::Status::Failed);
        QVERIFY(!poll->isPolling());
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors.first().contains(path));
        QCOMPARE(note->bgFilePath, reference);
        QVERIFY(note->content->startsWith(QStringLiteral("text")));
        QCOMPARE(editor->pdfPageHeight(), 0.0);
        QCOMPARE(editor->pageHeight(), pageHeight);
        QVERIFY(editor->pdfPageImages().isEmpty());
        QVERIFY(!editor->pdfDocument());
    }

    // Removing the background while the file is awaited stops the poll at its next tick.
    void removedBackgroundStopsPoll()
    {
        const std::shared_ptr<Entity> note = openWithBackground(files->filePath(QStringLiteral("never.pdf")));
        poll->start();
        QVERIFY(poll->isPolling());
        note->bgFilePath.clear();
        QTRY_VERIFY(!poll->isPolling());
        QCOMPARE(poll->status(), PdfBackgroundPoll::Status::Idle);
    }
};

QTEST_MAIN(TstPdfBackground)
#include "tst_pdf_background.moc"
