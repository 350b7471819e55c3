/*
 * Chooses the graphics item for a component from its type and flowchart data, and gives null when
 * the data or a painter for the type is lacking.
 */
#include "flow_editor/component/component_catalogue.h"

#include "diagram_editor/canvas_context/component_data.h"
#include "flow_editor/component/base_component_body.h"
#include "flow_editor/component/image_body.h"
#include "flow_editor/data/my_component_data.h"
#include "l10n/s.h"

bool isLineLikeType(const QString &type)
{
    return type == QLatin1String("vertical") || type == QLatin1String("horizontal")
        || type == QLatin1String("horizontal_arrow") || type == QLatin1String("horizontal_arrow_left")
        || type == QLatin1String("arrow_round");
}

// "horizontal" gives itself, "arrow_round" gives "message", and a type that is not line-like gives
// an empty key.
QString lineLikeLabelKey(const QString &type)
{
    if (type == QLatin1String("vertical") || type == QLatin1String("horizontal"))
        return type;
    return isLineLikeType(type) ? QStringLiteral("message") : QString();
}

std::unique_ptr<QGraphicsItem> makeFlowComponentBody(ComponentData &component, bool isMenu)
{
    const QString type = component.type.value_or(QString());
    MyComponentData *data = component.data ? component.data->flowData() : nullptr;
    if (!data)
        return nullptr;
    if (type == QLatin1String("image"))
        return std::make_unique<ImageBody>(component);
    // This changes the component's own data, not a copy. It has to happen before the painter and
    // the body are made, because both are given the text and would otherwise keep the label.
    if (!isMenu && isLineLikeType(type) && data->text == S::currentOrEnglish().byKey(lineLikeLabelKey(type)))
        data->text.clear();
    std::unique_ptr<ShapePainter> painter =
        makeShapePainter(type, data->color, data->borderColor, data->borderWidth, data->text);
    if (!painter)
        return nullptr;
    return std::make_unique<BaseComponentBody>(component, std::move(painter));
}
