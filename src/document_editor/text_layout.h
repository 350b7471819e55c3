#pragma once

#include "document/text_node_position.h"

#include <QPointF>
#include <QRectF>
#include <optional>

// The box of one character and its reading direction.
struct TextBox {
    QRectF rect;
    Qt::LayoutDirection direction = Qt::LeftToRight;
};

// Geometry questions about one laid-out text, in the text's own coordinates. Before the text is
// laid out the position queries answer offset -1 (or none) and the caret queries throw
// DocumentException.
class TextLayout {
public:
    virtual ~TextLayout() = default;

    virtual TextNodePosition getPositionAtOffset(const QPointF& offset) const = 0;
    // Top-left point of the caret at the position.
    virtual QPointF getOffsetAtPosition(const TextNodePosition& position) const = 0;
    virtual QPointF getOffsetForCaret(const TextNodePosition& position) const = 0;
    virtual double getHeightForCaret(const TextNodePosition& position) const = 0;
    virtual double getLineHeightAtPosition(const TextNodePosition& position) const = 0;
    virtual TextBox getCharacterBox(const TextNodePosition& position) const = 0;
    virtual TextNodeSelection getWordSelectionAt(const TextNodePosition& position) const = 0;
    virtual TextNodePosition getPositionAtStartOfLine(const TextNodePosition& position) const = 0;
    virtual TextNodePosition getPositionAtEndOfLine(const TextNodePosition& position) const = 0;
    virtual std::optional<TextNodePosition> getPositionOneLineUp(const TextNodePosition& position) const = 0;
    virtual std::optional<TextNodePosition> getPositionOneLineDown(const TextNodePosition& position) const = 0;
    virtual TextNodePosition getPositionInFirstLineAtX(double x) const = 0;
    virtual TextNodePosition getPositionInLastLineAtX(double x) const = 0;
    virtual bool isTextAtOffset(const QPointF& offset) const = 0;
};
