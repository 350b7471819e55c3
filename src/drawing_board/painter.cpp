#include "drawing_board/painter.h"

#include "drawing_board/board_workers.h"
#include "drawing_board/stroke_painter.h"

#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QPaintDevice>
#include <QPainter>
#include <QPointingDevice>
#include <QStyleOptionGraphicsItem>
#include <QTabletEvent>
#include <QTouchEvent>

#include <QFutureWatcher>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numeric>

namespace {

constexpr int kMouseId = -1;
constexpr int kStylusId = -2;
// A selection drag moves once the pointer went farther than this from its start (else it is a tap).
constexpr double kTapSlop = 3.0;

// The deep layer's image, shared by every Painter of the process, and the worker that draws the
// parts of it that are too much for one frame.
struct DeepCache
{
    quint64 generation = 0;
    size_t count = 0; // strokes of the render list the image holds
    QRect rect;       // the part of the board it covers, in device pixels
    double scale = 0;
    QImage image;
    QRegion valid; // the parts of `rect` that are drawn (the rest is empty until drawn)
    // What the image showed before its content changed (a zoom, an undo): it stands in where the
    // new image is not drawn yet.
    QImage stale;
    // Images no longer shown, kept for the next ones of their size: filling memory the process
    // already has costs far less than fresh pages. (A zoom lets go of the image it stood in with
    // and of the one it replaced at once.)
    std::vector<QImage> spares;
    // A spare image being made on the worker (its pages are touched there, not here).
    bool spareComing = false;
    QRect staleRect;
    double staleScale = 0;
    // The board's viewport offsets the image and the stand-in were drawn at (a stand-in from before
    // the viewport moved is shown moved by the difference).
    QPointF offset;
    QPointF staleOffset;
    // The drawing on the worker.
    bool running = false;
    quint64 jobGeneration = 0;
    double jobScale = 0;
    size_t jobCount = 0;
    QRegion jobRegion;
    // Whether `image` is memory fresh from the system (not a spare), untouched where nothing is drawn.
    bool fresh = false;
    // Set when the job draws an image of the whole of `rect`, the image holding nothing of the
    // board yet when it started (what was drawn then: `jobValid`): it takes the image's place.
    bool jobWhole = false;
    QRect jobRect;
    QRegion jobValid;
    Painter::DeepStats stats;
};

DeepCache &deepCache()
{
    static DeepCache cache;
    return cache;
}

// Tells the painters that the worker finished a part of the deep image.
class DeepRenderer : public QObject
{
    Q_OBJECT
public:
    static DeepRenderer &instance()
    {
        static DeepRenderer renderer;
        return renderer;
    }
    // A part of the deep image (device pixels at the image's scale) is drawn, or was dropped.
    void finished(const QRect &part = QRect()) { emit ready(part); }
signals:
    void ready(const QRect &part);
};

bool isPathKind(PaintType type)
{
    return type == PaintType::smoothLine || type == PaintType::simpleLine || type == PaintType::lightPen
        || type == PaintType::eraser;
}

// A transparent image of `size`. Its memory is asked for cleared (all zero is transparent): memory
// fresh from the system then costs nothing until it is drawn on, instead of a page fault every 4 KB
// right here (a deep image of a large window is ten megabytes).
QImage blankImage(const QSize &size)
{
    const QSize room = size.expandedTo(QSize(1, 1));
    const qsizetype bytesPerLine = qsizetype(room.width()) * 4;
    void *bytes = std::calloc(size_t(bytesPerLine) * size_t(room.height()), 1);
    if (!bytes) {
        QImage image(room, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        return image;
    }
    return QImage(static_cast<uchar *>(bytes), room.width(), room.height(), bytesPerLine,
                  QImage::Format_ARGB32_Premultiplied, [](void *memory) { std::free(memory); }, bytes);
}

// The size of a layer image that holds a part of `size`: rounded up, so that the next part of about
// the same size (a pixel more after a zoom or a pan) fits the same memory.
QSize layerRoom(const QSize &size)
{
    constexpr int kStep = 64;
    const auto up = [](int n) { return (std::max(n, 1) + kStep - 1) / kStep * kStep; };
    return {up(size.width()), up(size.height())};
}

// A blank image with room for `size` for the deep cache, made of a spare image that has the room.
// `fresh` tells whether it is new memory instead (none of it touched yet).
QImage blankDeepImage(const QSize &wanted, bool *fresh = nullptr)
{
    if (fresh)
        *fresh = false;
    DeepCache &cache = deepCache();
    const QSize size = layerRoom(wanted);
    for (auto it = cache.spares.begin(); it != cache.spares.end(); ++it) {
        if (it->size() == size) {
            // Not cleared: only what is drawn of it is shown (see paintDeep()), and what it showed
            // is cleared before it stands in for the next image.
            QImage image = std::move(*it);
            cache.spares.erase(it);
            return image;
        }
    }
    if (fresh)
        *fresh = true;
    return blankImage(size);
}

// Blank images made on the worker for the layers of the board in view (two of the layer size,
// for the live and the center layer): a stroke's first frame then needs no fresh memory.
std::vector<QImage> &preparedLayerImages()
{
    static std::vector<QImage> images;
    return images;
}

// Makes, on the worker, a spare deep image with room for `deepRoom` when none is kept, and the two
// layer images of `layerSize` when they are not there: the next pan, zoom or stroke then needs no
// fresh memory on the UI thread (each fresh page costs a fault there).
void prepareImages(const QSize &deepRoom, const QSize &layerSize)
{
    DeepCache &cache = deepCache();
    if (cache.spareComing)
        return;
    const QSize deep = layerRoom(deepRoom);
    const QSize layer = layerRoom(layerSize);
    const bool needDeep = std::none_of(cache.spares.begin(), cache.spares.end(),
                                       [&deep](const QImage &spare) { return spare.size() == deep; });
    std::vector<QImage> &layers = preparedLayerImages();
    const int needLayers = 2 - int(std::count_if(layers.begin(), layers.end(),
                                                 [&layer](const QImage &image) { return image.size() == layer; }));
    if (!needDeep && needLayers <= 0)
        return;
    cache.spareComing = true;
    using Made = std::pair<QImage, std::vector<QImage>>;
    auto *watcher = new QFutureWatcher<Made>(&DeepRenderer::instance());
    QObject::connect(watcher, &QFutureWatcher<Made>::finished, watcher, [watcher] {
        DeepCache &cache = deepCache();
        cache.spareComing = false;
        Made made = watcher->future().takeResult();
        watcher->deleteLater();
        if (!made.first.isNull() && cache.spares.empty())
            cache.spares.push_back(std::move(made.first));
        std::vector<QImage> &layers = preparedLayerImages();
        for (QImage &image : made.second) {
            if (layers.size() < 2)
                layers.push_back(std::move(image));
        }
    });
    watcher->setFuture(QtConcurrent::run(&boardWorkers(), [deep, layer, needDeep, needLayers] {
        // Filled here, not asked for cleared: memory fresh from the system would be paged in only
        // where the UI thread first draws on it.
        const auto resident = [](const QSize &size) {
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            return image;
        };
        Made made;
        if (needDeep)
            made.first = resident(deep);
        for (int i = 0; i < needLayers; ++i)
            made.second.push_back(resident(layer));
        return made;
    }));
}

// A blank layer image of `size` (rounded up), a prepared one when there is one.
QImage blankLayerImage(const QSize &size)
{
    std::vector<QImage> &layers = preparedLayerImages();
    for (auto it = layers.begin(); it != layers.end(); ++it) {
        if (it->size() == size) {
            QImage image = std::move(*it);
            layers.erase(it);
            return image; // made blank
        }
    }
    return blankImage(size);
}

// Keeps an image the deep cache lets go of as a spare (the two last ones).
void keepSpare(QImage image)
{
    constexpr size_t kSpares = 2;
    if (image.isNull())
        return;
    DeepCache &cache = deepCache();
    cache.spares.push_back(std::move(image));
    if (cache.spares.size() > kSpares)
        cache.spares.erase(cache.spares.begin());
}

// Moves the pixels of `source` (image coordinates) so that its top left lands on `to`, within the
// same image (the parts may overlap). The rest of the image keeps what it held.
void moveWithin(QImage &image, const QRect &source, const QPoint &to)
{
    const int rows = source.height();
    const size_t bytes = size_t(source.width()) * 4; // 32-bit pixels
    const bool down = to.y() > source.y();
    for (int k = 0; k < rows; ++k) {
        const int row = down ? rows - 1 - k : k;
        uchar *target = image.scanLine(to.y() + row) + qsizetype(to.x()) * 4;
        const uchar *from = image.constScanLine(source.y() + row) + qsizetype(source.x()) * 4;
        std::memmove(target, from, bytes);
    }
}

// The deep image's parts the worker draws are cut into bands of at least this many pixels, at most
// this many, drawn at once.
constexpr int kDeepBandPixels = 96;
constexpr int kDeepBands = 4;

// The board rectangle `rect` (device pixels at `scale`) covers.
QRectF boardRect(const QRect &rect, double scale)
{
    return QRectF(QPointF(rect.topLeft()) / scale, QSizeF(rect.size()) / scale);
}

// The device pixels per board unit of a paint through `world` (board to device coordinates).
double deviceScale(const QTransform &world, double dpr)
{
    return std::max(1e-3, std::sqrt(std::abs(world.determinant()))) * dpr;
}

// The whole device pixels at `scale` inside the canvas box `box` of a viewport at `offset`.
QRect pixelsInside(const StrokeBox &box, const QPointF &offset, double scale)
{
    const QRectF part(QPointF(box.left - offset.x(), box.top - offset.y()) * scale,
                      QPointF(box.right - offset.x(), box.bottom - offset.y()) * scale);
    return {QPoint(int(std::ceil(part.left())), int(std::ceil(part.top()))),
            QPoint(int(std::floor(part.right())) - 1, int(std::floor(part.bottom())) - 1)};
}

// The device pixels at `scale` that hold the board rectangle `visible`.
QRect devicePart(const QRectF &visible, double scale)
{
    return QRectF(visible.topLeft() * scale, visible.bottomRight() * scale).toAlignedRect();
}

} // namespace

Painter::Painter(DrawingController &controller, Callback callback, QGraphicsItem *parent)
    : QGraphicsObject(parent)
    , m_controller(controller)
    , m_callback(std::move(callback))
{
    setFlag(QGraphicsItem::ItemUsesExtendedStyleOption); // paint() gets the exposed part
    startBoardWorkers(); // before the first scroll needs them
    setAcceptTouchEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    m_resetTimer.setSingleShot(true);
    connect(&m_resetTimer, &QTimer::timeout, this, [this] { resetPointers(); });
    if (m_callback)
        m_controller.setDrawCallback(m_callback);
    connect(&m_controller, &DrawingController::upRepaint, this, &Painter::liveChanged);
    connect(&m_controller, &DrawingController::centerRepaint, this, [this] {
        m_center.dirty = true;
        update();
    });
    connect(&m_controller, &DrawingController::deepRepaint, this, [this] { update(); });
    connect(&m_controller, &DrawingController::renderListCompleted, this, [this] {
        // The view stays as it is where the deep image keeps what it showed; its margin follows.
        keepDeepForCompletion(m_controller.renderGeneration(), m_deepScale);
        if (isDeepShown())
            fillDeepMargin();
        else
            update();
    });
    connect(&DeepRenderer::instance(), &DeepRenderer::ready, this, [this](const QRect &part) {
        // A part beyond the visible one is only kept; the margin goes on being drawn. A dropped
        // part (the image moved on meanwhile) repaints only when the view still misses something.
        const bool wanted = part.isNull() ? !isDeepShown() : part.intersects(m_deepVisible);
        if (wanted || deepCache().scale != m_deepScale)
            update();
        else
            fillDeepMargin();
    });
    connect(&m_controller, &DrawingController::selectRepaint, this, [this] {
        m_select.dirty = true;
        update();
    });
}

Painter::~Painter()
{
    if (m_viewport)
        m_viewport->removeEventFilter(this);
}

void Painter::setViewport(const QPointF &offset, const QSizeF &size)
{
    const QPointF shift = offset - pos();
    if (size == m_size && shift == m_shift)
        return;
    if (size == m_size && !m_span.isEmpty() && m_span.contains(QRectF(shift, size))) {
        m_shift = shift;
        if (!keepsPixelsForMove())
            update();
        return;
    }
    prepareGeometryChange();
    setPos(offset);
    m_size = size;
    m_shift = QPointF();
    m_span = QRectF(-size.width(), -size.height(), 3 * size.width(), 3 * size.height());
}

QRectF Painter::boundingRect() const
{
    return m_span;
}

QPainterPath Painter::shape() const
{
    QPainterPath path;
    if (m_controller.active())
        path.addRect(boardArea().translated(m_shift));
    return path;
}

bool Painter::contains(const QPointF &point) const
{
    return m_controller.active() && boardArea().contains(point - m_shift);
}

Painter::DeepStats Painter::deepStats()
{
    return deepCache().stats;
}

bool Painter::isDeepShown() const
{
    const DeepCache &cache = deepCache();
    if (m_controller.historyRender().empty())
        return true;
    return !m_deepVisible.isEmpty() && cache.generation == m_controller.renderGeneration()
        && cache.scale == m_deepScale && (QRegion(m_deepVisible) - cache.valid).isEmpty();
}

qint64 Painter::bufferBytes() const
{
    const auto &cache = deepCache();
    qint64 bytes = cache.image.sizeInBytes() + cache.stale.sizeInBytes();
    for (const QImage &spare : cache.spares)
        bytes += spare.sizeInBytes();
    for (const Buffer *buffer : {&m_center, &m_live, &m_select})
        bytes += buffer->image.sizeInBytes();
    return bytes;
}

// ---- Painting

void Painter::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    watchViewport(widget);
    // Everything below is in board coordinates.
    const QTransform world = QTransform::fromTranslate(m_shift.x(), m_shift.y()) * painter->worldTransform();
    const double dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const double scale = deviceScale(world, dpr);
    QRectF visible = boardArea();
    if (widget && !world.isRotating())
        visible &= world.inverted().mapRect(QRectF(widget->rect()));
    else if (option)
        visible &= option->exposedRect.translated(-m_shift);
    if (visible.isEmpty())
        return;
    const QRect rect = devicePart(visible, scale);
    QRectF target = option ? option->exposedRect.translated(-m_shift) & boardRect(rect, scale) : boardRect(rect, scale);
    if (target.isEmpty())
        return;

