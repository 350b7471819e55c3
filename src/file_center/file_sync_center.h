#pragma once

#include <QFrame>
#include <QPointer>
#include <QWidget>

#include "file_center/file_center.h"

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QScrollArea;
class QVBoxLayout;
class WorkspaceContext;

// One tile of the grid: a folder or a file with its picture, name and state.
class FileCenterItem final : public QFrame
{
    Q_OBJECT
public:
    FileCenterItem(const FileCenter::FolderItem &item, bool selected, const QString &localPath,
                   QWidget *parent = nullptr);
    [[nodiscard]] QString itemId() const { return m_item.id; }
    [[nodiscard]] const FileCenter::FolderItem &item() const { return m_item; }

signals:
    void selectRequested(const QString &id);
    void openRequested(const QString &id);
    void deleteRequested(const QString &id);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    FileCenter::FolderItem m_item;
};

// The "File Sync Center" page: breadcrumbs, used space, refresh, and the grid of the current
// folder. Rebuilt at every notification of the store.
class FileSyncCenter final : public QWidget
{
    Q_OBJECT
public:
    FileSyncCenter(WorkspaceContext &context, FileCenter &center, bool isPhone, bool isPad, int width,
                   int height, QWidget *parent = nullptr);

    [[nodiscard]] QString selectedEntryId() const { return m_selectedEntryId; }
    // Opens a tile's entry as a double click does.
    void openEntry(const QString &id);
    // Asks and deletes a file tile's entry as its delete button does.
    void deleteEntry(const QString &id);
    void rebuild();

private:
    void buildTop(QVBoxLayout *column);
    void openFile(const QString &id);

    WorkspaceContext &m_context;
    QPointer<FileCenter> m_center;
    bool m_isPhone = false;
    bool m_isPad = false;
    QString m_selectedEntryId;
    QWidget *m_body = nullptr;
    QProgressBar *m_progress = nullptr;
};

// Whether opening `path` could run a program (executables, scripts, desktop entries).
[[nodiscard]] bool isRunnableFile(const QString &path);
