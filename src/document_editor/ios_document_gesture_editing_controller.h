#pragma once

#include "document_editor/document_gesture_editing_controller.h"

// The iOS overlay's state: besides caret, handle anchors, toolbar and magnifier, the caret heights
// at the selection's two ends, which size the iOS handles. The caret's handle never fades.
class IosDocumentGestureEditingController : public DocumentGestureEditingController {
public:
    using DocumentGestureEditingController::DocumentGestureEditingController;

    const std::optional<double>& upstreamCaretHeight() const { return m_upstreamCaretHeight; }
    const std::optional<double>& downstreamCaretHeight() const { return m_downstreamCaretHeight; }
    void setUpstreamCaretHeight(const std::optional<double>& height) { assign(m_upstreamCaretHeight, height); }
    void setDownstreamCaretHeight(const std::optional<double>& height) { assign(m_downstreamCaretHeight, height); }

private:
    std::optional<double> m_upstreamCaretHeight;
    std::optional<double> m_downstreamCaretHeight;
};