    painter->save();
    painter->translate(m_shift);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (widget) {
        m_viewportPixels = (QSizeF(widget->size()) * dpr).toSize();
        paintDeep(*painter, rect, scale, target);
        // The worker of a viewport the page's scroll asked for starts once this frame is out.
        if (m_controller.isViewportWorkerWaiting()) {
            QMetaObject::invokeMethod(
                &m_controller, [controller = &m_controller] { controller->startViewportWorker(); },
                Qt::QueuedConnection);
        }
        // Once the part of a big board shown first is painted, the rest of its strokes are made.
        if (m_controller.partialBox() && isDeepShown()) {
            QMetaObject::invokeMethod(
                &m_controller, [controller = &m_controller] { controller->startRenderCompletion(); },
                Qt::QueuedConnection);
        }
    } else {
        // Exported or printed: the layers are drawn for this paint only, the shared image stays.
        m_controller.completeRenderList();
        Buffer deep;
        paintBuffer(deep, *painter, rect, scale, target, [this](QPainter &canvas) {
            drawStrokes(canvas, m_controller.historyRender(), StrokeLayer::deep);
        });
    }
    if (!m_controller.historyCenter().empty()) {
        paintBuffer(m_center, *painter, rect, scale, target, [this](QPainter &canvas) {
            drawStrokes(canvas, m_controller.historyCenter(), StrokeLayer::center);
        });
    } else {
        m_center.dirty = true; // nothing to show; the image is kept for the next strokes
    }
    if (m_controller.currentContent()) {
        updateLive(rect, scale);
        paintBuffer(m_live, *painter, rect, scale, target, [this](QPainter &canvas) {
            if (const PaintContentPtr &stroke = m_controller.currentContent())
                drawStroke(canvas, *stroke, StrokeLayer::live);
        });
    } else {
        // Nothing in progress: the image is kept, cleared, for the next stroke (a fresh one would
        // cost a page fault for every 4 KB at the stroke's first frame).
        m_live.dirty = true;
        m_liveStroke = nullptr;
    }
    if (!m_controller.selection().empty()) {
        paintBuffer(m_select, *painter, rect, scale, target, [this](QPainter &canvas) {
            drawStrokes(canvas, m_controller.historySelected(), StrokeLayer::select);
        });
    } else {
        m_select.dirty = true;
    }
    painter->restore();
}

