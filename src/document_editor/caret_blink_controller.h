#pragma once

#include "document/change_notifier.h"

#include <QTimer>

// Blinks a caret: visible for one period, hidden for the next. Every move shows the caret at once
// and restarts the visible half. At most one timer is pending.
class CaretBlinkController : public ChangeNotifier {
public:
    static constexpr int defaultPeriodMs = 500;

    explicit CaretBlinkController(int periodMs = defaultPeriodMs);
    ~CaretBlinkController() override;

    bool isVisible() const { return m_visible; }
    int periodMs() const { return m_periodMs; }
    bool isBlinking() const { return m_timer.isActive(); }

    // Shows the caret (without notifying) and restarts the period.
    void onCaretMoved();
    // Stops blinking; the caret keeps its current visibility.
    void onCaretRemoved();
    // Stops the timer, then drops the listeners.
    void dispose();

private:
    void onTimeout();

    QTimer m_timer;
    int m_periodMs;
    bool m_visible = true;
};
