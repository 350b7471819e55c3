#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QWidget>

#include <functional>

class FileCenter;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;
class QToolButton;
class WorkspaceContext;

// One row of the attachment table.
struct FileItem
{
    QString fileName;
    QString name;
    QString type;
    qint64 size = 0;
    bool isCloud = false;
    bool isLocal = false;
    QString note;
    QString alt;
    bool selected = false;
};

// "image", "video", "audio", "file" or "other" for a type text.
[[nodiscard]] QString fileCategory(const QString &type);
// "1023B", "1.5KB", "2.0MB", "1.0GB".
[[nodiscard]] QString formatFileSize(qint64 bytes);

// The visible part of a paged list of `count` rows.
struct PageWindow
{
    int first = 0;  // index of the first row shown
    int end = 0;    // one past the last row shown
    int pages = 0;
    int firstNumber = 0; // the range text's numbers
    int lastNumber = 0;
    [[nodiscard]] static PageWindow of(int count, int rowsPerPage, int page);
    [[nodiscard]] QString rangeText(int count) const;
};

// The rows under the attachment table: the attachment map as items, filtered, sorted and
// selected. Notifies (changed()) on every change.
class FileDataSource final : public QObject
{
    Q_OBJECT
public:
    explicit FileDataSource(FileCenter &center, QObject *parent = nullptr);

    enum SortColumn { ByName, ByType, BySize, ByCloud, ByLocal };

    void refreshData();
    void applyFilters(const QString &type, const QString &storage, const QString &relation, const QString &search);
    void sort(int column, bool ascending);
    void selectAll(bool value);
    void setSelected(const QString &fileName, bool value);
    [[nodiscard]] QStringList getSelectedFiles() const;
    void setHoveredFile(const QString &fileName);
    [[nodiscard]] QString hoveredFile() const { return m_hovered; }
    [[nodiscard]] const QList<FileItem> &filteredFiles() const { return m_filtered; }
    [[nodiscard]] const QList<FileItem> &allFiles() const { return m_all; }
    [[nodiscard]] int sortColumn() const { return m_sortColumn; }
    [[nodiscard]] bool sortAscending() const { return m_sortAscending; }
    [[nodiscard]] FileCenter *center() const { return m_center; }

signals:
    void changed();

private:
    void filterNow();
    void sortNow();

    QPointer<FileCenter> m_center;
    QList<FileItem> m_all;
    QList<FileItem> m_filtered;
    QString m_hovered;
    QString m_type = QStringLiteral("all");
    QString m_storage = QStringLiteral("all");
    QString m_relation = QStringLiteral("all");
    QString m_search;
    int m_sortColumn = -1;
    bool m_sortAscending = true;
};

// The rows of one page of the attachment table.
class FileManagerModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Check, Name, Type, Size, Cloud, Local, Note, Alt, Actions, ColumnCount };

    explicit FileManagerModel(FileDataSource &source, QObject *parent = nullptr);

    void setPage(int rowsPerPage, int page);
    [[nodiscard]] int rowsPerPage() const { return m_rowsPerPage; }
    [[nodiscard]] int currentPage() const { return m_page; }
    [[nodiscard]] PageWindow window() const;
    [[nodiscard]] const FileItem *itemAt(int row) const;
    // Re-reads the page from the source.
    void reload();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    FileDataSource &m_source;
    int m_rowsPerPage = 30;
    int m_page = 0;
    QList<FileItem> m_rows;
};

// The "File In Notes" tab: filter bar, the paged table and its footer, and the row actions.
class FileManagerTable final : public QWidget
{
    Q_OBJECT
public:
    FileManagerTable(WorkspaceContext &context, FileCenter &center, QWidget *parent = nullptr);

    [[nodiscard]] FileDataSource &source() const { return *m_source; }
    [[nodiscard]] FileManagerModel &model() const { return *m_model; }
    [[nodiscard]] QTableView *view() const { return m_view; }
    void nextPage();
    void previousPage();
    void setRowsPerPage(int rows);
    void setSearchText(const QString &text);
    // The bulk delete of the "Delete" button.
    void deleteSelected();
    // The delete icon of one row.
    void deleteOne(const QString &fileName);
    // The row actions on a cell (view, upload, fetch, open the note, copy).
    void activate(const QModelIndex &index);

private:
    void redraw();
    void applyFilters();
    void openFile(const QString &fileName, bool view);
    void showLocal(const QString &path, bool view);

    WorkspaceContext &m_context;
    QPointer<FileCenter> m_center;
    FileDataSource *m_source = nullptr;
    FileManagerModel *m_model = nullptr;
    QTableView *m_view = nullptr;
    QComboBox *m_type = nullptr;
    QComboBox *m_relation = nullptr;
    QComboBox *m_storage = nullptr;
    QComboBox *m_perPage = nullptr;
    QLineEdit *m_search = nullptr;
    QLabel *m_space = nullptr;
    QLabel *m_chip = nullptr;
    QLabel *m_range = nullptr;
    QToolButton *m_prev = nullptr;
    QToolButton *m_next = nullptr;
    bool m_redrawing = false;
};
