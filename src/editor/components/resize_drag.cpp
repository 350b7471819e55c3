/*
 * Turns pointer moves into a clamped width and a height from the ratio; the latter keeps its first
 * positive value.
 */
#include "editor/components/resize_drag.h"

#include <algorithm>
#include <cmath>

bool ResizeDrag::update(double x, double maxWidth, double ratio)
{
    double d = x - lastX;
    if (d == 0)
        return false;
    if (d < 0)
        d *= 1.01;
    // From 360, a move of -10 becomes -10.1, giving 350.
    double w = std::round(displayWidth + d); // halves away from zero
    if (w < 100)
        w = 100;
    if (w > maxWidth)
        w = maxWidth;
    displayWidth = w;
    displayHeight = w * ratio;
    lastX = x;
    return true;
}

double resizeAspectRatio(double& known, double given)
{
    if (known > 0)
        return known;
    if (given > 0) {
        known = given;
        return known;
    }
    return 0.75;
}
