// EditorMachine: opening a note, parsing its text, and the loaded window of a long note that
// follows the scroll position.
//
// How a long note is kept whole. allNodes holds every node of the note in order, each with its
// top and height on the page. The document holds allNodes[windowStart, windowEnd) (the window);
// whatever the user does there (typing, new and deleted blocks) is written back into allNodes
// before the window moves and whenever the note's text is assembled.
//
// How a long note opens at once. The window at the note's start is shown right away; every other
// node stands at an estimated height. Slices of a few milliseconds then measure the nodes from
// the top down: the window's blocks as the page lays them out, the others through a layout of
// their own made with the page's builders and width (and dropped again). When a measured height
// moves the window's top, the text layer and the view move with it, so nothing in sight moves.
// Once every node is measured the page is grown to hold the whole text.

#include "editor/page/editor_machine.h"
#include "editor/page/note_auto_save.h"

#include "document/common_editor_operations.h"
#include "document/document_composer.h"
#include "document/document_editor.h"
#include "document/document_layout.h"
#include "document/edit_context.h"
#include "document/image_node.h"
#include "document/markdown/editor_text_transforms.h"
#include "document/markdown/markdown_reader.h"
#include "document/mutable_document.h"
#include "document/paragraph_node.h"
#include "document/text_node.h"
#include "document_editor/default_document_layout.h"
#include "document_editor/turn_budget.h"
#include "editor/page/diagram_defaults.h"
#include "editor/page/focus_node.h"
#include "editor/page/let_go.h"
#include "editor/page/note_content.h"
#include "editor/page/note_page_scene.h"
#include "editor/page/page_teardown.h"
#include "editor/page/page_scroll_controller.h"
#include "editor/page/page_geometry.h"

#include <QGraphicsItem>
#include "editor/page/stored_diagram_canvas.h"
#include "editor/page/stored_whiteboard_layer.h"
#include "editor/page/text_controller.h"
#include "store/clock.h"
#include "store/device.h"
#include "store/diagram_read_ahead.h"
#include "store/entity.h"

#include <QElapsedTimer>
#include <QLoggingCategory>

#include <algorithm>

namespace {

// The layout's top spacer: the first block of a layout stands this far below its top.
constexpr double kLayoutTopSpacer = DefaultDocumentLayout::topSpacer;
// A background measuring slice ends once it has taken this long.
constexpr qint64 kMeasureSliceNs = 4'000'000;
// A chunk of nodes measured between two looks at the clock takes about this long at the last
// chunk's pace: small, since a busy machine can make the next one several times slower.
constexpr double kMeasureChunkNs = 1'000'000;
// While the page has not laid out the window's blocks yet, measuring waits this long.
constexpr int kMeasureWaitMs = 16;


// Whether `text` holds nothing once every "\n\n" is taken out: an even run of line feeds only.
bool isOnlyBlankLines(const QString &text)
{
    if (text.size() % 2 != 0)
        return false;
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c == QLatin1Char('\n'); });
}

} // namespace

// ---- Opening a note ----

void EditorMachine::setIsInit()
{
    m_isReInit = true;
    m_isInit = true;
    cleanData();
    emit changed();
}

