/*
 * Turns the key presses, repeats and releases that reach the view into editor commands. The event
 * filter passes them to handleKeyWrapper, which labels the key and sends it on to keyDown,
 * keyRepeat or keyUp. keyDown picks a handler by the editor's current mode, so the same chord can
 * act on the mind map, the flowchart or the whiteboard, while the pane chords wait for the
 * release. A set of keys pressed under Ctrl links the two halves of a chord, and the Ctrl and
 * Shift flags of the editor are refreshed along the way.
 */
#include "workspace/workspace_key_listener.h"

#include "editor/page/editor_machine.h"
#include "l10n/s.h"
#include "store/note_machine.h"
#include "workspace/layer_controls.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_ui.h"

#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

namespace {
// Clipboard text counts as a diagram by this exact prefix alone; nothing is parsed. An empty list,
// {"components":[]}, or a space after the first brace does not match.
const QString kDiagramStart = QStringLiteral("{\"components\":[{");
const QString kEraser = QStringLiteral("eraser");
const QString kDefaultPen = QStringLiteral("defaultPen");
} // namespace

// The view is the parent, so it owns the listener. The context is kept as a reference and must
// outlive both.
WorkspaceKeyListener::WorkspaceKeyListener(WorkspaceContext &context, QWidget *view)
    : QObject(view)
    , m_context(context)
    , m_view(view)
{
    if (view)
        view->installEventFilter(this);
}

QString WorkspaceKeyListener::keyLabel(int key)
{
    // Qt's letter codes are contiguous: Key_C is Key_A + 2, which gives 'A' + 2 = "C".
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return QString(QChar(char16_t(u'A' + (key - Qt::Key_A))));
    switch (key) {
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as Backtab, so Ctrl+Shift+Tab gets the same label as Ctrl+Tab.
    case Qt::Key_Backtab:
        return QStringLiteral("Tab");
    case Qt::Key_Escape:
        return QStringLiteral("Escape");
    case Qt::Key_Delete:
        return QStringLiteral("Delete");
    case Qt::Key_Backspace:
        return QStringLiteral("Backspace");
    default:
        return QString();
    }
}

bool WorkspaceKeyListener::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view
        && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease))
        handleKeyWrapper(*static_cast<QKeyEvent *>(event));
    // Returning false lets the view still handle the key itself.
    return false;
}

void WorkspaceKeyListener::handleKeyWrapper(const QKeyEvent &event)
{
    const QString key = keyLabel(event.key());
    const bool ctrl = event.modifiers() & Qt::ControlModifier;
    const bool shift = event.modifiers() & Qt::ShiftModifier;
    if (event.type() == QEvent::KeyPress) {
        if (event.isAutoRepeat()) {
            keyRepeat(ctrl, shift);
        } else {
            // Keys without a label are not tracked. A press without Ctrl removes the key, so an
            // entry left by a release that never arrived cannot turn a later plain press into a
            // chord.
            if (ctrl && !key.isEmpty())
                m_pressedWithCtrl.insert(event.key());
            else
                m_pressedWithCtrl.remove(event.key());
            keyDown(key, ctrl, shift);
        }
    } else if (event.type() == QEvent::KeyRelease && !event.isAutoRepeat()) {
        // With Ctrl down, Q down, Ctrl up, Q up, the last event carries no Ctrl modifier, but
        // remove() finds Q and returns true, so keyUp still sees Ctrl+Q.
        const bool chord = m_pressedWithCtrl.remove(event.key());
        keyUp(key, ctrl || chord, shift);
    }
}

void WorkspaceKeyListener::keyDown(const QString &key, bool ctrl, bool shift)
{
    EditorMachine &editor = m_context.editor();
    LayerControls &layers = m_context.layers();
    // Both flags are set before the mode is looked at, so they hold in every mode.
    editor.setShiftPress(shift);
    editor.setCtrlPress(ctrl);
    const QString mode = editor.mode();
    if (mode == QLatin1String("MIND") && layers.hasMindPolicy()) {
        // The result is ignored: the canvas gets its Ctrl flag whether or not a chord matched.
        mindChord(key, ctrl, shift);
        if (ctrl)
            layers.setMindCtrlPress(true);
    } else if (mode == QLatin1String("FLOW") && layers.hasFlowPolicy()) {
        flowChord(key, ctrl, shift);
        if (ctrl)
            layers.setFlowCtrlPress(true);
    } else if (mode == QLatin1String("TEXT") && key == QLatin1String("Escape")) {
        // Leaving the over-layer state does not end the Escape: the same press also closes an open
        // panel, with the relation panel taking precedence over the others.
        if (editor.isOverLayer())
            editor.switchOverLayerModel(false);
        if (editor.isRelationShow()) {
            editor.setInitSelectionNeed(true);
            editor.hideRelation();
        } else if (editor.isSelectShow() || editor.isLinkShow() || editor.isEmojiShow()) {
            editor.hideAllPanel();
        }
    } else if (mode == QLatin1String("PAINT") && layers.hasDrawingController()) {
        paintKeyDown(key, ctrl, shift);
    }
}

