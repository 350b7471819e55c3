#pragma once

#include "document/document_node.h"
#include "document/document_selection.h"
#include "editor/page/deferred_step.h"
#include "editor/page/diagram_canvas.h"
#include "editor/page/diagram_history.h"
#include "editor/page/editor_timings.h"
#include "editor/page/loaded_window.h"
#include "editor/page/page_teardown.h"
#include "editor/page/pdf_page_image.h"
#include "editor/page/text_history.h"
#include "editor/page/text_layer_look.h"
#include "editor/page/whiteboard_layer.h"

#include <QColor>
#include <QElapsedTimer>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTransform>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CommonEditorOperations;
class DocumentComposer;
class DocumentEditor;
class DocumentLayout;
class EditContext;
class Entity;
class FocusNode;
class MutableDocument;
class NoteAutoSave;
class NotePageScene;
class PageScrollController;
class PdfBackgroundDocument;
class PreferenceStore;
class DefaultDocumentLayout;
class QGraphicsItem;
class TextController;

// State of the open note's editor, one per application, owned by the application shell.
//
// A note switch clears it and fills it again (setIsInit, reInit, reInitDone); it is never made
// anew. It holds the open note's editor objects (document, editor, composer, edit context, the
// page scene with its layers, focus nodes, scroll controllers), the page geometry and viewport,
// the loaded window of a long note, the three undo histories, and the request flags and pop-up
// state through which menus and key handlers ask the note page to act.
//
// Notification: operations that change what is shown end in refresh(), which emits changed().
// Setters of request flags store a changed value and do not notify. Every deferred step belongs
// to the note (and load) it was started for and does nothing once another one is open.
//
// Long notes: a note of more than 400 nodes is parsed whole and shown at once through a window of
// at most 400 nodes that follows the scroll position, with blank space standing for the nodes
// above and below it. Every node carries its top and height on the page: estimated when the note
// opens, then measured in the background in short slices, top down, without moving what is in
// view. allNodes() always holds every node of the note: edits made in the window are written back
// into it before the window moves and whenever the note's text is assembled, so saving, export
// and sync always see the whole note.
class EditorMachine : public QObject
{
    Q_OBJECT
public:
    // Reads the initial content size from Device::info() ("width" and "height") and the texts of
    // the default mind map from the catalogue, so it is made after start-up has recorded the
    // device information and loaded the catalogue. `preferences`: where the pen settings live
    // (none: not read or written).
    explicit EditorMachine(QObject *parent = nullptr, PreferenceStore *preferences = nullptr);
    ~EditorMachine() override;
    // The page's keys, typed text and clicks while a paste is being made: the paste goes in first.
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Delays of the deferred steps (tests shorten them).
    EditorTimings timings;

    // ---- Lifecycle and the open note ----

    [[nodiscard]] double width() const { return m_contentWidth; }
    [[nodiscard]] double height() const { return m_contentHeight; }
    // Set by setIsInit, cleared when the editor is built again (reInit) and by reInitDone:
    // while set the editor host shows its spinner.
    [[nodiscard]] bool isInit() const { return m_isInit; }
    // The switching flag: set by setIsInit, cleared by reInitDone.
    [[nodiscard]] bool isReInit() const { return m_isReInit; }
    [[nodiscard]] QString noteId() const;
    // The layer on top: "TEXT", "PAINT", "FLOW" or "MIND" (and "RELATION" while the relation
    // graph is shown).
    [[nodiscard]] QString mode() const { return m_mode; }
    [[nodiscard]] Entity *entity() const { return m_entity.get(); }

    // Marks the editor as re-initialising (the host shows a spinner), clears the previous
    // note's state and notifies.
    void setIsInit();
    // Resets the per-note state (the editor objects, histories, geometry, loading state and the
    // request flags); keeps the page and content size, pen settings, pop-ups and the PDF document.
    void cleanData();
    // Builds the editor for `entity` (none: no note open). The note is kept while it is open.
    void reInit(const std::shared_ptr<Entity> &entity);
    // The same for a note owned elsewhere that outlives its time in the editor.
    void reInit(Entity *entity);
    void reInit(std::nullptr_t) { reInit(std::shared_ptr<Entity>()); }
    // Ends re-initialising; notifies unless `isNeedRefresh` is false.
    void reInitDone(bool isNeedRefresh = true);
    // The editor view of the note, building it (reInit) when there is none.
    NotePageScene *entityToEditor(const std::shared_ptr<Entity> &entity);

    // Writes every pending autosave of the open note now. Called before the window closes.
    void flushPendingSaves();
    // The autosave of the open note (a pending save is written before the note leaves the
    // editor).
    [[nodiscard]] NoteAutoSave &autoSave() const { return *m_autoSave; }
    // Decides whether the open note's text layer may be built (none: always). The note page
    // keeps a locked secret note's text unbuilt until its password is accepted.
    void setTextLayerGate(std::function<bool(const Entity &)> gate) { m_textLayerGate = std::move(gate); }
    [[nodiscard]] bool isTextLayerAllowed() const;

    // ---- Editor objects (built by reInit, rebuilt by reInitEditor) ----

