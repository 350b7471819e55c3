/*
 * Draws the workspace's icons as vector shapes, so that they suit any size and colour.
 * paintWorkspaceIcon() maps a 24-unit grid onto a centred square of the box and runs the drawing
 * branch for the icon; related icons share a branch and differ in a detail. workspaceIcon() runs
 * it on transparent pixmaps of two densities to make a QIcon, and workspaceIconColor() picks a
 * colour that fits the theme.
 */
#include "workspace/workspace_icons.h"

#include "store/app_theme.h"

#include <QWidget>

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

void paintWorkspaceIcon(QPainter &p, WorkspaceIcon icon, const QRectF &box, const QColor &color)
{
    // The branches change pen, brush and font freely because restore() at the end undoes it all.
    // Leave a branch with break, not return, or the painter's state stays on its stack.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = qMin(box.width(), box.height());
    // The largest square that fits, centred: a box of 30 by 24 at the origin gives a square of 24
    // starting at x 3, so icons are never stretched.
    const QRectF r(box.center().x() - s / 2, box.center().y() - s / 2, s, s);
    const qreal u = s / 24.0; // one unit of a 24-unit grid
    // Turns grid coordinates into painter coordinates: in a square of 48 at the origin, u is 2 and
    // at(12, 12) is the point (24, 24).
    auto at = [&](qreal x, qreal y) { return QPointF(r.left() + x * u, r.top() + y * u); };
    auto rect = [&](qreal x, qreal y, qreal w, qreal h) {
        return QRectF(r.left() + x * u, r.top() + y * u, w * u, h * u);
    };
    // Lines scale with the icon but stay at least 1.2 wide: 1.8 at size 24, 3.6 at 48, and 1.2
    // from size 16 downwards, where thinner lines would fade.
    QPen pen(color, qMax<qreal>(1.2, 1.8 * u), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (icon) {
    case WorkspaceIcon::Menu:
        for (qreal y : {6.0, 12.0, 18.0})
            p.drawLine(at(4, y), at(20, y));
        break;
    case WorkspaceIcon::ListShown:
    case WorkspaceIcon::ListHidden:
        p.drawRoundedRect(rect(3, 4, 18, 16), 2 * u, 2 * u);
        p.drawLine(at(9, 4), at(9, 20));
        // The fill starts half a unit inside the frame and ends on the divider, as 3.5 + 5.5 = 9.
        // The outline icon mirrors this on the right, from 15 to 20.5.
        if (icon == WorkspaceIcon::ListShown)
            p.fillRect(rect(3.5, 4.5, 5.5, 15), color);
        break;
    case WorkspaceIcon::OutlineShown:
    case WorkspaceIcon::OutlineHidden:
        p.drawRoundedRect(rect(3, 4, 18, 16), 2 * u, 2 * u);
        p.drawLine(at(15, 4), at(15, 20));
        if (icon == WorkspaceIcon::OutlineShown)
            p.fillRect(rect(15, 4.5, 5.5, 15), color);
        break;
    case WorkspaceIcon::More:
        // Without a pen the dots keep their radius of 1.8 units; a stroke would add half its width
        // all round.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        for (qreal x : {6.0, 12.0, 18.0})
            p.drawEllipse(at(x, 12), 1.8 * u, 1.8 * u);
        break;
    case WorkspaceIcon::NewNote:
        p.drawRoundedRect(rect(5, 3, 14, 18), 2 * u, 2 * u);
        p.drawLine(at(9, 12), at(15, 12));
        p.drawLine(at(12, 9), at(12, 15));
        break;
    case WorkspaceIcon::SubNote:
    case WorkspaceIcon::Plus:
        if (icon == WorkspaceIcon::SubNote)
            p.drawRoundedRect(rect(4, 4, 16, 16), 2 * u, 2 * u);
        p.drawLine(at(8, 12), at(16, 12));
        p.drawLine(at(12, 8), at(12, 16));
        break;
    case WorkspaceIcon::Delete:
    case WorkspaceIcon::Recycle:
    case WorkspaceIcon::Clean:
        p.drawLine(at(5, 7), at(19, 7));
        p.drawLine(at(10, 4), at(14, 4));
        p.drawRoundedRect(rect(7, 7, 10, 13), 1.5 * u, 1.5 * u);
        if (icon == WorkspaceIcon::Clean) {
            p.drawLine(at(10, 11), at(14, 16));
            p.drawLine(at(14, 11), at(10, 16));
        } else {
            p.drawLine(at(10, 10), at(10, 17));
            p.drawLine(at(14, 10), at(14, 17));
        }
        break;
    case WorkspaceIcon::Copy:
        p.drawRoundedRect(rect(8, 8, 12, 12), 2 * u, 2 * u);
        // The rear sheet is an open line that stops short of the front sheet, whose corner is at
        // (8, 8), so no stroke runs through the front one.
        p.drawPolyline(QPolygonF({at(5, 15), at(4, 15), at(4, 4), at(15, 4), at(15, 5)}));
        break;
    case WorkspaceIcon::Link:
        // A radius of 3 is half the height of 6, which makes each link a pill; the two overlap
        // between x 11 and 13.
        p.drawRoundedRect(rect(3, 9, 10, 6), 3 * u, 3 * u);
        p.drawRoundedRect(rect(11, 9, 10, 6), 3 * u, 3 * u);
        break;
    case WorkspaceIcon::Restore: {
        QPainterPath path;
        // Angles are in degrees, counter-clockwise from three o'clock. The arc starts at 150 and
        // sweeps 300 clockwise, leaving a gap of 60 on the left with the arrow head at its start.
        // Without arcMoveTo() the path would first draw a line from the origin to the arc.
        path.arcMoveTo(rect(5, 5, 14, 14), 150);
        path.arcTo(rect(5, 5, 14, 14), 150, -300);
        p.drawPath(path);
        p.drawPolyline(QPolygonF({at(4, 6), at(6, 10), at(10, 8)}));
        break;
    }
    case WorkspaceIcon::Search:
        p.drawEllipse(rect(4, 4, 12, 12));
        // The lens has its centre at (10, 10) and radius 6, so its rim crosses the diagonal at
        // about 14.24; the handle begins just outside it.
        p.drawLine(at(14.5, 14.5), at(20, 20));
        break;
    case WorkspaceIcon::Clear:
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(rect(2, 2, 20, 20));
        // The disc already has the icon's colour, so the cross needs another one to be seen.
        p.setPen(QPen(Qt::white, 2 * u, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(at(8, 8), at(16, 16));
        p.drawLine(at(16, 8), at(8, 16));
        break;
    case WorkspaceIcon::Folder:
        p.drawPolygon(QPolygonF({at(2, 6), at(9, 6), at(11, 8), at(20, 8), at(20, 19), at(2, 19)}));
        p.drawPolyline(QPolygonF({at(2, 19), at(6, 11), at(23, 11), at(20, 19)}));
        break;
    case WorkspaceIcon::Minimise:
        p.drawLine(at(6, 12), at(18, 12));
        break;
    case WorkspaceIcon::Maximise:
        p.drawRect(rect(6, 6, 12, 12));
        break;
    case WorkspaceIcon::RestoreWindow:
        p.drawRect(rect(6, 9, 9, 9));
        // The rear window starts on the front square's top edge and ends on its right edge,
        // leaving out the part that the front one would cover.
        p.drawPolyline(QPolygonF({at(9, 9), at(9, 6), at(18, 6), at(18, 15), at(15, 15)}));
        break;
    case WorkspaceIcon::Close:
        p.drawLine(at(6, 6), at(18, 18));
        p.drawLine(at(18, 6), at(6, 18));
        break;
    case WorkspaceIcon::Heart:
    case WorkspaceIcon::HeartFilled: {
        QPainterPath path;
        // Two curves mirrored about x = 12, from the bottom tip up to the notch and back: control
        // points 2 and 3 on the left match 22 and 21 on the right. The path ends where it began,
        // so the filled form has no gap.
        path.moveTo(at(12, 20));
        path.cubicTo(at(2, 13), at(3, 4), at(12, 8));
        path.cubicTo(at(21, 4), at(22, 13), at(12, 20));
        if (icon == WorkspaceIcon::HeartFilled)
            p.setBrush(color);
        p.drawPath(path);
        break;
    }
    case WorkspaceIcon::ArrowRight:
        p.drawPolyline(QPolygonF({at(9, 6), at(15, 12), at(9, 18)}));
        break;
    case WorkspaceIcon::ArrowDown:
        p.drawPolyline(QPolygonF({at(6, 9), at(12, 15), at(18, 9)}));
        break;
    case WorkspaceIcon::Note:
    case WorkspaceIcon::Notes:
        if (icon == WorkspaceIcon::Notes)
            p.drawPolyline(QPolygonF({at(8, 3), at(19, 3), at(19, 17)}));
        p.drawPolygon(QPolygonF({at(5, 6), at(12, 6), at(16, 10), at(16, 21), at(5, 21)}));
        p.drawLine(at(8, 14), at(13, 14));
        p.drawLine(at(8, 17), at(13, 17));
        break;
    case WorkspaceIcon::Tag:
        p.drawPolygon(QPolygonF({at(3, 3), at(12, 3), at(21, 12), at(12, 21), at(3, 12)}));
        p.drawEllipse(at(8, 8), 1.5 * u, 1.5 * u);
        break;
    case WorkspaceIcon::Sort:
        p.drawLine(at(4, 6), at(14, 6));
        p.drawLine(at(4, 12), at(11, 12));
        p.drawLine(at(4, 18), at(8, 18));
        p.drawLine(at(18, 5), at(18, 19));
        p.drawPolyline(QPolygonF({at(15, 16), at(18, 19), at(21, 16)}));
        break;
    case WorkspaceIcon::MoreVertical:
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        for (qreal y : {6.0, 12.0, 18.0})
            p.drawEllipse(at(12, y), 1.8 * u, 1.8 * u);
        break;
    case WorkspaceIcon::DragHandle:
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        for (qreal y : {6.0, 12.0, 18.0}) {
            p.drawEllipse(at(9, y), 1.6 * u, 1.6 * u);
            p.drawEllipse(at(15, y), 1.6 * u, 1.6 * u);
        }
        break;
    case WorkspaceIcon::Today:
        p.drawRoundedRect(rect(3, 5, 18, 16), 2 * u, 2 * u);
        p.drawLine(at(3, 10), at(21, 10));
        p.drawLine(at(8, 3), at(8, 7));
        p.drawLine(at(16, 3), at(16, 7));
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawRect(rect(13, 14, 4, 4));
        break;
    case WorkspaceIcon::FileCenter:
        p.drawPolygon(QPolygonF({at(2, 5), at(9, 5), at(11, 7), at(22, 7), at(22, 20), at(2, 20)}));
        p.drawLine(at(12, 17), at(12, 11));
        p.drawPolyline(QPolygonF({at(9, 13), at(12, 10), at(15, 13)}));
        break;
    case WorkspaceIcon::Settings: {
        p.drawEllipse(at(12, 12), 3 * u, 3 * u);
        // Eight teeth, 45 degrees apart, each from radius 6, the ring drawn below, out to radius
        // 9. For i = 1 the line runs from about (16.24, 16.24) to (18.36, 18.36).
        for (int i = 0; i < 8; ++i) {
            const qreal a = i * M_PI / 4;
            p.drawLine(at(12 + 6 * std::cos(a), 12 + 6 * std::sin(a)),
                       at(12 + 9 * std::cos(a), 12 + 9 * std::sin(a)));
        }
        p.drawEllipse(at(12, 12), 6 * u, 6 * u);
        break;
    }
    case WorkspaceIcon::Cloud:
    case WorkspaceIcon::CloudOff: {
        QPainterPath path;
        // Three curves form the left side, the top and the right side; closing the path adds the
        // flat base from (17, 18) back to (7, 18).
        path.moveTo(at(7, 18));
        path.cubicTo(at(2, 18), at(2, 11), at(7, 11));
        path.cubicTo(at(8, 5), at(16, 5), at(17, 10));
        path.cubicTo(at(22, 10), at(22, 18), at(17, 18));
        path.closeSubpath();
        p.drawPath(path);
        if (icon == WorkspaceIcon::CloudOff)
            p.drawLine(at(4, 4), at(20, 21));
        else
            p.drawPolyline(QPolygonF({at(9, 13), at(11, 15), at(15, 11)}));
        break;
    }
    case WorkspaceIcon::Person:
        p.drawEllipse(at(12, 8), 4 * u, 4 * u);
        // drawArc() counts in sixteenths of a degree, so 180 * 16 is a half turn, here the upper
        // half. The rectangle reaches down to 28, beyond the grid, but the drawn shoulders only
        // span y 14 to 21.
        p.drawArc(rect(4, 14, 16, 14), 0, 180 * 16);
        break;
    case WorkspaceIcon::Back:
        p.drawLine(at(5, 12), at(20, 12));
        p.drawPolyline(QPolygonF({at(11, 6), at(5, 12), at(11, 18)}));
        break;
    case WorkspaceIcon::Keyboard:
        p.drawRoundedRect(rect(2, 6, 20, 13), 2 * u, 2 * u);
        // A point is drawn as a dot as wide as the pen, round because of the round cap.
        for (qreal x : {6.0, 10.0, 14.0, 18.0})
            p.drawPoint(at(x, 10));
        p.drawLine(at(7, 15), at(17, 15));
        break;
    case WorkspaceIcon::Pen:
        p.drawPolygon(QPolygonF({at(4, 20), at(5, 15), at(16, 4), at(20, 8), at(9, 19)}));
        p.drawLine(at(14, 6), at(18, 10));
        break;
    case WorkspaceIcon::MindMap:
        p.drawRoundedRect(rect(2, 9, 7, 6), 1.5 * u, 1.5 * u);
        p.drawRoundedRect(rect(15, 3, 7, 5), 1.5 * u, 1.5 * u);
        p.drawRoundedRect(rect(15, 16, 7, 5), 1.5 * u, 1.5 * u);
        // The branches turn at x 12 and meet the right-hand boxes at mid-height: 5.5 for the box
        // from 3 to 8, 18.5 for the one from 16 to 21.
        p.drawPolyline(QPolygonF({at(9, 12), at(12, 12), at(12, 5.5), at(15, 5.5)}));
        p.drawPolyline(QPolygonF({at(12, 12), at(12, 18.5), at(15, 18.5)}));
        break;
    case WorkspaceIcon::FlowChart:
        p.drawRect(rect(8, 2, 8, 5));
        p.drawPolygon(QPolygonF({at(12, 10), at(16, 13.5), at(12, 17), at(8, 13.5)}));
        p.drawRect(rect(8, 19, 8, 4));
        p.drawLine(at(12, 7), at(12, 10));
        p.drawLine(at(12, 17), at(12, 19));
        break;
    case WorkspaceIcon::Relation:
        p.drawEllipse(at(6, 12), 3 * u, 3 * u);
        p.drawEllipse(at(18, 6), 3 * u, 3 * u);
        p.drawEllipse(at(18, 18), 3 * u, 3 * u);
        // The lines end about 2.95 units from the centres, right at the circles' rims of radius 3,
        // so they do not run into the circles.
        p.drawLine(at(8.6, 10.6), at(15.4, 7.4));
        p.drawLine(at(8.6, 13.4), at(15.4, 16.6));
        break;
    case WorkspaceIcon::Ai:
        p.drawRoundedRect(rect(3, 4, 18, 13), 3 * u, 3 * u);
        p.drawPolyline(QPolygonF({at(8, 17), at(8, 21), at(12, 17)}));
        p.drawLine(at(8, 10.5), at(8, 10.5));
        p.drawPoint(at(8, 10.5));
        p.drawPoint(at(12, 10.5));
        p.drawPoint(at(16, 10.5));
        break;
    case WorkspaceIcon::Record:
        p.drawRoundedRect(rect(9, 3, 6, 11), 3 * u, 3 * u);
        // Starting at 180 degrees and sweeping another 180 gives the lower half, a cradle whose
        // lowest point (12, 18) is where the stand begins.
        p.drawArc(rect(5, 6, 14, 12), 180 * 16, 180 * 16);
        p.drawLine(at(12, 18), at(12, 21));
        break;
    case WorkspaceIcon::GridOn:
    case WorkspaceIcon::GridOff:
        p.drawRect(rect(3, 3, 18, 18));
        p.drawLine(at(9, 3), at(9, 21));
        p.drawLine(at(15, 3), at(15, 21));
        p.drawLine(at(3, 9), at(21, 9));
        p.drawLine(at(3, 15), at(21, 15));
        if (icon == WorkspaceIcon::GridOff)
            p.drawLine(at(2, 2), at(22, 22));
        break;
    case WorkspaceIcon::Pdf:
    case WorkspaceIcon::RemovePdf: {
        p.drawPolygon(QPolygonF({at(5, 2), at(14, 2), at(19, 7), at(19, 22), at(5, 22)}));
        QFont f;
        // Adding 1 keeps the size above zero, which setPixelSize() requires, even for tiny icons.
        // At size 24 this gives 7, at 48 it gives 13.
        f.setPixelSize(int(6 * u) + 1);
        f.setBold(true);
        p.setFont(f);
        p.drawText(rect(5, 10, 14, 8), Qt::AlignCenter, QStringLiteral("PDF"));
        if (icon == WorkspaceIcon::RemovePdf)
            p.drawLine(at(3, 3), at(21, 21));
        break;
    }
    case WorkspaceIcon::Printer:
        p.drawRect(rect(7, 3, 10, 5));
        p.drawRoundedRect(rect(3, 8, 18, 9), 2 * u, 2 * u);
        p.drawRect(rect(7, 14, 10, 7));
        break;
    case WorkspaceIcon::Export:
    case WorkspaceIcon::ExportFile:
        if (icon == WorkspaceIcon::ExportFile)
            p.drawPolygon(QPolygonF({at(4, 2), at(13, 2), at(17, 6), at(17, 22), at(4, 22)}));
        else
            p.drawPolyline(QPolygonF({at(4, 13), at(4, 21), at(20, 21), at(20, 13)}));
        p.drawLine(at(12, 4), at(12, 15));
        p.drawPolyline(QPolygonF({at(8, 8), at(12, 4), at(16, 8)}));
        break;
    case WorkspaceIcon::Info:
        p.drawEllipse(at(12, 12), 9 * u, 9 * u);
        p.drawLine(at(12, 11), at(12, 17));
        p.drawPoint(at(12, 7.5));
        break;
    }
    p.restore();
}

// Holds one pixmap for normal screens and one for double density: size 24 gives 24 and 48 pixels a
// side. Since the pixel ratio is set before painting, the painter works in logical units and the
// same box serves both.
QIcon workspaceIcon(WorkspaceIcon icon, const QColor &color, int size)
{
    QIcon result;
    for (const qreal dpr : {1.0, 2.0}) {
        QPixmap pixmap(QSize(size, size) * dpr);
        pixmap.setDevicePixelRatio(dpr);
        // A new pixmap's content is undefined until it is filled.
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        paintWorkspaceIcon(p, icon, QRectF(0, 0, size, size), color);
        // Painting must have ended before the pixmap is copied into the icon.
        p.end();
        result.addPixmap(pixmap);
    }
    return result;
}

// The theme's text colour wins; a theme that leaves it unset has an invalid QColor there, and the
// widget's own button text colour is used.
QColor workspaceIconColor(const QWidget &widget)
{
    const QColor text = currentAppTheme().palette.textColor;
    return text.isValid() ? text : widget.palette().color(QPalette::ButtonText);
}
