#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// Formats `time` (local time) with a date-format skeleton such as "yMd" or "Hms": the locale's own
// pattern for those fields, as the platform's date-formatting data gives it (QLocale has no
// skeletons). Falls back to ISO form when the locale data cannot be loaded.
[[nodiscard]] QString formatDateSkeleton(const QDateTime &time, const QString &skeleton,
                                         const QLocale &locale = QLocale());