    [[nodiscard]] const std::shared_ptr<MutableDocument> &document() const { return m_document; }
    [[nodiscard]] const std::shared_ptr<DocumentEditor> &documentEditor() const { return m_documentEditor; }
    [[nodiscard]] const std::shared_ptr<DocumentComposer> &composer() const { return m_composer; }
    [[nodiscard]] const std::shared_ptr<CommonEditorOperations> &operations() const { return m_operations; }
    // Where the user's preferences live (none in tests that give none).
    [[nodiscard]] PreferenceStore *preferences() const { return m_preferences; }
    [[nodiscard]] EditContext *editContext() const { return m_editContext.get(); }
    [[nodiscard]] NotePageScene *editorView() const { return m_editorView.get(); }
    // Pages of notes left that are still being freed.
    [[nodiscard]] int leftPageCount() const { return m_pageTeardown.pageCount(); }
    // The laid-out text of the page (none before the view exists).
    [[nodiscard]] DocumentLayout *documentLayout() const;
    [[nodiscard]] TextController *titleController() const { return m_titleController.get(); }
    [[nodiscard]] FocusNode *editorFocusNode() const { return m_editorFocusNode.get(); }
    [[nodiscard]] FocusNode *canvasFocusNode() const { return m_canvasFocusNode.get(); }
    [[nodiscard]] FocusNode *searchFocusNode() const { return m_searchFocusNode.get(); }
    [[nodiscard]] PageScrollController *scrollController() const { return m_scrollController.get(); }
    [[nodiscard]] PageScrollController *horizontalScrollController() const { return m_horizontalScroll.get(); }
    [[nodiscard]] WhiteboardLayer *drawingController() const { return m_drawingController.get(); }
    [[nodiscard]] DiagramCanvas *flowCanvas() const { return m_flowCanvas.get(); }
    [[nodiscard]] DiagramCanvas *mindCanvas() const { return m_mindCanvas.get(); }
    // New composer, document editor, operations, edit context and text layer over `document`;
    // with `needAddSelection` the caret is restored after the rebuild.
    void reInitEditor(bool needAddSelection = false);

    // How the text layer looks (set by the note page; applied to every text layer built).
    void setTextLayerLook(const TextLayerLook &look);
    // The real whiteboard and canvases (installed by their subsystems; defaults keep the stored
    // data unchanged).
    using WhiteboardFactory = std::function<std::unique_ptr<WhiteboardLayer>(const WhiteboardSetup &)>;
    using DiagramCanvasFactory = std::function<std::unique_ptr<DiagramCanvas>(const DiagramCanvasSetup &)>;
    void setWhiteboardFactory(WhiteboardFactory factory) { m_whiteboardFactory = std::move(factory); }
    void setDiagramCanvasFactory(DiagramCanvasFactory factory) { m_canvasFactory = std::move(factory); }
    // The page tile layer under the note's layers (page rectangles and the PDF background's
    // pages), made for every page scene; installed by the workspace (none: no tile layer).
    using PageTileLayerFactory = std::function<QGraphicsItem *(EditorMachine &, const Entity &)>;
    void setPageTileLayerFactory(PageTileLayerFactory factory) { m_tileLayerFactory = std::move(factory); }

    // ---- Loading a note's text ----

    // Parses `text` into the document: drops image placeholders, ends the text with exactly ten
    // line feeds, reads it in the legacy inline format when the note was last changed at or
    // before the cut-off; above 400 nodes the document is the window at the note's start and the
    // measuring of the whole note starts. Returns the document. `asWritten`: the text is one the
    // page wrote (an undo step), read back into the blocks that wrote it, the empty ones at its
    // end as many as it holds (readWrittenNoteTextToDocument).
    std::shared_ptr<MutableDocument> getNewDocument(const QString &text, bool asWritten = false);
    // Notes changed at or before this time (ms since the epoch) are read in the legacy format.
    static constexpr qint64 kLegacyCutOff = 1753367186457;
    // A note's text read into document nodes ahead of reInit, as getNewDocument reads it; for a
    // big note this runs on a worker thread (nothing here touches an editor).
    struct ReadAhead
    {
        QString text;
        bool legacy = false;
        QList<DocumentNodePtr> nodes;
        // Where the undo history cuts the text (TextHistory::chunkEndsOf).
        QList<qsizetype> historyEnds;
        // A long note's nodes estimated and stacked for this text width (0: not done), and the
        // bottom of the last one.
        double estimateWidth = 0;
        double bottom = 0;
        // The nodes are only the note's first blocks (readStartAhead); the rest follows.
        bool onlyStart = false;
        // The start's nodes as a note text, as read.
        QString startText;
        // Of a whole read (readAhead with `start`): its first nodes are the blocks the start
        // read made, so the nodes shown from the start can stay.
        bool startMatches = false;
    };
    // Reads `entity`'s text into nodes (on any thread). Given the editor's estimateWidth(), a long
    // note's nodes also get their estimated heights and tops.
    [[nodiscard]] static ReadAhead readAhead(const Entity &entity, double estimateWidth = 0);
    // The same for a note's text cut after its first `blocks` blocks, to show while the rest is
    // read: no nodes when the note is not that long or is in the older inline format.
    [[nodiscard]] static ReadAhead readStartAhead(const Entity &entity, double estimateWidth, int blocks);
    // The whole read that follows readStartAhead(): also tells whether its first nodes are the
    // blocks `start` read (a block running over the cut would differ).
    [[nodiscard]] static ReadAhead readAheadAfterStart(const Entity &entity, double estimateWidth,
                                                      qsizetype startCount, const QString &startText);
    // Opened from readStartAhead()'s nodes, the note is read-only until takeRest(): no edit
    // reaches it and nothing of it is saved.
    [[nodiscard]] bool isReadingRest() const { return m_readingRest; }
    // The rest of the note opened from its start; nothing when it is not that note's read.
    void takeRest(ReadAhead rest);
    // Shows `note`, which the store does not yet hold as its current note, from its first blocks
    // (`start`, read by readStartAhead) while the switch to it waits: built as reInit builds it,
    // but the editor stays opening (isInit) and read-only, and nothing of the note is saved.
    // The switch takes the page over (endPreview); the next opening drops it. Returns false (and
    // shows nothing, `start` left as it is) when `start` holds no start of `note`'s text.
    bool showPreview(const std::shared_ptr<Entity> &note, ReadAhead &start);
    // The page shows a note ahead of its switch (showPreview).
    [[nodiscard]] bool isPreviewing() const { return m_previewing; }
    // The switch to the previewed note is done: its page becomes the open note's page as it
    // stands (nothing is built again), still read-only until takeRest().
    void endPreview();
    // An edit refused while the rest is read: the user is told.
    void refuseWhileReading();
    // The width of the page's text that block heights are estimated for.
    [[nodiscard]] double estimateWidth() const;
    // Hands the next reInit the nodes read ahead for the note it opens. They are used only when
    // they were read from that very text (the same string, not a copy) in the same format;
    // otherwise, and after that reInit either way, they are dropped.
    void offerReadAhead(ReadAhead readAhead);
    // A long note: (re)starts the background measuring of its nodes.
    void initDocumentNodes();
    // A long note: (re)starts the window pass.
    void scrollDocumentNodes();
    // A long note: writes the window (with every edit) back into allNodes and takes the heights
    // of its blocks the page has laid out; the nodes below follow. Lays nothing out.
    void updateDocumentNodesSecond();
    // An image block reports that its picture has loaded.
    void updateDocumentImage(const QString &nodeId);
    // Ctrl+End and Ctrl+Home: the caret at the real end (or start) of the note, in view; a long
    // note's window is moved there first. The caret goes to the last (first) block with text.
    void moveCaretToNoteEdge(bool end);
    // After a paste: when the page now holds more blocks than a long note's window, the note goes
    // on as a long note, its window around the caret and the blocks not measured yet measured in
    // the background (the caret's line in view). False when nothing changed.
    bool windowAfterLongPaste();
    // Before a paste that adds up to `addedBlocks` blocks: when the page will then hold more than
    // a long note's window, its blocks are held as they are until `windowAfterLongPaste` shows
    // the window, so that no views are made for all the pasted blocks. True when held.
    bool holdPageForLongPaste(int addedBlocks);
    // A paste that a worker is reading or making blocks of: `apply` puts it in the note on this
    // thread once `made` has finished, or at once (after waiting for it) when something needs the
    // note as it will be: a key, an undo, a save, another note (finishPasteBeingMade). The
    // functions given to `afterPasteMade` run after it.
    void pasteWhenMade(QFuture<void> made, std::function<void()> apply);
    [[nodiscard]] bool isPasteBeingMade() const { return bool(m_pasteBeingMade); }
    void afterPasteMade(std::function<void()> then);
    void finishPasteBeingMade();
    // The blocks of a long paste are still being measured (the page shows its progress).
    [[nodiscard]] bool isMeasuringPaste() const { return m_measuringPaste && m_isBatched && !isFullyMeasured(); }

