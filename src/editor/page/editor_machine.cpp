// EditorMachine: construction, the small operations, request flags, pop-ups and notification.
// Loading is in editor_machine_loading.cpp, the page geometry in editor_machine_geometry.cpp,
// the layers and histories in editor_machine_layers.cpp.

#include "editor/page/editor_machine.h"
#include "editor/page/ui_support.h"
#include "editor/page/tool_catalogue.h"

#include "document/common_editor_operations.h"
#include "document/document_composer.h"
#include "document/document_editor.h"
#include "document/edit_context.h"
#include "document/mutable_document.h"
#include "editor/page/diagram_defaults.h"
#include "editor/page/focus_node.h"
#include "editor/page/note_auto_save.h"
#include "editor/page/note_page_scene.h"
#include "editor/page/page_scroll_controller.h"
#include "editor/page/pdf_background_document.h"
#include "editor/page/text_controller.h"
#include "l10n/s.h"
#include "store/device.h"
#include "store/entity.h"
#include "store/preference_store.h"

#include <QTimer>

namespace {

// Keeps the open note's editor state and tells the views when it changes. Setters store a flag, a
// selection or a pop-up's anchor, and many of them end in refresh() or changed(), after which a
// view reads the state back through the getters. Some changes reach further: a new search text
// leads back to the text layer, a dark-mode change hands the whiteboard its strokes again, and a
// closing overlay returns the focus to the canvas. Notifications that can wait go through
// DeferredStep members. flushPendingSaves() must run before destruction, since the destructor only
// waits for writes already handed over.
double numberOf(const QVariant &v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : 0.0;
}

} // namespace

// The lambdas read the counter when they are called, not here, so a step can notice that the
// counter has moved on since it was started. Steps that work on the loaded text follow
// m_loadGeneration and those that belong to the note as a whole follow m_generation; the
// content-width and picker steps are given no counter.
EditorMachine::EditorMachine(QObject *parent, PreferenceStore *preferences)
    : QObject(parent)
    , m_preferences(preferences)
    , m_renderedNodes(std::make_shared<QList<DocumentNodePtr>>())
    , m_measureStep([this] { return m_loadGeneration; })
    , m_windowStep([this] { return m_loadGeneration; })
    , m_imageCheckStep([this] { return m_loadGeneration; })
    , m_heightCheckStep([this] { return m_loadGeneration; })
    , m_caretStep([this] { return m_loadGeneration; })
    , m_pageYStep([this] { return m_generation; })
    , m_pageXStep([this] { return m_generation; })
    , m_pdfStep([this] { return m_generation; })
    , m_snapStep([this] { return m_generation; })
    , m_grownSaveStep([this] { return m_generation; })
    , m_zoomScrollStep([this] { return m_generation; })
    , m_locateStep([this] { return m_generation; })
    , m_tipStep([this] { return m_generation; })
    , m_contentWidthStep(nullptr)
    , m_emptyChangeStep([this] { return m_generation; })
    , m_pickerStep(nullptr)
    , m_flowStoreStep([this] { return m_generation; })
    , m_mindStoreStep([this] { return m_generation; })
{
    // flushPendingSaves() and the destructor dereference this pointer without a test, so it has to
    // exist from construction on.
    m_autoSave = std::make_unique<NoteAutoSave>(*this);
    m_toolItems = ToolCatalogue::toolList();
    m_centralTopic = texts().topic();
    m_mainTopic = texts().topic1();
    // Built from the two topic texts, which therefore have to be set first.
    m_defaultMindData = defaultMindMapJson(m_centralTopic, m_mainTopic);
    // A missing or non-numeric entry gives 0 through numberOf(), so the content size can start at
    // 0.
    m_contentWidth = numberOf(Device::info().value(QStringLiteral("width")));
    m_contentHeight = numberOf(Device::info().value(QStringLiteral("height")));
    if (m_preferences) {
        m_drawColor = m_preferences->getString(QStringLiteral("draw_color"));
        m_drawThickness = m_preferences->getDouble(QStringLiteral("draw_thickness"));
    }
}

