#pragma once

#include <QGraphicsItem>
#include <QString>

#include <memory>

class ComponentData;

// The flowchart's body for a component by its type: a BaseComponentBody over the type's outline
// painter, the picture body for "image", none for a type outside the catalogue. `isMenu` is for
// the palette's pictures: on the canvas (false) a line-like shape whose text is still its
// palette label in the interface language has that text cleared, so the label is not shown.
[[nodiscard]] std::unique_ptr<QGraphicsItem> makeFlowComponentBody(ComponentData &component, bool isMenu = false);

// The five types that become free links when dropped.
[[nodiscard]] bool isLineLikeType(const QString &type);
// The message key of a line-like type's palette label ("vertical", "horizontal", "message").
[[nodiscard]] QString lineLikeLabelKey(const QString &type);
