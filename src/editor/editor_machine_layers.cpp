// EditorMachine: layer modes, the diagram layers' data, the three undo histories and the
// assembly of the note's text.

#include "editor/editor_machine.h"
#include "editor/focus_node.h"
#include "editor/note_auto_save.h"

#include "document/document_composer.h"
#include "document/mutable_document.h"
#include "document/text_node.h"
#include "editor/diagram_defaults.h"
#include "editor/note_content.h"
#include "editor/note_page_scene.h"
#include "editor/page_scroll_controller.h"
#include "store/clock.h"
#include "store/entity.h"
#include "store/note_file_writer.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLoggingCategory>

namespace {

// Messages from info level up are on by default; debug output of this category needs a logging
// rule.
Q_LOGGING_CATEGORY(lcLayers, "kavenda.editor.layers", QtInfoMsg)

const QString kText = QStringLiteral("TEXT");
const QString kPaint = QStringLiteral("PAINT");
const QString kFlow = QStringLiteral("FLOW");
const QString kMind = QStringLiteral("MIND");

// A double as the position text writes it: shortest form, always with a fractional part.
QString decimalText(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // 12 becomes "12.0", while "12.5", "1e+20", "nan" and "inf" stay as they are, since a suffix
    // would spoil the last three.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1Char('n'))
        && !text.contains(QLatin1Char('i')))
        text += QStringLiteral(".0");
    return text;
}

} // namespace

// Writes the note as it stands in memory. A failure is only logged, so callers cannot tell that
// the note was not saved.
void EditorMachine::saveEntity()
{
    if (!m_entity)
        return;
    // After the autosave's writes, so that an older text never lands over this one.
    m_autoSave->waitForWrites();
    QString error;
    if (!m_entity->save(&error))
        qCWarning(lcLayers) << "note" << m_entity->id << "not saved:" << error;
}

// ---- Layer modes ----

