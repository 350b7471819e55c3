#pragma once

#include "editor/page/pdf_page_image.h"

#include <QImage>
#include <QString>

#include <functional>

// The image source of one rendered page of a note's PDF background. Sources are equal when they
// name the same page of the same document, whatever their pending result, so a page decoded once
// is taken from the shared image cache while it stays there.
class PdfPageImageProvide
{
public:
    PdfPageImageProvide(PendingPdfPage pending, int pageNumber, QString documentId,
                        double scale = 1.0);

    [[nodiscard]] int pageNumber() const { return m_pageNumber; }
    [[nodiscard]] const QString &documentId() const { return m_documentId; }
    [[nodiscard]] double scale() const { return m_scale; }

    // `scale` is not compared.
    bool operator==(const PdfPageImageProvide &other) const
    {
        return m_pageNumber == other.m_pageNumber && m_documentId == other.m_documentId;
    }

    struct Result
    {
        QImage image;  // null on failure
        QString error; // with the context "Page: N, DocumentId: id"
    };
    // The decoded image from the cache, or a null image when it is not there.
    [[nodiscard]] QImage cached() const;
    // Whether the pending result has arrived (or the image is cached).
    [[nodiscard]] bool isReady() const;
    // Decodes the arrived result into the cache (at once when cached). Call when isReady().
    [[nodiscard]] Result load() const;

    // The shared cache of decoded pages (tests clear it).
    static void clearCache();
    [[nodiscard]] static int cacheCount();

private:
    PendingPdfPage m_pending;
    int m_pageNumber;
    QString m_documentId;
    double m_scale;
};

// Combines the page number, the document id and 1.0.
size_t qHash(const PdfPageImageProvide &source, size_t seed = 0);
