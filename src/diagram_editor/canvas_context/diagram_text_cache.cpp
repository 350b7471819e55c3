#include "diagram_editor/canvas_context/diagram_text_cache.h"

#include "diagram_editor/canvas_context/diagram_data.h"
#include "diagram_editor/canvas_context/diagram_json.h"

#include <algorithm>
#include <bit>
#include <mutex>

// A record's text: given when it is made, or written by whoever needs it first, on any thread and
// once (others wait for that one).
class DiagramTextCache::RecordText
{
public:
    // `text`: the record's text, or null to have it written when first needed.
    explicit RecordText(QString text = QString())
        : m_text(std::move(text))
    {
        if (!m_text.isNull())
            std::call_once(m_once, [] {});
    }

    // `write` gives the text, or none when it holds a number JSON cannot hold (then this gives a
    // null string, now and later).
    template <class Write>
    const QString &get(const Write &write) const
    {
        std::call_once(m_once, [&] {
            if (std::optional<QString> text = write())
                m_text = std::move(*text);
        });
        return m_text;
    }

private:
    mutable std::once_flag m_once;
    mutable QString m_text;
};

namespace {

// The text of a "dynamic_data" value; none when it holds a number JSON cannot hold.
std::optional<QString> payloadText(const OrderedJson &payload, QString *error)
{
    if (!diagram_json::allFinite(payload)) {
        if (error)
            *error = QStringLiteral("the diagram holds a number that is not finite");
        return std::nullopt;
    }
    return QString::fromStdString(compactBytes(payload));
}

// A record's compact text from its object; none when it holds a number JSON cannot hold.
std::optional<std::string> recordBytes(const OrderedJson &record)
{
    if (!diagram_json::allFinite(record))
        return std::nullopt;
    return compactBytes(record);
}

// "dynamic_data" comes last in a component's text; its value is what follows the key.
constexpr QLatin1String kPayloadKey(",\"dynamic_data\":");

} // namespace

struct DiagramTextCache::ComponentEntry
{
    ComponentFields shape;
    // The text of its "dynamic_data" value; null for an entry made with its text (the stored ones).
    QString payload;
    RecordText written;

    // `payloadText` with a null `text`: the text is written when first needed.
    ComponentEntry(ComponentFields fields, QString payloadText, QString text = QString())
        : shape(std::move(fields))
        , payload(std::move(payloadText))
        , written(std::move(text))
    {
    }

    // The record's text; null when a number is not finite.
    const QString &text() const
    {
        return written.get([this]() -> std::optional<QString> {
            // The fields with an empty payload end in `"dynamic_data":{}}`: the payload's text
            // goes in place of the `{}`.
            std::optional<std::string> head = recordBytes(shape.toJson(OrderedJson::object()));
            if (!head)
                return std::nullopt;
            Q_ASSERT(head->ends_with("{}}"));
            const qsizetype headSize = qsizetype(head->size()) - 3;
            QString text = QString::fromUtf8(head->data(), headSize);
            text.reserve(text.size() + payload.size() + 1);
            text += payload;
            text += QLatin1Char('}');
            return text;
        });
    }

    // The text of its "dynamic_data" value; null when it cannot be found.
    QString payloadText() const
    {
        if (!payload.isNull())
            return payload;
        const QString &json = text();
        const qsizetype at = json.indexOf(kPayloadKey);
        if (at < 0 || !json.endsWith(QLatin1Char('}')))
            return QString();
        const qsizetype from = at + kPayloadKey.size();
        return json.mid(from, json.size() - 1 - from);
    }
};

struct DiagramTextCache::LinkEntry
{
    LinkFields shape;
    RecordText written;

    // A null `text` is written when first needed.
    explicit LinkEntry(LinkFields fields, QString text = QString())
        : shape(std::move(fields))
        , written(std::move(text))
    {
    }

    const QString &text() const
    {
        return written.get([this]() -> std::optional<QString> {
            std::optional<std::string> bytes = recordBytes(shape.toJson());
            if (!bytes)
                return std::nullopt;
            return QString::fromStdString(*bytes);
        });
    }
};

