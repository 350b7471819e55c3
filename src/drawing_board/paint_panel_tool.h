#pragma once

#include <QFrame>

#include <functional>

class EditorMachine;
class NoteMachine;

// The canvas tool bar at the lower left of the note page, over every layer: a toggle that shows or
// hides the rest, then clear (outside the text layer, after a confirmation), reset zoom, zoom in,
// zoom out, undo and redo of the current layer, pen or finger input (whiteboard on a tablet) and
// copy (flowchart and mind map). What shows follows the editor's mode and the store's tool-menu
// flag; the bar rebuilds whenever either notifies.
class PaintPanelTool : public QFrame
{
    Q_OBJECT
public:
    struct Hooks
    {
        // A success toast of 3 s.
        std::function<void(const QString &text)> toast;
        // The confirm dialog: `onConfirm` runs only when confirmed.
        std::function<void(const QString &title, const QString &message, std::function<void()> onConfirm)> confirm;
    };

    PaintPanelTool(EditorMachine &editor, NoteMachine *notes, bool isPad, bool isPhone, Hooks hooks,
                   QWidget *parent = nullptr);

    // The zoom steps: in from s (0.5 from 1 up, else 0.2, rounded to one decimal below 1) and out
    // (0.5 above 1, else 0.2, rounded to one decimal); the editor keeps the result within 0.4..2.0.
    [[nodiscard]] static double zoomInScale(double scale);
    [[nodiscard]] static double zoomOutScale(double scale);

    void zoomIn();
    void zoomOut();
    void undo();
    void redo();
    void clear();
    void copy();

private:
    void rebuild();
    void place();
    bool eventFilter(QObject *watched, QEvent *event) override;

    EditorMachine &m_editor;
    NoteMachine *m_notes;
    bool m_isPad;
    bool m_isPhone;
    Hooks m_hooks;
    QWidget *m_row = nullptr;
    QString m_builtKey;
};
