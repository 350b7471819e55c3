#pragma once

#include "diagram_editor/abstraction_layer/policy/base_policy_set.h"

#include <QPointF>
#include <QPointer>
#include <QVariantAnimation>

// The canvas-wide transform and the animation controller of the canvas view. Nothing in the
// program pans or zooms a diagram through it: the translation stays (0, 0) and the scale 1.
class CanvasControlPolicy : public BasePolicySet
{
public:
    // Keeps `controller` (the canvas view made it); a controller stored before is forgotten.
    void setAnimationController(QVariantAnimation *controller) { m_animationController = controller; }
    [[nodiscard]] QVariantAnimation *getAnimationController() const { return m_animationController; }
    // Deletes the stored controller, if it still exists.
    void disposeAnimationController();

    [[nodiscard]] QPointF transformPosition() const { return m_transformPosition; }
    [[nodiscard]] double transformScale() const { return m_transformScale; }

private:
    QPointer<QVariantAnimation> m_animationController;
    QPointF m_transformPosition;
    double m_transformScale = 1;
};
