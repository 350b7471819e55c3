#pragma once

#include "drawing_board/paint_contents/paint_content.h"
#include "drawing_board/stroke_box.h"
#include "drawing_board/utils/path_items.h"

#include <QColor>
#include <QPointF>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A stroke record in memory, read once from its text and kept beside it, so
// undo, redo, scrolling and the lasso never read the text again.
struct StrokeRecord {
    QString paintType;           // the stored kind name
    QColor color{0xFF000000u};   // the ink colour as stored (the display rule applies when drawing)
    double thickness = 4.0;
    PathItems path; // packed when every item allows it
    std::vector<QPointF> controlEnds; // ("x2", "y2") of the items flagged HasControlEnd, in order
    bool hasPath = true;              // false: "path" is null (a moved shape)
    QPointF startPoint;
    QPointF endPoint;
    StrokeBox bounds;
    std::optional<int> widthType{}; // absent when the text lacks it
    // A "picture" record: the attachment reference and the picture's size.
    QString picture;
    double pictureWidth = 0;
    double pictureHeight = 0;
    // False when the text is not a stroke record that can be read: it is kept
    // as it is, draws nothing and is never selected or rewritten.
    bool readable = true;

    [[nodiscard]] std::optional<PaintType> type() const { return paintTypeFromName(paintType); }
    [[nodiscard]] bool isPicture() const { return paintType == QLatin1String("picture"); }
    bool operator==(const StrokeRecord &) const = default;
};

// Parses a path item text ("x-y" or "x-y-w"); minus signs of negative numbers
// are told apart from the separators. An item with fewer than two numbers is
// unreadable; a third part that is no number gives no width.
[[nodiscard]] PathItem parsePathItem(std::string_view text);

// The text form of a string path item: "x-y" or "x-y-w".
[[nodiscard]] std::string pathItemText(double x, double y, std::optional<double> w = std::nullopt);

// Reads one stroke record text. A text that is not a JSON object, or whose
// "path" cannot be read, gives an unreadable record. Records without bounds get
// them computed from their points (a circle from the square around its centre).
[[nodiscard]] StrokeRecord readStrokeRecord(std::string_view text);
// The same; `givesTextBack` tells whether appendRecordText() makes exactly `text` again from the
// record (true for the texts the board writes, checked number by number while reading).
[[nodiscard]] StrokeRecord readStrokeRecord(std::string_view text, bool &givesTextBack);

// The stored text of a record: members in the fixed order "paintType",
// "startPoint", "endPoint", "path" (the JSON text of the item list, or "null"
// without a path), "color", "thickness", "xLeft", "xRight", "yTop", "yBottom",
// "widthType" (null when absent); no white space; doubles with a fraction.
[[nodiscard]] std::string writeStrokeRecord(const StrokeRecord &record);

// The stored text of a record made again, appended to `out`: for a record whose path is packed
// or absent it is written straight from the packed numbers, without a JSON document, else by
// writeStrokeRecord(). The same record always gives the same text, so a loaded text this makes
// again byte for byte need not be kept beside its record (recordTextIs()).
void appendRecordText(std::string &out, const StrokeRecord &record);

// Whether appendRecordText() makes exactly `text` from `record`.
[[nodiscard]] bool recordTextIs(const StrokeRecord &record, std::string_view text);

// A copy of `record` moved by `d`: points, bounds and items moved and rounded to
// 2 decimals. Unreadable string items and widths that were not numbers are
// dropped; a record without items gets no path.
[[nodiscard]] StrokeRecord movedRecord(const StrokeRecord &record, const QPointF &d);

// The record's box.
[[nodiscard]] inline const StrokeBox &recordBox(const StrokeRecord &record) { return record.bounds; }

// The drawable of a record on a board whose top-left corner is at `viewOffset`
// of the canvas, with the display colour of the theme; nullptr for records that
// draw nothing (text, picture, an unreadable record, a pen without points).
[[nodiscard]] PaintContentPtr dataToPaintContent(const StrokeRecord &record, std::optional<int> index,
                                                 const QPointF &viewOffset, bool isDark);
