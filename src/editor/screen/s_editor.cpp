#include "editor/screen/s_editor.h"
#include "editor/page/layer_modes.h"

#include "editor/ai/ai_panel.h"
#include "editor/page/text_controller.h"

#include "document/document_composer.h"
#include "document/mutable_document.h"
#include "document_editor/block_editor.h"
#include "document_editor/default_document_layout.h"
#include "document_editor/graphics_view_scroll_controller.h"
#include "editor/page/block_builder_registry.h"
#include "editor/toolbars/custom_text_selection_toolbar.h"
#include "editor/toolbars/cached_tool_button.h"
#include "editor/page/diagram_canvas.h"
#include "editor/screen/editor_board.h"
#include "editor/page/editor_machine.h"
#include "editor/page/note_auto_save.h"
#include "editor/screen/editor_notification_bar.h"
#include "editor/screen/empty_note_tips.h"
#include "editor/page/focus_node.h"
#include "editor/page/note_page_scene.h"
#include "editor/screen/note_page_text_layer.h"
#include "editor/page/note_page_view.h"
#include "editor/page/page_overlay_registry.h"
#include "editor/screen/pdf_background_poll.h"
#include "editor/screen/pdf_page_navigator.h"
#include "editor/keys/note_page_actions.h"
#include "editor/screen/s_editor_state.h"
#include "editor/screen/secret_cover.h"
#include "editor/screen/tag_chip_row.h"
#include "editor/page/text_controller.h"
#include "l10n/s.h"
#include "store/app_theme.h"
#include "store/app_theme_notifier.h"
#include "store/device.h"
#include "store/entity.h"
#include "store/note_machine.h"
#include "store/note_services.h"

#include <QApplication>
#include <QLayout>
#include <QResizeEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QPlainTextEdit>
#include <QVariantAnimation>

#include <utility>

namespace {

using LayerModes::kText;
using LayerModes::kPaint;
using LayerModes::kFlow;
using LayerModes::kMind;
const QString kRelation = QStringLiteral("RELATION");

// The width the side bar takes off the page (its own width is 2 less, for its border).
constexpr int kSideBarWidth = 233;
// Wide enough for two palette entries side by side and for the widest entry (a lane group).
constexpr int kComponentBarWidth = 184;

QLabel *heading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(QStringLiteral("| ") + text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

SEditor::SEditor(EditorMachine &editor, NoteMachine *notes, QWidget *parent)
    : QWidget(parent)
    , m_editor(editor)
    , m_notes(notes)
    , m_state(std::make_unique<SEditorState>(editor, notes))
{
    setObjectName(QStringLiteral("sEditor"));
    setAcceptDrops(true);
    auto *row = new QHBoxLayout(this);
    m_row = row;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_outer = new QWidget(this);
    m_outer->setObjectName(QStringLiteral("noteScreenStack"));
    row->addWidget(m_outer, 1);

    m_sideBar = new QFrame(this);
    m_sideBar->setObjectName(QStringLiteral("noteSideBar"));
    m_sideBar->setFixedWidth(kSideBarWidth);
    auto *sideColumn = new QVBoxLayout(m_sideBar);
    sideColumn->setContentsMargins(0, 0, 0, 0);
    m_sideBar->hide();
    // Escape anywhere in the side bar closes it and gives the keyboard back to the text.
    auto *closeSideBar = new QShortcut(QKeySequence(Qt::Key_Escape), m_sideBar);
    closeSideBar->setContext(Qt::WidgetWithChildrenShortcut);
    connect(closeSideBar, &QShortcut::activated, this, &SEditor::closeSideBarToText);
    row->addWidget(m_sideBar);
    m_sideBarAnimation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_sideBarAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &width) {
        m_sideBar->setFixedWidth(width.toInt());
    });
    connect(&m_sideBarAnimation, &QVariantAnimation::finished, this, [this] {
        if (m_sideBarAnimation.endValue().toInt() == 0) {
            m_sideBar->hide();
            m_sideBar->setFixedWidth(kSideBarWidth);
        }
    });

    // The page frame at the bottom of the stack.
    m_view = new NotePageView(editor, m_outer);
    m_view->viewport()->installEventFilter(this);
    m_textScroll = std::make_unique<GraphicsViewScrollController>(m_view);
    m_board = std::make_unique<EditorBoard>(editor, *m_state);
    m_tips = std::make_unique<EmptyNoteTips>(*m_state);

    // Over the page: the PDF navigator, then the lock.
    m_pdf = new PdfPageNavigator(m_outer);
    connect(m_pdf, &PdfPageNavigator::previousPage, this, [this] {
        m_editor.setPositionY(m_editor.position() - m_values.viewHeight, true);
    });
    connect(m_pdf, &PdfPageNavigator::nextPage, this, [this] {
        m_editor.setPositionY(m_editor.position() + m_values.viewHeight, true);
        m_editor.updatePageY(std::nullopt, false, grownPageSaver(QStringLiteral("height")));
    });
    // A scroll that ends at an edge grows the page that way.
    connect(m_view, &NotePageView::scrollEndedAtEdge, this, [this](Qt::Orientation orientation) {
        if (orientation == Qt::Vertical)
            m_editor.updatePageY(std::nullopt, true, grownPageSaver(QStringLiteral("height")));
        else
            m_editor.updatePageX(std::nullopt, true, grownPageSaver(QStringLiteral("width")));
    });
    m_pdf->hide();
    m_pdfPoll = std::make_unique<PdfBackgroundPoll>(editor, notes);
    m_pdfPoll->onError = [this](const QString &) {
        if (m_state->toast)
            m_state->toast(S().openFileError(), PageToastKind::error);
    };
    m_cover = new SecretCover(m_outer);
    connect(m_cover, &SecretCover::submitted, this, [this](const QString &password, bool fromField) {
        m_state->submitPassword(password, fromField);
    });
    m_cover->hide();

