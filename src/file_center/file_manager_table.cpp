/*
 * Shows the file centre's attachment records as a table that can be filtered, sorted, paged and
 * ticked, and opens, uploads, downloads and deletes files from its cells. The centre's
 * fileManagerMap is copied into FileDataSource's full list, filtered and sorted there, then cut to
 * one page by FileManagerModel, which FileManagerTable draws. FileDataSource::changed drives
 * redraw(), while page changes call it directly. Ticks live in the filtered list and are carried
 * over by file name when it is rebuilt. Slow work answers through callbacks that check guarded
 * pointers before they touch the table.
 */
#include "file_center/file_manager_table.h"

#include "editor/components/full_screen_image_viewer.h"
#include "file_center/file_center.h"
#include "file_center/file_sync_center.h"
#include "l10n/s.h"
#include "store/note_machine.h"
#include "workspace/note_opener.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_icons.h"
#include "workspace/workspace_ui.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

// Expects the extension without its dot and ignores case, so "JPG" gives "image"; an empty or
// unlisted one gives "other". The names returned are also the values of the type filter, so both
// must change together.
QString fileCategory(const QString &type)
{
    static const QStringList image{"jpg", "jpeg", "png", "gif", "bmp", "webp", "svg", "ico", "tif", "tiff", "apng"};
    static const QStringList video{"avi", "mov", "wmv", "flv", "mkv", "webm", "3gp", "mp4", "asf", "asx", "rm", "rmvb", "m4v"};
    static const QStringList audio{"wav", "flac", "opus", "mp3", "aac", "amr", "pcm", "m4a"};
    static const QStringList file{"pdf", "doc", "docx", "xls", "xlsx", "ppt", "pptx", "txt", "md", "csv", "rtf", "odt", "ods", "odp"};
    const QString t = type.toLower();
    if (image.contains(t))
        return QStringLiteral("image");
    if (video.contains(t))
        return QStringLiteral("video");
    if (audio.contains(t))
        return QStringLiteral("audio");
    if (file.contains(t))
        return QStringLiteral("file");
    return QStringLiteral("other");
}

// Units are steps of 1024, and the limits are tested on the bytes before dividing. So 1023 gives
// "1023B", 1536 gives "1.5KB" and 5242880 gives "5.0MB".
QString formatFileSize(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral("B");
    if (bytes < 1048576)
        return QString::number(double(bytes) / 1024.0, 'f', 1) + QStringLiteral("KB");
    if (bytes < 1073741824)
        return QString::number(double(bytes) / 1048576.0, 'f', 1) + QStringLiteral("MB");
    return QString::number(double(bytes) / 1073741824.0, 'f', 1) + QStringLiteral("GB");
}

// Pages count from 0, and the window runs from first up to but not including end. With 95 files,
// 30 per page and page 3, first is 90, end is 95, pages is (95 + 29) / 30 = 4, and the numbers
// shown are 91 to 95. A page size below 1 counts as 1, which keeps the division valid.
PageWindow PageWindow::of(int count, int rowsPerPage, int page)
{
    PageWindow w;
    const int r = qMax(1, rowsPerPage);
    const int p = qMax(0, page);
    w.first = qMin(p * r, count);
    w.end = qMin(p * r + r, count);
    w.pages = (count + r - 1) / r;
    // The shown numbers count from 1, unlike first and end; an empty list reads "0-0 / 0" instead
    // of starting at 1.
    w.firstNumber = count == 0 ? 0 : p * r + 1;
    w.lastNumber = qBound(0, p * r + r, count);
    return w;
}

QString PageWindow::rangeText(int count) const
{
    return QStringLiteral("%1-%2 / %3").arg(firstNumber).arg(lastNumber).arg(count);
}

// ---------------------------------------------------------------------------------------------

FileDataSource::FileDataSource(FileCenter &center, QObject *parent)
    : QObject(parent)
    , m_center(&center)
{
    // Nobody is connected yet, so the signal of this first fill reaches no one; the table draws
    // itself at the end of its own constructor.
    refreshData();
}

// Rebuilds both lists from the centre's map. Call it after anything that changes the map, since
// the items here are copies and do not follow it. If the centre is gone, the lists end up empty.
void FileDataSource::refreshData()
{
    // Ticks are read from the filtered list because setSelected() and selectAll() write only
    // there; the flags in m_all may be out of date.
    QSet<QString> selected;
    for (const FileItem &item : std::as_const(m_filtered)) {
        if (item.selected)
            selected.insert(item.fileName);
    }
    m_all.clear();
    if (m_center) {
        for (const QString &key : m_center->fileManagerMap.keys()) {
            const AttachmentRecord r = m_center->fileManagerMap.value(key);
            // The map key is the file's identity for ticks, hovering and actions. The record's
            // name is for display, and the key stands in when it is empty.
            m_all << FileItem{key, r.name.isEmpty() ? key : r.name, r.type, r.size, r.isCloud, r.isLocal, r.note, r.alt,
                              selected.contains(key)};
        }
    }
    filterNow();
    sortNow();
    emit changed();
}

