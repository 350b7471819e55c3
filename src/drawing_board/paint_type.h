#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// The whiteboard's tool and stroke kinds. Records store a kind by its name
// ("smoothLine"), never by its position.
enum class PaintType {
    simpleLine,   // freehand pen without smoothing, one width
    straightLine, // from the start to the end point
    rectangle,    // start and end point as opposite corners
    square,       // anchored at the start point
    circle,       // centred on the start point, through the end point
    ellipse,      // inscribed in the rectangle of start and end point
    text,         // no stroke is made with it
    eraser,
    picture,      // background picture record
    smoothLine,   // pen with pressure widths and smoothing; the default tool
    defaultPen,   // "no tool remembered" of the one-shot eraser; never stored
    lightPen,     // highlighter
    selectPen,    // older lasso, only read from records
    selectPenNew, // lasso of the move tool
    empty,        // hides a selected stroke in the deep layer; never stored
};

// The stored name of a kind ("smoothLine").
[[nodiscard]] QString paintTypeName(PaintType type);
// The kind a stored name denotes; none for any other text.
[[nodiscard]] std::optional<PaintType> paintTypeFromName(QStringView name);

// The five shapes: drawn from a start and an end point, no path items.
[[nodiscard]] bool isShapeType(PaintType type);
