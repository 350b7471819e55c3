/*
 * Shows the current folder of a FileCenter as a grid of tiles, with a breadcrumb row above and a
 * progress bar while work is running. The body under the progress bar is thrown away and built
 * again from the FileCenter on each change, so what must outlive a rebuild, such as the selected
 * id, sits in the widget itself. A tile only emits its id. The centre widget receives it, looks
 * the entry up again and then selects, opens or deletes it. Opening and deleting may wait for a
 * confirmation, so their callbacks guard against objects destroyed in the meantime.
 */
#include "file_center/file_sync_center.h"

#include "editor/components/full_screen_image_viewer.h"
#include "l10n/s.h"
#include "store/note_machine.h"
#include "workspace/loading.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_icons.h"
#include "workspace/workspace_ui.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Extensions that get a thumbnail on their tile. They are in lower case, so a caller has to lower
// the extension before the lookup.
const QStringList &fcsImageExtensions()
{
    static const QStringList list{"jpg", "jpeg", "png", "gif", "bmp", "webp", "svg", "ico"};
    return list;
}

// The short label of a file's type icon.
QString fcsTypeLabel(const QString &extension)
{
    // The match is exact and in lower case, and the first group that holds the extension wins. An
    // unlisted extension falls through to "FILE".
    static const QList<QPair<QStringList, QString>> groups{
        {{"jpg", "jpeg", "png", "gif", "bmp", "webp", "svg", "ico"}, "IMG"},
        {{"wav", "flac", "opus", "mp3", "aac", "amr", "pcm", "m4a"}, "AUD"},
        {{"mp4", "wmv", "asf", "asx", "rm", "rmvb", "3gp", "mov", "avi", "m4v", "mkv", "flv"}, "VID"},
        {{"doc", "docx", "pdf", "txt", "md"}, "DOC"},
        {{"xlsx", "xls", "csv"}, "TAB"},
        {{"zip", "rar", "7z", "tar", "gz"}, "ZIP"},
        {{"ppt", "pptx"}, "PPT"},
    };
    for (const auto &[extensions, label] : groups) {
        if (extensions.contains(extension))
            return label;
    }
    return QStringLiteral("FILE");
}

// Draws the icon at run time: a rounded 26 by 32 outline centred in a 36 by 36 pixmap, with the
// short type label inside. It stands in for files that have no thumbnail.
QPixmap fcsTypeIcon(const QString &extension, const QColor &color)
{
    QPixmap pixmap(36, 36);
    // A new QPixmap holds undefined pixels, so it has to be cleared before painting or the area
    // around the outline would show garbage.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 2));
    p.drawRoundedRect(QRectF(5, 2, 26, 32), 3, 3);
    QFont f = p.font();
    f.setPixelSize(9);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(5, 2, 26, 32), Qt::AlignCenter, fcsTypeLabel(extension));
    return pixmap;
}

QLabel *fcsText(const QString &text, int pixelSize, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // File names reach these labels. Without plain text, QLabel would guess the format and could
    // render a name such as "<b>x</b>" as markup instead of showing it literally.
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    label->setFont(f);
    return label;
}

} // namespace

// Tells whether opening the path could start a program, which openFile() uses to ask first. Either
// the suffix is on the list, whether or not the file exists, or the file exists and carries the
// execute permission. Only the last suffix counts and case is ignored, so "notes.txt.EXE" matches
// as "exe".
bool isRunnableFile(const QString &path)
{
    static const QStringList runnable{"exe", "com", "bat", "cmd", "msi", "ps1", "vbs", "js", "jse", "wsf",
                                      "sh", "bash", "zsh", "csh", "py", "pl", "rb", "php", "desktop",
                                      "appimage", "jar", "run", "bin", "apk", "deb", "rpm", "scr", "lnk"};
    const QFileInfo info(path);
    // The isFile() test keeps directories out, since on Unix their execute bit means they can be
    // entered, not run.
    return runnable.contains(info.suffix().toLower()) || (info.isFile() && info.isExecutable());
}

// ---------------------------------------------------------------------------------------------

