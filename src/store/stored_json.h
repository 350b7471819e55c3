#pragma once

#include "store/json_event_reader.h"
#include "store/json_util.h"

#include <QString>

#include <algorithm>
#include <cstdint>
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
// parsed. This parser builds the document from SAX events and stops at the first
// array or object deeper than the limit; such a text counts as damaged, like one
// that is not JSON. The text must be UTF-8 (a leading byte-order mark is
// skipped); invalid UTF-8 is an error.
//
// Text in memory is read by JsonEventReader, which accepts only what nlohmann
// accepts and leaves everything else (errors included) to nlohmann's parser, so
// the verdict and the values are nlohmann's either way; readers that need no
// document take the events themselves (readStoredJsonEvents()).

// Arrays and objects nested deeper than this are refused. Everything the
// program stores nests a handful of levels.
inline constexpr int kStoredJsonMaxDepth = 512;

// Files up to this size are read whole and parsed from memory (the fast way);
// larger ones are parsed streaming.
inline constexpr qint64 kStoredJsonWholeFileBytes = 8 * 1024 * 1024;

namespace stored_json_detail {

// Builds a DOM from SAX events.
//
// String values are moved out of the reader's buffer when they come as a std::string&, so a large
// text is held once. An object's members are gathered first and moved into the ordered map once
// it closes, with room made for all of them: the map's vector would otherwise copy every member
// (the large note text among them) each time it grows. A repeated key keeps its first place and
// its last value.
template<class Json>
class DomBuilder
{
public:
    using number_integer_t = typename Json::number_integer_t;
    using number_unsigned_t = typename Json::number_unsigned_t;
    using number_float_t = typename Json::number_float_t;
    using string_t = typename Json::string_t;
    using binary_t = typename Json::binary_t;

    explicit DomBuilder(Json &root)
        : m_root(root)
    {
    }

    // Forgets everything built so far.
    void restart()
    {
        m_root = Json();
        m_frames.clear();
    }

    bool null() { return value(nullptr); }
    bool boolean(bool v) { return value(v); }
    bool number_integer(number_integer_t v) { return value(v); }
    bool number_unsigned(number_unsigned_t v) { return value(v); }
    bool number_float(number_float_t v, std::string_view) { return value(v); }
    bool string(string_t &v) { return value(std::move(v)); }
    bool string(std::string_view v) { return value(string_t(v)); }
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
    bool key(std::string_view k)
    {
        m_frames.back().members.emplace_back(string_t(k), Json());
        return true;
    }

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
                const auto &key = name;
                auto it = std::find_if(entries.begin(), entries.end(),
                                       [&key](const auto &e) { return e.first == key; });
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
    std::vector<Frame> m_frames;
};

// Passes SAX events on to `Handler`, refusing arrays and objects nested deeper than the limit,
// and keeps the reason a parse stopped. Both readers (JsonEventReader and nlohmann's) drive it.
template<class Handler>
class DepthGuard
{
public:
    DepthGuard(Handler &handler, int maxDepth)
        : m_handler(handler)
        , m_maxDepth(maxDepth)
    {
    }

    bool null() { return m_handler.null(); }
    bool boolean(bool v) { return m_handler.boolean(v); }
    bool number_integer(std::int64_t v) { return m_handler.number_integer(v); }
    bool number_unsigned(std::uint64_t v) { return m_handler.number_unsigned(v); }
    bool number_float(double v, std::string_view text) { return m_handler.number_float(v, text); }
    bool string(std::string &v) { return m_handler.string(v); }
    bool string(std::string_view v) { return m_handler.string(v); }
    bool key(std::string &k) { return m_handler.key(k); }
    bool key(std::string_view k) { return m_handler.key(k); }
    // JSON text holds no binary values.
    template<class Binary>
    bool binary(Binary &)
    {
        return false;
    }

    bool start_object(std::size_t n) { return enter() && m_handler.start_object(n); }
    bool start_array(std::size_t n) { return enter() && m_handler.start_array(n); }
    bool end_object()
    {
        --m_depth;
        return m_handler.end_object();
    }
    bool end_array()
    {
        --m_depth;
        return m_handler.end_array();
    }

    template<class Exception>
    bool parse_error(std::size_t position, const std::string &, const Exception &ex)
    {
        m_error = QStringLiteral("not JSON at byte %1: %2").arg(position).arg(QString::fromUtf8(ex.what()));
        return false;
    }

    [[nodiscard]] const QString &error() const { return m_error; }

private:
    bool enter()
    {
        if (m_depth >= m_maxDepth) {
            m_error = QStringLiteral("nested deeper than %1 levels").arg(m_maxDepth);
            return false;
        }
        ++m_depth;
        return true;
    }

