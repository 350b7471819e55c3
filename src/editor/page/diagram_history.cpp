/*
 * Keeps snapshots in a list with an index at the one in force; undo() and redo() move the index
 * and leave the entries alone. Both also set the stamp that add() measures its merge window from,
 * so an edit soon after an undo takes the merging path. The caller supplies the times, which have
 * to come from one clock.
 */
#include "editor/page/diagram_history.h"

DiagramHistory::DiagramHistory(int capacity)
    : m_capacity(qMax(1, capacity))
{
}

void DiagramHistory::dropAfterIndex()
{
    if (m_index < m_entries.size() - 1)
        m_entries.resize(m_index + 1);
}

void DiagramHistory::add(const QString &json, qint64 now, int mergeWindowMs, bool isInit)
{
    if (isInit) {
        m_entries.append(json);
        return;
    }
    if (json.isEmpty() || (!m_entries.isEmpty() && json == current()))
        return;
    if (now - m_stamp >= mergeWindowMs) {
        dropAfterIndex();
        if (m_entries.size() >= m_capacity)
            m_entries.removeFirst();
        if (m_entries.isEmpty() || m_entries.constLast() != json) {
            m_entries.append(json);
            m_stamp = now;
        }
        m_index = qMax(0, int(m_entries.size()) - 1);
        return;
    }
    if (m_entries.isEmpty()) {
        m_entries.append(json);
        m_index = 0;
    } else if (m_index < m_entries.size() - 1) {
        dropAfterIndex();
        m_entries.append(json);
        m_stamp = now;
        m_index = int(m_entries.size()) - 1;
    } else {
        // The stamp stays as it was, so steady edits do not stretch the window: with 500 ms and a
        // stamp of 1000, an add at 1400 replaces the entry and one at 1500 starts a new one.
        m_entries[m_index] = json;
    }
}

bool DiagramHistory::undo(qint64 now)
{
    if (m_index <= 0)
        return false;
    --m_index;
    m_stamp = now;
    return true;
}

bool DiagramHistory::redo(qint64 now)
{
    if (m_index >= m_entries.size() - 1)
        return false;
    ++m_index;
    m_stamp = now;
    return true;
}

void DiagramHistory::clear()
{
    m_entries.clear();
    m_index = 0;
    m_stamp = 0;
}

QString DiagramHistory::current() const
{
    return m_index >= 0 && m_index < m_entries.size() ? m_entries.at(m_index) : QString();
}