FileCenterItem::FileCenterItem(const FileCenter::FolderItem &item, bool selected, const QString &localPath,
                               QWidget *parent)
    : QFrame(parent)
    , m_item(item)
{
    // The style sheet below selects by this object name. That keeps the border and background on
    // the tile itself; a bare rule would also reach the child labels.
    setObjectName(QStringLiteral("fileCenterItem"));
    setProperty("itemId", item.id);
    setFixedHeight(120);
    setMaximumWidth(200);
    setMinimumWidth(120);
    const QColor accent = palette().color(QPalette::Highlight);
    // The same highlight colour at 10% opacity fills the selected tile. HexArgb is needed in the
    // style text because the plain colour name drops the alpha.
    QColor tint = accent;
    tint.setAlphaF(0.1);
    setStyleSheet(selected ? QStringLiteral("#fileCenterItem{border:2px solid %1;border-radius:8px;background:%2;}")
                                 .arg(accent.name(), tint.name(QColor::HexArgb))
                           : QStringLiteral("#fileCenterItem{border:1px solid transparent;border-radius:8px;}"));
    const S &s = S::currentOrEnglish();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(6, 4, 6, 4);
    column->setSpacing(0);
    auto *top = new QHBoxLayout;
    if (selected) {
        top->addWidget(fcsText(s.doubleOpen(), 10, this));
        top->addStretch(1);
        // The delete button appears only on a selected file. Folders and files with a bad name get
        // none.
        if (!item.isFolder && !item.fileData.badName) {
            auto *remove = new QToolButton(this);
            remove->setObjectName(QStringLiteral("deleteTileButton"));
            remove->setIcon(workspaceIcon(WorkspaceIcon::Delete, accent, 18));
            remove->setFixedSize(18, 18);
            remove->setAutoRaise(true);
            remove->setToolTip(s.deleteFileTooltip());
            // The id is read from the member copy, because the constructor's `item` reference may
            // be gone by the time the button is clicked.
            connect(remove, &QToolButton::clicked, this, [this] { emit deleteRequested(m_item.id); });
            top->addWidget(remove);
        }
    }
    column->addLayout(top);
    column->addStretch(1);
    auto *picture = new QLabel(this);
    picture->setFixedSize(36, 36);
    picture->setAlignment(Qt::AlignCenter);
    if (item.isFolder) {
        picture->setPixmap(workspaceIcon(WorkspaceIcon::Folder, QColor(0xFFB300), 36).pixmap(36, 36));
    } else {
        // The part after the last dot, in lower case: "a/photo.JPG" gives "jpg". An id without a
        // dot comes back whole, so "readme" finds no group and gets the "FILE" icon.
        const QString extension = item.id.section(QLatin1Char('.'), -1).toLower();
        QPixmap pixmap;
        // A thumbnail needs a known image extension, a path and a local copy. If one is absent, or
        // the image cannot be decoded, the pixmap stays null and the drawn type icon is used.
        if (fcsImageExtensions().contains(extension) && !localPath.isEmpty() && item.fileData.isLocal) {
            QImageReader reader(localPath);
            // Scaling is requested before read() so that the reader delivers the image at tile
            // size. The size is fixed at 36 by 36, so a picture that is not square is stretched to
            // fit.
            reader.setScaledSize(QSize(36, 36));
            const QImage image = reader.read();
            if (!image.isNull())
                pixmap = QPixmap::fromImage(image);
        }
        picture->setPixmap(pixmap.isNull() ? fcsTypeIcon(extension, accent) : pixmap);
    }
    column->addWidget(picture, 0, Qt::AlignHCenter);
    column->addSpacing(4);
    auto *name = fcsText(item.name, 12, this);
    name->setObjectName(QStringLiteral("tileName"));
    name->setAlignment(Qt::AlignCenter);
    name->setWordWrap(true);
    // Leaves room for two lines; a longer wrapped name is cut off there, which keeps the tile
    // within its fixed height.
    name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2);
    QFont nf = name->font();
    nf.setWeight(QFont::Medium);
    name->setFont(nf);
    column->addWidget(name);
    if (!item.isFolder) {
        column->addSpacing(2);
        auto *row = new QHBoxLayout;
        row->setSpacing(4);
        row->addStretch(1);
        if (item.fileData.isCloud) {
            auto *cloud = new QLabel(this);
            cloud->setPixmap(workspaceIcon(WorkspaceIcon::Cloud, QColor(0x43A047), 12).pixmap(12, 12));
            row->addWidget(cloud);
        }
        if (item.fileData.isLocal) {
            auto *local = new QLabel(this);
            local->setPixmap(workspaceIcon(WorkspaceIcon::Note, QColor(0x1E88E5), 12).pixmap(12, 12));
            row->addWidget(local);
        }
        row->addWidget(fcsText(formatTileSize(item.fileData.size), 10, this));
        // The limit is 1024 * 1048576 = 1073741824 bytes. A file of exactly that size is not
        // marked; one byte more is.
        if (item.fileData.size > qint64(1024) * 1048576) {
            auto *large = fcsText(s.tooLarge(), 10, this);
            large->setStyleSheet(QStringLiteral("color:#d32f2f;"));
            row->addWidget(large);
        }
        row->addStretch(1);
        column->addLayout(row);
        // What keeps the file from the cloud: a refused upload (tried again) or a name that is
        // not text.
        const QString problem = item.fileData.badName ? s.fileNameNotSynced() : item.uploadError.isEmpty() ? QString() : s.fileUploadFailed();
        // A bad name takes precedence over an upload error, so a file with both shows only the
        // name problem. With neither, the text is empty and the line is left out.
        if (!problem.isEmpty()) {
            auto *mark = new QHBoxLayout;
            mark->setSpacing(2);
            mark->addStretch(1);
            const QColor colour(item.fileData.badName ? 0xEF6C00 : 0xD32F2F);
            auto *icon = new QLabel(this);
            icon->setPixmap(workspaceIcon(item.fileData.badName ? WorkspaceIcon::Info : WorkspaceIcon::CloudOff, colour, 12)
                                .pixmap(12, 12));
            mark->addWidget(icon);
            auto *text = fcsText(problem, 10, this);
            text->setObjectName(QStringLiteral("tileProblem"));
            text->setStyleSheet(QStringLiteral("color:%1;").arg(colour.name()));
            mark->addWidget(text);
            mark->addStretch(1);
            column->addLayout(mark);
            // The tile has room only for a short text, so the actual upload error is given in the
            // tooltip.
            setToolTip(item.fileData.badName ? s.fileNameNotSynced() : item.uploadError);
        }
    }
    column->addStretch(1);
}

