#pragma once

#include "document_editor/document_touch_interactor.h"
#include "document_editor/handle_type.h"
#include "document_editor/ios_document_gesture_editing_controller.h"
#include "document_editor/ios_document_touch_editing_controls.h"
#include "document_editor/tap_sequence_gesture_recognizer.h"

#include <QPointer>

// The iOS touch mode of the editor. One tap-sequence recogniser (which takes touches here) gives
// taps, double taps (a word) and triple taps (a paragraph); a tap inside a selection toggles the
// toolbar and keeps the selection. A pan that starts on a selection handle (a 49 x 49 area around
// each end) drags that end, with the magnifier above the finger and auto-scrolling near the
// viewport's edges; any other pan scrolls the page, with a fling at release. Taps on the handles
// of a selection do nothing.
class IOSDocumentTouchInteractor : public DocumentTouchInteractor {
    Q_OBJECT

public:
    // Which end a handle drag moves.
    enum class DragMode { collapsed, base, extent };
    static constexpr double handleTouchReach = 24;

    explicit IOSDocumentTouchInteractor(BlockEditor& editor);
    ~IOSDocumentTouchInteractor() override;

    IosDocumentGestureEditingController& editingController() override { return m_controller; }
    DocumentTouchEditingControls* overlay() const override;
    IosDocumentTouchEditingControls* iosOverlay() const { return m_overlay; }
    bool isDraggingHandle() const override { return m_drag.has_value(); }
    std::optional<DragMode> dragMode() const { return m_drag ? std::optional<DragMode>(m_drag->mode) : std::nullopt; }
    TapSequenceGestureRecognizer& recognizer() { return m_recognizer; }
    // The popover toolbar's content (the editor's makes an empty box).
    void setPopoverToolbarBuilder(IosDocumentTouchEditingControls::PopoverToolbarBuilder builder);

    // The touch area of a selection end's handle: the 1 x 1 square at (left - 1, vertical centre)
    // of its caret box, grown by 24 on every side (document coordinates).
    [[nodiscard]] static QRectF handleTouchArea(const QRectF& caretRect);
    bool isOverBaseHandle(const QPointF& boxPoint) const;
    bool isOverCollapsedHandle(const QPointF& boxPoint) const;
    // Recomputes the overlay's caret and handles from the selection now.
    void updateOverlayGeometry();

protected:
    void pointerDown(const Pointer& pointer) override;
    void pointerMove(const Pointer& pointer) override;
    void pointerUp(const Pointer& pointer) override;
    void pointerCancel() override;
    void focusChanged(bool focused) override;
    void viewportResized() override;

private:
    void onTapUp(const QPointF& boxPoint);
    void onDoubleTapDown(const QPointF& boxPoint);
    void onTripleTapDown(const QPointF& boxPoint);
    // Taps on the handles of a selection are ignored.
    bool isOnExpandedHandle(const QPointF& boxPoint) const;
    void panStart(const Pointer& press);
    void panUpdate(const Pointer& pointer);
    void panEnd(const Pointer& pointer);
    void dragEnd();
    void updateDragSelection();
    void showOverlay();
    void removeOverlay();
    void rebuildOverlay();

    struct Drag {
        DragMode mode = DragMode::collapsed;
        HandleType handle = HandleType::collapsed;
        QPointF startGlobal;
        QPointF startDocument;
        QPointF handleCentre;
        QPointF lastGlobal;
    };

    IosDocumentGestureEditingController m_controller;
    TapSequenceGestureRecognizer m_recognizer;
    IosDocumentTouchEditingControls::PopoverToolbarBuilder m_popoverToolbarBuilder;
    QPointer<IosDocumentTouchEditingControls> m_overlay;
    std::optional<Drag> m_drag;
    std::optional<QPointF> m_lastDragGlobal;
    std::optional<Pointer> m_press;
    bool m_panning = false;
    ChangeNotifier::ListenerKey m_composerKey = ChangeNotifier::newListenerKey();
};