// Takes the four conditions together and rebuilds the filtered list from m_all. An empty type,
// storage or relation means "all"; an empty search matches everything.
void FileDataSource::applyFilters(const QString &type, const QString &storage, const QString &relation,
                                  const QString &search)
{
    m_type = type.isEmpty() ? QStringLiteral("all") : type;
    m_storage = storage.isEmpty() ? QStringLiteral("all") : storage;
    m_relation = relation.isEmpty() ? QStringLiteral("all") : relation;
    m_search = search;
    // Selections of rows a filter hides are dropped.
    QSet<QString> selected;
    for (const FileItem &item : std::as_const(m_filtered)) {
        if (item.selected)
            selected.insert(item.fileName);
    }
    // Brings the flags in m_all up to date before filterNow() copies from it. A row that was
    // already hidden is not in the set, so it comes back unticked.
    for (FileItem &item : m_all)
        item.selected = selected.contains(item.fileName);
    filterNow();
    sortNow();
    emit changed();
}

// A row has to pass each condition in turn. The list is built in the order of m_all, so callers
// run sortNow() afterwards to restore the chosen order.
void FileDataSource::filterNow()
{
    m_filtered.clear();
    const QString needle = m_search.toLower();
    for (const FileItem &item : std::as_const(m_all)) {
        if (m_type != QLatin1String("all") && fileCategory(item.type) != m_type)
            continue;
        // Relation asks whether the item names a note: "yes" drops rows without one, "no" drops
        // rows with one, and other values drop nothing.
        if (m_relation == QLatin1String("yes") && item.note.isEmpty())
            continue;
        if (m_relation == QLatin1String("no") && !item.note.isEmpty())
            continue;
        // A file that is both in the cloud and local matches neither of the two storage filters
        // and shows only under "all".
        if (m_storage == QLatin1String("cloudOnly") && !(item.isCloud && !item.isLocal))
            continue;
        if (m_storage == QLatin1String("localOnly") && !(item.isLocal && !item.isCloud))
            continue;
        // The search ignores case and is satisfied by a hit in any one of the display name, the
        // file name or the alt text.
        if (!needle.isEmpty() && !item.name.toLower().contains(needle) && !item.fileName.toLower().contains(needle)
            && !item.alt.toLower().contains(needle))
            continue;
        m_filtered << item;
    }
}

// Sorts the filtered list in place. A negative column means no sort was chosen, and the order of
// m_all stays.
void FileDataSource::sortNow()
{
    if (m_sortColumn < 0)
        return;
    const int column = m_sortColumn;
    const bool ascending = m_sortAscending;
    auto key = [column](const FileItem &item) -> QVariant {
        switch (column) {
        case ByName: return item.name;
        case ByType: return item.type;
        case BySize: return item.size;
        case ByCloud: return item.isCloud ? QStringLiteral("Yes") : QStringLiteral("No");
        // The yes and no states sort as text, so ascending order puts "No" before "Yes".
        default: return item.isLocal ? QStringLiteral("Yes") : QStringLiteral("No");
        }
    };
    // Descending order swaps the two operands instead of negating the result. Equal rows then
    // still compare as equal, which std::stable_sort needs, and keep their relative order in both
    // directions.
    std::stable_sort(m_filtered.begin(), m_filtered.end(), [&](const FileItem &a, const FileItem &b) {
        const QVariant ka = key(ascending ? a : b);
        const QVariant kb = key(ascending ? b : a);
        // Sizes are compared as numbers; as text, 1000 would come before 999.
        if (column == BySize)
            return ka.toLongLong() < kb.toLongLong();
        return ka.toString() < kb.toString();
    });
}

// Sorts the list as it stands, so rows that tie keep the order of the sort before. That lasts
// until a refresh or a filter change rebuilds the list from m_all.
void FileDataSource::sort(int column, bool ascending)
{
    m_sortColumn = column;
    m_sortAscending = ascending;
    sortNow();
    emit changed();
}

// Covers the filtered rows of every page, not just the one on show. Rows hidden by a filter are
// not touched.
void FileDataSource::selectAll(bool value)
{
    for (FileItem &item : m_filtered)
        item.selected = value;
    emit changed();
}

void FileDataSource::setSelected(const QString &fileName, bool value)
{
    for (FileItem &item : m_filtered) {
        // The signal goes out only on a real change, as each one makes the table redraw.
        if (item.fileName == fileName && item.selected != value) {
            item.selected = value;
            emit changed();
        }
    }
}

