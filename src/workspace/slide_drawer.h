#pragma once

#include <QVariantAnimation>
#include <QWidget>

#include <functional>

class WorkspaceContext;

// The slide-in menu of the tablet and phone layouts: a panel of the given width over the page,
// opened by its menu button or by a swipe to the right that starts within `edgeWidth` of the
// left edge, closed by a tap beside it. It holds the menu (not built yet) and the recycle-bin
// entry.
class SlideDrawer : public QWidget
{
    Q_OBJECT
public:
    SlideDrawer(WorkspaceContext &context, int panelWidth, int edgeWidth, QWidget *page);

    void open();
    void close();
    [[nodiscard]] bool isOpen() const { return m_open; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void place(double progress);

    QWidget *m_page;
    QWidget *m_panel = nullptr;
    int m_panelWidth;
    int m_edgeWidth;
    bool m_open = false;
    QVariantAnimation m_animation;
    double m_progress = 0;
    QPoint m_swipeStart;
    bool m_swiping = false;
};
