/*
 * Stores the search text and emits textChanged only on a difference; null and empty compare equal.
 */
#include "store/search_field_controller.h"

SearchFieldController::SearchFieldController(QObject *parent)
    : QObject(parent)
{
}

void SearchFieldController::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged(m_text);
}

#include "moc_search_field_controller.cpp"
