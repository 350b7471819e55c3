#pragma once

#include "document_editor/box_component.h"

// The box of an image or file block: a BoxComponent (one binary position for the whole block)
// that hands every new context to its view, so the view is kept across node changes and a
// recording or a playing video survives them.
class MediaBlockBox : public BoxComponent
{
public:
    using BoxComponent::BoxComponent;

    bool updateContext(const ComponentContext& context) override;
};

