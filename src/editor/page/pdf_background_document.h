#pragma once

#include "editor/page/pdf_page_image.h"

#include <QSize>
#include <QSizeF>
#include <QString>

#include <memory>

class QPdfDocument;
class QThreadPool;

// A PDF file opened as the background of a note's pages. Page images are rendered (and encoded
// as PNG) on a thread of the document's own, so the page never waits for them; at most one page
// is rendered at a time. Dropping the document abandons the renders that have not started.
class PdfBackgroundDocument
{
public:
    // Opens a local PDF file; none when it cannot be read as a PDF. May run on any thread: the
    // document then belongs to the application's thread.
    [[nodiscard]] static std::shared_ptr<PdfBackgroundDocument> open(const QString &path);
    ~PdfBackgroundDocument();
    PdfBackgroundDocument(const PdfBackgroundDocument &) = delete;
    PdfBackgroundDocument &operator=(const PdfBackgroundDocument &) = delete;

    [[nodiscard]] const QString &path() const { return m_path; }
    [[nodiscard]] int pageCount() const { return m_pageCount; }
    // Size of page `number` (from 1) in points; empty outside the document.
    [[nodiscard]] QSizeF pageSize(int number) const;
    // Page `number` rendered at `size` pixels as a PNG image; nothing for a page outside the
    // document, an empty size or a page that renders to nothing.
    [[nodiscard]] PendingPdfPage renderPage(int number, const QSize &size);

private:
    struct Worker;
    explicit PdfBackgroundDocument(QString path);

    QString m_path;
    int m_pageCount = 0;
    std::unique_ptr<QPdfDocument> m_document;
    std::unique_ptr<QThreadPool> m_pool;
    std::shared_ptr<Worker> m_worker;
};
