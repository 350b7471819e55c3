#pragma once

#include "drawing_board/paint_type.h"

#include <QColor>
#include <QObject>

#include <optional>

// Relative luminance of a colour's red, green and blue (alpha takes no part).
[[nodiscard]] double relativeLuminance(const QColor &color);

// The colour a stroke of `color` shows in: pure black ink (luminance 0) turns
// opaque white on the dark board, pure white ink (luminance 1) opaque black on the
// light board; every other colour shows as it is. Records keep the ink colour.
[[nodiscard]] QColor displayColor(const QColor &color, bool isDark);

// The tool settings of one whiteboard. `set()` changes any of them and always
// notifies (changed()), even when nothing changed.
class DrawConfig : public QObject {
    Q_OBJECT
public:
    struct Options {
        std::optional<bool> isPhone{};
        std::optional<QColor> normalColor{};
        std::optional<QColor> penColor{};
        std::optional<double> penThickness{};
    };

    // Arguments of set(): each given one replaces its field.
    struct Change {
        std::optional<bool> active{};
        std::optional<QColor> color{};
        std::optional<bool> isDark{};
        bool isPen = false; // `color` and `thickness` also become the pens' colour and width
        std::optional<QColor> lastColor{};
        std::optional<QColor> normalColor{};
        std::optional<PaintType> paintType{};
        std::optional<double> thickness{};
    };

    explicit DrawConfig(QObject *parent = nullptr);
    explicit DrawConfig(const Options &options, QObject *parent = nullptr);

    // Applies `change` in the order paintType, normalColor, color (and penColor),
    // lastColor, thickness (and penThickness), active, isDark; then notifies.
    void set(const Change &change);

    [[nodiscard]] PaintType paintType() const { return m_paintType; }
    // The current colour: the chosen one, else the normal colour.
    [[nodiscard]] QColor color() const { return m_color.value_or(m_normalColor); }
    [[nodiscard]] std::optional<QColor> chosenColor() const { return m_color; }
    [[nodiscard]] QColor normalColor() const { return m_normalColor; }
    // Colour and width of the two pens (smoothLine, simpleLine).
    [[nodiscard]] QColor penColor() const { return m_penColor.value_or(color()); }
    [[nodiscard]] double penThickness() const { return m_penThickness.value_or(m_thickness); }
    [[nodiscard]] std::optional<QColor> lastColor() const { return m_lastColor; }
    [[nodiscard]] double thickness() const { return m_thickness; }
    [[nodiscard]] bool active() const { return m_active; }
    [[nodiscard]] bool isDark() const { return m_isDark; }
    [[nodiscard]] bool isPhone() const { return m_isPhone.value_or(false); }

    // The colour a stroke of the current tool is made with, and its width.
    [[nodiscard]] QColor toolColor(PaintType type) const;
    [[nodiscard]] double toolWidth(PaintType type) const;

    // Tells the listeners without changing anything (a background picture arrived).
    void notify() { emit changed(); }

signals:
    void changed();

private:
    PaintType m_paintType = PaintType::smoothLine;
    std::optional<QColor> m_color;
    std::optional<QColor> m_penColor;
    QColor m_normalColor = QColor(0xFF000000u);
    std::optional<QColor> m_lastColor;
    double m_thickness = 1.6;
    std::optional<double> m_penThickness;
    bool m_active = false;
    bool m_isDark = false;
    std::optional<bool> m_isPhone;
};
