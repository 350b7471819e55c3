#include "store/stored_json.h"

#include "store/file_functions.h"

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
    std::optional<QByteArray> bytes = readFileAsBytesSync(absolutePath);
    if (!bytes) {
        if (unreadable)
            *unreadable = true;
        if (error)
            *error = QStringLiteral("cannot be read");
        return std::nullopt;
    }
    std::optional<OrderedJson> value = parseStoredJson<OrderedJson>(
        std::string_view(bytes->constData(), size_t(bytes->size())), error);
    // The text is no longer needed; release it before the caller converts the values.
    bytes.reset();
    return value;
}
