#pragma once

#include <QColor>
#include <QIcon>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QToolButton;

// The circular tool button of the flowchart's overlays: a `size` × `size` disc in
// `backgroundColor` with a transparent 1.8 pixel border, an optional shadow (the theme's shadow
// colour, blurred by 6) and an icon button with `tooltip` that runs `onPressed`. The icon is the
// image at `iconPath` when set, else `iconData` at `iconSize` tinted in `iconColor` (the theme's
// surface colour when none).
class OptionIcon : public QWidget
{
    Q_OBJECT
public:
    struct Options
    {
        QColor backgroundColor;
        double size = 32;
        QString tooltip;
        std::optional<QIcon> iconData;
        std::optional<QString> iconPath;
        std::optional<QColor> iconColor;
        double iconSize = 18;
        double iconPadding = 0;
        std::function<void()> onPressed;
        bool isShadow = true;
    };

    explicit OptionIcon(Options options, QWidget *parent = nullptr);

    [[nodiscard]] const Options &options() const { return m_options; }
    [[nodiscard]] QToolButton *button() const { return m_button; }
    [[nodiscard]] bool hasShadow() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Options m_options;
    QToolButton *m_button;
};
