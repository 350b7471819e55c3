#pragma once

#include "editor/components/searchable_dropdown_menu_item.h"

#include <QList>
#include <QObject>

#include <optional>

// The list state of one searchable dropdown: all entries, the entries the search leaves, the
// chosen entry and the last search text. Widget-free, so the search rules are tested alone.
class SearchableDropdownController : public QObject
{
    Q_OBJECT
public:
    // Chooses the first entry whose value equals `value`; nothing when none does.
    SearchableDropdownController(QList<SearchableDropdownMenuItem> items, const QVariant& value,
                                 QObject* parent = nullptr);

    [[nodiscard]] const QList<SearchableDropdownMenuItem>& items() const { return m_items; }
    [[nodiscard]] const QList<SearchableDropdownMenuItem>& searchedItems() const { return m_searchedItems; }
    [[nodiscard]] const std::optional<SearchableDropdownMenuItem>& selectedItem() const { return m_selected; }
    [[nodiscard]] const QString& searchText() const { return m_searchText; }

    // Recomputes searchedItems(): all entries for an empty query, else those whose normalised
    // label contains the normalised query, in list order.
    void fillSearchedList(const QString& query);
    // Shows every entry again (the list is opened afresh); keeps searchText().
    void resetSearchedList();
    void setSelectedItem(const SearchableDropdownMenuItem& item);

    // Lower case, then "ş"->"s", "ı"->"i", "ğ"->"g", "ç"->"c", "ö"->"o", "ü"->"u".
    [[nodiscard]] static QString normalise(const QString& text);

signals:
    void searchedItemsChanged();
    void selectedItemChanged();

private:
    QList<SearchableDropdownMenuItem> m_items;
    QList<SearchableDropdownMenuItem> m_searchedItems;
    std::optional<SearchableDropdownMenuItem> m_selected;
    QString m_searchText;
};
