#include "store/stored_json.h"

#include "store/file_functions.h"
#include "store/note_save_queue.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>

template std::optional<OrderedJson> parseStoredJson<OrderedJson>(std::string_view, QString *, int);

std::optional<OrderedJson> parseStoredJson(const QString &text, QString *error, int maxDepth)
{
    const QByteArray utf8 = text.toUtf8();
    return parseStoredJson<OrderedJson>(std::string_view(utf8.constData(), size_t(utf8.size())), error,
                                        maxDepth);
}

namespace {

// A regular file of up to `largest` bytes read whole through one descriptor: opened,
// looked at and read with a few calls rather than a stream's checks, seeks and peeks (every note
// read goes through here). None when it is not a regular file or cannot be read; `tooLarge` when
// it holds more than that (read the streaming way then).
std::optional<std::string> readSmallStoredFile(const QString &absolutePath, qint64 largest, bool *tooLarge)
{
    *tooLarge = false;
    // Not blocking: a named pipe in the note's place must not hang the reader.
    const int fd = ::open(QFile::encodeName(absolutePath).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    if (info.st_size > largest) {
        ::close(fd);
        *tooLarge = true;
        return std::nullopt;
    }
    // The size is only a hint (the file may change meanwhile): what is read is what counts. One
    // byte more is asked for, so a file of the size it had is read with one call.
    std::string text(size_t(info.st_size) + 1, '\0');
    size_t done = 0;
    bool failed = false;
    for (;;) {
        if (done == text.size()) {
            if (text.size() > size_t(largest)) {
                *tooLarge = true;
                break;
            }
            text.resize(std::min(text.size() * 2, size_t(largest) + 1));
        }
        const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            failed = true;
            break;
        }
        if (n == 0)
            break;
        done += size_t(n);
        // As long as it was: the end is reached (a longer file reads on).
        if (done == size_t(info.st_size) && size_t(n) < text.size() - (done - size_t(n)))
            break;
    }
    ::close(fd);
    if (failed || *tooLarge)
        return std::nullopt;
    text.resize(done);
    return text;
}

} // namespace

std::optional<OrderedJson> readStoredJsonFile(const QString &absolutePath, QString *error, bool *unreadable)
{
    if (unreadable)
        *unreadable = false;
    NoteSaveQueue::waitFor(absolutePath);
    bool tooLarge = false;
    if (std::optional<std::string> text = readSmallStoredFile(absolutePath, kStoredJsonWholeFileBytes, &tooLarge))
        return parseStoredJson<OrderedJson>(*text, error);
    std::ifstream in;
    if (tooLarge && QFileInfo(absolutePath).isFile())
        in.open(QFile::encodeName(absolutePath).toStdString(), std::ios::in | std::ios::binary);
    if (!in.is_open()) {
        if (unreadable)
            *unreadable = true;
        if (error)
            *error = QStringLiteral("cannot be read");
        return std::nullopt;
    }
    // A large file is parsed streaming, so its text is never held whole beside the document.
    OrderedJson root;
    stored_json_detail::DomBuilder<OrderedJson> builder(root);
    if (!stored_json_detail::guarded(builder, kStoredJsonMaxDepth, error,
                                     [&in](auto &guard) { return stored_json_detail::parseJsonEvents(&guard, in); }))
        return std::nullopt;
    return root;
}

std::optional<OrderedJson> readStoredJsonFileUpTo(const QString &absolutePath, qint64 largest, bool *tooLarge,
                                                  QString *error, bool *unreadable)
{
    *tooLarge = false;
    if (largest > kStoredJsonWholeFileBytes)
        return readStoredJsonFile(absolutePath, error, unreadable);
    if (unreadable)
        *unreadable = false;
    NoteSaveQueue::waitFor(absolutePath);
    if (std::optional<std::string> text = readSmallStoredFile(absolutePath, largest, tooLarge))
        return parseStoredJson<OrderedJson>(*text, error);
    if (!*tooLarge) {
        if (unreadable)
            *unreadable = true;
        if (error)
            *error = QStringLiteral("cannot be read");
    }
    return std::nullopt;
}
