#pragma once

#include <QGraphicsObject>
#include <QString>

class ComponentData;
class LinkDialogSecond;
class MyPolicySet;

// The buttons below a selected image component that set its picture: a local file, a web
// address, copying a web address, and the cloud state (uploading a local picture).
class FlowImageOptionsBar : public QGraphicsObject
{
    Q_OBJECT
public:
    // The delay between picking a local picture and uploading it (ms); tests shorten it.
    static inline int uploadDelayMs = 1000;

    FlowImageOptionsBar(MyPolicySet &policy, ComponentData &component, QGraphicsItem *parent = nullptr);

    [[nodiscard]] QRectF boundingRect() const override { return {}; }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}

    // The actions of the buttons, on the component `componentId` of `policy`.
    static void pickLocal(MyPolicySet &policy, const QString &componentId);
    static void upload(MyPolicySet &policy, const QString &componentId);
    static LinkDialogSecond *showLinkImgDialog(MyPolicySet &policy, const QString &componentId);
};
