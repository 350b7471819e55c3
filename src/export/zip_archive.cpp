#include "export/zip_archive.h"

#include "store/file_functions.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRandomGenerator>

#include <zip.h>
#include <zlib.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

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

// A text entry's deflated bytes from the spool, given to the archive as already deflated (its
// size, CRC-32 and method told in advance), so the archive copies them without deflating again.
struct DeflatedSource
{
    const uchar *mapped = nullptr; // the spool's mapping, or null: read from `spool`
    QFile *spool = nullptr;
    qint64 offset = 0;
    qint64 storedSize = 0;
    qint64 size = 0;
    quint32 crc = 0;
    qint64 at = 0;
    QByteArray read; // the bytes read from the spool when it is not mapped
    zip_error_t error{};
};

zip_int64_t deflatedSourceCallback(void *userData, void *data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto *source = static_cast<DeflatedSource *>(userData);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        source->at = 0;
        if (!source->mapped) {
            if (!source->spool->seek(source->offset)
                || (source->read = source->spool->read(source->storedSize)).size() != source->storedSize) {
                zip_error_set(&source->error, ZIP_ER_READ, EIO);
                return -1;
            }
        }
        return 0;
    case ZIP_SOURCE_READ: {
        const qint64 n = std::min<qint64>(qint64(std::min<zip_uint64_t>(length, zip_uint64_t(INT64_MAX))),
                                          source->storedSize - source->at);
        const uchar *from = source->mapped ? source->mapped + source->offset
                                           : reinterpret_cast<const uchar *>(source->read.constData());
        std::memcpy(data, from + source->at, size_t(n));
        source->at += n;
        return n;
    }
    case ZIP_SOURCE_CLOSE:
        source->read = QByteArray();
        return 0;
    case ZIP_SOURCE_STAT: {
        auto *stat = static_cast<zip_stat_t *>(data);
        zip_stat_init(stat);
        stat->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD;
        stat->size = zip_uint64_t(source->size);
        stat->comp_size = zip_uint64_t(source->storedSize);
        stat->crc = source->crc;
        stat->comp_method = ZIP_CM_DEFLATE;
        return sizeof(*stat);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&source->error, data, length);
    case ZIP_SOURCE_FREE:
        zip_error_fini(&source->error);
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        zip_error_set(&source->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// Where the archive is written: a temporary file beside the archive's path, renamed onto it when
// the archive is complete and removed when it is not. The archive's writer goes back to every
// entry's local header once the entry's data is written; through a standard stream each of those
// steps back flushed the stream and cost a write and a few seeks of the file per entry. Here the
// bytes go through one large window kept in memory: steps back into it cost nothing, and the file
// is written in large pieces at known offsets.
class ArchiveOutput
{
public:
    explicit ArchiveOutput(QString path)
        : m_path(std::move(path))
    {
        zip_error_init(&m_error);
    }
    ~ArchiveOutput()
    {
        discard();
        zip_error_fini(&m_error);
    }
    ArchiveOutput(const ArchiveOutput &) = delete;
    ArchiveOutput &operator=(const ArchiveOutput &) = delete;

    static zip_int64_t callback(void *userData, void *data, zip_uint64_t length, zip_source_cmd_t command)
    {
        return static_cast<ArchiveOutput *>(userData)->handle(data, length, command);
    }

private:
    static constexpr qint64 kWindow = qint64(1) << 18;

    zip_int64_t fail(int zipError, int systemError)
    {
        zip_error_set(&m_error, zipError, systemError);
        return -1;
    }

    // The window's bytes to the file at their offset.
    bool flush()
    {
        qint64 done = 0;
        while (done < m_windowLength) {
            const ssize_t n = ::pwrite(m_fd, m_window.get() + done, size_t(m_windowLength - done),
                                       off_t(m_windowStart + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += n;
        }
        m_end = std::max(m_end, m_windowStart + m_windowLength);
        m_windowStart = m_position;
        m_windowLength = 0;
        return true;
    }

    bool writeAt(const char *data, qint64 length)
    {
        // The window holds the bytes from m_windowStart on, without a gap: a write that does not
        // continue or overwrite them starts a new window.
        if (m_position < m_windowStart || m_position > m_windowStart + m_windowLength) {
            if (!flush())
                return false;
        }
        while (length > 0) {
            qint64 room = kWindow - (m_position - m_windowStart);
            if (room <= 0) {
                if (!flush())
                    return false;
                room = kWindow;
            }
            const qint64 n = std::min(room, length);
            std::memcpy(m_window.get() + (m_position - m_windowStart), data, size_t(n));
            m_position += n;
            m_windowLength = std::max(m_windowLength, m_position - m_windowStart);
            data += n;
            length -= n;
        }
        return true;
    }

    void discard()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
        if (!m_tempPath.isEmpty()) {
            QFile::remove(m_tempPath);
            m_tempPath.clear();
        }
    }

    zip_int64_t handle(void *data, zip_uint64_t length, zip_source_cmd_t command)
    {
        switch (command) {
        case ZIP_SOURCE_STAT:
            // Never read: the archive is always written anew.
            return fail(ZIP_ER_READ, ENOENT);
        case ZIP_SOURCE_OPEN:
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_SEEK:
        case ZIP_SOURCE_TELL:
        case ZIP_SOURCE_READ:
            return 0;
        case ZIP_SOURCE_BEGIN_WRITE: {
            discard();
            // A fresh name beside the archive, made with the mode every new file gets.
            const QByteArray base = QFile::encodeName(m_path) + QByteArrayLiteral(".part-");
            for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
                const QByteArray name = base + QByteArray::number(QRandomGenerator::global()->generate(), 36);
                m_fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
                if (m_fd >= 0)
                    m_tempPath = QFile::decodeName(name);
                else if (errno != EEXIST)
                    break;
            }
            if (m_fd < 0)
                return fail(ZIP_ER_TMPOPEN, errno);
            // Left unfilled: only the part written to is ever touched.
            if (!m_window)
                m_window.reset(new char[size_t(kWindow)]);
            m_windowStart = m_windowLength = m_position = m_end = 0;
            return 0;
        }
        case ZIP_SOURCE_WRITE:
            if (m_fd < 0)
                return fail(ZIP_ER_INTERNAL, 0);
            if (!writeAt(static_cast<const char *>(data), qint64(length)))
                return fail(ZIP_ER_WRITE, errno);
            return zip_int64_t(length);
        case ZIP_SOURCE_SEEK_WRITE: {
            const auto *args = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, length, &m_error);
            if (!args)
                return -1;
            const qint64 end = std::max(m_end, m_windowStart + m_windowLength);
            qint64 base = 0;
            if (args->whence == SEEK_CUR)
                base = m_position;
            else if (args->whence == SEEK_END)
                base = end;
            else if (args->whence != SEEK_SET)
                return fail(ZIP_ER_INVAL, 0);
            const qint64 to = base + args->offset;
            if (to < 0 || to > end)
                return fail(ZIP_ER_INVAL, 0);
            m_position = to;
            return 0;
        }
        case ZIP_SOURCE_TELL_WRITE:
            return zip_int64_t(m_position);
        case ZIP_SOURCE_COMMIT_WRITE: {
            if (m_fd < 0)
                return fail(ZIP_ER_INTERNAL, 0);
            m_position = m_windowStart + m_windowLength;
            if (!flush())
                return fail(ZIP_ER_WRITE, errno);
            const int closed = ::close(m_fd);
            m_fd = -1;
            if (closed != 0)
                return fail(ZIP_ER_WRITE, errno);
            if (::rename(QFile::encodeName(m_tempPath).constData(), QFile::encodeName(m_path).constData()) != 0)
                return fail(ZIP_ER_RENAME, errno);
            m_tempPath.clear();
            m_window.reset();
            return 0;
        }
        case ZIP_SOURCE_ROLLBACK_WRITE:
            discard();
            m_window.reset();
            return 0;
        case ZIP_SOURCE_REMOVE:
            if (::unlink(QFile::encodeName(m_path).constData()) != 0 && errno != ENOENT)
                return fail(ZIP_ER_REMOVE, errno);
            return 0;
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&m_error, data, length);
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return ZIP_SOURCE_SUPPORTS_WRITABLE;
        default:
            return fail(ZIP_ER_OPNOTSUPP, 0);
        }
    }

    QString m_path;
    QString m_tempPath;
    int m_fd = -1;
    std::unique_ptr<char[]> m_window;
    qint64 m_windowStart = 0;  // the file offset of the window's first byte
    qint64 m_windowLength = 0; // bytes held in the window
    qint64 m_position = 0;     // where the next write goes
    qint64 m_end = 0;          // the file's length as written so far
    zip_error_t m_error;
};

} // namespace