    // The mode overlays: the tag row and the text-mode panels, the canvas buttons and title.
    m_tagRow = new TagChipRow(m_outer);
    connect(m_tagRow, &TagChipRow::removeRequested, this, [this](const QString &tag) { m_state->removeTag(tag); });
    m_tagRow->hide();
    m_modeButton = new CachedToolButton(m_outer);
    m_modeButton->setObjectName(QStringLiteral("canvasModeButton"));
    m_modeButton->setFixedSize(40, 40);
    m_modeButton->setStyleSheet(QStringLiteral("QToolButton { border-radius: 20px; background: rgba(68,138,255,0.15); }"));
    connect(m_modeButton, &QToolButton::clicked, this, [this] {
        if (m_editor.mode() == kFlow) {
            m_editor.setFlowMenuVisible(!m_editor.isFlowMenuVisible());
        } else {
            m_editor.switchMode(kFlow);
        }
        m_editor.refresh();
    });
    m_modeButton->hide();
    m_componentBar = new QFrame(m_outer);
    m_componentBar->setObjectName(QStringLiteral("flowComponentBar"));
    m_componentBar->setFrameShape(QFrame::StyledPanel);
    m_componentBar->hide();
    m_canvasTitle = new QLineEdit(m_outer);
    m_canvasTitle->setObjectName(QStringLiteral("canvasTitleField"));
    m_canvasTitle->setFrame(false);
    m_canvasTitle->setPlaceholderText(S().untitled1());
    {
        QFont font = m_canvasTitle->font();
        font.setPixelSize(22);
        font.setBold(true);
        m_canvasTitle->setFont(font);
    }
    // Ink drawn across the title shows through it, as it shows through the text's own title row.
    m_canvasTitle->setAttribute(Qt::WA_TranslucentBackground);
    m_canvasTitle->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    CustomTextSelectionToolbar::install(m_canvasTitle);
    m_canvasTitle->installEventFilter(this);
    connect(m_canvasTitle, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (TextController *controller = m_editor.titleController())
            controller->setText(text);
        m_state->autoSave(text);
    });
    connect(m_canvasTitle, &QLineEdit::returnPressed, this, [this] { m_editor.setInitSelectionNeed(true); });
    connect(m_canvasTitle, &QLineEdit::textChanged, this, [this] { placeCanvasTitle(); });
    m_canvasTitle->hide();
    // Said over a flowchart or mind map whose stored text could not be read whole.
    m_diagramNotice = new QLabel(m_outer);
    m_diagramNotice->setObjectName(QStringLiteral("diagramReadNotice"));
    m_diagramNotice->setTextFormat(Qt::PlainText);
    m_diagramNotice->setWordWrap(true);
    m_diagramNotice->setMargin(8);
    m_diagramNotice->setStyleSheet(
        QStringLiteral("QLabel { background: #fff3e0; color: #8a4b00; border: 1px solid #ffb74d; border-radius: 6px; }"));
    m_diagramNotice->hide();

    // The search bar, the outline, the text-mode panels, the canvas tools and the AI panel are
    // hidden on a new screen: they are built after its first frame, or sooner when the state
    // asks for one of them (buildPanels).
    connect(m_state.get(), &SEditorState::aiStateChanged, this, &SEditor::updateAiPanel);

    // The notification bars on top.
    updateSyncBar();
    m_pasteBar = new EditorNotificationBar(QString(), 300, m_outer);
    m_pasteBar->setObjectName(QStringLiteral("pasteBar"));
    m_pasteBar->hide();
    m_pastePoll.setInterval(100);
    connect(&m_pastePoll, &QTimer::timeout, this, &SEditor::followPasteMeasuring);

    m_restoreTimer.setSingleShot(true);
    connect(&m_restoreTimer, &QTimer::timeout, this, [this] { m_state->restorePass(m_wasEditorFocused); });
    m_requestTimer.setSingleShot(true);
    connect(&m_requestTimer, &QTimer::timeout, this, [this] { m_state->requestPass(); });

    connect(&editor, &EditorMachine::changed, this, &SEditor::build);
    // A long note shows its start while the rest is read; an edit meanwhile is refused, and said.
    connect(&editor, &EditorMachine::editRefusedWhileReading, this, [this] {
        if (m_state->toast && (!m_refusedToast.isValid() || m_refusedToast.elapsed() > 1000)) {
            m_refusedToast.start();
            m_state->toast(S().loading(), PageToastKind::warning);
        }
    });
    if (notes)
        connect(notes, &NoteMachine::changed, this, &SEditor::build);
    connect(m_state.get(), &SEditorState::rebuildNeeded, this, &SEditor::build);

    installTextLayerLook();
    // The text layer draws with the theme's colours: a new theme lays the text out anew.
    connect(&AppThemeNotifier::instance(), &AppThemeNotifier::changed, this, [this] {
        installTextLayerLook();
        build();
        update();
    });
    build();
    // The stack changes size without the screen doing so (the side bar opens or closes beside
    // it): the page and its overlays follow it every time.
    m_outer->installEventFilter(this);
    m_cover->installEventFilter(this);
}

