#pragma once

#include "document_editor/android_document_gesture_editing_controller.h"
#include "document_editor/document_touch_editing_controls.h"
#include "document_editor/handle_type.h"

#include <QHash>
#include <functional>

class AndroidSelectionHandle;
class AndroidTextEditingFloatingToolbar;
class BlinkingCaret;
class HandleDragDetector;

// The Android overlay: the caret (2 wide, in the handle colour), the drag handles (a centred
// teardrop under a caret, which fades out while the controller says so; otherwise one hanging left
// of the selection's first end and one right of its last end), the magnifier's focal point 20
// above the finger during a handle drag, the magnifier, and the floating toolbar whose buttons run
// the clipboard actions (cut, copy and paste then hide the toolbar, select all keeps it).
//
// Handles keep the view's pixel size at any zoom and own the touches that start on them; they
// report drags to the interactor in global points.
class AndroidDocumentTouchEditingControls : public DocumentTouchEditingControls {
    Q_OBJECT

public:
    using HandleDragStart = std::function<void(HandleType handle, const QPointF& global)>;
    using HandleDragUpdate = std::function<void(const QPointF& global)>;
    using HandleDragEnd = std::function<void()>;
    using ClipboardActions = QHash<QString, std::function<void()>>;

    static constexpr double handleRadius = 10;
    static constexpr double caretWidth = 2;
    static constexpr double focalPointLift = 20;

    AndroidDocumentTouchEditingControls(AndroidDocumentGestureEditingController& controller,
                                        const ScrollableDocument& document, const QColor& handleColor,
                                        HandleDragStart onHandleDragStart, HandleDragUpdate onHandleDragUpdate,
                                        HandleDragEnd onHandleDragEnd, ClipboardActions clipboardActions,
                                        QGraphicsItem* parent);
    ~AndroidDocumentTouchEditingControls() override;

    AndroidDocumentGestureEditingController& androidController() const { return m_android; }
    BlinkingCaret* caret() const { return m_caret; }
    // The transparent box of a handle (its touch area and its shown state).
    HandleDragDetector* handle(HandleType type) const;
    // Whether a handle is shown and at which opacity it aims.
    bool isHandleShown(HandleType type) const;
    double handleTargetOpacity(HandleType type) const;
    // The handle's box in global points.
    QRectF handleGlobalRect(HandleType type) const;
    AndroidTextEditingFloatingToolbar* floatingToolbar() const;
    bool isDraggingHandle() const { return m_draggingHandle; }
    bool isDraggingExpandedHandle() const { return m_draggingExpandedHandle; }
    // The focal point (global) while a handle is dragged.
    std::optional<QPointF> localDragPoint() const { return m_localDragPoint; }

    void placeGlobalItems() override;

protected:
    void rebuild() override;
    FollowingMagnifier* makeMagnifier() override;

private:
    void panStart(HandleType type, const QPointF& global);
    void panUpdate(const QPointF& global, const QPointF& delta);
    void panEnd();
    void placeHandle(HandleType type, const std::optional<QPointF>& anchor, bool shown, double opacity);

    AndroidDocumentGestureEditingController& m_android;
    HandleDragStart m_onHandleDragStart;
    HandleDragUpdate m_onHandleDragUpdate;
    HandleDragEnd m_onHandleDragEnd;
    ClipboardActions m_clipboardActions;
    BlinkingCaret* m_caret = nullptr;
    QHash<int, HandleDragDetector*> m_handles;
    QHash<int, double> m_handleOpacity;
    class OverlayBox* m_focalPoint = nullptr;
    bool m_draggingHandle = false;
    bool m_draggingExpandedHandle = false;
    std::optional<QPointF> m_localDragPoint;
};
