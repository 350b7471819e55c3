#pragma once

#include <QObject>
#include <QTimer>

class ScrollController;

// Scrolls while a touch drag handle sits near an edge: up to 5 per frame, scaled by the fraction
// the owner gives (0..1), until told to stop or the scroll reaches its end.
class AutoScroller : public QObject {
    Q_OBJECT

public:
    static constexpr double maxSpeed = 5;
    static constexpr int frameMs = 16;

    explicit AutoScroller(QObject* parent = nullptr);
    ~AutoScroller() override;

    void attach(ScrollController* controller) { m_scroll = controller; }
    void startScrollingUp(double fraction);
    void startScrollingDown(double fraction);
    void stopScrollingUp();
    void stopScrollingDown();
    void stopScrolling();
    bool isScrollingUp() const { return m_up; }
    bool isScrollingDown() const { return m_down; }
    // One frame (the ticker's tick).
    void tick();

private:
    ScrollController* m_scroll = nullptr;
    double m_fraction = 0;
    bool m_up = false;
    bool m_down = false;
    QTimer m_ticker;
};
