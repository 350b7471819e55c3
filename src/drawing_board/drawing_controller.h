#pragma once

#include "drawing_board/draw_config.h"
#include "drawing_board/paint_contents/paint_content.h"
#include "drawing_board/stroke_box.h"
#include "drawing_board/stroke_history.h"
#include "drawing_board/stroke_record.h"
#include "store/json_util.h"

#include <QByteArray>
#include <QObject>
#include <QPointF>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class DownloadQueue;

// The whiteboard of the open note, without any widget: turns pointer input into
// strokes, keeps the history of finished strokes (each as a record and its
// stored text, see stroke_record.h), undo and redo, and the drawables of the
// four painted layers: deep (the history inside the viewport), center (strokes
// finished since the last merge), live (the stroke being drawn) and select (the
// lasso selection). Each layer has its own repaint signal.
//
// Board coordinates are the pointer's position on the board view; canvas
// coordinates are board coordinates plus `viewOffset`. Drawables use board
// coordinates, records canvas coordinates. Every pointer position is rounded to
// 2 decimals on entry.
class DrawingController : public QObject {
    Q_OBJECT
public:
    // One selected stroke: its history index, its record as at the start of the
    // current drag, the same record as moved by the drag, and its drawable. The
    // lasso itself is the last entry while anything is selected.
    struct SelectedStroke {
        int index = 0;
        StrokeRecord ori;
        StrokeRecord moved;
        PaintContentPtr drawable;
    };

    using DrawCallback = std::function<void(bool changed, bool needRefresh)>;

    explicit DrawingController(DrawConfig &drawConfig, QObject *parent = nullptr);
    ~DrawingController() override;

    // ---- Pointer input (board coordinates; pressure 0 when the device has none)
    void startDraw(const QPointF &point, double pressure);
    void drawing(const QPointF &point, double pressure);
    void endDraw(const QPointF &point);
    // Drops the stroke in progress without storing it (a second pointer went
    // down): nothing stays "drawing", so saving is not held up.
    void cancelDraw();

    // ---- History
    void undo();
    void redo();
    // Removes every stroke (not undoable). A stroke in progress stays.
    void clear();
    // The stored texts of the strokes in effect (below the history index): a
    // loaded text as it was read, the others as the record writer writes them.
    [[nodiscard]] std::vector<std::string> getHistoryData() const;
    // The same as the JSON list a note keeps in "paint".
    [[nodiscard]] nlohmann::ordered_json historyDataJson() const;
    // The same as the note keeps it: shares the history's strokes (no text is made).
    [[nodiscard]] StrokeList strokeList() const { return m_history.strokeList(size_t(std::max(m_currentIndex, 0))); }
    // Moves the center layer into the deep list; true when anything moved.
    bool updateHistoryFromCenter();
    // Drops undone records.
    void updateHistory();
    // Rebuilds the deep list from the history inside the viewport.
    void updateRenderHistory();
    // Sets the viewport and rebuilds the deep list; `historyIn` (stored texts)
    // replaces the history first when given.
    void setRenderHistory(const QPointF &offset, double width, double height);
    void setRenderHistory(const QPointF &offset, double width, double height,
                          const std::vector<std::string> &historyIn);
    // The same with a note's "paint" list (a JSON list of texts).
    void setRenderHistory(const QPointF &offset, double width, double height, const nlohmann::ordered_json &historyIn);
    // The same with the strokes a note holds: strokes the store read with this library's builder
    // (installStrokeListBuilder()) or that a board handed to the note are taken as they are.
    // `shownFirst` (canvas coordinates) is the part of the board the page shows first: on a big
    // board the deep list then holds at first only the strokes that may reach into it, and the
    // rest are made on a worker once that part is painted (see partialBox()).
    void setRenderHistory(const QPointF &offset, double width, double height, const StrokeList &historyIn,
                          const std::optional<StrokeBox> &shownFirst = std::nullopt);

