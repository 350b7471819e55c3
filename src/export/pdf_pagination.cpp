/*
 * Walks the blocks once, keeping an estimated position and closing the current page when a block
 * passes its end.
 */
#include "export/pdf_pagination.h"

#include <algorithm>

QList<QList<DocumentNodePtr>>
paginateForPdf(const QList<DocumentNodePtr> &nodes,
               const std::function<std::optional<double>(const DocumentNodePtr &)> &caretBottom, double pageWidth)
{
    const double pageHeight = (pageWidth - 80) / 0.7;
    // A pageWidth of 780 gives a height of 1000, so pages end at 960, 2000 and 3000.
    const auto pageEnd = [pageHeight](int n) { return pageHeight * n - (n == 1 ? 40 : 0); };
    QList<QList<DocumentNodePtr>> pages;
    QList<DocumentNodePtr> current;
    int n = 1;
    double estimate = 0;
    double previousHeight = 0;
    for (const DocumentNodePtr &node : nodes) {
        std::optional<double> bottom = caretBottom ? caretBottom(node) : std::nullopt;
        // A known position replaces the estimate, so guessed heights don't accumulate errors.
        if (bottom)
            estimate = *bottom;
        else
            estimate += previousHeight;
        previousHeight = node->height() > 0 ? node->height() : 24;
        if (estimate >= pageEnd(n)) {
            pages.append(current);
            current.clear();
            ++n;
        }
        current.append(node);
    }
    if (!current.isEmpty())
        pages.append(current);
    return pages;
}
