#pragma once

#include <QImage>
#include <QScrollBar>
#include <QStyle>

// A scroll bar of the note page, or of a bar floating over it. At rest (no pointer over it, nothing
// pressed) it is drawn by the style into an image of the bar, which is then copied. A vertical one
// is drawn in strips a few dozen device pixels tall: the same pixels, but no fill spans enough rows
// for the raster engine to split it among the global thread pool's threads and wait for them.
// Every scroll step repaints the page's bar; drawn by QScrollBar it cost the UI thread some twenty
// wake-ups of pool threads per step and a wait for whichever of them the system was slow to run.
// While only the handle moves, only the strips it left and came to are drawn again. A horizontal
// bar floating over the page repaints wherever the page beneath it does (on a mind map, with every
// letter typed into a topic): it is drawn again only when its look or its handle changes.
class PageScrollBar : public QScrollBar
{
public:
    explicit PageScrollBar(Qt::Orientation orientation, QWidget *parent = nullptr);

    // The rows of one strip, in device pixels: the raster engine hands a fill of 96 spans or more to
    // the pool, and an outlined rectangle makes two spans on each row.
    static constexpr int kStripRows = 40;

    // Whether the next paint goes through the image (a bar at rest).
    [[nodiscard]] bool paintsInStrips() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // What the bar's pixels depend on, apart from where the handle is.
    struct Look
    {
        QSize size;
        qreal ratio = 0;
        qint64 palette = 0;
        QStyle::State state;
        int minimum = 0;
        int maximum = 0;
        int pageStep = 0;
        bool upsideDown = false;
        bool atMinimum = false; // a style may grey out an arrow at the end
        bool atMaximum = false;
        const QStyle *style = nullptr;
        bool operator==(const Look &) const = default;
    };

    bool m_pressed = false;
    QImage m_image; // the bar as last painted in strips
    Look m_look;
    QRect m_handle;
    QImage m_strip; // one strip, drawn and copied in turn
};