SEditor::~SEditor()
{
    m_restoreTimer.stop();
    m_requestTimer.stop();
    if (const std::shared_ptr<DocumentComposer> composer = m_composer.lock())
        composer->removeListener(m_composerKey);
    if (FocusNode *node = m_editor.editorFocusNode())
        node->setRequester(nullptr);
    // The text layer must not call into this screen once it has gone.
    m_editor.setTextLayerLook(TextLayerLook());
}

SEditor::VersionFlags SEditor::versionFlags(const QString &version)
{
    VersionFlags flags;
    QString digits = version;
    digits.remove(QLatin1Char('.'));
    if (digits.isEmpty()) {
        flags.oldNote = flags.legacyLayout = true;
        return flags;
    }
    bool ok = false;
    const int number = digits.toInt(&ok);
    // Anything that does not read as a number is taken for a note of this release.
    if (!ok) {
        flags.newLayout = true;
        return flags;
    }
    if (number <= 211)
        flags.oldNote = true;
    else if (number <= 269)
        flags.legacyLayout = true;
    else if (number >= 290)
        flags.newLayout = true;
    return flags;
}

namespace {

// A widget made inside a shown one stays hidden until it is shown: what a panel did not hide itself
// is shown, as it would have been with the screen, and put under `under` when given.
void showNew(QWidget *parent, const QObjectList &before, QWidget *under)
{
    for (QObject *child : parent->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget || before.contains(child))
            continue;
        if (!widget->testAttribute(Qt::WA_WState_ExplicitShowHide))
            widget->show();
        if (under)
            widget->stackUnder(under);
    }
}

} // namespace

void SEditor::buildCanvasPanels()
{
    if (m_canvasPanelsBuilt)
        return;
    m_canvasPanelsBuilt = true;
    // Over the page, the new panels stand under the notification bars, which stay on top.
    const QObjectList outerBefore = m_outer->children();
    const QObjectList componentBefore = m_componentBar->children();

    {
        auto *scroll = new QScrollArea(m_componentBar);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *content = new QWidget(scroll);
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(4, 4, 4, 4);
        column->addWidget(heading(S().generalItem(), content));
        if (const auto factory = PageOverlayRegistry::factory(QStringLiteral("flowComponents")))
            if (QWidget *widget = factory(*this, content))
                column->addWidget(widget);
        column->addWidget(heading(S().otherItem(), content));
        if (const auto factory = PageOverlayRegistry::factory(QStringLiteral("otherComponents")))
            if (QWidget *widget = factory(*this, content))
                column->addWidget(widget);
        column->addStretch(1);
        scroll->setWidget(content);
        auto *outer = new QVBoxLayout(m_componentBar);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(scroll);
    }

    // The canvas tools: they place, show and raise themselves. The two palettes live in the
    // component bar above, never loose on the page.
    for (const QString &slot : PageOverlayRegistry::canvasToolOrder()) {
        if (slot == QLatin1String("flowComponents") || slot == QLatin1String("otherComponents"))
            continue;
        if (const PageOverlayRegistry::Factory factory = PageOverlayRegistry::factory(slot)) {
            QWidget *widget = factory(*this, m_outer);
            // The canvas tool bar belongs to the drawing layers: over the text it would hide words.
            if (slot == QLatin1String("paintTools"))
                m_canvasBar = widget;
        }
    }

    showNew(m_outer, outerBefore, m_syncBar);
    showNew(m_componentBar, componentBefore, nullptr);
    layoutOverlays();
}

void SEditor::buildPanels()
{
    while (buildNextPanels()) {
    }
}

void SEditor::buildPanelsLater()
{
    if (buildNextPanels())
        QTimer::singleShot(0, this, &SEditor::buildPanelsLater);
}

bool SEditor::buildNextPanels()
{
    if (m_panelsBuilt)
        return false;
    if (!m_canvasPanelsBuilt) {
        // The canvas tools and palettes first: a drawing layer shows them with its first frame.
        buildCanvasPanels();
        return true;
    }
    // What is made here is shown once all of it is, placed.
    if (m_panelStep == 0) {
        m_outerBefore = m_outer->children();
        m_sideBefore = m_sideBar->children();
        auto *sideColumn = static_cast<QVBoxLayout *>(m_sideBar->layout());
        for (const QString &slot : PageOverlayRegistry::sideBarOrder()) {
            if (const PageOverlayRegistry::Factory factory = PageOverlayRegistry::factory(slot)) {
                if (QWidget *widget = factory(*this, m_sideBar))
                    sideColumn->addWidget(widget, slot == QLatin1String("outline") ? 1 : 0);
            }
        }
        sideColumn->addStretch(0);
        ++m_panelStep;
        return true;
    }
    if (m_panelStep == 1) {
        for (const QString &slot : PageOverlayRegistry::textPanelOrder()) {
            if (const PageOverlayRegistry::Factory factory = PageOverlayRegistry::factory(slot)) {
                if (QWidget *widget = factory(*this, m_outer)) {
                    // A click on a panel's buttons (which take no focus) must leave the keyboard,
                    // and with it the selection, on the page: any focus the click gives the panel
                    // goes to the page view instead of a widget further out.
                    widget->setFocusPolicy(Qt::ClickFocus);
                    widget->setFocusProxy(m_view);
                    m_textPanels << widget;
                }
            }
        }
        ++m_panelStep;
        return true;
    }
    // The AI assistant's panel over the bottom of the page.
    {
        AiPanel::Config config;
        config.askFocusNode = &m_state->askFocusNode();
        config.openAi = [this](bool isOpen, bool isPad, bool isPhone) { m_state->openAi(isOpen, isPad, isPhone); };
        config.askSubmit = [this](const QString &label) { m_state->askSubmit(label); };
        config.labelChosen = [this](const QString &label) {
            if (m_notes)
                m_notes->setAiType(label);
        };
        config.hintText = m_state->hintText();
        m_aiPanel = new AiPanel(std::move(config), m_outer);
        m_aiPanel->hide();
        if (!m_state->askController().text().isEmpty())
            m_aiPanel->setText(m_state->askController().text());
        m_state->askFocusNode().setRequester([this] { m_aiPanel->focusQuestion(); });
        connect(m_aiPanel->questionField(), &QPlainTextEdit::textChanged, this, [this] {
            m_state->askController().setText(m_aiPanel->text());
        });
        m_state->askController().addListener([this] { m_aiPanel->setText(m_state->askController().text()); });
    }
    m_panelsBuilt = true;
    // As the screen has them while a drawing layer is on top (hidden before they are shown).
    if (m_editor.mode() != kText) {
        for (QWidget *panel : std::as_const(m_textPanels))
            panel->hide();
    }
    showNew(m_outer, std::exchange(m_outerBefore, {}), m_syncBar);
    showNew(m_sideBar, std::exchange(m_sideBefore, {}), nullptr);

    // The panels took their state from the editor as they were made; the screen places them.
    if (m_state->isAiOpen())
        updateAiPanel();
    else
        layoutOverlays();
    return false;
}

