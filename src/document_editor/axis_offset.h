#pragma once

#include <QHashFunctions>
#include <QString>

// The depth of the auto-scroll zones at the leading (top) and trailing (bottom) edge of a viewport.
struct AxisOffset {
    double leading = 0;
    double trailing = 0;

    QString toString() const
    {
        return QStringLiteral("[AxisOffset] - leading: %1, trailing: %2").arg(leading).arg(trailing);
    }
    friend bool operator==(const AxisOffset&, const AxisOffset&) = default;
};

inline size_t qHash(const AxisOffset& offset, size_t seed = 0) noexcept
{
    return qHashMulti(seed, offset.leading, offset.trailing);
}
