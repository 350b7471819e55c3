// EditorMachine: layer modes, the diagram layers' data, the three undo histories and the
// assembly of the note's text.

#include "editor/page/editor_machine.h"
#include "editor/page/layer_modes.h"
#include "editor/page/focus_node.h"
#include "editor/page/note_auto_save.h"

#include "document/document_composer.h"
#include "document/image_node.h"
#include "document/list_item_node.h"
#include "document/markdown/markdown_reader.h"
#include "document/markdown/markdown_writer.h"
#include "document/mutable_document.h"
#include "document/table_node.h"
#include "document/text_node.h"
#include "editor/page/diagram_defaults.h"
#include "editor/page/note_content.h"
#include "editor/page/note_page_scene.h"
#include "editor/page/page_scroll_controller.h"
#include "store/clock.h"
#include "store/entity.h"
#include "store/note_file_writer.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcLayers, "kavenda.editor.layers", QtInfoMsg)

using LayerModes::kText;
using LayerModes::kPaint;
using LayerModes::kFlow;
using LayerModes::kMind;

// A double as the position text writes it: shortest form, always with a fractional part.
QString decimalText(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1Char('n'))
        && !text.contains(QLatin1Char('i')))
        text += QStringLiteral(".0");
    return text;
}

// Whether `piece` is one block of note text as the reader cuts it: the block and the blank line
// after it, with no blank line inside and no line feed just before its own (an empty block is the
// blank line alone). Blocks like that start wherever the one before them ends.
bool isCutBlock(QStringView piece)
{
    if (piece.size() < 2 || !piece.endsWith(u"\n\n"))
        return false;
    const QStringView body = piece.chopped(2);
    return body.isEmpty() || (!body.endsWith(u'\n') && !body.contains(u"\n\n"));
}

// The same for the last row of a table's text (its rows are blocks of their own).
bool endsWithCutBlock(QStringView piece)
{
    return piece.size() >= 3 && piece.endsWith(u"\n\n") && piece.at(piece.size() - 3) != u'\n';
}

// Whether the reader keeps the list depths of `nodes` as they are: it lowers every depth by one
// when no list item stands at the top level.
bool listDepthsStand(const QList<DocumentNodePtr> &nodes)
{
    bool anyItem = false;
    for (const DocumentNodePtr &node : nodes) {
        if (const auto *item = dynamic_cast<const ListItemNode *>(node.get())) {
            if (item->indent() <= 0)
                return true;
            anyItem = true;
        }
    }
    return !anyItem;
}

} // namespace

void EditorMachine::saveEntity()
{
    if (!m_entity)
        return;
    // On the note writer, after the autosave's texts (newer than the note's own until they are
    // back): nothing here waits for the disk.
    m_autoSave->saveRecord();
}

// ---- Layer modes ----

void EditorMachine::switchMode(const QString &mode, bool isInit)
{
    m_ctrlPress = false;
    if (mode == kText) {
        m_initSelectionNeed = true;
        if (m_isCurEntityEmpty)
            m_isShowTip = true;
    }
    if (mode == m_mode) {
        // The page follows the mode even when it was set without it.
        if (m_editorView && m_editorView->mode() != mode)
            m_editorView->setMode(mode);
        return;
    }
    if (m_mode == kFlow && m_entity) {
        saveFlowData();
        if (m_flowCanvas)
            m_flowCanvas->hideHighlights();
    } else if (m_mode == kMind && m_entity) {
        saveMindData();
        if (m_mindCanvas)
            m_mindCanvas->hideHighlights();
    }
    m_mode = mode;
    m_isFlowMenuVisible = mode == kFlow;
    if (m_drawingController)
        m_drawingController->setActive(mode == kPaint);
    if (mode == kPaint)
        m_isShowTip = m_needExport ? false : (!m_entity || m_entity->paint.empty());
    else if (mode == kMind)
        m_isShowTip = isMindDataDefault(m_entity ? m_entity->mindMapContent : QString());
    else if (mode == kFlow)
        m_isShowTip = isFlowDataDefault(m_entity ? m_entity->flowChartContent : QString());
    controlBg();
    if (m_editorView)
        m_editorView->setMode(mode);
    if (isInit)
        return;
    updateDiagramExtent();
    if (mode == kMind)
        m_locateStep.start(0, [this] { showMindMapRoot(); });
    RefreshOptions options;
    options.isSwitchMode = true;
    refresh(options);
    if (m_entity) {
        Entity::Update update;
        update.mode = mode;
        m_entity->update(update);
        saveEntity();
    }
}