// Members are destroyed in reverse order of declaration, and the whiteboard and both canvases are
// declared after m_editorView. Left to that order they would go before the scene that shows their
// items, which is why the scene is reset by hand.
EditorMachine::~EditorMachine()
{
    // The owner flushes pending saves while the store still exists (flushPendingSaves); what is
    // handed to the writer is finished here.
    m_autoSave->waitForWrites();
    // The scene goes before the layers whose items it shows, with the pages left before it.
    m_editorView.reset();
    m_pageTeardown.finish();
}

QString EditorMachine::noteId() const
{
    return m_entity ? m_entity->id : QString();
}

// Both flags are cleared before the signal, so a listener already sees the finished state. With
// `isNeedRefresh` false the flags still change, and telling the views is left to the caller.
void EditorMachine::reInitDone(bool isNeedRefresh)
{
    m_isReInit = false;
    m_isInit = false;
    if (isNeedRefresh)
        emit changed();
}

// `entity` counts only when there is no view yet: an existing view is returned as it is, without
// comparing its note. The machine keeps ownership of the returned scene.
NotePageScene *EditorMachine::entityToEditor(const std::shared_ptr<Entity> &entity)
{
    if (!m_editorView)
        reInit(entity);
    return m_editorView.get();
}

void EditorMachine::flushPendingSaves()
{
    // Comes first so that the writes below include the pasted blocks.
    finishPasteBeingMade();
    // An open flowchart layer is written as leaving it would (on quitting, for instance).
    if (m_entity && m_mode == QLatin1String("FLOW") && m_flowCanvas)
        saveFlowData();
    // A diagram's change can still be waiting for its timer after its layer was left, so both
    // kinds are checked whatever the mode; `true` stores without waiting for a later turn.
    for (const DiagramKind kind : {DiagramKind::flowChart, DiagramKind::mindMap}) {
        if (m_entity && isDiagramStorePending(kind))
            storeDiagram(kind, true);
    }
    // A page that grew during a scroll may have its save held back until the page rests; it is run
    // now instead.
    runGrownSaves();
    m_autoSave->flush();
    // The mind map shown as the note leaves (or the window closes) is kept, as when its layer is
    // left: through the note's own save, only when it changed and could be written.
    if (m_entity && m_mindCanvas && m_mode == QLatin1String("MIND")) {
        // No value means the canvas could not be written out, and the stored map then stays. An
        // untouched default map gives "", so a note whose mindMapContent is empty compares equal
        // and is not saved again.
        const std::optional<QString> json = getMindData();
        if (json && *json != m_entity->mindMapContent)
            saveMindData();
    }
}

bool EditorMachine::isTextLayerAllowed() const
{
    // The order of the tests matters: an empty std::function throws when called, and the note is
    // dereferenced only once it is known to exist. Without a gate or without a note the answer is
    // true.
    return !m_textLayerGate || !m_entity || m_textLayerGate(*m_entity);
}

DocumentLayout *EditorMachine::documentLayout() const
{
    return m_editorView ? m_editorView->documentLayout() : nullptr;
}

void EditorMachine::setTextLayerLook(const TextLayerLook &look)
{
    // Stored even when there is nothing to rebuild yet, so that a text layer built later can take
    // it up.
    m_look = look;
    if (m_editorView && m_document)
        buildTextLayer();
}

// ---- Selections and focus ----

void EditorMachine::setLastSelection(const std::optional<DocumentSelection> &selection, std::optional<int> index)
{
    if (selection != m_lastSelection)
        m_lastSelection = selection;
    // An absent index leaves the remembered one standing, whereas an absent selection clears the
    // remembered selection. removeLastSelection() drops both.
    if (index)
        m_lastSelectionIndex = index;
}

void EditorMachine::removeLastSelection()
{
    m_lastSelection.reset();
    m_lastSelectionIndex.reset();
}

void EditorMachine::removeHistorySelection()
{
    m_historySelection.reset();
}

void EditorMachine::setInitSelectionNeed(bool need)
{
    m_initSelectionNeed = need;
}

