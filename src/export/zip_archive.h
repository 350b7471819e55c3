#pragma once

#include <QString>

#include <functional>

// Packs the contents of `folder` into the ZIP file `zipPath` (replaced when present): entry names
// relative to the folder with "/" and no leading folder, UTF-8; a "name/" entry for every
// sub-folder; files deflated with their modification times. Symbolic links are left out. libzip
// writes the archive to a temporary file and renames it at the end, so a failed or cancelled run
// never leaves half an archive under `zipPath`. `progress` gets the share done (0..1), or -1
// when it is only asked whether to go on; false cancels.
// Empty on success, else the reason.
[[nodiscard]] QString zipFolder(const QString &folder, const QString &zipPath,
                                const std::function<bool(double)> &progress = {});
