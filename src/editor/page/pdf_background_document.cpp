/*
 * Loads the same file into two documents: m_document answers page count and sizes, while the
 * Worker's own one renders on a pool thread. renderPage queues a job that shares the Worker and
 * returns its future. The destructor flags the Worker as abandoned, queues the release of its
 * document and waits for the pool.
 */
#include "editor/page/pdf_background_document.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QThread>
#include <QImage>
#include <QMutex>
#include <QPdfDocument>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>

// The renderer's own document, made on its thread at the first render.
struct PdfBackgroundDocument::Worker
{
    QString path;
    // Atomic because the destructor sets it while a render may be reading it on the pool's thread.
    std::atomic_bool abandoned{false};
    std::unique_ptr<QPdfDocument> document;

    std::optional<PdfPageImage> render(int number, const QSize &size)
    {
        if (abandoned.load())
            return std::nullopt;
        // A failed load leaves the object in place, so later renders do not load the file again.
        if (!document) {
            document = std::make_unique<QPdfDocument>();
            if (document->load(path) != QPdfDocument::Error::None)
                return std::nullopt;
        }
        if (number < 1 || number > document->pageCount())
            return std::nullopt;
        // Page numbers start at 1 here and at 0 in QPdfDocument, so page 1 is index 0.
        const QImage image = document->render(number - 1, size);
        // Looking again after the render spares the PNG encoding when the document was dropped
        // meanwhile.
        if (image.isNull() || abandoned.load())
            return std::nullopt;
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG"))
            return std::nullopt;
        return PdfPageImage{bytes, number};
    }
};

PdfBackgroundDocument::PdfBackgroundDocument(QString path)
    : m_path(std::move(path))
    , m_document(std::make_unique<QPdfDocument>())
    , m_pool(std::make_unique<QThreadPool>())
    , m_worker(std::make_shared<Worker>())
{
    // The Worker's document has no lock; a single thread keeps two renders from using it at once.
    m_pool->setMaxThreadCount(1);
    m_worker->path = m_path;
}

PdfBackgroundDocument::~PdfBackgroundDocument()
{
    // Set before the wait, so queued renders return at once and only one already running holds up
    // the destructor.
    m_worker->abandoned = true;
    // The renderer's document goes on the thread that made it.
    std::shared_ptr<Worker> worker = m_worker;
    m_pool->start([worker] { worker->document.reset(); });
    m_pool->waitForDone();
}

std::shared_ptr<PdfBackgroundDocument> PdfBackgroundDocument::open(const QString &path)
{
    std::shared_ptr<PdfBackgroundDocument> pdf(new PdfBackgroundDocument(path));
    if (pdf->m_document->load(path) != QPdfDocument::Error::None)
        return nullptr;
    pdf->m_pageCount = pdf->m_document->pageCount();
    // Opened off the UI thread, the document is then used (and dropped) by the page.
    if (QCoreApplication *app = QCoreApplication::instance(); app && QThread::currentThread() != app->thread()) {
        // An object can only be pushed away from the thread it lives on, so the move has to happen
        // here.
        pdf->m_document->moveToThread(app->thread());
        pdf->m_pool->moveToThread(app->thread());
    }
    return pdf;
}

QSizeF PdfBackgroundDocument::pageSize(int number) const
{
    if (number < 1 || number > m_pageCount)
        return {};
    return m_document->pagePointSize(number - 1);
}

PendingPdfPage PdfBackgroundDocument::renderPage(int number, const QSize &size)
{
    if (number < 1 || number > m_pageCount || size.isEmpty())
        return QtFuture::makeReadyFuture(std::optional<PdfPageImage>());
    std::shared_ptr<Worker> worker = m_worker;
    return QtConcurrent::run(m_pool.get(), [worker, number, size] { return worker->render(number, size); });
}
