#include "diagram_editor/canvas_context/diagram_data.h"

#include "diagram_editor/canvas_context/diagram_json.h"
#include "store/stored_json.h"

#include <QHash>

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

std::optional<DiagramData> DiagramData::readableParts(const OrderedJson &map, const PayloadDecoder &decoder,
                                                      int *unread, QString *error)
{
    int left = 0;
    if (unread)
        *unread = 0;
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
    QString why;
    // Read one by one; a repeated id keeps its first record (as reading into the model would
    // replace it, the later one is the one left out).
    QHash<QString, std::shared_ptr<ComponentData>> components;
    std::vector<std::shared_ptr<ComponentData>> order;
    for (const OrderedJson &element : *componentList) {
        std::shared_ptr<ComponentData> component = ComponentData::fromJson(element, decoder, &why);
        if (!component || components.contains(component->id)) {
            ++left;
            continue;
        }
        components.insert(component->id, component);
        order.push_back(std::move(component));
    }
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
    std::vector<std::shared_ptr<LinkData>> linkOrder;
    for (const OrderedJson &element : *linkList) {
        std::shared_ptr<LinkData> link = LinkData::fromJson(element, &why);
        const bool ends = link && (link->isFree()
                                   || (components.contains(link->sourceComponentId)
                                       && components.contains(link->targetComponentId)));
        if (!link || !ends || links.contains(link->id)) {
            ++left;
            continue;
        }
        links.insert(link->id, link);
        linkOrder.push_back(std::move(link));
    }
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
    if (unread)
        *unread = 0;
    QString parseError;
    const std::optional<OrderedJson> document = parseStoredJson(text, &parseError);
    if (!document) {
        if (error)
            *error = QStringLiteral("the diagram is not JSON: %1").arg(parseError);
        return std::nullopt;
    }
    return DiagramData::readableParts(*document, decoder, unread, error);
}
