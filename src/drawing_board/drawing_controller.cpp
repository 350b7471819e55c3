/*
 * Keeps a whiteboard's strokes and the lists of drawables its layers show. Pointer input grows one
 * current stroke; when it ends, its record joins the history and its drawable the center list,
 * which later moves into the deep list. The deep list is derived from the history up to
 * m_currentIndex, clipped to the viewport, and built again after undo, loading or a new viewport.
 * Big boards leave part of this to workers, whose results are taken over only if job number and
 * theme still fit. Drawables are good for one view offset and one theme only.
 */
#include "drawing_board/drawing_controller.h"

#include "drawing_board/board_workers.h"
#include "drawing_board/drawing_board_log.h"
#include "drawing_board/stroke_numbers.h"
#include "drawing_board/utils/stroke_optimizer.h"
#include "store/clock.h"
#include "store/data_folder.h"
#include "store/file_functions.h"
#include "store/json_util.h"
#include "store/note_services.h"
#include "store/path_guard.h"

#include <QFutureWatcher>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <thread>

namespace {

// The longest a prepared viewport's worker waits for the frame it starts after (ms).
constexpr int kViewportWorkerWaitMs = 50;

// Left squared so that the move filter compares against squared limits without a root: (0, 0) to
// (3, 4) gives 25. For a circle's radius endDraw() takes the root itself.
double squaredDistance(const QPointF &a, const QPointF &b)
{
    const QPointF d = a - b;
    return d.x() * d.x() + d.y() * d.y();
}

// For these types selectInsideLasso() looks at the path piece by piece when it is long; for the
// others the bounds alone decide.
bool isFreehandType(const QString &type)
{
    return type == QLatin1String("simpleLine") || type == QLatin1String("selectPen")
        || type == QLatin1String("lightPen") || type == QLatin1String("smoothLine")
        || type == QLatin1String("eraser");
}

// The drawn width of a pen point of pressure `p` on a pen of width `base`.
double pressureWidth(double p, double base)
{
    // The steps do not join smoothly: on a base of 2, pressure 0.62 gives 1.6, 0.7 gives 1.89 and
    // 1.0 gives 3.5. finishPenWidths() evens out the jumps along the stroke.
    if (p <= 0.62)
        return 0.8 * base;
    if (p <= 0.7)
        return p * 1.35 * base;
    if (p <= 0.8)
        return p * 1.45 * base;
    if (p <= 0.9)
        return p * 1.6 * base;
    return p * 1.75 * base;
}

// Runs work(from, to) over 0..count in parts on several threads when there are
// many items; each item is independent of the others. The parts are small and
// taken one after another by whichever thread is free, so a thread the system
// holds back (a busy machine) delays the whole by one small part, not by a
// fixed share of the items.
template<class Work>
void runInParts(size_t count, const Work &work)
{
    // hardware_concurrency() may return 0 when the number is unknown, hence the lower limit of 1.
    const size_t threads = std::min<size_t>(std::max(1u, std::thread::hardware_concurrency()), 8);
    if (count < 256 || threads < 2) {
        work(size_t(0), count);
        return;
    }
    // With 8 threads, 10000 items give parts of 10000 / 128 = 78; 300 items would give 2, so the
    // least size of 32 is used.
    const size_t part = std::max<size_t>(32, count / (threads * 16));
    std::atomic<size_t> next{0};
    const auto takeParts = [&] {
        // fetch_add() hands out each start once. A thread that gets a start at or past the count
        // is done, and the last part is cut off at the count.
        for (size_t from = next.fetch_add(part); from < count; from = next.fetch_add(part))
            work(from, std::min(count, from + part));
    };
    std::vector<std::thread> workers;
    workers.reserve(threads - 1);
    for (size_t t = 1; t < threads; ++t)
        workers.emplace_back(takeParts);
    // The calling thread takes parts too, which is why one thread fewer is started. The join below
    // must come before the return, because the threads use this function's variables by reference.
    takeParts();
    for (std::thread &worker : workers)
        worker.join();
}

// Strokes read on several threads when there are many; an empty text gives none.
std::vector<StoredStrokePtr> readStrokes(const std::vector<std::string_view> &texts)
{
    // Sized before the threads start: each writes only the slots of its own range, so no lock is
    // needed and the order of the texts is kept. An empty text leaves a null slot, which
    // loadHistory() drops.
    std::vector<StoredStrokePtr> strokes(texts.size());
    runInParts(texts.size(), [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            if (!texts[i].empty())
                strokes[i] = storedStrokeOf(texts[i]);
        }
    });
    return strokes;
}

} // namespace

DrawingController::DrawingController(DrawConfig &drawConfig, QObject *parent)
    : QObject(parent)
    , m_drawConfig(drawConfig)
{
    cleanCurrentData();
    renderChanged();
}

// To be called when the content of the deep list is replaced. The counter is shared by all
// controllers, so two lists never carry the same number, not even on different boards.
void DrawingController::renderChanged()
{
    static std::atomic<quint64> generations{0};
    m_renderGeneration = ++generations;
}

// A download's callback holds a weak pointer to this flag, so one that comes after the controller
// is gone returns without touching a member.
DrawingController::~DrawingController()
{
    *m_alive = false;
}

// The result is still relative to the viewport; callers add m_viewOffset where a position on the
// whole board is needed.
QPointF DrawingController::toBoard(const QPointF &p) const
{
    return {roundTo2(p.x()), roundTo2(p.y())};
}

// The layer's onDraw() takes the same two flags: the first starts the save delay, the second
// refreshes the editor.
void DrawingController::callDrawCallback(bool changed, bool needRefresh)
{
    if (m_drawCallback)
        m_drawCallback(changed, needRefresh);
}

// Drops the stroke in progress with everything captured for it; history, selection and the layer
// lists stay. The range has to be empty again, since startDraw() only grows it.
void DrawingController::cleanCurrentData()
{
    m_currentRecord = StrokeRecord();
    m_currentRecord.paintType.clear();
    m_currentRecord.color = QColor(0xFFFFFFu); // the blank record's "ffffff"
    m_currentRecord.thickness = 4.0;
    m_currentRecord.widthType = 0;
    m_currentPoints.clear();
    m_currentPathItems.clear();
    m_pendingJump.reset();
    m_startPoint = QPointF();
    m_range.reset();
    m_isDrawing = false;
    m_currentContent.reset();
}

// ---- Pointer input

