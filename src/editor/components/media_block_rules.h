#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Rules of the image and file blocks that need no view.

// The text after the last "." of a reference (the extension uploads and saves use), as written.
[[nodiscard]] QString mediaExtension(const QString& reference);
// The attachment's base name: the text after the reference's last "/", up to its first ".".
[[nodiscard]] QString attachmentBaseName(const QString& reference);
// An attachment reference rebuilt for upload: base "." extension, then "||" and the size when
// given, then "||" and the cloud address when there is one.
[[nodiscard]] QString rebuiltReference(const QString& baseName, const QString& extension,
                                       const QString& size, const QString& cloudAddress);
// The caption of a chosen file: its name up to the first ".".
[[nodiscard]] QString chosenFileCaption(const QString& fileName);
// The name save-as suggests for a picture or video: the date and time with every field joined by
// "-" (year-month-day-hour-minute-second), "." and the extension.
[[nodiscard]] QString exportSuggestedName(const QDateTime& now, const QString& extension);
// The name save-as suggests for a file block: `altText` up to its first "."; for a recording
// ("m4a" or "wav") spaces and colons become "-".
[[nodiscard]] QString fileSaveAsName(const QString& altText, const QString& extension);
// Where a fetch of `address` lands: the file directory and the address's last path segment, when
// that is one plain name that stays inside the directory; none otherwise.
[[nodiscard]] std::optional<QString> fetchDestination(const QString& fileDirectory, const QString& address);
// The toast text of a failed save: "Save failed", "，" and the reason after "Error: ".
[[nodiscard]] QString saveFailedText(const QString& saveFailed, const QString& result);
