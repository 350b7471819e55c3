#pragma once

#include <QStringList>
#include <QWidget>

#include <memory>

class ComponentData;

// A palette entry: the shape of its type in palette form, kept to the aspect ratio of its
// default size. Dragging it sideways carries a new component of the type (with the palette's
// defaults) to the canvas; a vertical movement is left to the scrolling panel.
class DraggableComponent : public QWidget
{
    Q_OBJECT
public:
    DraggableComponent(std::shared_ptr<ComponentData> componentData, QSizeF cell, QWidget *parent = nullptr);
    ~DraggableComponent() override;

    [[nodiscard]] const ComponentData &componentData() const { return *m_data; }
    // The entry's shape drawn at its default size.
    [[nodiscard]] QPixmap feedback(qreal devicePixelRatio = 1) const;
    // The drag's payload for a grab at `local` (a point of this widget).
    [[nodiscard]] QByteArray dragPayload(QPointF local) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    [[nodiscard]] QRectF shapeBox() const;

    std::shared_ptr<ComponentData> m_data;
    QPoint m_pressPos;
    bool m_pressed = false;
};

// A palette: one entry per type, in order, flowing left to right and wrapping into rows. The
// basic palette ("flowComponents") holds the basic shapes, the flow palette ("otherComponents")
// the lines, notes and lanes.
class DraggableMenu : public QWidget
{
    Q_OBJECT
public:
    DraggableMenu(const QStringList &types, bool flowPalette, QWidget *parent = nullptr);

    [[nodiscard]] QList<DraggableComponent *> entries() const;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Places the entries for a width; returns the height they need.
    int place(int width, bool apply) const;

    QList<DraggableComponent *> m_entries;
    QList<QSize> m_cells;
};

// The two palettes of the flowchart's side panel.
[[nodiscard]] DraggableMenu *makeBasicPalette(QWidget *parent);
[[nodiscard]] DraggableMenu *makeFlowPalette(QWidget *parent);
