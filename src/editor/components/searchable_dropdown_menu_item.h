#pragma once

#include <QString>
#include <QVariant>

// One entry of a searchable dropdown: the label shown and searched, and the value handed to the
// change callback.
struct SearchableDropdownMenuItem
{
    QString label;
    QVariant value;

    bool operator==(const SearchableDropdownMenuItem&) const = default;
};
