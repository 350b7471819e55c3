#include "diagram_editor/canvas_context/diagram_data.h"

#include "diagram_editor/canvas_context/diagram_json.h"
#include "store/stored_json.h"

#include <QHash>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <future>
#include <string_view>
#include <thread>
#include <type_traits>

OrderedJson DiagramData::toJson() const
{
    OrderedJson componentList = OrderedJson::array();
    for (const auto &component : components)
        componentList.push_back(component->toJson());
    OrderedJson linkList = OrderedJson::array();
    for (const auto &link : links)
        linkList.push_back(link->toJson());
    OrderedJson map = OrderedJson::object();
    map["components"] = std::move(componentList);
    map["links"] = std::move(linkList);
    return map;
}

std::optional<DiagramData> DiagramData::fromJson(const OrderedJson &map, const PayloadDecoder &decoder, QString *error)
{
    if (!map.is_object()) {
        if (error)
            *error = QStringLiteral("the diagram is not a JSON object");
        return std::nullopt;
    }
    const auto componentList = map.find("components");
    const auto linkList = map.find("links");
    if (componentList == map.end() || !componentList->is_array() || linkList == map.end() || !linkList->is_array()) {
        if (error)
            *error = QStringLiteral("the diagram lacks its \"components\" or \"links\" array");
        return std::nullopt;
    }
    DiagramData diagram;
    diagram.components.reserve(componentList->size());
    for (const OrderedJson &element : *componentList) {
        std::unique_ptr<ComponentData> component = ComponentData::fromJson(element, decoder, error);
        if (!component)
            return std::nullopt;
        diagram.components.push_back(std::move(component));
    }
    diagram.links.reserve(linkList->size());
    for (const OrderedJson &element : *linkList) {
        std::unique_ptr<LinkData> link = LinkData::fromJson(element, error);
        if (!link)
            return std::nullopt;
        diagram.links.push_back(std::move(link));
    }
    return diagram;
}

namespace {

// The records of a diagram as read one by one, before they are put together: a record that could
// not be read is null, with the reason.
template<class Record>
struct ReadRecord
{
    std::shared_ptr<Record> record;
    QString why;
};

struct ReadRecords
{
    bool isObject = false;
    // Whether "components" and "links" are there as arrays.
    bool hasComponents = false;
    bool hasLinks = false;
    std::vector<ReadRecord<ComponentData>> components;
    std::vector<ReadRecord<LinkData>> links;
};

ReadRecord<ComponentData> readComponent(const OrderedJson &element, const PayloadDecoder &decoder)
{
    ReadRecord<ComponentData> read;
    read.record = ComponentData::fromJson(element, decoder, &read.why);
    return read;
}

ReadRecord<LinkData> readLink(const OrderedJson &element)
{
    ReadRecord<LinkData> read;
    read.record = LinkData::fromJson(element, &read.why);
    return read;
}

// What can be read of the records (see DiagramData::readableParts()).
std::optional<DiagramData> assemble(ReadRecords read, int *unread, QString *error)
{
    int left = 0;
    if (unread)
        *unread = 0;
    if (!read.isObject) {
        if (error)
            *error = QStringLiteral("the diagram is not a JSON object");
        return std::nullopt;
    }
    if (!read.hasComponents || !read.hasLinks) {
        if (error)
            *error = QStringLiteral("the diagram lacks its \"components\" or \"links\" array");
        return std::nullopt;
    }
    QString why;
    // Taken one by one; a repeated id keeps its first record (as reading into the model would
    // replace it, the later one is the one left out).
    QHash<QString, std::shared_ptr<ComponentData>> components;
    components.reserve(qsizetype(read.components.size()));
    std::vector<std::shared_ptr<ComponentData>> order;
    order.reserve(read.components.size());
    for (ReadRecord<ComponentData> &r : read.components) {
        if (!r.record)
            why = std::move(r.why);
        if (!r.record || components.contains(r.record->id)) {
            ++left;
            continue;
        }
        components.insert(r.record->id, r.record);
        order.push_back(std::move(r.record));
    }
    read.components = {};
    // A component below one that is not there is left out too, down the whole branch.
    for (bool dropped = true; dropped;) {
        dropped = false;
        for (auto it = order.begin(); it != order.end();) {
            const std::optional<QString> &parent = (*it)->parentId;
            if (parent && !parent->isEmpty() && !components.contains(*parent)) {
                components.remove((*it)->id);
                it = order.erase(it);
                ++left;
                dropped = true;
            } else {
                ++it;
            }
        }
    }
    QHash<QString, std::shared_ptr<LinkData>> links;
    links.reserve(qsizetype(read.links.size()));
    std::vector<std::shared_ptr<LinkData>> linkOrder;
    linkOrder.reserve(read.links.size());
    for (ReadRecord<LinkData> &r : read.links) {
        if (!r.record)
            why = std::move(r.why);
        const std::shared_ptr<LinkData> &link = r.record;
        const bool ends = link && (link->isFree()
                                   || (components.contains(link->sourceComponentId)
                                       && components.contains(link->targetComponentId)));
        if (!link || !ends || links.contains(link->id)) {
            ++left;
            continue;
        }
        links.insert(link->id, link);
        linkOrder.push_back(std::move(r.record));
    }
    read.links = {};
    // What the records kept say of the ones left out goes too.
    for (const auto &component : order) {
        std::erase_if(component->connections, [&](const Connection &c) {
            return !links.contains(c.connectionId) || !components.contains(c.otherComponentId);
        });
        component->childrenIds.removeIf([&](const QString &id) { return !components.contains(id); });
    }
    if (unread)
        *unread = left;
    if (left > 0 && error)
        *error = QStringLiteral("%1 records could not be read, the last: %2").arg(left).arg(why);
    DiagramData diagram;
    diagram.components = std::move(order);
    diagram.links = std::move(linkOrder);
    return diagram;
}

// Reads a diagram text's records as its events come: each element of the top-level "components"
// and "links" arrays is built as a document of its own and read into its record at once, so the
// document of the whole diagram (many times the text's size for a big one) is never made. Reads
// what a document of the text would hold: a repeated member counts with its last value.
class RecordEvents
{
public:
    explicit RecordEvents(const PayloadDecoder &decoder)
        : m_decoder(decoder)
        , m_builder(m_record)
    {
    }

