#pragma once

#include <QList>
#include <QPointF>
#include <QString>

// The diagram JSON every note starts from, and the tests for an untouched diagram.

// The flowchart of a note without one: {"components":[],"links":[]}.
[[nodiscard]] QString emptyFlowChartJson();

// The mind map of a note without one: the root topic "111111" with `centralTopic`, one main
// topic "222222" with `mainTopic` and the link between them, written compactly with its keys in
// order and a decimal point on every double (what the canvas writer gives for that diagram).
[[nodiscard]] QString defaultMindMapJson(const QString &centralTopic, const QString &mainTopic);

// True for an empty text and for the empty flowchart.
[[nodiscard]] bool isFlowDataDefault(const QString &json);

// True for an empty text, and for a mind map with exactly two "text" members each holding one
// of the two topic texts (those of the current language).
[[nodiscard]] bool isMindDataDefault(const QString &json, const QString &centralTopic,
                                     const QString &mainTopic);

// The points of a diagram JSON that its drawn extent counts: each component's "position" (its
// top-left corner) and, with `freeLines`, each point of the links of type "free". Unreadable
// JSON or members give no points.
[[nodiscard]] QList<QPointF> diagramExtentPoints(const QString &json, bool freeLines);
