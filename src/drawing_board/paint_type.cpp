/*
 * Converts stroke kinds to and from their stored names through one table indexed by enum value,
 * and singles out the two-point shapes.
 */
#include "drawing_board/paint_type.h"

#include <array>

namespace {
// Must stay in PaintType's order: eraser is 7, so entry 7 is "eraser".
constexpr std::array<const char16_t *, 15> kNames = {
    u"simpleLine", u"straightLine", u"rectangle", u"square",     u"circle",
    u"ellipse",    u"text",         u"eraser",    u"picture",    u"smoothLine",
    u"defaultPen", u"lightPen",     u"selectPen", u"selectPenNew", u"empty",
};
} // namespace

QString paintTypeName(PaintType type)
{
    return QString::fromUtf16(kNames[size_t(type)]);
}

std::optional<PaintType> paintTypeFromName(QStringView name)
{
    // Exact, case-sensitive match; the index found is cast straight back to the kind.
    for (size_t i = 0; i < kNames.size(); ++i) {
        if (name == QStringView(kNames[i]))
            return PaintType(i);
    }
    return std::nullopt;
}

bool isShapeType(PaintType type)
{
    switch (type) {
    case PaintType::straightLine:
    case PaintType::rectangle:
    case PaintType::square:
    case PaintType::circle:
    case PaintType::ellipse:
        return true;
    default:
        return false;
    }
}