void DrawingController::startDraw(const QPointF &point, double pressure)
{
    // While the deep list is partial the strokes must not change, so it is completed before a
    // stroke begins.
    completeRenderList();
    cleanCurrentData();
    if (m_readOnly)
        return;
    m_isDrawing = true;
    const QPointF p = toBoard(point);
    m_startPoint = p;
    // Two kinds of coordinates from here on: p is relative to the viewport and goes into the
    // drawable, c is on the whole board and goes into the record and its bounds. With the offset
    // (100, 0), a press at (5, 7) gives p (5, 7) and c (105, 7).
    const QPointF c = p + m_viewOffset;
    m_range.grow(c);
    const PaintType type = m_drawConfig.paintType();
    StrokePaint paint = makeStrokePaint(displayColor(m_drawConfig.color(), isDark()), m_drawConfig.thickness());
    m_currentRecord.startPoint = p;

    if (type == PaintType::smoothLine) {
        paint = makeStrokePaint(displayColor(m_drawConfig.penColor(), isDark()), m_drawConfig.penThickness());
        // A pressure of 0 counts as none, and on a phone pressure is not used. The first point
        // decides for the whole stroke: without a width here finishPenWidths() gives no point a
        // width type of 1.
        const bool usePressure = pressure != 0 && !isPhone();
        StrokePoint first{p.x(), p.y()};
        PathItem item{c.x(), c.y()};
        if (usePressure) {
            first.w = roundTo2(pressure);
            item.w = *first.w;
            item.flags |= PathItem::HasWidth;
        }
        m_currentPoints.push_back(first);
        m_currentPathItems.push_back(item);
        auto line = std::make_shared<SmoothLine>();
        line->path.moveTo(p);
        line->points = {first};
        line->startPoint = p;
        line->widthType = usePressure ? 1 : 0;
        m_currentRecord.widthType = line->widthType;
        m_currentContent = line;
    } else if (isShapeType(type)) {
        auto shape = makeShapeContent(type);
        shape->startPoint = p;
        shape->endPoint = p;
        m_currentContent = shape;
    } else if (auto path = makePathContent(type); path && type != PaintType::selectPen) {
        if (type == PaintType::simpleLine)
            paint = makeStrokePaint(displayColor(m_drawConfig.penColor(), isDark()), m_drawConfig.penThickness());
        if (type == PaintType::eraser) {
            // Clear makes the covered pixels of the layer transparent whatever the colour is.
            paint.blendMode = QPainter::CompositionMode_Clear;
            paint.color = isDark() ? QColor(0xFF1E1E1Eu) : QColor(0xFFFFFFFFu);
        }
        path->path.moveTo(p);
        m_currentPoints.push_back(StrokePoint{p.x(), p.y()});
        m_currentPathItems.push_back(PathItem{c.x(), c.y()});
        m_currentContent = path;
    } else {
        // m_currentContent is still null, so drawing() and endDraw() ignore the rest of this
        // gesture.
        m_isDrawing = false; // no stroke starts with this tool
        return;
    }
    m_currentContent->paint = paint;
    // This is the place the record will get in the history, because endDraw() first cuts off
    // undone strokes and then appends. The lasso never becomes a stroke, so it gets no index.
    if (type != PaintType::selectPenNew)
        m_currentContent->currentIndex = m_currentIndex;
    m_currentRecord.paintType = paintTypeName(type);
}

void DrawingController::drawing(const QPointF &point, double pressure)
{
    // Null after a refused start or after cancelDraw(); the moves that still arrive are ignored.
    if (!m_currentContent)
        return;
    const QPointF p = toBoard(point);
    // A tool changed during the stroke does not change how the stroke grows:
    // it keeps its own kind to the end.
    const PaintType type = m_currentContent->type;
    // The pen keeps each sample and is smoothed at the end, a shape just moves its end point and
    // collects no path, and the other kinds go through the distance filter of takeLinePoint().
    if (type == PaintType::smoothLine)
        appendPenPoint(p, pressure);
    else if (isShapeType(type))
        static_cast<ShapeContent &>(*m_currentContent).endPoint = p;
    else
        takeLinePoint(p);
    refreshUp();
}

void DrawingController::appendPenPoint(const QPointF &p, double pressure)
{
    auto &line = static_cast<SmoothLine &>(*m_currentContent);
    line.path.lineTo(p);
    StrokePoint point{p.x(), p.y()};
    if (pressure != 0 && !isPhone())
        point.w = roundTo2(pressure);
    line.points.push_back(point);
    m_currentPoints.push_back(point);
    const QPointF c = p + m_viewOffset;
    // No width is stored here even with pressure: finishPenWidths() builds all path items again
    // from m_currentPoints.
    m_currentPathItems.push_back(PathItem{c.x(), c.y()});
    m_range.grow(c);
}

// Freehand moves closer than √3 to the last captured point are skipped. A
// single move farther than the limit is held back as a likely stray sample;
// when the next move lies within the limit of it, the pointer really went there
// and both are taken, so a fast stroke is never cut short.
void DrawingController::takeLinePoint(const QPointF &p)
{
    const auto take = [this](const QPointF &q) {
        static_cast<PathContent &>(*m_currentContent).path.lineTo(q);
        m_currentPoints.push_back(StrokePoint{q.x(), q.y()});
        const QPointF c = q + m_viewOffset;
        m_currentPathItems.push_back(PathItem{c.x(), c.y()});
        m_range.grow(c);
    };
    // There is at least one point, put in by startDraw().
    const QPointF last = m_currentPoints.back().pos();
    const double d2 = squaredDistance(last, p);
    if (d2 > kMaxMoveSquared) {
        if (m_pendingJump && squaredDistance(*m_pendingJump, p) <= kMaxMoveSquared) {
            const QPointF jump = *m_pendingJump;
            m_pendingJump.reset();
            take(jump);
            if (squaredDistance(jump, p) >= kMinMoveSquared)
                take(p);
        } else {
            // A second far move that is also far from the held one takes its place.
            m_pendingJump = p;
        }
        return;
    }
    // The pointer is back near the last captured point, so the held jump was a stray sample.
    m_pendingJump.reset();
    // Squares are compared: a limit of √3 means 3, so a step of (1, 1), which is 2, is skipped and
    // one of (2, 0), which is 4, is taken.
    if (d2 < kMinMoveSquared)
        return;
    take(p);
}

// Ends the gesture without a stroke. The history is untouched and the callback is not called, so
// no save is started.
void DrawingController::cancelDraw()
{
    if (!m_isDrawing && !m_currentContent)
        return;
    cleanCurrentData();
    refreshUp();
}

