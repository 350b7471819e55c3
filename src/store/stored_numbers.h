#pragma once

// Numbers as the stored JSON documents keep them.

// `value` rounded to 2 decimals, ties away from zero (0.125 → 0.13, -0.125 → -0.13). The tie is
// judged on the shortest decimal text of the value, the text a user or a JSON file shows, so 2.675
// (stored in binary as 2.67499999...) gives 2.68. NaN and infinities are returned unchanged.
[[nodiscard]] double roundTo2Decimals(double value);