void SEditor::installTextLayerLook()
{
    m_editor.setTextLayerLook(notePageTextLayerLook(*m_state, m_textScroll.get()));
}

void SEditor::attachScene()
{
    NotePageScene *scene = m_editor.editorView();
    if (scene != m_scene) {
        m_scene = scene;
        if (scene)
            connect(scene, &QGraphicsScene::focusItemChanged, this, &SEditor::onFocusItemChanged);
    }
    m_board->attach(scene, m_values.version.oldNote);
    m_tips->attach(scene, scene ? scene->textOrigin() : QPointF());
    if (FocusNode *node = m_editor.editorFocusNode()) {
        node->setRequester([this] {
            NotePageScene *page = m_editor.editorView();
            if (!page || !page->textEditor() || m_view->scene() != page)
                return;
            // After a dialog the main window may not be the active one again by itself.
            if (QWidget *top = m_view->window(); top && top->isVisible() && !top->isActiveWindow()
                && !QApplication::activeModalWidget())
                top->activateWindow();
            m_view->setFocus(Qt::OtherFocusReason);
            page->setFocusItem(page->textEditor(), Qt::OtherFocusReason);
            // A hidden view's scene is not active: it keeps the item only as the one to focus on
            // its next focus-in, which a view focused while hidden does not get when it shows.
            m_textFocusOnShow = !m_view->isVisible();
        });
    }
}

void SEditor::closeSideBarToText()
{
    if (!m_editor.isSearchBarShow())
        return;
    if (m_state->requests.openOutlineView)
        m_state->requests.openOutlineView(false);
    else
        m_editor.setIsSearchBarShow(false);
    // Once the bar has gone (hiding it hands the keyboard to the next widget in the chain): the
    // text takes the keyboard with its caret where it was (or on the search hit it selected).
    QTimer::singleShot(0, this, [this] {
        const std::shared_ptr<DocumentComposer> &composer = m_editor.composer();
        const std::shared_ptr<MutableDocument> &document = m_editor.document();
        if (composer && !composer->selection() && m_keptSelection && document
            && document->getNodeById(m_keptSelection->base.nodeId)
            && document->getNodeById(m_keptSelection->extent.nodeId))
            composer->setSelection(*m_keptSelection);
        if (FocusNode *node = m_editor.editorFocusNode())
            node->requestFocus();
    });
}

void SEditor::followComposer()
{
    const std::shared_ptr<DocumentComposer> &composer = m_editor.composer();
    if (composer == m_composer.lock())
        return;
    if (const std::shared_ptr<DocumentComposer> old = m_composer.lock())
        old->removeListener(m_composerKey);
    m_composer = composer;
    m_keptSelection.reset();
    if (composer) {
        std::weak_ptr<DocumentComposer> weak = composer;
        composer->addListener(m_composerKey, [this, weak] {
            if (const std::shared_ptr<DocumentComposer> live = weak.lock(); live && live->selection())
                m_keptSelection = live->selection();
            m_state->onSelectionChange(false);
            // Once the text is laid out with the change.
            if (!m_caretSidewaysPending) {
                m_caretSidewaysPending = true;
                QTimer::singleShot(0, this, [this] {
                    m_caretSidewaysPending = false;
                    keepCaretInViewSideways();
                });
            }
        });
    }
}

void SEditor::keepCaretInViewSideways()
{
    // The text can be wider than the view (it keeps the page's width under drawings): the view
    // follows the caret sideways as it follows it down.
    NotePageScene *scene = m_editor.editorView();
    DefaultDocumentLayout *layout = scene ? scene->textLayout() : nullptr;
    const std::shared_ptr<DocumentComposer> composer = m_composer.lock();
    if (!layout || !composer || !composer->selection() || m_editor.mode() != kText || m_view->scene() != scene)
        return;
    const std::optional<QRectF> caret = layout->getRectForPosition(composer->selection()->extent);
    if (!caret)
        return;
    const QRect inView = m_view->mapFromScene(layout->mapRectToScene(*caret)).boundingRect();
    const int width = m_view->viewport()->width();
    // Past an edge the view moves a good step (the caret comes to rest well inside), not a few
    // pixels per letter; small offsets would also be snapped back to the page's left edge.
    constexpr int margin = 24;
    const int ahead = qMin(160, width / 4);
    QScrollBar *bar = m_view->horizontalScrollBar();
    if (inView.right() > width - margin)
        bar->setValue(bar->value() + inView.right() - (width - ahead));
    else if (inView.left() < margin && bar->value() > 0)
        bar->setValue(qMax(0, bar->value() - (ahead - inView.left())));
}

