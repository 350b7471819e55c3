#pragma once

#include "store/json_util.h"

#include <functional>
#include <memory>

class MyComponentData;
class MindComponentData;

// What an editor keeps in a component besides the framework's fields (fill, border, text, ...).
// It writes itself as the component's "dynamic_data" map. Each editor reaches its own payload
// through its typed accessor, which the other editor's payload leaves null.
class ComponentPayload
{
public:
    virtual ~ComponentPayload();

    [[nodiscard]] virtual OrderedJson toJson() const = 0;

    // False while a mind-map topic is folded; payloads without folding never report it as true.
    [[nodiscard]] virtual bool isChildrenOpen() const { return false; }

    [[nodiscard]] virtual MyComponentData *flowData() { return nullptr; }
    [[nodiscard]] virtual MindComponentData *mindData() { return nullptr; }
};

// Makes a payload from a "dynamic_data" map; null when the map cannot be read.
using PayloadDecoder = std::function<std::unique_ptr<ComponentPayload>(const OrderedJson &map)>;