namespace {

// A deflate stream kept by each thread for the texts it deflates: starting a stream afresh for
// every text allocated and cleared its whole state each time. A stream reset gives the same bytes
// as a new one.
struct ThreadDeflater
{
    z_stream stream{};
    bool ready = false;
    ThreadDeflater() = default;
    ThreadDeflater(const ThreadDeflater &) = delete;
    ThreadDeflater &operator=(const ThreadDeflater &) = delete;
    ~ThreadDeflater()
    {
        if (ready)
            deflateEnd(&stream);
    }
    z_stream &reset()
    {
        if (!ready) {
            // Raw deflate (no zlib header), as an archive entry holds it.
            if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
                qFatal("deflate cannot start");
            ready = true;
        } else if (deflateReset(&stream) != Z_OK) {
            qFatal("deflate cannot start again");
        }
        return stream;
    }
};

} // namespace

ArchiveContent::DeflatedText ArchiveContent::deflated(const QByteArray &bytes)
{
    DeflatedText text;
    text.size = bytes.size();
    if (bytes.isEmpty())
        return text;
    text.crc = quint32(crc32_z(0, reinterpret_cast<const Bytef *>(bytes.constData()), z_size_t(bytes.size())));
    thread_local ThreadDeflater deflater;
    z_stream &stream = deflater.reset();
    text.data.resize(qsizetype(deflateBound(&stream, uLong(bytes.size()))));
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef *>(text.data.data());
    stream.avail_out = uInt(text.data.size());
    const int result = deflate(&stream, Z_FINISH);
    text.data.resize(qsizetype(stream.total_out));
    if (result != Z_STREAM_END)
        qFatal("deflate did not finish");
    return text;
}

