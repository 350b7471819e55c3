#include "workspace/small_btn.h"

#include <QPainter>

SmallBtn::SmallBtn(int width, int height, const QString &text, const Style &style, QWidget *parent)
    : QAbstractButton(parent)
    , m_style(style)
{
    setObjectName(QStringLiteral("smallBtn"));
    setText(text);
    setFixedSize(width, height);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    QFont f = font();
    f.setPixelSize(style.fontSize);
    f.setWeight(style.weight);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    setFont(f);
}

void SmallBtn::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QColor line = m_style.lineColor.isValid() ? m_style.lineColor : QColor(Qt::black);
    p.fillRect(QRectF(0, 0, width(), 1), line);
    if (m_style.rightDivider)
        p.fillRect(QRectF(width() - 1, 0, 1, height()), line);
    if (isDown())
        p.fillRect(rect().adjusted(0, 1, m_style.rightDivider ? -1 : 0, 0), QColor(0, 0, 0, 20));
    p.setFont(font());
    p.setPen(m_style.textColor.isValid() ? m_style.textColor : palette().color(QPalette::ButtonText));
    const int m = m_style.innerMargin;
    p.drawText(rect().adjusted(m, m + 1, -m, -m), Qt::AlignCenter | Qt::TextSingleLine, text());
}

#include "moc_small_btn.cpp"
