/*
 * Renders a PDF page to PNG bytes and derives a page height from the first page. Rendering runs in
 * the call itself, so the returned future is already finished. A failure is an empty optional
 * inside that future.
 */
#include "workspace/pdf_page_renderer.h"

#include <QBuffer>
#include <QImage>
#include <QPdfDocument>

PendingPdfPage renderPdfPage(QPdfDocument &document, int pageNumber, const QSize &size)
{
    std::optional<PdfPageImage> result;
    if (pageNumber >= 1 && pageNumber <= document.pageCount() && !size.isEmpty()) {
        const QImage image = document.render(pageNumber - 1, size);
        if (!image.isNull()) {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            if (image.save(&buffer, "PNG"))
                result = PdfPageImage{bytes, pageNumber};
        }
    }
    return QtFuture::makeReadyFuture(result);
}

int pdfPageHeightFor(const QPdfDocument &document, double pageWidth)
{
    if (document.pageCount() < 1)
        return 0;
    const QSizeF first = document.pagePointSize(0);
    if (first.width() <= 0)
        return 0;
    // For a first page of 595 x 842 points, a width of 800 gives 1132.
    return int(pageWidth * first.height() / first.width());
}