void EditorMachine::controlBg()
{
    if (m_mindCanvas)
        m_mindCanvas->setGrid(m_isShowBg && m_mode == kMind);
    if (m_flowCanvas)
        m_flowCanvas->setGrid(m_isShowBg && m_mode != kMind);
}

void EditorMachine::switchBg()
{
    m_isShowBg = !m_isShowBg;
    controlBg();
    refresh();
}

// ---- Diagram data ----

std::optional<QString> EditorMachine::diagramData(DiagramKind kind)
{
    DiagramCanvas *canvas = kind == DiagramKind::flowChart ? m_flowCanvas.get() : m_mindCanvas.get();
    if (!canvas)
        return QString();
    std::optional<QString> json = canvas->serialize();
    if (!json) {
        // The canvas could not be written out: what it shows is not what the note holds, and a
        // fresh context may be empty. Keep the stored diagram and show it again.
        qCWarning(lcLayers) << "diagram could not be serialised; the stored one is kept";
        canvas->rebuildContext();
        if (m_entity) {
            if (kind == DiagramKind::flowChart) {
                const QString &stored = m_entity->flowChartContent;
                canvas->load(stored.isEmpty() ? emptyFlowChartJson() : stored);
            } else {
                const QString &stored = m_entity->mindMapContent;
                canvas->load(stored.isEmpty() || stored == emptyFlowChartJson() ? m_defaultMindData : stored);
            }
        }
        return std::nullopt;
    }
    return noteDiagramData(kind, *json);
}

QString EditorMachine::noteDiagramData(DiagramKind kind, const QString &json) const
{
    const QString &untouched = kind == DiagramKind::flowChart ? emptyFlowChartJson() : m_defaultMindData;
    return json == untouched ? QString() : json;
}

EditorMachine::PreparedDiagramData EditorMachine::preparedDiagramData(DiagramKind kind)
{
    DiagramCanvas *canvas = kind == DiagramKind::flowChart ? m_flowCanvas.get() : m_mindCanvas.get();
    if (!canvas)
        return {QString(), 0, false};
    if (canvas->prepareSerialization()) {
        const std::optional<DiagramCanvas::PreparedText> prepared = canvas->preparedSerialization();
        if (!prepared)
            return {std::nullopt, 0, true};
        return {noteDiagramData(kind, prepared->json), prepared->revision, false};
    }
    const quint64 revision = canvas->revision();
    return {diagramData(kind), revision, false};
}

std::optional<QString> EditorMachine::getFlowChartData()
{
    return diagramData(DiagramKind::flowChart);
}

std::optional<QString> EditorMachine::getMindData()
{
    return diagramData(DiagramKind::mindMap);
}

void EditorMachine::saveFlowData()
{
    if (!m_entity)
        return;
    m_flowStoreStep.stop();
    m_flowChangedSince.invalidate();
    const std::optional<QString> json = getFlowChartData();
    // Unchanged: the note keeps its stored text (and its file is not written for nothing).
    if (!json || *json == m_entity->flowChartContent)
        return;
    Entity::Update update;
    update.flowChartContent = *json;
    m_entity->update(update);
    saveEntity();
}

void EditorMachine::saveMindData()
{
    if (!m_entity)
        return;
    m_mindStoreStep.stop();
    m_mindChangedSince.invalidate();
    const std::optional<QString> json = getMindData();
    if (!json || *json == m_entity->mindMapContent)
        return;
    Entity::Update update;
    update.mindMapContent = *json;
    m_entity->update(update);
    saveEntity();
}

void EditorMachine::diagramChanged(DiagramKind kind)
{
    const bool flow = kind == DiagramKind::flowChart;
    DeferredStep &step = flow ? m_flowStoreStep : m_mindStoreStep;
    QElapsedTimer &since = flow ? m_flowChangedSince : m_mindChangedSince;
    if (!m_entity)
        return;
    if (!since.isValid())
        since.start();
    // A moment after the changes stop, and never later than the longest wait of a typed change.
    const int left = int(qMax<qint64>(0, m_autoSave->maxWaitMs - since.elapsed()));
    step.start(qMin(m_autoSave->delayMs, left), [this, kind] { storeDiagram(kind); });
}

