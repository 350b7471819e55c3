#pragma once

#include <QWidget>

// A status strip `width` wide and 30 high, rounded at its two left corners: a small spinner, a
// 4-pixel gap and the text. The caller places it at top 4, right 0 of its stack.
class NotificationBar : public QWidget
{
    Q_OBJECT
public:
    NotificationBar(const QString &text, int width, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