void SEditor::onFocusItemChanged()
{
    NotePageScene *scene = m_editor.editorView();
    FocusNode *node = m_editor.editorFocusNode();
    if (!scene || !node)
        return;
    QGraphicsItem *focus = scene->focusItem();
    BlockEditor *text = scene->textEditor();
    const bool focused = text && focus && (focus == text || text->isAncestorOf(focus));
    node->setHasFocus(focused);
    m_editor.setIsEditorFocused(focused);
}

void SEditor::followPasteMeasuring()
{
    if (!m_editor.isMeasuringPaste()) {
        m_pastePoll.stop();
        m_pasteBar->hide();
        return;
    }
    if (m_pasteSince.elapsed() < m_state->delays.pasteProgress)
        return;
    const qsizetype blocks = qMax<qsizetype>(1, m_editor.allNodes().size());
    const QString text = S().preRendering() + QStringLiteral(" %1%").arg(int(100 * m_editor.measuredCount() / blocks));
    m_pasteBar->setText(text);
    m_pasteBar->setFixedWidth(m_pasteBar->fontMetrics().horizontalAdvance(text) + 48);
    // Below the synchronising strip when that shows too.
    m_pasteBar->move(m_outer->width() - m_pasteBar->width(), m_syncBar->isVisible() ? 38 : 4);
    m_pasteBar->show();
    m_pasteBar->raise();
}

void SEditor::updateSyncBar()
{
    const bool english = QLocale().language() == QLocale::English;
    if (m_syncBar && english == m_syncBarEnglish)
        return;
    delete m_syncBar;
    m_syncBarEnglish = english;
    m_syncBar = new EditorNotificationBar(S().fileLoading(), english ? 310 : 250, m_outer);
    m_syncBar->setObjectName(QStringLiteral("syncingBar"));
    m_syncBar->hide();
}

std::function<void(int)> SEditor::grownPageSaver(const QString &field) const
{
    // Once the page has grown: the note is saved and the new size goes to the cloud.
    return [machine = &m_editor, notes = QPointer<NoteMachine>(m_notes), field](int size) {
        Entity *note = machine->entity();
        if (!note)
            return;
        machine->autoSave().saveRecord();
        if (notes)
            notes->cloud().updateExtraApi(*notes, note->id, field, QString::number(size));
    };
}

namespace {

// What showing does for a widget given a geometry while hidden: its resize event and its
// layout, then the same for its shown children, parents first.
void sendPendingResizes(QWidget *widget)
{
    if (widget->testAttribute(Qt::WA_PendingResizeEvent)) {
        widget->setAttribute(Qt::WA_PendingResizeEvent, false);
        QResizeEvent resize(widget->size(), QSize());
        QCoreApplication::sendEvent(widget, &resize);
    }
    if (QLayout *layout = widget->layout())
        layout->activate();
    for (QObject *child : widget->children()) {
        if (auto *part = qobject_cast<QWidget *>(child); part && !part->isWindow() && !part->isHidden())
            sendPendingResizes(part);
    }
}

} // namespace

void SEditor::takeGeometryHidden(const QRect &rect)
{
    if (isVisible() || !rect.isValid())
        return;
    setGeometry(rect);
    sendPendingResizes(this);
}

void SEditor::layOutTextInView()
{
    if (!std::exchange(m_textLayoutDue, false))
        return;
    if (NotePageScene *scene = m_view->pageScene(); scene && scene == m_editor.editorView()) {
        if (DefaultDocumentLayout *text = scene->textLayout())
            text->flush();
    }
}

