#pragma once

#include "document_editor/blinking_caret.h"

// The iOS handle of a caret: the blinking caret itself, caret height high, 2 wide, square, at
// the item's origin.
class IOSCollapsedHandle : public BlinkingCaret {
public:
    static constexpr double caretWidth = 2;

    IOSCollapsedHandle(std::shared_ptr<CaretBlinkController> controller, const QColor& color, double caretHeight,
                       QGraphicsItem* parent = nullptr)
        : BlinkingCaret(parent, std::move(controller))
    {
        setStyle(color, caretWidth, 0);
        setCaret(QPointF(), caretHeight);
        setShowCaret(true);
    }
};