void EditorMachine::cleanData()
{
    // The flowchart of the open layer belongs to the note that is leaving, as when the layer is
    // left: written into it now, before its canvas goes.
    if (m_entity && m_mode == QLatin1String("FLOW") && m_flowCanvas)
        saveFlowData();
    // So do the diagram changes waiting for their store.
    for (const DiagramKind kind : {DiagramKind::flowChart, DiagramKind::mindMap}) {
        if (m_entity && isDiagramStorePending(kind))
            storeDiagram(kind, true);
    }
    // So does the save of its page grown during a scroll.
    runGrownSaves();
    // A pending autosave belongs to the note that is leaving: written now, with its own text.
    if (m_autoSave)
        m_autoSave->leave();
    // The mind map shown as the note leaves (or the window closes) is kept, as when its layer is
    // left: through the note's own save, only when it changed and could be written.
    if (m_entity && m_mindCanvas && m_mode == QLatin1String("MIND")) {
        const std::optional<QString> json = getMindData();
        if (json && *json != m_entity->mindMapContent)
            saveMindData();
    }
    ++m_generation;
    ++m_loadGeneration;
    m_previewing = false;
    m_flowChangedSince.invalidate();
    m_mindChangedSince.invalidate();
    m_flowPreparedStore = {};
    m_mindPreparedStore = {};
    for (DeferredStep *step : {&m_measureStep, &m_windowStep, &m_imageCheckStep, &m_heightCheckStep, &m_caretStep,
                               &m_pageYStep, &m_pageXStep, &m_pdfStep, &m_snapStep, &m_zoomScrollStep, &m_locateStep,
                               &m_tipStep, &m_emptyChangeStep, &m_flowStoreStep, &m_mindStoreStep, &m_grownSaveStep})
        step->stop();

    // The scene first: it shows the items of the layers below. Its text width stays the width
    // that the next note's blocks are estimated for until it has a page of its own. It is only
    // taken out of use here; its blocks are freed in slices once the next note had time to show.
    if (m_editorView) {
        m_lastTextWidth = m_editorView->textWidth();
        m_editorView->removeEventFilter(this);
        m_pageTeardown.take(std::move(m_editorView), timings.pageTeardown);
    }
    m_drawingController.reset();
    m_flowCanvas.reset();
    m_mindCanvas.reset();

    m_bgColor.reset();
    m_rememberedMode.reset();
    m_lastSelection.reset();
    m_lastSelectionIndex.reset();
    m_historySelection.reset();
    m_needExport = m_needExportFile = m_needRecord = m_needOpenAi = m_needShowInfo = false;
    m_isNeedSearchBarShow = false;
    m_ctrlPress = m_shiftPress = false;
    m_isFlowMenuVisible = m_isOverLayer = false;
    m_tableInputFocus = m_latexInputFocus = m_isEditorFocused = false;
    m_isBatched = false;
    m_isShowTip = m_isSearchBarShow = false;
    m_needExportType = QStringLiteral("ALL");
    m_handleToolType.clear();
    m_needSearch.clear();
    m_pdfExportTitle.clear();
    m_pdfExportPages.clear();

    m_history.clear();
    m_flowHistory.clear();
    m_mindHistory.clear();

    m_pageColumns = m_pageRows = 2;
    m_maxTrueWidth = m_maxTrueHeight = 0;
    m_diagramExtent = QSizeF();
    m_renderOffset = QPointF();
    m_renderWidth = m_renderHeight = 0;
    m_pageTiles = PageTiles();
    m_position = m_positionX = 0;
    m_horizontalHeld = false;
    m_scale = 1;
    m_currentPage = m_currentPageX = 1;
    m_matrix = m_baseMatrix;
    // A page height taken from the previous note's PDF background does not carry over.
    if (m_pdf.pageHeight > 0)
        m_pageHeight = 1258;
    m_pdf.pageHeight = 0;
    m_pdf.pages.clear();
    clearLoadingState();
    m_document.reset();

    m_titleFocusNeeded = true;
    m_initSelectionNeed = false;
    m_mode = QStringLiteral("TEXT");

    m_entity.reset();
    m_titleController.reset();
    if (m_searchFocusNode && m_searchFocusKey)
        m_searchFocusNode->removeListener(m_searchFocusKey);
    m_searchFocusKey = 0;
    m_editorFocusNode.reset();
    m_canvasFocusNode.reset();
    m_searchFocusNode.reset();
    m_scrollController.reset();
    m_horizontalScroll.reset();
    m_maxWidth.reset();
    m_maxHeight.reset();
    m_editContext.reset();
    m_operations.reset();
    m_documentEditor.reset();
    m_composer.reset();
}

void EditorMachine::clearLoadingState()
{
    // A long note's nodes are let go on a worker (the page no longer shows them).
    if (m_allNodes.size() > kWindowSize)
        letGoOnWorker(std::exchange(m_allNodes, {}));
    m_renderedNodes = std::make_shared<QList<DocumentNodePtr>>();
    m_allNodes.clear();
    m_window = NodeWindow();
    m_measured = 0;
    m_measureWidth = 0;
    m_measureChunk = 32;
    m_measuringPaste = false;
    m_measureNsPerNode = 0;
    m_estimatesCalibrated = false;
    m_parkedSelection.reset();
    m_documentBottom = 0;
    m_startPlaceholderHeight = m_endPlaceholderHeight = 0;
    m_windowTop = m_windowBottom = 0;
    m_textTop = 0;
    m_pendingPosi.reset();
    m_readingRest = false;
    m_startBlocks = 0;
}

void EditorMachine::reInit(Entity *entity)
{
    reInit(entity ? std::shared_ptr<Entity>(entity, [](Entity *) {}) : std::shared_ptr<Entity>());
}

