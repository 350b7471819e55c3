#pragma once

#include <QRect>

class QWidget;

// Where a canvas mode's style bar (the flowchart's or the mind map's) stands over the note screen:
// just below the mode's title field, so that the title stays whole, from the left edge to the
// component bar when that is shown. `screen` is the widget the note screen stacks its overlays in.
[[nodiscard]] QRect canvasStyleBarArea(const QWidget &screen, int height);
