/*
 * Loops until the locator names a usable data folder or the user gives up. Each round reads the
 * locator afresh, repairs it if needed, checks the folder and, if that fails, turns one answer of
 * the user into a change on disk that the next round then tests. Nothing is returned on the
 * strength of the answer alone.
 */
#include "app/data_folder_setup.h"

#include "app/app_log.h"
#include "app/startup_messages.h"
#include "app/startup_prompts.h"
#include "store/data_folder.h"

std::optional<QString> prepareDataFolder(StartupPrompts &prompts)
{
    // Outlives the round, so that the next question can mention the failed creation.
    bool createFailed = false;
    // Each round follows one answer of the user; the bound only guards against a folder that
    // keeps changing under us.
    for (int round = 0; round < 100; ++round) {
        QString error;
        LocatorProblem problem = LocatorProblem::None;
        std::optional<QString> path = loadPath(&error, &problem);
        if (problem == LocatorProblem::Damaged || problem == LocatorProblem::SymbolicLink) {
            qCWarning(lcApp) << "locator unusable:" << error;
            const std::optional<QString> keptAs = setLocatorAside(&error);
            if (!keptAs) {
                qCWarning(lcApp) << error;
                prompts.inform(locatorUnusableText(problem, locatorFile()));
                return std::nullopt;
            }
            // Kept for the message, because the next call is handed the same variable.
            const LocatorProblem was = problem;
            path = loadPath(&error, &problem);
            if (path)
                prompts.inform(locatorSetAsideText(was, locatorFile(), *keptAs, *path));
        }
        if (!path) {
            qCWarning(lcApp) << "no locator:" << error;
            prompts.inform(locatorNotWritableText(locatorFile()));
            return std::nullopt;
        }

        const DataFolderState state = checkDataFolder(*path);
        if (state.usable()) {
            // Reached only with a usable folder; on failure a new round resolves the path again.
            if (!updateBasePath(&error))
                continue;
            return *path;
        }
        // After a failed creation the same offer is not repeated: the next round passes false
        // here.
        const bool canCreate = state.kind == DataFolderState::Kind::Missing && !createFailed;
        switch (prompts.ask(dataFolderProblemText(*path, state, createFailed), canCreate)) {
        case StartupPrompts::Choice::Quit:
            return std::nullopt;
        case StartupPrompts::Choice::CreateHere:
            createFailed = !createDataFolder(*path, &error);
            break;
        case StartupPrompts::Choice::ChooseAnother: {
            const QString base = prompts.pickFolder();
            // No folder was picked; the break leaves only the switch, so the question comes again.
            if (base.isEmpty())
                break;
            if (!setBasePath(base, &error)) {
                qCWarning(lcApp) << error;
                prompts.inform(locatorNotWritableText(locatorFile()));
                return std::nullopt;
            }
            // A folder the user picked is meant to be used: make its data folder now.
            createFailed = !createDataFolder(dataFolderOf(base), &error);
            break;
        }
        }
    }
    // The rounds are used up, which callers see the same way as quitting.
    return std::nullopt;
}
