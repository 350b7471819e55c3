#pragma once

#include <QByteArray>
#include <QFuture>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// One rendered page of a note's PDF background: the encoded image (PNG) and its page number.
struct PdfPageImage
{
    QByteArray bytes;
    int pageNumber = 0;
};

// The pending result of rendering one page: an image, or nothing when the page gave none.
using PendingPdfPage = QFuture<std::optional<PdfPageImage>>;

// The grid of page-sized tiles under a note's layers, as the editor measures it.
struct PageTiles
{
    int rows = 0;
    int columns = 0;
    // The tiles to draw, each "row-column" with 1-based numbers ("3-1").
    QStringList renderList;

    bool operator==(const PageTiles &) const = default;
};

// The open PDF background of a note.
struct PdfBackground
{
    QString documentId;
    // 0 until the document has been opened.
    int pageCount = 0;
    // 0 while no PDF background is open; else the page width times the first page's
    // height-to-width ratio, cut to a whole number.
    int pageHeight = 0;
    // Page number → pending rendered image.
    QMap<int, PendingPdfPage> pages;
};
