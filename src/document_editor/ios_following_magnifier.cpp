/*
 * Builds the iOS glass with followOffset, so the content shown depends on the base class's offset.
 */
#include "document_editor/ios_following_magnifier.h"

#include "document_editor/ios_rounded_rectangle_magnifying_glass.h"

IOSFollowingMagnifier::IOSFollowingMagnifier(const LayerLink& link, QGraphicsItem* parent)
    : FollowingMagnifier(link, parent)
{
    setGlass(new IOSRoundedRectangleMagnifyingGlass(followOffset));
}
