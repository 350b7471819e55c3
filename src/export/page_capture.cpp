#include "export/page_capture.h"

#include "editor/editor_machine.h"
#include "editor/note_page_scene.h"

#include <QBuffer>
#include <QGraphicsItem>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
constexpr double kLimit = 8000;
constexpr double kMaxSide = 16000;
constexpr double kMaxPixels = 100e6;
} // namespace

QSizeF exportArea(const EditorMachine &editor, const QString &kind)
{
    NotePageScene *scene = editor.editorView();
    double width = editor.pageWidth();
    double height = 0;
    if (scene) {
        height = scene->textBottom() + 40;
        if (kind != QLatin1String("TEXT")) {
            // Everything drawn: the bounding box of what the visible layers hold (a layer's own
            // box may be its whole paint area).
            // A layer that takes input beyond what it draws (the whiteboard) names its drawn part
            // in its item's data under this key.
            constexpr int kDrawnExtentKey = 0x4B44;
            QRectF drawn;
            for (QGraphicsItem *item : scene->items()) {
                if (!item->isVisible() || item->parentItem())
                    continue;
                if (const QVariant extent = item->data(kDrawnExtentKey); extent.isValid())
                    drawn |= item->mapRectToScene(extent.toRectF());
                else
                    drawn |= item->childItems().isEmpty() ? item->sceneBoundingRect()
                                                          : item->mapRectToScene(item->childrenBoundingRect());
            }
            width = qMax(width, drawn.right());
            height = std::max({height, drawn.bottom(), editor.pageHeight()});
        }
    }
    return {qMin(kLimit, std::ceil(width)), qMin(kLimit, std::ceil(qMax(height, 1.0)))};
}

QByteArray capturePage(EditorMachine &editor, const QRectF &area, const QColor &background)
{
    NotePageScene *scene = editor.editorView();
    if (!scene || area.isEmpty())
        return {};
    double ratio = 2;
    ratio = qMin(ratio, kMaxSide / qMax(area.width(), area.height()));
    ratio = qMin(ratio, std::sqrt(kMaxPixels / (area.width() * area.height())));
    const QSize size(qMax(1, int(std::ceil(area.width() * ratio))), qMax(1, int(std::ceil(area.height() * ratio))));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.fill(background.isValid() ? background : QColor(Qt::transparent));
    // Every block of the area is built before it is drawn.
    scene->setViewportRect(area);
    const QBrush sceneBrush = scene->backgroundBrush();
    const bool transparent = !background.isValid() || background.alpha() == 0;
    if (transparent)
        scene->setBackgroundBrush(Qt::NoBrush);
    {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        scene->render(&painter, QRectF(QPointF(0, 0), QSizeF(size)), area);
    }
    if (transparent)
        scene->setBackgroundBrush(sceneBrush);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return bytes;
}
