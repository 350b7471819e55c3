#include "document_editor/block_editor.h"

#include <QTimer>

#include "document/document_exception.h"
#include "document_editor/block_tools.h"
#include "document_editor/default_document_layout.h"
#include "document_editor/document_editor_log.h"
#include "document_editor/document_mouse_interactor.h"
#include "document_editor/ime_widget.h"
#include "document_editor/scroll_controller.h"
#include "document_editor/text_component.h"

#include <QCursor>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QHash>
#include <QTimer>

namespace {

QHash<int, BlockEditor::GestureSystemFactory>& gestureFactories()
{
    static QHash<int, BlockEditor::GestureSystemFactory> factories;
    return factories;
}

} // namespace

BlockEditor::BlockEditor(std::shared_ptr<DocumentEditor> editor, std::shared_ptr<DocumentComposer> composer,
                         QGraphicsItem* parent)
    : QGraphicsObject(parent), m_editor(std::move(editor)), m_composer(std::move(composer)),
      m_layout(new DefaultDocumentLayout(m_editor->documentPtr(), this))
{
    // The builders need the styles before anything can ask the layout for a block (the block
    // tools do at once, for the block under a restored caret).
    applyExtensions();
    m_tools = new BlockTools(m_layout, m_composer.get(), this);
    setFlag(ItemIsFocusable);
    setFlag(ItemAcceptsInputMethod);
    setFlag(ItemHasNoContents);
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    setCursor(Qt::IBeamCursor);
    makeEditContext();
    m_bounds = m_size = m_layout->size();
    connect(m_layout, &DefaultDocumentLayout::sizeChanged, this, &BlockEditor::followLayoutSize);
    m_layoutBuilder = std::make_unique<MultiListenableBuilder>(
        QList<ChangeNotifier*>{m_composer.get(), &m_focusNotifier}, [this] { rebuildLayoutState(); });
    m_composer->addListener(m_typingKey, [this] { typingStylesFollowCaret(); });
    m_ime = std::make_unique<IMEWidget>([this]() -> EditContext& { return *m_editContext; }, m_panNotifier,
                                        [this](QKeyEvent& event) { return handleKey(event); });
    m_ime->setCursorRectangleProvider([this] {
        const std::optional<DocumentSelection> selection = m_composer->selection();
        if (!selection)
            return QRectF();
        try {
            if (const auto rect = m_layout->getRectForPosition(selection->extent))
                return m_layout->mapRectToItem(this, *rect);
        } catch (const DocumentException&) {
        }
        return QRectF();
    });
    connect(m_ime.get(), &IMEWidget::composingRangeChanged, this, [this] { updateComposingUnderline(); });
    buildGestureSystem();
    rebuildLayoutState();
}

BlockEditor::~BlockEditor()
{
    m_composer->removeListener(m_typingKey);
    if (m_scroll)
        m_scroll->disposeNotifier().removeListener(m_typingKey);
    // The scene reports the focus change of this item's own removal later, from the base
    // class's destructor: by then there is no editor to tell.
    disconnect(m_sceneFocusConnection);
    m_gestures.reset();
    m_ime.reset();
    m_layoutBuilder.reset();
}

void BlockEditor::makeEditContext()
{
    DefaultDocumentLayout* layout = m_layout;
    LayoutResolver resolver = [layout]() -> DocumentLayout* { return layout; };
    auto operations = std::make_shared<CommonEditorOperations>(m_editor, m_composer, resolver);
    m_editContext = std::make_unique<EditContext>(m_editor, resolver, m_composer, operations);
}

void BlockEditor::setEditor(std::shared_ptr<DocumentEditor> editor)
{
    if (!editor || editor == m_editor)
        return;
    const bool newDocument = editor->documentPtr() != m_editor->documentPtr();
    m_editor = std::move(editor);
    m_composer->clearSelection();
    if (newDocument) {
        // A layout shows one document: build the page anew, with the same configuration.
        DefaultDocumentLayout* old = m_layout;
        m_layout = new DefaultDocumentLayout(m_editor->documentPtr(), this);
        m_layout->setExtensions(old->extensions());
        m_layout->setPadding(old->padding());
        m_layout->setWidth(old->width());
        m_layout->setPalette(old->palette());
        m_layout->setAddCallback(old->addCallback());
        m_layout->setViewportRect(old->viewportRect());
        connect(m_layout, &DefaultDocumentLayout::sizeChanged, this, &BlockEditor::followLayoutSize);
        delete m_tools;
        m_tools = new BlockTools(m_layout, m_composer.get(), this);
        delete old;
        followLayoutSize();
    }
    makeEditContext();
    rebuildLayoutState();
}

