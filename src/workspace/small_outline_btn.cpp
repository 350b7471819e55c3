#include "workspace/small_outline_btn.h"

#include <QPainter>

SmallOutlineBtn::SmallOutlineBtn(int width, int height, const QString &text, const Style &style,
                                 QWidget *parent)
    : QAbstractButton(parent)
    , m_style(style)
{
    setObjectName(QStringLiteral("smallOutlineBtn"));
    setText(text);
    setFixedSize(width, height);
    setCursor(Qt::PointingHandCursor);
    QFont f = font();
    f.setPixelSize(style.fontSize);
    f.setWeight(style.weight);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    setFont(f);
}

void SmallOutlineBtn::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = m_style.fillColor.isValid() ? m_style.fillColor : QColor(Qt::transparent);
    if (isDown())
        fill = fill.darker(110);
    p.setBrush(fill);
    p.setPen(QPen(m_style.borderColor.isValid() ? m_style.borderColor : palette().color(QPalette::Mid), 1));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    p.setFont(font());
    p.setPen(m_style.textColor.isValid() ? m_style.textColor : palette().color(QPalette::ButtonText));
    const int m = m_style.innerMargin;
    p.drawText(rect().adjusted(m, m, -m, -m), Qt::AlignCenter | Qt::TextSingleLine, text());
}

#include "moc_small_outline_btn.cpp"
