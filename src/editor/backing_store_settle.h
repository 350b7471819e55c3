#pragma once

class QRect;
class QWidget;

// Keeps the display server's reading of a window's shared image off the next keystroke's path.
//
// On X11 a window's repaint reaches the server as a put from a shared-memory image; before the
// next paint may write over a part the server could still be reading, the backing store waits
// for a round trip to the server. Typing repaints the same line again and again, so each key
// made that round trip between its handling and its paint, and under load the server answers
// late. The page records what it painted (notePagePainted); the window, right after its
// repaint has been flushed, makes that wait at once (settleBackingStore), when nothing is
// waiting to be shown, by opening and closing an empty paint over a part it has just painted
// and flushed. Nothing is drawn; only X11 windows without an alpha channel take part.

// `widget` painted `rect` (widget coordinates) during its window's current repaint.
void notePagePainted(const QWidget &widget, const QRect &rect);
// `window`'s repaint begins: what was recorded before it is forgotten.
void beginWindowRepaint(const QWidget &window);
// `window`'s repaint has been painted and flushed: waits for the server there if a recorded part
// of this repaint is still being read.
void settleBackingStore(QWidget &window);
