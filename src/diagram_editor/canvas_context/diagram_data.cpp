#include "diagram_editor/canvas_context/diagram_data.h"

#include "diagram_editor/canvas_context/diagram_json.h"
#include "store/stored_json.h"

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
