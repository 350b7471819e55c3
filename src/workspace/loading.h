#pragma once

#include <QWidget>

// A width by height area with, in its centre, a 300 by 140 box holding a spinner and, 20 below,
// the text.
class Loading : public QWidget
{
    Q_OBJECT
public:
    Loading(int width, int height, const QString &text, QWidget *parent = nullptr);
};
