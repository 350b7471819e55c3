/*
 * Lays out a spinner and a text in a fixed-height strip and paints the strip's background as a
 * path, because only its left corners are round.
 */
#include "workspace/notification_bar.h"

#include "workspace/spinner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

NotificationBar::NotificationBar(const QString &text, int width, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("notificationBar"));
    setFixedSize(width, 30);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 2, 6, 2);
    row->setSpacing(4);
    // The spinner's 26 pixels fill the height exactly: 30 less the margins of 2 above and below.
    row->addWidget(new Spinner(26, this));
    auto *label = new QLabel(text, this);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QStringLiteral("notificationText"));
    QFont f = label->font();
    f.setPixelSize(14);
    label->setFont(f);
    row->addWidget(label, 1);
}

void NotificationBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    const qreal radius = 15;
    QPainterPath path;
    path.moveTo(r.right(), r.top());
    path.lineTo(r.left() + radius, r.top());
    // The radius is half the height, so the first arc runs from the top edge down to y = 15 and
    // the second goes on from there to the bottom.
    path.arcTo(QRectF(r.left(), r.top(), 2 * radius, 2 * radius), 90, 90);
    path.arcTo(QRectF(r.left(), r.bottom() - 2 * radius, 2 * radius, 2 * radius), 180, 90);
    path.lineTo(r.right(), r.bottom());
    path.closeSubpath();
    p.fillPath(path, palette().color(QPalette::AlternateBase));
}

#include "moc_notification_bar.cpp"
