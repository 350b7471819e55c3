#include "diagram_editor/canvas_context/diagram_text_cache.h"

#include "diagram_editor/canvas_context/diagram_data.h"
#include "diagram_editor/canvas_context/diagram_json.h"

#include <algorithm>

// A component's fields but its payload, as they were when its text was written.
struct DiagramTextCache::ComponentShape
{
    QString id;
    QPointF position;
    QSizeF size;
    QSizeF minSize;
    int leve = 0;
    int isShow = 1;
    QString direction;
    QString theme;
    std::optional<QString> type;
    int zOrder = 0;
    std::optional<QString> parentId;
    QStringList childrenIds;
    std::vector<Connection> connections;

    friend bool operator==(const ComponentShape &, const ComponentShape &) = default;
};

// A link's fields, as they were when its text was written.
struct DiagramTextCache::LinkShape
{
    QString id;
    QString type;
    QString sourceComponentId;
    QString targetComponentId;
    std::optional<QString> startPoint;
    std::optional<QString> endPoint;
    LinkStyle linkStyle;
    QList<QPointF> linkPoints;

    friend bool operator==(const LinkShape &, const LinkShape &) = default;
};

struct DiagramTextCache::ComponentEntry
{
    QString text;
    ComponentShape shape;
};

struct DiagramTextCache::LinkEntry
{
    QString text;
    LinkShape shape;
};

namespace {

using ComponentShape = DiagramTextCache::ComponentShape;
using LinkShape = DiagramTextCache::LinkShape;
using ComponentEntry = DiagramTextCache::ComponentEntry;
using LinkEntry = DiagramTextCache::LinkEntry;

ComponentShape shapeOf(const ComponentData &c)
{
    return ComponentShape{c.id,   c.position, c.size,   c.minSize,  c.leve,        c.isShow,     c.direction,
                          c.theme, c.type,    c.zOrder, c.parentId, c.childrenIds, c.connections};
}

LinkShape shapeOf(const LinkData &l)
{
    return LinkShape{l.id, l.type, l.sourceComponentId, l.targetComponentId, l.startPoint, l.endPoint, l.linkStyle,
                     l.linkPoints};
}

// One record's compact text; none when it holds a number JSON cannot hold.
std::optional<QString> recordText(const OrderedJson &record, QString *error)
{
    if (!diagram_json::allFinite(record)) {
        if (error)
            *error = QStringLiteral("the diagram holds a number that is not finite");
        return std::nullopt;
    }
    return QString::fromStdString(compactBytes(record));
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
        std::optional<QString> json = recordText(c->toJson(), nullptr);
        if (!json)
            return nullptr;
        stored->components.insert(c->id, std::make_shared<const ComponentEntry>(ComponentEntry{*json, shapeOf(*c)}));
    }
    stored->links.reserve(qsizetype(diagram->links.size()));
    for (const auto &l : diagram->links) {
        std::optional<QString> json = recordText(l->toJson(), nullptr);
        if (!json)
            return nullptr;
        stored->links.insert(l->id, std::make_shared<const LinkEntry>(LinkEntry{*json, shapeOf(*l)}));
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
    // Kept only while nothing failed: a record that could not be written stays to be written.
    const auto update = [&](auto &cache, const auto &record, const auto &storedEntries, auto makeEntry) -> bool {
        using Shape = decltype(shapeOf(*record));
        const void *key = record.get();
        const auto it = cache.constFind(record.get());
        const bool notified = m_dirty.contains(key);
        if (it != cache.constEnd() && !notified && !m_structure)
            return true;
        const Shape shape = shapeOf(*record);
        if (it != cache.constEnd() && !notified && (*it)->shape == shape)
            return true;
        // Untouched since the load and as stored: the stored record's text stands for it.
        if (it == cache.constEnd() && !notified && stored && m_loaded.contains(key)) {
            const auto kept = storedEntries.constFind(shape.id);
            if (kept != storedEntries.constEnd() && (*kept)->shape == shape) {
                cache.insert(record.get(), *kept);
                m_orderValid = false;
                return true;
            }
        }
        const std::optional<QString> json = recordText(record->toJson(), error);
        if (!json)
            return false;
        if (it == cache.constEnd() || (*it)->shape.id != shape.id)
            m_orderValid = false;
        cache.insert(record.get(), makeEntry(*json, shape));
        m_loaded.remove(key);
        return true;
    };
    for (const auto &c : std::as_const(records.components())) {
        if (!update(m_components, c, stored ? stored->components : QHash<QString, std::shared_ptr<const ComponentEntry>>(),
                    [](const QString &json, const ComponentShape &shape) {
                        return std::make_shared<const ComponentEntry>(ComponentEntry{json, shape});
                    }))
            return false;
    }
    for (const auto &l : std::as_const(records.links())) {
        if (!update(m_links, l, stored ? stored->links : QHash<QString, std::shared_ptr<const LinkEntry>>(),
                    [](const QString &json, const LinkShape &shape) {
                        return std::make_shared<const LinkEntry>(LinkEntry{json, shape});
                    }))
            return false;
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
    if (!result.asStored)
        result.json = join(*taken);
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
    qsizetype size = 32;
    result.components.reserve(m_componentOrder.size());
    for (const ComponentData *c : m_componentOrder) {
        const std::shared_ptr<const ComponentEntry> &entry = *m_components.constFind(c);
        size += entry->text.size() + 1;
        result.components.push_back(entry->text);
        if (asStored) {
            const auto kept = stored->components.constFind(entry->shape.id);
            asStored = kept != stored->components.constEnd() && (*kept == entry || (*kept)->text == entry->text);
        }
    }
    result.links.reserve(m_linkOrder.size());
    for (const LinkData *l : m_linkOrder) {
        const std::shared_ptr<const LinkEntry> &entry = *m_links.constFind(l);
        size += entry->text.size() + 1;
        result.links.push_back(entry->text);
        if (asStored) {
            const auto kept = stored->links.constFind(entry->shape.id);
            asStored = kept != stored->links.constEnd() && (*kept == entry || (*kept)->text == entry->text);
        }
    }
    result.size = size;
    result.asStored = asStored;
    if (asStored) { // the stored text itself stands for the canvas: nothing to join
        result.components.clear();
        result.links.clear();
    }
    return result;
}

QString DiagramTextCache::join(const Pieces &pieces)
{
    QString json;
    json.reserve(pieces.size);
    json += QLatin1String("{\"components\":[");
    bool first = true;
    for (const QString &text : pieces.components) {
        if (!first)
            json += QLatin1Char(',');
        json += text;
        first = false;
    }
    json += QLatin1String("],\"links\":[");
    first = true;
    for (const QString &text : pieces.links) {
        if (!first)
            json += QLatin1Char(',');
        json += text;
        first = false;
    }
    json += QLatin1String("]}");
    return json;
}