void BlockEditor::setGestureSystemFactory(DocumentGestureMode mode, GestureSystemFactory factory)
{
    gestureFactories().insert(int(mode), std::move(factory));
}

void BlockEditor::buildGestureSystem()
{
    m_gestures.reset();
    const GestureSystemFactory factory = gestureFactories().value(int(m_gestureMode));
    if (m_gestureMode != DocumentGestureMode::mouse && factory) {
        m_gestures = factory(*this);
        return;
    }
    auto mouse = std::make_unique<DocumentMouseInteractor>(
        this, [this]() -> EditContext& { return *m_editContext; }, [this] { return m_layout; }, m_panNotifier);
    mouse->setScrollController(m_scroll);
    mouse->setTapCallback(m_tapCallback);
    mouse->setFocusFunctions([this] { return m_focused; }, [this] { setFocus(Qt::MouseFocusReason); });
    m_gestures = std::move(mouse);
}

void BlockEditor::setGestureMode(DocumentGestureMode mode)
{
    if (mode == m_gestureMode)
        return;
    m_gestureMode = mode;
    buildGestureSystem();
    rebuildLayoutState();
}

void BlockEditor::setScrollController(ScrollController* controller)
{
    if (m_scroll)
        m_scroll->disposeNotifier().removeListener(m_typingKey);
    m_scroll = controller;
    if (m_scroll)
        m_scroll->disposeNotifier().addListener(m_typingKey, [this] { m_scroll = nullptr; });
    if (auto* mouse = dynamic_cast<DocumentMouseInteractor*>(m_gestures.get()))
        mouse->setScrollController(controller);
}

void BlockEditor::setTapCallback(TapCallback callback)
{
    m_tapCallback = std::move(callback);
    if (auto* mouse = dynamic_cast<DocumentMouseInteractor*>(m_gestures.get()))
        mouse->setTapCallback(m_tapCallback);
}

void BlockEditor::setAddCallback(std::function<void()> callback) { m_layout->setAddCallback(std::move(callback)); }

void BlockEditor::setComponentBuilders(QList<ComponentBuilder> builders)
{
    m_layout->setComponentBuilders(std::move(builders));
}

void BlockEditor::setTextStyleBuilder(TextStyleBuilder builder)
{
    m_textStyleBuilder = std::move(builder);
    applyExtensions();
}

void BlockEditor::setSelectionStyle(const SelectionStyle& style)
{
    m_selectionStyle = style;
    applyExtensions();
}

void BlockEditor::applyExtensions()
{
    ComponentExtensions extensions;
    if (m_textStyleBuilder)
        extensions.set<TextStyleBuilder>(ComponentExtensions::textStylesKey, m_textStyleBuilder);
    extensions.set<SelectionStyle>(ComponentExtensions::selectionStylesKey, m_selectionStyle);
    m_layout->setExtensions(extensions);
}

void BlockEditor::setPalette(const EditorPalette& palette) { m_layout->setPalette(palette); }

void BlockEditor::setPadding(const QMarginsF& padding)
{
    m_layout->setPadding(padding);
    followLayoutSize();
}

void BlockEditor::setWidth(double width)
{
    m_width = width;
    m_layout->setWidth(qBound(minimumWidth, width, qMax(minimumWidth, m_maximumWidth)));
    followLayoutSize();
}

void BlockEditor::setMaximumWidth(double width)
{
    m_maximumWidth = width;
    setWidth(m_width);
}

void BlockEditor::setViewportRect(const QRectF& rect) { m_layout->setViewportRect(mapRectToItem(m_layout, rect)); }