// Turns the captured pressures into drawn widths. The smoothed stroke replaces both the drawable's
// points, relative to the viewport, and the record's path items, on the whole board; the two stay
// equal in number and order. At least one captured point is required, and endDraw() makes sure of
// two.
void DrawingController::finishPenWidths(SmoothLine &line)
{
    const bool firstHasWidth = m_currentPoints.front().w.has_value();
    if (firstHasWidth) {
        m_currentRecord.widthType = 1;
        // From the third point on, a missing or zero pressure takes the one before it, or 0.7 if
        // that is missing too: 0.5, 0.6, none, none becomes 0.5, 0.6, 0.6, 0.6. Going forward lets
        // one value fill a whole gap.
        for (size_t i = 2; i < m_currentPoints.size(); ++i) {
            std::optional<double> &w = m_currentPoints[i].w;
            if (!w || *w == 0) {
                const std::optional<double> &previous = m_currentPoints[i - 1].w;
                w = previous && *previous != 0 ? *previous : 0.7;
            }
        }
    }
    const std::vector<StrokePoint> smoothed = StrokeOptimizer().optimizeStroke(m_currentPoints);
    line.points.clear();
    line.points.reserve(smoothed.size());
    m_currentPathItems.clear();
    m_currentPathItems.reserve(smoothed.size());
    const double base = line.paint.width;
    double prev = 0;
    bool pressure = firstHasWidth;
    for (size_t i = 0; i < smoothed.size(); ++i) {
        const StrokePoint &point = smoothed[i];
        StrokePoint board{roundTo2(point.x), roundTo2(point.y)};
        PathItem item{roundTo2(board.x + m_viewOffset.x()), roundTo2(board.y + m_viewOffset.y())};
        // The first smoothed point without pressure ends the widths for the rest of the stroke,
        // since the flag is never set again.
        if (!point.w)
            pressure = false;
        if (pressure) {
            const double p = roundTo2(*point.w);
            double width = pressureWidth(p, base);
            // prev stays 0 up to the seventh point, so the first seven widths are taken without
            // this limit. From the eighth on, a width may leave the one before it by no more than
            // kBrushPrecision.
            if (prev != 0) {
                if (width > prev + kBrushPrecision)
                    width = prev + kBrushPrecision;
                else if (width < prev - kBrushPrecision)
                    width = prev - kBrushPrecision;
            }
            // Whatever the pressure, the width stays between half and three times the pen's: 1 to
            // 6 on a base of 2.
            if (width < base / 2)
                width = base / 2;
            else if (width > 3 * base)
                width = 3 * base;
            width = roundTo2(width);
            if (i >= 6)
                prev = width;
            if (width != 0) {
                board.w = width;
                item.w = width;
                item.flags |= PathItem::HasWidth;
            }
        }
        line.points.push_back(board);
        m_currentPathItems.push_back(item);
    }
}

void DrawingController::endDraw(const QPointF &point)
{
    if (!m_currentContent)
        return;
    const QPointF e = toBoard(point);
    // Must come before the stroke is stored, so that it lands at m_currentIndex. With five strokes
    // and two undone the index is 3: the history is cut to three, the new stroke becomes number 3
    // and the index goes to 4.
    updateHistory();
    const PaintType type = m_currentContent->type;
    if (type == PaintType::selectPenNew) {
        m_lassoBox = m_range.box();
        selectInsideLasso();
    } else if (type == PaintType::smoothLine) {
        // A tap with the pen and no move after it makes no stroke.
        if (m_currentPoints.size() < 2) {
            cleanCurrentData();
            refreshUp();
            return;
        }
        finishPenWidths(static_cast<SmoothLine &>(*m_currentContent));
        m_historyCenter.push_back(m_currentContent);
        refreshCenter();
    } else if (type == PaintType::eraser) {
        // An eraser clears only what lies beneath it in the deep layer.
        m_historyCenter.push_back(m_currentContent);
        // Moves the waiting center strokes down together with the eraser, in drawing order, so
        // that the eraser lies above them.
        updateHistoryFromCenter();
    } else {
        m_historyCenter.push_back(m_currentContent);
        refreshCenter();
    }
    m_lastDrawTime = Clock::now();

    StrokeRecord &record = m_currentRecord;
    record.endPoint = e + m_viewOffset;
    record.startPoint = m_startPoint + m_viewOffset;
    // The start is the centre and the distance to the end the radius, so the two points alone
    // would give bounds that are too small. Start (10, 10) and end (13, 14) give radius 5 and a
    // box from 5 to 15 in both directions.
    if (type == PaintType::circle) {
        const QPointF s = record.startPoint;
        const double r = std::sqrt(squaredDistance(s, record.endPoint));
        m_range.grow(s.x() - r, s.y() - r);
        m_range.grow(s.x() + r, s.y() + r);
    }
    m_range.grow(record.endPoint);
    record.color = m_drawConfig.toolColor(type);
    record.thickness = m_drawConfig.toolWidth(type);
    record.path = m_currentPathItems;
    // Set for shapes as well, although their list of path items is empty.
    record.hasPath = true;
    record.bounds = m_range.box();

    if (type == PaintType::selectPenNew) {
        // The lasso's own outline goes in as the last entry, so that it is shown and moved along
        // with the strokes. selectSave() relies on this position to leave it out of the history.
        // With nothing selected it is dropped.
        if (!m_selection.empty()) {
            SelectedStroke lasso;
            lasso.index = m_currentIndex;
            lasso.ori = record;
            lasso.moved = record;
            lasso.drawable = m_currentContent;
            m_selection.push_back(std::move(lasso));
        }
        m_isDeepDirty = true;
        refreshUp();
        refreshDeep();
        refreshSelect();
        cleanCurrentData();
        callDrawCallback(true, true);
        // The lasso adds nothing to the history and does not move m_currentIndex.
        return;
    }

    record.path.pack();
    m_history.push_back(storedStrokeOf(record));
    m_drawables.resize(m_history.size());
    // What was just drawn serves as the drawable of the new stroke, but only if the cache belongs
    // to this offset and theme; otherwise the slot stays empty until the cache is made again.
    if (m_drawablesOffset == m_viewOffset && m_drawablesDark == isDark())
        m_drawables.back() = m_currentContent;
    ++m_currentIndex;
    updateMaxSecond(record.bounds);
    cleanCurrentData();
    refreshUp();
    callDrawCallback(true);
}

// The extents only grow here; undo() does not take them back. Decimals are cut off, so a right
// edge of 120.9 counts as 120.
void DrawingController::updateMaxSecond(const StrokeBox &box)
{
    m_maxRight = std::max(m_maxRight, int(box.right));
    m_maxBottom = std::max(m_maxBottom, int(box.bottom));
}

// ---- History

bool DrawingController::updateHistoryFromCenter()
{
    if (m_historyCenter.empty())
        return false;
    // Added at the end, which keeps the drawing order: a center stroke is newer than what the deep
    // list holds.
    m_historyRender.insert(m_historyRender.end(), m_historyCenter.begin(), m_historyCenter.end());
    m_historyCenter.clear();
    refreshCenter();
    refreshDeep();
    return true;
}

// Cuts off the strokes that undo() left behind m_currentIndex, after which redo() has nothing to
// bring back. Their drawables go too, or the next stroke at the same index could be shown with an
// old one.
void DrawingController::updateHistory()
{
    if (m_currentIndex >= int(m_history.size()))
        return;
    m_history.truncate(size_t(m_currentIndex));
    if (m_drawables.size() > m_history.size())
        m_drawables.resize(m_history.size());
    updateRenderHistory();
    callDrawCallback(true);
}

