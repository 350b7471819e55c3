#pragma once

// Puts this library's block views and panels into the note page's slots: the image, video, file
// and audio blocks, the code, formula and table blocks, the insert panels and the emoji panel.
// Called once at start-up, before the first note is opened; calling it again changes nothing.
void installNotePageParts();
