/*
 * Paints a small named icon into any box, in a given colour and rotation. paintBlockIcon moves the
 * origin to the centre of the box, then draws either the application's icon or, failing that, a
 * vector drawing looked up by base name in a static table. The drawings know only their own
 * 24-unit square; the painter's transform does all the placing and scaling. A name found in
 * neither place paints nothing.
 */
#include "editor/components/block_icons.h"

#include "editor/icons/app_icons.h"

#include <QFile>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <functional>

namespace {

// Each drawing fills a 24 x 24 box.
using Drawing = std::function<void(QPainter&, const QColor&)>;

QPen line(const QColor& color, double width = 2)
{
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void alignmentLines(QPainter& p, const QColor& color, Qt::Alignment alignment)
{
    p.setPen(line(color));
    const double widths[] = {16, 10, 16, 10};
    for (int i = 0; i < 4; ++i) {
        const double w = widths[i];
        // The rows lie at y 5, 9.7, 14.4 and 19.1. A line of width 16 spans 4 to 20 under every
        // alignment, so only the lines of width 10 move: 4 to 14 on the left, 7 to 17 centred, 10
        // to 20 on the right.
        const double y = 5 + i * 4.7;
        double x = 4;
        if (alignment == Qt::AlignHCenter)
            x = 12 - w / 2;
        else if (alignment == Qt::AlignRight)
            x = 20 - w;
        p.drawLine(QPointF(x, y), QPointF(x + w, y));
    }
}

const QHash<QString, Drawing>& drawings()
{
    // Built on the first call and shared from then on. The keys are base names without folder or
    // extension, as baseName returns them.
    static const QHash<QString, Drawing> table = {
        {QStringLiteral("copy"),
         [](QPainter& p, const QColor& c) {
             p.setPen(line(c, 1.8));
             // Clears any brush the caller left on the painter, which would otherwise fill the
             // outlines.
             p.setBrush(Qt::NoBrush);
             p.drawRoundedRect(QRectF(8, 8, 12, 13), 2, 2);
             QPainterPath back;
             // Only the left and top edges of the rear sheet are drawn, as the front sheet would
             // hide the rest.
             back.moveTo(5, 16);
             back.lineTo(5, 5);
             back.quadTo(5, 3, 7, 3);
             back.lineTo(15, 3);
             p.drawPath(back);
         }},
        {QStringLiteral("recycle"),
         [](QPainter& p, const QColor& c) {
             p.setPen(line(c, 1.8));
             p.setBrush(Qt::NoBrush);
             p.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
             p.drawLine(QPointF(9.5, 6.5), QPointF(10, 3.5));
             p.drawLine(QPointF(10, 3.5), QPointF(14, 3.5));
             p.drawLine(QPointF(14, 3.5), QPointF(14.5, 6.5));
             QPainterPath bin;
             bin.moveTo(6, 6.5);
             bin.lineTo(7, 20);
             bin.lineTo(17, 20);
             bin.lineTo(18, 6.5);
             p.drawPath(bin);
             p.drawLine(QPointF(10, 10), QPointF(10, 16.5));
             p.drawLine(QPointF(14, 10), QPointF(14, 16.5));
         }},
        {QStringLiteral("edit"),
         [](QPainter& p, const QColor& c) {
             p.setPen(line(c, 1.8));
             p.setBrush(Qt::NoBrush);
             QPainterPath pen;
             pen.moveTo(5, 19);
             pen.lineTo(6, 15);
             pen.lineTo(16, 5);
             pen.lineTo(19, 8);
             pen.lineTo(9, 18);
             pen.closeSubpath();
             p.drawPath(pen);
             p.drawLine(QPointF(14, 7), QPointF(17, 10));
         }},
        {QStringLiteral("toleft"), [](QPainter& p, const QColor& c) { alignmentLines(p, c, Qt::AlignLeft); }},
        {QStringLiteral("tocenter"), [](QPainter& p, const QColor& c) { alignmentLines(p, c, Qt::AlignHCenter); }},
        {QStringLiteral("toright"), [](QPainter& p, const QColor& c) { alignmentLines(p, c, Qt::AlignRight); }},
        {QStringLiteral("align"),
         [](QPainter& p, const QColor& c) {
             p.setPen(line(c, 2.4));
             p.drawLine(QPointF(4, 7), QPointF(20, 7));
             p.drawLine(QPointF(7, 12), QPointF(17, 12));
             p.drawLine(QPointF(4, 17), QPointF(20, 17));
         }},
        // A column with an arrow pointing into the place on its left where the new one goes.
        {QStringLiteral("insert-left"),
         [](QPainter& p, const QColor& c) {
             p.setPen(line(c, 1.8));
             p.setBrush(Qt::NoBrush);
             p.drawRect(QRectF(13, 4, 7, 16));
             p.drawLine(QPointF(3, 12), QPointF(10, 12));
             p.drawLine(QPointF(3, 12), QPointF(6, 9));
             p.drawLine(QPointF(3, 12), QPointF(6, 15));
         }},
        {QStringLiteral("table-head"),
         [](QPainter& p, const QColor& c) {
             p.setPen(line(c, 1.6));
             p.setBrush(Qt::NoBrush);
             p.drawRect(QRectF(4, 5, 16, 14));
             // Fills the head row from y 5 to 10, which is why the column line below starts at 10.
             p.fillRect(QRectF(4, 5, 16, 5), c);
             p.drawLine(QPointF(12, 10), QPointF(12, 19));
             p.drawLine(QPointF(4, 14.5), QPointF(20, 14.5));
         }},
    };
    return table;
}

QString baseName(const QString& asset)
{
    QString name = asset.section(QLatin1Char('/'), -1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // "assets/images/copy.png" gives "copy", and "a.b.png" gives "a.b". A name whose only dot
    // comes first, such as ".png", stays whole instead of becoming empty.
    if (dot > 0)
        name.truncate(dot);
    return name;
}

} // namespace

bool hasBlockIconDrawing(const QString& asset) { return drawings().contains(baseName(asset)); }

void paintBlockIcon(QPainter& painter, const QString& asset, const QRectF& box, const QColor& color, double turns)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Must come before the rotation, so that the icon turns about its own centre and not about the
    // painter's old origin.
    painter.translate(box.center());
    if (turns != 0)
        painter.rotate(turns * 180.0);
    if (hasAppIcon(asset)) {
        // In the colour asked for, sharp enough for a zoomed page.
        const qreal scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        // Twice the device pixels of the longer side, kept within 8 to 128. A 16 x 16 box gives 32
        // pixels at ratio 1 and 64 at ratio 2; a 40 x 40 box at ratio 2 would need 160 and gets
        // 128.
        const int pixels = qBound(8, qCeil(qMax(box.width(), box.height()) * scale * 2), 128);
        const QPixmap image = tintedAppIcon(asset, color, pixels);
        // Centred on the moved origin. The pixmap is stretched over the whole box, whereas the
        // drawings below keep their proportions.
        const QRectF target(-box.width() / 2, -box.height() / 2, box.width(), box.height());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(target, image, QRectF(image.rect()));
    } else if (const auto found = drawings().constFind(baseName(asset)); found != drawings().cend()) {
        // The shorter side decides: a box of 18 x 24 gives 0.75, so the drawing fills a centred
        // square of 18. Pen widths shrink along with it, 1.8 becoming 1.35.
        const double scale = qMin(box.width(), box.height()) / 24.0;
        painter.scale(scale, scale);
        // Follows the scaling, so the shift counts in drawing units and puts the drawing's middle,
        // (12, 12), on the centre of the box.
        painter.translate(-12, -12);
        found.value()(painter, color);
    }
    // Drops the transform together with the pens and brushes the drawings set, so the caller's
    // painter comes back unchanged.
    painter.restore();
}
