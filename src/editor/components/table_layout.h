#pragma once

#include <QList>
#include <QString>

#include <optional>

// The table block's geometry, without a view: column pixel widths, block height, scrolling
// shadows and the column drag.

// The width the table block may use: the editor's content width (already less the side bar,
// lowered by another 235 on a non-phone device while the side bar shows), at most the page
// width, less 26 on "Phone", 60 on "Pad" and 40 elsewhere.
[[nodiscard]] double tableAvailableWidth(double contentWidth, double pageWidth, bool sideBarShown,
                                         const QString& deviceType);

// The grid's inner width: the available width less 146.
[[nodiscard]] double tableInnerWidth(double availableWidth);

// The pixel width of every column followed by 16 for the row-tool column: the stored units
// times 20, or, without stored widths, an even split of `inner` bounded to 40..400.
[[nodiscard]] QList<double> tableColumnWidths(int columnCount, const std::optional<QList<int>>& colWidth,
                                              double inner);

// The block height: 36 per row plus 41 while selected (room for the column tools), else 5.
[[nodiscard]] double tableBlockHeight(int rowCount, bool isSelected);

// Which edge shadows a horizontally scrolled grid shows.
struct TableShadows
{
    bool overflow = false;
    bool left = false;
    bool right = false;
};
[[nodiscard]] TableShadows tableShadows(double totalWidth, double inner, double scrollOffset, bool isSelected);

// The new width of a column while its handle is dragged: the tool width plus three times the
// pointer's move, at least 40.
[[nodiscard]] double tableDraggedWidth(double toolWidth, double fromX, double toX);

// The cell alignment used for an alignment string: "center" and "right" as they are, anything
// else "left".
[[nodiscard]] QString tableCellAlignment(const std::optional<QStringList>& colAlign, int column);
