/*
 * Turns page sizes, scroll positions and zoom into cells, tiles, steps and growth; each result
 * depends on the arguments alone. Scroll positions come in scaled and are divided by the zoom
 * before they are compared with page sizes, which are unscaled.
 */
#include "editor/page/page_geometry.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

PaintSize paintSizeFor(double width, double height, double pageWidth, double pageHeight, bool minimumFive)
{
    PaintSize size;
    if (pageWidth > 0 && pageHeight > 0) {
        if (minimumFive) {
            // A width of 2000 over 880 wide pages rounds up to 3 and is raised to 5; 5000 gives 6.
            size.columns = qMax(5, int(std::ceil(width / pageWidth)));
            size.rows = qMax(5, int(std::ceil(height / pageHeight)));
        } else {
            // Truncation can give 0 columns when the area is narrower than one page.
            size.columns = int(width / pageWidth);
            size.rows = int(height / pageHeight);
        }
    } else if (minimumFive) {
        size.columns = size.rows = 5;
    }
    size.trueWidth = size.columns * pageWidth;
    size.trueHeight = size.rows * pageHeight;
    return size;
}

RenderRegion renderRegionFor(int row, int column, double pageWidth, double pageHeight, bool around)
{
    RenderRegion region;
    region.width = 5 * pageWidth;
    region.height = 5 * pageHeight;
    int firstRow = 1;
    int firstColumn = 1;
    if (around) {
        // The offset below equals the cells skipped: row 4 starts the tiles at row 2 and shifts by
        // one page height.
        if (row > 3)
            firstRow = row - 2;
        if (column > 3)
            firstColumn = column - 2;
        region.offset = QPointF(column > 3 ? (column - 3) * pageWidth : 0.0,
                                row > 3 ? (row - 3) * pageHeight : 0.0);
    }
    for (int r = firstRow; r < firstRow + 5; ++r) {
        for (int c = firstColumn; c < firstColumn + 5; ++c)
            region.tiles.append(QString::number(r) + QLatin1Char('-') + QString::number(c));
    }
    return region;
}

int pageRowFor(double position, double scale, double pageHeight)
{
    if (pageHeight <= 0 || scale <= 0)
        return 1;
    // At zoom 0.5 with 1258 high pages, position 1500 is 3000 unscaled, which is row 3. Flooring
    // puts negative positions at row 0 or below.
    return int(std::floor(position / scale / pageHeight)) + 1;
}

int pageColumnFor(double positionX, double scale, double pageWidth)
{
    if (pageWidth <= 0 || scale <= 0)
        return 2;
    // Position 0 is column 2, the same value the guard returns.
    return int(std::floor(positionX / scale / pageWidth)) + 2;
}

double clampScale(double scale)
{
    // Rounding comes first so that steps land exactly on values such as 1.0, which the zoom
    // thresholds compare against.
    const double rounded = std::round(scale * 1e9) / 1e9;
    return qBound(kMinScale, rounded, kMaxScale);
}

QPointF zoomCorrection(double oldScale, double newScale, double contentWidth, double contentHeight)
{
    const double c = contentHeight * 0.1;
    const double w = contentWidth * 0.1;
    const double s = newScale;
    // The band is picked by the new zoom alone, so zooming in and back does not cancel out: with
    // 1000 x 800 content, 0.8 to 1.0 adds (116, 106), while 1.0 to 0.8 adds (-100, -80).
    if (s > oldScale) {
        if (s <= 0.6)
            return {w + 120, c + 130};
        if (s <= 0.8)
            return {w + 60, c + 60};
        if (s <= 1.0)
            return {w + 16, c + 26};
        if (s <= 1.5)
            return {w + 120, c + 130};
        return {w + 60, c + 60};
    }
    if (s < oldScale) {
        if (s >= 1.5)
            return {-(w + 10), -(c + 20)};
        if (s >= 1.0)
            return {-(w + 40), -(c + 60)};
        if (s >= 0.8)
            return {-w, -c};
        if (s >= 0.6)
            return {-(w + 20), -(c + 20)};
        return {-(w + 50), -(c + 60)};
    }
    return {};
}

double wheelZoomStep(double scale, bool down)
{
    // Exactly 1.0 goes down to 0.8 but up to 1.5, so both directions visit the same stops.
    if (down)
        return clampScale(scale - (scale > 1.0 ? 0.5 : 0.2));
    return clampScale(scale + (scale >= 1.0 ? 0.5 : 0.2));
}

int grownPageHeight(double noteHeight, double contentHeight, double pageHeight)
{
    return qMax(int(noteHeight + qMax(contentHeight, pageHeight)), int(6 * pageHeight));
}

int grownPageWidth(double noteWidth, double contentWidth, double pageWidth)
{
    // The 1000 decides only for narrow pages: six of 160 make just 960.
    return qMax(qMax(int(noteWidth + qMax(contentWidth, pageWidth)), int(6 * pageWidth)), 1000);
}

std::pair<int, int> pdfPagesAround(int currentPage, int pageCount)
{
    // With no pages the first number exceeds the last, an empty range.
    return {qMax(1, currentPage - 3), qMin(pageCount, currentPage + 3)};
}

QList<int> pdfPagesToDrop(const QList<int> &cached, int currentPage)
{
    QList<int> drop;
    if (cached.size() <= 10)
        return drop;
    for (int page : cached) {
        // A page exactly five away stays, so eleven cached pages centred on the current one all
        // survive.
        if (qAbs(page - currentPage) > 5)
            drop.append(page);
    }
    return drop;
}

QSizeF trueSquareFor(const TrueSquareInput &input)
{
    double width = input.textBoard.width();
    double height = input.textBoard.height();
    if (!input.textOnly) {
        double x = 0;
        double y = 0;
        for (const QPointF &p : input.diagramPoints) {
            x = std::max(x, std::trunc(p.x()) + 1);
            y = std::max(y, std::trunc(p.y()) + 1);
        }
        width = std::max(width, x + 460);
        height = std::max(height, y + 300);
        // The margin is added before the page minimum applies: a stroke reaching 800 past a
        // narrower board gives 900, wider than an 880 page.
        if (input.whiteboard.width() > width)
            width = input.whiteboard.width() + 100;
        if (input.whiteboard.height() > height)
            height = input.whiteboard.height() + 100;
    }
    width = std::max(width, input.pageWidth);
    // A PDF page height replaces the page height even when it is smaller.
    height = std::max(height, input.pdfPageHeight != 0 ? input.pdfPageHeight : input.pageHeight);
    return {width, height};
}