    [[nodiscard]] const QList<DocumentNodePtr> &renderedNodes() const;
    // Every node of the note, in order (a long note's window written back when asked for).
    [[nodiscard]] const QList<DocumentNodePtr> &allNodes() const;
    [[nodiscard]] bool isBatched() const { return m_isBatched; }
    // Nodes of a long note measured so far, from its start (the others stand at estimated heights).
    [[nodiscard]] int measuredCount() const { return m_measured; }
    [[nodiscard]] bool isFullyMeasured() const { return !m_isBatched || m_measured >= m_allNodes.size(); }
    [[nodiscard]] double documentBottom() const { return m_documentBottom; }
    [[nodiscard]] int windowStart() const { return m_window.start; }
    [[nodiscard]] int windowEnd() const { return m_window.end; }
    [[nodiscard]] double windowTop() const { return m_windowTop; }
    [[nodiscard]] double windowBottom() const { return m_windowBottom; }
    [[nodiscard]] double startPlaceholderHeight() const { return m_startPlaceholderHeight; }
    [[nodiscard]] double endPlaceholderHeight() const { return m_endPlaceholderHeight; }
    [[nodiscard]] const std::optional<QString> &pendingPosi() const { return m_pendingPosi; }

    // ---- Selections and focus ----

    [[nodiscard]] const std::optional<DocumentSelection> &historySelection() const { return m_historySelection; }
    [[nodiscard]] const std::optional<DocumentSelection> &lastSelection() const { return m_lastSelection; }
    [[nodiscard]] std::optional<int> lastSelectionIndex() const { return m_lastSelectionIndex; }
    void setLastSelection(const std::optional<DocumentSelection> &selection, std::optional<int> index = {});
    void removeLastSelection();
    void removeHistorySelection();
    [[nodiscard]] bool isInitSelectionNeed() const { return m_initSelectionNeed; }
    void setInitSelectionNeed(bool need);
    [[nodiscard]] bool isTitleFocusNeeded() const { return m_titleFocusNeeded; }
    void setTitleFocusNeeded(bool need);
    [[nodiscard]] bool isTableInputFocus() const { return m_tableInputFocus; }
    [[nodiscard]] bool isLatexInputFocus() const { return m_latexInputFocus; }
    void setTableInputFocus(bool focus);
    void setLatexInputFocus(bool focus);
    [[nodiscard]] bool isEditorFocused() const { return m_isEditorFocused; }
    void setIsEditorFocused(bool focused);
    // A menu, list, picker or dialog lies over the page; closing gives the focus back.
    [[nodiscard]] bool isOverLayer() const { return m_isOverLayer; }
    void switchOverLayerModel(bool over);

    // ---- Page geometry and viewport ----

    [[nodiscard]] double pageWidth() const { return m_pageWidth; }
    [[nodiscard]] double pageHeight() const { return m_pageHeight; }
    void setPageWidth(double width);
    void setPageHeight(double height);
    // Height of one PDF background page scaled to the page width; 0 without a PDF background.
    [[nodiscard]] double pdfPageHeight() const { return m_pdf.pageHeight; }
    void setPdfPageHeight(int height);
    // The page height the geometry uses: the PDF page height when known, else the page height.
    [[nodiscard]] double effectivePageHeight() const;
    [[nodiscard]] double contentWidth() const { return m_contentWidth; }
    [[nodiscard]] double contentHeight() const { return m_contentHeight; }
    // A changed width notifies 100 ms later (not restarted by further changes).
    void setContentWidth(double width);
    void setContentHeight(double height);
    // The content width less 235 while the side bar is shown (not on a phone).
    [[nodiscard]] double getContentWidth() const;
    [[nodiscard]] static double getWindowHeight(double windowHeight) { return qMax(200.0, windowHeight); }
    [[nodiscard]] std::optional<double> maxWidth() const { return m_maxWidth; }
    [[nodiscard]] std::optional<double> maxHeight() const { return m_maxHeight; }
    [[nodiscard]] double getMaxWidth() const;
    [[nodiscard]] double getMaxHeight() const;
    [[nodiscard]] int pageColumns() const { return m_pageColumns; }
    [[nodiscard]] int pageRows() const { return m_pageRows; }
    [[nodiscard]] double maxTrueWidth() const { return m_maxTrueWidth; }
    [[nodiscard]] double maxTrueHeight() const { return m_maxTrueHeight; }
    [[nodiscard]] double position() const { return m_position; }
    [[nodiscard]] double positionX() const { return m_positionX; }
    [[nodiscard]] double scale() const { return m_scale; }
    [[nodiscard]] const QTransform &matrix() const { return m_matrix; }
    [[nodiscard]] const QTransform &baseMatrix() const { return m_baseMatrix; }
    [[nodiscard]] int currentPage() const { return m_currentPage; }
    [[nodiscard]] int currentPageX() const { return m_currentPageX; }
    [[nodiscard]] QPointF renderOffset() const { return m_renderOffset; }
    [[nodiscard]] double renderWidth() const { return m_renderWidth; }
    [[nodiscard]] double renderHeight() const { return m_renderHeight; }

