#pragma once

#include <QGraphicsTextItem>
#include <QString>
#include <QTimer>

#include <functional>

class ComponentData;
class QKeyEvent;

// The in-place editor of a topic's text, laid over the highlighted topic's box and filled with the
// topic's colour. Every change is written into the topic at once; the topic then grows (never
// below its minimum width) to the text's width + 26 and the map is laid out again. Tab adds a
// child, Enter (without Shift) a sibling; Delete deletes forward while there is text and removes
// the topic once it is empty. A held tree key counts once.
class TopicTextEditor : public QGraphicsTextItem
{
    Q_OBJECT
public:
    struct Callbacks
    {
        std::function<void(const QString &id, const QString &action)> modify;
        // The topic's width changed with its text.
        std::function<void(ComponentData &topic)> relayout;
        std::function<void(bool focused)> focusChanged;
    };

    TopicTextEditor(ComponentData &topic, Callbacks callbacks);

    [[nodiscard]] const QString &topicId() const { return m_topicId; }
    // The box of the topic again (after a rebuild of the overlay).
    void setBox(QSizeF size);
    [[nodiscard]] QSizeF box() const { return m_box; }
    // Takes the keyboard when it does not have it and selects a default topic text whole.
    void settle();
    // settle() a moment from now; asked again before then, the moment moves (one wait however
    // often the overlay is made again).
    void settleSoon();
    // Tab, Backtab, Enter without Shift and Delete on an empty text: the tree actions. True when
    // the key was used.
    bool handleKey(QKeyEvent *event);

    // The size of `text` in a font of `pixelSize` (bold or not), lines broken only at line breaks,
    // at most 29 lines counted; 0 × 0 for an empty text.
    [[nodiscard]] static QSizeF boundingTextSize(const QString &text, double pixelSize, bool bold);

    [[nodiscard]] QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void onTextChanged();
    void applyStyle();
    QPointF textOffset() const;

    ComponentData *m_topic; // the overlay that holds the editor keeps its topic alive
    QString m_topicId;
    Callbacks m_callbacks;
    QSizeF m_box;
    bool m_writing = false;
    QTimer m_settleTimer;
};
