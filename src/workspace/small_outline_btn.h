#pragma once

#include <QAbstractButton>
#include <QColor>

// The outlined button: a box filled with the fill colour, a 1 px border of the border colour with
// corners of radius 6, and the text centred with a letter spacing of 1.2.
class SmallOutlineBtn : public QAbstractButton
{
    Q_OBJECT
public:
    struct Style
    {
        int fontSize = 12;
        QColor textColor;
        QFont::Weight weight = QFont::Normal;
        QColor borderColor;
        QColor fillColor;
        int innerMargin = 2;
    };

    SmallOutlineBtn(int width, int height, const QString &text, const Style &style,
                    QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Style m_style;
};
