#pragma once

#include "document_editor/block_view.h"
#include "editor/components/media_block_host.h"

#include <QObject>

#include <memory>

class BlockButton;
class BlockCaretEdge;
class ImageBlockActions;

// The chooser of an image node without media: a 120-pixel-high box, in the selection colour while
// selected and a translucent light blue otherwise, labelled "Image/Video", with a Local entry (the
// open-file dialog) and a Network entry (the link dialog). Its caret edge stands on the right.
class EmptyImageComponent : public QObject, public BlockView
{
    Q_OBJECT
public:
    static constexpr double boxHeight = 120;

    EmptyImageComponent(ComponentKeyPtr key, QColor selectionColor, bool selected, QColor caretColor,
                        std::unique_ptr<ImageBlockActions> actions);
    ~EmptyImageComponent() override;

    bool updateContext(const ComponentContext& context) override;
    void layoutToWidth(double width) override;
    QSizeF size() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    [[nodiscard]] BlockButton* localEntry() const { return m_local; }
    [[nodiscard]] BlockButton* networkEntry() const { return m_network; }
    [[nodiscard]] BlockCaretEdge* caret() const { return m_caret; }
    [[nodiscard]] bool isSelected() const { return m_selected; }

private:
    void place();

    QColor m_selectionColor;
    bool m_selected;
    std::unique_ptr<ImageBlockActions> m_actions;
    double m_width = 0;
    BlockButton* m_local;
    BlockButton* m_network;
    BlockCaretEdge* m_caret;
};
