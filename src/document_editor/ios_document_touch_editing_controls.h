#pragma once

#include "document_editor/document_touch_editing_controls.h"
#include "document_editor/ios_document_gesture_editing_controller.h"

#include <functional>

class IOSCollapsedHandle;
class IOSSelectionHandle;

// The iOS overlay. It takes no touches (the interactor hit-tests the handles itself) and shows:
// under a caret, the blinking caret itself as its handle; under a selection, a handle at each
// end (a disc above the first end, below the last one, on a bar as tall as that end's caret);
// the toolbar the popover builder makes (an empty box from the editor: no visible toolbar); and,
// during handle drags, the magnifier above the finger. Handles scale with the page.
class IosDocumentTouchEditingControls : public DocumentTouchEditingControls {
    Q_OBJECT

public:
    using PopoverToolbarBuilder = std::function<QGraphicsItem*()>;

    static constexpr double ballRadius = 4;

    IosDocumentTouchEditingControls(IosDocumentGestureEditingController& controller,
                                    const ScrollableDocument& document, const QColor& handleColor,
                                    PopoverToolbarBuilder popoverToolbarBuilder, QGraphicsItem* parent);
    ~IosDocumentTouchEditingControls() override;

    IosDocumentGestureEditingController& iosController() const { return m_ios; }
    // The magnifier's focal point (global): the finger's last point of a handle drag.
    void setFocalPoint(const std::optional<QPointF>& global);
    std::optional<QPointF> focalPoint() const { return m_focalPointGlobal; }
    IOSCollapsedHandle* collapsedHandle() const { return m_collapsed; }
    IOSSelectionHandle* upstreamHandle() const { return m_upstream; }
    IOSSelectionHandle* downstreamHandle() const { return m_downstream; }

    void placeGlobalItems() override;

protected:
    void rebuild() override;
    FollowingMagnifier* makeMagnifier() override;

private:
    void placeEnd(IOSSelectionHandle* handle, const std::optional<QPointF>& anchor,
                  const std::optional<double>& caretHeight, bool shown);

    IosDocumentGestureEditingController& m_ios;
    IOSCollapsedHandle* m_collapsed = nullptr;
    IOSSelectionHandle* m_upstream = nullptr;
    IOSSelectionHandle* m_downstream = nullptr;
    class OverlayBox* m_focalPoint = nullptr;
    std::optional<QPointF> m_focalPointGlobal;
};
