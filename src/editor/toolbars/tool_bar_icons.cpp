/*
 * Makes the toolbar's icons as square pixmaps of one size. A tinted app icon is used when there is
 * one; otherwise a text symbol, picked by the asset's file name, is drawn in the same colour. A
 * button therefore gets a picture even for an unknown asset.
 */
#include "editor/toolbars/tool_bar_icons.h"

#include "editor/icons/app_icons.h"

#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QPixmap>

namespace {

// The key is the file name without folder and last extension: "assets/images/pen44.png" is looked
// up as "pen44". A name not in the table gives a bullet.
QString symbolFor(const QString &asset)
{
    static const QHash<QString, QString> symbols = {
        {QStringLiteral("keyboard"), QStringLiteral("\u2328")},
        {QStringLiteral("pen44"), QStringLiteral("\u270E")},
        {QStringLiteral("mind-map"), QStringLiteral("\u2756")},
        {QStringLiteral("flow_chat"), QStringLiteral("\u25C7")},
        {QStringLiteral("relation"), QStringLiteral("\u26AF")},
        {QStringLiteral("more"), QStringLiteral("\u22EF")},
        {QStringLiteral("note-new"), QStringLiteral("\u271A")},
        {QStringLiteral("ai_chat3"), QStringLiteral("\u2726")},
        {QStringLiteral("record"), QStringLiteral("\u25C9")},
        {QStringLiteral("grid_off"), QStringLiteral("\u25A2")},
        {QStringLiteral("grid_on"), QStringLiteral("\u25A6")},
        {QStringLiteral("fav-fill"), QStringLiteral("\u2605")},
        {QStringLiteral("fav"), QStringLiteral("\u2606")},
        {QStringLiteral("pdf"), QStringLiteral("\u25A4")},
        {QStringLiteral("remove-pdf"), QStringLiteral("\u2716")},
        {QStringLiteral("copy"), QStringLiteral("\u2750")},
        {QStringLiteral("printer"), QStringLiteral("\u25A5")},
        {QStringLiteral("export-file"), QStringLiteral("\u21EA")},
        {QStringLiteral("export"), QStringLiteral("\u21E9")},
        {QStringLiteral("recycle"), QStringLiteral("\u267B")},
        {QStringLiteral("info"), QStringLiteral("\u24D8")},
        {QStringLiteral("restore"), QStringLiteral("\u21BA")},
        {QStringLiteral("delete"), QStringLiteral("\u2716")},
    };
    return symbols.value(QFileInfo(asset).completeBaseName(), QStringLiteral("\u2022"));
}

} // namespace

QIcon toolBarIcon(const QString &asset, const QColor &color)
{
    constexpr int size = 40;
    // The icon is centred on a transparent square: one 32 px wide gets (40 - 32) / 2 = 4 px on
    // either side.
    if (const QPixmap icon = tintedAppIcon(asset, color, 32); !icon.isNull()) {
        QPixmap framed(size, size);
        framed.fill(Qt::transparent);
        QPainter painter(&framed);
        painter.drawPixmap((size - icon.width()) / 2, (size - icon.height()) / 2, icon);
        painter.end();
        return QIcon(framed);
    }
    QPixmap pixmap(size, size);
    // A new pixmap has undefined content, so it is cleared before drawing.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(30);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, symbolFor(asset));
    // Painting must end before the pixmap is handed to the icon, as a pixmap should not be copied
    // while a painter is active on it.
    painter.end();
    return QIcon(pixmap);
}