bool EditorMachine::isDiagramStorePending(DiagramKind kind) const
{
    return kind == DiagramKind::flowChart ? m_flowChangedSince.isValid() : m_mindChangedSince.isValid();
}

void EditorMachine::storeDiagram(DiagramKind kind, bool now)
{
    const bool flow = kind == DiagramKind::flowChart;
    DiagramCanvas *canvas = flow ? m_flowCanvas.get() : m_mindCanvas.get();
    DeferredStep &step = flow ? m_flowStoreStep : m_mindStoreStep;
    QElapsedTimer &since = flow ? m_flowChangedSince : m_mindChangedSince;
    step.stop();
    if (!m_entity || !canvas || canvas->reading() == DiagramCanvas::Reading::unreadable) {
        since.invalidate();
        return;
    }
    // The stored text is still being read for comparison: a little later (a flush waits).
    if (!now && !canvas->isSerializeReady() && since.isValid() && since.elapsed() < 4 * m_autoSave->maxWaitMs) {
        step.start(50, [this, kind] { storeDiagram(kind); });
        return;
    }
    // A big diagram is written out on a worker thread. What it wrote is stored when it is back;
    // while the canvas keeps changing that is an earlier state, and the changes since then wait
    // for the next store.
    // A preparation that finished since the last look is stored as it is; a new one is started
    // only after that (starting one copies what changed on this thread, which a store waiting for
    // the last one need not do in the middle of the typing).
    std::optional<DiagramCanvas::PreparedText> finished;
    if (!now && since.isValid()) {
        finished = canvas->preparedSerialization();
        if (finished && isPreparedStored(kind, *finished))
            finished.reset();
    }
    if (!now && since.isValid() && (finished || canvas->prepareSerialization())) {
        const std::optional<DiagramCanvas::PreparedText> prepared = finished ? finished : canvas->preparedSerialization();
        const bool current = prepared && prepared->revision == canvas->revision();
        const bool stored = prepared && storePreparedDiagram(kind, *prepared);
        if (current) {
            since.invalidate();
            return;
        }
        if (stored) {
            since.restart();
            step.start(m_autoSave->delayMs, [this, kind] { storeDiagram(kind); });
            return;
        }
        if (since.elapsed() < 4 * m_autoSave->maxWaitMs) {
            step.start(20, [this, kind] { storeDiagram(kind); });
            return;
        }
    }
    since.invalidate();
    if (const std::optional<QString> json = diagramData(kind))
        storeDiagramData(kind, *json);
}

bool EditorMachine::isPreparedStored(DiagramKind kind, const DiagramCanvas::PreparedText &prepared) const
{
    const PreparedStore &last = kind == DiagramKind::flowChart ? m_flowPreparedStore : m_mindPreparedStore;
    const QString &note = kind == DiagramKind::flowChart ? m_entity->flowChartContent : m_entity->mindMapContent;
    // The same text against the same note text: the answer is the one given then (it was written,
    // or it equalled the note's text; either way the note holds it now).
    return last.revision == prepared.revision && note.isSharedWith(last.stored);
}

bool EditorMachine::storePreparedDiagram(DiagramKind kind, const DiagramCanvas::PreparedText &prepared)
{
    PreparedStore &last = kind == DiagramKind::flowChart ? m_flowPreparedStore : m_mindPreparedStore;
    if (isPreparedStored(kind, prepared))
        return false;
    const bool written = storeDiagramData(kind, noteDiagramData(kind, prepared.json));
    last.revision = prepared.revision;
    last.stored = kind == DiagramKind::flowChart ? m_entity->flowChartContent : m_entity->mindMapContent;
    return written;
}

bool EditorMachine::storeDiagramData(DiagramKind kind, const QString &data)
{
    const bool flow = kind == DiagramKind::flowChart;
    const QString &stored = flow ? m_entity->flowChartContent : m_entity->mindMapContent;
    if (data == stored)
        return false;
    Entity::Update update;
    if (flow)
        update.flowChartContent = data;
    else
        update.mindMapContent = data;
    m_entity->update(update);
    // On the note writer, in order with the autosave's writes.
    NoteFileWriter::shared().write(*m_entity);
    return true;
}

bool EditorMachine::isFlowDataDefault(const QString &json) const
{
    return ::isFlowDataDefault(json);
}