    // ---- Lasso selection
    [[nodiscard]] bool isInRangeThird(const PathItems &path);
    void updateBoxRange(const QPointF &point);
    // Moves the selection by point - origin (both board coordinates), the whole
    // displacement since the drag began.
    void selectMove(const QPointF &origin, const QPointF &point);
    void selectMoveEnd();
    // Writes the moved records back into the history in place.
    void selectSave();
    void ensureSelectSave();

    // ---- Settings
    [[nodiscard]] DrawConfig &drawConfig() const { return m_drawConfig; }
    [[nodiscard]] PaintType paintType() const { return m_drawConfig.paintType(); }
    void setPaintType(PaintType type);
    void setThickness(double thickness);
    void setLastColor(const QColor &color);
    void setColor(const QColor &color, bool isPen);
    void setIsDark(bool dark);
    void setModeType(const QString &mode);
    void setPenType(const QString &type);
    void setLastPen();
    void removeLastPen();
    void setDrawCallback(DrawCallback callback);
    [[nodiscard]] QColor color() const { return m_drawConfig.color(); }
    [[nodiscard]] QColor penColor() const { return m_drawConfig.penColor(); }
    [[nodiscard]] bool active() const { return m_drawConfig.active(); }
    [[nodiscard]] bool isPhone() const { return m_drawConfig.isPhone(); }
    [[nodiscard]] QString modeType() const { return m_modeType; }
    [[nodiscard]] QString penType() const { return m_penType; }
    [[nodiscard]] PaintType lastPen() const { return m_lastPen; }
    [[nodiscard]] double lastPenWeight() const { return m_lastPenWeight; }
    [[nodiscard]] QColor lastColor() const { return m_lastColor; }

    // The download queue that fetches a missing background picture (none: no download).
    void setDownloadQueue(std::shared_ptr<DownloadQueue> queue) { m_downloads = std::move(queue); }

    void dispose();

    // A board whose stored strokes could not all be read shows what could be read and takes no
    // change: no stroke starts, and undo, redo and clear do nothing.
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    [[nodiscard]] bool isReadOnly() const { return m_readOnly; }

    // ---- What the layer painters and the note editor read
    [[nodiscard]] const std::vector<PaintContentPtr> &historyRender() const { return m_historyRender; }
    [[nodiscard]] const std::vector<PaintContentPtr> &historyCenter() const { return m_historyCenter; }
    [[nodiscard]] std::vector<PaintContentPtr> historySelected() const;
    [[nodiscard]] const std::vector<SelectedStroke> &selection() const { return m_selection; }
    [[nodiscard]] const StrokeHistory &historyRecords() const { return m_history; }
    [[nodiscard]] int currentIndex() const { return m_currentIndex; }
    [[nodiscard]] const PaintContentPtr &currentContent() const { return m_currentContent; }
    [[nodiscard]] const std::vector<StrokePoint> &currentPoints() const { return m_currentPoints; }
    [[nodiscard]] bool isDrawing() const { return m_isDrawing; }
    [[nodiscard]] qint64 lastDrawTime() const { return m_lastDrawTime; }
    [[nodiscard]] QPointF viewOffset() const { return m_viewOffset; }
    [[nodiscard]] double viewWidth() const { return m_viewWidth; }
    [[nodiscard]] double viewHeight() const { return m_viewHeight; }
    [[nodiscard]] StrokeBox viewBox() const { return {m_viewLeft, m_viewRight, m_viewTop, m_viewBottom}; }
    [[nodiscard]] int maxRight() const { return m_maxRight; }
    [[nodiscard]] int maxBottom() const { return m_maxBottom; }
    [[nodiscard]] bool isHistoryChanged() const { return m_isHistoryChanged; }
    void setIsHistoryChanged(bool changed) { m_isHistoryChanged = changed; }
    [[nodiscard]] bool isDeepDirty() const { return m_isDeepDirty; }
    // Changes whenever the deep list is rebuilt or changed in place, never when strokes are only
    // appended to it; unique across controllers, so a cache keyed by it never mixes two boards.
    [[nodiscard]] quint64 renderGeneration() const { return m_renderGeneration; }
    void setIsDeepDirty(bool dirty) { m_isDeepDirty = dirty; }
    [[nodiscard]] const std::optional<QByteArray> &bgImage() const { return m_bgImage; }
    [[nodiscard]] double bgWidth() const { return m_bgWidth; }
    [[nodiscard]] double bgHeight() const { return m_bgHeight; }