void EditorMachine::setTitleFocusNeeded(bool need)
{
    m_titleFocusNeeded = need;
}

void EditorMachine::setTableInputFocus(bool focus)
{
    m_tableInputFocus = focus;
}

void EditorMachine::setLatexInputFocus(bool focus)
{
    m_latexInputFocus = focus;
}

void EditorMachine::setIsEditorFocused(bool focused)
{
    m_isEditorFocused = focused;
    emit changed();
}

void EditorMachine::switchOverLayerModel(bool over)
{
    if (m_isOverLayer == over)
        return;
    // Has to be set before onFocusChange(), which does not request the focus while an overlay is
    // marked as open.
    m_isOverLayer = over;
    if (!over)
        onFocusChange();
}

void EditorMachine::onFocusChange()
{
    // The focus nodes are held by pointers that can be empty, so nothing happens until both have
    // been made.
    if (!m_canvasFocusNode || !m_searchFocusNode)
        return;
    if (!m_canvasFocusNode->hasFocus() && !m_isOverLayer)
        m_canvasFocusNode->requestFocus();
}

void EditorMachine::onSearchFocusChange()
{
    // Reacts to the search field gaining the focus, not to losing it: the canvases then give up
    // their option menus and highlights.
    if (!m_searchFocusNode || !m_searchFocusNode->hasFocus())
        return;
    for (DiagramCanvas *canvas : {m_mindCanvas.get(), m_flowCanvas.get()}) {
        if (canvas) {
            canvas->hideComponentOptions();
            canvas->hideHighlights();
        }
    }
}

// ---- Notification ----

void EditorMachine::refresh(const RefreshOptions &options)
{
    // Entering the text layer asks for a fresh initial selection and forgets the old one. The
    // early return means that the other options passed along have no effect; in another mode a
    // switch falls through to them.
    if (options.isSwitchMode && m_mode == QLatin1String("TEXT")) {
        m_initSelectionNeed = true;
        m_lastSelection.reset();
        emit changed();
        return;
    }
    // Only the first matching flag counts. With isEmptyChange and isHeightUpdate both set, the
    // last selection is cleared and options.selection is ignored.
    if (options.isEmptyChange) {
        m_lastSelection.reset();
        m_isShowTip = true;
    } else if (options.isHeightUpdate) {
        m_initSelectionNeed = true;
        m_lastSelection = options.selection;
    } else if (options.isDrawToolChange && m_drawingController) {
        m_drawingController->updateHistoryFromCenter();
    }
    emit changed();
}

void EditorMachine::refresh()
{
    refresh(RefreshOptions());
}

void EditorMachine::refresh(bool isDrawToolChange)
{
    RefreshOptions options;
    options.isDrawToolChange = isDrawToolChange;
    refresh(options);
}

// ---- Requests and flags ----

void EditorMachine::setIsDark(bool dark)
{
    if (m_isDark == dark)
        return;
    m_isDark = dark;
    if (m_drawingController) {
        m_drawingController->setDark(dark);
        // The strokes are handed over again after the dark flag is set, for the same region as
        // before; without an open note there are none to give.
        m_drawingController->setRenderHistory(m_renderOffset, m_renderWidth, m_renderHeight,
                                              m_entity ? std::optional<StrokeList>(m_entity->paint)
                                                       : std::nullopt);
    }
    emit changed();
}

void EditorMachine::setBgColor(const QColor &color)
{
    m_bgColor = color;
}

// Works in one direction only: it takes the lock off, and a further call neither locks again nor
// notifies.
void EditorMachine::switchSecreting()
{
    if (!m_isSecreting)
        return;
    m_isSecreting = false;
    refresh();
}

void EditorMachine::setIsCurEntityEmpty(bool empty)
{
    if (m_isCurEntityEmpty == empty)
        return;
    m_isCurEntityEmpty = empty;
    // The flag itself changes at once and only the notification waits. The refresh it leads to
    // also brings the tip back and drops the last selection, whether the note became empty or
    // stopped being so.
    m_emptyChangeStep.start(timings.emptyChangeNotify, [this] {
        RefreshOptions options;
        options.isEmptyChange = true;
        refresh(options);
    });
}

