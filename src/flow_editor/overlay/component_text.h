#pragma once

#include <QGraphicsTextItem>
#include <QString>

#include <functional>

class ComponentData;
class QKeyEvent;

// The in-place editor of a flowchart component's text, laid exactly over the selected component
// and filled with its colour. Every edit is written into the component's text at once and the
// component notifies. Delete on an empty text asks for the component to be deleted; with text it
// deletes forward like any editor, and Backspace always edits. It outlives the rebuilds of its
// overlay while its component stays selected, so the caret and the text stay where they are.
// The field shows at most ten lines; a longer text scrolls inside them and follows the caret.
class ComponentText : public QGraphicsTextItem
{
    Q_OBJECT
public:
    struct Callbacks
    {
        // The overlay's modifyComp: (component id, "Delete").
        std::function<void(const QString &id, const QString &action)> action;
        std::function<void(bool hasFocus)> focusChanged;
    };

    ComponentText(ComponentData &component, Callbacks callbacks);

    [[nodiscard]] const QString &componentId() const { return m_id; }
    // Places the editor over the component's box again (after its overlay was rebuilt).
    void setBox(QPointF position, QSizeF size);
    [[nodiscard]] QSizeF box() const { return m_box; }
    // The pixel size of the text: the component's size less 2 in an English interface, less 1
    // otherwise.
    [[nodiscard]] static int editorTextSize(double textSize, bool english);
    // Takes the keyboard unless it has it.
    void settle();
    // Reports focus changes to the callback (off while the overlay moves the editor).
    void setReportFocus(bool report) { m_reportFocus = report; }

    // The most lines the field shows at once.
    static constexpr int kMaxLines = 10;
    // The height the field shows: its text up to kMaxLines lines.
    [[nodiscard]] double shownTextHeight() const;
    // How far the text is scrolled up inside the field.
    [[nodiscard]] double scrollOffset() const { return m_scroll; }

    [[nodiscard]] QRectF boundingRect() const override;
    [[nodiscard]] QPainterPath shape() const override;
    [[nodiscard]] bool contains(const QPointF &point) const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void wheelEvent(QGraphicsSceneWheelEvent *event) override;

private:
    void onTextChanged();
    void applyStyle();
    [[nodiscard]] QPointF textOffset() const;
    // The shown part of the text, in the item's coordinates.
    [[nodiscard]] QRectF shownTextRect() const;
    // Scrolls to `offset` (kept within the text) and moves the field with it.
    void scrollTo(double offset);
    void scrollToCaret();

    ComponentData *m_component; // the overlay holding the editor keeps it alive
    QString m_id;
    Callbacks m_callbacks;
    QSizeF m_box;
    bool m_reportFocus = true;
    double m_scroll = 0;
};