    // Recomputes page rows, columns and true sizes; with `needRefresh` (rounded up, at least 5
    // each) also the whiteboard region and the PDF pages, without it truncated (image export).
    void culPaintSize(bool needRefresh = true);
    // Recomputes the whiteboard's 5 x 5 page region around the current page; true when changed.
    bool updateRenderList(bool needRefresh = true);
    // Grows the note's stored height 1 s later when the wanted height is larger: with
    // `needUpdate` by a page area (at least six pages), else to `newHeight` or to position plus
    // content height. `cb` gets the new height. A growth that falls due while the page is being
    // scrolled waits until the scroll has ended (setPageScrolling()).
    void updatePageY(std::optional<int> newHeight = {}, bool needUpdate = false,
                     std::function<void(int)> cb = nullptr);
    // The same for the width (1.6 s; at least six pages and 1000).
    void updatePageX(std::optional<int> newWidth = {}, bool needUpdate = false,
                     std::function<void(int)> cb = nullptr);
    // Applies a growth whose time has come before its timer fired: a scroll step taken after
    // that time finds the grown page; true when one was applied. The grown size is the note's at
    // once; the callback that saves it runs once the page rests (a note's save in the middle of a
    // scroll takes a processor from the scroll's frames), and before the note leaves the editor
    // or the window closes (flushPendingSaves()).
    bool applyDueGrowth();
    // Grows the note's page area to hold everything drawn (`usedWidth` x `usedHeight`), the whole
    // PDF background and three pages each way; saves the note when it grew.
    void autoSetSquare(int usedWidth, int usedHeight, std::optional<double> totalPdfHeight = {});
    void setPositionY(double y, bool needScroll = false);
    void setPositionX(double x, bool needScroll = false);
    // Set by the page view from a scroll's first step until its end.
    void setPageScrolling(bool scrolling) { m_pageScrolling = scrolling; }
    // Set while a finger or the scroll bar holds the page sideways: a position just right of the
    // left edge snaps back to it only once the page is let go.
    void setHorizontalHeld(bool held);
    // The zoom, clamped to 0.4 .. 2.0; keeps the view's place (and, without `isTouch`, its centre
    // region) in sight.
    void setScale(double scale, bool isTouch = false);
    // The canvas tool bar's "locate": the original zoom, and in the mind-map layer the map's root
    // in the middle of the page view.
    void locate();
    // Scrolls the page so that the mind map's root lies in the middle of the view.
    void centreMindMapRoot();
    // The same, when the root is not in the view.
    void showMindMapRoot();
    // Ctrl + mouse wheel: one zoom step while the Ctrl flag is set; false (nothing done) else.
    bool wheelZoom(double deltaY);
    // Fixes the paint area for an image export (true) or gives it back (false).
    void setExportSquare(bool fixed, std::optional<QSizeF> usedArea = {});

    // ---- PDF background ----

    [[nodiscard]] const std::shared_ptr<PdfBackgroundDocument> &pdfDocument() const { return m_pdfDocument; }
    // Stores a present document (not notifying).
    void setPdfDocument(const std::shared_ptr<PdfBackgroundDocument> &document);
    [[nodiscard]] int pageCount() const { return m_pdf.pageCount; }
    void setPageCount(int count);
    // Renders the missing pages from three before to three after the current page 600 ms later
    // and trims the cache; refreshes when anything changed.
    void updatePdfPageData();
    // Page `number` as a PNG image of twice the page width and PDF page height (nothing without
    // a document).
    [[nodiscard]] PendingPdfPage getPdfPage(int number);
    [[nodiscard]] const QMap<int, PendingPdfPage> &pdfPageImages() const { return m_pdf.pages; }

    // ---- Layers ----