bool EditorMachine::isMindDataDefault(const QString &json) const
{
    return ::isMindDataDefault(json, m_centralTopic, m_mainTopic);
}

void EditorMachine::setFlowLinkTapCb(std::function<void(const QString &)> callback)
{
    if (m_flowCanvas)
        m_flowCanvas->setLinkTapCallback(std::move(callback));
}

void EditorMachine::setMindLinkTapCb(std::function<void(const QString &)> callback)
{
    if (m_mindCanvas)
        m_mindCanvas->setLinkTapCallback(std::move(callback));
}

void EditorMachine::reSetFlowChat(const std::optional<QString> &flowData)
{
    const QString json = flowData.value_or(emptyFlowChartJson());
    if (m_flowCanvas)
        m_flowCanvas->load(json);
    if (m_entity) {
        Entity::Update update;
        update.flowChartContent = json;
        m_entity->update(update);
        saveEntity();
    }
    refresh();
}

void EditorMachine::reSetMindMap(const std::optional<QString> &mindData)
{
    const QString json = mindData.value_or(m_defaultMindData);
    if (m_mindCanvas)
        m_mindCanvas->load(json);
    if (m_entity) {
        Entity::Update update;
        update.mindMapContent = json;
        m_entity->update(update);
        saveEntity();
    }
    refresh();
}

QString EditorMachine::copyFlowChat()
{
    const QString json = getFlowChartData().value_or(QString());
    if (QGuiApplication::clipboard())
        QGuiApplication::clipboard()->setText(json);
    return json;
}

QString EditorMachine::copyMindMap()
{
    const QString json = getMindData().value_or(QString());
    if (QGuiApplication::clipboard())
        QGuiApplication::clipboard()->setText(json);
    return json;
}

void EditorMachine::pasteFlowChat(const QString &text)
{
    if (text.startsWith(QLatin1String("{\"components\":[{")) && text != emptyFlowChartJson())
        reSetFlowChat(text);
}

void EditorMachine::pasteMindMap(const QString &text)
{
    if (text.startsWith(QLatin1String("{\"components\":[{")) && text != m_defaultMindData)
        reSetMindMap(text);
}

// ---- Histories ----

void EditorMachine::historyAdd(const QString &content, const QString &posi)
{
    m_history.add(content, posi, Clock::now(), timings.historyMerge);
}

void EditorMachine::historyAdd(const QString &content, const QString &posi, const TextHistory::Chunks &chunks)
{
    m_history.add(content, posi, Clock::now(), timings.historyMerge, chunks);
}

void EditorMachine::flowHistoryAdd(const QString &json, bool isInit)
{
    m_flowHistory.add(json, Clock::now(), timings.historyMerge, isInit);
}

void EditorMachine::mindHistoryAdd(const QString &json, bool isInit)
{
    m_mindHistory.add(json, Clock::now(), timings.historyMerge, isInit);
}

void EditorMachine::historyUndo()
{
    finishPasteBeingMade();
    // What was typed or pasted last becomes an entry once its save is back: finished first.
    m_autoSave->settle();
    if (m_history.undo(Clock::now()))
        historyChange();
}

void EditorMachine::historyRedo()
{
    finishPasteBeingMade();
    m_autoSave->settle();
    if (m_history.redo(Clock::now()))
        historyChange();
}

