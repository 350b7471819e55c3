/*
 * Draws the media blocks' icons from vector shapes, picked by name, so they take any size and
 * colour. The name is first stripped of folder and ".png"; the painter is then moved and scaled so
 * that a 24 by 24 grid covers the target rectangle, and one branch draws in grid units. Format
 * icons combine a page outline with a coloured label. The painter's state is saved before and
 * restored after, and the result tells whether the name was known.
 */
#include "editor/components/media_icons.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

namespace {

// Lets callers pass an asset path or a plain name: "icons/play.png" and "play" both give "play".
// The ".png" match is case-sensitive.
QString bareName(const QString& name)
{
    QString n = name;
    const qsizetype slash = n.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0)
        n = n.mid(slash + 1);
    if (n.endsWith(QLatin1String(".png")))
        n.chop(4);
    return n;
}

// A page with a folded corner, in a 24-unit grid.
QPainterPath pagePath()
{
    QPainterPath p;
    p.moveTo(5, 2);
    p.lineTo(14.5, 2);
    p.lineTo(19, 6.5);
    p.lineTo(19, 22);
    p.lineTo(5, 22);
    p.closeSubpath();
    // The fold is a second, open subpath: down from the top edge, then across to the right edge.
    p.moveTo(14.5, 2);
    p.lineTo(14.5, 6.5);
    p.lineTo(19, 6.5);
    return p;
}

QPainterPath cloudPath()
{
    QPainterPath p;
    p.moveTo(7, 19);
    // Qt measures angles counterclockwise from three o'clock, so the negative sweeps run
    // clockwise: up the left side from the bottom, over the top, then down the right side. arcTo
    // joins each arc to the last point with a line, and closing the path draws the flat base at y
    // = 19.
    p.arcTo(QRectF(1.5, 10, 9, 9), 270, -180);
    p.arcTo(QRectF(5, 5, 11, 11), 160, -150);
    p.arcTo(QRectF(13, 9.5, 9.5, 9.5), 90, -180);
    p.closeSubpath();
    return p;
}

QColor formatColor(const QString& ext)
{
    // Lowercased so that "PDF" and "pdf" share a colour; an extension not listed below gets the
    // grey at the end.
    const QString e = ext.toLower();
    if (e == QLatin1String("pdf"))
        return QColor(0xE5, 0x39, 0x35);
    if (e == QLatin1String("doc") || e == QLatin1String("docx"))
        return QColor(0x29, 0x62, 0xFF);
    if (e == QLatin1String("xlsx"))
        return QColor(0x2E, 0x7D, 0x32);
    if (e == QLatin1String("ppt"))
        return QColor(0xEF, 0x6C, 0x00);
    if (e == QLatin1String("zip"))
        return QColor(0x8D, 0x6E, 0x63);
    if (e == QLatin1String("md"))
        return QColor(0x45, 0x5A, 0x64);
    return QColor(0x75, 0x75, 0x75);
}

void drawLabel(QPainter* painter, const QString& text, const QColor& color)
{
    if (text.isEmpty())
        return;
    QFont font = painter->font();
    // Sizes are in grid units, since the painter is already scaled. The full text decides the
    // size, but four letters at most are drawn: "pdf" shows as "PDF" at 5, "json" as "JSON" at 4.
    font.setPixelSize(text.size() > 3 ? 4 : 5);
    font.setBold(true);
    painter->setFont(font);
    // The band spans x 3 to 21, so it sticks out 2 units on each side of the page, which spans 5
    // to 19.
    const QRectF band(3, 12, 18, 7);
    QPainterPath back;
    back.addRoundedRect(band, 1.2, 1.2);
    painter->fillPath(back, color);
    painter->setPen(Qt::white);
    painter->drawText(band, Qt::AlignCenter, text.left(4).toUpper());
}

} // namespace

