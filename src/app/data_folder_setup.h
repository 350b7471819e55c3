#pragma once

#include <QString>

#include <optional>

class StartupPrompts;

// Start-up's way to a data folder that can hold the notes, before anything is read or written
// in it.
//
// Resolves the folder through the locator. A damaged locator, or a link in its place, is kept
// aside and a new one names the default folder (the user is told which file and where it went).
// A data folder that is missing or cannot be written is named to the user with the reason, who
// may choose another folder (then recorded in the locator and created), create the missing one,
// or quit. Returns the usable data folder (also the cached one of getLocalPath()), or none when
// the user quit or no locator can be made.
[[nodiscard]] std::optional<QString> prepareDataFolder(StartupPrompts &prompts);