void EditorMachine::reInit(const std::shared_ptr<Entity> &entity)
{
    // A paste still being made goes into the note it was made for.
    finishPasteBeingMade();
    cleanData();
    m_previewing = std::exchange(m_previewNext, false) && entity;
    m_entity = entity;
    if (!m_entity) {
        m_readAhead.reset();
        m_isInit = false;
        return;
    }
    const std::optional<QString> &content = m_entity->content;
    m_isCurEntityEmpty = !content || isOnlyBlankLines(*content);
    if (!m_entity->title.isEmpty()) {
        m_titleFocusNeeded = false;
        m_initSelectionNeed = true;
    }
    m_isShowBg = m_entity->isShowBg;

    const QString text = content ? *content : QString(10, QLatin1Char('\n'));
    const bool legacy = isLegacyNote();
    // The text as opened is an entry of its own: a first change right after opening (a paste)
    // does not take its place, so undo can always go back to it.
    const qint64 opened = Clock::now() - timings.historyMerge;
    if (!legacy) {
        // A long note's text was cut for the history with its blocks, on a worker.
        if (m_readAhead && m_readAhead->text.constData() == text.constData() && m_readAhead->text.size() == text.size())
            m_history.add(text, QStringLiteral("0-0-0"), opened, timings.historyMerge, m_readAhead->historyEnds);
        else
            m_history.add(text, QStringLiteral("0-0-0"), opened, timings.historyMerge);
        m_history.markOpened();
    }
    getNewDocument(text);
    // A note in the older inline format starts its history in today's format: undoing back to
    // it stores the entry with a new change time, after which it is no longer read as legacy.
    if (legacy)
        m_history.add(noteTextOf(fullNodeList()), QStringLiteral("0-0-0"), opened, timings.historyMerge);

    m_titleController = std::make_unique<TextController>(m_entity->title);
    m_editorFocusNode = std::make_unique<FocusNode>();
    m_canvasFocusNode = std::make_unique<FocusNode>();
    m_scrollController = std::make_unique<PageScrollController>();
    m_horizontalScroll = std::make_unique<PageScrollController>();
    m_searchFocusNode = std::make_unique<FocusNode>();
    m_searchFocusKey = m_searchFocusNode->addListener([this] { onSearchFocusChange(); });

    WhiteboardSetup setup;
    setup.penColor = m_drawColor.value_or(QStringLiteral("black"));
    setup.penThickness = m_drawThickness.value_or(1.6);
    const QString type = Device::info().value(QStringLiteral("type")).toString();
    setup.isPhone = type == QLatin1String("Phone");
    setup.modeType = type == QLatin1String("Pad") ? QStringLiteral("PEN") : QStringLiteral("TOUCH");
    setup.isDark = m_isDark;
    m_drawingController = m_whiteboardFactory ? m_whiteboardFactory(setup) : nullptr;
    if (!m_drawingController)
        m_drawingController = std::make_unique<StoredWhiteboardLayer>(setup);
    m_drawingController->setRenderHistory(QPointF(), 5 * m_pageWidth, 5 * effectivePageHeight(), m_entity->paint);

    const QString mode = m_entity->mode == QLatin1String("RELATION") ? QStringLiteral("TEXT") : m_entity->mode;
    switchMode(mode, true);
    makeCanvases();

    buildEditorObjects();
    m_editorView = std::make_unique<NotePageScene>();
    m_editorView->installEventFilter(this);
    m_editorView->setTextWidth(m_pageWidth);
    m_editorView->setLayerItems(m_drawingController->item(), m_flowCanvas ? m_flowCanvas->item() : nullptr,
                                m_mindCanvas ? m_mindCanvas->item() : nullptr);
    m_editorView->setMode(m_mode);
    if (m_tileLayerFactory)
        m_editorView->setTileLayer(m_tileLayerFactory(*this, *m_entity));
    buildTextLayer();
    culPaintSize();
    updateDiagramExtent();
    // A note left in the mind-map layer opens with the map's root in view.
    if (m_mode == QLatin1String("MIND"))
        m_locateStep.start(0, [this] { showMindMapRoot(); });
    m_readAhead.reset();
    // A preview stays opening until its switch.
    m_isInit = m_previewing;
    // What follows the open note (tool bars, notices) shows this one.
    emit changed();
}

bool EditorMachine::showPreview(const std::shared_ptr<Entity> &note, ReadAhead &start)
{
    // Only a long note's start, read from the very text the note holds: the page is read-only
    // until the rest is in, so nothing typed can be lost when the switch takes it over.
    if (!note || !note->content || !start.onlyStart || start.nodes.size() <= kWindowSize
        || start.text.constData() != note->content->constData() || start.text.size() != note->content->size())
        return false;
    m_readAhead = std::exchange(start, ReadAhead());
    m_previewNext = true;
    reInit(note);
    return m_previewing;
}

void EditorMachine::endPreview()
{
    if (!m_previewing)
        return;
    m_previewing = false;
    m_isInit = false;
    emit changed();
}

void EditorMachine::makeCanvases()
{
    const auto setupFor = [this](DiagramKind kind, bool grid) {
        DiagramCanvasSetup setup;
        setup.kind = kind;
        setup.grid = grid;
        setup.focusNode = m_canvasFocusNode.get();
        setup.refresh = [this] { refresh(); };
        setup.overLayer = [this](bool over) { switchOverLayerModel(over); };
        setup.changed = [this, kind] { diagramChanged(kind); };
        setup.extentChanged = [this] { updateDiagramExtent(); };
        return setup;
    };
    const auto make = [this](const DiagramCanvasSetup &setup) {
        std::unique_ptr<DiagramCanvas> canvas = m_canvasFactory ? m_canvasFactory(setup) : nullptr;
        return canvas ? std::move(canvas) : std::make_unique<StoredDiagramCanvas>(setup);
    };

    // What was read of the diagrams with the note file, taken once (what is not taken here is
    // of no further use).
    const auto readAhead = [](std::shared_ptr<DiagramReadAhead> &ahead,
                              const QString &text) -> std::shared_ptr<DiagramTextRead> {
        const std::shared_ptr<DiagramReadAhead> taken = std::exchange(ahead, nullptr);
        return taken ? taken->take(text) : nullptr;
    };

    m_flowCanvas = make(setupFor(DiagramKind::flowChart, m_isShowBg));
    const QString flow = m_entity->flowChartContent.isEmpty() ? emptyFlowChartJson() : m_entity->flowChartContent;
    m_flowCanvas->loadReadAhead(flow, readAhead(m_entity->flowChartReadAhead, flow));
    flowHistoryAdd(flow, true);

    m_mindCanvas = make(setupFor(DiagramKind::mindMap, false));
    const QString &stored = m_entity->mindMapContent;
    const QString mind = stored.isEmpty() || stored == emptyFlowChartJson() ? m_defaultMindData : stored;
    m_mindCanvas->loadReadAhead(mind, readAhead(m_entity->mindMapReadAhead, mind));
    mindHistoryAdd(mind, true);
    controlBg();
}

