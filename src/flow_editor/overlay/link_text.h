#pragma once

#include <QGraphicsTextItem>
#include <QString>

#include <functional>

class LinkData;

// The in-place editor of the selected link's label: one line in a rounded box of the label's
// width and 26 high. Every edit becomes the link's label at once and the link notifies; Enter
// adds no line. It outlives the rebuilds of the link's overlay while the link stays selected.
class LinkText : public QGraphicsTextItem
{
    Q_OBJECT
public:
    LinkText(LinkData &link, std::function<void(bool hasFocus)> focusChanged);

    [[nodiscard]] const QString &linkId() const { return m_id; }
    // Places the editor over the label box (top-left corner, width) again.
    void setBox(QPointF topLeft, double width);
    void settle();
    void setReportFocus(bool report) { m_reportFocus = report; }

    [[nodiscard]] QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent *event) override;

private:
    void onTextChanged();
    [[nodiscard]] QPointF textOffset() const;

    LinkData *m_link;
    QString m_id;
    std::function<void(bool)> m_focusChanged;
    QPointF m_topLeft;
    double m_width = 40;
    bool m_reportFocus = true;
};
