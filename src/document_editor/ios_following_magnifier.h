#pragma once

#include "document_editor/following_magnifier.h"

// The iOS mode's magnifier: an IOSRoundedRectangleMagnifyingGlass (showing the point 72 below
// it) centred 72 above the focal point.
class IOSFollowingMagnifier : public FollowingMagnifier {
public:
    IOSFollowingMagnifier(const LayerLink& link, QGraphicsItem* parent);
};