    // Switches the layer on top; leaving "FLOW" or "MIND" saves that diagram into the note.
    // With `isInit` (opening a note) the mode is neither notified nor stored.
    void switchMode(const QString &mode, bool isInit = false);
    // The flowchart as JSON: "" without a canvas or for an empty flowchart; none when the
    // canvas could not be serialised (the stored data then stays as it is).
    [[nodiscard]] std::optional<QString> getFlowChartData();
    // The mind map as JSON: "" without a canvas or for the default mind map; none on an error.
    [[nodiscard]] std::optional<QString> getMindData();
    void saveFlowData();
    void saveMindData();
    // Stores the diagram in the note when it differs from what the note holds, the note file
    // written by the note writer. Changes on a canvas are stored this way a moment after they
    // stop and at least once a second while they go on (the autosave's delays), as the text is.
    // `now`: without waiting for a later turn (a flush).
    void storeDiagram(DiagramKind kind, bool now = false);
    // For a check that comes again (the change timer): the diagram's data as getFlowChartData() and
    // getMindData() give it, written out on a worker thread where the canvas does that, with the
    // canvas revision it shows (earlier than now while the canvas keeps changing). `pending`: it is
    // being written out; ask again later.
    struct PreparedDiagramData
    {
        std::optional<QString> data;
        quint64 revision = 0;
        bool pending = false;
    };
    [[nodiscard]] PreparedDiagramData preparedDiagramData(DiagramKind kind);
    // Whether a change of that diagram waits for storeDiagram().
    [[nodiscard]] bool isDiagramStorePending(DiagramKind kind) const;
    [[nodiscard]] bool isShowBg() const { return m_isShowBg; }
    void controlBg();
    // The page grows to hold the flowchart, and in the mind-map layer the mind map (the note's
    // stored page size stays as it is).
    void updateDiagramExtent();
    void switchBg();
    [[nodiscard]] const QString &defaultMindData() const { return m_defaultMindData; }
    [[nodiscard]] bool isFlowDataDefault(const QString &json) const;
    [[nodiscard]] bool isMindDataDefault(const QString &json) const;
    void setFlowLinkTapCb(std::function<void(const QString &)> callback);
    void setMindLinkTapCb(std::function<void(const QString &)> callback);
    void reSetFlowChat(const std::optional<QString> &flowData = {});
    void reSetMindMap(const std::optional<QString> &mindData = {});
    // The diagram's JSON as clipboard text ("" for an empty flowchart / default mind map).
    [[nodiscard]] QString copyFlowChat();
    [[nodiscard]] QString copyMindMap();
    void pasteFlowChat(const QString &text);
    void pasteMindMap(const QString &text);

    // ---- Histories and content ----

    void historyAdd(const QString &content, const QString &posi);
    // The same with the text cut into chunks already (TextHistory::chunksOf, on another thread).
    void historyAdd(const QString &content, const QString &posi, const TextHistory::Chunks &chunks);
    void flowHistoryAdd(const QString &json, bool isInit = false);
    void mindHistoryAdd(const QString &json, bool isInit = false);
    void historyUndo();
    void historyRedo();
    // Re-applies the text history's current entry: stores it in the note, parses it again and
    // puts the caret (and for a long note the scroll position) back.
    void historyChange();
    void flowHistoryUndo();
    void flowHistoryRedo();
    void mindHistoryUndo();
    void mindHistoryRedo();
    // Apply the diagram history's current entry to its canvas and the note.
    void flowHistoryChange();
    void mindHistoryChange();
    [[nodiscard]] const TextHistory &history() const { return m_history; }
    [[nodiscard]] const DiagramHistory &flowHistory() const { return m_flowHistory; }
    [[nodiscard]] const DiagramHistory &mindHistory() const { return m_mindHistory; }
    // The note text of the document (a long note: of the loaded window), touching runs merged.
    [[nodiscard]] QString getRenderedContent() const;
    // The note's whole text for saving, export and sync, whatever part of it is loaded.
    [[nodiscard]] QString getFullContent();
    // The nodes getFullContent writes, in order.
    [[nodiscard]] QList<DocumentNodePtr> contentNodes() const { return fullNodeList(); }
    // Parses the note's stored content into the editor again.
    void reInitContent(bool needAddSelection = false);
    // The position text of the current caret: node index "-" offset "-" scroll position.
    [[nodiscard]] QString positionText() const;

    // ---- Notification ----

    struct RefreshOptions
    {
        bool isSwitchMode = false;
        bool isEmptyChange = false;
        bool isHeightUpdate = false;
        bool isDrawToolChange = false;
        std::optional<DocumentSelection> selection;
    };
    void refresh(const RefreshOptions &options);
    void refresh();
    // Notifies; with `isDrawToolChange` the whiteboard also redraws.
    void refresh(bool isDrawToolChange);

    // ---- Requests, flags and pop-ups ----

    [[nodiscard]] bool isDark() const { return m_isDark; }
    void setIsDark(bool dark);
    [[nodiscard]] std::optional<QColor> bgColor() const { return m_bgColor; }
    void setBgColor(const QColor &color);
    [[nodiscard]] std::optional<QString> rememberedMode() const { return m_rememberedMode; }
    void setRememberedMode(const std::optional<QString> &mode) { m_rememberedMode = mode; }
    // The lock on password-protected notes: on from creation until switchSecreting().
    [[nodiscard]] bool isSecreting() const { return m_isSecreting; }
    void switchSecreting();
    [[nodiscard]] bool isCurEntityEmpty() const { return m_isCurEntityEmpty; }
    // Stores a change; 100 ms later refreshes with isEmptyChange.
    void setIsCurEntityEmpty(bool empty);
    [[nodiscard]] bool isShowTip() const { return m_isShowTip; }
    // Clears a shown tip and refreshes.
    void setIsShowTip();
    // The empty-layer tip of the current mode (localised).
    [[nodiscard]] QString getPlaceholderText();

    [[nodiscard]] bool isNeedShowInfo() const { return m_needShowInfo; }
    void setNeedShowInfo(bool need);
    [[nodiscard]] bool isNeedOpenAi() const { return m_needOpenAi; }
    void setNeedOpenAi(bool need);
    [[nodiscard]] bool isNeedRecord() const { return m_needRecord; }
    void setNeedRecord(bool need);
    [[nodiscard]] bool isNeedExport() const { return m_needExport; }
    void setNeedExport(bool need);
    [[nodiscard]] bool isNeedExportFile() const { return m_needExportFile; }
    void setNeedExportFile(bool need);
    // "ALL", "TEXT", "PAINT" or "PRINT".
    [[nodiscard]] const QString &needExportType() const { return m_needExportType; }
    void setNeedExportType(const QString &type);
    [[nodiscard]] const QString &pdfExportTitle() const { return m_pdfExportTitle; }
    // The note's blocks cut into pages for the PDF page ("/pdf"), and the title it prints.
    [[nodiscard]] const QList<QList<DocumentNodePtr>> &pdfExportPages() const { return m_pdfExportPages; }
    void setPdfExport(const QList<QList<DocumentNodePtr>> &pages, const QString &title);
    [[nodiscard]] const QString &handleToolType() const { return m_handleToolType; }
    // Notifies always.
    void setHandleToolType(const QString &tool);
    // Text the editor selects in the note after its next build; a non-empty text switches the
    // mode to "TEXT".
    [[nodiscard]] QString needSearch() const { return m_needSearch; }
    void setNeedSearch(const QString &text);

