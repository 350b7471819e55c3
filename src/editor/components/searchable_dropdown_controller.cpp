/*
 * Filters a fixed list of entries and remembers the chosen one, telling the view through signals.
 * Filtering replaces the searched list and leaves the selection alone.
 */
#include "editor/components/searchable_dropdown_controller.h"

SearchableDropdownController::SearchableDropdownController(QList<SearchableDropdownMenuItem> items,
                                                           const QVariant& value, QObject* parent)
    : QObject(parent), m_items(std::move(items)), m_searchedItems(m_items)
{
    for (const SearchableDropdownMenuItem& item : m_items) {
        if (item.value == value) {
            m_selected = item;
            break;
        }
    }
}

// Applied to both query and label, so either spelling finds the other: "Çö" becomes "çö", then
// "co". Lowering comes first because the replacements match small letters.
QString SearchableDropdownController::normalise(const QString& text)
{
    QString out = text.toLower();
    out.replace(QChar(0x015F), QLatin1Char('s')); // ş
    out.replace(QChar(0x0131), QLatin1Char('i')); // ı
    out.replace(QChar(0x011F), QLatin1Char('g')); // ğ
    out.replace(QChar(0x00E7), QLatin1Char('c')); // ç
    out.replace(QChar(0x00F6), QLatin1Char('o')); // ö
    out.replace(QChar(0x00FC), QLatin1Char('u')); // ü
    return out;
}

void SearchableDropdownController::fillSearchedList(const QString& query)
{
    m_searchText = query;
    if (query.isEmpty()) {
        m_searchedItems = m_items;
    } else {
        // Normalised once, outside the loop, as it is the same for each entry.
        const QString needle = normalise(query);
        m_searchedItems.clear();
        for (const SearchableDropdownMenuItem& item : m_items) {
            if (normalise(item.label).contains(needle))
                m_searchedItems.append(item);
        }
    }
    emit searchedItemsChanged();
}

void SearchableDropdownController::resetSearchedList()
{
    m_searchedItems = m_items;
    emit searchedItemsChanged();
}

// Emits even when the same entry is chosen again; the item is not checked against the list.
void SearchableDropdownController::setSelectedItem(const SearchableDropdownMenuItem& item)
{
    m_selected = item;
    emit selectedItemChanged();
}

#include "moc_searchable_dropdown_controller.cpp"
