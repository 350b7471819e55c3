/*
 * Holds the out-of-line parts of the policy classes: storing and handing out the canvas facades,
 * disposing of the animation controller, and the defaults that show nothing. initializePolicy()
 * must run before either accessor is used, because both end the program through qFatal() while
 * their facade is empty.
 */
#include "diagram_editor/abstraction_layer/policy/policy_set.h"

#include <QGraphicsItem>

BasePolicySet::~BasePolicySet() = default;

void BasePolicySet::initializePolicy(CanvasReader reader, CanvasWriter writer)
{
    m_reader = std::move(reader);
    m_writer = std::move(writer);
}

CanvasReader &BasePolicySet::canvasReader()
{
    if (!m_reader)
        qFatal("A policy set's canvas reader was used before initializePolicy()");
    return *m_reader;
}

CanvasWriter &BasePolicySet::canvasWriter()
{
    if (!m_writer)
        qFatal("A policy set's canvas writer was used before initializePolicy()");
    return *m_writer;
}

void CanvasControlPolicy::disposeAnimationController()
{
    // The stored pointer is cleared before stop(), because stopping can emit signals, and a slot
    // that asks for the controller then gets null instead of an object about to be deleted. A
    // second call finds null and does nothing.
    if (QVariantAnimation *controller = m_animationController.data()) {
        m_animationController.clear();
        controller->stop();
        delete controller;
    }
}

PolicySet::~PolicySet() = default;

std::unique_ptr<QGraphicsItem> PolicySet::showComponentBody(ComponentData &)
{
    return nullptr;
}

DiagramItems PolicySet::showWidgetsWithLinkData(DiagramEditor &, LinkData &)
{
    return {};
}

DiagramItems PolicySet::showCustomWidgetsOnCanvasBackground(DiagramEditor &)
{
    return {};
}

DiagramItems PolicySet::showCustomWidgetsOnCanvasForeground(DiagramEditor &)
{
    return {};
}

DiagramItems PolicySet::showSelectWidgetsOnCanvasForeground()
{
    return {};
}

std::unique_ptr<QGraphicsItem> PolicySet::showCustomWidgetWithComponentDataUnder()
{
    return nullptr;
}

std::unique_ptr<QGraphicsItem> PolicySet::showCustomWidgetWithComponentDataOver(DiagramEditor &, ComponentData &)
{
    return nullptr;
}