void EditorMachine::buildEditorObjects()
{
    if (!m_document)
        return;
    m_composer = std::make_shared<DocumentComposer>();
    m_documentEditor = std::make_shared<DocumentEditor>(m_document);
    m_documentEditor->setRefusal([this] {
        if (!m_readingRest)
            return false;
        refuseWhileReading();
        return true;
    });
    const LayoutResolver resolver = [this]() { return documentLayout(); };
    m_operations = std::make_shared<CommonEditorOperations>(m_documentEditor, m_composer, resolver);
    m_editContext = std::make_unique<EditContext>(m_documentEditor, resolver, m_composer, m_operations);
}

void EditorMachine::buildTextLayer()
{
    if (!m_editorView)
        return;
    m_editorView->setTextTop(m_textTop);
    if (!isTextLayerAllowed()) {
        m_editorView->setTextEditor(nullptr, nullptr, m_look);
        return;
    }
    m_editorView->setTextEditor(m_documentEditor, m_composer, m_look);
    // A long note's measuring waits for a text layer to take the page's builders and width from.
    if (m_isBatched && !isFullyMeasured() && !m_measureStep.isActive())
        initDocumentNodes();
}

void EditorMachine::reInitEditor(bool needAddSelection)
{
    m_editContext.reset();
    m_operations.reset();
    m_documentEditor.reset();
    m_composer.reset();
    buildEditorObjects();
    buildTextLayer();
    if (needAddSelection)
        m_initSelectionNeed = true;
}

bool EditorMachine::isLegacyNote() const
{
    return m_entity && m_entity->updateTime <= kLegacyCutOff;
}

EditorMachine::ReadAhead EditorMachine::readAhead(const Entity &entity, double estimateWidth)
{
    ReadAhead read;
    read.text = entity.content.value_or(QString(10, QLatin1Char('\n')));
    read.legacy = entity.updateTime <= kLegacyCutOff;
    read.nodes = readNoteTextToDocument(read.text, read.legacy);
    read.historyEnds = TextHistory::chunkEndsOf(read.text);
    // A long note's blocks stand at their estimated heights until they are measured: estimated
    // and stacked here, so that opening the note does not walk every block on the UI thread.
    if (read.nodes.size() > kWindowSize && estimateWidth > 0) {
        for (const DocumentNodePtr &node : std::as_const(read.nodes)) {
            node->setIsShow(true);
            node->setHeight(estimatedBlockHeight(*node, estimateWidth));
        }
        read.bottom = chainBands(read.nodes, 0, int(read.nodes.size()), kLayoutTopSpacer, [](const DocumentNode &node) { return node.height(); });
        read.estimateWidth = estimateWidth;
    }
    return read;
}

EditorMachine::ReadAhead EditorMachine::readStartAhead(const Entity &entity, double estimateWidth, int blocks)
{
    ReadAhead read;
    if (!entity.content || entity.updateTime <= kLegacyCutOff || estimateWidth <= 0)
        return read;
    read.text = *entity.content;
    // The text up to the end of its first `blocks` blocks.
    const QLatin1StringView separator("\n\n");
    qsizetype cut = 0;
    for (int found = 0; found < blocks; ++found) {
        cut = read.text.indexOf(separator, cut);
        if (cut < 0)
            return ReadAhead();
        cut += separator.size();
    }
    read.nodes = readNoteTextToDocument(read.text.left(cut - separator.size()), false);
    if (read.nodes.size() <= kWindowSize)
        return ReadAhead();
    read.historyEnds = TextHistory::chunkEndsOf(read.text);
    for (const DocumentNodePtr &node : std::as_const(read.nodes)) {
        node->setIsShow(true);
        node->setHeight(estimatedBlockHeight(*node, estimateWidth));
    }
    read.bottom = chainBands(read.nodes, 0, int(read.nodes.size()), kLayoutTopSpacer, [](const DocumentNode &node) { return node.height(); });
    read.estimateWidth = estimateWidth;
    read.onlyStart = true;
    read.startText = noteTextOf(read.nodes);
    return read;
}

EditorMachine::ReadAhead EditorMachine::readAheadAfterStart(const Entity &entity, double estimateWidth,
                                                           qsizetype startCount, const QString &startText)
{
    ReadAhead read = readAhead(entity, estimateWidth);
    // The start's nodes are on the page (the UI thread's): their text as the start read made them
    // stands for them.
    if (read.nodes.size() > startCount && read.estimateWidth > 0)
        read.startMatches = noteTextOf(read.nodes.mid(0, startCount)) == startText;
    return read;
}

void EditorMachine::offerReadAhead(ReadAhead readAhead)
{
    m_readAhead = std::move(readAhead);
}

