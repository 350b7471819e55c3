#include "diagram_editor/canvas_context/diagram_text_cache.h"

#include "diagram_editor/canvas_context/diagram_data.h"
#include "diagram_editor/canvas_context/diagram_json.h"

#include <algorithm>
#include <bit>
#include <limits>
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

// What the entries of a component share while it only moves: its fields (the position is the
// entry's own) and its payload's text (null for a stored record: its text holds it).
struct ComponentBody
{
    ComponentFields fields;
    QString payload;
};

// What the entries of a link share while only its points change.
struct LinkBody
{
    LinkFields fields;
};

struct DiagramTextCache::ComponentEntry
{
    std::shared_ptr<const ComponentBody> body;
    QPointF position;
    RecordText written;

    // A null `text` is written when first needed (then the body holds the payload's text).
    ComponentEntry(std::shared_ptr<const ComponentBody> shared, QPointF at, QString text = QString())
        : body(std::move(shared))
        , position(at)
        , written(std::move(text))
    {
    }

    [[nodiscard]] const ComponentFields &fields() const { return body->fields; }
    [[nodiscard]] const QString &id() const { return body->fields.id; }
    // Equal to `f` (reals compared as Qt does).
    [[nodiscard]] bool sameAs(const ComponentFields &f) const
    {
        return position == f.position && body->fields.sameButPosition(f);
    }

    // The record's text; null when a number is not finite.
    const QString &text() const
    {
        return written.get([this]() -> std::optional<QString> {
            ComponentFields at = body->fields;
            at.position = position;
            // The fields with an empty payload end in `"dynamic_data":{}}`: the payload's text
            // goes in place of the `{}`.
            std::optional<std::string> head = recordBytes(at.toJson(OrderedJson::object()));
            if (!head)
                return std::nullopt;
            Q_ASSERT(head->ends_with("{}}"));
            const qsizetype headSize = qsizetype(head->size()) - 3;
            QString text = QString::fromUtf8(head->data(), headSize);
            text.reserve(text.size() + body->payload.size() + 1);
            text += body->payload;
            text += QLatin1Char('}');
            return text;
        });
    }