void Painter::paintBuffer(Buffer &buffer, QPainter &painter, const QRect &rect, double scale, const QRectF &target,
                          const std::function<void(QPainter &)> &draw)
{
    if (buffer.dirty || buffer.rect != rect || buffer.scale != scale || buffer.image.isNull()) {
        if (buffer.image.size() != layerRoom(rect.size()))
            buffer.image = blankLayerImage(layerRoom(rect.size()));
        else
            buffer.image.fill(Qt::transparent);
        QPainter canvas(&buffer.image);
        canvas.translate(-QPointF(rect.topLeft()));
        canvas.scale(scale, scale);
        draw(canvas);
        buffer.rect = rect;
        buffer.scale = scale;
        buffer.dirty = false;
    }
    const QRectF source((target.topLeft() * scale) - QPointF(rect.topLeft()), target.size() * scale);
    painter.drawImage(target, buffer.image, source);
}

QRect Painter::deepCover(const QRect &rect, double share) const
{
    const int dx = int(rect.width() * kDeepMarginX * share);
    const int dy = int(rect.height() * kDeepMarginY * share);
    return rect.adjusted(-dx, -dy, dx, dy);
}

void Painter::prepareView(const QGraphicsView &view)
{
    const QWidget *viewport = view.viewport();
    if (!viewport || !viewport->isVisible() || !isVisible() || view.scene() != scene()
        || m_controller.historyRender().empty())
        return;
    // What paint() will be given: the item's transform into the viewport, and the viewport.
    const QTransform world = QTransform::fromTranslate(m_shift.x(), m_shift.y()) * deviceTransform(view.viewportTransform());
    if (world.isRotating())
        return;
    const double dpr = viewport->devicePixelRatioF();
    const double scale = deviceScale(world, dpr);
    const QRectF visible = boardArea() & world.inverted().mapRect(QRectF(viewport->rect()));
    if (visible.isEmpty())
        return;
    m_viewportPixels = (QSizeF(viewport->size()) * dpr).toSize();
    prepareDeep(devicePart(visible, scale), scale);
}

QSize Painter::deepRoom(const QRect &cover) const
{
    return deepCover(QRect(QPoint(), m_viewportPixels), 1.0).size().expandedTo(cover.size());
}

std::optional<QRect> Painter::partialRect(double scale) const
{
    const std::optional<StrokeBox> &box = m_controller.partialBox();
    if (!box)
        return std::nullopt;
    return pixelsInside(*box, m_controller.viewOffset(), scale);
}