namespace {

using ComponentEntry = DiagramTextCache::ComponentEntry;
using LinkEntry = DiagramTextCache::LinkEntry;

// Reals that are written the same: the very same bits (Qt compares points and sizes fuzzily, and
// 0.0 equals -0.0).
bool sameBits(double a, double b)
{
    return std::bit_cast<quint64>(a) == std::bit_cast<quint64>(b);
}

bool sameBits(QPointF a, QPointF b)
{
    return sameBits(a.x(), b.x()) && sameBits(a.y(), b.y());
}

bool sameBits(QSizeF a, QSizeF b)
{
    return sameBits(a.width(), b.width()) && sameBits(a.height(), b.height());
}

// Whether two entries write the same text. A record's text follows from its fields and its
// payload's text, so equal ones with the very same reals are enough; where the reals are only
// nearly the same, the texts decide.
bool sameText(const ComponentEntry &a, const ComponentEntry &b)
{
    if (!(a.shape == b.shape) || a.payloadText() != b.payloadText())
        return false;
    if (sameBits(a.shape.position, b.shape.position) && sameBits(a.shape.size, b.shape.size)
        && sameBits(a.shape.minSize, b.shape.minSize))
        return true;
    const QString &text = a.text();
    return !text.isNull() && text == b.text();
}

bool sameText(const LinkEntry &a, const LinkEntry &b)
{
    if (!(a.shape == b.shape))
        return false;
    const LinkStyle &sa = a.shape.linkStyle;
    const LinkStyle &sb = b.shape.linkStyle;
    bool same = sameBits(sa.arrowSize, sb.arrowSize) && sameBits(sa.backArrowSize, sb.backArrowSize)
                && sameBits(sa.lineWidth, sb.lineWidth);
    for (qsizetype i = 0; same && i < a.shape.linkPoints.size(); ++i)
        same = sameBits(a.shape.linkPoints.at(i), b.shape.linkPoints.at(i));
    if (same)
        return true;
    const QString &text = a.text();
    return !text.isNull() && text == b.text();
}

// The payload's text of the stored record a component was read from, when it has only moved since
// (its other fields are as stored); null otherwise.
QString storedPayload(const QHash<QString, std::shared_ptr<const ComponentEntry>> &stored, const ComponentFields &shape)
{
    const auto kept = stored.constFind(shape.id);
    if (kept == stored.constEnd())
        return QString();
    ComponentFields moved = (*kept)->shape;
    moved.position = shape.position;
    return moved == shape ? (*kept)->payloadText() : QString();
}

} // namespace

std::shared_ptr<const DiagramTextCache::StoredRecords> DiagramTextCache::readStored(const QString &text,
                                                                                    const PayloadDecoder &decoder)
{
    int unread = 0;
    const std::optional<DiagramData> diagram = decodeReadableParts(text, decoder, &unread);
    if (!diagram)
        return nullptr;
    auto stored = std::make_shared<StoredRecords>();
    stored->components.reserve(qsizetype(diagram->components.size()));
    for (const auto &c : diagram->components) {
        std::optional<std::string> json = recordBytes(c->toJson());
        if (!json)
            return nullptr;
        stored->components.insert(c->id, std::make_shared<const ComponentEntry>(ComponentFields::of(*c), QString(),
                                                                                QString::fromStdString(*json)));
    }
    stored->links.reserve(qsizetype(diagram->links.size()));
    for (const auto &l : diagram->links) {
        std::optional<std::string> json = recordBytes(l->toJson());
        if (!json)
            return nullptr;
        stored->links.insert(l->id, std::make_shared<const LinkEntry>(LinkFields::of(*l), QString::fromStdString(*json)));
    }
    return stored;
}

DiagramTextCache::DiagramTextCache() = default;
DiagramTextCache::~DiagramTextCache() = default;

