#pragma once

#include "document/document_layout.h"
#include "document/mutable_document.h"
#include "document_editor/component_context.h"
#include "document_editor/component_extensions.h"
#include "document_editor/editor_palette.h"

#include <QGraphicsObject>
#include <QHash>
#include <QMarginsF>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

class BlockView;

// The text layer of a note page: one view per node of a MutableDocument, stacked in a column,
// except that adjacent nodes sharing a non-zero row-group number `ind` stand side by side in one
// row, each as wide as its weight `wid` allows. It is the editor's `DocumentLayout`: every
// conversion between points (this item's coordinates, origin at its top-left) and document
// positions goes through it.
//
// Geometry. Inside the padding the column starts with a 4-px spacer and ends with 300 px of blank
// space. Each block's slot holds its view 44 px from the slot's left edge and 6 px short of its
// right edge, and is at least 20 px high, with 6 px below the view. Rows are top-aligned; a band
// (lone block or row) is as high as its highest slot. A hidden node (`isShow` false) is a box of
// the outline colour as high as its stored height across its whole slot.
//
// How it stays fast on long notes:
// - Views are built when first needed and kept per node id until the node leaves the document;
//   a node's change relayouts that node's view only (its text layout is cached until then).
// - Band tops are prefix sums searched with binary search; a height change shifts the tops after it.
// - Layout is progressive: bands are laid out from the top down to what is shown (or asked about);
//   the rest keep estimated heights and are finished in slices of a few milliseconds on a timer.
//   Every query first lays out what it needs, so answers are always exact.
// - Only the views near the viewport (`setViewportRect`) are in the scene; the others answer
//   queries without being painted. Without a viewport every view is in the scene.
class DefaultDocumentLayout : public QGraphicsObject, public DocumentLayout {
    Q_OBJECT

public:
    static constexpr double topSpacer = 4;
    static constexpr double tailSpace = 300;
    static constexpr double slotLeftMargin = 38;
    static constexpr double slotBorder = 6;
    static constexpr double contentLeft = slotLeftMargin + slotBorder; // 44
    static constexpr double minSlotHeight = 20;

    explicit DefaultDocumentLayout(std::shared_ptr<MutableDocument> document, QGraphicsItem* parent = nullptr);
    ~DefaultDocumentLayout() override;

    MutableDocument& document() const { return *m_document; }
    const std::shared_ptr<MutableDocument>& documentPtr() const { return m_document; }

    // --- Configuration (each rebuilds what it affects) ---
    void setSelection(const std::optional<DocumentSelection>& selection);
    const std::optional<DocumentSelection>& selection() const { return m_selection; }
    void setShowCaret(bool showCaret);
    bool showCaret() const { return m_showCaret; }
    void setComponentBuilders(QList<ComponentBuilder> builders);
    const QList<ComponentBuilder>& componentBuilders() const { return m_builders; }
    void setExtensions(ComponentExtensions extensions);
    const ComponentExtensions& extensions() const { return m_extensions; }
    void setPalette(const EditorPalette& palette);
    const EditorPalette& palette() const { return m_palette; }
    void setPadding(const QMarginsF& padding);
    const QMarginsF& padding() const { return m_padding; }
    // The layout's whole width (padding included).
    void setWidth(double width);
    double width() const { return m_width; }
    // The part of the layout that is shown (layout coordinates); a null rectangle shows all.
    void setViewportRect(const QRectF& rect);
    QRectF viewportRect() const { return m_viewport; }
    // Run by the add button beside the selected block.
    void setAddCallback(std::function<void()> callback) { m_addCallback = std::move(callback); }
    const std::function<void()>& addCallback() const { return m_addCallback; }
    // Marks the start of a block drag: while dragging no node gets a selection share.
    void setDragging(bool dragging);
    bool isDragging() const { return m_dragging; }

    // --- Size and progress ---
    // Exact once fully laid out; before that the part below the laid-out bands is estimated.
    QSizeF size() const;
    bool isFullyLaidOut() const;
    // Lays out every band now.
    void ensureLaidOut();
    // Applies pending document changes now (queries do this themselves).
    void flush();
    // While held, changes of which blocks the document holds are not followed (the blocks kept
    // still lay out their own changes): for a change that another layout shows right after, such
    // as a long paste shown as a window of its blocks. Letting go follows them at the next flush.
    void holdStructure(bool held);
    // Rebuilds every view and regroups the rows: for changes of the plain node fields (`ind`,
    // `wid`, `isShow`, `height`) that notify nobody.
    void rebuild();
    // Lays the node's view out again at the next flush, for a view whose size changed by its own
    // state (an editor opened inside a block) while its node stayed the same. The view is handed
    // its current context again first.
    void relayoutNode(const QString& nodeId);
    // The node's view when it is built, else none; builds and lays out nothing.
    [[nodiscard]] BlockView* builtViewForNode(const QString& nodeId) const;
    // For a layout on its way out that frees its blocks a few at a time instead of all in its
    // destructor: lets go of the views of up to `count` blocks, the last ones first. The first
    // call stops all laying out for good (the layout shows nothing from then on). Returns whether
    // blocks are left.
    bool releaseBlocks(int count);
    [[nodiscard]] int blockCount() const { return int(m_slots.size()); }