bool EditorMachine::applyChangedBlocks(const QString &text, bool asWritten)
{
    // Only a loaded text layer in today's format, whose blocks the autosave keeps one by one.
    if (!m_document || !m_composer || !m_autoSave || isLegacyNote())
        return false;
    if (text.contains(QLatin1String("![placeholder::::l]()")))
        return false;
    const QList<DocumentNodePtr> nodes = fullNodeList();
    const QList<QString> blocks = m_autoSave->blockTexts();
    if (blocks.size() != nodes.size() || nodes.isEmpty())
        return false;

    // The text as the reader makes blocks of it: its own blocks, then five empty ones when it
    // ends in line feeds; a text the page wrote, its own empty blocks at its end.
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char('\n'))
        --end;
    const QStringView body = QStringView(text).left(end);
    const qsizetype feeds = text.size() - end;
    const bool ownEnding = asWritten && end > 0 && feeds >= 2 && feeds % 2 == 0;
    const qsizetype trailing = ownEnding ? feeds - 2 : (feeds > 0 ? 10 : 0);
    const qsizetype size = end + 2 + trailing;
    const auto at = [&](qsizetype i) { return i < end ? body.at(i) : QChar(u'\n'); };
    const auto matches = [&](qsizetype from, const QString &block) {
        if (from < 0 || from + block.size() > size)
            return false;
        const qsizetype inBody = qBound<qsizetype>(0, end - from, block.size());
        if (QStringView(block).left(inBody) != body.mid(from, inBody))
            return false;
        for (qsizetype i = inBody; i < block.size(); ++i) {
            if (block.at(i) != at(from + i))
                return false;
        }
        return true;
    };

    // The blocks that stay: the same text at the start and at the end. A table never borders the
    // blocks read again (the reader would join touching rows of one width).
    const qsizetype count = nodes.size();
    qsizetype head = 0;
    qsizetype from = 0;
    while (head < count && isCutBlock(blocks.at(head)) && matches(from, blocks.at(head)))
        from += blocks.at(head++).size();
    while (head > 0 && nodeAs<TableNode>(nodes.at(head - 1)))
        from -= blocks.at(--head).size();
    // A block of the text starts after a blank line: an empty block never stands for the blank
    // line that ends the block before it.
    const auto startsBlock = [&](qsizetype i) {
        return i == 0 || (i >= 2 && at(i - 1) == QLatin1Char('\n') && at(i - 2) == QLatin1Char('\n'));
    };
    qsizetype tail = 0;
    qsizetype to = size;
    while (tail < count - head && isCutBlock(blocks.at(count - 1 - tail))
           && to - blocks.at(count - 1 - tail).size() >= from && startsBlock(to - blocks.at(count - 1 - tail).size())
           && matches(to - blocks.at(count - 1 - tail).size(), blocks.at(count - 1 - tail))) {
        to -= blocks.at(count - 1 - tail).size();
        ++tail;
    }
    while (tail > 0 && nodeAs<TableNode>(nodes.at(count - tail)))
        to += blocks.at(count - tail--).size();

    // The blocks between, read on their own; they must write back to exactly that text.
    QString middle;
    middle.reserve(to - from);
    for (qsizetype i = from; i < to; ++i)
        middle += at(i);
    QList<DocumentNodePtr> fresh;
    if (!middle.isEmpty()) {
        fresh = deserializeMarkdownToDocument(middle.chopped(2), false);
        qsizetype offset = 0;
        for (const DocumentNodePtr &node : std::as_const(fresh)) {
            QString written;
            nodeToMarkdown(*node, written);
            written = mergeTouchingRuns(written);
            const bool cut = nodeAs<TableNode>(node) ? endsWithCutBlock(written) : isCutBlock(written);
            if (!cut || QStringView(middle).mid(offset, written.size()) != written)
                return false;
            offset += written.size();
            if (m_isBatched && nodeAs<ImageNode>(node))
                return false;
        }
        if (offset != middle.size())
            return false;
    }
    const qsizetype removed = count - head - tail;
    const qsizetype total = count - removed + fresh.size();
    // A long note stays long and a short one short; a long note's changes lie in its window.
    if (m_isBatched != (total > kWindowSize))
        return false;
    const qsizetype base = m_isBatched ? m_window.start : 0;
    if (m_isBatched && (head < m_window.start || count - tail > m_window.end))
        return false;
    QList<DocumentNodePtr> after = nodes.mid(0, head);
    after.append(fresh);
    after.append(nodes.mid(count - tail));
    if (!listDepthsStand(after))
        return false;

    // Into the document: replaced where a block stands, the rest deleted or inserted.
    m_composer->clearSelection();
    MutableDocument &document = *m_document;
    const int first = int(head - base);
    const qsizetype common = qMin(removed, fresh.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (m_isBatched)
            fresh.at(i)->setIsShow(true);
        document.replaceNode(document.nodeAt(first + int(i)), fresh.at(i));
    }
    for (qsizetype i = common; i < removed; ++i)
        document.deleteNodeAt(first + int(common));
    for (qsizetype i = common; i < fresh.size(); ++i) {
        if (m_isBatched)
            fresh.at(i)->setIsShow(true);
        document.insertNodeAt(first + int(i), fresh.at(i));
    }
    return true;
}