    // The text of its "dynamic_data" value; null when it cannot be found.
    [[nodiscard]] QString payloadText() const
    {
        if (!body->payload.isNull())
            return body->payload;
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
    std::shared_ptr<const LinkBody> body;
    QList<QPointF> points;
    RecordText written;

    // A null `text` is written when first needed.
    LinkEntry(std::shared_ptr<const LinkBody> shared, QList<QPointF> linkPoints, QString text = QString())
        : body(std::move(shared))
        , points(std::move(linkPoints))
        , written(std::move(text))
    {
    }

    [[nodiscard]] const QString &id() const { return body->fields.id; }
    [[nodiscard]] bool sameAs(const LinkFields &f) const
    {
        return points == f.linkPoints && body->fields.sameButPoints(f);
    }

    const QString &text() const
    {
        return written.get([this]() -> std::optional<QString> {
            LinkFields at = body->fields;
            at.linkPoints = points;
            std::optional<std::string> bytes = recordBytes(at.toJson());
            if (!bytes)
                return std::nullopt;
            return QString::fromStdString(*bytes);
        });
    }
};

namespace {

using ComponentEntry = DiagramTextCache::ComponentEntry;
using LinkEntry = DiagramTextCache::LinkEntry;

std::shared_ptr<const ComponentEntry> newEntry(ComponentFields fields, QString payload)
{
    const QPointF position = fields.position;
    return std::make_shared<const ComponentEntry>(
        std::make_shared<const ComponentBody>(ComponentBody{std::move(fields), std::move(payload)}), position);
}

std::shared_ptr<const LinkEntry> newEntry(LinkFields fields)
{
    QList<QPointF> points = fields.linkPoints;
    return std::make_shared<const LinkEntry>(std::make_shared<const LinkBody>(LinkBody{std::move(fields)}),
                                             std::move(points));
}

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

// The very same text data: a record whose field still shares it with a copy taken earlier has not
// changed that field (a change would have made it its own). Reads no text.
bool sameData(const QString &a, const QString &b)
{
    return a.constData() == b.constData() && a.size() == b.size();
}

bool sameData(const std::optional<QString> &a, const std::optional<QString> &b)
{
    return a.has_value() == b.has_value() && (!a || sameData(*a, *b));
}

// Whether a component's fields but its position are still those of `b`, found without reading
// its texts (a few cache lines of the component instead of a copy of its fields). False may also
// mean "cannot tell".
bool unchangedButPosition(const ComponentData &c, const ComponentFields &b)
{
    if (!(sameBits(c.size, b.size) && sameBits(c.minSize, b.minSize) && c.leve == b.leve && c.isShow == b.isShow
          && c.zOrder == b.zOrder && sameData(c.id, b.id) && sameData(c.direction, b.direction)
          && sameData(c.theme, b.theme) && sameData(c.type, b.type) && sameData(c.parentId, b.parentId)
          && c.childrenIds.constData() == b.childrenIds.constData() && c.childrenIds.size() == b.childrenIds.size()
          && c.connections.size() == b.connections.size()))
        return false;
    for (std::size_t i = 0; i < c.connections.size(); ++i) {
        const Connection &x = c.connections[i];
        const Connection &y = b.connections[i];
        if (x.kind != y.kind || !sameData(x.connectionId, y.connectionId)
            || !sameData(x.otherComponentId, y.otherComponentId))
            return false;
    }
    return true;
}

bool unchangedButPoints(const LinkData &l, const LinkFields &b)
{
    const LinkStyle &x = l.linkStyle;
    const LinkStyle &y = b.linkStyle;
    return sameData(l.id, b.id) && sameData(l.type, b.type) && sameData(l.sourceComponentId, b.sourceComponentId)
           && sameData(l.targetComponentId, b.targetComponentId) && sameData(l.startPoint, b.startPoint)
           && sameData(l.endPoint, b.endPoint) && x.lineType == y.lineType && x.arrowType == y.arrowType
           && x.backArrowType == y.backArrowType && sameBits(x.arrowSize, y.arrowSize)
           && sameBits(x.backArrowSize, y.backArrowSize) && sameBits(x.lineWidth, y.lineWidth)
           && sameData(x.labelText, y.labelText) && x.color == y.color;
}

// Whether two entries write the same text. A record's text follows from its fields and its
// payload's text, so equal ones with the very same reals are enough; where the reals are only
// nearly the same, the texts decide.
bool sameText(const ComponentEntry &a, const ComponentEntry &b)
{
    if (!(a.position == b.position) || !a.fields().sameButPosition(b.fields()) || a.payloadText() != b.payloadText())
        return false;
    if (sameBits(a.position, b.position) && sameBits(a.fields().size, b.fields().size)
        && sameBits(a.fields().minSize, b.fields().minSize))
        return true;
    const QString &text = a.text();
    return !text.isNull() && text == b.text();
}

bool sameText(const LinkEntry &a, const LinkEntry &b)
{
    if (!(a.points == b.points) || !a.body->fields.sameButPoints(b.body->fields))
        return false;
    const LinkStyle &sa = a.body->fields.linkStyle;
    const LinkStyle &sb = b.body->fields.linkStyle;
    bool same = sameBits(sa.arrowSize, sb.arrowSize) && sameBits(sa.backArrowSize, sb.backArrowSize)
                && sameBits(sa.lineWidth, sb.lineWidth);
    for (qsizetype i = 0; same && i < a.points.size(); ++i)
        same = sameBits(a.points.at(i), b.points.at(i));
    if (same)
        return true;
    const QString &text = a.text();
    return !text.isNull() && text == b.text();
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
        stored->components.insert(c->id, std::make_shared<const ComponentEntry>(
                                             std::make_shared<const ComponentBody>(ComponentBody{ComponentFields::of(*c), {}}),
                                             c->position, QString::fromStdString(*json)));
    }
    stored->links.reserve(qsizetype(diagram->links.size()));
    for (const auto &l : diagram->links) {
        std::optional<std::string> json = recordBytes(l->toJson());
        if (!json)
            return nullptr;
        stored->links.insert(l->id, std::make_shared<const LinkEntry>(
                                        std::make_shared<const LinkBody>(LinkBody{LinkFields::of(*l)}), l->linkPoints,
                                        QString::fromStdString(*json)));
    }
    return stored;
}

DiagramTextCache::DiagramTextCache() = default;
DiagramTextCache::~DiagramTextCache() = default;

void DiagramTextCache::reset(const CanvasModel &model)
{
    m_components.clear();
    m_links.clear();
    m_componentList.reset();
    m_linkList.reset();
    m_retired.clear();
    m_orderValid = false;
    m_dirtyComponents.clear();
    m_dirtyLinks.clear();
    m_rewritten.clear();
    m_movedLater.clear();
    m_routedLater.clear();
    m_structure = true;
    m_loaded.clear();
    m_ownComponents.clear();
    m_ownLinks.clear();
    m_pass = Pass();
    m_compared = 0;
    CanvasModel &records = const_cast<CanvasModel &>(model); // read only: the maps have no const getters
    m_loaded.reserve(records.components().size() + records.links().size());
    for (const auto &c : std::as_const(records.components()))
        m_loaded.insert(c.get());
    for (const auto &l : std::as_const(records.links()))
        m_loaded.insert(l.get());
}

template <class Entry>
void DiagramTextCache::setEntry(Slot<Entry> &slot, std::shared_ptr<const Entry> entry,
                                std::shared_ptr<List<Entry>> &list)
{
    if (m_orderValid) {
        // Pieces taken earlier keep the list as it was.
        if (list.use_count() > 1)
            list = std::make_shared<List<Entry>>(*list);
        (*list)[slot.index] = entry;
    }
    if (slot.entry)
        m_retired.push_back(std::move(slot.entry));
    slot.entry = std::move(entry);
}

bool DiagramTextCache::updateComponent(const ComponentData &c, bool notified, bool moved, const StoredRecords *stored,
                                       QString *error)
{
    ++m_compared;
    const auto it = m_components.find(&c);
    const bool known = it != m_components.end();
    const std::shared_ptr<const ComponentEntry> *entry = known ? &it->entry : nullptr;
    // Only moved, and nothing else changed: the entry shares what it had.
    if (entry && moved && unchangedButPosition(c, (*entry)->fields()) && !(*entry)->body->payload.isNull()) {
        setEntry(*it, std::make_shared<const ComponentEntry>((*entry)->body, c.position), m_componentList);
        m_ownComponents.insert(&c);
        return true;
    }
    ComponentFields fields = ComponentFields::of(c);
    if (entry && !notified && (*entry)->sameAs(fields))
        return true;
    // The stored record it was read from, while it was not written since the load.
    const std::shared_ptr<const ComponentEntry> *kept = nullptr;
    if (!known && stored && m_loaded.contains(&c)) {
        if (const auto found = stored->components.constFind(fields.id); found != stored->components.constEnd())
            kept = &*found;
    }
    // Untouched since the load and as stored: the stored record's text stands for it.
    if (kept && !notified && (*kept)->sameAs(fields)) {
        m_components.insert(&c, Slot<ComponentEntry>{*kept});
        m_ownComponents.remove(&c);
        m_orderValid = false;
        return true;
    }
    // A component that only moved keeps its payload's text (its own, or the stored record's while
    // nothing else changed since the load); any other change writes it again, here: the payload
    // can only be read on this thread.
    QString payload;
    if (moved && entry)
        payload = (*entry)->payloadText();
    else if (moved && kept && (*kept)->fields().sameButPosition(fields))
        payload = (*kept)->payloadText();
    if (payload.isNull()) {
        std::optional<QString> text = payloadText(c.data ? c.data->toJson() : OrderedJson::object(), error);
        if (!text)
            return false;
        payload = std::move(*text);
    }
    m_loaded.remove(&c);
    m_ownComponents.insert(&c);
    if (!entry || (*entry)->id() != fields.id) {
        m_orderValid = false;
        m_components.insert(&c, Slot<ComponentEntry>{newEntry(std::move(fields), std::move(payload))});
        return true;
    }
    setEntry(*it, newEntry(std::move(fields), std::move(payload)), m_componentList);
    return true;
}

void DiagramTextCache::updateLink(const LinkData &l, bool notified, const StoredRecords *stored)
{
    ++m_compared;
    const auto it = m_links.find(&l);
    const bool known = it != m_links.end();
    const std::shared_ptr<const LinkEntry> *entry = known ? &it->entry : nullptr;
    // Re-routed, and nothing else changed: the entry shares what it had.
    if (entry && notified && unchangedButPoints(l, (*entry)->body->fields)) {
        setEntry(*it, std::make_shared<const LinkEntry>((*entry)->body, l.linkPoints), m_linkList);
        m_ownLinks.insert(&l);
        return;
    }
    LinkFields fields = LinkFields::of(l);
    if (entry && !notified && (*entry)->sameAs(fields))
        return;
    if (!known && !notified && stored && m_loaded.contains(&l)) {
        const auto kept = stored->links.constFind(fields.id);
        if (kept != stored->links.constEnd() && (*kept)->sameAs(fields)) {
            m_links.insert(&l, Slot<LinkEntry>{*kept});
            m_ownLinks.remove(&l);
            m_orderValid = false;
            return;
        }
    }
    m_loaded.remove(&l);
    m_ownLinks.insert(&l);
    if (!entry || (*entry)->id() != fields.id) {
        m_orderValid = false;
        m_links.insert(&l, Slot<LinkEntry>{newEntry(std::move(fields))});
        return;
    }
    setEntry(*it, newEntry(std::move(fields)), m_linkList);
}

void DiagramTextCache::recordsMoved(const std::vector<ComponentData *> &components, const QList<LinkData *> &links)
{
    m_movedLater.insert(m_movedLater.end(), components.cbegin(), components.cend());
    m_routedLater.insert(m_routedLater.end(), links.cbegin(), links.cend());
    // Layouts coming one after another without a save between move the same records: past a few
    // times the canvas's size they are sorted out now.
    const std::size_t bound = 4 * std::size_t(m_components.size() + m_links.size()) + 4096;
    if (m_movedLater.size() + m_routedLater.size() > bound)
        takeMovedLater();
}

void DiagramTextCache::dropGone(CanvasModel &records)
{
    if (m_components.size() != records.components().size()) {
        for (auto it = m_components.begin(); it != m_components.end();) {
            if (records.getComponent(it.value().entry->id()) != it.key()) {
                m_loaded.remove(it.key());
                m_ownComponents.remove(it.key());
                it = m_components.erase(it);
            } else {
                ++it;
            }
        }
        m_orderValid = false;
    }
    if (m_links.size() != records.links().size()) {
        for (auto it = m_links.begin(); it != m_links.end();) {
            if (records.getLink(it.value().entry->id()) != it.key()) {
                m_loaded.remove(it.key());
                m_ownLinks.remove(it.key());
                it = m_links.erase(it);
            } else {
                ++it;
            }
        }
        m_orderValid = false;
    }
}

bool DiagramTextCache::beginComparing()
{
    if (!m_structure)
        return false;
    m_pass.open = true;
    m_pass.listed = false;
    return true;
}

bool DiagramTextCache::compareSome(const CanvasModel &model, const StoredRecords *stored, std::size_t count)
{
    if (!m_pass.open)
        return true;
    if (model.hasDeferred())
        return false;
    return compare(const_cast<CanvasModel &>(model), stored, count, nullptr) != Step::more;
}

DiagramTextCache::Step DiagramTextCache::compare(CanvasModel &records, const StoredRecords *stored, std::size_t count,
                                                 QString *error)
{
    takeMovedLater();
    if (!m_pass.listed) {
        // After a notice of the model every record is compared again, told of what notified
        // before (records compared in an earlier listing took theirs already).
        m_pass.dirtyComponents.unite(m_dirtyComponents);
        m_pass.rewritten.unite(m_rewritten);
        m_pass.dirtyLinks.unite(m_dirtyLinks);
        m_dirtyComponents.clear();
        m_rewritten.clear();
        m_dirtyLinks.clear();
        m_pass.components.clear();
        m_pass.links.clear();
        m_pass.components.reserve(std::size_t(records.components().size()));
        for (const auto &c : std::as_const(records.components()))
            m_pass.components.push_back(c);
        m_pass.links.reserve(std::size_t(records.links().size()));
        for (const auto &l : std::as_const(records.links()))
            m_pass.links.push_back(l);
        m_pass.next = 0;
        m_pass.listed = true;
    }
    const std::size_t components = m_pass.components.size();
    const std::size_t total = components + m_pass.links.size();
    for (; count > 0 && m_pass.next < total; --count, ++m_pass.next) {
        if (m_pass.next < components) {
            const std::shared_ptr<ComponentData> c = m_pass.components[m_pass.next].lock();
            if (!c || records.getComponent(c->id) != c.get())
                continue; // gone since it was listed
            const bool dirty = m_dirtyComponents.remove(c.get());
            const bool rewritten = m_rewritten.remove(c.get());
            const bool notified = m_pass.dirtyComponents.remove(c.get()) || dirty;
            const bool moved = notified && !(m_pass.rewritten.remove(c.get()) || rewritten);
            if (!updateComponent(*c, notified, moved, stored, error)) {
                if (notified)
                    m_dirtyComponents.insert(c.get());
                if (notified && !moved)
                    m_rewritten.insert(c.get());
                abandonComparing();
                return Step::failed;
            }
        } else {
            const std::shared_ptr<LinkData> l = m_pass.links[m_pass.next - components].lock();
            if (!l || records.getLink(l->id) != l.get())
                continue;
            const bool dirty = m_dirtyLinks.remove(l.get());
            updateLink(*l, m_pass.dirtyLinks.remove(l.get()) || dirty, stored);
        }
    }
    if (m_pass.next < total)
        return Step::more;
    // Every record the model holds was compared since its last notice.
    m_pass = Pass();
    dropGone(records);
    sortEntries();
    m_structure = false;
    return Step::done;
}

void DiagramTextCache::abandonComparing()
{
    // The model's last notice stands: the text compares every record, as without a comparison.
    m_dirtyComponents.unite(m_pass.dirtyComponents);
    m_rewritten.unite(m_pass.rewritten);
    m_dirtyLinks.unite(m_pass.dirtyLinks);
    m_pass = Pass();
    m_structure = true;
}

void DiagramTextCache::takeMovedLater()
{
    for (const ComponentData *component : m_movedLater)
        m_dirtyComponents.insert(component);
    for (const LinkData *link : m_routedLater)
        m_dirtyLinks.insert(link);
    m_movedLater.clear();
    m_routedLater.clear();
}

bool DiagramTextCache::refresh(const CanvasModel &model, const StoredRecords *stored, QString *error)
{
    takeMovedLater();
    CanvasModel &records = const_cast<CanvasModel &>(model);
    // What a comparison under way has left is compared now: a save cannot wait for it.
    if (m_pass.open && compare(records, stored, std::numeric_limits<std::size_t>::max(), error) == Step::failed)
        return false;
    // Records come, go and change only with the model telling: until it does, the records that
    // notified are all that changed, each of them known already.
    bool whole = m_structure || m_components.size() != records.components().size()
                 || m_links.size() != records.links().size();
    for (auto it = m_dirtyComponents.cbegin(); !whole && it != m_dirtyComponents.cend(); ++it)
        whole = !m_components.contains(*it);
    for (auto it = m_dirtyLinks.cbegin(); !whole && it != m_dirtyLinks.cend(); ++it)
        whole = !m_links.contains(*it);
    if (whole) {
        for (const auto &c : std::as_const(records.components())) {
            const bool notified = m_dirtyComponents.contains(c.get());
            if (!m_structure && !notified && m_components.contains(c.get()))
                continue;
            if (!updateComponent(*c, notified, notified && !m_rewritten.contains(c.get()), stored, error))
                return false; // a record that could not be written stays to be written
        }
        for (const auto &l : std::as_const(records.links())) {
            const bool notified = m_dirtyLinks.contains(l.get());
            if (!m_structure && !notified && m_links.contains(l.get()))
                continue;
            updateLink(*l, notified, stored);
        }
    } else {
        for (const ComponentData *c : std::as_const(m_dirtyComponents)) {
            if (!updateComponent(*c, true, !m_rewritten.contains(c), stored, error))
                return false;
        }
        for (const LinkData *l : std::as_const(m_dirtyLinks))
            updateLink(*l, true, stored);
    }
    dropGone(records);
    m_dirtyComponents.clear();
    m_dirtyLinks.clear();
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
    sortEntries();

    Pieces result;
    result.components = m_componentList;
    result.links = m_linkList;
    result.retired.swap(m_retired);
    // As stored: the same records, each with the stored record's text (those whose entry is a
    // stored record's have it).
    bool asStored = stored && stored->components.size() == m_components.size() && stored->links.size() == m_links.size();
    const auto asKept = [](const auto &entry, const auto &storedEntries) {
        const auto kept = storedEntries.constFind(entry->id());
        return kept != storedEntries.constEnd() && (*kept == entry || sameText(**kept, *entry));
    };
    for (auto it = m_ownComponents.cbegin(); asStored && it != m_ownComponents.cend(); ++it)
        asStored = asKept(m_components.value(*it).entry, stored->components);
    for (auto it = m_ownLinks.cbegin(); asStored && it != m_ownLinks.cend(); ++it)
        asStored = asKept(m_links.value(*it).entry, stored->links);
    result.asStored = asStored;
    if (asStored) { // the stored text itself stands for the canvas: nothing to join
        result.components.reset();
        result.links.reset();
    }
    return result;
}

void DiagramTextCache::sortEntries()
{
    if (!m_orderValid) {
        // A new list each (pieces taken earlier keep theirs), in id order; each record learns its
        // place in it.
        const auto order = [](auto &table, auto &list) {
            std::vector<std::remove_reference_t<decltype(*table.begin())> *> sorted;
            sorted.reserve(std::size_t(table.size()));
            for (auto it = table.begin(); it != table.end(); ++it)
                sorted.push_back(&*it);
            std::sort(sorted.begin(), sorted.end(),
                      [](const auto *a, const auto *b) { return a->entry->id() < b->entry->id(); });
            list = std::make_shared<std::decay_t<decltype(*list)>>();
            list->reserve(sorted.size());
            for (auto *slot : sorted) {
                slot->index = list->size();
                list->push_back(slot->entry);
            }
        };
        order(m_components, m_componentList);
        order(m_links, m_linkList);
        m_orderValid = true;
    }
}

std::optional<QString> DiagramTextCache::join(const Pieces &pieces)
{
    // Every record's text first (writing those not written yet), then the diagram at its length.
    static const List<ComponentEntry> noComponents;
    static const List<LinkEntry> noLinks;
    const List<ComponentEntry> &components = pieces.components ? *pieces.components : noComponents;
    const List<LinkEntry> &links = pieces.links ? *pieces.links : noLinks;
    qsizetype size = 32;
    for (const auto &entry : components) {
        const QString &text = entry->text();
        if (text.isNull())
            return std::nullopt;
        size += text.size() + 1;
    }
    for (const auto &entry : links) {
        const QString &text = entry->text();
        if (text.isNull())
            return std::nullopt;
        size += text.size() + 1;
    }
    QString json;
    json.reserve(size);
    json += QLatin1String("{\"components\":[");
    bool first = true;
    for (const auto &entry : components) {
        if (!first)
            json += QLatin1Char(',');
        json += entry->text();
        first = false;
    }
    json += QLatin1String("],\"links\":[");
    first = true;
    for (const auto &entry : links) {
        if (!first)
            json += QLatin1Char(',');
        json += entry->text();
        first = false;
    }
    json += QLatin1String("]}");
    return json;
}