    [[nodiscard]] ReadRecords take() { return std::move(m_read); }

    void restart()
    {
        m_read = ReadRecords();
        m_builder.restart();
        m_depth = 0;
        m_member = List::none;
        m_list = List::none;
        m_inRecord = false;
    }

    bool null() { return value(nullptr); }
    bool boolean(bool v) { return value(v); }
    bool number_integer(std::int64_t v) { return value(v); }
    bool number_unsigned(std::uint64_t v) { return value(v); }
    bool number_float(double v, std::string_view text)
    {
        if (m_inRecord || atRecord())
            return recordEvent([&] { return m_builder.number_float(v, text); });
        return member(false);
    }
    bool string(std::string &v)
    {
        if (m_inRecord || atRecord())
            return recordEvent([&] { return m_builder.string(v); });
        return member(false);
    }
    bool string(std::string_view v)
    {
        if (m_inRecord || atRecord())
            return recordEvent([&] { return m_builder.string(v); });
        return member(false);
    }
    bool key(std::string &k) { return key(std::string_view(k)); }
    bool key(std::string_view k)
    {
        if (m_inRecord)
            return m_builder.key(k);
        if (m_depth == 1 && m_read.isObject)
            m_member = k == "components" ? List::components : k == "links" ? List::links : List::none;
        return true;
    }
    bool start_object(std::size_t n) { return open(false, n); }
    bool start_array(std::size_t n) { return open(true, n); }
    bool end_object() { return close(false); }
    bool end_array() { return close(true); }

private:
    enum class List { none, components, links };

    // The next value is an element of "components" or "links".
    [[nodiscard]] bool atRecord() const { return m_depth == 2 && m_list != List::none; }

    template<class Value>
    bool value(Value &&v)
    {
        if (m_inRecord || atRecord())
            return recordEvent([&] { return placeScalar(v); });
        return member(false);
    }

    template<class Value>
    bool placeScalar(Value &&v)
    {
        using V = std::decay_t<Value>;
        if constexpr (std::is_same_v<V, std::nullptr_t>)
            return m_builder.null();
        else if constexpr (std::is_same_v<V, bool>)
            return m_builder.boolean(v);
        else if constexpr (std::is_same_v<V, std::int64_t>)
            return m_builder.number_integer(v);
        else
            return m_builder.number_unsigned(v);
    }

    // A scalar at the top of a member: the member is there, not as an array.
    bool member(bool isArray)
    {
        if (m_depth != 1 || !m_read.isObject || m_member == List::none)
            return true;
        if (m_member == List::components) {
            m_read.hasComponents = isArray;
            m_read.components.clear();
        } else {
            m_read.hasLinks = isArray;
            m_read.links.clear();
        }
        m_list = isArray ? m_member : List::none;
        m_member = List::none;
        return true;
    }

