/*
 * Decides from a path's name, and then from the file itself, whether opening it needs the user's
 * consent.
 */
#include "editor/components/file_open_policy.h"

#include <QFileInfo>
#include <QSet>

bool needsOpenConfirmation(const QString& path)
{
    static const QSet<QString> risky = {
        "exe", "com", "bat", "cmd", "msi", "msp", "scr", "pif", "cpl", "hta", "lnk", "reg", "ps1", "psm1",
        "vbs", "vbe", "js", "jse", "wsf", "wsh", "jar", "sh", "bash", "zsh", "csh", "ksh", "fish", "run",
        "bin", "out", "elf", "appimage", "desktop", "py", "pyw", "pl", "rb", "php", "lua", "tcl", "command",
        "app", "deb", "rpm", "apk", "dmg", "pkg", "so", "dll", "x86_64", "action", "workflow", "scpt"};
    const QFileInfo info(path);
    // "name.sh." or "name.sh " opens as the script on some systems: look past trailing dots and
    // spaces.
    QString name = info.fileName();
    while (!name.isEmpty() && (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' '))))
        name.chop(1);
    // Only the last extension counts, in any case: "setup.SH. " is cut to "setup.SH" and found as
    // "sh".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0 && risky.contains(name.mid(dot + 1).toLower()))
        return true;
    // Directories often carry the executable bit too, so isFile() keeps them from asking; a
    // missing file gives false here.
    return info.isFile() && info.isExecutable();
}