    Handler &m_handler;
    int m_maxDepth;
    int m_depth = 0;
    QString m_error;
};

// Sends the events of the JSON text read from `input` (a range of bytes or a stream) to `sax`.
// This is what nlohmann's sax_parse() does for JSON, without its readers for the binary formats
// (CBOR, MessagePack, UBJSON, BSON): sax_parse() compiles those for every handler it is given,
// and stored text is only ever JSON.
template<class Sax, class... Input>
bool parseJsonEvents(Sax *sax, Input &&...input)
{
    auto adapter = nlohmann::detail::input_adapter(std::forward<Input>(input)...);
    return nlohmann::detail::parser<OrderedJson, decltype(adapter)>(std::move(adapter), nullptr, true, false)
        .sax_parse(sax, true);
}

// Runs `run(guard)`, turning an exception (only an allocation failure or a size beyond a
// container's limit) into a failure with `error` set.
template<class Handler, class Run>
bool guarded(Handler &handler, int maxDepth, QString *error, Run &&run)
{
    DepthGuard<Handler> guard(handler, maxDepth);
    bool ok = false;
    try {
        ok = run(guard);
    } catch (const std::exception &ex) {
        if (error)
            *error = QString::fromUtf8(ex.what());
        return false;
    }
    if (!ok && error)
        *error = guard.error().isEmpty() ? QStringLiteral("not JSON") : guard.error();
    return ok;
}

} // namespace stored_json_detail

// Reads stored or received JSON text and sends its events to `handler` instead of building a
// document, for readers that take only what they need (the index file). The same rules as
// parseStoredJson() apply: nesting deeper than `maxDepth` is refused, the text must be UTF-8 (a
// leading byte-order mark is skipped). False, with `error` set, when the text is refused.
//
// `handler` has the member functions of nlohmann's SAX interface (strings and keys may be taken
// as std::string_view, number texts are std::string_view) and restart(): the fast reader leaves
// any text it does not convert itself to nlohmann's parser, which then reads it again from the
// start, so the handler must forget what it saw.
template<class Handler>
[[nodiscard]] bool readStoredJsonEvents(std::string_view text, Handler &handler, QString *error = nullptr,
                                        int maxDepth = kStoredJsonMaxDepth)
{
    using stored_json_detail::guarded;
    JsonEventReader reader(text);
    JsonEventReader::Outcome outcome = JsonEventReader::Outcome::Refused;
    QString why;
    const bool ok = guarded(handler, maxDepth, &why, [&](auto &guard) {
        outcome = reader.run(guard);
        return outcome == JsonEventReader::Outcome::Done;
    });
    if (ok)
        return true;
    if (outcome != JsonEventReader::Outcome::Refused) {
        if (error)
            *error = why;
        return false;
    }
    handler.restart();
    return guarded(handler, maxDepth, error, [text](auto &guard) {
        return stored_json_detail::parseJsonEvents(&guard, text.data(), text.data() + text.size());
    });
}

// Parses stored or received JSON text into `Json` (OrderedJson by default).
// None, with `error` set, when the text is not JSON or nests deeper than
// `maxDepth`.
template<class Json = OrderedJson>
[[nodiscard]] std::optional<Json> parseStoredJson(std::string_view text, QString *error = nullptr,
                                                  int maxDepth = kStoredJsonMaxDepth)
{
    Json root;
    stored_json_detail::DomBuilder<Json> builder(root);
    if (!readStoredJsonEvents(text, builder, error, maxDepth))
        return std::nullopt;
    return root;
}
// Compiled once, in stored_json.cpp, instead of in every source that reads stored JSON.
extern template std::optional<OrderedJson> parseStoredJson<OrderedJson>(std::string_view, QString *, int);

// The same for text held in a QString (converted to UTF-8 first).
[[nodiscard]] std::optional<OrderedJson> parseStoredJson(const QString &text, QString *error = nullptr,
                                                         int maxDepth = kStoredJsonMaxDepth);

// Reads the file at the absolute path and parses it with parseStoredJson(). A
// file of up to kStoredJsonWholeFileBytes is read whole first; a larger one is
// parsed streaming, so its text is never held whole beside the document. None,
// with `error` set, when the file cannot be read or is damaged; `unreadable`
// (when given) tells the two apart.
[[nodiscard]] std::optional<OrderedJson> readStoredJsonFile(const QString &absolutePath,
                                                            QString *error = nullptr,
                                                            bool *unreadable = nullptr);

// The same for a file of up to `largest` bytes (at most kStoredJsonWholeFileBytes); a larger one
// is left unread: none, with `tooLarge` set (and neither `error` nor `unreadable`). Spares a
// caller that reads large files another way a look at the size first.
[[nodiscard]] std::optional<OrderedJson> readStoredJsonFileUpTo(const QString &absolutePath, qint64 largest,
                                                                bool *tooLarge, QString *error = nullptr,
                                                                bool *unreadable = nullptr);