void EditorMachine::switchMode(const QString &mode, bool isInit)
{
    // Changes the top layer in a fixed order: the layer being left is saved while m_mode still
    // names it, then the mode changes, and only then come the steps that read the new mode.
    m_ctrlPress = false;
    if (mode == kText) {
        // Done before the check for an unchanged mode, so asking for the text layer again still
        // requests an initial selection.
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
    // Edits on a diagram canvas reach the note here, before another layer covers it. The
    // highlights go after saving.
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
    // Each canvas layer shows its tip while the note holds nothing of its own there: no strokes,
    // or a diagram that still equals the default. Painting shows none when an export is needed.
    if (mode == kPaint)
        m_isShowTip = m_needExport ? false : (!m_entity || m_entity->paint.empty());
    else if (mode == kMind)
        m_isShowTip = isMindDataDefault(m_entity ? m_entity->mindMapContent : QString());
    else if (mode == kFlow)
        m_isShowTip = isFlowDataDefault(m_entity ? m_entity->flowChartContent : QString());
    // Reads m_mode, so it has to follow the assignment above.
    controlBg();
    if (m_editorView)
        m_editorView->setMode(mode);
    // While a note is being opened, listeners are not told and the mode is not written back to the
    // note.
    if (isInit)
        return;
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

// Gives the grid to one canvas at most. With the background on, the mind map has it in "MIND" and
// the flowchart in every other mode, "TEXT" included.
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
    // The result has three forms: JSON for an edited diagram, an empty string for no canvas or an
    // untouched diagram, and nullopt for a failed serialisation. Callers that save must keep the
    // last two apart, as an empty string replaces the stored diagram and nullopt must not.
    DiagramCanvas *canvas = kind == DiagramKind::flowChart ? m_flowCanvas.get() : m_mindCanvas.get();
    if (!canvas)
        return QString();
    std::optional<QString> json = canvas->serialize();
    if (!json) {
        // The canvas could not be written out: what it shows is not what the note holds, and a
        // fresh context may be empty. Keep the stored diagram and show it again.
        qCWarning(lcLayers) << "diagram could not be serialised; the stored one is kept";
        // The new context comes first, because load() has to fill the fresh one.
        canvas->rebuildContext();
        if (m_entity) {
            if (kind == DiagramKind::flowChart) {
                const QString &stored = m_entity->flowChartContent;
                canvas->load(stored.isEmpty() ? emptyFlowChartJson() : stored);
            } else {
                const QString &stored = m_entity->mindMapContent;
                // A mind map stored as the empty flowchart JSON counts as nothing stored, so the
                // default map appears instead of a blank canvas.
                canvas->load(stored.isEmpty() || stored == emptyFlowChartJson() ? m_defaultMindData : stored);
            }
        }
        return std::nullopt;
    }
    // The comparison is by exact text. An untouched diagram is reported as empty, so saving it
    // stores no copy of the default.
    const QString &untouched = kind == DiagramKind::flowChart ? emptyFlowChartJson() : m_defaultMindData;
    return *json == untouched ? QString() : *json;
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
    const std::optional<QString> json = getFlowChartData();
    // After a failed serialisation the note keeps the diagram it has.
    if (!json)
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
    const std::optional<QString> json = getMindData();
    if (!json)
        return;
    Entity::Update update;
    update.mindMapContent = *json;
    m_entity->update(update);
    saveEntity();
}

bool EditorMachine::isFlowDataDefault(const QString &json) const
{
    // The leading :: selects the global function; without it this method would call itself without
    // end.
    return ::isFlowDataDefault(json);
}

bool EditorMachine::isMindDataDefault(const QString &json) const
{
    // The default map contains the two topic texts, so they are needed to recognise it.
    return ::isMindDataDefault(json, m_centralTopic, m_mainTopic);
}

void EditorMachine::setFlowLinkTapCb(std::function<void(const QString &)> callback)
{
    // Without a canvas the callback is dropped, not kept for later, so it has to be set once the
    // canvas exists.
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
    // Replaces the whole diagram on the canvas, in the note and in its file, then notifies. Undo,
    // redo and paste all come through here. Only nullopt selects the empty flowchart; an empty
    // string is passed on as it is.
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
    // Works as reSetFlowChat() does, with the default mind map in place of the empty flowchart.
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
    // An untouched diagram and a failed serialisation both end as an empty string here, and the
    // clipboard is overwritten with it in either case.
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
    // The prefix asks for at least one component: {"components":[],"links":[]} fails it, as does
    // text with leading spaces. Text that does not match is ignored silently.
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
    // `posi` has the form that positionText() writes; historyChange() takes it apart again.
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
    // False means there was no step to take, and the note is left untouched.
    if (m_history.undo(Clock::now()))
        historyChange();
}

void EditorMachine::historyRedo()
{
    if (m_history.redo(Clock::now()))
        historyChange();
}

void EditorMachine::historyChange()
{
    // Puts the current history step into the note, queues it for writing and rebuilds the text
    // layer from it. The history itself is only read here.
    if (!m_entity || m_history.isEmpty())
        return;
    const QString content = m_history.contAt(m_history.index());
    const QString posi = m_history.posiAt(m_history.index());
    // The text layer is rebuilt below: the keyboard comes back to the new one if the old had it.
    const bool hadFocus = m_isEditorFocused || (m_editorFocusNode && m_editorFocusNode->hasFocus());
    Entity::Update update;
    update.content = content;
    m_entity->update(update);
    // Written on the note writer, after the autosave's writes handed over before it.
    NoteFileWriter::shared().write(*m_entity);
    // The document is made first, since reInitEditor() builds the text layer over it.
    getNewDocument(content);
    // A batched note restarts at the top and leaves the stored position in m_pendingPosi. A note
    // rendered whole gets its caret back at the end of this method instead.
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
    if (!m_isBatched) {
        // "42-5-340.0" gives node index 42 and offset 5. The scroll part is not used here, and a
        // minus sign in it does not disturb the first two parts. A missing or unreadable number
        // leaves the caret alone.
        const QStringList parts = posi.split(QLatin1Char('-'));
        bool indexOk = false;
        bool offsetOk = false;
        const int index = parts.value(0).toInt(&indexOk);
        const int offset = parts.value(1).toInt(&offsetOk);
        // Delayed, so the caret is not placed during the rebuild itself. The numbers are captured
        // by value because this call has returned by then.
        if (indexOk && offsetOk)
            m_caretStep.start(timings.wholeCaret, [this, index, offset] { restoreHistoryCaret(index, offset); });
    }
}

void EditorMachine::flowHistoryChange()
{
    // Going through the normal replacement keeps canvas, note and file in step with the history.
    reSetFlowChat(m_flowHistory.current());
}

void EditorMachine::flowHistoryUndo()
{
    if (!m_flowHistory.undo(Clock::now()))
        return;
    // Hidden before the change below loads another diagram in place of the component they belong
    // to.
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
    // A note rendered whole has no nodes to leave out. In a batched one the spacer is not part of
    // the text and must not reach it.
    if (!m_isBatched)
        return noteTextOf(*m_renderedNodes);
    QList<DocumentNodePtr> loaded;
    loaded.reserve(m_renderedNodes->size());
    for (const DocumentNodePtr &node : std::as_const(*m_renderedNodes)) {
        if (node != m_spacer)
            loaded.append(node);
    }
    return noteTextOf(loaded);
}

QString EditorMachine::getFullContent()
{
    // One document: list depths are decided over the whole note, never per part.
    return noteTextOf(fullNodeList());
}

void EditorMachine::reInitContent(bool needAddSelection)
{
    // Content that is absent differs from content that is empty: the first changes nothing, the
    // second gives an empty document.
    if (!m_entity || !m_entity->content)
        return;
    getNewDocument(*m_entity->content);
    reInitEditor(needAddSelection);
}

QString EditorMachine::positionText() const
{
    // Without a selection, or with the caret in a node that is not rendered, the text starts with
    // "0-0".
    int index = 0;
    int offset = 0;
    if (m_composer && m_document && m_composer->selection()) {
        const DocumentPosition &extent = m_composer->selection()->extent;
        const QList<DocumentNodePtr> &rendered = *m_renderedNodes;
        int local = -1;
        int skipped = 0;
        for (int i = 0; i < rendered.size(); ++i) {
            // The spacer takes a place in the list but is no node of the note, so later nodes
            // count one less: with the spacer at 0, the node at 3 has local index 2. The null
            // check keeps a missing spacer from matching.
            if (rendered.at(i) == m_spacer && m_spacer) {
                skipped = 1;
                continue;
            }
            if (rendered.at(i)->id() == extent.nodeId) {
                local = i - skipped;
                break;
            }
        }
        if (local >= 0) {
            // Turns the index among the rendered nodes into one for the note. With a shown window
            // that starts at 40, local index 2 becomes 42; without a shown window the rendered
            // nodes of a batched note count from the end of m_allNodes.
            const int base = m_isBatched && m_windowShown ? m_window.start
                : m_isBatched                            ? int(m_allNodes.size())
                                                         : 0;
            index = base + local;
            // A caret in a node without text keeps offset 0.
            if (const TextNodePosition *text = extent.nodePosition.asText())
                offset = text->offset;
        }
    }
    // Joins node index, text offset and scroll position, for example "42-5-340.0".
    return QString::number(index) + QLatin1Char('-') + QString::number(offset) + QLatin1Char('-')
        + decimalText(m_position);
}
