#pragma once

#include <QString>

// What the emoji panel needs of a mind-map topic: its text and how it is drawn, its width, and a
// resize of the width alone (each axis staying at or above the topic's minimum size). The mind map
// implements it over its topic's style data.
class EmojiTopic
{
public:
    virtual ~EmojiTopic() = default;
    [[nodiscard]] virtual QString text() const = 0;
    // Stores the new text in the topic's style data and notifies.
    virtual void setText(const QString &text) = 0;
    [[nodiscard]] virtual double textSize() const = 0;
    [[nodiscard]] virtual bool textBold() const = 0;
    [[nodiscard]] virtual double width() const = 0;
    virtual void resizeWidthBy(double delta) = 0;
};
