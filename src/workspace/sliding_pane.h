#pragma once

#include <QVariantAnimation>
#include <QWidget>

// A side pane whose width slides between its open width and 0 (ease in and out), with a thin
// line along its right edge while it has a width. Subclasses fill it when it opens and empty it
// once it has closed.
class SlidingPane : public QWidget
{
    Q_OBJECT
public:
    SlidingPane(int openWidth, QWidget *parent = nullptr);

    [[nodiscard]] int openWidth() const { return m_openWidth; }
    [[nodiscard]] bool isOpen() const { return m_open; }
    // Slides open or closed over `durationMs` (0: at once).
    void setOpen(bool open, int durationMs);

protected:
    // The pane opens (before it slides in) or has finished closing.
    virtual void fill() {}
    virtual void empty() {}
    void paintEvent(QPaintEvent *event) override;

private:
    int m_openWidth;
    bool m_open = false;
    bool m_filled = false;
    QVariantAnimation m_animation;
};