void DiagramTextCache::reset(const CanvasModel &model)
{
    m_components.clear();
    m_links.clear();
    m_componentOrder.clear();
    m_linkOrder.clear();
    m_orderValid = false;
    m_dirty.clear();
    m_rewritten.clear();
    m_structure = true;
    m_loaded.clear();
    CanvasModel &records = const_cast<CanvasModel &>(model); // read only: the maps have no const getters
    m_loaded.reserve(records.components().size() + records.links().size());
    for (const auto &c : std::as_const(records.components()))
        m_loaded.insert(c.get());
    for (const auto &l : std::as_const(records.links()))
        m_loaded.insert(l.get());
}

bool DiagramTextCache::refresh(const CanvasModel &model, const StoredRecords *stored, QString *error)
{
    CanvasModel &records = const_cast<CanvasModel &>(model);
    // Whether the cached entry of a record stands as it is, or the stored one does (a record
    // untouched since the load and as stored). Else its fields are taken now, to be written later.
    const auto keep = [&](auto &cache, const auto &record, const auto &shape, bool notified, const auto *storedEntries) {
        const void *key = record.get();
        const auto it = cache.constFind(record.get());
        if (it != cache.constEnd())
            return !notified && (*it)->shape == shape;
        if (notified || !storedEntries || !m_loaded.contains(key))
            return false;
        const auto kept = storedEntries->constFind(shape.id);
        if (kept == storedEntries->constEnd() || !((*kept)->shape == shape))
            return false;
        cache.insert(record.get(), *kept);
        m_orderValid = false;
        return true;
    };
    const auto replace = [&](auto &cache, const auto &record, auto entry) {
        const auto it = cache.constFind(record.get());
        if (it == cache.constEnd() || (*it)->shape.id != entry->shape.id)
            m_orderValid = false;
        cache.insert(record.get(), std::move(entry));
        m_loaded.remove(record.get());
    };

    for (const auto &c : std::as_const(records.components())) {
        const bool notified = m_dirty.contains(c.get());
        if (!notified && !m_structure && m_components.contains(c.get()))
            continue;
        ComponentFields shape = ComponentFields::of(*c);
        if (keep(m_components, c, shape, notified, stored ? &stored->components : nullptr))
            continue;
        // A component that only moved keeps its payload's text; any other change writes it again
        // (here: the payload can only be read on this thread).
        QString payload;
        if (notified && !m_rewritten.contains(c.get())) {
            if (const auto it = m_components.constFind(c.get()); it != m_components.constEnd())
                payload = (*it)->payloadText();
            else if (stored && m_loaded.contains(c.get()))
                payload = storedPayload(stored->components, shape);
        }
        if (payload.isNull()) {
            std::optional<QString> text = payloadText(c->data ? c->data->toJson() : OrderedJson::object(), error);
            if (!text)
                return false; // a record that could not be written stays to be written
            payload = std::move(*text);
        }
        replace(m_components, c, std::make_shared<const ComponentEntry>(std::move(shape), std::move(payload)));
    }
    for (const auto &l : std::as_const(records.links())) {
        const bool notified = m_dirty.contains(l.get());
        if (!notified && !m_structure && m_links.contains(l.get()))
            continue;
        LinkFields shape = LinkFields::of(*l);
        if (keep(m_links, l, shape, notified, stored ? &stored->links : nullptr))
            continue;
        replace(m_links, l, std::make_shared<const LinkEntry>(std::move(shape)));
    }
    // Records that left the model.
    if (m_components.size() != records.components().size()) {
        for (auto it = m_components.begin(); it != m_components.end();) {
            if (records.getComponent(it.value()->shape.id) != it.key()) {
                m_loaded.remove(it.key());
                it = m_components.erase(it);
            } else {
                ++it;
            }
        }
        m_orderValid = false;
    }
    if (m_links.size() != records.links().size()) {
        for (auto it = m_links.begin(); it != m_links.end();) {
            if (records.getLink(it.value()->shape.id) != it.key()) {
                m_loaded.remove(it.key());
                it = m_links.erase(it);
            } else {
                ++it;
            }
        }
        m_orderValid = false;
    }
    m_dirty.clear();
    m_rewritten.clear();
    m_structure = false;
    return true;
}

