#pragma once

#include "document_editor/scroll_controller.h"

#include <QObject>
#include <QPointer>
#include <QVariantAnimation>

class QGraphicsView;

// The vertical scroll bar of a QGraphicsView as a ScrollController, in scene units (the view's
// zoom divided out). An animated scroll stops as soon as anything else moves the scroll bar.
class GraphicsViewScrollController : public QObject, public ScrollController {
    Q_OBJECT

public:
    explicit GraphicsViewScrollController(QGraphicsView* view);
    ~GraphicsViewScrollController() override;

    double offset() const override;
    double maxScrollExtent() const override;
    double viewportHeight() const override;
    void jumpTo(double offset) override;
    void animateTo(double offset, int durationMs) override;
    bool isAnimating() const { return m_animation.state() == QAbstractAnimation::Running; }

private:
    double zoom() const;

    QPointer<QGraphicsView> m_view;
    QVariantAnimation m_animation;
    // The scroll bar value the last jump set.
    int m_jumpedTo = -1;
};
