#pragma once

#include "document/edit_context.h"
#include "document_editor/axis_offset.h"
#include "document_editor/document_gesture_system.h"
#include "document_editor/on_pan_update_noti.h"
#include "document_editor/tap_sequence_gesture_recognizer.h"

#include <QGraphicsItem>
#include <QObject>
#include <QTimer>
#include <functional>

class DefaultDocumentLayout;
class ScrollController;
class QGraphicsSceneMouseEvent;
class QGraphicsSceneHoverEvent;

// The word around a position (its node's view must be a text component), or none.
[[nodiscard]] std::optional<DocumentSelection> getWordSelection(const DocumentPosition& position,
                                                                const DocumentLayout& layout);
// The line-break-delimited stretch around a position, or none.
[[nodiscard]] std::optional<DocumentSelection> getParagraphSelection(const DocumentPosition& position,
                                                                     const DocumentLayout& layout);

// The desktop gestures of the editor: a click places the caret, a double click selects a word, a
// triple click the line-delimited paragraph; a drag selects (by words or paragraphs after a double
// or triple click), scrolling the page when the pointer nears the top or bottom edge (100 deep,
// up to 20 per frame) and following the scroll while it runs; every selection change scrolls the
// extent into view; the mouse cursor follows what lies under the pointer.
//
// It works on the events of the editor item (`box`), whose child the layout is.
class DocumentMouseInteractor : public DocumentGestureSystem {
    Q_OBJECT

public:
    enum class SelectionType { position, word, paragraph };
    // The tap callback: the press point (box coordinates) and whether it is the release.
    using TapCallback = std::function<void(const QPointF& position, bool isUp)>;

    static constexpr AxisOffset autoScrollPerimeter{100, 100};
    static constexpr double maxAutoScrollPerFrame = 20;
    static constexpr int frameMs = 16;
    static constexpr int focusDelayMs = 100;
    static constexpr double panSlop = 2;

    DocumentMouseInteractor(QGraphicsItem* box, std::function<EditContext&()> editContext,
                            std::function<DefaultDocumentLayout*()> layout, OnPanUpdateNoti& panNotifier,
                            QObject* parent = nullptr);
    ~DocumentMouseInteractor() override;

    void setScrollController(ScrollController* controller);
    void setTapCallback(TapCallback callback) { m_tapCallback = std::move(callback); }
    // Focus: whether the editor has it, and how to ask for it.
    void setFocusFunctions(std::function<bool()> hasFocus, std::function<void()> requestFocus);
    TapSequenceGestureRecognizer& recognizer() { return m_recognizer; }

    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;

    SelectionType selectionType() const { return m_selectionType; }
    bool isDragging() const { return m_dragStart.has_value(); }
    bool isAutoScrolling() const { return m_scrollUp || m_scrollDown; }
    // Runs the keep-the-extent-visible rule now (normally after each selection change).
    void ensureExtentVisible();
    // One auto-scroll frame (the ticker's tick).
    void autoScrollTick();

private:
    void onTapDown(const QPointF& position);
    void onDoubleTapDown(const QPointF& position);
    void onTripleTapDown(const QPointF& position);
    void selectWordOrParagraph(const QPointF& position, SelectionType type);
    void panStart(const QPointF& position, Qt::KeyboardModifiers modifiers);
    void panUpdate(const QPointF& position);
    void panEnd();
    void updateDragSelection();
    void updateAutoScroll();
    void updateCursor(const QPointF& position);
    QPointF toDocument(const QPointF& boxPoint) const;
    double scrollOffset() const;
    // The drag end in document coordinates, following the scroll since the last pointer event.
    QPointF dragEndInDocument() const;

    QGraphicsItem* m_box;
    std::function<EditContext&()> m_editContext;
    std::function<DefaultDocumentLayout*()> m_layout;
    OnPanUpdateNoti& m_panNotifier;
    ScrollController* m_scroll = nullptr;
    ChangeNotifier::ListenerKey m_scrollKey = ChangeNotifier::newListenerKey();
    ChangeNotifier::ListenerKey m_composerKey = ChangeNotifier::newListenerKey();
    ChangeNotifier* m_composerNotifier = nullptr;
    TapCallback m_tapCallback;
    std::function<bool()> m_hasFocus;
    std::function<void()> m_requestFocus;
    TapSequenceGestureRecognizer m_recognizer;

    SelectionType m_selectionType = SelectionType::position;
    std::optional<QPointF> m_pressPoint;
    bool m_panning = false;
    std::optional<QPointF> m_dragStart;
    double m_dragStartScroll = 0;
    std::optional<QPointF> m_dragEnd;
    double m_dragEndScroll = 0;
    bool m_expand = false;
    bool m_scrollUp = false;
    bool m_scrollDown = false;
    QTimer m_ticker;
    bool m_extentCheckPending = false;
};