std::optional<DiagramTextCache::Text> DiagramTextCache::text(const CanvasModel &model, const StoredRecords *stored,
                                                             QString *error)
{
    std::optional<Pieces> taken = pieces(model, stored, error);
    if (!taken)
        return std::nullopt;
    Text result;
    result.asStored = taken->asStored;
    if (!result.asStored) {
        std::optional<QString> json = join(*taken);
        if (!json) {
            if (error)
                *error = QStringLiteral("the diagram holds a number that is not finite");
            return std::nullopt;
        }
        result.json = std::move(*json);
    }
    return result;
}

std::optional<DiagramTextCache::Pieces> DiagramTextCache::pieces(const CanvasModel &model, const StoredRecords *stored,
                                                                 QString *error)
{
    if (!refresh(model, stored, error))
        return std::nullopt;
    if (!m_orderValid) {
        m_componentOrder.clear();
        m_componentOrder.reserve(std::size_t(m_components.size()));
        for (auto it = m_components.cbegin(); it != m_components.cend(); ++it)
            m_componentOrder.push_back(it.key());
        std::sort(m_componentOrder.begin(), m_componentOrder.end(), [this](const auto *a, const auto *b) {
            return m_components.value(a)->shape.id < m_components.value(b)->shape.id;
        });
        m_linkOrder.clear();
        m_linkOrder.reserve(std::size_t(m_links.size()));
        for (auto it = m_links.cbegin(); it != m_links.cend(); ++it)
            m_linkOrder.push_back(it.key());
        std::sort(m_linkOrder.begin(), m_linkOrder.end(), [this](const auto *a, const auto *b) {
            return m_links.value(a)->shape.id < m_links.value(b)->shape.id;
        });
        m_orderValid = true;
    }

    Pieces result;
    // As stored: the same records, each with the stored record's text.
    bool asStored = stored && stored->components.size() == m_components.size() && stored->links.size() == m_links.size();
    result.components.reserve(m_componentOrder.size());
    // A record written the same as stored takes the stored entry again (compared once).
    const auto asKept = [](auto &entry, const auto &storedEntries) {
        const auto kept = storedEntries.constFind(entry->shape.id);
        if (kept == storedEntries.constEnd())
            return false;
        if (*kept == entry)
            return true;
        if (!sameText(**kept, *entry))
            return false;
        entry = *kept;
        return true;
    };
    for (const ComponentData *c : m_componentOrder) {
        std::shared_ptr<const ComponentEntry> &entry = *m_components.find(c);
        if (asStored)
            asStored = asKept(entry, stored->components);
        result.components.push_back(entry);
    }
    result.links.reserve(m_linkOrder.size());
    for (const LinkData *l : m_linkOrder) {
        std::shared_ptr<const LinkEntry> &entry = *m_links.find(l);
        if (asStored)
            asStored = asKept(entry, stored->links);
        result.links.push_back(entry);
    }
    result.asStored = asStored;
    if (asStored) { // the stored text itself stands for the canvas: nothing to join
        result.components.clear();
        result.links.clear();
    }
    return result;
}

std::optional<QString> DiagramTextCache::join(const Pieces &pieces)
{
    // Every record's text first (writing those not written yet), then the diagram at its length.
    qsizetype size = 32;
    for (const auto &entry : pieces.components) {
        const QString &text = entry->text();
        if (text.isNull())
            return std::nullopt;
        size += text.size() + 1;
    }
    for (const auto &entry : pieces.links) {
        const QString &text = entry->text();
        if (text.isNull())
            return std::nullopt;
        size += text.size() + 1;
    }
    QString json;
    json.reserve(size);
    json += QLatin1String("{\"components\":[");
    bool first = true;
    for (const auto &entry : pieces.components) {
        if (!first)
            json += QLatin1Char(',');
        json += entry->text();
        first = false;
    }
    json += QLatin1String("],\"links\":[");
    first = true;
    for (const auto &entry : pieces.links) {
        if (!first)
            json += QLatin1Char(',');
        json += entry->text();
        first = false;
    }
    json += QLatin1String("]}");
    return json;
}
