#pragma once

#include <QImage>
#include <QRectF>
#include <QWidget>

// Shows a picture on white with a square frame over it: the frame starts centred at 90 % of the
// largest square that fits, moves with a drag inside it and grows or shrinks with a drag of a
// corner, always square and inside the picture. The result is the part of the picture under the
// frame, at the picture's own resolution.
class SquareCropper : public QWidget
{
    Q_OBJECT
public:
    explicit SquareCropper(QWidget *parent = nullptr);

    // False when `bytes` is no picture.
    bool setImageData(const QByteArray &bytes);
    [[nodiscard]] bool hasImage() const { return !m_image.isNull(); }
    // The frame in picture pixels.
    [[nodiscard]] QRectF cropRect() const { return m_crop; }
    void setCropRect(const QRectF &rect);
    // The cropped picture as PNG bytes; empty without a picture.
    [[nodiscard]] QByteArray croppedPng() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    [[nodiscard]] QRectF imageArea() const; // where the picture is drawn
    [[nodiscard]] double scale() const;     // widget pixels per picture pixel
    [[nodiscard]] QRectF frameOnScreen() const;

    QImage m_image;
    QRectF m_crop;
    enum class Drag { None, Move, Corner } m_drag = Drag::None;
    int m_corner = 0; // 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left
    QPointF m_pressPoint;
    QRectF m_pressCrop;
};