    // An event of a record; the record is read once it is whole.
    template<class Event>
    bool recordEvent(Event &&event)
    {
        const bool ok = event();
        if (!m_inRecord)
            finishRecord();
        return ok;
    }

    bool open(bool isArray, std::size_t n)
    {
        bool ok = true;
        if (m_inRecord) {
            ok = isArray ? m_builder.start_array(n) : m_builder.start_object(n);
        } else if (atRecord()) {
            m_inRecord = true;
            ok = isArray ? m_builder.start_array(n) : m_builder.start_object(n);
        } else if (m_depth == 0) {
            m_read.isObject = !isArray;
        } else {
            member(isArray);
        }
        ++m_depth;
        return ok;
    }

    bool close(bool isArray)
    {
        --m_depth;
        if (m_inRecord) {
            const bool ok = isArray ? m_builder.end_array() : m_builder.end_object();
            if (m_depth == 2) {
                m_inRecord = false;
                finishRecord();
            }
            return ok;
        }
        if (m_depth == 1)
            m_list = List::none;
        return true;
    }

    void finishRecord()
    {
        if (m_list == List::components)
            m_read.components.push_back(readComponent(m_record, m_decoder));
        else
            m_read.links.push_back(readLink(m_record));
        m_builder.restart();
    }

    const PayloadDecoder &m_decoder;
    OrderedJson m_record;
    stored_json_detail::DomBuilder<OrderedJson> m_builder;
    ReadRecords m_read;
    int m_depth = 0;
    // The top-level member whose value comes next, and the list whose elements are being read.
    List m_member = List::none;
    List m_list = List::none;
    bool m_inRecord = false;
};

// Skips every event: a text read only for whether it is JSON.
struct NoEvents
{
    void restart() {}
    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(std::int64_t) { return true; }
    bool number_unsigned(std::uint64_t) { return true; }
    bool number_float(double, std::string_view) { return true; }
    bool string(std::string &) { return true; }
    bool string(std::string_view) { return true; }
    bool key(std::string &) { return true; }
    bool key(std::string_view) { return true; }
    bool start_object(std::size_t) { return true; }
    bool start_array(std::size_t) { return true; }
    bool end_object() { return true; }
    bool end_array() { return true; }
};

// Where the records of a diagram text lie, for reading them on several threads: the byte spans of
// the elements of the top-level "components" and "links" arrays, and the text with each element
// replaced by 0 (the skeleton). The whole text is JSON exactly when the skeleton and every element
// are: each element stands in a place where the skeleton holds a value.
struct RecordSpans
{
    using Span = std::pair<std::size_t, std::size_t>; // from, to
    std::vector<Span> components;
    std::vector<Span> links;
    std::string skeleton;
};

// None for a text of any other shape than an object with "components" and "links" once each,
// both arrays, in plain keys (the reader one record after the other takes those).
std::optional<RecordSpans> findRecordSpans(std::string_view text)
{
    RecordSpans spans;
    spans.skeleton.reserve(4096);
    const char *const begin = text.data();
    const char *const end = begin + text.size();
    const char *p = begin;
    if (text.size() >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0)
        p += 3;
    p = JsonEventReader::skipSpace(p, end);
    if (p == end || *p != '{')
        return std::nullopt;
    int depth = 0;
    std::vector<RecordSpans::Span> *list = nullptr; // the array being split
    std::vector<RecordSpans::Span> *member = nullptr; // the member whose value comes next
    bool expectKey = false;
    bool seenComponents = false;
    bool seenLinks = false;
    int arrays = 0; // of the two, those that are arrays
    const char *element = nullptr; // where the current element began
    const char *copied = begin;    // how far the skeleton holds the text
    const auto endElement = [&](const char *at) {
        const char *from = JsonEventReader::skipSpace(element, at);
        if (from == at)
            return false; // nothing between two commas or after the last one
        list->emplace_back(std::size_t(element - begin), std::size_t(at - begin));
        spans.skeleton.append(copied, std::size_t(element - copied));
        spans.skeleton += '0';
        copied = at;
        return true;
    };
    for (; p != end; ++p) {
        const char c = *p;
        if (c == '"') {
            const char *start = ++p;
            bool escaped = false;
            while (p != end && *p != '"') {
                if (*p == '\0')
                    return std::nullopt;
                if (*p == '\\') {
                    escaped = true;
                    if (++p == end)
                        return std::nullopt;
                }
                ++p;
            }
            if (p == end)
                return std::nullopt;
            if (depth == 1 && expectKey) {
                const std::string_view key(start, std::size_t(p - start));
                if (escaped)
                    return std::nullopt; // an escaped key may still name a list
                member = nullptr;
                if (key == "components") {
                    if (std::exchange(seenComponents, true))
                        return std::nullopt;
                    member = &spans.components;
                } else if (key == "links") {
                    if (std::exchange(seenLinks, true))
                        return std::nullopt;
                    member = &spans.links;
                }
                expectKey = false;
            }
            continue;
        }
        switch (c) {
        case '{':
        case '[':
            ++depth;
            if (depth == 1) {
                expectKey = true;
            } else if (depth == 2 && member) {
                if (c != '[')
                    return std::nullopt;
                list = std::exchange(member, nullptr);
                ++arrays;
                element = p + 1;
            } else if (depth == 2) {
                member = nullptr;
            }
            break;
        case '}':
        case ']':
            if (depth == 2 && list) {
                // An empty array holds no element; any other ends its last one here.
                if (JsonEventReader::skipSpace(element, p) != p || !list->empty()) {
                    if (!endElement(p))
                        return std::nullopt;
                }
                list = nullptr;
            }
            --depth;
            if (depth < 0)
                return std::nullopt;
            break;
        case ',':
            if (depth == 2 && list) {
                if (!endElement(p))
                    return std::nullopt;
                element = p + 1;
            } else if (depth == 1) {
                expectKey = true;
                member = nullptr;
            }
            break;
        case '\0':
            // The general parser takes a NUL byte for the end of the text: what comes after it
            // is no part of what it reads.
            return std::nullopt;
        default:
            break;
        }
    }
    if (!seenComponents || !seenLinks || arrays != 2)
        return std::nullopt;
    spans.skeleton.append(copied, std::size_t(end - copied));
    return spans;
}

// Texts from this size on are read on several threads.
constexpr std::size_t kSplitReadBytes = 512 * 1024;

// The records of a big diagram text read on several threads; none when the text is not of the
// shape findRecordSpans() takes, or not JSON (the reader one record after the other then tells
// what it is).
std::optional<ReadRecords> readRecordsSplit(std::string_view text, const PayloadDecoder &decoder)
{
    std::optional<RecordSpans> spans = findRecordSpans(text);
    if (!spans)
        return std::nullopt;
    NoEvents none;
    if (!readStoredJsonEvents(spans->skeleton, none))
        return std::nullopt;
    ReadRecords read;
    read.isObject = true;
    read.hasComponents = true;
    read.hasLinks = true;
    read.components.resize(spans->components.size());
    read.links.resize(spans->links.size());
    const std::size_t total = spans->components.size() + spans->links.size();
    const auto spanAt = [&](std::size_t i) {
        return i < spans->components.size() ? spans->components[i] : spans->links[i - spans->components.size()];
    };
    // One part per processor (a few at most), each of about the same length of text: a component
    // with its payload takes several times a link's, so equal counts would leave the parts with
    // the links waiting for those with the components.
    const std::size_t processors = std::max(2u, std::thread::hardware_concurrency());
    const int parts = int(std::clamp<std::size_t>(total / 256, 1, std::min<std::size_t>(processors, 8)));
    std::vector<std::size_t> bounds{0};
    if (parts > 1) {
        std::size_t bytes = 0;
        for (std::size_t i = 0; i < total; ++i)
            bytes += spanAt(i).second - spanAt(i).first;
        std::size_t sum = 0;
        for (std::size_t i = 0; i < total && int(bounds.size()) < parts; ++i) {
            sum += spanAt(i).second - spanAt(i).first;
            if (sum * std::size_t(parts) >= bytes * bounds.size())
                bounds.push_back(i + 1);
        }
    }
    while (bounds.size() <= std::size_t(parts))
        bounds.push_back(total);
    // Elements nest two levels below the top.
    constexpr int kElementDepth = kStoredJsonMaxDepth - 2;
    const auto readPart = [&](int part) {
        const std::size_t from = bounds[std::size_t(part)];
        const std::size_t to = bounds[std::size_t(part) + 1];
        for (std::size_t i = from; i < to; ++i) {
            const bool isComponent = i < spans->components.size();
            const RecordSpans::Span span = spanAt(i);
            std::optional<OrderedJson> record =
                parseStoredJson<OrderedJson>(text.substr(span.first, span.second - span.first), nullptr, kElementDepth);
            if (!record)
                return false;
            if (isComponent)
                read.components[i] = readComponent(*record, decoder);
            else
                read.links[i - spans->components.size()] = readLink(*record);
        }
        return true;
    };
    std::vector<std::future<bool>> others;
    for (int part = 1; part < parts; ++part)
        others.push_back(std::async(std::launch::async, readPart, part));
    bool ok = readPart(0);
    for (std::future<bool> &other : others)
        ok = other.get() && ok;
    if (!ok)
        return std::nullopt;
    return read;
}

} // namespace