    // Largest change of pen width between successive points.
    static constexpr double kBrushPrecision = 0.05;
    // Squared distances of a freehand move from the last captured point that are taken.
    static constexpr double kMinMoveSquared = 3.0;
    static constexpr double kMaxMoveSquared = 80000.0;
    // On a board of at least this many strokes, a viewport that moves by at most a fifth of its size
    // (a page of the render area) gets its drawables made on a worker: the board keeps the viewport
    // it has, which still holds what is in view, until they are ready (viewportChanged()).
    static inline size_t asyncDrawables = 2048;
    // While the deep list holds only the strokes near the part of the board shown first (a big
    // board just opened): that part (canvas coordinates), inside which the list lacks no stroke.
    // Anything that needs the rest (a paint beyond it, a stroke, undo, redo, a moved viewport)
    // completes the list first; else a worker makes the rest once the part is painted.
    [[nodiscard]] const std::optional<StrokeBox> &partialBox() const { return m_partialBox; }
    // Makes the strokes the deep list lacks at once.
    void completeRenderList();
    // Starts making them on a worker (the board's view asks for it once the part shown first is
    // painted; a timer when no paint comes).
    void startRenderCompletion();
    // The last completion of the deep list (from the render generation before to the one after) and
    // the part in which the list was complete before it: a deep image of the list before keeps what
    // it holds there.
    struct RenderCompletion
    {
        quint64 from = 0;
        quint64 to = 0;
        StrokeBox box;
    };
    [[nodiscard]] const std::optional<RenderCompletion> &renderCompletion() const { return m_renderCompletion; }
    // How far beyond its points a stroke's ink may reach (the widest pen and the eraser).
    static constexpr double kInkReach = 100;
    // The longest a partial deep list waits for the paint that starts its completion (ms).
    static constexpr int kCompletionWaitMs = 300;
    // Whether a viewport is being prepared that way.
    [[nodiscard]] bool isViewportPending() const { return m_pendingViewport.has_value(); }
    // The worker of a viewport prepared that way starts once the frame of the step that asked for
    // it is out (its threads would take processors from that frame): the board's view starts it
    // after its paint, a timer when no paint comes.
    [[nodiscard]] bool isViewportWorkerWaiting() const { return m_waitingWorker.watcher != nullptr; }
    void startViewportWorker();
    // The last rebuild of the deep list that only followed such a viewport (no stroke changed with
    // it): the render generations before and after it and the viewport offset before.
    struct ViewportMove
    {
        quint64 from = 0;
        quint64 to = 0;
        QPointF offset;
    };
    [[nodiscard]] const std::optional<ViewportMove> &viewportMove() const { return m_viewportMove; }

signals:
    void upRepaint();
    void centerRepaint();
    void deepRepaint();
    void selectRepaint();
    // The viewport changed after the fact (a prepared viewport was taken).
    void viewportChanged();
    // A partial deep list was completed on a worker (see renderCompletion()): what the board shows
    // stays as it is.
    void renderListCompleted();

private:
    void cleanCurrentData();
    void refreshUp() { emit upRepaint(); }
    void refreshCenter() { emit centerRepaint(); }
    void refreshDeep() { emit deepRepaint(); }
    void refreshSelect() { emit selectRepaint(); }
    void renderChanged();
    void callDrawCallback(bool changed, bool needRefresh = false);
    void appendPenPoint(const QPointF &p, double pressure);
    void takeLinePoint(const QPointF &p);
    void finishPenWidths(SmoothLine &line);
    void selectInsideLasso();
    void updateMaxSecond(const StrokeBox &box);
    void loadHistory(const std::vector<std::string_view> &texts);
    // After the history was replaced: the background picture, the extent and the drawables.
    void historyLoaded();
    void setViewport(const QPointF &offset, double width, double height);
    // updateRenderHistory() without the repaint signal.
    void rebuildRenderList();
    // Builds the deep list of the strokes that may reach into `shown` only (see partialBox()).
    void buildPartialRenderList(const StrokeBox &shown);
    // The strokes of the viewport that may reach into `box`, or that may not.
    [[nodiscard]] std::vector<int> strokesNear(const StrokeBox &box, bool near) const;
    // Starts making the drawables of a nearby viewport on a worker; false when it is to be taken
    // at once (see asyncDrawables).
    bool prepareViewport(const QPointF &offset, double width, double height);
    // The drawable of history record `index` for the current viewport and theme, made once.
    PaintContentPtr drawableOf(int index);
    void invalidateDrawables();
    // Makes the drawables of the records in `view` that have none yet, on several
    // threads when there are many (a note opened, the viewport moved).
    void makeMissingDrawables(const StrokeBox &view);
    void pictureToPaintContent(const StrokeRecord &record);
    [[nodiscard]] bool isDark() const { return m_drawConfig.isDark(); }
    [[nodiscard]] QPointF toBoard(const QPointF &p) const;

