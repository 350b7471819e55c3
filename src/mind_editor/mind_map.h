#pragma once

#include <QGraphicsObject>
#include <QGraphicsScene>
#include <QPointer>
#include <QSizeF>

#include <memory>

class DiagramEditor;
class DiagramEditorContext;
class MindPolicySet;

// The mind-map layer of the note page: the canvas of the map, inset by 5 pixels, in an area as
// wide as the page and 80 pixels less high. It shows nothing while the map has no root topic
// "111111" (for instance a pasted flowchart). It takes the keyboard when a topic is tapped and
// hands Tab, Enter and Delete to the policy set. It is shown only while the note page enables it
// (the mind-map mode).
class MindMap : public QGraphicsObject
{
    Q_OBJECT
public:
    MindMap(DiagramEditorContext &context, MindPolicySet &policy, QGraphicsItem *parent = nullptr);
    ~MindMap() override;

    // The area of the layer (the note editor's width and height).
    void setAreaSize(QSizeF size);
    [[nodiscard]] QSizeF areaSize() const { return m_area; }
    // Builds the canvas view again for `context` (a new context after a failed save), or drops it
    // while the map has no root.
    void setContext(DiagramEditorContext &context);
    // Shows the canvas when the root exists and nothing otherwise.
    void refresh();
    // The canvas view (none while the map has no root).
    [[nodiscard]] DiagramEditor *editor() const { return m_editor; }

    [[nodiscard]] QRectF boundingRect() const override;
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}

protected:
    void keyPressEvent(QKeyEvent *event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    // The scene turns Tab into a focus move before any item sees it: taken here while this layer
    // has the focus.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followScene();
    void dropEditor();

    DiagramEditorContext *m_context;
    MindPolicySet &m_policy;
    DiagramEditor *m_editor = nullptr; // a child item
    quint64 m_modelKey = 0;
    QSizeF m_area{880, 1258};
    QMetaObject::Connection m_sceneConnection;
    QPointer<QGraphicsScene> m_filteredScene;
};