// The first matching branch wins, and true means a chord ran. Ctrl+Shift+Z has to be tested before
// Ctrl+Z, whose test ignores Shift and would otherwise turn a redo into an undo. Ctrl+V without a
// diagram on the clipboard matches nothing and gives false.
bool WorkspaceKeyListener::flowChord(const QString &key, bool ctrl, bool shift)
{
    LayerControls &layers = m_context.layers();
    const S &s = S::current();
    if (ctrl && shift && key == QLatin1String("Z")) {
        layers.flowHistoryRedo();
    } else if (ctrl && key == QLatin1String("Z")) {
        layers.flowHistoryUndo();
    } else if (ctrl && key == QLatin1String("C")) {
        layers.copyFlowChat();
        m_context.ui().toast(m_view, s.copyToPasteDesktopFlow(), ToastKind::Success, 3000);
    } else if (ctrl && key == QLatin1String("V")
               && m_context.ui().clipboardText().startsWith(kDiagramStart)) {
        confirmPaste(s.replaceFlowConfirm(), true);
    } else if (key == QLatin1String("Delete") || key == QLatin1String("Backspace")) {
        layers.flowRemoveSelected();
        if (layers.flowIsMultipleSelection()) {
            layers.flowTurnOffMultipleSelection();
            rebuildPage();
        }
    } else if (ctrl && key == QLatin1String("A") && layers.flowSelectedComponentId().isEmpty()
               && layers.flowSelectedLinkId().isEmpty()) {
        // Reached only when no single component or link is selected. The chord is a toggle: one
        // press selects everything, the next leaves multiple selection.
        if (layers.flowIsMultipleSelection()) {
            layers.flowTurnOffMultipleSelection();
        } else {
            layers.flowTurnOnMultipleSelection();
            layers.flowSelectAll();
        }
        rebuildPage();
    } else if (ctrl && key == QLatin1String("D")) {
        layers.flowDuplicateSelected();
        rebuildPage();
    } else if (key == QLatin1String("Escape") && layers.flowIsMultipleSelection()) {
        layers.flowTurnOffMultipleSelection();
        rebuildPage();
    } else {
        return false;
    }
    return true;
}

bool WorkspaceKeyListener::mindChord(const QString &key, bool ctrl, bool shift)
{
    LayerControls &layers = m_context.layers();
    const S &s = S::current();
    if (ctrl && shift && key == QLatin1String("Z")) {
        layers.mindHistoryRedo();
    } else if (ctrl && key == QLatin1String("Z")) {
        layers.mindHistoryUndo();
    } else if (ctrl && key == QLatin1String("C")) {
        layers.copyMindMap();
        m_context.ui().toast(m_view, s.copyToPasteDesktopMind(), ToastKind::Success, 3000);
    } else if (ctrl && key == QLatin1String("V")
               && m_context.ui().clipboardText().startsWith(kDiagramStart)) {
        confirmPaste(s.replaceMindConfirm(), false);
    } else {
        return false;
    }
    return true;
}

void WorkspaceKeyListener::confirmPaste(const QString &message, bool flow)
{
    // The text is copied now and captured by value, so what gets pasted is what was checked here,
    // even if the clipboard changes while the question is open.
    const QString text = m_context.ui().clipboardText();
    if (!text.startsWith(kDiagramStart))
        return;
    // The handler captures the context rather than this, so it does not depend on the listener
    // still existing when the user answers.
    WorkspaceContext &context = m_context;
    const S &s = S::current();
    context.ui().confirm(m_view, s.replaceConfirm(), message, [&context, text, flow] {
        if (flow)
            context.layers().pasteFlowChat(text);
        else
            context.layers().pasteMindMap(text);
    });
}