bool Painter::prepareDeep(const QRect &rect, double scale)
{
    DeepCache &cache = deepCache();
    // A deep list of the strokes near the part shown first only is completed before anything
    // beyond that part is shown.
    if (const std::optional<QRect> partial = partialRect(scale); partial && !partial->contains(rect))
        m_controller.completeRenderList();
    const std::vector<PaintContentPtr> &list = m_controller.historyRender();
    const QRect shownBefore = m_deepVisible;
    m_deepVisible = rect;
    m_deepScale = scale;
    if (list.empty())
        return false;
    const quint64 generation = m_controller.renderGeneration();
    // The image covers the visible part and a margin around it, drawn on the worker while nothing
    // else waits: a scroll then only shows what is drawn already.
    const QRect cover = deepCover(rect, 1.0);
    // The image has room for the cover of the whole window, whatever part of it the board takes,
    // so that a zoom or a pan hands the same memory on.
    const QSize room = deepRoom(cover);
    // Beyond the board there is nothing to draw: those parts of the image count as drawn. (The
    // image keeps its size at the board's edges, so that the next one can take its memory.)
    const QRegion beyondBoard = QRegion(cover) - QRegion(QRectF(QPointF(), m_size * scale).toAlignedRect());
    keepDeepForCompletion(generation, scale);
    keepDeepForMove(generation, scale);
    if (cache.image.isNull() || cache.generation != generation || cache.scale != scale || m_controller.isDeepDirty()
        || cache.count > list.size()) {
        // New content: what the old image showed stands in until the new one is drawn.
        QImage previous = std::move(cache.image);
        if (!previous.isNull() && !cache.valid.isEmpty()) {
            // What it showed of its visible part was only what was drawn (see paintDeep()): the
            // rest is cleared before it stands in.
            if (const QRegion blank = (QRegion(shownBefore) & QRegion(cache.rect)) - cache.valid; !blank.isEmpty()) {
                QPainter clear(&previous);
                clear.setCompositionMode(QPainter::CompositionMode_Source);
                for (const QRect &part : blank)
                    clear.fillRect(part.translated(-cache.rect.topLeft()), Qt::transparent);
            }
            keepSpare(std::move(cache.stale));
            cache.stale = std::move(previous);
            cache.staleRect = cache.rect;
            cache.staleScale = cache.scale;
            cache.staleOffset = cache.offset;
        } else {
            keepSpare(std::move(previous));
        }
        cache.image = blankDeepImage(room, &cache.fresh);
        cache.rect = cover;
        cache.scale = scale;
        cache.offset = m_controller.viewOffset();
        cache.generation = generation;
        cache.count = list.size();
        cache.valid = beyondBoard;
        m_deepWorkAnswer = DeepWorkAnswer();
        ++cache.stats.recorded;
    } else if (!cache.rect.contains(deepCover(rect, 0.5) & QRectF(QPointF(), m_size * scale).toAlignedRect())) {
        // A pan near the edge of what is drawn: the image moves to cover the margin around the
        // visible part again, keeping what both hold; the rest is drawn below or on the worker.
        const QRect overlap = cache.rect & cover;
        if (cache.image.size() == layerRoom(room) && !overlap.isEmpty()) {
            // Moved within its own memory: a pan takes no other image.
            moveWithin(cache.image, overlap.translated(-cache.rect.topLeft()), overlap.topLeft() - cover.topLeft());
        } else {
            QImage next = blankDeepImage(room);
            if (!overlap.isEmpty()) {
                QPainter copy(&next);
                copy.setCompositionMode(QPainter::CompositionMode_Source);
                copy.drawImage(overlap.topLeft() - cover.topLeft(), cache.image, overlap.translated(-cache.rect.topLeft()));
            }
            keepSpare(std::exchange(cache.image, std::move(next)));
            cache.fresh = false;
        }
        cache.rect = cover;
        cache.valid = (cache.valid & QRegion(cover)) + beyondBoard;
        ++cache.stats.panned;
    }
    m_controller.setIsDeepDirty(false);
    if (cache.count < list.size()) {
        // Strokes merged from the center layer: drawn over the parts already drawn.
        if (!cache.valid.isEmpty())
            drawDeepStrokes(cache.image, cache.rect, scale, cache.count, list.size(), cache.valid, false);
        cache.count = list.size();
        ++cache.stats.appended;
    }
    QRegion needed = QRegion(rect) - cache.valid;
    if (cache.running && cache.jobGeneration == cache.generation && cache.jobScale == cache.scale
        && cache.jobCount == cache.count)
        needed -= cache.jobRegion;
    if (!needed.isEmpty()) {
        if (neededDeepWork(needed, scale) <= syncDeepPoints) {
            drawDeepStrokes(cache.image, cache.rect, scale, 0, cache.count, needed, true);
            cache.valid += needed;
        } else if (!cache.running) {
            startDeepJob(needed);
        }
    }
    return true;
}

void Painter::paintDeep(QPainter &painter, const QRect &rect, double scale, const QRectF &target)
{
    if (!prepareDeep(rect, scale))
        return;
    DeepCache &cache = deepCache();
    // The margin's next part is started once this frame is out: the worker woken for it may take
    // this thread's processor before the frame reaches the screen.
    if (!cache.running && !(QRegion(cache.rect) - cache.valid).isEmpty())
        QMetaObject::invokeMethod(this, [this] { fillDeepMargin(); }, Qt::QueuedConnection);

    const QRegion missing = QRegion(rect) - cache.valid;
    if (missing.isEmpty()) {
        keepSpare(std::move(cache.stale));
        cache.stale = QImage();
        prepareImages(deepRoom(deepCover(rect, 1.0)), rect.size());
    }
    if (!missing.isEmpty() && !cache.stale.isNull()) {
        for (const QRect &part : missing) {
            const QRectF local = boardRect(part, scale);
            const QPointF at = local.topLeft() + m_controller.viewOffset() - cache.staleOffset;
            const QRectF source(at * cache.staleScale - QPointF(cache.staleRect.topLeft()),
                                local.size() * cache.staleScale);
            painter.drawImage(local, cache.stale, source);
        }
    }
    // Only what is drawn of the image is shown (where nothing is drawn yet it may hold old pixels,
    // or none of its memory may have been touched yet); the stand-in shows elsewhere.
    const auto show = [&](const QRectF &part) {
        const QRectF source((part.topLeft() * scale) - QPointF(cache.rect.topLeft()), part.size() * scale);
        painter.drawImage(part, cache.image, source);
    };
    if (missing.isEmpty()) {
        show(target);
    } else {
        for (const QRect &drawn : QRegion(rect) & cache.valid) {
            if (const QRectF part = boardRect(drawn, scale) & target; !part.isEmpty())
                show(part);
        }
    }
}

