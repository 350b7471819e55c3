#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>

class QKeyEvent;
class QWidget;
class WorkspaceContext;

// The workspace key listener of the desktop layout. Installed as an event filter on the layout's
// view, it sees every key event that reaches the view: those its focused descendants left
// unhandled and those aimed at the view itself. It never consumes one.
//
// From these events it toggles the side panes (Ctrl+Q, Ctrl+Tab) and the outline-and-search side
// bar (Ctrl+F) on key up, drives the flowchart's and the mind map's undo, redo, copy, paste and
// selection chords, gives the whiteboard a one-shot eraser while E is held, and keeps the Ctrl
// and Shift flags of the editor and the canvases.
class WorkspaceKeyListener : public QObject
{
    Q_OBJECT
public:
    WorkspaceKeyListener(WorkspaceContext &context, QWidget *view);

    // Handles one key event (press, repeat or release); never consumes it.
    void handleKeyWrapper(const QKeyEvent &event);

    // The label of a key for the chords: letters in upper case, "Tab", "Escape", "Delete",
    // "Backspace"; empty for other keys.
    [[nodiscard]] static QString keyLabel(int key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void keyDown(const QString &key, bool ctrl, bool shift);
    void keyRepeat(bool ctrl, bool shift);
    void keyUp(const QString &key, bool ctrl, bool shift);
    bool flowChord(const QString &key, bool ctrl, bool shift);
    bool mindChord(const QString &key, bool ctrl, bool shift);
    void paintKeyDown(const QString &key, bool ctrl, bool shift);
    // Reads the clipboard; when it holds diagram JSON, asks before `apply` replaces the diagram.
    void confirmPaste(const QString &message, bool flow);
    void rebuildPage();

    WorkspaceContext &m_context;
    QPointer<QWidget> m_view;
    // Keys pressed while Ctrl was held: their key-up still counts as a Ctrl chord when Ctrl was let
    // go first, as people (and many tools) do.
    QSet<int> m_pressedWithCtrl;
};
