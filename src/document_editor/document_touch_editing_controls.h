#pragma once

#include "document_editor/caret_blink_controller.h"
#include "document_editor/document_gesture_editing_controller.h"
#include "document_editor/scroll_listener.h"

#include <QColor>
#include <QGraphicsObject>
#include <memory>
#include <optional>

class FollowingMagnifier;
class OverlayBox;
class ScrollableDocument;

// What the Android and iOS overlays share: an item above the page (a child of the editor, so it
// scrolls and zooms with it) that rebuilds whenever its editing controller notifies, blinks the
// caret through its own blink controller (500 ms), and holds the floating toolbar and the
// magnifier. Items that follow the document (caret, handles) are placed through the controller's
// document link; the toolbar and the magnifier sit at global points and keep the view's pixel
// size at any zoom, so they are placed again whenever the page scrolls.
class DocumentTouchEditingControls : public QGraphicsObject {
    Q_OBJECT

public:
    static constexpr int blinkPeriodMs = 500;
    static constexpr int fadeMs = 150;

    DocumentTouchEditingControls(DocumentGestureEditingController& controller, const ScrollableDocument& document,
                                 const QColor& handleColor, QGraphicsItem* parent);
    ~DocumentTouchEditingControls() override;

    DocumentGestureEditingController& controller() const { return m_controller; }
    const std::shared_ptr<CaretBlinkController>& blinkController() const { return m_blink; }
    QColor handleColor() const { return m_handleColor; }
    // The toolbar's slot: shown while the toolbar is (and while it fades out), at its place.
    OverlayBox* toolbarSlot() const { return m_toolbarSlot; }
    // Shown and not fading out.
    bool isToolbarShown() const;
    // The toolbar's top-left corner and size in global points, while shown.
    std::optional<QRectF> toolbarGlobalRect() const;
    FollowingMagnifier* magnifier() const { return m_magnifier; }
    // Re-reads the controller and places everything again.
    void refresh();
    // Places the items that sit at global points again (the view scrolled or was resized).
    virtual void placeGlobalItems();

    QRectF boundingRect() const override { return QRectF(); }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

protected:
    // Builds the mode's items from the controller's state.
    virtual void rebuild() = 0;
    // The magnifier this mode shows (made while the controller's magnifier flag is on).
    virtual FollowingMagnifier* makeMagnifier() = 0;

    const ScrollableDocument& document() const { return m_document; }
    // Puts the toolbar (made by the mode, in view pixels) into its slot.
    void setToolbar(QGraphicsItem* toolbar);
    QGraphicsItem* toolbar() const { return m_toolbar; }
    // A point of the document layout in this item's coordinates.
    std::optional<QPointF> followDocument(const QPointF& documentOffset) const;
    // A global point in this item's coordinates.
    QPointF fromGlobal(const QPointF& global) const;
    // Fades an item towards an opacity over 150 ms; `onFinished` runs when it gets there.
    void fadeTo(QGraphicsObject* item, double opacity, std::function<void()> onFinished = {});
    // Mouse presses on the item keep the keyboard focus in the editor (so the overlay stays).
    void keepEditorFocus(QGraphicsItem* item);
    void updateToolbar();
    void updateMagnifier();

private:
    void onControllerChanged();

    DocumentGestureEditingController& m_controller;
    const ScrollableDocument& m_document;
    QColor m_handleColor;
    std::shared_ptr<CaretBlinkController> m_blink;
    std::optional<QPointF> m_lastCaretOffset;
    ChangeNotifier::ListenerKey m_controllerKey = ChangeNotifier::newListenerKey();
    ScrollListener m_scrollListener;
    OverlayBox* m_toolbarSlot = nullptr;
    QGraphicsItem* m_toolbar = nullptr;
    bool m_toolbarWanted = false;
    FollowingMagnifier* m_magnifier = nullptr;
};