bool Painter::keepsPixelsForMove()
{
    const std::optional<DrawingController::ViewportMove> &move = m_controller.viewportMove();
    const quint64 generation = m_controller.renderGeneration();
    if (!move || move->to != generation || m_deepVisible.isEmpty() || m_controller.historyRender().empty()
        || m_controller.currentContent() || !m_controller.historyCenter().empty()
        || !m_controller.selection().empty())
        return false;
    const QPointF shift = (m_controller.viewOffset() - move->offset) * m_deepScale;
    const QPoint pixels = shift.toPoint();
    if (QPointF(pixels) != shift)
        return false;
    // What was in view, in the new viewport's pixels: all of it inside the viewport and drawn.
    const QRect visible = m_deepVisible.translated(-pixels);
    if (!QRectF(QPointF(), m_size * m_deepScale).toAlignedRect().contains(visible))
        return false;
    keepDeepForMove(generation, m_deepScale);
    const DeepCache &cache = deepCache();
    if (cache.generation != generation || cache.scale != m_deepScale || !(QRegion(visible) - cache.valid).isEmpty())
        return false;
    m_deepVisible = visible;
    fillDeepMargin(); // the margins of the new viewport, on the worker
    return true;
}

void Painter::keepDeepForMove(quint64 generation, double scale)
{
    DeepCache &cache = deepCache();
    const std::optional<DrawingController::ViewportMove> &move = m_controller.viewportMove();
    if (!move || move->to != generation || move->from != cache.generation || cache.scale != scale
        || cache.image.isNull() || m_controller.isDeepDirty())
        return;
    // The same strokes lie where both viewports overlap: the image is kept, moved by the change of
    // the offset (in whole pixels only), and what lies near the edges of either viewport is drawn
    // again (a stroke just beyond a viewport's edge may reach into it with its width).
    const QPointF shift = (m_controller.viewOffset() - move->offset) * scale;
    const QPoint pixels = shift.toPoint();
    if (QPointF(pixels) != shift)
        return;
    constexpr double kEdge = 100; // wider than any pen reaches beyond its points
    const QRectF before(move->offset - m_controller.viewOffset(), m_size);
    const QRectF now(QPointF(), m_size);
    // Only along an edge that moved (one the viewports share leaves out the same strokes in both).
    const QRectF kept = (before & now).adjusted(before.left() != now.left() ? kEdge : 0,
                                                before.top() != now.top() ? kEdge : 0,
                                                before.right() != now.right() ? -kEdge : 0,
                                                before.bottom() != now.bottom() ? -kEdge : 0);
    cache.rect.translate(-pixels);
    cache.valid.translate(-pixels);
    cache.valid &= kept.isEmpty() ? QRegion() : QRegion(QRectF(kept.topLeft() * scale, kept.bottomRight() * scale).toRect());
    cache.generation = generation;
    cache.count = m_controller.historyRender().size();
    cache.offset = m_controller.viewOffset();
    m_deepWorkAnswer = DeepWorkAnswer();
    ++cache.stats.panned;
}

void Painter::keepDeepForCompletion(quint64 generation, double scale)
{
    DeepCache &cache = deepCache();
    const std::optional<DrawingController::RenderCompletion> &completion = m_controller.renderCompletion();
    if (!completion || completion->to != generation || completion->from != cache.generation || cache.scale != scale
        || cache.image.isNull() || m_controller.isDeepDirty())
        return;
    // The strokes the list lacked reach nowhere into the part where it was complete: what the
    // image holds there stays, and so does what lies beyond the board.
    const QRect inside = pixelsInside(completion->box, m_controller.viewOffset(), scale);
    const QRegion board(QRectF(QPointF(), m_size * scale).toAlignedRect());
    cache.valid = (cache.valid & QRegion(inside)) + (cache.valid - board);
    cache.generation = generation;
    cache.count = m_controller.historyRender().size();
    // A part being drawn lies inside that part too (nothing beyond it is drawn before).
    if (cache.running && cache.jobGeneration == completion->from && cache.jobScale == scale) {
        cache.jobGeneration = generation;
        cache.jobCount = cache.count;
    }
    m_deepWorkAnswer = DeepWorkAnswer();
}

void Painter::fillDeepMargin()
{
    DeepCache &cache = deepCache();
    // The margin waits for a partial deep list to be completed.
    if (m_controller.partialBox())
        return;
    if (cache.running || cache.image.isNull() || cache.generation != m_controller.renderGeneration()
        || cache.scale != m_deepScale || cache.count != m_controller.historyRender().size())
        return;
    const QRegion margin = QRegion(cache.rect) - cache.valid;
    if (margin.isEmpty())
        return;
    // One rectangle at a time, the one nearest the visible part first.
    const QPoint centre = m_deepVisible.center();
    const auto distance = [&centre](const QRect &part) {
        const QPoint d = part.center() - centre;
        return qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
    };
    QRect next;
    for (const QRect &part : margin) {
        if (next.isNull() || distance(part) < distance(next))
            next = part;
    }
    startDeepJob(QRegion(next));
}

qint64 Painter::deepWork(const QRegion &region, double scale) const
{
    const QRectF area = boardRect(region.boundingRect(), scale);
    qint64 points = 0;
    const std::vector<PaintContentPtr> &list = m_controller.historyRender();
    const std::vector<std::optional<QRectF>> &boxes = renderBounds();
    for (size_t i = 0; i < list.size(); ++i) {
        const PaintContentPtr &stroke = list[i];
        if (stroke->type == PaintType::empty)
            continue;
        if (const std::optional<QRectF> &bounds = boxes[i]; bounds && !bounds->intersects(area))
            continue;
        if (stroke->type == PaintType::smoothLine)
            points += qint64(static_cast<const SmoothLine &>(*stroke).points.size());
        else if (const auto *path = dynamic_cast<const PathContent *>(stroke.get()))
            points += path->pointCount();
        else
            points += 4;
    }
    return points;
}

qint64 Painter::neededDeepWork(const QRegion &region, double scale)
{
    const DeepCache &cache = deepCache();
    DeepWorkAnswer &answer = m_deepWorkAnswer;
    if (answer.points < 0 || answer.generation != cache.generation || answer.scale != scale
        || answer.count != cache.count || answer.region != region) {
        answer.generation = cache.generation;
        answer.scale = scale;
        answer.count = cache.count;
        answer.region = region;
        answer.points = deepWork(region, scale);
    }
    return answer.points;
}

