#pragma once

#include "document/change_notifier.h"

#include <QObject>
#include <QTimer>
#include <optional>

class ScrollController;

// Scrolls while a touch drag handle sits near an edge: up to 5 per frame, scaled by the fraction
// the owner gives (0..1), until told to stop. The ticker rests while the scroll sits at the end it
// is moving to. Fractions of a pixel add up even when the scroll controller rounds to whole pixels.
class AutoScroller : public QObject {
    Q_OBJECT

public:
    static constexpr double maxSpeed = 5;
    static constexpr int frameMs = 16;

    explicit AutoScroller(QObject* parent = nullptr);
    ~AutoScroller() override;

    // The scroll to move (none detaches); forgotten when the controller goes away.
    void attach(ScrollController* controller);
    void startScrollingUp(double fraction);
    void startScrollingDown(double fraction);
    void stopScrollingUp();
    void stopScrollingDown();
    void stopScrolling();
    bool isScrollingUp() const { return m_up; }
    bool isScrollingDown() const { return m_down; }
    // Whether the frame ticker runs (false once the scroll has reached its end).
    bool isTicking() const { return m_ticker.isActive(); }
    // One frame (the ticker's tick).
    void tick();

private:
    void startTicker();

    ScrollController* m_scroll = nullptr;
    ChangeNotifier::ListenerKey m_disposeKey = ChangeNotifier::newListenerKey();
    double m_fraction = 0;
    bool m_up = false;
    bool m_down = false;
    std::optional<double> m_lastSet;
    QTimer m_ticker;
};