void EditorMachine::takeRest(ReadAhead rest)
{
    if (!m_readingRest || !m_entity || !m_entity->content)
        return;
    const QString &text = *m_entity->content;
    if (rest.text.constData() != text.constData() || rest.text.size() != text.size() || rest.onlyStart) {
        // Not a read of the text the note holds: read now, as an opening without one would.
        offerReadAhead(ReadAhead());
        getNewDocument(text);
        reInitEditor();
        emit changed();
        return;
    }
    m_readingRest = false;
    writeBackWindow();
    const int startCount = m_startBlocks;
    m_startBlocks = 0;
    const bool sameWidth = rest.estimateWidth > 0 && rest.estimateWidth == estimateWidth();
    if (rest.startMatches && rest.nodes.size() > startCount && m_allNodes.size() == startCount && sameWidth) {
        // The nodes of the start stay (the page shows them) in the first places of the whole
        // read's list, which the worker has made and stacked: its tens of thousands of nodes are
        // neither copied into a new list nor stacked again here, only moved by as much as the
        // start's measured heights moved the first of them. The worker's own start goes back to a
        // worker to be freed.
        QList<DocumentNodePtr> whole = std::move(rest.nodes);
        // The page's list may be shared (the autosave's copy): it is read, not written.
        const QList<DocumentNodePtr> shown = std::exchange(m_allNodes, {});
        QList<DocumentNodePtr> readStart(startCount);
        DocumentNodePtr *into = whole.data();
        for (int i = 0; i < startCount; ++i) {
            readStart[i] = std::exchange(into[i], shown.at(i));
        }
        letGoOnWorker(std::move(readStart));
        m_allNodes = std::move(whole);
        m_documentBottom = rest.bottom;
        chainPositions(startCount, startCount);
        culPaintSize();
    } else if (rest.startMatches && rest.nodes.size() > startCount) {
        // The nodes of the start stay (the page shows them); the rest's follow below them.
        const int keep = int(m_allNodes.size());
        m_allNodes.reserve(keep + rest.nodes.size() - startCount);
        for (qsizetype i = startCount; i < rest.nodes.size(); ++i)
            m_allNodes.append(std::move(rest.nodes[i]));
        if (!sameWidth)
            estimateHeightsFrom(keep);
        chainPositions(keep);
        culPaintSize();
    } else {
        // A block ran over the cut: the whole read takes the start's place.
        m_allNodes = std::move(rest.nodes);
        if (!sameWidth)
            estimateHeightsFrom(0);
        chainPositions(0);
        const std::optional<NodeWindow> window = windowForScroll(m_allNodes, m_position / m_scale, 0, 0);
        showWindow(bandAligned(m_allNodes, window.value_or(NodeWindow{0, kWindowSize})));
        culPaintSize();
    }
    initDocumentNodes();
    scrollDocumentNodes();
    emit changed();
}

void EditorMachine::estimateHeightsFrom(int first)
{
    for (qsizetype i = first; i < m_allNodes.size(); ++i) {
        m_allNodes.at(i)->setIsShow(true);
        m_allNodes.at(i)->setHeight(estimatedHeight(*m_allNodes.at(i)));
    }
}

void EditorMachine::refuseWhileReading()
{
    emit editRefusedWhileReading();
}


// ---- Parsing and the loaded window ----

std::shared_ptr<MutableDocument> EditorMachine::getNewDocument(const QString &text, bool asWritten)
{
    ++m_loadGeneration;
    for (DeferredStep *step : {&m_measureStep, &m_windowStep, &m_imageCheckStep, &m_heightCheckStep, &m_caretStep})
        step->stop();
    clearLoadingState();
    m_document.reset();
    // Read without a prepared copy: a block too long to show shares the note's text. Nodes read
    // ahead (on a worker thread) from this very string stand in for the reading.
    QList<DocumentNodePtr> nodes;
    std::optional<double> stackedBottom;
    bool onlyStart = false;
    if (m_readAhead && m_readAhead->text.constData() == text.constData() && m_readAhead->text.size() == text.size()
        && m_readAhead->legacy == isLegacyNote()) {
        nodes = std::move(m_readAhead->nodes);
        onlyStart = m_readAhead->onlyStart;
        if (m_readAhead->estimateWidth > 0 && m_readAhead->estimateWidth == estimateWidth())
            stackedBottom = m_readAhead->bottom;
    } else if (asWritten) {
        nodes = readWrittenNoteTextToDocument(text, isLegacyNote());
    } else {
        nodes = readNoteTextToDocument(text, isLegacyNote());
    }
    m_readAhead.reset();
    if (nodes.size() <= kWindowSize) {
        m_isBatched = false;
        m_renderedNodes = std::make_shared<QList<DocumentNodePtr>>(std::move(nodes));
        m_document = std::make_shared<MutableDocument>(m_renderedNodes);
        return m_document;
    }
    m_isBatched = true;
    m_allNodes = std::move(nodes);
    if (onlyStart) {
        // Only the note's first blocks: read-only until the rest is in (takeRest).
        m_readingRest = true;
        m_startBlocks = int(m_allNodes.size());
    }
    if (stackedBottom) {
        m_documentBottom = *stackedBottom; // estimated and stacked by the reader
    } else {
        estimateHeightsFrom(0);
        chainPositions(0);
    }
    // The window where the page is scrolled to (a note just opened: its start); a window pass
    // follows, which also brings back an undo entry's scroll position and caret.
    const std::optional<NodeWindow> window = windowForScroll(m_allNodes, m_position / m_scale, 0, 0);
    setWindow(bandAligned(m_allNodes, window.value_or(NodeWindow{0, kWindowSize})));
    initDocumentNodes();
    scrollDocumentNodes();
    return m_document;
}

double EditorMachine::estimateWidth() const
{
    const double textWidth = m_editorView ? m_editorView->textWidth() : m_lastTextWidth > 0 ? m_lastTextWidth : m_pageWidth;
    return qMax(40.0, textWidth - m_look.padding.left() - m_look.padding.right() - DefaultDocumentLayout::contentLeft
                          - DefaultDocumentLayout::slotBorder);
}

double EditorMachine::estimatedHeight(const DocumentNode &node) const
{
    return estimatedBlockHeight(node, estimateWidth());
}