struct ArchiveContent::TextDeflater::Stream
{
    z_stream stream{};
};

ArchiveContent::TextDeflater::TextDeflater()
    : m_stream(std::make_unique<Stream>())
{
    // Raw deflate (no zlib header), as an archive entry holds it.
    if (deflateInit2(&m_stream->stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        qFatal("deflate cannot start");
}

ArchiveContent::TextDeflater::~TextDeflater()
{
    deflateEnd(&m_stream->stream);
}

void ArchiveContent::TextDeflater::deflateBytes(const QByteArray &bytes, int flush)
{
    z_stream &stream = m_stream->stream;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    for (;;) {
        const qsizetype used = m_text.data.size();
        const qsizetype room = qMax<qsizetype>(64 * 1024, qsizetype(deflateBound(&stream, uLong(stream.avail_in))));
        m_text.data.resize(used + room);
        stream.next_out = reinterpret_cast<Bytef *>(m_text.data.data() + used);
        stream.avail_out = uInt(room);
        const int result = deflate(&stream, flush);
        m_text.data.resize(used + room - qsizetype(stream.avail_out));
        if (result == Z_STREAM_END || (flush == Z_NO_FLUSH && stream.avail_in == 0 && stream.avail_out != 0))
            break;
        if (result != Z_OK && result != Z_BUF_ERROR)
            qFatal("deflate failed");
    }
}

void ArchiveContent::TextDeflater::add(QStringView text)
{
    if (text.isEmpty())
        return;
    const QByteArray bytes = text.toUtf8();
    m_text.size += bytes.size();
    m_text.crc = quint32(crc32_z(m_text.crc, reinterpret_cast<const Bytef *>(bytes.constData()), z_size_t(bytes.size())));
    deflateBytes(bytes, Z_NO_FLUSH);
}

ArchiveContent::DeflatedText ArchiveContent::TextDeflater::finish()
{
    if (m_text.size == 0)
        return DeflatedText{};
    deflateBytes(QByteArray(), Z_FINISH);
    m_text.data.squeeze();
    return std::move(m_text);
}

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
    return addText(relative, deflated(bytes));
}

QString ArchiveContent::addText(const QString &relative, const DeflatedText &text)
{
    if (!isUsableEntryName(relative))
        return refusedName(relative);
    const QByteArray &bytes = text.data;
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
    entry.size = text.size;
    entry.storedSize = bytes.size();
    entry.crc = text.crc;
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

    ArchiveOutput output(zipPath);
    zip_error_t openError;
    zip_error_init(&openError);
    zip_t *archive = nullptr;
    if (zip_source_t *target = zip_source_function_create(&ArchiveOutput::callback, &output, &openError)) {
        archive = zip_open_from_source(target, ZIP_CREATE | ZIP_TRUNCATE, &openError);
        if (!archive)
            zip_source_free(target);
    }
    if (!archive) {
        const QString text = QString::fromUtf8(zip_error_strerror(&openError));
        zip_error_fini(&openError);
        return text;
    }
    zip_error_fini(&openError);

    // The texts are read from a mapping of the spool rather than each through its own opening,
    // seeking and reading of the spool file: the pages are the file's own (nothing is copied into
    // the memory of the process) and stay mapped until the archive is closed.
    QFile spoolFile(m_spoolPath);
    const uchar *spoolBytes = nullptr;
    if (m_spoolSize > 0 && spoolFile.open(QIODevice::ReadOnly) && spoolFile.size() >= m_spoolSize)
        spoolBytes = spoolFile.map(0, m_spoolSize);
    // One source for each text, alive until the archive is closed (never moved: reserved whole).
    std::vector<DeflatedSource> texts;
    texts.reserve(size_t(std::count_if(m_entries.cbegin(), m_entries.cend(),
                                       [](const Entry &entry) { return entry.kind == Entry::Kind::text; })));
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
            else if (spoolBytes || spoolFile.isOpen()) {
                DeflatedSource &text = texts.emplace_back();
                text.mapped = spoolBytes;
                text.spool = &spoolFile;
                text.offset = entry.offset;
                text.storedSize = entry.storedSize;
                text.size = entry.size;
                text.crc = entry.crc;
                zip_error_init(&text.error);
                source = zip_source_function(archive, deflatedSourceCallback, &text);
            }
            if (!source)
                return fail();
            index = zip_file_add(archive, it.key().toUtf8().constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
            // A deflated text says so itself (its method is taken as the entry's); the rest is
            // deflated while the archive is written.
            const bool deflatedAlready = entry.kind == Entry::Kind::text && entry.size > 0;
            if (index < 0) {
                zip_source_free(source);
            } else if (!deflatedAlready && zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 0) < 0) {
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
