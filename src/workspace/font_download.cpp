/*
 * Tests a font file by registering it briefly with Qt's font database. The same test judges the
 * file already in place and the one just fetched, and the outcome reaches the caller through
 * `done` from the download's callback.
 */
#include "workspace/font_download.h"

#include "store/note_machine.h"
#include "workspace/workspace_log.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>

namespace FontDownload {

bool isUsableFontFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.isSymLink() || info.size() <= 0 || info.size() > kMaxFontBytes)
        return false;
    const int id = QFontDatabase::addApplicationFont(path);
    if (id < 0)
        return false;
    // The family list must be read before the registration is removed, since the id is gone
    // afterwards.
    const bool hasFamily = !QFontDatabase::applicationFontFamilies(id).isEmpty();
    QFontDatabase::removeApplicationFont(id);
    return hasFamily;
}

void ensureFont(NoteMachine &notes, const QString &family, std::function<void(bool ok)> done)
{
    const QString target = notes.fontFilePath(family);
    if (QFileInfo(target).isFile() && !isUsableFontFile(target)) {
        qCWarning(lcWorkspace) << "font file" << target << "is not a usable font; fetching it again";
        QFile::remove(target);
    }
    notes.downloadFontFromUrl(family, [done = std::move(done)](bool ok, const QString &path) {
        if (!ok) {
            done(false);
            return;
        }
        if (!isUsableFontFile(path)) {
            qCWarning(lcWorkspace) << "downloaded font" << path << "refused: too long or not a font";
            // The refused file is deleted before `done` runs, so the caller does not find it in
            // place.
            QFile::remove(path);
            done(false);
            return;
        }
        done(true);
    });
}

} // namespace FontDownload
