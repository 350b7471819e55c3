#pragma once

#include <QList>

// One horizontal band of the page: a lone block or a row of blocks side by side.
struct RowGroup {
    int first = 0;
    int count = 1;
    // True for blocks with a non-zero row-group number (a single such block is a one-cell row).
    bool isRow = false;

    friend bool operator==(const RowGroup&, const RowGroup&) = default;
};

// Groups blocks by their row-group numbers `ind` in document order: adjacent blocks sharing a
// non-zero number form one row; a block with 0 stands alone; two runs with the same number
// separated by another block are two rows.
[[nodiscard]] QList<RowGroup> groupIntoRows(const QList<int>& inds);

// The widths of a row's cells: the width shared in proportion to the weights (a weight below 1
// counts as 1).
[[nodiscard]] QList<double> rowCellWidths(const QList<int>& weights, double width);
