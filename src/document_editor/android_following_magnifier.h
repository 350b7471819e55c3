#pragma once

#include "document_editor/following_magnifier.h"

// The Android mode's magnifier: an AndroidMagnifyingGlass centred 72 above the focal point.
class AndroidFollowingMagnifier : public FollowingMagnifier {
public:
    AndroidFollowingMagnifier(const LayerLink& link, QGraphicsItem* parent);
};
