#pragma once

#include "diagram_editor/canvas_context/link_style.h"
#include "flow_editor/data/my_component_data.h"

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>

class ComponentData;

// A new component of `type` with the palette's defaults: its size and minimum size, and a
// payload in the current theme's colours with the type's localised default text.
[[nodiscard]] std::shared_ptr<ComponentData> getComponentData(const QString &type);

// Size and minimum size a dropped component of `type` gets.
struct DropSize
{
    QSizeF size;
    QSizeF minSize;
};
[[nodiscard]] DropSize dropSizeOf(const QString &type);

// The points and style of the free link a line-like type becomes when dropped with its top-left
// corner at `p`; no points for any other type.
struct FreeLinkPreset
{
    QList<QPointF> points;
    LinkStyle style;
};
[[nodiscard]] FreeLinkPreset freeLinkPresetOf(const QString &type, QPointF p);

// The box that holds a palette entry.
[[nodiscard]] QSizeF paletteCellOf(const QString &type, bool flowPalette);


// What a palette entry carries while it is dragged: its type, its payload and where the pointer
// grabbed it (relative to the top-left corner of the entry at its default size).
inline const QString kFlowComponentMime = QStringLiteral("application/x-kavenda-flow-component");
struct PaletteDrag
{
    QString type;
    std::unique_ptr<MyComponentData> data;
    QPointF grab;
};
[[nodiscard]] QByteArray encodePaletteDrag(const QString &type, const MyComponentData &data, QPointF grab);
// None for bytes that are not a palette entry.
[[nodiscard]] std::optional<PaletteDrag> decodePaletteDrag(const QByteArray &bytes);