void SEditor::build()
{
    if (m_building)
        return;
    m_building = true;
    // After the screen's first frame (a part at a time), or as soon as the state shows one of them
    // (the side bar, the AI panel), the hidden panels are made: each takes its state as it is
    // made. A canvas layer shows its tools with its first frame: they are made at once.
    // (Those of a canvas layer once the page view has the page: its board starts drawing what
    // the view shows on the workers meanwhile.)
    const bool canvasPanels = !m_panelsBuilt && m_editor.mode() != kText;
    if (!m_panelsBuilt && (m_editor.isSearchBarShow() || m_state->isAiOpen()))
        buildPanels();
    BuildValues values;
    const QString type = Device::info().value(QStringLiteral("type")).toString();
    values.isPad = type == QLatin1String("Pad");
    values.isPhone = type == QLatin1String("Phone");
    values.isPc = !values.isPad && !values.isPhone;
    m_wasEditorFocused = m_editor.isEditorFocused();

    Entity *note = m_editor.entity();
    const QString mode = m_editor.mode();
    // A note shown ahead of its switch is laid out as it will stand once open.
    const bool preview = m_editor.isPreviewing();
    if (!note || (m_editor.isInit() && !preview) || mode == kRelation) {
        if (canvasPanels)
            buildCanvasPanels();
        m_values = values;
        m_view->follow(true);
        for (QWidget *widget : {static_cast<QWidget *>(m_tagRow), static_cast<QWidget *>(m_pdf),
                                static_cast<QWidget *>(m_cover), static_cast<QWidget *>(m_modeButton),
                                static_cast<QWidget *>(m_componentBar), static_cast<QWidget *>(m_canvasTitle),
                                static_cast<QWidget *>(m_diagramNotice)})
            widget->hide();
        if (m_canvasBar)
            m_canvasBar->hide();
        m_building = false;
        return;
    }

    // A note just opened: after its first frame, its PDF background (or the page-size check).
    if (m_editor.generation() != m_pdfGeneration) {
        m_pdfGeneration = m_editor.generation();
        m_pdfPoll->dispose();
        QTimer::singleShot(0, m_pdfPoll.get(), [poll = m_pdfPoll.get()] { poll->start(); });
    }

    values.version = versionFlags(note->version);
    values.strokeShift = values.version.oldNote && !note->paint.empty() ? 26 : 0;
    values.hasPdf = !note->bgFilePath.isEmpty();
    values.viewWidth = m_editor.getContentWidth();
    values.viewHeight = m_editor.contentHeight() - (values.isPad ? 26 : values.isPhone ? 36 : 0);
    // Strokes and flowchart shapes stand at fixed places on the page: while the note has any (or
    // a drawing layer is on top, where the first of them is being made) the text keeps the page's
    // width, so that it never wraps away from them, and a narrower view scrolls sideways.
    const bool keepsPageWidth = mode != kText || !note->paint.empty()
        || (!note->flowChartContent.isEmpty() && !m_editor.isFlowDataDefault(note->flowChartContent));
    values.textWidth = (keepsPageWidth ? m_editor.pageWidth()
                                       : qMin(values.viewWidth > 0 ? values.viewWidth : m_editor.pageWidth(),
                                              m_editor.pageWidth()))
        - (values.isPad ? 20 : 0);
    values.flowUnder = mode != kFlow;
    values.flowHasData = mode != kFlow && !note->flowChartContent.isEmpty()
        && !m_editor.isFlowDataDefault(note->flowChartContent);
    values.mindUnder = mode != kMind && !note->mindMapContent.isEmpty()
        && !m_editor.isMindDataDefault(note->mindMapContent);
    values.tipText = m_editor.getPlaceholderText();
    values.showTips = !values.tipText.isEmpty() && !values.hasPdf && !values.mindUnder && !values.flowHasData
        && note->paint.empty();
    values.locked = m_state->isSecretLocked();
    m_values = values;

    const bool textMode = mode == kText;
    attachScene();
    NotePageScene *const shownBefore = m_view->pageScene();
    m_view->follow(values.locked);
    const bool newPage = m_view->pageScene() && m_view->pageScene() != shownBefore;
    m_view->setVisible(!values.locked);
    if (NotePageScene *scene = m_editor.editorView()) {
        scene->setLayerOffset(QPointF(0, values.strokeShift));
        scene->setTextWidth(values.textWidth);
    }
    if (canvasPanels)
        buildCanvasPanels();

    if (textMode) {
        // Also while a long note still loads: what is typed meanwhile must reach the autosave,
        // which keeps it pending until the load ends.
        m_state->attachDocument();
    } else if (FocusNode *node = m_editor.editorFocusNode(); node && node->hasFocus() && m_scene) {
        // The text page gives up the keyboard to the canvas.
        m_scene->clearFocus();
    }
    followComposer();

    // An image export of everything (drawn in another layer's mode) shows the title too.
    m_board->setShowTitle(textMode || m_editor.maxWidth().has_value());
    m_board->setWidth(values.textWidth);
    m_board->syncTitle();
    m_tips->update(textMode ? values.tipText : QString(), values.showTips, values.isPc);

    m_tagRow->setTags(note->tags);
    // Its tags can be taken off once it is open.
    m_tagRow->setVisible(textMode && !note->tags.isEmpty() && !values.locked && !preview);
    for (QWidget *panel : std::as_const(m_textPanels)) {
        if (!textMode)
            panel->hide();
    }

    const bool canvas = mode == kPaint || mode == kFlow || mode == kMind;
    m_modeButton->setVisible(canvas);
    if (mode == kFlow) {
        const bool open = m_editor.isFlowMenuVisible();
        m_modeButton->setToolTip(open ? S().compHide() : S().compShow());
        m_modeButton->setText(open ? QStringLiteral("›") : QStringLiteral("‹"));
        m_componentBar->setVisible(open);
    } else {
        m_modeButton->setToolTip(mode == kPaint ? S().compShow1() : S().compShow2());
        m_modeButton->setText(QStringLiteral("‹"));
        m_componentBar->hide();
    }
    m_canvasTitle->setVisible(canvas && !values.locked);
    if (m_canvasBar)
        m_canvasBar->setVisible(canvas);
    {
        const DiagramCanvas *diagram = mode == kFlow ? m_editor.flowCanvas()
            : mode == kMind                          ? m_editor.mindCanvas()
                                                     : nullptr;
        const DiagramCanvas::Reading reading = diagram ? diagram->reading() : DiagramCanvas::Reading::read;
        const QString notice = reading == DiagramCanvas::Reading::partly ? S().diagramPartlyUnread()
            : reading == DiagramCanvas::Reading::unreadable              ? S().diagramUnread()
                                                                         : QString();
        if (m_diagramNotice->text() != notice)
            m_diagramNotice->setText(notice);
        m_diagramNotice->setVisible(!notice.isEmpty() && !values.locked);
    }
    if (canvas) {
        const TextController *controller = m_editor.titleController();
        const QString title = controller ? controller->text() : note->title;
        if (m_canvasTitle->text() != title)
            m_canvasTitle->setText(title);
    }

    m_pdf->setVisible(m_editor.pdfPageHeight() > 0);
    m_pdf->setCurrentPage(m_editor.currentPage());
    m_cover->setVisible(values.locked);
    if (!values.locked)
        m_cover->clear();

    updateSyncBar();
    m_syncBar->setVisible(m_notes && m_notes->isUpdating);
    if (m_editor.isMeasuringPaste() && !m_pastePoll.isActive()) {
        m_pasteSince.start();
        m_pastePoll.start();
    }
    placeSideBar(m_editor.isSearchBarShow());

    // The page frame and the box around it take the export's background while an image export
    // sizes the page, else the theme's colours.
    const ThemePalette &palette = currentAppTheme().palette;
    const std::optional<QColor> exportColor = m_editor.maxWidth() ? m_editor.bgColor() : std::nullopt;
    const QColor frame = exportColor ? *exportColor : palette.secondary;
    const QColor surround = exportColor ? *exportColor : palette.pageBackground;
    if (frame.isValid() && m_view->backgroundBrush().color() != frame)
        m_view->setBackgroundBrush(frame);
    if (surround.isValid() && m_outer->palette().color(QPalette::Window) != surround) {
        QPalette outer = m_outer->palette();
        outer.setColor(QPalette::Window, surround);
        m_outer->setPalette(outer);
        m_outer->setAutoFillBackground(true);
    }
    // The page takes the side bar's room (or gives it up) now, before the overlays are placed.
    if (QLayout *row = layout())
        row->activate();

    layoutOverlays();
    schedulePasses(textMode);
    // A page just put in the view has its text in sight laid out now, so that its first frame
    // shows the text rather than a bare page followed by the text a frame later.
    if (newPage && textMode && m_textLayoutHeld) {
        m_textLayoutDue = true;
    } else if (newPage && textMode) {
        if (DefaultDocumentLayout *text = m_view->pageScene()->textLayout())
            text->flush();
    }
    m_building = false;
}

