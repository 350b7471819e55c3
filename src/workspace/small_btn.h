#pragma once

#include <QAbstractButton>
#include <QColor>

// The flat button of the dialogs: a transparent box with a 1 px line of the line colour along its
// top edge and, with the divider flag, along its right edge; the text centred in one row with a
// letter spacing of 1.2. A tap anywhere on it clicks it.
class SmallBtn : public QAbstractButton
{
    Q_OBJECT
public:
    struct Style
    {
        int fontSize = 12;
        bool rightDivider = false;
        QColor textColor;
        QFont::Weight weight = QFont::Bold;
        QColor lineColor;
        int innerMargin = 2;
    };

    SmallBtn(int width, int height, const QString &text, const Style &style,
             QWidget *parent = nullptr);

    [[nodiscard]] const Style &style() const { return m_style; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Style m_style;
};