void EditorMachine::chainPositions(int from, int to)
{
    const int count = int(m_allNodes.size());
    from = qBound(0, from, count);
    while (from > 0 && from < count && sharesBand(*m_allNodes.at(from - 1), *m_allNodes.at(from)))
        --from;
    double top = kLayoutTopSpacer;
    if (from > 0) {
        const DocumentNode &previous = *m_allNodes.at(from - 1);
        top = previous.position() + previous.height();
    }
    // A block made since the last measuring (typed in the window) stands at its estimate.
    const auto heightOf = [this](const DocumentNode &node) {
        return node.height() > 0 ? node.height() : estimatedHeight(node);
    };
    if (to < 0 || to >= count) {
        m_documentBottom = chainBands(m_allNodes, from, count, top, heightOf);
    } else {
        // Only the nodes up to `to` changed height: the ones below keep theirs and move by as much
        // as the last of those moved.
        to = qMax(to, from);
        while (to > 0 && to < count && sharesBand(*m_allNodes.at(to - 1), *m_allNodes.at(to)))
            ++to;
        const double oldTop = to < count ? m_allNodes.at(to)->position() : m_documentBottom;
        const double delta = chainBands(m_allNodes, from, to, top, heightOf) - oldTop;
        if (delta != 0) {
            for (int i = to; i < count; ++i) {
                DocumentNode &node = *m_allNodes.at(i);
                node.setPosition(node.position() + delta);
            }
        }
        m_documentBottom += delta;
    }
    if (!m_renderedNodes->isEmpty() && m_window.size() > 0) {
        const DocumentNode &last = *m_allNodes.at(qMin(m_window.end, count) - 1);
        m_windowBottom = last.position() + last.height();
        m_endPlaceholderHeight = qMax(0.0, m_documentBottom - m_windowBottom);
    }
}

void EditorMachine::setWindow(const NodeWindow &window)
{
    auto rendered = std::make_shared<QList<DocumentNodePtr>>(m_allNodes.mid(window.start, window.size()));
    for (const DocumentNodePtr &node : std::as_const(*rendered))
        node->setIsShow(true);
    m_document.reset();
    const DocumentNode &first = *rendered->constFirst();
    const DocumentNode &last = *rendered->constLast();
    m_startPlaceholderHeight = m_windowTop = first.position();
    m_windowBottom = last.position() + last.height();
    m_endPlaceholderHeight = qMax(0.0, m_documentBottom - m_windowBottom);
    m_textTop = m_windowTop >= kLayoutTopSpacer ? m_windowTop - kLayoutTopSpacer : m_windowTop;
    m_renderedNodes = rendered;
    m_document = std::make_shared<MutableDocument>(m_renderedNodes);
    m_window = window;
}

void EditorMachine::showWindow(const NodeWindow &window)
{
    // The caret and the keyboard stay where the user had them: the caret comes back with its
    // blocks, now or when they are shown again.
    std::optional<DocumentSelection> selection = m_composer ? m_composer->selection() : std::nullopt;
    if (!selection)
        selection = m_parkedSelection;
    const bool hadFocus = m_isEditorFocused || (m_editorFocusNode && m_editorFocusNode->hasFocus());
    setWindow(window);
    reInitEditor();
    m_parkedSelection.reset();
    if (selection) {
        if (m_composer && m_document->getNodeById(selection->base.nodeId)
            && m_document->getNodeById(selection->extent.nodeId))
            m_composer->setSelection(*selection);
        else
            m_parkedSelection = selection;
    }
    if (hadFocus && m_editorFocusNode)
        m_editorFocusNode->requestFocus();
    emit changed();
}

void EditorMachine::initDocumentNodes()
{
    // The rest of a note opened from its start is measured once it is in.
    if (m_isBatched && !m_readingRest)
        m_measureStep.start(timings.measurePass, [this] { measureSlice(); });
}

void EditorMachine::scrollDocumentNodes()
{
    if (!m_isBatched)
        return;
    m_windowStep.start(timings.windowPass, [this] { windowPass(); });
}

double EditorMachine::textLayerOffset() const
{
    return m_textTop;
}

