/*
 * Keeps the tree's flags and announces them: the two toggles emit changed() even when the value
 * stays the same, setDragging() only on a real change.
 */
#include "workspace/fold_machine.h"

FoldMachine::FoldMachine(QObject *parent)
    : QObject(parent)
{
}

void FoldMachine::onToggleOpen(std::optional<bool> flag)
{
    m_allOpen = flag.value_or(!m_allOpen);
    emit changed();
}

void FoldMachine::onToggleTagOpen(std::optional<bool> flag)
{
    m_tagOpen = flag.value_or(!m_tagOpen);
    emit changed();
}

void FoldMachine::setDragging(bool dragging)
{
    if (m_dragging == dragging)
        return;
    m_dragging = dragging;
    emit changed();
}

#include "moc_fold_machine.cpp"