void SEditor::placeSideBar(bool shown)
{
    // On a phone the side bar lies over the page's right edge; elsewhere it stands beside the
    // page, which shrinks (animated) to make room.
    const bool over = m_values.isPhone;
    if (over != (m_sideBar->parentWidget() == m_outer)) {
        m_sideBarAnimation.stop();
        m_row->removeWidget(m_sideBar);
        m_sideBar->setParent(over ? m_outer : this);
        if (!over)
            m_row->addWidget(m_sideBar);
        m_sideBar->setFixedWidth(kSideBarWidth);
        m_sideBar->setVisible(false);
    }
    if (over) {
        m_sideBar->setVisible(shown);
        return;
    }
    const int target = shown ? kSideBarWidth : 0;
    if (m_sideBar->isVisibleTo(this) == shown && m_sideBarAnimation.endValue().toInt() == target)
        return;
    m_sideBarAnimation.stop();
    const int from = m_sideBar->isVisibleTo(this) ? m_sideBar->width() : 0;
    m_sideBar->setVisible(true);
    m_sideBar->setFixedWidth(from);
    m_sideBarAnimation.setStartValue(from);
    m_sideBarAnimation.setEndValue(target);
    m_sideBarAnimation.setDuration(qMax(0, resizeAnimationMs));
    m_sideBarAnimation.start();
}

void SEditor::schedulePasses(bool textMode)
{
    if (textMode)
        m_restoreTimer.start(passDelayMs);
    m_requestTimer.start(passDelayMs);
}

void SEditor::layoutOverlays()
{
    const QRect area = m_outer->rect();
    m_view->setGeometry(area);
    // Bottom to top: page, PDF navigator, lock, mode overlays, bars.
    m_view->lower();
    m_pdf->adjustSize();
    m_pdf->move(area.width() - m_pdf->width() - 24, area.height() / 2 - m_pdf->height() - 40);
    m_pdf->raise();
    m_cover->setGeometry(area);
    m_cover->raise();
    m_tagRow->adjustSize();
    m_tagRow->move(int(EditorBoard::kTitleIndent), area.height() - m_tagRow->height() - 24);
    m_tagRow->raise();
    for (QWidget *panel : std::as_const(m_textPanels))
        panel->raise();
    const int scrollBar = m_view->verticalScrollBar()->isVisible() ? m_view->verticalScrollBar()->width() : 0;
    const int right = area.width() - scrollBar;
    const bool barShown = m_componentBar->isVisibleTo(m_outer);
    m_componentBar->setGeometry(right - kComponentBarWidth, 0, kComponentBarWidth, area.height());
    m_componentBar->raise();
    m_modeButton->move(right - m_modeButton->width() - 8 - (barShown ? kComponentBarWidth : 0),
                       area.height() / 2 + 10);
    m_modeButton->raise();
    placeCanvasTitle();
    if (m_diagramNotice->isVisibleTo(m_outer)) {
        const int left = int(EditorBoard::kTitleIndent + EditorBoard::kEmojiWidth);
        const int width = qMax(160, qMin(460, right - left - 16 - (barShown ? kComponentBarWidth : 0)));
        m_diagramNotice->setFixedWidth(width);
        m_diagramNotice->adjustSize();
        m_diagramNotice->move(left, 39 + 40 + 8);
        m_diagramNotice->raise();
    }
    if (m_sideBar->parentWidget() == m_outer) {
        m_sideBar->setGeometry(area.width() - kSideBarWidth, 0, kSideBarWidth, area.height());
        m_sideBar->raise();
    }
    if (m_aiPanel && m_aiPanel->isVisibleTo(m_outer)) {
        m_aiPanel->place(QRect(0, 0, right, area.height()));
        m_aiPanel->raise();
    }
    m_syncBar->move(area.width() - m_syncBar->width(), 4);
    m_syncBar->raise();
}