void EditorMachine::measureSlice()
{
    if (!m_isBatched)
        return;
    const DefaultDocumentLayout *page = m_editorView ? m_editorView->textLayout() : nullptr;
    if (!page)
        return; // taken up again when a text layer is built
    QElapsedTimer clock;
    clock.start();
    writeBackWindow();
    const int count = int(m_allNodes.size());
    if (page->width() != m_measureWidth) {
        m_measured = 0;
        m_measureWidth = page->width();
    }
    const double oldTop = m_windowTop;
    const int from = m_measured;
    bool waiting = false;
    const qint64 slice = TurnBudget::sliceNs(kMeasureSliceNs);
    while (m_measured < count && clock.nsecsElapsed() < slice) {
        if (m_measured >= m_window.start && m_measured < m_window.end) {
            // The window's blocks as the page lays them out (in its own slices).
            if (!measureWindowFromPage(true)) {
                waiting = true;
                break;
            }
            m_measured = m_window.end;
            continue;
        }
        // As many nodes as fit into what is left of the slice, at the last chunk's pace.
        const qint64 left = qMax<qint64>(0, slice - clock.nsecsElapsed());
        const int fit = m_measureNsPerNode > 0 ? int(double(left) / m_measureNsPerNode) : m_measureChunk;
        int to = qMin(count, m_measured + qBound(8, qMin(fit, m_measureChunk), kWindowSize));
        if (m_measured < m_window.start)
            to = qMin(to, m_window.start);
        while (to < count && to != m_window.start && sharesBand(*m_allNodes.at(to - 1), *m_allNodes.at(to)))
            ++to;
        QElapsedTimer chunk;
        chunk.start();
        measureApart(*page, m_measured, to);
        const double perNode = double(chunk.nsecsElapsed()) / double(to - m_measured);
        m_measureNsPerNode = perNode;
        m_measureChunk = qBound(8, int(kMeasureChunkNs / qMax(1.0, perNode)), kWindowSize);
        m_measured = to;
    }
    int chainFrom = from;
    bool calibrated = false;
    if (!m_estimatesCalibrated && m_measured >= qMin(count, 64)) {
        // The nodes still to measure take the measured ones' ratio to their estimates.
        double measured = 0;
        double estimated = 0;
        for (int i = 0; i < m_measured; ++i) {
            measured += m_allNodes.at(i)->height();
            estimated += estimatedHeight(*m_allNodes.at(i));
        }
        const double ratio = estimated > 0 ? measured / estimated : 1;
        for (int i = m_measured; i < count; ++i) {
            if (i < m_window.start || i >= m_window.end)
                m_allNodes.at(i)->setHeight(m_allNodes.at(i)->height() * ratio);
        }
        m_estimatesCalibrated = true;
        calibrated = true;
    }
    if (m_measured > chainFrom || m_measured >= count) {
        const double oldBottom = m_documentBottom;
        // Below the measured nodes only the tops move, all by the same amount (unless the window,
        // where blocks may have been typed, lies down there, or the estimates were just scaled).
        const bool measuredOnly = !calibrated && m_window.end <= m_measured;
        chainPositions(chainFrom, measuredOnly ? m_measured : -1);
        followWindowTop(oldTop, m_documentBottom != oldBottom);
    }
    if (m_measured < count) {
        m_measureStep.start(waiting ? kMeasureWaitMs : 0, [this] { measureSlice(); });
        return;
    }
    // Every node measured: the page holds the whole text.
    m_heightCheckStep.start(timings.finalHeightCheck, [this] {
        const double origin = m_editorView ? m_editorView->textOrigin().y() : 0;
        updatePageY(int(origin + m_documentBottom + kPageMarginBelowText), false, [this](int) { saveEntity(); });
    });
}

void EditorMachine::measureApart(const DefaultDocumentLayout &page, int from, int to)
{
    auto nodes = std::make_shared<QList<DocumentNodePtr>>(m_allNodes.mid(from, to - from));
    DefaultDocumentLayout apart(std::make_shared<MutableDocument>(nodes));
    apart.setComponentBuilders(page.componentBuilders());
    apart.setExtensions(page.extensions());
    apart.setPalette(page.palette());
    apart.setPadding(page.padding());
    apart.setWidth(page.width());
    apart.ensureLaidOut();
    for (int i = 0; i < nodes->size(); ++i) {
        if (const std::optional<QRectF> band = apart.laidOutBandOfNode(i)) {
            nodes->at(i)->setHeight(band->height());
            nodes->at(i)->setWidth(band->width());
        }
    }
}

bool EditorMachine::measureWindowFromPage(bool all)
{
    const DefaultDocumentLayout *page = m_editorView ? m_editorView->textLayout() : nullptr;
    if (!page || !m_isBatched)
        return false;
    writeBackWindow();
    const QList<DocumentNodePtr> &rendered = *m_renderedNodes;
    if (all && !page->isFullyLaidOut())
        return false;
    for (int i = 0; i < rendered.size(); ++i) {
        const std::optional<QRectF> band = page->laidOutBandOfNode(i);
        if (!band)
            return false;
        rendered.at(i)->setHeight(band->height());
        rendered.at(i)->setWidth(band->width());
    }
    return true;
}

void EditorMachine::followWindowTop(double oldTop, bool pageResized)
{
    const double delta = m_isBatched && m_window.size() > 0 && m_window.start < m_allNodes.size()
        ? m_allNodes.at(m_window.start)->position() - oldTop
        : 0;
    if (delta == 0) {
        if (pageResized)
            culPaintSize();
        return;
    }
    m_windowTop = m_startPlaceholderHeight = m_allNodes.at(m_window.start)->position();
    m_textTop += delta;
    if (m_editorView)
        m_editorView->setTextTop(m_textTop);
    // The view moves with the text, so what is in sight stays. The page reaches below the text
    // where it stands now before the view moves down, and is made shorter only once the view has
    // moved up: a page shortened first would hold the view at its new end, and the view would
    // then move up by as much again (away from the caret after a long paste at the note's end).
    m_position += delta * m_scale;
    if (delta > 0)
        culPaintSize();
    if (m_scrollController)
        m_scrollController->jumpTo(m_position);
    if (delta < 0)
        culPaintSize();
}

