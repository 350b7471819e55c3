#pragma once

// Makes BlockEditor build the touch modes: AndroidDocumentTouchInteractor for
// DocumentGestureMode::android and IOSDocumentTouchInteractor for DocumentGestureMode::ios. Call it
// once before setting a touch gesture mode (the editor falls back to the mouse mode otherwise).
void registerTouchGestureModes();
