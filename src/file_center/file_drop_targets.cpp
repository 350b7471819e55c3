/*
 * Takes local files dragged onto a widget, copies them into the file centre's folder and uploads
 * them one by one. Drag events only switch between the child and the overlay; a drop goes to
 * dropFiles(), which asks first if a name is already in the centre's map, and then to
 * updateFile(). That runs a step function which starts the next file when the current one is done
 * or given up. The centre and the widget are held through QPointer, as either may go away between
 * two steps. updateFile() asks nothing, so callers that need the duplicate question must enter
 * through dropFiles().
 */
#include "file_center/file_drop_targets.h"

#include "file_center/file_center.h"
#include "l10n/s.h"
#include "store/note_machine.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_ui.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// Web links among the dropped URLs are skipped. An empty result, also for null data, tells
// dragEnterEvent() to leave the drag to the base class.
QStringList fdtLocalPaths(const QMimeData *data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    return paths;
}

// Copies `source` over `target` through a temporary file, so a failed copy leaves the old file.
bool fdtCopyReplacing(const QString &source, const QString &target, QString *error)
{
    // The temporary file lies beside the target, so the final rename stays within one folder. A
    // leftover of the same name has to go first, because QFile::copy refuses to overwrite.
    const QString temp = target + QStringLiteral(".partial");
    QFile::remove(temp);
    if (!QFile::copy(source, temp)) {
        *error = QFileInfo(source).fileName();
        return false;
    }
    // QFile::rename does not overwrite either, so the old file is removed first, but not before
    // the copy is complete. That order also lets a file be dropped onto itself.
    if (QFileInfo::exists(target) && !QFile::remove(target)) {
        QFile::remove(temp);
        *error = QFileInfo(target).fileName();
        return false;
    }
    if (!QFile::rename(temp, target)) {
        QFile::remove(temp);
        *error = QFileInfo(target).fileName();
        return false;
    }
    return true;
}

} // namespace

// The stack order matters: the child is page 0 and the overlay page 1, and setDragging() picks
// them by number. The minimum size is half of what is passed, so 800 by 600 gives 400 by 300, and
// a negative value gives 0.
FileCenterDragTarget::FileCenterDragTarget(WorkspaceContext &context, FileCenter &center, QWidget *child,
                                           int width, int height, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_center(&center)
{
    setObjectName(QStringLiteral("fileCenterDragTarget"));
    setAcceptDrops(true);
    setMinimumSize(qMax(0, width / 2), qMax(0, height / 2));
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(child);
    m_overlay = new QWidget(this);
    m_overlay->setObjectName(QStringLiteral("fileDragOverlay"));
    m_overlay->setAutoFillBackground(true);
    QPalette pal = m_overlay->palette();
    pal.setColor(QPalette::Window, QColor(0x48, 0xA0, 0xD5, 0xB5));
    m_overlay->setPalette(pal);
    auto *column = new QVBoxLayout(m_overlay);
    auto *tip = new QLabel(S::currentOrEnglish().fileDragTip(), m_overlay);
    tip->setAlignment(Qt::AlignCenter);
    tip->setStyleSheet(QStringLiteral("color:white;font-size:18px;"));
    column->addWidget(tip);
    m_stack->addWidget(m_overlay);
    m_stack->setCurrentIndex(0);
}

void FileCenterDragTarget::setDragging(bool dragging)
{
    m_isDragging = dragging;
    m_stack->setCurrentIndex(dragging ? 1 : 0);
}

// Qt sends the later leave or drop event only if the enter event was accepted, so the overlay is
// raised just for drags that will also lower it again.
void FileCenterDragTarget::dragEnterEvent(QDragEnterEvent *event)
{
    if (fdtLocalPaths(event->mimeData()).isEmpty())
        return QWidget::dragEnterEvent(event);
    event->acceptProposedAction();
    setDragging(true);
}

void FileCenterDragTarget::dragLeaveEvent(QDragLeaveEvent *event)
{
    setDragging(false);
    QWidget::dragLeaveEvent(event);
}

void FileCenterDragTarget::dropEvent(QDropEvent *event)
{
    const QStringList paths = fdtLocalPaths(event->mimeData());
    event->acceptProposedAction();
    dropFiles(paths);
}

// Names are compared without their folder, since the files land in the folder's root. One
// duplicate makes the question cover the whole drop: agreeing copies each path, declining copies
// none.
void FileCenterDragTarget::dropFiles(const QStringList &paths)
{
    if (paths.isEmpty() || !m_center) {
        setDragging(false);
        return;
    }
    QStringList duplicates;
    for (const QString &path : paths) {
        const QString name = QFileInfo(path).fileName();
        if (m_center->fileCenterMap.contains(name))
            duplicates << name;
    }
    setDragging(false);
    if (duplicates.isEmpty()) {
        updateFile(paths);
        return;
    }
    const S &s = S::currentOrEnglish();
    // The answer may come after this widget is gone, so the callback goes through a guarded
    // pointer.
    QPointer<FileCenterDragTarget> self(this);
    m_context.ui().confirm(this, s.warning(),
                           s.duplicateFileWarning() + QStringLiteral("\n\n") + duplicates.join(QLatin1Char('\n'))
                               + QStringLiteral("\n\n") + s.continueConfirm(),
                           [self, paths] {
                               if (self)
                                   self->updateFile(paths);
                           });
}

void FileCenterDragTarget::updateFile(const QStringList &paths)
{
    QPointer<FileCenter> center = m_center;
    QPointer<FileCenterDragTarget> self(this);
    WorkspaceContext *context = &m_context;
    // The counter and the step function outlive this call because the upload callbacks share them.
    // The function also holds itself through its own capture and is emptied at the end to break
    // that cycle.
    auto added = std::make_shared<int>(0);
    auto step = std::make_shared<std::function<void(int)>>();
    *step = [center, self, context, paths, added, step](int index) {
        if (!center || index >= paths.size()) {
            if (center && self && *added > 0)
                context->ui().toast(self, S::currentOrEnglish().fileUploadSuccess(*added), ToastKind::Success, 1000);
            *step = nullptr;
            return;
        }
        const QString path = paths.at(index);
        const QFileInfo info(path);
        auto next = [step, index] {
            if (*step)
                (*step)(index + 1);
        };
        if (!info.isFile())
            return next(); // a dropped folder, or a file that went away
        const QString name = info.fileName();
        QString error;
        // Without a target path for this name, or when the copy fails, the file is reported by
        // name and the chain goes on with the next one.
        const std::optional<QString> target = fileCenterLocalPath(center->folder(), name);
        if (!target || !fdtCopyReplacing(path, *target, &error)) {
            if (self)
                context->ui().toast(self, S::currentOrEnglish().fileUploadFailed() + QStringLiteral(": ") + name,
                                    ToastKind::Error, 1000);
            return next();
        }
        // Counted once it went up: a refused upload is told by the centre (a later toast would
        // hide it).
        center->updateFileCenterData(name, info.size(), true, std::nullopt, [center, name, added, next] {
            if (center && center->uploadFailure(name).isEmpty())
                ++*added;
            next();
        });
    };
    (*step)(0);
}

#include "moc_file_drop_targets.cpp"
