/*
 * Hides the collapsed handle through a single-shot timer and tells listeners when the hidden flag
 * flips. Both the timeout and unHideCollapsedHandle() change the flag through
 * setCollapsedHandleHidden(). Starting or cancelling the countdown touches the timer alone, so
 * neither brings back a hidden handle.
 */
#include "document_editor/android_document_gesture_editing_controller.h"

AndroidDocumentGestureEditingController::AndroidDocumentGestureEditingController(LayerLink& documentLink,
                                                                                 LayerLink& focalPointLink,
                                                                                 int collapsedHandleAutoHideDelayMs)
    : DocumentGestureEditingController(documentLink, focalPointLink)
{
    m_autoHide.setSingleShot(true);
    m_autoHide.setInterval(collapsedHandleAutoHideDelayMs);
    m_autoHide.callOnTimeout([this] { setCollapsedHandleHidden(true); });
}

AndroidDocumentGestureEditingController::~AndroidDocumentGestureEditingController() { m_autoHide.stop(); }

void AndroidDocumentGestureEditingController::startCollapsedHandleAutoHideCountdown()
{
    // A countdown already running begins again with the full delay.
    m_autoHide.stop();
    m_autoHide.start();
}

void AndroidDocumentGestureEditingController::cancelCollapsedHandleAutoHideCountdown() { m_autoHide.stop(); }

// The timer is left alone, so a running countdown can still hide the handle again.
void AndroidDocumentGestureEditingController::unHideCollapsedHandle() { setCollapsedHandleHidden(false); }

void AndroidDocumentGestureEditingController::setCollapsedHandleHidden(bool hidden)
{
    // Unhiding a handle that is not hidden stays silent.
    if (hidden == m_collapsedHandleHidden)
        return;
    m_collapsedHandleHidden = hidden;
    notifyListeners();
}