void SEditor::placeCanvasTitle()
{
    // As wide as its text (the rest of the row is the drawing's), at least 138 px and at most the
    // text width less the tools' reserve.
    const int widest = int(qMax(138.0, m_values.textWidth - (m_values.isPc ? 168 : m_values.isPad ? 80 : 54)));
    const QString shown = m_canvasTitle->text().isEmpty() ? m_canvasTitle->placeholderText() : m_canvasTitle->text();
    const int wanted = m_canvasTitle->fontMetrics().horizontalAdvance(shown) + 24;
    m_canvasTitle->setGeometry(int(EditorBoard::kTitleIndent + EditorBoard::kEmojiWidth), 39,
                               qBound(138, wanted, widest), 40);
    m_canvasTitle->raise();
}

void SEditor::updateAiPanel()
{
    const bool shown = m_state->isAiOpen();
    if (!m_aiPanel) {
        if (!shown)
            return;
        buildPanels();
    }
    if (shown && m_notes)
        m_aiPanel->setStoredLabel(m_notes->aiType);
    m_aiPanel->setReadOnly(m_state->isAiBusy());
    m_aiPanel->setNotice(m_state->aiNotice());
    if (m_aiPanel->isVisibleTo(m_outer) != shown)
        m_aiPanel->setVisible(shown);
    layoutOverlays();
}

void SEditor::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The text asked for the keyboard while the page was hidden (behind the spinner): now that
    // the view shows (its scene active), the text takes it, unless the keyboard went elsewhere.
    if (!std::exchange(m_textFocusOnShow, false))
        return;
    NotePageScene *page = m_editor.editorView();
    if (page && page->textEditor() && m_view->scene() == page && m_view->isVisible() && m_view->hasFocus()
        && !page->focusItem())
        page->setFocusItem(page->textEditor(), Qt::OtherFocusReason);
}

void SEditor::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutOverlays();
}

namespace {

// The local files a drag carries (folders and remote addresses are not dropped into a note).
QStringList droppedFiles(const QMimeData *data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile())
            paths << url.toLocalFile();
    }
    return paths;
}

} // namespace

bool SEditor::takeFileDrag(QEvent *event)
{
    if (m_values.locked)
        return false;
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (droppedFiles(drag->mimeData()).isEmpty())
            return false;
        drag->acceptProposedAction();
        showDropOverlay(true);
        return true;
    }
    if (event->type() == QEvent::DragLeave) {
        showDropOverlay(false);
        return false;
    }
    if (event->type() == QEvent::Drop) {
        auto *drop = static_cast<QDropEvent *>(event);
        const QStringList paths = droppedFiles(drop->mimeData());
        showDropOverlay(false);
        if (paths.isEmpty())
            return false;
        drop->acceptProposedAction();
        m_state->insertDroppedFiles(paths);
        return true;
    }
    return false;
}

void SEditor::dragEnterEvent(QDragEnterEvent *event)
{
    if (!takeFileDrag(event))
        QWidget::dragEnterEvent(event);
}

void SEditor::dropEvent(QDropEvent *event)
{
    takeFileDrag(event);
}

void SEditor::dragLeaveEvent(QDragLeaveEvent *event)
{
    showDropOverlay(false);
    QWidget::dragLeaveEvent(event);
}

void SEditor::showDropOverlay(bool shown)
{
    if (!shown) {
        if (m_dropOverlay)
            m_dropOverlay->hide();
        return;
    }
    if (!m_dropOverlay) {
        m_dropOverlay = new QLabel(S::currentOrEnglish().insertFileAtEnd(), m_outer);
        m_dropOverlay->setObjectName(QStringLiteral("fileDropOverlay"));
        m_dropOverlay->setAlignment(Qt::AlignCenter);
        m_dropOverlay->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_dropOverlay->setStyleSheet(QStringLiteral("background:rgba(72,160,213,181);color:white;font-size:18px;"));
    }
    m_dropOverlay->setGeometry(m_outer->rect());
    m_dropOverlay->show();
    m_dropOverlay->raise();
}

bool SEditor::eventFilter(QObject *watched, QEvent *event)
{
    // Files dragged over the page go to the note, never to the page item under the pointer (the
    // title field or a text block would take the file names as text).
    if (watched == m_view->viewport() && (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove
                                          || event->type() == QEvent::Drop || event->type() == QEvent::DragLeave)) {
        if (takeFileDrag(event))
            return true;
    }
    if (watched == m_view->viewport() && event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
        // After the press has placed the caret.
        QTimer::singleShot(0, this, [this] { m_state->onSelectionChange(true); });
    } else if (watched == m_canvasTitle && event->type() == QEvent::KeyPress) {
        return m_state->titleHandleKey(*static_cast<QKeyEvent *>(event));
    } else if (watched == m_outer && event->type() == QEvent::Resize) {
        layoutOverlays();
    }
    if (event->type() == QEvent::Paint && !m_drawn
        && (watched == m_view->viewport() || watched == m_outer || watched == m_cover)) {
        // The panels nobody sees yet follow the first frame, a part at a time. Over a drawing
        // layer they wait a little longer: what it draws of its first view on the workers (a
        // board's strokes) reaches the screen first.
        m_drawn = true;
        QTimer::singleShot(m_editor.mode() == kText ? 0 : panelDelayMs, this, &SEditor::buildPanelsLater);
    }
    return QWidget::eventFilter(watched, event);
}

#include "moc_s_editor.cpp"
