#pragma once

class QThreadPool;

// The worker threads of the whiteboard: drawing the parts of the deep image, making the drawables
// of a moved viewport, preparing images and letting go of old drawables.
//
// They run in a pool of their own and not in the global one: Qt's raster engine splits a large fill
// or image blend (a tall scroll bar, the page's background) of the UI thread into parts for the
// global pool's threads and waits for them, so a frame must never find those threads busy drawing
// thousands of strokes. The threads of both pools are started once, before the first scroll, by a
// worker (never by the UI thread in the middle of a frame) and are kept: a pool thread that expired
// is made again by whoever starts the next job, which on a scroll is the UI thread.
[[nodiscard]] QThreadPool &boardWorkers();

// Starts the threads of the whiteboard's pool and of the global pool (on a worker) and keeps them
// from expiring. Idempotent; returns at once.
void startBoardWorkers();