// The strokes stay in the history; only the count of those shown goes down, which is what lets
// redo() bring them back.
void DrawingController::undo()
{
    completeRenderList();
    // Moved strokes live in the selection until they are saved, so they are written into the
    // history before the deep list is built from it.
    ensureSelectSave();
    if (m_currentIndex <= 0 || m_readOnly)
        return;
    --m_currentIndex;
    updateRenderHistory();
    callDrawCallback(true);
}

void DrawingController::redo()
{
    completeRenderList();
    ensureSelectSave();
    if (m_currentIndex >= int(m_history.size()) || m_readOnly)
        return;
    ++m_currentIndex;
    updateRenderHistory();
    callDrawCallback(true);
}

// Empties the history itself, so neither undo() nor redo() brings the strokes back. A read-only
// board is left as it is.
void DrawingController::clear()
{
    if (m_readOnly)
        return;
    // Without these two a completion still running would find its job number unchanged and add to
    // the emptied board.
    m_partialBox.reset();
    m_completionJob = 0;
    m_historyRender.clear();
    m_historyCenter.clear();
    m_history.clear();
    m_drawables.clear();
    m_selection.clear();
    m_currentIndex = 0;
    m_maxRight = 0;
    m_maxBottom = 0;
    renderChanged();
    refreshCenter();
    refreshDeep();
    callDrawCallback(true);
}

// The list is held for the whole call while several threads turn strokes into texts, each into its
// own slot, so the result keeps the list's order.
std::vector<std::string> DrawingController::getHistoryData() const
{
    const StrokeList list = strokeList();
    std::vector<std::string> texts(list.size());
    runInParts(texts.size(), [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            list.source()->appendText(i, texts[i]);
    });
    return texts;
}

// Each stroke becomes a string inside the array, not a nested object; the setRenderHistory() that
// takes JSON expects this form.
nlohmann::ordered_json DrawingController::historyDataJson() const
{
    std::vector<std::string> texts = getHistoryData();
    OrderedJson list = OrderedJson::array();
    list.get_ref<OrderedJson::array_t &>().reserve(texts.size());
    for (std::string &text : texts)
        list.push_back(std::move(text));
    return list;
}

// Empties the slot of each stroke and notes which offset and theme the next drawables are made
// for. Both are built into a drawable, so a change of either makes all of them useless.
void DrawingController::invalidateDrawables()
{
    m_drawables.assign(m_history.size(), nullptr);
    m_drawablesOffset = m_viewOffset;
    m_drawablesDark = isDark();
}

// Makes a stroke's drawable on first use and keeps it. The index must lie within the history. The
// result can be null; its slot then stays empty and the next call tries again.
PaintContentPtr DrawingController::drawableOf(int index)
{
    if (m_drawablesOffset != m_viewOffset || m_drawablesDark != isDark())
        invalidateDrawables();
    if (m_drawables.size() < m_history.size())
        m_drawables.resize(m_history.size());
    PaintContentPtr &slot = m_drawables[size_t(index)];
    if (!slot)
        slot = dataToPaintContent(m_history[size_t(index)], index, m_viewOffset, isDark());
    return slot;
}

// Fills, on several threads, the slots rebuildRenderList() is about to ask for. The test in the
// loop must therefore match the one there; a stroke missed here is still made by drawableOf(),
// only more slowly.
void DrawingController::makeMissingDrawables(const StrokeBox &view)
{
    if (m_drawablesOffset != m_viewOffset || m_drawablesDark != isDark())
        invalidateDrawables();
    if (m_drawables.size() < m_history.size())
        m_drawables.resize(m_history.size());
    std::vector<int> missing;
    for (int i = 0; i < m_currentIndex; ++i) {
        const StrokeRecord &record = m_history[size_t(i)];
        if (!m_drawables[size_t(i)] && !record.isPicture() && record.readable && boxMeets(record.bounds, view))
            missing.push_back(i);
    }
    if (missing.size() < 256)
        return; // made one by one as they are needed
    // Read once before the threads start. They write to different slots of a vector that is not
    // resized meanwhile, so they need no lock.
    const QPointF offset = m_viewOffset;
    const bool dark = isDark();
    runInParts(missing.size(), [&](size_t from, size_t to) {
        for (size_t k = from; k < to; ++k) {
            const int i = missing[k];
            m_drawables[size_t(i)] = dataToPaintContent(m_history[size_t(i)], i, offset, dark);
        }
    });
}

namespace {

// Whether the ink of a stroke with the points' bounds `b` may reach into `box`.
bool inkMayReach(const StrokeBox &b, const StrokeBox &box)
{
    // The bounds are those of the points while the ink has a width, so they are widened by this
    // much on each side.
    constexpr double reach = DrawingController::kInkReach;
    return b.left - reach <= box.right && b.right + reach >= box.left && b.top - reach <= box.bottom
        && b.bottom + reach >= box.top;
}

} // namespace

// Splits the strokes of the viewport in two: with `near` those whose ink may reach the box,
// without it the rest. No index is in both, and together they are the strokes rebuildRenderList()
// considers. The indexes rise, which keeps the drawing order.
std::vector<int> DrawingController::strokesNear(const StrokeBox &box, bool near) const
{
    const StrokeBox view = viewBox();
    std::vector<int> indexes;
    for (int i = 0; i < m_currentIndex; ++i) {
        const StrokeRecord &record = m_history[size_t(i)];
        if (!record.isPicture() && record.readable && boxMeets(record.bounds, view)
            && inkMayReach(record.bounds, box) == near)
            indexes.push_back(i);
    }
    return indexes;
}

// Builds the deep list from the strokes near the shown box only, so that a big board appears
// early; startRenderCompletion() sees to the others. The caller has to refresh the deep layer.
void DrawingController::buildPartialRenderList(const StrokeBox &shown)
{
    m_completionJob = 0; // a completion of a list before is dropped
    updateHistoryFromCenter();
    m_historyRender.clear();
    if (m_drawablesOffset != m_viewOffset || m_drawablesDark != isDark())
        invalidateDrawables();
    if (m_drawables.size() < m_history.size())
        m_drawables.resize(m_history.size());
    const std::vector<int> near = strokesNear(shown, true);
    const QPointF offset = m_viewOffset;
    const bool dark = isDark();
    runInParts(near.size(), [&](size_t from, size_t to) {
        for (size_t k = from; k < to; ++k) {
            const auto i = size_t(near[k]);
            if (!m_drawables[i])
                m_drawables[i] = dataToPaintContent(m_history[i], int(i), offset, dark);
        }
    });
    m_historyRender.reserve(near.size());
    for (const int i : near) {
        if (const PaintContentPtr &drawable = m_drawables[size_t(i)])
            m_historyRender.push_back(drawable);
    }
    renderChanged();
    // From here on the list counts as partial: completeRenderList() and startRenderCompletion() do
    // nothing without this box.
    m_partialBox = shown;
    // Started by the board's view once the part is painted; by this timer when no paint comes.
    QTimer::singleShot(kCompletionWaitMs, this, [this] { startRenderCompletion(); });
}

