#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;
class WorkspaceContext;

// The recycle-bin entry of the menu: the bin icon, "Trash", and the "Empty trash" button (shown
// while the pointer is over the row on the desktop, always on tablet and phone). A tap opens the
// recycle bin in the note list.
class RecycleItem : public QWidget
{
    Q_OBJECT
public:
    RecycleItem(WorkspaceContext &context, int width, QWidget *parent = nullptr);

    // Closes the slide-in menu of the tablet and phone layouts.
    std::function<void()> closeDrawer;

    [[nodiscard]] bool isHovered() const { return m_hovered; }
    [[nodiscard]] QToolButton *cleanButton() const { return m_clean; }
    void open();
    void clean();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Icons and colours from the theme in effect.
    void applyLook();
    void setHovered(bool hovered);
    void updateClean();

    WorkspaceContext &m_context;
    bool m_hovered = false;
    QToolButton *m_icon = nullptr;
    QLabel *m_label = nullptr;
    QToolButton *m_clean = nullptr;
};
