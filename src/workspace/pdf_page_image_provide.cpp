/*
 * Decodes the rendered bytes of one PDF page into a QImage and keeps decoded pages in a cache
 * shared by the whole process. The caller waits for isReady() and then calls load(), which looks
 * in the cache first and otherwise reads the pending result, decodes it and stores the image. A
 * failure is logged and returned as text, and nothing is cached for it.
 */
#include "workspace/pdf_page_image_provide.h"

#include "workspace/workspace_log.h"

#include <QCache>
#include <QHashFunctions>

namespace {
struct CacheKey
{
    int page;
    QString documentId;
    bool operator==(const CacheKey &) const = default;
};
// Mixes the same two fields that operator== compares, so equal keys hash alike.
size_t qHash(const CacheKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.page, key.documentId, 1.0);
}
// Decoded pages, bounded by their size in KB (about 200 MB).
QCache<CacheKey, QImage> &imageCache()
{
    static QCache<CacheKey, QImage> cache(200 * 1024);
    return cache;
}
} // namespace

PdfPageImageProvide::PdfPageImageProvide(PendingPdfPage pending, int pageNumber, QString documentId,
                                         double scale)
    : m_pending(std::move(pending))
    , m_pageNumber(pageNumber)
    , m_documentId(std::move(documentId))
    , m_scale(scale)
{
}

size_t qHash(const PdfPageImageProvide &source, size_t seed)
{
    return qHashMulti(seed, source.pageNumber(), source.documentId(), 1.0);
}

QImage PdfPageImageProvide::cached() const
{
    const QImage *image = imageCache().object(CacheKey{m_pageNumber, m_documentId});
    return image ? *image : QImage();
}

bool PdfPageImageProvide::isReady() const
{
    return !cached().isNull() || m_pending.isFinished() || m_pending.isCanceled();
}

PdfPageImageProvide::Result PdfPageImageProvide::load() const
{
    Result result;
    result.image = cached();
    if (!result.image.isNull())
        return result;
    const QString context = QStringLiteral("Page: %1, DocumentId: %2").arg(m_pageNumber).arg(m_documentId);
    std::optional<PdfPageImage> page;
    // The checks come first because result() would block on a pending future and has nothing to
    // return on one without results.
    if (m_pending.isFinished() && m_pending.resultCount() > 0)
        page = m_pending.result();
    QByteArray bytes;
    if (!page) {
        // A page that rendered to nothing: the decoder gets five bytes that are no image.
        bytes = QByteArrayLiteral("error");
    } else {
        bytes = page->bytes;
        if (bytes.isEmpty()) {
            result.error = QString::number(m_pageNumber)
                + QStringLiteral(" page cannot be loaded as an image. ") + context;
            qCWarning(lcWorkspace).noquote() << result.error;
            return result;
        }
    }
    QImage image;
    if (!image.loadFromData(bytes) || image.isNull()) {
        result.error = QStringLiteral("The page image cannot be decoded. ") + context;
        qCWarning(lcWorkspace).noquote() << result.error;
        return result;
    }
    // The cache owns the new copy. Its cost is in KB and at least 1: a 1000 x 1400 image at 4
    // bytes a pixel costs 5468, so 37 of them fit. QCache deletes an entry dearer than its whole
    // limit at once, which is why the result below comes from the local image.
    imageCache().insert(CacheKey{m_pageNumber, m_documentId}, new QImage(image),
                        qMax<qsizetype>(1, image.sizeInBytes() / 1024));
    result.image = image;
    return result;
}

void PdfPageImageProvide::clearCache()
{
    imageCache().clear();
}

int PdfPageImageProvide::cacheCount()
{
    return int(imageCache().count());
}
