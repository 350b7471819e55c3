#pragma once

#include <cstddef>

// Asks the system to back the untouched memory of a big buffer (a few megabytes or more) with
// large pages: filling it then costs a page fault per 2 MB instead of one per 4 KB (each costs
// tens of microseconds). Only the part of the buffer that holds whole large pages is asked for;
// a smaller buffer, or a system without them, is left as it is.
void askForLargePages(void *data, std::size_t bytes);
