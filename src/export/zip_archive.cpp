#include "export/zip_archive.h"

#include "store/file_functions.h"

#include <QDateTime>
#include <QFileInfo>

#include <zip.h>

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

bool isUsableEntryName(const QString &relative)
{
    if (relative.isEmpty() || relative.contains(QLatin1Char('\\')) || relative.contains(QChar(0)))
        return false;
    for (const QStringView segment : QStringView(relative).split(QLatin1Char('/'))) {
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            return false;
    }
    return true;
}

QString refusedName(const QString &relative)
{
    return QStringLiteral("%1 is not a usable file name").arg(relative);
}

} // namespace

ArchiveContent::ArchiveContent(QString spoolPath)
    : m_spoolPath(std::move(spoolPath))
    , m_time(QDateTime::currentSecsSinceEpoch())
{
}

ArchiveContent::~ArchiveContent() = default;
ArchiveContent::ArchiveContent(ArchiveContent &&) noexcept = default;
ArchiveContent &ArchiveContent::operator=(ArchiveContent &&) noexcept = default;

QString ArchiveContent::addFolder(const QString &relative)
{
    if (!isUsableEntryName(relative))
        return refusedName(relative);
    QString folder = relative;
    for (;;) {
        m_entries.insert(folder, Entry{});
        const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
        if (slash < 0)
            break;
        folder.truncate(slash);
    }
    return QString();
}

QString ArchiveContent::addText(const QString &relative, const QByteArray &bytes)
{
    if (!isUsableEntryName(relative))
        return refusedName(relative);
    if (!m_spool) {
        if (const std::optional<QString> refused = fileWriteRefusal(m_spoolPath))
            return QStringLiteral("%1 cannot be written: %2").arg(relative, *refused);
        auto spool = std::make_unique<QFile>(m_spoolPath);
        if (!spool->open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QStringLiteral("%1 cannot be written: %2").arg(relative, spool->errorString());
        m_spool = std::move(spool);
    }
    if (m_spool->write(bytes) != bytes.size())
        return QStringLiteral("%1 cannot be written: %2").arg(relative, m_spool->errorString());
    Entry entry;
    entry.kind = Entry::Kind::text;
    entry.offset = m_spoolSize;
    entry.size = bytes.size();
    m_spoolSize += bytes.size();
    m_entries.insert(relative, entry);
    return QString();
}

QString ArchiveContent::addFile(const QString &relative, const QString &sourcePath)
{
    if (!isUsableEntryName(relative))
        return refusedName(relative);
    Entry entry;
    entry.kind = Entry::Kind::file;
    entry.source = sourcePath;
    m_entries.insert(relative, entry);
    return QString();
}

QString ArchiveContent::finish()
{
    if (!m_spool)
        return QString();
    const bool flushed = m_spool->flush();
    const QString error = m_spool->errorString();
    m_spool->close();
    m_spool.reset();
    if (!flushed)
        return QStringLiteral("the export could not be written: %1").arg(error);
    return QString();
}

QString ArchiveContent::writeZip(const QString &zipPath, const std::function<bool(double)> &progress) const
{
    if (const std::optional<QString> refused = fileWriteRefusal(zipPath))
        return QStringLiteral("the archive cannot be written: %1").arg(*refused);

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

    const QByteArray spool = QFile::encodeName(m_spoolPath);
    // The texts are read from a mapping of the spool rather than each through its own opening,
    // seeking and reading of the spool file: the pages are the file's own (nothing is copied into
    // the memory of the process) and stay mapped until the archive is closed.
    QFile spoolFile(m_spoolPath);
    const uchar *spoolBytes = nullptr;
    if (m_spoolSize > 0 && spoolFile.open(QIODevice::ReadOnly) && spoolFile.size() >= m_spoolSize)
        spoolBytes = spoolFile.map(0, m_spoolSize);
    const auto fail = [archive] {
        const QString text = archiveError(archive);
        zip_discard(archive);
        return text.isEmpty() ? QStringLiteral("the archive could not be written") : text;
    };
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        const Entry &entry = *it;
        zip_int64_t index = -1;
        if (entry.kind == Entry::Kind::folder) {
            index = zip_dir_add(archive, (it.key() + QLatin1Char('/')).toUtf8().constData(), ZIP_FL_ENC_UTF_8);
        } else {
            zip_source_t *source = nullptr;
            if (entry.kind == Entry::Kind::file)
                source = zip_source_file(archive, QFile::encodeName(entry.source).constData(), 0, -1);
            else if (entry.size == 0) // a length of 0 would read the spool to its end
                source = zip_source_buffer(archive, nullptr, 0, 0);
            else if (spoolBytes)
                source = zip_source_buffer(archive, spoolBytes + entry.offset, zip_uint64_t(entry.size), 0);
            else
                source = zip_source_file(archive, spool.constData(), zip_uint64_t(entry.offset), entry.size);
            if (!source)
                return fail();
            index = zip_file_add(archive, it.key().toUtf8().constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
            if (index < 0) {
                zip_source_free(source);
            } else if (zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 0) < 0) {
                index = -1;
            }
        }
        if (index < 0 || zip_file_set_mtime(archive, zip_uint64_t(index), time_t(m_time), 0) < 0)
            return fail();
    }

    ProgressState state{&progress};
    if (progress) {
        zip_register_progress_callback_with_state(archive, 0.01, progressCallback, nullptr, &state);
        zip_register_cancel_callback_with_state(archive, cancelCallback, nullptr, &state);
    }
    if (zip_close(archive) < 0) {
        const QString text = fail();
        QFile::remove(zipPath);
        return text;
    }
    return QString();
}
