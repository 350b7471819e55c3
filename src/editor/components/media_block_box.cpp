/*
 * Forwards a new context to the child; false without one.
 */
#include "editor/components/media_block_box.h"

#include "document_editor/default_document_layout.h"

bool MediaBlockBox::updateContext(const ComponentContext& context)
{
    return child() && child()->updateContext(context);
}

