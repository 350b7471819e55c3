#pragma once

#include "document/common_editor_operations.h"
#include "document/edit_context.h"
#include "document_editor/component_context.h"
#include "document_editor/editor_palette.h"
#include "document_editor/keyboard_action.h"
#include "document_editor/multi_listenable_builder.h"
#include "document_editor/on_pan_update_noti.h"
#include "document_editor/selection_style.h"
#include "document_editor/text_run_style.h"

#include <QGraphicsObject>
#include <QHash>
#include <QMarginsF>
#include <functional>
#include <memory>

class BlockTools;
class DefaultDocumentLayout;
class DocumentGestureSystem;
class IMEWidget;
class ScrollController;

// Which gesture system takes the pointer: the desktop mouse, or one of the touch modes.
enum class DocumentGestureMode { mouse, android, ios };
// Where text comes from: raw keys only, or the platform's input method (what the note page uses).
enum class DocumentInputSource { keyboard, platform };

// The interactive text layer of a note page: the document layout inside the gesture system
// inside the input system, around one DocumentEditor and DocumentComposer and the EditContext the
// keyboard actions and interactors work on. A focusable item that accepts input-method text.
//
// It keeps the layout in step with the composer and its own focus (caret shown only while focused
// in the mouse mode), makes the typing styles follow the caret, and underlines composing text.
class BlockEditor : public QGraphicsObject {
    Q_OBJECT

public:
    using GestureSystemFactory = std::function<std::unique_ptr<DocumentGestureSystem>(BlockEditor& editor)>;
    using TapCallback = std::function<void(const QPointF& position, bool isUp)>;
    static constexpr double minimumWidth = 200;

    BlockEditor(std::shared_ptr<DocumentEditor> editor, std::shared_ptr<DocumentComposer> composer,
                QGraphicsItem* parent = nullptr);
    ~BlockEditor() override;

    // --- Configuration ---
    // A new editor object clears the selection.
    void setEditor(std::shared_ptr<DocumentEditor> editor);
    void setComponentBuilders(QList<ComponentBuilder> builders);
    void setTextStyleBuilder(TextStyleBuilder builder);
    void setSelectionStyle(const SelectionStyle& style);
    void setPalette(const EditorPalette& palette);
    void setKeyboardActions(QList<KeyboardAction> actions) { m_keyboardActions = std::move(actions); }
    void setPadding(const QMarginsF& padding);
    // The layout's width, kept between the minimum (200) and the maximum width.
    void setWidth(double width);
    void setMaximumWidth(double width);
    void setGestureMode(DocumentGestureMode mode);
    DocumentGestureMode gestureMode() const { return m_gestureMode; }
    void setInputSource(DocumentInputSource source) { m_inputSource = source; }
    DocumentInputSource inputSource() const { return m_inputSource; }
    // Builds the gesture system of a touch mode (the mouse mode is built in).
    static void setGestureSystemFactory(DocumentGestureMode mode, GestureSystemFactory factory);
    void setScrollController(ScrollController* controller);
    ScrollController* scrollController() const { return m_scroll; }
    void setTapCallback(TapCallback callback);
    const TapCallback& tapCallback() const { return m_tapCallback; }
    const SelectionStyle& selectionStyle() const { return m_selectionStyle; }
    // The touch tool bar's actions ("onCutPressed", "onCopyPressed", "onPastePressed",
    // "onSelectAllPressed"), for the touch gesture modes.
    void setClipboardActions(QHash<QString, std::function<void()>> actions) { m_clipboardActions = std::move(actions); }
    const QHash<QString, std::function<void()>>& clipboardActions() const { return m_clipboardActions; }
    void setAddCallback(std::function<void()> callback);
    // The part of the page that is shown, in this item's coordinates (only views near it are in
    // the scene).
    void setViewportRect(const QRectF& rect);

    // --- Parts ---
    DefaultDocumentLayout* layout() const { return m_layout; }
    EditContext& editContext() const { return *m_editContext; }
    DocumentComposer& composer() const { return *m_composer; }
    OnPanUpdateNoti& panNotifier() { return m_panNotifier; }
    IMEWidget& ime() const { return *m_ime; }
    BlockTools* blockTools() const { return m_tools; }
    DocumentGestureSystem* gestureSystem() const { return m_gestures.get(); }
    // Runs the keyboard actions for a key (what the input system does for every key press).
    bool handleKey(QKeyEvent& event);

    // The rect may reach below the blocks (see followLayoutSize); the shape is the blocks' own.
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    bool sceneEvent(QEvent* event) override;

private:
    void makeEditContext();
    void rebuildLayoutState();
    void typingStylesFollowCaret();
    void updateComposingUnderline();
    void buildGestureSystem();
    void applyExtensions();
    void followLayoutSize();
    // The scene moved the focus away from the editor: the IME lets go, and the selection is
    // cleared unless the focus went to an item inside the editor (a block's own editor).
    void finishFocusOut(QGraphicsItem* newFocus);

    std::shared_ptr<DocumentEditor> m_editor;
    std::shared_ptr<DocumentComposer> m_composer;
    std::unique_ptr<EditContext> m_editContext;
    DefaultDocumentLayout* m_layout;
    QSizeF m_bounds;
    // The layout's size as last followed.
    QSizeF m_size;
    BlockTools* m_tools;
    OnPanUpdateNoti m_panNotifier;
    ChangeNotifier m_focusNotifier;
    std::unique_ptr<MultiListenableBuilder> m_layoutBuilder;
    std::unique_ptr<IMEWidget> m_ime;
    std::unique_ptr<DocumentGestureSystem> m_gestures;
    QList<KeyboardAction> m_keyboardActions;
    DocumentGestureMode m_gestureMode = DocumentGestureMode::mouse;
    DocumentInputSource m_inputSource = DocumentInputSource::platform;
    ScrollController* m_scroll = nullptr;
    TapCallback m_tapCallback;
    QHash<QString, std::function<void()>> m_clipboardActions;
    TextStyleBuilder m_textStyleBuilder;
    SelectionStyle m_selectionStyle;
    double m_width = 800;
    double m_maximumWidth = 1.0e9;
    bool m_focused = false;
    bool m_focusLeaving = false;
    QMetaObject::Connection m_sceneFocusConnection;
    std::optional<DocumentPosition> m_lastCaret;
    ChangeNotifier::ListenerKey m_typingKey = ChangeNotifier::newListenerKey();
    std::optional<DocumentSelection> m_underlined;
};