void BlockEditor::rebuildLayoutState()
{
    m_layout->setSelection(m_composer->selection());
    m_tools->refresh();
    m_layout->setShowCaret(m_focused && m_gestureMode == DocumentGestureMode::mouse);
}

void BlockEditor::typingStylesFollowCaret()
{
    const std::optional<DocumentSelection>& selection = m_composer->selection();
    const std::optional<DocumentPosition> extent =
        selection ? std::optional<DocumentPosition>(selection->extent) : std::nullopt;
    if (extent == m_lastCaret)
        return;
    m_lastCaret = extent;
    ComposerPreferences& preferences = m_composer->typingPreferences();
    preferences.clearStyles();
    if (!selection || !selection->isCollapsed())
        return;
    const auto node = nodeAs<TextNode>(m_editor->document().getNode(selection->extent));
    const TextNodePosition* position = selection->extent.nodePosition.asText();
    if (!node || !position)
        return;
    const AttributedText& text = *node->text();
    int offset = position->offset;
    if (offset == 0) {
        if (text.length() == 0)
            return;
        offset = 1;
    } else {
        offset -= 1;
    }
    if (offset < 0 || offset >= text.length())
        return;
    preferences.addStyles(text.getAllAttributionsAt(offset));
}

void BlockEditor::updateComposingUnderline()
{
    auto textOf = [this](const std::optional<DocumentSelection>& range) -> TextComponent* {
        return range ? dynamic_cast<TextComponent*>(m_layout->getComponentByNodeId(range->base.nodeId)) : nullptr;
    };
    if (TextComponent* old = textOf(m_underlined))
        old->selectableText().setComposingRange(-1, -1);
    m_underlined = m_ime->composingRange();
    if (TextComponent* current = textOf(m_underlined)) {
        const TextNodePosition* start = m_underlined->base.nodePosition.asText();
        const TextNodePosition* end = m_underlined->extent.nodePosition.asText();
        if (start && end)
            current->selectableText().setComposingRange(start->offset, end->offset);
    }
}

bool BlockEditor::handleKey(QKeyEvent& event) { return runKeyboardActions(m_keyboardActions, *m_editContext, event); }

QRectF BlockEditor::boundingRect() const { return QRectF(QPointF(), m_bounds); }

QPainterPath BlockEditor::shape() const
{
    QPainterPath path;
    path.addRect(QRectF(QPointF(), m_size));
    return path;
}

void BlockEditor::followLayoutSize()
{
    // The layout's size moves as its blocks are laid out, before it says so. The scene's index
    // drops an item from the places its rect covers when told of a change; a rect that shrank
    // before that would leave the editor listed where it no longer is, and reached there after
    // it is gone. So the rect changes here, and only after the scene was told.
    // The rect keeps its height while the blocks take at least half of it: telling the scene of
    // a change repaints every block in view, which a new paragraph or a joined one (the page a
    // line shorter) cannot afford. Blocks repaint what they leave themselves; hits are taken on
    // the shape.
    const QSizeF size = m_layout->size();
    m_size = size;
    QSizeF bounds = size;
    if (bounds.width() == m_bounds.width() && bounds.height() >= m_bounds.height() / 2)
        bounds.setHeight(qMax(bounds.height(), m_bounds.height()));
    if (bounds == m_bounds)
        return;
    prepareGeometryChange();
    m_bounds = bounds;
}

void BlockEditor::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) {}

QVariant BlockEditor::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (m_inputSource == DocumentInputSource::keyboard)
        return query == Qt::ImEnabled ? QVariant(false) : QVariant();
    return m_ime->inputMethodQuery(query);
}

namespace {

// Keys whose held-down repeats belong to the text even when the repeat filter drops them: the
// view must not scroll the page (arrows) or see the key otherwise.
bool isTextKey(const QKeyEvent& event)
{
    switch (event.key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return true;
    default:
        break;
    }
    return !(event.modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) && !event.text().isEmpty()
        && event.text().at(0).isPrint();
}

} // namespace

