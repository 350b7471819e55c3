#pragma once

#include "document_editor/block_view.h"
#include "editor/components/code_highlighter.h"
#include "editor/components/code_runs.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QPointer>

#include <functional>
#include <memory>

class BlockHost;
class CodeText;
class IconButtonItem;
#include <QGraphicsProxyWidget>
class SearchableDropdown;

namespace blocks {

// What the code block view reports; the builder turns each into a change of the node.
struct CodeCallbacks
{
    // The language list opened (true) or closed (false): the editor's over-layer flag.
    std::function<void(bool)> onFocusChange;
    // The user picked a language (the id to store: "html", never "htmlbars").
    std::function<void(const QString&)> onLanguageChange;
    std::function<void()> onDelete;
    std::function<void()> onCopy;
};

// The highlighted view of a code block.
//
// A tinted box holding the code (CodeText, which carries the component key) in a sideways
// scrolling area, the "Please enter code" hint while the block is empty, and, while the block
// holds the selection, the language chooser (a SearchableDropdown in a proxy widget, made when
// the block becomes selected and removed after) and the copy and delete buttons.
//
// Highlighting never holds up a keystroke: the view asks the shared highlighter and paints what
// it has meanwhile: the cached highlight of the new text when there is one, else the previous
// highlight carried over the edit (or plain text), until the new highlight arrives.
class CodeComponent : public BlockView
{
public:
    static constexpr double insetLeft = 12;
    static constexpr double insetTop = 30;
    static constexpr double insetRight = 12;
    static constexpr double insetBottom = 26;
    static constexpr double textInset = 6;
    static constexpr double chooserWidth = 140;
    // While the user types, an arrived highlight is shown once the typing pauses this long (ms),
    // so that applying it never lands between two keystrokes.
    static inline int typingPauseMs = 150;

    CodeComponent(const ComponentContext& context, std::shared_ptr<BlockHost> host);
    ~CodeComponent() override;

    bool updateContext(const ComponentContext& context) override;
    void layoutToWidth(double width) override;
    QSizeF size() const override { return m_size; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // --- Inspection (tests, tools) ---
    CodeText& codeText() const { return *m_text; }
    // The language shown and highlighted (never empty; "html" as stored).
    const QString& language() const { return m_language; }
    const CodeRuns& shownRuns() const { return m_runs; }
    bool isSelected() const { return m_selected; }
    bool showsHint() const;
    // The chooser, while the block is selected.
    SearchableDropdown* chooser() const;
    QGraphicsProxyWidget* chooserProxy() const { return m_chooserProxy; }
    IconButtonItem* copyButton() const { return m_copy; }
    IconButtonItem* deleteButton() const { return m_delete; }
    double scrollOffset() const { return m_scroll; }
    double maxScrollOffset() const;
    // The width of the code area less the text inset (the part of a line that shows).
    double visibleTextWidth() const;
    void setScrollOffset(double offset);

protected:
    void wheelEvent(QGraphicsSceneWheelEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    class Viewport;
    void apply(const ComponentContext& context, bool first);
    void showRuns(CodeRuns runs);
    void onHighlighted(const QString& blockId, const QString& source, const QString& language,
                       const HighlightSpanPtr& span);
    void showPendingHighlight();
    void updateChooser();
    void removeChooser();
    void setOverLayer(bool open);
    void placeChildren();
    void keepCaretInView();
    void updateScrollBar();
    QRectF scrollBarRect() const;
    QRectF thumbRect() const;

    std::shared_ptr<BlockHost> m_host;
    CodeCallbacks m_callbacks;
    QString m_blockId;
    QObject m_receiver; // the highlighter's answers are delivered to it
    QElapsedTimer m_lastEdit;
    QTimer m_pendingTimer;
    HighlightSpanPtr m_pendingSpan; // an arrived highlight waiting for a pause in the typing
    Viewport* m_viewport;
    CodeText* m_text;
    IconButtonItem* m_copy;
    IconButtonItem* m_delete;
    QPointer<QGraphicsProxyWidget> m_chooserProxy;
    QString m_chooserValue;
    bool m_overLayer = false;

    QString m_source;
    QString m_language;
    QString m_themeName;
    bool m_dark = false;
    CodeRuns m_runs;
    double m_fontSize = 16;
    QColor m_baseColor;
    bool m_selected = false;
    double m_scroll = 0;
    double m_placeholderWidth = 0;
    double m_dragFrom = -1;
    double m_dragScroll = 0;
    QSizeF m_size;
};

// The highlighted code view of a CodeNode, or nullptr for any other node.
[[nodiscard]] std::unique_ptr<BlockView> codeNodeBuilder(const ComponentContext& context,
                                                         const std::shared_ptr<BlockHost>& host);

// The callbacks the builder hands to the view of the context's node.
[[nodiscard]] CodeCallbacks codeCallbacksFor(const ComponentContext& context, const std::shared_ptr<BlockHost>& host);

} // namespace blocks
