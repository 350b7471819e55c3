/*
 * Stateless lookups for drawing a tool: its id gives a colour and a localised label, and an asset
 * path gives a tinted icon. The panels pass the result of toolColor() on to tintedIcon(), and the
 * two strips fall back to the start of toolLabel() when that icon is null. Nothing is kept between
 * calls except the table of label getters.
 */
#include "editor/toolbars/tool_panel_look.h"

#include "editor/icons/app_icons.h"
#include "l10n/s.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPixmap>

namespace ToolPanelLook {

QColor toolColor(const QString &type, const QColor &surface)
{
    if (type == QLatin1String("label"))
        return QColor(0xe5, 0x39, 0x35);
    if (type == QLatin1String("tt"))
        return QColor(0xfb, 0x8c, 0x00);
    if (type == QLatin1String("link") || type == QLatin1String("relation"))
        return QColor(0x44, 0x8a, 0xff);
    // The panels pass their palette's WindowText colour here, so ordinary tools look like the text
    // around them.
    return surface;
}

QString toolLabel(const QString &type)
{
    const S &s = S::current();
    // The table is built once and holds getters, not texts, so each call asks S::current() for the
    // label again.
    static const QHash<QString, QString (S::*)() const> labels = {
        {QStringLiteral("todo"), &S::todo},
        {QStringLiteral("ai"), &S::ai},
        {QStringLiteral("file"), &S::file},
        {QStringLiteral("record"), &S::recording1},
        {QStringLiteral("orderList"), &S::orderList},
        {QStringLiteral("unOrderList"), &S::unOrderList},
        {QStringLiteral("emoji"), &S::emoji2},
        {QStringLiteral("tab"), &S::tab},
        {QStringLiteral("shiftTab"), &S::shiftTab},
        {QStringLiteral("clear"), &S::clear},
        {QStringLiteral("latex"), &S::latex},
        {QStringLiteral("table"), &S::table},
        {QStringLiteral("blockquote"), &S::blockquote},
        {QStringLiteral("code"), &S::code},
        {QStringLiteral("tag"), &S::tag},
        {QStringLiteral("horizontalRule"), &S::horizontalRule},
        {QStringLiteral("H1"), &S::h1},
        {QStringLiteral("H2"), &S::h2},
        {QStringLiteral("H3"), &S::h3},
        {QStringLiteral("H4"), &S::h4},
        {QStringLiteral("H5"), &S::h5},
        {QStringLiteral("H6"), &S::h6},
        {QStringLiteral("copyLine"), &S::copyLine},
        {QStringLiteral("relation"), &S::relation8},
        {QStringLiteral("link"), &S::link},
        {QStringLiteral("label"), &S::label},
        {QStringLiteral("tt"), &S::tt},
        {QStringLiteral("bold"), &S::bold},
        {QStringLiteral("underline"), &S::underline},
        {QStringLiteral("italics"), &S::italics},
        {QStringLiteral("strikeThrough"), &S::strikeThrough},
        {QStringLiteral("codeTxt"), &S::codeTxt},
        {QStringLiteral("clearTxt"), &S::clearTxt},
        {QStringLiteral("copy"), &S::copy},
        {QStringLiteral("cut"), &S::cut},
        {QStringLiteral("paste"), &S::paste},
        {QStringLiteral("selectAll"), &S::selectAll},
        {QStringLiteral("clearM"), &S::clearM},
    };
    // This label joins two texts, which the table of single getters cannot hold. Without this
    // branch the tool would be shown by its bare id.
    if (type == QLatin1String("image"))
        return s.image() + QLatin1Char('/') + s.video();
    // An unknown id yields a null getter, and the id itself is returned. Ids are case-sensitive:
    // "H1" is found, while "h1" comes back as "h1".
    const auto getter = labels.value(type);
    return getter ? (s.*getter)() : type;
}

QIcon tintedIcon(const QString &path, const QColor &color, int size)
{
    const QPixmap pixmap = tintedAppIcon(path, color, size);
    // The strips test the icon for null to decide whether to show text, so a missing picture has
    // to arrive as an empty icon.
    return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

QString toolTip(const QString &name, const QString &key, const QString &md)
{
    QString tip = name + QChar(0xFF08) + key;
    // The separator needs both parts. Name "Bold", key "Ctrl+B" and md "**" give "Ctrl+B | **"
    // inside the brackets; with either part empty, the other stands alone.
    if (!key.isEmpty() && !md.isEmpty())
        tip += QStringLiteral(" | ") + md;
    else
        tip += md;
    return tip + QChar(0xFF09);
}

} // namespace ToolPanelLook
