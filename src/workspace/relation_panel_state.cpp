/*
 * Turns typing and key presses in the picker's search field into a highlighted row, a scroll
 * offset and finally a chosen note. The results stay in the NoteMachine and are read afresh for
 * each key, so only the highlight is kept here.
 */
#include "workspace/relation_panel_state.h"

#include "store/note_machine.h"

#include <QScrollBar>

RelationPanelState::RelationPanelState(NoteMachine &notes,
                                       std::function<void(const QString &, const QString &)> onSelect)
    : m_notes(notes), m_onSelect(std::move(onSelect))
{
}

void RelationPanelState::valueChange(const QString &text)
{
    selectedIndex = 0;
    m_notes.searchRelation(text);
}

void RelationPanelState::scrollTo(int offset)
{
    if (animateTo)
        animateTo(offset);
    else if (scrollController)
        scrollController->setValue(offset);
}

bool RelationPanelState::titleHandleKey(const QString &label, bool)
{
    const int rows = int(m_notes.relationSearchList.size());
    if (label == QLatin1String("Enter")) {
        // A result list that shrank may leave the highlight past its end; with 3 rows and index 5
        // the clamp picks row 2.
        if (rows > 0)
            choose(qBound(0, selectedIndex, rows - 1));
        return true;
    }
    if (label == QLatin1String("Arrow Down")) {
        if (selectedIndex + 1 < rows) {
            ++selectedIndex;
            // From the sixth row on, the list follows the highlight.
            if (selectedIndex * kRowHeight > 260 && scrollController)
                scrollTo(scrollController->value() + kRowHeight);
        }
        return true;
    }
    if (label == QLatin1String("Arrow Up")) {
        if (selectedIndex - 1 >= 0) {
            --selectedIndex;
            if (scrollController)
                scrollTo(qMax(0, scrollController->value() - kRowHeight));
        }
        return true;
    }
    return false;
}

void RelationPanelState::choose(int index)
{
    if (index < 0 || index >= m_notes.relationSearchList.size())
        return;
    // The row is copied, so the id and title passed on stay valid even if the callback changes the
    // result list.
    const NoteListRow row = m_notes.relationSearchList.at(index);
    if (m_onSelect)
        m_onSelect(row.id, row.title);
}
