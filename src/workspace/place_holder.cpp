/*
 * Sets up a plain-text hint label whose width, font and dimmed colour are all settled at
 * construction.
 */
#include "workspace/place_holder.h"

#include <QLocale>

PlaceHolder::PlaceHolder(int width, bool isPhone, const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    setObjectName(QStringLiteral("placeHolder"));
    setTextFormat(Qt::PlainText);
    // A width of 400 gives 360 on the phone and 330 elsewhere; widths below the deduction end at
    // 0, never negative.
    setFixedWidth(qMax(0, width - (isPhone ? 40 : 70)));
    setContentsMargins(10, 10, 10, 10);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWordWrap(true);
    QFont f = font();
    f.setPixelSize(QLocale().language() == QLocale::English ? 14 : 16);
    f.setWeight(QFont::Normal);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    setFont(f);
    QPalette p = palette();
    QColor dim = p.color(QPalette::WindowText);
    dim.setAlphaF(0.45f);
    p.setColor(QPalette::WindowText, dim);
    setPalette(p);
}

#include "moc_place_holder.cpp"