// Makes a partial list whole at once, on the calling thread. It is called before a stroke starts,
// before undo and redo, before the viewport moves, and when the completion's worker is done.
void DrawingController::completeRenderList()
{
    if (!m_partialBox)
        return;
    // Copied first, because rebuildRenderList() clears the box and gives a new generation. The
    // stored result says which list became which, and what part of it was there before.
    const RenderCompletion completion{m_renderGeneration, 0, *m_partialBox};
    rebuildRenderList();
    m_renderCompletion = RenderCompletion{completion.from, m_renderGeneration, completion.box};
}

void DrawingController::startRenderCompletion()
{
    // Both the timer and the board's view may ask; the second call finds a job running or the list
    // complete.
    if (!m_partialBox || m_completionJob != 0)
        return;
    struct Job
    {
        StrokeHistory records; // shares the history's strokes as they are now
        std::vector<int> indexes;
        std::vector<PaintContentPtr> made;
    };
    auto job = std::make_shared<Job>();
    job->records = m_history;
    job->indexes = strokesNear(*m_partialBox, false);
    // The count starts at 1, so 0 is free to mean that no completion is running.
    const quint64 number = m_completionJob = ++m_completionJobs;
    const QPointF offset = m_viewOffset;
    const bool dark = isDark();
    auto *watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher, job, number, offset, dark] {
        watcher->deleteLater();
        std::vector<PaintContentPtr> made = std::move(job->made);
        // A rebuild meanwhile has set the job number to 0, and a new viewport or theme makes the
        // drawables useless; in such cases the result is not taken.
        if (m_completionJob == number && m_partialBox && offset == m_viewOffset && offset == m_drawablesOffset
            && dark == isDark() && dark == m_drawablesDark) {
            // Nothing changes the strokes while the list is partial (it is completed first), but a
            // record replaced meanwhile would be made again below.
            for (size_t k = 0; k < job->indexes.size(); ++k) {
                const auto i = size_t(job->indexes[k]);
                if (i < m_history.size() && i < m_drawables.size() && !m_drawables[i]
                    && &m_history.stroke(i) == &job->records.stroke(i))
                    m_drawables[i] = std::move(made[k]);
            }
            m_completionJob = 0;
            // The worker's drawables are in the cache now, so this mainly gathers them in order.
            completeRenderList();
            emit renderListCompleted();
        } else if (m_completionJob == number) {
            // The result no longer fits the board; with the number cleared, a later call can start
            // another completion.
            m_completionJob = 0;
        }
        // Drawables not taken are let go of on a worker.
        (void)QtConcurrent::run(&boardWorkers(), [made = std::move(made)]() mutable { made.clear(); });
    });
    // The worker uses only the job and copied values, never a member, so the controller can go on
    // changing. The result is sized first because the threads write into it by index.
    watcher->setFuture(QtConcurrent::run(&boardWorkers(), [job, offset, dark] {
        job->made.resize(job->indexes.size());
        runInParts(job->indexes.size(), [&](size_t from, size_t to) {
            for (size_t k = from; k < to; ++k) {
                const int i = job->indexes[k];
                job->made[k] = dataToPaintContent(job->records[size_t(i)], i, offset, dark);
            }
        });
    }));
}

// For callers that want the deep layer painted anew; completeRenderList() and the viewport handler
// use rebuildRenderList() alone and decide about the refresh themselves.
void DrawingController::updateRenderHistory()
{
    rebuildRenderList();
    refreshDeep();
}

void DrawingController::rebuildRenderList()
{
    // The whole list is built: a partial one and a completion on its way are dropped.
    m_partialBox.reset();
    m_completionJob = 0;
    // Strokes waiting in the center list have their records in the history too. Left there, an
    // undone one would still be shown and the others would be shown twice.
    updateHistoryFromCenter();
    m_historyRender.clear();
    const StrokeBox view = viewBox();
    makeMissingDrawables(view);
    for (int i = 0; i < m_currentIndex; ++i) {
        // Only the first m_currentIndex records are walked, so undone strokes stay out. Pictures
        // and unreadable strokes keep their place in the history but get no drawable.
        const StrokeRecord &record = m_history[size_t(i)];
        if (record.isPicture() || !record.readable)
            continue;
        if (!boxMeets(record.bounds, view))
            continue;
        if (PaintContentPtr drawable = drawableOf(i))
            m_historyRender.push_back(std::move(drawable));
    }
    renderChanged();
}

// Changes the numbers only. m_drawablesOffset keeps the old offset, and that difference is how
// drawableOf() and the builders notice that the cache is out of date.
void DrawingController::setViewport(const QPointF &offset, double width, double height)
{
    m_pendingViewport.reset(); // a viewport being prepared is dropped
    if (offset == m_viewOffset && width == m_viewWidth && height == m_viewHeight)
        return;
    m_viewOffset = offset;
    m_viewWidth = width;
    m_viewHeight = height;
    m_viewLeft = offset.x();
    m_viewTop = offset.y();
    m_viewRight = m_viewLeft + width;
    m_viewBottom = m_viewTop + height;
}

void DrawingController::setRenderHistory(const QPointF &offset, double width, double height)
{
    // The same viewport with its drawables as they are: the deep list stays as it is.
    if (!m_pendingViewport && offset == m_viewOffset && width == m_viewWidth && height == m_viewHeight
        && m_drawablesOffset == m_viewOffset && m_drawablesDark == isDark())
        return;
    // Done for the old viewport, since that one may stay in use while the new one is prepared.
    completeRenderList();
    if (prepareViewport(offset, width, height))
        return;
    setViewport(offset, width, height);
    updateRenderHistory();
}

