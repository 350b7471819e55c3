/*
 * Holds the one out-of-line virtual function, which anchors the class's vtable.
 */
#include "workspace/layer_controls.h"

LayerControls::~LayerControls() = default;