void WorkspaceKeyListener::paintKeyDown(const QString &key, bool ctrl, bool shift)
{
    LayerControls &layers = m_context.layers();
    // Skipped while the eraser is already the tool, so the remembered pen is not replaced by the
    // eraser. setLastPen comes before setDrawTool for the same reason; keyUp reads the pen back
    // when E is released.
    if (key == QLatin1String("E") && layers.paintType() != kEraser) {
        layers.setLastPen();
        layers.setDrawTool(kEraser, 30);
        m_context.editor().refresh(true);
    } else if (ctrl && shift && key == QLatin1String("Z")) {
        layers.drawRedo();
    } else if (ctrl && key == QLatin1String("Z")) {
        layers.drawUndo();
    }
}

// Runs no chords, so holding Ctrl+Z undoes once. Unlike keyDown, it also passes a false Ctrl on to
// the canvas, which corrects a flag left set.
void WorkspaceKeyListener::keyRepeat(bool ctrl, bool shift)
{
    EditorMachine &editor = m_context.editor();
    LayerControls &layers = m_context.layers();
    editor.setShiftPress(shift);
    editor.setCtrlPress(ctrl);
    if (editor.mode() == QLatin1String("MIND") && layers.hasMindPolicy())
        layers.setMindCtrlPress(ctrl);
    else if (editor.mode() == QLatin1String("FLOW") && layers.hasFlowPolicy())
        layers.setFlowCtrlPress(ctrl);
}

// The pane chords return early and leave the flags alone. Here ctrl may also mean that Ctrl was
// held at the press, as handleKeyWrapper works out.
void WorkspaceKeyListener::keyUp(const QString &key, bool ctrl, bool shift)
{
    EditorMachine &editor = m_context.editor();
    NoteMachine &notes = m_context.notes();
    LayerControls &layers = m_context.layers();
    if (ctrl && key == QLatin1String("F")) {
        editor.setIsNeedSearchBarShow(true);
        // The request is served after the note screen's next build: make sure one comes, or the
        // side bar would wait for an unrelated change (a button press brings one by itself).
        editor.refresh();
        return;
    }
    if (ctrl && key == QLatin1String("Q")) {
        notes.switchBar();
        WorkspaceContext &context = m_context;
        // The state is read again when the timer fires, since the bar may have been switched in
        // the meantime; only bar 2 takes the focus. With this as the timer's context object, the
        // call is dropped if the listener is destroyed first.
        QTimer::singleShot(context.delays.focusSearchMs, this, [&context] {
            QWidget *search = context.searchFocus;
            if (context.notes().bar == 2 && search && !search->hasFocus())
                search->setFocus(Qt::ShortcutFocusReason);
        });
        return;
    }
    if (ctrl && key == QLatin1String("Tab")) {
        notes.switchMenu();
        return;
    }
    const QString mode = editor.mode();
    if (!shift) {
        editor.setShiftPress(false);
        if (mode == QLatin1String("PAINT") && layers.hasDrawingController()
            && key == QLatin1String("E") && layers.paintType() == kEraser) {
            const LayerControls::Pen pen = layers.lastPen();
            // If the remembered pen is "defaultPen", nothing is restored and the eraser stays
            // selected.
            if (pen.paintType != kDefaultPen) {
                layers.setDrawTool(pen.paintType, pen.thickness);
                layers.setDrawColor(pen.color, pen.paintType == QLatin1String("simpleLine")
                                                   || pen.paintType == QLatin1String("smoothLine"));
                layers.removeLastPen();
                editor.refresh(true);
            }
        }
    }
    // While Ctrl counts as held, releasing another key must not clear the Ctrl flags.
    if (ctrl)
        return;
    editor.setCtrlPress(false);
    if (mode == QLatin1String("FLOW") && layers.hasFlowPolicy())
        layers.setFlowCtrlPress(false);
    else if (mode == QLatin1String("MIND") && layers.hasMindPolicy())
        layers.setMindCtrlPress(false);
}

void WorkspaceKeyListener::rebuildPage()
{
    // update() only schedules a repaint, so several calls in a row cost one. The guarded pointer
    // is null once the view is gone.
    if (m_view)
        m_view->update();
}

#include "moc_workspace_key_listener.cpp"