bool paintMediaIcon(QPainter* painter, const QString& name, const QRectF& rect, const QColor& color)
{
    const QString n = bareName(name);
    // Branches change the brush, pen and font freely because the restore at the end undoes it. A
    // branch that returned early would leave the caller's painter scaled.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate(rect.topLeft());
    // Each axis scales on its own, so a rectangle that is not square stretches the icon. The pen
    // scales too: at 48 by 48 the 1.8 line is 3.6 wide.
    painter->scale(rect.width() / 24.0, rect.height() / 24.0);
    QPen pen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    bool known = true;

    if (n == QLatin1String("resize")) {
        painter->drawLine(QPointF(20, 9), QPointF(9, 20));
        painter->drawLine(QPointF(20, 15), QPointF(15, 20));
        painter->drawLine(QPointF(20, 3), QPointF(3, 20));
    } else if (n == QLatin1String("play_video")) {
        // A translucent black disc keeps the triangle visible over a bright picture; its rim uses
        // the icon's pen.
        painter->setBrush(QColor(0, 0, 0, 90));
        painter->drawEllipse(QRectF(1.5, 1.5, 21, 21));
        QPainterPath tri;
        tri.moveTo(9.5, 7);
        tri.lineTo(17.5, 12);
        tri.lineTo(9.5, 17);
        tri.closeSubpath();
        painter->fillPath(tri, color);
    } else if (n == QLatin1String("play")) {
        QPainterPath tri;
        tri.moveTo(7, 4.5);
        tri.lineTo(19.5, 12);
        tri.lineTo(7, 19.5);
        tri.closeSubpath();
        painter->fillPath(tri, color);
    } else if (n == QLatin1String("pause")) {
        // The bars span 6.5 to 10.3 and 13.7 to 17.5, mirrored about the centre at 12.
        painter->fillRect(QRectF(6.5, 5, 3.8, 14), color);
        painter->fillRect(QRectF(13.7, 5, 3.8, 14), color);
    } else if (n == QLatin1String("zoom-out")) {
        for (const auto& c : {QPointF(4, 4), QPointF(20, 4), QPointF(20, 20), QPointF(4, 20)}) {
            // Both arms of a corner point inward: from (20, 4) they run to (15, 4) and (20, 9).
            const double dx = c.x() < 12 ? 5 : -5;
            const double dy = c.y() < 12 ? 5 : -5;
            painter->drawLine(c, c + QPointF(dx, 0));
            painter->drawLine(c, c + QPointF(0, dy));
        }
    } else if (n == QLatin1String("toleft") || n == QLatin1String("tocenter") || n == QLatin1String("toright")) {
        const double lengths[] = {16, 10, 16, 10};
        for (int i = 0; i < 4; ++i) {
            // The four rows lie at 5, 9.7, 14.4 and 19.1. A row of length 10 starts at 4 when
            // left-aligned, at 7 when centred and at 10 when right-aligned, so each stays within 4
            // to 20.
            const double y = 5 + i * 4.7;
            const double len = lengths[i];
            double x = 4;
            if (n == QLatin1String("tocenter"))
                x = 12 - len / 2;
            else if (n == QLatin1String("toright"))
                x = 20 - len;
            painter->drawLine(QPointF(x, y), QPointF(x + len, y));
        }
    } else if (n == QLatin1String("copy")) {
        painter->drawRoundedRect(QRectF(8, 8, 12, 13), 1.5, 1.5);
        painter->drawPolyline(QPolygonF({QPointF(5, 16), QPointF(4, 16), QPointF(4, 3), QPointF(15, 3), QPointF(15, 5)}));
    } else if (n == QLatin1String("download")) {
        painter->drawLine(QPointF(12, 3), QPointF(12, 15));
        painter->drawPolyline(QPolygonF({QPointF(7, 10.5), QPointF(12, 15.5), QPointF(17, 10.5)}));
        painter->drawPolyline(QPolygonF({QPointF(4, 16), QPointF(4, 20.5), QPointF(20, 20.5), QPointF(20, 16)}));
    } else if (n == QLatin1String("cloud-done")) {
        painter->drawPath(cloudPath());
        painter->drawPolyline(QPolygonF({QPointF(8.5, 13.5), QPointF(11, 16), QPointF(15.5, 11.5)}));
    } else if (n == QLatin1String("offline")) {
        painter->drawPath(cloudPath());
        painter->drawLine(QPointF(3, 4), QPointF(21, 21));
    } else if (n == QLatin1String("image")) {
        painter->drawRoundedRect(QRectF(3, 4, 18, 16), 2, 2);
        painter->drawPolyline(QPolygonF({QPointF(4, 18), QPointF(9.5, 11.5), QPointF(13.5, 16), QPointF(16, 13.5), QPointF(20, 18)}));
        painter->drawEllipse(QPointF(15.5, 8.5), 1.6, 1.6);
    } else if (n == QLatin1String("broken-image")) {
        painter->drawPolyline(QPolygonF({QPointF(13, 4), QPointF(3, 4), QPointF(3, 20), QPointF(9, 20)}));
        painter->drawPolyline(QPolygonF({QPointF(15, 20), QPointF(21, 20), QPointF(21, 4), QPointF(17, 4)}));
        painter->drawPolyline(QPolygonF({QPointF(13, 4), QPointF(11, 9), QPointF(15, 12), QPointF(12, 16), QPointF(15, 20)}));
        painter->drawPolyline(QPolygonF({QPointF(17, 4), QPointF(15, 8.5), QPointF(19, 12), QPointF(16, 16), QPointF(19, 20)}));
    } else if (n == QLatin1String("file")) {
        painter->drawPolyline(QPolygonF({QPointF(3, 19), QPointF(3, 5), QPointF(9, 5), QPointF(11, 7.5), QPointF(21, 7.5), QPointF(21, 19), QPointF(3, 19)}));
        painter->drawLine(QPointF(3, 10.5), QPointF(21, 10.5));
    } else if (n == QLatin1String("web")) {
        painter->drawEllipse(QRectF(3, 3, 18, 18));
        painter->drawEllipse(QRectF(8, 3, 8, 18));
        // The circle has radius 9 around (12, 12), so at 3 units above or below the centre it is
        // about 8.5 wide to each side; the lines end on it at 3.5 and 20.5.
        painter->drawLine(QPointF(3.5, 9), QPointF(20.5, 9));
        painter->drawLine(QPointF(3.5, 15), QPointF(20.5, 15));
    } else if (n.startsWith(QLatin1String("format-"))) {
        // Skips the 7 characters of "format-". The extension "file" stands for a plain page
        // without a label.
        const QString ext = n.mid(7);
        painter->drawPath(pagePath());
        if (ext != QLatin1String("file"))
            drawLabel(painter, ext, formatColor(ext));
    } else if (n == QLatin1String("record-s")) {
        painter->drawRoundedRect(QRectF(9, 2.5, 6, 11), 3, 3);
        // drawArc counts in sixteenths of a degree, hence the factor 16. The arc is the lower half
        // of its ellipse and bottoms out at (12, 17), where the stand begins.
        painter->drawArc(QRectF(5.5, 6, 13, 11), 180 * 16, 180 * 16);
        painter->drawLine(QPointF(12, 17), QPointF(12, 21));
        painter->drawLine(QPointF(8.5, 21), QPointF(15.5, 21));
    } else if (n == QLatin1String("music")) {
        painter->drawLine(QPointF(9, 17), QPointF(9, 4));
        painter->drawLine(QPointF(9, 4), QPointF(19, 2.5));
        painter->drawLine(QPointF(19, 2.5), QPointF(19, 15));
        // Only the note heads are filled, so the brush is set after the stems. Each head reaches
        // just past its stem, as 6.5 + 2.7 = 9.2 against 9.
        painter->setBrush(color);
        painter->drawEllipse(QPointF(6.5, 17.5), 2.7, 2.2);
        painter->drawEllipse(QPointF(16.5, 15.5), 2.7, 2.2);
    } else if (n == QLatin1String("video")) {
        painter->drawRoundedRect(QRectF(2.5, 6, 13.5, 12), 2, 2);
        painter->drawPolyline(QPolygonF({QPointF(16, 10.5), QPointF(21.5, 7), QPointF(21.5, 17), QPointF(16, 13.5)}));
    } else if (n == QLatin1String("read")) {
        painter->drawPolyline(QPolygonF({QPointF(12, 6), QPointF(8, 4.5), QPointF(2.5, 4.5), QPointF(2.5, 18.5), QPointF(8, 18.5), QPointF(12, 20)}));
        painter->drawPolyline(QPolygonF({QPointF(12, 6), QPointF(16, 4.5), QPointF(21.5, 4.5), QPointF(21.5, 18.5), QPointF(16, 18.5), QPointF(12, 20)}));
        painter->drawLine(QPointF(12, 6), QPointF(12, 20));
    } else if (n == QLatin1String("share")) {
        painter->drawPolyline(QPolygonF({QPointF(9, 6), QPointF(4, 6), QPointF(4, 20), QPointF(18, 20), QPointF(18, 15)}));
        painter->drawLine(QPointF(10, 14), QPointF(20, 4));
        painter->drawPolyline(QPolygonF({QPointF(13.5, 4), QPointF(20, 4), QPointF(20, 10.5)}));
    } else if (n == QLatin1String("record_on")) {
        painter->drawEllipse(QRectF(2.5, 2.5, 19, 19));
        painter->setBrush(color);
        // Without the pen the dot stays 10 units across; an outline would widen it towards the
        // ring.
        painter->setPen(Qt::NoPen);
        painter->drawEllipse(QRectF(7, 7, 10, 10));
    } else if (n == QLatin1String("record_off")) {
        painter->drawEllipse(QRectF(2.5, 2.5, 19, 19));
        painter->fillRect(QRectF(8, 8, 8, 8), color);
    } else {
        // Nothing has been drawn for an unknown name, so a caller that gets false can paint
        // something else.
        known = false;
    }
    painter->restore();
    return known;
}