void EditorMachine::setIsShowTip()
{
    if (!m_isShowTip)
        return;
    m_isShowTip = false;
    refresh();
}

void EditorMachine::startTipTimer()
{
    m_tipStep.start(timings.canvasTip, [this] {
        m_isShowTip = false;
        refresh();
    });
}

// More than a getter: outside the text layer, returning a tip also starts the timer that hides it,
// unless that timer is already running. The text layer returns earlier, so its hint does not time
// out here. An export gets no tip, which keeps the hint out of the exported page.
QString EditorMachine::getPlaceholderText()
{
    if (m_needExport || !m_isShowTip)
        return QString();
    const S &s = texts();
    const bool pad = Device::info().value(QStringLiteral("type")).toString() == QLatin1String("Pad");
    QString tip;
    if (m_mode == QLatin1String("TEXT")) {
        return m_isCurEntityEmpty ? QStringLiteral("Ctrl") : QString();
    } else if (m_mode == QLatin1String("PAINT")) {
        // A whiteboard with strokes needs no hint, and leaving here also leaves the timer
        // unstarted.
        if (m_entity && !m_entity->paint.empty())
            return QString();
        tip = s.placeHolder1();
    } else if (m_mode == QLatin1String("MIND")) {
        tip = pad ? s.placeHolder5() : s.placeHolder6();
    } else if (m_mode == QLatin1String("FLOW")) {
        tip = pad ? s.placeHolder7()
                  : QStringLiteral("Ctrl") + QStringLiteral("+A: ") + s.selectAll() + QStringLiteral("; ")
                + QStringLiteral("Ctrl") + QStringLiteral("+D: ") + s.placeHolder8()
                + QStringLiteral("; Delete: ") + s.delete_() + QStringLiteral("\n\n") + s.placeHolder9();
    } else {
        // Modes without a tip, such as "RELATION", end here and start no timer.
        return QString();
    }
    // Outside the text layer a shown tip goes away by itself.
    if (!m_tipStep.isActive())
        startTipTimer();
    return tip;
}

void EditorMachine::setNeedShowInfo(bool need)
{
    m_needShowInfo = need;
}

void EditorMachine::setNeedOpenAi(bool need)
{
    m_needOpenAi = need;
}

void EditorMachine::setNeedRecord(bool need)
{
    m_needRecord = need;
}

void EditorMachine::setNeedExport(bool need)
{
    m_needExport = need;
}

void EditorMachine::setNeedExportFile(bool need)
{
    m_needExportFile = need;
}

void EditorMachine::setNeedExportType(const QString &type)
{
    m_needExportType = type;
}

void EditorMachine::setPdfExport(const QList<QList<DocumentNodePtr>> &pages, const QString &title)
{
    m_pdfExportPages = pages;
    m_pdfExportTitle = title;
}

void EditorMachine::setHandleToolType(const QString &tool)
{
    m_handleToolType = tool;
    emit changed();
}

void EditorMachine::setNeedSearch(const QString &text)
{
    // Asking for the same text again does nothing, so a repeated search needs the text to be
    // changed or cleared in between.
    if (m_needSearch == text)
        return;
    // Stored before the mode switch, so that code reached through the switch already reads the new
    // text.
    m_needSearch = text;
    // The text layer takes input again (a canvas being left keeps its data).
    if (!text.isEmpty() && m_mode != QLatin1String("TEXT"))
        switchMode(QStringLiteral("TEXT"), true);
}

void EditorMachine::setShiftPress(bool pressed)
{
    m_shiftPress = pressed;
}

