#pragma once

#include <QPointer>
#include <QWidget>

class FileCenter;
class QLabel;
class QStackedLayout;
class WorkspaceContext;

// The drop zone around the file centre's tab pages: files dropped from the desktop are copied into
// the root of the file-centre folder and uploaded. While files are dragged over it, it shows a
// translucent panel with a hint in place of its child.
class FileCenterDragTarget final : public QWidget
{
    Q_OBJECT
public:
    FileCenterDragTarget(WorkspaceContext &context, FileCenter &center, QWidget *child, int width, int height,
                         QWidget *parent = nullptr);

    [[nodiscard]] bool isDragging() const { return m_isDragging; }
    // The drop of local files `paths` (as a drop hands them over).
    void dropFiles(const QStringList &paths);
    // Copies each file into the folder's root and uploads it, one after the other.
    void updateFile(const QStringList &paths);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void setDragging(bool dragging);

    WorkspaceContext &m_context;
    QPointer<FileCenter> m_center;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_overlay = nullptr;
    bool m_isDragging = false;
};
