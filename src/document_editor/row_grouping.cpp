/*
 * Arranges blocks into horizontal bands and shares out a band's width among its cells.
 */
#include "document_editor/row_grouping.h"

// The numbers 0, 2, 2, 0, 2 give a lone block, a row of two, a lone block and a one-cell row.
QList<RowGroup> groupIntoRows(const QList<int>& inds)
{
    QList<RowGroup> groups;
    const int count = int(inds.size());
    int i = 0;
    while (i < count) {
        const int ind = inds.at(i);
        if (ind == 0) {
            groups.append(RowGroup{i, 1, false});
            ++i;
            continue;
        }
        int j = i + 1;
        while (j < count && inds.at(j) == ind)
            ++j;
        groups.append(RowGroup{i, j - i, true});
        i = j;
    }
    return groups;
}

// Weights 1, 0, 2 over a width of 400 count as 1, 1, 2 and give 100, 100, 200.
QList<double> rowCellWidths(const QList<int>& weights, double width)
{
    double total = 0;
    for (int weight : weights)
        total += qMax(1, weight);
    QList<double> widths;
    widths.reserve(weights.size());
    for (int weight : weights)
        widths.append(total > 0 ? width * qMax(1, weight) / total : 0.0);
    return widths;
}
