#pragma once

#include "document/change_notifier.h"
#include "document_editor/layer_link.h"

#include <QPointF>
#include <optional>

// The magnifier and floating-toolbar state that a touch interactor shares with its overlay.
// Showing one of the two always hides the other. Toolbar anchors are global points (the page
// view's viewport coordinates) just above and just below the selection.
class MagnifierAndToolbarController : public ChangeNotifier {
public:
    explicit MagnifierAndToolbarController(LayerLink& focalPointLink) : m_focalPointLink(focalPointLink) {}

    LayerLink& focalPointLink() const { return m_focalPointLink; }
    bool magnifierVisible() const { return m_magnifierVisible; }
    bool toolbarVisible() const { return m_toolbarVisible; }
    const std::optional<QPointF>& toolbarTopAnchor() const { return m_toolbarTopAnchor; }
    const std::optional<QPointF>& toolbarBottomAnchor() const { return m_toolbarBottomAnchor; }

    void showToolbar();
    void hideToolbar();
    void toggleToolbar();
    void showMagnifier();
    void hideMagnifier();
    // Stores both anchors and notifies, unless both equal the stored ones.
    void positionToolbar(const QPointF& topAnchor, const QPointF& bottomAnchor);

private:
    LayerLink& m_focalPointLink;
    bool m_magnifierVisible = false;
    bool m_toolbarVisible = false;
    std::optional<QPointF> m_toolbarTopAnchor;
    std::optional<QPointF> m_toolbarBottomAnchor;
};
