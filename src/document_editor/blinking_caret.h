#pragma once

#include "document_editor/caret_blink_controller.h"

#include <QColor>
#include <QGraphicsItem>
#include <memory>

// The caret of one selectable text: a filled bar that blinks through its controller. Its own item,
// so blinking repaints only the caret's box. While `showCaret` is off it exists and blinks but
// draws nothing. The colour is drawn fully opaque in the visible phase.
class BlinkingCaret : public QGraphicsItem {
public:
    // Uses the given controller, or makes and owns one.
    explicit BlinkingCaret(QGraphicsItem* parent = nullptr, std::shared_ptr<CaretBlinkController> controller = nullptr);
    ~BlinkingCaret() override;

    // Places the caret; a new offset restarts the visible half of the blink.
    void setCaret(const QPointF& offset, double height);
    void setStyle(const QColor& color, double width, double cornerRadius);
    void setShowCaret(bool show);

    QPointF caretOffset() const { return m_offset; }
    double caretHeight() const { return m_height; }
    bool showCaret() const { return m_show; }
    CaretBlinkController& controller() const { return *m_controller; }
    // The painted rectangle: left and top rounded to whole pixels, the height rounded, the width not.
    QRectF caretRect() const;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    std::shared_ptr<CaretBlinkController> m_controller;
    ChangeNotifier::ListenerKey m_listenerKey = ChangeNotifier::newListenerKey();
    QPointF m_offset;
    double m_height = 0;
    QColor m_color = Qt::black;
    double m_width = 1.2;
    double m_radius = 0;
    bool m_show = false;
};
