#pragma once

#include "document_editor/box_component.h"
#include "editor/components/latex_render_result.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class BlockHost;
class IconButtonItem;
class LatexSourceEditor;
#include <QGraphicsProxyWidget>
class QSvgRenderer;

namespace blocks {

// What the formula block view reports; the builder turns each into a change of the node.
struct LatexCallbacks
{
    // The source editor gained or lost the keyboard focus.
    std::function<void(bool)> onFocusChangeCb;
    // "l", "" (centre) or "r".
    std::function<void(const QString&)> changeImageAlign;
    // The confirmed source, delimiters included.
    std::function<void(const QString&)> onChangeCb;
};

// The view of a formula block (a block without text: it answers for the node through
// BoxComponent).
//
// It shows the rendered formula (an SVG drawn with QSvgRenderer, aligned left, centre or right),
// the source until the drawing arrives, the "Click to input TeX formula" placeholder for an empty
// formula, and the source in the error colours when LaTeX cannot render it. While the block is
// selected it shows the edit and alignment buttons, or, while editing, the source editor (a
// widget in a proxy, made when editing starts and removed when it ends) with Confirm. A selected
// block blinks a one-pixel caret edge every 600 ms on the side of its caret.
class LatexComponent : public BoxComponent
{
public:
    enum class Shown { Placeholder, Source, Drawing, Error };

    static constexpr double minHeight = 86;
    static constexpr double inset = 2;
    static constexpr double horizontalInset = 10;
    static constexpr double fontSize = 16;
    static inline int blinkMs = 600;

    LatexComponent(const ComponentContext& context, std::shared_ptr<BlockHost> host);
    ~LatexComponent() override;

    bool updateContext(const ComponentContext& context) override;
    void layoutToWidth(double width) override;
    QSizeF size() const override { return m_size; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // The Edit button: the source editor opens with the formula less its "$" characters.
    void edit();
    // Confirm (button or submit): stores the editor's text and ends editing; the caret goes on
    // into the text after the formula.
    void confirm();

    // --- Inspection (tests, tools) ---
    Shown shown() const { return m_shownKind; }
    const QString& formula() const { return m_formula; }
    const QString& error() const { return m_error; }
    bool isSelected() const { return m_selected; }
    bool isEditing() const { return m_editing; }
    bool isBlinking() const { return m_blink.isActive(); }
    bool caretVisible() const { return m_caretVisible; }
    LatexSourceEditor* sourceEditor() const;
    // Edit, left, centre, right.
    QList<IconButtonItem*> toolButtons() const { return m_tools; }
    // Where the drawing (or the text standing for it) is painted.
    QRectF contentRect() const;

private:
    void continueTypingAfter();
    void apply(const ComponentContext& context, bool first);
    void requestRendering();
    void setEditing(bool editing);
    void setSourceFocus(bool focused);
    void updateBlink();
    void placeChildren();
    QSizeF contentSize() const;

    std::shared_ptr<BlockHost> m_host;
    LatexCallbacks m_callbacks;
    QObject m_receiver;
    QTimer m_blink;
    QList<IconButtonItem*> m_tools;
    QPointer<QGraphicsProxyWidget> m_editorProxy;

    QString m_formula;   // the node's text, "" when blank
    QString m_alignment; // "l", "" or "r"
    QColor m_color;
    QColor m_selectionColor;
    QColor m_surface;
    QColor m_secondary;
    QColor m_textColor;
    QString m_placeholder;
    bool m_isRight = true;
    bool m_selected = false;
    bool m_editing = false;
    bool m_sourceFocused = false;
    bool m_caretVisible = false;

    Shown m_shownKind = Shown::Placeholder;
    QString m_rendered; // the formula the drawing or error belongs to
    QString m_error;
    std::unique_ptr<QSvgRenderer> m_svg;
    QSizeF m_svgSize;
    quint64 m_request = 0;
    QSizeF m_size;
};

// The formula view of a LatexNode, or nullptr for any other node.
[[nodiscard]] std::unique_ptr<BlockView> latexNodeBuilder(const ComponentContext& context,
                                                          const std::shared_ptr<BlockHost>& host);

[[nodiscard]] LatexCallbacks latexCallbacksFor(const ComponentContext& context, const std::shared_ptr<BlockHost>& host);

} // namespace blocks
