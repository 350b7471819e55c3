#pragma once

#include <QWidget>

class QToolButton;

// The caption buttons at the top right of the window: a free drag strip, then minimise,
// maximise or restore (following the window's state) and close. Glyphs are dark on a light
// theme and white on a dark one. Close asks the window to close; the application ends on it.
class WindowButtons : public QWidget
{
    Q_OBJECT
public:
    explicit WindowButtons(QWidget *parent = nullptr);

    [[nodiscard]] QToolButton *minimiseButton() const { return m_minimise; }
    [[nodiscard]] QToolButton *maximiseButton() const { return m_maximise; }
    [[nodiscard]] QToolButton *closeButton() const { return m_close; }
    // Re-reads the window's state and the theme's brightness.
    void refresh();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QToolButton *m_minimise = nullptr;
    QToolButton *m_maximise = nullptr;
    QToolButton *m_close = nullptr;
    QWidget *m_watched = nullptr;
};
