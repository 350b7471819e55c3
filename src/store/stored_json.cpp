#include "store/stored_json.h"

#include "store/file_functions.h"
#include "store/note_save_queue.h"

#include <QFile>
#include <QFileInfo>

#include <fstream>

std::optional<OrderedJson> parseStoredJson(const QString &text, QString *error, int maxDepth)
{
    const QByteArray utf8 = text.toUtf8();
    return parseStoredJson<OrderedJson>(std::string_view(utf8.constData(), size_t(utf8.size())), error,
                                        maxDepth);
}

std::optional<OrderedJson> readStoredJsonFile(const QString &absolutePath, QString *error, bool *unreadable)
{
    if (unreadable)
        *unreadable = false;
    NoteSaveQueue::waitFor(absolutePath);
    std::ifstream in;
    if (QFileInfo(absolutePath).isFile())
        in.open(QFile::encodeName(absolutePath).toStdString(), std::ios::in | std::ios::binary);
    if (!in.is_open()) {
        if (unreadable)
            *unreadable = true;
        if (error)
            *error = QStringLiteral("cannot be read");
        return std::nullopt;
    }
    // A small file is read whole and parsed from memory; the size is only a hint (the file may
    // change meanwhile): what is read is what counts.
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (in && size >= 0 && size <= kStoredJsonWholeFileBytes) {
        std::string text(size_t(size), '\0');
        in.read(text.data(), size);
        text.resize(size_t(in.gcount()));
        if (!in.bad() && in.peek() == std::char_traits<char>::eof())
            return parseStoredJson<OrderedJson>(text, error);
        in.clear();
        in.seekg(0, std::ios::beg);
    }
    if (!in) {
        if (unreadable)
            *unreadable = true;
        if (error)
            *error = QStringLiteral("cannot be read");
        return std::nullopt;
    }
    OrderedJson root;
    stored_json_detail::DomBuilder<OrderedJson> builder(root);
    if (!stored_json_detail::guarded(builder, kStoredJsonMaxDepth, error,
                                     [&in](auto &guard) { return OrderedJson::sax_parse(in, &guard); }))
        return std::nullopt;
    return root;
}
