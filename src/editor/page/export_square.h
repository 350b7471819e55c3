#pragma once

#include <QSizeF>

class EditorMachine;

// The area an image export of the note page lays out.

// The bounding box of everything drawn on the open note's page for an export of the editor's
// export kind ("TEXT": the text board alone): the text board, the components of a flowchart or
// mind map that is not the default one with the flowchart's free lines, and the whiteboard's
// strokes; at least the page size (trueSquareFor, page_geometry.h).
[[nodiscard]] QSizeF getTrueSquare(EditorMachine &editor);
