/*
 * Dresses a plain panel widget as the framed box around an emoji picker, with colours read from
 * the current theme while building. The panel becomes the picker's parent, and a horizontal layout
 * puts the close button to the picker's right. The returned button is not connected to anything
 * here; the caller gives its click a meaning.
 */
#include "editor/pickers/emoji_box.h"

#include "editor/pickers/emoji_picker.h"
#include "store/app_theme.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace {

// Drawn at 40 x 40 but shown at 20 x 20, so the cross from 10 to 30 covers 5 to 15 on the button
// and its 4 px stroke looks 2 px wide.
QIcon closeIcon(const QColor &colour)
{
    QPixmap pixmap(40, 40);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10, 10), QPointF(30, 30));
    p.drawLine(QPointF(30, 10), QPointF(10, 30));
    return QIcon(pixmap);
}

} // namespace

QToolButton *buildEmojiBox(QWidget *panel, EmojiPicker *picker, QSize pickerSize)
{
    const AppTheme &theme = currentAppTheme();
    panel->setObjectName(QStringLiteral("emojiBox"));
    // A QWidget subclass needs this attribute to paint a style sheet background; the object name
    // above keeps the rule off the child widgets.
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(QStringLiteral("#emojiBox { background: %1; border: 1px solid %1; border-radius: 6px; }")
                             .arg(theme.palette.onSecondary.name(QColor::HexArgb)));
    auto *shadow = new QGraphicsDropShadowEffect(panel);
    shadow->setBlurRadius(6);
    shadow->setOffset(0, 0);
    shadow->setColor(theme.palette.shadow.isValid() ? theme.palette.shadow : QColor(Qt::black));
    panel->setGraphicsEffect(shadow);

    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(6, 6, 6, 6);
    row->setSpacing(0);
    picker->setParent(panel);
    picker->setFixedSize(pickerSize);
    row->addWidget(picker, 0, Qt::AlignTop);
    auto *close = new QToolButton(panel);
    close->setAutoRaise(true);
    close->setFixedSize(20, 40);
    close->setIconSize(QSize(20, 20));
    close->setIcon(closeIcon(theme.palette.onSurface));
    close->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
    row->addWidget(close, 0, Qt::AlignTop);
    return close;
}
