#pragma once

#include <QObject>

class QGraphicsSceneHoverEvent;
class QGraphicsSceneMouseEvent;

// The pointer side of the editor: the editor item forwards its pointer events to the gesture
// system of its gesture mode. The desktop mode is DocumentMouseInteractor; the touch modes plug in
// through BlockEditor::setGestureSystemFactory.
class DocumentGestureSystem : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    virtual void mousePressEvent(QGraphicsSceneMouseEvent* event) = 0;
    virtual void mouseMoveEvent(QGraphicsSceneMouseEvent* event) = 0;
    virtual void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) = 0;
    virtual void hoverMoveEvent(QGraphicsSceneHoverEvent* event) = 0;
};
