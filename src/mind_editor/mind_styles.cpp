/*
 * Supplies the starting colours, sizes and link widths of topics. The two tables run in parallel,
 * so one index gives a strong colour and its light partner. levelTwoColors uses fixed colours for
 * two themes and reads the palette for any other name.
 */
#include "mind_editor/mind_styles.h"

#include <array>

namespace {

constexpr std::array<QRgb, 10> kStrong = {0xFFFC312A, 0xFFFF5722, 0xFFF0D23D, 0xFF019F68, 0xFF4769FD,
                                          0xFF673AB7, 0xFF009688, 0xFF795548, 0xFF607D8B, 0xFFE91E63};
constexpr std::array<QRgb, 10> kLight = {0xFFFDD6D7, 0xFFFDEDDD, 0xFFFBF2D6, 0xFFC4ECDE, 0xFFD7DCFA,
                                         0xFFD7D9EF, 0xFFB5F1EB, 0xFFFACEBF, 0xFFE3E7FD, 0xFFFCCCDC};

// In C++ the remainder keeps the sign of the index, so 10 is added before the second remainder: -1
// gives -1, then 9, then 9, while 23 gives 3, then 13, then 3. The result is within both tables
// for any int.
std::size_t wrap(int index)
{
    return std::size_t(((index % 10) + 10) % 10);
}

} // namespace

QColor paletteStrong(int index)
{
    return QColor::fromRgba(kStrong[wrap(index)]);
}

QColor paletteLight(int index)
{
    return QColor::fromRgba(kLight[wrap(index)]);
}

TopicColors levelTwoColors(const QString &theme, int paletteIndex)
{
    if (theme == QLatin1String("dark"))
        return {QColor::fromRgba(0xFFD6D6D6), QColor::fromRgba(0xFFF3F3F3), QColor::fromRgba(0xFF9E9E9E),
                QColor::fromRgba(0xFF303030)};
    if (theme == QLatin1String("blue"))
        return {QColor::fromRgba(0xFF4769FD), QColor::fromRgba(0xFFE3E7FD), QColor::fromRgba(0xFF4769FD),
                QColor::fromRgba(0xFFFFFFFF)};
    return {paletteStrong(paletteIndex), paletteLight(paletteIndex), paletteStrong(paletteIndex),
            QColor::fromRgba(0xFFFFFFFF)};
}

LevelStyle levelStyle(int level)
{
    if (level == 2)
        return {QSizeF(110, 44), QSizeF(60, 44), 16, 2, QPointF(107, 20)};
    return {QSizeF(70, 30), QSizeF(40, 30), 14, 1.5, QPointF(55.2, 6)};
}

double treeLinkWidth(int parentLevel)
{
    if (parentLevel == 1)
        return 3;
    if (parentLevel == 2)
        return 2;
    return 1.5;
}
