#pragma once

#include "document_editor/text_component.h"

// The plain view of a code block (used when no highlighting code block is registered): a framed
// box with a 24-px header showing the language, and the code in the code style (14 px, letter
// spacing 1, "FangYuanTi" or a monospace font) on unwrapped lines that scroll sideways (wheel with
// a horizontal delta or with Shift). Its TextComponent carries the component key.
class CodeComponent : public BlockView {
public:
    static constexpr double headerHeight = 24;
    static constexpr double padding = 8;

    CodeComponent(const ComponentContext& context);
    ~CodeComponent() override;

    bool updateContext(const ComponentContext& context) override;
    void layoutToWidth(double width) override;
    QSizeF size() const override { return m_size; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    TextComponent& textComponent() const { return *m_text; }
    double scrollOffset() const { return m_scroll; }
    void setScrollOffset(double offset);
    double maxScrollOffset() const;
    // The code style: it ignores the attributions.
    [[nodiscard]] static TextRunStyle codeStyle(bool dark);

protected:
    void wheelEvent(QGraphicsSceneWheelEvent* event) override;

private:
    class Viewport;
    TextComponentConfig configFor(const ComponentContext& context) const;

    QString m_language;
    bool m_dark = false;
    Viewport* m_viewport;
    TextComponent* m_text;
    double m_scroll = 0;
    QSizeF m_size;
};

// The plain view of a CodeNode; nullptr for any other node.
[[nodiscard]] std::unique_ptr<BlockView> codeBuilder(const ComponentContext& context);
