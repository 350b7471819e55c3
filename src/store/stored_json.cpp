#include "store/stored_json.h"

#include "store/file_functions.h"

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
    return stored_json_detail::parse<OrderedJson>(
        [&in](auto &builder) { return OrderedJson::sax_parse(in, &builder); }, error, kStoredJsonMaxDepth);
}
