#pragma once

#include "document_editor/android_document_gesture_editing_controller.h"
#include "document_editor/android_document_touch_editing_controls.h"
#include "document_editor/document_touch_interactor.h"
#include "document_editor/handle_type.h"
#include "document_editor/tap_and_long_press_recognizer.h"

#include <QPointer>
#include <QTimer>



// The Android touch mode of the editor. A tap places the caret (tapping the caret again toggles
// the toolbar), a double tap selects a word and a long press selects a word and shows the toolbar
// (a non-text block gets a caret instead). While the editor has focus an overlay shows the caret,
// the drag handles and the floating toolbar; dragging a handle moves its end of the selection,
// scrolling the page near the viewport's edges. Plain drags scroll the page.
class AndroidDocumentTouchInteractor : public DocumentTouchInteractor {
    Q_OBJECT

public:
    // Which end of the selection a handle drag moves (not the mouse mode's SelectionType).
    enum class SelectionType { collapsed = 0, base = 1, extent = 2 };

    static constexpr int overlayDelayMs = 100;

    explicit AndroidDocumentTouchInteractor(BlockEditor& editor);
    ~AndroidDocumentTouchInteractor() override;

    AndroidDocumentGestureEditingController& editingController() override { return m_controller; }
    DocumentTouchEditingControls* overlay() const override;
    AndroidDocumentTouchEditingControls* androidOverlay() const { return m_overlay; }
    bool isDraggingHandle() const override { return m_drag.has_value(); }
    std::optional<SelectionType> draggedEnd() const
    {
        return m_drag ? std::optional<SelectionType>(m_drag->type) : std::nullopt;
    }
    TapAndLongPressRecognizer& recognizer() { return m_recognizer; }

    // The handle drags of the overlay (global points).
    void onHandleDragStart(HandleType handle, const QPointF& global);
    void onHandleDragUpdate(const QPointF& global);
    void onHandleDragEnd();
    // Recomputes the overlay's caret and handles from the selection now (normally after a frame).
    void updateOverlayGeometry();

protected:
    void pointerDown(const Pointer& pointer) override;
    void pointerMove(const Pointer& pointer) override;
    void pointerUp(const Pointer& pointer) override;
    void pointerCancel() override;
    void focusChanged(bool focused) override;
    void selectionSetByGesture() override;
    void viewportResized() override { scheduleGeometryUpdate(); }

private:
    void onTapUp(const QPointF& boxPoint);
    void onDoubleTapDown(const QPointF& boxPoint);
    void onLongPressStart(const QPointF& boxPoint);
    void showOverlay();
    void removeOverlay();
    void scheduleGeometryUpdate();
    void updateDragSelection();

    struct Drag {
        SelectionType type = SelectionType::collapsed;
        QPointF startGlobal;
        QPointF startDocument;
        QPointF handleCentre;
        QPointF lastGlobal;
    };

    AndroidDocumentGestureEditingController m_controller;
    TapAndLongPressRecognizer m_recognizer;
    QPointer<AndroidDocumentTouchEditingControls> m_overlay;
    std::optional<Drag> m_drag;
    std::optional<Pointer> m_press;
    bool m_pagePanning = false;
    bool m_pressTaken = false;
    bool m_geometryPending = false;
    QTimer m_overlayTimer;
    ChangeNotifier::ListenerKey m_composerKey = ChangeNotifier::newListenerKey();
};