// True means the new viewport comes later: the old one stays in force until the worker is done and
// viewportChanged() is sent. False means the caller must take the new one at once.
bool DrawingController::prepareViewport(const QPointF &offset, double width, double height)
{
    if (m_pendingViewport && m_pendingViewport->offset == offset && m_pendingViewport->width == width
        && m_pendingViewport->height == height)
        return true; // on its way
    m_pendingViewport.reset();
    // Only a step to a neighbouring part: the viewport the board keeps meanwhile still holds the
    // part in view. (A jump far away is taken at once.)
    const bool near = width == m_viewWidth && height == m_viewHeight
        && std::abs(offset.x() - m_viewOffset.x()) <= width / 5 + 0.5
        && std::abs(offset.y() - m_viewOffset.y()) <= height / 5 + 0.5;
    // A step may be up to a fifth of the size: at a width of 1000 the offset may go from 0 to 200,
    // but not to 250. If the drawables are already out of date, the old viewport cannot be kept
    // meanwhile.
    if (!near || offset == m_viewOffset || m_drawablesOffset != m_viewOffset || m_drawablesDark != isDark())
        return false;
    const StrokeBox view{offset.x(), offset.x() + width, offset.y(), offset.y() + height};
    struct Job
    {
        StrokeHistory records; // shares the history's strokes as they are now
        std::vector<int> indexes;
        std::vector<PaintContentPtr> made;
    };
    if (size_t(std::max(m_currentIndex, 0)) < asyncDrawables)
        return false; // too few strokes to be worth it
    auto job = std::make_shared<Job>();
    job->records = m_history;
    const int count = m_currentIndex;
    // By this number the finished handler tells whether its viewport is still the one wanted; a
    // later request or setViewport() replaces or clears it.
    const quint64 number = ++m_viewportJobs;
    m_pendingViewport = PendingViewport{offset, width, height, number};
    const bool dark = isDark();
    auto *watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher, job, number, dark, count] {
        watcher->deleteLater();
        const StrokeHistory records = std::move(job->records);
        std::vector<PaintContentPtr> made = std::move(job->made);
        if (!m_pendingViewport || m_pendingViewport->job != number) {
            // Dropped or replaced meanwhile.
            (void)QtConcurrent::run(&boardWorkers(), [made = std::move(made)]() mutable { made.clear(); });
            return;
        }
        // A copy, because setViewport() below clears m_pendingViewport.
        const PendingViewport pending = *m_pendingViewport;
        // Nothing but the viewport changes when no stroke waits in the center layer or is selected.
        const bool onlyMoved = m_historyCenter.empty() && m_selection.empty() && dark == isDark();
        // Taken before the new viewport replaces the old offset and generation; the new generation
        // is filled in at the end.
        const ViewportMove move{m_renderGeneration, 0, m_viewOffset};
        // Thousands of drawables of the old viewport are let go of on a worker.
        auto old = std::make_shared<std::vector<PaintContentPtr>>(std::move(m_drawables));
        // The deep list shares its drawables with the cache. Both must be handed over, or the last
        // reference would still be dropped on this thread.
        old->insert(old->end(), std::make_move_iterator(m_historyRender.begin()),
                    std::make_move_iterator(m_historyRender.end()));
        m_drawables.clear();
        m_historyRender.clear();
        (void)QtConcurrent::run(&boardWorkers(), [old = std::move(old)]() mutable { old.reset(); });
        setViewport(pending.offset, pending.width, pending.height);
        m_drawables.assign(m_history.size(), nullptr);
        m_drawablesOffset = m_viewOffset;
        m_drawablesDark = isDark();
        // The worker's result can stand as the list only if the same strokes, in the same number,
        // are shown as when it started.
        if (onlyMoved && count == m_currentIndex && m_history.sharesStrokes(records, size_t(count))) {
            // No stroke changed meanwhile: the worker's strokes are the render list.
            m_historyRender.reserve(job->indexes.size());
            for (size_t k = 0; k < job->indexes.size(); ++k) {
                if (made[k]) {
                    // The list takes its copy before the pointer is moved into the cache; the
                    // other way round it would get a null.
                    m_historyRender.push_back(made[k]);
                    m_drawables[size_t(job->indexes[k])] = std::move(made[k]);
                }
            }
            renderChanged();
        } else {
            if (dark == isDark()) {
                // A stroke changed meanwhile (moved, undone and drawn again) is made again below.
                for (size_t k = 0; k < job->indexes.size(); ++k) {
                    const auto i = size_t(job->indexes[k]);
                    if (i < m_history.size() && &m_history.stroke(i) == &records.stroke(i))
                        m_drawables[i] = std::move(made[k]);
                }
            }
            // Uses the slots filled above and makes only the others.
            rebuildRenderList();
        }
        // With nothing but the viewport changed, the board's view repaints what changed in view
        // when it follows (viewportChanged()); often nothing, the strokes in view being the same.
        if (onlyMoved)
            m_viewportMove = ViewportMove{move.from, m_renderGeneration, move.offset};
        else
            refreshDeep();
        // Sent last, when offset, size and list fit together: PaintBoard::followViewport() reads
        // them in answer to it.
        emit viewportChanged();
    });
    // A worker still waiting for its start belongs to a viewport replaced by this one.
    delete std::exchange(m_waitingWorker, {}).watcher;
    m_waitingWorker.watcher = watcher;
    m_waitingWorker.job = number;
    // Kept as a function and not run yet, so that the worker does not compete with the frame being
    // drawn; startViewportWorker() runs it.
    m_waitingWorker.start = [watcher, job, offset, dark, view, count] {
        watcher->setFuture(QtConcurrent::run(&boardWorkers(), [job, offset, dark, view, count] {
            // The strokes that meet the new viewport, found here too: a walk over every record of a big
            // board is itself a few milliseconds.
            for (int i = 0; i < count; ++i) {
                const StrokeRecord &record = job->records[size_t(i)];
                if (!record.isPicture() && record.readable && boxMeets(record.bounds, view))
                    job->indexes.push_back(i);
            }
            job->made.resize(job->indexes.size());
            runInParts(job->indexes.size(), [&](size_t from, size_t to) {
                for (size_t k = from; k < to; ++k) {
                    const int i = job->indexes[k];
                    job->made[k] = dataToPaintContent(job->records[size_t(i)], i, offset, dark);
                }
            });
        }));
    };
    // Starts the worker if nothing has done so by then; if it was started earlier, this finds
    // nothing waiting.
    QTimer::singleShot(kViewportWorkerWaitMs, this, [this] { startViewportWorker(); });
    return true;
}

// Takes the waiting worker out first, so that it is started or deleted exactly once however often
// this is called.
void DrawingController::startViewportWorker()
{
    WaitingWorker waiting = std::exchange(m_waitingWorker, {});
    if (!waiting.watcher)
        return;
    // A watcher that never got a future never reports finished, so the handler's deleteLater()
    // would not come and it has to be deleted here.
    if (m_pendingViewport && m_pendingViewport->job == waiting.job)
        waiting.start();
    else
        delete waiting.watcher; // dropped before it started
}

void DrawingController::setRenderHistory(const QPointF &offset, double width, double height,
                                         const std::vector<std::string> &historyIn)
{
    // Set before loading, because historyLoaded() notes the current offset as the one the
    // drawables are made for.
    setViewport(offset, width, height);
    std::vector<std::string_view> texts(historyIn.begin(), historyIn.end());
    loadHistory(texts);
    updateRenderHistory();
}

