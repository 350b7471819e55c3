/*
 * Computes the table block's geometry from plain arguments; no function keeps state or needs
 * another called first. The available width feeds the inner width, which serves as `inner` for
 * both the column split and the shadow test.
 */
#include "editor/components/table_layout.h"

#include <algorithm>

double tableAvailableWidth(double contentWidth, double pageWidth, bool sideBarShown, const QString& deviceType)
{
    double c = contentWidth;
    // The side bar comes off before the page limit: content 1200 with a page of 800 becomes 965,
    // then 800, so it costs nothing there.
    if (deviceType != QLatin1String("Phone") && sideBarShown)
        c -= 235;
    double w = std::min(c, pageWidth);
    if (deviceType == QLatin1String("Phone"))
        w -= 26;
    else if (deviceType == QLatin1String("Pad"))
        w -= 60;
    else
        w -= 40;
    return w;
}

double tableInnerWidth(double availableWidth)
{
    return availableWidth - 146;
}

QList<double> tableColumnWidths(int columnCount, const std::optional<QList<int>>& colWidth, double inner)
{
    QList<double> widths;
    if (!colWidth || colWidth->isEmpty()) {
        // The lower bound beats fitting: 20 columns in 600 get 40 each, not 30, and overflow.
        const double each = columnCount > 0 ? std::clamp(inner / columnCount, 40.0, 400.0) : 0.0;
        for (int i = 0; i < columnCount; ++i)
            widths.append(each);
    } else {
        // A column without a stored width (a list shorter than the row) gets the new-column 4 units.
        for (int i = 0; i < columnCount; ++i)
            widths.append((i < colWidth->size() ? colWidth->at(i) : 4) * 20.0);
    }
    widths.append(16);
    return widths;
}

double tableBlockHeight(int rowCount, bool isSelected)
{
    return rowCount * 36.0 + (isSelected ? 41 : 5);
}

TableShadows tableShadows(double totalWidth, double inner, double scrollOffset, bool isSelected)
{
    TableShadows s;
    const double need = isSelected ? totalWidth + 16 : totalWidth - 16;
    // At total 610 and inner 600 the grid fits unselected (594) but overflows selected (626).
    if (need <= inner)
        return s;
    s.overflow = true;
    s.left = scrollOffset != 0;
    // For total 900 and inner 600, the right shadow lasts until offset 268 unselected, 289
    // selected.
    s.right = scrollOffset + (isSelected ? -15 : 6) < totalWidth - inner - 26;
    return s;
}

double tableDraggedWidth(double toolWidth, double fromX, double toX)
{
    return std::max(40.0, toolWidth + 3 * (toX - fromX));
}

QString tableCellAlignment(const std::optional<QStringList>& colAlign, int column)
{
    if (!colAlign || column < 0 || column >= colAlign->size())
        return QStringLiteral("left");
    const QString& a = colAlign->at(column);
    if (a == QLatin1String("center") || a == QLatin1String("right"))
        return a;
    return QStringLiteral("left");
}