void BlockEditor::keyPressEvent(QKeyEvent* event)
{
    bool handled = false;
    if (m_inputSource == DocumentInputSource::keyboard) {
        handled = event->isAutoRepeat() ? isTextKey(*event) : handleKey(*event);
    } else {
        bool dropped = false;
        handled = m_ime->handleKeyWrapper(*event, &dropped);
        if (!handled)
            handled = m_ime->applyUnconsumedKey(*event);
        if (dropped && !handled)
            handled = isTextKey(*event);
    }
    event->setAccepted(handled);
}

void BlockEditor::keyReleaseEvent(QKeyEvent* event) { event->ignore(); }

void BlockEditor::inputMethodEvent(QInputMethodEvent* event)
{
    if (m_inputSource != DocumentInputSource::platform)
        return;
    // A space the input method commits (some pass every key through as a commit) is the Space
    // key: it goes through the keyboard actions like a pressed one, so the Space shortcuts work
    // whichever way it arrives. Text committed before it goes in first.
    const QString commit = event->commitString();
    if (commit.endsWith(QLatin1Char(' ')) && event->preeditString().isEmpty() && event->replacementLength() == 0
        && event->replacementStart() == 0) {
        if (commit.size() > 1) {
            QInputMethodEvent text(QString(), {});
            text.setCommitString(commit.chopped(1));
            m_ime->inputMethodEvent(text);
        }
        QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        if (!m_ime->handleKeyWrapper(space))
            m_ime->applyUnconsumedKey(space);
        event->accept();
        return;
    }
    m_ime->inputMethodEvent(*event);
}

void BlockEditor::focusInEvent(QFocusEvent* event)
{
    QGraphicsObject::focusInEvent(event);
    m_focused = true;
    m_ime->setFocused(true);
    m_focusNotifier.notifyListeners();
}

void BlockEditor::focusOutEvent(QFocusEvent* event)
{
    QGraphicsObject::focusOutEvent(event);
    m_focused = false;
    if (event->reason() == Qt::ActiveWindowFocusReason) {
        // Another window came to the front (Alt+Tab): the caret and the selection wait for the
        // window to come back.
        m_ime->setFocused(false, true);
    } else if (!scene()) {
        m_ime->setFocused(false);
    } else if (event->reason() == Qt::PopupFocusReason) {
        // A pop-up (a block's menu) has the keyboard for a moment; the selection stays.
        m_ime->setFocused(false, true);
    } else {
        // Where the focus goes is known once the scene has moved it: it reports the new focus
        // item right after this event (focusItemChanged), else the timer decides.
        m_focusLeaving = true;
        QTimer::singleShot(0, this, [this] {
            if (m_focusLeaving)
                finishFocusOut(scene() ? scene()->focusItem() : nullptr);
        });
    }
    m_focusNotifier.notifyListeners();
}

void BlockEditor::finishFocusOut(QGraphicsItem* newFocus)
{
    m_focusLeaving = false;
    if (m_focused)
        return;
    m_ime->setFocused(false, newFocus && isAncestorOf(newFocus));
}

QVariant BlockEditor::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == ItemSceneHasChanged) {
        disconnect(m_sceneFocusConnection);
        if (QGraphicsScene* newScene = scene()) {
            m_sceneFocusConnection = connect(newScene, &QGraphicsScene::focusItemChanged, this,
                                             [this](QGraphicsItem* newFocus) {
                                                 if (m_focusLeaving)
                                                     finishFocusOut(newFocus);
                                             });
        }
    }
    return QGraphicsObject::itemChange(change, value);
}

void BlockEditor::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // A composition ends where it was typed before the press moves the caret.
    m_ime->finishComposition();
    if (m_gestures)
        m_gestures->mousePressEvent(event);
    event->accept();
}

void BlockEditor::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    // The tap-sequence recognizer counts clicks itself: a double click is another press.
    mousePressEvent(event);
}

void BlockEditor::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (m_gestures)
        m_gestures->mouseMoveEvent(event);
}

void BlockEditor::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (m_gestures)
        m_gestures->mouseReleaseEvent(event);
}

void BlockEditor::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    if (m_gestures)
        m_gestures->hoverMoveEvent(event);
}

bool BlockEditor::sceneEvent(QEvent* event)
{
    if (m_gestures && m_gestures->editorEvent(event))
        return true;
    return QGraphicsObject::sceneEvent(event);
}

#include "moc_block_editor.cpp"