// Draws the strokes of the parts of the deep image in `region` on the worker; the finished part is
// put into the image when the image still wants it.
void Painter::startDeepJob(const QRegion &region)
{
    DeepCache &cache = deepCache();
    const double scale = cache.scale;
    const QRect box = region.boundingRect();
    const QRectF area = boardRect(box, scale);
    // The strokes with the board rectangle each may reach (none: drawn in every band).
    std::vector<std::pair<PaintContentPtr, std::optional<QRectF>>> strokes;
    const std::vector<PaintContentPtr> &list = m_controller.historyRender();
    const std::vector<std::optional<QRectF>> &boxes = renderBounds();
    for (size_t i = 0; i < cache.count && i < list.size(); ++i) {
        const PaintContent &stroke = *list[i];
        if (stroke.type == PaintType::empty)
            continue;
        const std::optional<QRectF> &bounds = boxes[i];
        if (bounds && !bounds->intersects(area))
            continue;
        strokes.emplace_back(list[i], bounds);
    }
    cache.running = true;
    cache.jobGeneration = cache.generation;
    cache.jobScale = scale;
    cache.jobCount = cache.count;
    cache.jobRegion = region;
    // An image of fresh memory that holds nothing of the board yet (a board just opened) is drawn
    // whole on the worker and takes the place of the blank one: the UI thread then copies nothing
    // into memory it has not touched yet. (A spare's memory is in use already: the part is copied
    // into it.)
    cache.jobWhole = cache.fresh
        && (cache.valid & QRegion(QRectF(QPointF(), m_size * scale).toAlignedRect())).isEmpty()
        && cache.rect.contains(box);
    cache.jobRect = cache.rect;
    cache.jobValid = cache.valid;
    const QRect frame = cache.jobWhole ? QRect(cache.rect.topLeft(), cache.image.size()) : box;
    // The worker hands the part back with a queued call, not through a future: the UI thread would
    // take the future's lock (for its result, or to let go of it) right after the worker reported,
    // and on a busy machine the worker may be preempted while it still holds that lock.
    const auto apply = [box, frame](QImage part) {
        DeepCache &cache = deepCache();
        cache.running = false;
        if (cache.generation != cache.jobGeneration || cache.scale != cache.jobScale || cache.count != cache.jobCount)
            return DeepRenderer::instance().finished(); // the image moved on: drawn again when painted
        const QRegion wanted = (cache.jobRegion & QRegion(cache.rect)) - cache.valid;
        if (!wanted.isEmpty()) {
            if (cache.jobWhole && cache.rect == cache.jobRect && cache.valid == cache.jobValid
                && part.size() == cache.image.size()) {
                // Still blank: the worker's image is the image (its parts not drawn are empty and
                // stay out of `valid`). The blank one is let go of: kept, it would pass for a spare
                // whose memory is in use, and no spare would be made ready on the worker.
                cache.image = std::move(part);
            } else {
                QPainter canvas(&cache.image);
                canvas.setClipRegion(wanted.translated(-cache.rect.topLeft()));
                canvas.setCompositionMode(QPainter::CompositionMode_Source);
                canvas.drawImage(box.topLeft() - cache.rect.topLeft(), part,
                                 QRect(box.topLeft() - frame.topLeft(), box.size()));
            }
            cache.valid += wanted;
        }
        DeepRenderer::instance().finished(box);
    };
    DeepRenderer *renderer = &DeepRenderer::instance();
    boardWorkers().start([renderer, apply, strokes = std::move(strokes), region, frame, scale] {
        QImage part = drawDeepPart(strokes, region, frame, scale);
        QMetaObject::invokeMethod(renderer, [apply, part = std::move(part)]() mutable { apply(std::move(part)); },
                                  Qt::QueuedConnection);
    });
}

QImage Painter::drawDeepPart(const std::vector<std::pair<PaintContentPtr, std::optional<QRectF>>> &strokes,
                             const QRegion &region, const QRect &frame, double scale)
{
    // A tall part is drawn in bands on several threads, each band with the strokes that
    // reach it (a long stroke leaves out its segments beyond the band), each straight into its
    // rows of the image.
    const QRect box = region.boundingRect();
    const int bands = std::clamp(box.height() / kDeepBandPixels, 1, kDeepBands);
    QImage part = blankImage(frame.size());
    uchar *const bits = part.bits();
    const qsizetype bytesPerLine = part.bytesPerLine();
    const auto drawBand = [&](int band) {
        const int top = box.top() + box.height() * band / bands;
        const int bottom = box.top() + box.height() * (band + 1) / bands;
        const QRect rows(box.left(), top, box.width(), bottom - top);
        const QRegion clip = region & QRegion(rows);
        if (clip.isEmpty())
            return;
        // The band's rows of the image (no copy of them).
        QImage image(bits + qsizetype(top - frame.top()) * bytesPerLine + qsizetype(box.left() - frame.left()) * 4,
                     rows.width(), rows.height(), bytesPerLine, QImage::Format_ARGB32_Premultiplied);
        QPainter canvas(&image);
        canvas.setClipRegion(clip.translated(-rows.topLeft()));
        canvas.translate(-QPointF(rows.topLeft()));
        canvas.scale(scale, scale);
        const QRectF area = boardRect(clip.boundingRect(), scale);
        for (const auto &[stroke, bounds] : strokes) {
            if (!bounds || bounds->intersects(area))
                drawStroke(canvas, *stroke, StrokeLayer::deep, &area);
        }
        canvas.end();
    };
    if (bands == 1) {
        drawBand(0);
        return part;
    }
    std::vector<int> indexes(static_cast<size_t>(bands));
    std::iota(indexes.begin(), indexes.end(), 0);
    QtConcurrent::blockingMap(&boardWorkers(), indexes, [&drawBand](int band) { drawBand(band); });
    return part;
}

// Draws the render list's strokes [from, to) into the parts of `image` in `clip` (device pixels).
// With `clear` the parts are emptied first. Only strokes that may touch the parts are drawn, in
// order, so an eraser still clears only what lies beneath it.
void Painter::drawDeepStrokes(QImage &image, const QRect &rect, double scale, size_t from, size_t to,
                              const QRegion &clip, bool clear) const
{
    const std::vector<PaintContentPtr> &list = m_controller.historyRender();
    to = std::min(to, list.size());
    QPainter canvas(&image);
    const QRegion local = clip.translated(-rect.topLeft());
    canvas.setClipRegion(local);
    if (clear) {
        canvas.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect &part : local)
            canvas.fillRect(part, Qt::transparent);
        canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    const QRectF area = boardRect(clip.boundingRect(), scale);
    canvas.translate(-QPointF(rect.topLeft()));
    canvas.scale(scale, scale);
    const std::vector<std::optional<QRectF>> &boxes = renderBounds();
    for (size_t i = from; i < to; ++i) {
        const PaintContent &stroke = *list[i];
        if (stroke.type == PaintType::empty)
            continue;
        if (const std::optional<QRectF> &bounds = boxes[i]; bounds && !bounds->intersects(area))
            continue;
        drawStroke(canvas, stroke, StrokeLayer::deep, &area);
    }
}

