/*
 * Builds the source and target paths of an icon and a shortcut, looks at which targets already
 * exist, and only then copies. The icon goes first, then the desktop shortcut, then the one in the
 * start menu, and each flag in the result is set right after its own copy succeeded. Paths are
 * passed in, so the copying itself reads no environment.
 */
#include "app/app_store_shortcuts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString joinPath(const QString &base, const QString &rest)
{
    // Doubled separators collapse, so a base of "C:/Data/" with "x.ico" gives "C:/Data/x.ico".
    return QDir::cleanPath(base + QLatin1Char('/') + rest);
}

bool copyOne(const QString &from, const QString &to)
{
    // QFile::copy does not overwrite: an existing target makes it return false.
    return QFile::copy(from, to);
}

} // namespace

ShortcutPaths windowsShortcutPaths()
{
    ShortcutPaths p;
    p.executableDir = QCoreApplication::applicationDirPath();
    p.assetDir = joinPath(p.executableDir, QStringLiteral("data/flutter_assets/assets"));
    p.userProfile = qEnvironmentVariable("USERPROFILE");
    p.programData = qEnvironmentVariable("PROGRAMDATA");
    p.publicDesktop = QStringLiteral("C:/Users/Public/Desktop");
    return p;
}

ShortcutCopyResult moveLnkFileToDesktop(const ShortcutPaths &paths)
{
    ShortcutCopyResult result;
    // The match is case-sensitive and may fall anywhere in the folder path.
    if (!QDir::fromNativeSeparators(paths.executableDir).contains(QLatin1String("WindowsApps")))
        return result;
    result.applies = true;
    // Without the profile folders there is no place to copy to.
    if (paths.userProfile.isEmpty())
        return result;

    const QString programDir = joinPath(paths.userProfile, QStringLiteral("Documents/kavenda"));
    const QString iconCopy = joinPath(programDir, QStringLiteral("256x256.ico"));
    const QString desktopLnk = joinPath(paths.userProfile, QStringLiteral("desktop/Kavenda.lnk"));
    const QString startMenuLnk = paths.programData.isEmpty()
        ? QString()
        : joinPath(paths.programData,
                   QStringLiteral("Microsoft/Windows/Start Menu/Programs/Kavenda.lnk"));
    const QString publicLnk = joinPath(paths.publicDesktop, QStringLiteral("Kavenda.lnk"));
    const QString lnkSource = joinPath(paths.assetDir, QStringLiteral("Kavenda.lnk"));
    const QString iconSource = joinPath(paths.assetDir, QStringLiteral("256x256.ico"));

    const bool iconExists = QFileInfo::exists(iconCopy);
    const bool desktopExists = QFileInfo::exists(desktopLnk);
    // Without PROGRAMDATA the path is empty and counts as present, which skips the start menu step
    // instead of copying to an empty path.
    const bool startMenuExists = startMenuLnk.isEmpty() || QFileInfo::exists(startMenuLnk);
    const bool publicExists = QFileInfo::exists(publicLnk);
    if (iconExists)
        return result;

    if (!QDir().mkpath(programDir))
        return result;
    if (!copyOne(iconSource, iconCopy))
        return result;
    result.iconCopied = true;
    // A shortcut on either desktop is enough, since Windows shows the public one to every user.
    if (!desktopExists && !publicExists) {
        if (!copyOne(lnkSource, desktopLnk))
            return result;
        result.desktopCopied = true;
    }
    if (!startMenuExists) {
        if (!copyOne(lnkSource, startMenuLnk))
            return result;
        result.startMenuCopied = true;
    }
    return result;
}

void moveLnkFileToDesktopIfWindows()
{
#ifdef Q_OS_WIN
    moveLnkFileToDesktop(windowsShortcutPaths());
#endif
}