    [[nodiscard]] bool isShiftPress() const { return m_shiftPress; }
    [[nodiscard]] bool isCtrlPress() const { return m_ctrlPress; }
    void setShiftPress(bool pressed);
    // A set flag clears itself 1600 ms later, whatever happens meanwhile.
    void setCtrlPress(bool pressed);

    // The outline-and-search side bar, and the request to toggle it.
    [[nodiscard]] bool isSearchBarShow() const { return m_isSearchBarShow; }
    [[nodiscard]] bool isNeedSearchBarShow() const { return m_isNeedSearchBarShow; }
    void setIsNeedSearchBarShow(bool need);
    void setIsSearchBarShow(bool show);
    [[nodiscard]] const QList<QVariantMap> &outLineViewList() const { return m_outline; }
    void setOutLineViewList(const QList<QVariantMap> &list) { m_outline = list; }

    // Rows of the insert panel ({"type", "icon", "key", "md", "name"}), a copy of the tool
    // catalogue taken when the catalogue is handed over.
    [[nodiscard]] const QList<QVariantMap> &toolItems() const { return m_toolItems; }
    void setToolItems(const QList<QVariantMap> &items) { m_toolItems = items; }
    [[nodiscard]] bool isShow() const { return m_insertShow; }
    [[nodiscard]] std::optional<QRectF> insertAnchor() const { return m_insertAnchor; }
    [[nodiscard]] const QString &insertHighlight() const { return m_insertHighlight; }
    [[nodiscard]] double insertListOffset() const { return m_insertListOffset; }
    void setInsertListOffset(double offset) { m_insertListOffset = offset; }
    void show(const QRectF &anchor);
    void hide();
    void switchItem(int delta);
    [[nodiscard]] QString getCurrentKey(const QString &type) const;
    [[nodiscard]] bool isSelectShow() const { return m_selectShow; }
    [[nodiscard]] bool isSelectInCode() const { return m_selectInCode; }
    [[nodiscard]] std::optional<QRectF> selectAnchor() const { return m_selectAnchor; }
    void showSelect(const QRectF &anchor = {}, bool inCode = false);
    void hideSelect();
    [[nodiscard]] bool isRelationShow() const { return m_relationShow; }
    [[nodiscard]] std::optional<QRectF> relationAnchor() const { return m_relationAnchor; }
    [[nodiscard]] const QString &relationText() const { return m_relationText; }
    [[nodiscard]] TextController *relationSearchController();
    void showRelation(const QRectF &caret, const QString &text);
    void hideRelation();
    [[nodiscard]] bool isEmojiShow() const { return m_emojiShow; }
    [[nodiscard]] std::optional<QRectF> emojiAnchor() const { return m_emojiAnchor; }
    void showEmoji(const QRectF &anchor = {});
    void hideEmoji();
    [[nodiscard]] bool isLinkShow() const { return m_linkShow; }
    [[nodiscard]] std::optional<QRectF> linkAnchor() const { return m_linkAnchor; }
    [[nodiscard]] const QString &linkAddress() const { return m_linkAddress; }
    [[nodiscard]] std::optional<int> linkStart() const { return m_linkStart; }
    [[nodiscard]] std::optional<int> linkEnd() const { return m_linkEnd; }
    void showLink(const QRectF &anchor = {}, const QString &address = {}, std::optional<int> start = {},
                  std::optional<int> end = {});
    void hideLink();
    void hideAllPanel();
    [[nodiscard]] bool isFlowMenuVisible() const { return m_isFlowMenuVisible; }
    void setFlowMenuVisible(bool visible);

    // ---- Whiteboard settings ----

    [[nodiscard]] std::optional<QString> drawColor() const { return m_drawColor; }
    [[nodiscard]] std::optional<double> drawThickness() const { return m_drawThickness; }
    void setDrawColor(const QString &color);
    void setDrawThickness(double thickness);
    [[nodiscard]] bool isPenPickerShow() const { return m_penPicker; }
    [[nodiscard]] bool isWeightPickerShow() const { return m_weightPicker; }
    void pickPen();
    void pickWeight();
    void paintInit();
    [[nodiscard]] double weightSliderValue() const { return m_weightSlider; }
    void setWeightSliderValue(double value) { m_weightSlider = value; }

    // ---- What the workspace hands over (page tiles, PDF background, export size) ----

    [[nodiscard]] const PageTiles &pageTiles() const { return m_pageTiles; }
    void setPageTiles(const PageTiles &tiles);
    [[nodiscard]] const PdfBackground &pdfBackground() const { return m_pdf; }
    void setPdfBackground(const PdfBackground &pdf);
    // Set while the note is captured as an image (maxWidth x maxHeight).
    [[nodiscard]] std::optional<QSizeF> exportSize() const;
    void setExportSize(const std::optional<QSizeF> &size);

