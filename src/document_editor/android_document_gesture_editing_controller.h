#pragma once

#include "document_editor/document_gesture_editing_controller.h"

#include <QTimer>

// The Android overlay's state: caret, handle anchors, toolbar and magnifier, and the countdown
// that fades the caret's handle out 4 s after it was last shown (restarted by every new caret,
// cancelled by a drag of the handle or an expanded selection).
class AndroidDocumentGestureEditingController : public DocumentGestureEditingController {
public:
    static constexpr int defaultAutoHideDelayMs = 4000;

    AndroidDocumentGestureEditingController(LayerLink& documentLink, LayerLink& focalPointLink,
                                            int collapsedHandleAutoHideDelayMs = defaultAutoHideDelayMs);
    ~AndroidDocumentGestureEditingController() override;

    int collapsedHandleAutoHideDelayMs() const { return m_autoHide.interval(); }
    void setCollapsedHandleAutoHideDelayMs(int ms) { m_autoHide.setInterval(ms); }
    bool collapsedHandleHidden() const { return m_collapsedHandleHidden; }
    bool isAutoHideCountdownRunning() const { return m_autoHide.isActive(); }

    void startCollapsedHandleAutoHideCountdown();
    void cancelCollapsedHandleAutoHideCountdown();
    void unHideCollapsedHandle();

private:
    void setCollapsedHandleHidden(bool hidden);

    QTimer m_autoHide;
    bool m_collapsedHandleHidden = false;
};
