#pragma once

// Puts this library's panels into the note page's slots: the link picker ("relationPanel").
// Called once at start-up, before the first note is opened; calling it again changes nothing.
void installWorkspacePageParts();
