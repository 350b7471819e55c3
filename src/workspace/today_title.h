#pragma once

#include <QLocale>
#include <QString>

// Titles of the notes made by the "Today" buttons.

// The local date and time `msecs` (ms since the epoch) as the desktop's "Today" names its note:
// the date as the interface language writes the skeleton "yMd", a blank, and hours, minutes and
// seconds on a 24-hour clock. English: "12/13/2024 18:40:05"; Chinese: "2024/12/13 18:40:05".
// The pattern comes from ICU's pattern generator for `locale` (QLocale has no skeletons).
[[nodiscard]] QString todayTitle(const QLocale &locale, qint64 msecs);

// The local date `msecs` as the tablet and phone app bar names its notes: "2024-12-13".
[[nodiscard]] QString dateTitle(qint64 msecs);
