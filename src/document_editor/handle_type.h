#pragma once

// Which selection handle of the touch overlays a drag or a view is about: the handle of a caret,
// or the one at the selection's first or last end.
enum class HandleType { collapsed = 0, upstream = 1, downstream = 2 };
