#pragma once

#include <QImage>
#include <QWidget>

// The full-screen image viewer: the picture fitted into the screen on black; Escape, a click or
// closing the window ends it.
class FullScreenImageViewer : public QWidget
{
    Q_OBJECT
public:
    explicit FullScreenImageViewer(QImage image, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage m_image;
};
