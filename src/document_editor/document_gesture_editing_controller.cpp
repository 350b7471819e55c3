/*
 * Sets and clears caret offset and height together, so `hasCaret()` can test the offset alone.
 */
#include "document_editor/document_gesture_editing_controller.h"

void DocumentGestureEditingController::updateCaret(const QPointF& offset, double height)
{
    m_caretOffset = offset;
    m_caretHeight = height;
    notifyListeners();
}

void DocumentGestureEditingController::removeCaret()
{
    // Removing an absent caret notifies nobody.
    if (!hasCaret())
        return;
    m_caretOffset.reset();
    m_caretHeight.reset();
    notifyListeners();
}
