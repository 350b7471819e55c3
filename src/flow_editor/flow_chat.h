#pragma once

#include <QGraphicsObject>
#include <QPointer>
#include <QSizeF>

#include <functional>
#include <memory>

class DiagramEditor;
class DiagramEditorContext;
class MyPolicySet;

// The flowchart on the note page: a box `width` wide and `height` − 80 high that holds the
// canvas of `editorContext` inset by 5 pixels on every side. It keeps no state of its own. Placed
// on a page, it covers the page's whole paint area (the scene's rectangle) and at least the size
// `pageSize` gives, taken again whenever the page changes.
class FlowChat : public QGraphicsObject
{
    Q_OBJECT
public:
    FlowChat(double width, double height, MyPolicySet &policySet, DiagramEditorContext &editorContext,
             QGraphicsItem *parent = nullptr);
    ~FlowChat() override;
    [[nodiscard]] QGraphicsObject *wheelFloor() const { return m_floor; }

    // Shows another context (after the old one had to be replaced).
    void setContext(DiagramEditorContext &editorContext);
    void setSize(double width, double height);
    void setPageSizeSource(std::function<QSizeF()> pageSize) { m_pageSize = std::move(pageSize); }
    // Takes the page's size again (the page source's values changed without the scene's).
    void refit();
    [[nodiscard]] QSizeF size() const { return {m_width, m_height - 80}; }
    [[nodiscard]] DiagramEditor *editor() const { return m_editor; }

    [[nodiscard]] QRectF boundingRect() const override;
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}

protected:
    // A press on the page tells the canvas whether Ctrl is held, whatever widget has the keys.
    bool eventFilter(QObject *watched, QEvent *event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    void followScene();
    void fitToPage();

    double m_width;
    double m_height;
    MyPolicySet &m_policySet;
    DiagramEditor *m_editor = nullptr; // a child item
    QMetaObject::Connection m_sceneConnection;
    QPointer<QGraphicsScene> m_filtered;
    // An empty, always enabled item under the whole page: while this layer is not on top its
    // (disabled) items lie under the pointer, and the scene leaves a wheel event over a disabled
    // item accepted, so the page would not scroll. The floor, which ignores the wheel, is the
    // last item the scene asks.
    QPointer<QGraphicsObject> m_floor;
    std::function<QSizeF()> m_pageSize;
};
