#pragma once

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QStringList>

#include <optional>
#include <utility>

// The arithmetic of a note's page: page-sized cells of the paint area, the 5 x 5 tile region the
// whiteboard renders, page rows and columns of a scroll position, zoom steps and the growth of a
// note's page area. No state: EditorMachine keeps the values.

inline constexpr double kMinScale = 0.4;
inline constexpr double kMaxScale = 2.0;

struct PaintSize
{
    int columns = 0;
    int rows = 0;
    double trueWidth = 0;
    double trueHeight = 0;

    bool operator==(const PaintSize &) const = default;
};

// Page columns and rows of a paint area `width` x `height` made of `pageWidth` x `pageHeight`
// cells: rounded up and at least 5 each (`minimumFive`), or truncated without minimum (an image
// export).
[[nodiscard]] PaintSize paintSizeFor(double width, double height, double pageWidth, double pageHeight,
                                     bool minimumFive);

// The whiteboard's region of five page rows by five page columns around page row `row` and
// column `column` (both from 1): rows 1 to 5 while row <= 3, else row - 2 to row + 2 (columns
// alike). `around` false: the region at the origin (an image export).
struct RenderRegion
{
    QPointF offset;
    double width = 0;
    double height = 0;
    // The 25 tiles, each "row-column" (1-based), row by row.
    QStringList tiles;

    bool operator==(const RenderRegion &) const = default;
};
[[nodiscard]] RenderRegion renderRegionFor(int row, int column, double pageWidth, double pageHeight,
                                           bool around);

// Page row of a vertical scroll position: floor(position / scale / pageHeight) + 1.
[[nodiscard]] int pageRowFor(double position, double scale, double pageHeight);
// Page column of a horizontal scroll position: floor(position / scale / pageWidth) + 2.
[[nodiscard]] int pageColumnFor(double positionX, double scale, double pageWidth);

// A zoom clamped to 0.4 .. 2.0, with floating-point noise (0.6000000000000001) removed.
[[nodiscard]] double clampScale(double scale);

// What setScale adds to the scaled scroll positions (x horizontal, y vertical) so that the view
// keeps its centre region in sight, from the zoom before and after and the content area's size.
[[nodiscard]] QPointF zoomCorrection(double oldScale, double newScale, double contentWidth,
                                     double contentHeight);

// The zoom after one Ctrl+wheel step: down zooms out by 0.5 above 1, else by 0.2; up zooms in by
// 0.5 from 1 on, else by 0.2 (clamped).
[[nodiscard]] double wheelZoomStep(double scale, bool down);

// Growth of a note's page area: the wanted height when the user reaches the bottom edge
// (the note's height plus the larger of content and page height, at least six pages), and the
// wanted width at the right edge (the same with widths, at least six pages and 1000).
[[nodiscard]] int grownPageHeight(double noteHeight, double contentHeight, double pageHeight);
[[nodiscard]] int grownPageWidth(double noteWidth, double contentWidth, double pageWidth);

// PDF background pages kept around page `currentPage` of `pageCount`: the ones to render (three
// before to three after) and, when more than ten are cached, the ones more than five away.
[[nodiscard]] std::pair<int, int> pdfPagesAround(int currentPage, int pageCount);
[[nodiscard]] QList<int> pdfPagesToDrop(const QList<int> &cached, int currentPage);

// What the bounding box of everything drawn on a page (the area an image export lays out) is
// made of.
struct TrueSquareInput
{
    // The laid-out text board (title row and text), 0 x 0 when it is not laid out.
    QSizeF textBoard;
    // The export of the text alone: the canvases do not count.
    bool textOnly = false;
    // The top-left corners of the components of a mind map and a flowchart that are not the
    // default ones, and the points of the flowchart's free lines; a component's size does not
    // count.
    QList<QPointF> diagramPoints;
    // The largest right and bottom coordinates reached by a whiteboard stroke.
    QSizeF whiteboard;
    double pageWidth = 880;
    double pageHeight = 1258;
    // Height of one PDF background page, 0 without one.
    double pdfPageHeight = 0;
};
// The box: the text board; unless `textOnly`, widened to the diagram points (each truncated to
// an integer plus 1, then 460 right and 300 down, margins that count even without any point) and
// to the whiteboard's extent plus 100 where that reaches further; at least the page width and
// the PDF page height (else the page height).
[[nodiscard]] QSizeF trueSquareFor(const TrueSquareInput &input);