// Asks for the selection only. The tile does not restyle itself; its selected look is set in the
// constructor, so it changes when the owner builds a new tile.
void FileCenterItem::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit selectRequested(m_item.id);
    QFrame::mousePressEvent(event);
}

// The base class is not called here, because QWidget's default double-click handler calls
// mousePressEvent(), which would request the selection a second time.
void FileCenterItem::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit openRequested(m_item.id);
}

// ---------------------------------------------------------------------------------------------

FileSyncCenter::FileSyncCenter(WorkspaceContext &context, FileCenter &center, bool isPhone, bool isPad,
                               int width, int height, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_center(&center)
    , m_isPhone(isPhone)
    , m_isPad(isPad)
{
    // The passed size is not used; rebuild() reads the widget's own width and height each time.
    Q_UNUSED(width)
    Q_UNUSED(height)
    setObjectName(QStringLiteral("fileSyncCenter"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The bar belongs to the outer layout rather than to m_body, so it survives rebuilds. It has
    // to exist before the first rebuild(), which shows or hides it.
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("fileSyncProgress"));
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    m_progress->hide();
    column->addWidget(m_progress);
    connect(&center, &FileCenter::progress, this, [this](int done, int total) {
        // A range of 0 to 0 would turn the bar into Qt's endless busy animation, so the maximum is
        // at least 1 even when the total is 0.
        m_progress->setRange(0, qMax(1, total));
        m_progress->setValue(done);
    });
    connect(&center, &FileCenter::conflictsKept, this, [this](const QStringList &copies) {
        m_context.ui().toast(this, S::currentOrEnglish().fileConflictKept() + copies.join(QStringLiteral(", ")),
                             ToastKind::Warning, 3000);
    });
    connect(&context.notes(), &NoteMachine::changed, this, &FileSyncCenter::rebuild);
    // The tiles' pictures are read from the data folder.
    connect(&context.notes(), &NoteMachine::localPathChanged, this, &FileSyncCenter::rebuild);
    rebuild();
}

// Replaces everything below the progress bar with widgets for the present state: a loading view
// while the FileCenter is busy, otherwise the top row, the tile grid and the hint.
void FileSyncCenter::rebuild()
{
    if (!m_center)
        return;
    // A rebuild can start from a signal of a widget inside the old body, such as a breadcrumb, so
    // deletion waits for the event loop. Hiding it at once takes it out of the layout's space, so
    // old and new body are not shown together.
    if (m_body) {
        m_body->hide();
        m_body->deleteLater();
    }
    // The cast relies on the constructor having installed a QVBoxLayout on this widget.
    auto *outer = static_cast<QVBoxLayout *>(layout());
    m_body = new QWidget(this);
    outer->addWidget(m_body, 1);
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    const S &s = S::currentOrEnglish();
    if (m_center->isBusy()) {
        m_progress->show();
        // Starts as an endless animation, until the first progress signal sets a real range.
        m_progress->setRange(0, 0);
        auto *loading = new Loading(qMax(0, width()), qMax(0, height() - 8), s.fileLoading(), m_body);
        loading->setObjectName(QStringLiteral("fileSyncLoading"));
        column->addWidget(loading, 1);
        // Leaving here means there are no tiles or breadcrumbs to click while busy. It also skips
        // the selection check below, so the selection survives the busy phase.
        return;
    }
    m_progress->hide();
    buildTop(column);

    const QList<FileCenter::FolderItem> items = m_center->getCurrentFolderContents();
    auto *scroll = new QScrollArea(m_body);
    scroll->setObjectName(QStringLiteral("fileCenterGrid"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *gridHost = new QWidget(scroll);
    auto *grid = new QGridLayout(gridHost);
    grid->setContentsMargins(0, 8, 0, 0);
    grid->setSpacing(8);
    // A tile is at most 200 wide and the gap is 8, so each column takes 208. The added 8 makes up
    // for the last column having no gap after it: a width of 824 gives 832 / 208 = 4 columns,
    // while 823 gives 3. Narrow widgets still get one.
    const int columns = qMax(1, (qMax(width(), 200) + 8) / 208);
    bool selectedShown = false;
    for (int i = 0; i < items.size(); ++i) {
        const FileCenter::FolderItem &item = items.at(i);
        const bool selected = item.id == m_selectedEntryId;
        selectedShown |= selected;
        const QString localPath = item.isFolder ? QString()
                                                : getLocalFileCenterPath(m_center->folder(), item.id);
        auto *tile = new FileCenterItem(item, selected, localPath, gridHost);
        connect(tile, &FileCenterItem::selectRequested, this, [this](const QString &id) {
            if (m_selectedEntryId == id)
                return;
            m_selectedEntryId = id;
            // Queued because the signal comes from inside the tile's mouse handler, and the
            // rebuild discards that tile. A press on the tile already selected has returned above,
            // so it causes no rebuild.
            QMetaObject::invokeMethod(this, &FileSyncCenter::rebuild, Qt::QueuedConnection);
        });
        // Opening and deleting are queued for the same reason: they can change the folder or show
        // a dialog, and should begin after the tile's event handler has finished.
        connect(tile, &FileCenterItem::openRequested, this, &FileSyncCenter::openEntry, Qt::QueuedConnection);
        connect(tile, &FileCenterItem::deleteRequested, this, &FileSyncCenter::deleteEntry, Qt::QueuedConnection);
        grid->addWidget(tile, i / columns, i % columns);
    }
    // The selected entry is no longer in this folder, so its id is dropped; otherwise it would be
    // selected again if it reappeared later.
    if (!selectedShown)
        m_selectedEntryId.clear();
    // Spare height goes to an empty row past the last tile and spare width to an empty column,
    // which packs the tiles at the top left. With 5 items in 4 columns, rows 0 and 1 are used and
    // row 5 / 4 + 1 = 2 stretches.
    grid->setRowStretch(int(items.size()) / columns + 1, 1);
    grid->setColumnStretch(columns, 1);
    scroll->setWidget(gridHost);
    column->addWidget(scroll, 1);
    if (items.isEmpty()) {
        auto *none = fcsText(s.noData(), 14, m_body);
        none->setObjectName(QStringLiteral("fileCenterNoData"));
        none->setAlignment(Qt::AlignCenter);
        column->addWidget(none);
        column->addSpacing(120);
    }
    auto *hint = fcsText(s.fileSyncHint(), 12, m_body);
    hint->setObjectName(QStringLiteral("fileSyncHint"));
    hint->setAlignment(Qt::AlignCenter);
    column->addWidget(hint);
}

// Builds the breadcrumbs, the used space and the refresh button into the given column. The widgets
// are parented to m_body, so rebuild() must have created the new body first.
void FileSyncCenter::buildTop(QVBoxLayout *column)
{
    const S &s = S::currentOrEnglish();
    const QColor accent = palette().color(QPalette::Highlight);
    auto *row = new QHBoxLayout;
    row->setSpacing(4);
    auto *crumbScroll = new QScrollArea(m_body);
    crumbScroll->setFrameShape(QFrame::NoFrame);
    crumbScroll->setFixedHeight(26);
    crumbScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    crumbScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *crumbHost = new QWidget(crumbScroll);
    auto *crumbs = new QHBoxLayout(crumbHost);
    crumbs->setContentsMargins(0, 0, 0, 0);
    crumbs->setSpacing(2);
    const QList<FileCenter::Breadcrumb> list = m_center->getFileCenterBreadcrumbs();
    for (int i = 0; i < list.size(); ++i) {
        QString name = list.at(i).name;
        // On phones and pads only the label of the root is replaced. Its path is still taken from
        // the list, so a click leads to the same folder.
        if (i == 0 && (m_isPad || m_isPhone))
            name = s.appSandbox() + QStringLiteral("/fileCenter");
        const bool last = i == list.size() - 1;
        auto *crumb = new QPushButton(name, crumbHost);
        crumb->setObjectName(QStringLiteral("breadcrumb"));
        crumb->setProperty("crumbPath", list.at(i).path);
        crumb->setFlat(true);
        QFont f = crumb->font();
        f.setPixelSize(13);
        crumb->setFont(f);
        crumb->setStyleSheet(last ? QStringLiteral("color:palette(text);border:none;")
                                  : QStringLiteral("color:%1;border:none;").arg(accent.name()));
        // The last crumb is the folder already shown, so it cannot be clicked.
        crumb->setEnabled(!last);
        const QString path = list.at(i).path;
        connect(crumb, &QPushButton::clicked, this, [this, path] {
            // The selection belongs to the folder being left, so it is cleared before the switch.
            m_selectedEntryId.clear();
            m_center->setCurrentFileCenterFolder(path);
        });
        crumbs->addWidget(crumb);
        if (!last) {
            auto *chevron = new QLabel(crumbHost);
            chevron->setPixmap(workspaceIcon(WorkspaceIcon::ArrowRight, accent, 16).pixmap(16, 16));
            crumbs->addWidget(chevron);
        }
    }
    crumbs->addStretch(1);
    crumbScroll->setWidget(crumbHost);
    crumbScroll->setWidgetResizable(true);
    row->addWidget(crumbScroll, 1);
    auto *space = fcsText(s.spaceUsed() + m_center->getFileCenterTotalSize(), 12, m_body);
    space->setObjectName(QStringLiteral("fileCenterSpaceUsed"));
    row->addWidget(space);
    auto *refresh = new QPushButton(s.refresh(), m_body);
    refresh->setObjectName(QStringLiteral("fileCenterRefresh"));
    refresh->setFlat(true);
    refresh->setIcon(workspaceIcon(WorkspaceIcon::Restore, accent, 16));
    refresh->setStyleSheet(QStringLiteral("color:%1;").arg(accent.name()));
    refresh->setToolTip(s.refreshTip());
    QPointer<FileCenter> center = m_center;
    connect(refresh, &QPushButton::clicked, this, [center] {
        if (center)
            center->updateFileCenter(false);
    });
    row->addWidget(refresh);
    column->addLayout(row);
}

// Runs from the event loop after the double click, so the folder may have changed since. The id is
// looked up again in the current contents, and an entry that has gone is ignored.
void FileSyncCenter::openEntry(const QString &id)
{
    if (!m_center)
        return;
    for (const FileCenter::FolderItem &item : m_center->getCurrentFolderContents()) {
        if (item.id != id)
            continue;
        if (item.isFolder) {
            m_selectedEntryId.clear();
            m_center->setCurrentFileCenterFolder(item.id);
            return;
        }
        openFile(id);
        return;
    }
}

// Opens a file in this order: bad names and files without a local copy end in a toast, images go
// to the built-in viewer, and the rest goes to the desktop's default program. The caller must have
// checked m_center, as openEntry() does.
void FileSyncCenter::openFile(const QString &id)
{
    const S &s = S::currentOrEnglish();
    if (m_center->fileCenterMap.value(id).badName) {
        m_context.ui().toast(this, s.fileNameNotSynced(), ToastKind::Warning, 3000);
        return;
    }
    const QString path = getLocalFileCenterPath(m_center->folder(), id);
    if (path.isEmpty()) {
        m_context.ui().toast(this, s.notExist(), ToastKind::Error, 3000);
        return;
    }
    static const QStringList viewable{"jpg", "jpeg", "png", "gif", "bmp", "webp", "svg", "ico", "tif", "tiff", "apng"};
    if (viewable.contains(id.section(QLatin1Char('.'), -1))) {
        const QImage image(path);
        // An image that cannot be decoded is not an error here; it falls through and is handed to
        // the desktop.
        if (!image.isNull()) {
            auto *viewer = new FullScreenImageViewer(image);
            // The viewer has no parent to own it, so it must delete itself when closed.
            viewer->setAttribute(Qt::WA_DeleteOnClose);
            viewer->showFullScreen();
            return;
        }
    }
    // The confirmation may be answered after this widget has been destroyed, so the callback
    // checks the guarded pointer before touching it.
    QPointer<FileSyncCenter> self(this);
    auto open = [self, path] {
        if (!self)
            return;
        // fromLocalFile() escapes the path. In a name such as "a#1.pdf", the part after "#" would
        // otherwise be read as a URL fragment.
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
            self->m_context.ui().toast(self, S::currentOrEnglish().failed() + QStringLiteral(": ")
                                                 + QFileInfo(path).fileName(),
                                       ToastKind::Error, 3000);
    };
    // The desktop may execute such a file instead of displaying it, so the user has to agree
    // first. Other files open straight away.
    if (isRunnableFile(path)) {
        m_context.ui().confirm(this, s.warning(), s.openRunnableConfirm() + QStringLiteral("\n\n") + s.fileLabel(id),
                               open);
        return;
    }
    open();
}

// After confirmation, removes the file from the FileCenter first and from the cloud second. The
// cloud step runs only if the first succeeded, and each outcome is reported in a toast.
void FileSyncCenter::deleteEntry(const QString &id)
{
    if (!m_center)
        return;
    const S &s = S::currentOrEnglish();
    // The dialog shows only the last part of the id, "b.png" for "a/b.png"; the deletion itself
    // uses the full id.
    QString name = id.section(QLatin1Char('/'), -1);
    QPointer<FileCenter> center = m_center;
    QPointer<FileSyncCenter> self(this);
    WorkspaceContext *context = &m_context;
    // The anchor is chosen now, with the workspace's own preferred over this widget, so the
    // callbacks can report a result without using `this`.
    QPointer<QWidget> anchor = m_context.toastAnchor ? m_context.toastAnchor.data() : static_cast<QWidget *>(this);
    m_context.ui().confirm(this, s.confirmDelete(),
                           s.deleteSingleFileConfirm() + QStringLiteral("\n\n") + s.fileLabel(name),
                           [center, context, anchor, id] {
                               if (!center)
                                   return;
                               QString reason;
                               // On failure the reason is shown and the cloud copy is left alone.
                               if (!center->deleteFileFromFileCenter(id, &reason)) {
                                   context->ui().toast(anchor, S::currentOrEnglish().failed() + QStringLiteral(": ") + reason,
                                                       ToastKind::Error, 3000);
                                   return;
                               }
                               center->deleteFileInCloud(id, true, [context, anchor, id](const QVariantMap &result) {
                                   // Any status other than "OK" counts as a failure, including a
                                   // result with no status at all, since a missing key yields an
                                   // empty string.
                                   const bool ok = result.value(QStringLiteral("status")).toString() == QLatin1String("OK");
                                   const S &texts = S::currentOrEnglish();
                                   if (ok)
                                       context->ui().toast(anchor, texts.deletedFile(id), ToastKind::Success, 3000);
                                   else
                                       context->ui().toast(anchor, texts.failed() + QStringLiteral(": ")
                                                                       + result.value(QStringLiteral("msg")).toString(),
                                                           ToastKind::Error, 3000);
                               });
                           });
}

#include "moc_file_sync_center.cpp"