void DrawingController::setRenderHistory(const QPointF &offset, double width, double height,
                                         const StrokeList &historyIn, const std::optional<StrokeBox> &shownFirst)
{
    setViewport(offset, width, height);
    // When the strokes can be adopted no text is read. Otherwise they go through their texts, and
    // loadHistory() calls historyLoaded() itself.
    if (m_history.adopt(historyIn)) {
        historyLoaded();
    } else {
        const std::vector<std::string> texts = historyIn.texts();
        loadHistory(std::vector<std::string_view>(texts.begin(), texts.end()));
    }
    // A partial list needs both a box to begin with and at least asyncDrawables strokes; smaller
    // boards are built in one go.
    if (shownFirst && size_t(std::max(m_currentIndex, 0)) >= asyncDrawables) {
        buildPartialRenderList(*shownFirst);
        refreshDeep();
    } else {
        updateRenderHistory();
    }
}

void DrawingController::setRenderHistory(const QPointF &offset, double width, double height,
                                         const nlohmann::ordered_json &historyIn)
{
    setViewport(offset, width, height);
    std::vector<std::string_view> texts;
    // Anything but an array gives an empty history.
    if (historyIn.is_array()) {
        texts.reserve(historyIn.size());
        for (const OrderedJson &item : historyIn) {
            if (item.is_string())
                texts.emplace_back(item.get_ref<const std::string &>());
            else
                qCWarning(lcDrawingBoard) << "a stroke that is not a text is left out";
        }
    }
    loadHistory(texts);
    updateRenderHistory();
}

// Replaces the whole history. Null strokes are dropped and the others close up, so the texts "a",
// "", "b" put a at index 0 and b at index 1.
void DrawingController::loadHistory(const std::vector<std::string_view> &texts)
{
    m_history.clear();
    for (StoredStrokePtr &stroke : readStrokes(texts)) {
        if (stroke)
            m_history.push_back(std::move(stroke));
    }
    historyLoaded();
}

// Brings everything derived from the history in line after it was replaced: the lists and the
// selection are emptied, the extents grow to hold the content and the cache starts empty.
void DrawingController::historyLoaded()
{
    m_historyRender.clear();
    m_historyCenter.clear();
    m_selection.clear();
    for (size_t i = 0; i < m_history.size(); ++i) {
        const StrokeRecord &record = m_history[i];
        if (!record.readable)
            qCWarning(lcDrawingBoard) << "stroke" << i << "cannot be read; it is kept as stored";
        if (record.isPicture()) {
            pictureToPaintContent(record);
            m_maxRight = std::max(m_maxRight, int(record.pictureWidth));
            m_maxBottom = std::max(m_maxBottom, int(record.pictureHeight));
        } else if (record.readable) {
            updateMaxSecond(record.bounds);
        }
    }
    // All loaded strokes count as shown, so there is nothing to redo at first.
    m_currentIndex = int(m_history.size());
    invalidateDrawables();
}