const std::vector<std::optional<QRectF>> &Painter::renderBounds() const
{
    const std::vector<PaintContentPtr> &list = m_controller.historyRender();
    if (m_renderBoundsGeneration != m_controller.renderGeneration() || m_renderBounds.size() > list.size()) {
        m_renderBounds.clear();
        m_renderBoundsGeneration = m_controller.renderGeneration();
    }
    // Strokes merged into the list since are added; the list is rebuilt under a new generation.
    m_renderBounds.reserve(list.size());
    for (size_t i = m_renderBounds.size(); i < list.size(); ++i)
        m_renderBounds.push_back(strokeBounds(*list[i]));
    return m_renderBounds;
}

std::optional<QRectF> Painter::strokeBounds(const PaintContent &stroke) const
{
    if (!isPathKind(stroke.type) || !stroke.currentIndex)
        return std::nullopt;
    const StrokeHistory &records = m_controller.historyRecords();
    const int index = *stroke.currentIndex;
    if (index < 0 || index >= int(records.size()) || !records[size_t(index)].readable)
        return std::nullopt;
    const StrokeRecord &record = records[size_t(index)];
    const StrokeBox &box = record.bounds;
    const QPointF offset = m_controller.viewOffset();
    // Pen widths reach three times the pen's thickness; an eraser is 30 wide.
    const double pad = std::max(record.thickness * 3, 30.0) / 2 + 2;
    return QRectF(box.left - offset.x(), box.top - offset.y(), box.right - box.left, box.bottom - box.top)
        .adjusted(-pad, -pad, pad, pad);
}

namespace {

// The path of a stroke whose live drawing is its path with its pen (what can grow by its tail).
const QPainterPath *growingPath(const PaintContent &stroke)
{
    switch (stroke.type) {
    case PaintType::smoothLine:
        return static_cast<const SmoothLine &>(stroke).isOld ? nullptr : &static_cast<const SmoothLine &>(stroke).path;
    case PaintType::simpleLine:
    case PaintType::lightPen:
    case PaintType::eraser:
    {
        // A loaded stroke draws from its shared items and never grows.
        const auto &path = static_cast<const PathContent &>(stroke);
        return path.items ? nullptr : &path.path;
    }
    default:
        return nullptr;
    }
}

QRectF elementsRect(const QPainterPath &path, int from, int to)
{
    qreal left = 0, top = 0, right = 0, bottom = 0;
    for (int i = std::max(0, from); i < to; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (i == std::max(0, from)) {
            left = right = e.x;
            top = bottom = e.y;
        } else {
            left = std::min(left, e.x);
            right = std::max(right, e.x);
            top = std::min(top, e.y);
            bottom = std::max(bottom, e.y);
        }
    }
    return QRectF(left, top, right - left, bottom - top);
}

} // namespace

// The stroke being drawn grows by its tail: while nothing else changed, only the new segments are
// drawn onto the live image (an opaque pen looks the same drawn in pieces), so a move costs the
// same at the 2,000th point as at the 2nd. Anything else draws the stroke again.
void Painter::updateLive(const QRect &rect, double scale)
{
    const PaintContentPtr &stroke = m_controller.currentContent();
    if (!stroke || !m_live.dirty)
        return;
    const QPainterPath *path = growingPath(*stroke);
    const int count = path ? path->elementCount() : 0;
    const bool grows = path && stroke->paint.color.alpha() == 255 && !m_live.image.isNull() && m_live.rect == rect
        && m_live.scale == scale && m_liveStroke == stroke.get() && m_liveDrawn > 0 && count >= m_liveDrawn;
    if (grows) {
        if (count > m_liveDrawn) {
            QPainterPath tail;
            tail.moveTo(path->elementAt(m_liveDrawn - 1));
            for (int i = m_liveDrawn; i < count; ++i)
                tail.lineTo(path->elementAt(i));
            QPainter canvas(&m_live.image);
            canvas.translate(-QPointF(rect.topLeft()));
            canvas.scale(scale, scale);
            canvas.setRenderHint(QPainter::Antialiasing, true);
            canvas.setPen(stroke->paint.pen());
            canvas.setBrush(Qt::NoBrush);
            canvas.drawPath(tail);
        }
        m_live.dirty = false; // paintBuffer keeps the image
    }
    m_liveStroke = stroke.get();
    m_liveDrawn = count;
}

QRectF Painter::liveBounds() const
{
    const PaintContentPtr &stroke = m_controller.currentContent();
    if (!stroke)
        return {};
    const QPainterPath *path = growingPath(*stroke);
    if (!path)
        return boardArea(); // shapes and the lasso: cheap to draw, their extent depends on the kind
    const double pad = std::max(stroke->paint.width, 1.0) * 3 + 4;
    QRectF bounds;
    if (m_updatedStroke == stroke.get() && m_updatedCount > 0 && path->elementCount() >= m_updatedCount)
        bounds = elementsRect(*path, m_updatedCount - 1, path->elementCount()); // the new tail only
    else
        bounds = path->controlPointRect();
    return bounds.adjusted(-pad, -pad, pad, pad);
}

void Painter::liveChanged()
{
    m_live.dirty = true;
    const QRectF bounds = liveBounds();
    const PaintContentPtr &stroke = m_controller.currentContent();
    if (!stroke || stroke.get() != m_updatedStroke)
        m_liveStroke = nullptr; // another stroke (perhaps at the same address): drawn whole

    const QPainterPath *path = stroke ? growingPath(*stroke) : nullptr;
    const bool growing = path && m_updatedStroke == stroke.get();
    // A growing stroke repaints its new tail; anything else also where the stroke was before.
    update((growing ? bounds : (m_liveBounds | bounds)).translated(m_shift));
    m_liveBounds = growing ? (m_liveBounds | bounds) : bounds;
    m_updatedStroke = stroke ? stroke.get() : nullptr;
    m_updatedCount = path ? path->elementCount() : 0;
}

// ---- Input

bool Painter::selectionShown() const
{
    return !m_controller.selection().empty();
}

