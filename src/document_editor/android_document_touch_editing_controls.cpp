/*
 * Draws the Android editing overlay: a blinking caret, three draggable handles, a magnifier focal
 * point and a floating toolbar. The constructor creates the items, and rebuild() reads the
 * controller's offsets to show, move, fade or hide the caret and handles. A drag runs through
 * panStart(), panUpdate() and panEnd(), which pass it on to the supplied callbacks. They also
 * maintain the drag flags and drag point that rebuild() and placeGlobalItems() consult.
 */
#include "document_editor/android_document_touch_editing_controls.h"

#include "document_editor/android_following_magnifier.h"
#include "document_editor/android_selection_handle.h"
#include "document_editor/android_text_editing_floating_toolbar.h"
#include "document_editor/blinking_caret.h"
#include "document_editor/block_editor.h"
#include "document_editor/document_editor_log.h"
#include "document_editor/handle_drag_detector.h"
#include "document_editor/overlay_box.h"
#include "document_editor/scrollable_document.h"

namespace {

constexpr double handleSize = 2 * AndroidDocumentTouchEditingControls::handleRadius;

// Where a handle hangs from its anchor (view pixels): left of it, right of it, or centred.
QRectF handleBox(HandleType type)
{
    // The anchor is the origin of each box. With a size of 20, the upstream box spans x from -20
    // to 0, the downstream one 0 to 20, and the collapsed one -10 to 10.
    switch (type) {
    case HandleType::upstream: return QRectF(-handleSize, 0, handleSize, handleSize);
    case HandleType::downstream: return QRectF(0, 0, handleSize, handleSize);
    case HandleType::collapsed: return QRectF(-handleSize / 2, 0, handleSize, handleSize);
    }
    return QRectF();
}

// How far below its anchor a handle starts (document units).
QPointF handleDrop(HandleType type) { return QPointF(0, type == HandleType::collapsed ? 5 : 2); }

} // namespace

AndroidDocumentTouchEditingControls::AndroidDocumentTouchEditingControls(
    AndroidDocumentGestureEditingController& controller, const ScrollableDocument& document,
    const QColor& handleColor, HandleDragStart onHandleDragStart, HandleDragUpdate onHandleDragUpdate,
    HandleDragEnd onHandleDragEnd, ClipboardActions clipboardActions, QGraphicsItem* parent)
    : DocumentTouchEditingControls(controller, document, handleColor, parent), m_android(controller),
      m_onHandleDragStart(std::move(onHandleDragStart)), m_onHandleDragUpdate(std::move(onHandleDragUpdate)),
      m_onHandleDragEnd(std::move(onHandleDragEnd)), m_clipboardActions(std::move(clipboardActions))
{
    m_caret = new BlinkingCaret(this, blinkController());
    m_caret->setStyle(handleColor, caretWidth, 0);
    m_caret->setShowCaret(true);
    // The caret stays hidden until rebuild() finds both an offset and a height for it.
    m_caret->setVisible(false);

    for (HandleType type : {HandleType::collapsed, HandleType::upstream, HandleType::downstream}) {
        auto* detector = new HandleDragDetector([this](const QPointF& p) { return this->document().sceneToGlobal(p); },
                                                this);
        // The handle keeps its pixel size when the view is scaled, while its position still
        // follows the document.
        detector->setFlag(ItemIgnoresTransformations);
        detector->setBox(handleBox(type));
        detector->setZValue(1);
        auto* shape = new AndroidSelectionHandle(type, handleColor, handleRadius, detector);
        shape->setPos(handleBox(type).topLeft());
        // The type is captured by value because the loop variable is gone by the time a gesture
        // arrives.
        detector->onPanStart = [this, type](const QPointF& global) { panStart(type, global); };
        detector->onPanUpdate = [this](const QPointF& global, const QPointF& delta) { panUpdate(global, delta); };
        detector->onPanEnd = [this] { panEnd(); };
        // A cancelled pan ends like a finished one; otherwise the drag flags would stay set and
        // the end callback would not run.
        detector->onPanCancel = [this] { panEnd(); };
        detector->setVisible(false);
        keepEditorFocus(detector);
        m_handles.insert(int(type), detector);
        m_handleOpacity.insert(int(type), 1.0);
    }

    m_focalPoint = new OverlayBox(this, QRectF(0, 0, 1, 1));
    controller.focalPointLink().setLeader(m_focalPoint);

    auto action = [this](const QString& name, bool hide) {
        return [this, name, hide] {
            // The action is looked up when the button is pressed. A missing or empty entry logs a
            // warning, since calling an empty std::function would throw, and the toolbar still
            // hides if requested. Cut, copy and paste ask for that; select all leaves the toolbar
            // open.
            if (const std::function<void()> run = m_clipboardActions.value(name))
                run();
            else
                qCWarning(lcEditorGestures) << "no clipboard action" << name;
            if (hide)
                m_android.hideToolbar();
        };
    };
    auto* toolbar = new AndroidTextEditingFloatingToolbar(
        action(QStringLiteral("onCutPressed"), true), action(QStringLiteral("onCopyPressed"), true),
        action(QStringLiteral("onPastePressed"), true), action(QStringLiteral("onSelectAllPressed"), false));
    setToolbar(toolbar);
    toolbarSlot()->setZValue(3);

    // A caret handle can already exist when the overlay is created, so its countdown has to start
    // here.
    if (m_android.collapsedHandleOffset())
        m_android.startCollapsedHandleAutoHideCountdown();
    refresh();
}