void DrawingController::pictureToPaintContent(const StrokeRecord &record)
{
    m_bgWidth = record.pictureWidth;
    m_bgHeight = record.pictureHeight;
    // The reference is a local path, then "||" and an address: "{FILE}/a.png||address" gives
    // "file/a.png". Without "||" the first and last part are the same, and the size test below
    // prevents a download.
    const QStringList parts = record.picture.split(QStringLiteral("||"));
    QString local = parts.first();
    local.replace(QStringLiteral("{FILE}"), QStringLiteral("file"));
    // Only a plain file name inside the attachment folder is read.
    const QString prefix = QStringLiteral("file/");
    if (!local.startsWith(prefix) || !isSafeFileName(local.mid(prefix.size()))) {
        qCWarning(lcDrawingBoard) << "background picture reference refused";
        return;
    }
    if (checkFile(local)) {
        m_bgImage = readImage(local);
        // PaintBoard listens to the config's change signal to read the background and its size
        // again.
        m_drawConfig.notify();
        return;
    }
    const QUrl url(parts.last());
    const QString name = url.path().section(QLatin1Char('/'), -1);
    // A download needs a downloader, a second part, a web address and a plain file name at the end
    // of its path; otherwise the board goes without the picture.
    if (!m_downloads || parts.size() < 2 || !(url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"))
        || !isSafeFileName(name))
        return;
    const QString target = getLocalPath() + QStringLiteral("/file/") + name;
    // The callback may come much later. It captures `this` as well, but uses it only while the
    // flag exists and is true.
    std::weak_ptr<bool> alive = m_alive;
    m_downloads->download(url, target, [this, alive, local](bool ok) {
        const std::shared_ptr<bool> living = alive.lock();
        if (!ok || !living || !*living)
            return;
        if (std::optional<QByteArray> bytes = readImage(local)) {
            m_bgImage = std::move(bytes);
            m_drawConfig.notify();
        }
    });
}

// ---- Lasso

void DrawingController::updateBoxRange(const QPointF &point)
{
    m_boxRange.grow(point);
}

// Tests the path in runs of ten points, each by its own box. A long bent stroke can thus have
// bounds that meet the lasso's box and still not be selected, if no run comes near. 34 points give
// three full runs and one of four.
bool DrawingController::isInRangeThird(const PathItems &path)
{
    size_t inChunk = 0;
    for (const PathItem &item : path) {
        if (inChunk == 0)
            m_boxRange.reset();
        updateBoxRange(item.point());
        if (++inChunk == 10) {
            inChunk = 0;
            if (boxMeets(m_boxRange.box(), m_lassoBox))
                return true;
        }
    }
    // The run left over at the end; an empty path has none and gives false.
    return inChunk > 0 && boxMeets(m_boxRange.box(), m_lassoBox);
}

// Selects by boxes, not by the lasso's outline: the bounds of a stroke have to meet the lasso's.
// endDraw() has already cut off undone strokes, so the whole history can be walked.
void DrawingController::selectInsideLasso()
{
    auto &lasso = static_cast<PathContent &>(*m_currentContent);
    lasso.path.lineTo(m_startPoint);
    refreshUp();
    // Strokes still in the center list have to be in the deep list for the search below to find
    // and hide them.
    updateHistoryFromCenter();
    m_selection.clear();
    for (size_t i = 0; i < m_history.size(); ++i) {
        const StrokeRecord &record = m_history[i];
        if (record.isPicture() || !record.readable)
            continue;
        if (!boxMeets(record.bounds, m_lassoBox))
            continue;
        if (isFreehandType(record.paintType) && record.path.size() > 30 && !isInRangeThird(record.path))
            continue;
        SelectedStroke selected;
        selected.index = int(i);
        selected.ori = record;
        selected.moved = record;
        const auto shown = std::find_if(m_historyRender.begin(), m_historyRender.end(), [i](const PaintContentPtr &d) {
            return d->type != PaintType::empty && d->currentIndex == int(i);
        });
        // An Empty takes the stroke's place, so that it is not shown twice while it is moved and
        // keeps its place in the drawing order. It carries the same index, by which selectSave()
        // finds it again.
        if (shown != m_historyRender.end()) {
            selected.drawable = *shown;
            auto placeholder = std::make_shared<Empty>();
            placeholder->paint = (*shown)->paint;
            placeholder->currentIndex = int(i);
            *shown = placeholder;
            renderChanged();
        } else {
            // Not in the deep list (outside the viewport): nothing to hide, but the
            // selection still shows and moves it.
            selected.drawable = dataToPaintContent(record, int(i), m_viewOffset, isDark());
        }
        m_selection.push_back(std::move(selected));
    }
}

// The shift is measured from the start of the gesture and applied to `ori`, so repeated calls do
// not add up: from origin (10, 10), the points (12, 10) and (15, 10) shift by 2 and then by 5, not
// by 7.
void DrawingController::selectMove(const QPointF &origin, const QPointF &point)
{
    const QPointF d = point - origin;
    for (SelectedStroke &selected : m_selection) {
        selected.moved = movedRecord(selected.ori, d);
        selected.drawable = dataToPaintContent(selected.moved, selected.index, m_viewOffset, isDark());
    }
    refreshSelect();
}

// Makes the place reached the start of the next gesture. The history learns of it only in
// selectSave().
void DrawingController::selectMoveEnd()
{
    for (SelectedStroke &selected : m_selection)
        selected.ori = selected.moved;
}

void DrawingController::selectSave()
{
    if (!m_selection.empty()) {
        // Stops before the last entry, which is the lasso's outline and not a stroke.
        for (size_t k = 0; k + 1 < m_selection.size(); ++k) {
            const SelectedStroke &selected = m_selection[k];
            const int a = selected.index;
            if (a < 0 || a >= int(m_history.size()))
                continue;
            // Replaced at the same index, so the drawing order and m_currentIndex stay as they
            // are.
            m_history.replace(size_t(a), storedStrokeOf(selected.ori));
            PaintContentPtr drawable = dataToPaintContent(selected.ori, a, m_viewOffset, isDark());
            // A cache made for another offset or theme is left alone; it is emptied before its
            // next use anyway.
            if (m_drawables.size() > size_t(a) && m_drawablesOffset == m_viewOffset && m_drawablesDark == isDark())
                m_drawables[size_t(a)] = drawable;
            // Puts the moved drawable where the placeholder stands, or removes the entry if none
            // could be made. erase() returns the next position, so the iterator moves on only in
            // the other two cases.
            for (auto it = m_historyRender.begin(); it != m_historyRender.end();) {
                if ((*it)->currentIndex != a) {
                    ++it;
                } else if (drawable) {
                    *it++ = drawable;
                } else {
                    it = m_historyRender.erase(it);
                }
            }
        }
    }
    m_isHistoryChanged = true;
    m_isDeepDirty = true;
    renderChanged();
    m_selection.clear();
    refreshSelect();
    refreshDeep();
    callDrawCallback(true, true);
}

// Spares undo() and redo() the refreshes and the change callback when nothing is selected.
void DrawingController::ensureSelectSave()
{
    if (!m_selection.empty())
        selectSave();
}

// Includes the lasso's outline. Entries without a drawable are left out, so positions here need
// not match those in m_selection.
std::vector<PaintContentPtr> DrawingController::historySelected() const
{
    std::vector<PaintContentPtr> list;
    list.reserve(m_selection.size());
    for (const SelectedStroke &selected : m_selection) {
        if (selected.drawable)
            list.push_back(selected.drawable);
    }
    return list;
}

// ---- Settings

void DrawingController::setPaintType(PaintType type)
{
    if (type == m_drawConfig.paintType())
        return;
    updateHistoryFromCenter();
    DrawConfig::Change change;
    change.paintType = type;
    // The light pen and the lasso leave the normal colour alone; the other tools get the last
    // colour back, or black if there is none.
    if (type != PaintType::lightPen && type != PaintType::selectPenNew)
        change.normalColor = m_drawConfig.lastColor().value_or(QColor(0xFF000000u));
    m_drawConfig.set(change);
}

// An equal value returns early here, as in setLastColor(), setColor() and setIsDark(), so the
// config is not set for nothing.
void DrawingController::setThickness(double thickness)
{
    if (thickness == m_drawConfig.thickness())
        return;
    DrawConfig::Change change;
    change.thickness = thickness;
    m_drawConfig.set(change);
}

void DrawingController::setLastColor(const QColor &color)
{
    if (m_drawConfig.lastColor() == color)
        return;
    DrawConfig::Change change;
    change.lastColor = color;
    m_drawConfig.set(change);
}

void DrawingController::setColor(const QColor &color, bool isPen)
{
    if (color == m_drawConfig.color())
        return;
    DrawConfig::Change change;
    change.color = color;
    change.isPen = isPen;
    m_drawConfig.set(change);
}

// The normal colour follows the theme, white on dark and black on light. The drawables are not
// touched: m_drawablesDark no longer matches, so they are made anew when next needed.
void DrawingController::setIsDark(bool dark)
{
    if (dark == m_drawConfig.isDark())
        return;
    DrawConfig::Change change;
    change.isDark = dark;
    change.normalColor = dark ? QColor(0xFFFFFFFFu) : QColor(0xFF000000u);
    m_drawConfig.set(change);
}

void DrawingController::setModeType(const QString &mode)
{
    m_modeType = mode;
}

void DrawingController::setPenType(const QString &type)
{
    m_penType = type;
}

void DrawingController::setLastPen()
{
    // The eraser is not remembered as a pen; a fixed white smooth line of 1.6 is stored in its
    // place.
    if (m_drawConfig.paintType() == PaintType::eraser) {
        m_lastPen = PaintType::smoothLine;
        m_lastPenWeight = 1.6;
        m_lastColor = QColor(0xFFFFFFFFu);
    } else {
        m_lastPen = m_drawConfig.paintType();
        m_lastPenWeight = m_drawConfig.thickness();
        m_lastColor = m_drawConfig.color();
    }
}

void DrawingController::removeLastPen()
{
    m_lastPen = PaintType::defaultPen;
    m_lastPenWeight = 0.0;
    // fromRgba() keeps the alpha of 0xDD, which QColor's constructor from a number would ignore.
    m_lastColor = QColor::fromRgba(0xDD000000u);
}

// An empty callback is ignored, so one that is set can be replaced but not removed here.
void DrawingController::setDrawCallback(DrawCallback callback)
{
    if (callback)
        m_drawCallback = std::move(callback);
}

void DrawingController::dispose()
{
    blockSignals(true); // the layer notifiers are gone
    // Workers may still be running; with the pending viewport and the job number gone, their
    // handlers let go of the results.
    m_pendingViewport.reset();
    m_partialBox.reset();
    m_completionJob = 0;
    m_historyRender.clear();
    m_historyCenter.clear();
    m_history.clear();
    m_drawables.clear();
    m_selection.clear();
    m_currentIndex = 0;
    m_maxRight = 0;
    m_maxBottom = 0;
    m_startPoint = QPointF();
    m_viewOffset = QPointF();
    renderChanged();
    *m_alive = false;
}

#include "moc_drawing_controller.cpp"
