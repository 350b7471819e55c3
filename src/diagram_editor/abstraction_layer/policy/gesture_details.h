#pragma once

#include <QPointF>

// What the canvas view tells the policy set about a gesture. "Global" positions are screen
// positions; "local" ones are relative to what was touched: canvas coordinates for the empty
// canvas and for links, the component's box for a component.

struct ScaleStartDetails
{
    QPointF focalPoint;
    QPointF localFocalPoint;
    int pointerCount = 1;
};

struct ScaleUpdateDetails
{
    QPointF focalPoint;
    QPointF localFocalPoint;
    QPointF focalPointDelta; // movement since the previous update, in canvas pixels
    double scale = 1;
    int pointerCount = 1;
};

struct ScaleEndDetails
{
    int pointerCount = 1;
    QPointF velocity; // pixels per second
};

struct TapUpDetails
{
    QPointF globalPosition;
    QPointF localPosition;
};

struct LongPressDetails
{
    QPointF globalPosition;
    QPointF localPosition;
    QPointF offsetFromOrigin; // movement since the press was recognised
};