AndroidDocumentTouchEditingControls::~AndroidDocumentTouchEditingControls()
{
    // The link is cleared only while it still leads to this overlay's item, so a leader installed
    // by someone else in the meantime survives.
    if (controller().focalPointLink().leader() == m_focalPoint)
        controller().focalPointLink().setLeader(nullptr);
}

HandleDragDetector* AndroidDocumentTouchEditingControls::handle(HandleType type) const
{
    return m_handles.value(int(type));
}

bool AndroidDocumentTouchEditingControls::isHandleShown(HandleType type) const
{
    const HandleDragDetector* detector = handle(type);
    return detector && detector->isVisible();
}

double AndroidDocumentTouchEditingControls::handleTargetOpacity(HandleType type) const
{
    // This is the opacity a fade is heading for, not the one on screen. A hidden handle keeps the
    // value from when it was last placed.
    return m_handleOpacity.value(int(type), 1.0);
}

QRectF AndroidDocumentTouchEditingControls::handleGlobalRect(HandleType type) const
{
    const HandleDragDetector* detector = handle(type);
    if (!detector)
        return QRectF();
    // The item ignores view transformations, so just its anchor is mapped and the pixel box is
    // added afterwards. With a radius of 10, an upstream handle anchored at global (100, 50)
    // covers x 80 to 100 and y 50 to 70.
    return QRectF(document().sceneToGlobal(detector->scenePos()), QSizeF(handleSize, handleSize))
        .translated(handleBox(type).topLeft());
}

AndroidTextEditingFloatingToolbar* AndroidDocumentTouchEditingControls::floatingToolbar() const
{
    // The cast relies on the constructor having passed this toolbar class to setToolbar();
    // installing another class would break it.
    return static_cast<AndroidTextEditingFloatingToolbar*>(toolbar());
}

FollowingMagnifier* AndroidDocumentTouchEditingControls::makeMagnifier()
{
    auto* magnifier = new AndroidFollowingMagnifier(controller().focalPointLink(), this);
    // This puts the magnifier above the handles at 1 and below the toolbar slot at 3.
    magnifier->setZValue(2);
    return magnifier;
}

