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

    [[nodiscard]] ToastKind kind() const { return m_kind; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Toast(QWidget *window, const QString &text, ToastKind kind);
    ToastKind m_kind;
    QTimer m_timer;
};
