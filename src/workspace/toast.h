#pragma once

#include "workspace/workspace_ui.h"

#include <QLabel>
#include <QTimer>

// A short message over the window: a coloured dot (green, red or orange) and the text, near the
// top or the bottom, gone after its time.
class Toast : public QLabel
{
    Q_OBJECT
public:
    // Shows a toast over the window of `anchor` (none: nothing is shown).
    static Toast *show(QWidget *anchor, const QString &text, ToastKind kind, int ms, bool atBottom);
    // The same without the dot: work under way ("Exporting, please wait..."), near the top.
    static Toast *showWaiting(QWidget *anchor, const QString &text, int ms);
    [[nodiscard]] bool isWaiting() const { return m_waiting; }

    [[nodiscard]] ToastKind kind() const { return m_kind; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Toast(QWidget *window, const QString &text, ToastKind kind);
    ToastKind m_kind;
    bool m_waiting = false;
    QTimer m_timer;
};
