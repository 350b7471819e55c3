/*
 * Holds the palette tables and builds the two swatch lists that the header offers. The helpers
 * primary and accent pair a row of RGB values with fixed shade numbers by position and pick one
 * shade as the swatch's own colour; grey builds on primary and then replaces that colour. The
 * named functions keep one swatch each, and both lists copy from them, so a change to such a table
 * shows in each list that uses it. Everything is built on first use and lives until the program
 * ends.
 */
#include "editor/pickers/material_colors.h"

#include <initializer_list>
#include <optional>

// Matches the number exactly and never picks a neighbour: blueAccent has 200 but not 500, so
// shade(500) on it gives no value.
std::optional<QColor> MaterialSwatch::shade(int value) const
{
    for (const auto &[key, colour] : shades) {
        if (key == value)
            return colour;
    }
    return std::nullopt;
}

namespace material_colors {

namespace {

// Expects exactly ten values, lightest shade number first. The position alone decides the number:
// for red, 0xFFEBEE becomes shade 50 and the sixth value, 0xF44336, becomes 500.
MaterialSwatch primary(const char *name, std::initializer_list<QRgb> tenShades)
{
    static constexpr int kKeys[] = {50, 100, 200, 300, 400, 500, 600, 700, 800, 900};
    MaterialSwatch swatch;
    swatch.name = QString::fromLatin1(name);
    int i = 0;
    // The tables leave out the alpha byte, and the OR fills it in: 0xF44336 becomes 0xFFF44336.
    for (QRgb rgb : tenShades)
        swatch.shades.append({kKeys[i++], QColor::fromRgb(rgb | 0xFF000000u)});
    // Shade 500 is the swatch's own colour. Reading the optional without a test relies on the
    // table having at least six values.
    swatch.color = *swatch.shade(500);
    return swatch;
}

// The same pairing for the four accent shades; exactly four values are expected.
MaterialSwatch accent(const char *name, std::initializer_list<QRgb> fourShades)
{
    static constexpr int kKeys[] = {100, 200, 400, 700};
    MaterialSwatch swatch;
    swatch.name = QString::fromLatin1(name);
    int i = 0;
    for (QRgb rgb : fourShades)
        swatch.shades.append({kKeys[i++], QColor::fromRgb(rgb | 0xFF000000u)});
    // Accents have no shade 500, so 200 stands for the swatch. For blueAccent that is the second
    // value, 0x448AFF.
    swatch.color = *swatch.shade(200);
    return swatch;
}

// Like the named functions after it, this builds its swatch on the first call and returns the same
// object from then on, so the reference stays valid. A static local also spares the lists any
// dependence on the initialisation order of globals.
const MaterialSwatch &red()
{
    static const MaterialSwatch s = primary("red", {0xFFEBEE, 0xFFCDD2, 0xEF9A9A, 0xE57373, 0xEF5350, 0xF44336,
                                                    0xE53935, 0xD32F2F, 0xC62828, 0xB71C1C});
    return s;
}
const MaterialSwatch &pink()
{
    static const MaterialSwatch s = primary("pink", {0xFCE4EC, 0xF8BBD0, 0xF48FB1, 0xF06292, 0xEC407A, 0xE91E63,
                                                     0xD81B60, 0xC2185B, 0xAD1457, 0x880E4F});
    return s;
}
const MaterialSwatch &deepPurple()
{
    static const MaterialSwatch s = primary("deepPurple", {0xEDE7F6, 0xD1C4E9, 0xB39DDB, 0x9575CD, 0x7E57C2,
                                                           0x673AB7, 0x5E35B1, 0x512DA8, 0x4527A0, 0x311B92});
    return s;
}
// Used only by the general dialog's list; the fixed list takes its blue from blueAccent.
const MaterialSwatch &blue()
{
    static const MaterialSwatch s = primary("blue", {0xE3F2FD, 0xBBDEFB, 0x90CAF9, 0x64B5F6, 0x42A5F5, 0x2196F3,
                                                     0x1E88E5, 0x1976D2, 0x1565C0, 0x0D47A1});
    return s;
}
const MaterialSwatch &lightBlue()
{
    static const MaterialSwatch s = primary("lightBlue", {0xE1F5FE, 0xB3E5FC, 0x81D4FA, 0x4FC3F7, 0x29B6F6,
                                                          0x03A9F4, 0x039BE5, 0x0288D1, 0x0277BD, 0x01579B});
    return s;
}
const MaterialSwatch &cyan()
{
    static const MaterialSwatch s = primary("cyan", {0xE0F7FA, 0xB2EBF2, 0x80DEEA, 0x4DD0E1, 0x26C6DA, 0x00BCD4,
                                                     0x00ACC1, 0x0097A7, 0x00838F, 0x006064});
    return s;
}
const MaterialSwatch &teal()
{
    static const MaterialSwatch s = primary("teal", {0xE0F2F1, 0xB2DFDB, 0x80CBC4, 0x4DB6AC, 0x26A69A, 0x009688,
                                                     0x00897B, 0x00796B, 0x00695C, 0x004D40});
    return s;
}
const MaterialSwatch &green()
{
    static const MaterialSwatch s = primary("green", {0xE8F5E9, 0xC8E6C9, 0xA5D6A7, 0x81C784, 0x66BB6A, 0x4CAF50,
                                                      0x43A047, 0x388E3C, 0x2E7D32, 0x1B5E20});
    return s;
}
const MaterialSwatch &lightGreen()
{
    static const MaterialSwatch s = primary("lightGreen", {0xF1F8E9, 0xDCEDC8, 0xC5E1A5, 0xAED581, 0x9CCC65,
                                                           0x8BC34A, 0x7CB342, 0x689F38, 0x558B2F, 0x33691E});
    return s;
}
const MaterialSwatch &lime()
{
    static const MaterialSwatch s = primary("lime", {0xF9FBE7, 0xF0F4C3, 0xE6EE9C, 0xDCE775, 0xD4E157, 0xCDDC39,
                                                     0xC0CA33, 0xAFB42B, 0x9E9D24, 0x827717});
    return s;
}
// The own colour is the sixth value here too, 0xFFEB3B.
const MaterialSwatch &yellow()
{
    static const MaterialSwatch s = primary("yellow", {0xFFFDE7, 0xFFF9C4, 0xFFF59D, 0xFFF176, 0xFFEE58,
                                                       0xFFEB3B, 0xFDD835, 0xFBC02D, 0xF9A825, 0xF57F17});
    return s;
}
const MaterialSwatch &orange()
{
    static const MaterialSwatch s = primary("orange", {0xFFF3E0, 0xFFE0B2, 0xFFCC80, 0xFFB74D, 0xFFA726,
                                                       0xFF9800, 0xFB8C00, 0xF57C00, 0xEF6C00, 0xE65100});
    return s;
}
const MaterialSwatch &deepOrange()
{
    static const MaterialSwatch s = primary("deepOrange", {0xFBE9E7, 0xFFCCBC, 0xFFAB91, 0xFF8A65, 0xFF7043,
                                                           0xFF5722, 0xF4511E, 0xE64A19, 0xD84315, 0xBF360C});
    return s;
}
const MaterialSwatch &brown()
{
    static const MaterialSwatch s = primary("brown", {0xEFEBE9, 0xD7CCC8, 0xBCAAA4, 0xA1887F, 0x8D6E63, 0x795548,
                                                      0x6D4C41, 0x5D4037, 0x4E342E, 0x3E2723});
    return s;
}
const MaterialSwatch &blueGrey()
{
    static const MaterialSwatch s = primary("blueGrey", {0xECEFF1, 0xCFD8DC, 0xB0BEC5, 0x90A4AE, 0x78909C,
                                                         0x607D8B, 0x546E7A, 0x455A64, 0x37474F, 0x263238});
    return s;
}
// The one accent with a function of its own, because both lists need it; the other accents are
// built in place in colorDialogSwatches.
const MaterialSwatch &blueAccent()
{
    static const MaterialSwatch s = accent("blueAccent", {0x82B1FF, 0x448AFF, 0x2979FF, 0x2962FF});
    return s;
}

// Black and white share the same opaque greys; only the swatch's own colour differs.
MaterialSwatch grey(const char *name, QRgb own)
{
    MaterialSwatch s = primary(name, {0xFFFFFF, 0xFAFAFA, 0xEEEEEE, 0xD6D6D6, 0x9E9E9E, 0x616161, 0x303030,
                                      0x212121, 0x00000D, 0x000000});
    // Must follow primary, which has just set the colour to shade 500, here 0x616161. For black,
    // own is 0x000000 and gives 0xFF000000.
    s.color = QColor::fromRgb(own | 0xFF000000u);
    return s;
}

} // namespace

// The list holds copies of the swatches and is shared by all callers through a const reference.
const QList<MaterialSwatch> &colorDialogSwatches()
{
    // The order of the entries is the order callers see. Each accent stands next to the palette
    // colours and is not merged into them, so pink and pinkAccent are separate entries.
    static const QList<MaterialSwatch> swatches = {
        grey("black", 0x000000),
        grey("white", 0xFFFFFF),
        pink(),
        accent("pinkAccent", {0xFF80AB, 0xFF4081, 0xF50057, 0xC51162}),
        accent("redAccent", {0xFF8A80, 0xFF5252, 0xFF1744, 0xD50000}),
        red(),
        deepPurple(),
        blueAccent(),
        blue(),
        lightBlue(),
        cyan(),
        accent("cyanAccent", {0x84FFFF, 0x18FFFF, 0x00E5FF, 0x00B8D4}),
        teal(),
        accent("greenAccent", {0xB9F6CA, 0x69F0AE, 0x00E676, 0x00C853}),
        green(),
        lightGreen(),
        lime(),
        accent("amberAccent", {0xFFE57F, 0xFFD740, 0xFFC400, 0xFFAB00}),
        yellow(),
        accent("yellowAccent", {0xFFFF8D, 0xFFFF00, 0xFFEA00, 0xFFD600}),
        orange(),
        deepOrange(),
        brown(),
        blueGrey(),
    };
    return swatches;
}

const QList<MaterialSwatch> &specificColors()
{
    // Nine entries have the ten shades from 50 to 900, but blueAccent has only 100, 200, 400 and
    // 700. Code that asks every entry for the same shade must allow for a missing value.
    static const QList<MaterialSwatch> colours = {red(),        deepOrange(), yellow(), green(), blueAccent(),
                                                  deepPurple(), teal(),       brown(),  blueGrey(), pink()};
    return colours;
}

} // namespace material_colors
