/*
 * Gives the file centre's basic behaviour: placeholder views for the sync centre and the file
 * table, a plain fixed-size container as drag target, and a busy state read straight from the note
 * store.
 */
#include "workspace/file_center_service.h"

#include "store/note_machine.h"
#include "workspace/not_available_view.h"

#include <QVBoxLayout>

FileCenterService::~FileCenterService() = default;

QWidget *FileCenterService::createFileSyncCenter(WorkspaceContext &, bool, bool, int, int,
                                                 QWidget *parent)
{
    return new NotAvailableView(QStringLiteral("fileSyncCenter"), QString(), parent);
}

QWidget *FileCenterService::createFileManagerTable(WorkspaceContext &, QWidget *parent)
{
    return new NotAvailableView(QStringLiteral("fileManagerTable"), QString(), parent);
}

QWidget *FileCenterService::createDragTarget(WorkspaceContext &, QWidget *child, int width,
                                             int height, QWidget *parent)
{
    auto *target = new QWidget(parent);
    target->setObjectName(QStringLiteral("fileCenterDragTarget"));
    // A negative size counts as zero: a width of -5 gives 0.
    target->setFixedSize(qMax(0, width), qMax(0, height));
    auto *layout = new QVBoxLayout(target);
    layout->setContentsMargins(0, 0, 0, 0);
    // Adding the child to the layout makes `target` its parent, so it is deleted together with the
    // target.
    layout->addWidget(child);
    return target;
}

bool FileCenterService::isFileCenterSyncing(const NoteMachine &machine) const
{
    return machine.isFileCenterBusy;
}