// Returns map keys, not display names, in the order shown and across pages. Rows hidden by a
// filter are never among them.
QStringList FileDataSource::getSelectedFiles() const
{
    QStringList names;
    for (const FileItem &item : m_filtered) {
        if (item.selected)
            names << item.fileName;
    }
    return names;
}

// An empty name means that no file is hovered. The early return matters because each signal
// rebuilds the visible page, and the mouse may enter the same cell again.
void FileDataSource::setHoveredFile(const QString &fileName)
{
    if (fileName == m_hovered)
        return;
    m_hovered = fileName;
    emit changed();
}

// ---------------------------------------------------------------------------------------------

FileManagerModel::FileManagerModel(FileDataSource &source, QObject *parent)
    : QAbstractTableModel(parent)
    , m_source(source)
{
    reload();
}

// Worked out afresh from the source's current row count, so it can differ from the rows held here
// until reload() has run.
PageWindow FileManagerModel::window() const
{
    return PageWindow::of(int(m_source.filteredFiles().size()), m_rowsPerPage, m_page);
}

// The reset in reload() makes the view drop its cell widgets, so a caller has to run the table's
// redraw() afterwards to get the action icons back. The page is kept from going below 0 but has no
// upper limit here; past the end it holds no rows.
void FileManagerModel::setPage(int rowsPerPage, int page)
{
    m_rowsPerPage = rowsPerPage;
    m_page = qMax(0, page);
    reload();
}

// Copies the current page out of the source. The copies stay as they are until the next call, even
// if the source changes meanwhile.
void FileManagerModel::reload()
{
    beginResetModel();
    const PageWindow w = window();
    m_rows = m_source.filteredFiles().mid(w.first, w.end - w.first);
    endResetModel();
}

// The pointer leads into the page's own rows and is good only until the next reload(). Copy the
// item if anything in between may redraw the table. A row outside the page gives null.
const FileItem *FileManagerModel::itemAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? &m_rows.at(row) : nullptr;
}

// Rows have no children, so a valid parent has to report 0, as Qt expects of table models.
int FileManagerModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int FileManagerModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FileManagerModel::data(const QModelIndex &index, int role) const
{
    const FileItem *item = index.isValid() ? itemAt(index.row()) : nullptr;
    if (!item)
        return {};
    const S &s = S::currentOrEnglish();
    if (role == Qt::CheckStateRole && index.column() == Check)
        return item->selected ? Qt::Checked : Qt::Unchecked;
    // Answers for any column of the row with the file name, the key under which the centre knows
    // the file.
    if (role == Qt::UserRole)
        return item->fileName;
    // The column is not checked, so the whole row is tinted although only the name cell triggers
    // hovering.
    if (role == Qt::BackgroundRole && item->fileName == m_source.hoveredFile())
        return QPalette().color(QPalette::AlternateBase);
    if (role == Qt::ToolTipRole) {
        switch (index.column()) {
        case Actions: return s.copyFileLinkTooltip();
        default: return {};
        }
    }
    if (role == Qt::DecorationRole) {
        switch (index.column()) {
        case Cloud:
            return item->isCloud ? workspaceIcon(WorkspaceIcon::Cloud, QColor(0x43A047), 16)
                                 : workspaceIcon(WorkspaceIcon::CloudOff, QColor(0x9E9E9E), 16);
        case Local:
            return item->isLocal ? workspaceIcon(WorkspaceIcon::Note, QColor(0x1E88E5), 16)
                                 : workspaceIcon(WorkspaceIcon::Export, QColor(0x9E9E9E), 16);
        default: return {};
        }
    }
    if (role == Qt::ForegroundRole && (index.column() == Name || index.column() == Note))
        return QPalette().color(QPalette::Link);
    if (role != Qt::DisplayRole)
        return {};
    // The cloud, local, check and action columns fall to the default and carry no text; they show
    // an icon, a check box or a cell widget instead.
    switch (index.column()) {
    case Name: return item->name;
    case Type: return item->type.toUpper();
    case Size: return formatFileSize(item->size);
    case Note: return item->note;
    case Alt: return item->alt;
    default: return {};
    }
}

// Accepts nothing but the tick of the check column. The page holds copies, so the new state goes
// into the row here and into the source, whose signal then redraws the table. A partly checked
// value counts as unticked.
bool FileManagerModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const FileItem *item = index.isValid() ? itemAt(index.row()) : nullptr;
    if (!item || index.column() != Check || role != Qt::CheckStateRole)
        return false;
    const bool checked = value.toInt() == Qt::Checked;
    m_rows[index.row()].selected = checked;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    m_source.setSelected(item->fileName, checked);
    return true;
}