std::optional<DiagramData> DiagramData::readableParts(const OrderedJson &map, const PayloadDecoder &decoder,
                                                      int *unread, QString *error)
{
    ReadRecords read;
    read.isObject = map.is_object();
    if (read.isObject) {
        const auto componentList = map.find("components");
        const auto linkList = map.find("links");
        read.hasComponents = componentList != map.end() && componentList->is_array();
        read.hasLinks = linkList != map.end() && linkList->is_array();
        if (read.hasComponents && read.hasLinks) {
            read.components.reserve(componentList->size());
            for (const OrderedJson &element : *componentList)
                read.components.push_back(readComponent(element, decoder));
            read.links.reserve(linkList->size());
            for (const OrderedJson &element : *linkList)
                read.links.push_back(readLink(element));
        }
    }
    return assemble(std::move(read), unread, error);
}

std::optional<QString> encodeDiagram(const DiagramData &diagram, QString *error)
{
    // Record by record through the store's writer: the same text as writing toJson() whole,
    // without holding the document of a large diagram next to its text.
    std::string text = "{\"components\":[";
    const auto append = [&text, error](const OrderedJson &record, bool first) {
        if (!diagram_json::allFinite(record)) {
            if (error)
                *error = QStringLiteral("the diagram holds a number that is not finite");
            return false;
        }
        if (!first)
            text += ',';
        text += compactBytes(record);
        return true;
    };
    bool first = true;
    for (const auto &component : diagram.components) {
        if (!append(component->toJson(), first))
            return std::nullopt;
        first = false;
    }
    text += "],\"links\":[";
    first = true;
    for (const auto &link : diagram.links) {
        if (!append(link->toJson(), first))
            return std::nullopt;
        first = false;
    }
    text += "]}";
    return QString::fromStdString(text);
}

