#pragma once

#include "editor/page/text_layer_look.h"

class ScrollController;
class SEditorState;

// The note page's text layer as the application assembles it, in one place that the note screen
// and the tests both use: the app theme's styles, selection colours and palette, the block
// builders of every installed slot (BlockBuilderRegistry, with the page for their messages), the
// page's key handler as the only keyboard action, the text column's padding, and on every text
// layer built: `scroll` (the page view's vertical scroll: keeps the caret in view, scrolls a drag
// selection), the clipboard actions, the add button (toggles the insert panel) and the tap
// callback (links, pop-ups). A text layer can outlive `state` (one taken off the page is deleted
// later): it holds the page weakly and leaves it alone once it has gone; `scroll` reports its own
// end to the layers.
[[nodiscard]] TextLayerLook notePageTextLayerLook(SEditorState &state, ScrollController *scroll);
