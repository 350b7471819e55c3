#include "export/page_capture.h"

#include "editor/page/diagram_canvas.h"
#include "editor/page/editor_machine.h"
#include "document_editor/default_document_layout.h"
#include "editor/page/note_page_scene.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QGraphicsItem>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
constexpr double kMaxSide = 16000;
constexpr double kMaxPixels = 100e6;
} // namespace

double exportPixelRatio(const QSizeF &area, double screenRatio)
{
    double ratio = std::max(2 * screenRatio, 4.0);
    if (area.isEmpty())
        return ratio;
    ratio = std::min(ratio, kMaxSide / std::max(area.width(), area.height()));
    return std::min(ratio, std::sqrt(kMaxPixels / (area.width() * area.height())));
}

QByteArray capturePage(EditorMachine &editor, const QRectF &area, const QColor &background)
{
    NotePageScene *scene = editor.editorView();
    if (!scene || area.isEmpty())
        return {};
    const double ratio = exportPixelRatio(area.size(), qGuiApp ? qGuiApp->devicePixelRatio() : 1.0);
    const QSize size(qMax(1, int(std::ceil(area.width() * ratio))), qMax(1, int(std::ceil(area.height() * ratio))));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.fill(background.isValid() ? background : QColor(Qt::transparent));
    // Every block of the area is built and laid out before it is drawn: the text layer builds
    // the blocks of a new viewport on its next turn of the event loop, which would come after
    // the drawing.
    scene->setViewportRect(area);
    if (DefaultDocumentLayout *layout = scene->textLayout())
        layout->flush();
    // So are the items of a big diagram's part out of view.
    for (DiagramCanvas *canvas : {editor.flowCanvas(), editor.mindCanvas()}) {
        if (canvas)
            canvas->completeItems();
    }
    const QBrush sceneBrush = scene->backgroundBrush();
    const bool transparent = !background.isValid() || background.alpha() == 0;
    if (transparent)
        scene->setBackgroundBrush(Qt::NoBrush);
    {
        // Drawn at the picture's pixel ratio rather than through a scaling transform: text is then
        // laid out at its own size and drawn at the finer one, colour emoji included (a scaled
        // painter would draw their glyphs as outlines, which they do not have).
        image.setDevicePixelRatio(ratio);
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        scene->render(&painter, QRectF(QPointF(0, 0), QSizeF(size) / ratio), area);
    }
    image.setDevicePixelRatio(1);
    if (transparent)
        scene->setBackgroundBrush(sceneBrush);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return bytes;
}