void AndroidDocumentTouchEditingControls::placeHandle(HandleType type, const std::optional<QPointF>& anchor,
                                                      bool shown, double opacity)
{
    HandleDragDetector* detector = handle(type);
    // The drop is in document units, so it is added before the conversion, unlike the handle's
    // box, which is in view pixels.
    const std::optional<QPointF> at = anchor ? followDocument(*anchor + handleDrop(type)) : std::nullopt;
    if (!shown || !at) {
        // A handle under a finger stays until the drag ends.
        if (!detector->isPanning())
            detector->setVisible(false);
        return;
    }
    detector->setPos(*at);
    m_handleOpacity.insert(int(type), opacity);
    // A handle coming out of hiding takes its opacity at once. One already visible fades instead,
    // for example from 1.0 to 0.0 when the auto-hide countdown runs out.
    if (!detector->isVisible()) {
        detector->setOpacity(opacity);
        detector->setVisible(true);
    } else {
        fadeTo(detector, opacity);
    }
}

void AndroidDocumentTouchEditingControls::rebuild()
{
    const AndroidDocumentGestureEditingController& c = m_android;
    if (c.caretOffset() && c.caretHeight()) {
        if (const std::optional<QPointF> at = followDocument(*c.caretOffset())) {
            m_caret->setCaret(*at - QPointF(1, 0), *c.caretHeight());
            m_caret->setVisible(true);
        }
    } else {
        m_caret->setVisible(false);
    }

    // An expanded selection needs both end offsets. If one is missing and there is no collapsed
    // offset either, no handle is shown.
    const bool none = !c.collapsedHandleOffset() && (!c.upstreamHandleOffset() || !c.downstreamHandleOffset());
    if (none)
        qCDebug(lcEditorGestures) << "Not building overlay handles because there is no selection";
    // While an upstream or downstream handle is dragged, the collapsed handle is held back even if
    // the controller reports an offset for it. Otherwise the pair would be swapped for the single
    // handle in the middle of the drag.
    const bool collapsed = !none && c.collapsedHandleOffset() && !m_draggingExpandedHandle;
    placeHandle(HandleType::collapsed, c.collapsedHandleOffset(), collapsed, c.collapsedHandleHidden() ? 0.0 : 1.0);
    placeHandle(HandleType::upstream, c.upstreamHandleOffset(), !none && !collapsed, 1.0);
    placeHandle(HandleType::downstream, c.downstreamHandleOffset(), !none && !collapsed, 1.0);
    placeGlobalItems();
}

void AndroidDocumentTouchEditingControls::placeGlobalItems()
{
    // The lift is subtracted in global coordinates, before conversion, so it does not scale with
    // the document. Without a drag the focal point stays where it was.
    if (m_draggingHandle && m_localDragPoint)
        m_focalPoint->setPos(fromGlobal(*m_localDragPoint - QPointF(0, focalPointLift)));
    DocumentTouchEditingControls::placeGlobalItems();
}

void AndroidDocumentTouchEditingControls::panStart(HandleType type, const QPointF& global)
{
    // The drag state is set before the callback runs, so a rebuild triggered from it already sees
    // the drag.
    m_draggingHandle = true;
    m_draggingExpandedHandle = type != HandleType::collapsed;
    m_localDragPoint = global;
    placeGlobalItems();
    if (m_onHandleDragStart)
        m_onHandleDragStart(type, global);
}

void AndroidDocumentTouchEditingControls::panUpdate(const QPointF& global, const QPointF& delta)
{
    if (m_onHandleDragUpdate)
        m_onHandleDragUpdate(global);
    // The drag point is the start position plus the sum of all deltas: from (100, 200), deltas (5,
    // 0) and (3, -2) lead to (108, 198). The callback above receives the reported global position
    // instead.
    if (m_localDragPoint)
        m_localDragPoint = *m_localDragPoint + delta;
    placeGlobalItems();
}

void AndroidDocumentTouchEditingControls::panEnd()
{
    // The drag state is cleared before the callback and refresh(), so that code reached from
    // either no longer holds back the collapsed handle.
    m_draggingHandle = false;
    m_draggingExpandedHandle = false;
    m_localDragPoint.reset();
    if (m_onHandleDragEnd)
        m_onHandleDragEnd();
    refresh();
}

#include "moc_android_document_touch_editing_controls.cpp"
