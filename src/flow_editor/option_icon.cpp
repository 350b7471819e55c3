/*
 * Builds a round icon button from a set of options: the widget paints the disc itself, and a
 * transparent tool button on top shows the icon and takes the clicks. Theme colours are read once,
 * in the constructor, so a later theme change does not recolour an existing button.
 */
#include "flow_editor/option_icon.h"

#include "store/app_theme.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QToolButton>

namespace {

// The icon tinted in one colour, keeping its alpha.
QIcon tinted(const QIcon &icon, QColor color, int size)
{
    QPixmap pixmap = icon.pixmap(size, size);
    QPainter painter(&pixmap);
    // SourceIn weights the fill by the alpha already in the pixmap, so transparent parts stay
    // transparent.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), color);
    painter.end();
    return QIcon(pixmap);
}

} // namespace

OptionIcon::OptionIcon(Options options, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_button(new QToolButton(this))
{
    const int side = qRound(m_options.size);
    setFixedSize(side, side);
    const ThemePalette &palette = currentAppTheme().palette;
    const QColor iconColor = m_options.iconColor.value_or(palette.surface);
    // With size 32 and no padding, 1.8 rounds to 2 and the button is 28 wide; qMax keeps at least
    // 1 pixel when the padding is large.
    const int inset = qRound(m_options.iconPadding + 1.8);
    m_button->setGeometry(inset, inset, qMax(1, side - 2 * inset), qMax(1, side - 2 * inset));
    m_button->setAutoRaise(true);
    m_button->setToolTip(m_options.tooltip);
    m_button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    // A picture from a path fills the button and keeps its own colours; with neither source the
    // button stays without an icon.
    if (m_options.iconPath) {
        m_button->setIcon(QIcon(*m_options.iconPath));
        m_button->setIconSize(m_button->size());
    } else if (m_options.iconData) {
        const int iconSize = qRound(m_options.iconSize);
        m_button->setIcon(tinted(*m_options.iconData, iconColor, iconSize));
        m_button->setIconSize(QSize(iconSize, iconSize));
    }
    connect(m_button, &QToolButton::clicked, this, [this] {
        if (m_options.onPressed)
            m_options.onPressed();
    });
    if (m_options.isShadow) {
        auto *shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(6);
        shadow->setOffset(0, 0);
        shadow->setColor(palette.shadow.isValid() ? palette.shadow : QColor(Qt::black));
        setGraphicsEffect(shadow);
    }
}

bool OptionIcon::hasShadow() const
{
    return graphicsEffect() != nullptr;
}

void OptionIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_options.backgroundColor);
    painter.drawEllipse(QRectF(rect()).adjusted(0.9, 0.9, -0.9, -0.9));
}

#include "moc_option_icon.cpp"
