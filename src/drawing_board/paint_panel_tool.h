#pragma once

#include <QFrame>

#include <functional>

class EditorMachine;
class NoteMachine;
class QMenu;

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
    // What the mind map's theme and layout menus do: `theme` with "color", "blue" or "dark",
    // `layout` with "down", "right" or "leftRight". The mind map is a later library: the
    // application installs these at start-up; until then the two menus are not shown.
    struct MindMapMenus
    {
        std::function<void(EditorMachine &editor, const QString &theme)> theme;
        std::function<void(EditorMachine &editor, const QString &direction)> layout;
    };
    static void setMindMapMenus(MindMapMenus menus);

    [[nodiscard]] static double zoomInScale(double scale);
    [[nodiscard]] static double zoomOutScale(double scale);

    void zoomIn();
    void zoomOut();
    void undo();
    void redo();
    void clear();
    void copy();
    // The mind map's two menus as their buttons open them (none outside the mind-map mode).
    [[nodiscard]] QMenu *themeMenu();
    [[nodiscard]] QMenu *layoutMenu();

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
