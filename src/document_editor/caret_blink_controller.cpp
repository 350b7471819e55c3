/*
 * Toggles a caret's visibility with a single-shot timer that is armed again after each timeout; a
 * move forces the visible state and restarts the running period, so quick moves keep the caret
 * shown.
 */
#include "document_editor/caret_blink_controller.h"

CaretBlinkController::CaretBlinkController(int periodMs) : m_periodMs(periodMs)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(m_periodMs);
    m_timer.callOnTimeout([this] { onTimeout(); });
}

CaretBlinkController::~CaretBlinkController() { m_timer.stop(); }

void CaretBlinkController::onCaretMoved()
{
    m_visible = true;
    m_timer.start();
}

void CaretBlinkController::onCaretRemoved() { m_timer.stop(); }

void CaretBlinkController::dispose()
{
    m_timer.stop();
    disposeListeners();
}

void CaretBlinkController::onTimeout()
{
    m_visible = !m_visible;
    notifyListeners();
    m_timer.start();
}
