#pragma once

#include <QRectF>
#include <QTimer>

#include <functional>

class CanvasModel;

// Tells a diagram canvas's owner when the part of the page the diagram covers has changed: looked
// at once a burst of model changes (letters typed, drag steps) pauses, not at every one of them,
// and told in steps of 100 pixels, so that a small change does not resize the page.
class DiagramExtentWatch
{
public:
    // `extent` answers the diagram's extent now; `changed` is told when it moved.
    DiagramExtentWatch(std::function<QRectF()> extent, std::function<void()> changed);

    // Watches `model` (call unwatch() first when another model was watched).
    void watch(CanvasModel &model);
    // Stops watching the model given to watch(), while that model still exists.
    void unwatch();

    // How long after the last change the extent is looked at.
    static constexpr int kCheckMs = 250;

private:
    void check();

    std::function<QRectF()> m_extent;
    std::function<void()> m_changed;
    CanvasModel *m_model = nullptr;
    quint64 m_key = 0;
    QRectF m_reported;
    QTimer m_timer;
};
