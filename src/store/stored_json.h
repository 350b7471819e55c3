#pragma once

#include "store/json_util.h"

#include <QString>

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>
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

// Builds a DOM from SAX events, counting the open arrays and objects.
//
// String values are moved out of the lexer's buffer, so a large text is held once. An object's
// members are gathered first and moved into the ordered map once it closes, with room made for
// all of them: the map's vector would otherwise copy every member (the large note text among
// them) each time it grows. A repeated key keeps its first place and its last value.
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
    bool end_array()
    {
        m_frames.pop_back();
        return true;
    }
    bool end_object()
    {
        Frame frame = std::move(m_frames.back());
        m_frames.pop_back();
        fill(*frame.value, frame.members);
        return true;
    }

    bool key(string_t &k)
    {
        m_frames.back().members.emplace_back(std::move(k), Json());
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
    using Members = std::vector<std::pair<string_t, Json>>;
    struct Frame
    {
        Json *value;     // the array or object being filled
        Members members; // an object's members until it closes
    };

    template<class Value>
    Json *place(Value &&v)
    {
        if (m_frames.empty()) {
            m_root = Json(std::forward<Value>(v));
            return &m_root;
        }
        Frame &top = m_frames.back();
        if (top.value->is_array()) {
            auto &array = top.value->template get_ref<typename Json::array_t &>();
            array.emplace_back(std::forward<Value>(v));
            return &array.back();
        }
        top.members.back().second = Json(std::forward<Value>(v));
        return &top.members.back().second;
    }

    template<class Value>
    bool value(Value &&v)
    {
        place(std::forward<Value>(v));
        return true;
    }

    bool open(typename Json::value_t type)
    {
        if (int(m_frames.size()) >= m_maxDepth) {
            m_error = QStringLiteral("nested deeper than %1 levels").arg(m_maxDepth);
            return false;
        }
        Json *slot = place(type);
        m_frames.push_back(Frame{slot, {}});
        return true;
    }

    static void fill(Json &object, Members &members)
    {
        auto &entries = static_cast<typename Json::object_t::Container &>(
            object.template get_ref<typename Json::object_t &>());
        entries.reserve(members.size());
        // Repeated keys are found by a linear look for small objects and a hash for large ones,
        // so that no object, however large, costs more than linear time.
        constexpr size_t kLinear = 16;
        std::unordered_map<std::string_view, size_t> where;
        if (members.size() > kLinear)
            where.reserve(members.size());
        for (auto &[name, v] : members) {
            if (members.size() <= kLinear) {
                auto it = std::find_if(entries.begin(), entries.end(),
                                       [&name](const auto &e) { return e.first == name; });
                if (it != entries.end()) {
                    it->second = std::move(v);
                    continue;
                }
            } else if (const auto seen = where.find(std::string_view(name)); seen != where.end()) {
                entries[seen->second].second = std::move(v);
                continue;
            }
            entries.emplace_back(std::move(name), std::move(v));
            if (members.size() > kLinear)
                where.emplace(std::string_view(entries.back().first), entries.size() - 1);
        }
    }

    Json &m_root;
    int m_maxDepth;
    std::vector<Frame> m_frames;
    QString m_error;
};

// Parses into `Json`; `run` hands the builder to one of nlohmann's sax_parse() overloads.
template<class Json, class Run>
std::optional<Json> parse(Run &&run, QString *error, int maxDepth)
{
    Json root;
    DepthLimitedBuilder<Json> builder(root, maxDepth);
    bool ok = false;
    try {
        ok = run(builder);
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

} // namespace stored_json_detail

// Parses stored or received JSON text into `Json` (OrderedJson by default; the
// index uses an appending object type). None, with `error` set, when the text
// is not JSON or nests deeper than `maxDepth`.
template<class Json = OrderedJson>
[[nodiscard]] std::optional<Json> parseStoredJson(std::string_view text, QString *error = nullptr,
                                                  int maxDepth = kStoredJsonMaxDepth)
{
    return stored_json_detail::parse<Json>(
        [text](auto &builder) { return Json::sax_parse(text.data(), text.data() + text.size(), &builder); },
        error, maxDepth);
}

// The same for text held in a QString (converted to UTF-8 first).
[[nodiscard]] std::optional<OrderedJson> parseStoredJson(const QString &text, QString *error = nullptr,
                                                         int maxDepth = kStoredJsonMaxDepth);

// Reads the file at the absolute path and parses it with parseStoredJson(),
// streaming: the file's text is never held whole beside the document. None,
// with `error` set, when the file cannot be read or is damaged; `unreadable`
// (when given) tells the two apart.
[[nodiscard]] std::optional<OrderedJson> readStoredJsonFile(const QString &absolutePath,
                                                            QString *error = nullptr,
                                                            bool *unreadable = nullptr);
