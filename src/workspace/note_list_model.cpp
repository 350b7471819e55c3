#include "workspace/note_list_model.h"

#include "editor/page/editor_machine.h"
#include "l10n/s.h"
#include "store/clock.h"
#include "store/note_machine.h"
#include "workspace/list_item_line.h"

#include <algorithm>

NoteListModel::NoteListModel(NoteMachine &notes, EditorMachine &editor, QObject *parent)
    : QAbstractListModel(parent)
    , m_notes(notes)
    , m_editor(editor)
{
    connect(&notes, &NoteMachine::changed, this, &NoteListModel::refresh);
    connect(&editor, &EditorMachine::changed, this, &NoteListModel::refresh);
    m_ages.setSingleShot(true);
    // A coarse timer may wake a little early, before any age has changed.
    m_ages.setTimerType(Qt::PreciseTimer);
    connect(&m_ages, &QTimer::timeout, this, &NoteListModel::agesDue);
    refresh();
}

void NoteListModel::scheduleAgeRefresh()
{
    m_agesShownAt = Clock::now();
    startAgeTimer();
}

void NoteListModel::startAgeTimer()
{
    qint64 due = -1;
    for (const NoteListRow &row : std::as_const(m_rows)) {
        const qint64 next = ListItemLine::nextAgeChange(row.updateTime, m_agesShownAt);
        if (next >= 0 && (due < 0 || next < due))
            due = next;
    }
    m_agesDue = due;
    if (due < 0) {
        m_ages.stop();
        return;
    }
    m_ages.start(int(std::clamp<qint64>(due - Clock::now(), 1, maxAgeRefreshMs)));
}

void NoteListModel::agesDue()
{
    const qint64 now = Clock::now();
    if (now < m_agesDue) {
        startAgeTimer();
        return;
    }
    // The runs of rows whose age text is no longer the one they show.
    std::vector<std::pair<int, int>> runs;
    for (int i = 0; i < int(m_rows.size()); ++i) {
        const qint64 next = ListItemLine::nextAgeChange(m_rows.at(i).updateTime, m_agesShownAt);
        if (next < 0 || next > now)
            continue;
        if (!runs.empty() && runs.back().second == i - 1)
            runs.back().second = i;
        else
            runs.emplace_back(i, i);
    }
    if (runs.size() > kMaxAgeRuns)
        runs = {{runs.front().first, runs.back().second}};
    for (const auto &[first, last] : runs)
        emit dataChanged(index(first), index(last), {UpdateTimeRole});
    m_agesShownAt = now;
    startAgeTimer();
}

int NoteListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

const NoteListRow *NoteListModel::rowAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? &m_rows.at(row) : nullptr;
}

QVariant NoteListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const NoteListRow &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return row.title.isEmpty() ? S::current().untitled() : row.title;
    case IdRole:
        return row.id;
    case TitleRole:
        return row.title;
    case SummaryRole:
        return displayedSummary(row, m_locked);
    case IsSecretRole:
        return row.isSecret;
    case UpdateTimeRole:
        return row.updateTime;
    case IsCurrentRole:
        return !m_currentId.isEmpty() && row.id == m_currentId;
    case IsRecycledRole:
        return m_recycled.contains(row.id);
    default:
        return {};
    }
}

QHash<int, QByteArray> NoteListModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(IdRole, "id");
    names.insert(TitleRole, "title");
    names.insert(SummaryRole, "summary");
    names.insert(IsSecretRole, "isSecret");
    names.insert(UpdateTimeRole, "updateTime");
    names.insert(IsCurrentRole, "isCurrent");
    names.insert(IsRecycledRole, "isRecycled");
    return names;
}

void NoteListModel::refresh()
{
    const QString currentId = m_notes.curEntity ? m_notes.curEntity->id : QString();
    const bool locked = m_editor.isSecreting();
    if (m_searching != m_notes.isSearching) {
        m_searching = m_notes.isSearching;
        emit searchingChanged(m_searching);
    }
    const QSet<QString> recycled(m_notes.recycleList.cbegin(), m_notes.recycleList.cend());

    if (m_rows != m_notes.searchList && dropRowsGone(m_notes.searchList)) {
        // Notes taken out of the list (deleted): their rows go, the others stay where they are.
        m_rows = m_notes.searchList;
        scheduleAgeRefresh();
    } else if (m_rows != m_notes.searchList) {
        beginResetModel();
        m_rows = m_notes.searchList;
        m_recycled = recycled;
        m_currentId = currentId;
        m_locked = locked;
        endResetModel();
        scheduleAgeRefresh();
        return;
    }
    if (m_rows.isEmpty()) {
        m_recycled = recycled;
        m_currentId = currentId;
        m_locked = locked;
        return;
    }
    if (currentId != m_currentId || locked != m_locked || recycled != m_recycled) {
        m_recycled = recycled;
        m_currentId = currentId;
        m_locked = locked;
        emit dataChanged(index(0), index(int(m_rows.size()) - 1),
                         {SummaryRole, IsCurrentRole, IsRecycledRole});
    }
}

// How it works: the rows kept must be the same rows in the same order, so one walk side by side
// finds the rows that went; they are removed in runs of neighbours, the last run first. A list
// that changed any other way (rows new, changed or moved) is not taken this way.
bool NoteListModel::dropRowsGone(const QList<NoteListRow> &now)
{
    if (now.size() >= m_rows.size())
        return false;
    std::vector<std::pair<int, int>> runs; // first and last row of each run of rows that went
    qsizetype kept = 0;
    for (int i = 0; i < int(m_rows.size()); ++i) {
        if (kept < now.size() && m_rows.at(i) == now.at(kept)) {
            ++kept;
            continue;
        }
        if (!runs.empty() && runs.back().second == i - 1)
            runs.back().second = i;
        else
            runs.emplace_back(i, i);
    }
    // Scattered rows are one reset rather than a removal each.
    if (kept != now.size() || runs.size() > kMaxRemovedRuns)
        return false;
    for (auto run = runs.crbegin(); run != runs.crend(); ++run) {
        beginRemoveRows(QModelIndex(), run->first, run->second);
        m_rows.remove(run->first, run->second - run->first + 1);
        endRemoveRows();
    }
    return true;
}

#include "moc_note_list_model.cpp"