    // --- DocumentLayout ---
    DocumentComponent* getComponentByNodeId(const QString& nodeId) const override;
    std::optional<DocumentPosition> getDocumentPositionAtOffset(const QPointF& offset) const override;
    // The same with x clamped into [1, width - 1]; y is not clamped.
    std::optional<DocumentPosition> getDocumentPositionNearestToOffset(const QPointF& offset) const override;
    std::optional<DocumentSelection> getDocumentSelectionInRegion(const QPointF& baseOffset,
                                                                  const QPointF& extentOffset) const override;
    std::optional<QRectF> getRectForPosition(const DocumentPosition& position) const override;
    std::optional<Qt::CursorShape> getDesiredCursorAtOffset(const QPointF& offset) const;
    // From an ancestor item's (or any item's) coordinates into the layout's; nullptr: scene coordinates.
    QPointF getDocumentOffsetFromAncestorOffset(const QPointF& offset, const QGraphicsItem* ancestor) const;
    // From layout coordinates to the screen, through the first view of the scene (the scene point
    // when there is no view).
    QPointF getGlobalOffsetFromDocumentOffset(const QPointF& offset) const;

    // --- Inspection (block tools, tests) ---
    struct Band {
        int first = 0;
        int count = 1;
        bool isRow = false;
        double top = 0;
        double height = 0;
    };
    // The bands, laid out.
    std::vector<Band> bands() const;
    // The box of the view that carries the node's key (the component's box), layout coordinates.
    std::optional<QRectF> componentRect(const QString& nodeId) const;
    // The node's slot (the view's wrapper: 38-px margin, 6-px border), layout coordinates.
    std::optional<QRectF> slotRect(const QString& nodeId) const;
    // The node's index in the document (-1 for an unknown id), without a search.
    int nodeIndex(const QString& nodeId) const;
    // The index of the node whose slot holds the point (layout coordinates), or -1.
    int slotIndexAt(const QPointF& point) const;
    // The node's view (built on demand), or nullptr for an unknown id.
    BlockView* viewForNode(const QString& nodeId) const;
    // Views currently in the scene.
    int liveViewCount() const;
    int laidOutBandCount() const { return m_frontier; }
    // Node `index`'s slot across the whole height of its band (layout coordinates) when that band
    // is laid out; none before. Applies pending changes, lays out nothing else.
    [[nodiscard]] std::optional<QRectF> laidOutBandOfNode(int index) const;
    // The context the layout hands to the builders for the node.
    std::optional<DocumentNodeSelection> nodeSelectionFor(const QString& nodeId) const;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

signals:
    // The layout's size changed (a band's height, the width, or the estimate of the rest).
    void sizeChanged();

private:
    struct Slot;

    // Layout steps (all idempotent; the const queries call them through `self()`).
    DefaultDocumentLayout* self() const { return const_cast<DefaultDocumentLayout*>(this); }
    void scheduleFlush();
    void syncStructure();
    void regroup();
    void recomputeTops(int fromBand);
    void recomputeFrontier();
    void ensureLayoutThrough(int band);
    bool layoutBand(int band);
    void layoutSlot(Slot& slot);
    void ensureView(Slot& slot);
    void buildView(Slot& slot);
    void applyContext(Slot& slot);
    double estimateHeight(const Slot& slot) const;
    void processDirty();
    void updateLive();
    // The first and last band to keep in the scene for a viewport (all for a null one).
    QPair<int, int> liveBandsFor(const QRectF& viewport) const;
    void setLive(Slot& slot, bool live);
    void positionView(Slot& slot);
    void continueInBackground();
    void notifySize();
    void subscribe(Slot& slot);
    void unsubscribe(Slot& slot);
    void onNodeChanged(Slot* slot);
    void refreshSelectionShares();
    std::optional<DocumentNodeSelection> computeNodeSelection(const Slot& slot) const;
    ComponentContext contextFor(const Slot& slot) const;

    // Geometry helpers.
    double columnLeft() const { return m_padding.left(); }
    double columnWidth() const { return qMax(0.0, m_width - m_padding.left() - m_padding.right()); }
    double contentWidth(const Slot& slot) const;
    QPointF viewOrigin(const Slot& slot) const;
    double bandBottom(int band) const;
    // The band whose vertical span holds y, laying out bands as needed (-1 above the first, the
    // band count below the last).
    int bandAtY(double y) const;
    Slot* slotById(const QString& nodeId) const;
    // The key item's box in layout coordinates (the slot laid out first).
    std::optional<QRectF> keyItemRect(Slot& slot) const;
    // The component under an offset and its box.
    struct Hit {
        Slot* slot = nullptr;
        DocumentComponent* component = nullptr;
        QRectF rect;
    };
    std::optional<Hit> componentAt(const QPointF& offset) const;

    std::shared_ptr<MutableDocument> m_document;
    std::optional<DocumentSelection> m_selection;
    bool m_showCaret = false;
    bool m_dragging = false;
    QList<ComponentBuilder> m_builders;
    ComponentExtensions m_extensions;
    EditorPalette m_palette;
    QMarginsF m_padding;
    double m_width = 800;
    QRectF m_viewport;
    std::function<void()> m_addCallback;

    std::vector<std::unique_ptr<Slot>> m_slots;
    QHash<QString, Slot*> m_byId;
    std::vector<Band> m_bands;
    int m_frontier = 0; // bands [0, m_frontier) are laid out exactly
    std::vector<Slot*> m_dirty;
    std::vector<Slot*> m_live;
    bool m_structureDirty = true;
    bool m_structureHeld = false;
    bool m_releasing = false; // releaseBlocks() began: nothing is laid out any more
    bool m_flushScheduled = false;
    bool m_flushing = false;
    int m_numberFrom = -1;
    QPair<int, int> m_liveBands{0, -2};
    QSizeF m_reportedSize;
    int m_selectionFirst = -1;
    int m_selectionLast = -1;
    QTimer m_backgroundTimer;
    ChangeNotifier::ListenerKey m_documentKey = ChangeNotifier::newListenerKey();
    ChangeNotifier::ListenerKey m_nodeKey = ChangeNotifier::newListenerKey();
};
