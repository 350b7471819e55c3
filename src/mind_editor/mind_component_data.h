#pragma once

#include "diagram_editor/canvas_context/component_payload.h"

#include <QColor>
#include <QString>

#include <optional>

// The nine places a topic's text can sit in its shape.
enum class TopicAlignment {
    topLeft,
    topCenter,
    topRight,
    centerLeft,
    center,
    centerRight,
    bottomLeft,
    bottomCenter,
    bottomRight
};

// "Alignment.topLeft" ... "Alignment.bottomRight"; any other text is the centre.
[[nodiscard]] TopicAlignment alignmentFromString(const QString &text);
[[nodiscard]] QString alignmentToString(TopicAlignment alignment);
// The Qt alignment flags of a place.
[[nodiscard]] Qt::Alignment alignmentFlags(TopicAlignment alignment);

// The style record of one mind-map topic: colours, border, text, link, alignment, text size,
// weight and the fold flag. It sends no notifications; the component that carries it does.
// A missing child or line colour stands for the border colour wherever a colour is needed.
class MindComponentData : public ComponentPayload
{
public:
    QColor color;
    QColor borderColor;
    QColor textColor;
    std::optional<QColor> childColor;
    std::optional<QColor> lineColor;
    double borderWidth = 2.0;
    QString text;
    QString link;
    TopicAlignment textAlignment = TopicAlignment::center;
    double textSize = 12.0;
    QString theme = QStringLiteral("dark");
    bool textBold = false;
    bool isHighlightVisible = false; // not stored
    bool childrenOpen = true;

    [[nodiscard]] QColor effectiveChildColor() const { return childColor.value_or(borderColor); }
    [[nodiscard]] QColor effectiveLineColor() const { return lineColor.value_or(borderColor); }

    // The "dynamic_data" map, keys in their stored order.
    [[nodiscard]] OrderedJson toJson() const override;
    // Null (and `error`) when a colour is missing or a value has the wrong JSON type; reals accept
    // integers.
    [[nodiscard]] static std::unique_ptr<MindComponentData> fromJson(const OrderedJson &map,
                                                                     QString *error = nullptr);
    // The decoder the canvas reader uses for mind-map payloads.
    [[nodiscard]] static PayloadDecoder decoder();
    // All stored fields of `other`; the highlight is off.
    void copy(const MindComponentData &other);
    [[nodiscard]] std::unique_ptr<MindComponentData> clone() const;

    void showHighlight() { isHighlightVisible = true; }
    void hideHighlight() { isHighlightVisible = false; }
    void openChildren() { childrenOpen = true; }
    void closeChildren() { childrenOpen = false; }

    [[nodiscard]] bool isChildrenOpen() const override { return childrenOpen; }
    [[nodiscard]] MindComponentData *mindData() override { return this; }
};
