// EditorMachine: opening a note, parsing its text, the batched load of a long note and the
// loaded window that follows the scroll position.
//
// How a long note is kept whole. allNodes holds every node of the note in order. While the
// batches load, the document holds a spacer (as high as what was measured so far) and the
// current batch; the measure pass appends the batch, edits included, to allNodes. Afterwards the
// document holds allNodes[windowStart, windowEnd) (`m_windowShown`), and whatever the user does
// there (typing, new and deleted blocks) is written back into allNodes before the window moves
// (measured: updateDocumentNodesSecond) and whenever the note's text is assembled (structure
// only: the autosave takes the nodes without laying out the window, which a first keystroke after
// opening would otherwise pay for in full).

#include "editor/editor_machine.h"
#include "editor/note_auto_save.h"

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
#include "editor/diagram_defaults.h"
#include "editor/focus_node.h"
#include "editor/note_content.h"
#include "editor/note_page_scene.h"
#include "editor/page_scroll_controller.h"

#include <QGraphicsItem>
#include "editor/stored_diagram_canvas.h"
#include "editor/stored_whiteboard_layer.h"
#include "editor/text_controller.h"
#include "store/device.h"
#include "store/entity.h"

#include <QLoggingCategory>

#include <algorithm>

namespace {


// The layout's top spacer: the first block of a layout stands this far below its top.
constexpr double kLayoutTopSpacer = 4;
// The final height check grows the page to the measured text plus this margin.
constexpr double kHeightMargin = 600;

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
    // A pending autosave belongs to the note that is leaving: written now, with its own text.
    if (m_autoSave)
        m_autoSave->flush();
    // The mind map shown as the note leaves (or the window closes) is kept, as when its layer is
    // left: through the note's own save, only when it changed and could be written.
    if (m_entity && m_mindCanvas && m_mode == QLatin1String("MIND")) {
        const std::optional<QString> json = getMindData();
        if (json && *json != m_entity->mindMapContent)
            saveMindData();
    }
    ++m_generation;
    ++m_loadGeneration;
    for (DeferredStep *step : {&m_measureStep, &m_windowStep, &m_imageWaitStep, &m_imageCheckStep,
                               &m_heightCheckStep, &m_caretStep, &m_remeasureStep, &m_pageYStep, &m_pageXStep,
                               &m_pdfStep, &m_snapStep, &m_zoomScrollStep, &m_tipStep, &m_emptyChangeStep})
        step->stop();

    // The scene first: it shows the items of the layers below.
    m_editorView.reset();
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
    m_isReRender = m_isBatched = false;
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
    // Image states name nodes of the previous note.
    m_imageStates.clear();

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
    m_pendingNodes.clear();
    m_renderedNodes = std::make_shared<QList<DocumentNodePtr>>();
    m_allNodes.clear();
    m_spacer.reset();
    m_windowShown = false;
    m_windowBuilt = false;
    m_window = NodeWindow();
    m_loadedCount = 0;
    m_loadedHeight = 0;
    m_documentBottom = 0;
    m_startPlaceholderHeight = m_endPlaceholderHeight = 0;
    m_windowTop = m_windowBottom = 0;
    m_textTop = 0;
    m_pendingPosi.reset();
}

void EditorMachine::reInit(Entity *entity)
{
    reInit(entity ? std::shared_ptr<Entity>(entity, [](Entity *) {}) : std::shared_ptr<Entity>());
}

void EditorMachine::reInit(const std::shared_ptr<Entity> &entity)
{
    cleanData();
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
    if (!legacy)
        historyAdd(text, QStringLiteral("0-0-0"));
    getNewDocument(text);
    // A note in the older inline format starts its history in today's format: undoing back to
    // it stores the entry with a new change time, after which it is no longer read as legacy.
    if (legacy)
        historyAdd(noteTextOf(fullNodeList()), QStringLiteral("0-0-0"));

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
    m_editorView->setTextWidth(m_pageWidth);
    m_editorView->setLayerItems(m_drawingController->item(), m_flowCanvas ? m_flowCanvas->item() : nullptr,
                                m_mindCanvas ? m_mindCanvas->item() : nullptr);
    m_editorView->setMode(m_mode);
    if (m_tileLayerFactory) {
        if (QGraphicsItem *tiles = m_tileLayerFactory(*this, *m_entity))
            m_editorView->addItem(tiles);
    }
    buildTextLayer();
    culPaintSize();
    m_readAhead.reset();
    m_isInit = false;
    // What follows the open note (tool bars, notices) shows this one.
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
        return setup;
    };
    const auto make = [this](const DiagramCanvasSetup &setup) {
        std::unique_ptr<DiagramCanvas> canvas = m_canvasFactory ? m_canvasFactory(setup) : nullptr;
        return canvas ? std::move(canvas) : std::make_unique<StoredDiagramCanvas>(setup);
    };

    m_flowCanvas = make(setupFor(DiagramKind::flowChart, m_isShowBg));
    const QString flow = m_entity->flowChartContent.isEmpty() ? emptyFlowChartJson() : m_entity->flowChartContent;
    m_flowCanvas->load(flow);
    flowHistoryAdd(flow, true);

    m_mindCanvas = make(setupFor(DiagramKind::mindMap, false));
    const QString &stored = m_entity->mindMapContent;
    const QString mind = stored.isEmpty() || stored == emptyFlowChartJson() ? m_defaultMindData : stored;
    m_mindCanvas->load(mind);
    mindHistoryAdd(mind, true);
    controlBg();
}

