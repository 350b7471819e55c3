/*
 * Resolves an image component's text to a kind and an address at construction, then paints by that
 * kind. "def" and "oss" show the placeholder, "err" a broken-image icon, "file" a local picture,
 * and other kinds go to the web loader. The result lives in a state object shared through the
 * component's data, so a rebuilt body can reuse it. The delayed retry and the loader's callback
 * hold that state weakly and report back by notifying the component's listeners.
 */
#include "flow_editor/component/image_body.h"

#include "diagram_editor/canvas_context/component_data.h"
#include "editor/icons/app_icons.h"
#include "flow_editor/data/my_component_data.h"
#include "flow_editor/image/flow_image_services.h"
#include "flow_editor/image/web_image_loader.h"

#include <QCache>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPainter>
#include <QTimer>

namespace {

// Local pictures by path and modification time, so a rebuilt body does not read the file again.
QImage localPicture(const QString &path)
{
    // The cost of an entry is its size in bytes, so the cache holds up to 64 MiB of pixels.
    static QCache<QString, QImage> pictures(64 * 1024 * 1024);
    const QFileInfo info(path);
    // A file saved again gets a new key and is read afresh; the entry under the old key stays
    // until it is evicted.
    const QString key = path + QLatin1Char('|') + QString::number(info.lastModified().toMSecsSinceEpoch());
    if (const QImage *cached = pictures.object(key))
        return *cached;
    QImage image(path);
    // A failed read is not cached, so the next paint tries the file again. The cache owns the
    // inserted copy and deletes it at once if it exceeds the whole budget, which is why the local
    // image is returned.
    if (!image.isNull())
        pictures.insert(key, new QImage(image), int(std::min<qint64>(image.sizeInBytes(), INT_MAX)));
    return image;
}

// The placeholder picture, stretched over `area`.
void paintPlaceholder(QPainter &painter, const QRectF &area)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink(158, 158, 158);
    painter.setPen(QPen(ink, 1.2));
    painter.setBrush(QColor(238, 238, 238));
    painter.drawRect(area);
    const double w = area.width();
    const double h = area.height();
    painter.setBrush(ink);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(area.left() + w * 0.72, area.top() + h * 0.28), w * 0.07, h * 0.09);
    QPainterPath hills;
    hills.moveTo(area.left(), area.bottom());
    hills.lineTo(area.left() + w * 0.35, area.top() + h * 0.42);
    hills.lineTo(area.left() + w * 0.58, area.top() + h * 0.72);
    hills.lineTo(area.left() + w * 0.75, area.top() + h * 0.55);
    hills.lineTo(area.right(), area.bottom());
    hills.closeSubpath();
    painter.drawPath(hills);
    painter.restore();
}

} // namespace

ImageBody::ImageBody(ComponentData &component)
    : m_size(component.size)
    , m_component(&component)
{
    setAcceptedMouseButtons(Qt::NoButton);
    MyComponentData *data = flowDataOf(component);
    if (!data)
        return;
    m_fill = data->color;
    m_border = data->borderColor;
    m_borderWidth = data->borderWidth;
    if (!data->imageState)
        data->imageState = std::make_shared<ImageBodyState>();
    std::shared_ptr<ImageBodyState> state = data->imageState;
    // Set anew by each body, because the callbacks reach the component through this pointer.
    state->component = &component;
    FlowImageServices &services = FlowImageServices::current();
    const QString text = data->text;
    // An unchanged text that ended in "err" is not resolved again, while any other kind without an
    // address is looked up at each rebuild.
    if ((state->imageUrl.isEmpty() && state->imageKind != QLatin1String("err")) || text != state->lastText) {
        const ResolvedImage resolved = resolveImageText(services, text);
        state->imageUrl = resolved.imageUrl;
        state->imageKind = resolved.imageKind;
        state->lastText = text;
        if (state->imageKind == QLatin1String("oss") && state->canRetry) {
            // One more look once the note store's download had time to finish.
            const std::weak_ptr<ImageBodyState> weak = state;
            // The application object is the timer's context, so the retry still runs if this body
            // has been replaced. The weak pointer lets the state die with its owners in the
            // meantime.
            QTimer::singleShot(retryMs, QCoreApplication::instance(), [weak, text] {
                const std::shared_ptr<ImageBodyState> later = weak.lock();
                if (!later)
                    return;
                // Bodies built from now on start no further retry for this state.
                later->canRetry = false;
                const ResolvedImage again = resolveImageText(FlowImageServices::current(), text);
                later->imageUrl = again.imageUrl;
                later->imageKind = again.imageKind;
                later->lastText = text;
                // While the kind is still "oss" the placeholder remains right, so nobody is
                // notified.
                if (again.imageKind != QLatin1String("oss") && later->component)
                    later->component->notifyListeners();
            });
        }
    }
    m_kind = state->imageKind;
    m_url = state->imageUrl;
}