    // The generation of the open note (bumped by cleanData) and of its loaded text (bumped also
    // by every getNewDocument); every deferred step checks the one it belongs to.
    [[nodiscard]] quint64 generation() const { return m_generation; }
    [[nodiscard]] quint64 loadGeneration() const { return m_loadGeneration; }

signals:
    void changed();
    // An edit was refused because the note's rest is still being read.
    void editRefusedWhileReading();

private:
    // Runs `grow` on `step` after `ms`, or, while the page is being scrolled then, `ms` after that
    // again: a growth sets the scroll range and repaints the page and its bars, which a scroll step
    // in progress would wait for.
    void startPageGrowth(DeferredStep &step, int ms, std::function<void()> grow);
    // The snap of a position just right of the left edge back to it, once the page rests.
    void armHorizontalSnap();
    // The callbacks of a growth applied during a scroll step (see applyDueGrowth()): kept until
    // the page rests, then run.
    void deferGrownSave(std::function<void()> save);
    void armGrownSave();
    void runGrownSaves();
    // Loading.
    void clearLoadingState();
    // A long note's nodes from `from` on stand one band below the other (a row's blocks side by
    // side, as high as the highest); the document's bottom follows. Given `to`, only the nodes
    // before it (and its band) are stacked anew: the ones below keep their heights and move by as
    // much as the last of those moved.
    void chainPositions(int from, int to = -1);
    // Shows the nodes from `first` on with the heights estimated for the page's width.
    void estimateHeightsFrom(int first);
    // A block's height before it is measured.
    [[nodiscard]] double estimatedHeight(const DocumentNode &node) const;
    void measureSlice();
    // Measures nodes [from, to) of allNodes through a layout of their own, as the page would.
    void measureApart(const DefaultDocumentLayout &page, int from, int to);
    // Takes the heights of the window's blocks that the page has laid out; false when some are not.
    bool measureWindowFromPage(bool all);
    // The window's top moved from `oldTop` (nodes above it measured): the text layer and the view
    // move with it, so nothing in sight moves. `pageResized`: the text's bottom moved too, and the
    // page follows it.
    void followWindowTop(double oldTop, bool pageResized);
    void windowPass();
    void restoreHistoryCaret(int nodeIndex, int offset);
    // The caret of history position `posi` ("index-offset-scroll") restored after the delay.
    void restoreCaretLater(const QString &posi);
    // Gives the open document the text `text` by reading and replacing only the blocks that
    // differ from the document's own (the rest of the page stays as laid out). False, with
    // nothing changed, where that cannot give what reading the whole text gives (as
    // getNewDocument(text, asWritten) reads it).
    bool applyChangedBlocks(const QString &text, bool asWritten);
    // The document becomes the window (no text layer built); `showWindow` builds it and keeps the
    // caret and the keyboard.
    void setWindow(const NodeWindow &window);
    void showWindow(const NodeWindow &window);
    // A long note's window written back into allNodes (structure only).
    void writeBackWindow() const;
    [[nodiscard]] QList<DocumentNodePtr> fullNodeList() const;
    [[nodiscard]] double textLayerOffset() const;
    void buildTextLayer();
    void buildEditorObjects();
    void onSearchFocusChange();
    void onFocusChange();
    bool isLegacyNote() const;
    // Geometry.
    bool positionToPageNum();
    bool positionToXNum();
    void applyPageSize();
    // Layers.
    [[nodiscard]] std::optional<QString> diagramData(DiagramKind kind);
    // The note's data for a canvas text ("" for the untouched diagram).
    [[nodiscard]] QString noteDiagramData(DiagramKind kind, const QString &json) const;
    // Stores `data` in the note and has the note file written, unless the note holds it already;
    // true when it was stored.
    bool storeDiagramData(DiagramKind kind, const QString &data);
    // Stores a text a worker prepared, unless that very text was stored or found unchanged
    // already (while the note still holds what it held then); true when it wrote.
    bool storePreparedDiagram(DiagramKind kind, const DiagramCanvas::PreparedText &prepared);
    [[nodiscard]] bool isPreparedStored(DiagramKind kind, const DiagramCanvas::PreparedText &prepared) const;
    void diagramChanged(DiagramKind kind);
    void makeCanvases();
    void startTipTimer();
    void saveEntity();

    PreferenceStore *m_preferences = nullptr;
    quint64 m_generation = 1;
    quint64 m_loadGeneration = 1;

    // Lifecycle.
    bool m_isInit = false;
    // The page shows a note ahead of its switch (showPreview); set for the reInit that builds it.
    bool m_previewing = false;
    bool m_previewNext = false;
    // The text width of the last page shown (0: none yet).
    double m_lastTextWidth = 0;
    // Opened from its first blocks; the rest is being read (see isReadingRest).
    bool m_readingRest = false;
    // How many nodes the start read made.
    int m_startBlocks = 0;
    bool m_isReInit = false;
    QString m_mode = QStringLiteral("TEXT");
    std::optional<QString> m_rememberedMode;
    bool m_isSecreting = true;
    bool m_isCurEntityEmpty = false;
    bool m_isDark = false;
    bool m_isShowBg = false;
    bool m_isOverLayer = false;
    std::shared_ptr<Entity> m_entity;

    // Editor objects.
    std::shared_ptr<MutableDocument> m_document;
    std::shared_ptr<DocumentEditor> m_documentEditor;
    std::shared_ptr<DocumentComposer> m_composer;
    std::shared_ptr<CommonEditorOperations> m_operations;
    std::unique_ptr<EditContext> m_editContext;
    // Pages of notes that were left, freed in slices after the switch.
    PageTeardown m_pageTeardown;
    std::unique_ptr<NotePageScene> m_editorView;
    std::unique_ptr<TextController> m_titleController;
    std::unique_ptr<FocusNode> m_editorFocusNode;
    std::unique_ptr<FocusNode> m_canvasFocusNode;
    std::unique_ptr<FocusNode> m_searchFocusNode;
    quint64 m_searchFocusKey = 0;
    std::unique_ptr<PageScrollController> m_scrollController;
    std::unique_ptr<PageScrollController> m_horizontalScroll;
    std::unique_ptr<WhiteboardLayer> m_drawingController;
    std::unique_ptr<DiagramCanvas> m_flowCanvas;
    std::unique_ptr<DiagramCanvas> m_mindCanvas;
    TextLayerLook m_look;
    std::function<bool(const Entity &)> m_textLayerGate;
    std::unique_ptr<NoteAutoSave> m_autoSave;
    WhiteboardFactory m_whiteboardFactory;
    DiagramCanvasFactory m_canvasFactory;
    PageTileLayerFactory m_tileLayerFactory;

