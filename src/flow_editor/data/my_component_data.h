#pragma once

#include "diagram_editor/canvas_context/component_payload.h"

#include <QColor>
#include <QString>

#include <memory>
#include <optional>

// Where a flowchart component's text block sits inside its box.
enum class TextAlignment {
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

// "Alignment.topLeft" ... "Alignment.bottomRight".
[[nodiscard]] QString alignmentName(TextAlignment alignment);
// The alignment a stored name stands for; any other text gives the centre.
[[nodiscard]] TextAlignment _stringToAlignment(const QString &text);
// The Qt flags placing a block inside a box.
[[nodiscard]] Qt::Alignment toQtAlignment(TextAlignment alignment);

// The style and text of one flowchart component, kept as its payload and stored as its
// "dynamic_data" map. The other flowchart views change the fields directly and then notify the
// owning component.
class MyComponentData : public ComponentPayload
{
public:
    MyComponentData(QColor color, QColor borderColor, QColor textColor, double borderWidth, QString text,
                    QString link, TextAlignment textAlignment, double textSize, bool textBold);

    QColor color;
    QColor borderColor;
    QColor textColor;
    double borderWidth = 2.0;
    QString text;
    QString link;
    TextAlignment textAlignment = TextAlignment::center;
    double textSize = 12.0;
    bool textBold = false;
    bool isHighlightVisible = false; // never stored
    // What the picture of an "image" component resolved to; kept while the component lives.
    std::shared_ptr<struct ImageBodyState> imageState; // never stored

    // {"color", "textColor", "borderColor", "text", "link", "textBold", "textSize", "borderWidth",
    // "textAlignment"}, in that order.
    [[nodiscard]] OrderedJson toJson() const override;
    // None (and `error`) when a colour is missing or not a string, or "textSize", "borderWidth"
    // or "textBold" has the wrong type.
    [[nodiscard]] static std::unique_ptr<MyComponentData> fromJson(const OrderedJson &map, QString *error = nullptr);
    // A copy of the stored fields; the highlight is off.
    [[nodiscard]] std::unique_ptr<MyComponentData> copy() const;

    void showHighlight() { isHighlightVisible = true; }
    void hideHighlight() { isHighlightVisible = false; }

    [[nodiscard]] MyComponentData *flowData() override { return this; }

    friend bool operator==(const MyComponentData &a, const MyComponentData &b)
    {
        return a.color == b.color && a.borderColor == b.borderColor && a.textColor == b.textColor
            && a.borderWidth == b.borderWidth && a.text == b.text && a.link == b.link
            && a.textAlignment == b.textAlignment && a.textSize == b.textSize && a.textBold == b.textBold;
    }
};

// The decoder the flowchart reads its diagram JSON with.
[[nodiscard]] PayloadDecoder flowPayloadDecoder();

class ComponentData;
// The flowchart payload of a component; null when it holds another editor's payload or none.
[[nodiscard]] MyComponentData *flowDataOf(const ComponentData &component);
