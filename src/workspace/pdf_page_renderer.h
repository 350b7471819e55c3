#pragma once

#include "editor/page/pdf_page_image.h"

#include <QSize>

class QPdfDocument;

// Renders page `pageNumber` (1-based) of an open PDF as a PNG image of `size`. Nothing when the
// page does not exist or renders to an empty image.
[[nodiscard]] PendingPdfPage renderPdfPage(QPdfDocument &document, int pageNumber, const QSize &size);

// The height of a page `pageWidth` wide with the first page's height-to-width ratio, cut to a
// whole number; 0 when the document has no page.
[[nodiscard]] int pdfPageHeightFor(const QPdfDocument &document, double pageWidth);
