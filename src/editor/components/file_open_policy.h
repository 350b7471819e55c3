#pragma once

#include <QString>

// Whether opening `path` with the system's default application must first be confirmed by the
// user: programs and scripts (by extension, or a file marked executable) would run rather than
// open, and an attachment may come from anywhere.
[[nodiscard]] bool needsOpenConfirmation(const QString& path);
