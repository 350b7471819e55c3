#pragma once

#include <QString>

#include <optional>
#include <string_view>

// Confinement of paths built from outside text (note ids, attachment names,
// server file names, archive entries). Every check refuses rather than repairs.

// True when `id` has the shape of a UUID: 8-4-4-4-12 hexadecimal digits.
[[nodiscard]] bool isUuidShaped(const QString& id);
// The same for text in bytes (a file name as the file system gives it).
[[nodiscard]] bool isUuidShaped(std::string_view id);

// True when `name` is usable as one path segment: not empty, not "." or "..",
// and free of "/", "\", ".." and NUL.
[[nodiscard]] bool isSafeFileName(const QString& name);

// Absolute, cleaned path with symbolic links resolved as far as the path
// exists; the part that does not exist yet is appended as written. Lets two
// paths be compared canonically before either is created.
[[nodiscard]] QString resolvedPath(const QString& path);

// True when `path` is `folder` itself or lies below it (canonical comparison).
[[nodiscard]] bool isSameOrInside(const QString& path, const QString& folder);

// `folder` + "/" + `relativeName` when the result stays strictly inside
// `folder` after resolving links; none for an empty or absolute name, a NUL,
// or a ".." segment. "\" in the name is read as a separator.
[[nodiscard]] std::optional<QString> confinedPath(const QString& folder, const QString& relativeName);