void EditorMachine::setCtrlPress(bool pressed)
{
    // Repeated key events while Ctrl is held stop here and do not add further timers.
    if (m_ctrlPress == pressed)
        return;
    m_ctrlPress = pressed;
    // The flag goes out by itself, so a release that never arrives cannot leave it set. Passing
    // `this` as the context makes Qt drop the callback when the machine is destroyed first. Unlike
    // the deferred steps, this timer is not tied to the open note.
    if (pressed)
        QTimer::singleShot(timings.ctrlRelease, this, [this] { m_ctrlPress = false; });
}

void EditorMachine::setIsNeedSearchBarShow(bool need)
{
    if (m_isNeedSearchBarShow == need)
        return;
    m_isNeedSearchBarShow = need;
    refresh();
}

void EditorMachine::setIsSearchBarShow(bool show)
{
    if (show) {
        // The bar works on the note's text, so a canvas or the whiteboard on top gives way first;
        // `true` makes the switch without notifying or storing the mode, and the refresh at the
        // end tells the views.
        if (m_mode != QLatin1String("TEXT"))
            switchMode(QStringLiteral("TEXT"), true);
        for (DiagramCanvas *canvas : {m_flowCanvas.get(), m_mindCanvas.get()}) {
            if (canvas) {
                canvas->hideComponentOptions();
                canvas->hideHighlights();
            }
        }
    } else {
        // The outline does not survive closing the bar; it has to be supplied again through
        // setOutLineViewList().
        m_outline.clear();
    }
    m_isSearchBarShow = show;
    refresh();
}

// ---- Pop-ups ----

void EditorMachine::show(const QRectF &anchor)
{
    m_insertShow = true;
    m_insertAnchor = anchor;
    // The highlight starts from the image row at each opening, wherever it stood before.
    m_insertHighlight = QStringLiteral("image");
    refresh();
}

void EditorMachine::hide()
{
    m_insertShow = false;
    m_insertListOffset = 0;
    m_insertAnchor.reset();
    refresh();
}

void EditorMachine::switchItem(int delta)
{
    if (m_toolItems.isEmpty())
        return;
    // Row 0 is also the starting point when the highlighted type is not in the list.
    int current = 0;
    for (int i = 0; i < m_toolItems.size(); ++i) {
        if (m_toolItems.at(i).value(QStringLiteral("type")).toString() == m_insertHighlight) {
            current = i;
            break;
        }
    }
    // The highlight stops at the ends instead of wrapping round. With 5 rows, moving by 1 from row
    // 4 gives qBound(0, 5, 4) = 4, and moving by -1 from row 0 stays at 0.
    const int next = qBound(0, current + delta, int(m_toolItems.size()) - 1);
    m_insertHighlight = m_toolItems.at(next).value(QStringLiteral("type")).toString();
    refresh();
}

// The first row of that type wins; an unknown type gives an empty string.
QString EditorMachine::getCurrentKey(const QString &type) const
{
    for (const QVariantMap &item : m_toolItems) {
        if (item.value(QStringLiteral("type")).toString() == type)
            return item.value(QStringLiteral("key")).toString();
    }
    return QString();
}

void EditorMachine::showSelect(const QRectF &anchor, bool inCode)
{
    m_selectShow = true;
    m_selectAnchor = anchor;
    m_selectInCode = inCode;
    refresh();
}

void EditorMachine::hideSelect()
{
    m_selectShow = false;
    m_selectAnchor.reset();
    refresh();
}

// Made on first use and then kept. The machine owns it, so callers must not delete it.
TextController *EditorMachine::relationSearchController()
{
    if (!m_relationSearch)
        m_relationSearch = std::make_unique<TextController>();
    return m_relationSearch.get();
}

void EditorMachine::showRelation(const QRectF &caret, const QString &text)
{
    m_relationShow = true;
    m_relationAnchor = caret;
    m_relationText = text;
    // Goes through the accessor because the controller may not have been made yet.
    relationSearchController()->setText(text);
    m_linkShow = false;
    refresh();
}

// The relation text and the search field keep their contents; the next showRelation() overwrites
// both.
void EditorMachine::hideRelation()
{
    m_relationShow = false;
    m_relationAnchor.reset();
    refresh();
}

void EditorMachine::showEmoji(const QRectF &anchor)
{
    m_emojiShow = true;
    m_emojiAnchor = anchor;
    refresh();
}