std::optional<DiagramData> decodeDiagram(const QString &text, const PayloadDecoder &decoder, QString *error)
{
    QString parseError;
    const std::optional<OrderedJson> document = parseStoredJson(text, &parseError);
    if (!document) {
        if (error)
            *error = QStringLiteral("the diagram is not JSON: %1").arg(parseError);
        return std::nullopt;
    }
    return DiagramData::fromJson(*document, decoder, error);
}

std::optional<DiagramData> decodeReadableParts(const QString &text, const PayloadDecoder &decoder, int *unread,
                                               QString *error)
{
    const QByteArray utf8 = text.toUtf8();
    return decodeReadableParts(std::string_view(utf8.constData(), std::size_t(utf8.size())), decoder, unread, error);
}

std::optional<DiagramData> decodeReadableParts(std::string_view bytes, const PayloadDecoder &decoder, int *unread,
                                               QString *error)
{
    if (unread)
        *unread = 0;
    if (bytes.size() >= kSplitReadBytes) {
        if (std::optional<ReadRecords> read = readRecordsSplit(bytes, decoder))
            return assemble(std::move(*read), unread, error);
    }
    RecordEvents events(decoder);
    QString parseError;
    if (!readStoredJsonEvents(bytes, events, &parseError)) {
        if (error)
            *error = QStringLiteral("the diagram is not JSON: %1").arg(parseError);
        return std::nullopt;
    }
    return assemble(events.take(), unread, error);
}

ReadDiagram readDiagram(const QString &text, const PayloadDecoder &decoder)
{
    ReadDiagram read;
    read.diagram = decodeReadableParts(text, decoder, &read.unread, &read.error);
    return read;
}

ReadDiagram readDiagram(std::string_view utf8, const PayloadDecoder &decoder)
{
    ReadDiagram read;
    read.diagram = decodeReadableParts(utf8, decoder, &read.unread, &read.error);
    return read;
}

ReadDiagramText::ReadDiagramText(QString editorType, ReadDiagram read)
    : editorType(std::move(editorType))
    , read(std::move(read))
{
}

std::shared_ptr<DiagramTextRead> readDiagramText(const QString &editorType, std::string_view utf8,
                                                 const PayloadDecoder &decoder)
{
    return std::make_shared<ReadDiagramText>(editorType, readDiagram(utf8, decoder));
}
