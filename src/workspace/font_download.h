#pragma once

#include <QString>

#include <functional>

class NoteMachine;

// Makes sure a font of the settings lies, usable, in the data folder's "fonts" folder.
//
// The file comes from the store's download (NoteMachine::downloadFontFromUrl, written with
// QSaveFile), and nothing downloaded is used before it has passed the check: at most
// kMaxFontBytes long and loadable by the font database as a font. A file that fails is deleted.
// Fonts are data: nothing downloaded is ever run.
namespace FontDownload {

inline constexpr qint64 kMaxFontBytes = 64 * 1024 * 1024;

// Whether the file at `path` is a font the application may use: not empty, not longer than
// kMaxFontBytes, and loaded by QFontDatabase::addApplicationFont with at least one family (the
// check's registration is removed again).
[[nodiscard]] bool isUsableFontFile(const QString &path);

// Fetches the font file of `family` when it is missing (or fails the check), checks it and calls
// `done` once with whether a usable file now lies in place.
void ensureFont(NoteMachine &notes, const QString &family, std::function<void(bool ok)> done);

} // namespace FontDownload
