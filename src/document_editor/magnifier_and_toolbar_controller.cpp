/*
 * Keeps two visibility flags and the toolbar's anchors, and notifies listeners on real changes
 * only. Each show method hides the other item before setting its own flag.
 */
#include "document_editor/magnifier_and_toolbar_controller.h"

void MagnifierAndToolbarController::showToolbar()
{
    if (m_toolbarVisible)
        return;
    // Switching from the magnifier notifies twice, first with both hidden, so listeners are not
    // told of a state with both visible.
    hideMagnifier();
    m_toolbarVisible = true;
    notifyListeners();
}

void MagnifierAndToolbarController::hideToolbar()
{
    if (!m_toolbarVisible)
        return;
    m_toolbarVisible = false;
    notifyListeners();
}

void MagnifierAndToolbarController::toggleToolbar()
{
    if (m_toolbarVisible)
        hideToolbar();
    else
        showToolbar();
}

void MagnifierAndToolbarController::showMagnifier()
{
    hideToolbar();
    if (m_magnifierVisible)
        return;
    m_magnifierVisible = true;
    notifyListeners();
}

void MagnifierAndToolbarController::hideMagnifier()
{
    if (!m_magnifierVisible)
        return;
    m_magnifierVisible = false;
    notifyListeners();
}

void MagnifierAndToolbarController::positionToolbar(const QPointF& topAnchor, const QPointF& bottomAnchor)
{
    // Unset anchors differ from every point, so the first call stores and notifies.
    if (m_toolbarTopAnchor == topAnchor && m_toolbarBottomAnchor == bottomAnchor)
        return;
    m_toolbarTopAnchor = topAnchor;
    m_toolbarBottomAnchor = bottomAnchor;
    notifyListeners();
}
