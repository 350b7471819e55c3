#pragma once

#include <QLabel>

// A hint text, left-aligned, set in by 10 on every side, in a box `width` less 40 (phone) or
// less 70 wide, in a dimmed colour: 14 pixels high in English and 16 in the other languages,
// weight 400, letter spacing 1.0.
class PlaceHolder : public QLabel
{
    Q_OBJECT
public:
    PlaceHolder(int width, bool isPhone, const QString &text, QWidget *parent = nullptr);
};