void EditorMachine::historyChange()
{
    if (!m_entity || m_history.isEmpty())
        return;
    const QString content = m_history.contAt(m_history.index());
    const QString posi = m_history.posiAt(m_history.index());
    // A step that a save took is read back into the blocks that wrote it (the empty ones at the
    // note's end included); the text as opened is read as the note opens.
    const bool asWritten = !m_history.isOpened(m_history.index());
    // The text layer is rebuilt below: the keyboard comes back to the new one if the old had it.
    const bool hadFocus = m_isEditorFocused || (m_editorFocusNode && m_editorFocusNode->hasFocus());
    Entity::Update update;
    update.content = content;
    m_entity->update(update);
    // Written on the note writer, after the autosave's writes handed over before it.
    NoteFileWriter::shared().write(*m_entity);
    // Most steps change a few blocks: only those are read and replaced, the page keeps the rest.
    if (applyChangedBlocks(content, asWritten)) {
        m_caretStep.stop();
        if (m_isBatched) {
            // The window follows the position the entry was taken at; the caret comes back there.
            m_pendingPosi = posi;
            scrollDocumentNodes();
        }
        refresh();
        if (!m_isBatched)
            restoreCaretLater(posi);
        return;
    }
    getNewDocument(content, asWritten);
    if (m_isBatched) {
        m_position = 0;
        if (m_scrollController)
            m_scrollController->jumpTo(0);
        m_pendingPosi = posi;
    }
    reInitEditor();
    refresh();
    if (hadFocus && m_editorFocusNode)
        m_editorFocusNode->requestFocus();
    if (!m_isBatched)
        restoreCaretLater(posi);
}

void EditorMachine::restoreCaretLater(const QString &posi)
{
    const QStringList parts = posi.split(QLatin1Char('-'));
    bool indexOk = false;
    bool offsetOk = false;
    const int index = parts.value(0).toInt(&indexOk);
    const int offset = parts.value(1).toInt(&offsetOk);
    if (indexOk && offsetOk)
        m_caretStep.start(timings.wholeCaret, [this, index, offset] { restoreHistoryCaret(index, offset); });
}

void EditorMachine::flowHistoryChange()
{
    reSetFlowChat(m_flowHistory.current());
}

void EditorMachine::flowHistoryUndo()
{
    if (!m_flowHistory.undo(Clock::now()))
        return;
    if (m_flowCanvas)
        m_flowCanvas->hideComponentOptions();
    flowHistoryChange();
}

void EditorMachine::flowHistoryRedo()
{
    if (!m_flowHistory.redo(Clock::now()))
        return;
    if (m_flowCanvas)
        m_flowCanvas->hideComponentOptions();
    flowHistoryChange();
}

void EditorMachine::mindHistoryChange()
{
    reSetMindMap(m_mindHistory.current());
}

void EditorMachine::mindHistoryUndo()
{
    if (!m_mindHistory.undo(Clock::now()))
        return;
    if (m_mindCanvas)
        m_mindCanvas->hideComponentOptions();
    mindHistoryChange();
}

void EditorMachine::mindHistoryRedo()
{
    if (!m_mindHistory.redo(Clock::now()))
        return;
    if (m_mindCanvas)
        m_mindCanvas->hideComponentOptions();
    mindHistoryChange();
}

// ---- Content ----

QString EditorMachine::getRenderedContent() const
{
    return noteTextOf(*m_renderedNodes);
}

QString EditorMachine::getFullContent()
{
    // One document: list depths are decided over the whole note, never per part.
    return noteTextOf(fullNodeList());
}

void EditorMachine::reInitContent(bool needAddSelection)
{
    if (!m_entity || !m_entity->content)
        return;
    getNewDocument(*m_entity->content);
    reInitEditor(needAddSelection);
}

QString EditorMachine::positionText() const
{
    int index = 0;
    int offset = 0;
    if (m_composer && m_document && m_composer->selection()) {
        const DocumentPosition &extent = m_composer->selection()->extent;
        const QList<DocumentNodePtr> &rendered = *m_renderedNodes;
        int local = -1;
        for (int i = 0; i < rendered.size(); ++i) {
            if (rendered.at(i)->id() == extent.nodeId) {
                local = i;
                break;
            }
        }
        if (local >= 0) {
            index = (m_isBatched ? m_window.start : 0) + local;
            if (const TextNodePosition *text = extent.nodePosition.asText())
                offset = text->offset;
        }
    }
    return QString::number(index) + QLatin1Char('-') + QString::number(offset) + QLatin1Char('-')
        + decimalText(m_position);
}
