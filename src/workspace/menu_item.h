#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

// A row of the left menu: a 6 px margin on the left, the content row in an area 36 px high and
// (width - trailing width - 6) wide, then the trailing area, which shows the trailing view while
// the pointer is over the row (always on a tablet or phone). The background is the hover colour
// while hovered, else the selection colour when selected, else the theme colour. A tap anywhere
// on the row calls the tap handler; pointer enter and leave redraw the row only when the hovered
// flag changes.
class MenuItem : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 36;
    static constexpr int kDefaultTrailingWidth = 40;

    // `trailingWidth` below 0: the default 40. `touch`: a tablet or phone layout.
    MenuItem(bool selected, QWidget *content, QWidget *trailing, int width, int trailingWidth,
             std::function<void()> onTap, bool touch, QWidget *parent = nullptr);

    void setSelected(bool selected);
    [[nodiscard]] bool isSelected() const { return m_selected; }
    [[nodiscard]] bool isHovered() const { return m_hovered; }
    [[nodiscard]] int trailingWidth() const { return m_trailingWidth; }
    [[nodiscard]] QWidget *trailing() const { return m_trailing; }
    // How many times the row redrew because its hovered flag changed.
    [[nodiscard]] int hoverRedraws() const { return m_hoverRedraws; }

    // Colours of the left menu, shared with the note tree: the row background for its flags, the
    // menu's own colour (the theme colour chosen on the settings page), and its text colour. A
    // dark menu (dark theme, or the "def" style's dark menu) tints selections white, else black.
    [[nodiscard]] static QColor backgroundFor(bool hovered, bool selected);
    [[nodiscard]] static QColor menuColor();
    [[nodiscard]] static bool isDarkMenu();
    [[nodiscard]] static QColor textColor();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setHovered(bool hovered);

    bool m_selected;
    bool m_touch;
    bool m_hovered = false;
    int m_trailingWidth;
    int m_hoverRedraws = 0;
    QWidget *m_trailing;
    std::function<void()> m_onTap;
};
