#pragma once

#include <QString>

// The kind of an attached file, decided on the first "||" part of its reference, lower-cased,
// by the first list whose "." + extension occurs anywhere in it.
enum class FileKind { Document, Audio, Video, Other };

[[nodiscard]] FileKind fileKindOf(const QString& reference);
// The icon asset of the file block for the reference.
[[nodiscard]] QString fileKindIcon(const QString& reference);
// A document whose extension (text after the last ".", as written) is "pdf": it can become the
// note's background.
[[nodiscard]] bool isPdfReference(const QString& reference);
// The text after the last "." of the first "||" part, as written.
[[nodiscard]] QString referenceExtension(const QString& reference);