void EditorMachine::hideEmoji()
{
    m_emojiShow = false;
    m_emojiAnchor.reset();
    refresh();
}

void EditorMachine::showLink(const QRectF &anchor, const QString &address, std::optional<int> start,
                             std::optional<int> end)
{
    m_linkShow = true;
    m_linkAnchor = anchor;
    m_linkAddress = address;
    // Start and end travel as a pair. After a call with 3 and 8, a call without a start keeps 3 to
    // 8 and ignores any end it was given; a start without an end clears the old end. hideLink()
    // removes the range.
    if (start) {
        m_linkStart = start;
        m_linkEnd = end;
    }
    refresh();
}

void EditorMachine::hideLink()
{
    m_linkShow = false;
    m_linkAnchor.reset();
    m_linkAddress.clear();
    m_linkStart.reset();
    m_linkEnd.reset();
    refresh();
}

// Closes the five panels with a single refresh instead of one for each. The flowchart menu and the
// whiteboard's pickers are not touched.
void EditorMachine::hideAllPanel()
{
    m_insertShow = m_selectShow = m_relationShow = m_emojiShow = m_linkShow = false;
    m_insertAnchor.reset();
    m_selectAnchor.reset();
    m_relationAnchor.reset();
    m_emojiAnchor.reset();
    m_linkAnchor.reset();
    m_linkAddress.clear();
    m_insertListOffset = 0;
    m_linkStart.reset();
    m_linkEnd.reset();
    refresh();
}

void EditorMachine::setFlowMenuVisible(bool visible)
{
    m_isFlowMenuVisible = visible;
}

// ---- Whiteboard settings ----

void EditorMachine::setDrawColor(const QString &color)
{
    m_drawColor = color;
    // Without a preference store the colour lasts only as long as this machine; the thickness
    // below works the same way. Neither setter notifies.
    if (m_preferences)
        m_preferences->setString(QStringLiteral("draw_color"), color);
}

void EditorMachine::setDrawThickness(double thickness)
{
    m_drawThickness = thickness;
    if (m_preferences)
        m_preferences->setDouble(QStringLiteral("draw_thickness"), thickness);
}

// The pen and weight pickers exclude each other: toggling one closes the other, here and in
// pickWeight().
void EditorMachine::pickPen()
{
    m_penPicker = !m_penPicker;
    m_weightPicker = false;
    refresh();
}

void EditorMachine::pickWeight()
{
    m_weightPicker = !m_weightPicker;
    m_penPicker = false;
    refresh();
}

void EditorMachine::paintInit()
{
    if (!m_penPicker && !m_weightPicker)
        return;
    // The flags drop at once while the repaint waits for the step, so a second call in between
    // finds nothing open and returns.
    m_penPicker = m_weightPicker = false;
    m_pickerStep.start(timings.pickerClose, [this] { refresh(); });
}

// ---- What the workspace hands over ----

void EditorMachine::setPageTiles(const PageTiles &tiles)
{
    m_pageTiles = tiles;
    emit changed();
}

void EditorMachine::setPdfBackground(const PdfBackground &pdf)
{
    m_pdf = pdf;
    // A background with a known page height sets the page height too; a height of 0, as without a
    // PDF, leaves the present one alone.
    if (pdf.pageHeight > 0)
        m_pageHeight = pdf.pageHeight;
    emit changed();
}

std::optional<QSizeF> EditorMachine::exportSize() const
{
    // A size exists only when both sides are set, so one side alone counts as no export size.
    if (!m_maxWidth || !m_maxHeight)
        return std::nullopt;
    return QSizeF(*m_maxWidth, *m_maxHeight);
}

void EditorMachine::setExportSize(const std::optional<QSizeF> &size)
{
    if (size) {
        m_maxWidth = size->width();
        m_maxHeight = size->height();
    } else {
        m_maxWidth.reset();
        m_maxHeight.reset();
    }
    emit changed();
}

#include "moc_editor_machine.cpp"
