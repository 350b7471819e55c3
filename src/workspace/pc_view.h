#pragma once

#include <QWidget>

class CenterSide;
class LeftSide;
class RightSide;
class WorkspaceContext;
class WorkspaceKeyListener;

// The desktop layout: the menu pane, the note-list pane and the editor pane in a row, wrapped in
// the workspace key listener. The layout keeps the keyboard focus inside the home page: when
// focus leaves it for nowhere (or for nothing of this window) while no canvas overlay is open and
// the home page is on top, it takes the focus back.
class PcView : public QWidget
{
    Q_OBJECT
public:
    explicit PcView(WorkspaceContext &context, QWidget *parent = nullptr);
    ~PcView() override;

    // Window size and the editor's content width; the side panes follow the store.
    void setArea(double width, double height, double contentWidth);

    [[nodiscard]] LeftSide *leftSide() const { return m_left; }
    [[nodiscard]] CenterSide *centerSide() const { return m_center; }
    [[nodiscard]] RightSide *rightSide() const { return m_right; }
    [[nodiscard]] WorkspaceKeyListener *keyListener() const { return m_keys; }

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void followStore(bool animate);
    void onFocusChange(QWidget *now);

    WorkspaceContext &m_context;
    LeftSide *m_left = nullptr;
    CenterSide *m_center = nullptr;
    RightSide *m_right = nullptr;
    WorkspaceKeyListener *m_keys = nullptr;
};
