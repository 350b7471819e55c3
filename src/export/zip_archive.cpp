#include "export/zip_archive.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <zip.h>

#include <algorithm>

namespace {

struct ProgressState
{
    const std::function<bool(double)> *progress = nullptr;
};

int cancelCallback(zip_t *, void *userData)
{
    auto *state = static_cast<ProgressState *>(userData);
    return (*state->progress)(-1) ? 0 : 1;
}

void progressCallback(zip_t *, double done, void *userData)
{
    auto *state = static_cast<ProgressState *>(userData);
    (*state->progress)(done);
}

QString archiveError(zip_t *archive)
{
    return QString::fromUtf8(zip_strerror(archive));
}

} // namespace

QString zipFolder(const QString &folder, const QString &zipPath, const std::function<bool(double)> &progress)
{
    const QDir root(folder);
    if (!root.exists())
        return QStringLiteral("the export folder is missing");

    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries.append(it.next());
    std::sort(entries.begin(), entries.end());

    int errorCode = 0;
    const QByteArray zipName = QFile::encodeName(zipPath);
    zip_t *archive = zip_open(zipName.constData(), ZIP_CREATE | ZIP_TRUNCATE, &errorCode);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, errorCode);
        const QString text = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        return text;
    }

    for (const QString &path : entries) {
        const QFileInfo info(path);
        if (info.isSymLink())
            continue;
        const QString relative = root.relativeFilePath(path);
        const time_t mtime = time_t(info.lastModified().toSecsSinceEpoch());
        zip_int64_t index = -1;
        if (info.isDir()) {
            index = zip_dir_add(archive, (relative + QLatin1Char('/')).toUtf8().constData(), ZIP_FL_ENC_UTF_8);
        } else if (info.isFile()) {
            zip_source_t *source = zip_source_file(archive, QFile::encodeName(path).constData(), 0, -1);
            if (!source) {
                const QString text = archiveError(archive);
                zip_discard(archive);
                return text;
            }
            index = zip_file_add(archive, relative.toUtf8().constData(), source,
                                 ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
            if (index < 0) {
                zip_source_free(source);
            } else if (zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 0) < 0) {
                index = -1;
            }
        } else {
            continue;
        }
        if (index < 0 || zip_file_set_mtime(archive, zip_uint64_t(index), mtime, 0) < 0) {
            const QString text = archiveError(archive);
            zip_discard(archive);
            return text;
        }
    }

    ProgressState state{&progress};
    if (progress) {
        zip_register_progress_callback_with_state(archive, 0.01, progressCallback, nullptr, &state);
        zip_register_cancel_callback_with_state(archive, cancelCallback, nullptr, &state);
    }
    if (zip_close(archive) < 0) {
        const QString text = archiveError(archive);
        zip_discard(archive);
        QFile::remove(zipPath);
        return text.isEmpty() ? QStringLiteral("the archive could not be written") : text;
    }
    return QString();
}
