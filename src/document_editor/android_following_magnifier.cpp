/*
 * Fits the shared following magnifier with the Android glass; everything else comes from the base.
 */
#include "document_editor/android_following_magnifier.h"

#include "document_editor/android_magnifying_glass.h"

AndroidFollowingMagnifier::AndroidFollowingMagnifier(const LayerLink& link, QGraphicsItem* parent)
    : FollowingMagnifier(link, parent)
{
    setGlass(new AndroidMagnifyingGlass);
}