QRectF ImageBody::boundingRect() const
{
    return QRectF(QPointF(), m_size);
}

QPainterPath ImageBody::shape() const
{
    QPainterPath path;
    path.addRect(QRectF(QPointF(), m_size));
    return path;
}

void ImageBody::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QRectF box(QPointF(), m_size);
    painter->save();
    painter->fillRect(box, m_fill);
    QRectF area = box;
    const bool framed = m_kind == QLatin1String("def") || m_kind == QLatin1String("err");
    if (framed) {
        if (m_borderWidth > 0) {
            // A pen is centred on its path. With a border of 4, the rectangle moves in by 2 and
            // the stroke covers 0 to 4, inside the box.
            const double half = m_borderWidth / 2;
            painter->setPen(QPen(m_border, m_borderWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(box.adjusted(half, half, -half, -half));
        }
        const double b = std::max(0.0, m_borderWidth);
        // In a box of 100 by 80 with a border of 4, the insets are 10 at the sides and 6 above and
        // below, leaving 80 by 68.
        area = box.adjusted(b + 6, b + 2, -(b + 6), -(b + 2));
    }
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_kind == QLatin1String("def") || m_kind == QLatin1String("oss")) {
        if (area.width() > 0 && area.height() > 0)
            paintPlaceholder(*painter, area);
    } else if (m_kind == QLatin1String("err")) {
        const QPixmap icon = tintedAppIcon(QStringLiteral("image-broken"), QColor(158, 158, 158), 120);
        const QRectF target(area.center() - QPointF(30, 30), QSizeF(60, 60));
        painter->drawPixmap(target, icon, QRectF(icon.rect()));
    } else {
        QImage picture;
        if (m_kind == QLatin1String("file")) {
            picture = localPicture(m_url);
        } else {
            ComponentData *component = m_component;
            // The loader may answer after the component's data is gone. Locking the weak pointer
            // then fails and the callback does nothing.
            const std::weak_ptr<ImageBodyState> weak =
                flowDataOf(*component) ? flowDataOf(*component)->imageState : std::shared_ptr<ImageBodyState>();
            picture = WebImageLoader::instance().image(m_url, this, [weak] {
                if (const std::shared_ptr<ImageBodyState> state = weak.lock(); state && state->component)
                    state->component->notifyListeners();
            });
        }
        // Without a picture only the background fill is visible.
        if (!picture.isNull() && area.width() > 0 && area.height() > 0) {
            QSizeF size = picture.size();
            // Pictures are only ever shrunk. One of 400 by 200 in an area of 100 by 100 becomes
            // 100 by 50, centred with 25 free above and below; a smaller one keeps its size.
            if (size.width() > area.width() || size.height() > area.height())
                size.scale(area.size(), Qt::KeepAspectRatio);
            const QRectF target(area.center() - QPointF(size.width() / 2, size.height() / 2), size);
            painter->drawImage(target, picture);
        }
    }
    painter->restore();
}

#include "moc_image_body.cpp"