void EditorMachine::windowPass()
{
    if (!m_isBatched)
        return;
    std::optional<std::pair<int, int>> caret;
    if (m_pendingPosi) {
        const QStringList parts = m_pendingPosi->split(QLatin1Char('-'));
        if (parts.size() >= 2) {
            bool indexOk = false;
            bool offsetOk = false;
            const int index = parts.at(0).toInt(&indexOk);
            const int offset = parts.at(1).toInt(&offsetOk);
            if (indexOk && offsetOk)
                caret = std::make_pair(index, offset);
        }
        if (parts.size() >= 3) {
            bool ok = false;
            const double scroll = parts.at(2).toDouble(&ok);
            if (ok && scroll >= 0) {
                m_position = scroll;
                if (m_scrollController)
                    m_scrollController->jumpTo(scroll);
            }
        }
        m_pendingPosi.reset();
    }
    double y = m_position;
    if (m_scale != 1)
        y /= m_scale;
    updateDocumentNodesSecond();
    const std::optional<NodeWindow> window = windowForScroll(m_allNodes, y, m_windowTop, m_windowBottom);
    if (window) {
        const NodeWindow aligned = bandAligned(m_allNodes, *window);
        if (aligned != m_window)
            showWindow(aligned);
    }
    if (caret)
        m_caretStep.start(timings.batchedCaret, [this, at = *caret] { restoreHistoryCaret(at.first, at.second); });
}

void EditorMachine::moveCaretToNoteEdge(bool end)
{
    if (!m_document || !m_composer)
        return;
    const double origin = m_editorView ? m_editorView->textOrigin().y() : 0;
    const double viewHeight = m_contentHeight / m_scale;
    if (m_isBatched) {
        // The window that the scroll position at the note's end (or start) asks for.
        writeBackWindow();
        double y = 0;
        if (end) {
            const DocumentNode &last = *m_allNodes.constLast();
            y = qMax(0.0, origin + last.position() + last.height() + DefaultDocumentLayout::tailSpace - viewHeight);
        }
        std::optional<NodeWindow> window = windowForScroll(m_allNodes, y, 0, 0);
        if (!window || (end && window->end < m_allNodes.size()))
            window = NodeWindow{int(m_allNodes.size()) - kWindowSize, int(m_allNodes.size())};
        const NodeWindow aligned = bandAligned(m_allNodes, *window);
        if (aligned != m_window)
            showWindow(aligned);
    }
    const MutableDocument &document = *m_document;
    if (document.nodeCount() == 0 || !m_composer)
        return;
    const DocumentNodePtr node = end ? document.nodeAt(document.nodeCount() - 1) : document.nodeAt(0);
    const DocumentPosition position(node->id(), end ? node->endPosition() : node->beginningPosition());
    m_composer->setSelection(DocumentSelection::collapsed(position));
    if (!end) {
        setPositionY(0, true);
        return;
    }
    // The caret's line at the view's bottom, with the page's blank tail below it.
    const DocumentLayout *layout = documentLayout();
    const std::optional<QRectF> caret = layout ? layout->getRectForPosition(position) : std::nullopt;
    if (caret) {
        // The page reaches below the text as it is laid out now.
        culPaintSize();
        const double bottom = origin + m_textTop + caret->bottom() + DefaultDocumentLayout::tailSpace;
        setPositionY(qMax(0.0, bottom - viewHeight) * m_scale, true);
    }
}

void EditorMachine::restoreHistoryCaret(int nodeIndex, int offset)
{
    const QList<DocumentNodePtr> &nodes = allNodes();
    if (nodeIndex < 0 || nodeIndex >= nodes.size())
        return;
    const DocumentNodePtr &node = nodes.at(nodeIndex);
    const NodePosition position = dynamic_cast<const TextNode *>(node.get())
        ? NodePosition(TextNodePosition(offset, TextAffinity::downstream))
        : node->beginningPosition();
    m_historySelection = DocumentSelection::collapsed(DocumentPosition(node->id(), position));
    emit changed();
}

void EditorMachine::writeBackWindow() const
{
    if (!m_isBatched)
        return;
    const QList<DocumentNodePtr> &rendered = *m_renderedNodes;
    const qsizetype count = rendered.size();
    const int start = qBound(0, m_window.start, int(m_allNodes.size()));
    const int oldSize = qBound(0, m_window.size(), int(m_allNodes.size()) - start);
    bool same = count == oldSize;
    for (qsizetype i = 0; same && i < count; ++i)
        same = rendered.at(i) == m_allNodes.at(start + i);
    if (same)
        return;
    m_allNodes.remove(start, oldSize);
    m_allNodes.insert(start, count, DocumentNodePtr());
    for (qsizetype i = 0; i < count; ++i)
        m_allNodes[start + i] = rendered.at(i);
    m_window.end = start + int(count);
}

void EditorMachine::updateDocumentNodesSecond()
{
    if (!m_isBatched)
        return;
    writeBackWindow();
    const double oldTop = m_windowTop;
    const double oldBottom = m_documentBottom;
    measureWindowFromPage(false);
    chainPositions(m_window.start);
    followWindowTop(oldTop, m_documentBottom != oldBottom);
}

const QList<DocumentNodePtr> &EditorMachine::renderedNodes() const
{
    return *m_renderedNodes;
}

const QList<DocumentNodePtr> &EditorMachine::allNodes() const
{
    if (!m_isBatched)
        return *m_renderedNodes;
    writeBackWindow();
    return m_allNodes;
}

QList<DocumentNodePtr> EditorMachine::fullNodeList() const
{
    return allNodes();
}

// ---- Images of a long note ----

void EditorMachine::updateDocumentImage(const QString &)
{
    // A picture that has loaded changes its block's height: the nodes below follow.
    if (m_isBatched)
        m_imageCheckStep.start(timings.imageCheck, [this] { updateDocumentNodesSecond(); });
}
