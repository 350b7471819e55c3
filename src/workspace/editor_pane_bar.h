#pragma once

#include "workspace/caption_drag_area.h"
#include "workspace/workspace_layout.h"

#include <QList>
#include <QPointer>

class QToolButton;
class WindowButtons;
class WorkspaceContext;

// The bar of the desktop editor pane, as a whole a window drag area: the pane buttons at left 6,
// the ancestor path of the current note at left 186, the whiteboard's tool bar in "PAINT" mode,
// the note's toolbar (unless the file centre is shown) and the caption buttons at the right, on one
// row of 42 pixels; a pane too narrow for all of them puts the tools on a second row.
class EditorPaneBar : public CaptionDragArea
{
    Q_OBJECT
public:
    explicit EditorPaneBar(WorkspaceContext &context, QWidget *parent = nullptr);

    // Rebuilds the items that depend on the note, the mode and the pane's flags.
    void refresh(const EditorPaneFlags &flags);
    // The ancestor links shown, root first: their note ids.
    [[nodiscard]] QStringList pathIds() const;
    [[nodiscard]] QList<QToolButton *> pathLinks() const { return m_pathLinks; }
    [[nodiscard]] WindowButtons *windowButtons() const { return m_windowButtons; }
    [[nodiscard]] QWidget *toolBar() const { return m_toolBar; }
    [[nodiscard]] QWidget *drawTool() const { return m_drawTool; }
    [[nodiscard]] const QList<QWidget *> &paneButtons() const { return m_leftButtons; }

    static constexpr int kRowHeight = 42;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void place();
    // The right end of the note's toolbar.
    [[nodiscard]] int toolsRight() const;
    // Whether the whiteboard's tool bar takes its compact form to leave the note's toolbar in view.
    [[nodiscard]] bool compactDrawToolWanted() const;
    void makeDrawTool(bool compact);

    WorkspaceContext &m_context;
    EditorPaneFlags m_flags;
    QString m_noteId;
    QString m_mode;
    bool m_fileCenter = false;
    bool m_built = false;
    QWidget *m_buttons = nullptr;
    // The pane buttons left to right (menu, list, today, new note, right side).
    QList<QWidget *> m_leftButtons;
    QWidget *m_path = nullptr;
    QList<QToolButton *> m_pathLinks;
    QPointer<QWidget> m_toolBar;
    QPointer<QWidget> m_drawTool;
    bool m_drawToolCompact = false;
    WindowButtons *m_windowButtons = nullptr;
};