Qt::ItemFlags FileManagerModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == Check)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

// Columns without a case, such as the check column, have an empty header, and the row header has
// no text at all.
QVariant FileManagerModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    const S &s = S::currentOrEnglish();
    if (role == Qt::ToolTipRole && section == Name)
        return s.sort1();
    if (role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Name: return s.fileName();
    case Type: return s.fileType();
    case Size: return s.size();
    case Cloud: return s.cloudStatus();
    case Local: return s.localStatus();
    case Note: return s.connection() + QStringLiteral("ID");
    case Alt: return s.alt();
    case Actions: return QStringLiteral("操作");
    default: return {};
    }
}

// ---------------------------------------------------------------------------------------------

namespace {

// The two lists run in parallel and must have the same length. The text is what the user sees; the
// value becomes the item's data, which the filters read through currentData(), so translations
// never reach the filter code.
QComboBox *fmtCombo(const QStringList &values, const QStringList &texts, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    for (int i = 0; i < values.size(); ++i)
        box->addItem(texts.at(i), values.at(i));
    return box;
}

// Plain text keeps Qt from reading a label that looks like markup as rich text.
QLabel *fmtLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// Builds the source first, then the model that refers to it, then the widgets, and connects the
// signals last. Both helpers are children of the table.
FileManagerTable::FileManagerTable(WorkspaceContext &context, FileCenter &center, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_center(&center)
{
    setObjectName(QStringLiteral("fileManagerTable"));
    const S &s = S::currentOrEnglish();
    m_source = new FileDataSource(center, this);
    m_model = new FileManagerModel(*m_source, this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QHBoxLayout;
    bar->addWidget(fmtLabel(s.type() + QLatin1Char(':'), this));
    m_type = fmtCombo({"all", "image", "video", "audio", "file", "other"},
                      {s.all1(), s.image(), s.video(), s.audio(), s.file(), s.other()}, this);
    m_type->setObjectName(QStringLiteral("typeFilter"));
    bar->addWidget(m_type);
    bar->addWidget(fmtLabel(s.hasRelation() + QLatin1Char(':'), this));
    m_relation = fmtCombo({"all", "yes", "no"}, {s.all1(), s.yes(), s.no()}, this);
    m_relation->setObjectName(QStringLiteral("relationFilter"));
    bar->addWidget(m_relation);
    bar->addWidget(fmtLabel(s.storageStatus() + QLatin1Char(':'), this));
    m_storage = fmtCombo({"all", "cloudOnly", "localOnly"}, {s.all1(), s.cloudOnly(), s.localOnly()}, this);
    m_storage->setObjectName(QStringLiteral("storageFilter"));
    bar->addWidget(m_storage);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("fileSearch"));
    m_search->setPlaceholderText(s.search2() + s.fileName() + QLatin1Char('/') + s.alt());
    m_search->setClearButtonEnabled(true);
    m_search->addAction(workspaceIcon(WorkspaceIcon::Search, palette().color(QPalette::Text), 16),
                        QLineEdit::LeadingPosition);
    bar->addWidget(m_search, 1);
    auto *remove = new QPushButton(s.delete_(), this);
    remove->setObjectName(QStringLiteral("deleteSelected"));
    remove->setFixedSize(60, 24);
    bar->addWidget(remove);
    m_space = fmtLabel(QString(), this);
    m_space->setObjectName(QStringLiteral("tableSpaceUsed"));
    bar->addWidget(m_space);
    column->addLayout(bar);

    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("fileTableView"));
    m_view->setModel(m_model);
    m_view->setMinimumWidth(300);
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setDefaultSectionSize(32);
    m_view->horizontalHeader()->setFixedHeight(42);
    m_view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_view->horizontalHeader()->setStretchLastSection(true);
    m_view->setColumnWidth(FileManagerModel::Check, 32);
    m_view->setColumnWidth(FileManagerModel::Name, 180);
    m_view->setColumnWidth(FileManagerModel::Note, 150);
    // The view's own selection is off because the ticks in the items are the selection that
    // deleting works on.
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    // Without tracking, the entered signal used for hovering would come only while a mouse button
    // is held.
    m_view->setMouseTracking(true);
    // No cell opens an editor, yet the check boxes still toggle, since the delegate handles those
    // clicks by itself.
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    column->addWidget(m_view, 1);
    auto *empty = fmtLabel(s.noData(), m_view->viewport());
    empty->setObjectName(QStringLiteral("tableNoData"));
    empty->setAlignment(Qt::AlignCenter);
    // The label sits in the viewport without a layout, so it is shown or hidden and fitted to the
    // viewport's size at each model reset.
    connect(m_model, &QAbstractItemModel::modelReset, empty, [this, empty] {
        empty->setVisible(m_model->rowCount() == 0);
        empty->setGeometry(m_view->viewport()->rect());
    });

    auto *footer = new QHBoxLayout;
    m_chip = fmtLabel(QString(), this);
    m_chip->setObjectName(QStringLiteral("selectedChip"));
    m_chip->setStyleSheet(QStringLiteral("color:#4527a0;background:#ede7f6;padding:2px 6px;border-radius:4px;"));
    footer->addWidget(m_chip);
    footer->addStretch(1);
    footer->addWidget(fmtLabel(s.perPage(), this));
    m_perPage = fmtCombo({"30", "50", "100"}, {"30", "50", "100"}, this);
    m_perPage->setObjectName(QStringLiteral("rowsPerPage"));
    footer->addWidget(m_perPage);
    m_range = fmtLabel(QString(), this);
    m_range->setObjectName(QStringLiteral("pageRange"));
    footer->addWidget(m_range);
    m_prev = new QToolButton(this);
    m_prev->setObjectName(QStringLiteral("previousPage"));
    m_prev->setText(QStringLiteral("<"));
    m_next = new QToolButton(this);
    m_next->setObjectName(QStringLiteral("nextPage"));
    m_next->setText(QStringLiteral(">"));
    footer->addWidget(m_prev);
    footer->addWidget(m_next);
    column->addLayout(footer);

    // Connected only now that the boxes are filled: adding the first item changes the current
    // index, and applyFilters() reads all four widgets.
    auto filterChanged = [this] { applyFilters(); };
    connect(m_type, &QComboBox::currentIndexChanged, this, filterChanged);
    connect(m_relation, &QComboBox::currentIndexChanged, this, filterChanged);
    connect(m_storage, &QComboBox::currentIndexChanged, this, filterChanged);
    connect(m_search, &QLineEdit::textChanged, this, filterChanged);
    connect(m_perPage, &QComboBox::currentIndexChanged, this,
            [this] { setRowsPerPage(m_perPage->currentData().toInt()); });
    connect(m_prev, &QToolButton::clicked, this, &FileManagerTable::previousPage);
    connect(m_next, &QToolButton::clicked, this, &FileManagerTable::nextPage);
    connect(remove, &QPushButton::clicked, this, &FileManagerTable::deleteSelected);
    connect(m_view, &QTableView::clicked, this, &FileManagerTable::activate);
    // Entering a cell of another column passes an empty name, which clears the highlight.
    connect(m_view, &QTableView::entered, this, [this](const QModelIndex &index) {
        const FileItem *item = m_model->itemAt(index.row());
        m_source->setHoveredFile(item && index.column() == FileManagerModel::Name ? item->fileName : QString());
    });
    m_view->horizontalHeader()->setSectionsClickable(true);
    // The check header toggles ticks and the sortable headers set the order; the remaining columns
    // ignore the click.
    connect(m_view->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (section == FileManagerModel::Check) {
            const PageWindow w = m_model->window();
            // The page on show decides the direction, while selectAll() applies it to the rows of
            // all pages. If each of its rows is ticked, the ticks are cleared; one unticked row,
            // or an empty page, means tick.
            bool all = w.end > w.first;
            for (int i = w.first; i < w.end; ++i)
                all &= m_source->filteredFiles().at(i).selected;
            m_source->selectAll(!all);
            return;
        }
        // Model columns and sort keys are separate numberings, and this table joins them. A new
        // sortable column needs an entry here and a case in sortNow().
        static const QHash<int, int> keys{{FileManagerModel::Name, FileDataSource::ByName},
                                          {FileManagerModel::Type, FileDataSource::ByType},
                                          {FileManagerModel::Size, FileDataSource::BySize},
                                          {FileManagerModel::Cloud, FileDataSource::ByCloud},
                                          {FileManagerModel::Local, FileDataSource::ByLocal}};
        if (!keys.contains(section))
            return;
        const int key = keys.value(section);
        // A second click on the same column turns the order round; a new column starts ascending.
        const bool ascending = m_source->sortColumn() == key ? !m_source->sortAscending() : true;
        m_source->sort(key, ascending);
        // The view does no sorting itself, as that would see one page only, so the arrow has to be
        // set by hand.
        m_view->horizontalHeader()->setSortIndicatorShown(true);
        m_view->horizontalHeader()->setSortIndicator(section, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    });
    connect(m_source, &FileDataSource::changed, this, &FileManagerTable::redraw);
    // A rebuild of the attachment map that ends while the table is shown.
    connect(&center, &FileCenter::fileManagerUpdated, m_source, &FileDataSource::refreshData);
    redraw();
}

// Reloads the page, then rebuilds what depends on it: range text, page buttons, totals and the
// icons of each row. It must follow each model reset, because a reset discards the cell widgets.
void FileManagerTable::redraw()
{
    // Keeps a signal raised during the rebuild from starting a second one inside it.
    if (m_redrawing)
        return;
    m_redrawing = true;
    m_model->reload();
    const S &s = S::currentOrEnglish();
    const int count = int(m_source->filteredFiles().size());
    const PageWindow w = m_model->window();
    m_range->setText(w.rangeText(count));
    m_prev->setEnabled(m_model->currentPage() >= 1);
    // Pages count from 0, so with 4 pages the button goes off at page 3. An empty list has 0 pages
    // and switches it off as well.
    m_next->setEnabled(m_model->currentPage() < w.pages - 1);
    // Sums the filtered files of all pages, so the figure follows the filters but not the paging.
    qint64 total = 0;
    for (const FileItem &item : m_source->filteredFiles())
        total += item.size;
    m_space->setText(s.spaceUsed() + formatFileSize(total));
    const int selected = int(m_source->getSelectedFiles().size());
    m_chip->setVisible(selected > 0);
    m_chip->setText(QStringLiteral("[") + s.selected() + QStringLiteral("：") + QString::number(selected) + s.items()
                    + QStringLiteral("]"));
    // The copy and delete icons of each row.
    for (int row = 0; row < m_model->rowCount(); ++row) {
        // The handlers below take the name by value, since row numbers and item pointers change
        // with the next reload.
        const QString name = m_model->itemAt(row)->fileName;
        auto *cell = new QWidget(m_view);
        auto *icons = new QHBoxLayout(cell);
        icons->setContentsMargins(2, 0, 2, 0);
        icons->setSpacing(4);
        auto *copy = new QToolButton(cell);
        copy->setObjectName(QStringLiteral("copyReference"));
        copy->setAutoRaise(true);
        copy->setIcon(workspaceIcon(WorkspaceIcon::Copy, palette().color(QPalette::Text), 16));
        copy->setToolTip(s.copyFileLinkTooltip());
        auto *remove = new QToolButton(cell);
        remove->setObjectName(QStringLiteral("deleteRow"));
        remove->setAutoRaise(true);
        remove->setIcon(workspaceIcon(WorkspaceIcon::Delete, palette().color(QPalette::Text), 16));
        remove->setToolTip(s.deleteFileTooltip());
        icons->addWidget(copy);
        icons->addWidget(remove);
        icons->addStretch(1);
        connect(copy, &QToolButton::clicked, this, [this, name] {
            if (!m_center)
                return;
            m_context.ui().setClipboardText(m_center->getFullFilePath(name));
            m_context.ui().toast(this, S::currentOrEnglish().copiedFile(), ToastKind::Success, 1000);
        });
        // Queued, so that the button's click has been fully handled before deleteOne() starts; a
        // redraw replaces the cells, this button included.
        connect(remove, &QToolButton::clicked, this, [this, name] { deleteOne(name); }, Qt::QueuedConnection);
        m_view->setIndexWidget(m_model->index(row, FileManagerModel::Actions), cell);
    }
    m_redrawing = false;
}

// The page goes back to 0 before the filter is applied, because the source's signal redraws at
// once and should find the first page. In the other order the redraw would use the old page, and
// the reset by setPage() would leave the rows without icons.
void FileManagerTable::applyFilters()
{
    m_model->setPage(m_model->rowsPerPage(), 0);
    m_source->applyFilters(m_type->currentData().toString(), m_storage->currentData().toString(),
                           m_relation->currentData().toString(), m_search->text());
}

// Filtering follows from the field's textChanged signal, so setting the text it already has does
// nothing.
void FileManagerTable::setSearchText(const QString &text)
{
    m_search->setText(text);
}

void FileManagerTable::nextPage()
{
    const PageWindow w = m_model->window();
    // Also holds for an empty list, where pages is 0 and page 0 is already past the limit of -1.
    if (m_model->currentPage() >= w.pages - 1)
        return;
    m_model->setPage(m_model->rowsPerPage(), m_model->currentPage() + 1);
    redraw();
}

void FileManagerTable::previousPage()
{
    if (m_model->currentPage() < 1)
        return;
    m_model->setPage(m_model->rowsPerPage(), m_model->currentPage() - 1);
    redraw();
}

// Returns to the first page, since the old page number would point at other rows under the new
// size. Zero or less, which is also what a box without a current item yields, is ignored.
void FileManagerTable::setRowsPerPage(int rows)
{
    if (rows <= 0)
        return;
    m_model->setPage(rows, 0);
    // The box stores its values as text, hence the conversion. A size it does not offer, such as
    // 20, still takes effect and leaves the box as it is.
    const int index = m_perPage->findData(QString::number(rows));
    if (index >= 0 && index != m_perPage->currentIndex()) {
        // Without the blocker the box's signal would call this method again.
        const QSignalBlocker block(m_perPage);
        m_perPage->setCurrentIndex(index);
    }
    redraw();
}

// What a click does depends on the column: the name opens the file, the cloud icon uploads a file
// that is not there yet, the local icon fetches a missing one, and the note cell opens the linked
// note.
void FileManagerTable::activate(const QModelIndex &index)
{
    const FileItem *item = m_model->itemAt(index.row());
    if (!item || !m_center)
        return;
    // A copy, because the calls below may refresh the source and reload the page, which would
    // leave the pointer dangling.
    const FileItem row = *item;
    switch (index.column()) {
    case FileManagerModel::Name:
        openFile(row.fileName, true);
        break;
    case FileManagerModel::Cloud:
        if (!row.isCloud) {
            // An upload needs a local file to read from; without one the user gets a message and
            // nothing starts.
            if (m_center->getLocalFilePath(row.fileName).isEmpty()) {
                m_context.ui().toast(this, S::currentOrEnglish().noData(), ToastKind::Error, 3000);
                return;
            }
            m_center->updateFileData(row.fileName, true, std::nullopt, true,
                                     [self = QPointer<FileManagerTable>(this)] {
                                         if (self)
                                             self->m_source->refreshData();
                                     });
            // Reads the map now for what has already changed; the callback above reads it again
            // when the upload reports back.
            m_source->refreshData();
        }
        break;
    case FileManagerModel::Local:
        // With view set to false the file is fetched but not opened.
        if (!row.isLocal)
            openFile(row.fileName, false);
        break;
    case FileManagerModel::Note:
        if (!row.note.isEmpty())
            m_context.opener().open(row.note, NoteOpener::Options{});
        break;
    default:
        break;
    }
}

// Last step for a file that is on disk. Without view it only reports success; otherwise images go
// to the built-in viewer and the rest to the system's default program.
void FileManagerTable::showLocal(const QString &path, bool view)
{
    const S &s = S::currentOrEnglish();
    if (!view) {
        m_context.ui().toast(this, s.success(), ToastKind::Success, 3000);
        return;
    }
    if (fileCategory(getFileType(path)) == QLatin1String("image")) {
        const QImage image(path);
        // An image that Qt cannot decode gives a null QImage and falls through to the system's
        // program.
        if (!image.isNull()) {
            auto *viewer = new FullScreenImageViewer(image);
            // The viewer has no parent, so it has to delete itself on closing.
            viewer->setAttribute(Qt::WA_DeleteOnClose);
            viewer->showFullScreen();
            return;
        }
    }
    QPointer<FileManagerTable> self(this);
    // Takes the path by value and guards the table, because the confirmation may call it after
    // this method has returned.
    auto open = [self, path] {
        if (self && !QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
            self->m_context.ui().toast(self, S::currentOrEnglish().failed() + QStringLiteral(": ")
                                                 + QFileInfo(path).fileName(),
                                       ToastKind::Error, 3000);
    };
    // A runnable file would be started by opening it, so the user is asked first.
    if (isRunnableFile(path)) {
        m_context.ui().confirm(this, s.warning(),
                               s.openRunnableConfirm() + QStringLiteral("\n\n") + s.fileLabel(QFileInfo(path).fileName()),
                               open);
        return;
    }
    open();
}

// Prefers the local copy and downloads only if there is none. It uses m_center unchecked;
// activate() has tested it before calling.
void FileManagerTable::openFile(const QString &fileName, bool view)
{
    const S &s = S::currentOrEnglish();
    const QString local = m_center->getLocalFilePath(fileName);
    if (!local.isEmpty())
        return showLocal(local, view);
    const QString address = m_center->getOssFilePath(fileName);
    if (address.isEmpty() || !m_center->api()) {
        m_context.ui().toast(this, s.noData(), ToastKind::Error, 3000);
        return;
    }
    // A range of 0 to 0 shows a busy bar, as no progress is known, and the null button text leaves
    // out the cancel button. Closing the dialog does not stop the download.
    auto *dialog = new QProgressDialog(s.downloading() + QStringLiteral("..."), QString(), 0, 0, this);
    dialog->setObjectName(QStringLiteral("downloadDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setMinimumDuration(0);
    dialog->show();
    QPointer<QProgressDialog> guard(dialog);
    QPointer<FileManagerTable> self(this);
    QPointer<FileCenter> center = m_center;
    // Shared by all copies of the callback, so that only the first answer is acted on; a repeated
    // one could otherwise open the file twice.
    auto answered = std::make_shared<bool>(false);
    m_center->api()->downloadFileFromUrl(
        m_center->notes(), address,
        [self, guard, center, fileName, view, answered](bool ok, const QString &path, const QString &message) {
            // The dialog deletes itself on closing, so it may be gone already if the user closed
            // it.
            if (guard)
                guard->close();
            if (*answered)
                return;
            *answered = true;
            if (!ok) {
                if (self)
                    self->m_context.ui().toast(self, S::currentOrEnglish().downloadFailedRetry() + QStringLiteral(" : ") + message,
                                               ToastKind::Error, 3000);
                return;
            }
            // Stands before refreshData(), which reads the centre's map, and runs even if the
            // table was closed during the download.
            if (center)
                center->updateFileData(fileName, std::nullopt, true, false);
            if (self) {
                self->m_source->refreshData();
                self->showLocal(path, view);
            }
        });
}

// Asks, deletes and then reads the map again whether or not the deletion worked. The table is
// checked in both callbacks, as it may be closed while the question is open or the deletion is
// running.
void FileManagerTable::deleteOne(const QString &fileName)
{
    if (!m_center)
        return;
    const S &s = S::currentOrEnglish();
    const AttachmentRecord record = m_center->fileManagerMap.value(fileName);
    // A file missing from the map gives an empty record, and its file name is then shown.
    const QString display = record.name.isEmpty() ? fileName : record.name;
    QString message = s.deleteSingleFileConfirm() + QStringLiteral("\n\n") + s.fileLabel(display);
    // A file linked to a note gets an extra line of warning in the question.
    if (!record.note.isEmpty())
        message += QStringLiteral("\n\n") + s.attachmentReferencedConfirm();
    QPointer<FileManagerTable> self(this);
    m_context.ui().confirm(this, s.confirmDelete(), message, [self, fileName, display] {
        if (!self || !self->m_center)
            return;
        self->m_center->deleteAttachment(fileName, [self, display](bool ok, const QString &reason) {
            if (!self)
                return;
            self->m_source->refreshData();
            const S &texts = S::currentOrEnglish();
            if (ok)
                self->m_context.ui().toast(self, texts.deletedFile(display), ToastKind::Success, 3000);
            else
                self->m_context.ui().toast(self, texts.failed() + QStringLiteral(": ") + reason, ToastKind::Error, 3000);
        });
    });
}

// Deletes the ticked files of all pages one after the other, behind a single question. The names
// are fixed when the question is asked, so later changes to the ticks do not alter what is
// deleted.
void FileManagerTable::deleteSelected()
{
    const S &s = S::currentOrEnglish();
    const QStringList names = m_source->getSelectedFiles();
    if (names.isEmpty()) {
        m_context.ui().toast(this, s.pleaseSelectFiles(), ToastKind::Warning, 1000);
        return;
    }
    bool referenced = false;
    // One linked file among the names is enough to add the warning.
    for (const QString &name : names)
        referenced |= !m_center->fileManagerMap.value(name).note.isEmpty();
    QString message = s.deleteAllSelectedConfirm() + QStringLiteral("\n\n") + s.selectedCount(int(names.size()));
    if (referenced)
        message += QStringLiteral("\n\n") + s.attachmentReferencedConfirm();
    QPointer<FileManagerTable> self(this);
    m_context.ui().confirm(this, s.confirmDelete(), message, [self, names] {
        if (!self)
            return;
        // Failures are gathered for one message at the end. With three names of which the second
        // fails, steps 0, 1 and 2 all run, and step 3 reports that one name.
        auto failures = std::make_shared<QStringList>();
        // The function captures the pointer to itself, so it lives on between answers; both ways
        // out of the chain empty it to end that cycle.
        auto step = std::make_shared<std::function<void(int)>>();
        *step = [self, names, failures, step](int index) {
            // If the table or the centre goes away, the chain stops here; files deleted up to then
            // stay deleted.
            if (!self || !self->m_center) {
                *step = nullptr;
                return;
            }
            if (index >= names.size()) {
                // The map is read before the message appears, so the rows and the result agree.
                self->m_source->refreshData();
                const S &texts = S::currentOrEnglish();
                if (failures->isEmpty())
                    self->m_context.ui().toast(self, texts.deletedCount(int(names.size())), ToastKind::Success, 3000);
                else
                    self->m_context.ui().toast(self, texts.failed() + QStringLiteral(": ") + failures->join(QStringLiteral(", ")),
                                               ToastKind::Error, 3000);
                *step = nullptr;
                return;
            }
            self->m_center->deleteAttachment(names.at(index), [step, failures, names, index](bool ok, const QString &) {
                if (!ok)
                    failures->append(names.at(index));
                // Empty once the chain has ended, so a late repeated answer does nothing.
                if (*step)
                    (*step)(index + 1);
            });
        };
        (*step)(0);
    });
}

#include "moc_file_manager_table.cpp"
