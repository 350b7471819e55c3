#pragma once

#include <QString>

#include <functional>

// Texts of the file and audio blocks.

// Hours (no leading zero), ":", minutes and seconds as two digits each: 65 -> "0:01:05".
[[nodiscard]] QString formatDuration(qint64 seconds);

// The player's position as shown: the time text of the whole seconds, empty for "0:00:00".
[[nodiscard]] QString positionText(double seconds);

// The size text of an attachment reference ("{FILE}/name||bytes||address"): with three parts,
// or two whose second is not on the file host, the second part as a whole number of bytes in
// MB with two decimals ("1.50MB"); empty otherwise and when that part is not a whole number.
[[nodiscard]] QString attachmentSizeText(const QString& reference,
                                         const std::function<bool(const QString&)>& isOnFileHost);