    DrawConfig &m_drawConfig;
    DrawCallback m_drawCallback;

    // The records and, where a record does not give it back byte for byte (appendRecordText()),
    // their stored texts.
    StrokeHistory m_history;
    int m_currentIndex = 0;
    std::vector<PaintContentPtr> m_historyRender;
    std::vector<PaintContentPtr> m_historyCenter;
    std::vector<SelectedStroke> m_selection;
    // Drawables of the history records for the viewport offset and theme they were made for.
    std::vector<PaintContentPtr> m_drawables;
    // The viewport whose drawables are being made on a worker, and the number of its job.
    struct PendingViewport
    {
        QPointF offset;
        double width = 0;
        double height = 0;
        quint64 job = 0;
    };
    std::optional<PendingViewport> m_pendingViewport;
    // The worker of the viewport being prepared, not started yet (see startViewportWorker()).
    struct WaitingWorker
    {
        QObject *watcher = nullptr; // the job's watcher, let go of when the job is not started
        quint64 job = 0;
        std::function<void()> start;
    };
    WaitingWorker m_waitingWorker;
    std::optional<ViewportMove> m_viewportMove;
    std::optional<StrokeBox> m_partialBox;
    std::optional<RenderCompletion> m_renderCompletion;
    // The number of the completion job being made on a worker (0: none).
    quint64 m_completionJob = 0;
    quint64 m_completionJobs = 0;
    quint64 m_viewportJobs = 0;
    QPointF m_drawablesOffset;
    bool m_drawablesDark = false;

    PaintContentPtr m_currentContent;
    StrokeRecord m_currentRecord;
    std::vector<StrokePoint> m_currentPoints;
    std::vector<PathItem> m_currentPathItems;
    std::optional<QPointF> m_pendingJump;
    QPointF m_startPoint;
    RangeBox m_range;
    bool m_isDrawing = false;
    qint64 m_lastDrawTime = 0;

    QPointF m_viewOffset;
    double m_viewWidth = 0;
    double m_viewHeight = 0;
    double m_viewLeft = 0;
    double m_viewTop = 0;
    double m_viewRight = 0;
    double m_viewBottom = 0;
    StrokeBox m_lassoBox;
    RangeBox m_boxRange;
    int m_maxRight = 0;
    int m_maxBottom = 0;
    bool m_isHistoryChanged = false;
    bool m_readOnly = false;
    bool m_isDeepDirty = false;
    quint64 m_renderGeneration = 0;

    QString m_modeType = QStringLiteral("TOUCH");
    QString m_penType = QStringLiteral("TOUCH");
    PaintType m_lastPen = PaintType::defaultPen;
    double m_lastPenWeight = 0.0;
    QColor m_lastColor = QColor::fromRgba(0xDD000000u);

    std::optional<QByteArray> m_bgImage;
    double m_bgWidth = 0;
    double m_bgHeight = 0;
    std::shared_ptr<DownloadQueue> m_downloads;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
