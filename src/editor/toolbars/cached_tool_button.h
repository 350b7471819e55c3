#pragma once

#include <QPixmap>
#include <QStyle>
#include <QToolButton>

// A tool button that floats over the note page. Every scroll step of the page paints it again, and
// the antialiased round look its style sheet gives it is a fill of many short spans, which Qt's
// raster engine splits among the global thread pool's threads while the UI thread waits for them:
// on a busy machine that wait alone can outlast a frame. This button draws its look once for each
// state (hovered, pressed, disabled, another icon...) and afterwards only copies it.
class CachedToolButton : public QToolButton
{
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Look
    {
        QStyle::State state;
        int features = 0;
        int subControls = 0;
        int activeSubControls = 0;
        qint64 icon = 0;
        QString text;
        QSize iconSize;
        QSize size;
        int toolButtonStyle = 0;
        int arrowType = 0;
        qint64 palette = 0;
        QString font;
        QString styleSheet;
        const QStyle *style = nullptr;
        qreal ratio = 1;
        int direction = 0;
        bool operator==(const Look &) const = default;
    };
    Look m_look;
    QPixmap m_drawn; // the button as drawn for m_look; null until the first paint
};
