#include "workspace/workspace_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

void paintWorkspaceIcon(QPainter &p, WorkspaceIcon icon, const QRectF &box, const QColor &color)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = qMin(box.width(), box.height());
    const QRectF r(box.center().x() - s / 2, box.center().y() - s / 2, s, s);
    const qreal u = s / 24.0; // one unit of a 24-unit grid
    auto at = [&](qreal x, qreal y) { return QPointF(r.left() + x * u, r.top() + y * u); };
    auto rect = [&](qreal x, qreal y, qreal w, qreal h) {
        return QRectF(r.left() + x * u, r.top() + y * u, w * u, h * u);
    };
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
        p.drawPolyline(QPolygonF({at(5, 15), at(4, 15), at(4, 4), at(15, 4), at(15, 5)}));
        break;
    case WorkspaceIcon::Link:
        p.drawRoundedRect(rect(3, 9, 10, 6), 3 * u, 3 * u);
        p.drawRoundedRect(rect(11, 9, 10, 6), 3 * u, 3 * u);
        break;
    case WorkspaceIcon::Restore: {
        QPainterPath path;
        path.arcMoveTo(rect(5, 5, 14, 14), 150);
        path.arcTo(rect(5, 5, 14, 14), 150, -300);
        p.drawPath(path);
        p.drawPolyline(QPolygonF({at(4, 6), at(6, 10), at(10, 8)}));
        break;
    }
    case WorkspaceIcon::Search:
        p.drawEllipse(rect(4, 4, 12, 12));
        p.drawLine(at(14.5, 14.5), at(20, 20));
        break;
    case WorkspaceIcon::Clear:
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(rect(2, 2, 20, 20));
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
        p.drawPolyline(QPolygonF({at(9, 9), at(9, 6), at(18, 6), at(18, 15), at(15, 15)}));
        break;
    case WorkspaceIcon::Close:
        p.drawLine(at(6, 6), at(18, 18));
        p.drawLine(at(18, 6), at(6, 18));
        break;
    case WorkspaceIcon::Heart:
    case WorkspaceIcon::HeartFilled: {
        QPainterPath path;
        path.moveTo(at(12, 20));
        path.cubicTo(at(2, 13), at(3, 4), at(12, 8));
        path.cubicTo(at(21, 4), at(22, 13), at(12, 20));
        if (icon == WorkspaceIcon::HeartFilled)
            p.setBrush(color);
        p.drawPath(path);
        break;
    }
    }
    p.restore();
}

QIcon workspaceIcon(WorkspaceIcon icon, const QColor &color, int size)
{
    QIcon result;
    for (const qreal dpr : {1.0, 2.0}) {
        QPixmap pixmap(QSize(size, size) * dpr);
        pixmap.setDevicePixelRatio(dpr);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        paintWorkspaceIcon(p, icon, QRectF(0, 0, size, size), color);
        p.end();
        result.addPixmap(pixmap);
    }
    return result;
}