void EditorMachine::buildEditorObjects()
{
    if (!m_document)
        return;
    m_composer = std::make_shared<DocumentComposer>();
    m_documentEditor = std::make_shared<DocumentEditor>(m_document);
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

EditorMachine::ReadAhead EditorMachine::readAhead(const Entity &entity)
{
    ReadAhead read;
    read.text = entity.content.value_or(QString(10, QLatin1Char('\n')));
    read.legacy = entity.updateTime <= kLegacyCutOff;
    read.nodes = readNoteTextToDocument(read.text, read.legacy);
    return read;
}

void EditorMachine::offerReadAhead(ReadAhead readAhead)
{
    m_readAhead = std::move(readAhead);
}

// ---- Parsing and batches ----

std::shared_ptr<MutableDocument> EditorMachine::getNewDocument(const QString &text)
{
    ++m_loadGeneration;
    for (DeferredStep *step : {&m_measureStep, &m_windowStep, &m_imageWaitStep, &m_imageCheckStep,
                               &m_heightCheckStep, &m_caretStep, &m_remeasureStep})
        step->stop();
    clearLoadingState();
    m_document.reset();
    // Read without a prepared copy: a block too long to show shares the note's text. Nodes read
    // ahead (on a worker thread) from this very string stand in for the reading.
    QList<DocumentNodePtr> nodes;
    if (m_readAhead && m_readAhead->text.constData() == text.constData() && m_readAhead->text.size() == text.size()
        && m_readAhead->legacy == isLegacyNote())
        nodes = std::move(m_readAhead->nodes);
    else
        nodes = readNoteTextToDocument(text, isLegacyNote());
    m_readAhead.reset();
    if (nodes.size() <= kWindowSize) {
        m_isBatched = false;
        m_renderedNodes = std::make_shared<QList<DocumentNodePtr>>(std::move(nodes));
        m_document = std::make_shared<MutableDocument>(m_renderedNodes);
        return m_document;
    }
    m_isReRender = true;
    m_isBatched = true;
    startBatches(std::move(nodes));
    return m_document;
}

void EditorMachine::startBatches(QList<DocumentNodePtr> nodes)
{
    m_pendingNodes = std::move(nodes);
    m_renderedNodes = std::make_shared<QList<DocumentNodePtr>>(m_pendingNodes.mid(0, kWindowSize));
    m_loadedCount = int(m_renderedNodes->size());
    m_document = std::make_shared<MutableDocument>(m_renderedNodes);
    initDocumentNodes();
}

void EditorMachine::initDocumentNodes()
{
    m_measureStep.start(timings.measurePass, [this] { measurePass(); });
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

void EditorMachine::measureNode(const DocumentNodePtr &node, double top) const
{
    const DocumentLayout *layout = documentLayout();
    if (!layout || !node)
        return;
    const std::optional<QRectF> begin = layout->getRectForPosition(DocumentPosition(node->id(), node->beginningPosition()));
    const std::optional<QRectF> end = layout->getRectForPosition(DocumentPosition(node->id(), node->endPosition()));
    if (!begin || !end)
        return;
    node->setHeight(end->bottom() - begin->top());
    node->setWidth(end->right() - begin->left());
    node->setPosition(begin->top() + top);
}

void EditorMachine::measurePass()
{
    if (m_windowShown || !m_isBatched)
        return;
    for (const DocumentNodePtr &node : std::as_const(*m_renderedNodes)) {
        if (!node || node == m_spacer)
            continue;
        measureNode(node, textLayerOffset());
        node->setIsShow(m_allNodes.size() < kWindowSize || nodeAs<ImageNode>(node) != nullptr);
        m_allNodes.append(node);
        const double bottom = node->position() + node->height();
        m_loadedHeight = qMax(m_loadedHeight, bottom);
        m_documentBottom = qMax(m_documentBottom, bottom);
    }
    if (m_loadedCount < m_pendingNodes.size()) {
        const QList<DocumentNodePtr> next = m_pendingNodes.mid(m_loadedCount, kWindowSize);
        m_spacer = std::make_shared<ParagraphNode>(DocumentEditor::createNodeId(), AttributedText());
        m_spacer->setInd(0);
        m_spacer->setWid(1);
        m_spacer->setIsShow(false);
        // The layout's own top spacer stands above the spacer: the next batch lays out where
        // it stands in the whole note.
        m_spacer->setHeight(qMax(0.0, m_loadedHeight - kLayoutTopSpacer));
        auto rendered = std::make_shared<QList<DocumentNodePtr>>();
        rendered->reserve(next.size() + 1);
        rendered->append(m_spacer);
        rendered->append(next);
        m_renderedNodes = rendered;
        m_loadedCount += int(next.size());
        m_document = std::make_shared<MutableDocument>(m_renderedNodes);
        reInitEditor();
        emit changed();
        initDocumentNodes();
        return;
    }
    finishBatches();
}

void EditorMachine::finishBatches()
{
    // Until the window is built the document shows the last batch: it is the window.
    const int lastBatch = int(m_renderedNodes->size()) - (m_spacer ? 1 : 0);
    m_window = NodeWindow{int(m_allNodes.size()) - lastBatch, int(m_allNodes.size())};
    m_windowShown = true;

    bool anyImage = false;
    for (int j = 0; j < m_allNodes.size(); ++j) {
        const DocumentNodePtr &node = m_allNodes.at(j);
        if (const auto image = nodeAs<ImageNode>(node)) {
            m_imageStates.append(QVariantMap{{QStringLiteral("id"), node->id()},
                                             {QStringLiteral("index"), j},
                                             {QStringLiteral("val"), image->isCompleted()}});
            node->setIsShow(true);
            anyImage = true;
        } else {
            node->setIsShow(false);
        }
    }
    if (anyImage) {
        // Every node (the others as boxes of their measured height), so the images can load.
        writeBackWindow();
        m_renderedNodes = std::make_shared<QList<DocumentNodePtr>>(m_allNodes);
        m_spacer.reset();
        m_window = NodeWindow{0, int(m_allNodes.size())};
        m_textTop = 0;
        m_document = std::make_shared<MutableDocument>(m_renderedNodes);
        reInitEditor();
        m_imageWaitStep.start(timings.imageWait, [this] { scrollDocumentNodes(); });
    } else {
        scrollDocumentNodes();
    }
    m_pendingNodes.clear();

    const double measured = m_loadedHeight + kHeightMargin;
    m_heightCheckStep.start(timings.finalHeightCheck, [this, measured] {
        double laidOut = 0;
        if (m_editorView && m_editorView->textLayout())
            laidOut = m_textTop + m_editorView->textHeight() + m_endPlaceholderHeight;
        updatePageY(int(qMax(laidOut, measured)), false, [this](int) { saveEntity(); });
    });
    m_loadedHeight = 0;
    m_loadedCount = 0;
    emit changed();
}

void EditorMachine::windowPass()
{
    // While batches still load, the last of them starts the window pass itself.
    if (!m_windowShown)
        return;
    m_isReRender = false;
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
    if (!window)
        return;
    if (m_windowBuilt && *window == m_window) {
        // An undo that kept the window (only its changed blocks replaced) still brings its caret back.
        if (caret) {
            m_caretStep.start(timings.batchedCaret,
                              [this, at = *caret] { restoreHistoryCaret(at.first, at.second); });
        }
        return;
    }
    showWindow(*window);
    if (caret) {
        m_caretStep.start(timings.batchedCaret,
                          [this, at = *caret] { restoreHistoryCaret(at.first, at.second); });
    }
}

void EditorMachine::showWindow(const NodeWindow &window)
{
    auto rendered = std::make_shared<QList<DocumentNodePtr>>(m_allNodes.mid(window.start, window.size()));
    for (const DocumentNodePtr &node : std::as_const(*rendered))
        node->setIsShow(true);
    m_document.reset();
    m_spacer.reset();
    const DocumentNodePtr &first = rendered->constFirst();
    const DocumentNodePtr &last = rendered->constLast();
    m_startPlaceholderHeight = m_windowTop = first->position();
    m_windowBottom = last->position() + last->height();
    m_endPlaceholderHeight = qMax(0.0, m_documentBottom - m_windowBottom);
    m_textTop = m_startPlaceholderHeight >= kLayoutTopSpacer ? m_startPlaceholderHeight - kLayoutTopSpacer
                                                             : m_startPlaceholderHeight;
    m_renderedNodes = rendered;
    m_document = std::make_shared<MutableDocument>(m_renderedNodes);
    m_window = window;
    m_windowShown = true;
    m_windowBuilt = true;
    reInitEditor();
    emit changed();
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
    if (!m_isBatched || !m_windowShown)
        return;
    const QList<DocumentNodePtr> &rendered = *m_renderedNodes;
    const qsizetype from = rendered.size() > 0 && rendered.constFirst() == m_spacer && m_spacer ? 1 : 0;
    const qsizetype count = rendered.size() - from;
    const int start = qBound(0, m_window.start, int(m_allNodes.size()));
    const int oldSize = qBound(0, m_window.size(), int(m_allNodes.size()) - start);
    bool same = count == oldSize;
    for (qsizetype i = 0; same && i < count; ++i)
        same = rendered.at(from + i) == m_allNodes.at(start + i);
    if (same)
        return;
    m_allNodes.remove(start, oldSize);
    m_allNodes.insert(start, count, DocumentNodePtr());
    for (qsizetype i = 0; i < count; ++i)
        m_allNodes[start + i] = rendered.at(from + i);
    m_window.end = start + int(count);
}

void EditorMachine::updateDocumentNodesSecond()
{
    if (!m_isBatched || !m_windowShown)
        return;
    const QList<DocumentNodePtr> &rendered = *m_renderedNodes;
    const qsizetype from = !rendered.isEmpty() && m_spacer && rendered.constFirst() == m_spacer ? 1 : 0;
    const int count = int(rendered.size() - from);
    const int start = qBound(0, m_window.start, int(m_allNodes.size()));
    const int oldSize = qBound(0, m_window.size(), int(m_allNodes.size()) - start);
    const double oldBottom = m_windowBottom;
    double shift = 0;
    for (int i = 0; i < count; ++i) {
        const DocumentNodePtr &node = rendered.at(from + i);
        measureNode(node, textLayerOffset());
        const double bottom = node->position() + node->height();
        if (i == 0 && m_windowBuilt)
            m_startPlaceholderHeight = node->position();
        if (i == count - 1 && m_windowBuilt) {
            shift = bottom - oldBottom;
            m_documentBottom += shift;
            m_windowBottom = bottom;
            m_endPlaceholderHeight = qMax(0.0, m_documentBottom - bottom);
        }
        if (i < oldSize)
            m_allNodes[start + i] = node;
        else
            m_allNodes.insert(start + i, node);
        m_documentBottom = qMax(m_documentBottom, bottom);
    }
    if (count < oldSize)
        m_allNodes.remove(start + count, oldSize - count);
    m_window.end = start + count;
    // The nodes below the window moved with its last bottom edge.
    if (shift != 0) {
        for (int j = m_window.end; j < m_allNodes.size(); ++j)
            m_allNodes.at(j)->setPosition(m_allNodes.at(j)->position() + shift);
    }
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
    if (!m_isBatched)
        return *m_renderedNodes;
    if (m_windowShown)
        return allNodes();
    // Loading: the measured batches, the batch on show (edits included) and what is still to come.
    QList<DocumentNodePtr> nodes = m_allNodes;
    for (const DocumentNodePtr &node : std::as_const(*m_renderedNodes)) {
        if (node != m_spacer)
            nodes.append(node);
    }
    nodes.append(m_pendingNodes.mid(m_loadedCount));
    return nodes;
}

// ---- Images of a long note ----

void EditorMachine::updateDocumentImage(const QString &nodeId)
{
    for (QVariantMap &state : m_imageStates) {
        if (state.value(QStringLiteral("id")).toString() == nodeId)
            state.insert(QStringLiteral("val"), true);
    }
    if (m_imageStates.isEmpty())
        return;
    m_imageCheckStep.start(timings.imageCheck, [this] { imageCheck(); });
}

void EditorMachine::imageCheck()
{
    const QList<DocumentNodePtr> &nodes = allNodes();
    for (QVariantMap &state : m_imageStates) {
        if (state.value(QStringLiteral("val")).toBool())
            continue;
        const int index = state.value(QStringLiteral("index")).toInt();
        if (index < 0 || index >= nodes.size())
            continue;
        const auto image = nodeAs<ImageNode>(nodes.at(index));
        if (!image)
            continue;
        if (!image->isCompleted())
            return;
        state.insert(QStringLiteral("val"), true);
    }
    m_remeasureStep.start(timings.remeasure, [this] {
        measureAllNodes();
        m_imageStates.clear();
        scrollDocumentNodes();
    });
}

void EditorMachine::measureAllNodes()
{
    const QList<DocumentNodePtr> &nodes = allNodes();
    for (const DocumentNodePtr &node : nodes) {
        measureNode(node, textLayerOffset());
        m_documentBottom = qMax(m_documentBottom, node->position() + node->height());
    }
}