void Painter::pointerDown(const Pointer &pointer)
{
    if (!m_controller.active())
        return;
    if (selectionShown()) {
        // The select layer lies on top: a drag moves the selection, a tap commits it.
        m_dragOrigin = pointer.position;
        m_dragMoved = false;
        m_dragPointer = pointer.id;
        return;
    }
    const bool stylus = pointer.device == Device::stylus || pointer.device == Device::stylusEraser;
    if (stylus) {
        if (m_controller.penType() != QLatin1String("PEN"))
            m_controller.setPenType(QStringLiteral("PEN"));
        if (m_controller.modeType() != QLatin1String("PEN")) {
            m_controller.setModeType(QStringLiteral("PEN"));
            if (m_callback)
                m_callback(false, true);
        }
        if (pointer.device == Device::stylusEraser) {
            m_controller.setLastPen();
            DrawConfig::Change change;
            change.paintType = PaintType::eraser;
            change.thickness = 30.0;
            m_controller.drawConfig().set(change);
        }
    } else if (pointer.device == Device::mouse) {
        if (m_controller.penType() != QLatin1String("MOUSE"))
            m_controller.setPenType(QStringLiteral("MOUSE"));
    } else if (m_controller.penType() != QLatin1String("TOUCH")) {
        m_controller.setPenType(QStringLiteral("TOUCH"));
    }
    if (m_controller.modeType() == QLatin1String("PEN") && !stylus)
        return;
    ++m_pointerCount;
    m_resetTimer.stop();
    if (m_pointerCount != 1) {
        // A second pointer: the stroke in progress is dropped, nothing of it stays.
        m_activePointer.reset();
        m_controller.cancelDraw();
        return;
    }
    m_activePointer = pointer.id;
    m_controller.startDraw(pointer.position, pointer.pressure);
}

void Painter::pointerMove(const Pointer &pointer)
{
    if (!m_controller.active())
        return;
    if (m_dragOrigin && pointer.id == m_dragPointer) {
        const QPointF d = pointer.position - *m_dragOrigin;
        if (m_dragMoved || std::hypot(d.x(), d.y()) > kTapSlop) {
            m_dragMoved = true;
            m_controller.selectMove(*m_dragOrigin, pointer.position);
        }
        return;
    }
    m_resetTimer.stop();
    if (m_pointerCount != 1)
        return;
    if (m_activePointer == pointer.id)
        m_controller.drawing(pointer.position, pointer.pressure);
}

void Painter::pointerUp(const Pointer &pointer)
{
    if (!m_controller.active())
        return;
    if (m_dragOrigin && pointer.id == m_dragPointer) {
        const bool moved = m_dragMoved;
        m_dragOrigin.reset();
        m_dragMoved = false;
        if (moved)
            m_controller.selectMoveEnd();
        else
            m_controller.selectSave();
        return;
    }
    if (m_pointerCount == 1 && m_activePointer == pointer.id)
        m_controller.endDraw(pointer.position);
    if (m_pointerCount > 0)
        --m_pointerCount;
    if (m_pointerCount > 0) {
        m_resetTimer.start(resetDelayMs);
    } else {
        m_activePointer.reset();
    }
    if (m_controller.lastPen() != PaintType::defaultPen)
        restoreLastPen();
}

void Painter::restoreLastPen()
{
    const PaintType pen = m_controller.lastPen();
    m_controller.setPaintType(pen);
    m_controller.setThickness(m_controller.lastPenWeight());
    m_controller.setColor(m_controller.lastColor(), pen == PaintType::simpleLine || pen == PaintType::smoothLine);
    m_controller.removeLastPen();
    if (m_callback)
        m_callback(false, true);
}

void Painter::resetPointers()
{
    m_pointerCount = 0;
    m_activePointer.reset();
}

void Painter::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->source() != Qt::MouseEventNotSynthesized || event->button() != Qt::LeftButton
        || !m_controller.active()) {
        event->ignore();
        return;
    }
    event->accept();
    pointerDown({kMouseId, Device::mouse, event->pos() - m_shift, 0});
}

void Painter::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->source() != Qt::MouseEventNotSynthesized)
        return;
    pointerMove({kMouseId, Device::mouse, event->pos() - m_shift, 0});
}

void Painter::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->source() != Qt::MouseEventNotSynthesized || event->button() != Qt::LeftButton)
        return;
    pointerUp({kMouseId, Device::mouse, event->pos() - m_shift, 0});
}

bool Painter::sceneEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        touchEvent(static_cast<QTouchEvent *>(event));
        return true;
    case QEvent::TouchCancel:
        resetPointers();
        m_controller.cancelDraw();
        event->accept();
        return true;
    case QEvent::GraphicsSceneWheel:
        // The wheel scrolls and zooms the page, whichever layer is on top.
        event->ignore();
        return false;
    default:
        return QGraphicsObject::sceneEvent(event);
    }
}

void Painter::touchEvent(QTouchEvent *event)
{
    event->accept();
    const bool pressure = event->device() && event->device()->capabilities().testFlag(QInputDevice::Capability::Pressure);
    for (const QEventPoint &point : event->points()) {
        Pointer pointer{point.id(), Device::touch, mapFromScene(point.scenePosition()) - m_shift,
                        pressure ? point.pressure() : 0};
        switch (point.state()) {
        case QEventPoint::Pressed:
            pointerDown(pointer);
            break;
        case QEventPoint::Updated:
            pointerMove(pointer);
            break;
        case QEventPoint::Released:
            pointerUp(pointer);
            break;
        default:
            break;
        }
    }
}

// Tablet events reach the view's viewport, not the scene's items: the painter watches the viewport
// it is painted on and takes the pen's events that fall on it.
void Painter::watchViewport(QWidget *viewport)
{
    if (!viewport || viewport == m_viewport)
        return;
    if (m_viewport)
        m_viewport->removeEventFilter(this);
    m_viewport = viewport;
    viewport->installEventFilter(this);
}

bool Painter::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        return tabletEvent(static_cast<QTabletEvent *>(event), qobject_cast<QWidget *>(watched));
    default:
        return false;
    }
}

bool Painter::tabletEvent(QTabletEvent *event, QWidget *viewport)
{
    auto *view = viewport ? qobject_cast<QGraphicsView *>(viewport->parentWidget()) : nullptr;
    if (!view || view->scene() != scene() || !isEnabled() || !isVisible() || !m_controller.active())
        return false;
    const QPointF local = mapFromScene(view->viewportTransform().inverted().map(event->position())) - m_shift;
    const bool tracking = m_activePointer == kStylusId || (m_dragOrigin && m_dragPointer == kStylusId);
    if (event->type() == QEvent::TabletPress && !boardArea().contains(local))
        return false;
    if (event->type() != QEvent::TabletPress && !tracking && event->buttons() == Qt::NoButton
        && event->type() == QEvent::TabletMove)
        return false; // hovering
    const bool eraserEnd = event->pointerType() == QPointingDevice::PointerType::Eraser;
    const bool pressure = event->pointingDevice()
        && event->pointingDevice()->capabilities().testFlag(QInputDevice::Capability::Pressure);
    const Pointer pointer{kStylusId, eraserEnd ? Device::stylusEraser : Device::stylus, local,
                          pressure ? event->pressure() : 0};
    event->accept();
    if (event->type() == QEvent::TabletPress)
        pointerDown(pointer);
    else if (event->type() == QEvent::TabletMove)
        pointerMove(pointer);
    else
        pointerUp(pointer);
    return true;
}

#include "painter.moc"

#include "moc_painter.cpp"
