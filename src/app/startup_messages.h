#pragma once

#include "store/data_folder.h"
#include "store/note_machine.h"

#include <QString>

// The texts start-up shows about the data folder, its locator, its lock and its index, from the
// message catalogue of the current language. Each names the file or folder concerned. Paths are
// shown with native separators.

// The locator was damaged or a link, was kept aside as `keptAs`, and `dataFolder` is used now.
[[nodiscard]] QString locatorSetAsideText(LocatorProblem problem, const QString &locator,
                                          const QString &keptAs, const QString &dataFolder);
// The locator was damaged or a link and could not even be set aside.
[[nodiscard]] QString locatorUnusableText(LocatorProblem problem, const QString &locator);
// The locator file could not be made.
[[nodiscard]] QString locatorNotWritableText(const QString &locator);
// The data folder at `path` cannot be used, and why. `createFailed`: creating it was tried.
[[nodiscard]] QString dataFolderProblemText(const QString &path, const DataFolderState &state,
                                            bool createFailed = false);
// Another running copy holds the data folder.
[[nodiscard]] QString folderAlreadyOpenText(const QString &path);
// What loading the store found that the user should know; empty when all was well.
[[nodiscard]] QString loadReportText(const NoteMachine::LoadReport &report, const QString &dataFolder,
                                     qsizetype listedNotes);
