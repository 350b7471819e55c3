#pragma once

#include "store/json_util.h"

#include <QString>

#include <optional>
#include <string_view>
#include <vector>

// The one parser for JSON that comes from disk or from a peer: the locator, the
// index file, note files, the JSON texts stored inside a note (strokes, AI
// messages, diagrams) and server replies.
//
// nlohmann copies, compares and prints values recursively, so a document
// nested tens of thousands of levels deep overflows the stack long after it was
// parsed. This parser builds the document through nlohmann's SAX interface and
// stops at the first array or object deeper than the limit; such a text counts
// as damaged, like one that is not JSON. The text must be UTF-8 (a leading
// byte-order mark is skipped); invalid UTF-8 is an error.

// Arrays and objects nested deeper than this are refused. Everything the
// program stores nests a handful of levels.
inline constexpr int kStoredJsonMaxDepth = 512;

namespace stored_json_detail {

// Builds a DOM from SAX events, counting the open arrays and objects. String
// values are moved out of the lexer's buffer, so a large text is held once.
template<class Json>
class DepthLimitedBuilder
{
public:
    using number_integer_t = typename Json::number_integer_t;
    using number_unsigned_t = typename Json::number_unsigned_t;
    using number_float_t = typename Json::number_float_t;
    using string_t = typename Json::string_t;
    using binary_t = typename Json::binary_t;

    DepthLimitedBuilder(Json &root, int maxDepth)
        : m_root(root)
        , m_maxDepth(maxDepth)
    {
    }

    bool null() { return value(nullptr); }
    bool boolean(bool v) { return value(v); }
    bool number_integer(number_integer_t v) { return value(v); }
    bool number_unsigned(number_unsigned_t v) { return value(v); }
    bool number_float(number_float_t v, const string_t &) { return value(v); }
    bool string(string_t &v) { return value(std::move(v)); }
    bool binary(binary_t &v) { return value(std::move(v)); }

    bool start_object(std::size_t) { return open(Json::value_t::object); }
    bool start_array(std::size_t) { return open(Json::value_t::array); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(string_t &k)
    {
        // The slot is created now so that the value lands under its key; the object type decides
        // what a repeated key does (the last one wins for the ordered map).
        m_slot = &(*m_stack.back())[std::move(k)];
        return true;
    }

    template<class Exception>
    bool parse_error(std::size_t position, const std::string &, const Exception &ex)
    {
        m_error = QStringLiteral("not JSON at byte %1: %2").arg(position).arg(QString::fromUtf8(ex.what()));
        return false;
    }

    [[nodiscard]] const QString &error() const { return m_error; }

private:
    template<class Value>
    Json *place(Value &&v)
    {
        if (m_stack.empty()) {
            m_root = Json(std::forward<Value>(v));
            return &m_root;
        }
        Json &parent = *m_stack.back();
        if (parent.is_array()) {
            auto &array = parent.template get_ref<typename Json::array_t &>();
            array.emplace_back(std::forward<Value>(v));
            return &array.back();
        }
        *m_slot = Json(std::forward<Value>(v));
        return m_slot;
    }

    template<class Value>
    bool value(Value &&v)
    {
        place(std::forward<Value>(v));
        return true;
    }

    bool open(typename Json::value_t type)
    {
        if (int(m_stack.size()) >= m_maxDepth) {
            m_error = QStringLiteral("nested deeper than %1 levels").arg(m_maxDepth);
            return false;
        }
        m_stack.push_back(place(type));
        return true;
    }

    bool close()
    {
        m_stack.pop_back();
        return true;
    }

    Json &m_root;
    int m_maxDepth;
    std::vector<Json *> m_stack;
    Json *m_slot = nullptr;
    QString m_error;
};

} // namespace stored_json_detail

// Parses stored or received JSON text into `Json` (OrderedJson by default; the
// index uses an appending object type). None, with `error` set, when the text
// is not JSON or nests deeper than `maxDepth`.
template<class Json = OrderedJson>
[[nodiscard]] std::optional<Json> parseStoredJson(std::string_view text, QString *error = nullptr,
                                                  int maxDepth = kStoredJsonMaxDepth)
{
    Json root;
    stored_json_detail::DepthLimitedBuilder<Json> builder(root, maxDepth);
    bool ok = false;
    try {
        ok = Json::sax_parse(text.data(), text.data() + text.size(), &builder);
    } catch (const std::exception &ex) {
        // Only an allocation failure or a size beyond the container's limit lands here.
        if (error)
            *error = QString::fromUtf8(ex.what());
        return std::nullopt;
    }
    if (!ok) {
        if (error)
            *error = builder.error().isEmpty() ? QStringLiteral("not JSON") : builder.error();
        return std::nullopt;
    }
    return root;
}

// The same for text held in a QString (converted to UTF-8 first).
[[nodiscard]] std::optional<OrderedJson> parseStoredJson(const QString &text, QString *error = nullptr,
                                                         int maxDepth = kStoredJsonMaxDepth);

// Reads the file at the absolute path and parses it with parseStoredJson(). The
// file's bytes are released before the result is returned. None, with `error`
// set, when the file cannot be read or is damaged; `unreadable` (when given)
// tells the two apart.
[[nodiscard]] std::optional<OrderedJson> readStoredJsonFile(const QString &absolutePath,
                                                            QString *error = nullptr,
                                                            bool *unreadable = nullptr);