    // Loading state.
    std::shared_ptr<QList<DocumentNodePtr>> m_renderedNodes;
    mutable QList<DocumentNodePtr> m_allNodes;
    bool m_isBatched = false;
    // The document shows allNodes[m_window.start, m_window.end).
    mutable NodeWindow m_window;
    double m_textTop = 0;
    // Nodes [0, m_measured) of allNodes are measured, at m_measureWidth.
    int m_measured = 0;
    double m_measureWidth = 0;
    // Nodes measured apart per slice (grows or shrinks with the time they take).
    int m_measureChunk = 32;
    // The measuring was started by a long paste.
    bool m_measuringPaste = false;
    struct PasteBeingMade
    {
        QFuture<void> made;
        std::function<void()> apply;
        std::vector<std::function<void()>> then;
    };
    std::unique_ptr<PasteBeingMade> m_pasteBeingMade;
    quint64 m_pasteTicket = 0;
    QPointer<DefaultDocumentLayout> m_heldPage;
    // What measuring one node apart took in the last chunk (ns; 0: none measured yet).
    double m_measureNsPerNode = 0;
    // Estimated heights are scaled by this once the first nodes are measured.
    bool m_estimatesCalibrated = false;
    double m_documentBottom = 0;
    double m_windowTop = 0;
    double m_windowBottom = 0;
    double m_startPlaceholderHeight = 0;
    double m_endPlaceholderHeight = 0;
    // The caret of a long note whose block left the window: given back when the block is shown
    // again.
    std::optional<DocumentSelection> m_parkedSelection;
    std::optional<QString> m_pendingPosi;
    std::optional<ReadAhead> m_readAhead;

    // Selections and focus.
    std::optional<DocumentSelection> m_historySelection;
    std::optional<DocumentSelection> m_lastSelection;
    std::optional<int> m_lastSelectionIndex;
    bool m_initSelectionNeed = false;
    bool m_titleFocusNeeded = false;
    bool m_tableInputFocus = false;
    bool m_latexInputFocus = false;
    bool m_isEditorFocused = false;

    // Geometry.
    double m_pageWidth = 880;
    double m_pageHeight = 1258;
    double m_contentWidth = 0;
    double m_contentHeight = 0;
    // The page area the shown diagrams cover (page coordinates, with a margin).
    QSizeF m_diagramExtent;
    std::optional<double> m_maxWidth;
    std::optional<double> m_maxHeight;
    int m_pageColumns = 2;
    int m_pageRows = 2;
    double m_maxTrueWidth = 0;
    double m_maxTrueHeight = 0;
    double m_position = 0;
    double m_positionX = 0;
    double m_scale = 1;
    QTransform m_baseMatrix;
    QTransform m_matrix;
    int m_currentPage = 1;
    int m_currentPageX = 1;
    QPointF m_renderOffset;
    double m_renderWidth = 0;
    double m_renderHeight = 0;
    PageTiles m_pageTiles;
    PdfBackground m_pdf;
    std::shared_ptr<PdfBackgroundDocument> m_pdfDocument;
    static constexpr int kExportLimit = 8000;

    // Histories.
    TextHistory m_history;
    DiagramHistory m_flowHistory;
    DiagramHistory m_mindHistory;
    QString m_defaultMindData;
    QString m_centralTopic;
    QString m_mainTopic;

    // Requests.
    std::optional<QColor> m_bgColor;
    bool m_isShowTip = false;
    bool m_needShowInfo = false;
    bool m_needOpenAi = false;
    bool m_needRecord = false;
    bool m_needExport = false;
    bool m_needExportFile = false;
    QString m_needExportType = QStringLiteral("ALL");
    QString m_pdfExportTitle;
    QList<QList<DocumentNodePtr>> m_pdfExportPages;
    QString m_handleToolType;
    QString m_needSearch;
    bool m_shiftPress = false;
    bool m_ctrlPress = false;
    bool m_isSearchBarShow = false;
    bool m_isNeedSearchBarShow = false;
    QList<QVariantMap> m_outline;

    // Pop-ups.
    QList<QVariantMap> m_toolItems;
    bool m_insertShow = false;
    std::optional<QRectF> m_insertAnchor;
    QString m_insertHighlight = QStringLiteral("image");
    double m_insertListOffset = 0;
    bool m_selectShow = false;
    bool m_selectInCode = false;
    std::optional<QRectF> m_selectAnchor;
    bool m_relationShow = false;
    std::optional<QRectF> m_relationAnchor;
    QString m_relationText;
    std::unique_ptr<TextController> m_relationSearch;
    bool m_emojiShow = false;
    std::optional<QRectF> m_emojiAnchor;
    bool m_linkShow = false;
    std::optional<QRectF> m_linkAnchor;
    QString m_linkAddress;
    std::optional<int> m_linkStart;
    std::optional<int> m_linkEnd;
    bool m_isFlowMenuVisible = false;

    // Whiteboard settings.
    std::optional<QString> m_drawColor;
    std::optional<double> m_drawThickness;
    bool m_penPicker = false;
    bool m_weightPicker = false;
    double m_weightSlider = 2.0;

    // Deferred steps.
    DeferredStep m_measureStep;
    DeferredStep m_windowStep;
    DeferredStep m_imageCheckStep;
    DeferredStep m_heightCheckStep;
    DeferredStep m_caretStep;
    DeferredStep m_pageYStep;
    DeferredStep m_pageXStep;
    DeferredStep m_pdfStep;
    DeferredStep m_snapStep;
    bool m_horizontalHeld = false;
    bool m_pageScrolling = false;
    // Set while applyDueGrowth() runs a growth.
    bool m_growingInStep = false;
    std::vector<std::function<void()>> m_grownSaves;
    DeferredStep m_grownSaveStep;
    DeferredStep m_zoomScrollStep;
    DeferredStep m_locateStep;
    DeferredStep m_tipStep;
    DeferredStep m_contentWidthStep;
    DeferredStep m_emptyChangeStep;
    DeferredStep m_pickerStep;
    // The diagrams' stores, and since when a change waits for each (invalid: none waits).
    DeferredStep m_flowStoreStep;
    DeferredStep m_mindStoreStep;
    QElapsedTimer m_flowChangedSince;
    QElapsedTimer m_mindChangedSince;
    // The prepared text each store looked at last, and the note's text it left: a store that
    // waits for a newer preparation does not compare the same long text again and again.
    struct PreparedStore
    {
        std::optional<quint64> revision;
        QString stored;
    };
    PreparedStore m_flowPreparedStore;
    PreparedStore m_mindPreparedStore;
};
