#pragma once

#include <QString>

// Where the one-time icon and shortcut copy of an app-store installation reads and writes.
// On Windows these come from the environment; tests fill them with temporary folders.
struct ShortcutPaths
{
    QString executableDir;  // folder of the running executable
    QString assetDir;       // folder holding "Kavenda.lnk" and "256x256.ico"
    QString userProfile;    // USERPROFILE
    QString programData;    // PROGRAMDATA
    QString publicDesktop;  // the public desktop folder
};

// The paths of the running program on Windows: executable folder, its asset folder, USERPROFILE,
// PROGRAMDATA and the public desktop.
[[nodiscard]] ShortcutPaths windowsShortcutPaths();

// What the copy did, for tests and the log.
struct ShortcutCopyResult
{
    bool applies = false; // the executable runs from an app-store installation
    bool iconCopied = false;
    bool desktopCopied = false;
    bool startMenuCopied = false;
};

// Copies the icon into the program's folder under Documents and the shortcut to the desktop and the
// start menu, once, for an installation from the app store (the executable's folder path contains
// "WindowsApps"). The icon copy marks the work as done. Never fails outward: the first failing step
// ends the work, and what was copied stays.
ShortcutCopyResult moveLnkFileToDesktop(const ShortcutPaths &paths);

// Runs the copy only where it applies: on Windows. Does nothing on other platforms.
void moveLnkFileToDesktopIfWindows();
